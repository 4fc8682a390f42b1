// The TIFF reader over pages ImageMagick and libtiff-tools wrote (tests/data/tiff/MAKE.txt) against what
// tifftopnm decodes them to, the directory and tag functions over hand-made directories, and cut, cyclic and
// damaged files.
#include "codecs/common/tiff_tags.h"
#include "codecs/compression/ccitt_rows.h"
#include "codecs/compression/ccitt_tables.h"
#include "codecs/compression/tiff_lzw.h"
#include "codecs/compression/zlib_streams.h"
#include "codecs/tiff/tiff.h"
#include "core/base/view_globals.h"
#include "core/bitmap/mask.h"
#include "tests/codecs/common/row_bits.h"
#include "tests/codecs/pnm/pnm_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace qm::test {
namespace {

struct TTiffRead
{
    TCVBitmap Bitmap;
    TCodecCall Call;
    std::unique_ptr<TCVMask> Mask;
    int32_t Pages = 0;
};

// Setup, when given, adjusts the call before the read.
std::unique_ptr<TTiffRead> ReadTiff(const TBytes& Bytes, int32_t Page = 0, bool Native = false,
                                    const std::function<void(TTiffRead&)>& Setup = {})
{
    CVInitialize_tifccitt();
    CVInstallTIFFLZW();
    auto r = std::make_unique<TTiffRead>();
    r->Call.Params.TIFF_ImageIndex = Page;
    r->Call.Params.IsNativePixelFormat = Native;
    if (Setup)
        Setup(*r);
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    TIFFReadStream(&r->Bitmap, &stream, r->Pages, &r->Call.Params, r->Call.Progress, false, r->Mask, true, false,
                   false);
    return r;
}

// A P4, P5 or P6 file as red, green, blue bytes a pixel (16-bit samples by their high byte, P4 as 0 or 255).
TBytes PnmAsRgb(const TBytes& File, int32_t& Width, int32_t& Height)
{
    const char kind = static_cast<char>(File.at(1));
    size_t at = 2;
    std::vector<int32_t> numbers;
    const size_t wanted = kind == '4' ? 2 : 3;
    while (numbers.size() < wanted && at < File.size()) {
        if (File[at] >= '0' && File[at] <= '9') {
            int32_t n = 0;
            while (File[at] >= '0' && File[at] <= '9')
                n = n * 10 + (File[at++] - '0');
            numbers.push_back(n);
        } else
            ++at;
    }
    ++at;
    Width = numbers.at(0);
    Height = numbers.at(1);
    TBytes out;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            if (kind == '4') {
                const uint8_t byte = File.at(at + static_cast<size_t>(y * ((Width + 7) / 8) + x / 8));
                const uint8_t v = (byte & (0x80 >> (x % 8))) ? 0 : 255;
                out.insert(out.end(), {v, v, v});
                continue;
            }
            const size_t channels = kind == '6' ? 3 : 1, bytes = numbers.at(2) > 255 ? 2 : 1;
            const size_t pixel = at + (static_cast<size_t>(y) * static_cast<size_t>(Width) + x) * channels * bytes;
            // Samples below 8 bits are scaled to 8 bits, as the reader does for grey pages.
            const int32_t scale = numbers.at(2) < 255 ? 255 / numbers.at(2) : 1;
            for (size_t c = 0; c < 3; ++c)
                out.push_back(static_cast<uint8_t>(File.at(pixel + (channels == 3 ? c : 0) * bytes) * scale));
        }
    return out;
}

void ExpectPixelsOf(const std::string& Folder, const std::string& Tiff, const std::string& Reference, int32_t Page = 0)
{
    const auto r = ReadTiff(DataFile(Folder, Tiff), Page);
    ASSERT_FALSE(r->Call.Aborting) << Tiff;
    int32_t width = 0, height = 0;
    const TBytes expected = PnmAsRgb(DataFile(Folder, Reference), width, height);
    ASSERT_EQ(r->Bitmap.GetWidth(), width) << Tiff;
    ASSERT_EQ(r->Bitmap.GetHeight(), height) << Tiff;
    if (r->Bitmap.GetPixelFormat() != cv1g) {
        EXPECT_EQ(RGBBytes(r->Bitmap), expected) << Tiff;
        return;
    }
    TBytes rgb;
    for (const uint8_t v : GreyBytes(r->Bitmap))
        rgb.insert(rgb.end(), {v, v, v});
    EXPECT_EQ(rgb, expected) << Tiff;
}

TEST(TiffRead, PagesEqualTifftopnm)
{
    const std::vector<std::pair<const char*, const char*>> cases = {{"rgb.tif", "rgb"},
                                                                    {"rgb-lzw.tif", "rgb"},
                                                                    {"rgb-zip.tif", "rgb"},
                                                                    {"rgb-packbits.tif", "rgb"},
                                                                    {"rgb-mm.tif", "rgb"},
                                                                    {"grey.tif", "grey"},
                                                                    {"grey16.tif", "grey16"},
                                                                    {"grey16-mm-lzw.tif", "grey16"},
                                                                    {"grey4.tif", "grey4"},
                                                                    {"palette.tif", "palette"},
                                                                    {"palette-packbits.tif", "palette"},
                                                                    {"rgb-exif.tif", "rgb"},
                                                                    {"rgb-mm-exif.tif", "rgb"}};
    for (const auto& [tiff, reference] : cases)
        ExpectPixelsOf("tiff", tiff, std::string(reference) + ".ref.pnm");
}

