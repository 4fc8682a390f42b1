// The resampling dispatcher: routing by filter and format, destinations of formats without a path, the grey of
// transparent pixels, alpha channels, 1-bit pictures, and resampling in place.
#include "processing/resample.h"

#include <vector>

#include <gtest/gtest.h>

#include "processing/resample_area.h"
#include "processing/resample_linear.h"
#include "processing/stretch.h"
#include "resample_test_support.h"

namespace {

using qm::test::FillBytes;
using qm::test::PixelBytes;
using qm::test::RandomPicture;

// Exercises the resampling entry points on seeded pictures, mostly by running the same job twice:
// once through the dispatcher and once through the routine it should choose, then comparing pixel
// bytes. _CVResampleCVBitmap fills a destination allocated by the caller, while
// _CVResampleCVBitmap2 replaces the picture it is given. HasResamplePath tells which format and
// filter pairs have a routine, and the tests of missing paths use it to pick their cases.
// Destinations are prefilled with a nonzero byte where clearing or leaving alone is the point.
constexpr TCVPixelFormat kFormats[] = {cv1g, cv8p, cv8g, cv16g, cv24RGB, cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB};

// Walks the enumeration by value from rfNone to rfProjectWB, so it relies on the values being
// contiguous; a filter added after rfProjectWB would not be covered until the bound moves.
std::vector<TResampleFilter> AllFilters()
{
    std::vector<TResampleFilter> filters;
    for (int32_t f = rfNone; f <= rfProjectWB; ++f)
        filters.push_back(static_cast<TResampleFilter>(f));
    return filters;
}

// Compares the whole row length, padding included, which PixelBytes leaves out. Clearing only the
// pixels of a row would therefore fail here.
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
            // rfNone works for all the listed formats, and cv1g, cv8g and cv24RGB take all
            // filters. The 16-bit-per-channel formats add only bilinear and bicubic, so cv48RGB
            // with rfLanczos3 expects false.
            bool expected = filter == rfNone || format == cv1g || format == cv8g || format == cv24RGB;
            if (format == cv16g || format == cv48RGB)
                expected = expected || filter == rfBilinear || filter == rfBicubic;
            EXPECT_EQ(qm::HasResamplePath(format, filter), expected) << int{format} << " filter " << int{filter};
        }
}

TEST(ResampleDispatcher, DestinationWithoutAPathIsClearedNotLeftAsAllocated)
{
    for (const TCVPixelFormat format : kFormats)
        for (const TResampleFilter filter : AllFilters()) {
            // Pairs with a path are skipped, as their output is real pixels. cv16g, for example,
            // is skipped under rfBicubic but tested under rfTriangle.
            if (qm::HasResamplePath(format, filter))
                continue;
            auto source = RandomPicture(6, 5, format, 1);
            TCVBitmap dest(9, 4, format);
            FillBytes(dest, 0xAB);
            _CVResampleCVBitmap(*source, dest, filter);
            EXPECT_TRUE(AllBytesAre(dest, 0)) << int{format} << " filter " << int{filter};
        }
}

TEST(ResampleDispatcher, SinglePixelUnderAKernelFilterIsClearedToo)
{
    // cv24RGB has a path for rfLanczos3, so it is the 1 x 1 size that rules the kernel out here. A
    // check of format and filter alone would not predict the cleared result.
    auto source = RandomPicture(1, 1, cv24RGB, 1);
    TCVBitmap dest(5, 3, cv24RGB);
    FillBytes(dest, 0xAB);
    _CVResampleCVBitmap(*source, dest, rfLanczos3);
    EXPECT_TRUE(AllBytesAre(dest, 0));
    // The paths that handle a single pixel write it.
    TCVBitmap stretched(5, 3, cv24RGB);
    _CVResampleCVBitmap(*source, stretched, rfNone);
    const std::vector<uint8_t> pixel = PixelBytes(*source);
    // Row 1 is read in steps of 3 bytes, and all five pixels must equal the single source pixel.
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(std::vector<uint8_t>(stretched.GetScanLine(1) + 3 * x, stretched.GetScanLine(1) + 3 * x + 3), pixel);
}

