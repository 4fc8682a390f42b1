// The script methods: argument checks and their exact texts, the integer conversion, results, the wrap and the
// scan cursor seen from a script, progress reports and the effects' arguments.
#include "script_test_util.h"

#include "processing/component/corvane_proc.h"

#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

// Runs short Lua scripts through RunOk and RunError and checks what the picture and progress
// methods accept, return and raise. Error cases pair a script call with the exact text expected,
// and one loop runs the tables, so a new case needs just a row. Other tests write from the script
// and read the bitmap in C++, or set pixels in C++ and assert inside the script. The last test
// compares scripted effects with the same effects called directly on the component.
struct ErrorCase
{
    const char* call;
    const char* text;
};

// Every checked method with a wrong count and with a text that is not a number.
const ErrorCase kArgumentErrors[] = {
    {"img:GetImageBGR(1, 2, 3)", "Wrong number of arguments to GetImageBGR"},
    {"img:GetImageBGR(1)", "Wrong number of arguments to GetImageBGR"},
    {"img:GetImageBGR('one', 2)", "Incorrect argument to GetImageBGR"},
    {"img:SetImageBGR(0, 0, 1, 2)", "Wrong number of arguments to SetImageBGR"},
    {"img:SetImageBGR(0, 0, 'red', 2, 3)", "Incorrect argument to SetImageBGR"},
    {"img:SetImageBGR(0, 0, nil, 2, 3)", "Incorrect argument to SetImageBGR"},
    {"img:GetImageLuminance()", "Wrong number of arguments to GetImageLuminance"},
    {"img:GetImageLuminance({}, 1)", "Incorrect argument to GetImageLuminance"},
    {"img:GetImageHSV(1, 2, 3)", "Wrong number of arguments to GetImageHSV"},
    {"img:GetImageHSV(1, true)", "Incorrect argument to GetImageHSV"},
    {"img:SetImageHSV(0, 0, 10)", "Wrong number of arguments to SetImageHSV"},
    {"img:SetImageHSV(0, 0, 10, 20, '3x')", "Incorrect argument to SetImageHSV"},
    {"img:SetScanBGR(1, 2)", "Wrong number of arguments to SetScanBGR"},
    {"img:SetScanBGR(1, 2, img)", "Incorrect argument to SetScanBGR"},
    {"img:SetScanHSV(1, 2, 3, 4)", "Wrong number of arguments to SetScanHSV"},
    {"img:SetScanHSV(1, print, 3)", "Incorrect argument to SetScanHSV"},
    {"img:procAdjustTint()", "Wrong number of arguments to procAdjustTint"},
    {"img:procAdjustTint('warm')", "Incorrect argument to procAdjustTint"},
    {"img:procBumpMap(1, 2, 3, 4, 5, 6, 7)", "Wrong number of arguments to procBumpMap"},
    {"img:procBumpMap(1, 2, 3, 4, 5, 6, 7, 'x')", "Incorrect argument to procBumpMap"},
    {"img:procLens(1, 2, 3, 4)", "Wrong number of arguments to procLens"},
    {"img:procLens(1, 2, 3, 4, 'glass')", "Incorrect argument to procLens"},
    {"img:procShiftChannel(1, 2, 3)", "Wrong number of arguments to procShifChannel"},
    {"img:procShiftChannel(1, 2, 3, 4, 5)", "Wrong number of arguments to procShifChannel"},
    {"img:procShiftChannel(1, 2, 'blue', 4)", "Incorrect argument to procShifChannel"},
    {"proc:ShowProgress(1, 'half')", "incorrect arguments to ShowProgress"},
    {"proc:ShowProgress('x')", "incorrect arguments to ShowProgress"},
    {"proc:ShowProgress(1, 2, {})", "incorrect arguments to ShowProgress"},
};

