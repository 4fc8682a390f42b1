// The histogram control: bars and lines of the attached picture's counts (within the attached view's selection),
// the column-to-level mapping at any width, the colour ramp, the labels' room, and what it shows without a source.
#include "dialogs/controls/histogram_box.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/gfx/font.h"
#include "processing/component/corvane_proc.h"
#include "tests/dialogs/controls/control_test_support.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using qm::test::Shown;
using qm::test::TControlOnForm;

constexpr TColor kPaper = 0xE0F0FF;

// Fills a 24-bit picture with the red, green and blue levels Level gives each pixel.
void Paint(TCVBitmap& Picture, const std::function<TRGB(int32_t X, int32_t Y)>& Level)
{
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        for (int32_t x = 0; x < Picture.GetWidth(); ++x) {
            const TRGB c = Level(x, y);
            uint8_t* p = Picture.GetScanLine(y) + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
}

TRGB Grey(uint8_t Level)
{
    return TRGB{Level, Level, Level};
}

// A histogram of a picture the test owns, without labels or ramp unless a test asks for them: column x of a
// control 256 wide then shows level x, over all of its 105 rows.
class Histogram : public ::testing::Test
{
protected:
    Histogram()
        : Box(12, 8), Proc(MakeComponent<TCorvaneProc>(nullptr)), Picture(std::make_unique<TCVBitmap>(20, 10, cv24RGB))
    {
        Box->SetBackground(kPaper);
        Box->SetLabels({});
        Box->SetCompBar(false);
        Proc->SetAttachedCVBitmap(Picture.get());
        Box->SetAIEP(Proc.get());
    }

    // The height of the run of Colour that stands on row Bottom of column X.
    int32_t BarHeight(int32_t X, TColor Colour, int32_t Bottom = 104)
    {
        int32_t n = 0;
        while (Bottom - n >= 0 && Shown(*Box, X, Bottom - n) == Colour)
            ++n;
        return n;
    }

    // The columns of the plot that show anything but the paper.
    std::vector<int32_t> MarkedColumns(int32_t Rows)
    {
        Box->Repaint();
        std::vector<int32_t> marked;
        for (int32_t x = 0; x < Box->GetWidth(); ++x)
            for (int32_t y = 0; y < Rows; ++y)
                if (Shown(*Box, x, y) != kPaper) {
                    marked.push_back(x);
                    break;
                }
        return marked;
    }

    qm::test::TSmoothDrawing Smooth;
    TControlOnForm<THistogramBox> Box;
    TComponentPtr<TCorvaneProc> Proc;
    std::unique_ptr<TCVBitmap> Picture;
};

TEST(HistogramDefaults, PublishedPropertiesStartAtTheirDefaults)
{
    const auto b = MakeComponent<THistogramBox>(nullptr);
    EXPECT_EQ(b->GetAttachedCorvaneProc(), nullptr);
    EXPECT_EQ(b->GetBackground(), clWhite);
    EXPECT_EQ(b->GetHistogramKind(), THistogramKind{hkGray});
    EXPECT_EQ(b->GetLabels(), (THistogramLabels{hlVertical, hlHorizontal}));
    EXPECT_TRUE(b->GetCompBar());
    EXPECT_EQ(b->GetHistogramStyle(), hsBars);
    EXPECT_EQ(b->GrayColor, clBlack);
    EXPECT_EQ(b->GetWidth(), 256);
    EXPECT_EQ(b->GetHeight(), 105);
    EXPECT_EQ(b->GetHistogramXPos(), 0);
}

TEST_F(Histogram, OneGreyLevelGivesOneFullBarAtItsColumn)
{
    Paint(*Picture, [](int32_t, int32_t) { return Grey(100); });
    Box->Repaint();
    for (int32_t y = 0; y < 105; ++y)
        for (int32_t x = 0; x < 256; ++x)
            ASSERT_EQ(Shown(*Box, x, y), x == 100 ? clBlack : kPaper) << x << ", " << y;
    EXPECT_EQ(Box->GetHistogramXPos(), 12);
    // No channel chosen: nothing to scale by, only the paper.
    Box->SetHistogramKind({});
    EXPECT_EQ(MarkedColumns(105), std::vector<int32_t>{});
}

// Bar heights are round(count / max x 105), at least 1 for a count that is not 0, in the colour of each channel;
// the counts come from a few lines here.
TEST_F(Histogram, BarsAgreeWithAReferenceCount)
{
    Paint(*Picture, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(200 + x % 3), static_cast<uint8_t>(x * 7), static_cast<uint8_t>((x * y) % 17)};
    });
    struct Channel
    {
        THistogramKindItem Kind;
        TColor Colour;
        int32_t Byte; // 0 blue, 1 green, 2 red
    };
    for (const Channel c : {Channel{hkRed, 0x0000FF, 2}, Channel{hkGreen, 0x008000, 1}, Channel{hkBlue, 0xFF0000, 0}}) {
        std::array<uint32_t, 256> counts{};
        for (int32_t y = 0; y < Picture->GetHeight(); ++y)
            for (int32_t x = 0; x < Picture->GetWidth(); ++x)
                ++counts[Picture->GetScanLine(y)[3 * x + c.Byte]];
        uint32_t max = 0;
        for (const uint32_t n : counts)
            max = std::max(max, n);
        Box->SetHistogramKind({c.Kind});
        Box->Repaint();
        for (int32_t level = 0; level < 256; ++level) {
            int32_t height = static_cast<int32_t>(std::nearbyint(static_cast<double>(counts[level]) / max * 105));
            if (counts[level] != 0 && height == 0)
                height = 1;
            ASSERT_EQ(BarHeight(level, c.Colour), height) << "channel " << int{c.Kind} << " level " << level;
        }
    }
}

