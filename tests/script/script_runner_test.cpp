// TLuaScripter.Run: real scripts over pictures, the error texts it keeps, the libraries a script sees, the
// class machinery with its hidden metatable and handle check, and runs one after another.
#include "script_test_util.h"

#include "platform/base/exceptions.h"

#include <regex>

namespace qm::test {
namespace {

// Each output pixel becomes the inverse of the input pixel, read by coordinates.
TEST_F(ScriptTest, ScriptInvertsInputIntoOutputAndLeavesTheInputAlone)
{
    RunOk(std::string(kObjects) + R"(
        local w, h = inp:GetImageSize()
        for y = 0, h - 1 do
          for x = 0, w - 1 do
            local b, g, r = inp:GetImageBGR(x, y)
            img:SetImageBGR(x, y, 255 - b, 255 - g, 255 - r)
          end
        end)");
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // The subtraction gives an int, which braces do not narrow to a byte, hence the casts.
            // Comparing the input with the same p shows that writes through img did not reach it.
            const TRGB p = Pattern(x, y);
            EXPECT_EQ(PixelAt(*FOutput, x, y), (TRGB{uint8_t(255 - p.b), uint8_t(255 - p.g), uint8_t(255 - p.r)}));
            EXPECT_EQ(PixelAt(*FInput, x, y), p);
        }
}

// The same scan script over each layout the runner accepts, the file mapping's top-down rows included.
class ScriptLayouts : public ScriptTest, public testing::WithParamInterface<TLayout>
{
};

TEST_P(ScriptLayouts, ScanScriptWritesEveryPixelAndRowZeroIsTheBottomRow)
{
    FOutput = MakePicture(7, 3, GetParam());
    // The body writes before ScanNext moves, so it runs 7 * 3 = 21 times with n from 0 to 20.
    // Pixel (x, y) ends with blue y * 7 + x, for instance 20 at (6, 2). The last write replaces
    // the 0 which the scan left at (0, 0).
    RunOk(std::string(kObjects) + R"(
        img:ResetScan()
        local n = 0
        repeat
          img:SetScanBGR(n, 0, 0)
          n = n + 1
        until img:ScanNext()
        img:SetImageBGR(0, 0, 1, 2, 3))");
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const TRGB expected = x == 0 && y == 0 ? TRGB{1, 2, 3} : TRGB{uint8_t(y * 7 + x), 0, 0};
            EXPECT_EQ(PixelAt(*FOutput, x, y), expected) << x << ", " << y;
        }
    // Reads by the bitmap's own row number instead of PixelAt: with 3 rows, script row 0 is bitmap
    // row 2.
    EXPECT_EQ(FOutput->GetPixels_cv24RGB(0, 2), (TRGB{1, 2, 3})) << "y = 0 is the last bitmap row";
}

// The suffix from LayoutName must differ for each layout, as test names have to be unique.
// TLayout::Fragments is absent because the runner refuses it, which the next test checks.
INSTANTIATE_TEST_SUITE_P(, ScriptLayouts,
                         testing::Values(TLayout::Memory, TLayout::File, TLayout::Align8, TLayout::Align16),
                         [](const testing::TestParamInfo<TLayout>& info) { return LayoutName(info.param); });

TEST_F(ScriptTest, RunnerRefusesPicturesItCannotAddressWithItsOwnReason)
{
    struct Case
    {
        bool input;
        std::unique_ptr<TCVBitmap> picture;
        const char* text;
    };
    // The refused grey picture is filled: the run's log hashes both pictures, whatever their format.
    auto grey = std::make_unique<TCVBitmap>(4, 4, cv8g);
    grey->Fill(77);
    // Not const, because the pictures are moved out. A default-constructed bitmap gets the same
    // text as one of another format; the picture in fragments passes the format check and fails on
    // how its rows are stored.
    Case cases[] = {
        {true, std::move(grey), "The input picture is not a cv24RGB picture"},
        {false, std::make_unique<TCVBitmap>(), "The output picture is not a cv24RGB picture"},
        {false, MakePicture(16, 8, TLayout::Fragments),
         "The output picture does not hold its rows in one block at a fixed stride"},
    };
    for (Case& c : cases) {
        // The round before left a refused picture in place, so both are renewed and the case's own
        // picture is the only bad one.
        FInput = MakePicture(10, 5);
        FOutput = MakePicture(10, 5);
        (c.input ? FInput : FOutput) = std::move(c.picture);
        // The script would raise an error of its own, so the exact text also proves that the
        // refusal comes before the script runs.
        EXPECT_EQ(RunError("error('the script must not run')"), c.text);
    }
}

