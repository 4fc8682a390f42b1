// The JPEG 2000 codec: files made by OpenJPEG's and Grok's tools decode as Grok decodes them (apart from the
// results listed beside the fixtures), both containers written and read back, the option text, the YCbCr
// tables, damaged input failing through the abort flag, and what Grok makes of the files written here.
#include "codecs/j2k/j2k.h"

#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Ends in a slash because the tests append bare fixture names to it.
const std::string kData = qm::test::TestDataDir() + "/j2k/";

// One load: the bitmap, the parameters and the abort flag it reports through.
struct TReadRun
{
    TCVBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;

    // The flag's address points into this same object, so a run must stay where it was built. The
    // atomic member already makes copying a compile error.
    TReadRun() { Progress.AbortFlag = &Aborting; }

    // The reader's outcome is judged by the abort flag alone. Nothing here clears the flag again,
    // so each load takes a new TReadRun.
    bool From(TStream& Stream, bool Preview = false)
    {
        J2KReadStream(&Stream, Bitmap, Params, Preview, Progress);
        return !Aborting;
    }
    bool FromBytes(const std::string& Bytes, bool Preview = false)
    {
        TMemoryStream stream;
        stream.Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        // Writing leaves the position at the end; without the rewind the reader would start behind
        // the last byte.
        stream.SetPosition(0);
        return From(stream, Preview);
    }
    bool FromFile(const std::string& Name, bool Preview = false)
    {
        TMemoryStream file;
        file.LoadFromFile(kData + Name);
        return From(file, Preview);
    }
};

// A file that cannot be opened gives an empty string rather than an error, so callers that index
// into the result check its size first or rely on a later check failing.
std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PGM or PPM: samples in order, 8 or 16 bits (big-endian) as its maximum says.
struct TPnmSamples
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 0;
    int32_t Maximum = 0;
    std::vector<uint16_t> Samples;

    // Samples lie row by row with the channels of a pixel side by side: in a 19 pixel wide PPM,
    // At(2, 1, 1) is sample (19 + 2) * 3 + 1 = 64. There is no range check, so the position must
    // lie inside the picture and its samples must have been read.
    uint16_t At(int32_t X, int32_t Y, int32_t C) const { return Samples[size_t((Y * Width + X) * Channels + C)]; }
};

// Anything that does not start with P6 is taken as one channel. A missing file arrives as empty
// bytes: the header numbers all come out as 0 and no samples are read, so a caller can tell by a
// Width of 0.
TPnmSamples ReadPnm(const std::string& Path)
{
    const std::string bytes = ReadFile(Path);
    size_t at = 2;
    // Reads the next decimal number of the header, first passing over white space and comments
    // that run from '#' to the end of the line. It leaves the position on the first byte after the
    // digits.
    auto number = [&] {
        while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                at = bytes.find('\n', at);
            ++at;
        }
        int32_t value = 0;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
            value = value * 10 + (bytes[at++] - '0');
        return value;
    };
    TPnmSamples pnm;
    pnm.Channels = bytes.substr(0, 2) == "P6" ? 3 : 1;
    pnm.Width = number();
    pnm.Height = number();
    pnm.Maximum = number();
    // Exactly one white-space byte separates the maximum from the samples. Skipping more would
    // swallow a first sample whose value happens to be that of a space or line feed.
    ++at;
    const size_t count = size_t(pnm.Width) * pnm.Height * pnm.Channels;
    const bool wide = pnm.Maximum > 255;
    // For wide samples both bytes must still be there, hence the extra 1 in the bound. A cut file
    // ends the loop early and leaves fewer samples than the header promises.
    for (size_t i = 0; i < count && at + (wide ? 1 : 0) < bytes.size(); ++i) {
        // The high byte is read in a statement of its own, which fixes the order of the two
        // increments. The bytes 0F A0 give 0x0FA0 = 4000.
        const auto hi = static_cast<uint8_t>(bytes[at++]);
        pnm.Samples.push_back(wide ? uint16_t(hi << 8 | static_cast<uint8_t>(bytes[at++])) : hi);
    }
    return pnm;
}

// The picture's channel C (0 red, 1 green, 2 blue) at X, Y.
uint8_t Channel(TCVBitmap& Bitmap, int32_t X, int32_t Y, int32_t C)
{
    // A 24-bit row stores blue, green, red, so the channel number counts backwards: for X = 4 blue
    // is byte 12, green 13 and red 14. One-bit bitmaps cannot be read this way.
    return Bitmap.GetScanLine(Y)[X * 3 + 2 - C];
}

