// The PCX reader and writer and the DCX page calls: files ImageMagick and netpbm made, the pinned cases of small
// hand-made files, bad and cut input, round trips of every depth the writer offers, and what the tools make of the
// files we write.
#include "codecs/pcx/pcx.h"
#include "support/command_output.h"
#include "support/limited_stream.h"
#include "support/scratch_folder.h"
#include "support/stream_bytes.h"
#include "tests/codecs/pnm/pnm_test_support.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

void PcxRead(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    ReadPcxStream(Stream, Bitmap, Params, Stream->GetSize(), Progress, false);
}

struct TPcxRead
{
    TCVBitmap Bitmap;
    TCodecCall Call;
};

void ReadPcx(const TBytes& Bytes, TPcxRead& R)
{
    ReadBytes(Bytes, R.Bitmap, R.Call, &PcxRead);
}

// A 128-byte header and the data after it.
TBytes Pcx(uint8_t Bits, uint8_t Planes, uint16_t Width, uint16_t Height, uint16_t BytesPerLine, const TBytes& Data,
           uint8_t Encoding = 1, uint16_t DpiX = 72, uint16_t DpiY = 72)
{
    TBytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = Encoding;
    b[3] = Bits;
    b[8] = uint8_t(Width - 1), b[9] = uint8_t((Width - 1) >> 8);
    b[10] = uint8_t(Height - 1), b[11] = uint8_t((Height - 1) >> 8);
    b[12] = uint8_t(DpiX), b[13] = uint8_t(DpiX >> 8);
    b[14] = uint8_t(DpiY), b[15] = uint8_t(DpiY >> 8);
    for (int i = 0; i < 16; ++i)
        b[16 + i * 3] = uint8_t(i * 16); // red of entry i
    b[65] = Planes;
    b[66] = uint8_t(BytesPerLine), b[67] = uint8_t(BytesPerLine >> 8);
    // Reserved first: GCC 12 misreads an insert that grows the 128-byte header as out of bounds.
    b.reserve(b.size() + Data.size());
    b.insert(b.end(), Data.begin(), Data.end());
    return b;
}

