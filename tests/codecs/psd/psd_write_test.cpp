// The PSD writer: every mode and depth it offers round-trips with layers, masks, transparency and resources, and
// ImageMagick and exiftool read what it writes.
#include "psd_test_support.h"

#include "support/command_output.h"
#include "support/limited_stream.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qm::test {
namespace {

// A picture of Format whose every byte differs from its neighbours, with a palette for cv8p.
void Pattern(TCVBitmap& B, TCVPixelFormat Format, int32_t Width, int32_t Height, int32_t Seed)
{
    // A fatal gtest assertion leaves only the function it stands in: after a failed allocation
    // Pattern returns early, but the test that called it goes on.
    ASSERT_TRUE(B.Allocate(Width, Height, Format));
    // Rounded up to whole bytes: 7 pixels take 21 bytes in cv24RGB and 1 byte in cv1g, whose last
    // bit is past the last pixel. PixelBytes clears such bits, so filling them here does not
    // disturb a comparison.
    const int64_t bytes = (int64_t{Width} * CVPixelFormatBitCount[Format] + 7) / 8;
    // Sums wrap at 256 in the cast. With Seed 1, byte 2 of row 1 is 1 + 58 + 71 = 130. The
    // pictures of one test get different seeds, so that one written or read in place of another
    // shows up as a mismatch.
    for (int32_t y = 0; y < Height; ++y)
        for (int64_t i = 0; i < bytes; ++i)
            B.GetScanLine(y)[i] = static_cast<uint8_t>(Seed + i * 29 + y * 71);
    // Red rises, green falls and blue rises at half the speed, so swapped components show: entry
    // 77 is (77, 178, 38).
    if (Format == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            B.SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
}

// Fills the picture's alpha channel with a gradient; the callers pass pictures that had no alpha
// set before, and GetAlphaChannel supplies the channel to write to. Pixel (3, 2) gets 3 * 40 + 2 *
// 9 = 138. Pictures up to 6 x 4 stay at or below 227, so none of their pixels is fully opaque.
void AlphaPattern(TCVBitmap& B)
{
    TCVBitmap& a = *B.GetAlphaChannel();
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            a.GetScanLine(y)[x] = static_cast<uint8_t>(x * 40 + y * 9);
}

// A merged picture with a visible layer and a hidden, named, half-opaque layer with a mask, all in Format.
struct TLayeredPicture
{
    // Both members are handed to the writer as mutable references, and it may convert the listed
    // layers in place. Build a new TLayeredPicture for each write that must start from the same
    // state.
    TCVBitmap Merged;
    TLayerList Layers;

    // The list order matters: the mask directly follows the layer it belongs to, and the reader is
    // expected to give the items back in this order. The local bitmaps may go out of scope because
    // Add copies them into layers that the list owns.
    explicit TLayeredPicture(TCVPixelFormat Format)
    {
        Pattern(Merged, Format, 7, 5, 1);
        TCVBitmap base;
        Pattern(base, Format, 7, 5, 2);
        Layers.Add(base);
        TCVBitmap top;
        Pattern(top, Format, 4, 3, 3);
        // At (2, 1) the 4 x 3 layer covers columns 2 to 5 and rows 1 to 3, inside the 7 x 5
        // picture. The two offsets differ, so that swapped coordinates are caught.
        TCVLayer& layer = Layers.Add(top, 2, 1);
        // The alpha goes to the layer's own copy, since Add has already copied top.
        AlphaPattern(*layer.Bitmap);
        layer.Name = "top layer";
        layer.Visible = false;
        layer.Transparency = 100;
        TCVBitmap mask;
        Pattern(mask, cv8g, 3, 2, 4);
        TCVLayer& m = Layers.Add(mask, 1, 1);
        // This flag, and not the position in the list or the grey format, marks the item as a
        // mask.
        m.IsMask = true;
    }
};

// What reading gives for each stored format: the formats the file holds as another.
TCVPixelFormat ReadBackFormat(TCVPixelFormat Format)
{
    // A cv32RGB picture is stored as four channels, which come back as cv24RGB colours plus an
    // alpha channel.
    return Format == cv32RGB ? cv24RGB : Format;
}

const TCVPixelFormat kWritable[] = {cv1g, cv8g, cv16g, cv8p, cv24RGB, cv48RGB, cv32RGB, cvCMYK, cvCIELab};

// Writes one layered picture per format and reads the bytes twice, first for the merged picture
// and then with all layers. The expected layers are taken from picture.Layers after the write, so
// they are compared in the state the writer left them in.
TEST(PsdWrite, EveryModeAndDepthRoundTripsWithLayersMasksAndTransparency)
{
    for (const TCVPixelFormat format : kWritable) {
        SCOPED_TRACE(testing::Message() << "format " << int(format));
        TLayeredPicture picture(format);
        TCodecCall call;
        const TBytes bytes = WritePSD(picture.Merged, picture.Layers, call);
        ASSERT_FALSE(call.Aborting);

        // The merged picture, read on its own.
        TPSDRead merged;
        // Set where a test expects the stored pixel format back, as for 1-bit, indexed or 16-bit
        // pictures; tests that read plain cv24RGB pictures do without it.
        merged.Call.Params.IsNativePixelFormat = true;
        ReadPSD(bytes, merged, false);
        ASSERT_FALSE(merged.Call.Aborting);
        ASSERT_EQ(merged.Bitmap.GetPixelFormat(), ReadBackFormat(format));
        // Rows of cv32RGB hold blue, green, red and the fourth byte for each pixel, so pixel (3,
        // 2) has red at byte 14 and the fourth at byte 15. With seed 1 these are 549 and 578
        // before wrapping, that is 37 and 66.
        if (format == cv32RGB) {
            // The fourth byte is the fourth channel, which reads back as transparency.
            EXPECT_EQ(merged.Bitmap.GetPixels_cv24RGB(3, 2).r, picture.Merged.GetScanLine(2)[3 * 4 + 2]);
            EXPECT_EQ(merged.Bitmap.GetAlphaChannel()->GetScanLine(2)[3], picture.Merged.GetScanLine(2)[3 * 4 + 3]);
        } else {
            EXPECT_EQ(PixelBytes(merged.Bitmap), PixelBytes(picture.Merged));
        }
        if (format == cv8p) {
            EXPECT_EQ(merged.Bitmap.GetPalette(77).g, 255 - 77);
        }

        // The layers: two records, the second with its mask.
        TPSDRead layered;
        layered.Call.Params.IsNativePixelFormat = true;
        ReadPSD(bytes, layered, true);
        // Two layer records give three list items, because the mask becomes an item of its own
        // after its layer. The assertion is fatal since the indexing below relies on the count.
        ASSERT_EQ(layered.Layers.Count(), 3);
        TCVLayer& base = layered.Layers[0];
        TCVLayer& top = layered.Layers[1];
        TCVLayer& mask = layered.Layers[2];
        EXPECT_TRUE(base.Visible);
        EXPECT_EQ(PixelBytes(*base.Bitmap), PixelBytes(*picture.Layers[0].Bitmap));
        EXPECT_EQ(top.PosX, 2);
        EXPECT_EQ(top.PosY, 1);
        EXPECT_EQ(top.Name, "top layer");
        EXPECT_FALSE(top.Visible);
        EXPECT_EQ(top.Transparency, 100);
        EXPECT_EQ(PixelBytes(*top.Bitmap), PixelBytes(*picture.Layers[1].Bitmap));
        if (format != cv1g && format != cv8p) {
            ASSERT_TRUE(top.Bitmap->GetHasAlphaChannel());
            EXPECT_EQ(PixelBytes(*top.Bitmap->GetAlphaChannel()),
                      PixelBytes(*picture.Layers[1].Bitmap->GetAlphaChannel()));
        }
        EXPECT_TRUE(mask.IsMask);
        // TLayeredPicture hides the layer but leaves the mask's own flag alone, so the hidden
        // state comes out of the round trip and not from the fixture.
        EXPECT_FALSE(mask.Visible);
        // The position is in picture coordinates; measured from its layer at (2, 1) the mask would
        // be at (-1, 0).
        EXPECT_EQ(mask.PosX, 1);
        EXPECT_EQ(mask.PosY, 1);
        EXPECT_EQ(PixelBytes(*mask.Bitmap), PixelBytes(*picture.Layers[2].Bitmap));
    }
}

// Sends each kind of metadata through one file, then reads it three ways: normally, with
// GetThumbnail, and with GetThumbnail on a file that has no thumbnail. The distinct picture
// widths, 8 and 16, tell which image was delivered.
TEST(PsdWrite, ResourcesRoundTrip)
{
    TCVBitmap picture;
    Pattern(picture, cv24RGB, 8, 6, 5);
    TLayerList none;
    TCodecCall call;
    TIOParamsVals& p = call.Params;
    // Different values for the two axes, so that exchanging them would fail the test.
    p.SetDpiX(150);
    p.SetDpiY(75);
    p.IPTC_Info.AddStringItem(2, 25, "rose");
    p.IPTC_Info.AddStringItem(2, 90, "Paris");
    p.XMP_Info = "<x:xmpmeta>odd</x:xmpmeta>"; // an odd length, padded in the file
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    const std::vector<uint8_t> profile = srgb.GetStorableBytes();
    p.GetInputICC()->LoadFromBuffer(profile.data(), static_cast<int32_t>(profile.size()));
    // The parameters own the thumbnail. It is larger than the 8 x 6 picture, and the checks below
    // compare its size, not its pixels.
    p.EXIF_Bitmap = std::make_unique<TCVBitmap>();
    Pattern(*p.EXIF_Bitmap, cv24RGB, 16, 12, 6);
    const TBytes bytes = WritePSD(picture, none, call);
    ASSERT_FALSE(call.Aborting);

    TPSDRead r;
    ReadPSD(bytes, r, false);
    ASSERT_FALSE(r.Call.Aborting);
    TIOParamsVals& q = r.Call.Params;
    EXPECT_EQ(q.GetDpiX(), 150);
    EXPECT_EQ(q.GetDpiY(), 75);
    ASSERT_EQ(q.IPTC_Info.IndexOf(2, 90) >= 0, true);
    EXPECT_EQ(q.IPTC_Info.GetStrings(q.IPTC_Info.IndexOf(2, 25)), "rose");
    EXPECT_EQ(q.XMP_Info, p.XMP_Info);
    ASSERT_NE(q.InputICC, nullptr);
    EXPECT_EQ(q.InputICC->GetProfileBytes(), profile);
    ASSERT_NE(q.EXIF_Bitmap, nullptr);
    EXPECT_EQ(q.EXIF_Bitmap->GetWidth(), 16);
    EXPECT_EQ(q.EXIF_Bitmap->GetHeight(), 12);
    EXPECT_EQ(r.Bitmap.GetWidth(), 8) << "without GetThumbnail the picture is the merged one";

    // With GetThumbnail the thumbnail is the picture and the merged data is left alone.
    TPSDRead thumb;
    thumb.Call.Params.SetGetThumbnail(true);
    ReadPSD(bytes, thumb, false);
    EXPECT_FALSE(thumb.Call.Aborting);
    EXPECT_EQ(thumb.Bitmap.GetWidth(), 16);
    EXPECT_EQ(thumb.Bitmap.GetHeight(), 12);

    // Without a thumbnail resource GetThumbnail reads the full picture.
    TCodecCall plain;
    // The fresh call object carries no EXIF_Bitmap, so this file gets no thumbnail.
    const TBytes noThumbnail = WritePSD(picture, none, plain);
    TPSDRead full;
    full.Call.Params.SetGetThumbnail(true);
    ReadPSD(noThumbnail, full, false);
    EXPECT_EQ(full.Bitmap.GetWidth(), 8);
}

TEST(PsdWrite, AnEmptyLayerListWritesTheMergedPictureAsTheOnlyLayer)
{
    TCVBitmap picture;
    Pattern(picture, cv24RGB, 5, 4, 7);
    TLayerList none;
    TCodecCall call;
    const TBytes bytes = WritePSD(picture, none, call);
    // The writer makes the merged picture stand in as a layer without adding anything to the
    // caller's list.
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(picture.GetHasAlphaChannel()) << "the merged picture is not changed";
    TPSDRead r;
    // LoadLayers is false here, and the single layer is still expected in the list. In the next
    // test, where the merged picture has alpha, the same kind of read leaves the list empty.
    ReadPSD(bytes, r, false);
    ASSERT_EQ(r.Layers.Count(), 1);
    EXPECT_EQ(r.Layers[0].PosX, 0);
    EXPECT_EQ(r.Layers[0].Transparency, 255);
    EXPECT_EQ(PixelBytes(*r.Layers[0].Bitmap), PixelBytes(picture));
    // One opaque byte for each of the 5 x 4 pixels, though the source picture had no alpha.
    EXPECT_EQ(PixelBytes(*r.Layers[0].Bitmap->GetAlphaChannel()), TBytes(20, 255));
}

// A merged picture with alpha keeps it in the merged data too, as its fourth channel with the layer count stored
// negative, so that a reader of the merged picture alone sees the transparency; ours takes it from there.
TEST(PsdWrite, AMergedPictureWithAlphaKeepsItAfterItsColours)
{
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "with a listed layer" : "standing as the only layer");
        TCVBitmap picture;
        Pattern(picture, cv24RGB, 5, 4, 7);
        AlphaPattern(picture);
        TLayerList layers;
        if (listed) {
            TCVBitmap other;
            Pattern(other, cv24RGB, 3, 2, 8);
            layers.Add(other, 1, 1);
        }
        TCodecCall call;
        const TBytes bytes = WritePSD(picture, layers, call);
        ASSERT_FALSE(call.Aborting);
        // The header has a 4-byte signature, a 2-byte version and 6 reserved bytes, then the
        // big-endian channel count at 12 and 13. Byte 13 is its low half: three colours and the
        // alpha make 4.
        EXPECT_EQ(bytes[13], 4) << "the header counts the transparency channel";
        TPSDRead r;
        ReadPSD(bytes, r, false);
        ASSERT_FALSE(r.Call.Aborting);
        EXPECT_EQ(r.Layers.Count(), 0) << "a negative count: the merged picture carries the transparency";
        EXPECT_EQ(PixelBytes(r.Bitmap), PixelBytes(picture));
        ASSERT_TRUE(r.Bitmap.GetHasAlphaChannel());
        EXPECT_EQ(AlphaBytes(r.Bitmap), AlphaBytes(picture));
        TPSDRead all;
        ReadPSD(bytes, all, true);
        // Either way the file holds one layer: the listed one, or the merged picture standing in
        // for it.
        EXPECT_EQ(all.Layers.Count(), 1);
    }
}

