// The Targa signature test, reader and writer: files ImageMagick and netpbm made, the pinned cases of hand-made
// headers, bad and cut input, round trips of every output depth, and what the tools make of the files we write.
#include "codecs/tga/tga.h"
#include "codecs/tga/tga_layout.h"
#include "core/bitmap/mask.h"
#include "platform/base/datetime.h"
#include "support/command_output.h"
#include "support/limited_stream.h"
#include "support/scratch_folder.h"
#include "tests/codecs/pnm/pnm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qm::test {
namespace {

struct TTgaRead
{
    TCVBitmap Bitmap;
    TCodecCall Call;
    std::unique_ptr<TCVMask> Mask;
};

void ReadTga(const TBytes& Bytes, TTgaRead& R, bool Preview = false, bool IgnoreAlpha = false)
{
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    ReadTGAStream(&stream, R.Bitmap, R.Call.Params, R.Call.Progress, Preview, R.Mask, IgnoreAlpha);
}

TBytes WriteTga(TCVBitmap& Bitmap, TCodecCall& Call, TCVMask* Mask = nullptr)
{
    return WriteBytes(Bitmap, Call, [Mask](TStream* S, TCVBitmap& B, TIOParamsVals& P, TProgressRec& Pr) {
        WriteTGAStream(S, B, P, Pr, Mask);
    });
}

// An 18-byte header and what follows it.
TBytes Tga(uint8_t Type, uint8_t Depth, uint16_t Width, uint16_t Height, uint8_t Descriptor, const TBytes& Data,
           uint8_t MapType = 0, uint16_t MapFirst = 0, uint16_t MapLength = 0, uint8_t MapBits = 0)
{
    TBytes b = {0,
                MapType,
                Type,
                uint8_t(MapFirst),
                uint8_t(MapFirst >> 8),
                uint8_t(MapLength),
                uint8_t(MapLength >> 8),
                MapBits,
                0,
                0,
                0,
                0,
                uint8_t(Width),
                uint8_t(Width >> 8),
                uint8_t(Height),
                uint8_t(Height >> 8),
                Depth,
                Descriptor};
    // Reserved first: GCC 12 misreads an insert that grows the 18-byte header as out of bounds.
    b.reserve(b.size() + Data.size());
    b.insert(b.end(), Data.begin(), Data.end());
    return b;
}

TRGB Pixel(TCVBitmap& B, int32_t X, int32_t Y)
{
    return B.GetPixels_cv24RGB(X, Y);
}

bool Same(const TRGB& A, const TRGB& B)
{
    return A.r == B.r && A.g == B.g && A.b == B.b;
}

TEST(Tga, FilesOfTheToolsLoadWithTheirPixels)
{
    const struct
    {
        const char* File;
        bool Compressed;
        bool Grey;
        int32_t Bits;
        int32_t Samples;
    } cases[] = {
        {"im-rle", true, false, 8, 3},      {"im-raw", false, false, 8, 3},     {"im-grey", false, true, 8, 1},
        {"im-palette", false, false, 8, 1}, {"im-topdown", false, false, 8, 3}, {"im-bottomup", false, false, 8, 3},
        {"pbm-mono", true, true, 8, 1},     {"pbm-cmap", true, false, 8, 1},    {"pbm-rgb", true, false, 8, 3},
        {"pbm-norle", false, false, 8, 3},  {"im-alpha", false, false, 8, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TTgaRead r;
        ReadTga(DataFile("tga", std::string(c.File) + ".tga"), r);
        ASSERT_FALSE(r.Call.Aborting);
        EXPECT_EQ(r.Bitmap.GetPixelFormat(), cv24RGB);
        EXPECT_EQ(r.Call.Params.TGA_Compressed, c.Compressed);
        EXPECT_EQ(r.Call.Params.TGA_GrayLevel, c.Grey);
        EXPECT_EQ(r.Call.Params.BitsPerSample, c.Bits);
        EXPECT_EQ(r.Call.Params.SamplesPerPixel, c.Samples);
        const TBytes rgb = RGBBytes(r.Bitmap);
        EXPECT_EQ(rgb, Tail(DataFile("tga", std::string(c.File) + ".ppm"), rgb.size()));
        EXPECT_EQ(r.Mask != nullptr, c.Samples == 4);
    }
    TTgaRead alpha;
    ReadTga(DataFile("tga", "im-alpha.tga"), alpha);
    ASSERT_NE(alpha.Mask, nullptr);
    TBytes a;
    for (int32_t y = 0; y < alpha.Mask->GetHeight(); ++y)
        for (int32_t x = 0; x < alpha.Mask->GetWidth(); ++x)
            a.push_back(alpha.Mask->GetScanLine(y)[x]);
    EXPECT_EQ(a, Tail(DataFile("tga", "im-alpha.alpha.pgm"), a.size()));
}

TEST(Tga, HeadersAndColourMapsReadAsPinned)
{
    // Grey without a map; a 16-entry map leaves indices above 15 at the default 3-3-2 colours.
    TTgaRead grey;
    ReadTga(Tga(3, 8, 2, 1, 0x20, {7, 200}), grey);
    EXPECT_TRUE(grey.Call.Params.TGA_GrayLevel);
    EXPECT_TRUE(Same(Pixel(grey.Bitmap, 1, 0), TRGB{200, 200, 200}));
    TBytes map(16 * 3, 10);
    map.reserve(map.size() + 2);
    map.insert(map.end(), {3, 0xFF}); // index 3 from the map, index 255 from the defaults
    TTgaRead mapped;
    ReadTga(Tga(1, 8, 2, 1, 0x20, map, 1, 0, 16, 24), mapped);
    EXPECT_FALSE(mapped.Call.Params.TGA_GrayLevel);
    EXPECT_EQ(mapped.Call.Params.GetColorMapCount(), 16);
    EXPECT_TRUE(Same(Pixel(mapped.Bitmap, 0, 0), TRGB{10, 10, 10}));
    EXPECT_TRUE(Same(Pixel(mapped.Bitmap, 1, 0), TRGB{3 * 64 + 60, 7 * 32 + 28, 7 * 32 + 28}));

    // A map of first index 250 and 10 entries keeps 250..255 and drops the rest.
    TBytes longMap(10 * 3, 0);
    for (size_t i = 0; i < 10; ++i)
        longMap[i * 3] = static_cast<uint8_t>(i + 1);
    longMap.push_back(255);
    TTgaRead cut;
    ReadTga(Tga(1, 8, 1, 1, 0, longMap, 1, 250, 10, 24), cut);
    ASSERT_FALSE(cut.Call.Aborting);
    EXPECT_EQ(Pixel(cut.Bitmap, 0, 0).b, 6);

    // 32-bit map entries carry alpha; 16-bit pixels are five bits a channel widened to 0-255 (31 to 255).
    TTgaRead mapAlpha;
    ReadTga(Tga(1, 8, 2, 1, 0x20, {1, 2, 3, 0, 4, 5, 6, 90, 0, 1}, 1, 0, 2, 32), mapAlpha);
    ASSERT_NE(mapAlpha.Mask, nullptr);
    EXPECT_EQ(mapAlpha.Mask->GetScanLine(0)[0], 0);
    EXPECT_EQ(mapAlpha.Mask->GetScanLine(0)[1], 90);
    TTgaRead sixteen;
    // red 31, green 1, blue 1; white; red 16, green 0, blue 30
    ReadTga(Tga(2, 16, 3, 1, 0x20, {0x21, 0x7C, 0xFF, 0x7F, 0x1E, 0x40}), sixteen);
    EXPECT_TRUE(Same(Pixel(sixteen.Bitmap, 0, 0), TRGB{8, 8, 255}));
    EXPECT_TRUE(Same(Pixel(sixteen.Bitmap, 1, 0), TRGB{255, 255, 255}));
    EXPECT_TRUE(Same(Pixel(sixteen.Bitmap, 2, 0), TRGB{247, 0, 132}));
    EXPECT_EQ(sixteen.Call.Params.BitsPerSample, 5);
}

TEST(Tga, RowOrderMirroringAndAlphaMasks)
{
    const TBytes rows = {1, 1, 1, 50, 2, 2, 2, 60, 3, 3, 3, 70, 4, 4, 4, 80}; // two rows of two BGRA pixels
    const struct
    {
        uint8_t Descriptor;
        uint8_t TopLeft; // blue of pixel (0, 0)
        uint8_t TopLeftAlpha;
    } cases[] = {{0x00, 3, 70}, {0x20, 1, 50}, {0x30, 2, 60}, {0x10, 4, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Descriptor));
        TTgaRead r;
        ReadTga(Tga(2, 32, 2, 2, c.Descriptor, rows), r);
        ASSERT_NE(r.Mask, nullptr);
        EXPECT_EQ(Pixel(r.Bitmap, 0, 0).b, c.TopLeft);
        EXPECT_EQ(r.Mask->GetScanLine(0)[0], c.TopLeftAlpha);
    }
    // A mirrored 1-bit row reverses its bits.
    TTgaRead bits;
    ReadTga(Tga(3, 1, 3, 1, 0x10, {0x80}), bits);
    EXPECT_EQ(bits.Bitmap.GetPixelFormat(), cv1g);
    EXPECT_EQ(bits.Bitmap.GetScanLine(0)[0] & 0xE0, 0x20);
    // Alpha all 0: no mask; all 255: a full mask; ignored alpha: none.
    TTgaRead clear, opaque, ignored;
    ReadTga(Tga(2, 32, 1, 1, 0, {1, 2, 3, 0}), clear);
    EXPECT_EQ(clear.Mask, nullptr);
    ReadTga(Tga(2, 32, 1, 1, 0, {1, 2, 3, 255}), opaque);
    ASSERT_NE(opaque.Mask, nullptr);
    EXPECT_TRUE(opaque.Mask->Full);
    ReadTga(Tga(2, 32, 1, 1, 0, {1, 2, 3, 9}), ignored, false, true);
    EXPECT_EQ(ignored.Mask, nullptr);
}

TEST(Tga, RunLengthPacketsCarryAcrossRows)
{
    // A run of 10 starting 4 pixels before the end of a 6-pixel row: 4 pixels there and 6 in the next row.
    TBytes data = {0x01, 0, 0, 0, 0, 0, 0, 0x89, 9, 8, 7};
    TTgaRead r;
    ReadTga(Tga(10, 24, 6, 2, 0x20, data), r);
    ASSERT_FALSE(r.Call.Aborting);
    EXPECT_EQ(Pixel(r.Bitmap, 1, 0).b, 0);
    for (int32_t x = 2; x < 6; ++x)
        EXPECT_TRUE(Same(Pixel(r.Bitmap, x, 0), TRGB{9, 8, 7}));
    for (int32_t x = 0; x < 6; ++x)
        EXPECT_TRUE(Same(Pixel(r.Bitmap, x, 1), TRGB{9, 8, 7}));
}

TEST(Tga, BadCutAndUndecodableFiles)
{
    const struct
    {
        const char* Name;
        TBytes Bytes;
    } failing[] = {
        {"15-bit pixels", Tga(2, 15, 1, 1, 0, {0, 0})},
        {"image type 4", Tga(4, 8, 1, 1, 0, {0})},
        {"run-length 1-bit", Tga(11, 1, 8, 1, 0, {0x80, 0xFF})},
        {"run-length 4-bit", Tga(9, 4, 2, 1, 0, {0x80, 0x12}, 1, 0, 16, 24)},
        {"cut header", TBytes{0, 0, 2, 0}},
        {"cut colour map", Tga(1, 8, 1, 1, 0, {1, 2, 3}, 1, 0, 16, 24)},
        {"huge picture, no data", Tga(2, 24, 65535, 65535, 0, {})},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.Name);
        TTgaRead r;
        ReadTga(c.Bytes, r);
        EXPECT_TRUE(r.Call.Aborting);
    }
    // The signature test refuses 15-bit depths and zero sizes, and puts the position back.
    const TBytes good = Tga(2, 24, 1, 1, 0, {1, 2, 3});
    TCVMemStream stream(good.data(), static_cast<int32_t>(good.size()));
    EXPECT_TRUE(TryTGA(&stream));
    EXPECT_EQ(stream.GetPosition(), 0);
    for (const TBytes& bad : {Tga(2, 15, 1, 1, 0, {}), Tga(2, 24, 0, 1, 0, {}), Tga(5, 24, 1, 1, 0, {})}) {
        TCVMemStream s(bad.data(), static_cast<int32_t>(bad.size()));
        EXPECT_FALSE(TryTGA(&s));
    }
    // Cut pixel data: the rows read stay, the rest 0, and the load fails. So does an ID field that takes the
    // pixels' bytes: 200 bytes of ID leave none of the 2 x 2 pixels. Depth 4 reads two indices a byte.
    TTgaRead cut;
    ReadTga(Tga(2, 24, 2, 2, 0x20, {5, 6, 7, 8, 9, 10, 11}), cut);
    EXPECT_TRUE(cut.Call.Aborting);
    EXPECT_TRUE(Same(Pixel(cut.Bitmap, 1, 0), TRGB{8, 9, 10}));
    EXPECT_TRUE(Same(Pixel(cut.Bitmap, 1, 1), TRGB{0, 0, 0}));
    TBytes swallowed = Tga(2, 24, 2, 2, 0x20, TBytes(200, 7));
    swallowed[0] = 200;
    TTgaRead idOnly;
    ReadTga(swallowed, idOnly);
    EXPECT_TRUE(idOnly.Call.Aborting);
    EXPECT_TRUE(Same(Pixel(idOnly.Bitmap, 0, 0), TRGB{0, 0, 0}));
    TTgaRead cutRuns;
    ReadTga(Tga(10, 24, 4, 2, 0x20, {0x83, 1, 2, 3}), cutRuns); // run-length packets for the first row only
    EXPECT_TRUE(cutRuns.Call.Aborting);
    EXPECT_TRUE(Same(Pixel(cutRuns.Bitmap, 3, 0), TRGB{1, 2, 3}));
    TBytes nibbleMap(16 * 3, 0);
    nibbleMap[3 * 3] = 33;
    nibbleMap[5 * 3] = 55;
    nibbleMap.push_back(0x35);
    TTgaRead nibbles;
    ReadTga(Tga(1, 4, 2, 1, 0, nibbleMap, 1, 0, 16, 24), nibbles);
    ASSERT_FALSE(nibbles.Call.Aborting);
    EXPECT_EQ(Pixel(nibbles.Bitmap, 0, 0).b, 33);
    EXPECT_EQ(Pixel(nibbles.Bitmap, 1, 0).b, 55);
}

