// The JPEG codec: files made by cjpeg and ImageMagick decode exactly as djpeg (and ImageMagick, for CMYK) decode
// them, scaled too; the parameters, markers and profile a load fills; damaged data fails through the abort flag;
// the writer's options, its markers, its progress, its failures, and its output against cjpeg's for the same settings.
#include "codecs/jpeg/jpeg.h"

#include "codecs/common/colour_conversion.h"
#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_library.h"
#include "codecs/jpeg/xmp_markers.h"
#include "codecs/params/colour_profiles.h"
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "jpeg_test_support.h"
#include "platform/base/streams.h"
#include "support/limited_stream.h"

#include <gtest/gtest.h>

#include <jerror.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace qm::jpeg_test {

using namespace qm::test::jpeg;

namespace {

// The segments of JPEG data up to the first scan: each marker code with its whole bytes.
struct TSegment
{
    // The byte after the 0xFF of the marker, for example 0xC4 for a Huffman table segment.
    uint8_t Code;
    // Starts at the 0xFF and includes the length field, so its size is the distance to the next
    // marker. Loops that track a file offset add exactly this size for each segment.
    std::string Bytes;
};

// Walks from marker to marker by the length fields, starting at offset 2 because the two SOI bytes
// carry no length. The SOS segment is the last one returned, and ScanStart then points at its
// 0xFF, not at the coded data behind it. Without an SOS the walk ends when fewer than four bytes
// remain.
std::vector<TSegment> Segments(const std::string& Data, size_t& ScanStart)
{
    std::vector<TSegment> out;
    size_t at = 2;
    while (at + 4 <= Data.size()) {
        const auto code = static_cast<uint8_t>(Data[at + 1]);
        // Big-endian length that counts its own two bytes but not the two marker bytes, which is
        // why both the copy and the step below add 2. A field of 00 10 means 16, so that segment
        // spans 18 bytes.
        const size_t length = static_cast<uint8_t>(Data[at + 2]) << 8 | static_cast<uint8_t>(Data[at + 3]);
        out.push_back({code, Data.substr(at, length + 2)});
        if (code == qm::jpeg::kSOS)
            break;
        at += length + 2;
    }
    ScanStart = at;
    return out;
}

// Builds a whole segment around the payload. The length field counts itself, so "a comment" with
// its 9 characters gets 00 0B. Being 16 bits wide, it limits the payload to 65533 bytes.
std::string Segment(uint8_t Code, const std::string& Payload)
{
    const size_t length = Payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(Code), static_cast<char>(length >> 8), static_cast<char>(length)} +
           Payload;
}

// Offset of the SOS marker, used by the damage tests to cut files relative to the start of the
// scan.
size_t ScanStart(const std::string& Data)
{
    size_t scan = 0;
    Segments(Data, scan);
    return scan;
}

// The data with Extra inserted right after the segment of the given code (after SOI when Code is kSOI).
std::string InsertAfter(const std::string& Data, uint8_t Code, const std::string& Extra)
{
    // SOI has no length field, so the length-driven walk below cannot step over it; the insertion
    // point is simply offset 2.
    if (Code == qm::jpeg::kSOI)
        return Data.substr(0, 2) + Extra + Data.substr(2);
    size_t at = 2;
    // Stops on the first segment with the code. The code has to occur before the scan data,
    // because the step after the loop reads the length of the segment found here.
    while (at + 4 <= Data.size() && static_cast<uint8_t>(Data[at + 1]) != Code)
        at += (static_cast<uint8_t>(Data[at + 2]) << 8 | static_cast<uint8_t>(Data[at + 3])) + 2;
    // Moves past the matching segment itself, so that Extra lands between it and its successor.
    at += (static_cast<uint8_t>(Data[at + 2]) << 8 | static_cast<uint8_t>(Data[at + 3])) + 2;
    return Data.substr(0, at) + Extra + Data.substr(at);
}

// ------------------------------------------------------------------------------------- decodes like djpeg

struct TDecodeCase
{
    const char* File;
    const char* Reference;
    TIOJPEGScale Scale;
    TIOJPEGDctMethod Dct;
    // Passed on as the read flag: with it a grey file stays cv8g, without it the same file is
    // expanded to cv24RGB.
    bool Native;
    TCVPixelFormat Format;
    // The colour space stored in the file, not that of the decoded bitmap; grey.jpg expects
    // ioJPEG_GRAYLEV even when it is read as cv24RGB.
    TIOJPEGColorspace ColourSpace;
    // Components in the file, so it stays 1 for grey.jpg when the bitmap has three channels.
    int32_t Samples;
    bool Progressive;
};