// Values the integer conversion cannot take count as not numbers.
const ErrorCase kValueErrors[] = {
    {"img:SetImageBGR(0, 0, 0/0, 0, 0)", "Incorrect argument to SetImageBGR"},
    {"img:SetImageBGR(0, 0, 1/0, 0, 0)", "Incorrect argument to SetImageBGR"},
    {"img:SetImageBGR(0, 0, -1/0, 0, 0)", "Incorrect argument to SetImageBGR"},
    {"img:SetImageBGR(0, 0, 2^31, 0, 0)", "Incorrect argument to SetImageBGR"},
    {"img:SetImageBGR(0, 0, -2^31 - 1, 0, 0)", "Incorrect argument to SetImageBGR"},
    {"img:GetImageBGR(1e300, 0)", "Incorrect argument to GetImageBGR"},
    {"img:SetImageHSV(0, 0, 2^40, 0, 0)", "Incorrect argument to SetImageHSV"},
    {"img:procLens(1, 2, 3, 4, 0/0)", "Incorrect argument to procLens"},
    {"img:procLens(1, 2, 2^32, 4, 1.5)", "Incorrect argument to procLens"},
    {"img:procShiftChannel(1, 2, 0/0, 4)", "Incorrect argument to procShifChannel"},
    {"proc:ShowProgress(2^31, 1)", "incorrect arguments to ShowProgress"},
    {"proc:ShowProgress(1, 0/0)", "incorrect arguments to ShowProgress"},
};

// Places no wrap reaches and a cursor past the last row, named after the method.
const ErrorCase kAddressErrors[] = {
    {"img:GetImageBGR(-10, 0)", "GetImageBGR: the point (-10, 0) lies outside the picture"},
    {"img:SetImageBGR(19, 0, 1, 2, 3)", "SetImageBGR: the point (19, 0) lies outside the picture"},
    {"img:GetImageLuminance(0, 9)", "GetImageLuminance: the point (0, 9) lies outside the picture"},
    {"img:GetImageHSV(0, -5)", "GetImageHSV: the point (0, -5) lies outside the picture"},
    {"img:SetImageHSV(-2147483648, 2147483647, 0, 0, 0)",
     "SetImageHSV: the point (-2147483648, 2147483647) lies outside the picture"},
    {"repeat until img:ScanNext() img:GetScanBGR()", "GetScanBGR: the scan has finished; ResetScan starts it again"},
    {"repeat until img:ScanNext() img:SetScanBGR(1, 2, 3)",
     "SetScanBGR: the scan has finished; ResetScan starts it again"},
    {"repeat until img:ScanNext() img:GetScanLuminance()",
     "GetScanLuminance: the scan has finished; ResetScan starts it again"},
    {"repeat until img:ScanNext() img:GetScanHSV()", "GetScanHSV: the scan has finished; ResetScan starts it again"},
    {"repeat until img:ScanNext() img:SetScanHSV(1, 2, 3)",
     "SetScanHSV: the scan has finished; ResetScan starts it again"},
};

// Each case is a run of its own with kObjects in front, so a scan that one case drives to its end
// starts at the first pixel again in the next. The pictures are not renewed between cases.
TEST_F(ScriptTest, EveryErrorTextIsTheBareText)
{
    // The tables differ in length and so in type; viewing each as a span gives the braced list one
    // element type to loop over.
    for (std::span<const ErrorCase> table :
         {std::span<const ErrorCase>(kArgumentErrors), std::span<const ErrorCase>(kValueErrors),
          std::span<const ErrorCase>(kAddressErrors)})
        for (const ErrorCase& c : table)
            EXPECT_EQ(RunError(std::string(kObjects) + c.call), c.text) << c.call;
    // Several failing calls aim at (0, 0), by coordinates or through a cursor that has not moved.
    // SetImageBGR(0, 0, 'red', 2, 3) has two good bytes after the bad one, so a method that stored
    // bytes before converting all its arguments could change this pixel.
    EXPECT_EQ(PixelAt(*FOutput, 0, 0), Pattern(0, 0)) << "no failed call wrote a pixel";
}

// Arguments take the nearest integer with halves to even, numeric texts convert, bytes keep their low 8 bits.
TEST_F(ScriptTest, IntegerArgumentsRoundHalvesToEvenAndBytesKeepTheLowBits)
{
    // Values are given and stored as blue, green, red. Rounding comes before the cut to 8 bits:
    // 255.5 becomes 256 and is stored as 0, -2.5 becomes -2 and is stored as 254, and 300 gives
    // 300 - 256 = 44. The cut applies only to numbers that fit 32 bits; the value cases above show
    // 2^31 refused.
    const struct
    {
        const char* values;
        TRGB stored;
    } cases[] = {
        {"2.5, 2.7, 3.5", {2, 3, 4}},         {"-0.5, 0.49, 1.5", {0, 0, 2}},      {"256, -1, 300", {0, 255, 44}},
        {"'12', ' 7 ', '0x10'", {12, 7, 16}}, {"-2.5, 255.5, 511", {254, 0, 255}},
    };
    for (const auto& c : cases) {
        // The rounds overwrite one pixel of the same picture, so neighbouring cases need different
        // colours for a lost write to show.
        RunOk(std::string(kObjects) + "img:SetImageBGR(1, 1, " + c.values + ")");
        EXPECT_EQ(PixelAt(*FOutput, 1, 1), c.stored) << c.values;
    }
    // Coordinates follow the same rule: 2.5 is column 2, 3.5 column 4, "1" row 1.
    RunOk(std::string(kObjects) + "img:SetImageBGR(2.5, '1', 9, 9, 9) img:SetImageBGR(3.5, 0.5, 8, 8, 8)");
    EXPECT_EQ(PixelAt(*FOutput, 2, 1), (TRGB{9, 9, 9}));
    EXPECT_EQ(PixelAt(*FOutput, 4, 0), (TRGB{8, 8, 8}));
}

