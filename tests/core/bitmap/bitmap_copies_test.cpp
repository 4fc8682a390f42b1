// Class-library bitmap copies, bit runs between 1-bit rows, single 1-bit pixels and the red/blue swaps.
#include "core/bitmap/bitmap_copies.h"

#include <array>
#include <bitset>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Bits of a byte run as text, most significant bit of the first byte first.
std::string BitsOf(const std::vector<uint8_t>& bytes)
{
    // bitset prints its highest bit first, so character i of the text is bit i of the run, counted
    // from the top of byte 0. The expected strings in the tests below can therefore be read from
    // left to right like a row of pixels.
    std::string s;
    for (uint8_t b : bytes)
        s += std::bitset<8>(b).to_string();
    return s;
}

// The reference: count bits from sourceBit to destBit, source bits at or beyond 8 * sourceLen reading 0.
std::string ExpectedRun(const std::vector<uint8_t>& dest, const std::vector<uint8_t>& source, int32_t destBit,
                        int32_t sourceBit, int32_t count, int32_t sourceLen)
{
    // Starting from the old destination makes the bits outside the run part of the expectation, so
    // a write before destBit or past the end of the run fails the comparison as well.
    std::string out = BitsOf(dest);
    const std::string in = BitsOf(source);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t from = sourceBit + i;
        // The limit is counted from the first source byte and not from sourceBit: with sourceBit 9
        // and sourceLen 2, step i = 6 still reads bit 15, and from i = 7 on the result is 0.
        out[static_cast<size_t>(destBit + i)] = from < 8 * sourceLen ? in[static_cast<size_t>(from)] : '0';
    }
    return out;
}

TEST(CopyBits, CopiesExactlyTheRunForEveryAlignment)
{
    // The furthest run ends before bit 11 + 30 = 41, inside the 48 source bits and the 56
    // destination bits. The source length of 6 therefore cuts nothing off here, and at least 15
    // destination bits remain behind the run to show an overrun.
    const std::vector<uint8_t> source{0xB5, 0x3C, 0xE1, 0x5A, 0x96, 0x0F};
    const std::vector<uint8_t> background{0x5A, 0xA5, 0xFF, 0x00, 0x69, 0xC3, 0x81};
    // Offsets 0 to 11 cover the eight positions within a byte on both sides and also starts in the
    // second byte. Runs of up to 30 bits stay inside one byte or cross several.
    for (int32_t destBit = 0; destBit < 12; ++destBit)
        for (int32_t sourceBit = 0; sourceBit < 12; ++sourceBit)
            for (int32_t count = 1; count <= 30; ++count) {
                std::vector<uint8_t> dest = background;
                _CopyBits(dest.data(), source.data(), destBit, sourceBit, count, 6);
                ASSERT_EQ(BitsOf(dest), ExpectedRun(background, source, destBit, sourceBit, count, 6))
                    << "dest bit " << destBit << ", source bit " << sourceBit << ", count " << count;
            }
}

TEST(CopyBits, SourceOffsetThreeToDestinationOffsetFiveChangesBitsFiveToFourteen)
{
    const std::vector<uint8_t> source{0xFF, 0xFF};
    std::vector<uint8_t> dest{0x00, 0x00, 0x00};
    _CopyBits(dest.data(), source.data(), 5, 3, 10, 2);
    // Ten ones follow five zeros, which makes the bytes 0x07, 0xFE and 0x00; bit 15 is the first
    // one after the run and has to stay 0.
    EXPECT_EQ(BitsOf(dest), "000001111111111000000000");
}

