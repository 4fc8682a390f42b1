// The histogram with and without a selection mask, distinct and dominant colours, density profiles, the
// mean-level difference and the histogram similarity, as routines and as processing-component methods.
#include "processing/analysis/statistics.h"

#include "core/base/defs.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qm::test::TReportLog;

// Small painted or patterned pictures go through the statistics routines, and the results are
// compared with hand-worked numbers or with a plain per-pixel count. The free routines come first;
// the fixture further down then repeats the work through TCorvaneProc, where the selection, the
// finish event and the undo count matter too. Rectangles have exclusive right and bottom edges
// throughout. Output variables are often filled with odd values beforehand, which tells a result
// that was written from one that was left alone.
void Paint(TCVBitmap& bm, int32_t width, int32_t height, const std::vector<TRGB>& pixels)
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(bm.Allocate(width, height, cv24RGB));
    // Colours are laid row by row and start again when the list runs out, so the list must not be
    // empty. With five colours in a 4 x 3 picture, pixel 5 at (1, 1) takes the first colour again.
    for (int32_t i = 0; i < width * height; ++i)
        bm.SetPixels_cv24RGB(i % width, i / width, pixels[static_cast<size_t>(i) % pixels.size()]);
}

// The histogram by the scalar rule: every pixel of the rectangle inside the mask.
THistogram ReferenceHistogram(TCVBitmap& bm, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TCVMask* mask)
{
    THistogram h{};
    for (int32_t y = std::max(y1, 0); y < std::min(y2, bm.GetHeight()); ++y)
        for (int32_t x = std::max(x1, 0); x < std::min(x2, bm.GetWidth()); ++x) {
            // A null mask and an empty one both mean that nothing is masked out.
            if (mask != nullptr && !mask->IsEmpty() && mask->GetPixel(x, y) == 0)
                continue;
            const TRGB c = bm.GetPixels_cv24RGB(x, y);
            ++h[c.r].R;
            ++h[c.g].G;
            ++h[c.b].B;
            // The weights are literals here, so this count agrees with _GetHistogram only while
            // the global grey coefficients add up the same way.
            ++h[static_cast<size_t>(std::min((c.r * 21 + c.g * 71 + c.b * 8) / 100, 255))].Gray;
        }
    return h;
}

bool Same(const THistogram& a, const THistogram& b)
{
    // One differing counter at one level is enough to make the histograms unequal.
    for (size_t i = 0; i < 256; ++i)
        if (a[i].R != b[i].R || a[i].G != b[i].G || a[i].B != b[i].B || a[i].Gray != b[i].Gray)
            return false;
    return true;
}

TEST(Histogram, ATwoByTwoPictureOfOneColourCountsFourAtItsLevels)
{
    TCVBitmap bm;
    Paint(bm, 2, 2, {CreateRGB(200, 100, 50)});
    THistogram h;
    h.fill({7, 7, 7, 7}); // cleared first
    _GetHistogram(bm, h, 0, 0, 2, 2, nullptr);
    // (4200 + 7100 + 400) / 100 = 117, a level apart from the three channel levels, so a mixed-up
    // column would show.
    const int32_t grey = (200 * 21 + 100 * 71 + 50 * 8) / 100;
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(h[i].R, i == 200 ? 4u : 0u) << i;
        EXPECT_EQ(h[i].G, i == 100 ? 4u : 0u) << i;
        EXPECT_EQ(h[i].B, i == 50 ? 4u : 0u) << i;
        EXPECT_EQ(h[i].Gray, i == static_cast<size_t>(grey) ? 4u : 0u) << i;
    }
}

TEST(Histogram, CountsTheClippedRectangleInsideANonEmptyMask)
{
    TCVBitmap bm(9, 7, cv24RGB);
    qm::test::WritePattern(bm, 5);
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(9, 7, 1));
    THistogram h;
    // An empty mask counts the whole rectangle.
    _GetHistogram(bm, h, 2, 1, 8, 6, &mask);
    EXPECT_TRUE(Same(h, ReferenceHistogram(bm, 2, 1, 8, 6, nullptr)));
    // Marks the diagonal. Of its pixels only (2, 2) to (5, 5) also lie in the rectangle 2..8 by
    // 1..6, so four pixels count.
    for (int32_t i = 0; i < 7; ++i)
        mask.SetPixel(i, i, 1);
    // Called once the last pixel is set and before the mask is used, as in the other mask tests
    // here.
    mask.SyncRect();
    _GetHistogram(bm, h, 2, 1, 8, 6, &mask);
    EXPECT_TRUE(Same(h, ReferenceHistogram(bm, 2, 1, 8, 6, &mask)));
    // A rectangle past the picture is clipped.
    _GetHistogram(bm, h, -5, -5, 50, 50, nullptr);
    EXPECT_TRUE(Same(h, ReferenceHistogram(bm, 0, 0, 9, 7, nullptr)));
}