// Run-length packets must end with the picture, and pixel data must end before the footer and the areas it
// points to: anything else was read from the wrong place and would load as a picture of garbage.
TEST(Tga, PixelDataMustFillThePictureExactlyBeforeTheFooter)
{
    TBytes footer(8, 0);
    footer.insert(footer.end(), std::begin(qm::tga::kSignature), std::end(qm::tga::kSignature));
    const auto withFooter = [&footer](TBytes File) {
        File.insert(File.end(), footer.begin(), footer.end());
        return File;
    };
    const struct
    {
        const char* Name;
        TBytes Bytes;
        bool Fails;
    } cases[] = {
        {"a run past the picture's end", Tga(10, 24, 2, 1, 0, {0x82, 1, 2, 3}), true},
        {"raw packets past the picture's end", Tga(10, 24, 2, 1, 0, {0x02, 1, 2, 3, 1, 2, 3, 1, 2, 3}), true},
        {"packets that run on into the footer", withFooter(Tga(10, 24, 4, 1, 0, {0x81, 1, 2, 3})), true},
        {"raw rows that run on into the footer", withFooter(Tga(2, 24, 2, 1, 0, {1, 2, 3})), true},
        {"packets that end with the picture", withFooter(Tga(10, 24, 2, 1, 0, {0x81, 1, 2, 3})), false},
        // pbm-rgb.tga with its ID length rewritten from 3 to 255 (see MAKE.txt): the ID swallows the start
        // of the packets, and what is left decodes to more pixels than the picture has.
        {"a damaged ID length", DataFile("tga", "pbm-rgb-id255.tga"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Bytes.empty());
        TTgaRead r;
        ReadTga(c.Bytes, r);
        EXPECT_EQ(r.Call.Aborting.load(), c.Fails);
        if (!c.Fails) {
            EXPECT_TRUE(Same(Pixel(r.Bitmap, 1, 0), TRGB{1, 2, 3}));
        }
    }
}

TEST(Tga, ExtensionAreaAndFooter)
{
    TCVBitmap picture(3, 2, cv24RGB);
    picture.Fill(0);
    TCodecCall call;
    call.Params.TGA_Author = std::string(60, 'a'); // cut to 40
    call.Params.TGA_ImageName = "job";
    call.Params.TGA_Descriptor = std::string(300, 'd'); // cut to 254
    TDateTime date = 0, time = 0;
    ASSERT_TRUE(TryEncodeDate(2011, 3, 2, date) && TryEncodeTime(14, 5, 9, 0, time));
    call.Params.TGA_Date = date + time;
    call.Params.TGA_Background = TRGB{1, 2, 3};
    call.Params.TGA_AspectRatio = 1.5;
    call.Params.TGA_Gamma = 9.0; // above what the 16-bit numerator holds
    // Written at position 100 of a stream, read back from there.
    TMemoryStream stream;
    const TBytes lead(100, 0xEE);
    stream.Write(lead.data(), 100);
    WriteTGAStream(&stream, picture, call.Params, call.Progress, nullptr);
    ASSERT_FALSE(call.Aborting);
    stream.SetPosition(100);
    TTgaRead r;
    ReadTGAStream(&stream, r.Bitmap, r.Call.Params, r.Call.Progress, false, r.Mask, false);
    ASSERT_FALSE(r.Call.Aborting);
    const TIOParamsVals& p = r.Call.Params;
    EXPECT_EQ(p.TGA_Author, std::string(40, 'a'));
    EXPECT_EQ(p.TGA_ImageName, "job");
    EXPECT_EQ(p.TGA_Descriptor.size(), 254u);
    EXPECT_NEAR(p.TGA_Date, date + time, 1e-6);
    EXPECT_TRUE(Same(p.TGA_Background, TRGB{1, 2, 3}));
    EXPECT_DOUBLE_EQ(p.TGA_AspectRatio, 1.5);
    EXPECT_NEAR(p.TGA_Gamma, 65535.0 / 10000, 1e-9);
    // Without a footer: today, black, 1.0 and 2.2.
    TTgaRead bare;
    ReadTga(Tga(2, 24, 1, 1, 0, {1, 2, 3}), bare);
    EXPECT_EQ(std::floor(bare.Call.Params.TGA_Date), Date());
    EXPECT_DOUBLE_EQ(bare.Call.Params.TGA_AspectRatio, 1.0);
    EXPECT_DOUBLE_EQ(bare.Call.Params.TGA_Gamma, 2.2);
}

// 200 x 3: one colour in row 0, then changing colours.
void Gradient(TCVBitmap& b)
{
    b.Allocate(200, 3, cv24RGB);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 200; ++x)
            b.SetPixels_cv24RGB(x, y, y == 0 ? TRGB{40, 50, 60} : TRGB{uint8_t(x), uint8_t(y * 60), uint8_t(x / 2)});
}

