// The PSD reader on files built byte by byte: the header test, every colour mode and depth, transparency, the
// layer records' odd and damaged cases, and the run-length rows.
#include "codecs/compression/packbits.h"
#include "codecs/psd/psd_format.h"
#include "core/base/io_globals.h"
#include "psd_test_support.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TPSDRead& Read(const TPSDFile& File, TPSDRead& R, bool LoadLayers = false)
{
    R.Call.Params.IsNativePixelFormat = true;
    ReadPSD(File.Build(), R, LoadLayers);
    return R;
}

TEST(PsdHeader, TheSignatureTestChecksEveryFieldAndPutsThePositionBack)
{
    struct TCase
    {
        const char* What;
        size_t At;
        std::vector<uint8_t> Bytes;
        bool Accepted;
    } const cases[] = {
        {"a good header", 0, {}, true},     {"another signature", 0, {'8', 'B', 'P', 'B'}, false},
        {"version 2", 4, {0, 2}, false},    {"no channels", 12, {0, 0}, false},
        {"24 channels", 12, {0, 24}, true}, {"25 channels", 12, {0, 25}, false},
        {"depth 0", 22, {0, 0}, false},     {"depth 16", 22, {0, 16}, true},
        {"depth 17", 22, {0, 17}, false},   {"mode 9", 24, {0, 9}, true},
        {"mode 10", 24, {0, 10}, false},
    };
    TPSDFile file;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TBytes bytes = file.Build();
        std::copy(c.Bytes.begin(), c.Bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.At));
        TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(CVTryPSD(&stream), c.Accepted);
        EXPECT_EQ(stream.GetPosition(), 0);
        if (!c.Accepted) {
            TPSDRead r;
            ReadPSD(bytes, r, false);
            EXPECT_TRUE(r.Call.Aborting);
            EXPECT_TRUE(r.Bitmap.IsEmpty());
        }
    }
    const TBytes whole = file.Build();
    const TBytes cut(whole.begin(), whole.begin() + 25);
    TCVMemStream stream(cut.data(), static_cast<int32_t>(cut.size()));
    EXPECT_FALSE(CVTryPSD(&stream));
}

