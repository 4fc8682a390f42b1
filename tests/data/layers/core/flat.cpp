// Deliberate: a file directly in core/, outside its concept folders.
int Flat();
