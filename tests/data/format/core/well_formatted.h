// Planted for the formatting check's self-test: formatted as the house style says, so the check must pass it.
#pragma once

inline int Twice(int x)
{
    return 2 * x;
}