TEST(PsdWrite, IndexedPicturesCarryTransparentIndex255)
{
    TCVBitmap picture;
    Pattern(picture, cv8p, 4, 1, 0);
    // The pattern gives the indices 0, 29, 58 and 87; replacing the third leaves exactly one pixel
    // with index 255, hence the single 0 in the expected alpha.
    picture.GetScanLine(0)[2] = 255;
    TLayerList none;
    TCodecCall call;
    TPSDRead r;
    r.Call.Params.IsNativePixelFormat = true;
    ReadPSD(WritePSD(picture, none, call), r, false);
    ASSERT_EQ(r.Bitmap.GetPixelFormat(), cv8p);
    ASSERT_TRUE(r.Bitmap.GetHasAlphaChannel());
    EXPECT_EQ(PixelBytes(*r.Bitmap.GetAlphaChannel()), (TBytes{255, 255, 0, 255}));
}

TEST(PsdWrite, LayersAreConvertedResampledAndGivenAlphaInPlace)
{
    TCVBitmap merged;
    Pattern(merged, cv48RGB, 6, 4, 1);
    TLayerList layers;
    TCVBitmap grey;
    Pattern(grey, cv8g, 3, 2, 2);
    TCVLayer& layer = layers.Add(grey);
    // The layer's stated size differs from its 3 x 2 bitmap, which makes the writer resample it.
    // The checks after the write look at the caller's layer itself, because the change is made
    // there and not on a copy.
    layer.Width = 6;
    layer.Height = 4;
    TCodecCall call;
    const TBytes bytes = WritePSD(merged, layers, call);
    ASSERT_FALSE(call.Aborting);
    EXPECT_EQ(layer.Bitmap->GetPixelFormat(), cv48RGB);
    EXPECT_EQ(layer.Bitmap->GetWidth(), 6);
    EXPECT_EQ(layer.Bitmap->GetHeight(), 4);
    EXPECT_TRUE(layer.Bitmap->GetHasAlphaChannel());
    // The 16-bit layer's transparency is stored as words and reads back as its bytes.
    TPSDRead r;
    r.Call.Params.IsNativePixelFormat = true;
    ReadPSD(bytes, r, true);
    ASSERT_EQ(r.Layers.Count(), 1);
    EXPECT_EQ(r.Layers[0].Bitmap->GetPixelFormat(), cv48RGB);
    EXPECT_EQ(PixelBytes(*r.Layers[0].Bitmap->GetAlphaChannel()), TBytes(24, 255));
}

