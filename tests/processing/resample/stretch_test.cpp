// The nearest-neighbour stretch: column and row maps, every pixel format, palettes, 1-bit rows and progress.
#include "processing/resample/stretch.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "resample_test_support.h"

namespace {

using qm::test::PictureOf;
using qm::test::PixelBytes;
using qm::test::RandomPicture;

// Runs _CVBmpStretchEx on small in-memory pictures and compares the resulting bytes with expected
// values. Each destination is allocated before the call, because its size defines the stretch and
// its format must match the source's. Tests about untouched data first fill the destination with a
// known byte, so that a stray write shows. The format list leaves out cv1g because the loop that
// uses it steps through rows in whole bytes per pixel; 1-bit rows have their own test.
constexpr TCVPixelFormat kByteFormats[] = {cv8p, cv8g, cv16g, cv24RGB, cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB};

TEST(Stretch, ColumnsAreTruncatedMultiplesOfTheRatio)
{
    auto wide = PictureOf(2, cv8g, {{10, 20}});
    TCVBitmap five(5, 1, cv8g);
    _CVBmpStretchEx(*wide, five);
    EXPECT_EQ(PixelBytes(five), (std::vector<uint8_t>{10, 10, 10, 20, 20})); // 0.4 * i truncated

    // Shrinking uses the same rule: the ratio is 5 / 2 = 2.5, so columns 0 and 2.5 truncate to 0
    // and 2, and nothing is averaged.
    auto source = PictureOf(5, cv8g, {{1, 2, 3, 4, 5}});
    TCVBitmap two(2, 1, cv8g);
    _CVBmpStretchEx(*source, two);
    EXPECT_EQ(PixelBytes(two), (std::vector<uint8_t>{1, 3})); // columns 0 and 2
}

// Every format copies whole elements: destination pixel (i, j) is source pixel (trunc(i W / W2), trunc(j H / H2)).
TEST(Stretch, EveryFormatCopiesTheMappedElement)
{
    for (const TCVPixelFormat format : kByteFormats) {
        auto source = RandomPicture(7, 5, format, format);
        // The sizes widen while flattening, narrow while heightening, and keep 7 x 5, where the
        // mapping must be the identity.
        for (const auto& [w2, h2] : {std::pair{17, 3}, std::pair{3, 11}, std::pair{7, 5}}) {
            TCVBitmap dest(w2, h2, format);
            _CVBmpStretchEx(*source, dest);
            const int32_t bytes = source->GetBitCount() / 8;
            for (int32_t j = 0; j < h2; ++j)
                for (int32_t i = 0; i < w2; ++i) {
                    // For w2 = 17 the last column gives 7.0 / 17 * 16 = 6.58, hence source column
                    // 6.
                    const auto x = static_cast<int32_t>(7.0 / w2 * i);
                    const auto y = static_cast<int32_t>(5.0 / h2 * j);
                    ASSERT_EQ(std::memcmp(dest.GetScanLine(j) + i * bytes, source->GetScanLine(y) + x * bytes,
                                          static_cast<size_t>(bytes)),
                              0)
                        << "format " << int{format} << " pixel " << i << "," << j;
                }
        }
    }
}

TEST(Stretch, LastColumnAndRowStayInsideTheSource)
{
    auto source = RandomPicture(3, 3, cv24RGB, 4);
    TCVBitmap dest(1000, 7, cv24RGB);
    _CVBmpStretchEx(*source, dest);
    // trunc(3 * 999 / 1000) = 2 and trunc(3 * 6 / 7) = 2: the last source pixel.
    EXPECT_EQ(std::memcmp(dest.GetScanLine(6) + 999 * 3, source->GetScanLine(2) + 2 * 3, 3), 0);
    EXPECT_EQ(std::memcmp(dest.GetScanLine(0), source->GetScanLine(0), 3), 0);
}

TEST(Stretch, PaletteGoesAlong)
{
    auto source = RandomPicture(4, 4, cv8p, 1);
    // Entry 7 gets a known colour; the check reads b, g, r because TRGB's braces fill the members
    // in that order.
    source->SetPalette(7, TRGB{1, 2, 3});
    TCVBitmap dest(8, 2, cv8p);
    _CVBmpStretchEx(*source, dest);
    const TRGB entry = dest.GetPalette(7);
    EXPECT_EQ((std::vector<int>{entry.b, entry.g, entry.r}), (std::vector<int>{1, 2, 3}));
}

TEST(Stretch, OneBitRowsCopyBitsAndKeepTheTrailingOnes)
{
    // 10 pixels 1100110101 stretched to 5: columns 0, 2, 4, 6, 8 -> 1 0 1 0 0.
    auto source = PictureOf(10, cv1g, {{0b11001101, 0b01000000}});
    TCVBitmap dest(5, 1, cv1g);
    qm::test::FillBytes(dest, 0x5A);
    _CVBmpStretchEx(*source, dest);
    // The first five bits are the copy; the other three bits of the byte keep 0x5A's 010.
    EXPECT_EQ(dest.GetScanLine(0)[0], 0b10100010);
    // Five pixels need one byte, so the next byte of the row must keep its fill.
    EXPECT_EQ(dest.GetScanLine(0)[1], 0x5A);
}

TEST(Stretch, AnotherDestinationFormatIsLeftAlone)
{
    auto source = RandomPicture(4, 4, cv24RGB, 2);
    TCVBitmap dest(8, 8, cv8g);
    // With formats that differ the call must write nothing, so the fill has to survive in each
    // pixel byte.
    qm::test::FillBytes(dest, 0xEE);
    _CVBmpStretchEx(*source, dest);
    for (const uint8_t b : PixelBytes(dest))
        ASSERT_EQ(b, 0xEE);
}

TEST(Stretch, ProgressReportsChangesBelow100)
{
    auto source = RandomPicture(4, 4, cv8g, 2);
    qm::test::ProgressLog single;
    TCVBitmap row(4, 1, cv8g);
    // A single row has only j = 0, so the one report is 0.
    _CVBmpStretchEx(*source, row, single.Event(), &single.Sender);
    EXPECT_EQ(single.Values, std::vector<int32_t>{0});
    EXPECT_EQ(single.SeenSender, &single.Sender);

    // H2 = 300: g = 100 / 300.5, a value each time trunc(j * g) changes.
    qm::test::ProgressLog log;
    TCVBitmap tall(2, 300, cv8g);
    _CVBmpStretchEx(*source, tall, log.Event(), &log.Sender);
    // The last row gives trunc(299 * 100 / 300.5) = 99, and g is below 1, so no percentage is
    // skipped: 0 to 99 makes 100 values.
    ASSERT_EQ(log.Values.size(), 100u);
    for (size_t n = 0; n < log.Values.size(); ++n)
        EXPECT_EQ(log.Values[n], static_cast<int32_t>(n));
}

TEST(Stretch, AccessModesAreRestored)
{
    auto source = RandomPicture(4, 4, cv8g, 2);
    TCVBitmap dest(2, 2, cv8g);
    _CVBmpStretchEx(*source, dest);
    // Neither picture may come back limited to reading or to writing alone.
    EXPECT_EQ(source->GetAccess(), (TCVDataAccess{cvdRead, cvdWrite}));
    EXPECT_EQ(dest.GetAccess(), (TCVDataAccess{cvdRead, cvdWrite}));
}

} // namespace
