// Planted for the formatting check's self-test: unformatted, but build/ is skipped.
int Twice(int x){return 2*x;}
