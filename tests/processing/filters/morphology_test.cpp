// Morphology and noise removal: grey-level morphology on 24-bit pictures, two-level morphology and isolated
// pixels on 1-bit pictures, the kFill tables and passes, and the component methods in the operation frame.
#include "processing/filters/morphology.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::BitRows;
using qm::test::TViewDouble;
using qm::test::TViewKind;
using Rows = std::vector<std::string>;

// A cv1g picture from rows of '0' (black) and '1' (white), top first.
void MakeBits(TCVBitmap& b, const Rows& rows)
{
    ASSERT_TRUE(b.Allocate(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), cv1g));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            b.SetPixels_cv1g(static_cast<int32_t>(x), static_cast<int32_t>(y), rows[y][x] == '1');
}

std::vector<uint8_t> Greys(TCVBitmap& b)
{
    std::vector<uint8_t> levels;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            levels.push_back(b.GetScanLine(y)[3 * x]);
    return levels;
}

// Grey-level morphology ------------------------------------------------------------------------------------------

struct GreyCase
{
    const char* Name;
    int32_t WinSize;
    int32_t Op;
    std::vector<uint8_t> Before;
    std::vector<uint8_t> After;
};

class MorphFilterTable : public testing::TestWithParam<GreyCase>
{
};

TEST_P(MorphFilterTable, GivesTheHandWorkedPicture)
{
    const GreyCase& c = GetParam();
    TCVBitmap b;
    qm::test::FillGreys(b, 5, c.Before);
    _MorphFilter(b, c.WinSize, c.Op, 0, 0, 5, 5);
    EXPECT_EQ(Greys(b), c.After);
}

const std::vector<uint8_t> kSpeckBright{10, 10, 10, 10, 10, //
                                        10, 10, 10, 10, 10, //
                                        10, 10, 90, 10, 10, //
                                        10, 10, 10, 10, 10, //
                                        10, 10, 10, 10, 50};
const std::vector<uint8_t> kSpeckDark{90, 90, 90, 90, 90, //
                                      90, 90, 90, 90, 90, //
                                      90, 90, 5,  90, 90, //
                                      90, 90, 90, 90, 90, //
                                      90, 90, 90, 90, 90};
const std::vector<uint8_t> kUniform(25, 77);

INSTANTIATE_TEST_SUITE_P(
    Ops, MorphFilterTable,
    testing::Values(
        GreyCase{"MaximumSpreadsTheBrightestOfEachBlock", 1, 0, kSpeckBright, {10, 10, 10, 10, 10, 10, 90, 90, 90,
                                                                               10, 10, 90, 90, 90, 10, 10, 90, 90,
                                                                               90, 50, 10, 10, 10, 50, 50}},
        GreyCase{"MinimumSpreadsTheDarkest", 1, 1, kSpeckDark, {90, 90, 90, 90, 90, 90, 5,  5,  5,  90, 90, 5, 5,
                                                                5,  90, 90, 5,  5,  5,  90, 90, 90, 90, 90, 90}},
        GreyCase{"OpeningRemovesABrightSpeck", 1, 2, kSpeckBright, std::vector<uint8_t>(25, 10)},
        GreyCase{"ClosingRemovesADarkSpeck", 1, 3, kSpeckDark, std::vector<uint8_t>(25, 90)},
        GreyCase{"WindowThreeReachesTheWholePicture", 3, 0, kSpeckBright, std::vector<uint8_t>(25, 90)},
        GreyCase{"UniformMaximum", 1, 0, kUniform, kUniform}, GreyCase{"UniformMinimum", 1, 1, kUniform, kUniform},
        GreyCase{"UniformOpening", 3, 2, kUniform, kUniform}, GreyCase{"UniformClosing", 3, 3, kUniform, kUniform},
        GreyCase{"WindowZeroChangesNothing", 0, 0, kSpeckBright, kSpeckBright},
        GreyCase{"NegativeWindowChangesNothing", -2, 1, kSpeckDark, kSpeckDark},
        GreyCase{"UnknownOpChangesNothing", 1, 4, kSpeckBright, kSpeckBright}),
    [](const testing::TestParamInfo<GreyCase>& info) { return std::string(info.param.Name); });