// A colourful picture, with an alpha channel that is partly transparent when asked.
void Paint(TCVBitmap& Bitmap, int32_t Width, int32_t Height, bool Alpha)
{
    // A fatal failure leaves only this helper, not the test that called it; the helper returns
    // void because the ASSERT macros need that.
    ASSERT_TRUE(Bitmap.Allocate(Width, Height, cv24RGB));
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            // The sums wrap at 256, which gives the picture hard edges besides its slopes: at x =
            // 36, y = 28 blue is 252 + 28 = 280, stored as 24.
            uint8_t* p = Bitmap.GetScanLine(y) + x * 3;
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 13 + 5);
            p[2] = uint8_t((x ^ y) * 9);
        }
    // The left half stays opaque and the right half takes wrapping values. With a width of 37 the
    // change comes at x = 18, where the first row has 198; at x = 24 it has 264 - 256 = 8.
    if (Alpha)
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                Bitmap.SetAlpha(x, y, uint8_t(x < Width / 2 ? 255 : x * 11 + y));
}

// One save, the counterpart of TReadRun: the output stream, the parameters and the abort flag that
// tells whether the writer succeeded.
struct TSave
{
    TMemoryStream Stream;
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;

    TSave() { Progress.AbortFlag = &Aborting; }
    bool Write(TCVBitmap& Bitmap, int32_t Format)
    {
        J2KWriteStream(&Stream, Bitmap, Params, Progress, Format);
        return !Aborting;
    }
    // Copies the stream's memory from its start whatever the current position is, so no rewind is
    // needed after Write.
    std::string Bytes()
    {
        return std::string(reinterpret_cast<const char*>(Stream.GetMemory()), size_t(Stream.GetSize()));
    }
};