TEST(Pcx, FilesOfTheToolsLoadWithTheirPixels)
{
    const struct
    {
        const char* File;
        TCVPixelFormat Format;
        int32_t Bits;
        int32_t Samples;
        int32_t Colours;
    } cases[] = {
        {"im-rgb", cv24RGB, 8, 3, 0},     {"im-256", cv24RGB, 8, 1, 256},  {"im-bits", cv24RGB, 8, 3, 0},
        {"pbm-8bit", cv24RGB, 8, 1, 256}, {"pbm-24bit", cv24RGB, 8, 3, 0}, {"pbm-planes", cv24RGB, 4, 1, 16},
        {"pbm-bits", cv1g, 1, 1, 2},      {"pbm-2bit", cv24RGB, 2, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TPcxRead r;
        ReadPcx(DataFile("pcx", std::string(c.File) + ".pcx"), r);
        ASSERT_FALSE(r.Call.Aborting);
        EXPECT_EQ(r.Bitmap.GetPixelFormat(), c.Format);
        EXPECT_EQ(r.Call.Params.BitsPerSample, c.Bits);
        EXPECT_EQ(r.Call.Params.SamplesPerPixel, c.Samples);
        EXPECT_EQ(r.Call.Params.GetColorMapCount(), c.Colours);
        if (c.Format == cv1g) {
            const TBytes grey = GreyBytes(r.Bitmap);
            TBytes rgb;
            for (const uint8_t g : grey)
                rgb.insert(rgb.end(), {g, g, g});
            EXPECT_EQ(rgb, Tail(DataFile("pcx", std::string(c.File) + ".ppm"), rgb.size()));
        } else {
            const TBytes rgb = RGBBytes(r.Bitmap);
            EXPECT_EQ(rgb, Tail(DataFile("pcx", std::string(c.File) + ".ppm"), rgb.size()));
        }
    }
}

TEST(Pcx, SmallFilesReadAsPinned)
{
    // A vertical resolution of 0 gives the default in both directions.
    TPcxRead dpi;
    ReadPcx(Pcx(8, 3, 1, 1, 2, {1, 0, 3, 0, 5, 0}, 0, 300, 0), dpi);
    EXPECT_EQ(dpi.Call.Params.GetDpiX(), 300);
    EXPECT_EQ(dpi.Call.Params.GetDpiY(), 300);
    EXPECT_TRUE(dpi.Bitmap.GetPixels_cv24RGB(0, 0).r == 1 && dpi.Bitmap.GetPixels_cv24RGB(0, 0).b == 5);

    // A run crossing line ends: 2 x 2 pixels of 3 planes, one run of 12 bytes.
    TPcxRead runs;
    ReadPcx(Pcx(8, 3, 2, 2, 2, {0xCC, 77}), runs);
    ASSERT_FALSE(runs.Call.Aborting);
    EXPECT_EQ(runs.Bitmap.GetPixels_cv24RGB(1, 1).g, 77);

    // The 256-colour palette is the last 768 bytes, with or without the 12 before it.
    TBytes palette(768, 0);
    palette[3 * 3] = 99; // red of entry 3
    TBytes data = {3, 3};
    data.insert(data.end(), palette.begin(), palette.end());
    TPcxRead p256;
    ReadPcx(Pcx(8, 1, 2, 1, 2, data, 0), p256);
    ASSERT_FALSE(p256.Call.Aborting);
    EXPECT_EQ(p256.Bitmap.GetPixels_cv24RGB(1, 0).r, 99);

    // 4-bit pixels from the 16-entry palette, high nibble first; an odd width ignores the last low nibble.
    TPcxRead nibbles;
    ReadPcx(Pcx(4, 1, 3, 1, 2, {0x12, 0x3F}, 0), nibbles);
    EXPECT_EQ(nibbles.Bitmap.GetPixels_cv24RGB(0, 0).r, 16);
    EXPECT_EQ(nibbles.Bitmap.GetPixels_cv24RGB(2, 0).r, 48);
    EXPECT_EQ(nibbles.Call.Params.GetColorMapCount(), 16);

    // Four planes of 8 bits: the first three are red, green and blue.
    TPcxRead four;
    ReadPcx(Pcx(8, 4, 1, 1, 2, {10, 0, 20, 0, 30, 0, 40, 0}, 0), four);
    ASSERT_FALSE(four.Call.Aborting);
    const TRGB p = four.Bitmap.GetPixels_cv24RGB(0, 0);
    EXPECT_TRUE(p.r == 10 && p.g == 20 && p.b == 30);

    // Four planes of 1 bit: plane k is bit k of the index.
    TPcxRead planes;
    ReadPcx(Pcx(1, 4, 1, 1, 2, {0x80, 0, 0, 0, 0x80, 0, 0, 0}, 0), planes);
    EXPECT_EQ(planes.Bitmap.GetPixels_cv24RGB(0, 0).r, 5 * 16);

    // 2-bit pixels from the first four entries of the 16-entry palette, the leftmost in the high bits.
    TPcxRead twoBits;
    ReadPcx(Pcx(2, 1, 5, 1, 2, {0x1B, 0x80}, 0), twoBits);
    ASSERT_FALSE(twoBits.Call.Aborting);
    TBytes reds;
    for (int32_t x = 0; x < 5; ++x)
        reds.push_back(twoBits.Bitmap.GetPixels_cv24RGB(x, 0).r);
    EXPECT_EQ(reds, (TBytes{0, 16, 32, 48, 32}));
    EXPECT_EQ(twoBits.Call.Params.GetColorMapCount(), 4);
}

TEST(Pcx, BadAndCutFiles)
{
    TBytes notPcx = Pcx(8, 3, 1, 1, 2, {});
    notPcx[0] = 11;
    TBytes badEncoding = Pcx(8, 3, 1, 1, 2, {}, 2);
    const struct
    {
        const char* Name;
        TBytes Bytes;
    } failing[] = {
        {"manufacturer", notPcx},
        {"16 bits", Pcx(16, 1, 1, 1, 2, {})},
        {"encoding 2", badEncoding},
        {"cut header", TBytes(60, 10)},
        {"256 colours in fewer than 896 bytes", Pcx(8, 1, 2, 1, 2, TBytes(500, 1))},
        {"huge picture", Pcx(8, 3, 65535, 65535, 65535, {1})},
        {"no bytes per line", Pcx(1, 1, 19, 3, 0, TBytes(64, 0))},
        {"lines shorter than a row", Pcx(8, 3, 4, 1, 2, {9, 9, 9, 9, 9, 9}, 0)},
        {"2 planes of 2 bits", Pcx(2, 2, 2, 1, 2, {0xFF, 0xFF, 0xFF, 0xFF}, 0)},
        {"255 planes", Pcx(8, 255, 3, 2, 4, TBytes(64, 0))},
        // Lines of 65535 bytes for 3 pixels: more bytes to decode than the data can stand for.
        {"lines far longer than a row", Pcx(8, 3, 3, 100, 65535, TBytes(1000, 0xC1))},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.Name);
        TPcxRead r;
        ReadPcx(c.Bytes, r);
        EXPECT_TRUE(r.Call.Aborting);
    }
    // Cut data: what is there loads, the rest stays 0, and the load fails; so do lines of 65535 bytes whose
    // data end in the first row.
    TPcxRead cut;
    ReadPcx(Pcx(8, 3, 2, 2, 2, {0xC6, 50}), cut);
    EXPECT_TRUE(cut.Call.Aborting);
    EXPECT_EQ(cut.Bitmap.GetPixels_cv24RGB(1, 0).r, 50);
    EXPECT_EQ(cut.Bitmap.GetPixels_cv24RGB(1, 1).r, 0);
    TPcxRead longLines;
    ReadPcx(Pcx(8, 3, 3, 2, 65535, TBytes(800, 0xC1)), longLines);
    EXPECT_TRUE(longLines.Call.Aborting);
    EXPECT_EQ(longLines.Bitmap.GetPixels_cv24RGB(0, 0).r, 0xC1);
}

