// Drop shadows from the alpha channel: the soft shadow's growth, intensity and compositing, the inner shadow
// along the shape's edge, and the margin and area of the rectangle shadow.
#include "processing/effects/drawing_effects.h"

#include "core/base/pixel_routines.h"
#include "core/pixel_format_names.h"
#include "processing/component/corvane_proc.h"
#include "processing/filters/blur.h"
#include "processing/filters/convolution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

// A picture of grey 200 whose alpha channel is opaque inside the inclusive square (a, a)-(b, b), 0 elsewhere.
void OpaqueSquare(TCVBitmap& b, int32_t size, int32_t a, int32_t c, TCVPixelFormat format = cv24RGB)
{
    // A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(b.Allocate(size, size, format));
    // A 1-bit picture takes the bit value 1; the others take grey 200 (0xC8).
    b.Fill(format == cv1g ? 1 : 0xC8C8C8);
    TCVBitmap* alpha = b.GetAlphaChannel();
    alpha->Fill(0);
    for (int32_t y = a; y <= c; ++y)
        for (int32_t x = a; x <= c; ++x)
            alpha->GetScanLine(y)[x] = 255;
}

std::vector<uint8_t> PlaneBytes(TCVBitmap& b)
{
    // Copies one byte per pixel, which suits 8-bit planes such as the alpha channel. Row padding
    // is left out, so pixel (x, y) is found at y x width + x.
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        out.insert(out.end(), b.GetScanLine(y), b.GetScanLine(y) + b.GetWidth());
    return out;
}

TEST(SoftShadow, AdaptSizeGrowsByTheMarginWithTheContentCentred)
{
    TCVBitmap b(100, 100, cv24RGB);
    b.Fill(0x0A0A0A);
    // The growth of 30 is split evenly between both sides, so old pixel (0, 0) moves to (15, 15)
    // and (50, 50) to (65, 65).
    _CVAddSoftShadow(b, 4.0, 5, 5, 100, true, CreateRGB(0, 0, 0));
    EXPECT_EQ(b.GetWidth(), 130) << "g = 2 x 5 + trunc(4 x 5) = 30";
    EXPECT_EQ(b.GetHeight(), 130);
    EXPECT_EQ(b.GetPixels_cv24RGB(15, 15).r, 10) << "the old picture sits 15 pixels in";
    EXPECT_EQ(b.GetPixels_cv24RGB(65, 65).r, 10);
    EXPECT_EQ(b.GetAlpha(65, 65), 255);
}

// Outside the shape the shadow's alpha is the blurred, moved alpha, divided by 3 - Intensity / 50.
TEST(SoftShadow, IntensityDividesTheShadowsAlpha)
{
    TCVBitmap shadow;
    OpaqueSquare(shadow, 40, 10, 25);
    TCVBitmap expected;
    // The expected shadow is built from the same alpha by hand: blur first, then move 2 right and
    // 3 down.
    expected.Assign(shadow.GetAlphaChannel());
    _CVGBlur(expected, 3.0);
    expected.MoveRegion(0, 0, 39, 39, 2, 3, 0);

    for (const int32_t intensity : {100, 0, 50, 250}) {
        TCVBitmap b;
        OpaqueSquare(b, 40, 10, 25);
        _CVAddSoftShadow(b, 3.0, 2, 3, intensity, false, CreateRGB(1, 2, 3));
        // Intensities 100, 0 and 50 give divisors 1, 3 and 2, and 250 is clamped to act as 100. A
        // shadow alpha of 100 thus becomes 100, 33, 50 and 100.
        const double f = 3 - std::clamp(intensity, 0, 100) / 100.0 * 2;
        int32_t shadowPixels = 0;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const uint8_t s = expected.GetScanLine(y)[x];
                const bool inShape = x >= 10 && x <= 25 && y >= 10 && y <= 25;
                // The opaque shape hides the shadow and keeps alpha 255; where the moved blur is
                // 0, the picture stays fully transparent.
                if (inShape || s == 0) {
                    ASSERT_EQ(b.GetAlpha(x, y), inShape ? 255 : 0) << x << "," << y;
                    continue;
                }
                ++shadowPixels;
                // The quotient is cut off, not rounded, so 100 / 3 gives 33.
                ASSERT_EQ(b.GetAlpha(x, y), f == 1 ? s : static_cast<uint8_t>(s / f)) << intensity;
                ASSERT_EQ(b.GetPixels_cv24RGB(x, y).b, 3) << "shadow pixels take the colour";
            }
        // Guards against a pass in which no shadow appeared and the checks above were skipped.
        EXPECT_GT(shadowPixels, 100);
    }
}

