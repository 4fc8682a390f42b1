// The renderer's filtered zoom: the 1-bit box reduction, the resampled temporary with its alpha and adjustments,
// and which formats and sizes take the path.
#include "render_test_util.h"

#include <cstdlib>
#include <vector>

namespace qm::test {
namespace {

// A 4 x 2 cv1g picture whose rows both hold the given first byte (pixel 0 is the top bit).
std::unique_ptr<TCVBitmap> Bits(uint8_t row)
{
    auto b = MakePicture(4, 2, cv1g);
    b->GetScanLine(0)[0] = row;
    b->GetScanLine(1)[0] = row;
    return b;
}

std::vector<TRGB> FirstRow(TCVBitmap& dest, int32_t count)
{
    std::vector<TRGB> row;
    for (int32_t x = 0; x < count; ++x)
        row.push_back(dest.GetPixels_cv24RGB(x, 0));
    return row;
}

struct OneBitCase
{
    const char* what;
    uint8_t bits;
    TResampleFilter filter;
    std::vector<TRGB> shown;
};

void PrintTo(const OneBitCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenderFilteredOneBit : public testing::TestWithParam<OneBitCase>
{
};

// 4 x 2 into 2 x 1. Box reduction: destination column 0 covers source columns 0..1, column 1 covers 1..3
// (trunc(2i - 1) .. trunc(1 + 2i), clamped), both rows; each pixel is 255 * set bits div block size.
TEST_P(RenderFilteredOneBit, ReducesThroughTheBoxOrTheProjection)
{
    const OneBitCase& c = GetParam();
    auto source = Bits(c.bits);
    auto dest = MakeFilled(2, 1, Grey(77));
    TDraw d{0, 0, 2, 1, 0, 0, 4, 2};
    d.Filter = c.filter;
    Draw(*source, *dest, d);
    EXPECT_EQ(FirstRow(*dest, 2), c.shown) << c.what;
}

const OneBitCase kOneBitCases[] = {
    // set, clear, set, clear: 2 of 4 and 2 of 6
    {"alternate columns show grey", 0xA0, rfTriangle, {Grey(127), Grey(85)}},
    {"one bright column", 0x20, rfLanczos3, {Grey(0), Grey(85)}},
    // white on black: column 1's block (source columns 0..2 of row 0) holds a bright pixel
    {"projection filters keep the bits", 0x20, rfProjectWB, {Grey(0), Grey(255)}},
};

INSTANTIATE_TEST_SUITE_P(Table, RenderFilteredOneBit, testing::ValuesIn(kOneBitCases));

// An 8 x 1 picture, ratio 3.5, one column past the destination's right edge: the source shrinks by trunc(3.5) = 3
// to 4 columns (rounding would leave 3), and the box of 0..2 holds the one set bit: 255 div 3.
TEST(RenderFiltered, RightOverhangShortensTheSourceByTheTruncatedAmount)
{
    auto source = MakePicture(8, 1, cv1g);
    source->GetScanLine(0)[0] = 0x20;
    auto dest = MakeFilled(2, 1, Grey(77));
    TDraw d{1, 0, 2, 1, 0, 0, 7, 1};
    d.Filter = rfTriangle;
    Draw(*source, *dest, d);
    EXPECT_EQ(FirstRow(*dest, 2), (std::vector<TRGB>{Grey(77), Grey(85)}));
}

// A uniform picture stays uniform under the linear reduction, so what shows is the adjusted colour blended by
// the carried alpha: 100 under contrast 10 is 72; 200 + floor(128 * (72 - 200) / 256) = 136.
TEST(RenderFiltered, TheResampledPictureKeepsAlphaOffsetsAndContrast)
{
    auto source = MakeFilled(4, 4, Grey(100));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            source->SetAlpha(x, y, 128);
    source->SetRenderContrast(10);
    auto dest = MakeFilled(3, 3, Grey(200));
    TDraw d{0, 0, 2, 2, 0, 0, 4, 4};
    d.Filter = rfFastLinear;
    Draw(*source, *dest, d);
    EXPECT_EQ(FirstRow(*dest, 3), (std::vector<TRGB>{Grey(136), Grey(136), Grey(200)}));
    EXPECT_EQ(dest->GetPixels_cv24RGB(1, 1), Grey(136));
    EXPECT_EQ(dest->GetPixels_cv24RGB(1, 2), Grey(200));
}

TEST(RenderFiltered, LeavesTheCallersZoomTablesAlone)
{
    auto source = MakeFilled(4, 4, Grey(100));
    auto dest = MakeFilled(2, 2, Grey(0));
    uint8_t** rows = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    source->RenderToTCVBitmap(*dest, rows, xlut, ylut, nullptr, 0, 0, 2, 2, 0, 0, 4, 4, true, false, 255, rfFastLinear,
                              false, cvlNormal);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(xlut, nullptr);
    EXPECT_EQ(ylut, nullptr);
    EXPECT_EQ(dest->GetPixels_cv24RGB(1, 1), Grey(100));
}

// Formats other than cv1g and cv24RGB, and equal sizes, zoom by the tables whatever the filter.
TEST(RenderFiltered, OtherFormatsZoomByTheTables)
{
    auto source = MakePicture(2, 1, cv8g);
    source->GetScanLine(0)[0] = 0;
    source->GetScanLine(0)[1] = 200;
    auto dest = MakeFilled(4, 1, Grey(77));
    uint8_t** rows = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    source->RenderToTCVBitmap(*dest, rows, xlut, ylut, nullptr, 0, 0, 4, 1, 0, 0, 2, 1, true, false, 255, rfTriangle,
                              false, cvlNormal);
    EXPECT_EQ(FirstRow(*dest, 4), (std::vector<TRGB>{Grey(0), Grey(0), Grey(200), Grey(200)}));
    ASSERT_NE(xlut, nullptr);
    EXPECT_EQ(std::vector<int32_t>(xlut, xlut + 4), (std::vector<int32_t>{0, 0, 1, 1}));
    std::free(rows);
    std::free(xlut);
    std::free(ylut);

    // cv1g at its own size: no resampling, every bit as it is.
    auto bits = Bits(0xA0);
    auto same = MakeFilled(4, 2, Grey(77));
    TDraw d{0, 0, 4, 2, 0, 0, 4, 2};
    d.Filter = rfTriangle;
    Draw(*bits, *same, d);
    EXPECT_EQ(FirstRow(*same, 4), (std::vector<TRGB>{Grey(255), Grey(0), Grey(255), Grey(0)}));
}

} // namespace
} // namespace qm::test
