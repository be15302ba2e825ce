// Filled in with the field layout.