TEST(CopyBits, BytesBeyondTheSourceLengthReadAsZero)
{
    struct Row
    {
        const char* what;
        // Offsets and count are in bits, sourceLen is in bytes.
        int32_t destBit, sourceBit, count, sourceLen;
    };
    // In the second row source bits 9 to 15 give seven ones and the remaining five of the twelve
    // bits are zeros. The third starts at bit 24, past the 16 available, so its eight destination
    // bits are cleared rather than left alone. The last clears bits 2 to 11.
    const Row rows[] = {
        {"aligned whole bytes, one byte available", 0, 0, 16, 1},
        {"shifted run, length counted from the source start", 3, 9, 12, 2},
        {"offset past the available bytes", 0, 24, 8, 2},
        {"no bytes at all", 2, 0, 10, 0},
    };
    const std::vector<uint8_t> source{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // bytes past sourceLen must not be read
    for (const Row& row : rows) {
        // Alternating bits show both kinds of damage outside the run, a bit wrongly set and a bit
        // wrongly cleared, and inside it they tell a written 0 from a skipped one.
        const std::vector<uint8_t> background(4, 0xAA);
        std::vector<uint8_t> dest = background;
        _CopyBits(dest.data(), source.data(), row.destBit, row.sourceBit, row.count, row.sourceLen);
        EXPECT_EQ(BitsOf(dest), ExpectedRun(background, source, row.destBit, row.sourceBit, row.count, row.sourceLen))
            << row.what;
    }
}

TEST(CopyBits, NothingHappensForEmptyRunsOrNegativeOffsets)
{
    const std::vector<uint8_t> source{0xFF, 0xFF};
    // The three numbers are destination bit, source bit and count. A negative offset drops the
    // whole run; it is not clamped to 0 with the rest copied.
    for (const std::array<int32_t, 3>& args : {std::array<int32_t, 3>{0, 0, 0}, {0, 0, -4}, {-1, 0, 8}, {0, -1, 8}}) {
        std::vector<uint8_t> dest{0x12, 0x34};
        _CopyBits(dest.data(), source.data(), args[0], args[1], args[2], 2);
        EXPECT_EQ(dest, (std::vector<uint8_t>{0x12, 0x34})) << args[0] << " " << args[1] << " " << args[2];
    }
}

TEST(OneBitPixels, MostSignificantBitIsTheLeftmostPixel)
{
    std::vector<uint8_t> row(2, 0);
    // Pixel x lies in byte x / 8 under the mask 0x80 >> (x % 8), so pixel 9 is 0x40 of the second
    // byte.
    _SetPixelbw(row.data(), 0, 1);
    _SetPixelbw(row.data(), 9, 7); // any nonzero value sets
    EXPECT_EQ(row, (std::vector<uint8_t>{0x80, 0x40}));
    // The result is the masked bit in its place and not 0 or 1, so callers have to compare it with
    // 0, as the rectangle test below does.
    EXPECT_EQ(_GetPixelbw(row.data(), 0), 0x80);
    EXPECT_EQ(_GetPixelbw(row.data(), 9), 0x40);
    EXPECT_EQ(_GetPixelbw(row.data(), 8), 0);
    _SetPixelbw(row.data(), 9, 0);
    EXPECT_EQ(row, (std::vector<uint8_t>{0x80, 0x00}));
}

TEST(ChannelSwaps, SwapFirstAndThirdChannelAndTwiceRestores)
{
    // TRGB holds b first: the first pixel is b 1, g 2, r 3, and a swap turns it into b 3, g 2, r
    // 1.
    const std::array<TRGB, 2> original{TRGB{1, 2, 3}, TRGB{4, 5, 6}};
    std::array<TRGB, 2> p = original;
    // The second argument has no influence on the result: 12345 here and 0 in the next call swap
    // the same two pixels.
    _RGB2BGR(p.data(), 12345, 2);
    EXPECT_EQ(p[0].b, 3);
    EXPECT_EQ(p[0].g, 2);
    EXPECT_EQ(p[0].r, 1);
    _RGB2BGR(p.data(), 0, 2);
    EXPECT_EQ(std::memcmp(p.data(), original.data(), sizeof(p)), 0);

    _BGR2RGB(p.data(), 1); // only the first pixel
    EXPECT_EQ(p[0].b, 3);
    EXPECT_EQ(p[1].b, 4);

    std::array<TRGB, 2> copy{};
    _CopyBGR_RGB(copy.data(), original.data(), 2);
    EXPECT_EQ(copy[1].b, 6);
    EXPECT_EQ(copy[1].r, 4);
    EXPECT_EQ(original[1].b, 4); // the source is untouched

    // Samples above 255 need both of their bytes, so a copy that moved single bytes would not give
    // 3000 and 1000.
    const std::array<TRGB48, 1> wide{TRGB48{1000, 2000, 3000}};
    std::array<TRGB48, 1> wideCopy{};
    _CopyBGR_RGB48(wideCopy.data(), wide.data(), 1);
    EXPECT_EQ(wideCopy[0].r, 3000);
    EXPECT_EQ(wideCopy[0].b, 1000);
    // The in-place swap works on the result just checked, r 3000 and b 1000, so r becomes 1000.
    _BGR2RGB48(wideCopy.data(), 1);
    EXPECT_EQ(wideCopy[0].r, 1000);
}

// The swapping copy against the plain copy-then-swap, for every length across the vector steps and their tail,
// every misalignment, in place and overlapping either way; bytes outside the run must stay as they were.
TEST(ChannelSwaps, TheSwappingCopyMatchesCopyThenSwapForEveryLengthAndPlacement)
{
    // The arena has 224 bytes. The longest run is 40 pixels or 120 bytes, and from the largest
    // offset, 103, it ends before byte 223, so one byte is left behind it to show an overrun.
    constexpr size_t kArena = 3 * 64 + 32;
    std::vector<uint8_t> start(kArena);
    // The factor 37 is odd, so the values do not repeat within 256 bytes. No two bytes of the
    // arena are equal, and a byte taken from the wrong place shows.
    for (size_t i = 0; i < kArena; ++i)
        start[i] = static_cast<uint8_t>(i * 37 + 11);
    // memmove copes with overlap, and the swap then works inside the destination alone. Swapping
    // while copying pixel by pixel could read source bytes that were already overwritten.
    const auto reference = [](std::vector<uint8_t>& arena, size_t to, size_t from, int32_t n) {
        std::memmove(arena.data() + to, arena.data() + from, 3 * static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            std::swap(arena[to + 3 * static_cast<size_t>(i)], arena[to + 3 * static_cast<size_t>(i) + 2]);
    };
    // Destination and source offsets: apart, misaligned, in place, overlapping forwards and backwards.
    const std::pair<size_t, size_t> placements[] = {{0, 100}, {1, 102}, {103, 5}, {7, 7}, {8, 11}, {11, 8}, {4, 5}};
    // The pair 0 and 100 is apart up to 33 pixels (99 bytes); from 34 pixels on its destination
    // runs into its source as well.
    for (int32_t n = 0; n <= 40; ++n)
        for (const auto& [to, from] : placements) {
            SCOPED_TRACE(testing::Message() << n << " pixels to " << to << " from " << from);
            std::vector<uint8_t> expected = start;
            reference(expected, to, from, n);
            std::vector<uint8_t> got = start;
            _CopyBGR_RGB(reinterpret_cast<TRGB*>(got.data() + to), reinterpret_cast<const TRGB*>(got.data() + from), n);
            // Comparing the whole arena covers the bytes around the run, and for 0 pixels it
            // demands that nothing changed.
            ASSERT_EQ(got, expected);
        }
}

// A bitmap whose every byte differs from its neighbours, so a shifted or short copy shows.
TBitmap& Patterned(TBitmap& b, int32_t width, int32_t height, TPixelFormat format)
{
    b.SetPixelFormat(format);
    b.SetSize(width, height);
    // Rows are rounded up to 32 bits: 7 pixels of 24 bits are 168 bits, hence 6 words or 24 bytes,
    // the last 3 of them padding. The pattern fills the padding too.
    const int64_t rowLen = ((static_cast<int64_t>(width) * TBitmapStorageBits(format) + 31) / 32) * 4;
    for (int32_t y = 0; y < height; ++y)
        for (int64_t i = 0; i < rowLen; ++i)
            b.ScanLine(y)[i] = static_cast<uint8_t>(y * 37 + i * 11 + 5);
    return b;
}

bool SameRows(const TBitmap& a, const TBitmap& b, int64_t bytesPerRow)
{
    // The row count comes from a, so b must have at least as many rows, and bytesPerRow must fit
    // the rows of both.
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(bytesPerRow)) != 0)
            return false;
    return true;
}