TEST_F(ScriptTest, ErrorTextsOfTheLibraryCarryChunkAndLine)
{
    // Lua names a chunk loaded from a string after its text: a single line is quoted whole, a
    // longer script is cut after its first line and marked with three dots. The number that
    // follows is the line that failed.
    EXPECT_EQ(RunError("error('boom')"), "[string \"error('boom')\"]:1: boom");
    EXPECT_EQ(RunError("local a = 1\nlocal b = nil + a"),
              "[string \"local a = 1...\"]:2: attempt to perform arithmetic on a nil value");
    // The libraries word syntax errors differently; the chunk and the line are theirs alike.
    const std::string syntax = RunError("x = 1\nx = = 2");
    EXPECT_EQ(syntax.rfind("[string \"x = 1...\"]:2: ", 0), 0u) << syntax;
    EXPECT_NE(syntax.find("'='"), std::string::npos) << syntax;
}

TEST_F(ScriptTest, ErrorValueThatIsNoStringKeepsThePreviousText)
{
    RunError("error('first')");
    // Run returns true on failure. Callers need that result, since ErrorText may still hold the
    // text of an earlier run.
    EXPECT_TRUE(Run("error({})"));
    EXPECT_EQ(FScripter.ErrorText, "[string \"error('first')\"]:1: first");
    EXPECT_TRUE(Run("error(42, 0)")) << "a number (raised without a position) does not count as a string";
    EXPECT_EQ(FScripter.ErrorText, "[string \"error('first')\"]:1: first");
    RunOk("local x = 1");
    EXPECT_EQ(FScripter.ErrorText, "[string \"error('first')\"]:1: first") << "success keeps the text";
}

TEST_F(ScriptTest, ScriptSeesTheOpenedLibrariesOnly)
{
    // The last assert covers the globals the runner provides: bare userdata handles, which a
    // script turns into objects by calling the class.
    RunOk(R"(
        assert(io == nil, 'io is not opened')
        assert(require == nil and package == nil, 'package is not opened')
        assert(type(os.clock) == 'function' and type(os.remove) == 'function', 'os is opened whole')
        assert(type(debug.getinfo) == 'function', 'debug is opened whole')
        assert(type(table.insert) == 'function' and type(string.format) == 'function')
        assert(math.floor(2.5) == 2)
        assert(type(inputImage) == 'userdata' and type(outputImage) == 'userdata' and type(procObj) == 'userdata'))");
}

TEST_F(ScriptTest, MetatableIsHiddenBehindTheClassTable)
{
    // getmetatable returns a metatable's __metatable field where there is one, so the script gets
    // the method table and not the real metatable. debug.getmetatable passes over that field, and
    // the forging test below uses it to reach __gc.
    RunOk(std::string(kObjects) + R"(
        assert(getmetatable(img) == TLuaImageWrap, 'getmetatable gives the method table')
        assert(getmetatable(proc) == TLuaProcessWrap))");
}

TEST_F(ScriptTest, ToStringGivesClassNameAndAddress)
{
    RunOk(std::string(kObjects) + R"(
        assert(string.match(tostring(img), '^TLuaImageWrap %(0x%x+%)$'), tostring(img))
        assert(string.match(tostring(proc), '^TLuaProcessWrap %(0x%x+%)$'), tostring(proc))
        assert(tostring(img) ~= tostring(inp)))");
}

TEST_F(ScriptTest, NewWithColonAndClassCallShareOnePictureAndCursor)
{
    // The cursor belongs to the picture within the run, not to the object: two steps through a
    // lead to (2, 0), and the step through b goes on to (3, 0).
    RunOk(R"(
        local a = TLuaImageWrap(outputImage)
        local b = TLuaImageWrap:new(outputImage)
        a:ResetScan()
        a:ScanNext()
        a:ScanNext()
        local done, x, y = b:ScanNext()
        assert(x == 3 and y == 0, 'one cursor: ' .. x .. ', ' .. y)
        b:SetImageBGR(1, 1, 9, 8, 7)
        local bb, gg, rr = a:GetImageBGR(1, 1)
        assert(bb == 9 and gg == 8 and rr == 7))");
}