TEST(Pcx, TheWriterLinesAndRuns)
{
    // A 3-pixel-wide 8-bit picture: 4 bytes a line, the fourth a zero, then 12 and the palette.
    TCVBitmap narrow(3, 1, cv24RGB);
    narrow.SetPixels_cv24RGB(0, 0, TRGB{1, 2, 3});
    narrow.SetPixels_cv24RGB(1, 0, TRGB{4, 5, 6});
    narrow.SetPixels_cv24RGB(2, 0, TRGB{7, 8, 9});
    TCodecCall eight;
    eight.Params.BitsPerSample = 8;
    eight.Params.SamplesPerPixel = 1;
    const TBytes out = WriteBytes(narrow, eight, &WritePcxStream);
    EXPECT_EQ(out[66], 4);
    ASSERT_EQ(out.size(), 128u + 4 + 769);
    EXPECT_EQ(out[128 + 3], 0);
    EXPECT_EQ(out[128 + 4], 12);
    // A row of 100 equal bytes: runs of 63 and 37.
    TCVBitmap wide(100, 1, cv24RGB);
    wide.Fill(0);
    TCodecCall rgb;
    const TBytes w = WriteBytes(wide, rgb, &WritePcxStream);
    EXPECT_EQ(TBytes(w.begin() + 128, w.begin() + 132), (TBytes{0xFF, 0, 0xE5, 0}));
}

