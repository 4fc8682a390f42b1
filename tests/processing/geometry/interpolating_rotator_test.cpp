// The bilinear and bicubic rotator of 24-bit and 8-bit pictures.
#include "processing/geometry/interpolating_rotator.h"

#include "core/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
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