TEST(Tga, TheWriterRunLengthPacketsAndHeaders)
{
    TCVBitmap picture;
    Gradient(picture);
    TCodecCall call;
    const TBytes out = WriteTga(picture, call);
    ASSERT_GT(out.size(), 21u);
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(out[17], 0x20);
    EXPECT_EQ(out[18 + 0 + 1], 0xFF); // after a 1-byte ID: 128 pixels
    EXPECT_EQ(out[18 + 1 + 4], 0xC7); // then 72
    // Grey output: type 11, no map, zero map fields.
    TCodecCall grey;
    grey.Params.BitsPerSample = 8;
    grey.Params.SamplesPerPixel = 1;
    grey.Params.TGA_GrayLevel = true;
    const TBytes g = WriteTga(picture, grey);
    EXPECT_EQ(g[1], 0);
    EXPECT_EQ(g[2], 11);
    EXPECT_EQ(TBytes(g.begin() + 3, g.begin() + 8), TBytes(5, 0));
    // A mask that is not full: depth 32, descriptor 0x28, uncompressed.
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(200, 3, 8));
    mask.Fill(128);
    TCodecCall alpha;
    const TBytes a = WriteTga(picture, alpha, &mask);
    EXPECT_EQ(a[2], 2);
    EXPECT_EQ(a[16], 32);
    EXPECT_EQ(a[17], 0x28);
    EXPECT_FALSE(alpha.Params.TGA_Compressed);
    // Other pixel formats write nothing.
    TCVBitmap wide(2, 2, cv48RGB);
    TCodecCall none;
    EXPECT_TRUE(WriteTga(wide, none).empty());
    EXPECT_FALSE(none.Aborting);
}