TEST_F(ScriptTest, ReadsGiveBytesLuminanceAndHsv)
{
    // The bitmap counts rows from the top and the script from the bottom. With 5 rows, bitmap row
    // 4 is script row 0, so the script reads these pixels at (0, 0), (1, 0) and (2, 0).
    FOutput->SetPixels_cv24RGB(0, 4, TRGB{255, 255, 255});
    FOutput->SetPixels_cv24RGB(1, 4, TRGB{0, 255, 0});
    FOutput->SetPixels_cv24RGB(2, 4, TRGB{0, 0, 0});
    // Luminance runs from 0 to 1, and pure green gives its weight, 0.59. Saturation and value
    // reach 99 at full colour, not 100, so writing hue 240 with 99, 99 stores blue as 255.
    // GetImageSize ignores extra arguments, unlike the methods in the error tables.
    RunOk(std::string(kObjects) + R"(
        local b, g, r = img:GetImageBGR(5, 3)
        assert(b == 5 and g == 3 and r == 108, b .. ' ' .. g .. ' ' .. r)
        assert(img:GetImageLuminance(0, 0) == 1.0)
        assert(img:GetImageLuminance(1, 0) == 0.59)
        assert(img:GetImageLuminance(2, 0) == 0)
        local h, s, v = img:GetImageHSV(1, 0)
        assert(h == 120 and s == 99 and v == 99, h .. ' ' .. s .. ' ' .. v)
        img:SetImageHSV(3, 0, 240, 99, 99)
        b, g, r = img:GetImageBGR(3, 0)
        assert(b == 255 and g == 0 and r == 0, b .. ' ' .. g .. ' ' .. r)
        local w, hh = img:GetImageSize(1, 2, 'ignored')
        assert(w == 10 and hh == 5))");
}

// Coordinates one step outside wrap by width - 1 and height - 1.
TEST_F(ScriptTest, ScriptCoordinatesWrapOnce)
{
    // The picture is 10 by 5, so a wrap moves by 9 across or 4 down: -1 becomes 8, 10 becomes 1
    // and 18 becomes 9. 19 would become 10, still outside, and is an error case above. In the
    // cells read here blue holds the column and green the row, so the byte names the place
    // reached.
    RunOk(std::string(kObjects) + R"(
        assert(img:GetImageBGR(-1, 0) == 8)
        assert(img:GetImageBGR(10, 0) == 1)
        assert(select(2, img:GetImageBGR(0, -1)) == 3)
        assert(select(2, img:GetImageBGR(0, 5)) == 1)
        assert(img:GetImageBGR(18, 0) == 9))");
}