TEST(PsdModes, EachModeAndDepthReadsIntoItsPixelFormat)
{
    struct TCase
    {
        const char* What;
        uint16_t Mode, Depth, Channels;
        TBytes Samples; // the merged picture's raw channels, 2 x 1 pixels
        TCVPixelFormat Format;
        TBytes Expected;      // the picture's row
        TBytes ExpectedAlpha; // empty: no alpha channel
    } const cases[] = {
        {"grey", 1, 8, 1, {10, 200}, cv8g, {10, 200}, {}},
        {"duotone", 8, 8, 1, {10, 200}, cv8g, {10, 200}, {}},
        {"grey with transparency", 1, 8, 2, {10, 200, 0, 255}, cv8g, {10, 200}, {0, 255}},
        {"16-bit grey", 1, 16, 1, {0x12, 0x34, 0xAB, 0xCD}, cv16g, {0x34, 0x12, 0xCD, 0xAB}, {}},
        {"RGB with transparency", 3, 8, 4, {1, 2, 3, 4, 5, 6, 7, 8}, cv24RGB, {5, 3, 1, 6, 4, 2}, {7, 8}},
        {"16-bit RGB",
         3,
         16,
         3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         cv48RGB,
         {2, 1, 6, 5, 10, 9, 4, 3, 8, 7, 12, 11},
         {}},
        {"CMYK", 4, 8, 4, {1, 2, 3, 4, 5, 6, 7, 8}, cvCMYK, {1, 3, 5, 7, 2, 4, 6, 8}, {}},
        {"16-bit CMYK keeps the high bytes",
         4,
         16,
         4,
         {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0},
         cvCMYK,
         {1, 3, 5, 7, 2, 4, 6, 8},
         {}},
        {"Lab takes 128 off a and b", 9, 8, 3, {50, 60, 128, 138, 0, 255}, cvCIELab, {50, 0, 0x80, 60, 10, 0x7F}, {}},
        {"16-bit Lab",
         9,
         16,
         3,
         {50, 9, 60, 9, 128, 9, 138, 9, 0, 9, 255, 9},
         cvCIELab,
         {50, 0, 0x80, 60, 10, 0x7F},
         {}},
        {"1-bit: a set bit is black, bits past the pixels 0", 0, 1, 1, {0x80}, cv1g, {0x40}, {}},
        {"multichannel is not read", 7, 8, 2, {1, 2, 3, 4}, cvnull, {}, {}},
        {"indexed 16-bit is not read", 2, 16, 1, {1, 2, 3, 4}, cvnull, {}, {}},
        {"1-bit RGB is not read", 3, 1, 3, {0, 0, 0}, cvnull, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPSDFile file;
        file.Mode = c.Mode;
        file.Depth = c.Depth;
        file.Channels = c.Channels;
        file.Width = 2;
        file.Height = 1;
        file.Merged = RawChannel(c.Samples);
        TPSDRead r;
        Read(file, r);
        EXPECT_FALSE(r.Call.Aborting);
        EXPECT_EQ(r.Call.Params.BitsPerSample, c.Depth);
        EXPECT_EQ(r.Call.Params.SamplesPerPixel, c.Channels);
        if (c.Format == cvnull) {
            EXPECT_TRUE(r.Bitmap.IsEmpty());
            continue;
        }
        ASSERT_EQ(r.Bitmap.GetPixelFormat(), c.Format);
        EXPECT_EQ(PixelBytes(r.Bitmap), c.Expected);
        EXPECT_EQ(r.Bitmap.GetHasAlphaChannel(), !c.ExpectedAlpha.empty());
        if (!c.ExpectedAlpha.empty()) {
            EXPECT_EQ(AlphaBytes(r.Bitmap), c.ExpectedAlpha);
        }
    }
}

TEST(PsdModes, IndexedPicturesTakeTheirPaletteOrAGreyOneAndTheTransparentIndex)
{
    TPSDFile file;
    file.Mode = 2;
    file.Channels = 1;
    file.Width = 3;
    file.Height = 1;
    file.Merged = RawChannel({7, 3, 200});
    TPSDRead grey;
    Read(file, grey);
    ASSERT_EQ(grey.Bitmap.GetPixelFormat(), cv8p);
    EXPECT_EQ(grey.Bitmap.GetPalette(7).r, 7);
    EXPECT_EQ(grey.Bitmap.GetPalette(200).b, 200);
    EXPECT_FALSE(grey.Bitmap.GetHasAlphaChannel());

    file.ModeData.assign(768, 0);
    file.ModeData[3] = 90;       // red of colour 3
    file.ModeData[256 + 3] = 91; // green
    file.ModeData[512 + 3] = 92; // blue
    file.Resources = Resource(1047, {0, 3});
    TPSDRead own;
    Read(file, own);
    const TRGB c = own.Bitmap.GetPalette(3);
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{90, 91, 92}));
    EXPECT_EQ(AlphaBytes(own.Bitmap), (TBytes{255, 0, 255}));

    // Converted to cv24RGB unless the native format is kept.
    TPSDRead rgb;
    ReadPSD(file.Build(), rgb, false);
    EXPECT_EQ(rgb.Bitmap.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(rgb.Bitmap.GetPixels_cv24RGB(1, 0).r, 90);
}

TEST(PsdModes, ResolutionIs96WithoutItsResourceAndZipDataStaysEmpty)
{
    TPSDFile file;
    file.Channels = 3;
    file.Merged = {0, 2, 1, 2, 3, 4}; // ZIP: not decoded
    TPSDRead r;
    Read(file, r);
    EXPECT_FALSE(r.Call.Aborting);
    EXPECT_EQ(r.Call.Params.GetDpiX(), 96);
    EXPECT_EQ(r.Call.Params.GetDpiY(), 96);
    ASSERT_EQ(r.Bitmap.GetWidth(), 2);
    EXPECT_EQ(PixelBytes(r.Bitmap), TBytes(12, 0));

    TBytes resolution;
    PutBE(resolution, 300u << 16 | 0x8000, 4); // 300.5: the whole part counts
    PutBE(resolution, 0x00010001, 4);
    PutBE(resolution, 72u << 16, 4);
    PutBE(resolution, 0x00010001, 4);
    file.Resources = Resource(1005, resolution);
    TPSDRead withResource;
    Read(file, withResource);
    EXPECT_EQ(withResource.Call.Params.GetDpiX(), 300);
    EXPECT_EQ(withResource.Call.Params.GetDpiY(), 72);
}