// On the shape's soft edge the pixel is blended over the shadow colour and the alphas combine.
TEST(SoftShadow, TheSoftEdgeIsBlendedOverTheShadow)
{
    TCVBitmap b(9, 9, cv24RGB);
    b.Fill(0xC8C8C8);
    TCVBitmap* alpha = b.GetAlphaChannel();
    alpha->Fill(0);
    alpha->GetScanLine(4)[4] = 128;
    // Radius 0.2 keeps the blur within the pixel (w(1) rounds to 0), so s = a0 = 128.
    _CVAddSoftShadow(b, 0.2, 0, 0, 100, false, CreateRGB(0, 0, 0));
    const double ao = 128 / 255.0;
    // Each step drops its fraction before the next one uses it. Here 99.6 becomes 99, the pixel
    // then comes to 149.7, stored as 149, and the alpha to 191.7, stored as 191. Rounding this
    // first step to 100 would make the pixel 150.
    const auto shadowed = static_cast<int32_t>(0 * ao + (1 - ao) * 200);
    EXPECT_EQ(b.GetPixels_cv24RGB(4, 4).g, static_cast<int32_t>(200 * ao + (1 - ao) * shadowed));
    EXPECT_EQ(b.GetAlpha(4, 4), static_cast<int32_t>((ao + ao * (1 - ao)) * 255));

    TCVBitmap bits;
    OpaqueSquare(bits, 20, 6, 12, cv1g);
    // Intensity 0 still leaves a third of the shadow's alpha, enough to clear the bit at column 4,
    // two pixels left of the shape.
    _CVAddSoftShadow(bits, 2.0, 0, 0, 0, false, CreateRGB(0, 0, 0));
    EXPECT_FALSE(bits.GetPixels_cv1g(4, 9)) << "a bit under the shadow is cleared";
    EXPECT_TRUE(bits.GetPixels_cv1g(9, 9));
    EXPECT_TRUE(bits.GetPixels_cv1g(0, 0)) << "far from the shape nothing changes";
}

TEST(InnerShadow, DarkensOnlyWithinTheBlurOfTheEdges)
{
    TCVBitmap b(40, 40, cv24RGB);
    b.Fill(0xC8C8C8);
    // No alpha is set, so the whole picture is the shape and its borders are the edges. By the
    // formula quoted below, grey 200 under black with a blurred alpha of 127 loses 200 x 128 x
    // 1024 shr 18 = 100 and ends at 100; with alpha 255 it loses nothing.
    _CVAddInnerShadow(b, 2.0, 0, 0, CreateRGB(0, 0, 0));
    EXPECT_LT(b.GetPixels_cv24RGB(0, 20).g, 200) << "the edge is darkened";
    EXPECT_LT(b.GetPixels_cv24RGB(20, 39).g, 200);
    EXPECT_EQ(b.GetPixels_cv24RGB(20, 20).g, 200) << "the middle is far from the edges";
    EXPECT_EQ(b.GetPixels_cv24RGB(12, 20).g, 200);
    EXPECT_EQ(b.GetAlpha(0, 20), 255) << "the alpha channel keeps its values";
    // c + ((colour - c) x (255 - a) x 1024) shr 18 with a = 0 outside the shape: far into it nothing changes,
    // and with the colour equal to the pixels nothing changes anywhere.
    TCVBitmap same(10, 10, cv24RGB);
    same.Fill(0x101010);
    _CVAddInnerShadow(same, 3.0, 2, -1, CreateRGB(16, 16, 16));
    EXPECT_EQ(same.GetPixels_cv24RGB(0, 0).r, 16);
}

TEST(SoftShadowRect, RadiusZeroBlursWithThePresetAndReturnsTheMargin)
{
    TCVBitmap b;
    OpaqueSquare(b, 40, 12, 20);
    TCVBitmap expected;
    expected.Assign(b.GetAlphaChannel());
    // h = 10 div 2: the blur area is (7, 7)-(25, 25), inclusive.
    _ApplyFilter8(expected, *CVGetFilter(1), 7, 7, 26, 26);
    // The rectangle's end is exclusive too: 21 for a shape that ends at 20. With radius and
    // offsets all 0 the margin is still 10, not 0.
    EXPECT_EQ(_CVAddSoftShadowRect(b, 0, 0, 0, 100, CreateRGB(0, 0, 0), 12, 12, 21, 21), 10);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool inShape = x >= 12 && x <= 20 && y >= 12 && y <= 20;
            const uint8_t s = expected.GetScanLine(y)[x];
            ASSERT_EQ(b.GetAlpha(x, y), inShape ? 255 : s) << x << "," << y;
        }
    // The larger offset counts by its size, whatever its sign, and 1.5 x 5 = 7.5 is cut to 7, so
    // the margin is 8 + 7. Only the returned value matters here, as the picture already carries a
    // shadow.
    EXPECT_EQ(_CVAddSoftShadowRect(b, 1.5, -4, 3, 100, CreateRGB(0, 0, 0), 12, 12, 21, 21), 15) << "2 x 4 + trunc(7.5)";
}

