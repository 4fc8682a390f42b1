// A using-directive at global scope: every source batched after this one sees the names.
#include "usings/tools.h"

using namespace shared::tools;

int GlobalUse()
{
    return Twice(1);
}