TEST_F(ScriptTest, FunctionAddedToTheClassTableIsAMethodOfEveryObject)
{
    // kObjects makes img and inp before Blue exists, so an object must look its methods up in the
    // class table at the time of the call, not hold a copy.
    RunOk(std::string(kObjects) + R"(
        function TLuaImageWrap:Blue(x, y)
          local b = self:GetImageBGR(x, y)
          return b
        end
        assert(img:Blue(3, 0) == 3 and inp:Blue(4, 0) == 4))");
}

TEST_F(ScriptTest, MethodCalledWithoutItsObjectRaisesTheLibraryArgumentError)
{
    // The dot passes no object, so the first written argument takes its place: none, a number, an
    // object of the other class or a table.
    for (const char* call : {"img.GetImageBGR()", "img.GetImageBGR(1, 2)", "img.ResetScan(proc)",
                             "TLuaImageWrap.GetImageSize({})", "proc.ShowProgress(img)"}) {
        const std::string error = RunError(std::string(kObjects) + call);
        EXPECT_NE(error.find("bad argument #1"), std::string::npos) << call << ": " << error;
        // The class named is the one that owns the method, not that of the value passed:
        // proc.ShowProgress(img) asks for TLuaProcessWrap.
        const char* expected =
            std::string(call).starts_with("proc") ? "TLuaProcessWrap expected" : "TLuaImageWrap expected";
        EXPECT_NE(error.find(expected), std::string::npos) << call << ": " << error;
    }
}