TEST(SoftShadowRect, NothingOutsideTheShadowAreaChanges)
{
    TCVBitmap b;
    OpaqueSquare(b, 60, 5, 10);
    b.GetAlphaChannel()->GetScanLine(50)[50] = 255; // a second shape far from the rectangle
    const auto before = PlaneBytes(*b.GetAlphaChannel());
    // The margin is 2 x 1 + trunc(2 x 5) = 12, so changes may reach column and row 22 at most. The
    // lone opaque pixel at (50, 50) must cast no shadow of its own.
    const int32_t g = _CVAddSoftShadowRect(b, 2.0, 1, 1, 50, CreateRGB(0, 0, 0), 5, 5, 11, 11);
    ASSERT_EQ(g, 12);
    const auto after = PlaneBytes(*b.GetAlphaChannel());
    int32_t changed = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const auto i = static_cast<size_t>(y * 60 + x);
            if (x > 10 + g || y > 10 + g) {
                ASSERT_EQ(after[i], before[i]) << x << "," << y;
            }
            changed += after[i] != before[i];
        }
    // Without this a call that did nothing would pass the loop above.
    EXPECT_GT(changed, 20);
}

// An offset far past the picture moves the shadow as one of the picture's own size does, without overflow.
TEST(Shadows, ExtremeOffsetsActAsOffsetsOfThePicturesSize)
{
    constexpr int32_t far = std::numeric_limits<int32_t>::max();
    // Each extreme is paired with an offset of the same sign and of the picture's 20-pixel size,
    // which already carries the shadow off the picture. -far - 1 is the lowest int32_t, whose
    // magnitude does not fit in the type, so negating or doubling it must not happen in 32 bits.
    const std::pair<int32_t, int32_t> offsets[] = {{far, 20}, {-far - 1, -20}};
    for (const auto& [extreme, size] : offsets) {
        TCVBitmap soft;
        OpaqueSquare(soft, 20, 5, 9);
        TCVBitmap softSized;
        OpaqueSquare(softSized, 20, 5, 9);
        _CVAddSoftShadow(soft, 2.0, extreme, 1, 100, false, CreateRGB(0, 0, 0));
        _CVAddSoftShadow(softSized, 2.0, size, 1, 100, false, CreateRGB(0, 0, 0));
        EXPECT_EQ(PlaneBytes(*soft.GetAlphaChannel()), PlaneBytes(*softSized.GetAlphaChannel())) << extreme;

        TCVBitmap rect;
        OpaqueSquare(rect, 20, 5, 9);
        TCVBitmap rectSized;
        OpaqueSquare(rectSized, 20, 5, 9);
        // The extreme value goes into the vertical offset here and into the horizontal one above,
        // so both directions are covered.
        _CVAddSoftShadowRect(rect, 2.0, 1, extreme, 100, CreateRGB(0, 0, 0), 5, 5, 10, 10);
        _CVAddSoftShadowRect(rectSized, 2.0, 1, size, 100, CreateRGB(0, 0, 0), 5, 5, 10, 10);
        EXPECT_EQ(PlaneBytes(*rect.GetAlphaChannel()), PlaneBytes(*rectSized.GetAlphaChannel())) << extreme;
    }
}

TEST(ShadowMethods, UndoEntryRefreshAndFinish)
{
    TCorvaneProc proc(nullptr);
    proc.SetAutoUndo(true);
    // The limit leaves room for both entries made below; the undo at the end needs the older one.
    proc.SetUndoLimit(5);
    TCVBitmap picture(20, 20, cv8g);
    picture.Fill(90);
    proc.SetAttachedCVBitmap(&picture);
    int32_t finishes = 0;
    proc.OnFinishWork = [&](TObject*) { ++finishes; };
    ASSERT_TRUE(proc.AddSoftShadow(2.0, 1, 1, true, 0, 100));
    EXPECT_EQ(picture.GetPixelFormat(), cv8g) << "the picture keeps its format";
    EXPECT_EQ(picture.GetWidth(), 32) << "g = 2 x 1 + trunc(2 x 5) = 12";
    EXPECT_EQ(proc.GetUndoCaptions(0), "AddSoftShadow");
    ASSERT_TRUE(proc.AddInnerShadow(2.0, 0, 0, 0));
    // Index 0 is the newest entry, so the soft shadow's entry has moved to index 1.
    EXPECT_EQ(proc.GetUndoCaptions(0), "AddInnerShadow");
    EXPECT_EQ(finishes, 2);
    ASSERT_EQ(proc.GetUndoCount(), 2);
    // Going straight to the older entry must bring back the 20-pixel picture; the newer one holds
    // the 32-pixel picture as it was before the inner shadow.
    proc.UndoAt(1, false);
    EXPECT_EQ(picture.GetWidth(), 20) << "the first entry holds the picture before it grew";
}

} // namespace