// Each row pairs a file and its decoding options with a reference picture, whose own size gives
// the expected scaled size. The library rounds scaled sizes up, so 70 x 46 at a quarter becomes 18
// x 12 and at an eighth 9 x 6.
const TDecodeCase kDecodeCases[] = {
    {"s444.jpg", "s444.ppm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"s420.jpg", "s420.ppm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"s422.jpg", "s422.ppm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"progressive.jpg", "progressive.ppm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, true},
    {"rgb.jpg", "rgb.ppm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_RGB, 3, false},
    {"restart.jpg", "restart.ppm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"icc.jpg", "icc.ppm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"grey.jpg", "grey.pgm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, true, cv8g, ioJPEG_GRAYLEV, 1, false},
    // Without the native format a grey file becomes cv24RGB with the grey in every channel.
    {"grey.jpg", "grey.pgm", ioJPEG_FULLSIZE, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_GRAYLEV, 1, false},
    {"s420.jpg", "s420-1of2.ppm", ioJPEG_HALF, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"s420.jpg", "s420-1of4.ppm", ioJPEG_QUARTER, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"s420.jpg", "s420-1of8.ppm", ioJPEG_EIGHTH, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"progressive.jpg", "progressive-1of2.ppm", ioJPEG_HALF, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, true},
    {"progressive.jpg", "progressive-1of4.ppm", ioJPEG_QUARTER, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, true},
    {"progressive.jpg", "progressive-1of8.ppm", ioJPEG_EIGHTH, ioJPEG_ISLOW, false, cv24RGB, ioJPEG_YCbCr, 3, true},
    {"s444.jpg", "s444-ifast.ppm", ioJPEG_FULLSIZE, ioJPEG_IFAST, false, cv24RGB, ioJPEG_YCbCr, 3, false},
    {"s444.jpg", "s444-float.ppm", ioJPEG_FULLSIZE, ioJPEG_FLOAT, false, cv24RGB, ioJPEG_YCbCr, 3, false},
};

// Empty because the cases share no setup; the class exists to carry the parameter type for TEST_P.
class JpegDecode : public testing::TestWithParam<TDecodeCase>
{
};

// Runs once for each row of kDecodeCases. Size, row count and pixels are checked against the
// reference picture, while the file's properties are checked against the row itself.
TEST_P(JpegDecode, PixelsAndParametersMatchDjpeg)
{
    const TDecodeCase& c = GetParam();
    const TPnm ref(c.Reference);
    TLoad load;
    load.Params.JPEG_Scale = c.Scale;
    load.Params.JPEG_DCTMethod = c.Dct;
    TReadFlags flags;
    flags.Native = c.Native;
    ASSERT_TRUE(load.FromFile(c.File, flags));
    EXPECT_EQ(load.Bitmap.GetPixelFormat(), c.Format);
    EXPECT_EQ(CompareWithPnm(load.Bitmap, ref), "");
    EXPECT_EQ(load.Rows, ref.Height);
    EXPECT_EQ(load.Params.Width, ref.Width);
    EXPECT_EQ(load.Params.Height, ref.Height);
    // The original size ignores the scale: 70 x 46 is expected for every case, including those
    // whose Width and Height above are reduced.
    EXPECT_EQ(load.Params.OriginalWidth, 70);
    EXPECT_EQ(load.Params.OriginalHeight, 46);
    // The used scale is reported as the denominator, not as the enum value that was requested.
    EXPECT_EQ(load.Params.JPEG_Scale_Used, c.Scale == ioJPEG_HALF      ? 2
                                           : c.Scale == ioJPEG_QUARTER ? 4
                                           : c.Scale == ioJPEG_EIGHTH  ? 8
                                                                       : 1);
    EXPECT_EQ(load.Params.JPEG_ColorSpace, c.ColourSpace);
    EXPECT_EQ(load.Params.SamplesPerPixel, c.Samples);
    EXPECT_EQ(load.Params.BitsPerSample, 8);
    EXPECT_EQ(load.Params.JPEG_Progressive, c.Progressive);
    // An intact file has to decode without a single library warning; the damaged-data tests rely
    // on this counter rising.
    EXPECT_EQ(load.Params.JPEG_WarningTot, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegDecode, testing::ValuesIn(kDecodeCases));

// ------------------------------------------------------------------------------------------------- CMYK

TEST(JpegCmyk, NativeSamplesAreTheFileBytesWhichImageMagickReadsAsInverted)
{
    TLoad load;
    TReadFlags flags;
    flags.Native = true;
    ASSERT_TRUE(load.FromFile("cmyk.jpg", flags));
    ASSERT_EQ(load.Bitmap.GetPixelFormat(), cvCMYK);
    EXPECT_EQ(load.Params.JPEG_ColorSpace, ioJPEG_YCbCrK); // ImageMagick stores CMYK as YCCK
    EXPECT_EQ(load.Params.SamplesPerPixel, 4);
    // Raw interleaved samples without a header, four bytes for each pixel in row order.
    const std::string ink = FileBytes("cmyk.cmyk");
    // 12880 bytes. The check has to stop the test here, since the loop below indexes the string
    // without further bounds checks.
    ASSERT_EQ(ink.size(), size_t{70} * 46 * 4);
    for (int32_t y = 0; y < 46; ++y)
        for (int32_t i = 0; i < 70 * 4; ++i)
            ASSERT_EQ(load.Bitmap.GetScanLine(y)[i], 255 - static_cast<uint8_t>(ink[y * 70 * 4 + i]))
                << "row " << y << " byte " << i;
}

// The native read supplies the four-channel rows, and the expected RGB rows are computed from them
// with the codec's own conversion function. The test therefore pins how the RGB read uses that
// conversion, row by row, rather than the colour values themselves.
TEST(JpegCmyk, RgbReadConvertsEachRowAndInvertCMYKInvertsEverySampleFirst)
{
    TLoad native;
    TReadFlags flags;
    flags.Native = true;
    ASSERT_TRUE(native.FromFile("cmyk.jpg", flags));
    for (const bool invert : {false, true}) {
        TLoad rgb;
        TReadFlags f;
        f.InvertCMYK = invert;
        ASSERT_TRUE(rgb.FromFile("cmyk.jpg", f));
        ASSERT_EQ(rgb.Bitmap.GetPixelFormat(), cv24RGB);
        for (int32_t y = 0; y < 46; ++y) {
            // A copy of the row, because the inversion below must not alter the native bitmap,
            // which serves both passes of the loop.
            std::vector<uint8_t> cmyk(native.Bitmap.GetScanLine(y), native.Bitmap.GetScanLine(y) + 70 * 4);
            if (invert)
                for (uint8_t& v : cmyk)
                    v = static_cast<uint8_t>(255 - v);
            std::vector<uint8_t> want(70 * 3);
            // The profiles come from the parameters of the load under test, so that both
            // conversions work from the same settings. The output order is BGR, as in a cv24RGB
            // row.
            CVConvertColorFunction(cmyk.data(), cvcmsCMYK, want.data(), cvcmsBGR, 70, CVColourProfilesOf(&rgb.Params));
            ASSERT_EQ(0, std::memcmp(rgb.Bitmap.GetScanLine(y), want.data(), want.size())) << "row " << y;
        }
    }
}

// -------------------------------------------------------------------------------------------- parameters

TEST(JpegParams, PreviewFillsTheParametersAndLeavesTheBitmap)
{
    TLoad load;
    // An odd size and format that the file does not have, so that any change a preview made to the
    // bitmap would show.
    ASSERT_TRUE(load.Bitmap.Allocate(3, 2, cv8g));
    TReadFlags flags;
    flags.Preview = true;
    load.Params.JPEG_Scale = ioJPEG_HALF;
    ASSERT_TRUE(load.FromFile("progressive.jpg", flags));
    EXPECT_EQ(load.Rows, 0);
    EXPECT_EQ(load.Bitmap.GetWidth(), 3);
    EXPECT_EQ(load.Bitmap.GetPixelFormat(), cv8g);
    EXPECT_EQ(load.Params.Width, 70); // the image size, not the scaled one
    EXPECT_EQ(load.Params.Height, 46);
    EXPECT_EQ(load.Params.JPEG_Scale_Used, 2);
    EXPECT_TRUE(load.Params.JPEG_Progressive);
}

// A file in dots per centimetre is converted to dots per inch with the fraction cut off, not
// rounded. A header that states just an aspect ratio passes its raw numbers through as the
// density.
TEST(JpegParams, DensityInDotsPerCentimetreIsTruncatedAfterTimes254)
{
    TLoad load;
    ASSERT_TRUE(load.FromFile("density-cm.jpg"));
    EXPECT_EQ(load.Params.GetDpiX(), 299); // 118 x 2.54 = 299.72
    EXPECT_EQ(load.Params.GetDpiY(), 299);
    TLoad aspect;
    ASSERT_TRUE(aspect.FromFile("s444.jpg")); // cjpeg's 1:1 aspect-only header
    EXPECT_EQ(aspect.Params.GetDpiX(), 1);
    EXPECT_EQ(aspect.Params.GetDpiY(), 1);
}

// The header of s420.jpg claiming another size (the frame header's height and width fields).
std::string WithSize(int32_t Width, int32_t Height)
{
    // Only the header is changed; the scan still holds the data of the 70 x 46 picture. This suits
    // tests that stop at the header or expect a failure.
    std::string data = FileBytes("s420.jpg");
    size_t scan = 0;
    size_t at = 2;
    for (const TSegment& s : Segments(data, scan)) {
        if (qm::jpeg::IsFrameHeader(s.Code)) {
            // In a frame header the marker and length take bytes 0 to 3 and the sample precision
            // byte 4, so the height starts at 5 and the width at 7, both big-endian. A width of
            // 4000 is stored as 0F A0.
            data[at + 5] = static_cast<char>(Height >> 8);
            data[at + 6] = static_cast<char>(Height);
            data[at + 7] = static_cast<char>(Width >> 8);
            data[at + 8] = static_cast<char>(Width);
        }
        at += s.Bytes.size();
    }
    return data;
}

// Both dimensions must stay at least as large as requested. For 501 x 300 an eighth of 4000 x 3000
// gives 500 x 375, one column short, so a quarter is taken. For 5000 x 100 even the full width is
// too small, and the answer is 1.
TEST(JpegParams, AutoScaleTakesTheLargestDenominatorThatKeepsTheRequestedSize)
{
    struct
    {
        int32_t RequestWidth, RequestHeight, Denominator;
    } const cases[] = {
        {640, 480, 4},                                                 // 1000 x 750; 8 would give 500 x 375
        {500, 375, 8}, {501, 300, 4}, {4000, 3000, 1}, {5000, 100, 1}, // none qualifies
        {0, 480, 1},                                                   // no requested size
    };
    for (const auto& c : cases) {
        TLoad load;
        load.Params.JPEG_Scale = ioJPEG_AUTOCALC;
        load.Params.Width = c.RequestWidth;
        load.Params.Height = c.RequestHeight;
        TReadFlags flags;
        // The header claims a size that the scan data cannot fill, so the test has to stop before
        // decoding.
        flags.Preview = true;
        ASSERT_TRUE(load.FromBytes(WithSize(4000, 3000), flags));
        EXPECT_EQ(load.Params.JPEG_Scale_Used, c.Denominator) << c.RequestWidth << "x" << c.RequestHeight;
    }
}

// Bytes before the start marker are skipped up to a limit. The values straddle it: an offset of
// 149 is still found, 150 is not, and both the probe and the full read have to agree.
TEST(JpegParams, TheStartIsFoundWithin150Positions)
{
    const std::string jpeg = FileBytes("s444.jpg");
    for (const size_t junk : {size_t{0}, size_t{149}, size_t{150}}) {
        TMemoryStream s;
        Put(s, std::string(junk, '\x11') + jpeg);
        EXPECT_EQ(JpegTryStream(&s), junk < 150 ? static_cast<int64_t>(junk) : -1);
        // The probe leaves the stream where it was, which lets the load below start from the same
        // position.
        EXPECT_EQ(s.GetPosition(), 0);
        TLoad load;
        EXPECT_EQ(load.From(s), junk < 150) << junk;
    }
}

// A row limit inside the picture is a successful partial read. A limit of 47 on a picture of 46
// rows is a failure, with a row count of zero.
TEST(JpegParams, MaxLinesDecodesThatManyRowsAndEndsCleanly)
{
    TLoad load;
    TReadFlags flags;
    flags.MaxLines = 10;
    ASSERT_TRUE(load.FromFile("s420.jpg", flags));
    EXPECT_EQ(load.Rows, 10);
    EXPECT_EQ(CompareWithPnm(load.Bitmap, TPnm("s420.ppm"), 10), "");
    TLoad beyond;
    flags.MaxLines = 47; // more than the picture has
    EXPECT_FALSE(beyond.FromFile("s420.jpg", flags));
    EXPECT_EQ(beyond.Rows, 0);
}

// A JPEG of Width x Height with two components of one flat value, in no colour space the picture model knows.
std::string TwoComponentJpeg(JDIMENSION Width, JDIMENSION Height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // errors through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    // A null buffer makes the library allocate the output itself. Ownership passes to the caller,
    // hence the std::free at the end; jpeg_destroy_compress does not release it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = Width;
    info.image_height = Height;
    info.input_components = 2;
    info.in_color_space = JCS_UNKNOWN;
    // Derives the file's colour space from in_color_space, so the input fields above must be set
    // first. JCS_UNKNOWN stays unknown and keeps the two components unconverted.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(Width) * 2, 100);
    JSAMPROW rows = row.data();
    // The library advances next_scanline with each row written. The same row buffer serves the
    // whole picture because all samples are 100.
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, &rows, 1);
    // Flushes the last bytes and stores the final pointer and size, so buffer and size are read
    // after this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Such a file has a readable header but yields no rows. The read reports failure and leaves the
// bitmap empty, while the size parameters and the progress still follow the header.
TEST(JpegParams, AColourSpaceWithoutRowsReadsNothingAndStopsAtThePictureHeight)
{
    TLoad load;
    TReadFlags flags;
    flags.Native = true;
    flags.MaxLines = 40; // more rows than the picture has, none of which the library hands out
    std::vector<int32_t> seen;
    load.Progress.OnProgress = [&](TObject*, int32_t Percent) { seen.push_back(Percent); };
    EXPECT_FALSE(load.FromBytes(TwoComponentJpeg(16, 8), flags));
    EXPECT_TRUE(load.Bitmap.IsEmpty());
    EXPECT_EQ(load.Params.Width, 16);
    EXPECT_EQ(load.Params.Height, 8);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100); // the eighth row of eight, and no row past the picture
}

// Raw output keeps the component order of the file, so byte 0 of a pixel is its luminance. The
// expected value is computed from an ordinary read, whose bytes are in BGR order.
TEST(JpegParams, RawYCbCrGivesTheComponentsUnconverted)
{
    TLoad raw;
    TReadFlags flags;
    flags.RawYCbCr = true;
    ASSERT_TRUE(raw.FromFile("s444.jpg", flags));
    TLoad grey; // the luminance alone, as the library gives a grey output
    ASSERT_TRUE(grey.FromFile("s444.jpg"));
    // Luminance of the first pixel is close to the grey of the decoded colour; the chroma sits near 128.
    const uint8_t* p = raw.Bitmap.GetScanLine(0);
    const uint8_t* bgr = grey.Bitmap.GetScanLine(0);
    const double y = 0.299 * bgr[2] + 0.587 * bgr[1] + 0.114 * bgr[0];
    // The tolerance covers rounding in the conversion to RGB and the clipping to 0..255, which the
    // raw samples have not gone through.
    EXPECT_NEAR(p[0], y, 2.0);
    // Guards against raw output that is really the converted picture.
    EXPECT_NE(std::memcmp(p, bgr, 70 * 3), 0);
}

TEST(JpegParams, ProgressIsRaisedWhenTheValueChangesAndEndsBelow100)
{
    TLoad load;
    std::vector<int32_t> seen;
    load.Progress.OnProgress = [&](TObject*, int32_t Percent) { seen.push_back(Percent); };
    ASSERT_TRUE(load.FromFile("s444.jpg"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 2); // trunc(1 x 100 / 46)
    EXPECT_GE(seen.back(), 99);
    EXPECT_LE(seen.back(), 100);
    // Strictly rising values show that rows which do not change the percentage raise no event.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i - 1], seen[i]);
}

// Splits one file into an abbreviated pair: quantisation tables (0xDB) and Huffman tables (0xC4)
// go to one stream, everything else to the other. Decoding with both must give the same pixels as
// the whole file.
TEST(JpegParams, TablesFromASeparateStreamDecodeAnAbbreviatedImage)
{
    const std::string data = FileBytes("s444.jpg");
    size_t scan = 0;
    // Both parts need their own SOI, because each is read as a JPEG stream in its own right.
    std::string tables = data.substr(0, 2);
    std::string image = data.substr(0, 2);
    for (const TSegment& s : Segments(data, scan)) {
        if (s.Code == 0xDB || s.Code == 0xC4)
            tables += s.Bytes;
        else if (s.Code != qm::jpeg::kSOS)
            image += s.Bytes;
    }
    // The end marker closes the tables-only stream.
    tables += "\xFF\xD9";
    // The copy starts at the SOS marker, which is why the loop above leaves the SOS segment out;
    // otherwise it would appear twice.
    image += data.substr(scan);
    TMemoryStream tableStream;
    Put(tableStream, tables);
    TMemoryStream imageStream;
    Put(imageStream, image);
    TLoad alone;
    EXPECT_FALSE(alone.From(imageStream));
    // The failed attempt has moved the stream position, so it is rewound before the second read.
    imageStream.SetPosition(0);
    TLoad load;
    ASSERT_TRUE(load.From(imageStream, {}, &tableStream));
    EXPECT_EQ(CompareWithPnm(load.Bitmap, TPnm("s444.ppm")), "");
}

// ---------------------------------------------------------------------------------------------- markers

TEST(JpegMarkers, KeptInFileOrderWithoutTheFirstApp0)
{
    std::string data = FileBytes("s444.jpg");
    // Both segments go directly behind the JFIF header: a comment first, then another APP0. The
    // expected list order follows this file order.
    data = InsertAfter(data, qm::jpeg::kAPP0,
                       Segment(qm::jpeg::kCOM, "a comment") + Segment(qm::jpeg::kAPP0, "JFXXsecond"));
    TLoad load;
    ASSERT_TRUE(load.FromBytes(data));
    TCVMarkerList& list = load.Params.JPEG_MarkerList;
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetMarkerType(0), qm::jpeg::kCOM);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(list.GetMarkerData(0)), 9), "a comment");
    EXPECT_EQ(list.GetMarkerType(1), qm::jpeg::kAPP0); // a second APP0 stays
    // The stored length covers the payload alone: "JFXXsecond" has 10 characters, and the two
    // length bytes are not counted.
    EXPECT_EQ(list.GetMarkerLength(1), 10);
}

