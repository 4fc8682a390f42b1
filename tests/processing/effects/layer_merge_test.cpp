// Merging two layers: every blend with alpha channels, transparency and a mask against a scalar reference, the
// background where no layer lies, the opaque result without alpha channel, display sizes and other pixel formats.
#include "processing/effects/layer_merge.h"

#include "core/base/numeric.h"
#include "core/pixel_format_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

// Checks CVLayersMerge against a slow reference that works out one pixel at a time. Layer builds
// pictures from Colour's seeded pattern, the merge writes into an empty bitmap, and Reference
// gives the colour and alpha expected at the same picture position. Reference reads layer pixels
// directly, so it needs 24-bit layers shown at their own size and positions that are already
// shifted; the display-size test therefore compares with fixed values instead.
TRGB Colour(int32_t x, int32_t y, int32_t seed)
{
    // The channels stand in the order blue, green, red, and the casts keep the low byte. In the
    // last one the product comes before the xor: Colour(3, 3, 1) has red 273 xor 22 = 263, stored
    // as 7.
    return TRGB{static_cast<uint8_t>(x * 37 + y * 11 + seed), static_cast<uint8_t>(x * 5 + y * 53 + 2 * seed),
                static_cast<uint8_t>(x * 91 ^ (y * 7 + seed))};
}

// A layer owning a Width x Height 24-bit picture of the seed's colours at (X, Y), with an alpha channel of
// varying values when Alpha is set.
std::unique_ptr<TCVLayer> Layer(int32_t Width, int32_t Height, int32_t X, int32_t Y, int32_t Seed, bool Alpha)
{
    auto layer = std::make_unique<TCVLayer>(nullptr, new TCVBitmap(Width, Height, cv24RGB), true);
    layer->PosX = X;
    layer->PosY = Y;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            layer->Bitmap->SetPixels_cv24RGB(x, y, Colour(x, y, Seed));
            // Without Alpha no alpha value is written, and the layer counts as opaque, which the
            // opaque-result test relies on.
            if (Alpha)
                layer->Bitmap->SetAlpha(x, y, static_cast<uint8_t>((x * 97 + y * 31 + Seed) % 256));
        }
    return layer;
}

uint8_t Nearest(double v)
{
    // Clamping comes before the cast, so a result just outside 0..255 saturates instead of
    // wrapping.
    return static_cast<uint8_t>(std::clamp(qm::RoundToInt32(v), 0, 255));
}

// The merged pixel at picture position (px, py) of already shifted layers, computed one pixel at a time.
struct TRefPixel
{
    TRGB Colour;
    uint8_t Alpha;
};

// Four cases: no layer gives the background with alpha 0, a single layer gives its own pixel
// unblended, and only where both lie do the blend operation and the alpha formula apply.
TRefPixel Reference(TCVLayer& Lower, TCVLayer& Upper, TCVLayer* Mask, int32_t px, int32_t py, TRGB Background)
{
    const auto covers = [&](TCVLayer& l) {
        // The right and bottom edges are exclusive: width 5 at position 1 covers columns 1 to 5.
        return px >= l.PosX && px < l.PosX + l.GetWidth() && py >= l.PosY && py < l.PosY + l.GetHeight();
    };
    const auto alphaOf = [&](TCVLayer& l) {
        const int32_t x = px - l.PosX, y = py - l.PosY;
        const int32_t a = l.Bitmap->GetHasAlphaChannel() ? l.Bitmap->GetAlpha(x, y) : 255;
        // Transparency is a ceiling, not a factor: with 200, an alpha of 220 becomes 200 and an
        // alpha of 90 stays 90.
        return std::min(a, l.Transparency);
    };
    const bool inL = covers(Lower), inU = covers(Upper);
    if (!inL && !inU)
        return {Background, 0};
    int32_t a2 = inU ? alphaOf(Upper) : 0;
    // The mask limits the upper layer only. Inside it the smaller value wins; outside it the upper
    // alpha is 0.
    if (inU && Mask != nullptr)
        a2 = covers(*Mask) ? std::min<int32_t>(a2, Mask->Bitmap->GetPixels_cv8(px - Mask->PosX, py - Mask->PosY)) : 0;
    const TRGB up = inU ? Upper.Bitmap->GetPixels_cv24RGB(px - Upper.PosX, py - Upper.PosY) : TRGB{};
    if (!inL)
        return {up, static_cast<uint8_t>(a2)};
    const TRGB low = Lower.Bitmap->GetPixels_cv24RGB(px - Lower.PosX, py - Lower.PosY);
    const int32_t a1 = alphaOf(Lower);
    if (!inU)
        return {low, static_cast<uint8_t>(a1)};
    // CVBlend overwrites its second argument, so it works on a copy; the untouched lower colour is
    // still needed for the weighting below.
    TRGB b = low;
    CVBlend(up, b, Upper.Operation);
    // The lower layer counts only through what the upper one lets by. With a1 = 153 and a2 = 102,
    // f1 = 0.6 and f2 = 0.4, so k = 0.36, A = 0.76 and the merged alpha is 193.8, rounded to 194.
    const double f1 = a1 / 255.0, f2 = a2 / 255.0, k = (1 - f2) * f1, A = f2 + k;
    // A is 0 only when both alphas are 0; returning here avoids dividing by zero.
    if (A == 0)
        return {b, 0};
    return {TRGB{Nearest((b.b * f2 + low.b * k) / A), Nearest((b.g * f2 + low.g * k) / A),
                 Nearest((b.r * f2 + low.r * k) / A)},
            Nearest(A * 255)};
}