TEST(PsdModes, ColourManagementConvertsThroughTheFilesProfile)
{
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    for (const bool managed : {false, true}) {
        for (const uint16_t depth : {8, 16}) {
            SCOPED_TRACE(testing::Message() << managed << " " << depth);
            TPSDFile file;
            file.Depth = depth;
            file.Width = 1;
            file.Height = 1;
            file.Resources = Resource(1039, srgb.GetStorableBytes());
            file.Merged = depth == 8 ? RawChannel({0x80, 0x40, 0x20}) : RawChannel({0x80, 0, 0x40, 0, 0x20, 0});
            const bool saved = cvgEnableCMS;
            cvgEnableCMS = managed;
            TPSDRead r;
            ReadPSD(file.Build(), r, false);
            cvgEnableCMS = saved;
            ASSERT_EQ(r.Bitmap.GetPixelFormat(), cv24RGB);
            ASSERT_NE(r.Call.Params.InputICC, nullptr);
            EXPECT_TRUE(r.Call.Params.InputICC->IsValid());
            EXPECT_EQ(r.Call.Params.InputICC->GetConverted(), managed) << "the profile is marked as applied";
            const TRGB p = r.Bitmap.GetPixels_cv24RGB(0, 0);
            EXPECT_NEAR(p.r, 0x80, 1);
            EXPECT_NEAR(p.g, 0x40, 1);
            EXPECT_NEAR(p.b, 0x20, 1);
        }
    }
}

TEST(PsdModes, AResourceWalkStopsAtAForeignBlockAndTheFileStillLoads)
{
    TPSDFile file;
    TBytes xmp = Text("<x/>");
    file.Resources = Concat({Resource(1060, xmp), Text("XXXX"), TBytes(8, 0)});
    file.Merged = RawChannel(TBytes(12, 9));
    TPSDRead r;
    Read(file, r);
    EXPECT_FALSE(r.Call.Aborting);
    EXPECT_EQ(r.Call.Params.XMP_Info, "<x/>");
    EXPECT_EQ(PixelBytes(r.Bitmap), TBytes(12, 9));
}

TLayerSpec RGBLayer(int32_t Top, int32_t Left, int32_t Bottom, int32_t Right, uint8_t Value)
{
    TLayerSpec l;
    l.Top = Top;
    l.Left = Left;
    l.Bottom = Bottom;
    l.Right = Right;
    const int64_t samples = std::max<int64_t>(0, (int64_t{Bottom} - Top) * (int64_t{Right} - Left));
    for (const int16_t id : {-1, 0, 1, 2})
        l.Channels.emplace_back(id, RawChannel(TBytes(samples <= 4096 ? static_cast<size_t>(samples) : 0, Value)));
    return l;
}

TEST(PsdLayers, RecordsBecomeLayersWithMasksAndDamagedOnesAreDropped)
{
    TPSDFile file;
    file.Width = 4;
    file.Height = 3;
    TLayerSpec masked = RGBLayer(1, 2, 3, 4, 40);
    masked.Name = "masked";
    masked.Flags = 2; // hidden
    masked.Opacity = 77;
    TBytes maskBlock;
    for (const int32_t v : {0, 1, 1, 4}) // top, left, bottom, right
        PutBE(maskBlock, static_cast<uint32_t>(v), 4);
    maskBlock.insert(maskBlock.end(), {0, 0, 0, 0});
    masked.MaskBlock = maskBlock;
    masked.Channels.emplace_back(-2, RawChannel({5, 6, 7}));
    // A layer far larger than the file can back: the allocation guard refuses its pixels, so it goes like an
    // empty one, with its mask, and the read goes on.
    TLayerSpec enormous = RGBLayer(0, 0, 20000, 20000, 1);
    enormous.MaskBlock = maskBlock;
    enormous.Channels.emplace_back(-2, RawChannel({1, 2, 3}));
    TLayerSpec inverted = RGBLayer(5, 5, 2, 2, 1);                    // bottom above top
    TLayerSpec wrapping = RGBLayer(0, -0x7FFFFFFF, 1, 0x7FFFFFFF, 1); // a width past 32 bits
    TLayerSpec last = RGBLayer(-1, -2, 1, 0, 90);
    file.Layers = {masked, enormous, inverted, wrapping, last};
    file.Merged = RawChannel(TBytes(36, 3));
    TPSDRead r;
    Read(file, r, true);
    EXPECT_FALSE(r.Call.Aborting);
    ASSERT_EQ(r.Layers.Count(), 3);

    TCVLayer& layer = r.Layers[0];
    EXPECT_EQ(layer.Name, "masked");
    EXPECT_FALSE(layer.Visible);
    EXPECT_EQ(layer.Transparency, 77);
    EXPECT_EQ(layer.PosX, 2);
    EXPECT_EQ(layer.PosY, 1);
    EXPECT_EQ(PixelBytes(*layer.Bitmap), TBytes(12, 40));
    EXPECT_EQ(AlphaBytes(*layer.Bitmap), TBytes(4, 40));
    TCVLayer& mask = r.Layers[1];
    EXPECT_TRUE(mask.IsMask);
    EXPECT_FALSE(mask.Visible);
    EXPECT_EQ(mask.PosX, 1);
    EXPECT_EQ(mask.PosY, 0);
    ASSERT_EQ(mask.Bitmap->GetPixelFormat(), cv8g);
    EXPECT_EQ(PixelBytes(*mask.Bitmap), (TBytes{5, 6, 7}));

    EXPECT_EQ(r.Layers[2].PosX, -2);
    EXPECT_EQ(r.Layers[2].PosY, -1);
    EXPECT_EQ(PixelBytes(*r.Layers[2].Bitmap), TBytes(12, 90));
    EXPECT_TRUE(r.Bitmap.IsEmpty());
}

