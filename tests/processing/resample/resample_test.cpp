// The resampling dispatcher: routing by filter and format, destinations of formats without a path, the grey of
// transparent pixels, alpha channels, 1-bit pictures, and resampling in place.
#include "processing/resample/resample.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/pixel_format_names.h"
#include "processing/resample/resample_area.h"
#include "processing/resample/resample_linear.h"
#include "processing/resample/stretch.h"
#include "resample_test_support.h"

namespace {

using qm::test::FillBytes;
using qm::test::PixelBytes;
using qm::test::RandomPicture;

// The tests that loop over this list ask qm::HasResamplePath which pairs have a path, so a format
// added here is tested without further changes there. Only PathsByFormatAndFilter spells out the
// expected pairs.
constexpr TCVPixelFormat kFormats[] = {cv1g, cv8p, cv8g, cv16g, cv24RGB, cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB};

// Counting from rfNone to rfProjectWB needs these to be the first and last values with no gaps
// between. A filter added after rfProjectWB would not be covered until the bound is moved.
std::vector<TResampleFilter> AllFilters()
{
    std::vector<TResampleFilter> filters;
    for (int32_t f = rfNone; f <= rfProjectWB; ++f)
        filters.push_back(static_cast<TResampleFilter>(f));
    return filters;
}

// The check covers all the bytes counted by GetRowLen, not just single channels of pixels, so one
// stray write in a row is enough to fail it.
bool AllBytesAre(TCVBitmap& b, uint8_t value)
{
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int64_t i = 0; i < b.GetRowLen(); ++i)
            if (b.GetScanLine(y)[i] != value)
                return false;
    return true;
}

TEST(ResampleDispatcher, PathsByFormatAndFilter)
{
    for (const TCVPixelFormat format : kFormats)
        for (const TResampleFilter filter : AllFilters()) {
            // rfNone works for every format, and the 1-bit, 8-bit grey and 24-bit formats have a
            // path for every filter.
            bool expected = filter == rfNone || format == cv1g || format == cv8g || format == cv24RGB;
            // The two 16-bit formats add only rfBilinear and rfBicubic, so cv48RGB with
            // rfLanczos3, for one, has no path and must be converted first.
            if (format == cv16g || format == cv48RGB)
                expected = expected || filter == rfBilinear || filter == rfBicubic;
            EXPECT_EQ(qm::HasResamplePath(format, filter), expected) << int{format} << " filter " << int{filter};
        }
}

