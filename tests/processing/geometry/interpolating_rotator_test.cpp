// The bilinear and bicubic rotator of 24-bit and 8-bit pictures.
#include "processing/geometry/interpolating_rotator.h"

#include "core/bitmap/bitmap.h"
#include "platform/base/system_info.h"
#include "tests/core/bitmap_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

TEST(InterpolatingRotator, BicubicSumsAreStoredByTheirSize)
{
    EXPECT_EQ(CVBicubicChannel(-12.0), 12);
    EXPECT_EQ(CVBicubicChannel(-12.7), 12);
    EXPECT_EQ(CVBicubicChannel(300.0), 255);
    EXPECT_EQ(CVBicubicChannel(99.99), 99);
}

TEST(InterpolatingRotator, ResultIsTheFramedRotationLessTheFrame)
{
    for (const TCVAntialiasMode mode : {cvrBilinear, cvrBicubic}) {
        TCVBitmap picture;
        ASSERT_TRUE(picture.Allocate(10, 6, cv24RGB));
        picture.Fill(static_cast<double>(0x646464));
        picture.GetAlphaChannel()->Fill(255);
        std::vector<int32_t> reports;
        _CVQRotate(picture, 30.0, TColor(0x0000FF), mode,
                   [&reports](TObject*, int32_t per) { reports.push_back(per); });
        // Framed 16 x 12: nearest(0.5 x 11 + 0.866 x 15) = 18 and nearest(0.866 x 11 + 0.5 x 15) = 17, less 6.
        ASSERT_EQ(picture.GetWidth(), 12) << int{mode};
        ASSERT_EQ(picture.GetHeight(), 11);
        EXPECT_EQ(reports.size(), 17u);
        ASSERT_TRUE(picture.GetHasAlphaChannel());
        EXPECT_EQ(picture.GetAlphaChannel()->GetWidth(), 12);
        EXPECT_EQ(picture.GetAlpha(0, 0), 0); // an uncovered corner is transparent
        const TRGB corner = picture.GetPixels(0, 0);
        EXPECT_EQ(corner.r, 255);
        EXPECT_EQ(corner.g, 0);
        if (mode == cvrBilinear) {
            const TRGB centre = picture.GetPixels(6, 5);
            EXPECT_EQ(centre.g, 100);
            EXPECT_EQ(picture.GetAlpha(6, 5), 255);
        }
    }
}

// Far from the picture a sample reads the background alone and is the background, in both modes: bicubic weights
// summed in doubles used to truncate a third of such pixels one level below it. The three-pixel corner of a
// turned 60 x 40 picture is far from it at each of these angles, for every background level.
TEST(InterpolatingRotator, UncoveredCornersAreTheBackgroundItself)
{
    for (const TCVAntialiasMode mode : {cvrBilinear, cvrBicubic})
        for (const double angle : {30.0, -12.5, 100.3})
            for (int32_t level = 0; level < 256; ++level) {
                TCVBitmap grey;
                ASSERT_TRUE(grey.Allocate(60, 40, cv8g));
                grey.Fill(static_cast<double>(255 - level));
                ASSERT_TRUE(_CVQRotate8(grey, angle, level, mode));
                const int32_t w = grey.GetWidth();
                const int32_t h = grey.GetHeight();
                for (int32_t y = 0; y < 3; ++y)
                    for (int32_t x = 0; x < 3; ++x)
                        for (const auto& [cx, cy] : {std::pair{x, y}, std::pair{w - 1 - x, h - 1 - y}})
                            ASSERT_EQ(grey.GetScanLine(cy)[cx], level)
                                << "mode " << int{mode} << " by " << angle << " at " << cx << "," << cy;
            }
}

TEST(InterpolatingRotator, FormatsAndAnglesItDoesNotTakeChangeNothing)
{
    TCVBitmap grey;
    ASSERT_TRUE(grey.Allocate(10, 6, cv8g));
    _CVQRotate(grey, 30.0, 0, cvrBilinear);
    EXPECT_EQ(grey.GetWidth(), 10);
    _CVQRotate8(grey, std::numeric_limits<double>::quiet_NaN(), 0, cvrBicubic);
    _CVQRotate8(grey, 0.0, 0, cvrBicubic);
    EXPECT_EQ(grey.GetWidth(), 10);
    _CVQRotate8(grey, 30.0, 0, cvrBicubic);
    EXPECT_EQ(grey.GetWidth(), 12);

    TCVBitmap wide;
    ASSERT_TRUE(wide.Allocate(10, 6, cv16g));
    _CVQRotate8(wide, 30.0, 0, cvrBilinear);
    EXPECT_EQ(wide.GetWidth(), 10);
}

} // namespace

