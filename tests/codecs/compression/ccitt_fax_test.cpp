// The fax codec: known codes, round trips of every coding over many widths and pictures in both fill orders,
// and decoding of damaged data.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "codecs/compression/ccitt_fax.h"
#include "tests/codecs/compression/ccitt_support.h"

namespace {

using qm::test::BitRowBytes;
using qm::test::TCoding;
using qm::test::TPattern;
using qm::test::TRows;

TEST(CCITTFax, AWhiteFaxRowIsTheMakeUpCodeAndAZeroRun)
{
    const std::vector<uint8_t> row(1728 / 8, 0);
    const auto bytes = qm::test::EncodeStrip(TCoding::ModifiedHuffman, {row}, 1728, 1);
    // 010011011 (1728) 00110101 (0), padded.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x4D, 0x9A, 0x80}));
}

TEST(CCITTFax, ARowThatStartsBlackStartsWithAWhiteRunOfZero)
{
    const auto bytes = qm::test::EncodeStrip(TCoding::ModifiedHuffman, {{0xFF}}, 8, 1);
    // 00110101 (white 0) 000101 (black 8), padded.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x35, 0x14}));
}

TEST(CCITTFax, GroupFourEndsWithTheEndOfBlockOnAByteBoundary)
{
    // One white row of 8 pixels is a single V0 code; then two ends of line.
    const auto bytes = qm::test::EncodeStrip(TCoding::Group4, {{0x00}}, 8, 1);
    // 1 000000000001 000000000001, padded: 25 bits in four bytes.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x80, 0x08, 0x00, 0x80}));
}

// Every coding's output decodes back to the rows it was given, for every width from 1 to 70 and a few wide ones.
TEST(CCITTFax, EveryCodingRoundTripsEveryWidthAndPicture)
{
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 70; ++w)
        widths.push_back(w);
    for (const int32_t w : {1728, 2481, 4096, 5003})
        widths.push_back(w);
    const TCoding codings[] = {TCoding::ModifiedHuffman, TCoding::Group3, TCoding::Group3TwoD, TCoding::Group4};
    const TPattern patterns[] = {TPattern::Random,      TPattern::Sparse,  TPattern::White,   TPattern::Black,
                                 TPattern::Alternating, TPattern::Stripes, TPattern::Diagonal};
    uint32_t seed = 1;
    for (const int32_t width : widths) {
        for (const TPattern pattern : patterns) {
            const TRows picture = qm::test::MakePicture(pattern, width, width > 100 ? 9 : 12, seed++);
            for (const TCoding coding : codings) {
                for (const int32_t fillOrder : {1, 2}) {
                    const auto data = qm::test::EncodeStrip(coding, picture, width, fillOrder);
                    const TRows back =
                        qm::test::DecodeStrip(coding, data, width, static_cast<int32_t>(picture.size()), fillOrder);
                    ASSERT_EQ(back, qm::test::InvertedPicture(picture, width))
                        << "width " << width << " pattern " << static_cast<int>(pattern) << " coding "
                        << static_cast<int>(coding) << " fill order " << fillOrder;
                }
            }
        }
    }
}

TEST(CCITTFax, FillOrderTwoIsFillOrderOneWithEachByteReversed)
{
    const TRows picture = qm::test::MakePicture(TPattern::Random, 37, 5, 7);
    for (const TCoding coding : {TCoding::Group3, TCoding::Group3TwoD, TCoding::Group4}) {
        auto msb = qm::test::EncodeStrip(coding, picture, 37, 1);
        const auto lsb = qm::test::EncodeStrip(coding, picture, 37, 2);
        for (uint8_t& b : msb) {
            uint8_t r = 0;
            for (int32_t i = 0; i < 8; ++i)
                r = static_cast<uint8_t>(r | (((b >> i) & 1U) << (7 - i)));
            b = r;
        }
        EXPECT_EQ(msb, lsb) << static_cast<int>(coding);
    }
}

TEST(CCITTFax, ALeadingEndOfLineIsSkipped)
{
    // 000000000001, then white 3 (1000), black 2 (11), white 3 (1000): 12 + 10 bits.
    const std::vector<uint8_t> data = {0x00, 0x18, 0xE0, 0x00};
    std::vector<uint8_t> row(1);
    const int64_t end = CCITTHuffmanGetLineAt(row.data(), data.data(), 4, 8, 0, 1);
    EXPECT_EQ(row[0], 0xE7);
    EXPECT_EQ(end, 22);
}

TEST(CCITTFax, DecodersStopAtTheEndOfCutData)
{
    const TRows picture = qm::test::MakePicture(TPattern::Random, 300, 20, 3);
    for (const TCoding coding : {TCoding::ModifiedHuffman, TCoding::Group3, TCoding::Group3TwoD, TCoding::Group4}) {
        const auto data = qm::test::EncodeStrip(coding, picture, 300, 1);
        for (const size_t cut : {size_t{0}, size_t{1}, data.size() / 3, data.size() - 1}) {
            // Exactly the cut bytes, so that the sanitizers see a read past them.
            const std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
            const TRows rows = qm::test::DecodeStrip(coding, part, 300, 20, 1);
            EXPECT_EQ(rows.size(), 20U);
        }
    }
}