TEST_F(ScriptTest, ScanFromAScriptVisitsEveryPixelOnceAndReportsItsPlace)
{
    FOutput = MakePicture(2, 2);
    // ScanNext moves first and then returns whether the scan is over and the new place. From (0,
    // 0) it goes to (1, 0), (0, 1) and (1, 1), and the fourth call gives true with (0, 2), one row
    // past the picture. A body that runs before each call therefore handles each pixel once.
    RunOk(std::string(kObjects) + R"(
        local steps = {}
        local finished, x, y
        repeat
          finished, x, y = img:ScanNext('ignored')
          steps[#steps + 1] = tostring(finished) .. x .. y
        until finished
        assert(table.concat(steps, ' ') == 'false10 false01 false11 true02', table.concat(steps, ' '))
        finished, x, y = img:ScanNext()
        assert(finished and x == 0 and y == 2, 'stays finished')
        img:ResetScan()
        local b = img:GetScanBGR()
        assert(b == 0)
        img:ScanNext()
        img:SetScanHSV(0, 99, 99)
        local h = img:GetScanHSV()
        assert(h == 0)
        assert(img:GetScanLuminance() == 0.3))");
    // ResetScan and one ScanNext put the cursor at (1, 0). Hue 0 with 99, 99 is pure red, whose
    // luminance is 0.3.
    EXPECT_EQ(PixelAt(*FOutput, 1, 0), (TRGB{0, 0, 255}));
}

// Missing arguments arrive as 0 and those after the second are not passed on, though they are
// still checked: the argument cases refuse a table in third place. 2.5 is rounded to 2 and the
// text '7' becomes 7.
TEST_F(ScriptTest, ShowProgressPassesPositionAndTotal)
{
    std::vector<std::pair<int32_t, int32_t>> reports;
    const auto record = [&reports](int32_t position, int32_t total) { reports.emplace_back(position, total); };
    RunOk(std::string(kObjects) + "proc:ShowProgress(50, 200) proc:ShowProgress() proc:ShowProgress(2.5, '7', 9)",
          record);
    const std::vector<std::pair<int32_t, int32_t>> expected{{50, 200}, {0, 0}, {2, 7}};
    EXPECT_EQ(reports, expected);
    // Without a progress method the report goes nowhere.
    RunOk(std::string(kObjects) + "proc:ShowProgress(1, 2)");
}

// The effects check their arguments, keep the picture and leave every address valid for the calls after them.
TEST_F(ScriptTest, EffectsAcceptTheirArgumentsAndKeepThePictureUsable)
{
    // The cursor moves to (1, 0) before the effects run, and SetScanBGR must still write there
    // after them. The last call does the same for the corner farthest from (0, 0).
    RunOk(std::string(kObjects) + R"(
        img:ScanNext()
        img:procAdjustTint(30)
        img:procBumpMap(5, 2, 150, 150, 0, 255, 255, 255)
        img:procLens(5, 2, 6, 4, 1.7)
        img:procShiftChannel(5, 0, 2, -1)
        img:SetScanBGR(1, 2, 3)
        img:SetImageBGR(9, 4, 4, 5, 6))");
    EXPECT_EQ(PixelAt(*FOutput, 1, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(PixelAt(*FOutput, 9, 4), (TRGB{4, 5, 6}));
}

// Each effect from a script gives the bytes the processing component gives on its own, on the output picture.
TEST_F(ScriptTest, EffectsFromAScriptRunTheProcessingComponentsEffects)
{
    struct EffectCase
    {
        const char* call;
        std::function<void(TCorvaneProc&)> direct;
    };
    const EffectCase cases[] = {
        {"img:procAdjustTint(30)", [](TCorvaneProc& p) { p.AdjustTint(30); }},
        {"img:procBumpMap(5, 2, 8, 8, 20, 255, 200, 100)",
         [](TCorvaneProc& p) {
             // The script's last three numbers fill the colour in this order; as they all differ,
             // a swap of two channels would show.
             p.BumpMapping(5, 2, 8, 8, 20, TRGB{255, 200, 100});
         }}, // blue, green, red
        {"img:procLens(5, 2, 6, 4, 1.7)", [](TCorvaneProc& p) { p.Lens(5, 2, 6, 4, 1.7); }},
        {"img:procShiftChannel(2, 1, 0, 9)", [](TCorvaneProc& p) { p.ShiftChannel(2, 1, 0, 9); }},
    };
    for (const EffectCase& c : cases) {
        // Both sides start from equal new pictures, so no effect runs over the result of the one
        // before it.
        FOutput = MakePicture(10, 5);
        auto expected = MakePicture(10, 5);
        auto proc = MakeComponent<TCorvaneProc>(nullptr);
        proc->SetAttachedCVBitmap(expected.get());
        c.direct(*proc);
        proc->SetAttachedCVBitmap(nullptr);
        RunOk(std::string(kObjects) + c.call);
        // The comparison would also hold if neither side did anything, so at least one pixel must
        // differ from the starting pattern.
        bool changed = false;
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                EXPECT_EQ(PixelAt(*FOutput, x, y), PixelAt(*expected, x, y)) << c.call << " at " << x << ", " << y;
                changed = changed || PixelAt(*FOutput, x, y) != Pattern(x, y);
            }
        EXPECT_TRUE(changed) << c.call << " left the picture as it was";
    }
}

} // namespace
} // namespace qm::test