// Compares size, pixel format and colours, but not the alpha channel; a test that cares about
// opacity must compare it separately.
bool SamePixels(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    const size_t rowBytes = A.GetPixelFormat() == cv1g ? size_t(A.GetWidth() + 7) / 8 : size_t(A.GetWidth()) * 3;
    for (int32_t y = 0; y < A.GetHeight(); ++y) {
        // One-bit rows are compared pixel by pixel because the last byte may hold unused bits: 21
        // pixels take 3 bytes, which leaves 3 bits that belong to no pixel. In 24-bit rows the
        // comparison stops after Width * 3 bytes, so row padding does not count.
        if (A.GetPixelFormat() == cv1g) {
            for (int32_t x = 0; x < A.GetWidth(); ++x)
                if (A.GetPixels_cv1g(x, y) != B.GetPixels_cv1g(x, y))
                    return false;
        } else if (std::memcmp(A.GetScanLine(y), B.GetScanLine(y), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- small rules

TEST(J2K, SignatureTestsReadTheirBytesAndPutTheStreamBack)
{
    // The length is given because the text starts with zero bytes; without it the string would
    // come out empty.
    const std::string jp2("\0\0\0\x0CjP  \r\n\x87\n", 12);
    // The refusals cover a JP2 signature one byte short, a code stream whose second marker is FF
    // 52 instead of FF 51, one that ends after the first marker, and no bytes at all.
    struct TCase
    {
        std::string Bytes;
        bool JP2;
        bool J2K;
    } cases[] = {
        {jp2 + "more", true, false},
        {jp2.substr(0, 11), false, false},
        {std::string("\xFF\x4F\xFF\x51", 4) + "xx", false, true},
        {std::string("\xFF\x4F\xFF\x52", 4), false, false},
        {std::string("\xFF\x4F", 2), false, false},
        {"", false, false},
    };
    for (const TCase& c : cases) {
        TMemoryStream stream;
        // Two bytes in front move the signature to offset 2. A test function that read from the
        // start of the stream, or put the position back to 0, would be caught.
        stream.Write("ab", 2);
        stream.Write(c.Bytes.data(), static_cast<int32_t>(c.Bytes.size()));
        stream.SetPosition(2);
        EXPECT_EQ(J2KTryStreamJP2(&stream), c.JP2) << c.Bytes.size();
        EXPECT_EQ(stream.GetPosition(), 2);
        EXPECT_EQ(J2KTryStreamJ2K(&stream), c.J2K) << c.Bytes.size();
        EXPECT_EQ(stream.GetPosition(), 2);
    }
}

TEST(J2K, OptionTextNamesTheRateAndTheProgressionOrder)
{
    // The rate is written without trailing zeros, and a rate above 1 is passed through unchanged.
    // The order's first letter is what a cut-off file keeps best: l for quality layers, r for
    // resolutions.
    struct TCase
    {
        double Rate;
        TIOJ2000ScalableBy By;
        const char* Text;
    } cases[] = {
        {1.0, ioJ2000_Rate, "rate=1 prg=lrcp"},
        {0.5, ioJ2000_Resolution, "rate=0.5 prg=rlcp"},
        {0.125, ioJ2000_Rate, "rate=0.125 prg=lrcp"},
        {2.5, ioJ2000_Resolution, "rate=2.5 prg=rlcp"},
    };
    for (const TCase& c : cases) {
        TIOParamsVals params(nullptr);
        params.J2000_Rate = c.Rate;
        params.J2000_ScalableBy = c.By;
        EXPECT_EQ(J2KOptionText(params), c.Text);
    }
}

TEST(J2K, YCbCrTablesRoundTheirProductsInSinglePrecision)
{
    const TJ2KYCbCrTables& t = J2KYCbCrTables();
    struct TCase
    {
        // Index 128 is neutral chroma and adds nothing. Entries round to nearest: for red, (0 -
        // 128) * 1.402 = -179.46 gives -179 and (64 - 128) * 1.402 = -89.73 gives -90; for blue,
        // (0 - 128) * 1.772 = -226.8 gives -227.
        int32_t Index, CrToRed, CbToBlue, CrToGreen, CbToGreen;
    } cases[] = {
        {0, -179, -227, 91, 44},   {128, 0, 0, 0, 0},       {129, 1, 2, -1, 0},
        {255, 178, 225, -91, -44}, {64, -90, -113, 46, 22},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(t.CrToRed[c.Index], c.CrToRed);
        EXPECT_EQ(t.CbToBlue[c.Index], c.CbToBlue);
        EXPECT_EQ(t.CrToGreen[c.Index], c.CrToGreen);
        EXPECT_EQ(t.CbToGreen[c.Index], c.CbToGreen);
    }
}

TEST(J2K, TemporaryStreamLeavesNoFileBehind)
{
    qm::test::TScratchFolder folder;
    // A global that other tests in the process see too, so it is cleared below. The checks in
    // between are EXPECTs, which let the test run on to that line even when one fails.
    DefTEMPPATH = folder.Prefix();
    {
        // The inner block ends the stream's life before the folder is inspected; while the stream
        // exists its file may still be there.
        TCVTmpStream stream;
        // A search that may match only at position 0 works as a "starts with" test.
        EXPECT_EQ(stream.GetFileName().rfind(folder.Prefix() + "corvane", 0), 0u) << stream.GetFileName();
        stream.Write("data", 4);
        stream.SetPosition(0);
        char back[4] = {};
        EXPECT_EQ(stream.Read(back, 4), 4);
        EXPECT_EQ(std::string(back, 4), "data");
    }
    DefTEMPPATH.clear();
    EXPECT_TRUE(folder.IsEmpty());
}

// ---------------------------------------------------------------------------------------------- other tools' files

struct TFixture
{
    const char* File;
    int32_t Tolerance; // lossy files: the libraries' inverse wavelets round apart
};

TEST(J2K, FilesFromOtherToolsLoadAsGrokDecodesThem)
{
    const TFixture fixtures[] = {
        {"opj-rgb.jp2", 0},    {"opj-rgb-rlcp.j2k", 0},  {"opj-rgb-lrcp.jp2", 0},  {"opj-grey.j2k", 0},
        {"opj-grey12.jp2", 0}, {"opj-rgb-lossy.jp2", 1}, {"grk-rgb.j2k", 0},       {"grk-grey.jp2", 0},
        {"grk-grey12.j2k", 0}, {"grk-rgb-rlcp.jp2", 0},  {"grk-rgb-lossy.j2k", 1},
    };
    for (const TFixture& f : fixtures) {
        SCOPED_TRACE(f.File);
        const std::string file = f.File;
        // The file name carries the facts: "grey" in it means one component, and the expected
        // picture lies beside the fixture under the full name plus an extension, as in
        // opj-grey12.jp2.pgm.
        const bool grey = file.find("grey") != std::string::npos;
        const TPnmSamples expected = ReadPnm(kData + file + (grey ? ".pgm" : ".ppm"));
        // Catches a missing expected picture, which ReadPnm reports as a width of 0, before it
        // shows up as a puzzling size mismatch.
        ASSERT_GT(expected.Width, 0);
        TReadRun load;
        ASSERT_TRUE(load.FromFile(file));
        // Grey files load as 24-bit bitmaps too, with the grey value in all three channels. That
        // is why the loop below compares each channel with the one expected sample.
        ASSERT_EQ(load.Bitmap.GetPixelFormat(), cv24RGB);
        ASSERT_EQ(load.Bitmap.GetWidth(), expected.Width);
        ASSERT_EQ(load.Bitmap.GetHeight(), expected.Height);
        EXPECT_EQ(load.Params.SamplesPerPixel, grey ? 1 : 3);
        EXPECT_EQ(load.Params.BitsPerSample, expected.Maximum > 255 ? 12 : 8);
        // The top 8 bits of wider samples.
        const int32_t shift = expected.Maximum > 255 ? 4 : 0;
        // Gathers the largest difference over the whole picture, so a bad decode gives one message
        // with its size instead of one for each pixel.
        int32_t worst = 0;
        for (int32_t y = 0; y < expected.Height; ++y)
            for (int32_t x = 0; x < expected.Width; ++x)
                for (int32_t c = 0; c < 3; ++c) {
                    // A 12-bit sample of 4000 is expected as 4000 >> 4 = 250.
                    const int32_t want = expected.At(x, y, grey ? 0 : c) >> shift;
                    worst = std::max(worst, std::abs(Channel(load.Bitmap, x, y, c) - want));
                }
        EXPECT_LE(worst, f.Tolerance);
    }
}

// Photo-sized files compress to a few kilobytes: the allocation guard weighs the picture against the whole code
// stream, not against what is left once OpenJPEG has buffered it. The gradient's red runs across, green down.
TEST(J2K, PhotoSizedLossyFilesLoad)
{
    for (const char* file : {"opj-1000x700-tiled.j2k", "opj-1000x700.jp2"}) {
        SCOPED_TRACE(file);
        TReadRun load;
        ASSERT_TRUE(load.FromFile(file));
        ASSERT_EQ(load.Bitmap.GetWidth(), 1000);
        ASSERT_EQ(load.Bitmap.GetHeight(), 700);
        int32_t worst = 0;
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 1000; ++x) {
                // Integer division truncates, as at x = 500: 127500 / 999 gives 127. The tolerance
                // of 3 below takes in the loss of compression.
                const int32_t want[3] = {x * 255 / 999, y * 255 / 699, 96};
                for (int32_t c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(Channel(load.Bitmap, x, y, c) - want[c]));
            }
        EXPECT_LE(worst, 3);
    }
}

// A JP2 file of four sRGB components without channel definitions: the fourth is the opacity, as in a code
// stream. The expected planes are the source's, written losslessly.
TEST(J2K, AFourthComponentWithoutChannelDefinitionsIsTheAlpha)
{
    const std::string raw = ReadFile(kData + "src-rgba.raw");
    // Four planes of 35 bytes, 140 in all. The lookup below does not check its index, so a missing
    // or short file has to stop the test here.
    ASSERT_EQ(raw.size(), 7u * 5 * 4);
    TReadRun load;
    ASSERT_TRUE(load.FromFile("opj-rgba-nocdef.jp2"));
    ASSERT_EQ(load.Bitmap.GetWidth(), 7);
    ASSERT_TRUE(load.Bitmap.GetHasAlphaChannel());
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            // The source is planar, not interleaved: pixel (2, 1) of plane P is byte P * 35 + 9.
            const auto plane = [&](size_t P) { return static_cast<uint8_t>(raw[P * 35 + size_t(y * 7 + x)]); };
            for (int32_t c = 0; c < 3; ++c)
                ASSERT_EQ(Channel(load.Bitmap, x, y, c), plane(size_t(c))) << x << "," << y;
            ASSERT_EQ(load.Bitmap.GetAlpha(x, y), plane(3)) << x << "," << y;
        }
}

TEST(J2K, SubsampledChromaIsRepeatedOverItsPixels)
{
    const std::string raw = ReadFile(kData + "src-420.raw");
    // 192 bytes of luma, then Cb and Cr planes of 8 x 6 = 48 bytes each, which start at 192 and
    // 240.
    ASSERT_EQ(raw.size(), 16u * 12 + 2 * 8 * 6);
    TReadRun load;
    ASSERT_TRUE(load.FromFile("opj-420.j2k"));
    ASSERT_EQ(load.Bitmap.GetWidth(), 16);
    ASSERT_EQ(load.Bitmap.GetHeight(), 12);
    // The expected colours use the codec's own tables, so this test covers the placing and adding
    // of the chroma; the table values have a test of their own.
    const TJ2KYCbCrTables& t = J2KYCbCrTables();
    auto at = [&](size_t i) { return static_cast<uint8_t>(raw[i]); };
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t luma = at(size_t(y * 16 + x));
            // Halving both coordinates gives each 2 x 2 block one chroma sample: pixel (5, 3) has
            // its luma at 53, its Cb at 192 + 10 and its Cr at 240 + 10.
            const uint8_t cb = at(192 + size_t(y / 2 * 8 + x / 2));
            const uint8_t cr = at(240 + size_t(y / 2 * 8 + x / 2));
            // The sums can leave the byte range and must be clamped, not wrapped: luma 250 with Cr
            // 255 gives 250 + 178 = 428, stored as 255.
            ASSERT_EQ(Channel(load.Bitmap, x, y, 0), std::clamp(luma + t.CrToRed[cr], 0, 255)) << x << "," << y;
            ASSERT_EQ(Channel(load.Bitmap, x, y, 1), std::clamp(luma + t.CbToGreen[cb] + t.CrToGreen[cr], 0, 255));
            ASSERT_EQ(Channel(load.Bitmap, x, y, 2), std::clamp(luma + t.CbToBlue[cb], 0, 255));
        }
}

TEST(J2K, SignedSamplesAreMovedUpByHalfTheirRange)
{
    const std::string raw = ReadFile(kData + "src-420.raw");
    TReadRun load;
    ASSERT_TRUE(load.FromFile("opj-signed.j2k"));
    ASSERT_EQ(load.Bitmap.GetWidth(), 16);
    // Only the luma plane at the front of the raw file is used, its bytes taken as signed.
    // Flipping the top bit equals adding 128: F0, which is -16, becomes 70, which is 112.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(Channel(load.Bitmap, x, y, 0), static_cast<uint8_t>(raw[size_t(y * 16 + x)]) ^ 0x80);
}

TEST(J2K, PreviewFillsTheParametersAndLeavesTheBitmap)
{
    TReadRun load;
    // A leftover entry from an earlier picture, planted to show that even a preview empties the
    // colour map.
    load.Params.ColorMap.push_back(TRGB{1, 2, 3});
    ASSERT_TRUE(load.FromFile("grk-grey12.j2k", true));
    EXPECT_TRUE(load.Bitmap.IsEmpty());
    EXPECT_EQ(load.Params.Width, 19);
    EXPECT_EQ(load.Params.OriginalHeight, 11);
    EXPECT_EQ(load.Params.BitsPerSample, 12);
    EXPECT_EQ(load.Params.SamplesPerPixel, 1);
    // A bare code stream has no place for a resolution, so the program's default has to appear.
    EXPECT_EQ(load.Params.GetDpiX(), gDefaultDPIX);
    EXPECT_TRUE(load.Params.ColorMap.empty());
}

TEST(J2K, ProgressAfterEachRowAndTheAbortFlag)
{
    // Row times 100 / height after each of the 11 rows, truncated.
    TReadRun load;
    std::vector<int32_t> seen;
    load.Progress.OnProgress = [&](TObject*, int32_t percent) { seen.push_back(percent); };
    ASSERT_TRUE(load.FromFile("opj-rgb.jp2"));
    // The list runs 0, 9, 18 and so on up to 10 * 100 / 11 = 90; the reader does not report 100.
    std::vector<int32_t> expected;
    for (int32_t row = 0; row < 11; ++row)
        expected.push_back(row * 100 / 11);
    EXPECT_EQ(seen, expected);

    // A listener that stops after the third row, reading and writing alike.
    TReadRun stopped;
    int calls = 0;
    stopped.Progress.OnProgress = [&](TObject*, int32_t) {
        if (++calls == 3)
            stopped.Aborting = true;
    };
    EXPECT_FALSE(stopped.FromFile("opj-rgb.jp2"));
    // The flag is looked at after every row: no fourth call comes once the third has set it.
    EXPECT_EQ(calls, 3);
    // A row is complete before its progress call, so the third row matches the full load although
    // the read was given up there.
    EXPECT_EQ(std::memcmp(stopped.Bitmap.GetScanLine(2), load.Bitmap.GetScanLine(2), 19 * 3), 0);

    TSave save;
    int rows = 0;
    save.Progress.OnProgress = [&](TObject*, int32_t) {
        if (++rows == 3)
            save.Aborting = true;
    };
    EXPECT_FALSE(save.Write(load.Bitmap, kJ2KWriteJP2));
    EXPECT_EQ(rows, 3);
    // The writer reports progress before any output reaches the stream, so a save stopped in its
    // rows leaves the stream empty.
    EXPECT_EQ(save.Stream.GetSize(), 0);
}

// ---------------------------------------------------------------------------------------------- damaged input

TEST(J2K, DamagedAndCutFilesFailThroughTheAbortFlag)
{
    const std::string whole = ReadFile(kData + "opj-rgb.jp2");
    const std::string stream = ReadFile(kData + "grk-rgb.j2k");
    // Offset 42 is the sum of what comes before it: two markers (4), the segment length and
    // capabilities (4), eight 4-byte sizes and offsets (32) and the component count (2). The field
    // stores the precision less one, so 7F means 128.
    std::string wideSamples = stream;
    // The first component's Ssiz in the SIZ segment: a precision of 128 bits.
    wideSamples[42] = '\x7F';
    std::string noColour = whole;
    // Behind the four letters of the box type come the method, precedence and approximation bytes,
    // so the colour space number starts 7 bytes after the match.
    noColour.replace(noColour.find("colr") + 7, 4, std::string("\0\0\0\x0C", 4)); // CMYK
    // The cuts fall right after the signature, inside the headers and in the last 40 bytes of the
    // tile data. Even that last one must fail rather than pass off a partial picture as whole.
    const std::string cases[] = {
        whole.substr(0, 12),
        whole.substr(0, 60),
        stream.substr(0, 30),
        stream.substr(0, 4) + std::string(60, '\xAB'),
        wideSamples,
        noColour,
        stream.substr(0, stream.size() - 40),
        "not a picture at all",
    };
    for (const std::string& bytes : cases) {
        TReadRun load;
        EXPECT_FALSE(load.FromBytes(bytes)) << bytes.size();
    }
}

// The size segment's tile width and height (XTsiz, YTsiz) set in a code stream that starts at Start.
std::string WithTileSize(std::string Bytes, size_t Start, uint32_t Width, uint32_t Height)
{
    // The tile width is 24 bytes in: two markers, length and capabilities (8), then picture size
    // and offset (16). Numbers are big-endian, so a width of 4 is written as 00 00 00 04. Bytes
    // comes by value, which keeps the caller's fixture intact for the next case.
    for (const auto& [at, value] : {std::pair{Start + 24, Width}, std::pair{Start + 28, Height}})
        for (size_t i = 0; i < 4; ++i)
            Bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    return Bytes;
}

// A 19 x 11 picture in tiles of 1 x 1 declares 209 tiles, of 2 x 2 60, of 4 x 4 15; each code stream holds
// some 560 bytes, room for the tile-part headers of 46 tiles. A header that declares more is refused before
// OpenJPEG reads it, so even a preview, which reads nothing but the header, fails.
TEST(J2K, MoreTilesThanTheCodeStreamCanOpenAreRefusedFromTheHeader)
{
    const std::string stream = ReadFile(kData + "grk-rgb.j2k");
    const std::string file = ReadFile(kData + "opj-rgb.jp2");
    // The code stream begins directly after the four letters of its box type; offsets in the size
    // segment count from there.
    const size_t inBox = file.find("jp2c") + 4;
    // The verdicts below depend on these lengths: at 12 bytes for each tile-part header, 559 / 12
    // gives 46, between the 15 tiles accepted and the 60 refused. A fixture of another size could
    // move that limit past a case.
    ASSERT_EQ(stream.size(), 559u);
    ASSERT_EQ(file.size() - inBox, 562u);
    struct TCase
    {
        std::string Bytes;
        bool Refused;
    };
    const TCase cases[] = {
        {WithTileSize(stream, 0, 1, 1), true},   {WithTileSize(stream, 0, 2, 2), true},
        {WithTileSize(stream, 0, 4, 4), false},  {WithTileSize(file, inBox, 1, 1), true},
        {WithTileSize(file, inBox, 2, 2), true}, {WithTileSize(file, inBox, 4, 4), false},
    };
    for (const TCase& c : cases) {
        // The loop variable refers into the array, so subtracting the array's start gives the
        // number of the case.
        SCOPED_TRACE(testing::Message() << &c - cases);
        TReadRun load;
        // Previews are used because a patched header need not agree with the tile data behind it;
        // a full load of the accepted cases could fail for that reason instead.
        EXPECT_EQ(load.FromBytes(c.Bytes, true), !c.Refused);
        // A refusal comes before the parameters are filled, so the width keeps its initial 0.
        EXPECT_EQ(load.Params.Width, c.Refused ? 0 : 19);
    }
}

// ---------------------------------------------------------------------------------------------- writing

enum class TJ2kPicture
{
    Grey,
    OneBit,
    RGB,
    RGBA
};

void MakePicture(TCVBitmap& Bitmap, TJ2kPicture Kind)
{
    switch (Kind) {
    case TJ2kPicture::OneBit:
        // A width of 21 leaves 5 pixels in the last byte of each row, which exercises the partly
        // filled byte.
        ASSERT_TRUE(Bitmap.Allocate(21, 9, cv1g));
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 21; ++x)
                Bitmap.SetPixels_cv1g(x, y, (x * y + x) % 3 == 0);
        break;
    case TJ2kPicture::Grey:
        // A grey picture is still a 24-bit bitmap, here with blue copied over green and red.
        // Nothing in its format says grey, so the caller asks for it through the colour space
        // parameter.
        Paint(Bitmap, 23, 17, false);
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 23; ++x) {
                uint8_t* p = Bitmap.GetScanLine(y) + x * 3;
                p[1] = p[2] = p[0];
            }
        break;
    case TJ2kPicture::RGB:
        Paint(Bitmap, 37, 29, false);
        break;
    case TJ2kPicture::RGBA:
        Paint(Bitmap, 37, 29, true);
        break;
    }
}