// The header APP0 is produced by the writer, not taken from the marker list. Of the two markers
// added here, the comment must reach the file and the APP14 must not.
TEST(JpegMarkers, ResavingWritesTheJfifHeaderOnceAndNoStoredApp14)
{
    TLoad load;
    ASSERT_TRUE(load.FromFile("s444.jpg"));
    load.Params.JPEG_MarkerList.AddMarker(qm::jpeg::kAPP14, "Adobe-like", 10);
    load.Params.JPEG_MarkerList.AddMarker(qm::jpeg::kCOM, "kept", 4);
    TMemoryStream out;
    WriteJPegStream(&out, load.Bitmap, load.Params, load.Progress);
    ASSERT_FALSE(load.Aborting);
    size_t scan = 0;
    int app0 = 0, app14 = 0, com = 0;
    for (const TSegment& s : Segments(Bytes(out), scan)) {
        // Each comparison adds 0 or 1, so the three totals count the segments of their kind before
        // the scan.
        app0 += s.Code == qm::jpeg::kAPP0;
        app14 += s.Code == qm::jpeg::kAPP14;
        com += s.Code == qm::jpeg::kCOM;
    }
    EXPECT_EQ(app0, 1);
    EXPECT_EQ(app14, 0);
    EXPECT_EQ(com, 1);
}

