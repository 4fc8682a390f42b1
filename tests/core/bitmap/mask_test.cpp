// The selection mask's storage, pixels, box and Full flag, and the operations that change a whole selection.
#include "core/bitmap/mask.h"

#include "mask_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using qm::test::BoxOf;
using qm::test::kEmptyBox;
using qm::test::MakeMask;
using qm::test::MaskRows;
using qm::test::TBox;

namespace {

// Runs a test once for one-bit and once for eight-bit masks, for rules that hold at both depths.
// Tests written with plain TEST cover what differs between them or needs only one depth.
class MaskDepth : public testing::TestWithParam<int32_t>
{
protected:
    int32_t Bits() const { return GetParam(); }
    // The maximum of the depth as SetPixel and Fill see it.
    int32_t Selected() const { return GetParam() == 1 ? 1 : 255; }
};

// The generator names the runs "1bit" and "8bit", so a failure shows the depth.
INSTANTIATE_TEST_SUITE_P(BothDepths, MaskDepth, testing::Values(1, 8),
                         [](const auto& info) { return std::to_string(info.param) + "bit"; });

TEST(MaskStorage, ANewMaskHasNoBitsAndAnEmptyBox)
{
    TCVMask mask;
    EXPECT_EQ(mask.GetBits(), nullptr);
    EXPECT_EQ(mask.GetBitsPerPixel(), 0);
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_FALSE(mask.Full);
    EXPECT_EQ(BoxOf(mask), kEmptyBox);
    EXPECT_EQ(mask.GetPixel(0, 0), 0);
    mask.SetPixel(0, 0, 1); // no bits: ignored
    EXPECT_TRUE(mask.IsEmpty());
}

TEST_P(MaskDepth, AllocatedMaskIsEmptyNotFullAndClear)
{
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(10, 10, Bits()));
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_FALSE(mask.Full);
    // Rows are padded to a multiple of four bytes: ten pixels need 2 bytes at one bit and 10 at
    // eight, which become 4 and 12.
    EXPECT_EQ(mask.GetRowLen(), Bits() == 1 ? 4 : 12);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(mask.GetPixel(x, y), 0) << x << "," << y;
}

TEST(MaskStorage, RowsAreBottomUpWithTheLeftmostPixelInTheHighBit)
{
    TCVMask bw;
    bw.AllocateBits(10, 3, 1);
    bw.SetPixel(0, 0, 1);
    bw.SetPixel(9, 2, 1);
    EXPECT_EQ(bw.GetBits()[bw.GetRowLen() * 2], 0x80); // row 0 is the last in memory
    EXPECT_EQ(bw.GetBits()[1], 0x40);                  // row 2 first, pixel 9 is bit 6 of byte 1
    // GetScanLine counts rows from the top and turns them into the bottom-up place in memory; a
    // row outside the mask gives null.
    EXPECT_EQ(bw.GetScanLine(0), bw.GetBits() + bw.GetRowLen() * 2);
    EXPECT_EQ(bw.GetScanLine(3), nullptr);
    EXPECT_EQ(bw.GetScanLine(-1), nullptr);

    TCVMask grey;
    grey.AllocateBits(5, 2, 8);
    grey.SetPixel(4, 0, 77);
    // Five pixels pad to 8 bytes a row and row 0 is the second in memory, so pixel 4 is at byte
    // 12.
    EXPECT_EQ(grey.GetBits()[grey.GetRowLen() + 4], 77);
    EXPECT_EQ(grey.GetPixel(4, 0), 77);
}

TEST(MaskStorage, RefusedSizesAndDepthsLeaveAMaskWithoutBits)
{
    struct Row
    {
        int32_t w, h, bits;
    };
    // An empty width, a negative height, two unsupported depths, and a size whose byte count does
    // not fit in 32 bits.
    const Row rows[] = {{0, 10, 1}, {10, -1, 8}, {10, 10, 4}, {10, 10, 0}, {INT_MAX, INT_MAX, 8}};
    for (const Row& row : rows) {
        TCVMask mask;
        // The mask holds pixels and a box beforehand, so the checks show that a refused request
        // drops the old contents too, rather than keeping them.
        mask.AllocateBits(4, 4, 8);
        mask.SetPixel(1, 1, 255);
        EXPECT_FALSE(mask.AllocateBits(row.w, row.h, row.bits)) << row.w << "x" << row.h << "x" << row.bits;
        EXPECT_EQ(mask.GetBits(), nullptr);
        EXPECT_EQ(mask.GetWidth(), 0);
        EXPECT_TRUE(mask.IsEmpty());
        EXPECT_EQ(mask.GetPixel(1, 1), 0);
    }
}

