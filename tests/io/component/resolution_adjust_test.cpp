// Making pixels square after a load: the component's AdjustDPI and the free-standing CVAdjustDPI, their sizes and
// resolutions, stretched and resampled pixels, the alpha channel, refusals; and the I/O unit's colour start-up.
#include "io/component/resolution_adjust.h"

#include <gtest/gtest.h>

#include "codecs/common/colour_conversion.h"
#include "core/colour/cmyk_profile.h"
#include "io/component/corvane_io.h"
#include "platform/base/component.h"
#include "startup/startup.h"

namespace {

using TIOPtr = TComponentPtr<TCorvaneIO>;

struct Sizes
{
    int32_t Width;
    int32_t Height;
    int32_t DpiX;
    int32_t DpiY;

    bool operator==(const Sizes&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sizes& s)
{
    return os << s.Width << " x " << s.Height << " at " << s.DpiX << " x " << s.DpiY;
}

// A component holding a picture of the given size, read at the given resolutions.
TIOPtr ComponentWith(const Sizes& read, TCVPixelFormat format = cv24RGB)
{
    TIOPtr io = MakeComponent<TCorvaneIO>(nullptr);
    io->GetCVBitmap()->Allocate(read.Width, read.Height, format);
    io->Params().Width = read.Width;
    io->Params().Height = read.Height;
    io->Params().StoreDpi(read.DpiX, read.DpiY);
    return io;
}

Sizes Picture(TCorvaneIO& io)
{
    return {io.GetCVBitmap()->GetWidth(), io.GetCVBitmap()->GetHeight(), io.Params().GetDpiX(), io.Params().GetDpiY()};
}

Sizes ParamSizes(TIOParamsVals& params)
{
    return {params.Width, params.Height, params.GetDpiX(), params.GetDpiY()};
}

struct AdjustCase
{
    const char* Name;
    Sizes Read;
    Sizes Expected;
};

TEST(AdjustDPI, SideWithFewerPixelsPerInchTakesTheOtherResolution)
{
    const AdjustCase cases[] = {
        {"wide picture, more dots across: taller", {100, 50, 200, 100}, {100, 100, 200, 200}},
        {"tall picture, more dots across: narrower", {50, 100, 200, 100}, {25, 100, 100, 100}},
        {"wide picture, more dots down: flatter", {100, 50, 100, 200}, {100, 25, 100, 100}},
        {"square picture, more dots down: wider", {30, 30, 100, 300}, {90, 30, 300, 300}},
        {"equal resolutions", {100, 50, 150, 150}, {100, 50, 150, 150}},
        {"no horizontal resolution", {100, 50, 0, 100}, {100, 50, 0, 100}},
        {"negative vertical resolution", {100, 50, 200, -5}, {100, 50, 200, -5}},
        // The new height would be trunc(50 / 2e9) = 0: the picture is kept rather than emptied.
        {"new side below one pixel", {100, 50, 1, 2000000000}, {100, 50, 1, 2000000000}},
        // The new width would be 50 x 2e9: no such picture can be had.
        {"new side beyond any picture", {50, 100, 1, 2000000000}, {50, 100, 1, 2000000000}},
    };
    for (const AdjustCase& c : cases) {
        TIOPtr io = ComponentWith(c.Read);
        io->AdjustDPI();
        EXPECT_EQ(Picture(*io), c.Expected) << c.Name;
        EXPECT_EQ(ParamSizes(io->Params()), c.Expected) << c.Name;
        EXPECT_EQ(io->GetCVBitmap()->GetPixelFormat(), cv24RGB) << c.Name;
    }
}

TEST(AdjustDPI, EmptyPictureOrMissingSizeChangesNothing)
{
    TIOPtr empty = MakeComponent<TCorvaneIO>(nullptr);
    empty->Params().Width = 100;
    empty->Params().Height = 50;
    empty->Params().StoreDpi(200, 100);
    empty->AdjustDPI();
    EXPECT_EQ(ParamSizes(empty->Params()), (Sizes{100, 50, 200, 100}));
    EXPECT_TRUE(empty->GetCVBitmap()->IsEmpty());

    // A reader that left the size at 0 would otherwise have the picture replaced by nothing.
    TIOPtr unsized = ComponentWith({40, 20, 50, 100});
    unsized->Params().Width = 0;
    unsized->Params().Height = 0;
    unsized->AdjustDPI();
    EXPECT_EQ(Picture(*unsized), (Sizes{40, 20, 50, 100}));
}

TEST(AdjustDPI, StretchKeepsTheFormatAndCopiesNearestPixels)
{
    // 2 x 3 grey at 100 x 300 dpi: each column becomes three.
    TIOPtr io = ComponentWith({2, 3, 100, 300}, cv8g);
    TCVBitmap& picture = *io->GetCVBitmap();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
            picture.SetPixels_cv8(x, y, static_cast<uint8_t>(10 * y + x));
    picture.SetAlpha(1, 1, 7);
    io->Params().SetEXIF_XResolution(72.5);
    io->Params().StoreDpi(100, 300);

    io->AdjustDPI();
    ASSERT_EQ(Picture(*io), (Sizes{6, 3, 300, 300}));
    EXPECT_EQ(picture.GetPixelFormat(), cv8g);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(picture.GetPixels_cv8(x, y), 10 * y + x / 3) << x << ", " << y;
    // The alpha channel has the new size and was stretched alike.
    ASSERT_TRUE(picture.GetHasAlphaChannel());
    EXPECT_EQ(picture.GetAlphaChannel()->GetWidth(), 6);
    EXPECT_EQ(picture.GetAlphaChannel()->GetHeight(), 3);
    for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(picture.GetAlpha(x, 1), x / 3 == 1 ? 7 : 255) << x;
    // The resolution was written alone: the EXIF resolution is the caller's to settle.
    EXPECT_EQ(io->Params().GetEXIF_XResolution(), 72.5);
}

TEST(AdjustDPI, FilteredAdjustmentResamplesIntoTwentyFourBits)
{
    TIOPtr io = ComponentWith({8, 4, 100, 200}, cv8g);
    io->SetFilteredAdjustDPI(true);
    io->GetCVBitmap()->Fill(90);
    io->AdjustDPI();
    ASSERT_EQ(Picture(*io), (Sizes{8, 2, 100, 100}));
    TCVBitmap& picture = *io->GetCVBitmap();
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const TRGB c = picture.GetPixels_cv24RGB(x, y);
            EXPECT_TRUE(c.r == 90 && c.g == 90 && c.b == 90) << x << ", " << y;
        }
}

TEST(AdjustDPI, PalettePicturesKeepTheirPalette)
{
    TIOPtr io = ComponentWith({4, 4, 200, 100}, cv8p);
    TCVBitmap& picture = *io->GetCVBitmap();
    picture.SetPalette(3, TRGB{1, 2, 3});
    picture.Fill(3);
    io->AdjustDPI();
    ASSERT_EQ(Picture(*io), (Sizes{2, 4, 100, 100}));
    EXPECT_EQ(picture.GetPixelFormat(), cv8p);
    EXPECT_EQ(picture.GetPixels(1, 3).r, 3);
    EXPECT_EQ(picture.GetPixels(1, 3).b, 1);
}

TEST(CVAdjustDPI, ReturnsANewPictureOrNothing)
{
    TIOParamsVals params(nullptr);
    TCVBitmap picture(100, 50, cv24RGB);
    params.Width = 100;
    params.Height = 50;
    params.StoreDpi(150, 150);
    EXPECT_EQ(CVAdjustDPI(picture, params, false), nullptr);
    params.StoreDpi(0, 150);
    EXPECT_EQ(CVAdjustDPI(picture, params, false), nullptr);
    TCVBitmap empty;
    params.StoreDpi(200, 100);
    EXPECT_EQ(CVAdjustDPI(empty, params, false), nullptr);
    EXPECT_EQ(ParamSizes(params), (Sizes{100, 50, 200, 100}));

    picture.Fill(40); // a colour: red 40
    picture.SetAlpha(99, 49, 5);
    const std::unique_ptr<TCVBitmap> adjusted = CVAdjustDPI(picture, params, false);
    ASSERT_NE(adjusted, nullptr);
    EXPECT_EQ(adjusted->GetWidth(), 100);
    EXPECT_EQ(adjusted->GetHeight(), 100);
    EXPECT_EQ(adjusted->GetPixels_cv24RGB(50, 99).r, 40);
    EXPECT_EQ(ParamSizes(params), (Sizes{100, 100, 200, 200}));
    // Through the setter: the EXIF resolution follows.
    EXPECT_EQ(params.GetEXIF_YResolution(), 200.0);
    // The caller's picture is left as it was, and the new one carries its transparency.
    EXPECT_EQ(picture.GetHeight(), 50);
    ASSERT_TRUE(adjusted->GetHasAlphaChannel());
    EXPECT_EQ(adjusted->GetAlpha(99, 99), 5);
    EXPECT_EQ(adjusted->GetAlpha(99, 97), 255);
}

TEST(CVAdjustDPI, FilteredResultIsTwentyFourBits)
{
    TIOParamsVals params(nullptr);
    TCVBitmap picture(10, 20, cv8g);
    picture.Fill(200);
    params.Width = 10;
    params.Height = 20;
    params.StoreDpi(300, 150);
    const std::unique_ptr<TCVBitmap> adjusted = CVAdjustDPI(picture, params, true);
    ASSERT_NE(adjusted, nullptr);
    EXPECT_EQ(adjusted->GetPixelFormat(), cv24RGB);
    EXPECT_EQ(adjusted->GetWidth(), 5);
    EXPECT_EQ(adjusted->GetHeight(), 20);
    EXPECT_EQ(adjusted->GetPixels_cv24RGB(2, 10).r, 200);
    EXPECT_EQ(ParamSizes(params), (Sizes{5, 20, 150, 150}));
}

// --- The I/O unit's colour start-up -----------------------------------------------------------------------------

void ReplacementConverter(const void*, TCVColorSpace, void*, TCVColorSpace, int32_t, const TCVColourProfiles&) {}

TEST(IOUnitColour, StartUpInstallsTheDefaultConverterAndTheProfileSwitch)
{
    CVConvertColorFunction = &ReplacementConverter;
    cvgUseCMYKProfile = false;
    CVFinalizeCorvane();
    CVInitializeCorvane();
    EXPECT_EQ(CVConvertColorFunction, &CVDefaultConvertColorFunction);
    EXPECT_TRUE(cvgUseCMYKProfile);
    // The CMYK conversions then run through the built-in profile.
    EXPECT_TRUE(CVPrepareCMYKProfile());
}

} // namespace