TEST(MorphFilter, MovesWholeColoursAndKeepsTheFirstOfEqualGreys)
{
    TCVBitmap b(3, 1, cv24RGB);
    TRGB* const row = reinterpret_cast<TRGB*>(b.GetScanLine(0));
    row[0] = CreateRGB(10, 10, 10);
    row[1] = CreateRGB(200, 0, 0);
    row[2] = CreateRGB(0, 0, 0);
    const int32_t redGrey = qm::LibraryGrey(row[1]);
    row[2] = CreateRGB(static_cast<uint8_t>(redGrey), static_cast<uint8_t>(redGrey), static_cast<uint8_t>(redGrey));
    ASSERT_EQ(qm::LibraryGrey(row[2]), redGrey);
    _MorphFilter(b, 1, 0, 0, 0, 3, 1);
    // Pixel 2 ties with pixel 1 and takes the red pixel, which comes first in scan order.
    for (int32_t x = 0; x < 3; ++x)
        EXPECT_TRUE(row[x].r == 200 && row[x].g == 0 && row[x].b == 0) << x;
}

TEST(MorphFilter, WorksInsideItsRectangleOnlyAndReportsByRows)
{
    TCVBitmap b;
    qm::test::FillGreys(b, 5, kSpeckBright);
    qm::test::TReportLog log;
    _MorphFilter(b, 1, 3, 1, 1, 4, 4, log.Event()); // closing over the 3 x 3 centre: two passes of 3 rows
    // The maximum fills the centre, clamped windows keep the minimum from shrinking it; the corner is outside.
    EXPECT_EQ(Greys(b), (std::vector<uint8_t>{10, 10, 10, 10, 10, 10, 90, 90, 90, 10, 10, 90, 90,
                                              90, 10, 10, 90, 90, 90, 10, 10, 10, 10, 10, 50}));
    EXPECT_EQ(log.Values, (std::vector<int32_t>{20, 40, 60, 80, 100, 120}));
}

TEST(MorphFilter, LeavesOtherFormatsAlone)
{
    TCVBitmap b(4, 4, cv8g);
    b.Fill(20);
    b.GetScanLine(1)[1] = 200;
    const std::vector<uint8_t> before = qm::test::PixelBytesOf(b);
    _MorphFilter(b, 1, 0, 0, 0, 4, 4);
    EXPECT_EQ(qm::test::PixelBytesOf(b), before);
}

// Two-level morphology -------------------------------------------------------------------------------------------

struct BitCase
{
    const char* Name;
    int32_t Iterations;
    int32_t Op;
    int32_t WinSize;
    Rows Before;
    Rows After;
};

class Morph1BitTable : public testing::TestWithParam<BitCase>
{
};

TEST_P(Morph1BitTable, GivesTheHandWorkedPicture)
{
    const BitCase& c = GetParam();
    TCVBitmap b;
    MakeBits(b, c.Before);
    CVmorph1bit(b, c.Iterations, c.Op, c.WinSize, true);
    EXPECT_EQ(BitRows(b), c.After);
}

const Rows kBlackSpeck{"1111111", "1111111", "1111111", "1110111", "1111111", "1111111", "1111111"};
const Rows kAllBlack(7, "0000000");