TEST_P(MaskDepth, FillSetsFullAndLeavesTheBoxEmptyDoesNeither)
{
    TCVMask mask;
    mask.AllocateBits(10, 10, Bits());
    mask.Fill(255);
    EXPECT_TRUE(mask.Full);
    EXPECT_EQ(BoxOf(mask), kEmptyBox); // the box is the caller's business after a fill
    EXPECT_EQ(mask.GetPixel(9, 9), Selected());
    // Only 255 counts as a full fill. With 254 pixels are still selected, and SyncRect finds them
    // out to all four sides, but Full is lowered.
    mask.Fill(254);
    EXPECT_FALSE(mask.Full);
    mask.SyncRect();
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 9, 9}));
    mask.Fill(255);
    // Unlike Fill(0), Empty resets the bits, the box and Full together.
    mask.Empty();
    EXPECT_FALSE(mask.Full);
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_EQ(BoxOf(mask), kEmptyBox);
    EXPECT_EQ(mask.GetPixel(3, 3), 0);
}

TEST_P(MaskDepth, SetPixelGrowsTheBoxAndKeepsFullOnlyForTheMaximum)
{
    TCVMask mask;
    mask.AllocateBits(10, 10, Bits());
    // Positions outside the mask are ignored and must not grow the box.
    mask.SetPixel(-1, 0, 255);
    mask.SetPixel(0, 10, 255);
    EXPECT_TRUE(mask.IsEmpty());
    mask.SetPixel(3, 4, Selected());
    mask.SetPixel(7, 2, Selected());
    // The box joins both pixels: the smaller x and y of (3, 4) and (7, 2), then the larger ones.
    EXPECT_EQ(BoxOf(mask), (TBox{3, 2, 7, 4}));
    mask.SetPixel(3, 4, 0); // clearing never shrinks the box
    EXPECT_EQ(BoxOf(mask), (TBox{3, 2, 7, 4}));
    EXPECT_EQ(mask.GetPixel(3, 4), 0);

    mask.Fill(255);
    // Writing the maximum into a full mask keeps Full, and any lower value ends it. SetPixel can
    // tell this from the value alone, without looking at the other pixels.
    mask.SetPixel(5, 5, Selected());
    EXPECT_TRUE(mask.Full);
    mask.SetPixel(3, 4, 0);
    EXPECT_FALSE(mask.Full);
}

TEST(MaskFullFlag, TheMaximumDependsOnTheDepth)
{
    TCVMask bw;
    bw.AllocateBits(4, 4, 1);
    bw.Fill(255);
    // SetPixel differs from the span and polygon drawing here, where at one bit only the value 1
    // selects.
    bw.SetPixel(1, 1, 7); // any nonzero value sets a bit
    EXPECT_TRUE(bw.Full);
    EXPECT_EQ(bw.GetPixel(1, 1), 1);

    TCVMask grey;
    grey.AllocateBits(4, 4, 8);
    grey.Fill(255);
    // At eight bits 254 is a level of its own, kept as it is, and one step below the maximum is
    // enough to end Full.
    grey.SetPixel(1, 1, 254);
    EXPECT_FALSE(grey.Full);
    EXPECT_EQ(grey.GetPixel(1, 1), 254);
}

