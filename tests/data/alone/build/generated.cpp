// An error in the build folder, which the check leaves out.
int Generated() { return undeclared; }