TEST(Tga, EveryOutputDepthRoundTrips)
{
    TCVBitmap picture;
    Gradient(picture);
    const struct
    {
        int32_t Bits;
        int32_t Samples;
        bool Compressed;
        bool Grey;
        bool Exact; // the quantised depths keep at most 16 or 256 colours
    } cases[] = {
        {8, 3, true, false, true},    {8, 3, false, false, true}, {8, 1, true, false, false},
        {8, 1, false, false, false},  {4, 1, true, false, false}, {8, 1, true, true, false},
        {12, 1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits * 100 + c.Samples * 10 + c.Compressed);
        TCodecCall call;
        call.Params.BitsPerSample = c.Bits;
        call.Params.SamplesPerPixel = c.Samples;
        call.Params.TGA_Compressed = c.Compressed;
        call.Params.TGA_GrayLevel = c.Grey;
        TTgaRead r;
        ReadTga(WriteTga(picture, call), r);
        ASSERT_FALSE(r.Call.Aborting);
        ASSERT_EQ(r.Bitmap.GetWidth(), 200);
        if (c.Exact) {
            EXPECT_EQ(RGBBytes(r.Bitmap), RGBBytes(picture));
            continue;
        }
        // Row 0 is one colour: it stays one colour near the original (grey as a grey level), and the changing
        // rows keep their first and last pixels apart.
        const TRGB p = Pixel(r.Bitmap, 5, 0);
        for (int32_t x = 0; x < 200; ++x)
            EXPECT_TRUE(Same(Pixel(r.Bitmap, x, 0), p));
        if (c.Grey)
            EXPECT_EQ(p.r, p.g);
        else
            EXPECT_LE(std::abs(p.r - 60) + std::abs(p.g - 50) + std::abs(p.b - 40), 48);
        EXPECT_FALSE(Same(Pixel(r.Bitmap, 0, 2), Pixel(r.Bitmap, 199, 2)));
    }
    // 1-bit pictures, and 32-bit with alpha.
    TCVBitmap bits(9, 2, cv1g);
    bits.Fill(0);
    bits.GetScanLine(1)[0] = 0xA5;
    bits.GetScanLine(1)[1] = 0x80;
    TCodecCall one;
    one.Params.BitsPerSample = 1;
    one.Params.SamplesPerPixel = 1;
    TTgaRead r1;
    ReadTga(WriteTga(bits, one), r1);
    ASSERT_EQ(r1.Bitmap.GetPixelFormat(), cv1g);
    EXPECT_EQ(r1.Bitmap.GetScanLine(1)[0], 0xA5);
    EXPECT_EQ(r1.Bitmap.GetScanLine(1)[1] & 0x80, 0x80);
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(200, 3, 8));
    mask.Fill(0);
    mask.GetScanLine(2)[7] = 77;
    TCodecCall alpha;
    TTgaRead r32;
    ReadTga(WriteTga(picture, alpha, &mask), r32);
    ASSERT_NE(r32.Mask, nullptr);
    EXPECT_EQ(r32.Mask->GetScanLine(2)[7], 77);
    EXPECT_EQ(RGBBytes(r32.Bitmap), RGBBytes(picture));
}

