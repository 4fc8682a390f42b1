// The PNM signature test, reader and writer, and the WBMP reader and writer: files netpbm and ImageMagick made,
// the pinned cases of small headers, bad input, and what the tools make of the files we write.
#include "codecs/pnm/pnm.h"
#include "codecs/wbmp/wbmp.h"
#include "pnm_test_support.h"
#include "support/command_output.h"
#include "support/limited_stream.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

void PXMRead(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    PXMReadStream(Stream, Bitmap, Params, Progress, false);
}

void WBMPRead(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    WBMPReadStream(Stream, Bitmap, Params, Progress, false);
}

TBytes PnmFile(const std::string& Name)
{
    return DataFile("pnm", Name);
}

// What a read of Bytes left.
struct TPnmRead
{
    TCVBitmap Bitmap;
    TCodecCall Call;
};

void ReadPnm(const TBytes& Bytes, TPnmRead& R, bool Native = false)
{
    R.Call.Params.IsNativePixelFormat = Native;
    ReadBytes(Bytes, R.Bitmap, R.Call, &PXMRead);
}

enum class TPixels : uint8_t
{
    RGB,       // red, green, blue bytes
    Grey,      // one byte a pixel
    Words,     // cv48RGB words, big-endian
    HighBytes, // the high bytes of the expected file's big-endian words
};

TEST(Pnm, FilesOfTheToolsLoadWithTheirPixels)
{
    struct
    {
        const char* File;
        const char* Expected;
        TPixels Pixels;
        bool Native;
        TCVPixelFormat Format;
        int32_t BitsPerSample;
        int32_t SamplesPerPixel;
    } const cases[] = {
        {"rgb8.ppm", "rgb8.rgb", TPixels::RGB, false, cv24RGB, 8, 3},
        {"plain.ppm", "rgb8.rgb", TPixels::RGB, false, cv24RGB, 8, 3},
        {"grey8.pgm", "grey8.gray", TPixels::Grey, false, cv24RGB, 8, 1},
        {"plain.pgm", "grey8.gray", TPixels::Grey, false, cv24RGB, 8, 1},
        {"grey15.pgm", "grey15.gray", TPixels::Grey, false, cv24RGB, 8, 1},
        {"grey16.pgm", "grey16.gray", TPixels::Grey, false, cv24RGB, 8, 1},
        {"bits.pbm", "bits.gray", TPixels::Grey, false, cv1g, 1, 1},
        {"plain.pbm", "bits.gray", TPixels::Grey, false, cv1g, 1, 1},
        // Small "P6" maxima scale to 255; 16-bit "P6" keeps its words, or their high bytes.
        {"rgb15.ppm", "rgb15.rgb", TPixels::RGB, false, cv24RGB, 8, 3},
        {"rgb16.ppm", "rgb16.rgb16", TPixels::Words, true, cv48RGB, 16, 3},
        {"rgb16.ppm", "rgb16.rgb16", TPixels::HighBytes, false, cv24RGB, 16, 3},
        {"plasma16.ppm", "plasma16.rgb16", TPixels::Words, true, cv48RGB, 16, 3},
        {"plasma16.ppm", "plasma16.rgb16", TPixels::HighBytes, false, cv24RGB, 16, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + (c.Native ? " native" : ""));
        TPnmRead r;
        ReadPnm(PnmFile(c.File), r, c.Native);
        ASSERT_FALSE(r.Call.Aborting);
        EXPECT_EQ(r.Bitmap.GetPixelFormat(), c.Format);
        EXPECT_EQ(r.Call.Params.BitsPerSample, c.BitsPerSample);
        EXPECT_EQ(r.Call.Params.SamplesPerPixel, c.SamplesPerPixel);
        EXPECT_EQ(r.Call.Params.Width, r.Bitmap.GetWidth());
        TBytes expected = PnmFile(c.Expected);
        switch (c.Pixels) {
        case TPixels::RGB:
            EXPECT_EQ(RGBBytes(r.Bitmap), expected);
            break;
        case TPixels::Grey:
            EXPECT_EQ(GreyBytes(r.Bitmap), expected);
            break;
        case TPixels::Words:
            EXPECT_EQ(Words48(r.Bitmap), expected);
            break;
        case TPixels::HighBytes: {
            TBytes high;
            for (size_t i = 0; i < expected.size(); i += 2)
                high.push_back(expected[i]);
            EXPECT_EQ(RGBBytes(r.Bitmap), high);
            break;
        }
        }
    }
}