TEST(Histogram, OtherFormatsLeaveItAndGreysPast255CountAtTheTop)
{
    TCVBitmap grey(3, 3, cv8g);
    THistogram h;
    h.fill({1, 2, 3, 4});
    _GetHistogram(grey, h, 0, 0, 3, 3, nullptr);
    // Level 17 is an arbitrary sample; a cleared or counted histogram would no longer hold the 4
    // there.
    EXPECT_EQ(h[17].Gray, 4u);

    // The coefficient is global, so its value is kept here and put back before the check; the
    // other tests rely on the normal weights.
    const int32_t red = gRedToGrayCoef;
    // White then gives 255 * 169 / 100 = 430, beyond the last level, and has to be counted at 255
    // instead of outside the array.
    gRedToGrayCoef = 90; // weights summing to 169
    TCVBitmap white;
    Paint(white, 2, 1, {CreateRGB(255, 255, 255)});
    _GetHistogram(white, h, 0, 0, 2, 1, nullptr);
    gRedToGrayCoef = red;
    EXPECT_EQ(h[255].Gray, 2u);
}

TEST(NumColors, CountsDistinctColoursOfTheRectangle)
{
    TCVBitmap bm;
    Paint(bm, 4, 3,
          {CreateRGB(1, 2, 3), CreateRGB(1, 2, 3), CreateRGB(9, 9, 9), CreateRGB(0, 0, 0), CreateRGB(1, 2, 4)});
    // The list repeats its first colour, so five entries give four distinct colours. The smaller
    // rectangles below see only the first two or three pixels.
    EXPECT_EQ(_GetImageNumColors(bm, 0, 0, 4, 3), 4);
    EXPECT_EQ(_GetImageNumColors(bm, 0, 0, 2, 1), 1);
    EXPECT_EQ(_GetImageNumColors(bm, 0, 0, 3, 1), 2);
    TCVBitmap wide(300, 256, cv24RGB); // more colours than the hash has buckets
    // Red alone would repeat after 256 columns; blue is 1 from column 256 on, which keeps (0, y)
    // and (256, y) apart. That makes 76800 colours, so chains in the hash must be followed.
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 300; ++x)
            wide.SetPixels_cv24RGB(
                x, y, CreateRGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x / 256)));
    EXPECT_EQ(_GetImageNumColors(wide, 0, 0, 300, 256), 300 * 256);
    TCVBitmap grey(3, 3, cv8g);
    EXPECT_EQ(_GetImageNumColors(grey, 0, 0, 3, 3), 0);
}

TEST(DominantColor, TiesGoToTheColourFirstInHashOrder)
{
    // Keys 0x000005 and 0x002005 share bucket 5, the first seen heads the chain; 0x000003 sits in bucket 3.
    TCVBitmap bm;
    // The bucket is the key's low 13 bits: 0x2005 & 0x1FFF = 5, the same as for key 5. Both
    // colours cover two of four pixels, so only the order in the chain decides.
    Paint(bm, 4, 1, {CreateRGB(0, 0x20, 5), CreateRGB(0, 0, 5), CreateRGB(0, 0x20, 5), CreateRGB(0, 0, 5)});
    TRGB c{};
    EXPECT_DOUBLE_EQ(qm::DominantColor(bm, c), 50);
    EXPECT_EQ(c.g, 0x20); // the older key of the chain
    // The same two colours in the opposite order, which has to turn the winner round.
    Paint(bm, 4, 1, {CreateRGB(0, 0, 5), CreateRGB(0, 0x20, 5), CreateRGB(0, 0, 5), CreateRGB(0, 0x20, 5)});
    EXPECT_DOUBLE_EQ(qm::DominantColor(bm, c), 50);
    EXPECT_EQ(c.g, 0);
    // A lower bucket comes first whatever the order of the pixels.
    Paint(bm, 4, 1, {CreateRGB(0, 0, 9), CreateRGB(0, 0, 3), CreateRGB(0, 0, 9), CreateRGB(0, 0, 3)});
    EXPECT_DOUBLE_EQ(qm::DominantColor(bm, c), 50);
    EXPECT_EQ(c.b, 3);
    // A strictly larger count wins.
    Paint(bm, 4, 1, {CreateRGB(0, 0, 3), CreateRGB(7, 7, 7), CreateRGB(7, 7, 7), CreateRGB(7, 7, 7)});
    // Three of four pixels. The winner sits in a later bucket than 0x000003 and so has to replace
    // a candidate already found.
    EXPECT_DOUBLE_EQ(qm::DominantColor(bm, c), 75);
    EXPECT_EQ(c.r, 7);
}