TEST(CopyBitmap, DestinationTakesSizeFormatColoursAndPixels)
{
    for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap source;
        Patterned(source, 7, 5, format);
        if (format == pf8bit) {
            const TRGBQuad odd{9, 8, 7, 0};
            source.SetColorTable(3, 1, &odd);
        }
        // The destination starts with another size, and for five of the six formats another
        // format, so that the values checked below must come from the copy.
        TBitmap dest;
        dest.SetPixelFormat(pf24bit);
        dest.SetSize(2, 9);
        CVCopyBitmap(source, dest);
        EXPECT_EQ(dest.GetWidth(), 7);
        EXPECT_EQ(dest.GetHeight(), 5);
        EXPECT_EQ(dest.GetPixelFormat(), format);
        // This is the full storage row, so the comparison includes the padding bytes that
        // Patterned filled.
        const int64_t rowLen = ((7 * TBitmapStorageBits(format) + 31) / 32) * 4;
        EXPECT_TRUE(SameRows(source, dest, rowLen)) << int(format);
        if (format == pf8bit) {
            TRGBQuad c{};
            dest.GetColorTable(3, 1, &c);
            EXPECT_EQ(c, (TRGBQuad{9, 8, 7, 0}));
        }
        const auto clone = CVCloneBitmap(source);
        EXPECT_TRUE(SameRows(source, *clone, rowLen)) << "clone " << int(format);
    }
}