TEST(Pcx, EveryDepthRoundTrips)
{
    TCVBitmap picture(21, 3, cv24RGB);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 21; ++x)
            picture.SetPixels_cv24RGB(x, y, y == 0 ? TRGB{40, 50, 60} : TRGB{uint8_t(x * 12), uint8_t(y * 80), 7});
    const struct
    {
        int32_t Bits;
        int32_t Samples;
        TIOPCXCompression Compression;
    } cases[] = {{8, 3, ioPCX_RLE}, {8, 3, ioPCX_UNCOMPRESSED}, {8, 1, ioPCX_RLE},
                 {4, 1, ioPCX_RLE}, {4, 1, ioPCX_UNCOMPRESSED}, {5, 3, ioPCX_RLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits * 10 + c.Samples);
        TCodecCall call;
        call.Params.BitsPerSample = c.Bits;
        call.Params.SamplesPerPixel = c.Samples;
        call.Params.PCX_Compression = c.Compression;
        TPcxRead r;
        const TBytes file = WriteBytes(picture, call, &WritePcxStream);
        EXPECT_EQ(file[2], 1) << "run-length rows, the only encoding readers agree on";
        ReadPcx(file, r);
        ASSERT_FALSE(r.Call.Aborting);
        ASSERT_EQ(r.Bitmap.GetWidth(), 21);
        if (c.Bits * c.Samples == 4) {
            // 16 colours: row 0 stays one colour, the changing rows keep their ends apart.
            for (int32_t x = 0; x < 21; ++x)
                EXPECT_EQ(r.Bitmap.GetPixels_cv24RGB(x, 0).r, r.Bitmap.GetPixels_cv24RGB(0, 0).r);
            EXPECT_NE(r.Bitmap.GetPixels_cv24RGB(0, 2).b, r.Bitmap.GetPixels_cv24RGB(20, 2).b);
        } else {
            EXPECT_EQ(RGBBytes(r.Bitmap), RGBBytes(picture)); // at most 43 colours: 256 keep them all
        }
    }
    // 1 bit: a two-colour picture keeps its colours; a cv1g picture is black and white.
    TCVBitmap two(9, 2, cv24RGB);
    for (int32_t x = 0; x < 9; ++x)
        for (int32_t y = 0; y < 2; ++y)
            two.SetPixels_cv24RGB(x, y, (x + y) % 3 == 0 ? TRGB{200, 10, 10} : TRGB{5, 5, 90});
    TCodecCall one;
    one.Params.BitsPerSample = 1;
    TPcxRead r1;
    const TBytes bytes = WriteBytes(two, one, &WritePcxStream);
    ReadPcx(bytes, r1);
    ASSERT_EQ(r1.Bitmap.GetPixelFormat(), cv1g);
    ASSERT_EQ(r1.Call.Params.GetColorMapCount(), 2);
    const TRGB dark = r1.Call.Params.ColorMap[0];
    EXPECT_TRUE(dark.r == 90 && dark.b == 5);
    TCVBitmap bits(9, 1, cv1g);
    bits.Fill(0);
    bits.GetScanLine(0)[0] = 0x5A;
    TCodecCall bitCall;
    bitCall.Params.BitsPerSample = 1;
    TPcxRead rb;
    ReadPcx(WriteBytes(bits, bitCall, &WritePcxStream), rb);
    EXPECT_EQ(rb.Bitmap.GetScanLine(0)[0], 0x5A);
    EXPECT_EQ(rb.Call.Params.ColorMap[1].r, 255);
}

// The header stores a side less one: 65536 rows are as writable as readable; a line past 65535 bytes is not.
TEST(Pcx, TheLargestSides)
{
    TCVBitmap tall(1, 65536, cv1g);
    tall.Fill(0);
    tall.SetPixels_cv1g(0, 65535, true);
    TCodecCall call;
    call.Params.BitsPerSample = 1;
    TPcxRead back;
    ReadPcx(WriteBytes(tall, call, &WritePcxStream), back);
    ASSERT_FALSE(call.Aborting);
    ASSERT_FALSE(back.Call.Aborting);
    EXPECT_EQ(back.Bitmap.GetHeight(), 65536);
    EXPECT_TRUE(back.Bitmap.GetPixels_cv1g(0, 65535));
    EXPECT_FALSE(back.Bitmap.GetPixels_cv1g(0, 65534));

    TCVBitmap wide(65536, 1, cv24RGB);
    wide.Fill(0);
    TCodecCall wideCall;
    EXPECT_TRUE(WriteBytes(wide, wideCall, &WritePcxStream).empty());
    EXPECT_TRUE(wideCall.Aborting);
}

