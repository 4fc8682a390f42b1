// The pattern bound: the depth a pattern can take the matcher to, and the string functions that weigh it first.
//
// Every function Lua calls here is a plain frame that holds nothing with a destructor (see lua_class.h).
#include "script/lua_pattern_bound.h"

#include <cstring>

namespace {

constexpr char kEscape = '%';

// Where the single-character class at At ends (as the matcher's class end), or npos for a malformed one.
size_t ClassEnd(std::string_view Pattern, size_t At)
{
    const char c = Pattern[At++];
    if (c == kEscape)
        return At < Pattern.size() ? At + 1 : std::string_view::npos;
    if (c != '[')
        return At;
    if (At < Pattern.size() && Pattern[At] == '^')
        ++At;
    // The first character of a set belongs to it, even a ']'.
    do {
        if (At >= Pattern.size())
            return std::string_view::npos;
        if (Pattern[At++] == kEscape && At < Pattern.size())
            ++At;
    } while (At >= Pattern.size() || Pattern[At] != ']');
    return At + 1;
}

bool IsQuantifier(char C)
{
    return C == '?' || C == '*' || C == '+' || C == '-';
}

// The library function behind a bounded one, and whether its fourth argument may ask for a plain search.
struct TBounded
{
    const char* Name;
    bool Find;
};

constexpr TBounded kBounded[] = {{"find", true}, {"match", false}, {"gmatch", false}, {"gsub", false}};

// A bounded string function: upvalue 1 the library's function (a light pointer, which a script cannot call),
// upvalue 2 whether a fourth argument may ask for a plain search.
int BoundedMatch(lua_State* L)
{
    const auto original = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    const bool plain = lua_toboolean(L, lua_upvalueindex(2)) != 0 && lua_toboolean(L, 4) != 0;
    size_t length = 0;
    const char* pattern = !plain && lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &length) : nullptr;
    if (pattern != nullptr && qm::PatternDepth({pattern, length}) > qm::kMaxPatternDepth)
        return luaL_error(L, "%s", qm::kPatternTooComplexText);
    return original(L);
}

} // namespace

namespace qm {

size_t PatternDepth(std::string_view Pattern)
{
    // The matcher reads the pattern as a C string.
    Pattern = Pattern.substr(0, Pattern.find('\0'));
    size_t depth = 0;
    size_t at = 0;
    while (at < Pattern.size()) {
        const char c = Pattern[at];
        if (c == '(' || c == ')') {
            ++depth;
            ++at;
            continue;
        }
        if (c == kEscape && at + 1 < Pattern.size()) {
            const char kind = Pattern[at + 1];
            if (kind == 'b') {
                at += 4;
                continue;
            }
            if (kind == 'f') {
                at += 2;
                if (at >= Pattern.size() || Pattern[at] != '[')
                    break;
                at = ClassEnd(Pattern, at);
                if (at == std::string_view::npos)
                    break;
                continue;
            }
            if (kind >= '0' && kind <= '9') {
                at += 2;
                continue;
            }
        }
        const size_t end = ClassEnd(Pattern, at);
        if (end == std::string_view::npos)
            break;
        const bool repeated = end < Pattern.size() && IsQuantifier(Pattern[end]);
        depth += repeated ? 1 : 0;
        at = repeated ? end + 1 : end;
    }
    return depth;
}

void InstallPatternBound(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    for (const TBounded& f : kBounded) {
        lua_getfield(L, -1, f.Name);
        const lua_CFunction original = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (original == nullptr)
            continue;
        lua_pushlightuserdata(L, reinterpret_cast<void*>(original));
        lua_pushboolean(L, f.Find ? 1 : 0);
        lua_pushcclosure(L, BoundedMatch, 2);
        lua_setfield(L, -2, f.Name);
    }
    lua_pop(L, 1);
}

} // namespace qm