// A picture of one colour in Format (made in cv24RGB and converted).
std::unique_ptr<TCVBitmap> Uniform(int32_t width, int32_t height, TCVPixelFormat format, TRGB colour)
{
    auto b = std::make_unique<TCVBitmap>(width, height, cv24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b->SetPixels_cv24RGB(x, y, colour);
    // A failed conversion is reported but does not stop the test, so the picture returned may then
    // still be cv24RGB.
    EXPECT_TRUE(b->ConvertToPixelFormat(format)) << int{format};
    return b;
}

// A cv24RGB copy, whose pixels read the same way whatever the picture's own format.
std::unique_ptr<TCVBitmap> ColourCopy(TCVBitmap& b)
{
    // The conversion is done on a copy, so the picture under test keeps its format and its bytes.
    auto copy = std::make_unique<TCVBitmap>();
    copy->Assign(&b);
    EXPECT_TRUE(copy->ConvertToPixelFormat(cv24RGB)) << int{b.GetPixelFormat()};
    return copy;
}

// Each channel is compared by itself, and all three must be within the tolerance. A tolerance of 0
// asks for equal colours.
bool Near(const TRGB& a, const TRGB& b, int32_t tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A format without a path for the filter goes through one that has: the destination is written, with the
// picture's colour all over for a picture of one colour (conversions of some formats round by a step or two,
// CIE Lab's by a few more).
// The projection filters draw in black and white where the copy is a colour one.
TEST(ResampleDispatcher, FormatsWithoutAPathAreResampledThroughAnother)
{
    const TRGB colour{40, 150, 220};
    for (const TCVPixelFormat format : kFormats)
        for (const TResampleFilter filter : AllFilters()) {
            // Pairs with a path of their own are skipped; only the way through a converted copy is
            // tested here.
            if (qm::HasResamplePath(format, filter))
                continue;
            auto source = Uniform(6, 5, format, colour);
            // The expected colour is read back from the converted source, so what the first
            // conversion rounds away is not counted against the resample.
            const TRGB expected = ColourCopy(*source)->GetPixels(0, 0);
            TCVBitmap written(9, 4, format);
            // The fill leaves a known pattern in the destination, so pixels that the call does not
            // write keep a colour far from the expected one.
            FillBytes(written, 0xAB);
            _CVResampleCVBitmap(*source, written, filter);
            // The detour must not show in the result: the destination keeps the format that the
            // caller gave it.
            ASSERT_EQ(written.GetPixelFormat(), format);
            const auto copy = ColourCopy(written);
            TCVBitmap& dest = *copy;
            const bool projection = filter == rfProjectBW || filter == rfProjectWB;
            const int32_t tolerance = format == cvCIELab ? 8 : 2;
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 9; ++x) {
                    const TRGB p = dest.GetPixels(x, y);
                    const bool blackOrWhite =
                        Near(p, TRGB{0, 0, 0}, tolerance) || Near(p, TRGB{255, 255, 255}, tolerance);
                    // Black or white counts as right only under a projection filter. Under any
                    // other filter it would be a wrong colour.
                    ASSERT_TRUE(Near(p, expected, tolerance) || (projection && blackOrWhite))
                        << int{format} << " filter " << int{filter} << " pixel " << x << ", " << y << ": " << int{p.r}
                        << "," << int{p.g} << "," << int{p.b} << " for " << int{expected.r} << "," << int{expected.g}
                        << "," << int{expected.b};
                }
        }
}

// The filter itself runs on the converted copy: a 32-bit picture comes out as its 24-bit twin does.
TEST(ResampleDispatcher, AFormatWithoutAPathGetsTheFiltersOwnResult)
{
    auto colour = RandomPicture(11, 7, cv24RGB, 9);
    // The 32-bit picture is made from the 24-bit one, so both hold the same colours and any
    // difference in the results comes from the route taken.
    TCVBitmap wide;
    wide.Assign(colour.get());
    ASSERT_TRUE(wide.ConvertToPixelFormat(cv32RGB));
    TCVBitmap viaCopy(5, 9, cv32RGB);
    _CVResampleCVBitmap(wide, viaCopy, rfLanczos3);
    TCVBitmap direct(5, 9, cv24RGB);
    _CVResampleCVBitmap(*colour, direct, rfLanczos3);
    // The comparison is byte for byte, so the 32-bit result is first brought back to 24 bits. This
    // works only as long as that conversion loses no colour values.
    ASSERT_TRUE(viaCopy.ConvertToPixelFormat(cv24RGB));
    EXPECT_EQ(PixelBytes(viaCopy), PixelBytes(direct));
}

// A single pixel under a kernel filter fills the destination, its alpha too.
TEST(ResampleDispatcher, SinglePixelUnderAKernelFilterFillsTheDestination)
{
    for (const TCVPixelFormat format : {cv24RGB, cv8g, cv1g, cv48RGB}) {
        // White is a colour that the 1-bit format can hold too, so one exact comparison serves all
        // four formats.
        auto source = Uniform(1, 1, format, TRGB{255, 255, 255});
        // The 24-bit case gets three different channel values, which would reveal channels that
        // are swapped or copied from one another.
        if (format == cv24RGB)
            source->SetPixels_cv24RGB(0, 0, TRGB{10, 20, 30});
        const TRGB expected = source->GetPixels(0, 0);
        TCVBitmap dest(5, 3, format);
        FillBytes(dest, 0xAB);
        _CVResampleCVBitmap(*source, dest, rfLanczos3);
        // GetPixels reads a pixel whatever the format, which matters for cv1g, where the
        // dispatcher turns the destination into cv24RGB under a kernel filter.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                ASSERT_TRUE(Near(dest.GetPixels(x, y), expected, 0)) << int{format} << " pixel " << x << ", " << y;
    }
    auto withAlpha = Uniform(1, 1, cv24RGB, TRGB{1, 2, 3});
    withAlpha->GetAlphaChannel()->GetScanLine(0)[0] = 77;
    TCVBitmap dest(4, 2, cv24RGB);
    // The call is made for its effect, so the destination already has an alpha channel when the
    // resample starts. All of it must take the single value 77.
    dest.GetAlphaChannel();
    _CVResampleCVBitmap(*withAlpha, dest, rfMitchell);
    EXPECT_TRUE(AllBytesAre(*dest.GetAlphaChannel(), 77));
}

TEST(ResampleDispatcher, RoutesEachFilterToItsPath)
{
    auto source = RandomPicture(11, 7, cv24RGB, 3);
    // The helper runs the dispatcher and the named path on the same source into separate
    // destinations. The formats are compared as well, because projection changes a cv24RGB
    // destination to cv1g. Going from 11 x 7 to 5 x 9 shrinks one axis and grows the other.
    auto expect = [&](TResampleFilter filter, auto path) {
        TCVBitmap viaDispatcher(5, 9, cv24RGB);
        _CVResampleCVBitmap(*source, viaDispatcher, filter);
        TCVBitmap direct(5, 9, cv24RGB);
        path(direct);
        EXPECT_EQ(PixelBytes(viaDispatcher), PixelBytes(direct)) << "filter " << int{filter};
        EXPECT_EQ(viaDispatcher.GetPixelFormat(), direct.GetPixelFormat());
    };
    expect(rfNone, [&](TCVBitmap& d) { _CVBmpStretchEx(*source, d); });
    // rfBilinear and rfBicubic share one routine and differ only in its last argument, 0 and 1, so
    // a mix-up of the two would show here.
    expect(rfBilinear, [&](TCVBitmap& d) { _CVQResampleBytes(*source, d, 0); });
    expect(rfBicubic, [&](TCVBitmap& d) { _CVQResampleBytes(*source, d, 1); });
    expect(rfFastLinear, [&](TCVBitmap& d) { _ResampleLinearEx(*source, d); });
    expect(rfProjectBW, [&](TCVBitmap& d) { _ResampleProject24Bit(*source, d, false); });
    expect(rfProjectWB, [&](TCVBitmap& d) { _ResampleProject24Bit(*source, d, true); });

    auto words = RandomPicture(6, 6, cv48RGB, 4);
    TCVBitmap wordDest(3, 8, cv48RGB);
    // _ResampleEx is called directly here, and 16-bit channels must go to the word version of the
    // same routine, again with 1 for bicubic.
    _ResampleEx(*words, wordDest, rfBicubic);
    TCVBitmap wordDirect(3, 8, cv48RGB);
    _CVQResampleWords(*words, wordDirect, 1);
    EXPECT_EQ(PixelBytes(wordDest), PixelBytes(wordDirect));

    // _ResampleEx itself writes nothing where there is no path.
    TCVBitmap untouched(3, 8, cv48RGB);
    FillBytes(untouched, 0x11);
    // This is the difference from _CVResampleCVBitmap, which goes through a converted copy for the
    // same format and filter and does write the destination.
    _ResampleEx(*words, untouched, rfLanczos3);
    EXPECT_TRUE(AllBytesAre(untouched, 0x11));
}

TEST(ResampleDispatcher, OneBitPicturesBecomeGreyExceptUnderProjectionAndStretch)
{
    auto source = RandomPicture(16, 8, cv1g, 5);
    for (const TResampleFilter filter : AllFilters()) {
        TCVBitmap dest(7, 5, cv1g);
        _CVResampleCVBitmap(*source, dest, filter);
        const bool staysBits = filter == rfNone || filter == rfProjectBW || filter == rfProjectWB;
        // The destination is handed over as cv1g each time, so a cv24RGB result means that the
        // call itself changed its format.
        ASSERT_EQ(dest.GetPixelFormat(), staysBits ? cv1g : cv24RGB) << int{filter};
        // Results that stay 1-bit have no channels to compare.
        if (staysBits)
            continue;
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x) {
                const TRGB c = dest.GetPixels_cv24RGB(x, y);
                ASSERT_TRUE(c.r == c.g && c.g == c.b) << "grey at " << x << "," << y << " filter " << int{filter};
            }
    }
}