TEST(Tga, AShortWriteSetsTheAbortFlagAndStops)
{
    for (const int64_t limit : {5, 300}) {
        TCVBitmap picture;
        Gradient(picture);
        TLimitedStream stream(limit);
        TCodecCall call;
        WriteTGAStream(&stream, picture, call.Params, call.Progress, nullptr);
        EXPECT_TRUE(call.Aborting);
        EXPECT_EQ(stream.GetSize(), limit);
    }
}

TEST(TgaTools, FilesWeWriteReadBackInTheToolsWithOurPixels)
{
    TScratchFolder folder;
    TTgaRead rose;
    ReadTga(DataFile("tga", "im-raw.tga"), rose);
    ASSERT_FALSE(rose.Call.Aborting);
    const TBytes rgb = RGBBytes(rose.Bitmap);
    for (const bool compressed : {true, false}) {
        TCodecCall call;
        call.Params.TGA_Compressed = compressed;
        const std::string file = folder.Prefix() + (compressed ? "rle.tga" : "raw.tga");
        WriteFileBytes(file, WriteTga(rose.Bitmap, call));
        EXPECT_EQ(Tail(CommandOutput("tgatoppm " + file, "netpbm"), rgb.size()), rgb);
        EXPECT_EQ(CommandOutput("convert " + file + " -depth 8 rgb:-", "ImageMagick"), rgb);
    }
    // 256 and 16 colours: both with 8-bit indices into a map of as many entries.
    for (const int32_t bits : {8, 4}) {
        SCOPED_TRACE(bits);
        TCodecCall mapped;
        mapped.Params.BitsPerSample = bits;
        mapped.Params.SamplesPerPixel = 1;
        const std::string file = folder.Prefix() + "mapped" + std::to_string(bits) + ".tga";
        const TBytes bytes = WriteTga(rose.Bitmap, mapped);
        EXPECT_EQ(bytes[16], 8);
        EXPECT_EQ(bytes[5] | (bytes[6] << 8), 1 << bits);
        WriteFileBytes(file, bytes);
        TTgaRead back;
        ReadTga(bytes, back);
        EXPECT_EQ(Tail(CommandOutput("tgatoppm " + file, "netpbm"), rgb.size()), RGBBytes(back.Bitmap));
        EXPECT_EQ(CommandOutput("convert " + file + " -depth 8 rgb:-", "ImageMagick"), RGBBytes(back.Bitmap));
    }
}

} // namespace
} // namespace qm::test
