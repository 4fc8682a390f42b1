// The tone, threshold and equalisation methods of the processing component: each runs its routine in the frame
// with its undo caption and one finish step, converts or refuses through the frame, and honours the selection.
#include "processing/component/corvane_proc.h"
#include "processing/tone/thresholds.h"
#include "processing/tone/tone.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap_test_util.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qm::test::PixelBytesOf;
using qm::test::TReportLog;
using qm::test::TViewDouble;
using qm::test::TViewKind;

// One case of the table: Method drives the component, Routine computes the expected pixels by
// calling the library directly. Both must carry the same arguments, converted where the component
// converts them.
struct TToneMethod
{
    const char* Name;
    std::function<void(TCorvaneProc&)> Method;
    // The routine the method runs, on the whole picture.
    std::function<void(TCVBitmap&)> Routine;
    // The exact text expected in the undo list, with the arguments for some methods and without
    // them for others. The conversion test also compares it to pick out the methods that accept a
    // grey picture, so a changed caption has to be changed there too.
    std::string Caption;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by name;
// otherwise it would dump the raw bytes of the struct.
void PrintTo(const TToneMethod& c, std::ostream* os)
{
    *os << c.Name;
}

// Each entry runs through both ToneMethod tests. Its arguments must change the 24 x 12 pattern, as
// the first test checks, and its Name becomes part of the test name, so it may hold only letters
// and digits and must be unique.
const TToneMethod kToneMethods[] = {
    {"HSLvar", [](TCorvaneProc& p) { p.HSLvar(10, -5, 3); },
     [](TCVBitmap& b) { _HSLvar(b, 10, -5, 3, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr); },
     "HSLvar 10,-5,3"},
    {"HSVvar", [](TCorvaneProc& p) { p.HSVvar(-40, 7, 0); },
     [](TCVBitmap& b) { _HSVvar(b, -40, 7, 0, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr); },
     "HSVvar -40,7,0"},
    {"Contrast", [](TCorvaneProc& p) { p.Contrast(30); },
     [](TCVBitmap& b) {
         // The three pivots are measured before any pixel changes and then handed to the contrast
         // routine; measuring them afterwards would give those of the altered picture.
         int32_t r = 0, g = 0, bl = 0;
         _GetMediaContrastRGB(b, r, g, bl);
         _ContrastRGB(b, 30, r, g, bl, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr);
     },
     "Contrast 30"},
    {"ConvertToGray", [](TCorvaneProc& p) { p.ConvertToGray(); },
     [](TCVBitmap& b) { _ConvertToGray(b, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr); }, "ConvertToGray"},
    {"IntensityRGBall", [](TCorvaneProc& p) { p.IntensityRGBall(1, -2, 30); },
     [](TCVBitmap& b) { _IntensityRGBall(b, 1, -2, 30, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr); },
     "IntensityRGBall 1,-2,30"},
    {"Negative", [](TCorvaneProc& p) { p.Negative(); },
     [](TCVBitmap& b) { _Negative(b, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr); }, "Negative"},
    {"GammaCorrect",
     [](TCorvaneProc& p) {
         p.GammaCorrect(1.8, {cvcRed, cvcBlue});
     },
     [](TCVBitmap& b) {
         _CVGammaCorrect_RGB8(b, 1.8, {cvcRed, cvcBlue}, nullptr, nullptr);
     },
     "GammaCorrect"},
    // Percentages become factors of 256: trunc(1.1 x 256) = 281, trunc(0.7 x 256) = 179.
    {"AdjustBrightnessContrastSaturation", [](TCorvaneProc& p) { p.AdjustBrightnessContrastSaturation(10, 20, -30); },
     [](TCVBitmap& b) { CVAdjustBrightnessContrastSaturation(b, 281, 20, 179, nullptr, nullptr); },
     "AdjustBrightnessContrastSaturation"},
    {"Contrast2", [](TCorvaneProc& p) { p.Contrast2(0.5); },
     [](TCVBitmap& b) { CVContrast2(b, 0.5f, nullptr, nullptr); }, "Contrast2"},
    {"AdjustSaturation", [](TCorvaneProc& p) { p.AdjustSaturation(-40); },
     [](TCVBitmap& b) {
         TProgressRec none;
         // The component takes a change in percent, the routine a percentage to keep: -40 becomes
         // 100 - 40 = 60.
         CVAdjustSaturation(b, 60, none);
     },
     "AdjustSaturation"},
    {"Intensity", [](TCorvaneProc& p) { p.Intensity(20, 200, 40, false, true, false, true); },
     [](TCVBitmap& b) { qm::IntensityTent(b, 20, 200, 40, false, true, false, true, nullptr, nullptr); }, "Intensity"},
    {"Contrast3", [](TCorvaneProc& p) { p.Contrast3(-60, 20, true, true, false); },
     [](TCVBitmap& b) { qm::PivotedContrast(b, -60, 20, true, true, false, nullptr, nullptr); }, "Contrast3"},
    {"CastColorRange",
     [](TCorvaneProc& p) {
         p.CastColorRange(CreateRGBFromInt(0, 0, 0), CreateRGBFromInt(128, 128, 128), CreateRGBFromInt(1, 2, 3));
     },
     [](TCVBitmap& b) {
         _CastColorRange(b, CreateRGBFromInt(0, 0, 0), CreateRGBFromInt(128, 128, 128), CreateRGBFromInt(1, 2, 3), 0, 0,
                         b.GetWidth(), b.GetHeight(), nullptr, nullptr);
     },
     "CastColorRange"},
    {"Threshold",
     [](TCorvaneProc& p) {
         p.Threshold(CreateRGBFromInt(60, 60, 60), CreateRGBFromInt(190, 190, 190), CreateRGBFromInt(0, 0, 9),
                     CreateRGBFromInt(255, 250, 1));
     },
     [](TCVBitmap& b) {
         _Threshold(b, CreateRGBFromInt(60, 60, 60), CreateRGBFromInt(190, 190, 190), CreateRGBFromInt(0, 0, 9),
                    CreateRGBFromInt(255, 250, 1), 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr);
     },
     "Threshold"},
    {"Threshold2", [](TCorvaneProc& p) { p.Threshold2(80, 160, false, true, true); },
     [](TCVBitmap& b) {
         _Threshold2(b, 80, 160, false, true, true, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr);
     },
     "Threshold2"},
    {"HistEqualize",
     [](TCorvaneProc& p) { p.HistEqualize(CreateRGBFromInt(20, 30, 40), CreateRGBFromInt(200, 210, 220)); },
     [](TCVBitmap& b) {
         _HistEqualize(b, CreateRGBFromInt(20, 30, 40), CreateRGBFromInt(200, 210, 220), 0, 0, b.GetWidth(),
                       b.GetHeight(), nullptr, nullptr);
     },
     "HistEqualize"},
    {"HistAutoEqualize", [](TCorvaneProc& p) { p.HistAutoEqualize(); },
     [](TCVBitmap& b) { _HistAutoEqualize(b, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr); },
     "HistAutoEqualize"},
};

class ToneMethod : public qm::test::BitmapTest, public testing::WithParamInterface<TToneMethod>
{
protected:
    ToneMethod()
    {
        view->Picture().Allocate(24, 12, cv24RGB);
        // The first test writes the same pattern with the same size and seed 17 to rebuild the
        // original, so the three values must change together in both places.
        qm::test::WritePattern(view->Picture(), 17);
        proc->SetAttachedCorvane(view.get());
        // Without automatic undo there would be no entry whose count and caption the first test
        // could check.
        proc->SetAutoUndo(true);
    }

