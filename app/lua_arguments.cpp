// The argument rules of the script methods.
#include "app/lua_arguments.h"

#include "core/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Checks a script call's arguments and converts them, returning false on failure; the checking
// functions also leave a text in the caller's TLuaError. CheckIntArguments settles count and type
// through CheckArguments before ReadIntArguments converts. That order matters, because conversion
// alone takes a missing argument as 0.
void TLuaError::Set(const char* First, const char* Second)
{
    const size_t first = std::min(std::strlen(First), sizeof(Text) - 1);
    std::memcpy(Text, First, first);
    // Second gets only the room First left, less the terminator: after a 29-character First, at
    // most 226 characters.
    const size_t second = std::min(std::strlen(Second), sizeof(Text) - 1 - first);
    std::memcpy(Text + first, Second, second);
    Text[first + second] = '\0';
}

namespace qm {

bool LuaArgToFiniteNumber(lua_State* L, int Index, double& Value)
{
    Value = lua_tonumber(L, Index);
    return std::isfinite(Value);
}

bool LuaArgToInt32(lua_State* L, int Index, int32_t& Value)
{
    double number = 0;
    if (!LuaArgToFiniteNumber(L, Index, number))
        return false;
    const double rounded = RoundHalfEven(number);
    // Tested after rounding and before the cast, which is undefined out of range: 2147483647.4
    // passes, 2147483647.5 rounds to 2147483648 and is refused.
    if (rounded < INT32_MIN || rounded > INT32_MAX)
        return false;
    Value = static_cast<int32_t>(rounded);
    return true;
}

bool IncorrectArgument(TLuaError& Error, const char* Name)
{
    Error.Set("Incorrect argument to ", Name);
    return false;
}

bool ReadIntArguments(lua_State* L, const char* Name, int Count, int32_t* Values, TLuaError& Error)
{
    // Stops at the first refusal, with earlier Values already overwritten.
    for (int i = 0; i < Count; ++i)
        if (!LuaArgToInt32(L, i + 1, Values[i]))
            return IncorrectArgument(Error, Name);
    return true;
}

bool CheckIntArguments(lua_State* L, const char* Name, int Count, int32_t* Values, TLuaError& Error)
{
    return CheckArguments(L, Name, Count, Error) && ReadIntArguments(L, Name, Count, Values, Error);
}

} // namespace qm

bool CheckArguments(lua_State* L, const char* Name, int Count, TLuaError& Error)
{
    if (lua_gettop(L) != Count) {
        Error.Set("Wrong number of arguments to ", Name);
        return false;
    }
    for (int i = 1; i <= Count; ++i)
        if (!lua_isnumber(L, i))
            return qm::IncorrectArgument(Error, Name);
    return true;
}
