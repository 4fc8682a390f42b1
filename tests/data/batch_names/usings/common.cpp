// A using-directive in qm, which own.cpp opens too.
#include "usings/tools.h"

namespace qm {

using namespace shared::tools;

int CommonUse()
{
    return Twice(3);
}

} // namespace qm