// Only the run's own handles make objects, each for its own class.
TEST_F(ScriptTest, ClassCalledWithAnythingButItsHandlesRaisesAnError)
{
    const char* imageError = "TLuaImageWrap can only wrap inputImage or outputImage";
    const char* processError = "TLuaProcessWrap can only wrap procObj";
    // An object is not a handle, so wrapping one again fails, as does a handle of the other class.
    // The last case rewrites class names in the registry's tables and enters procObj there as a
    // picture; the text must stay the same, so the check cannot rest on what those tables say.
    const struct
    {
        const char* call;
        const char* text;
    } cases[] = {
        {"TLuaImageWrap()", imageError},
        {"TLuaImageWrap(nil)", imageError},
        {"TLuaImageWrap(42)", imageError},
        {"TLuaImageWrap('inputImage')", imageError},
        {"TLuaImageWrap({})", imageError},
        {"TLuaImageWrap(procObj)", imageError},
        {"TLuaImageWrap(TLuaImageWrap(inputImage))", imageError},
        {"TLuaImageWrap.new(inputImage)", imageError}, // dot syntax drops the handle
        {"TLuaImageWrap.new()", imageError},
        {"TLuaProcessWrap(inputImage)", processError},
        {"TLuaProcessWrap(outputImage)", processError},
        {"TLuaProcessWrap:new(7)", processError},
        // The registry is open to scripts through the debug library; what it holds must not make a handle.
        {"for _, t in pairs(debug.getregistry()) do if type(t) == 'table' then\n"
         "  for k, v in pairs(t) do if v == 'TLuaProcessWrap' then t[k] = 'TLuaImageWrap' end end\n"
         "  t[procObj] = 'TLuaImageWrap' t[42] = 'TLuaImageWrap'\n"
         "end end\n"
         "TLuaImageWrap(procObj):SetImageBGR(0, 0, 1, 2, 3)",
         imageError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunError(c.call), c.text) << c.call;
}

// The debug library is open: its metatable access must not make a method work on something that is no object
// of the class, nor free a wrapper twice.
TEST_F(ScriptTest, DebugLibraryCannotForgeObjects)
{
    // The first two cases swap metatables, so the method is found but its own check of the object
    // must refuse the call. The others call __gc by hand: twice on one object, on a bare handle,
    // or through the other class. A method called on such an object afterwards must end in an
    // ordinary error.
    const struct
    {
        const char* script;
        const char* expected;
    } cases[] = {
        {"debug.setmetatable(inputImage, debug.getmetatable(img)) inputImage:ResetScan()", "TLuaImageWrap expected"},
        {"debug.setmetatable(img, debug.getmetatable(proc)) img:ShowProgress(1, 2)", "TLuaProcessWrap expected"},
        {"local gc = debug.getmetatable(img).__gc gc(img) gc(img) img:ResetScan()", "TLuaImageWrap expected"},
        {"debug.getmetatable(img).__gc(inputImage) debug.getmetatable(img).__tostring(inputImage)",
         "TLuaImageWrap expected"},
        {"debug.getmetatable(proc).__gc(img) img:GetImageBGR(0, 0)", "TLuaImageWrap expected"},
        {"debug.getmetatable(proc).__gc(img) img:ScanNext()", "TLuaImageWrap expected"},
    };
    for (const auto& c : cases) {
        const std::string error = RunError(std::string(kObjects) + c.script);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.script << ": " << error;
    }
}

TEST_F(ScriptTest, TwoRunsInARowShareNothing)
{
    RunOk("leftover = 1\nTLuaImageWrap.Extra = function() end\nTLuaImageWrap(outputImage):ScanNext()");
    // The first step must give (1, 0) again; a cursor kept from the run before would give (2, 0).
    RunOk(R"(
        assert(leftover == nil, 'a global of the first run')
        assert(TLuaImageWrap.Extra == nil, 'a method added by the first run')
        local done, x, y = TLuaImageWrap(outputImage):ScanNext()
        assert(x == 1 and y == 0, 'each run starts its cursor afresh'))");
}

TEST_F(ScriptTest, MethodErrorCaughtByTheScriptLeavesTheRunWorking)
{
    // pcall takes the function itself, so img is passed by hand and 1 is the single argument
    // counted.
    RunOk(std::string(kObjects) + R"(
        for i = 1, 100 do
          local ok, e = pcall(img.GetImageBGR, img, 1)
          assert(not ok and e == 'Wrong number of arguments to GetImageBGR', e)
        end
        img:SetImageBGR(2, 2, 5, 6, 7))");
    EXPECT_EQ(PixelAt(*FOutput, 2, 2), (TRGB{5, 6, 7}));
}

TEST_F(ScriptTest, ExceptionFromTheProgressMethodEndsTheRunWithItsMessage)
{
    // The exception leaves the callback while Lua is running the method. It has to become a Lua
    // error on the way, or the pcall in the second run could not catch it.
    const auto throwing = [](int32_t, int32_t) { throw Exception("the console is gone"); };
    EXPECT_EQ(RunError(std::string(kObjects) + "proc:ShowProgress(1, 2)", throwing), "the console is gone");
    // Caught by the script, the exception is a Lua error like any other.
    RunOk(std::string(kObjects) + "assert(not pcall(proc.ShowProgress, proc, 1, 2))", throwing);
}

// A stop request ends the run at the next instruction, in loops either Lua library would otherwise run to their
// end (LuaJIT compiles the first two to machine code), and in a script that catches the error. What the script
// wrote before stays.
TEST_F(ScriptTest, AStopRequestEndsTheRunAtTheNextInstruction)
{
    const char* const loops[] = {
        "local n = 0 while n < 1e9 do n = n + 1 end",
        "for i = 1, 1e9 do end",
        "local n = 0 while n < 1e9 do pcall(function() while n < 1e9 do n = n + 1 end end) n = n + 1 end",
    };
    for (const char* loop : loops) {
        FOutput = MakePicture(4, 3);
        // The query says stop on its third call alone; a fourth would say go on. The third loop
        // catches the error in pcall and continues, so the runner must remember the stop and not
        // ask again, which the count of exactly 3 checks.
        int32_t asked = 0;
        // The lambda refers to asked, which ends with this round, so the query must be replaced
        // before a later run, as the next round and the line after the loop do.
        FScripter.StopQuery = [&asked] { return ++asked == 3; };
        EXPECT_EQ(RunError(std::string(kObjects) + "img:SetImageBGR(1, 1, 9, 8, 7)\n" + loop),
                  TLuaScripter::kStoppedText)
            << loop;
        EXPECT_EQ(asked, 3) << "asked until it said stop, and no more: " << loop;
        EXPECT_EQ(PixelAt(*FOutput, 1, 1), (TRGB{9, 8, 7})) << loop;
    }
    // Without a request the run goes on to its end.
    FScripter.StopQuery = [] { return false; };
    RunOk(std::string(kObjects) + "local n = 0 for i = 1, 10000 do n = n + 1 end assert(n == 10000)");
}

TEST_F(ScriptTest, SameBitmapAsInputAndOutput)
{
    FOutput = MakePicture(10, 5);
    // Run is called directly to pass one bitmap twice; false means success. Both objects address
    // the same pixels, so inp must read what img wrote, even after an effect has run in between.
    EXPECT_FALSE(FScripter.Run(*FOutput, *FOutput, {}, std::string(kObjects) + R"(
        local b = inp:GetImageBGR(3, 1)
        img:procAdjustTint(0)
        img:SetImageBGR(3, 1, b + 1, 0, 0)
        assert(inp:GetImageBGR(3, 1) == b + 1))"))
        << FScripter.ErrorText;
}

} // namespace
} // namespace qm::test