// The packet makes a full round trip: it is turned into an APP1 payload, stored in the marker
// list, written, and read back into XMP_Info. A second read of the same bytes shows that
// LoadMetadata decides whether the field is filled.
TEST(JpegMarkers, IptcAndXmpComeFromTheirMarkers)
{
    TIOParamsVals source(nullptr);
    source.XMP_Info = "<x:xmpmeta>packet</x:xmpmeta>";
    std::vector<uint8_t> xmp;
    CVSaveXMPToJpegTag(&source, xmp);
    TLoad original;
    ASSERT_TRUE(original.FromFile("s420.jpg"));
    // The length parameter is 16 bits wide, so the payload has to fit a single segment.
    original.Params.JPEG_MarkerList.AddMarker(qm::jpeg::kAPP1, xmp.data(), static_cast<uint16_t>(xmp.size()));
    TMemoryStream out;
    WriteJPegStream(&out, original.Bitmap, original.Params, original.Progress);
    out.SetPosition(0);
    TLoad load;
    ASSERT_TRUE(load.From(out));
    EXPECT_EQ(load.Params.XMP_Info, source.XMP_Info);
    TLoad without;
    TReadFlags flags;
    flags.LoadMetadata = false;
    out.SetPosition(0);
    ASSERT_TRUE(without.From(out, flags));
    EXPECT_EQ(without.Params.XMP_Info, "");
}