    // Both components are built by these initialisers before the constructor body runs, which is
    // why the body can already use them.
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
};

TEST_P(ToneMethod, RunsItsRoutineInTheFrameWithItsCaptionAndOneFinish)
{
    const TToneMethod& method = GetParam();
    TCVBitmap expected;
    // The copy has to be taken before the method runs, so that the routine and the component start
    // from the same pixels.
    expected.Assign(&view->Picture());
    method.Routine(expected);
    TReportLog log;
    // Listening starts after the expected picture is computed and before the method runs, so the
    // log holds the reports of the component alone.
    log.Listen(*proc);

    method.Method(*proc);
    EXPECT_EQ(PixelBytesOf(view->Picture()), PixelBytesOf(expected));
    // Guards the comparison above: if a routine left the pattern as it was, a method that did
    // nothing at all would pass too.
    EXPECT_NE(PixelBytesOf(view->Picture()), [&] {
        TCVBitmap original(24, 12, cv24RGB);
        qm::test::WritePattern(original, 17);
        return PixelBytesOf(original);
    }()) << "the case should change the picture";
    // A fatal check, because the next line reads entry 0 of the undo list.
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), method.Caption);
    EXPECT_EQ(log.Finished, 1);
    // back() and front() on an empty vector are undefined, so the test stops here if nothing was
    // reported.
    ASSERT_FALSE(log.Values.empty());
    EXPECT_EQ(log.Values.back(), 100);
    EXPECT_EQ(log.Senders.front(), proc.get());
}

