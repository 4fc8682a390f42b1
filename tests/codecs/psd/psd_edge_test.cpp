// The PSD reader on files built byte by byte: the header test, every colour mode and depth, transparency, the
// layer records' odd and damaged cases, and the run-length rows.
#include "codecs/common/codec_guard.h"
#include "codecs/compression/packbits.h"
#include "codecs/compression/zlib_streams.h"
#include "codecs/psd/psd_format.h"
#include "core/base/io_globals.h"
#include "psd_test_support.h"
#include "tests/codecs/common/row_bits.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using psd::GetWordBE;
using psd::kRawRows;
using psd::kZipPredictedRows;
using psd::kZipRows;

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
        // PixelBytes clears the bits past the pixels; the reader must have left them clear itself.
        if (c.Format == cv1g) {
            EXPECT_EQ(qm::test::BitsPastWidth(r.Bitmap), 0);
        }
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

TEST(PsdModes, ResolutionIs96WithoutItsResourceAndDamagedZipDataLeavesZeros)
{
    TPSDFile file;
    file.Channels = 3;
    file.Merged = {0, 2, 1, 2, 3, 4}; // ZIP, but no deflate stream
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

// The name of the section's last block runs past the section; the four bytes there read as a small size and the
// next four as the block's data. Nothing beyond the section may become a resource, whatever its size says.
TEST(PsdModes, ABlockWhoseNameRunsPastTheSectionEndsTheWalk)
{
    TPSDFile file;
    TBytes block = Text("8BIM");
    PutBE(block, 1060, 2);              // XMP
    block.insert(block.end(), {15, 0}); // a name of 15 bytes, of which the section holds one
    file.Resources = block;
    // The skipped name lands 2 bytes into the merged data: behind the section's 8 bytes come the 12 of the empty
    // layer section and the merged data's compression word.
    const TBytes samples{0, 0, 0, 4, '<', 'x', '/', '>', 1, 2, 3, 4};
    file.Merged = RawChannel(samples);
    TPSDRead r;
    Read(file, r);
    EXPECT_FALSE(r.Call.Aborting);
    EXPECT_EQ(r.Call.Params.XMP_Info, "");
    ASSERT_EQ(r.Bitmap.GetWidth(), 2);
    const TRGB last = r.Bitmap.GetPixels_cv24RGB(1, 1); // red, green and blue are the planes' fourth samples
    EXPECT_EQ(last.r, 4);
    EXPECT_EQ(last.g, '>');
    EXPECT_EQ(last.b, 4);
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

// The layer count sits right after the section and information lengths, which follow the empty resources.
constexpr size_t kLayerCountAt = 26 + 4 + 4 + 4 + 4;

TEST(PsdLayers, ANegativeLayerCountCountsTheSame)
{
    TPSDFile file;
    file.Layers = {RGBLayer(0, 0, 1, 1, 1), RGBLayer(0, 0, 1, 1, 2)};
    TBytes bytes = file.Build();
    bytes[kLayerCountAt] = 0xFF;
    bytes[kLayerCountAt + 1] = 0xFE; // -2
    TPSDRead r;
    r.Call.Params.IsNativePixelFormat = true;
    ReadPSD(bytes, r, true);
    ASSERT_EQ(r.Layers.Count(), 2);
    EXPECT_EQ(PixelBytes(*r.Layers[1].Bitmap), TBytes(3, 2));
}

// A lone layer comes with the merged picture without the flag, for its transparency; not when a negative count
// says that the merged picture's channel after the colours is the transparency.
TEST(PsdLayers, ALoneLayerComesUnlessTheMergedPictureCarriesTheTransparency)
{
    struct TCase
    {
        bool Negative;
        uint16_t Channels;
        int32_t Layers;
    } const cases[] = {{false, 3, 1}, {false, 4, 1}, {true, 4, 0}, {true, 3, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Negative << " " << c.Channels);
        TPSDFile file;
        file.Channels = c.Channels;
        file.Layers = {RGBLayer(0, 0, 1, 1, 7)};
        file.Merged = RawChannel(TBytes(c.Channels * 4u, 9));
        TBytes bytes = file.Build();
        if (c.Negative)
            bytes[kLayerCountAt] = bytes[kLayerCountAt + 1] = 0xFF; // -1
        TPSDRead r;
        r.Call.Params.IsNativePixelFormat = true;
        ReadPSD(bytes, r, false);
        ASSERT_FALSE(r.Call.Aborting);
        EXPECT_EQ(r.Layers.Count(), c.Layers);
        ASSERT_EQ(r.Bitmap.GetWidth(), 2);
        EXPECT_EQ(r.Bitmap.GetHasAlphaChannel(), c.Channels == 4);
        if (c.Channels == 4) {
            EXPECT_EQ(AlphaBytes(r.Bitmap), TBytes(4, 9));
        }
    }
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

// The layers of one file share what its bytes can stand for. A record that stores no channel makes no picture,
// however large its rectangle; records whose one channel is a compression word alone each ask for a whole picture,
// and once those pass the file's worth the read stops with the abort flag, keeping the layers before.
TEST(PsdLayers, RecordsWithoutDataMakeNothingAndTheLayersShareTheFilesBudget)
{
    TLayerSpec channelless;
    channelless.Bottom = channelless.Right = 1000;
    TLayerSpec wordOnly = channelless;
    wordOnly.Channels.emplace_back(0, RawChannel({}));

    TPSDFile empty;
    empty.Layers = {RGBLayer(0, 0, 1, 1, 7)};
    empty.Layers.insert(empty.Layers.end(), 100, channelless);
    empty.Merged = RawChannel(TBytes(12, 3));
    TPSDRead kept;
    Read(empty, kept, true);
    EXPECT_FALSE(kept.Call.Aborting);
    ASSERT_EQ(kept.Layers.Count(), 1) << "no picture for a record without channels";
    EXPECT_EQ(kept.Layers[0].Bitmap->GetWidth(), 1);

    // The merged picture after the layers holds enough for the guard to allow each layer alone.
    TPSDFile words;
    words.Width = words.Height = 32;
    words.Layers = {RGBLayer(0, 0, 1, 1, 7)};
    words.Layers.insert(words.Layers.end(), 100, wordOnly);
    words.Merged = RawChannel(TBytes(32 * 32 * 3, 3));
    const int64_t budget = CodecBlockBudget(static_cast<int64_t>(words.Build().size()), kPackedDataExpansion);
    TPSDRead stopped;
    Read(words, stopped, true);
    EXPECT_TRUE(stopped.Call.Aborting);
    ASSERT_GE(stopped.Layers.Count(), 2) << "the layers within the budget stay";
    EXPECT_LT(stopped.Layers.Count(), 101);
    EXPECT_EQ(stopped.Layers[0].Bitmap->GetWidth(), 1);
    int64_t bytes = 0;
    for (int32_t i = 0; i < stopped.Layers.Count(); ++i)
        bytes += CodecPictureBytes({.Width = stopped.Layers[i].Bitmap->GetWidth(),
                                    .Height = stopped.Layers[i].Bitmap->GetHeight(),
                                    .BitsPerPixel = 24});
    EXPECT_LE(bytes, budget);
}

// Rows of RowBytes, each sample (of Depth bits, big-endian) stored as its difference from the one before it.
TBytes Predicted(TBytes Rows, size_t RowBytes, int32_t Depth)
{
    const size_t step = Depth == 16 ? 2 : 1;
    for (size_t row = 0; row < Rows.size(); row += RowBytes)
        for (size_t i = RowBytes - step; i >= step; i -= step) {
            if (Depth == 16) {
                const auto v = static_cast<uint16_t>(GetWordBE(&Rows[row + i]) - GetWordBE(&Rows[row + i - 2]));
                Rows[row + i] = static_cast<uint8_t>(v >> 8);
                Rows[row + i + 1] = static_cast<uint8_t>(v);
            } else {
                Rows[row + i] = static_cast<uint8_t>(Rows[row + i] - Rows[row + i - 1]);
            }
        }
    return Rows;
}

TBytes Deflated(const TBytes& Raw)
{
    TZBlock out;
    int32_t size = 0;
    ZCompress(Raw.data(), static_cast<int32_t>(Raw.size()), out, size, zcDefault);
    return TBytes(out.get(), out.get() + size);
}

// Channel data under a compression: the word, then the rows raw, or deflated with or without prediction.
TBytes CodedChannel(uint16_t Compression, const TBytes& Rows, size_t RowBytes, int32_t Depth)
{
    TBytes out;
    PutBE(out, Compression, 2);
    const TBytes data = Compression == kRawRows            ? Rows
                        : Compression == kZipPredictedRows ? Deflated(Predicted(Rows, RowBytes, Depth))
                                                           : Deflated(Rows);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// ZIP-coded channels, of the merged picture (one deflate stream over all channels) and of layers (one each), with
// and without prediction, read as the same rows stored raw.
TEST(PsdRows, ZipRowsReadAsTheSameRowsUncompressed)
{
    struct TCase
    {
        const char* What;
        uint16_t Mode;
        uint16_t Depth;
        uint16_t Channels;
        bool Layer;
    } const cases[] = {
        {"8-bit RGB merged", 3, 8, 3, false},
        {"16-bit grey merged", 1, 16, 1, false},
        {"8-bit RGB layer", 3, 8, 3, true},
        {"16-bit RGB layer", 3, 16, 3, true},
    };
    constexpr uint32_t kWidth = 5, kHeight = 3;
    for (const TCase& c : cases) {
        const size_t rowBytes = kWidth * c.Depth / 8;
        const size_t channelBytes = rowBytes * kHeight;
        TBytes samples(channelBytes * (c.Channels + (c.Layer ? 1 : 0)));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<uint8_t>(i * 97 + (i * i) % 13);
        const auto channel = [&](size_t Index) {
            return TBytes(samples.begin() + static_cast<std::ptrdiff_t>(Index * channelBytes),
                          samples.begin() + static_cast<std::ptrdiff_t>((Index + 1) * channelBytes));
        };
        const auto read = [&](uint16_t Compression, TPSDRead& R) {
            TPSDFile file;
            file.Mode = c.Mode;
            file.Depth = c.Depth;
            file.Channels = c.Channels;
            file.Width = kWidth;
            file.Height = kHeight;
            if (c.Layer) {
                TLayerSpec layer;
                layer.Bottom = kHeight;
                layer.Right = kWidth;
                for (int16_t id = -1; id < c.Channels; ++id)
                    layer.Channels.emplace_back(
                        id, CodedChannel(Compression, channel(static_cast<size_t>(id + 1)), rowBytes, c.Depth));
                file.Layers = {layer};
                file.Merged = RawChannel(TBytes(channelBytes * c.Channels, 0));
            } else {
                file.Merged = CodedChannel(Compression, samples, rowBytes, c.Depth);
            }
            Read(file, R, c.Layer);
            return !R.Call.Aborting && (!c.Layer || R.Layers.Count() == 1);
        };
        TPSDRead raw;
        ASSERT_TRUE(read(kRawRows, raw)) << c.What;
        TCVBitmap& expected = c.Layer ? *raw.Layers[0].Bitmap : raw.Bitmap;
        for (const uint16_t compression : {kZipRows, kZipPredictedRows}) {
            SCOPED_TRACE(testing::Message() << c.What << ", compression " << compression);
            TPSDRead zip;
            ASSERT_TRUE(read(compression, zip));
            TCVBitmap& got = c.Layer ? *zip.Layers[0].Bitmap : zip.Bitmap;
            EXPECT_EQ(PixelBytes(got), PixelBytes(expected));
            if (c.Layer) {
                EXPECT_EQ(AlphaBytes(got), AlphaBytes(expected));
            }
        }
    }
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