TEST(J2K, LosslessRoundTripsThroughBothContainersKeepEveryByte)
{
    for (const TJ2kPicture kind : {TJ2kPicture::Grey, TJ2kPicture::OneBit, TJ2kPicture::RGB, TJ2kPicture::RGBA}) {
        for (const int32_t format : {kJ2KWriteJP2, kJ2KWriteCodeStream}) {
            SCOPED_TRACE(testing::Message() << int(kind) << " container " << format);
            TCVBitmap picture;
            MakePicture(picture, kind);
            TSave save;
            // The one-bit picture is deliberately asked for as RGB: the writer has to correct both
            // the colour space and the bit depth itself, as checked below.
            save.Params.J2000_ColorSpace = kind == TJ2kPicture::Grey ? ioJ2000_GRAYLEV : ioJ2000_RGB;
            ASSERT_TRUE(save.Write(picture, format));
            const std::string bytes = save.Bytes();
            TMemoryStream probe;
            probe.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
            probe.SetPosition(0);
            EXPECT_EQ(J2KTryStreamJP2(&probe), format == kJ2KWriteJP2);
            EXPECT_EQ(J2KTryStreamJ2K(&probe), format == kJ2KWriteCodeStream);
            if (kind == TJ2kPicture::OneBit) {
                EXPECT_EQ(save.Params.BitsPerSample, 1);
                EXPECT_EQ(save.Params.J2000_ColorSpace, ioJ2000_GRAYLEV);
            }
            // The opacity component's channel definition.
            if (format == kJ2KWriteJP2) {
                EXPECT_EQ(bytes.find("cdef") != std::string::npos, kind == TJ2kPicture::RGBA);
            }

            TReadRun load;
            ASSERT_TRUE(load.FromBytes(bytes));
            EXPECT_TRUE(SamePixels(load.Bitmap, picture));
            ASSERT_EQ(load.Bitmap.GetHasAlphaChannel(), kind == TJ2kPicture::RGBA);
            // The kind is part of the loop condition, so the alpha channel is not touched for
            // pictures that have none.
            for (int32_t y = 0; kind == TJ2kPicture::RGBA && y < picture.GetHeight(); ++y)
                ASSERT_EQ(std::memcmp(load.Bitmap.GetAlphaChannel()->GetScanLine(y),
                                      picture.GetAlphaChannel()->GetScanLine(y), size_t(picture.GetWidth())),
                          0);
        }
    }
}