TEST(DominantColor, OneBitPicturesCountBitsAndOtherFormatsGiveMinusOne)
{
    TCVBitmap bw(4, 1, cv1g);
    bw.Fill(0);
    bw.SetPixels_cv1g(0, 0, true);
    bw.SetPixels_cv1g(1, 0, true);
    TRGB c = CreateRGB(1, 2, 3);
    EXPECT_DOUBLE_EQ(qm::DominantColor(bw, c), 50);
    EXPECT_EQ(c.r, 255); // a tie is white
    // One white pixel of four is left, so black wins with 75 percent.
    bw.SetPixels_cv1g(1, 0, false);
    EXPECT_DOUBLE_EQ(qm::DominantColor(bw, c), 75);
    EXPECT_EQ(c.r, 0);
    TCVBitmap grey(2, 2, cv8g);
    c = CreateRGB(1, 2, 3);
    // The result is -1 and the colour passed in stays as it was.
    EXPECT_EQ(qm::DominantColor(grey, c), -1);
    EXPECT_EQ(c.r, 1);
}

TEST(DensityProfiles, SumGreysOrBitsAndScaleToTheLargest)
{
    TCVBitmap black(5, 3, cv24RGB);
    black.Fill(0);
    std::vector<int32_t> rows(3, 9);
    std::vector<int32_t> columns(5, 9);
    // Every sum is 0, so there is no largest sum to scale by; the profiles must come out as zeros
    // and replace the 9s.
    _CalcDensityHistogram(black, 0, 0, 5, 3, nullptr, nullptr, rows.data(), columns.data(), 100, 100);
    EXPECT_EQ(rows, std::vector<int32_t>(3, 0));
    EXPECT_EQ(columns, std::vector<int32_t>(5, 0));

    TCVBitmap bm;
    Paint(bm, 3, 2,
          {CreateRGB(100, 100, 100), CreateRGB(0, 0, 0), CreateRGB(50, 50, 50), CreateRGB(100, 100, 100),
           CreateRGB(100, 100, 100), CreateRGB(100, 100, 100)});
    _CalcDensityHistogram(bm, 0, 0, 3, 2, nullptr, nullptr, rows.data(), columns.data(), 10, 7);
    // Rows 150 and 300; columns 200, 100, 150.
    EXPECT_EQ(std::vector<int32_t>(rows.begin(), rows.begin() + 2), (std::vector<int32_t>{5, 10}));
    // The largest column, 200, becomes 7. The others are cut to whole numbers: 100 * 7 / 200 = 3.5
    // gives 3, and 150 * 7 / 200 = 5.25 gives 5.
    EXPECT_EQ(std::vector<int32_t>(columns.begin(), columns.begin() + 3), (std::vector<int32_t>{7, 3, 5}));

    TCVBitmap bw(4, 2, cv1g);
    bw.Fill(0);
    bw.SetPixels_cv1g(1, 0, true);
    bw.SetPixels_cv1g(1, 1, true);
    bw.SetPixels_cv1g(3, 1, true);
    TReportLog log;
    // The profiles start at the rectangle's corner, so columns[0] belongs to x = 1. Set bits are
    // counted: rows 1 and 2, columns 2, 0 and 1, then scaled to 4 and 2.
    _CalcDensityHistogram(bw, 1, 0, 4, 2, log.Event(), nullptr, rows.data(), columns.data(), 4, 2);
    EXPECT_EQ(std::vector<int32_t>(rows.begin(), rows.begin() + 2), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(std::vector<int32_t>(columns.begin(), columns.begin() + 3), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(log.Values, (std::vector<int32_t>{66, 133})); // the rectangle rule over two rows

    TCVBitmap grey(3, 2, cv8g);
    grey.Fill(200);
    rows.assign(3, 9);
    columns.assign(5, 9);
    _CalcDensityHistogram(grey, 0, 0, 3, 2, nullptr, nullptr, rows.data(), columns.data(), 10, 10);
    // An unsupported format clears just the rectangle's two rows and three columns; the 9s behind
    // them show that nothing further is written.
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 0, 9}));
    EXPECT_EQ(columns, (std::vector<int32_t>{0, 0, 0, 9, 9}));
}