// The profile split into ICC chunks of at most ChunkSize bytes, each an APP2 segment.
std::string IccSegments(const std::string& Profile, size_t ChunkSize)
{
    // Rounds up: 2500 bytes in chunks of 1000 give 3, with pieces of 1000, 1000 and 500 bytes.
    const size_t count = (Profile.size() + ChunkSize - 1) / ChunkSize;
    std::string out;
    // Chunk numbers start at 1, and each chunk also carries the total. Both are single bytes,
    // which limits a profile to 255 chunks.
    for (size_t i = 0; i < count; ++i)
        out += Segment(qm::jpeg::kAPP2, std::string(qm::jpeg::kICCSignature) + static_cast<char>(i + 1) +
                                            static_cast<char>(count) + Profile.substr(i * ChunkSize, ChunkSize));
    return out;
}

// The profile of a real file serves as the reference. It is cut up again, planted in a file in
// shuffled order, and must come back byte for byte.
TEST(JpegIcc, TheEmbeddedProfileIsGatheredFromItsChunksInOrder)
{
    TLoad single;
    ASSERT_TRUE(single.FromFile("icc.jpg"));
    ASSERT_TRUE(single.Params.InputICC && single.Params.InputICC->IsValid());
    TMemoryStream saved;
    single.Params.InputICC->SaveToStream(&saved, true);
    const std::string profile = Bytes(saved);
    EXPECT_GT(profile.size(), 1000u);

    // Three chunks, written out of order: the chunk numbers put them back.
    const std::string chunks = IccSegments(profile, 1000);
    size_t scan = 0;
    // The two SOI bytes are put in front because Segments starts reading at offset 2. There is no
    // SOS here, so the walk runs to the end of the string.
    const std::vector<TSegment> parts = Segments("\xFF\xD8" + chunks, scan);
    // Fixes the profile's size between 2001 and 3000 bytes; the shuffling below and the missing
    // middle chunk depend on exactly three parts.
    ASSERT_EQ(parts.size(), 3u);
    const std::string data =
        InsertAfter(FileBytes("s444.jpg"), qm::jpeg::kAPP0, parts[2].Bytes + parts[0].Bytes + parts[1].Bytes);
    TIOParamsVals params(nullptr);
    TMemoryStream s;
    Put(s, data);
    CVGetJpegICC(&s, params);
    // Reading the profile must leave the stream at its starting point, so a normal load can
    // follow.
    EXPECT_EQ(s.GetPosition(), 0);
    ASSERT_TRUE(params.InputICC && params.InputICC->IsValid());
    TMemoryStream again;
    params.InputICC->SaveToStream(&again, true);
    EXPECT_EQ(Bytes(again), profile);

    // A missing chunk gives no profile.
    TIOParamsVals partial(nullptr);
    TMemoryStream cut;
    Put(cut, InsertAfter(FileBytes("s444.jpg"), qm::jpeg::kAPP0, parts[0].Bytes + parts[2].Bytes));
    CVGetJpegICC(&cut, partial);
    EXPECT_FALSE(partial.InputICC && partial.InputICC->IsValid());
}

// Colour management on for one test, back to its setting after.
struct TColourManagement
{
    // The member initialiser runs before the constructor body, so it captures the old setting
    // before the body overwrites it.
    bool Saved = cvgEnableCMS;
    TColourManagement() { cvgEnableCMS = true; }
    // Restores the setting on every exit, including the early return of a failed ASSERT.
    ~TColourManagement() { cvgEnableCMS = Saved; }
};

// Applying the profile and keeping it are separate matters: the pixels are close to the reference
// in both passes. DropAppliedICC decides whether the transform and the APP2 markers survive the
// load.
TEST(JpegIcc, AnAppliedProfileIsDroppedWithItsMarkersOnlyWhenAsked)
{
    TColourManagement on;
    for (const bool drop : {true, false}) {
        TLoad load;
        TReadFlags flags;
        flags.DropAppliedICC = drop;
        ASSERT_TRUE(load.FromFile("icc.jpg", flags));
        ASSERT_TRUE(load.Params.InputICC);
        EXPECT_EQ(load.Params.InputICC->GetConverted(), drop); // the transform was made, then freed
        EXPECT_EQ(load.Params.InputICC->IsTransforming(), !drop);
        EXPECT_EQ(load.Params.JPEG_MarkerList.IndexOf(qm::jpeg::kAPP2) >= 0, !drop) << drop;
        // sRGB to sRGB: the decoded colours stay within rounding of djpeg's.
        const TPnm ref("icc.ppm");
        // The largest difference over all samples. Bitmap rows are BGR and the reference is RGB,
        // hence the 2 - c.
        int worst = 0;
        for (int32_t y = 0; y < ref.Height; ++y)
            for (int32_t x = 0; x < ref.Width; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(load.Bitmap.GetScanLine(y)[3 * x + c] - ref.At(x, y, 2 - c)));
        EXPECT_LE(worst, 2);
    }
    // Without colour management the profile is read but nothing is applied or dropped.
    cvgEnableCMS = false;
    TLoad plain;
    ASSERT_TRUE(plain.FromFile("icc.jpg"));
    EXPECT_FALSE(plain.Params.InputICC->GetConverted());
    EXPECT_GE(plain.Params.JPEG_MarkerList.IndexOf(qm::jpeg::kAPP2), 0);
}

TEST(JpegParams, TheExifThumbnailRequestFallsBackToThePictureAndKeepsTheFlag)
{
    // No EXIF block: the picture itself is decoded, from the data's own start inside the stream.
    TMemoryStream s;
    Put(s, "prefix" + FileBytes("s444.jpg"));
    // Skips the six bytes of "prefix". A fallback that rewound to position 0 instead of this one
    // would not restart at the picture.
    s.SetPosition(6);
    TLoad load;
    load.Params.SetJPEG_GetExifThumbnail(true);
    ASSERT_TRUE(load.From(s));
    EXPECT_TRUE(load.Params.GetJPEG_GetExifThumbnail());
    EXPECT_EQ(CompareWithPnm(load.Bitmap, TPnm("s444.ppm")), "");
}

// ------------------------------------------------------------------------------------------ damaged data

