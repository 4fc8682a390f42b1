// The TIFF LZW codec: round trips through the encoder and decoder, the code-width and table rules seen in the
// code stream, fill order 2, and damaged or cut strips.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "codecs/compression/tiff_lzw.h"
#include "tests/codecs/compression/tiff_lzw_support.h"

namespace {

using qm::test::RandomBytes;
using qm::test::TBytes;

TEST(TiffLzw, StripsRoundTripRowByRow)
{
    struct TCase
    {
        const char* Name;
        TBytes Data;
        int32_t RowLength;
    };
    TBytes ramp(17 * 350);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i * 7 / 5);
    const TCase cases[] = {
        {"one byte", {42}, 1},
        {"constant (codes equal to the next code)", TBytes(5000, 9), 50},
        {"random, all byte values (table clears)", RandomBytes(60000, 1, 256), 300},
        {"few values, long strings", RandomBytes(200000, 2, 3), 1000},
        {"narrow rows, long strings", TBytes(9000, 0), 3},
        {"ramp", ramp, 17},
    };
    for (const TCase& c : cases) {
        const TBytes coded = qm::test::LzwEncodeRows(c.Data, static_cast<size_t>(c.RowLength));
        EXPECT_EQ(qm::test::LzwDecodeRows(coded, c.RowLength, c.Data.size() / static_cast<size_t>(c.RowLength), 1),
                  c.Data)
            << c.Name;
    }
}

TEST(TiffLzw, TheStreamStartsWithClearAndEndsWithTheEndCode)
{
    const TBytes coded = qm::test::LzwEncodeRows({'A'}, 1);
    // 9-bit codes 256, 65, 257: 100000000 001000001 100000001, padded.
    EXPECT_EQ(coded, (TBytes{0x80, 0x10, 0x60, 0x20}));
}

TEST(TiffLzw, CodesWidenOneCodeEarlyAndTheTableClearsBeforeItIsFull)
{
    // Bytes that never repeat a pair make one new entry per code: 254 nine-bit codes after the first assign
    // entries 258 to 510, and the code after them is already ten bits wide.
    const TBytes data = RandomBytes(30000, 3, 256);
    const TBytes coded = qm::test::LzwEncodeRows(data, data.size());
    const auto codes = qm::test::LzwCodes(coded);
    ASSERT_GT(codes.size(), 4000U);
    EXPECT_EQ(codes.front().Code, 256);
    EXPECT_EQ(codes[254].Width, 9);
    EXPECT_EQ(codes[255].Width, 10);
    // The encoder clears once the next code would pass 4,093 and goes on with nine-bit codes.
    size_t clear = 0;
    for (size_t i = 1; i < codes.size() && clear == 0; ++i)
        if (codes[i].Code == 256)
            clear = i;
    ASSERT_GT(clear, 0U);
    EXPECT_EQ(codes[clear].Width, 12);
    EXPECT_EQ(codes[clear - 1].Width, 12);
    EXPECT_EQ(codes[clear + 1].Width, 9);
    // Codes 1 to 3,837 assign entries 258 to 4,094.
    EXPECT_EQ(clear, 3838U);
}

TEST(TiffLzw, FillOrderTwoReadsEachByteFromItsLowBit)
{
    const TBytes data = RandomBytes(4000, 4, 5);
    TBytes coded = qm::test::LzwEncodeRows(data, 40);
    for (uint8_t& b : coded) {
        uint8_t r = 0;
        for (int32_t i = 0; i < 8; ++i)
            r = static_cast<uint8_t>(r | (((b >> i) & 1U) << (7 - i)));
        b = r;
    }
    EXPECT_EQ(qm::test::LzwDecodeRows(coded, 40, 100, 2), data);
}

TEST(TiffLzw, ACutStripEndsAsTheEndCodeDoes)
{
    const TBytes data = RandomBytes(3000, 5, 4);
    const TBytes coded = qm::test::LzwEncodeRows(data, 30);
    // Exactly the bytes kept, so that the sanitizers see any read past them.
    const TBytes cut(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(coded.size() / 2));
    const TBytes back = qm::test::LzwDecodeRows(cut, 30, 100, 1);
    ASSERT_EQ(back.size(), data.size());
    // What was decoded before the cut is right; past it the rows are zero.
    size_t same = 0;
    while (same < data.size() && back[same] == data[same])
        ++same;
    EXPECT_GT(same, 300U);
    for (size_t i = (same / 30 + 1) * 30; i < back.size(); ++i)
        ASSERT_EQ(back[i], 0) << i;
}

TEST(TiffLzw, ABadCodeFailsTheStripForGood)
{
    // Clear, 'A', then code 300 while the next code is 258.
    qm::test::TCodeWriter writer;
    writer.Put(256, 9);
    writer.Put('A', 9);
    writer.Put(300, 9);
    writer.Put(257, 9);
    TBytes coded = writer.Finish();
    void* id = nullptr;
    EXPECT_EQ(TIFFLZWDecompress(coded.data(), static_cast<int32_t>(coded.size()), 4, id, 1), nullptr);
    EXPECT_EQ(TIFFLZWDecompress(coded.data(), static_cast<int32_t>(coded.size()), 4, id, 1), nullptr);
    EXPECT_EQ(TIFFLZWDecompress(nullptr, 0, 0, id, 1), nullptr);
    EXPECT_EQ(id, nullptr);
}

TEST(TiffLzw, AShortWriteSetsTheAbortFlag)
{
    const TBytes data = RandomBytes(5000, 6, 256);
    qm::test::TLimitedStream stream(100);
    std::atomic<bool> aborting{false};
    void* id = nullptr;
    TIFFLZWCompress(const_cast<uint8_t*>(data.data()), static_cast<int32_t>(data.size()), &stream, id, aborting);
    TIFFLZWCompress(nullptr, 0, &stream, id, aborting);
    EXPECT_TRUE(aborting.load());
    EXPECT_EQ(stream.GetSize(), 100);
    EXPECT_EQ(id, nullptr);
}

} // namespace