TEST(LayerMerge, EveryBlendWithAlphaTransparencyAndMaskMatchesTheReference)
{
    const TColor background = 0x336699;
    // The same colour as the TColor above, whose lowest byte is red: 0x99 is red and 0x33 blue.
    const TRGB back{0x33, 0x66, 0x99};
    for (int32_t op = 0; op < kCVRenderOperationCount; ++op) {
        for (const bool fromUnion : {false, true}) {
            // The lower layer covers columns 1 to 5 and rows 0 to 3, the upper one columns 3 to 6
            // and rows 2 to 5. Their far edges give 7 x 6; starting from the union drops the empty
            // column 0.
            auto lower = Layer(5, 4, 1, 0, 1, true);
            auto upper = Layer(4, 4, 3, 2, 50, true);
            upper->Transparency = 200;
            upper->Operation = static_cast<TCVRenderOperation>(op);
            lower->Transparency = 230;
            auto mask = std::make_unique<TCVLayer>(nullptr, new TCVBitmap(3, 3, cv8g), true);
            mask->PosX = 3;
            mask->PosY = 3;
            // Values run from 40 to 220, on both sides of the upper layer's ceiling of 200, so
            // either limit can decide. The upper layer's row 2 and column 6 lie outside the mask.
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 3; ++x)
                    mask->Bitmap->SetPixels_cv8(x, y, static_cast<uint8_t>(40 + 70 * x + 20 * y));
            TCVBitmap dest;
            CVLayersMerge(*lower, *upper, mask.get(), dest, rfNone, background, fromUnion);
            const int32_t x0 = fromUnion ? 1 : 0;
            ASSERT_EQ(dest.GetPixelFormat(), cv24RGB);
            ASSERT_EQ(dest.GetWidth(), 7 - x0) << op;
            ASSERT_EQ(dest.GetHeight(), 6);
            ASSERT_TRUE(dest.GetHasAlphaChannel());
            for (int32_t y = 0; y < dest.GetHeight(); ++y)
                for (int32_t x = 0; x < dest.GetWidth(); ++x) {
                    // Adding x0 turns a result column back into a picture column; rows need no
                    // shift because the lower layer starts at row 0.
                    const TRefPixel r = Reference(*lower, *upper, mask.get(), x + x0, y, back);
                    const TRGB got = dest.GetPixels_cv24RGB(x, y);
                    ASSERT_TRUE(got.r == r.Colour.r && got.g == r.Colour.g && got.b == r.Colour.b)
                        << "operation " << op << " at " << x << ", " << y;
                    ASSERT_EQ(dest.GetAlpha(x, y), r.Alpha) << "operation " << op << " at " << x << ", " << y;
                }
        }
    }
}