TEST(PsdWrite, FormatsTheFileCannotHoldAndShortWritesSetTheAbortFlag)
{
    for (const TCVPixelFormat format : {cv32f, cvnull}) {
        TCVBitmap picture;
        // A cvnull picture is left unallocated, so this case also covers an empty picture.
        if (format != cvnull)
            Pattern(picture, format, 2, 2, 0);
        TLayerList none;
        TCodecCall call;
        EXPECT_TRUE(WritePSD(picture, none, call).empty());
        EXPECT_TRUE(call.Aborting);
    }
    // Row byte counts are 16 bits: a row whose run-length form might not fit is refused before anything is written.
    for (const auto& [width, fits] : {std::pair{64000, true}, std::pair{65100, false}}) {
        TCVBitmap wide(width, 1, cv8g);
        TLayerList none;
        TCodecCall call;
        EXPECT_EQ(WritePSD(wide, none, call).empty(), !fits) << width;
        EXPECT_EQ(call.Aborting, !fits) << width;
    }
    TLayeredPicture whole(cv24RGB);
    TCodecCall wholeCall;
    const auto size = static_cast<int64_t>(WritePSD(whole.Merged, whole.Layers, wholeCall).size());
    // The limits cut the file inside its 26-byte header, about a third of the way through, and
    // just before its last byte. The last one shows that even a single missing byte is reported.
    for (const int64_t limit : {int64_t{10}, size / 3, size - 1}) {
        TLayeredPicture picture(cv24RGB);
        TLimitedStream stream(limit);
        TCodecCall call;
        CVWritePSD(&stream, call.Params, call.Progress, picture.Merged, picture.Layers.List());
        EXPECT_TRUE(call.Aborting) << limit;
        EXPECT_LE(stream.GetSize(), limit);
    }
}