TEST_F(Histogram, OnlyTheSelectedPixelsOfTheAttachedViewCount)
{
    const auto view = MakeComponent<TCorvaneView>(nullptr);
    view->GetCVBitmap()->Allocate(40, 20, cv24RGB);
    Paint(*view->GetCVBitmap(), [](int32_t x, int32_t) { return Grey(x < 10 ? 50 : 200); });
    view->Update();
    Proc->SetAttachedCorvane(view.get());
    Box->Repaint();
    EXPECT_EQ(BarHeight(200, clBlack), 105);
    EXPECT_EQ(BarHeight(50, clBlack), 35) << "200 pixels against 600";
    view->SetSelectionBase(cvsbBitmap);
    view->SelectEllipse(12, 10, 16, 14, cvspReplace);
    view->Select(0, 0, 4, 4, cvspAdd);
    const TCVMask& mask = *view->GetSelectionMask();
    uint32_t low = 0, high = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (mask.IsPointInside(x, y))
                ++(x < 10 ? low : high);
    ASSERT_GT(high, low);
    ASSERT_GT(low, 0u);
    Box->Repaint();
    EXPECT_EQ(BarHeight(200, clBlack), 105);
    EXPECT_EQ(BarHeight(50, clBlack), static_cast<int32_t>(std::nearbyint(105.0 * low / high)));
}

// A 1-bit and an 8-bit grey picture are counted as their levels, and stay in their format with every byte.
TEST_F(Histogram, CountingLeavesAPictureOfAnotherFormatAsItWas)
{
    struct TCase
    {
        TCVPixelFormat Format;
        int32_t Level; // of the pixels set to 1 or 100, the others 0
        double Value;
    };
    for (const TCase c : {TCase{cv1g, 255, 1}, TCase{cv8g, 100, 100}}) {
        SCOPED_TRACE(c.Level);
        ASSERT_TRUE(Picture->Allocate(20, 10, c.Format));
        Picture->Fill(0);
        Picture->FillRect(0, 0, 4, 9, c.Value); // 50 of the 200 pixels
        TCVBitmap before;
        before.Assign(Picture.get());
        Box->Repaint();
        EXPECT_EQ(BarHeight(0, clBlack), 105);
        EXPECT_EQ(BarHeight(c.Level, clBlack), 35) << "50 pixels against 150";
        EXPECT_EQ(Picture->GetPixelFormat(), c.Format);
        for (int32_t y = 0; y < 10; ++y)
            ASSERT_EQ(std::memcmp(Picture->GetScanLine(y), before.GetScanLine(y), Picture->GetRowLen()), 0) << y;
    }
}

TEST_F(Histogram, ColumnsShareOrSkipLevelsWithTheWidth)
{
    Paint(*Picture, [](int32_t x, int32_t) { return Grey(x < 10 ? 100 : 101); });
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 128, 105);
    EXPECT_EQ(MarkedColumns(105), std::vector<int32_t>{50}) << "column x shows level 2x: 101 is skipped";
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 512, 105);
    EXPECT_EQ(MarkedColumns(105), (std::vector<int32_t>{200, 201, 202, 203}));
}

