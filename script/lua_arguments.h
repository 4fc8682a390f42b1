// The argument rules every script method shares: the count and type check, the integer conversion, and the
// error text a method hands back to the frame that raises it.
#pragma once

#include "script/lua_api.h"

#include <cstdint>

// An error text on its way from a method to the plain frame that raises it. A fixed buffer, so that no frame a
// Lua error jumps over holds anything with a destructor.
struct TLuaError
{
    char Text[256];

    // First and Second joined, cut to the buffer.
    void Set(const char* First, const char* Second = "");
};

// A method is entered with its script object still in slot 1 (moving the arguments down would cost every
// call); the script's arguments, numbered from 1, follow it. These two are the only places that know it.
inline int LuaArgumentCount(lua_State* L)
{
    return lua_gettop(L) - 1;
}

inline constexpr int LuaArgumentSlot(int Argument)
{
    return Argument + 1;
}

// The most arguments a method with a check takes.
inline constexpr int kMaxLuaArguments = 8;

// The check every method with a fixed argument list runs first: exactly Count arguments (at most
// kMaxLuaArguments), each a number or a text that converts to one. Their values land in Numbers. Otherwise the
// error text names Name: "Wrong number of arguments to " or "Incorrect argument to ".
bool CheckArguments(lua_State* L, const char* Name, int Count, double* Numbers, TLuaError& Error);

namespace qm {

// The general case of NumberToInt32.
bool RoundNumberToInt32(double Number, int32_t& Value);

// A number as a 32-bit integer: the nearest integer, halves to the even neighbour (2.5 gives 2, 2.7 gives 3).
// False for NaN, infinities and values whose nearest integer lies outside the 32-bit range.
inline bool NumberToInt32(double Number, int32_t& Value)
{
    // Whole numbers, what scripts pass nearly always, need no rounding.
    if (Number >= -2147483648.0 && Number <= 2147483647.0) {
        const auto whole = static_cast<int32_t>(Number);
        if (whole == Number) {
            Value = whole;
            return true;
        }
    }
    return RoundNumberToInt32(Number, Value);
}

// Script argument Argument by NumberToInt32; a missing or non-numeric argument reads as 0.
inline bool LuaArgToInt32(lua_State* L, int Argument, int32_t& Value)
{
    return NumberToInt32(lua_tonumber(L, LuaArgumentSlot(Argument)), Value);
}

// The low 8 bits of a 32-bit integer: what a byte argument stores (256 gives 0, -1 gives 255).
inline uint8_t LowByte(int32_t Value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(Value));
}

// Sets the text of an argument that is not a number (or a number the method cannot take); gives false.
bool IncorrectArgument(TLuaError& Error, const char* Name);

// CheckArguments, then the first IntCount of the Count arguments (all by default) as 32-bit integers into
// Values; a value the conversion refuses gives the text of a non-number. Numbers, when given, receives all
// Count values as read.
bool CheckIntArguments(lua_State* L, const char* Name, int Count, int32_t* Values, TLuaError& Error, int IntCount = -1,
                       double* Numbers = nullptr);

} // namespace qm