TEST(J2K, FullyOpaqueAlphaWritesNoOpacityComponent)
{
    TCVBitmap picture;
    Paint(picture, 16, 16, false);
    // The picture does have an alpha channel, but it says nothing; the file should come out with
    // three components and load without one.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            picture.SetAlpha(x, y, 255);
    TSave save;
    ASSERT_TRUE(save.Write(picture, kJ2KWriteJP2));
    EXPECT_EQ(save.Bytes().find("cdef"), std::string::npos);
    TReadRun load;
    ASSERT_TRUE(load.FromBytes(save.Bytes()));
    EXPECT_FALSE(load.Bitmap.GetHasAlphaChannel());
}

TEST(J2K, TwelveBitSamplesReadBackAsTheSamePixels)
{
    TCVBitmap picture;
    Paint(picture, 37, 29, false);
    TSave save;
    // Loading keeps the top 8 of the 12 bits, so the writer has to put each byte there: any sample
    // from 200 * 16 = 3200 to 3215 reads back as 200.
    save.Params.BitsPerSample = 12;
    ASSERT_TRUE(save.Write(picture, kJ2KWriteCodeStream));
    TReadRun load;
    ASSERT_TRUE(load.FromBytes(save.Bytes()));
    EXPECT_EQ(load.Params.BitsPerSample, 12);
    EXPECT_TRUE(SamePixels(load.Bitmap, picture));
}

