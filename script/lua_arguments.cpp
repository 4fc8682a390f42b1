// The argument rules of the script methods.
#include "script/lua_arguments.h"

#include "core/base/numeric.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

void TLuaError::Set(const char* First, const char* Second)
{
    // At most 255 bytes are taken, so the room left for Second cannot go below zero and the
    // terminator fits: a First of 250 bytes leaves 5 for Second.
    const size_t first = std::min(std::strlen(First), sizeof(Text) - 1);
    std::memcpy(Text, First, first);
    const size_t second = std::min(std::strlen(Second), sizeof(Text) - 1 - first);
    std::memcpy(Text + first, Second, second);
    Text[first + second] = '\0';
}

bool CheckArguments(lua_State* L, const char* Name, int Count, double* Numbers, TLuaError& Error)
{
    assert(Count <= kMaxLuaArguments);
    if (LuaArgumentCount(L) != Count) {
        Error.Set("Wrong number of arguments to ", Name);
        return false;
    }
    // lua_tonumber gives 0 for what does not convert, so only a 0 needs the type asked.
    for (int i = 0; i < Count; ++i) {
        // Argument 1 is read from slot 2, behind the script object.
        const int slot = LuaArgumentSlot(i + 1);
        Numbers[i] = lua_tonumber(L, slot);
        if (Numbers[i] == 0 && !lua_isnumber(L, slot))
            return qm::IncorrectArgument(Error, Name);
    }
    return true;
}

namespace qm {

bool RoundNumberToInt32(double Number, int32_t& Value)
{
    // NaN has to be refused here: both range comparisons below are false for it, and it would
    // reach the cast.
    if (!std::isfinite(Number))
        return false;
    const double rounded = RoundHalfEven(Number);
    // The range is tested after rounding, so 2147483647.4 passes as 2147483647, while 2147483647.5
    // goes to the even 2147483648 and is refused.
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

bool CheckIntArguments(lua_State* L, const char* Name, int Count, int32_t* Values, TLuaError& Error, int IntCount,
                       double* Numbers)
{
    double read[kMaxLuaArguments];
    // CheckArguments writes Count values even when the caller wants none of them.
    if (Numbers == nullptr)
        Numbers = read;
    if (!CheckArguments(L, Name, Count, Numbers, Error))
        return false;
    if (IntCount < 0)
        IntCount = Count;
    // IntCount must not exceed Count; on a refusal, Values keeps the integers converted before it.
    for (int i = 0; i < IntCount; ++i)
        if (!NumberToInt32(Numbers[i], Values[i]))
            return IncorrectArgument(Error, Name);
    return true;
}

} // namespace qm
