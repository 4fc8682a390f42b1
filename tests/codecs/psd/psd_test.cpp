// The PSD reader on files ImageMagick and exiftool made, and on files built byte by byte for the cases the tools
// do not make: Lab pictures, missing palettes and resolutions, ZIP channels, damaged layer records.
#include "psd_test_support.h"

#include "support/command_output.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qm::test {
namespace {

const std::string kDir = TestDataDir() + "/psd/";

TBytes Magick(const std::string& Args)
{
    return CommandOutput("convert " + Args, "ImageMagick");
}

// The samples of a picture read in its own format, one byte a sample (16-bit samples big-endian).
TBytes NativeBytes(TCVBitmap& B)
{
    TBytes out;
    const int32_t bytes = (CVPixelFormatBitCount[B.GetPixelFormat()] + 7) / 8;
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        const uint8_t* row = B.GetScanLine(y);
        for (int32_t x = 0; x < B.GetWidth() * bytes; x += 2) {
            if (B.GetPixelFormat() == cv16g || B.GetPixelFormat() == cv48RGB) {
                out.insert(out.end(), {row[x + 1], row[x]});
            } else {
                out.push_back(row[x]);
                if (x + 1 < B.GetWidth() * bytes)
                    out.push_back(row[x + 1]);
            }
        }
    }
    return out;
}

TBytes Invert(TBytes B)
{
    for (uint8_t& v : B)
        v = static_cast<uint8_t>(255 - v);
    return B;
}

// Every second byte, from the first: the high bytes of big-endian words.
TBytes HighBytes(const TBytes& Words)
{
    TBytes out;
    for (size_t i = 0; i < Words.size(); i += 2)
        out.push_back(Words[i]);
    return out;
}

TBytes PpmPixels(const std::string& File)
{
    const TBytes all = DataFile("psd", File);
    return TBytes(all.end() - 32 * 24 * 3, all.end());
}

struct TMergedCase
{
    const char* File;
    TCVPixelFormat Native;
    const char* MagickRaw; // ImageMagick's samples of the file, as the native picture holds them
    bool Inverted;         // the file (and so the picture) holds 255 minus ImageMagick's CMYK samples
};

const TMergedCase kMerged[] = {
    {"grey8.psd", cv8g, "-depth 8 gray:-", false},
    {"grey16-rle.psd", cv16g, "-depth 16 -endian MSB gray:-", false},
    {"rgb8.psd", cv24RGB, "-depth 8 bgr:-", false},
    {"rgb8-rle.psd", cv24RGB, "-depth 8 bgr:-", false},
    {"rgb16.psd", cv48RGB, "-depth 16 -endian MSB rgb:-", false},
    {"rgb16-rle.psd", cv48RGB, "-depth 16 -endian MSB rgb:-", false},
    {"cmyk8-rle.psd", cvCMYK, "-depth 8 cmyk:-", true},
};

TEST(PsdFiles, MergedPicturesHoldImageMagicksSamples)
{
    for (const TMergedCase& c : kMerged) {
        SCOPED_TRACE(c.File);
        TPSDRead r;
        r.Call.Params.IsNativePixelFormat = true;
        ReadPSD(DataFile("psd", c.File), r, false, true, false);
        ASSERT_FALSE(r.Call.Aborting);
        ASSERT_EQ(r.Bitmap.GetPixelFormat(), c.Native);
        EXPECT_EQ(r.Bitmap.GetWidth(), 32);
        EXPECT_EQ(r.Bitmap.GetHeight(), 24);
        const TBytes expected = Magick(kDir + c.File + "[0] " + c.MagickRaw);
        EXPECT_EQ(NativeBytes(r.Bitmap), c.Inverted ? Invert(expected) : expected);
    }
}

TEST(PsdFiles, SixteenBitSamplesKeepTheirHighByteInEightBitPictures)
{
    for (const char* file : {"rgb16-rle.psd", "cmyk16.psd"}) {
        SCOPED_TRACE(file);
        TPSDRead r;
        r.Call.Params.IsNativePixelFormat = true;
        ReadPSD(DataFile("psd", file), r, false, true, false);
        ASSERT_FALSE(r.Call.Aborting);
        if (r.Bitmap.GetPixelFormat() == cvCMYK) {
            EXPECT_EQ(NativeBytes(r.Bitmap),
                      Invert(HighBytes(Magick(kDir + file + "[0] -depth 16 -endian MSB cmyk:-"))));
            continue;
        }
        TPSDRead rgb;
        ReadPSD(DataFile("psd", file), rgb, false, true, false);
        ASSERT_EQ(rgb.Bitmap.GetPixelFormat(), cv24RGB);
        EXPECT_EQ(RGBBytes(rgb.Bitmap), HighBytes(Magick(kDir + file + "[0] -depth 16 -endian MSB rgb:-")));
    }
}

