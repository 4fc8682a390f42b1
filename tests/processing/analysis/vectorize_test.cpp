// Chain-code simplification, outline tracing of mask pixels into polygons, and the separate objects of a picture
// with both merge rules.
#include "processing/analysis/vectorize.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::TReportLog;

constexpr TPoint kSep = kCVPolygonSeparator;

TEST(ChainCode, SimplifyKeepsRunsOfTheStep)
{
    struct TCase
    {
        int32_t Step;
        const char* Codes;
        const char* Simple;
    };
    const TCase cases[] = {
        {1, "0011223", "0011223"}, // every code stays
        {2, "00112", "01"},        // a code not followed by the same code is dropped
        {2, "0642", ""},           // the outline of a single pixel traced at 2
        {3, "000112", "02"},       // two equal codes short of a run are dropped, a lone last code stays
        {3, "0000000", "000"},     // two runs, then a last code kept alone
        {0, "012", "012"},         // a step below 1 keeps every code
    };
    for (const TCase& c : cases) {
        TCVChainCode chain(c.Step);
        for (const char* p = c.Codes; *p != 0; ++p)
            chain.AddCode(*p);
        const std::unique_ptr<TCVChainCode> simple = chain.Simplify();
        EXPECT_EQ(simple->GetCodes(), std::string(c.Simple)) << c.Step << " " << c.Codes;
        EXPECT_EQ(simple->GetStep(), c.Step);
    }
}

// A mask of w x h with the inclusive rectangle selected.
void SelectRect(TCVMask& mask, int32_t depth, int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    ASSERT_TRUE(mask.AllocateBits(w, h, depth));
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x)
            mask.SetPixel(x, y, depth == 1 ? 1 : 200);
}

TEST(Vectorize, ABlockBecomesOnePolygonOfItsCorners)
{
    // Traced clockwise from the top-left cell: east along the top, down, west along the bottom, and back up.
    const std::vector<TPoint> expected{kSep, {2, 1}, {4, 1}, {4, 2}, {2, 2}, kSep};
    for (int32_t depth : {1, 8}) {
        TCVMask mask;
        SelectRect(mask, depth, 8, 5, 2, 1, 4, 2);
        EXPECT_EQ(CVVectorize(mask, 0, 0, 7, 4, 1), expected) << depth;
        EXPECT_EQ(CVVectorize(mask, 1, 0, 6, 4, 1), expected) << "another rectangle, same mask coordinates";
    }
}

TEST(Vectorize, DegenerateInputGivesSeparatorsOnly)
{
    TCVMask pixel;
    SelectRect(pixel, 1, 6, 6, 3, 2, 3, 2);
    for (int32_t n : {1, 2, 3})
        EXPECT_EQ(CVVectorize(pixel, 0, 0, 5, 5, n), (std::vector<TPoint>{kSep, kSep})) << "single pixel at " << n;
    const std::vector<TPoint> finalOnly{kSep};
    EXPECT_EQ(CVVectorize(pixel, 4, 0, 3, 5, 1), finalOnly) << "empty rectangle";
    EXPECT_EQ(CVVectorize(pixel, 0, 0, 5, 5, 0), finalOnly) << "magnification 0";
    EXPECT_EQ(CVVectorize(pixel, 0, 0, 5, 5, -3), finalOnly) << "negative magnification";
    EXPECT_EQ(CVVectorize(pixel, 0, 0, 2147483000, 5, 4), finalOnly) << "a grid too large to have";
    TCVMask none;
    SelectRect(none, 8, 6, 6, 1, 1, 0, 0);
    EXPECT_EQ(CVVectorize(none, 0, 0, 5, 5, 2), finalOnly) << "nothing selected";
}

// A white cv24RGB picture with black inclusive rectangles.
void Page(TCVBitmap& b, int32_t w, int32_t h, const std::vector<TRect>& dark)
{
    ASSERT_TRUE(b.Allocate(w, h, cv24RGB));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.SetPixels_cv24RGB(x, y, TRGB{255, 255, 255});
    for (const TRect& r : dark)
        for (int32_t y = r.Top; y <= r.Bottom; ++y)
            for (int32_t x = r.Left; x <= r.Right; ++x)
                b.SetPixels_cv24RGB(x, y, TRGB{0, 0, 0});
}