TEST(JpegDamaged, FailuresSetTheAbortFlag)
{
    const std::string good = FileBytes("s420.jpg");
    struct
    {
        const char* What;
        std::string Data;
        // Expected result of the read. The one true case lacks nothing but the end marker, so all
        // 46 rows are still there.
        bool Reads;
    } const cases[] = {
        {"empty stream", "", false},
        {"only the start bytes", "\xFF\xD8\xFF", false},
        {"cut before the scan", good.substr(0, ScanStart(good) - 10), false},
        {"garbage after the start", std::string("\xFF\xD8\xFF\xE0\x00\x02", 6) + std::string(300, '\x55'), false},
        {"a frame claiming 65000 x 65000 pixels", WithSize(65000, 65000), false},
        {"zero height", WithSize(70, 0), false},
        {"only the end-of-image marker missing", good.substr(0, good.size() - 2), true},
    };
    // Each case gets a new TLoad, so neither a raised abort flag nor old parameters carry over to
    // the next.
    for (const auto& c : cases) {
        TLoad load;
        EXPECT_EQ(load.FromBytes(c.Data), c.Reads) << c.What;
        if (c.Reads) {
            EXPECT_EQ(load.Rows, 46) << c.What;
        }
    }
}

// A file cut inside its scan data, baseline or progressive: the library completes the picture with its own fill,
// the rows before the cut are the file's, and the abort flag says the picture is incomplete.
TEST(JpegDamaged, CutScanDataKeepsThePictureAndAborts)
{
    for (const char* name : {"s420.jpg", "progressive.jpg"}) {
        const std::string good = FileBytes(name);
        TLoad whole;
        ASSERT_TRUE(whole.FromBytes(good)) << name;
        TLoad cut;
        // Keeps the headers and half of the bytes from the SOS marker onward. With the marker at
        // 600 in a file of 2600 bytes, the cut falls at 1600.
        EXPECT_FALSE(cut.FromBytes(good.substr(0, ScanStart(good) + (good.size() - ScanStart(good)) / 2))) << name;
        ASSERT_EQ(cut.Bitmap.GetWidth(), whole.Bitmap.GetWidth()) << name;
        ASSERT_EQ(cut.Bitmap.GetHeight(), whole.Bitmap.GetHeight()) << name;
        EXPECT_GT(cut.Params.JPEG_WarningTot, 0) << name;
        // "Corrupt JPEG data: premature end of data segment"
        EXPECT_EQ(cut.Params.JPEG_WarningCode, 117) << name;
        // In a progressive file each scan refines the whole picture, so a cut affects all rows,
        // even the first. The exact comparison below is therefore limited to the sequential file.
        if (std::string(name) != "s420.jpg")
            continue;
        // Sequential: the first rows are decoded in full.
        for (int32_t x = 0; x < whole.Bitmap.GetWidth(); ++x) {
            const TRGB a = cut.Bitmap.GetPixels(x, 0);
            const TRGB b = whole.Bitmap.GetPixels(x, 0);
            EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x;
        }
    }
}

// The comment sits before the damaged table, so it has been read by the time the library gives up.
// The failed load must still hand it out in the marker list.
TEST(JpegDamaged, ABadHuffmanTableFailsAndKeepsTheMarkersRead)
{
    std::string data = InsertAfter(FileBytes("s444.jpg"), qm::jpeg::kAPP0, Segment(qm::jpeg::kCOM, "before"));
    size_t scan = 0;
    // Runs along with the loop as the file offset of the current segment, because the segments are
    // copies and the patch has to go into data itself.
    size_t at = 2;
    for (const TSegment& s : Segments(data, scan)) {
        if (s.Code == 0xC4) {
            data[at + 4] = '\x07'; // table class 0, index 7: past the four tables there are
            break;
        }
        at += s.Bytes.size();
    }
    TLoad load;
    EXPECT_FALSE(load.FromBytes(data));
    ASSERT_EQ(load.Params.JPEG_MarkerList.GetCount(), 1);
    EXPECT_EQ(load.Params.JPEG_MarkerList.GetMarkerType(0), qm::jpeg::kCOM);
}

// The progress record's AbortFlag is not set here, so a failure has no flag to raise and shows
// just in the return value of 0. The data is a start marker followed at once by an end marker,
// with no picture between them.
TEST(JpegDamaged, AStreamWithoutAbortFlagStillFailsQuietly)
{
    TCVBitmap bitmap;
    TIOParamsVals params(nullptr);
    TProgressRec progress;
    TMemoryStream s;
    Put(s, "\xFF\xD8\xFF\xD9");
    EXPECT_EQ(ReadJPegStream(&s, nullptr, bitmap, params, progress,
                             {.LoadMetadata = true, .DropAppliedICC = true, .ReadICC = true}),
              0);
}

// --------------------------------------------------------------------------------------------- the writer

struct TMemoryWrite
{
    TMemoryStream Stream;
    TIOParamsVals Params{nullptr};
    // Declared in the same object as the progress record that points to it, so the flag lives as
    // long as the record does.
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;

    TMemoryWrite() { Progress.AbortFlag = &Aborting; }
    void Write(TCVBitmap& Bitmap) { WriteJPegStream(&Stream, Bitmap, Params, Progress); }
};

