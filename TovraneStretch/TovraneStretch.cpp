// TovraneStretch
