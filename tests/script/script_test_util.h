// Shared helpers of the script tests: pictures in each storage layout with a known pattern, and a runner.
#pragma once

#include "core/base/io_globals.h"
#include "core/bitmap/bitmap.h"
#include "script/lua_scripter.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Pixels compare and print in the tests (found by argument-dependent lookup: TRGB is global).
inline bool operator==(const TRGB& A, const TRGB& B)
{
    return A.b == B.b && A.g == B.g && A.r == B.r;
}

inline std::ostream& operator<<(std::ostream& Out, const TRGB& C)
{
    return Out << "(" << int{C.b} << ", " << int{C.g} << ", " << int{C.r} << ")";
}

namespace qm::test {

// How a picture keeps its rows.
enum class TLayout
{
    Memory,
    File,
    Align8,
    Align16,
    Fragments
};

inline const char* LayoutName(TLayout Layout)
{
    switch (Layout) {
    case TLayout::Memory:
        return "Memory";
    case TLayout::File:
        return "File";
    case TLayout::Align8:
        return "Align8";
    case TLayout::Align16:
        return "Align16";
    default:
        return "Fragments";
    }
}

// The pattern every test picture starts with, by script coordinates (y = 0 is the bottom row).
inline TRGB Pattern(int32_t X, int32_t Y)
{
    return TRGB{static_cast<uint8_t>(X), static_cast<uint8_t>(Y), static_cast<uint8_t>(100 + X + Y)};
}

// Script coordinates to the bitmap's (row 0 is the top row).
inline TRGB PixelAt(TCVBitmap& Bitmap, int32_t X, int32_t Y)
{
    return Bitmap.GetPixels_cv24RGB(X, Bitmap.GetHeight() - 1 - Y);
}

// A cv24RGB picture in the layout asked for, filled with Pattern.
inline std::unique_ptr<TCVBitmap> MakePicture(int32_t Width, int32_t Height, TLayout Layout = TLayout::Memory)
{
    auto bitmap = std::make_unique<TCVBitmap>();
    bitmap->SetMinFileSize(Layout == TLayout::File ? 0 : std::numeric_limits<int64_t>::max());
    if (Layout == TLayout::Fragments)
        qm::SetPixelBlockLimit(0);
    const bool allocated = bitmap->Allocate(Width, Height, cv24RGB);
    qm::SetPixelBlockLimit(-1);
    EXPECT_TRUE(allocated);
    if (Layout == TLayout::Align8 || Layout == TLayout::Align16)
        bitmap->SetBitAlignment(Layout == TLayout::Align8 ? 8 : 16);
    EXPECT_EQ(bitmap->GetLocation(), Layout == TLayout::File ? cvFile : cvMemory);
    EXPECT_EQ(bitmap->GetFragmentCount() > 0, Layout == TLayout::Fragments);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            bitmap->SetPixels_cv24RGB(x, Height - 1 - y, Pattern(x, y));
    return bitmap;
}

// A digest of a picture's pixel bytes (FNV-1a over the rows, without the gaps between them), in any format.
inline uint64_t PixelDigest(TCVBitmap& Bitmap)
{
    uint64_t digest = 14695981039346656037ull;
    if (Bitmap.IsEmpty())
        return digest;
    const int64_t pixelBytes = (int64_t{Bitmap.GetWidth()} * Bitmap.GetBitCount() + 7) / 8;
    for (int32_t row = 0; row < Bitmap.GetHeight(); ++row) {
        const uint8_t* bytes = Bitmap.GetScanLine(row);
        for (int64_t i = 0; i < pixelBytes; ++i)
            digest = (digest ^ bytes[i]) * 1099511628211ull;
    }
    return digest;
}

// When QM_SCRIPT_OUTPUT_LOG names a file, every run of every test appends the test's name, whether the run
// failed and digests of both pictures: the LuaJIT and the PUC Lua test programs run the same scripts, and a
// test compares their logs line by line.
inline void LogRunOutput(bool Failed, TCVBitmap& Input, TCVBitmap& Output)
{
    static const char* const path = std::getenv("QM_SCRIPT_OUTPUT_LOG");
    if (path == nullptr || *path == '\0')
        return;
    static std::ofstream log(path, std::ios::trunc);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    log << (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("?")) << ' ' << Failed << ' '
        << std::hex << PixelDigest(Input) << ' ' << PixelDigest(Output) << std::dec << '\n';
    log.flush();
}

// Temporary files go to a scratch folder; the tests run scripts over an input and an output picture.
class ScriptTest : public testing::Test
{
protected:
    ScriptTest() { DefTEMPPATH = FFolder.Prefix(); }
    ~ScriptTest() override { DefTEMPPATH.clear(); }

