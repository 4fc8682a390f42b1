// TLuaImage over every row layout: coordinates from the bottom row, the wrap, the scan cursor, the row gap, the
// refusals, and addresses derived again after an effect.
#include "script/lua_image.h"
#include "script_test_util.h"

#include <cstring>

namespace qm::test {
namespace {

class LuaImageLayouts : public ScriptTest, public testing::WithParamInterface<TLayout>
{
};

// Row y (from the bottom) of the picture as the bitmap keeps it.
const uint8_t* RowBytes(TCVBitmap& Bitmap, int32_t Y)
{
    return Bitmap.GetScanLine(Bitmap.GetHeight() - 1 - Y);
}

TEST_P(LuaImageLayouts, CoordinatesCountRowsFromTheBottomAndStrideFollowsTheRows)
{
    auto bitmap = MakePicture(3, 4, GetParam());
    TLuaImage image(*bitmap);
    ASSERT_EQ(image.GetFault(), TLuaImageFault::None);
    EXPECT_EQ(image.PixelAddress(0, 0), RowBytes(*bitmap, 0));
    EXPECT_EQ(image.PixelAddress(2, 3), RowBytes(*bitmap, 3) + 6);
    EXPECT_EQ(image.GetStride(), RowBytes(*bitmap, 1) - RowBytes(*bitmap, 0));
    EXPECT_EQ(image.GetRowGap(), bitmap->GetRowLen() - 9) << "alignment 8 leaves no gap, 16 one byte, 32 three";
    TRGB pixel{};
    ASSERT_TRUE(image.GetImageBGR(1, 2, pixel));
    EXPECT_EQ(pixel, Pattern(1, 2));
}

// The cursor walks every pixel once, row by row upward, and skips the gap at each row end: writes through it
// land on the right pixels and leave the gap bytes as they were.
TEST_P(LuaImageLayouts, ScanWritesEveryPixelOnceAndSkipsTheRowGap)
{
    auto bitmap = MakePicture(3, 4, GetParam());
    const int64_t gap = bitmap->GetRowLen() - 9;
    for (int32_t row = 0; row < 4; ++row)
        std::memset(bitmap->GetScanLine(row) + 9, 0xA5, static_cast<size_t>(gap));
    TLuaImage image(*bitmap);
    int32_t visited = 0;
    do {
        ASSERT_TRUE(image.SetScanBGR(TRGB{static_cast<uint8_t>(visited), 0, 0}));
        ++visited;
    } while (!image.ScanNext());
    EXPECT_EQ(visited, 12);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(*bitmap, x, y).b, y * 3 + x) << "x " << x << " y " << y;
    for (int32_t row = 0; row < 4; ++row)
        for (int64_t i = 0; i < gap; ++i)
            EXPECT_EQ(bitmap->GetScanLine(row)[9 + i], 0xA5) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(, LuaImageLayouts,
                         testing::Values(TLayout::Memory, TLayout::File, TLayout::Align8, TLayout::Align16),
                         [](const testing::TestParamInfo<TLayout>& info) { return LayoutName(info.param); });

TEST_F(ScriptTest, OneWrapByWidthMinusOneAndNothingBeyond)
{
    auto bitmap = MakePicture(10, 5);
    TLuaImage image(*bitmap);
    struct Case
    {
        int32_t x, y;
        int32_t column, row; // -1: outside the picture
    };
    const Case cases[] = {
        {-1, 0, 8, 0},         {10, 0, 1, 0},
        {0, -1, 0, 3},         {0, 5, 0, 1}, // one step outside wraps by w-1, h-1
        {-9, 0, 0, 0},         {18, 4, 9, 4},
        {0, -4, 0, 0},         {0, 8, 0, 4}, // the ends of the range one wrap covers
        {-10, 0, -1, 0},       {19, 0, -1, 0},
        {0, -5, -1, 0},        {0, 9, -1, 0}, // one further is outside
        {INT32_MIN, 0, -1, 0}, {INT32_MAX, 0, -1, 0},
        {0, INT32_MIN, -1, 0}, {0, INT32_MAX, -1, 0},
    };
    for (const Case& c : cases) {
        TRGB pixel{};
        const bool inside = image.GetImageBGR(c.x, c.y, pixel);
        EXPECT_EQ(inside, c.column >= 0) << c.x << ", " << c.y;
        if (inside && c.column >= 0) {
            EXPECT_EQ(pixel, Pattern(c.column, c.row)) << c.x << ", " << c.y;
        }
        if (!inside) {
            EXPECT_FALSE(image.SetImageBGR(c.x, c.y, TRGB{1, 2, 3}));
        }
    }
}

TEST_F(ScriptTest, TwoByTwoScanFinishesOnTheFourthStepAndStaysFinished)
{
    auto bitmap = MakePicture(2, 2);
    TLuaImage image(*bitmap);
    struct Step
    {
        bool finished;
        int32_t x, y;
    };
    const Step steps[] = {{false, 1, 0}, {false, 0, 1}, {false, 1, 1}, {true, 0, 2}, {true, 0, 2}};
    for (const Step& s : steps) {
        EXPECT_EQ(image.ScanNext(), s.finished);
        EXPECT_EQ(image.GetScanX(), s.x);
        EXPECT_EQ(image.GetScanY(), s.y);
    }
    TRGB pixel{};
    EXPECT_FALSE(image.GetScanBGR(pixel)) << "the cursor stands past the last row";
    EXPECT_FALSE(image.SetScanBGR(pixel));
    double luminance = 0;
    EXPECT_FALSE(image.GetScanLuminance(luminance));
    image.ResetScan();
    ASSERT_TRUE(image.GetScanBGR(pixel));
    EXPECT_EQ(pixel, Pattern(0, 0));
}

TEST_F(ScriptTest, SingleRowPictureHasItsRowAtTheOrigin)
{
    auto bitmap = MakePicture(4, 1);
    TLuaImage image(*bitmap);
    ASSERT_EQ(image.GetFault(), TLuaImageFault::None);
    EXPECT_EQ(image.PixelAddress(3, 0), bitmap->GetScanLine(0) + 9);
    EXPECT_EQ(image.PixelAddress(0, 1), nullptr);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(image.ScanNext());
    EXPECT_TRUE(image.ScanNext());
}

TEST_F(ScriptTest, PicturesScriptsCannotAddressAreRefused)
{
    auto fragments = MakePicture(16, 8, TLayout::Fragments);
    EXPECT_EQ(TLuaImage(*fragments).GetFault(), TLuaImageFault::Scattered);
    TCVBitmap grey(4, 4, cv8g);
    EXPECT_EQ(TLuaImage(grey).GetFault(), TLuaImageFault::NotRGB24);
    TCVBitmap empty;
    EXPECT_EQ(TLuaImage(empty).GetFault(), TLuaImageFault::NotRGB24);
}

// An effect may give the picture new storage: the addresses follow it, for both pictures over the bitmap.
TEST_F(ScriptTest, AddressesFollowThePictureAfterAnEffect)
{
    auto bitmap = MakePicture(5, 3);
    TLuaImage image(*bitmap);
    TLuaImage sibling(*bitmap);
    image.ShareBitmapWith(sibling);
    ASSERT_FALSE(image.ScanNext());
    ASSERT_FALSE(image.ScanNext());
    bitmap->SetMinFileSize(0);
    bitmap->SetLocation(cvFile); // new storage; the old block is freed
    ASSERT_EQ(bitmap->GetLocation(), cvFile);
    EXPECT_EQ(image.ShiftChannel(0, 0, 0, 0), TLuaImageFault::None); // a shift by nothing keeps every byte
    TRGB pixel{};
    ASSERT_TRUE(image.GetImageBGR(4, 2, pixel));
    EXPECT_EQ(pixel, Pattern(4, 2));
    ASSERT_TRUE(sibling.GetImageBGR(0, 0, pixel));
    EXPECT_EQ(pixel, Pattern(0, 0));
    ASSERT_TRUE(image.GetScanBGR(pixel));
    EXPECT_EQ(pixel, Pattern(2, 0)) << "the cursor keeps its column and row";
    EXPECT_EQ(image.GetStride(), -bitmap->GetRowLen()) << "file rows run top-down";
}

TEST_F(ScriptTest, LuminanceAndHsvOfKnownColours)
{
    auto bitmap = MakePicture(3, 1);
    TLuaImage image(*bitmap);
    const TRGB colours[] = {{255, 255, 255}, {0, 255, 0}, {0, 0, 0}};
    const double luminance[] = {1.0, 0.59, 0.0};
    for (int32_t x = 0; x < 3; ++x)
        ASSERT_TRUE(image.SetImageBGR(x, 0, colours[x]));
    for (int32_t x = 0; x < 3; ++x) {
        double value = -1;
        ASSERT_TRUE(image.GetImageLuminance(x, 0, value));
        EXPECT_EQ(value, luminance[x]) << "x " << x;
    }
    ASSERT_TRUE(image.SetImageHSV(0, 0, 0, 99, 99));
    TRGB red{};
    ASSERT_TRUE(image.GetImageBGR(0, 0, red));
    EXPECT_EQ(red, (TRGB{0, 0, 255}));
    int32_t h = -1, s = -1, v = -1;
    ASSERT_TRUE(image.GetImageHSV(1, 0, h, s, v));
    EXPECT_EQ(h, 120);
    EXPECT_EQ(s, 99);
    EXPECT_EQ(v, 99);
}

} // namespace
} // namespace qm::test