TEST(PsdLayers, ANegativeLayerCountCountsTheSame)
{
    TPSDFile file;
    file.Layers = {RGBLayer(0, 0, 1, 1, 1), RGBLayer(0, 0, 1, 1, 2)};
    TBytes bytes = file.Build();
    // The count sits right after the section and information lengths, which follow the empty resources.
    const size_t at = 26 + 4 + 4 + 4 + 4;
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xFE; // -2
    TPSDRead r;
    r.Call.Params.IsNativePixelFormat = true;
    ReadPSD(bytes, r, true);
    ASSERT_EQ(r.Layers.Count(), 2);
    EXPECT_EQ(PixelBytes(*r.Layers[1].Bitmap), TBytes(3, 2));
}

TEST(PsdLayers, ARecordTheSectionCannotHoldFailsTheRead)
{
    TPSDFile file;
    file.Layers = {RGBLayer(0, 0, 1, 1, 1)};
    TBytes bytes = file.Build();
    const size_t channelsAt = 26 + 4 + 4 + 4 + 4 + 2 + 16;
    bytes[channelsAt] = 0xFF; // 65000-odd channel entries in a few bytes
    TPSDRead r;
    ReadPSD(bytes, r, true);
    EXPECT_TRUE(r.Call.Aborting);
    EXPECT_EQ(r.Layers.Count(), 0);
}

TEST(PsdRows, RunLengthRowsUnpackAndPackBack)
{
    struct TCase
    {
        const char* What;
        TBytes Packed;
        size_t RowSize;
        TBytes Row;
    } const cases[] = {
        {"literal, run, no-op, literal", {2, 1, 2, 3, 0xFE, 7, 0x80, 0, 9}, 7, {1, 2, 3, 7, 7, 7, 9}},
        {"a run longer than the row stops at its end", {0x81, 5}, 4, {5, 5, 5, 5}},
        {"a literal past the data keeps the rest zero", {5, 1, 2}, 4, {1, 2, 0, 0}},
        {"a run without its byte", {0xFE}, 2, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TBytes row(c.RowSize, 0);
        UnpackBits(c.Packed, row);
        EXPECT_EQ(row, c.Row);
    }
    // Runs of 4 or more become runs, shorter ones stay literal, and literal groups hold at most 128 bytes.
    TBytes packed;
    const TBytes runs{1, 1, 1, 2, 2, 2, 2, 3};
    PackBits(runs, packed);
    EXPECT_EQ(packed, (TBytes{2, 1, 1, 1, 0xFD, 2, 0, 3}));
    TBytes mixed;
    for (int32_t i = 0; i < 700; ++i)
        mixed.push_back(static_cast<uint8_t>(i % 5 == 0 ? 0 : (i * 37) % 251));
    mixed.insert(mixed.end(), 300, 42);
    PackBits(mixed, packed);
    EXPECT_LE(static_cast<int64_t>(packed.size()), PackBitsBound(static_cast<int64_t>(mixed.size())));
    TBytes back(mixed.size(), 0);
    UnpackBits(packed, back);
    EXPECT_EQ(back, mixed);
}

} // namespace
} // namespace qm::test
