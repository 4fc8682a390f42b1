// A using-directive in a function body ends with the function.
#include "usings/tools.h"

int BodyUse()
{
    using namespace shared::tools;
    return Twice(5);
}