TEST(Pcx, AShortWriteSetsTheAbortFlagAndLeavesOffThePalette)
{
    TCVBitmap picture(64, 8, cv24RGB);
    picture.Fill(0);
    for (const int64_t limit : {5, 140}) {
        TLimitedStream stream(limit);
        TCodecCall call;
        call.Params.BitsPerSample = 8;
        call.Params.SamplesPerPixel = 1;
        WritePcxStream(&stream, picture, call.Params, call.Progress);
        EXPECT_TRUE(call.Aborting);
        EXPECT_EQ(stream.GetSize(), limit);
    }
}

// DCX -------------------------------------------------------------------------------------------------------------

void Insert(TMemoryStream& Stream, int32_t Index, uint8_t Red, TCodecCall& Call)
{
    TCVBitmap page(2 + Index, 2, cv24RGB);
    page.Fill(0);
    page.SetPixels_cv24RGB(0, 0, TRGB{0, 0, Red});
    Call.Params.DCX_ImageIndex = Index;
    CVDCXInsertStream(&Stream, page, Call.Params, Call.Progress);
}

TEST(Dcx, FilesOfImageMagickReadPageByPage)
{
    const TBytes file = DataFile("pcx", "im-pages.dcx");
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_TRUE(CVDCXTryStream(&stream));
    EXPECT_EQ(CVDCXCountStream(&stream), 3);
    EXPECT_EQ(stream.GetPosition(), 0);
    for (const int32_t page : {0, 1, 2, 7}) {
        SCOPED_TRACE(page);
        TCVBitmap bitmap;
        TCodecCall call;
        call.Params.SetImageIndex(page);
        stream.SetPosition(0);
        CVDCXReadStream(&stream, bitmap, call.Params, call.Progress, false);
        ASSERT_FALSE(call.Aborting);
        const int32_t read = std::min(page, 2);
        EXPECT_EQ(call.Params.DCX_ImageIndex, read);
        const TBytes rgb = RGBBytes(bitmap);
        EXPECT_EQ(rgb, Tail(DataFile("pcx", "dcx-" + std::to_string(read) + ".ppm"), rgb.size()));
    }
}

TEST(Dcx, InsertAndDeletePages)
{
    TMemoryStream stream;
    TCodecCall call;
    Insert(stream, 0, 10, call); // [10]
    Insert(stream, 1, 30, call); // [10, 30]
    Insert(stream, 1, 20, call); // [10, 20, 30]
    ASSERT_FALSE(call.Aborting);
    EXPECT_TRUE(CVDCXTryStream(&stream));
    EXPECT_EQ(CVDCXCountStream(&stream), 3);
    auto redOf = [&stream](int32_t Page) {
        TCVBitmap bitmap;
        TCodecCall read;
        read.Params.SetImageIndex(Page);
        CVDCXReadStream(&stream, bitmap, read.Params, read.Progress, false);
        return bitmap.GetPixels_cv24RGB(0, 0).r;
    };
    EXPECT_EQ(redOf(0), 10);
    EXPECT_EQ(redOf(1), 20);
    EXPECT_EQ(redOf(2), 30);

    // An index past the page count fails and changes nothing; so does a stream that is not DCX.
    const TBytes before = StreamBytes(stream);
    TCodecCall past;
    Insert(stream, 4, 99, past);
    EXPECT_TRUE(past.Aborting);
    EXPECT_EQ(StreamBytes(stream), before);
    TMemoryStream other;
    const TBytes junk(40, 7);
    other.Write(junk.data(), 40);
    TCodecCall notDcx;
    Insert(other, 0, 1, notDcx);
    EXPECT_TRUE(notDcx.Aborting);
    EXPECT_EQ(StreamBytes(other), junk);
    EXPECT_FALSE(CVDCXDeleteStream(&other, 0));

    // Deleting: the index is limited to the pages there are; the last page of a one-page DCX leaves none.
    EXPECT_TRUE(CVDCXDeleteStream(&stream, 9));
    EXPECT_EQ(CVDCXCountStream(&stream), 2);
    EXPECT_EQ(redOf(1), 20);
    EXPECT_TRUE(CVDCXDeleteStream(&stream, 0));
    EXPECT_TRUE(CVDCXDeleteStream(&stream, 0));
    EXPECT_TRUE(CVDCXTryStream(&stream));
    EXPECT_EQ(CVDCXCountStream(&stream), 0);
    TCVBitmap none;
    TCodecCall empty;
    CVDCXReadStream(&stream, none, empty.Params, empty.Progress, false);
    EXPECT_TRUE(empty.Aborting);
}