TEST(PsdWrite, ProgressGoesByListedItemsThenByChannelAndReadingByLayer)
{
    std::vector<int32_t> reported;
    // The listener holds a reference to the vector, so one vector serves all three runs and must
    // be cleared between them.
    const auto listen = [&reported](TObject*, int32_t Percent) { reported.push_back(Percent); };
    TLayeredPicture picture(cv24RGB);
    TCodecCall call;
    call.Progress.OnProgress = listen;
    const TBytes bytes = WritePSD(picture.Merged, picture.Layers, call);
    // Three listed items (a layer, a layer and its mask), then the merged picture's three channels.
    EXPECT_EQ(reported, (std::vector<int32_t>{0, 33, 66, 0, 33, 66}));

    reported.clear();
    TPSDRead r;
    r.Call.Progress.OnProgress = listen;
    ReadPSD(bytes, r, true);
    // When reading, the mask is no step of its own: the two layer records give 0 and 50, after an
    // initial 0.
    EXPECT_EQ(reported, (std::vector<int32_t>{0, 0, 50}));

    // Without layers the merged picture reports nothing of its own.
    reported.clear();
    TLayerList none;
    TCodecCall plain;
    plain.Progress.OnProgress = listen;
    WritePSD(picture.Merged, none, plain);
    EXPECT_EQ(reported, (std::vector<int32_t>{0}));
}