TEST(PsdFiles, PaletteAndBitmapPicturesLoad)
{
    TPSDRead palette;
    ReadPSD(DataFile("psd", "palette.psd"), palette, false);
    ASSERT_FALSE(palette.Call.Aborting);
    EXPECT_EQ(RGBBytes(palette.Bitmap), PpmPixels("palette.ppm"));

    // A width that is not a multiple of 8 keeps its last pixels; a set bit in the file is black.
    for (const char* file : {"bitmap.psd", "bitmap29.psd"}) {
        SCOPED_TRACE(file);
        TPSDRead r;
        ReadPSD(DataFile("psd", file), r, false);
        ASSERT_FALSE(r.Call.Aborting);
        ASSERT_EQ(r.Bitmap.GetPixelFormat(), cv1g);
        EXPECT_EQ(GreyBytes(r.Bitmap), Magick(kDir + file + "[0] -depth 8 gray:-"));
    }
}

// ImageMagick gives a layer's alpha multiplied by the layer's opacity; the reader keeps the two apart.
void ExpectAlphaTimesOpacity(TCVLayer& Layer, const TBytes& Magick)
{
    const TBytes alpha = AlphaBytes(*Layer.Bitmap);
    ASSERT_EQ(alpha.size(), Magick.size());
    for (size_t i = 0; i < alpha.size(); ++i)
        ASSERT_NEAR(alpha[i] * Layer.Transparency / 255.0, Magick[i], 1.0) << "pixel " << i;
}

TEST(PsdFiles, LayersLoadWithTheirPlaceOpacityNamesAndPixels)
{
    TPSDRead r;
    ReadPSD(DataFile("psd", "layers-rle.psd"), r, true);
    ASSERT_FALSE(r.Call.Aborting);
    EXPECT_TRUE(r.Bitmap.IsEmpty()) << "the merged picture is not read when the layers are";
    ASSERT_EQ(r.Layers.Count(), 3);
    const TPoint places[] = {{0, 0}, {5, 4}, {18, 14}};
    const char* const names[] = {"L1", "L2", "L3"};
    for (int32_t i = 0; i < r.Layers.Count(); ++i) {
        SCOPED_TRACE(i);
        TCVLayer& layer = r.Layers[i];
        EXPECT_EQ(layer.PosX, places[i].X);
        EXPECT_EQ(layer.PosY, places[i].Y);
        EXPECT_EQ(layer.Transparency, 128);
        EXPECT_EQ(layer.Name, names[i]);
        EXPECT_TRUE(layer.Visible);
        EXPECT_TRUE(layer.ClipToBackground) << "a clipping byte of 0 confines the layer to the background";
        const std::string index = "layers-rle.psd[" + std::to_string(i + 1) + "]";
        EXPECT_EQ(RGBBytes(*layer.Bitmap), Magick(kDir + index + " -depth 8 rgb:-"));
        ASSERT_TRUE(layer.Bitmap->GetHasAlphaChannel());
        ExpectAlphaTimesOpacity(layer, Magick(kDir + index + " -alpha extract -depth 8 gray:-"));
    }
}