TEST(Dcx, BadTables)
{
    // An offset past the stream's end is no DCX; neither is a wrong magic.
    TBytes bad = {0xB1, 0x68, 0xDE, 0x3A, 0x00, 0x10, 0, 0, 0, 0, 0, 0};
    TCVMemStream s(bad.data(), static_cast<int32_t>(bad.size()));
    EXPECT_FALSE(CVDCXTryStream(&s));
    TCVBitmap bitmap;
    TCodecCall call;
    CVDCXReadStream(&s, bitmap, call.Params, call.Progress, false);
    EXPECT_TRUE(call.Aborting);
    bad[0] = 0;
    bad[4] = 8;
    TCVMemStream s2(bad.data(), static_cast<int32_t>(bad.size()));
    EXPECT_FALSE(CVDCXTryStream(&s2));
    EXPECT_EQ(CVDCXCountStream(&s2), 1);
}

TEST(PcxTools, FilesWeWriteReadBackInTheToolsWithOurPixels)
{
    TScratchFolder folder;
    TPcxRead rose;
    ReadPcx(DataFile("pcx", "pbm-24bit.pcx"), rose);
    ASSERT_FALSE(rose.Call.Aborting);
    const TBytes rgb = RGBBytes(rose.Bitmap);
    const struct
    {
        int32_t Bits;
        int32_t Samples;
    } depths[] = {{8, 3}, {8, 1}, {4, 1}};
    for (const auto& d : depths) {
        SCOPED_TRACE(d.Bits * 10 + d.Samples);
        TCodecCall call;
        call.Params.BitsPerSample = d.Bits;
        call.Params.SamplesPerPixel = d.Samples;
        const TBytes bytes = WriteBytes(rose.Bitmap, call, &WritePcxStream);
        TPcxRead back;
        ReadPcx(bytes, back);
        const std::string file = folder.Prefix() + "ours" + std::to_string(d.Bits * 10 + d.Samples) + ".pcx";
        WriteFileBytes(file, bytes);
        EXPECT_EQ(Tail(CommandOutput("pcxtoppm " + file, "netpbm"), rgb.size()), RGBBytes(back.Bitmap));
        EXPECT_EQ(CommandOutput("convert " + file + " -depth 8 rgb:-", "ImageMagick"), RGBBytes(back.Bitmap));
    }
    TMemoryStream dcx;
    TCodecCall first, second;
    first.Params.DCX_ImageIndex = 0;
    CVDCXInsertStream(&dcx, rose.Bitmap, first.Params, first.Progress);
    second.Params.DCX_ImageIndex = 1;
    CVDCXInsertStream(&dcx, rose.Bitmap, second.Params, second.Progress);
    const std::string file = folder.Prefix() + "ours.dcx";
    WriteFileBytes(file, StreamBytes(dcx));
    EXPECT_EQ(CommandOutput("convert '" + file + "[1]' -depth 8 rgb:-", "ImageMagick"), rgb);
}

} // namespace
} // namespace qm::test
