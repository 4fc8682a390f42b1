// Old-style JPEG pages built around files cjpeg made: one JPEG stream the page points to, and strips cut at the
// restart markers behind a shared header, the last strip shorter than the others; both decode to djpeg's pixels.
// Also the upright turn of TIFF pages, their alpha masks with them.
#include "codecs/exif/exif_reader.h"
#include "tiff_builder.h"
#include "tiff_writer_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

// djpeg's P6 decode as a cv24RGB picture.
std::unique_ptr<TCVBitmap> Ppm(const std::string& Name)
{
    const TBytes all = DataFile("jpeg", Name);
    // "P6\n<w> <h>\n255\n": cjpeg's fixtures are small, so the header is read with plain parsing.
    const std::string text(all.begin(), all.begin() + std::min<size_t>(all.size(), 32));
    int32_t w = 0, h = 0, max = 0, used = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3);
    auto picture = std::make_unique<TCVBitmap>(w, h, cv24RGB);
    const uint8_t* p = all.data() + used + 1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x, p += 3)
            picture->SetPixels_cv24RGB(x, y, TRGB{p[2], p[1], p[0]});
    return picture;
}

// The page's picture tags for a YCbCr JPEG of Width x Height.
TTiffDirectory PictureTags(int32_t Width, int32_t Height, int32_t RowsPerStrip)
{
    return {Entry(256, 3, {static_cast<uint32_t>(Width)}),
            Entry(257, 3, {static_cast<uint32_t>(Height)}),
            Entry(258, 3, {8, 8, 8}),
            Entry(259, 3, {6}),
            Entry(262, 3, {6}),
            Entry(277, 3, {3}),
            Entry(278, 3, {static_cast<uint32_t>(RowsPerStrip)}),
            Entry(512, 3, {1})};
}

TTiffEntry InterchangeBlock(const TBytes& Jpeg)
{
    TTiffEntry e = Entry(513, 4, {});
    e.Block = Jpeg;
    return e;
}

std::unique_ptr<TTiffReadBack> ReadPage(const TBytes& File)
{
    auto r = std::make_unique<TTiffReadBack>();
    TCVMemStream stream(File.data(), static_cast<int32_t>(File.size()));
    TIFFReadStream(&r->Bitmap, &stream, r->Pages, &r->Call.Params, r->Call.Progress, false, r->Mask, true, false,
                   false);
    return r;
}

TEST(TiffOldJpeg, APageThatPointsAtOneJpegStreamDecodesItWhole)
{
    const TBytes jpeg = DataFile("jpeg", "s444.jpg");
    TTiffDirectory page = PictureTags(70, 46, 46);
    page.push_back(InterchangeBlock(jpeg));
    page.push_back(Entry(514, 4, {static_cast<uint32_t>(jpeg.size())}));
    for (const bool little : {true, false}) {
        const auto r = ReadPage(TTiffBuilder(little).Build({page}));
        EXPECT_FALSE(r->Call.Aborting.load());
        EXPECT_EQ(r->Call.Params.TIFF_Compression, ioTIFF_OLDJPEG);
        ExpectSamePixels(*Ppm("s444.ppm"), r->Bitmap);
    }
    // A stream cut short inside the scan still decodes what is there and says it is incomplete.
    TTiffDirectory cut = PictureTags(70, 46, 46);
    cut.push_back(InterchangeBlock(TBytes(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(jpeg.size() / 2))));
    const auto r = ReadPage(TTiffBuilder(true).Build({cut}));
    EXPECT_TRUE(r->Call.Aborting.load());
}

// Positions of the scan header and of each restart marker in a cjpeg file.
void ScanLayout(const TBytes& Jpeg, size_t& Scan, std::vector<size_t>& Restarts)
{
    Scan = 0;
    for (size_t i = 2; i + 1 < Jpeg.size(); ++i)
        if (Jpeg[i] == 0xFF && Jpeg[i + 1] == 0xDA) {
            Scan = i;
            break;
        }
    ASSERT_GT(Scan, 0u);
    for (size_t i = Scan + 2; i + 1 < Jpeg.size(); ++i)
        if (Jpeg[i] == 0xFF && Jpeg[i + 1] >= 0xD0 && Jpeg[i + 1] <= 0xD7)
            Restarts.push_back(i);
}

