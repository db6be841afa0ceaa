// Etiketten
