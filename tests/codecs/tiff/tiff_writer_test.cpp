// The TIFF writer: every writable pixel format in every lossless compression read back by our reader byte for
// byte, the tags each case is written with, the normalised parameters, insertion into a chain, the rational
// conversion and PackBits.
#include "codecs/common/tiff_tags.h"
#include "codecs/compression/ccitt_tables.h"
#include "codecs/compression/packbits.h"
#include "codecs/compression/tiff_lzw.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_entries.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/bitmap/mask.h"
#include "support/limited_stream.h"
#include "tests/codecs/pnm/pnm_test_support.h"
#include "tiff_writer_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace qm::test {
namespace {

// One case of the round trip: Format is the picture's own pixel format, while Samples and Bits are
// what the call asks for. The two have to agree, because the same format must come back.
struct TRoundTrip
{
    TCVPixelFormat Format;
    TIOTIFFCompression Compression;
    int32_t Samples;
    int32_t Bits;
};

// Both enumerations are printed as their numbers, so a failing case reads like 3/1/1x8: format,
// compression, then samples by bits.
std::string Name(const TRoundTrip& c)
{
    return std::to_string(c.Format) + "/" + std::to_string(c.Compression) + "/" + std::to_string(c.Samples) + "x" +
           std::to_string(c.Bits);
}

// Builds 5 compressions times 7 formats plus 4 fax codes, 39 cases. Samples and bits are spelled
// out for each format because the writer takes its layout from the parameters: a cv24RGB picture
// asked for one sample would be written as a palette page and not read back in its own format.
std::vector<TRoundTrip> LosslessCases()
{
    std::vector<TRoundTrip> cases;
    const TIOTIFFCompression lossless[] = {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_PACKBITS, ioTIFF_ZIP,
                                           ioTIFF_DEFLATE};
    for (TIOTIFFCompression c : lossless) {
        cases.push_back({cv1g, c, 1, 1});
        cases.push_back({cv8p, c, 1, 8});
        cases.push_back({cv8g, c, 1, 8});
        cases.push_back({cv16g, c, 1, 16});
        cases.push_back({cv24RGB, c, 3, 8});
        cases.push_back({cvCMYK, c, 4, 8});
        cases.push_back({cv48RGB, c, 3, 16});
    }
    // The fax codes are paired with cv1g alone. A colour picture asked for fax at 3 samples is
    // written uncompressed, so it would pass here without touching the fax coder.
    for (TIOTIFFCompression c : {ioTIFF_CCITT1D, ioTIFF_G3FAX1D, ioTIFF_G3FAX2D, ioTIFF_G4FAX})
        cases.push_back({cv1g, c, 1, 1});
    return cases;
}

TEST(TiffWriter, EveryFormatAndLosslessCompressionReadsBackByteForByte)
{
    for (const TRoundTrip& c : LosslessCases()) {
        SCOPED_TRACE(Name(c));
        // A width of 37 is no multiple of 8: a 1-bit row fills four bytes and 5 bits of a fifth,
        // so the handling of a partly used last byte is covered too.
        auto source = MakeTestPicture(c.Format, 37, 23, 5);
        TCodecCall call;
        call.Params.TIFF_Compression = c.Compression;
        call.Params.SamplesPerPixel = c.Samples;
        call.Params.BitsPerSample = c.Bits;
        const TBytes file = WriteTiff(*source, call);
        // Stops the case here if the writer gave up, so that a write failure is not reported as a
        // reading one.
        ASSERT_FALSE(call.Aborting.load());
        auto back = ReadTiffNative(file);
        ASSERT_FALSE(back->Call.Aborting.load());
        ASSERT_EQ(back->Bitmap.GetPixelFormat(), c.Format);
        ExpectSamePixels(*source, back->Bitmap);
        // Equal indices say nothing about equal colours, so for palette pictures all 256 entries
        // are compared as well, including those that no pixel uses.
        if (c.Format == cv8p) {
            for (int32_t i = 0; i < 256; ++i) {
                const TRGB a = back->Bitmap.GetPalette(i), e = source->GetPalette(i);
                ASSERT_TRUE(a.r == e.r && a.g == e.g && a.b == e.b) << "palette entry " << i;
            }
        }
    }
}

// Writes the same RGB picture with no alpha channel, with one pixel at alpha 100, and with a
// channel that is 255 throughout. The last must give the same tags as no channel at all: three
// samples, no ExtraSamples, rows differenced. With real alpha the page has four samples and no
// predictor tag.
TEST(TiffWriter, LzwRgbRowsAreDifferencedAndAlphaDecidesTheSamples)
{
    struct TCase
    {
        const char* What;
        int32_t Alpha; // -1: no alpha channel
        // Expected tag values; -1 stands for a tag that must be absent, which is what Value gives
        // for it.
        int64_t Predictor, Samples, ExtraSamples;
    };
    const TCase cases[] = {
        {"no alpha", -1, 2, 3, -1},
        {"alpha with holes", 100, -1, 4, 2},
        {"alpha entirely 255", 255, -1, 3, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto source = MakeTestPicture(cv24RGB, 20, 10, 7);
        if (c.Alpha >= 0) {
            // Called for its effect, not its result: it makes the picture have an alpha channel.
            // The test counts on the other pixels being 255, as the check of pixel (0, 0) below
            // shows.
            source->GetAlphaChannel();
            source->SetAlpha(3, 4, static_cast<uint8_t>(c.Alpha));
        }
        TCodecCall call;
        call.Params.TIFF_Compression = ioTIFF_LZW;
        const TBytes file = WriteTiff(*source, call);
        TPageTags tags(file);
        EXPECT_EQ(tags.Value(259), 5);
        // A predictor of 2 means each sample is stored as its difference from the same sample of
        // the pixel to the left. The reader has to undo it, which the pixel comparison below
        // confirms.
        EXPECT_EQ(tags.Value(317), c.Predictor);
        EXPECT_EQ(tags.Value(277), c.Samples);
        EXPECT_EQ(tags.Value(338), c.ExtraSamples);
        EXPECT_EQ(tags.Count(258), static_cast<uint32_t>(c.Samples)) << "one BitsPerSample value per sample";
        auto back = ReadTiffNative(file);
        ASSERT_FALSE(back->Call.Aborting.load());
        ExpectSamePixels(*source, back->Bitmap);
        // Only an alpha value below 255 leaves something to read back; for the other two cases no
        // mask is demanded.
        if (c.Alpha >= 0 && c.Alpha < 255) {
            ASSERT_NE(back->Mask, nullptr);
            EXPECT_EQ(back->Mask->GetPixel(3, 4), c.Alpha);
            EXPECT_EQ(back->Mask->GetPixel(0, 0), 255);
        }
    }
}

// Checks the tags of a Group 4 page, then looks into the coded strip itself. The 64 by 40 picture
// has 8 bytes per row, 320 bytes in all, so it makes a single strip and the last bytes of that
// strip are the end of the whole image.
TEST(TiffWriter, FaxPagesCarryTheirTagsAndEndEachStripOnWholeBytes)
{
    auto source = MakeTestPicture(cv1g, 64, 40, 3);
    TCodecCall call;
    call.Params.TIFF_Compression = ioTIFF_G4FAX;
    call.Params.SamplesPerPixel = 1;
    call.Params.BitsPerSample = 1;
    const TBytes file = WriteTiff(*source, call);
    TPageTags tags(file);
    EXPECT_EQ(tags.Value(259), 4);
    // 0 says that zero bits are white, the usual sense for fax data; uncompressed bilevel and grey
    // pages are written with 1 instead.
    EXPECT_EQ(tags.Value(262), 0);
    EXPECT_EQ(tags.Value(266), 1);
    EXPECT_EQ(tags.Value(284), 1);
    EXPECT_EQ(tags.Value(327), 0);
    EXPECT_EQ(tags.Value(292), -1) << "T4Options belongs to Group 3 pages";
    EXPECT_EQ(tags.Value(293), 0);
    // A strip ends with the end of block: two ends of line (000000000001 twice), then padding to the byte.
    const std::vector<int64_t> offsets = tags.Values(273), counts = tags.Values(279);
    ASSERT_EQ(offsets.size(), 1u);
    // Offset plus byte count gives the position just past the strip, so the last coded byte is at
    // end - 1.
    const size_t end = static_cast<size_t>(offsets[0] + counts[0]);
    // Gathers the last four bytes with the earliest one highest, so that the bits stand in tail in
    // the order in which they were coded.
    uint32_t tail = 0;
    for (size_t i = end - 4; i < end; ++i)
        tail = tail << 8 | file[i];
    bool found = false;
    // The padding may be 0 to 7 bits, so each shift is tried. The mark has 24 bits and 24 + 7 =
    // 31, which is why four bytes are enough. With 3 bits of padding, for instance, tail >> 3 has
    // 0x001001 in its low 24 bits.
    for (int32_t pad = 0; pad < 8; ++pad)
        found = found || ((tail >> pad) & 0xFFFFFF) == 0x001001;
    EXPECT_TRUE(found) << std::hex << tail;
}

// Tag 292 belongs to the two Group 3 codes and tag 293 to Group 4, while plain CCITT 1D has
// neither. The value 1 for G3FAX2D is the bit that announces two-dimensional rows; a reader would
// decode them wrongly without it.
TEST(TiffWriter, FaxCodesCarryOnlyTheirOwnOptionsTag)
{
    const struct
    {
        TIOTIFFCompression Compression;
        int64_t T4Options, T6Options; // -1: no such tag
    } cases[] = {{ioTIFF_G3FAX1D, 0, -1}, {ioTIFF_G3FAX2D, 1, -1}, {ioTIFF_G4FAX, -1, 0}, {ioTIFF_CCITT1D, -1, -1}};
    for (const auto& c : cases) {
        auto source = MakeTestPicture(cv1g, 30, 6, 5);
        TCodecCall call;
        call.Params.TIFF_Compression = c.Compression;
        call.Params.SamplesPerPixel = 1;
        call.Params.BitsPerSample = 1;
        TPageTags tags(WriteTiff(*source, call));
        EXPECT_EQ(tags.Value(292), c.T4Options) << c.Compression;
        EXPECT_EQ(tags.Value(293), c.T6Options) << c.Compression;
    }
}

// ExtraSamples goes with every compression: deflate keeps the alpha channel like the others.
TEST(TiffWriter, EveryLosslessCompressionKeepsTheAlphaChannel)
{
    for (const TIOTIFFCompression compression :
         {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_DEFLATE}) {
        SCOPED_TRACE(compression);
        auto source = MakeTestPicture(cv24RGB, 20, 10, 7);
        source->GetAlphaChannel();
        source->SetAlpha(3, 4, 100);
        // Pixel (19, 9) is the last of the 20 by 10 picture, so a channel that is cut short or
        // shifted shows up there, and 0 covers the fully transparent end of the range.
        source->SetAlpha(19, 9, 0);
        TCodecCall call;
        call.Params.TIFF_Compression = compression;
        const TBytes file = WriteTiff(*source, call);
        TPageTags tags(file);
        // The call leaves the sample count at its default; it is the alpha channel that makes the
        // page four samples wide.
        EXPECT_EQ(tags.Value(277), 4);
        EXPECT_EQ(tags.Value(338), 2);
        auto back = ReadTiffNative(file);
        ASSERT_FALSE(back->Call.Aborting.load());
        ExpectSamePixels(*source, back->Bitmap);
        ASSERT_NE(back->Mask, nullptr);
        EXPECT_EQ(back->Mask->GetPixel(3, 4), 100);
        EXPECT_EQ(back->Mask->GetPixel(19, 9), 0);
        EXPECT_EQ(back->Mask->GetPixel(0, 0), 255);
    }
}

// JPEG data holds 8-bit samples: a bilevel, grey or palette page asked for JPEG is a grey JPEG page when the
// picture is grey and a colour one when it has colours; never 1-bit rows under three components, nor silently
// uncompressed.
TEST(TiffWriter, OneSamplePagesAskedForJpegAreJpegPagesOfTheirLook)
{
    // Black and white halves meeting at column 12. In 8 by 8 blocks that edge lies in the middle
    // block, columns 8 to 15, so the brightness at columns 2 and 21, which are compared below,
    // comes from flat blocks.
    auto bilevel = MakeTestPicture(cv1g, 24, 16, 2);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            bilevel->SetPixels_cv1g(x, y, x >= 12);
    // A ramp from 0 to 230 across the 24 columns, smooth enough for JPEG to keep closely and still
    // within a byte.
    auto grey = MakeTestPicture(cv8g, 24, 16, 2);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            grey->GetScanLine(y)[x] = static_cast<uint8_t>(x * 10);
    // Only the indices 10 and 200 are used. The expected three samples and photometric 6 depend on
    // the test palette holding real colours; a grey palette would make this a one-sample page.
    auto palette = MakeTestPicture(cv8p, 24, 16, 2);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            palette->GetScanLine(y)[x] = static_cast<uint8_t>(x < 12 ? 10 : 200);
    const struct
    {
        const char* What;
        TCVBitmap* Picture;
        int32_t Bits;
        // 1 with one sample is a grey page, 6 with three samples is YCbCr.
        int64_t Photometric, Samples;
    } cases[] = {
        {"bilevel", bilevel.get(), 1, 1, 1}, {"grey", grey.get(), 8, 1, 1}, {"palette", palette.get(), 8, 6, 3}};
    for (const auto& c : cases)
        for (const TIOTIFFCompression compression : {ioTIFF_JPEG, ioTIFF_OLDJPEG}) {
            SCOPED_TRACE(std::string(c.What) + (compression == ioTIFF_JPEG ? " JPEG" : " old-style JPEG"));
            TCodecCall call;
            call.Params.TIFF_Compression = compression;
            call.Params.SamplesPerPixel = 1;
            call.Params.BitsPerSample = c.Bits;
            const TBytes file = WriteTiff(*c.Picture, call);
            TPageTags tags(file);
            EXPECT_EQ(tags.Value(259), compression == ioTIFF_JPEG ? 7 : 6);
            EXPECT_EQ(tags.Value(262), c.Photometric);
            EXPECT_EQ(tags.Value(277), c.Samples);
            // The bits are compared as a whole list, so the bilevel picture, asked for at 1 bit,
            // must come out as a single 8 and the palette one as three of them.
            EXPECT_EQ(tags.Values(258), std::vector<int64_t>(static_cast<size_t>(c.Samples), 8));
            const auto read = ReadTiffNative(file);
            ASSERT_FALSE(read->Call.Aborting.load());
            ASSERT_EQ(read->Bitmap.GetWidth(), 24);
            // Far from the edges the colours stay within JPEG's loss.
            for (const int32_t x : {2, 21}) {
                // Both sides are taken as RGB colours through GetPixels, so pictures of different
                // pixel formats can be compared: the page read back is no longer bilevel or
                // palette.
                const TRGB want = c.Picture->GetPixels(x, 8), got = read->Bitmap.GetPixels(x, 8);
                EXPECT_NEAR(got.r, want.r, 12) << x;
                EXPECT_NEAR(got.g, want.g, 12) << x;
                EXPECT_NEAR(got.b, want.b, 12) << x;
            }
        }
}

// Offsets count from the file's own start: a page written behind other data is the same bytes as one written
// alone, reads back from there, and takes a page inserted from there.
TEST(TiffWriter, PagesWrittenBehindOtherDataCountTheirOffsetsFromTheirStart)
{
    auto first = MakeTestPicture(cv24RGB, 9, 5, 3);
    auto second = MakeTestPicture(cv8g, 7, 4, 4);
    TCodecCall alone;
    alone.Params.TIFF_Compression = ioTIFF_LZW;
    const TBytes single = WriteTiff(*first, alone);
    // The length is odd, so offsets rounded to even positions in the stream instead of in the file
    // would also make the bytes differ from those of the page written alone.
    const TBytes before(33, 0xC3);
    TMemoryStream stream;
    stream.Write(before.data(), static_cast<int32_t>(before.size()));
    TCodecCall call;
    call.Params.TIFF_Compression = ioTIFF_LZW;
    // The stream stands at byte 33 after the write above, and that position becomes the start of
    // the file. The result is the number of pages in it, here 1.
    ASSERT_EQ(TIFFWriteStream(&stream, false, first.get(), call.Params, call.Progress), 1);
    const TBytes written = StreamBytes(stream);
    EXPECT_EQ(TBytes(written.begin() + static_cast<std::ptrdiff_t>(before.size()), written.end()), single);
    TCodecCall insert;
    // Index 1 puts the new page behind the only existing one; the count returned below is
    // therefore 2.
    insert.Params.TIFF_ImageIndex = 1;
    insert.Params.SamplesPerPixel = 1;
    // The insertion finds the existing file at the stream's current position, so the stream must
    // go back to byte 33 and not to 0, where the foreign bytes lie.
    stream.SetPosition(static_cast<int64_t>(before.size()));
    ASSERT_EQ(TIFFWriteStream(&stream, true, second.get(), insert.Params, insert.Progress), 2);
    const TBytes both = StreamBytes(stream);
    const TBytes file(both.begin() + static_cast<std::ptrdiff_t>(before.size()), both.end());
    // The page returned by ReadTiffNative lives until the end of the full expression, so its
    // Bitmap is valid for the whole comparison.
    ExpectSamePixels(*first, ReadTiffNative(file, 0)->Bitmap);
    auto back = ReadTiffNative(file, 1);
    EXPECT_EQ(back->Pages, 2);
    ExpectSamePixels(*second, back->Bitmap);
}

// A bilevel picture saves to the same bytes whatever its rows hold past their pixels.
TEST(TiffWriter, BilevelRowsSaveTheSameWhateverTheirPadding)
{
    // Both pictures are made with the same arguments and so hold the same pixels; the loop makes
    // them differ only in the bits past pixel 29.
    auto dirty = MakeTestPicture(cv1g, 29, 6, 12);
    auto clean = MakeTestPicture(cv1g, 29, 6, 12);
    for (int32_t y = 0; y < 6; ++y) {
        // This also overwrites the 5 pixels held in byte 3. They are put back by the last line of
        // the loop, which has to come after clean's own byte 3 has been masked.
        std::memset(dirty->GetScanLine(y) + 3, 0xFF, static_cast<size_t>(dirty->GetRowLen() - 3));
        clean->GetScanLine(y)[3] &= 0xF8; // 29 pixels: 5 bits of the fourth byte
        std::memset(clean->GetScanLine(y) + 4, 0, static_cast<size_t>(clean->GetRowLen() - 4));
        dirty->GetScanLine(y)[3] = static_cast<uint8_t>(clean->GetScanLine(y)[3] | 0x07);
    }
    for (const TIOTIFFCompression compression : {ioTIFF_UNCOMPRESSED, ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_LZW}) {
        // Two separate calls, because the writer changes the parameters it is given; sharing one
        // would let the first page affect the second.
        TCodecCall a, b;
        for (TCodecCall* call : {&a, &b}) {
            call->Params.TIFF_Compression = compression;
            call->Params.SamplesPerPixel = 1;
            call->Params.BitsPerSample = 1;
        }
        EXPECT_EQ(WriteTiff(*dirty, a), WriteTiff(*clean, b)) << compression;
    }
}

// Checks the division into strips by the rows per strip and by the number of offsets. Half a
// megabyte is a target and not a ceiling: here a strip holds 200 times 3,000, which is 600,000
// bytes before compression.
TEST(TiffWriter, StripsHoldAboutHalfAMegabyteEach)
{
    // 600 rows of 3,000 bytes: 1,800,000 bytes make 3 strips of 200 rows, each strip coded on its own.
    auto source = MakeTestPicture(cv24RGB, 1000, 600, 1);
    for (const TIOTIFFCompression compression : {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_ZIP}) {
        TCodecCall call;
        call.Params.TIFF_Compression = compression;
        const TBytes file = WriteTiff(*source, call);
        TPageTags tags(file);
        EXPECT_EQ(tags.Value(278), 200) << compression;
        EXPECT_EQ(tags.Values(273).size(), 3u) << compression;
        // Reading all 600 rows back proves that each strip can be decoded by itself and that the
        // rows join up at 200 and 400.
        auto back = ReadTiffNative(file);
        ExpectSamePixels(*source, back->Bitmap);
    }
}

// After a write the caller's parameters tell what was written, not what was asked for. Each case
// gives the request, the parameters expected afterwards, and the tags expected in the file.
TEST(TiffWriter, NormalisationWritesBackWhatWasWritten)
{
    struct TCase
    {
        const char* What;
        TCVPixelFormat Format;
        TIOTIFFCompression Compression;
        int32_t Samples, Bits;
        TIOTIFFPhotometInterpret Photometric;
        // Expected afterwards.
        TIOTIFFCompression WrittenCompression;
        int32_t WrittenSamples, WrittenBits;
        TIOTIFFPhotometInterpret WrittenPhotometric;
        // These are the numbers in tags 259 and 262, kept apart from the parameters because the
        // two can differ. A colour picture asked for Group 4 keeps ioTIFF_G4FAX in its parameters
        // while the page says 1, uncompressed; the Group 3 page reports ioTIFF_BLACKISZERO while
        // its tag is 0.
        int64_t Code, PhotometricTag;
    };
    const TCase cases[] = {
        {"grey at 4 bits asked for JPEG is an 8-bit grey JPEG page", cv8g, ioTIFF_JPEG, 1, 4, ioTIFF_RGB, ioTIFF_JPEG,
         1, 8, ioTIFF_BLACKISZERO, 7, 1},
        {"deflate is written as zip", cv24RGB, ioTIFF_DEFLATE, 3, 8, ioTIFF_RGB, ioTIFF_DEFLATE, 3, 8, ioTIFF_RGB,
         32946, 2},
        {"colours at one sample become a palette", cv24RGB, ioTIFF_LZW, 1, 8, ioTIFF_RGB, ioTIFF_LZW, 1, 8,
         ioTIFF_RGBPALETTE, 5, 3},
        {"a 16-bit palette is written at 8 bits", cv24RGB, ioTIFF_PACKBITS, 1, 16, ioTIFF_RGB, ioTIFF_PACKBITS, 1, 8,
         ioTIFF_RGBPALETTE, 32773, 3},
        {"48-bit pictures are 16-bit RGB", cv48RGB, ioTIFF_UNCOMPRESSED, 1, 8, ioTIFF_BLACKISZERO, ioTIFF_UNCOMPRESSED,
         3, 16, ioTIFF_RGB, 1, 2},
        {"CMYK pictures are four 8-bit samples", cvCMYK, ioTIFF_UNCOMPRESSED, 3, 8, ioTIFF_RGB, ioTIFF_UNCOMPRESSED, 4,
         8, ioTIFF_CMYK, 1, 5},
        {"YCbCr without JPEG is RGB", cv24RGB, ioTIFF_LZW, 3, 8, ioTIFF_YCBCR, ioTIFF_LZW, 3, 8, ioTIFF_RGB, 5, 2},
        {"more than 8 bits at three samples is 8", cv24RGB, ioTIFF_UNCOMPRESSED, 3, 12, ioTIFF_RGB, ioTIFF_UNCOMPRESSED,
         3, 8, ioTIFF_RGB, 1, 2},
        {"fax asked for a colour picture is uncompressed", cv24RGB, ioTIFF_G4FAX, 3, 8, ioTIFF_RGB, ioTIFF_G4FAX, 3, 8,
         ioTIFF_RGB, 1, 2},
        {"colour asked as bilevel keeps its two colours", cv24RGB, ioTIFF_G3FAX2D, 1, 1, ioTIFF_RGB, ioTIFF_G3FAX2D, 1,
         1, ioTIFF_BLACKISZERO, 3, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A colour picture going down to 1 bit is made of just two colours, the case named by the
        // table; the other cases use the ordinary test picture.
        auto source =
            c.Format == cv24RGB && c.Bits == 1 ? MakeTwoColourPicture(16, 8) : MakeTestPicture(c.Format, 16, 8, 9);
        TCodecCall call;
        call.Params.TIFF_Compression = c.Compression;
        call.Params.SamplesPerPixel = c.Samples;
        call.Params.BitsPerSample = c.Bits;
        call.Params.TIFF_PhotometIntepret = c.Photometric;
        const TBytes file = WriteTiff(*source, call);
        EXPECT_FALSE(call.Aborting.load());
        EXPECT_EQ(call.Params.TIFF_Compression, c.WrittenCompression);
        EXPECT_EQ(call.Params.SamplesPerPixel, c.WrittenSamples);
        EXPECT_EQ(call.Params.BitsPerSample, c.WrittenBits);
        EXPECT_EQ(call.Params.TIFF_PhotometIntepret, c.WrittenPhotometric);
        TPageTags tags(file);
        EXPECT_EQ(tags.Value(259), c.Code);
        EXPECT_EQ(tags.Value(262), c.PhotometricTag);
        EXPECT_EQ(tags.Value(277), c.WrittenSamples);
        auto back = ReadTiffNative(file);
        EXPECT_FALSE(back->Call.Aborting.load()) << "our reader reads what was written";
    }
}

// Reduction to 4 bits must drop the low half of the byte and not round or rescale. Row 0 holds x *
// 17 and row 1 holds x * 16 + 3, and both have x as their high half. For x = 12 row 1 holds 195,
// 0xC3, which must give C; rescaling by 17 would give 11, B.
TEST(TiffWriter, GreyBelowEightBitsStatesItsBitsAndKeepsTheHighBits)
{
    auto source = std::make_unique<TCVBitmap>(16, 2, cv8g);
    for (int32_t x = 0; x < 16; ++x) {
        source->SetPixels_cv8(x, 0, static_cast<uint8_t>(x * 17)); // 0x00, 0x11 ... 0xFF
        source->SetPixels_cv8(x, 1, static_cast<uint8_t>(x * 16 + 3));
    }
    TCodecCall call;
    call.Params.SamplesPerPixel = 1;
    call.Params.BitsPerSample = 4;
    const TBytes file = WriteTiff(*source, call);
    TPageTags tags(file);
    EXPECT_EQ(tags.Value(258), 4);
    EXPECT_EQ(tags.Value(262), 1);
    // The strip is compared as raw bytes, which relies on the default parameters leaving the page
    // uncompressed. 16 pixels of 4 bits take 8 bytes, so the two rows make the 16 bytes expected
    // below, the left pixel in the high half.
    const size_t strip = static_cast<size_t>(tags.Values(273).at(0));
    const TBytes expected = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                             0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(TBytes(file.begin() + static_cast<ptrdiff_t>(strip), file.begin() + static_cast<ptrdiff_t>(strip) + 16),
              expected);
}

// Covers requests where the sample count of the page can differ from the one asked for. RGB asked
// as CMYK is requested with 3 samples but must state 4 and hold 8 * 6 * 4 = 192 bytes; if tag and
// strip size disagreed, a reader would run out of step with the rows.
TEST(TiffWriter, LayoutsOutsideTheCommonOnesStillDescribeTheirRows)
{
    struct TCase
    {
        const char* What;
        TCVPixelFormat Format;
        TIOTIFFCompression Compression;
        int32_t Samples, Bits;
        TIOTIFFPhotometInterpret Photometric;
        // Decides the look of the JPEG pages only: YCbCr gives photometric 6, grey gives 1 with a
        // single sample, and YCbCrK falls back to RGB, 2. The uncompressed cases are given YCbCr
        // as well and their tags show no trace of it.
        TIOJPEGColorspace JpegColours;
        int64_t Code, PhotometricTag, SamplesTag, StripBytes; // StripBytes -1: not checked (compressed)
    };
    const TCase cases[] = {
        {"RGB asked as CMYK", cv24RGB, ioTIFF_UNCOMPRESSED, 3, 8, ioTIFF_CMYK, ioJPEG_YCbCr, 1, 5, 4, 8 * 6 * 4},
        {"RGB asked as CIE Lab", cv24RGB, ioTIFF_UNCOMPRESSED, 3, 8, ioTIFF_CIELAB, ioJPEG_YCbCr, 1, 8, 3, 8 * 6 * 3},
        {"a Lab picture is written from its colours", cvCIELab, ioTIFF_UNCOMPRESSED, 3, 8, ioTIFF_RGB, ioJPEG_YCbCr, 1,
         2, 3, 8 * 6 * 3},
        {"grey at 16 bits", cv8g, ioTIFF_UNCOMPRESSED, 1, 16, ioTIFF_RGB, ioJPEG_YCbCr, 1, 1, 1, 8 * 6 * 2},
        {"JPEG in YCbCr", cv24RGB, ioTIFF_JPEG, 3, 8, ioTIFF_RGB, ioJPEG_YCbCr, 7, 6, 3, -1},
        {"JPEG in grey", cv24RGB, ioTIFF_JPEG, 3, 8, ioTIFF_RGB, ioJPEG_GRAYLEV, 7, 1, 1, -1},
        {"JPEG in YCbCrK is RGB", cv24RGB, ioTIFF_JPEG, 3, 8, ioTIFF_RGB, ioJPEG_YCbCrK, 7, 2, 3, -1},
        {"old-style JPEG", cv24RGB, ioTIFF_OLDJPEG, 3, 8, ioTIFF_RGB, ioJPEG_YCbCr, 6, 6, 3, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto source = MakeTestPicture(c.Format, 8, 6, 2);
        TCodecCall call;
        call.Params.TIFF_Compression = c.Compression;
        call.Params.SamplesPerPixel = c.Samples;
        call.Params.BitsPerSample = c.Bits;
        call.Params.TIFF_PhotometIntepret = c.Photometric;
        call.Params.TIFF_JPEGColorSpace = c.JpegColours;
        const TBytes file = WriteTiff(*source, call);
        ASSERT_FALSE(call.Aborting.load());
        TPageTags tags(file);
        EXPECT_EQ(tags.Value(259), c.Code);
        EXPECT_EQ(tags.Value(262), c.PhotometricTag);
        EXPECT_EQ(tags.Value(277), c.SamplesTag);
        // A count tied to SamplesTag checks that there is one bit depth per sample written, not
        // per sample asked for.
        EXPECT_EQ(tags.Count(258), static_cast<uint32_t>(c.SamplesTag));
        const std::vector<int64_t> offsets = tags.Values(273), counts = tags.Values(279);
        ASSERT_EQ(offsets.size(), 1u);
        if (c.StripBytes >= 0) {
            EXPECT_EQ(counts.at(0), c.StripBytes);
        }
        if (c.Code == 7) {
            // JPEG data begins with the bytes FF D8, so the second byte of the strip must be D8.
            // The strip thus begins like a JPEG file of its own.
            EXPECT_EQ(file.at(static_cast<size_t>(offsets[0]) + 1), 0xD8) << "the strip is a whole JPEG";
        }
        if (c.Code == 6) {
            // Tag 530 gives the chroma subsampling, here halved in both directions. Without it
            // stated, a reader would have to assume how many brightness samples share one colour
            // sample.
            EXPECT_EQ(tags.Values(530), (std::vector<int64_t>{2, 2}));
        }
    }
}

TEST(TiffWriter, BilevelAndGreyPalettePagesKeepTheirLook)
{
    // A bilevel picture asked for a palette and a picture whose palette is grey: read back alike.
    auto bilevel = MakeTestPicture(cv1g, 19, 7, 8);
    TCodecCall call;
    call.Params.SamplesPerPixel = 1;
    call.Params.BitsPerSample = 1;
    // A palette is asked for on purpose: the page must still come out as plain bilevel with
    // photometric 1.
    call.Params.TIFF_PhotometIntepret = ioTIFF_RGBPALETTE;
    TBytes file = WriteTiff(*bilevel, call);
    EXPECT_EQ(TPageTags(file).Value(262), 1);
    ExpectSamePixels(*bilevel, ReadTiffNative(file)->Bitmap);

    auto greyPalette = MakeTestPicture(cv8p, 19, 7, 8);
    // The grey runs against the index: entry 10 is grey 245. If the writer stored the indices as
    // they are under a grey photometric, the page would read back inverted and the comparison
    // below would fail.
    for (int32_t i = 0; i < 256; ++i)
        greyPalette->SetPalette(
            i, TRGB{static_cast<uint8_t>(255 - i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(255 - i)});
    TCodecCall grey;
    grey.Params.SamplesPerPixel = 1;
    file = WriteTiff(*greyPalette, grey);
    EXPECT_EQ(TPageTags(file).Value(262), 1);
    auto back = ReadTiffNative(file);
    ASSERT_EQ(back->Bitmap.GetPixelFormat(), cv8g);
    // What comes back holds grey levels and no longer indices, so each pixel is compared with the
    // palette entry its index points to. Red stands for the entry because all three channels are
    // equal.
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 19; ++x)
            ASSERT_EQ(back->Bitmap.GetPixels_cv8(x, y), greyPalette->GetPalette(greyPalette->GetPixels_cv8(x, y)).r);
}

// A null bitmap is allowed and gives a file with one directory that has no image tags. The list is
// compared whole, so any stray width, strip or compression entry would fail, and so would entries
// out of ascending order.
TEST(TiffWriter, WithoutABitmapOnlyTheMetadataIsWritten)
{
    TCodecCall call;
    call.Params.TIFF_ImageDescription = "notes";
    call.Params.StoreDpi(300, 150);
    TMemoryStream stream;
    EXPECT_EQ(TIFFWriteStream(&stream, false, nullptr, call.Params, call.Progress), 1);
    const TBytes file = StreamBytes(stream);
    TPageTags tags(file);
    EXPECT_EQ(tags.Tags(), (std::vector<uint16_t>{270, 282, 283, 296}));
    EXPECT_EQ(tags.Rational(282), 300.0);
    EXPECT_EQ(tags.Rational(283), 150.0);
    // A next offset of 0 ends the chain of directories; any other value would send a reader
    // looking for a second page.
    EXPECT_EQ(tags.Next(), 0u);
}

TEST(TiffWriter, AnIptcBlockIsCountedInWholeLongs)
{
    // Blocks of 12 and of 13 bytes: 3 LONGs, and 4 LONGs over a block padded with zeros rather than declared
    // past its end.
    for (const std::string text : {"abcde", "abcdef"}) {
        auto source = MakeTestPicture(cv24RGB, 4, 4, 1);
        TCodecCall call;
        call.Params.IPTC_Info.AddStringItem(2, 5, text);
        std::vector<uint8_t> block;
        // The block is saved to the same form the writer is expected to store, so its length can
        // be compared with the tag's count.
        call.Params.IPTC_Info.SaveToStandardBuffer(block, false);
        const TBytes file = WriteTiff(*source, call);
        TPageTags tags(file);
        EXPECT_EQ(tags.Type(33723), cvtLong);
        // Rounds up to whole LONGs: (12 + 3) / 4 = 3, while (13 + 3) / 4 = 4, that is 16 bytes for
        // 13.
        EXPECT_EQ(tags.Count(33723), (block.size() + 3) / 4) << block.size();
        const TBytes stored = tags.Raw(33723);
        ASSERT_EQ(stored.size(), tags.Count(33723) * 4) << "the declared LONGs lie in the file";
        EXPECT_TRUE(std::equal(block.begin(), block.end(), stored.begin()));
        TCodecCall back;
        // The whole stored block is loaded, padding included, so this also proves that trailing
        // zeros do not alter the text or hide the record.
        back.Params.IPTC_Info.LoadFromStandardBuffer(stored.data(), static_cast<int32_t>(stored.size()));
        EXPECT_EQ(back.Params.IPTC_Info.GetStrings(back.Params.IPTC_Info.IndexOf(2, 5)), text);
    }
}

TEST(TiffWriter, MetadataBlocksAndPageTagsAreWritten)
{
    auto source = MakeTestPicture(cv24RGB, 4, 4, 1);
    TCodecCall call;
    call.Params.XMP_Info = "<x:xmpmeta/>";
    auto mark = std::make_unique<TCVImagingObject>();
    mark->SetField(qm::annot::kType, cvmFilledRect);
    // Ownership of the mark passes to the annotation, so mark is empty after this line.
    call.Params.GetImagingAnnot()->AddObject(std::move(mark));
    // Taken before the write, as the reference for tag 32932, which must hold exactly these bytes.
    const std::vector<uint8_t> annot = call.Params.ImagingAnnot->SaveToStandardBuffer();
    call.Params.TIFF_DocumentName = "document";
    call.Params.TIFF_PageName = "page";
    call.Params.TIFF_PageNumber = 2;
    call.Params.TIFF_PageCount = 5;
    call.Params.TIFF_XPos = 3;
    const TBytes file = WriteTiff(*source, call);
    TPageTags tags(file);
    EXPECT_EQ(tags.Text(700), "<x:xmpmeta/>");
    EXPECT_EQ(tags.Raw(32932), annot);
    EXPECT_EQ(tags.Text(269), "document");
    EXPECT_EQ(tags.Text(285), "page");
    // One tag carries both numbers, the page's own first and the total second.
    EXPECT_EQ(tags.Values(297), (std::vector<int64_t>{2, 5}));
    EXPECT_EQ(tags.Rational(286), 3.0);
    EXPECT_EQ(tags.Value(254), 0);
    auto back = ReadTiffNative(file);
    EXPECT_EQ(back->Call.Params.XMP_Info, "<x:xmpmeta/>");
    EXPECT_EQ(back->Call.Params.TIFF_PageName, "page");
}

TEST(TiffWriter, InsertionPlacesThePageAndCountsThem)
{
    struct TCase
    {
        int32_t Index;
        // Where the new page must be found. An index past the end is held to it: with three pages
        // there, index 10 gives page 3 just as index 3 does.
        int32_t NewPage;
    };
    for (const TCase& c : {TCase{0, 0}, TCase{1, 1}, TCase{3, 3}, TCase{10, 3}}) {
        SCOPED_TRACE(c.Index);
        TMemoryStream stream;
        std::vector<std::unique_ptr<TCVBitmap>> pages;
        for (int32_t i = 0; i < 3; ++i) {
            // Widths of 8, 9 and 10 and a seed for each page make the three pages distinguishable,
            // so a swapped order cannot pass.
            pages.push_back(MakeTestPicture(cv24RGB, 8 + i, 5, static_cast<uint32_t>(i)));
            TCodecCall call;
            call.Params.TIFF_ImageIndex = i;
            stream.SetPosition(0);
            // The first page is written with insertion off, which starts the file; the others join
            // it. The result is the page count after each step: 1, 2, 3.
            EXPECT_EQ(TIFFWriteStream(&stream, i > 0, pages.back().get(), call.Params, call.Progress), i + 1);
        }
        auto inserted = MakeTestPicture(cv8g, 20, 4, 99);
        TCodecCall call;
        call.Params.TIFF_ImageIndex = c.Index;
        call.Params.SamplesPerPixel = 1;
        stream.SetPosition(0);
        EXPECT_EQ(TIFFWriteStream(&stream, true, inserted.get(), call.Params, call.Progress), 4);
        const TBytes file = StreamBytes(stream);
        auto back = ReadTiffNative(file, c.NewPage);
        EXPECT_EQ(back->Pages, 4);
        ExpectSamePixels(*inserted, back->Bitmap);
        // The first page written stays ahead of the new one unless that went first.
        ExpectSamePixels(*pages[0], ReadTiffNative(file, c.NewPage == 0 ? 1 : 0)->Bitmap);
        // The old last page moves to 3 when the new one goes ahead of it and stays at 2 when the
        // new one is last.
        ExpectSamePixels(*pages[2], ReadTiffNative(file, c.NewPage == 3 ? 2 : 3)->Bitmap);
    }
}

TEST(TiffWriter, InsertionIsRefusedIntoBigEndianDamagedOrCyclicFiles)
{
    auto picture = MakeTestPicture(cv24RGB, 4, 4, 1);
    TCodecCall make;
    const TBytes good = WriteTiff(*picture, make);
    TBytes bigEndian = good;
    // Only the byte order mark changes, the rest stays little-endian, so the refusal must come
    // from the mark itself.
    bigEndian[0] = bigEndian[1] = 'M';
    TBytes cyclic = good;
    // The first page's next pointer leads back to itself.
    const size_t first = good[4] | good[5] << 8 | good[6] << 16 | static_cast<size_t>(good[7]) << 24;
    const size_t count = good[first] | good[first + 1] << 8;
    // The next pointer follows the 2-byte count and 12 bytes for each entry: with 10 entries it
    // would be at first + 122. Copying the header's own pointer there makes the directory its own
    // successor.
    std::memcpy(cyclic.data() + first + 2 + 12 * count, good.data() + 4, 4);
    TBytes pastTheEnd = good;
    // The two low bytes now make the offset at least 0xFFF0, 65,520, far beyond the file of a 4 by
    // 4 picture.
    pastTheEnd[4] = 0xF0;
    pastTheEnd[5] = 0xFF;
    for (const TBytes* file : {&bigEndian, &cyclic, &pastTheEnd}) {
        TMemoryStream stream;
        stream.WriteBuffer(file->data(), static_cast<int32_t>(file->size()));
        stream.SetPosition(0);
        TCodecCall call;
        // An index beyond the last page makes the insertion follow the chain to its end, which in
        // the cyclic file would never come unless repeats are noticed.
        call.Params.TIFF_ImageIndex = 5;
        EXPECT_EQ(TIFFWriteStream(&stream, true, picture.get(), call.Params, call.Progress), 0);
        EXPECT_TRUE(call.Aborting.load());
        EXPECT_EQ(StreamBytes(stream), *file) << "a refused insertion leaves the file as it was";
    }
}

// The pixels alone take 64 * 64 * 3 = 12,288 bytes, so none of the limits lets the page finish. A
// limit of 4 already fails inside the 8-byte header. The failure must show both in the result 0
// and in the flag.
TEST(TiffWriter, AShortWriteStopsThePageWithTheAbortFlag)
{
    auto picture = MakeTestPicture(cv24RGB, 64, 64, 1);
    for (int64_t limit : {4, 100, 5000}) {
        TLimitedStream stream(limit);
        TCodecCall call;
        EXPECT_EQ(TIFFWriteStream(&stream, false, picture.get(), call.Params, call.Progress), 0);
        EXPECT_TRUE(call.Aborting.load()) << limit;
    }
}

// With four rows the reports are 0, 25, 50 and 75: the share done before each row, so 100 is not
// reported by the writer.
TEST(TiffWriter, ProgressComesBeforeEachRowAndTheAbortFlagStopsThePage)
{
    auto picture = MakeTestPicture(cv24RGB, 5, 4, 1);
    for (TIOTIFFCompression compression : {ioTIFF_UNCOMPRESSED, ioTIFF_ZIP}) {
        TCodecCall call;
        call.Params.TIFF_Compression = compression;
        std::vector<int32_t> reported;
        call.Progress.OnProgress = [&](TObject*, int32_t Percent) { reported.push_back(Percent); };
        WriteTiff(*picture, call);
        EXPECT_EQ(reported, (std::vector<int32_t>{0, 25, 50, 75})) << compression;

        TCodecCall stopped;
        stopped.Params.TIFF_Compression = compression;
        stopped.Progress.OnProgress = [&](TObject*, int32_t Percent) {
            // The flag goes up in the report before the third row, while the page is half written.
            if (Percent >= 50)
                stopped.Aborting = true;
        };
        TMemoryStream stream;
        EXPECT_EQ(TIFFWriteStream(&stream, false, picture.get(), stopped.Params, stopped.Progress), 0);
        const TBytes file = StreamBytes(stream);
        ASSERT_GE(file.size(), 8u);
        // The first 8 bytes are written as zeros and get their real contents only when the page is
        // complete. A page broken off therefore leaves no TIFF signature, and no reader takes the
        // remains for a whole file.
        EXPECT_EQ(TBytes(file.begin(), file.begin() + 8), TBytes(8, 0)) << "the header placeholder stays";
    }
}

// The denominator starts at 1,000,000 and is divided by ten until the numerator fits a signed
// 32-bit number. 2147.48364 gives 2147483640 and just fits; 2147.48365 would give 2147483650, over
// the limit of 2147483647, so it becomes 214748365 over 100000. At denominator 1 a value that is
// still too large is clamped.
TEST(TiffWriter, DecimalValuesBecomeRationalsThatFit)
{
    struct TCase
    {
        double Value;
        int32_t Numerator;
        uint32_t Denominator;
    };
    const TCase cases[] = {
        {0.5, 500000, 1000000},          {72, 72000000, 1000000},    {2147.48364, 2147483640, 1000000},
        {2147.48365, 214748365, 100000}, {-1.25, -1250000, 1000000}, {2147483640.0, 2147483640, 1},
        {3.0e9, 2147483647, 1}, // held to what 32 bits can say, not divided by zero
        {-3.0e9, -2147483647 - 1, 1},
    };
    for (const TCase& c : cases) {
        const auto [numerator, denominator] = qm::tiff::TIFFFloatToRational(c.Value);
        EXPECT_EQ(numerator, c.Numerator) << c.Value;
        EXPECT_EQ(denominator, c.Denominator) << c.Value;
    }
}

// A header of 0 to 127 announces one more literal byte than its value; a header above 128 repeats
// the next byte 257 minus header times. So 0xFD means 4 copies and 0x81 means 128, the longest
// run.
TEST(TiffWriter, PackBitsRunsAndLiterals)
{
    struct TCase
    {
        const char* What;
        TBytes Row, Packed;
    };
    // 130 bytes of value 7. The round brackets matter: in braces the list would be the two bytes
    // 130 and 7. Two bytes remain after the run of 128, too few for a run, and go out as the
    // literal 1, 7, 7.
    TBytes long130(130, 7);
    // Each byte differs from its neighbour, so no run can form and only the limit on the literal
    // length splits the row.
    TBytes literal130(130);
    for (size_t i = 0; i < literal130.size(); ++i)
        literal130[i] = static_cast<uint8_t>(i);
    // A header of 127, the first 128 bytes, then a header of 1 and the last two.
    TBytes literalPacked(132);
    literalPacked[0] = 127;
    std::copy(literal130.begin(), literal130.begin() + 128, literalPacked.begin() + 1);
    literalPacked[129] = 1;
    literalPacked[130] = 128;
    literalPacked[131] = 129;
    const TCase cases[] = {
        {"three equal bytes stay literal", {5, 5, 5, 1}, {3, 5, 5, 5, 1}},
        {"four equal bytes are a run", {1, 5, 5, 5, 5}, {0, 1, 0xFD, 5}},
        {"a run longer than 128 is split", long130, {0x81, 7, 1, 7, 7}},
        {"literals go out in pieces of 128", literal130, literalPacked},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> packed;
        qm::PackBits(c.Row, packed);
        EXPECT_EQ(packed, c.Packed) << c.What;
    }
}

} // namespace
} // namespace qm::test