TEST(SeparateObjects, ARectangleIsBoxedByItsInclusiveBounds)
{
    TCVBitmap page;
    Page(page, 20, 14, {{4, 3, 11, 8}});
    EXPECT_EQ(CVSeparateObjects(page, true, 1, false, {}, {}), (std::vector<TRect>{{4, 3, 11, 8}}));

    TCVBitmap bits(20, 14, cv1g);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 20; ++x)
            bits.SetPixels_cv1g(x, y, page.GetPixels_cv24RGB(x, y).r != 0);
    EXPECT_EQ(CVSeparateObjects(bits, false, 1, false, {}, {}), (std::vector<TRect>{{4, 3, 11, 8}}));

    TCVBitmap white;
    Page(white, 20, 14, {});
    EXPECT_TRUE(CVSeparateObjects(white, true, 1, false, {}, {}).empty());
    EXPECT_TRUE(CVSeparateObjects(page, true, 0, false, {}, {}).empty()) << "magnification 0";
}

TEST(SeparateObjects, BoxesThatIntersectMergeOnlyWhenAsked)
{
    // An L whose box takes in part of a square that stays clear of it (outlines two pixels apart would join),
    // and a dot far away.
    TCVBitmap page;
    Page(page, 30, 20, {{2, 2, 3, 12}, {2, 11, 12, 12}, {10, 3, 15, 6}, {22, 15, 24, 17}});
    EXPECT_EQ(CVSeparateObjects(page, true, 1, false, {}, {}), (std::vector<TRect>{{2, 2, 15, 12}, {22, 15, 24, 17}}));
    EXPECT_EQ(CVSeparateObjects(page, false, 1, false, {}, {}),
              (std::vector<TRect>{{2, 2, 12, 12}, {10, 3, 15, 6}, {22, 15, 24, 17}}));

    // A square inside the L's box merges under either rule.
    TCVBitmap inside;
    Page(inside, 30, 20, {{2, 2, 3, 12}, {2, 11, 12, 12}, {7, 4, 9, 6}});
    EXPECT_EQ(CVSeparateObjects(inside, false, 1, false, {}, {}), (std::vector<TRect>{{2, 2, 12, 12}}));
}

TEST(SeparateObjects, ColourRangesAndOtherFormatsChooseTheObjects)
{
    // Red and dark green squares on white: the range picks the red one only.
    TCVBitmap page;
    Page(page, 24, 16, {});
    for (int32_t y = 2; y <= 5; ++y)
        for (int32_t x = 3; x <= 7; ++x)
            page.SetPixels_cv24RGB(x, y, TRGB{20, 10, 230});
    for (int32_t y = 9; y <= 12; ++y)
        for (int32_t x = 14; x <= 19; ++x)
            page.SetPixels_cv24RGB(x, y, TRGB{10, 90, 10});
    EXPECT_EQ(CVSeparateObjects(page, true, 1, true, TRGB{0, 0, 200}, TRGB{50, 50, 255}),
              (std::vector<TRect>{{3, 2, 7, 5}}));
    // Without the range both are darker than the picture's mean grey.
    EXPECT_EQ(CVSeparateObjects(page, true, 1, false, {}, {}), (std::vector<TRect>{{3, 2, 7, 5}, {14, 9, 19, 12}}));

    // A grey picture: levels below 200 are objects.
    TCVBitmap grey(16, 10, cv8g);
    grey.Fill(230);
    for (int32_t y = 3; y <= 6; ++y)
        for (int32_t x = 5; x <= 9; ++x)
            grey.SetPixels_cv8(x, y, 199);
    EXPECT_EQ(CVSeparateObjects(grey, true, 1, false, {}, {}), (std::vector<TRect>{{5, 3, 9, 6}}));
}

TEST(SeparateObjects, TheComponentWorksOnThePictureAndFinishes)
{
    TCVBitmap page;
    Page(page, 20, 14, {{4, 3, 11, 8}});
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TReportLog log;
    log.Listen(*proc);
    EXPECT_TRUE(proc->SeparateObjects(1, true)->empty()) << "the component's own empty picture";
    proc->SetAttachedCVBitmap(&page);
    EXPECT_EQ(proc->SeparateObjects(1, true), (std::vector<TRect>{{4, 3, 11, 8}}));
    EXPECT_EQ(proc->SeparateObjects(1, true, TRGB{0, 0, 0}, TRGB{10, 10, 10}), (std::vector<TRect>{{4, 3, 11, 8}}));
    EXPECT_TRUE(proc->SeparateObjects(1, true, TRGB{0, 0, 200}, TRGB{10, 10, 255})->empty());
    EXPECT_EQ(log.Finished, 4);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    proc->SetAttachedCVBitmap(nullptr);
}

} // namespace