TEST_P(MaskDepth, SyncFullAndSyncRectLookOnlyAtPixelsNotAtRowPadding)
{
    TCVMask mask;
    // Ten pixels leave unused bits or bytes at the end of each row. The lines below stop at column
    // 9, so SyncFull must not count what follows it.
    mask.AllocateBits(10, 3, Bits());
    for (int32_t y = 0; y < 3; ++y)
        mask.DrawHorizontalLine(Selected(), 0, y, 9);
    mask.SyncFull();
    EXPECT_TRUE(mask.Full);
    mask.SetPixel(9, 1, 0);
    mask.SyncFull();
    EXPECT_FALSE(mask.Full);

    // Fill sets the padding too; the box still ends at the last column.
    mask.Fill(255);
    mask.SyncRect();
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 9, 2}));
    mask.Empty();
    mask.SetPixel(3, 1, Selected());
    mask.SetPixel(8, 2, Selected());
    mask.X1 = 0; // a box that a caller made too large
    // SyncRect works from the pixels, not from the old box, so it can shrink one: the left side
    // goes from 0 back to 3.
    mask.SyncRect();
    EXPECT_EQ(BoxOf(mask), (TBox{3, 1, 8, 2}));
    mask.Empty();
    mask.SyncRect();
    EXPECT_EQ(BoxOf(mask), kEmptyBox);
}

TEST(MaskHorizontalLine, SpansAreClippedAndCounted)
{
    struct Row
    {
        int32_t x1, y, x2, count;
        const char* row;
    };
    // Both ends of a span are inclusive and the count is taken after clipping: -5 to 2 becomes 0
    // to 2, three pixels. A reversed span or a row outside the mask gives 0. For INT_MIN to
    // INT_MAX the ends must be clipped before the length is computed, as the unclipped length does
    // not fit in 32 bits.
    const Row rows[] = {
        {2, 1, 5, 4, "..####.."},
        {-5, 1, 2, 3, "###....."},
        {6, 1, 100, 2, "......##"},
        {5, 1, 4, 0, "........"},
        {0, -1, 7, 0, "........"},
        {0, 3, 7, 0, "........"},
        {INT_MIN, 1, INT_MAX, 8, "########"},
    };
    for (const Row& row : rows) {
        TCVMask mask;
        mask.AllocateBits(8, 3, 8);
        EXPECT_EQ(mask.DrawHorizontalLine(200, row.x1, row.y, row.x2), row.count) << row.x1 << ".." << row.x2;
        EXPECT_EQ(MaskRows(mask)[1], row.row) << row.x1 << ".." << row.x2;
        // Code that draws spans has to update the box itself, or call SyncRect afterwards.
        EXPECT_TRUE(mask.IsEmpty()); // spans leave the box to their caller
    }
}

TEST(MaskHorizontalLine, OneBitMasksSetOnlyForOneAndClearForEveryOtherValue)
{
    TCVMask mask;
    mask.AllocateBits(20, 1, 1);
    // Columns 3 to 17 begin inside the first byte, cover the second whole and end two bits into
    // the third, so both partial bytes and the whole one between them are exercised.
    mask.DrawHorizontalLine(1, 3, 0, 17);
    EXPECT_EQ(MaskRows(mask)[0], "...###############..");
    mask.Fill(255);
    // The count is that of the pixels written, also when the value clears them.
    EXPECT_EQ(mask.DrawHorizontalLine(255, 5, 0, 9), 5);
    EXPECT_EQ(MaskRows(mask)[0], "#####.....##########");
    EXPECT_FALSE(mask.Full);
}

TEST(MaskHorizontalLine, FullSurvivesOnlyTheMaximum)
{
    TCVMask grey;
    grey.AllocateBits(4, 2, 8);
    grey.Fill(255);
    // A span of the maximum keeps Full, while even a partial span of a lower level ends it.
    grey.DrawHorizontalLine(255, 0, 0, 3);
    EXPECT_TRUE(grey.Full);
    grey.DrawHorizontalLine(100, 0, 1, 3);
    EXPECT_FALSE(grey.Full);
}

TEST_P(MaskDepth, NegativeInvertsTheSelectionAndItsBox)
{
    TCVMask mask;
    MakeMask(mask, {"......", ".##...", ".##...", "......"}, Bits(), Selected());
    // The whole mask is inverted, not just the part inside the box, so the box is found anew: it
    // grows from the inner block to all of the mask.
    mask.Negative(Selected());
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"######", "#..###", "#..###", "######"}));
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 5, 3}));
    EXPECT_FALSE(mask.Full);

    MakeMask(mask, {"######", "######", "#####."}, Bits(), Selected());
    mask.Negative(Selected());
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"......", "......", ".....#"}));
    // The box can shrink as well: the one pixel that was unselected is now the whole selection.
    EXPECT_EQ(BoxOf(mask), (TBox{5, 2, 5, 2}));
}