    // Runs Script over FInput and FOutput; true when it failed.
    bool Run(const std::string& Script, TLuaProgressEvent Progress = {})
    {
        const bool failed = FScripter.Run(*FInput, *FOutput, std::move(Progress), Script);
        LogRunOutput(failed, *FInput, *FOutput);
        return failed;
    }

    // Runs a script that must succeed; its assert calls fail the test with their message.
    void RunOk(const std::string& Script, TLuaProgressEvent Progress = {})
    {
        EXPECT_FALSE(Run(Script, std::move(Progress))) << FScripter.ErrorText << "\nscript:\n" << Script;
    }

    // Runs a script that must fail and gives its error text.
    std::string RunError(const std::string& Script, TLuaProgressEvent Progress = {})
    {
        FScripter.ErrorText.clear();
        EXPECT_TRUE(Run(Script, std::move(Progress))) << "script:\n" << Script;
        return FScripter.ErrorText;
    }

    TScratchFolder FFolder;
    TLuaScripter FScripter;
    std::unique_ptr<TCVBitmap> FInput = MakePicture(10, 5);
    std::unique_ptr<TCVBitmap> FOutput = MakePicture(10, 5);
};

// The script prefix most tests start with: an object over each picture and the progress object.
inline constexpr const char* kObjects = "local inp = TLuaImageWrap(inputImage)\n"
                                        "local img = TLuaImageWrap(outputImage)\n"
                                        "local proc = TLuaProcessWrap(procObj)\n";

// A script that recurses through a library function, and the line its run's error text must name.
struct TScriptRecursion
{
    const char* Name;
    const char* Script;
    // The line of the recursive call, 0 where the two libraries name different lines of the script, or -1 where
    // one may name no place at all (LuaJIT ends the frames of tail calls, and all of the script's were).
    int Line;
};

// The error text of Recursion's run, or its end: the line, then the library's words.
inline std::string RecursionText(const TScriptRecursion& Recursion, int LinesBefore)
{
    if (Recursion.Line < 0)
        return "C stack overflow";
    if (Recursion.Line == 0)
        return ": C stack overflow";
    return "\"]:" + std::to_string(Recursion.Line + LinesBefore) + ": C stack overflow";
}

// The recursion sits on line 2 of each script (PUC Lua's coroutine.wrap puts the line before the text once for
// every coroutine the error passes through, hence a test of the text's end).
inline const TScriptRecursion kScriptRecursions[] = {
    {"gsub", "local function f()\n  string.gsub('a', 'a', f)\nend\nf()", 2},
    {"gsub_method", "local function f()\n  local s = ('a'):gsub('a', f) return s\nend\nf()", 2},
    {"coroutine_wrap", "local function f()\n  coroutine.wrap(f)()\nend\nf()", 2},
    {"coroutine_resume", "local function f()\n  assert(coroutine.resume(coroutine.create(f)))\nend\nf()", 2},
    {"sort", "local function f()\n  table.sort({1, 2, 3}, function() f() return false end)\nend\nf()", 2},
    {"print", "local t = setmetatable({}, {__tostring = function(t)\n  print(t) return '' end})\nprint(t)", 2},
    {"tostring",
     "local t = setmetatable({}, {__tostring = function(t)\n  local s = tostring(t) return s end})\n"
     "local s = tostring(t)",
     2},
    // LuaJIT ends a tail call's frame: the text names the line the recursion started from.
    {"tostring_tail",
     "local t = setmetatable({}, {__tostring = function(t)\n  return tostring(t) end})\nlocal s = tostring(t)", 0},
    {"tostring_all_tail",
     "local t = setmetatable({}, {__tostring = function(t)\n  return tostring(t) end})\nreturn tostring(t)", -1},
    {"os_time", "local t = setmetatable({}, {__index = function(t)\n  local v = os.time(t) return v end})\nos.time(t)",
     2},
};

// A pattern match that would recurse 400,000 deep: it ends with kPatternTooComplex.
inline constexpr const char* kRunawayPattern =
    "local s = string.rep('a', 400000)\nstring.find(s, string.rep('a?', 400000))";
inline constexpr const char* kPatternTooComplex = "pattern too complex";

// A script that keeps 1 MB texts until it runs out, and a budget it runs out of quickly.
inline constexpr const char* kMemoryHog = "local t = {}\nfor i = 1, 1e6 do t[i] = string.rep('x', 2^20) .. i end";
inline constexpr size_t kSmallMemoryBudget = size_t{16} << 20;

} // namespace qm::test
