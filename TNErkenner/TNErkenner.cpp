// TNErkenner