INSTANTIATE_TEST_SUITE_P(
    Ops, Morph1BitTable,
    testing::Values(
        BitCase{"DilationGrowsBlackByOne",
                1,
                1,
                3,
                kBlackSpeck,
                {"1111111", "1111111", "1100011", "1100011", "1100011", "1111111", "1111111"}},
        // The frame WinSize div 2 wide comes out white; the ring inside it is recomputed from the window.
        BitCase{"DilationWindowThreeLeavesAFrameOfOne",
                1,
                1,
                3,
                kAllBlack,
                {"1111111", "1000001", "1000001", "1000001", "1000001", "1000001", "1111111"}},
        BitCase{"DilationWindowFiveLeavesAFrameOfTwo",
                1,
                1,
                5,
                kAllBlack,
                {"1111111", "1111111", "1100011", "1100011", "1100011", "1111111", "1111111"}},
        // A 1 x 1 window recomputes every pixel from itself, so the cleared frame stays white.
        BitCase{"WindowOneKeepsThePictureButClearsItsBorder", 1, 1, 1, kBlackSpeck, kBlackSpeck},
        BitCase{"WindowOneOnBlackWhitensTheBorder",
                1,
                1,
                1,
                kAllBlack,
                {"1111111", "1000001", "1000001", "1000001", "1000001", "1000001", "1111111"}},
        // Erosion also meets the cleared frame two pixels wide.
        BitCase{"ErosionShrinksBlack",
                1,
                2,
                3,
                {"111111111", "100000001", "100000001", "100000001", "100000001", "100000001", "100000001", "100000001",
                 "111111111"},
                {"111111111", "111111111", "111111111", "111000111", "111000111", "111000111", "111111111", "111111111",
                 "111111111"}},
        BitCase{"OpeningRemovesAnIsolatedBlackPixel",
                2,
                4,
                3,
                {"1111111", "1011111", "1111111", "1110001", "1110001", "1110001", "1111111"},
                {"1111111", "1111111", "1111111", "1111111", "1111111", "1111111", "1111111"}},
        BitCase{"OpeningKeepsALargeBlackArea",
                2,
                4,
                3,
                {"11111111", "10000001", "10000001", "10000001", "10000001", "10000001", "11111111"},
                {"11111111", "11111111", "11000011", "11000011", "11000011", "11111111", "11111111"}},
        BitCase{"ClosingFillsAOnePixelWhiteHole",
                2,
                3,
                3,
                {"1111111", "1000001", "1000001", "1001001", "1000001", "1000001", "1111111"},
                {"1111111", "1111111", "1100011", "1100011", "1100011", "1111111", "1111111"}},
        // Even windows: the 3 x 3 square is tested against 2 x 2 = 4 pixels, so a 2 x 2 block survives erosion.
        BitCase{"EvenWindowErodesAgainstItsSquare",
                1,
                2,
                2,
                {"111111", "111111", "110011", "110011", "111111", "111111"},
                {"111111", "111111", "110011", "110011", "111111", "111111"}},
        BitCase{"NegativeWindowChangesNothing", 1, 1, -3, kBlackSpeck, kBlackSpeck},
        // A window wider than the picture clears the whole picture and recomputes nothing.
        BitCase{"HugeWindowClearsOnlyInsideThePicture", 1, 1, 99, kBlackSpeck, Rows(7, "1111111")}),
    [](const testing::TestParamInfo<BitCase>& info) { return std::string(info.param.Name); });

TEST(Morph1Bit, WithoutInvertWhiteIsTheForegroundAndOtherFormatsStayAlone)
{
    TCVBitmap b;
    MakeBits(b, {"00000", "00000", "00100", "00000", "00000"});
    CVmorph1bit(b, 1, 1, 3, false);
    EXPECT_EQ(BitRows(b), (Rows{"00000", "01110", "01110", "01110", "00000"}));

    TCVBitmap grey(5, 5, cv8g);
    grey.Fill(0);
    CVmorph1bit(grey, 1, 1, 3, true);
    EXPECT_EQ(qm::test::PixelBytesOf(grey), std::vector<uint8_t>(25, 0));
}

// Isolated pixels ------------------------------------------------------------------------------------------------

TEST(RemoveIsolatedPixels, TurnsLonePixelsOfTheSelectedColour)
{
    const Rows before{"111111", "101111", "111001", "111111", "011111"};
    struct
    {
        int32_t Color;
        int32_t MaxCount;
        Rows After;
    } const cases[] = {
        {0, 1, {"111111", "111111", "111001", "111111", "111111"}}, // lone black pixels, the corner one too
        {0, 2, Rows(5, "111111")},                                  // pairs count 2 each
        {0, 0, before},
        {1, 1, before}, // no white pixel is alone
    };
    for (const auto& c : cases) {
        TCVBitmap b;
        MakeBits(b, before);
        _CVRemoveIsolatedPixels1Bit(b, 0, 0, 6, 5, c.Color, c.MaxCount);
        EXPECT_EQ(BitRows(b), c.After) << c.Color << "," << c.MaxCount;
    }

    TCVBitmap b;
    MakeBits(b, {"00000", "01000", "00000", "00010", "00000"});
    _CVRemoveIsolatedPixels1Bit(b, 0, 0, 5, 5, 1, 1);
    EXPECT_EQ(BitRows(b), Rows(5, "00000"));
}