TEST(PsdFiles, ZipChannelsDecodeAsImageMagickReadsThem)
{
    if (!ToolInstalled("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    // ImageMagick wrote the second layer of layers-raw.psd, and the one layer of the alpha-zip files, with
    // ZIP-compressed channels; of 16-bit samples the picture keeps the high byte.
    struct TCase
    {
        const char* File;
        int32_t Layer;
        bool Wide;
    } const cases[] = {{"layers-raw.psd", 1, false}, {"alpha-zip.psd", 0, false}, {"alpha-zip16.psd", 0, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TPSDRead r;
        ReadPSD(DataFile("psd", c.File), r, true);
        ASSERT_FALSE(r.Call.Aborting);
        ASSERT_EQ(r.Layers.Count(), c.Layer + 1);
        TCVLayer& zipped = r.Layers[c.Layer];
        const std::string index = kDir + c.File + "[" + std::to_string(c.Layer + 1) + "]";
        const std::string depth = c.Wide ? " -depth 16 -endian MSB " : " -depth 8 ";
        const auto expected = [&](const TBytes& Samples) { return c.Wide ? HighBytes(Samples) : Samples; };
        EXPECT_EQ(RGBBytes(*zipped.Bitmap), expected(Magick(index + depth + "rgb:-")));
        ASSERT_TRUE(zipped.Bitmap->GetHasAlphaChannel());
        ExpectAlphaTimesOpacity(zipped, expected(Magick(index + " -alpha extract" + depth + "gray:-")));
    }
    TPSDRead raw;
    ReadPSD(DataFile("psd", "layers-raw.psd"), raw, true);
    ASSERT_EQ(raw.Layers.Count(), 2);
    EXPECT_EQ(raw.Layers[1].PosX, 5);
    EXPECT_EQ(raw.Layers[1].PosY, 4);
}

// A negative layer count says that the merged picture's fourth channel is its transparency: then the lone layer
// does not come with it, since its transparency would replace the merged picture's.
TEST(PsdFiles, TheMergedPictureOfANegativeLayerCountCarriesItsOwnTransparency)
{
    if (!ToolInstalled("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    // ImageMagick takes the merged colours of a partly transparent picture for colours blended over white and
    // takes the white out again, though its writer stores them as they are; the full-size layer of alpha-zip.psd
    // holds the same colours, unblended.
    struct TCase
    {
        const char* File;
        const char* ColoursOf;
    } const cases[] = {{"one-layer-offset.psd", "[0]"}, {"alpha-zip.psd", "[1]"}};
    for (const auto& [file, coloursOf] : cases) {
        SCOPED_TRACE(file);
        for (const bool loadLayers : {false, true}) {
            TPSDRead r;
            ReadPSD(DataFile("psd", file), r, loadLayers);
            ASSERT_FALSE(r.Call.Aborting);
            EXPECT_EQ(r.Layers.Count(), loadLayers ? 1 : 0);
            EXPECT_EQ(r.Bitmap.IsEmpty(), loadLayers) << "with the flag the layers replace the merged picture";
            if (loadLayers)
                continue;
            EXPECT_EQ(RGBBytes(r.Bitmap), Magick(kDir + file + coloursOf + " -depth 8 rgb:-"));
            ASSERT_TRUE(r.Bitmap.GetHasAlphaChannel());
            EXPECT_EQ(AlphaBytes(r.Bitmap), Magick(kDir + file + "[0] -alpha extract -depth 8 gray:-"));
        }
    }
    // Several layers without the flag: the merged picture only.
    TPSDRead merged;
    ReadPSD(DataFile("psd", "layers-rle.psd"), merged, false);
    EXPECT_EQ(merged.Layers.Count(), 0);
    EXPECT_EQ(RGBBytes(merged.Bitmap), Magick(kDir + "layers-rle.psd[0] -depth 8 rgb:-"));
}

TEST(PsdFiles, ResourcesReadAsExiftoolShowsThem)
{
    TPSDRead r;
    ReadPSD(DataFile("psd", "resources.psd"), r, false, false);
    ASSERT_FALSE(r.Call.Aborting);
    EXPECT_EQ(r.Call.Params.GetDpiX(), 150);
    EXPECT_EQ(r.Call.Params.GetDpiY(), 75);
    const TCVIPTCInfoList& iptc = r.Call.Params.IPTC_Info;
    ASSERT_GE(iptc.IndexOf(2, 25), 0);
    EXPECT_EQ(iptc.GetStrings(iptc.IndexOf(2, 25)), "rose");
    ASSERT_GE(iptc.IndexOf(2, 90), 0);
    EXPECT_EQ(iptc.GetStrings(iptc.IndexOf(2, 90)), "Paris");
    EXPECT_NE(r.Call.Params.XMP_Info.find("A rose"), std::string::npos);
    EXPECT_EQ(r.Call.Params.Width, 32);
    EXPECT_EQ(r.Call.Params.Height, 24);
    EXPECT_EQ(r.Call.Params.BitsPerSample, 8);
    EXPECT_EQ(r.Call.Params.SamplesPerPixel, 3);
}

TEST(PsdFiles, ThePixelFormatTestAcceptsEveryFixture)
{
    for (const char* file : {"grey8.psd", "rgb16.psd", "cmyk16.psd", "palette.psd", "bitmap.psd", "layers-rle.psd"}) {
        const TBytes bytes = DataFile("psd", file);
        TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SetPosition(0);
        EXPECT_TRUE(CVTryPSD(&stream)) << file;
        EXPECT_EQ(stream.GetPosition(), 0);
    }
}

// A cut file fails through the abort flag or loads what it holds; it never reads outside the stream.
TEST(PsdFiles, CutFilesNeverCrash)
{
    for (const char* file : {"layers-rle.psd", "grey16-rle.psd", "palette.psd", "resources.psd", "bitmap29.psd"}) {
        const TBytes whole = DataFile("psd", file);
        for (size_t length = 0; length < whole.size(); length += 1 + length / 8) {
            TPSDRead r;
            ReadPSD(TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)), r, true);
            if (length < 26) {
                EXPECT_TRUE(r.Call.Aborting) << file << " cut at " << length;
            }
        }
    }
}

} // namespace
} // namespace qm::test