// The progression order byte of the code stream's COD segment: 0 LRCP, 1 RLCP.
int ProgressionOrder(const std::string& Bytes)
{
    // After the two marker bytes come the segment length (2) and the coding style (1), which puts
    // the order at offset 5. Without a COD marker the result is -1, which matches no expected
    // order.
    const size_t cod = Bytes.find("\xFF\x52");
    return cod == std::string::npos ? -1 : static_cast<uint8_t>(Bytes[cod + 5]);
}

TEST(J2K, RateAndOrderReachTheEncoder)
{
    TCVBitmap picture;
    Paint(picture, 64, 64, false);
    size_t lossless = 0;
    for (const auto& [rate, by, order] : {std::tuple{1.0, ioJ2000_Rate, 0}, std::tuple{1.0, ioJ2000_Resolution, 1},
                                          std::tuple{0.1, ioJ2000_Rate, 0}, std::tuple{0.05, ioJ2000_Resolution, 1}}) {
        SCOPED_TRACE(rate);
        TSave save;
        save.Params.J2000_Rate = rate;
        save.Params.J2000_ScalableBy = by;
        ASSERT_TRUE(save.Write(picture, kJ2KWriteCodeStream));
        const std::string bytes = save.Bytes();
        EXPECT_EQ(ProgressionOrder(bytes), order);
        // For the 64 x 64 picture a rate of 0.1 allows 1228 + 200 bytes and 0.05 allows 614 + 200.
        if (rate >= 1)
            lossless = bytes.size();
        else // the fraction of the 12,288 uncompressed bytes, give or take the headers
            EXPECT_LT(bytes.size(), size_t(64 * 64 * 3 * rate) + 200);
        TReadRun load;
        ASSERT_TRUE(load.FromBytes(bytes));
        EXPECT_EQ(load.Bitmap.GetWidth(), 64);
    }
    // Shows that the picture does not compress that far by itself, so the small files above are
    // due to the rate.
    EXPECT_GT(lossless, 4000u);
}