// Encodes the same source picture with each set of options and expects the stored file byte for
// byte. This pins the tables, the marker order and the coded data all at once.
TEST(JpegWriter, WritesWhatCjpegWritesForTheSameSettings)
{
    struct
    {
        const char* File;
        TIOJPEGColorspace Space;
        TIOJPEGCromaSubsampling Sampling;
        bool Progressive;
        // The defaults from here on let the first rows state just the options they vary.
        TIOJPEGDctMethod Dct = ioJPEG_ISLOW;
        bool OptimalHuffman = false;
        int32_t Smooth = 0;
    } const cases[] = {
        {"s444.jpg", ioJPEG_YCbCr, ioJPEG_NONE, false},
        {"s420.jpg", ioJPEG_YCbCr, ioJPEG_HIGH, false},
        {"s422.jpg", ioJPEG_YCbCr, ioJPEG_MEDIUM, false},
        {"progressive.jpg", ioJPEG_YCbCr, ioJPEG_HIGH, true},
        {"grey.jpg", ioJPEG_GRAYLEV, ioJPEG_HIGH, false},
        {"rgb.jpg", ioJPEG_RGB, ioJPEG_HIGH, false},
        {"s444-optimize.jpg", ioJPEG_YCbCr, ioJPEG_NONE, false, ioJPEG_ISLOW, true},
        {"s444-dct-fast.jpg", ioJPEG_YCbCr, ioJPEG_NONE, false, ioJPEG_IFAST},
        {"s444-smooth30.jpg", ioJPEG_YCbCr, ioJPEG_NONE, false, ioJPEG_ISLOW, false, 30},
    };
    TCVBitmap rose;
    LoadPpm(TPnm("src-rose.ppm"), rose);
    for (const auto& c : cases) {
        // A new writer for each case, so parameters and stream contents start out empty.
        TMemoryWrite w;
        w.Params.JPEG_Quality = 90;
        w.Params.JPEG_ColorSpace = c.Space;
        w.Params.JPEG_CromaSubsampling = c.Sampling;
        w.Params.JPEG_Progressive = c.Progressive;
        w.Params.JPEG_DCTMethod = c.Dct;
        w.Params.JPEG_OptimalHuffman = c.OptimalHuffman;
        w.Params.JPEG_Smooth = c.Smooth;
        w.Write(rose);
        ASSERT_FALSE(w.Aborting) << c.File;
        // Everything after the JFIF header is the same bytes (cjpeg writes an aspect-only density, we write
        // dots per inch).
        size_t ours = 0, theirs = 0;
        const std::string mine = Bytes(w.Stream);
        const std::string cjpeg = FileBytes(c.File);
        Segments(mine, ours);
        Segments(cjpeg, theirs);
        // Two bytes of SOI plus the 18 bytes of a JFIF APP0 segment: marker 2, length field 2,
        // contents 14. The rgb.jpg case has no JFIF header, but the same 20 bytes are skipped
        // there.
        const size_t jfifEnd = 2 + 18;
        EXPECT_EQ(mine.substr(jfifEnd), cjpeg.substr(jfifEnd)) << c.File;
    }
}

// Writes each colour space and reads it twice: natively for the format, colour space and density,
// then as cv24RGB to compare colours with the source.
TEST(JpegWriter, DensityAndColourSpacesReadBack)
{
    TCVBitmap rose;
    LoadPpm(TPnm("src-rose.ppm"), rose);
    struct
    {
        TIOJPEGColorspace Space;
        TIOJPEGColorspace ReadBack;
        TCVPixelFormat NativeFormat;
        bool Jfif; // JFIF, and with it the density, is written for grey, YCbCr and CMYK only
    } const cases[] = {
        {ioJPEG_CMYK, ioJPEG_CMYK, cvCMYK, true},
        {ioJPEG_YCbCrK, ioJPEG_YCbCrK, cvCMYK, false},
        {ioJPEG_GRAYLEV, ioJPEG_GRAYLEV, cv8g, true},
        {ioJPEG_RGB, ioJPEG_RGB, cv24RGB, false},
    };
    for (const auto& c : cases) {
        TMemoryWrite w;
        w.Params.JPEG_ColorSpace = c.Space;
        w.Params.SetDpiX(300);
        w.Params.SetDpiY(0); // the default instead
        // Full quality keeps coding loss small, so the colour check below reacts to wrong
        // conversions rather than to compression.
        w.Params.JPEG_Quality = 100;
        w.Write(rose);
        ASSERT_FALSE(w.Aborting);
        w.Stream.SetPosition(0);
        TLoad load;
        TReadFlags flags;
        flags.Native = true;
        ASSERT_TRUE(load.From(w.Stream, flags));
        EXPECT_EQ(load.Params.JPEG_ColorSpace, c.ReadBack);
        EXPECT_EQ(load.Bitmap.GetPixelFormat(), c.NativeFormat);
        // Without a JFIF header the library reports the aspect-only 1:1 it assumes.
        EXPECT_EQ(load.Params.GetDpiX(), c.Jfif ? 300 : 1);
        EXPECT_EQ(load.Params.GetDpiY(), c.Jfif ? gDefaultDPIY : 1);
        // As a cv24RGB picture the colours come back near the source's (ink and polarity right); grey
        // keeps only the luminance.
        if (c.Space == ioJPEG_GRAYLEV)
            continue;
        w.Stream.SetPosition(0);
        TLoad rgb;
        ASSERT_TRUE(rgb.From(w.Stream));
        double difference = 0;
        for (int32_t y = 0; y < rose.GetHeight(); ++y)
            for (int32_t i = 0; i < rose.GetWidth() * 3; ++i)
                difference += std::abs(rgb.Bitmap.GetScanLine(y)[i] - rose.GetScanLine(y)[i]);
        // Mean difference per sample. An average tolerates single samples that are far off,
        // whereas inverted ink or swapped channels would shift the picture as a whole.
        EXPECT_LT(difference / (rose.GetWidth() * rose.GetHeight() * 3), 4.0) << c.Space;
    }
}

TEST(JpegWriter, AnyPixelFormatIsWrittenAsItsRgbCopy)
{
    TCVBitmap grey(16, 8, cv8g);
    // Every row has its own grey, from 0 in the first to 210 in the last, so a misplaced row would
    // be noticed.
    for (int32_t y = 0; y < 8; ++y)
        std::memset(grey.GetScanLine(y), y * 30, 16);
    TMemoryWrite w;
    w.Params.JPEG_Quality = 100;
    w.Write(grey);
    ASSERT_FALSE(w.Aborting);
    EXPECT_EQ(grey.GetPixelFormat(), cv8g); // the caller's bitmap is not converted
    w.Stream.SetPosition(0);
    TLoad load;
    ASSERT_TRUE(load.From(w.Stream));
    for (int32_t y = 0; y < 8; ++y)
        EXPECT_NEAR(load.Bitmap.GetScanLine(y)[3 * 5 + 1], y * 30, 2) << y;
}

// Two failures that raise the flag without an exception: an empty bitmap, where nothing reaches
// the stream, and a stream that stops accepting bytes partway.
TEST(JpegWriter, ZeroSizeAndShortWritesSetTheAbortFlag)
{
    TCVBitmap empty;
    TMemoryWrite none;
    none.Write(empty);
    EXPECT_TRUE(none.Aborting);
    EXPECT_EQ(none.Stream.GetSize(), 0);

    // A stream that takes at most 100 bytes.
    qm::test::TLimitedStream shortStream(100);
    TCVBitmap rose;
    LoadPpm(TPnm("src-rose.ppm"), rose);
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    WriteJPegStream(&shortStream, rose, params, progress);
    EXPECT_TRUE(aborting);
    // The stream is filled up to its limit, so the failure occurred while writing and not before
    // the first byte.
    EXPECT_EQ(shortStream.GetSize(), 100);
}

