// The depth a pattern can take PUC Lua's matcher to, read as the matcher reads the pattern: each capture's opening
// and closing and each quantified item count, escaped and set characters do not.
#include "script/lua_pattern_bound.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

struct TDepthCase
{
    std::string Pattern;
    size_t Depth;
};

const TDepthCase kDepthCases[] = {
    {"abc", 0},
    {"a?b*c+d-", 4},
    {"(a)()", 4},
    {"%a+%d?%%*", 3},              // classes and an escaped '%' quantified; '%%' itself is one item
    {"%?%*%+%-%(%)", 0},           // escaped, every one a plain character
    {"[?*+-()]", 0},               // inside a set
    {"[]?*]", 0},                  // a set's first ']' belongs to it
    {"[^]?]+", 1},                 // also after '^'
    {"[%]?]*x?", 2},               // an escaped ']' does not end the set
    {"%b()?", 0},                  // the matcher reads '?' after a balance as a character
    {"%f[%w]a*", 1},               // a frontier's set is no item
    {"(a)%1?", 2},                 // a back reference is no item: the '?' after it is a character
    {std::string("a?\0b?", 5), 1}, // the matcher stops at a zero byte
    {"a?%", 1},                    // malformed: what comes before counts
    {"a?[b?", 1},                  // a set without its end
    {std::string(300, '?'), 150},  // '?' quantifying '?'
};

TEST(PatternDepth, CountsTheLevelsTheMatcherCanGo)
{
    for (const TDepthCase& c : kDepthCases)
        EXPECT_EQ(PatternDepth(c.Pattern), c.Depth) << c.Pattern;
}

} // namespace
} // namespace qm::test