TEST_P(ToneMethod, ConvertsAGreyPictureOrRefusesWithoutAutomaticConversion)
{
    const TToneMethod& method = GetParam();
    // These two work on cv8g as it is and finish on the first call. The others must refuse it
    // while automatic conversion is off.
    const bool anyFormat = method.Caption == "Negative" || method.Caption == "ConvertToGray";
    // Replaces the colour picture the fixture made with a grey one; the view stays attached.
    view->Picture().Allocate(8, 4, cv8g);
    qm::test::WritePattern(view->Picture(), 3);
    const std::vector<uint8_t> before = PixelBytesOf(view->Picture());
    TReportLog log;
    log.Listen(*proc);

    proc->SetAutoConvertFormat(false);
    method.Method(*proc);
    // Holds for both groups: a method that accepts grey keeps the format, and one that refuses
    // must not convert first.
    EXPECT_EQ(view->Picture().GetPixelFormat(), cv8g);
    if (!anyFormat) {
        EXPECT_EQ(PixelBytesOf(view->Picture()), before);
        // The refused call must not count as finished. The total of one at the end then belongs to
        // the second call, or to the only call for the two methods that take grey.
        EXPECT_EQ(log.Finished, 0);
        proc->SetAutoConvertFormat(true);
        method.Method(*proc);
        EXPECT_EQ(view->Picture().GetPixelFormat(), cv24RGB);
    }
    EXPECT_EQ(log.Finished, 1);
}

INSTANTIATE_TEST_SUITE_P(Each, ToneMethod, testing::ValuesIn(kToneMethods),
                         [](const auto& info) { return std::string(info.param.Name); });

// For tests that need their own picture: the fixture attaches an empty view, and each test
// allocates the picture and mask it wants. The log listens from the start, so its values cover
// everything the component reports in the test.
class ToneMethodOnView : public qm::test::BitmapTest
{
protected:
    ToneMethodOnView()
    {
        proc->SetAttachedCorvane(view.get());
        proc->SetAutoUndo(true);
        log.Listen(*proc);
    }

    // A picture of Width x Height greys, and a selection of the pixels of the box x 2..5, y 1..4 on its diagonal
    // and first row: a mask that is not its box.
    void SelectInBox(int32_t Width, int32_t Height)
    {
        // The mask needs at least 6 x 5 pixels to hold the box. Seven of its sixteen pixels are
        // set: the four of row 1, then (3, 2), (4, 3) and (5, 4).
        view->SelectMask(Width, Height, 1);
        for (int32_t y = 1; y <= 4; ++y)
            for (int32_t x = 2; x <= 5; ++x)
                if (y == 1 || x - 2 == y - 1)
                    view->Mask.SetPixel(x, y, 1);
        // Comes after the last SetPixel, because the tests expect the reports to follow the box of
        // the pixels just set.
        view->Mask.SyncRect();
    }
    // Repeats the condition of SelectInBox with the box limits added, so the two must be changed
    // together.
    static bool Selected(int32_t x, int32_t y)
    {
        return x >= 2 && x <= 5 && y >= 1 && y <= 4 && (y == 1 || x - 2 == y - 1);
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    TReportLog log;
};

TEST_F(ToneMethodOnView, ARectangleRuleMethodChangesOnlyTheSelectionAndReportsItsBoxRows)
{
    view->Picture().Allocate(8, 6, cv8g);
    view->Picture().Fill(40);
    SelectInBox(8, 6);
    // The grey picture is inverted without conversion: 255 - 40 = 215. A pixel such as (2, 2) lies
    // in the box but not in the mask and must stay 40, which tells a masked result from one that
    // fills the box.
    proc->Negative();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(view->Picture().GetPixels_cv8(x, y), Selected(x, y) ? 215 : 40) << x << ", " << y;
    // The box's four rows by the rectangle rule (100 / 3.5 each), then the finish.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{28, 57, 85, 114, 100}));
    EXPECT_EQ(proc->GetUndoCaptions(0), "Negative");
}

TEST_F(ToneMethodOnView, AWholeRuleMethodWorksOnTheBoxCopyAndReportsItsRows)
{
    view->Picture().Allocate(8, 6, cv24RGB);
    view->Picture().Fill(TRGB2TColor(CreateRGBFromInt(200, 200, 200)));
    SelectInBox(8, 6);
    proc->Contrast3(-100, 0, true, false, true); // a fifth of the distance from 100
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const TRGB c = view->Picture().GetPixels_cv24RGB(x, y);
            // Red and blue become 100 + (200 - 100) / 5 = 120. Green is switched off in the call
            // and keeps 200 even where selected.
            ASSERT_TRUE(EqualRGB(c, Selected(x, y) ? CreateRGBFromInt(120, 200, 120) : CreateRGBFromInt(200, 200, 200)))
                << x << ", " << y;
        }
    // The four box rows give 0, 25, 50 and 75, counted from the box's own first row and not from
    // the picture's; the closing 100 is the finish. Unlike the rectangle rule, this one never
    // passes 100.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 25, 50, 75, 100})); // trunc(r / 4 x 100) over the box
}