TEST(LuminosityDiff, MeansOfEqualSizedPicturesOnly)
{
    TCVBitmap a;
    TCVBitmap b;
    Paint(a, 2, 2, {CreateRGB(100, 50, 10), CreateRGB(101, 50, 10)});
    Paint(b, 2, 2, {CreateRGB(40, 60, 10)});
    int32_t r = 9, g = 9, bl = 9;
    CVGetLuminosityDiff(a, b, r, g, bl);
    // The mean 100.5 is cut to 100 before it is checked against 40. The sign is first picture
    // minus second, hence the -10 for green.
    EXPECT_EQ(r, 100 - 40); // 402 div 4
    EXPECT_EQ(g, -10);
    EXPECT_EQ(bl, 0);
    TCVBitmap c;
    Paint(c, 2, 3, {CreateRGB(40, 60, 10)});
    r = g = bl = 9;
    CVGetLuminosityDiff(a, c, r, g, bl);
    // Pictures of different sizes give zeros, which replace the 9s.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(bl, 0);

    TCVBitmap w1(1, 1, cv48RGB);
    TCVBitmap w2(1, 1, cv48RGB);
    const TRGB48 p1{60000, 1000, 5};
    const TRGB48 p2{10000, 3000, 5};
    std::memcpy(w1.GetScanLine(0), &p1, sizeof p1);
    std::memcpy(w2.GetScanLine(0), &p2, sizeof p2);
    CVGetLuminosityDiff(w1, w2, r, g, bl);
    // Differences of 16-bit channels are not scaled down to 8 bits.
    EXPECT_EQ(r, 50000);
    EXPECT_EQ(g, -2000);
}

// Adds nothing to the shared fixture; the class only gives its test a suite name of its own.
class LargePictures : public qm::test::BitmapTest
{
};

TEST_F(LargePictures, LuminosityDiffSumsDoNotWrap)
{
    // 17 million white pixels sum past 32 bits.
    TCVBitmap a(4200, 4100, cv24RGB);
    TCVBitmap b(4200, 4100, cv24RGB);
    // Each picture needs over 50 MB, so the test stops here if the memory was not granted.
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    a.Fill(0xFFFFFF);
    b.Fill(0x050505);
    int32_t r = 0, g = 0, bl = 0;
    CVGetLuminosityDiff(a, b, r, g, bl);
    // The white sum is 17220000 * 255 = 4391100000, above 4294967295. Wrapped to 32 bits it would
    // give a mean of 5 and a difference of 0 instead of 250.
    EXPECT_EQ(r, 250);
    EXPECT_EQ(bl, 250);
}

TEST(CompareHistogram, APictureIsSimilarToItself)
{
    TCVBitmap bm(16, 12, cv24RGB);
    qm::test::WritePattern(bm, 23);
    for (const bool grey : {false, true}) {
        EXPECT_DOUBLE_EQ(CVCompareImagesHistogram(bm, bm, cvcmpHamming, grey), 1);
        EXPECT_DOUBLE_EQ(CVCompareImagesHistogram(bm, bm, cvcmpRMSE, grey), 1);
    }
    // One colour in both: every count equal except at one level, and both columns the same.
    TCVBitmap flat(4, 4, cv24RGB);
    flat.Fill(90);
    EXPECT_DOUBLE_EQ(CVCompareImagesHistogram(flat, flat, cvcmpRMSE, true), 1);
    // Every level once in every column: all counts equal, the columns the same.
    TCVBitmap levels(256, 1, cv24RGB);
    for (int32_t x = 0; x < 256; ++x)
        levels.SetPixels_cv24RGB(x, 0,
                                 CreateRGB(static_cast<uint8_t>(x), static_cast<uint8_t>(x), static_cast<uint8_t>(x)));
    // With equal counts hi - lo is 0, so the RMSE distance has no spread to divide by; identical
    // columns must still score 1.
    EXPECT_DOUBLE_EQ(CVCompareImagesHistogram(levels, levels, cvcmpRMSE, false), 1);
    EXPECT_DOUBLE_EQ(CVCompareImagesHistogram(levels, levels, cvcmpRMSE, true), 1);
    // A cv8g picture has no histogram: 0.
    TCVBitmap grey(4, 4, cv8g);
    EXPECT_EQ(CVCompareImagesHistogram(flat, grey, cvcmpHamming, false), 0);
}