TEST(RemoveIsolatedPixels, CountsOnlyInsideTheRectangle)
{
    TCVBitmap b;
    MakeBits(b, {"1111", "1001", "1111"});
    _CVRemoveIsolatedPixels1Bit(b, 2, 0, 4, 3, 0, 1); // pixel (1, 1) is outside, so (2, 1) counts alone
    EXPECT_EQ(BitRows(b), (Rows{"1111", "1011", "1111"}));
}

// kFill tables ---------------------------------------------------------------------------------------------------

uint32_t Bits(std::initializer_list<int> positions)
{
    uint32_t p = 0;
    for (const int i : positions)
        p |= 1u << i;
    return p;
}

TEST(KFillTables, HandWorkedEntries)
{
    struct
    {
        int32_t K;
        uint32_t Pattern;
        bool OnFill;
        bool Connectivity;
        bool StrictOffFill;
        bool Allows;
    } const cases[] = {
        // k = 3: 8 positions, t = 5, corners 0, 2, 4, 6.
        {3, 0, false, true, true, true},                     // whole perimeter OFF
        {3, Bits({1}), false, true, false, true},            // 7 OFF > 5
        {3, Bits({1}), false, true, true, false},            // strict: neither all OFF nor 5 with two corners
        {3, Bits({0, 1, 2}), false, true, true, true},       // 5 OFF, r = 2
        {3, Bits({0, 2, 4}), false, true, true, false},      // 5 OFF but r = 3
        {3, 0xFF, true, true, true, true},                   // ON fill, all ON
        {3, Bits({0, 1, 2, 3, 7}), true, true, true, true},  // 5 ON, two ON corners, one group
        {3, Bits({0, 1, 2, 3, 4}), true, true, true, false}, // 5 ON, three ON corners
        {3, 0xFF & ~Bits({1, 5}), true, false, true, true},  // 6 ON in two groups
        {3, 0xFF & ~Bits({1, 5}), true, true, true, false},  // ... split by connectivity
        {3, Bits({0, 4}), false, true, false, false},        // 6 OFF, two lone ON corners: two groups
        {3, Bits({0, 4}), false, false, false, true},
        // k = 4: 12 positions, t = 8, corners 0, 3, 6, 9.
        {4, 0, false, true, true, true},
        {4, Bits({0, 1, 2, 3}), false, true, true, true},          // 8 OFF, r = 2
        {4, Bits({0, 1, 2}), false, true, true, false},            // 9 OFF, strict
        {4, Bits({0, 1, 2}), false, true, false, true},            // 9 OFF > 8
        {4, 0xFFF & ~Bits({1, 2, 4}), true, false, true, true},    // 9 ON
        {4, 0xFFF & ~Bits({1, 2, 4}), true, true, true, false},    // corner 3 alone between OFFs
        {4, 0xFFF & ~Bits({1, 2, 4, 5}), true, true, true, false}, // 8 ON, r = 3
        {4, 0xFFF & ~Bits({0, 1, 2, 3}), true, true, true, true},  // 8 ON, r = 2
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::KFillAllows(c.K, c.Pattern, c.OnFill, c.Connectivity, c.StrictOffFill), c.Allows)
            << "k " << c.K << " pattern " << c.Pattern << " on " << c.OnFill << " conn " << c.Connectivity << " strict "
            << c.StrictOffFill;
}

// kFill passes ---------------------------------------------------------------------------------------------------

const Rows kSpeckAndHole{"111111111", "100011111", "100011101", "101011111", "100011111", "111111111", "111111111"};