TEST(PsdWriteTools, ImageMagickReadsOurLayersSizesAndPixels)
{
    TScratchFolder folder;
    TCVBitmap merged;
    Pattern(merged, cv24RGB, 9, 7, 1);
    TLayerList layers;
    TCVBitmap base;
    Pattern(base, cv24RGB, 9, 7, 2);
    layers.Add(base);
    TCVBitmap top;
    Pattern(top, cv24RGB, 4, 3, 3);
    layers.Add(top, 3, 2);
    TCodecCall call;
    const std::string file = folder.Prefix() + "layers.psd";
    WriteFileBytes(file, WritePSD(merged, layers, call));
    ASSERT_FALSE(call.Aborting);
    const TBytes info = CommandOutput("identify -format '%w %h %X %Y;' " + file, "ImageMagick");
    // ImageMagick lists the merged picture first and the layers after it, so layer i of our list
    // is image i + 1 in the file; that is why [2] is compared with layers[1] below.
    EXPECT_EQ(std::string(info.begin(), info.end()), "9 7 +0 +0;9 7 +0 +0;4 3 +3 +2;");
    EXPECT_EQ(CommandOutput("convert " + file + "[0] -depth 8 rgb:-", "ImageMagick"), RGBBytes(merged));
    EXPECT_EQ(CommandOutput("convert " + file + "[2] -depth 8 rgb:-", "ImageMagick"), RGBBytes(*layers[1].Bitmap));

    // Other modes: grey 16-bit, CMYK and 1-bit merged pictures, and Lab with a and b stored around 128.
    TCVBitmap grey;
    Pattern(grey, cv16g, 5, 3, 4);
    TLayerList none;
    WriteFileBytes(folder.Prefix() + "grey.psd", WritePSD(grey, none, call));
    TBytes words;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            // The bitmap keeps 16-bit samples low byte first, while the command asks for the high
            // byte first. The first sample, bytes 4 and 33, is therefore expected as 33, 4.
            const uint8_t* p = grey.GetScanLine(y) + x * 2;
            words.insert(words.end(), {p[1], p[0]});
        }
    EXPECT_EQ(CommandOutput("convert " + folder.Prefix() + "grey.psd[0] -depth 16 -endian MSB gray:-", "ImageMagick"),
              words);
    TCVBitmap lab;
    ASSERT_TRUE(lab.Allocate(2, 1, cvCIELab));
    const TCIELab neutral{128, 0, 0};
    lab.SetPixels_cvCIELab(0, 0, neutral);
    lab.SetPixels_cvCIELab(1, 0, neutral);
    WriteFileBytes(folder.Prefix() + "lab.psd", WritePSD(lab, none, call));
    // Two pixels of three bytes each. With a and b at the wrong offset the colour would be
    // strongly tinted, so near-equal red, green and blue show that the offset is right; the
    // tolerance of 2 allows for rounding in the conversion.
    const TBytes rgb = CommandOutput("convert " + folder.Prefix() + "lab.psd[0] -depth 8 rgb:-", "ImageMagick");
    ASSERT_EQ(rgb.size(), 6u);
    EXPECT_NEAR(rgb[0], rgb[1], 2) << "a neutral Lab colour is grey";
    EXPECT_NEAR(rgb[1], rgb[2], 2);
}