// With the default font (11 pixels) the ramp is trunc(11 x 1.2) = 13 rows and the plot loses 15 rows.
TEST_F(Histogram, TheColourRampRunsAlongTheBottom)
{
    Paint(*Picture, [](int32_t, int32_t) { return Grey(100); });
    Box->SetCompBar(true);
    Box->Repaint();
    EXPECT_EQ(BarHeight(100, clBlack, 89), 90);
    EXPECT_EQ(Shown(*Box, 100, 90), kPaper);
    EXPECT_EQ(Shown(*Box, 100, 91), kPaper);
    struct Case
    {
        THistogramKind Kind;
        TColor Mask;
    };
    for (const Case c : {Case{{hkGray}, 0xFFFFFF}, Case{{hkRed}, 0x0000FF}, Case{{hkRed, hkGreen}, 0x00FFFF}}) {
        Box->SetHistogramKind(c.Kind);
        Box->Repaint();
        for (int32_t y = 92; y < 105; ++y)
            for (const int32_t x : {0, 1, 128, 255}) {
                const TColor v = static_cast<TColor>(x);
                ASSERT_EQ(Shown(*Box, x, y), (v | v << 8 | v << 16) & c.Mask) << x << ", " << y;
            }
    }
    // Past 512 columns the last ones reach 256 and stay at 255.
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 600, 105);
    Box->SetHistogramKind({hkGray});
    Box->Repaint();
    EXPECT_EQ(Shown(*Box, 599, 104), 0xFFFFFF);
    EXPECT_EQ(Shown(*Box, 597, 104), 0xFFFFFF);
    EXPECT_EQ(Shown(*Box, 300, 104), 0x808080);
}

TEST_F(Histogram, ASingleCountStillShowsAndLinesRestOnTheBottom)
{
    // 1000 pixels at level 10 and one at level 20.
    Picture->Allocate(77, 13, cv24RGB);
    Paint(*Picture, [](int32_t x, int32_t y) { return Grey(x == 0 && y == 0 ? 20 : 10); });
    Box->Repaint();
    EXPECT_EQ(BarHeight(20, clBlack), 1);
    EXPECT_EQ(BarHeight(10, clBlack), 105);
    Box->SetHistogramStyle(hsLines);
    Box->Repaint();
    // The polyline runs along row 105 (below the control) except where level 10 rises to row 0.
    EXPECT_EQ(Shown(*Box, 20, 104), kPaper);
    EXPECT_EQ(Shown(*Box, 40, 104), kPaper);
    EXPECT_NE(Shown(*Box, 10, 50), kPaper) << "the smoothed line up to level 10";
    EXPECT_EQ(MarkedColumns(105), (std::vector<int32_t>{0, 9, 10, 11}));
}

TEST_F(Histogram, LabelsTakeTheirRoomAndMoveThePlot)
{
    Paint(*Picture, [](int32_t, int32_t) { return Grey(0); });
    Box->SetLabels({hlVertical, hlHorizontal});
    Box->Repaint();
    const TFont& font = *Box->GetFont();
    // The count column is as wide as the picture's area written out.
    const int32_t left = qm::TextExtent(font, "200").cx + 2;
    EXPECT_EQ(Box->GetHistogramXPos(), 12 + left);
    const int32_t h = 105 - (qm::TextExtent(font, "200").cy + 2);
    // The axis left of the plot and under it, and the bar of level 0 at the plot's first column.
    EXPECT_EQ(Shown(*Box, left - 1, 0), clBlack);
    EXPECT_EQ(Shown(*Box, left - 1, h - 1), clBlack);
    EXPECT_EQ(Shown(*Box, left + 100, h), clBlack);
    EXPECT_EQ(Shown(*Box, left + 100, h - 1), kPaper);
    EXPECT_EQ(BarHeight(left, clBlack, h - 1), h);
}

TEST_F(Histogram, RedrawsOnChangeOnlyAndForgetsAFreedSource)
{
    Paint(*Picture, [](int32_t, int32_t) { return Grey(30); });
    Box->Repaint();
    Paint(*Picture, [](int32_t, int32_t) { return Grey(60); });
    Box->SetHistogramKind({hkGray});
    Box->SetCompBar(false);
    Box->Repaint();
    EXPECT_EQ(MarkedColumns(105), std::vector<int32_t>{60}) << "Repaint counts again";
    Paint(*Picture, [](int32_t, int32_t) { return Grey(90); });
    Box->SetHistogramKind({hkGray});
    Box->Invalidate();
    Box->TCustomControl::Update();
    EXPECT_EQ(BarHeight(60, clBlack), 105) << "the same kind draws nothing anew";
    Box->SetBackground(kPaper);
    Box->TCustomControl::Update();
    EXPECT_EQ(BarHeight(90, clBlack), 105) << "the background always redraws";
    Proc.reset();
    EXPECT_EQ(Box->GetAttachedCorvaneProc(), nullptr);
    EXPECT_EQ(MarkedColumns(105), std::vector<int32_t>{});
}

} // namespace