TEST(ResampleDispatcher, RoutesEachFilterToItsPath)
{
    auto source = RandomPicture(11, 7, cv24RGB, 3);
    // Both destinations have the same size and format, so any difference comes from the routine
    // chosen. Going from 11 x 7 to 5 x 9 shrinks the width and enlarges the height in one run.
    auto expect = [&](TResampleFilter filter, auto path) {
        TCVBitmap viaDispatcher(5, 9, cv24RGB);
        _CVResampleCVBitmap(*source, viaDispatcher, filter);
        TCVBitmap direct(5, 9, cv24RGB);
        path(direct);
        EXPECT_EQ(PixelBytes(viaDispatcher), PixelBytes(direct)) << "filter " << int{filter};
        EXPECT_EQ(viaDispatcher.GetPixelFormat(), direct.GetPixelFormat());
    };
    expect(rfNone, [&](TCVBitmap& d) { _CVBmpStretchEx(*source, d); });
    // The last argument tells the two filters of this shared routine apart: 0 for bilinear, 1 for
    // bicubic. The projection routine's flag does the same for BW and WB below.
    expect(rfBilinear, [&](TCVBitmap& d) { _CVQResampleBytes(*source, d, 0); });
    expect(rfBicubic, [&](TCVBitmap& d) { _CVQResampleBytes(*source, d, 1); });
    expect(rfFastLinear, [&](TCVBitmap& d) { _ResampleLinearEx(*source, d); });
    expect(rfProjectBW, [&](TCVBitmap& d) { _ResampleProject24Bit(*source, d, false); });
    expect(rfProjectWB, [&](TCVBitmap& d) { _ResampleProject24Bit(*source, d, true); });

    auto words = RandomPicture(6, 6, cv48RGB, 4);
    TCVBitmap wordDest(3, 8, cv48RGB);
    _ResampleEx(*words, wordDest, rfBicubic);
    TCVBitmap wordDirect(3, 8, cv48RGB);
    _CVQResampleWords(*words, wordDirect, 1);
    EXPECT_EQ(PixelBytes(wordDest), PixelBytes(wordDirect));

    // _ResampleEx itself writes nothing where there is no path.
    TCVBitmap untouched(3, 8, cv48RGB);
    // The nonzero fill would reveal both a write and a clear. Clearing is thus left to
    // _CVResampleCVBitmap, and a direct caller of _ResampleEx keeps the old contents.
    FillBytes(untouched, 0x11);
    _ResampleEx(*words, untouched, rfLanczos3);
    EXPECT_TRUE(AllBytesAre(untouched, 0x11));
}

TEST(ResampleDispatcher, OneBitPicturesBecomeGreyExceptUnderProjectionAndStretch)
{
    auto source = RandomPicture(16, 8, cv1g, 5);
    for (const TResampleFilter filter : AllFilters()) {
        // The destination starts as cv1g for each filter, so a cv24RGB result means the call
        // itself changed its format.
        TCVBitmap dest(7, 5, cv1g);
        _CVResampleCVBitmap(*source, dest, filter);
        const bool staysBits = filter == rfNone || filter == rfProjectBW || filter == rfProjectWB;
        ASSERT_EQ(dest.GetPixelFormat(), staysBits ? cv1g : cv24RGB) << int{filter};
        // The pixel check below reads 24-bit pixels, which a picture still in cv1g does not have.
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
    // RandomPicture adds no alpha channel, so this request creates it.
    TCVBitmap* a = b->GetAlphaChannel();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            b->SetAlpha(x, y, x < 4 ? 0 : alpha);
    // The flag is cleared explicitly, so that the alpha test can look for the same value on the
    // destination.
    a->SetFull(false);
    return b;
}

TEST(ResampleDispatcher, TransparentPixelsTurnGreyInTheSourceFirst)
{
    auto source = HalfTransparent(200);
    // This pixel lies in the half with alpha 200. It must keep its colour, since only alpha 0
    // counts as transparent here.
    const TRGB kept = source->GetPixels_cv24RGB(6, 3);
    TCVBitmap dest(4, 3, cv24RGB);
    _CVResampleCVBitmap(*source, dest, rfTriangle);
    // The source is checked, not the destination: the call changes its input, so a caller that
    // needs the hidden colours must copy them first.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const TRGB c = source->GetPixels_cv24RGB(x, y);
            ASSERT_TRUE(c.r == 128 && c.g == 128 && c.b == 128) << x << "," << y;
        }
    const TRGB after = source->GetPixels_cv24RGB(6, 3);
    EXPECT_TRUE(after.r == kept.r && after.g == kept.g && after.b == kept.b);
    // The destination's left half is filtered from the grey, whatever the hidden colours were.
    EXPECT_EQ(dest.GetPixels_cv24RGB(0, 0).r, 128);
}