// ImageMagick's merged picture of a file written from a picture with alpha shows that alpha, and the colours of
// its opaque pixels (it takes the others for colours blended over white, as its own writer does not store them).
TEST(PsdWriteTools, ImageMagickReadsTheMergedTransparency)
{
    if (!ToolInstalled("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TScratchFolder folder;
    TCVBitmap picture;
    Pattern(picture, cv24RGB, 6, 4, 5);
    AlphaPattern(picture);
    // The gradient has no opaque pixel at this size, so column 0 is made opaque to give one
    // comparable colour in each row.
    for (int32_t y = 0; y < 4; ++y)
        picture.GetAlphaChannel()->GetScanLine(y)[0] = 255;
    TLayerList none;
    TCodecCall call;
    const std::string file = folder.Prefix() + "alpha.psd";
    WriteFileBytes(file, WritePSD(picture, none, call));
    ASSERT_FALSE(call.Aborting);
    EXPECT_EQ(CommandOutput("convert " + file + "[0] -alpha extract -depth 8 gray:-", "ImageMagick"),
              AlphaBytes(picture));
    const TBytes colours = CommandOutput("convert " + file + "[0] -depth 8 rgb:-", "ImageMagick");
    const TBytes ours = RGBBytes(picture);
    ASSERT_EQ(colours.size(), ours.size());
    // A row is 6 pixels of 3 bytes, so steps of 18 land on column 0 of each row, the pixels made
    // opaque above. The fatal size check before the loop keeps these offsets within both arrays.
    for (size_t i = 0; i < ours.size(); i += 6 * 3)
        EXPECT_EQ(TBytes(colours.begin() + i, colours.begin() + i + 3), TBytes(ours.begin() + i, ours.begin() + i + 3))
            << "row " << i / 18;
}

TEST(PsdWriteTools, ExiftoolReadsOurResources)
{
    TScratchFolder folder;
    TCVBitmap picture;
    Pattern(picture, cv24RGB, 4, 4, 1);
    TLayerList none;
    TCodecCall call;
    call.Params.SetDpiX(150);
    call.Params.SetDpiY(75);
    call.Params.IPTC_Info.AddStringItem(2, 25, "rose");
    // A complete XMP packet with its namespaces, because exiftool has to parse it to find the
    // title; the round-trip test can use a bare string since it compares the text as a whole.
    call.Params.XMP_Info =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
        "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>"
        "A rose</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end='w'?>";
    const std::string file = folder.Prefix() + "resources.psd";
    WriteFileBytes(file, WritePSD(picture, none, call));
    // With -s3 exiftool prints bare values, one per line, in the order the tags are asked for.
    // IPTC item 2:25 is the one it calls Keywords.
    const TBytes out =
        CommandOutput("exiftool -s3 -XResolution -YResolution -IPTC:Keywords -XMP:Title " + file, "exiftool");
    EXPECT_EQ(std::string(out.begin(), out.end()), "150\n75\nrose\nA rose\n");
}

} // namespace
} // namespace qm::test