TEST(MaskNegative, EightBitPixelsTakeTheValueAndAnEmptyMaskIsLeftAlone)
{
    TCVMask mask;
    mask.AllocateBits(3, 1, 8);
    // An empty mask is not turned into a fully selected one; a caller who wants that has to fill
    // it.
    mask.Negative(255);
    EXPECT_EQ(mask.GetPixel(0, 0), 0);
    EXPECT_TRUE(mask.IsEmpty());

    mask.SetPixel(1, 0, 10);
    // Zero becomes the given value and any other level becomes zero, so 10 turns into 0 and not
    // 118. The old levels are lost, and a second Negative does not bring them back.
    mask.Negative(128);
    EXPECT_EQ(mask.GetPixel(0, 0), 128);
    EXPECT_EQ(mask.GetPixel(1, 0), 0);
    EXPECT_EQ(mask.GetPixel(2, 0), 128);
}

TEST_P(MaskDepth, IntersectClearsTheBoxOutsideTheRectangle)
{
    TCVMask mask;
    mask.AllocateBits(10, 10, Bits());
    mask.Fill(255);
    // Fill left the box empty, so it is set by hand to cover the mask before intersecting.
    mask.X1 = 0;
    mask.Y1 = 0;
    mask.X2 = 9;
    mask.Y2 = 9;
    // The rectangle is given as two inclusive corners, so 5 to 9 keeps five columns.
    mask.Intersect(5, 0, 9, 9);
    for (int32_t y = 0; y < 10; ++y)
        EXPECT_EQ(MaskRows(mask)[static_cast<size_t>(y)], ".....#####") << y;
    EXPECT_EQ(BoxOf(mask), (TBox{5, 0, 9, 9}));
    EXPECT_FALSE(mask.Full);

    mask.Intersect(6, 2, 7, 3);
    EXPECT_EQ(BoxOf(mask), (TBox{6, 2, 7, 3}));
    // With no overlap between box and rectangle nothing stays selected, and the mask becomes
    // empty.
    mask.Intersect(20, 20, 30, 30);
    EXPECT_TRUE(mask.IsEmpty());
}

TEST(MaskIntersect, ARectangleCoveringTheMaskKeepsFull)
{
    TCVMask mask;
    mask.AllocateBits(4, 4, 8);
    mask.Fill(255);
    mask.SyncRect();
    // No pixel is cleared, so Full may stay. The extreme corners must not upset the clipping of
    // the rectangle to the mask.
    mask.Intersect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_TRUE(mask.Full);
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 3, 3}));
}

TEST(MaskTranslate, WithoutCutTheMoveIsShortenedAndHandedBack)
{
    TCVMask mask;
    MakeMask(mask, {"........##", "........##"}, 1, 1);
    int32_t dx = 5;
    int32_t dy = 0;
    // The offsets are passed by reference, and the caller gets back the move that was really made.
    // The selection already touches the right side, so 5 becomes 0.
    mask.TranslateBitmap(dx, dy, false);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"........##", "........##"}));
    EXPECT_EQ(BoxOf(mask), (TBox{8, 0, 9, 1}));

    dx = -100;
    dy = 1;
    mask.TranslateBitmap(dx, dy, false);
    // The box starts at column 8, so -8 is the furthest it can go left. It fills both rows, so
    // there is no room downwards either.
    EXPECT_EQ(dx, -8);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"##........", "##........"}));
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 1, 1}));
}

