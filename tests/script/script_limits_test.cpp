// The bounds of a run in process: recursion through the libraries' C functions, the memory of the Lua state, and
// what the debug library shows of the runner's own functions. Each case ends as an ordinary script error (the
// worker's tests run them in its process as well).
#include "script_test_util.h"

#include <functional>

namespace qm::test {
namespace {

class ScriptRecursion : public ScriptTest, public testing::WithParamInterface<TScriptRecursion>
{
};

// Compiled (LuaJIT's compiler on) and interpreted (a run with a stop query) alike.
TEST_P(ScriptRecursion, EndsAsAnErrorAtTheScriptsLine)
{
    for (const bool interpreted : {false, true}) {
        SCOPED_TRACE(interpreted ? "interpreted" : "compiled");
        FScripter.StopQuery = interpreted ? std::function<bool()>([] { return false; }) : nullptr;
        const std::string text = RunError(GetParam().Script);
        // The place is the script's: where none is left, there is none.
        if (GetParam().Line >= 0 || text != RecursionText(GetParam(), 0)) {
            EXPECT_NE(text.rfind("[string \"local ", 0), std::string::npos) << text;
        }
        EXPECT_TRUE(text.ends_with(RecursionText(GetParam(), 0))) << text;
    }
}

// Recursion in Lua alone ends at the end of the Lua stack, as before the run had a message handler. (Where
// LuaJIT's compiled code meets that end, the line it names depends on what it compiled.)
TEST_F(ScriptTest, LuaStackOverflowStaysAnError)
{
    for (int run = 0; run < 4; ++run) {
        const std::string text = RunError("local function f()\n  return 1 + f()\nend\nf()");
        EXPECT_TRUE(text.ends_with("stack overflow")) << text;
    }
}

// A frame shows a script the C functions it runs: where a guard stands for a library function, the guard. So
// whatever function a callback finds on its frames, a recursion through it (in each shape the libraries call
// back) ends as an error too.
TEST_F(ScriptTest, NoFrameHandsOutALibraryFunctionUnguarded)
{
    RunOk(R"(
        local found = {}
        local function note()
          for level = 2, 6 do
            local info = debug.getinfo(level, 'fS')
            if info and info.what == 'C' then found[info.func] = true end
          end
        end
        string.gsub('a', 'a', function() note() end)
        table.sort({2, 1, 3}, function(a, b) note() return a < b end)
        local s = tostring(setmetatable({}, {__tostring = function() note() return 'x' end}))
        coroutine.wrap(function() note() end)()
        assert(coroutine.resume(coroutine.create(function() note() end)))
        os.time(setmetatable({}, {__index = function() note() return 1 end}))
        assert(next(found) ~= nil, 'no callback found a C function on its frames')
        for f in pairs(found) do
          local function viaText() f('a', 'a', viaText) end
          local function viaTable() f({1, 2, 3}, function() viaTable() return false end) end
          local function viaCall() f(viaCall) end
          for _, r in ipairs({viaText, viaTable, viaCall}) do pcall(r) end
        end)");
}

// A pattern that would take the matcher deeper than LuaJIT's count ends with LuaJIT's error, through each function
// that matches, and the script may catch it and go on; one just inside the count matches, as does a plain search
// for the same text.
TEST_F(ScriptTest, APatternTooDeepEndsAsAnError)
{
    const std::string text = RunError(kRunawayPattern);
    EXPECT_NE(text.rfind("[string \"local ", 0), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(std::string(":2: ") + kPatternTooComplex)) << text;
    RunOk(R"(
        local s, deep = string.rep('a', 300), string.rep('a?', 300)
        for _, call in ipairs({
          function() return s:find(deep) end,
          function() return s:match(deep) end,
          function() return s:gmatch(deep)() end,
          function() return s:gsub(deep, '') end,
        }) do
          local ok, e = pcall(call)
          assert(not ok and e:find('pattern too complex', 1, true), tostring(e))
        end
        local near = string.rep('a?', 150)
        assert(s:find(near) == 1 and #s:match(near) == 150)
        assert(select(2, s:gsub(near, '')) == 3)
        assert(string.find(deep, deep, 1, true) == 1)
        assert(string.find(s, string.rep('%?', 300)) == nil))");
}

INSTANTIATE_TEST_SUITE_P(, ScriptRecursion, testing::ValuesIn(kScriptRecursions),
                         [](const testing::TestParamInfo<TScriptRecursion>& info) { return info.param.Name; });

} // namespace

namespace {

// Past its budget a run fails with the libraries' words and the next run goes as any; a script that runs out
// inside pcall goes on from there with what it let go, and runs out again if it keeps everything.
TEST_F(ScriptTest, AScriptPastItsMemoryBudgetFailsWithNotEnoughMemory)
{
    FScripter.MemoryBudget = kSmallMemoryBudget;
    EXPECT_EQ(RunError(kMemoryHog), "not enough memory");
    RunOk(std::string(kObjects) + R"(
        local t = {}
        local ok, e = pcall(function() for i = 1, 1e6 do t[i] = string.rep('x', 2^20) .. i end end)
        assert(not ok and e == 'not enough memory', tostring(e))
        t = nil
        collectgarbage()
        img:SetImageBGR(1, 1, 9, 8, 7)
        assert(#string.rep('y', 2^22) == 2^22))");
    EXPECT_EQ(PixelAt(*FOutput, 1, 1), (TRGB{9, 8, 7}));
    EXPECT_EQ(RunError(R"(local t = {}
        for round = 1, 3 do
          pcall(function() for i = 1, 1e6 do t[#t + 1] = string.rep('x', 2^20) .. i end end)
        end
        for i = 1, 100 do t[#t + 1] = string.rep('x', 2^20) .. i end)"),
              "not enough memory");

    FScripter.MemoryBudget = 4096;
    EXPECT_EQ(RunError("local x = 1"), "Not enough memory to start the script");
    FScripter.MemoryBudget = TLuaScripter::kDefaultMemoryBudget;
    RunOk("assert(#string.rep('x', 2^24) == 2^24)");
}

// The debug library shows a script no function of the runner's that hands out a picture's pointer, nor a pointer
// among the locals of any frame, whatever a hook sees while the methods run (in the LuaJIT build the per-pixel
// methods are Lua code over such pointers). A hook that called what it found could change the picture's recorded
// size and write far outside it. The script's own frames read as before.
TEST_F(ScriptTest, HooksReachNoPointerNorAFunctionThatHandsOneOut)
{
    RunOk(std::string(kObjects) + R"(
        local own = debug.getinfo(1, 'S').source
        local seen, found, pointers = {}, {}, {}
        local function hook()
          for level = 2, 8 do
            local info = debug.getinfo(level, 'fS')
            if not info then break end
            if info.source ~= own and not seen[info.func] then
              seen[info.func] = true
              found[#found + 1] = info.func
            end
            for i = 1, 20 do
              local name, v = debug.getlocal(level, i)
              if name == nil then break end
              if type(v) == 'cdata' then pointers[#pointers + 1] = name end
            end
          end
        end
        for _, mask in ipairs({'c', 'r', 'l', ''}) do
          do
            debug.sethook(hook, mask, 1)
            img:SetImageBGR(1, 1, 1, 2, 3)
            img:GetImageBGR(1, 1)
            img:GetImageLuminance(2, 2)
            img:ResetScan()
            img:SetScanBGR(4, 5, 6)
            img:SetScanHSV(4, 5, 6)
            img:GetScanHSV()
            img:ScanNext()
            img:SetImageHSV(0, 0, 1, 2, 3)
            img:GetImageSize()
            TLuaImageWrap(inputImage)
            debug.sethook()
          end
        end
        assert(#pointers == 0, 'pointers among the locals: ' .. table.concat(pointers, ', '))
        assert(#found > 0)
        for _, f in ipairs(found) do
          for _, args in ipairs({{img}, {img, 1, 1}, {img, 1, 1, 2, 3, 4}}) do
            local results = {pcall(f, unpack(args))}
            for i = 2, #results do assert(type(results[i]) ~= 'cdata', 'a function handed out a pointer') end
          end
        end
        local w, h = img:GetImageSize()
        assert(w == 10 and h == 5)
        local function me() return debug.getinfo(1, 'f').func, debug.getinfo(2, 'S').source end
        local f, source = me()
        assert(f == me and source == own)
        assert(debug.getinfo(1, 'S').source == own and debug.getinfo(1, 'l').currentline > 0))");
}

} // namespace
} // namespace qm::test