TEST(KFill, OnePassRemovesSpecksAndASecondFillsHoles)
{
    TCVBitmap b;
    MakeBits(b, kSpeckAndHole);
    _kf_kfill(b, true, true, 1, 3, true);
    EXPECT_EQ(BitRows(b),
              (Rows{"111111111", "100011111", "100011111", "101011111", "100011111", "111111111", "111111111"}));

    MakeBits(b, kSpeckAndHole);
    _kf_kfill(b, true, true, 2, 3, true);
    EXPECT_EQ(BitRows(b),
              (Rows{"111111111", "100011111", "100011111", "100011111", "100011111", "111111111", "111111111"}));
}

TEST(KFill, NeverTouchesTheOutermostRowsAndColumns)
{
    const Rows before{"0110110", "1111111", "0111110", "1110111", "1111111", "0111111", "1101101"};
    for (const bool invert : {true, false}) {
        TCVBitmap b;
        MakeBits(b, before);
        _kf_kfill(b, true, true, 5, 4, invert);
        const Rows after = BitRows(b);
        EXPECT_EQ(after.front(), before.front());
        EXPECT_EQ(after.back(), before.back());
        for (size_t y = 0; y < before.size(); ++y) {
            EXPECT_EQ(after[y].front(), before[y].front()) << y;
            EXPECT_EQ(after[y].back(), before[y].back()) << y;
        }
        if (invert) {
            EXPECT_EQ(after[3], "1111111"); // the interior speck is gone
        }
    }
}

TEST(KFill, PictureWithoutOnPixelsAndOtherFormatsStayUnchanged)
{
    TCVBitmap b;
    MakeBits(b, Rows(6, "111111"));
    _kf_kfill(b, true, true, 10, 3, true);
    EXPECT_EQ(BitRows(b), Rows(6, "111111"));

    TCVBitmap grey(6, 6, cv8g);
    grey.Fill(0);
    grey.GetScanLine(3)[3] = 255;
    const std::vector<uint8_t> before = qm::test::PixelBytesOf(grey);
    _kf_kfill(grey, true, true, 3, 3, false);
    EXPECT_EQ(qm::test::PixelBytesOf(grey), before);
}

TEST(KFill, LargerWindowsRemoveLargerSpecksAndUnavailableTablesChangeNothing)
{
    const Rows before{"11111111", "11111111", "11111111", "11100111", "11100111", "11111111", "11111111", "11111111"};
    TCVBitmap b;
    MakeBits(b, before);
    _kf_kfill(b, true, true, 1, 3, true);
    EXPECT_EQ(BitRows(b), before); // a 2 x 2 speck is no 3 x 3 core
    _kf_kfill(b, true, true, 1, 4, true);
    EXPECT_EQ(BitRows(b), Rows(8, "11111111"));

    MakeBits(b, before);
    _kf_kfill(b, true, true, 1, 40, true);
    EXPECT_EQ(BitRows(b), before);
    _kf_kfill(b, true, true, 1, -5, true); // below 3 counts as 3
    EXPECT_EQ(BitRows(b), before);
}

// Component methods ----------------------------------------------------------------------------------------------