TEST(CCITTFax, AnEndOfLineInsideATwoDimensionalRowIsLeftForTheNextRow)
{
    // Width 16, white reference: horizontal (001) white 4 (1011) black 2 (11), then an end of line.
    // 001 1011 11 | 000000000001
    const std::vector<uint8_t> data = {0x37, 0x80, 0x08, 0x00};
    std::vector<uint8_t> reference(2, 0xFF);
    std::vector<uint8_t> row(2);
    const int64_t end = CCITT3_2D_GetLine(row.data(), data.data(), 4, 16, reference.data(), 0, 1, false);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(row, (std::vector<uint8_t>{0xF3, 0xFF}));
    EXPECT_EQ(reference, row);
}

TEST(CCITTFax, CodesThatPointPastTheRowPaintOnlyInsideIt)
{
    // Width 16; the reference row is black at 14 and 15. V0 puts a1 on 14 (the colour turns black), then VR3
    // puts a1 three pixels past the row's end. The row is followed by a guard byte that must stay as it was.
    const std::vector<uint8_t> vertical = {0x83};
    std::vector<uint8_t> reference = {0xFF, 0xFC};
    std::vector<uint8_t> row = {0x00, 0x00, 0xA5};
    CCITT3_2D_GetLine(row.data(), vertical.data(), 1, 16, reference.data(), 0, 1, false);
    EXPECT_EQ(row, (std::vector<uint8_t>{0xFF, 0xFC, 0xA5}));

    // Horizontal runs longer than the row: white 10 (00111), black 64 + 0 (0000001111 0000110111).
    const std::vector<uint8_t> horizontal = {0x27, 0x03, 0xC3, 0x70};
    std::vector<uint8_t> white(2, 0xFF);
    row = {0x00, 0x00, 0xA5};
    CCITT3_2D_GetLine(row.data(), horizontal.data(), 4, 16, white.data(), 0, 1, false);
    EXPECT_EQ(row, (std::vector<uint8_t>{0xFF, 0xC0, 0xA5}));

    // A pass over a reference row with no change runs to the row's end and no further.
    const std::vector<uint8_t> pass = {0x10};
    white.assign(2, 0xFF);
    row = {0x00, 0x00, 0xA5};
    CCITT3_2D_GetLine(row.data(), pass.data(), 1, 16, white.data(), 0, 1, false);
    EXPECT_EQ(row, (std::vector<uint8_t>{0xFF, 0xFF, 0xA5}));
}

TEST(CCITTFax, UncompressedModePaintsItsPixels)
{
    // Width 8, extension 0000001111, then 01 (white, black), 1 (black), exit 00000001 with tag 0 (one white),
    // then V0 on the white reference (the rest white): 0000001111 01 1 00000001 0 1
    const std::vector<uint8_t> data = {0x03, 0xD8, 0x0A};
    std::vector<uint8_t> reference(1, 0xFF);
    std::vector<uint8_t> row(1);
    CCITT3_2D_GetLine(row.data(), data.data(), 3, 8, reference.data(), 0, 1, false);
    // Pixels 1 and 2 black.
    EXPECT_EQ(row[0], 0x9F);
}

TEST(CCITTFax, AShortWriteSetsTheAbortFlag)
{
    const TRows picture = qm::test::MakePicture(TPattern::Random, 200, 10, 5);
    for (const TCoding coding : {TCoding::ModifiedHuffman, TCoding::Group3, TCoding::Group3TwoD, TCoding::Group4}) {
        qm::test::TLimitedStream stream(10);
        std::atomic<bool> aborting{false};
        qm::test::EncodeInto(coding, picture, 200, 1, stream, aborting);
        EXPECT_TRUE(aborting.load()) << static_cast<int>(coding);
        EXPECT_EQ(stream.GetSize(), 10);
    }
}

TEST(CCITTFax, WithoutTheTreesADecoderLeavesTheRowWhite)
{
    CVFinalize_tifccitt();
    const std::vector<uint8_t> data = {0x35, 0x14};
    std::vector<uint8_t> row = {0x00};
    EXPECT_EQ(CCITTHuffmanGetLineAt(row.data(), data.data(), 2, 8, 0, 1), 0);
    EXPECT_EQ(row[0], 0xFF);
    CVInitialize_tifccitt();
    EXPECT_EQ(CCITTHuffmanGetLineAt(row.data(), data.data(), 2, 8, 0, 1), 14);
    EXPECT_EQ(row[0], 0x00);
}

} // namespace