TEST_P(MaskDepth, WithCutThePartLeavingTheMaskIsLostAndSoIsAllOutsideTheBox)
{
    TCVMask mask;
    MakeMask(mask, {"......", ".###..", ".#.#..", ".....#"}, Bits(), Selected());
    // The smaller box covers columns 1 to 3 and rows 1 and 2.
    mask.X2 = 3; // a box that leaves the corner pixel out: it does not move
    mask.Y2 = 2;
    mask.Full = true;
    int32_t dx = -2;
    int32_t dy = 2;
    // Row 1 lands on row 3 with its three pixels at columns -1, 0 and 1, so two remain. Row 2
    // would land on row 4, below the mask, and is lost. The moved box is cut to the mask in the
    // same way.
    mask.TranslateBitmap(dx, dy, true);
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, 2);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"......", "......", "......", "##...."}));
    EXPECT_EQ(BoxOf(mask), (TBox{0, 3, 1, 3}));
    EXPECT_FALSE(mask.Full);
}

TEST_P(MaskDepth, MovingEverythingOutOfTheMaskEmptiesIt)
{
    TCVMask mask;
    MakeMask(mask, {"....", ".##.", "...."}, Bits(), Selected());
    // Adding INT_MAX to box column 1 would overflow an int32_t, so such a move has to be
    // recognised before or without that addition.
    int32_t dx = INT_MAX;
    int32_t dy = INT_MIN;
    mask.TranslateBitmap(dx, dy, true);
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_EQ(BoxOf(mask), kEmptyBox);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"....", "....", "...."}));
}

TEST(MaskTranslate, AnEmptyBoxIsRecomputedFirstAndEightBitLevelsMove)
{
    TCVMask mask;
    mask.AllocateBits(5, 3, 8);
    mask.SetPixel(1, 0, 40);
    mask.SetPixel(2, 1, 90);
    // Translating by the box alone would lose both pixels. With the box found again first, at
    // columns 1 to 2 and rows 0 to 1, the move fits and need not be shortened.
    mask.X1 = TCVMask::EmptyBoxStart; // pixels, but no box
    int32_t dx = 2;
    int32_t dy = 1;
    mask.TranslateBitmap(dx, dy, false);
    EXPECT_EQ(mask.GetPixel(3, 1), 40);
    EXPECT_EQ(mask.GetPixel(4, 2), 90);
    EXPECT_EQ(mask.GetPixel(1, 0), 0);
    EXPECT_EQ(BoxOf(mask), (TBox{3, 1, 4, 2}));

    TCVMask none;
    none.AllocateBits(5, 3, 8);
    dx = 1;
    // Looking for the box finds no pixels here, so the mask simply stays empty.
    none.TranslateBitmap(dx, dy, false);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_P(MaskDepth, ResampledMaskTakesTheNearestPixelAboveAndLeft)
{
    TCVMask mask;
    MakeMask(mask, {"#..#", "....", "..#.", "...."}, Bits(), Selected());
    mask.Full = true; // copied as it is
    const auto half = mask.CreateResampledMask(2, 2);
    EXPECT_EQ(half->GetBitsPerPixel(), Bits());
    // Each target pixel reads one source pixel, at its position scaled and rounded down: columns 0
    // and 1 read 0 and 2, and rows likewise. The selected pixel at column 3 is skipped.
    EXPECT_EQ(MaskRows(*half), (std::vector<std::string>{"#.", ".#"}));
    EXPECT_EQ(BoxOf(*half), (TBox{0, 0, 1, 1}));
    // The flag was raised by hand on a mask with gaps, so this shows that it is copied and not
    // worked out from the pixels.
    EXPECT_TRUE(half->Full);

    const auto wide = mask.CreateResampledMask(6, 2);
    EXPECT_EQ(MaskRows(*wide), (std::vector<std::string>{"##...#", "...##."})); // columns 0 0 1 2 2 3
}

TEST(MaskResample, TheBoxHoldsEveryPixelOfAGrownMask)
{
    TCVMask mask;
    MakeMask(mask, {".#", ".."}, 8, 255);
    const auto grown = mask.CreateResampledMask(4, 4);
    EXPECT_EQ(MaskRows(*grown), (std::vector<std::string>{"..##", "..##", "....", "...."}));
    // Source pixel (1, 0) spreads over columns 2 and 3 and rows 0 and 1; the box must include the
    // last of them.
    EXPECT_EQ(BoxOf(*grown), (TBox{2, 0, 3, 1}));

    TCVMask three;
    MakeMask(three, {".#."}, 1, 1);
    const auto two = three.CreateResampledMask(2, 1); // column 1 comes from source column 1
    EXPECT_EQ(MaskRows(*two), (std::vector<std::string>{".#"}));
    // Only column 1 is selected, yet the box also holds column 0. A resampled box may be larger
    // than the selection; a caller that needs the tight one can use SyncRect.
    EXPECT_EQ(BoxOf(*two), (TBox{0, 0, 1, 0}));
}

TEST(MaskResample, EmptyBoxStaysEmptyAndBadSizesGiveNoBits)
{
    TCVMask mask;
    mask.AllocateBits(4, 4, 8);
    EXPECT_TRUE(mask.CreateResampledMask(8, 8)->IsEmpty());
    // A refused size still gives a mask object, just without bits, so callers check GetBits and
    // not the result itself. A source without bits gives the same.
    EXPECT_EQ(mask.CreateResampledMask(0, 8)->GetBits(), nullptr);
    TCVMask none;
    EXPECT_EQ(none.CreateResampledMask(8, 8)->GetBits(), nullptr);
}

TEST_P(MaskDepth, ResizeKeepsTheTopLeftAndSelectsNothingNew)
{
    TCVMask mask;
    mask.AllocateBits(10, 3, Bits());
    // At one bit, columns 10 to 15 share a byte with pixels 8 and 9. Growing to 20 columns turns
    // this padding into real pixels, which would appear selected if Resize did not clear them.
    mask.Fill(255); // the row padding is set too
    mask.SyncRect();
    mask.Resize(20, 4);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"##########..........", "##########..........",
                                                        "##########..........", "...................."}));
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 9, 2}));
    EXPECT_FALSE(mask.Full); // a grown mask has unselected pixels

    mask.Fill(255);
    mask.Resize(3, 2);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"###", "###"}));
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 2, 1}));
    // Cutting a full mask down adds no unselected pixels, so Full is kept.
    EXPECT_TRUE(mask.Full);
}