TEST_F(ToneMethodOnView, ContrastTakesItsPivotsFromTheWholePictureNotTheSelection)
{
    // Left half black, right half white: the picture's mean is 127, the selection (on the left) is all black.
    view->Picture().Allocate(8, 6, cv24RGB);
    // Equal halves of 0 and 255 average 127.5, which is cut to 127.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            view->Picture().SetPixels_cv24RGB(x, y,
                                              x < 4 ? CreateRGBFromInt(0, 0, 0) : CreateRGBFromInt(255, 255, 255));
    view->SelectMask(8, 6, 1);
    view->Mask.SetPixel(1, 2, 1);
    view->Mask.SyncRect();
    // At -100 a channel collapses onto its pivot, so the selected black pixel becomes 127. Pivots
    // taken from the selection would be 0 and leave it black. Pixel (2, 2) is black as well but
    // not selected, so it shows that the change stays inside the mask.
    proc->Contrast(-100);
    EXPECT_TRUE(EqualRGB(view->Picture().GetPixels_cv24RGB(1, 2), CreateRGBFromInt(127, 127, 127)));
    EXPECT_TRUE(EqualRGB(view->Picture().GetPixels_cv24RGB(2, 2), CreateRGBFromInt(0, 0, 0)));
    EXPECT_EQ(proc->GetUndoCaptions(0), "Contrast -100");
}

TEST_F(ToneMethodOnView, NegativeOfAPalettePictureInvertsItsColours)
{
    view->Picture().Allocate(4, 2, cv8p);
    view->Picture().SetPalette(3, CreateRGBFromInt(10, 20, 30));
    // Every pixel holds index 3, so the palette entry set above is the one the picture shows.
    // After the negative the entry is (255 - 10, 255 - 20, 255 - 30), while the index stays 3.
    view->Picture().Fill(3);
    proc->Negative();
    EXPECT_EQ(view->Picture().GetPixelFormat(), cv8p);
    EXPECT_TRUE(EqualRGB(view->Picture().GetPalette(3), CreateRGBFromInt(245, 235, 225)));
    EXPECT_EQ(view->Picture().GetPixels_cv8(2, 1), 3);
}

TEST_F(ToneMethodOnView, GammaKeepsA48BitPictureInItsFormat)
{
    view->Picture().Allocate(2, 1, cv48RGB);
    view->Picture().SetPixels_cv48RGB(0, 0, TRGB48{16384, 16384, 65535});
    // Gamma 0.5 acts as the exponent 1 / 0.5 = 2: 16384 is a quarter of the range, its square a
    // sixteenth, which gives 4096. Full level stays at 65535, since 1 squared is 1. Working
    // through 8 bits could not be told from the format alone, so the levels are checked too.
    proc->GammaCorrect(0.5, {cvcRed, cvcGreen, cvcBlue});
    EXPECT_EQ(view->Picture().GetPixelFormat(), cv48RGB);
    EXPECT_EQ(view->Picture().GetPixels_cv48RGB(0, 0).r, 4096);
    EXPECT_EQ(view->Picture().GetPixels_cv48RGB(0, 0).b, 65535);
}

} // namespace
