// A using-directive in a namespace no other source opens, around the source's anonymous namespace.
#include "usings/tools.h"

namespace qm::own {

using namespace shared::tools;

namespace {

int Use()
{
    return Twice(4);
}

} // namespace

int OwnUse()
{
    return Use();
}

} // namespace qm::own