// A 24-bit picture whose alpha channel is 0 at the left half and Alpha elsewhere.
std::unique_ptr<TCVBitmap> HalfTransparent(uint8_t alpha)
{
    auto b = RandomPicture(8, 6, cv24RGB, 9);
    TCVBitmap* a = b->GetAlphaChannel();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            b->SetAlpha(x, y, x < 4 ? 0 : alpha);
    // The flag is cleared by hand so that a test can tell whether it was carried over to the
    // destination's channel.
    a->SetFull(false);
    return b;
}

TEST(ResampleDispatcher, TransparentPixelsTurnGreyInTheSourceFirst)
{
    auto source = HalfTransparent(200);
    // The colour is taken before the call, because the dispatcher writes into the source: pixels
    // with alpha 0 are painted there before the filter runs.
    const TRGB kept = source->GetPixels_cv24RGB(6, 3);
    TCVBitmap dest(4, 3, cv24RGB);
    _CVResampleCVBitmap(*source, dest, rfTriangle);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const TRGB c = source->GetPixels_cv24RGB(x, y);
            ASSERT_TRUE(c.r == 128 && c.g == 128 && c.b == 128) << x << "," << y;
        }
    const TRGB after = source->GetPixels_cv24RGB(6, 3);
    // Pixel 6, 3 has alpha 200, and only alpha 0 leads to painting, so a partly transparent pixel
    // keeps its colour.
    EXPECT_TRUE(after.r == kept.r && after.g == kept.g && after.b == kept.b);
    // The destination's left half is filtered from the grey, whatever the hidden colours were.
    EXPECT_EQ(dest.GetPixels_cv24RGB(0, 0).r, 128);
}