TEST(J2K, WriterRefusesWhatItCannotWrite)
{
    struct TCase
    {
        int32_t Bits;
        double Rate;
    } cases[] = {{0, 1.0}, {17, 1.0}, {8, 0.0}, {8, -1.0}};
    for (const TCase& c : cases) {
        TCVBitmap picture;
        Paint(picture, 8, 8, false);
        TSave save;
        save.Params.BitsPerSample = c.Bits;
        save.Params.J2000_Rate = c.Rate;
        EXPECT_FALSE(save.Write(picture, kJ2KWriteJP2)) << c.Bits << " " << c.Rate;
        // A refused save must not leave the start of a file behind.
        EXPECT_EQ(save.Stream.GetSize(), 0);
    }
}

// What Grok decodes from the files written here: this reader's pixels.
TEST(J2K, GrokDecodesWrittenFilesToOurPixels)
{
    qm::test::TScratchFolder folder;
    // PGM and PPM have no room for opacity, so the picture with alpha has its own test below.
    for (const TJ2kPicture kind : {TJ2kPicture::Grey, TJ2kPicture::RGB}) {
        for (const int32_t format : {kJ2KWriteJP2, kJ2KWriteCodeStream}) {
            SCOPED_TRACE(testing::Message() << int(kind) << " container " << format);
            TCVBitmap picture;
            MakePicture(picture, kind);
            TSave save;
            save.Params.J2000_ColorSpace = kind == TJ2kPicture::Grey ? ioJ2000_GRAYLEV : ioJ2000_RGB;
            ASSERT_TRUE(save.Write(picture, format));
            const std::string in = folder.Prefix() + (format == kJ2KWriteJP2 ? "out.jp2" : "out.j2k");
            // The tool chooses its output format by the file extension.
            const std::string out = folder.Prefix() + (kind == TJ2kPicture::Grey ? "out.pgm" : "out.ppm");
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before the tool opens it.
            std::ofstream(in, std::ios::binary) << save.Bytes();
            const std::string command = "grk_decompress -i '" + in + "' -o '" + out + "' >/dev/null 2>&1";
            // Grok's command-line tool has to be on the path: without it the shell returns an
            // error and the test fails rather than being skipped.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const TPnmSamples decoded = ReadPnm(out);
            ASSERT_EQ(decoded.Width, picture.GetWidth());
            ASSERT_EQ(decoded.Height, picture.GetHeight());
            for (int32_t y = 0; y < decoded.Height; ++y)
                for (int32_t x = 0; x < decoded.Width; ++x)
                    for (int32_t c = 0; c < decoded.Channels; ++c)
                        ASSERT_EQ(decoded.At(x, y, c), Channel(picture, x, y, c)) << x << "," << y;
        }
    }
}

