// Filled in with the phone link.