TEST(ResampleDispatcher, OnlyTwentyFourBitPicturesArePaintedUnderTransparentPixels)
{
    auto grey = RandomPicture(4, 2, cv8g, 3);
    // Every pixel is transparent here, so unchanged bytes show that the format alone decides.
    grey->GetAlphaChannel()->Fill(0);
    const std::vector<uint8_t> before = PixelBytes(*grey);
    _CVSetAlpha0Color(*grey, TRGB{1, 2, 3});
    EXPECT_EQ(PixelBytes(*grey), before);

    auto opaque = RandomPicture(4, 2, cv24RGB, 3); // no alpha channel: none is created
    _CVSetAlpha0Color(*opaque, TRGB{1, 2, 3});
    // Just looking for transparent pixels must not give the picture an alpha channel that it did
    // not have.
    EXPECT_FALSE(opaque->GetHasAlphaChannel());
}

TEST(ResampleDispatcher, AlphaChannelFollowsWithTheSameFilterAndItsFullFlag)
{
    // The list takes filters from the different routes: stretching, a kernel, bicubic, linear and
    // projection.
    for (const TResampleFilter filter : {rfNone, rfMitchell, rfBicubic, rfFastLinear, rfProjectWB}) {
        auto source = HalfTransparent(255);
        // The expected channel is made before the dispatcher runs, straight from the source's
        // alpha channel. The stretch has its own call because rfNone is compared with
        // _CVBmpStretchEx and not with _Resamplecv8g.
        TCVBitmap expected(5, 9, cv8g);
        if (filter == rfNone)
            _CVBmpStretchEx(*source->GetAlphaChannel(), expected);
        else
            _Resamplecv8g(*source->GetAlphaChannel(), expected, filter);
        TCVBitmap dest(5, 9, cv24RGB);
        _CVResampleCVBitmap(*source, dest, filter);
        // The destination was made without an alpha channel, so the call has to add one when the
        // source has it.
        ASSERT_TRUE(dest.GetHasAlphaChannel());
        EXPECT_EQ(PixelBytes(*dest.GetAlphaChannel()), PixelBytes(expected)) << int{filter};
        EXPECT_FALSE(dest.GetAlphaChannel()->GetFull());
    }
    // Alpha channels take the linear path under the area and projection filters.
    auto source = HalfTransparent(90);
    TCVBitmap viaLinear(5, 9, cv8g);
    _ResampleLinearAlpha(*source->GetAlphaChannel(), viaLinear);
    TCVBitmap viaFilter(5, 9, cv8g);
    _Resamplecv8g(*source->GetAlphaChannel(), viaFilter, rfProjectBW);
    // The levels of the channel survive this way. With alpha 0 and 90, a projection to black and
    // white would not keep the 90.
    EXPECT_EQ(PixelBytes(viaFilter), PixelBytes(viaLinear));
}