class MorphologyMethod : public qm::test::BitmapTest
{
protected:
    MorphologyMethod()
    {
        proc->SetAttachedCorvane(view.get());
        proc->SetAutoUndo(true);
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
};

TEST_F(MorphologyMethod, EachMethodRunsItsFormsWithItsCaption)
{
    struct
    {
        bool (TCorvaneProc::*Method)(int32_t);
        const char* Caption;
        int32_t Iterations;
        int32_t Op1Bit;
        int32_t OpGrey;
    } const methods[] = {
        {&TCorvaneProc::Maximum, "Maximum 3", 1, 1, 0},
        {&TCorvaneProc::Minimum, "Minimum 3", 1, 2, 1},
        {&TCorvaneProc::Opening, "Opening 3", 2, 4, 2},
        {&TCorvaneProc::Closing, "Closing 3", 2, 3, 3},
    };
    for (const auto& m : methods) {
        TCVBitmap& picture = view->Picture();
        MakeBits(picture, kSpeckAndHole);
        TCVBitmap expected;
        MakeBits(expected, kSpeckAndHole);
        CVmorph1bit(expected, m.Iterations, m.Op1Bit, 3, true);
        proc->ClearAllUndo();
        ASSERT_TRUE((proc.get()->*m.Method)(3));
        EXPECT_EQ(BitRows(picture), BitRows(expected)) << m.Caption;
        ASSERT_EQ(proc->GetUndoCount(), 1);
        EXPECT_EQ(proc->GetUndoCaptions(0), m.Caption);

        qm::test::FillGreys(picture, 5, kSpeckBright);
        TCVBitmap grey;
        qm::test::FillGreys(grey, 5, kSpeckBright);
        _MorphFilter(grey, 3, m.OpGrey, 0, 0, 5, 5);
        ASSERT_TRUE((proc.get()->*m.Method)(3));
        EXPECT_EQ(Greys(picture), Greys(grey)) << m.Caption;
    }

    // No format restriction: another format gets its undo entry and stays as it is.
    TCVBitmap& picture = view->Picture();
    picture.Allocate(4, 4, cv8g);
    picture.Fill(40);
    proc->ClearAllUndo();
    ASSERT_TRUE(proc->Maximum(1));
    EXPECT_EQ(picture.GetPixelFormat(), cv8g);
    EXPECT_EQ(qm::test::PixelBytesOf(picture), std::vector<uint8_t>(16, 40));
    EXPECT_EQ(proc->GetUndoCount(), 1);
}

TEST_F(MorphologyMethod, RemoveIsolatedPixelsWithMaxCountZeroDoesNothingAtAll)
{
    MakeBits(view->Picture(), {"11111", "11011", "11111"});
    EXPECT_FALSE(proc->RemoveIsolatedPixels(0, 0));
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(BitRows(view->Picture())[1], "11011");

    ASSERT_TRUE(proc->RemoveIsolatedPixels(0, 1));
    EXPECT_EQ(BitRows(view->Picture())[1], "11111");
    EXPECT_EQ(proc->GetUndoCaptions(0), "RemoveIsolatedPixels");
}

TEST_F(MorphologyMethod, RemoveNoiseRunsOnePassAndStopsForZeroIterations)
{
    MakeBits(view->Picture(), kSpeckAndHole);
    EXPECT_FALSE(proc->RemoveNoise(0, true));
    EXPECT_EQ(proc->GetUndoCount(), 0);

    qm::test::TReportLog log;
    log.Listen(*proc);
    ASSERT_TRUE(proc->RemoveNoise(1, true));
    TCVBitmap expected;
    MakeBits(expected, kSpeckAndHole);
    _kf_kfill(expected, true, true, 1, 3, true);
    EXPECT_EQ(BitRows(view->Picture()), BitRows(expected));
    EXPECT_EQ(proc->GetUndoCaptions(0), "RemoveNoise");
    EXPECT_EQ(log.Values, (std::vector<int32_t>{100}));
    EXPECT_EQ(log.Finished, 1);
}

TEST_F(MorphologyMethod, RemoveNoiseWorksOnTheSelectionBoxAndWritesBackThroughTheMask)
{
    // Specks at (3, 3), (8, 3) and (13, 3); the mask selects columns 1..10 of rows 1..6 except column 8.
    Rows rows(8, "1111111111111111");
    rows[3][3] = '0';
    rows[3][8] = '0';
    rows[3][13] = '0';
    MakeBits(view->Picture(), rows);
    view->SelectMask(16, 8, 1);
    for (int32_t y = 1; y <= 6; ++y)
        for (int32_t x = 1; x <= 10; ++x)
            if (x != 8)
                view->Mask.SetPixel(x, y, 1);
    view->Mask.SyncRect();

    ASSERT_TRUE(proc->RemoveNoise(1, true));
    Rows expected = rows;
    expected[3][3] = '1'; // inside the box and the mask
    EXPECT_EQ(BitRows(view->Picture()), expected);
}

} // namespace