// The page in strips: the header up to the scan is the interchange block, strip 0 starts with the scan header,
// each later strip is the data after one restart marker up to the next.
TBytes StripPage(const TBytes& Jpeg, int32_t Width, int32_t Height, int32_t RowsPerStrip, int32_t Strips)
{
    size_t scan = 0;
    std::vector<size_t> restarts;
    ScanLayout(Jpeg, scan, restarts);
    EXPECT_EQ(restarts.size() + 1, static_cast<size_t>(Strips));
    std::vector<uint32_t> starts{static_cast<uint32_t>(scan)}, ends;
    for (const size_t r : restarts) {
        ends.push_back(static_cast<uint32_t>(r));
        starts.push_back(static_cast<uint32_t>(r + 2));
    }
    ends.push_back(static_cast<uint32_t>(Jpeg.size()));
    auto build = [&](uint32_t Base) {
        TTiffDirectory page = PictureTags(Width, Height, RowsPerStrip);
        page.push_back(InterchangeBlock(Jpeg));
        page.push_back(Entry(514, 4, {static_cast<uint32_t>(scan)}));
        std::vector<uint32_t> offsets, counts;
        for (size_t s = 0; s < starts.size(); ++s) {
            offsets.push_back(Base + starts[s]);
            counts.push_back(ends[s] - starts[s]);
        }
        page.push_back(Entry(273, 4, offsets));
        page.push_back(Entry(279, 4, counts));
        return TTiffBuilder(true).Build({page});
    };
    // The block lies at the file's end; the first build tells where.
    const TBytes probe = build(0);
    return build(static_cast<uint32_t>(probe.size() - Jpeg.size()));
}

TEST(TiffOldJpeg, StripsBehindASharedHeaderDecodeToTheWholePictureAndTheLastShortStripStaysInside)
{
    // 70 x 46 with restart markers every 8 rows: six strips, the last of 6 rows.
    const TBytes file = StripPage(DataFile("jpeg", "oldjpeg-strips.jpg"), 70, 46, 8, 6);
    const auto r = ReadPage(file);
    EXPECT_FALSE(r->Call.Aborting.load());
    ExpectSamePixels(*Ppm("oldjpeg-strips.ppm"), r->Bitmap);
}

TEST(TiffOldJpeg, APageWhoseStripsWouldDecodeFarMoreThanItsPixelsIsRefused)
{
    // A page 1 pixel wide in one strip behind a 70-pixel-wide frame header: each of its rows would decode 70
    // pixels, 70 times the picture the page claims. Repeated over many strips, that is how a small file hangs a
    // reader.
    const TBytes jpeg = DataFile("jpeg", "s444.jpg");
    size_t scan = 0;
    std::vector<size_t> restarts;
    ScanLayout(jpeg, scan, restarts);
    auto build = [&](uint32_t Base) {
        TTiffDirectory page = PictureTags(1, 46, 46);
        page.push_back(InterchangeBlock(jpeg));
        page.push_back(Entry(514, 4, {static_cast<uint32_t>(scan)}));
        page.push_back(Entry(273, 4, {Base + static_cast<uint32_t>(scan)}));
        page.push_back(Entry(279, 4, {static_cast<uint32_t>(jpeg.size() - scan)}));
        return TTiffBuilder(true).Build({page});
    };
    const TBytes probe = build(0);
    const auto r = ReadPage(build(static_cast<uint32_t>(probe.size() - jpeg.size())));
    EXPECT_TRUE(r->Call.Aborting.load());
}

// ------------------------------------------------------------------------------------------- orientation

TEST(TiffOrientation, TheOptionTurnsThePageAndItsAlphaMaskUpright)
{
    auto picture = MakeTestPicture(cv24RGB, 6, 4, 5);
    picture->SetAlphaChannel(MakeTestPicture(cv8g, 6, 4, 6));
    TCodecCall write;
    write.Params.EXIF_HasEXIF = true; // the orientation is written with the EXIF set
    write.Params.SetTIFF_Orientation(6);
    const TBytes file = WriteTiff(*picture, write);

    const auto stored = ReadTiffNative(file);
    ASSERT_EQ(stored->Call.Params.GetTIFF_Orientation(), 6);
    ASSERT_TRUE(stored->Mask);
    // What the turn must give: the page as stored, its mask as its alpha channel, turned.
    TCVBitmap expected;
    expected.Assign(&stored->Bitmap);
    auto alpha = std::make_unique<TCVBitmap>(6, 4, cv8g);
    for (int32_t y = 0; y < 4; ++y)
        std::memcpy(alpha->GetScanLine(y), stored->Mask->GetScanLine(y), 6);
    expected.SetAlphaChannel(std::move(alpha));
    CVAdjustEXIFOrientation(expected, 6);

    CVInstallTIFFLZW();
    TTiffReadBack turned;
    turned.Call.Params.IsNativePixelFormat = true;
    turned.Call.Params.TIFF_EnableAdjustOrientation = true;
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    TIFFReadStream(&turned.Bitmap, &stream, turned.Pages, &turned.Call.Params, turned.Call.Progress, false, turned.Mask,
                   true, false, false);
    EXPECT_FALSE(turned.Call.Aborting.load());
    ExpectSamePixels(expected, turned.Bitmap);
    ASSERT_TRUE(turned.Mask);
    ASSERT_EQ(turned.Mask->GetWidth(), 4);
    ASSERT_EQ(turned.Mask->GetHeight(), 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(turned.Mask->GetScanLine(y)[x], expected.GetAlphaChannel()->GetScanLine(y)[x]) << x << "," << y;
}

} // namespace
} // namespace qm::test
