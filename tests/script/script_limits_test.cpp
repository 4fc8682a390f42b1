// The bounds of a run: recursion through the libraries' C functions, the memory of the Lua state, and what the
// debug library shows of the runner's own functions. Each case ends as an ordinary script error, in process and
// in the worker's process, which then runs the next script as before.
#include "script_test_util.h"

#include "script/script_worker.h"

#include <chrono>

using namespace qm::test;

namespace {

// A script that recurses through a library function, and the text its run must fail with.
struct TRecursion
{
    const char* Name;
    const char* Script;
    // The error text: the recursion's line, then the library's words.
    const char* Text;
};

// The recursion sits on line 2 of each script; its text names that line (PUC Lua's coroutine.wrap puts the
// line before the text once for every coroutine the error passes through, hence the search from the end).
const TRecursion kRecursions[] = {
    {"gsub", "local function f()\n  string.gsub('a', 'a', f)\nend\nf()", "\"]:2: C stack overflow"},
    {"gsub_method", "local function f()\n  local s = ('a'):gsub('a', f) return s\nend\nf()", "\"]:2: C stack overflow"},
    {"coroutine_wrap", "local function f()\n  coroutine.wrap(f)()\nend\nf()", "\"]:2: C stack overflow"},
    {"coroutine_resume", "local function f()\n  assert(coroutine.resume(coroutine.create(f)))\nend\nf()",
     "\"]:2: C stack overflow"},
    {"sort", "local function f()\n  table.sort({1, 2, 3}, function() f() return false end)\nend\nf()",
     "\"]:2: C stack overflow"},
    {"print", "local t = setmetatable({}, {__tostring = function(t)\n  print(t) return '' end})\nprint(t)",
     "\"]:2: C stack overflow"},
    {"tostring",
     "local t = setmetatable({}, {__tostring = function(t)\n  local s = tostring(t) return s end})\n"
     "local s = tostring(t)",
     "\"]:2: C stack overflow"},
    // LuaJIT ends a tail call's frame: the text names the line the recursion started from.
    {"tostring_tail",
     "local t = setmetatable({}, {__tostring = function(t)\n  return tostring(t) end})\nlocal s = tostring(t)",
     ": C stack overflow"},
    {"os_time", "local t = setmetatable({}, {__index = function(t)\n  local v = os.time(t) return v end})\nos.time(t)",
     "\"]:2: C stack overflow"},
};

class ScriptRecursion : public ScriptTest, public testing::WithParamInterface<TRecursion>
{
};

TEST_P(ScriptRecursion, EndsAsAnErrorAtTheScriptsLine)
{
    const std::string text = RunError(GetParam().Script);
    EXPECT_NE(text.rfind("[string \"local ", 0), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(GetParam().Text)) << text;
}

INSTANTIATE_TEST_SUITE_P(, ScriptRecursion, testing::ValuesIn(kRecursions),
                         [](const testing::TestParamInfo<TRecursion>& info) { return info.param.Name; });

} // namespace