// A partly transparent picture: Grok finds the opacity component and gives it as the PNG's alpha.
TEST(J2K, GrokDecodesTheOpacityComponentAsAlpha)
{
    qm::test::TScratchFolder folder;
    TCVBitmap picture;
    MakePicture(picture, TJ2kPicture::RGBA);
    TSave save;
    ASSERT_TRUE(save.Write(picture, kJ2KWriteJP2));
    const std::string in = folder.Prefix() + "alpha.jp2";
    std::ofstream(in, std::ios::binary) << save.Bytes();
    const std::string png = folder.Prefix() + "alpha.png";
    const std::string rgba = folder.Prefix() + "alpha.rgba";
    // ImageMagick runs only if Grok succeeded, and unpacks the PNG into headerless rows of four
    // bytes a pixel, which can be compared without a PNG reader.
    const std::string command = "grk_decompress -i '" + in + "' -o '" + png + "' >/dev/null 2>&1 && convert '" + png +
                                "' -depth 8 'rgba:" + rgba + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string pixels = ReadFile(rgba);
    // 37 * 29 * 4 = 4292 bytes; a different count would shift every index below.
    ASSERT_EQ(pixels.size(), size_t(picture.GetWidth()) * picture.GetHeight() * 4);
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            // Pixel (2, 1) starts at byte (37 + 2) * 4 = 156, in the order red, green, blue,
            // alpha, which is also the order in which Channel counts its colours.
            const size_t at = size_t(y * picture.GetWidth() + x) * 4;
            for (int32_t c = 0; c < 3; ++c)
                ASSERT_EQ(static_cast<uint8_t>(pixels[at + c]), Channel(picture, x, y, c)) << x << "," << y;
            ASSERT_EQ(static_cast<uint8_t>(pixels[at + 3]), picture.GetAlpha(x, y)) << x << "," << y;
        }
}

} // namespace
