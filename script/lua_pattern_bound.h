// The bound on the depth of a pattern match in the PUC Lua build.
//
// PUC Lua's matcher calls itself once for each optional or repeated item and each capture it goes through, with
// no count: a pattern of a few hundred thousand "a?" items runs off the C stack and ends the process. LuaJIT's
// matcher counts and raises "pattern too complex". So in the PUC Lua build the string functions that match
// (find, match, gmatch, gsub) first weigh the pattern and raise the same text for one deeper than LuaJIT's count.
#pragma once

#include "script/lua_api.h"

#include <cstddef>
#include <string_view>

namespace qm {

// The error text of a pattern past the bound, LuaJIT's words.
inline constexpr const char* kPatternTooComplexText = "pattern too complex";

// The deepest a match may go: LuaJIT's count, and PUC Lua's own for calls through C.
inline constexpr size_t kMaxPatternDepth = 200;

// The deepest the matcher can go for Pattern: one level for each capture's opening and closing and for each item
// followed by '?', '*', '+' or '-'. The pattern is read as the matcher reads it (escapes, sets, %b and %f, up to
// its first zero byte); where it turns out malformed, the count is of what comes before, which is all the matcher
// reaches before it raises.
size_t PatternDepth(std::string_view Pattern);

// Replaces string.find, string.match, string.gmatch and string.gsub (the string library must be open) by forms
// that raise "<chunk>:<line>: pattern too complex" for a pattern deeper than kMaxPatternDepth and otherwise hand
// on to the library's own, which the script cannot reach.
void InstallPatternBound(lua_State* L);

} // namespace qm
