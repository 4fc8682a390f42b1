// Compiles cleanly with GCC and clang.
int Twice(int Value)
{
    return 2 * Value;
}