// The turned pixels go into the picture's own new storage: it keeps its palette and where it lives, in memory or
// in a file.
TEST(InterpolatingRotator, TurnedPictureKeepsItsPaletteAndPlace)
{
    for (const TCVLocation location : {cvMemory, cvFile}) {
        TCVBitmap picture;
        picture.SetMinFileSize(location == cvMemory ? std::numeric_limits<int64_t>::max() : 0);
        picture.SetLocation(location);
        ASSERT_TRUE(picture.Allocate(9, 7, cv8p));
        for (int32_t i = 0; i < 256; ++i)
            picture.SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7});
        picture.Fill(40.0);
        _CVQRotate8(picture, 30.0, 200, cvrBilinear);
        // Framed 15 x 13: nearest(0.5 x 12 + 0.866 x 14) = 18 less 6.
        ASSERT_EQ(picture.GetWidth(), 12) << int{location};
        EXPECT_EQ(picture.GetLocation(), location);
        ASSERT_EQ(picture.GetPaletteLen(), 256);
        const TRGB entry = picture.GetPalette(40);
        EXPECT_EQ(entry.b, 40);
        EXPECT_EQ(entry.g, 215);
        EXPECT_EQ(entry.r, 7);
        EXPECT_EQ(picture.GetScanLine(0)[0], 200); // an uncovered corner
        EXPECT_EQ(picture.GetScanLine(picture.GetHeight() / 2)[picture.GetWidth() / 2], 40);
    }
}

// A turn whose result finds no storage leaves the picture as it was: its own storage with its pixels, palette,
// alpha channel and place. The picture's rows are wider than a plain copy's, and the block limit lies between the
// two, so that once the result has failed the old size could not be had again either.
class InterpolatingRotatorNoMemory : public qm::test::BitmapTest
{
};

TEST_F(InterpolatingRotatorNoMemory, FailedTurnLeavesThePictureAsItWas)
{
    for (const TCVAntialiasMode mode : {cvrBilinear, cvrBicubic}) {
        TCVBitmap picture;
        picture.SetMinFileSize(std::numeric_limits<int64_t>::max());
        picture.SetLocation(cvMemory);
        picture.SetBitAlignment(512);
        ASSERT_TRUE(picture.Allocate(20, 20, cv8p));
        ASSERT_EQ(picture.GetRowLen(), 64);
        for (int32_t i = 0; i < 256; ++i)
            picture.SetPalette(i, TRGB{static_cast<uint8_t>(i), 3, static_cast<uint8_t>(255 - i)});
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                picture.GetScanLine(y)[x] = static_cast<uint8_t>(x * 13 + y * 7);
        auto alpha = std::make_unique<TCVBitmap>(20, 20, cv8g);
        alpha->Fill(99.0);
        TCVBitmap* const alphaChannel = alpha.get();
        picture.SetAlphaChannel(std::move(alpha));
        uint8_t* const firstRow = picture.GetScanLine(0);

        // 20 rows of 64 bytes do not fit a block of 1000; fragments and files are refused too.
        qm::SetPixelBlockLimit(1000);
        qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{100, 100}; });
        qm::SetDiskFreeQuery([](const std::string&) -> std::optional<uint64_t> { return 0; });
        _CVQRotate8(picture, 30.0, 200, mode);
        qm::SetPixelBlockLimit(-1);
        qm::ResetSystemQueries();

        ASSERT_EQ(picture.GetWidth(), 20);
        ASSERT_EQ(picture.GetHeight(), 20);
        EXPECT_EQ(picture.GetPixelFormat(), cv8p);
        EXPECT_EQ(picture.GetLocation(), cvMemory);
        EXPECT_EQ(picture.GetScanLine(0), firstRow);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                wrong += picture.GetScanLine(y)[x] != static_cast<uint8_t>(x * 13 + y * 7);
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(picture.GetPaletteLen(), 256);
        const TRGB entry = picture.GetPalette(40);
        EXPECT_EQ(entry.b, 40);
        EXPECT_EQ(entry.g, 3);
        EXPECT_EQ(entry.r, 215);
        EXPECT_EQ(picture.GetAlphaChannel(), alphaChannel);
        EXPECT_EQ(picture.GetAlpha(5, 5), 99);
    }
}
