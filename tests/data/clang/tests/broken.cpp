// An error in a folder the check leaves out (the fuzz build compiles no tests).
int Broken() { return undeclared; }