TEST(CompareHistogram, DistancesByMode)
{
    // A: two pixels at level 10; B: two at level 20 (all channels). Each column differs at two levels.
    TCVBitmap a;
    TCVBitmap b;
    Paint(a, 2, 1, {CreateRGB(10, 10, 10)});
    Paint(b, 2, 1, {CreateRGB(20, 20, 20)});
    // Only levels 10 and 20 differ, two of 256, so the score is 0.9921875.
    EXPECT_DOUBLE_EQ(CVCompareImagesHistogram(a, b, cvcmpHamming, false), 1 - 2 / 256.0);
    // S = 4 + 4, hi - lo = 2.
    EXPECT_DOUBLE_EQ(CVCompareImagesHistogram(a, b, cvcmpRMSE, true), 1 - std::sqrt(8 / 256.0) / 2);
    // Means 2/256; the products over the 256 levels, averaged.
    const double m = 2 / 256.0;
    // The two differing levels give negative products and the other 254 give m * m. The mean is
    // slightly below 0, so this score lies just above 1: the covariance mode is not limited to 1.
    const double expected = ((2 - m) * (0 - m) + (0 - m) * (2 - m) + 254 * m * m) / 256;
    // A tolerance, because adding 256 products one by one rounds differently from the closed form.
    EXPECT_NEAR(CVCompareImagesHistogram(a, b, cvcmpCovariance, true), 1 - expected, 1e-12);
}

// The methods ------------------------------------------------------------------------------------------------