TEST(ResampleDispatcher, OnlyTwentyFourBitPicturesArePaintedUnderTransparentPixels)
{
    auto grey = RandomPicture(4, 2, cv8g, 3);
    // Alpha 0 everywhere makes each pixel a candidate for painting, so only the cv8g format can
    // hold it back.
    grey->GetAlphaChannel()->Fill(0);
    const std::vector<uint8_t> before = PixelBytes(*grey);
    _CVSetAlpha0Color(*grey, TRGB{1, 2, 3});
    EXPECT_EQ(PixelBytes(*grey), before);

    auto opaque = RandomPicture(4, 2, cv24RGB, 3); // no alpha channel: none is created
    _CVSetAlpha0Color(*opaque, TRGB{1, 2, 3});
    EXPECT_FALSE(opaque->GetHasAlphaChannel());
}

TEST(ResampleDispatcher, AlphaChannelFollowsWithTheSameFilterAndItsFullFlag)
{
    for (const TResampleFilter filter : {rfNone, rfMitchell, rfBicubic, rfFastLinear, rfProjectWB}) {
        auto source = HalfTransparent(255);
        TCVBitmap expected(5, 9, cv8g);
        // The expected alpha is made by treating the channel as a picture of its own; rfNone goes
        // to the stretch, the other filters to the 8-bit grey resampler.
        if (filter == rfNone)
            _CVBmpStretchEx(*source->GetAlphaChannel(), expected);
        else
            _Resamplecv8g(*source->GetAlphaChannel(), expected, filter);
        TCVBitmap dest(5, 9, cv24RGB);
        _CVResampleCVBitmap(*source, dest, filter);
        ASSERT_TRUE(dest.GetHasAlphaChannel());
        EXPECT_EQ(PixelBytes(*dest.GetAlphaChannel()), PixelBytes(expected)) << int{filter};
        // The flag is carried over from the source channel, where HalfTransparent set it to false.
        EXPECT_FALSE(dest.GetAlphaChannel()->GetFull());
    }
    // Alpha channels take the linear path under the area and projection filters.
    auto source = HalfTransparent(90);
    TCVBitmap viaLinear(5, 9, cv8g);
    _ResampleLinearAlpha(*source->GetAlphaChannel(), viaLinear);
    TCVBitmap viaFilter(5, 9, cv8g);
    _Resamplecv8g(*source->GetAlphaChannel(), viaFilter, rfProjectBW);
    EXPECT_EQ(PixelBytes(viaFilter), PixelBytes(viaLinear));
}

TEST(ResampleInPlace, ResizesAndResamples)
{
    auto picture = RandomPicture(10, 6, cv24RGB, 6);
    // The call overwrites its picture, so a twin from the same seed supplies the original pixels
    // for the two-picture run.
    auto copy = RandomPicture(10, 6, cv24RGB, 6);
    _CVResampleCVBitmap2(*picture, rfLanczos3, 7, 13);
    ASSERT_EQ(picture->GetWidth(), 7);
    ASSERT_EQ(picture->GetHeight(), 13);
    TCVBitmap expected(7, 13, cv24RGB);
    _CVResampleCVBitmap(*copy, expected, rfLanczos3);
    EXPECT_EQ(PixelBytes(*picture), PixelBytes(expected));
}

TEST(ResampleInPlace, PictureWithoutAPathOrSizeStaysAsItWas)
{
    // w and h are the starting size, newWidth and newHeight the requested one. The first three
    // cases lack a path, the fourth is a single pixel, and the last two ask for a zero width and a
    // negative height.
    struct Case { TCVPixelFormat format; TResampleFilter filter; int32_t w, h; int32_t newWidth, newHeight; };
    const Case cases[] = {
        {cv32f, rfLanczos3, 6, 4, 9, 9},  {cvCMYK, rfBilinear, 6, 4, 3, 2}, {cv16g, rfTriangle, 6, 4, 12, 8},
        {cv24RGB, rfMitchell, 1, 1, 4, 4}, // too small for a kernel
        {cv24RGB, rfTriangle, 6, 4, 0, 5}, {cv24RGB, rfTriangle, 6, 4, 5, -2},
    };
    for (const Case& c : cases) {
        auto picture = RandomPicture(c.w, c.h, c.format, 7);
        const std::vector<uint8_t> before = PixelBytes(*picture);
        _CVResampleCVBitmap2(*picture, c.filter, c.newWidth, c.newHeight);
        // Unlike the two-picture call, which clears its destination, the in-place call must keep
        // everything, because the picture is the only copy. The cv16g case asks for 12 x 8 but
        // stays 6 x 4 with the same 48 pixel bytes.
        EXPECT_EQ(picture->GetWidth(), c.w) << int{c.format};
        EXPECT_EQ(picture->GetHeight(), c.h);
        EXPECT_EQ(picture->GetPixelFormat(), c.format);
        EXPECT_EQ(PixelBytes(*picture), before);
    }
}

} // namespace