TEST(Pnm, SmallHeadersReadAsPinned)
{
    // "P1": "0" is white, "1" black.
    TPnmRead bits;
    ReadPnm(Text("P1 2 2\n0 1\n1 0\n"), bits);
    ASSERT_FALSE(bits.Call.Aborting);
    EXPECT_EQ(GreyBytes(bits.Bitmap), (TBytes{255, 0, 0, 255}));

    // "P5" of maximum 15 scales (15 to 255, 7 to 119); of maximum 255 it does not; above 255 two big-endian
    // bytes a sample are scaled to 8 bits.
    const struct
    {
        TBytes File;
        TBytes Grey;
    } greys[] = {
        {Concat({Text("P5 3 1 15\n"), {15, 7, 0}}), {255, 119, 0}},
        {Concat({Text("P5 3 1 255\n"), {15, 7, 200}}), {15, 7, 200}},
        {Concat({Text("P5 3 1 1023\n"), {0x03, 0xFF, 0x02, 0x00, 0x00, 0x04}}), {255, 127, 0}},
        // Samples above the maximum stay at white.
        {Concat({Text("P5 2 1 15\n"), {16, 255}}), {255, 255}},
        {Text("P2 3 1 15 15 7 99"), {255, 119, 255}},
    };
    for (const auto& g : greys) {
        TPnmRead r;
        ReadPnm(g.File, r);
        ASSERT_FALSE(r.Call.Aborting);
        EXPECT_EQ(GreyBytes(r.Bitmap), g.Grey);
    }

    // "P6" of maximum 65535: the words in cv48RGB, the high bytes in cv24RGB.
    const TBytes wide = Concat({Text("P6 1 1 65535\n"), {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}});
    TPnmRead native;
    ReadPnm(wide, native, true);
    EXPECT_EQ(Words48(native.Bitmap), (TBytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
    TPnmRead high;
    ReadPnm(wide, high, false);
    EXPECT_EQ(RGBBytes(high.Bitmap), (TBytes{0x12, 0x56, 0x9A}));
}

// Progress goes out after each row; the plain bitmap reader leaves out the last row's report.
TEST(Pnm, ProgressIsReportedByRow)
{
    const struct
    {
        const char* File;
        std::vector<int32_t> Reports;
    } cases[] = {
        {"P1 2 4\n01 10 11 00", {25, 50, 75}},
        {"P2 1 4 255 1 2 3 4", {25, 50, 75, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TPnmRead r;
        std::vector<int32_t> reports;
        r.Call.Progress.OnProgress = [&reports](TObject*, int32_t Percent) { reports.push_back(Percent); };
        ReadPnm(Text(c.File), r);
        EXPECT_FALSE(r.Call.Aborting);
        EXPECT_EQ(reports, c.Reports);
    }
}

TEST(Pnm, CommentsAreReadAndWritten)
{
    TPnmRead r;
    ReadPnm(Text("P2\n# made by hand \n2 1\n#  second\n255\n10 20\n"), r);
    ASSERT_FALSE(r.Call.Aborting);
    ASSERT_EQ(r.Call.Params.PXM_Comments.GetCount(), 2);
    EXPECT_EQ(r.Call.Params.PXM_Comments.GetStrings(0), "made by hand");
    EXPECT_EQ(r.Call.Params.PXM_Comments.GetStrings(1), "second");
    EXPECT_EQ(GreyBytes(r.Bitmap), (TBytes{10, 20}));

    // Written each on its own "# " line, and read back; a line break inside one cannot end it early.
    TCVBitmap picture(2, 1, cv24RGB);
    picture.Fill(0);
    TCodecCall write;
    write.Params.PXM_Comments.Add("first");
    write.Params.PXM_Comments.Add("two\nlines");
    const TBytes file = WriteBytes(picture, write, &PXMWriteStream);
    const std::string header = "P6 \n# first\n\n# two lines\n2 1 255\n";
    EXPECT_EQ(std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    TPnmRead back;
    ReadPnm(file, back);
    ASSERT_EQ(back.Call.Params.PXM_Comments.GetCount(), 2);
    EXPECT_EQ(back.Call.Params.PXM_Comments.GetStrings(1), "two lines");
    EXPECT_EQ(back.Bitmap.GetWidth(), 2);
}

TEST(Pnm, BadHeadersSetTheAbortFlag)
{
    const char* const files[] = {
        "P2 2 1 0\n1 2", // a maximum of 0 would divide by zero
        "P2 2 1 x\n1 2", // a maximum that is not a number
        "P3 1 1 0\n1 2 3",
        "P5 2 1 0\n\x01\x02",
        "P5 2 1 70000\n", // a maximum no sample can have
        "P6 1 1 65536\n",
        "P5 2\n", // no height
        "P6 0 1 255\n",
        "P6 x 1 255\n",
        "P7 1 1 255\n", // no such magic
        "",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        TPnmRead r;
        ReadPnm(Text(file), r);
        EXPECT_TRUE(r.Call.Aborting);
        EXPECT_TRUE(r.Bitmap.IsEmpty());
    }
}

TEST(Pnm, CutFilesKeepWhatTheyHoldAndFail)
{
    const TBytes full = PnmFile("rgb8.ppm");
    const TBytes rgb = PnmFile("rgb8.rgb");
    for (const size_t keep : {size_t{20}, full.size() / 2, full.size() - 1}) {
        TPnmRead r;
        ReadPnm(TBytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep)), r);
        EXPECT_TRUE(r.Call.Aborting);
        EXPECT_EQ(r.Bitmap.GetWidth(), 19);
        const TBytes got = RGBBytes(r.Bitmap);
        const size_t held = keep - (full.size() - rgb.size());
        EXPECT_EQ(TBytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(held)),
                  TBytes(rgb.begin(), rgb.begin() + static_cast<std::ptrdiff_t>(held)));
        EXPECT_EQ(got.back(), 0);
    }
    // A header with a raster short of its last pixel, or with none at all, in every form.
    const char* const cut[] = {
        "P4 8 2\n",        "P4 8 2\n\x0F", "P1 2 2\n0 1\n1",      "P2 2 1 255\n7",
        "P3 1 1 255\n1 2", "P5 2 1 255\n", "P6 1 1 15\n\x01\x02",
    };
    for (const char* file : cut) {
        SCOPED_TRACE(file);
        TPnmRead r;
        ReadPnm(Text(file), r);
        EXPECT_TRUE(r.Call.Aborting);
        EXPECT_FALSE(r.Bitmap.IsEmpty());
    }
    // A file claiming a huge picture over a few bytes is refused before anything is allocated.
    TPnmRead huge;
    ReadPnm(Text("P6 60000 60000 255\n\x01\x02"), huge);
    EXPECT_TRUE(huge.Call.Aborting);
    EXPECT_TRUE(huge.Bitmap.IsEmpty());
}

TEST(Pnm, TheSignatureTest)
{
    const struct
    {
        const char* Head;
        bool Found;
    } cases[] = {
        {"P6 640 480 255\n", true},  {"P4\n# a comment\n8 8\n", true},
        {"P7 640 480 255\n", false}, {"P6 0 480 255\n", false},
        {"P6 640\n", false},         {"# only a comment\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Head);
        const TBytes bytes = Text(c.Head);
        TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SetPosition(1);
        EXPECT_FALSE(TryPXM(&stream)) << "a test starts where the stream stands";
        stream.SetPosition(0);
        EXPECT_EQ(TryPXM(&stream), c.Found);
        EXPECT_EQ(stream.GetPosition(), 0);
    }
}

TEST(Pnm, TheWriterChoosesItsCaseAndConvertsOnACopy)
{
    // A cv1g picture of 10 x 3: "P4", 2 bytes a row, a set (white) pixel a 0 bit.
    TCVBitmap bits(10, 3, cv1g);
    bits.Fill(0);
    bits.SetPixels_cv1g(0, 0, true);
    TCodecCall call;
    call.Params.BitsPerSample = 8;
    call.Params.SamplesPerPixel = 3;
    TBytes file = WriteBytes(bits, call, &PXMWriteStream);
    ASSERT_FALSE(call.Aborting);
    // The 6 bits of each row past its last pixel are 0.
    EXPECT_EQ(file, Concat({Text("P4 10 3\n"), {0x7F, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0}}));

    // BitsPerSample 16 and SamplesPerPixel 3 on cv24RGB: maximum 65535, 255 written as 0xFF 0xFF.
    TCVBitmap colour(1, 1, cv24RGB);
    colour.SetPixels_cv24RGB(0, 0, TRGB{0x01, 0x80, 0xFF});
    TCodecCall wide;
    wide.Params.BitsPerSample = 16;
    file = WriteBytes(colour, wide, &PXMWriteStream);
    EXPECT_EQ(file, Concat({Text("P6 1 1 65535\n"), {0xFF, 0xFF, 0x80, 0x80, 0x01, 0x01}}));

    // A grey cv8g picture saved as "P5" and a colour one saved as "P4": converted on a copy.
    TCVBitmap grey(2, 1, cv8g);
    grey.GetScanLine(0)[0] = 30;
    grey.GetScanLine(0)[1] = 250;
    TCodecCall greyCall;
    greyCall.Params.BitsPerSample = 8;
    greyCall.Params.SamplesPerPixel = 1;
    file = WriteBytes(grey, greyCall, &PXMWriteStream);
    EXPECT_EQ(file, Concat({Text("P5 2 1 255\n"), {30, 250}}));
    EXPECT_EQ(grey.GetPixelFormat(), cv8g);
    TCodecCall bitCall;
    bitCall.Params.BitsPerSample = 1;
    bitCall.Params.SamplesPerPixel = 1;
    file = WriteBytes(colour, bitCall, &PXMWriteStream);
    ASSERT_EQ(file.size(), 8u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 7), "P4 1 1\n");
    EXPECT_EQ(colour.GetPixelFormat(), cv24RGB);

    // One 8-bit sample a pixel with a palette: "P6" when the palette holds a colour, "P5" when it is all grey.
    TCVBitmap navyYellow(2, 1, cv24RGB);
    navyYellow.SetPixels_cv24RGB(0, 0, TRGB{128, 0, 0});
    navyYellow.SetPixels_cv24RGB(1, 0, TRGB{0, 255, 255});
    TCodecCall palette;
    palette.Params.BitsPerSample = 8;
    palette.Params.SamplesPerPixel = 1;
    palette.Params.ColorMap = {TRGB{128, 0, 0}, TRGB{0, 255, 255}};
    EXPECT_EQ(WriteBytes(navyYellow, palette, &PXMWriteStream),
              Concat({Text("P6 2 1 255\n"), {0, 0, 128, 255, 255, 0}}));
    palette.Params.ColorMap = {TRGB{30, 30, 30}, TRGB{250, 250, 250}};
    EXPECT_EQ(WriteBytes(grey, palette, &PXMWriteStream), Concat({Text("P5 2 1 255\n"), {30, 250}}));
    TCVBitmap indexed(2, 1, cv8p);
    indexed.SetPalette(0, TRGB{128, 0, 0});
    indexed.SetPalette(1, TRGB{0, 255, 255});
    indexed.GetScanLine(0)[0] = 0;
    indexed.GetScanLine(0)[1] = 1;
    palette.Params.ColorMap.clear();
    EXPECT_EQ(WriteBytes(indexed, palette, &PXMWriteStream), Concat({Text("P6 2 1 255\n"), {0, 0, 128, 255, 255, 0}}));

    // No case for a grey picture asked for 16-bit grey: nothing is written, and the caller learns it.
    TCodecCall none;
    none.Params.BitsPerSample = 16;
    none.Params.SamplesPerPixel = 1;
    EXPECT_TRUE(WriteBytes(grey, none, &PXMWriteStream).empty());
    EXPECT_TRUE(none.Aborting);

    // A cv48RGB picture keeps its words.
    TCVBitmap deep(1, 1, cv48RGB);
    *reinterpret_cast<TRGB48*>(deep.GetScanLine(0)) = TRGB48{0x1234, 0x5678, 0x9ABC};
    TCodecCall deepCall;
    file = WriteBytes(deep, deepCall, &PXMWriteStream);
    EXPECT_EQ(file, Concat({Text("P6 1 1 65535\n"), {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}));
}

// WBMP ------------------------------------------------------------------------------------------------------------

TEST(Wbmp, FilesOfTheToolsLoadWithTheirPixels)
{
    TCVBitmap picture;
    TCodecCall call;
    ReadBytes(PnmFile("bits.wbmp"), picture, call, &WBMPRead);
    ASSERT_FALSE(call.Aborting);
    EXPECT_EQ(picture.GetPixelFormat(), cv1g);
    EXPECT_EQ(GreyBytes(picture), PnmFile("bits.gray"));

    // 300 pixels wide: the width takes two bytes of the header and every row 38 bytes.
    TCVBitmap wide;
    TCodecCall wideCall;
    ReadBytes(PnmFile("wide.wbmp"), wide, wideCall, &WBMPRead);
    ASSERT_FALSE(wideCall.Aborting);
    EXPECT_EQ(wide.GetWidth(), 300);
    EXPECT_EQ(wide.GetHeight(), 9);
    EXPECT_EQ(GreyBytes(wide), PnmFile("wide.gray"));
}

TEST(Wbmp, HeadersAndSizes)
{
    const struct
    {
        int32_t Width;
        int32_t Height;
        TBytes Header;
    } cases[] = {
        {100, 50, {0x00, 0x00, 0x64, 0x32}},
        {200, 50, {0x00, 0x00, 0x81, 0x48, 0x32}},
        {257, 131, {0x00, 0x00, 0x82, 0x01, 0x81, 0x03}},
        {600, 300, {0x00, 0x00, 0x84, 0x58, 0x82, 0x2C}},
        {20000, 2, {0x00, 0x00, 0x81, 0x9C, 0x20, 0x02}}, // three bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        TCVBitmap picture(c.Width, c.Height, cv24RGB);
        picture.Fill(0);
        picture.SetPixels_cv24RGB(0, 0, TRGB{255, 255, 255});
        picture.SetPixels_cv24RGB(c.Width - 1, c.Height - 1, TRGB{255, 255, 255});
        TCodecCall call;
        const TBytes file = WriteBytes(picture, call, &WBMPWriteStream);
        ASSERT_FALSE(call.Aborting);
        EXPECT_EQ(TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.Header.size())), c.Header);
        EXPECT_EQ(file.size(), c.Header.size() + static_cast<size_t>((c.Width + 7) / 8 * c.Height));
        EXPECT_EQ(picture.GetWidth(), c.Width) << "the caller's picture stays as it was";
        EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
        TCVBitmap back;
        TCodecCall backCall;
        ReadBytes(file, back, backCall, &WBMPRead);
        ASSERT_FALSE(backCall.Aborting);
        EXPECT_EQ(back.GetWidth(), c.Width);
        EXPECT_EQ(back.GetHeight(), c.Height);
        EXPECT_TRUE(back.GetPixels_cv1g(0, 0));
        EXPECT_TRUE(back.GetPixels_cv1g(c.Width - 1, c.Height - 1));
    }
}

TEST(Wbmp, BadAndCutFiles)
{
    const TBytes files[] = {
        {0x01, 0x00, 0x02, 0x02, 0x00, 0x00}, // type 1
        {0x00, 0x01, 0x02, 0x02, 0x00, 0x00}, // a fixed header other than 0
        {0x00, 0x00, 0x00, 0x02, 0x00, 0x00}, // width 0
        {0x00, 0x00, 0x02},                   // cut in the header
        // A width of 2^35 - 1 in front of 64 rows of 8 bytes: no such picture, whatever the rows hold.
        Concat({{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x40}, TBytes(512, 0x55)}),
        {0x00, 0x00, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 0x01, 0x00}, // an integer of six bytes
        {0x00, 0x00, 0x88, 0x80, 0x80, 0x80, 0x00, 0x01, 0x00},       // 2^31, one past the largest side
    };
    for (const TBytes& file : files) {
        TCVBitmap picture;
        TCodecCall call;
        call.Params.Width = 77;
        ReadBytes(file, picture, call, &WBMPRead);
        EXPECT_TRUE(call.Aborting);
        EXPECT_EQ(call.Params.Width, 77) << "nothing changes before the header is good";
        EXPECT_TRUE(picture.IsEmpty());
    }
    // A raster cut short, or missing, keeps the rows it holds, the rest black, and the load fails.
    const struct
    {
        TBytes File;
        TBytes Pixels;
    } cut[] = {
        {{0x00, 0x00, 0x08, 0x02, 0xFF}, Concat({TBytes(8, 255), TBytes(8, 0)})},
        {{0x00, 0x00, 0x08, 0x02}, TBytes(16, 0)},
    };
    for (const auto& c : cut) {
        TCVBitmap picture;
        TCodecCall call;
        ReadBytes(c.File, picture, call, &WBMPRead);
        EXPECT_TRUE(call.Aborting);
        EXPECT_EQ(GreyBytes(picture), c.Pixels);
    }
    // A picture larger than the stream can back is refused before it is allocated.
    TCVBitmap huge;
    TCodecCall hugeCall;
    ReadBytes({0x00, 0x00, 0x87, 0xFF, 0xFF, 0x7F, 0x87, 0xFF, 0xFF, 0x7F, 0x00}, huge, hugeCall, &WBMPRead);
    EXPECT_TRUE(hugeCall.Aborting);
    EXPECT_TRUE(huge.IsEmpty());
}

// Cut in the header and in the rows, both writers notice and stop there.
TEST(PnmAndWbmp, AShortWriteSetsTheAbortFlag)
{
    using TWriter = void (*)(TStream*, TCVBitmap&, TIOParamsVals&, TProgressRec&);
    const struct
    {
        const char* Name;
        TWriter Write;
        int64_t Limit;
    } cases[] = {
        {"PNM header", &PXMWriteStream, 3},
        {"PNM rows", &PXMWriteStream, 500},
        {"WBMP header", &WBMPWriteStream, 2},
        {"WBMP rows", &WBMPWriteStream, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCVBitmap picture(64, 8, cv24RGB);
        picture.Fill(0);
        TLimitedStream stream(c.Limit);
        TCodecCall call;
        c.Write(&stream, picture, call.Params, call.Progress);
        EXPECT_TRUE(call.Aborting);
        EXPECT_EQ(stream.GetSize(), c.Limit);
    }
}

// The tools read what we write ------------------------------------------------------------------------------------

TBytes ToolOutput(const std::string& Command)
{
    return CommandOutput(Command, "ImageMagick and netpbm are installed by scripts/install-deps.sh");
}

TEST(PnmTools, FilesWeWriteReadBackInTheToolsWithOurPixels)
{
    TScratchFolder folder;
    TPnmRead rose;
    ReadPnm(PnmFile("rgb8.ppm"), rose);
    ASSERT_FALSE(rose.Call.Aborting);
    const TBytes rgb = PnmFile("rgb8.rgb");

    TCodecCall colour;
    const std::string ppm = folder.Prefix() + "ours.ppm";
    WriteFileBytes(ppm, WriteBytes(rose.Bitmap, colour, &PXMWriteStream));
    EXPECT_EQ(ToolOutput("convert " + ppm + " -depth 8 rgb:-"), rgb);
    const TBytes netpbm = ToolOutput("pnmtopnm " + ppm);
    EXPECT_EQ(TBytes(netpbm.end() - static_cast<std::ptrdiff_t>(rgb.size()), netpbm.end()), rgb);

    TCodecCall wide;
    wide.Params.BitsPerSample = 16;
    const std::string ppm16 = folder.Prefix() + "ours16.ppm";
    WriteFileBytes(ppm16, WriteBytes(rose.Bitmap, wide, &PXMWriteStream));
    EXPECT_EQ(ToolOutput("convert " + ppm16 + " -depth 8 rgb:-"), rgb);

    TPnmRead grey;
    ReadPnm(PnmFile("grey8.pgm"), grey);
    TCodecCall greyCall;
    greyCall.Params.BitsPerSample = 8;
    greyCall.Params.SamplesPerPixel = 1;
    const std::string pgm = folder.Prefix() + "ours.pgm";
    WriteFileBytes(pgm, WriteBytes(grey.Bitmap, greyCall, &PXMWriteStream));
    EXPECT_EQ(ToolOutput("convert " + pgm + " -depth 8 gray:-"), PnmFile("grey8.gray"));

    TPnmRead bits;
    ReadPnm(PnmFile("bits.pbm"), bits);
    TCodecCall bitCall;
    const std::string pbm = folder.Prefix() + "ours.pbm";
    WriteFileBytes(pbm, WriteBytes(bits.Bitmap, bitCall, &PXMWriteStream));
    EXPECT_EQ(ToolOutput("convert " + pbm + " -depth 8 gray:-"), PnmFile("bits.gray"));
    const std::string wbmp = folder.Prefix() + "ours.wbmp";
    TCodecCall wbmpCall;
    WriteFileBytes(wbmp, WriteBytes(bits.Bitmap, wbmpCall, &WBMPWriteStream));
    EXPECT_EQ(ToolOutput("wbmptopbm " + wbmp + " | convert pbm:- -depth 8 gray:-"), PnmFile("bits.gray"));
}

// A palette picture of colours is written as "P6": the tools see its colours.
TEST(PnmTools, APalettePictureOfColoursReadsBackInColour)
{
    if (!ToolInstalled("convert"))
        GTEST_SKIP() << "ImageMagick's convert is needed (scripts/install-deps.sh)";
    TScratchFolder folder;
    TCVBitmap picture(5, 2, cv24RGB);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
            picture.SetPixels_cv24RGB(x, y, (x + y) % 2 == 0 ? TRGB{128, 0, 0} : TRGB{0, 255, 255});
    TCodecCall call;
    call.Params.BitsPerSample = 8;
    call.Params.SamplesPerPixel = 1;
    call.Params.ColorMap = {TRGB{128, 0, 0}, TRGB{0, 255, 255}};
    const std::string file = folder.Prefix() + "palette.ppm";
    WriteFileBytes(file, WriteBytes(picture, call, &PXMWriteStream));
    EXPECT_EQ(ToolOutput("convert " + file + " -depth 8 rgb:-"), RGBBytes(picture));
}

// Sides above 255 pixels take more than one byte of the header; the tools read the whole picture.
TEST(PnmTools, WideWbmpReadsBackInTheTools)
{
    if (!ToolInstalled("wbmptopbm") || !ToolInstalled("convert"))
        GTEST_SKIP() << "netpbm's wbmptopbm and ImageMagick's convert are needed (scripts/install-deps.sh)";
    TScratchFolder folder;
    TCVBitmap picture(257, 131, cv1g);
    for (int32_t y = 0; y < 131; ++y)
        for (int32_t x = 0; x < 257; ++x)
            picture.SetPixels_cv1g(x, y, (x * 7 + y * 3) % 5 < 2);
    TCodecCall call;
    const std::string wbmp = folder.Prefix() + "wide.wbmp";
    WriteFileBytes(wbmp, WriteBytes(picture, call, &WBMPWriteStream));
    ASSERT_FALSE(call.Aborting);
    EXPECT_EQ(ToolOutput("wbmptopbm " + wbmp + " | convert pbm:- -depth 8 gray:-"), GreyBytes(picture));
}

} // namespace
} // namespace qm::test