TEST(CopyBitmap, EmptySourceLeavesDestinationOneByOneInItsFormat)
{
    // The source has a format but was given no size.
    TBitmap source;
    source.SetPixelFormat(pf8bit);
    TBitmap dest;
    Patterned(dest, 4, 4, pf24bit);
    CVCopyBitmap(source, dest);
    EXPECT_EQ(dest.GetWidth(), 1);
    EXPECT_EQ(dest.GetHeight(), 1);
    EXPECT_EQ(dest.GetPixelFormat(), pf8bit);
}

TEST(CopyBitmapRect, CopiesTheRectangleOfOneAndTwentyFourBitSources)
{
    struct Row
    {
        const char* what;
        int32_t x1, y1, x2, y2;
        int32_t ex1, ey1, ex2, ey2;
    };
    // The source is 20 x 6 and the far edges are exclusive, so the first row gives 14 x 3 pixels.
    // In the last row both x values are clamped to 20, which leaves a copy 0 wide and 2 high with
    // no pixel to compare. Starts such as 3, 5 and 9 make the 1-bit copy shift its bits.
    const Row rows[] = {
        {"inner rectangle", 3, 1, 17, 4, 3, 1, 17, 4},
        {"x2 and y2 of 0 reach the edges", 5, 2, 0, 0, 5, 2, 20, 6},
        {"far edges clamped", 9, 0, 40, 30, 9, 0, 20, 6},
        {"negative start clamped", -4, -2, 6, 3, 0, 0, 6, 3},
        {"start beyond the end gives an empty copy", 25, 1, 22, 3, 20, 1, 20, 3},
    };
    for (const TPixelFormat format : {pf1bit, pf24bit})
        for (const Row& row : rows) {
            TBitmap source;
            Patterned(source, 20, 6, format);
            TBitmap dest;
            _CopyBitmapRect(source, dest, row.x1, row.y1, row.x2, row.y2);
            const std::string what = std::string(row.what) + (format == pf1bit ? " (1 bit)" : " (24 bits)");
            ASSERT_EQ(dest.GetWidth(), row.ex2 - row.ex1) << what;
            ASSERT_EQ(dest.GetHeight(), row.ey2 - row.ey1) << what;
            EXPECT_EQ(dest.GetPixelFormat(), format) << what;
            for (int32_t y = 0; y < dest.GetHeight(); ++y)
                for (int32_t x = 0; x < dest.GetWidth(); ++x) {
                    const uint8_t* s = source.ScanLine(row.ey1 + y);
                    const uint8_t* d = dest.ScanLine(y);
                    // The two bits usually sit under different masks, source pixel 3 under 0x10
                    // and destination pixel 0 under 0x80, so they are compared as set or not set.
                    if (format == pf1bit)
                        ASSERT_EQ(_GetPixelbw(d, x) != 0, _GetPixelbw(s, row.ex1 + x) != 0) << what << " " << x;
                    else
                        ASSERT_EQ(std::memcmp(d + 3 * x, s + 3 * (row.ex1 + x), 3), 0) << what << " " << x;
                }
        }
}

TEST(CopyBitmapRect, OtherFormatsAreOnlySized)
{
    TBitmap source;
    Patterned(source, 8, 4, pf8bit);
    TBitmap dest;
    _CopyBitmapRect(source, dest, 2, 1, 6, 3);
    EXPECT_EQ(dest.GetWidth(), 4);
    EXPECT_EQ(dest.GetHeight(), 2);
    EXPECT_EQ(dest.GetPixelFormat(), pf8bit);
    // Row 1 of the source holds 64, 75, 86 and 97 from its third byte on; the destination must not
    // contain them, since this format gets its size and no pixels.
    EXPECT_NE(std::memcmp(dest.ScanLine(0), source.ScanLine(1) + 2, 4), 0);
}

} // namespace