TEST(LayerMerge, NegativePositionsShiftBothLayersAndTheMask)
{
    auto lower = Layer(3, 3, -2, 0, 3, false);
    auto upper = Layer(2, 2, 0, -1, 9, false);
    TCVBitmap dest;
    CVLayersMerge(*lower, *upper, nullptr, dest, rfNone, 0, false);
    // Shifted by 2 columns and 1 row: lower at (0, 1), upper at (2, 0).
    ASSERT_EQ(dest.GetWidth(), 4);
    ASSERT_EQ(dest.GetHeight(), 4);
    // Reference expects positions within the result, so the shift is applied to the layers by hand
    // before comparing.
    lower->PosX = 0;
    lower->PosY = 1;
    upper->PosX = 2;
    upper->PosY = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const TRefPixel r = Reference(*lower, *upper, nullptr, x, y, TRGB{0, 0, 0});
            EXPECT_EQ(dest.GetPixels_cv24RGB(x, y).g, r.Colour.g) << x << ", " << y;
            EXPECT_EQ(dest.GetAlpha(x, y), r.Alpha) << x << ", " << y;
        }
}

TEST(LayerMerge, AResultOpaqueEverywhereHasNoAlphaChannel)
{
    auto lower = Layer(4, 4, 0, 0, 1, false);
    // The upper layer lies wholly inside the lower one, so no pixel of the result is left
    // uncovered or partly transparent.
    auto upper = Layer(2, 2, 1, 1, 2, false);
    TCVBitmap dest;
    CVLayersMerge(*lower, *upper, nullptr, dest, rfNone, 0, false);
    EXPECT_FALSE(dest.GetHasAlphaChannel());
    const TRGB up = Colour(0, 0, 2);
    EXPECT_EQ(dest.GetPixels_cv24RGB(1, 1).r, up.r) << "the upper pixel where both are opaque";
    const TRGB low = Colour(3, 3, 1);
    EXPECT_EQ(dest.GetPixels_cv24RGB(3, 3).b, low.b);
}

TEST(LayerMerge, DisplaySizesAndOtherFormatsAreMergedWithoutChangingTheLayers)
{
    // A 1-bit lower layer shown at twice its size, an 8-bit grey upper one, a mask stretched to its display size.
    auto lower = std::make_unique<TCVLayer>(nullptr, new TCVBitmap(2, 2, cv1g), true);
    lower->Bitmap->SetPixels_cv1g(0, 0, false);
    lower->Bitmap->SetPixels_cv1g(1, 0, true);
    lower->Bitmap->SetPixels_cv1g(0, 1, false);
    lower->Bitmap->SetPixels_cv1g(1, 1, false);
    // Showing 2 x 2 pixels at 4 x 4 puts the set bit on columns 2 and 3 of rows 0 and 1.
    lower->Width = 4;
    lower->Height = 4;
    auto upper = std::make_unique<TCVLayer>(nullptr, new TCVBitmap(2, 1, cv8g), true);
    upper->Bitmap->SetPixels_cv8(0, 0, 90);
    upper->Bitmap->SetPixels_cv8(1, 0, 180);
    upper->PosY = 3;
    auto mask = std::make_unique<TCVLayer>(nullptr, new TCVBitmap(1, 1, cv8g), true);
    mask->Bitmap->SetPixels_cv8(0, 0, 255);
    mask->Width = 1;
    // Stretched to four rows, the single mask pixel reaches the upper layer on row 3, in column 0
    // only. At its own height it would cover row 0 alone, and (0, 3) would not show the grey 90.
    mask->Height = 4;
    TCVBitmap dest;
    CVLayersMerge(*lower, *upper, mask.get(), dest, rfNone, 0, false);
    ASSERT_EQ(dest.GetWidth(), 4);
    ASSERT_EQ(dest.GetHeight(), 4);
    EXPECT_EQ(dest.GetPixels_cv24RGB(3, 1).g, 255) << "the set bit, shown two pixels wide and high";
    EXPECT_EQ(dest.GetPixels_cv24RGB(1, 1).g, 0);
    EXPECT_EQ(dest.GetPixels_cv24RGB(0, 3).r, 90) << "grey read as 24-bit, where the mask lets it through";
    EXPECT_EQ(dest.GetPixels_cv24RGB(1, 3).r, 0) << "outside the mask the upper layer is transparent";
    EXPECT_EQ(lower->Bitmap->GetWidth(), 2) << "the layers' own pictures are not changed";
    EXPECT_EQ(lower->Bitmap->GetPixelFormat(), cv1g);
    EXPECT_EQ(upper->Bitmap->GetPixelFormat(), cv8g);
}

} // namespace