TEST(ResampleInPlace, ResizesAndResamples)
{
    auto picture = RandomPicture(10, 6, cv24RGB, 6);
    // The in-place call overwrites its source, so a second picture from the same seed supplies the
    // expected result.
    auto copy = RandomPicture(10, 6, cv24RGB, 6);
    // The filter comes before the width and height in this function, unlike in the component's
    // Resample.
    _CVResampleCVBitmap2(*picture, rfLanczos3, 7, 13);
    ASSERT_EQ(picture->GetWidth(), 7);
    ASSERT_EQ(picture->GetHeight(), 13);
    TCVBitmap expected(7, 13, cv24RGB);
    _CVResampleCVBitmap(*copy, expected, rfLanczos3);
    EXPECT_EQ(PixelBytes(*picture), PixelBytes(expected));
}

TEST(ResampleInPlace, EveryPictureTakesTheNewSize)
{
    struct Case
    {
        TCVPixelFormat format;
        TResampleFilter filter;
        int32_t w, h;
        int32_t newWidth, newHeight;
    };
    const Case cases[] = {
        {cv32f, rfLanczos3, 6, 4, 9, 9},
        {cvCMYK, rfBilinear, 6, 4, 3, 2},
        {cv16g, rfTriangle, 6, 4, 12, 8},
        {cv24RGB, rfMitchell, 1, 1, 12, 1}, // too small for a kernel: the pixel repeated
    };
    for (const Case& c : cases) {
        auto picture = RandomPicture(c.w, c.h, c.format, 7);
        TCVBitmap expected(c.newWidth, c.newHeight, c.format);
        // The order matters: the expected result must be taken from the picture before the next
        // call replaces its contents.
        _CVResampleCVBitmap(*picture, expected, c.filter);
        _CVResampleCVBitmap2(*picture, c.filter, c.newWidth, c.newHeight);
        EXPECT_EQ(picture->GetWidth(), c.newWidth) << int{c.format};
        EXPECT_EQ(picture->GetHeight(), c.newHeight);
        // The first three cases have no path of their own, so this also shows that the picture
        // returns to its format after the conversion.
        EXPECT_EQ(picture->GetPixelFormat(), c.format);
        EXPECT_EQ(PixelBytes(*picture), PixelBytes(expected)) << int{c.format};
    }
}

TEST(ResampleInPlace, ASizeBelowOnePixelLeavesThePicture)
{
    struct Case
    {
        TCVPixelFormat format;
        TResampleFilter filter;
        int32_t w, h;
        int32_t newWidth, newHeight;
    };
    // One bad side is enough to refuse the call, as 0 x 5 and 5 x -2 show. A 0 does not stand for
    // the picture's own size here, as it does in the component's Resample.
    const Case cases[] = {{cv24RGB, rfTriangle, 6, 4, 0, 5}, {cv24RGB, rfTriangle, 6, 4, 5, -2}};
    for (const Case& c : cases) {
        auto picture = RandomPicture(c.w, c.h, c.format, 7);
        const std::vector<uint8_t> before = PixelBytes(*picture);
        _CVResampleCVBitmap2(*picture, c.filter, c.newWidth, c.newHeight);
        EXPECT_EQ(picture->GetWidth(), c.w) << int{c.format};
        EXPECT_EQ(picture->GetHeight(), c.h);
        EXPECT_EQ(picture->GetPixelFormat(), c.format);
        // Equal size and format alone would not be enough, since a call that cleared the pixels
        // before giving up would pass those checks.
        EXPECT_EQ(PixelBytes(*picture), before);
    }
}

} // namespace