TEST(TiffRead, FaxPagesEqualTifftopnm)
{
    for (const char* name : {"text-g3", "text-g3-2d", "text-g4", "text-g3-fill", "dither-g3-2d-lsb", "dither-g4-lsb",
                             "dither-lzw", "narrow-g4"})
        ExpectPixelsOf("tiff_codecs", std::string(name) + ".tif", std::string(name) + ".ref.pnm");
}

// A little-endian file with one directory: entries of (tag, type, count, value) and the bytes after them.
TBytes MiniFile(const std::vector<std::array<uint32_t, 4>>& Entries, uint32_t Next = 0, TBytes Tail = {})
{
    TBytes f = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) { f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto put32 = [&](uint32_t v) {
        f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    put16(static_cast<uint32_t>(Entries.size()));
    for (const auto& e : Entries) {
        put16(e[0]);
        put16(e[1]);
        put32(e[2]);
        put32(e[3]);
    }
    put32(Next);
    f.insert(f.end(), Tail.begin(), Tail.end());
    return f;
}

TEST(TiffRead, TiledAndPlanarPagesEqualTheirStrips)
{
    // Tile sizes that do not divide the picture, so the right and bottom tiles reach past it.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"rgb-tiles64.tif", "rgb"},       {"rgb-tiles-lzw.tif", "rgb"}, {"grey-tiles-zip.tif", "grey"},
        {"palette-tiles.tif", "palette"}, {"rgb-planar.tif", "rgb"},    {"rgb-planar-lzw.tif", "rgb"}};
    for (const auto& [tiff, reference] : cases)
        ExpectPixelsOf("tiff", tiff, std::string(reference) + ".ref.pnm");
    // 1-bit tiles land on whole bytes of the rows.
    ExpectPixelsOf("tiff", "text-tiles-g4.tif", "../tiff_codecs/text-g4.ref.pnm");
    // The same bytes in the pixel formats the files keep, and CMYK planes against CMYK pixels.
    for (const bool native : {true, false})
        for (const auto& [other, strips] :
             {std::pair{"grey-tiles-zip.tif", "grey.tif"}, std::pair{"cmyk-planar.tif", "cmyk.tif"}}) {
            const auto a = ReadTiff(DataFile("tiff", other), 0, native);
            const auto b = ReadTiff(DataFile("tiff", strips), 0, native);
            ASSERT_FALSE(a->Call.Aborting) << other;
            ASSERT_EQ(a->Bitmap.GetPixelFormat(), b->Bitmap.GetPixelFormat()) << other;
            ASSERT_EQ(a->Bitmap.GetHeight(), b->Bitmap.GetHeight()) << other;
            const int32_t bytes = a->Bitmap.GetWidth() * (native && std::string(other)[0] == 'c' ? 4 : native ? 1 : 3);
            for (int32_t y = 0; y < a->Bitmap.GetHeight(); ++y)
                ASSERT_EQ(0,
                          std::memcmp(a->Bitmap.GetScanLine(y), b->Bitmap.GetScanLine(y), static_cast<size_t>(bytes)))
                    << other << " row " << y << (native ? " native" : "");
        }
}

TEST(TiffRead, JpegStripsAndTilesWithSharedTablesMatchLibtiffWithinOne)
{
    // YCbCr strips and tiles (converted by the JPEG decoder) and RGB strips stored unconverted; upsampling may
    // differ by 1. The resolution stays the page's, not the JPEG data's.
    const int32_t dpi = ReadTiff(DataFile("tiff", "rgb.tif"))->Call.Params.GetDpiX();
    for (const char* name : {"rgb-jpeg", "rgb-jpeg-tiles", "rgb-jpeg-rgb"}) {
        const auto r = ReadTiff(DataFile("tiff", std::string(name) + ".tif"));
        ASSERT_FALSE(r->Call.Aborting) << name;
        int32_t w = 0, h = 0;
        const TBytes expected = PnmAsRgb(DataFile("tiff", std::string(name) + ".ref.pnm"), w, h);
        ASSERT_EQ(r->Bitmap.GetWidth(), w) << name;
        ASSERT_EQ(r->Bitmap.GetHeight(), h) << name;
        EXPECT_EQ(r->Call.Params.GetDpiX(), dpi) << name;
        const TBytes got = RGBBytes(r->Bitmap);
        int32_t worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int32_t{got[i]} - int32_t{expected[i]}));
        EXPECT_LE(worst, 1) << name;
    }
    // Cut JPEG pages fail or load short without reading outside the file.
    const TBytes file = DataFile("tiff", "rgb-jpeg-tiles.tif");
    for (size_t size = 0; size < file.size(); size += 211)
        ReadTiff(TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
}

TEST(TiffRead, OneChosenTileAndTheProgressOfTiles)
{
    std::vector<int32_t> seen;
    const auto tile = ReadTiff(DataFile("tiff", "rgb-tiles64.tif"), 0, false, [&](TTiffRead& r) {
        r.Call.Params.TIFF_GetTile = 1;
        r.Call.Progress.OnProgress = [&](TObject*, int32_t per) { seen.push_back(per); };
    });
    ASSERT_FALSE(tile->Call.Aborting);
    ASSERT_EQ(tile->Bitmap.GetWidth(), 64);
    ASSERT_EQ(tile->Bitmap.GetHeight(), 64);
    // The second tile holds columns 64 to 69 of the picture.
    int32_t w = 0, h = 0;
    const TBytes rose = PnmAsRgb(DataFile("tiff", "rgb.ref.pnm"), w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w - 64; ++x) {
            const TRGB p = tile->Bitmap.GetPixels_cv24RGB(x, y);
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w) + 64 + static_cast<size_t>(x)) * 3;
            ASSERT_EQ((std::array<uint8_t, 3>{p.r, p.g, p.b}),
                      (std::array<uint8_t, 3>{rose[at], rose[at + 1], rose[at + 2]}))
                << x << "," << y;
        }
    ASSERT_FALSE(seen.empty());
    // The whole page: each of the five tile columns counts its rows against the picture's height.
    seen.clear();
    const auto page = ReadTiff(DataFile("tiff", "rgb-tiles-lzw.tif"), 0, false, [&](TTiffRead& r) {
        r.Call.Progress.OnProgress = [&](TObject*, int32_t per) { seen.push_back(per); };
    });
    ASSERT_FALSE(page->Call.Aborting);
    EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 100);
}