TEST(MaskResize, ABoxOfTheCutPartIsClampedAndBadSizesFreeTheBits)
{
    TCVMask mask;
    MakeMask(mask, {"......", "......", ".....#"}, 8, 255);
    mask.Resize(4, 2);
    // The selected pixel (5, 2) is cut away, but its box is clamped to the new last column and row
    // instead of being emptied. The mask therefore does not count as empty until SyncRect looks at
    // the pixels.
    EXPECT_EQ(BoxOf(mask), (TBox{3, 1, 3, 1}));
    mask.Resize(0, 5);
    EXPECT_EQ(mask.GetBits(), nullptr);
    EXPECT_TRUE(mask.IsEmpty());
}

TEST_P(MaskDepth, AssignCopiesBitsBoxAndFull)
{
    TCVMask source;
    MakeMask(source, {"#..", ".#."}, Bits(), Selected());
    source.Full = true;
    TCVMask copy;
    copy.Assign(&source);
    EXPECT_EQ(MaskRows(copy), MaskRows(source));
    EXPECT_EQ(copy.GetBitsPerPixel(), Bits());
    EXPECT_EQ(BoxOf(copy), BoxOf(source));
    EXPECT_TRUE(copy.Full);
    // A null source is ignored and the copy keeps what it had.
    copy.Assign(nullptr);
    EXPECT_EQ(MaskRows(copy), MaskRows(source));

    TCVMask none;
    // A source without bits is a valid one: the copy loses its own bits and box.
    copy.Assign(&none);
    EXPECT_EQ(copy.GetBits(), nullptr);
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(MaskStorage, FreeBitsKeepsTheBox)
{
    TCVMask mask;
    MakeMask(mask, {".#"}, 8, 255);
    mask.FreeBits();
    EXPECT_EQ(mask.GetBits(), nullptr);
    EXPECT_EQ(mask.GetWidth(), 0);
    EXPECT_EQ(mask.GetRowLen(), 0);
    // After FreeBits the box can still name pixels although there are no bits. A refused
    // AllocateBits or Resize is different and leaves the mask empty as well.
    EXPECT_EQ(BoxOf(mask), (TBox{1, 0, 1, 0}));
}

} // namespace
