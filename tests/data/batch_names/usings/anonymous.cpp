// A using-directive in an anonymous namespace: a batch's sources share the one anonymous namespace.
#include "usings/tools.h"

namespace {

using namespace shared::tools;

int Use()
{
    return Twice(2);
}

} // namespace

int AnonymousUse()
{
    return Use();
}