TEST(TiffRead, TileLayoutsThatCannotBeReadEndWithTheAbortFlag)
{
    // Planar tiles, and tiled pages whose pixel format does not take tiles (48-bit colour, CMYK).
    EXPECT_TRUE(ReadTiff(DataFile("tiff", "rgb-tiles-planar.tif"))->Call.Aborting);
    EXPECT_TRUE(ReadTiff(DataFile("tiff", "rgb16-tiles.tif"), 0, true)->Call.Aborting);
    EXPECT_TRUE(ReadTiff(DataFile("tiff", "cmyk-tiles.tif"), 0, true)->Call.Aborting);
    EXPECT_FALSE(ReadTiff(DataFile("tiff", "cmyk-tiles.tif"), 0, false)->Call.Aborting);
    // Impossible tile sizes: a tile far larger than the file, and a tile width without a length.
    const TBytes pixels(64, 7);
    for (const auto& tileTags : {std::vector<std::array<uint32_t, 4>>{{322, 4, 1, 0x40000000}, {323, 4, 1, 0x40000000}},
                                 std::vector<std::array<uint32_t, 4>>{{322, 3, 1, 16}}}) {
        std::vector<std::array<uint32_t, 4>> entries = {{256, 3, 1, 4}, {257, 3, 1, 4}, {258, 3, 1, 8}, {262, 3, 1, 1}};
        entries.insert(entries.end(), tileTags.begin(), tileTags.end());
        entries.push_back({324, 4, 1, 8});
        EXPECT_TRUE(ReadTiff(MiniFile(entries, 0, pixels))->Call.Aborting) << entries.size();
    }
}

