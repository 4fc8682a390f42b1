// The argument rules every script method shares: the count and type check, the integer conversion, and the
// error text a method hands back to the frame that raises it.
#pragma once

#include "app/lua_api.h"

#include <cstdint>

// An error text on its way from a method to the plain frame that raises it. A fixed buffer, so that no frame a
// Lua error jumps over holds anything with a destructor.
struct TLuaError
{
    char Text[256];

    // First and Second joined, cut to the buffer.
    void Set(const char* First, const char* Second = "");
};

namespace qm {

// Argument Index as a 32-bit integer: the nearest integer, halves to the even neighbour (2.5 gives 2, 2.7 gives
// 3); a numeric text converts, a missing or non-numeric argument reads as 0. False for NaN, infinities and
// values outside the 32-bit range.
bool LuaArgToInt32(lua_State* L, int Index, int32_t& Value);

// Argument Index as a finite double (a missing or non-numeric one reads as 0); false for NaN and infinities.
bool LuaArgToFiniteNumber(lua_State* L, int Index, double& Value);

// The low 8 bits of a 32-bit integer: what a byte argument stores (256 gives 0, -1 gives 255).
inline uint8_t LowByte(int32_t Value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(Value));
}

} // namespace qm

// Exactly Count arguments, each a number or a numeric text; otherwise the error text names Name.
bool CheckArguments(lua_State* L, const char* Name, int Count, TLuaError& Error);

namespace qm {

// Sets the text of an argument that is not a number (or a number the method cannot take); gives false.
bool IncorrectArgument(TLuaError& Error, const char* Name);

// Arguments 1 .. Count as 32-bit integers into Values; a value the conversion refuses gives the same text as a
// non-number.
bool ReadIntArguments(lua_State* L, const char* Name, int Count, int32_t* Values, TLuaError& Error);

// CheckArguments, then ReadIntArguments over all Count arguments.
bool CheckIntArguments(lua_State* L, const char* Name, int Count, int32_t* Values, TLuaError& Error);

} // namespace qm
