// Deliberate: a folder the layers do not know.
int Unknown();
