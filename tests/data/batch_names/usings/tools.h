// The namespace the usings' sources take their names from.
#pragma once

namespace shared::tools {

inline int Twice(int Value)
{
    return 2 * Value;
}

} // namespace shared::tools