class StatisticsMethods : public qm::test::BitmapTest
{
protected:
    StatisticsMethods()
    {
        view->Picture().Allocate(8, 6, cv24RGB);
        qm::test::WritePattern(view->Picture(), 31);
        proc->SetAttachedCorvane(view.get());
        // With automatic undo on, an undo count of 0 in the tests shows that the measuring methods
        // themselves store no step.
        proc->SetAutoUndo(true);
        log.Listen(*proc);
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<qm::test::TViewDouble> view = MakeComponent<qm::test::TViewDouble>(qm::test::TViewKind::Picture);
    TReportLog log;
};

TEST_F(StatisticsMethods, TheHistogramFollowsTheSelectionMaskWithoutUndoOrFinish)
{
    THistogram h{};
    proc->GetHistogram(&h);
    EXPECT_TRUE(Same(h, ReferenceHistogram(view->Picture(), 0, 0, 8, 6, nullptr)));
    view->SelectMask(8, 6, 1);
    view->Mask.SetPixel(2, 1, 1);
    view->Mask.SetPixel(5, 4, 1);
    view->Mask.SetPixel(5, 1, 1);
    view->Mask.SyncRect();
    proc->GetHistogram(&h);
    EXPECT_TRUE(Same(h, ReferenceHistogram(view->Picture(), 0, 0, 8, 6, &view->Mask)));
    // A counted pixel adds one to a single grey level, so the grey column's total is the number of
    // pixels counted: the three set in the mask.
    uint32_t total = 0;
    for (const THistogramItem& item : h)
        total += item.Gray;
    EXPECT_EQ(total, 3u);
    // A null histogram is accepted and must neither finish nor store an undo step.
    proc->GetHistogram(nullptr);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(log.Finished, 0);
}

TEST_F(StatisticsMethods, ColourCountsAndDominantColour)
{
    TCVBitmap& picture = view->Picture();
    Paint(picture, 4, 2, {CreateRGB(1, 1, 1), CreateRGB(2, 2, 2)});
    EXPECT_EQ(proc->CalcImageNumColors(), 2);
    view->SelectMask(4, 2, 1);
    // One set pixel makes a selection box of 1 x 1, which holds a single colour.
    view->Mask.SetPixel(0, 0, 1);
    view->Mask.SyncRect();
    EXPECT_EQ(proc->CalcImageNumColors(), 1); // the selection's box
    EXPECT_EQ(log.Finished, 0);
    TRGB c{};
    EXPECT_DOUBLE_EQ(proc->GetDominantColor(c), 50); // the whole picture
    EXPECT_EQ(c.r, 1);                               // bucket 0x010101 & 8191 = 257 before 514
    // Only the dominant colour raised the finish event; the colour counts before it did not.
    EXPECT_EQ(log.Finished, 1);

    picture.Allocate(3, 3, cv1g);
    picture.Fill(0);
    // A 1-bit picture counts as two colours even though it is filled with one.
    EXPECT_EQ(proc->CalcImageNumColors(), 2);
    picture.Allocate(3, 3, cv8g);
    EXPECT_EQ(proc->CalcImageNumColors(), 0);
    EXPECT_EQ(proc->GetDominantColor(c), -1);
    EXPECT_EQ(log.Finished, 2); // the picture was not empty
    EXPECT_EQ(proc->GetUndoCount(), 0);
}

TEST_F(StatisticsMethods, DensityProfilesOfAMaskedSelectionMeasureItsBox)
{
    TCVBitmap& picture = view->Picture();
    picture.Allocate(6, 4, cv1g);
    picture.Fill(0);
    picture.SetPixels_cv1g(2, 1, true);
    picture.SetPixels_cv1g(3, 1, true);
    picture.SetPixels_cv1g(3, 2, true);
    view->SelectMask(6, 4, 1);
    // The two set pixels span a box of x 2..4 and y 1..2, which is why the arrays hold two rows
    // and three columns.
    view->Mask.SetPixel(2, 1, 1);
    view->Mask.SetPixel(4, 2, 1);
    view->Mask.SyncRect();
    std::vector<int32_t> rows(2, -1);
    std::vector<int32_t> columns(3, -1);
    proc->CalcDensityHistogram(rows.data(), columns.data(), 10, 10);
    // Whole box rows are summed, including (3, 1) and (3, 2), which the mask leaves out: 2 and 1
    // bits scale to 10 and 5.
    EXPECT_EQ(rows, (std::vector<int32_t>{10, 5}));
    EXPECT_EQ(columns, (std::vector<int32_t>{5, 10, 0}));
    EXPECT_EQ(log.Finished, 1);
    EXPECT_EQ(proc->GetUndoCount(), 0);
}

TEST_F(StatisticsMethods, CompareHistogramWithConvertsAndFinishes)
{
    TCVBitmap other;
    other.Assign(&view->Picture());
    EXPECT_DOUBLE_EQ(proc->CompareHistogramWith(&other, cvcmpHamming, false), 1);
    EXPECT_EQ(log.Finished, 1);
    view->Picture().Allocate(2, 2, cv8g);
    proc->SetAutoConvertFormat(false);
    // With conversion off, the cv8g picture cannot be compared: the result is 0 and the finish
    // count stays at 1.
    EXPECT_EQ(proc->CompareHistogramWith(&other, cvcmpHamming, false), 0);
    EXPECT_EQ(log.Finished, 1);
}

TEST_F(StatisticsMethods, AFileBackedPictureIsMeasuredAlike)
{
    TCVBitmap picture;
    qm::test::AllocateIn(picture, qm::test::TPlace::File, 9, 5, cv24RGB);
    // Without this check the test could pass on a picture held in memory and prove nothing about
    // files.
    ASSERT_TRUE(qm::test::IsIn(picture, qm::test::TPlace::File));
    qm::test::WritePattern(picture, 3);
    TComponentPtr<TCorvaneProc> own = MakeComponent<TCorvaneProc>(nullptr);
    own->SetAttachedCVBitmap(&picture);
    THistogram h{};
    own->GetHistogram(&h);
    EXPECT_TRUE(Same(h, ReferenceHistogram(picture, 0, 0, 9, 5, nullptr)));
    // The same pattern and seed in an ordinary bitmap serves as the reference for the counts and
    // profiles.
    TCVBitmap memory(9, 5, cv24RGB);
    qm::test::WritePattern(memory, 3);
    EXPECT_EQ(own->CalcImageNumColors(), _GetImageNumColors(memory, 0, 0, 9, 5));
    std::vector<int32_t> rows(5), columns(9), rows2(5), columns2(9);
    own->CalcDensityHistogram(rows.data(), columns.data(), 1000, 1000);
    _CalcDensityHistogram(memory, 0, 0, 9, 5, nullptr, nullptr, rows2.data(), columns2.data(), 1000, 1000);
    EXPECT_EQ(rows, rows2);
    EXPECT_EQ(columns, columns2);
    own->SetAttachedCVBitmap(nullptr);
}

} // namespace