TEST(TiffRead, PlanarPagesUseTheirFirstTenPlanesAndStayInsideTheStream)
{
    // A 2 x 1 CMYK page with 12 planes of 2 bytes each; the last plane's count claims far more than the file.
    const uint32_t data = 8 + 2 + 12 * 8 + 4;
    std::vector<std::array<uint32_t, 4>> entries = {{256, 3, 1, 2},          {257, 3, 1, 1},          {258, 3, 1, 8},
                                                    {262, 3, 1, 5},          {273, 4, 12, data + 24}, {277, 3, 1, 12},
                                                    {279, 4, 12, data + 72}, {284, 3, 1, 2}};
    TBytes tail;
    for (uint8_t plane = 0; plane < 12; ++plane)
        tail.insert(tail.end(), {static_cast<uint8_t>(10 * (plane + 1)), static_cast<uint8_t>(10 * (plane + 1) + 1)});
    auto put32 = [&](uint32_t v) {
        tail.insert(tail.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    for (uint32_t plane = 0; plane < 12; ++plane)
        put32(data + 2 * plane);
    for (uint32_t plane = 0; plane < 12; ++plane)
        put32(plane == 3 ? 0xFFFFFFF0u : 2);
    ASSERT_EQ(tail.size(), 120u);
    const auto r = ReadTiff(MiniFile(entries, 0, tail), 0, true);
    ASSERT_FALSE(r->Call.Aborting);
    ASSERT_EQ(r->Bitmap.GetPixelFormat(), cvCMYK);
    const uint8_t* row = r->Bitmap.GetScanLine(0);
    // Inks stored inverted, pixel by pixel.
    EXPECT_EQ(TBytes(row, row + 8), (TBytes{245, 235, 225, 215, 244, 234, 224, 214}));
    // Every cut of real tiled and planar files loads or fails without reading outside them.
    for (const char* name : {"rgb-tiles-lzw.tif", "rgb-planar-lzw.tif", "text-tiles-g4.tif", "grey-tiles-zip.tif"}) {
        const TBytes file = DataFile("tiff", name);
        for (size_t size = 0; size < file.size(); size += 61)
            ReadTiff(TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
    }
}

TEST(TiffRead, AnAlphaSampleFillsTheMaskAndLeavesTheColours)
{
    ExpectPixelsOf("tiff", "rgba.tif", "rgb.ref.pnm");
    const auto r = ReadTiff(DataFile("tiff", "rgba.tif"));
    ASSERT_NE(r->Mask, nullptr);
    int32_t w = 0, h = 0;
    const TBytes alpha = PnmAsRgb(DataFile("tiff", "rgba-alpha.pgm"), w, h);
    TBytes mask;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            mask.insert(mask.end(), 3, r->Mask->GetScanLine(y)[x]);
    EXPECT_EQ(mask, alpha);
}

// BlackIsZero fax pages load as themselves whatever the fax coding, not as their negative.
TEST(TiffRead, BlackIsZeroFaxPagesAreNotInverted)
{
    for (const char* name : {"text-blackiszero-g4.tif", "text-blackiszero-g3.tif"})
        ExpectPixelsOf("tiff", name, "text-blackiszero.ref.pnm");
}

TEST(TiffRead, JoinedPagesAreCountedAndEachLoads)
{
    ExpectPixelsOf("tiff", "pages.tif", "grey.ref.pnm", 0);
    ExpectPixelsOf("tiff", "pages.tif", "grey4.ref.pnm", 1);
    ExpectPixelsOf("tiff", "pages.tif", "palette.ref.pnm", 2);
    // A page past the last is no page: the read fails, and still counts the pages.
    const auto beyond = ReadTiff(DataFile("tiff", "pages.tif"), 3);
    EXPECT_EQ(beyond->Pages, 3);
    EXPECT_TRUE(beyond->Call.Aborting);
    EXPECT_EQ(beyond->Bitmap.GetWidth(), 0);
    const TBytes pages = DataFile("tiff", "pages.tif");
    TCVMemStream stream(pages.data(), static_cast<int32_t>(pages.size()));
    EXPECT_EQ(_EnumTIFFImStream(&stream), 3);
    stream.SetPosition(0);
    EXPECT_TRUE(IsTIFFStream(&stream));
    EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(TiffRead, PackBitsRowsRunOnThroughTheStripInEitherFillOrder)
{
    // 4 x 3 grey in one strip: row one's literal spills two bytes past the row, which are dropped; row two is a
    // run; row three starts with the no-op code.
    const TBytes strip = {5, 10, 20, 30, 40, 99, 98, 0xFD, 7, 0x80, 1, 1, 2, 0xFF, 9};
    const TBytes rows[] = {{10, 20, 30, 40}, {7, 7, 7, 7}, {1, 2, 9, 9}};
    for (const uint32_t fillOrder : {1u, 2u}) {
        SCOPED_TRACE(fillOrder);
        TBytes stored = strip;
        if (fillOrder == 2)
            std::transform(stored.begin(), stored.end(), stored.begin(), ccitt::ReverseBits);
        // The strip follows the directory of ten entries: at 8 + 2 + 10 * 12 + 4.
        const auto r = ReadTiff(MiniFile({{256, 3, 1, 4},
                                          {257, 3, 1, 3},
                                          {258, 3, 1, 8},
                                          {259, 3, 1, 32773},
                                          {262, 3, 1, 1},
                                          {266, 3, 1, fillOrder},
                                          {273, 4, 1, 134},
                                          {277, 3, 1, 1},
                                          {278, 3, 1, 3},
                                          {279, 4, 1, static_cast<uint32_t>(stored.size())}},
                                         0, stored),
                                0, true);
        ASSERT_FALSE(r->Call.Aborting);
        ASSERT_EQ(r->Bitmap.GetPixelFormat(), cv8g);
        ASSERT_EQ(r->Bitmap.GetHeight(), 3);
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(TBytes(r->Bitmap.GetScanLine(y), r->Bitmap.GetScanLine(y) + 4), rows[y]) << "row " << y;
    }
}

TEST(TiffRead, NativeFormatsKeepTheSamples)
{
    const auto grey = ReadTiff(DataFile("tiff", "grey16-mm-lzw.tif"), 0, true);
    ASSERT_EQ(grey->Bitmap.GetPixelFormat(), cv16g);
    const auto palette = ReadTiff(DataFile("tiff", "palette.tif"), 0, true);
    EXPECT_EQ(palette->Bitmap.GetPixelFormat(), cv24RGB); // 4-bit palettes are expanded to colour
    const auto fax = ReadTiff(DataFile("tiff_codecs", "text-g4.tif"), 0, true);
    EXPECT_EQ(fax->Bitmap.GetPixelFormat(), cv1g);
    int32_t w = 0, h = 0;
    const TBytes wide = PnmAsRgb(DataFile("tiff", "grey16.ref.pnm"), w, h);
    // The high byte of the first sample, stored whole in the 16-bit row.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(grey->Bitmap.GetScanLine(0))[0] >> 8, wide[0]);
}

TEST(TiffRead, DamagedFilesEndWithTheAbortFlagOrAShortPicture)
{
    // A chain that points back to its first directory ends; the directory counts once.
    const TBytes cyclic = MiniFile({{256, 3, 1, 4}, {257, 3, 1, 2}, {273, 4, 1, 8}}, 8, TBytes(64, 0));
    TCVMemStream cycle(cyclic.data(), static_cast<int32_t>(cyclic.size()));
    EXPECT_EQ(_EnumTIFFImStream(&cycle), 1);
    // Sizes far beyond what the file holds are refused before anything is allocated.
    const auto huge = ReadTiff(MiniFile(
        {{256, 4, 1, 100000}, {257, 4, 1, 100000}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, 8}}, 0, TBytes(64, 0)));
    EXPECT_TRUE(huge->Call.Aborting);
    // Samples of different depths.
    const auto mixed =
        ReadTiff(MiniFile({{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 3, 62}, {273, 4, 1, 8}}, 0, {8, 0, 8, 0, 16, 0}));
    EXPECT_TRUE(mixed->Call.Aborting);
    // A wrong byte-order mark.
    TBytes wrong = MiniFile({{256, 3, 1, 4}});
    wrong[0] = 'X';
    EXPECT_TRUE(ReadTiff(wrong)->Call.Aborting);
    // Every cut of a real file loads or fails without reading outside it.
    const TBytes file = DataFile("tiff", "rgb-lzw.tif");
    for (size_t size = 0; size < file.size(); size += 97) {
        const TBytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        ReadTiff(cut);
    }
}

// A read that finds no page to load fails through the abort flag, whatever kept it from the page.
TEST(TiffRead, FilesWithoutAReadablePageFail)
{
    const TBytes page =
        MiniFile({{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, 8}}, 0, TBytes(8, 0));
    TBytes pastTheEnd = page;
    pastTheEnd[5] = 0x10; // the first directory at 4104, in a 78-byte file
    const TBytes cutDirectory(page.begin(), page.begin() + 40);
    const TBytes noDirectory = {'I', 'I', 42, 0, 0, 0, 0, 0};
    TBytes version43 = page;
    version43[2] = 43;
    const struct
    {
        const char* What;
        TBytes File;
    } cases[] = {{"BigTIFF written by tiffcp -8", DataFile("tiff", "grey-bigtiff.tif")},
                 {"version 43 over a classic directory", version43},
                 {"first directory past the end", pastTheEnd},
                 {"directory cut short", cutDirectory},
                 {"no directory", noDirectory}};
    for (const auto& c : cases) {
        const auto r = ReadTiff(c.File);
        EXPECT_TRUE(r->Call.Aborting) << c.What;
        EXPECT_TRUE(r->Bitmap.IsEmpty()) << c.What;
    }
    // The page itself loads.
    EXPECT_FALSE(ReadTiff(page)->Call.Aborting);
}

// A page in blocks of 8 bytes (block b holds 10 * (b + 1) + i), read in the pixel formats the file keeps: a 4 x 4
// grey page in two strips or two 4 x 2 tiles of two rows each, or a 4 x 2 RGB page in three plane strips. The
// offsets and byte counts follow the directory, then the blocks in order, so the last block ends the file.
enum class TBlockLayout
{
    Strips,
    Tiles,
    Planes
};

struct TBlockPage
{
    TBytes File;
    size_t OffsetsAt = 0;
    size_t CountsAt = 0;
};

TBlockPage BlockPage(TBlockLayout Layout)
{
    const uint32_t blocks = Layout == TBlockLayout::Planes ? 3 : 2;
    std::vector<std::array<uint32_t, 4>> entries = {
        {256, 3, 1, 4}, {257, 3, 1, blocks == 3 ? 2u : 4u}, {258, 3, 1, 8}, {262, 3, 1, blocks == 3 ? 2u : 1u}};
    const bool tiled = Layout == TBlockLayout::Tiles;
    // The four entries above, four for the blocks, and PlanarConfiguration for planes.
    const size_t entryCount = entries.size() + 4 + (blocks == 3 ? 1 : 0);
    const auto offsetsAt = static_cast<uint32_t>(8 + 2 + 12 * entryCount + 4);
    const uint32_t countsAt = offsetsAt + 4 * blocks, dataAt = countsAt + 4 * blocks;
    if (tiled)
        entries.insert(entries.end(),
                       {{322, 3, 1, 4}, {323, 3, 1, 2}, {324, 4, blocks, offsetsAt}, {325, 4, blocks, countsAt}});
    else
        entries.insert(entries.end(), {{273, 4, blocks, offsetsAt},
                                       {277, 3, 1, blocks == 3 ? 3u : 1u},
                                       {278, 3, 1, 2},
                                       {279, 4, blocks, countsAt}});
    if (blocks == 3)
        entries.push_back({284, 3, 1, 2});
    TBytes tail;
    auto put32 = [&](uint32_t v) {
        tail.insert(tail.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    for (uint32_t b = 0; b < blocks; ++b)
        put32(dataAt + 8 * b);
    for (uint32_t b = 0; b < blocks; ++b)
        put32(8);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint8_t i = 0; i < 8; ++i)
            tail.push_back(static_cast<uint8_t>(10 * (b + 1) + i));
    TBlockPage page{MiniFile(entries, 0, tail), offsetsAt, countsAt};
    EXPECT_EQ(page.File.size(), dataAt + 8 * blocks);
    return page;
}

void Put32At(TBytes& File, size_t At, uint32_t Value)
{
    for (size_t i = 0; i < 4; ++i)
        File.at(At + i) = static_cast<uint8_t>(Value >> (8 * i));
}

// A strip or tile of which the file holds nothing fails the page through the abort flag, keeping the rows read
// before it; one the file cuts short (a cut file, or a byte count reaching past its end) loads the whole rows it
// holds, and the rows after them stay zero.
TEST(TiffRead, BlocksPastTheEndOfTheFileFailThePageAndCutBlocksLoadWhatTheyHold)
{
    constexpr int32_t kKeep = -1;
    const struct
    {
        const char* What;
        TBlockLayout Layout;
        int32_t Block;            // the block whose offset or byte count changes
        int64_t OffsetPastTheEnd; // its offset: this many bytes past the end of the (cut) file, or kKeep
        uint32_t Count;           // its byte count, or 0 to keep 8
        size_t Cut;               // bytes cut off the end of the file
        bool Fails;
        int32_t RowsKept;
    } cases[] = {
        {"second strip's offset past the end", TBlockLayout::Strips, 1, 1000, 0, 0, true, 2},
        {"second strip's offset at the end", TBlockLayout::Strips, 1, 0, 0, 0, true, 2},
        {"first strip's offset past the end", TBlockLayout::Strips, 0, 1000, 0, 0, true, 0},
        {"second strip's byte count past the end", TBlockLayout::Strips, 1, kKeep, 0x7FFFFFF0u, 0, false, 4},
        {"first strip's byte count past the end", TBlockLayout::Strips, 0, kKeep, 0x7FFFFFF0u, 0, false, 4},
        {"last strip cut short", TBlockLayout::Strips, 1, kKeep, 0, 4, false, 3},
        {"last strip cut off whole", TBlockLayout::Strips, 1, kKeep, 0, 8, true, 2},
        {"second tile's offset past the end", TBlockLayout::Tiles, 1, 1000, 0, 0, true, 2},
        {"last tile cut short", TBlockLayout::Tiles, 1, kKeep, 0, 4, false, 3},
        {"green plane's offset past the end", TBlockLayout::Planes, 1, 1000, 0, 0, true, 0},
        {"blue plane cut short", TBlockLayout::Planes, 2, kKeep, 0, 4, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TBlockPage page = BlockPage(c.Layout);
        const auto whole = ReadTiff(page.File, 0, true);
        ASSERT_FALSE(whole->Call.Aborting);
        TBytes damaged(page.File.begin(), page.File.end() - static_cast<std::ptrdiff_t>(c.Cut));
        if (c.OffsetPastTheEnd != kKeep)
            Put32At(damaged, page.OffsetsAt + 4 * static_cast<size_t>(c.Block),
                    static_cast<uint32_t>(static_cast<int64_t>(damaged.size()) + c.OffsetPastTheEnd));
        if (c.Count != 0)
            Put32At(damaged, page.CountsAt + 4 * static_cast<size_t>(c.Block), c.Count);
        const auto r = ReadTiff(damaged, 0, true);
        EXPECT_EQ(r->Call.Aborting, c.Fails);
        ASSERT_EQ(r->Bitmap.GetPixelFormat(), whole->Bitmap.GetPixelFormat());
        ASSERT_EQ(r->Bitmap.GetHeight(), whole->Bitmap.GetHeight());
        const auto rowBytes = static_cast<size_t>(whole->Bitmap.GetWidth() * whole->Bitmap.GetBitCount() / 8);
        const TBytes zeros(rowBytes, 0);
        for (int32_t y = 0; y < whole->Bitmap.GetHeight(); ++y) {
            const TBytes expected =
                y < c.RowsKept ? TBytes(whole->Bitmap.GetScanLine(y), whole->Bitmap.GetScanLine(y) + rowBytes) : zeros;
            ASSERT_NE(TBytes(whole->Bitmap.GetScanLine(y), whole->Bitmap.GetScanLine(y) + rowBytes), zeros);
            EXPECT_EQ(TBytes(r->Bitmap.GetScanLine(y), r->Bitmap.GetScanLine(y) + rowBytes), expected) << "row " << y;
        }
    }
}

// SamplesPerPixel sizes the decoder's source row: a count no layout uses is refused before anything is
// allocated, however small the picture.
TEST(TiffRead, SamplesPerPixelBeyondAnyLayoutIsRefused)
{
    for (const uint32_t samples : {17u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        const auto r = ReadTiff(MiniFile({{256, 3, 1, 8},
                                          {257, 3, 1, 1},
                                          {258, 3, 1, 16},
                                          {262, 3, 1, 1},
                                          {273, 4, 1, 8},
                                          {277, 4, 1, samples},
                                          {279, 4, 1, 16}},
                                         0, TBytes(16, 0)));
        EXPECT_TRUE(r->Call.Aborting) << samples;
    }
}

TEST(TiffRead, SubsampledYCbCrRowsMatchLibtiff)
{
    // 7 x 3, so the last group of each row holds one pixel; tiff2rgba and this reader may round apart by one.
    const auto r = ReadTiff(DataFile("tiff", "ycbcr21.tif"));
    ASSERT_FALSE(r->Call.Aborting);
    int32_t w = 0, h = 0;
    const TBytes expected = PnmAsRgb(DataFile("tiff", "ycbcr21.ref.pnm"), w, h);
    ASSERT_EQ(r->Bitmap.GetWidth(), w);
    ASSERT_EQ(r->Bitmap.GetHeight(), h);
    const TBytes got = RGBBytes(r->Bitmap);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::abs(int32_t{got[i]} - int32_t{expected[i]}), 1) << "sample " << i;
    // The same rows deflated, with a predictor tag (in PlanarConfiguration's place): the rows hold no whole
    // pixels to difference, so the tag is passed over and nothing is read past a row.
    const TBytes plain = DataFile("tiff", "ycbcr21.tif");
    const size_t stripAt = plain.size() - 48; // the strip ends the file: 3 rows of 4 groups of 4 bytes
    TZBlock packed;
    int32_t packedBytes = 0;
    ZCompress(plain.data() + stripAt, 48, packed, packedBytes, zcDefault);
    ASSERT_LT(packedBytes, 256);
    TBytes deflated(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(stripAt));
    deflated.insert(deflated.end(), packed.get(), packed.get() + packedBytes);
    const auto entry = [&](int32_t Index) { return deflated.begin() + 8 + 2 + 12 * Index; };
    entry(3)[8] = 8;                                 // Compression: deflate
    entry(8)[8] = static_cast<uint8_t>(packedBytes); // StripByteCounts
    entry(9)[0] = 317 & 0xFF;                        // Predictor (tag 317) ...
    entry(9)[1] = 317 >> 8;
    entry(9)[8] = 2; // ... 2, horizontal differencing
    const auto zipped = ReadTiff(deflated);
    ASSERT_FALSE(zipped->Call.Aborting);
    EXPECT_EQ(RGBBytes(zipped->Bitmap), got);
    // Other subsamplings outside JPEG data are refused rather than left unwritten.
    TBytes quarter = DataFile("tiff", "ycbcr21.tif");
    const size_t subsampling = 8 + 2 + 10 * 12 + 8; // the 11th entry's value field
    ASSERT_EQ(quarter[subsampling + 2], 1);
    quarter[subsampling + 2] = 2;
    EXPECT_TRUE(ReadTiff(quarter)->Call.Aborting);
}

// A deflate strip reads the same whatever its stream holds: the strip's rows, more rows than the strip (the first
// ones count), fewer (those there count), or damage of any kind (the page fails).
TEST(TiffRead, DeflateStripsTakeTheirRowsFromTheStreamsStart)
{
    constexpr int32_t kWidth = 16, kRows = 6;
    TBytes rows(kWidth * (kRows + 3));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i * 37 + i / kWidth);
    const auto deflate = [&](int32_t Rows) {
        TZBlock packed;
        int32_t bytes = 0;
        ZCompress(rows.data(), kWidth * Rows, packed, bytes, zcDefault);
        return TBytes(packed.get(), packed.get() + bytes);
    };
    const auto file = [&](const TBytes& Strip) {
        return MiniFile({{256, 3, 1, kWidth},
                         {257, 3, 1, kRows},
                         {258, 3, 1, 8},
                         {259, 3, 1, 8},
                         {262, 3, 1, 1},
                         {273, 4, 1, 8 + 2 + 8 * 12 + 4},
                         {277, 3, 1, 1},
                         {279, 4, 1, static_cast<uint32_t>(Strip.size())}},
                        0, Strip);
    };
    const TBytes exact = deflate(kRows);
    TBytes badCheck = exact;
    badCheck.back() ^= 1;
    const TBytes cut(exact.begin(), exact.end() - 5);
    struct TCase
    {
        const char* Name;
        TBytes Strip;
        int32_t RowsRead; // -1: the page fails
    };
    const TCase cases[] = {
        {"the strip's rows", exact, kRows},
        {"more rows than the strip", deflate(kRows + 3), kRows},
        {"fewer rows", deflate(kRows - 2), kRows - 2},
        {"a wrong check value", badCheck, -1},
        {"cut short", cut, -1},
        {"no stream", TBytes(4, 0), -1},
    };
    for (const TCase& c : cases) {
        const auto r = ReadTiff(file(c.Strip));
        EXPECT_EQ(r->Call.Aborting.load(), c.RowsRead < 0) << c.Name;
        if (c.RowsRead < 0)
            continue;
        const TBytes grey = GreyBytes(r->Bitmap);
        const auto count = static_cast<std::ptrdiff_t>(kWidth * c.RowsRead);
        EXPECT_EQ(TBytes(grey.begin(), grey.begin() + count), TBytes(rows.begin(), rows.begin() + count)) << c.Name;
    }
}

// One 16-bit sample of RGB holds 5 bits of each colour, red highest; each widens to the full 0-255 range.
TEST(TiffRead, FiveBitColourInOneSixteenBitSample)
{
    const std::vector<std::pair<uint16_t, std::array<uint8_t, 3>>> pixels = {
        {0x7FFF, {255, 255, 255}}, {0x7C00, {255, 0, 0}}, {0x03E0, {0, 255, 0}}, {0x001F, {0, 0, 255}},
        {0x4210, {132, 132, 132}}, {0x8000, {0, 0, 0}},   {0x0421, {8, 8, 8}}};
    TBytes strip;
    for (const auto& [word, rgb] : pixels)
        strip.insert(strip.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
    const auto r = ReadTiff(MiniFile({{256, 3, 1, static_cast<uint32_t>(pixels.size())},
                                      {257, 3, 1, 1},
                                      {258, 3, 1, 16},
                                      {262, 3, 1, 2},
                                      {273, 4, 1, 8 + 2 + 7 * 12 + 4},
                                      {277, 3, 1, 1},
                                      {279, 4, 1, static_cast<uint32_t>(strip.size())}},
                                     0, strip));
    ASSERT_FALSE(r->Call.Aborting);
    for (size_t x = 0; x < pixels.size(); ++x) {
        const TRGB p = r->Bitmap.GetPixels_cv24RGB(static_cast<int32_t>(x), 0);
        EXPECT_EQ((std::array<uint8_t, 3>{p.r, p.g, p.b}), pixels[x].second) << std::hex << pixels[x].first;
    }
}

// Bilevel pages whose width is not a whole number of bytes: the bits past the last pixel and the row padding
// read as zero, whatever the bitmap held before and whether the rows were inverted (WhiteIsZero LZW) or not.
TEST(TiffRead, BilevelRowsHoldNothingPastTheirPixels)
{
    for (const char* name : {"dither-lzw.tif", "text-g4.tif", "dither-g3-2d-lsb.tif"}) {
        const TBytes file = DataFile("tiff_codecs", name);
        const auto clean = ReadTiff(file);
        ASSERT_EQ(clean->Bitmap.GetPixelFormat(), cv1g) << name;
        ASSERT_NE(clean->Bitmap.GetWidth() % 8, 0) << name;
        const auto over = ReadTiff(file, 0, false, [&](TTiffRead& r) {
            AllocateDirty(r.Bitmap, clean->Bitmap.GetWidth(), clean->Bitmap.GetHeight(), cv1g);
        });
        ASSERT_FALSE(over->Call.Aborting) << name;
        EXPECT_EQ(BitsPastWidth(clean->Bitmap), 0) << name;
        EXPECT_EQ(BitsPastWidth(over->Bitmap), 0) << name;
    }
}

TEST(TiffRead, ResolutionInCentimetresAndTheDefault)
{
    const uint32_t rational = 8 + 2 + 12 * 6 + 4;
    TBytes tail = {100, 0, 0, 0, 1, 0, 0, 0};
    const auto cm = ReadTiff(MiniFile(
        {{256, 3, 1, 1}, {257, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 8}, {282, 5, 1, rational}, {296, 3, 1, 3}}, 0,
        tail));
    EXPECT_EQ(cm->Call.Params.GetDpiX(), 254);
    EXPECT_EQ(cm->Call.Params.GetDpiY(), gDefaultDPIY);
    EXPECT_DOUBLE_EQ(cm->Call.Params.GetEXIF_XResolution(), 254.0);
    // The missing resolution takes the default only where the picture is described; the EXIF field keeps 0.
    EXPECT_DOUBLE_EQ(cm->Call.Params.GetEXIF_YResolution(), 0.0);
}

TEST(TiffTags, BigEndianShortsReadAsTheirLittleEndianTwins)
{
    const TBytes mm = {'M', 'M', 0, 42, 0,  0, 0, 8, 0, 2, 1, 0, 0, 3, 0, 0, 0, 1, 0,
                       70,  0,   0, 1,  41, 0, 3, 0, 0, 0, 2, 0, 3, 0, 9, 0, 0, 0, 0};
    TCVMemStream stream(mm.data(), static_cast<int32_t>(mm.size()));
    TTIFFEnv env;
    int32_t count = 0;
    ASSERT_TRUE(TIFFLoadTags(&stream, count, 0, env));
    EXPECT_EQ(TIFFReadSingleValDef(env, 256, 0), 70);
    EXPECT_EQ(TIFFReadIndexValN(env, 297, 0), 3);
    EXPECT_EQ(TIFFReadIndexValN(env, 297, 1), 9);
    EXPECT_EQ(TIFFReadSingleValDef(env, 257, -5), -5);
}

// The directory walk and the signature tests at their edges.
TEST(TiffTags, DirectoriesAndSignaturesAtTheirEdges)
{
    // A last directory whose next-directory field the stream no longer holds is not counted.
    const TBytes whole = MiniFile({{256, 3, 1, 4}, {257, 3, 1, 2}});
    const TBytes cut(whole.begin(), whole.end() - 4);
    TCVMemStream wholeStream(whole.data(), static_cast<int32_t>(whole.size()));
    TCVMemStream cutStream(cut.data(), static_cast<int32_t>(cut.size()));
    EXPECT_EQ(_EnumTIFFImStream(&wholeStream), 1);
    EXPECT_EQ(_EnumTIFFImStream(&cutStream), 0);

    // A big-endian header whose ninth byte is 0xBA is not TIFF; the first directory starts at 12 here, so only
    // that byte differs.
    for (const uint8_t ninth : {uint8_t{0xBA}, uint8_t{0xBB}}) {
        const TBytes mm = {'M', 'M', 0, 42, 0, 0, 0, 12, ninth, 0, 0, 0, 0, 2, 1, 0, 0, 3, 0, 0, 0,
                           1,   0,   7, 0,  0, 1, 1, 0,  3,     0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0};
        TCVMemStream stream(mm.data(), static_cast<int32_t>(mm.size()));
        EXPECT_EQ(IsTIFFStream(&stream), ninth != 0xBA);
    }

    // DNG: a DNGVersion that is not four BYTEs falls through to the other two tests.
    const uint32_t dngVersion = 1 | 4 << 8;
    const struct
    {
        const char* Name;
        std::vector<std::array<uint32_t, 4>> Entries;
        bool Dng;
    } dng[] = {
        {"DNGVersion as BYTEs", {{256, 3, 1, 4}, {50706, 1, 4, dngVersion}}, true},
        {"DNGVersion as SHORTs only", {{256, 3, 1, 4}, {50706, 3, 2, dngVersion}}, false},
        {"SHORTs, then a raw photometric", {{256, 3, 1, 4}, {262, 3, 1, 32803}, {50706, 3, 2, 0}}, true},
        {"SubIFDs, EP standard and a small page",
         {{256, 3, 1, 160}, {257, 3, 1, 120}, {330, 4, 1, 8}, {37398, 1, 4, 0}},
         true},
        {"SubIFDs, EP standard and a large page",
         {{256, 3, 1, 3000}, {257, 3, 1, 120}, {330, 4, 1, 8}, {37398, 1, 4, 0}},
         false},
    };
    for (const auto& c : dng) {
        const TBytes file = MiniFile(c.Entries);
        TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
        EXPECT_EQ(IsDNGStream(&stream), c.Dng) << c.Name;
        EXPECT_EQ(stream.GetPosition(), 0) << c.Name;
    }
}

// In preview an LZW page without any LZW decoding function still fails; another page fills the parameters and
// leaves the picture alone. A bilevel CCITT page marked RGB reads as WhiteIsZero.
TEST(TiffRead, PreviewsAndBilevelPagesMarkedRgb)
{
    const TBytes lzw = DataFile("tiff", "rgb-lzw.tif");
    for (const bool withDecoder : {false, true}) {
        TCodecCall call;
        call.Params.TIFF_LZWDecompFunc = nullptr;
        const TTIFFLZWDecompFunc saved = DefTIFF_LZWDECOMPFUNC;
        CVInstallTIFFLZW();
        if (!withDecoder)
            DefTIFF_LZWDECOMPFUNC = nullptr;
        TCVBitmap picture;
        std::unique_ptr<TCVMask> mask;
        int32_t pages = 0;
        TCVMemStream stream(lzw.data(), static_cast<int32_t>(lzw.size()));
        TIFFReadStream(&picture, &stream, pages, &call.Params, call.Progress, true, mask, true, true, false);
        DefTIFF_LZWDECOMPFUNC = saved;
        EXPECT_EQ(call.Aborting, !withDecoder);
        EXPECT_EQ(call.Params.Width, 70);
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_EQ(mask, nullptr);
    }
    const auto fax = ReadTiff(
        MiniFile({{256, 3, 1, 8}, {257, 3, 1, 1}, {259, 3, 1, 4}, {262, 3, 1, 2}, {273, 4, 1, 8}, {279, 4, 1, 1}}));
    EXPECT_EQ(fax->Call.Params.TIFF_PhotometIntepret, ioTIFF_WHITEISZERO);
}

} // namespace
} // namespace qm::test
