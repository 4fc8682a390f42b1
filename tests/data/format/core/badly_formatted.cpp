// Planted for the formatting check's self-test: the body breaks the house style, and the check must name the file.
int Twice(int x){return 2*x;}