// Unlike a short write, an error inside the library both sets the abort flag and throws. The
// number in the message is left as a question mark.
TEST(JpegWriter, ALibraryErrorSetsTheFlagAndRaisesWithTheMessage)
{
    // The library's limit is 65500, so this width is the first one refused.
    TCVBitmap wide(65501, 1, cv24RGB); // past the library's largest dimension
    TMemoryWrite w;
    try {
        w.Write(wide);
        // Reached if the write returns normally, which would otherwise let the test pass without
        // checking the message.
        FAIL() << "no exception";
    } catch (const ECVJpegException& e) {
        EXPECT_EQ(e.Message(), "Maximum supported image dimension is ? pixels");
    }
    EXPECT_TRUE(w.Aborting);
}

// A tall picture of 8-row bands, each of its own colour, so that a row handed over in the wrong place shows.
void PaintBands(TCVBitmap& Bitmap, int32_t Width, int32_t Height)
{
    Bitmap.Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        // The multiplication wraps modulo 2^32 and spreads consecutive band numbers over the whole
        // range, so that neighbouring bands get very different colours.
        const auto band = static_cast<uint32_t>(y / 8) * 2654435761u;
        uint8_t* row = Bitmap.GetScanLine(y);
        // The channels use shifts of 4, 12 and 20. Band 1 has the product 0x9E3779B1 and so the
        // bytes 0x9B, 0x77 and 0xE3; band 0 is black.
        for (int32_t i = 0; i < Width * 3; ++i)
            row[i] = static_cast<uint8_t>(band >> (8 * (i % 3) + 4));
    }
}

// The 1000 rows make 125 bands, enough to show rows that are repeated, skipped or swapped anywhere
// in a long picture. Bands of 8 rows line up with the 8 x 8 blocks, so each block is flat and
// loses little.
TEST(JpegWriter, ManyRowsComeBackInTheirPlaces)
{
    TCVBitmap bands;
    PaintBands(bands, 24, 1000);
    for (const TIOJPEGColorspace space : {ioJPEG_YCbCr, ioJPEG_RGB, ioJPEG_CMYK}) {
        TMemoryWrite w;
        w.Params.JPEG_Quality = 100;
        w.Params.JPEG_ColorSpace = space;
        // With subsampled chroma one block would span two bands and blur their colours beyond the
        // tolerance.
        w.Params.JPEG_CromaSubsampling = ioJPEG_NONE;
        w.Write(bands);
        ASSERT_FALSE(w.Aborting) << space;
        w.Stream.SetPosition(0);
        TLoad load;
        ASSERT_TRUE(load.From(w.Stream)) << space;
        ASSERT_EQ(load.Bitmap.GetHeight(), 1000);
        for (int32_t y = 0; y < 1000; ++y) {
            int32_t worst = 0;
            for (int32_t i = 0; i < 24 * 3; ++i)
                worst = std::max(worst, std::abs(load.Bitmap.GetScanLine(y)[i] - bands.GetScanLine(y)[i]));
            ASSERT_LE(worst, 12) << space << " row " << y;
        }
    }
}

// The count in Progress.Done must already include the current row when the event fires. With 1000
// rows, row 1 reports 0 percent and from then on every tenth row reports the next value, ending
// with 100 at row 1000.
TEST(JpegWriter, ProgressGoesOutOncePerPercentAsSoonAsItsRowIsWritten)
{
    TCVBitmap bands;
    PaintBands(bands, 16, 1000);
    TMemoryWrite w;
    std::vector<std::pair<int32_t, int32_t>> seen; // each value with the rows written when it went out
    w.Progress.OnProgress = [&](TObject*, int32_t Percent) { seen.emplace_back(Percent, w.Progress.Done); };
    w.Write(bands);
    ASSERT_FALSE(w.Aborting);
    std::vector<std::pair<int32_t, int32_t>> expected{{0, 1}};
    for (int32_t percent = 1; percent <= 100; ++percent)
        expected.emplace_back(percent, percent * 10);
    EXPECT_EQ(seen, expected);
    // The end marker shows that the file was finished after the last progress event.
    EXPECT_EQ(Bytes(w.Stream).substr(static_cast<size_t>(w.Stream.GetSize()) - 2), "\xFF\xD9");

    // A stop ends the save unfinished, with nothing reported after it.
    TMemoryWrite stopped;
    seen.clear();
    stopped.Progress.OnProgress = [&](TObject*, int32_t Percent) {
        seen.emplace_back(Percent, stopped.Progress.Done);
        // The flag goes up inside the event for row 500, so the pair (50, 500) has to be the last
        // one recorded.
        if (Percent == 50)
            stopped.Aborting = true;
    };
    stopped.Write(bands);
    EXPECT_TRUE(stopped.Aborting);
    EXPECT_EQ(seen.back(), std::make_pair(50, 500));
    const std::string data = Bytes(stopped.Stream);
    // An aborted save must not end in a marker that makes the file look complete.
    EXPECT_EQ(data.find("\xFF\xD9"), std::string::npos);
}

// ------------------------------------------------------------------------------------- the message table

TEST(JpegMessages, CodesAreMatchedByMeaningAndTextsFollowTheClassicTable)
{
    EXPECT_EQ(qm::jpeg::JpegClassicCode(JERR_TOO_LITTLE_DATA), qm::jpeg::kJpegTooFewScanlines);
    EXPECT_EQ(qm::jpeg::JpegClassicCode(JWRN_JPEG_EOF), 120);
    EXPECT_EQ(qm::jpeg::JpegClassicCode(JERR_NO_SOI), 53);
    EXPECT_EQ(qm::jpeg::JpegClassicCode(JERR_BAD_CROP_SPEC), -1); // not in the classic release
    EXPECT_EQ(qm::jpeg::JpegMessageText(0), "Bogus message code ?");
    EXPECT_EQ(qm::jpeg::JpegMessageText(67), "Application transferred too few scanlines");
    // Numbers 73 and 74 lie inside the table but have an empty text, unlike numbers outside it,
    // which give "Corrupted".
    EXPECT_EQ(qm::jpeg::JpegMessageText(73), "");
    EXPECT_EQ(qm::jpeg::JpegMessageText(74), "");
    EXPECT_EQ(qm::jpeg::JpegMessageText(123), "Application transferred too many scanlines");
    // One past the last message, 123. Together with -1 below this covers both ends of the valid
    // range.
    EXPECT_EQ(qm::jpeg::JpegMessageText(124), "Corrupted");
    EXPECT_EQ(qm::jpeg::JpegMessageText(-1), "Corrupted");
}

} // namespace
} // namespace qm::jpeg_test
