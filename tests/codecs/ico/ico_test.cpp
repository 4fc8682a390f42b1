// The icon and cursor codecs: files made by ImageMagick and icotool against icotool's extraction (ImageMagick's
// decoding for the 24-bit file), the directory and depth rules on hand-built files, the writer's layout, round
// trips at every size and depth it offers, files we write as icotool reads them, and cut or damaged input.
#include "codecs/ico/ico.h"
#include "codecs/ico/ico_format.h"
#include "codecs/params/io_params.h"
#include "codecs/png/png.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/limited_stream.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Reads and writes icons and cursors in memory, then checks the result pixel by pixel or byte by
// byte. A reading test sets the index or background in a TIconRead, makes one read, then looks at
// its abort flag, bitmap, mask and parameters. Input comes from fixture files, from BuildFile,
// which lays out a directory and pictures by hand, or from Write, which runs the writer on a
// bitmap. ExpectPixels sets a read against a PNG made by another tool. Colours are written blue
// first, so TRGB{128, 0, 0} is navy.
constexpr TRGB kWhite{255, 255, 255};

bool Same(TRGB A, TRGB B)
{
    return A.r == B.r && A.g == B.g && A.b == B.b;
}

// One read through a reader, as the I/O component calls it for a load.
struct TIconRead
{
    TCVBitmap Bitmap;
    // Works both ways: the test sets the picture index or background before the read, and the
    // reader leaves the layout, sizes and hot spot here.
    TIOParamsVals Params{nullptr};
    // Stays null when the picture loads without a mask, which some tests check directly.
    std::unique_ptr<TCVMask> Alpha;
    // The only sign of failure: the read calls return nothing, so a test has to look here before
    // it believes the bitmap.
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;

    // Progress keeps the address of Aborting, so the object must not move. The atomic member
    // already rules out copies.
    TIconRead() { Progress.AbortFlag = &Aborting; }

    // Reads from the stream's current position, so a test can place the icon after other bytes.
    void Icon(TStream& Stream, bool Preview = false, bool IgnoreAlpha = false)
    {
        ICOReadStream(&Stream, Bitmap, Params, Preview, Progress, Alpha, IgnoreAlpha);
    }
    // The stream is built over Bytes for this one call, so a temporary from BuildFile or Write may
    // be passed.
    void Icon(const TBytes& Bytes, bool Preview = false)
    {
        TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        Icon(stream, Preview);
    }
    void Cursor(const TBytes& Bytes)
    {
        TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        CURReadStream(&stream, Bitmap, Params, false, Progress, Alpha, false);
    }
    // No mask counts as opaque, so a null mask and a mask of 255 look the same here. A test that
    // cares about the difference must check Alpha itself.
    uint8_t AlphaAt(int32_t X, int32_t Y) const { return Alpha ? Alpha->GetScanLine(Y)[X] : 255; }
};

// A picture with its alpha (255 where the file has none), read from a PNG by our PNG reader.
struct TRgba
{
    TCVBitmap Bitmap;
    TRGB At(int32_t X, int32_t Y) { return Bitmap.GetPixels(X, Y); }
    uint8_t AlphaAt(int32_t X, int32_t Y)
    {
        return Bitmap.GetHasAlphaChannel() ? Bitmap.GetAlphaChannel()->GetScanLine(Y)[X] : 255;
    }
};

// Returns through Out because the ASSERT macros need a void function. A failed ASSERT leaves only
// this function; the caller carries on with Out as it stood.
void ReadPng(const std::string& Path, TRgba& Out)
{
    const TBytes bytes = ReadFileBytes(Path);
    ASSERT_FALSE(bytes.empty()) << Path;
    TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    ReadPNGStream(&stream, Out.Bitmap, params, progress, false);
    ASSERT_FALSE(aborting) << Path;
}

enum class TRule
{
    Paletted, // transparent pixels take the background and alpha 0
    Opaque,   // 24 bits: every pixel opaque
    Alpha,    // 32 bits: the alpha as stored, colours where visible
};

// Our picture against the tool's extraction, by the rule of its depth.
void ExpectPixels(TIconRead& R, TRgba& Ref, TRule Rule, TRGB Background)
{
    // Both sizes must match before the loops, which use one pair of coordinates on both pictures.
    ASSERT_EQ(R.Bitmap.GetWidth(), Ref.Bitmap.GetWidth());
    ASSERT_EQ(R.Bitmap.GetHeight(), Ref.Bitmap.GetHeight());
    int32_t wrong = 0;
    for (int32_t y = 0; y < R.Bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < R.Bitmap.GetWidth(); ++x) {
            const TRGB ours = R.Bitmap.GetPixels(x, y);
            const uint8_t refAlpha = Ref.AlphaAt(x, y);
            bool ok = true;
            switch (Rule) {
            case TRule::Paletted:
                // The mask of a palette picture is all or nothing: any reference alpha other than
                // 0 demands exactly 255 from our reader.
                ok = refAlpha == 0 ? Same(ours, Background) && R.AlphaAt(x, y) == 0
                                   : Same(ours, Ref.At(x, y)) && R.AlphaAt(x, y) == 255;
                break;
            case TRule::Opaque:
                ok = Same(ours, Ref.At(x, y)) && R.AlphaAt(x, y) == 255;
                break;
            case TRule::Alpha:
                // Alpha must match exactly, so 128 needs 128. The colour under a reference alpha
                // of 0 is not compared, since two decoders may leave different values there.
                ok = R.AlphaAt(x, y) == refAlpha && (refAlpha == 0 || Same(ours, Ref.At(x, y)));
                break;
            }
            // The count goes up only for a bad pixel. The first five are named and the rest are
            // just counted, so a wholly wrong picture does not flood the log.
            if (!ok && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
}

struct TFixtureCase
{
    const char* File;
    // Counted from 0, as the reader's parameters do.
    int32_t Index;
    const char* Extracted;
    TRule Rule;
    // Bits per pixel, not per channel: 24 and 32 stand for 8 bits a channel.
    int32_t Depth;
};

class IcoFixtureTest : public testing::TestWithParam<TFixtureCase>
{
};

TEST_P(IcoFixtureTest, LoadsThePixelsIcotoolExtracts)
{
    const TFixtureCase& c = GetParam();
    const std::string folder = TestDataDir() + "/ico/";
    const TBytes bytes = ReadFileBytes(folder + c.File);
    ASSERT_FALSE(bytes.empty());
    TIconRead r;
    // The extension picks the reader, and each reader takes its index from its own field. Setting
    // the wrong one would load the first picture whatever the case asked for.
    const bool cursor = std::string(c.File).ends_with(".cur");
    if (cursor) {
        r.Params.CUR_ImageIndex = c.Index;
        r.Cursor(bytes);
    } else {
        r.Params.ICO_ImageIndex = c.Index;
        r.Icon(bytes);
    }
    ASSERT_FALSE(r.Aborting);
    // A palette picture reports the width of its index, so 4 gives 4, while 24 and 32 bits report
    // 8 for each channel.
    EXPECT_EQ(r.Params.BitsPerSample, c.Depth <= 8 ? c.Depth : 8);
    TRgba ref;
    ReadPng(folder + "extracted/" + c.Extracted, ref);
    // No background was set above, so marked pixels of the palette fixtures match only if white is
    // the reader's default.
    ExpectPixels(r, ref, c.Rule, kWhite);
}

// The extracted names carry icotool's picture number, counted from 1, then width, height and
// depth. Index 2 of im-32bit.ico therefore pairs with im-32bit_3_16x16x32.png.
INSTANTIATE_TEST_SUITE_P(
    Files, IcoFixtureTest,
    testing::Values(TFixtureCase{"im-32bit.ico", 0, "im-32bit_1_48x48x32.png", TRule::Alpha, 32},
                    TFixtureCase{"im-32bit.ico", 1, "im-32bit_2_32x32x32.png", TRule::Alpha, 32},
                    TFixtureCase{"im-32bit.ico", 2, "im-32bit_3_16x16x32.png", TRule::Alpha, 32},
                    TFixtureCase{"im-4bit.ico", 0, "im-4bit_1_32x32x4.png", TRule::Paletted, 4},
                    TFixtureCase{"im-8bit.ico", 0, "im-8bit_1_24x20x8.png", TRule::Paletted, 8},
                    TFixtureCase{"ico-8bit-mask.ico", 0, "ico-8bit-mask_1_20x17x8.png", TRule::Paletted, 8},
                    TFixtureCase{"ico-1bit.ico", 0, "ico-1bit_1_19x11x1.png", TRule::Paletted, 1},
                    TFixtureCase{"ico-1bit-colours.ico", 0, "ico-1bit-colours_1_19x11x1.png", TRule::Paletted, 1},
                    TFixtureCase{"im-256-png.ico", 0, "im-256-png_1_256x256x32.png", TRule::Alpha, 32},
                    TFixtureCase{"im-256-png.ico", 1, "im-256-png_2_16x16x32.png", TRule::Alpha, 32},
                    TFixtureCase{"ico-24bit.ico", 0, "ico-24bit_imagemagick.png", TRule::Opaque, 24},
                    TFixtureCase{"cursor-4bit.cur", 0, "cursor-4bit_1_16x16x4.png", TRule::Paletted, 4},
                    TFixtureCase{"cursor-24bit.cur", 0, "cursor-24bit_1_64x64x24.png", TRule::Opaque, 24},
                    TFixtureCase{"cursor-32bit.cur", 0, "cursor-32bit_1_32x32x32.png", TRule::Alpha, 32}));

TEST(IcoRead, ACursorGivesItsHotSpot)
{
    TIconRead r;
    r.Cursor(ReadFileBytes(TestDataDir() + "/ico/cursor-4bit.cur"));
    EXPECT_FALSE(r.Aborting);
    // A cursor's directory entry holds the hot spot in the two words where an icon has planes and
    // bit count. The values differ, so swapping X and Y would show.
    EXPECT_EQ(r.Params.CUR_XHotSpot, 5);
    EXPECT_EQ(r.Params.CUR_YHotSpot, 7);
    EXPECT_EQ(r.Params.SamplesPerPixel, 1);
}

TEST(IcoRead, AStreamStartingWithBMLoadsAsABitmapFile)
{
    TIconRead r;
    // A bitmap file opens with the letters BM and an icon with two zero bytes, so the first two
    // bytes are enough to tell them apart.
    r.Icon(ReadFileBytes(TestDataDir() + "/bmp/pbm-8bit.bmp"));
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(r.Bitmap.GetWidth(), 7);
    EXPECT_EQ(r.Bitmap.GetHeight(), 5);
}

// Hand-built files: one directory entry and one picture each.
struct TPictureBytes
{
    // The first five fields go into the directory entry and the three Info fields into the
    // picture's own header, so a test can leave one blank or make the two disagree.
    uint8_t Width = 0;
    uint8_t Height = 0;
    uint8_t ColourCount = 0;
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    int32_t InfoWidth = 0;
    int32_t InfoHeight = 0; // twice the picture's
    uint16_t InfoBits = 0;
    // Four bytes an entry: blue, green, red and an unused one.
    TBytes Table;
    // Rows run bottom to top and must already be padded to a multiple of four bytes, because
    // BuildFile copies them as they are.
    TBytes Colour;
    TBytes And;
};

// Kind is 1 for an icon and 2 for a cursor. The directory comes before the pictures but has to
// hold their offsets, so the first loop works out sizes alone and the second appends the data in
// the same order.
TBytes BuildFile(uint16_t Kind, const std::vector<TPictureBytes>& Pictures)
{
    RecordWriter w;
    w.WriteU16(0);
    w.WriteU16(Kind);
    w.WriteU16(static_cast<uint16_t>(Pictures.size()));
    // The first picture starts right after the directory: one entry gives 6 + 16 = 22. A 2 x 2
    // picture at 32 bits takes 40 + 16 + 8 = 64 bytes, so a second one would follow at a later
    // offset by that much.
    uint32_t offset = static_cast<uint32_t>(ico::kHeaderSize + ico::kEntrySize * Pictures.size());
    for (const TPictureBytes& p : Pictures) {
        // 40 is the length of the header written in the second loop. The size must cover exactly
        // what that loop appends, or the later offsets go wrong.
        const uint32_t size = static_cast<uint32_t>(40 + p.Table.size() + p.Colour.size() + p.And.size());
        w.WriteU8(p.Width);
        w.WriteU8(p.Height);
        w.WriteU8(p.ColourCount);
        w.WriteU8(0);
        w.WriteU16(p.Planes);
        w.WriteU16(p.BitCount);
        w.WriteU32(size);
        w.WriteU32(offset);
        offset += size;
    }
    TBytes out = w.Take();
    for (const TPictureBytes& p : Pictures) {
        RecordWriter h;
        h.WriteU32(40);
        h.WriteI32(p.InfoWidth);
        h.WriteI32(p.InfoHeight);
        h.WriteU16(1);
        h.WriteU16(p.InfoBits);
        // The fields so far take 16 bytes; six zero words of four bytes fill the header up to the
        // 40 it declares.
        for (int i = 0; i < 6; ++i)
            h.WriteU32(0);
        out = Concat({out, h.Take(), p.Table, p.Colour, p.And});
    }
    return out;
}

// A 2 x 2 picture of Depth: colour rows from Row (repeated), the AND mask from AndRows (bottom row first).
TPictureBytes TwoByTwo(uint16_t Depth, const TBytes& Row, uint8_t AndBottom, uint8_t AndTop)
{
    // Planes, BitCount and ColourCount keep their zeros, so the depth can be learnt only from
    // InfoBits unless the test fills in more.
    TPictureBytes p;
    p.Width = 2;
    p.Height = 2;
    p.InfoWidth = 2;
    // The header's height counts the colour rows and the mask rows together: 2 + 2.
    p.InfoHeight = 4;
    p.InfoBits = Depth;
    // Row serves as both the bottom and the top row, so its length must be a multiple of four: 8
    // bytes at 32 bits, or 6 plus 2 of padding at 24.
    p.Colour = Concat({Row, Row});
    // Each mask row is padded to four bytes. The highest bit is the leftmost pixel, so 0x80 marks
    // x 0, 0x40 marks x 1 and 0xC0 marks both.
    p.And = {AndBottom, 0, 0, 0, AndTop, 0, 0, 0};
    return p;
}

TEST(IcoRead, A32BitPictureTakesItsTransparencyFromTheAndMaskOnlyWhenEveryAlphaIsZero)
{
    const TBytes zeroAlpha = {10, 20, 30, 0, 40, 50, 60, 0};
    TIconRead fromMask;
    fromMask.Icon(BuildFile(1, {TwoByTwo(32, zeroAlpha, 0x80, 0x40)}));
    ASSERT_FALSE(fromMask.Aborting);
    ASSERT_TRUE(fromMask.Alpha);
    // Bottom row's first pixel and top row's second are transparent.
    EXPECT_EQ(fromMask.AlphaAt(0, 1), 0);
    EXPECT_EQ(fromMask.AlphaAt(1, 1), 255);
    EXPECT_EQ(fromMask.AlphaAt(0, 0), 255);
    EXPECT_EQ(fromMask.AlphaAt(1, 0), 0);
    // This pixel is transparent, yet its stored colour survives. Only palette pictures have marked
    // pixels replaced by the background.
    EXPECT_TRUE(Same(fromMask.Bitmap.GetPixels(1, 0), TRGB{40, 50, 60}));

    TIconRead opaque;
    // The mask marks all four pixels, but the stored alpha is not zero, so it wins and the mask is
    // ignored.
    opaque.Icon(BuildFile(1, {TwoByTwo(32, {10, 20, 30, 255, 40, 50, 60, 255}, 0xC0, 0xC0)}));
    EXPECT_FALSE(opaque.Aborting);
    EXPECT_FALSE(opaque.Alpha) << "an opaque picture has no mask, whatever its AND bits";
}

TEST(IcoRead, A24BitPictureLoadsOpaqueDespiteItsAndMask)
{
    TIconRead r;
    // Two pixels take six bytes and two more pad the row. The mask marks the whole picture, so any
    // use of it would produce an Alpha.
    r.Icon(BuildFile(1, {TwoByTwo(24, {1, 2, 3, 4, 5, 6, 0, 0}, 0xC0, 0xC0)}));
    EXPECT_FALSE(r.Aborting);
    EXPECT_FALSE(r.Alpha);
    EXPECT_TRUE(Same(r.Bitmap.GetPixels(1, 1), TRGB{4, 5, 6}));
}

TEST(IcoRead, MarkedPixelsOfAPalettePictureTakeTheBackground)
{
    // Both rows hold index 1 at x 0, but only the bottom one is marked there. The same index must
    // therefore give the background at (0, 1) and the table's blue at (0, 0).
    TPictureBytes p = TwoByTwo(8, {1, 0, 0, 0}, 0x80, 0x00);
    // The directory and the header both give 0 for the number of colours, which at 8 bits means a
    // full table, so all 256 entries must be present or the colour rows would be read from the
    // wrong place.
    p.Table.assign(256 * 4, 0);
    p.Table[4] = 9; // entry 1: blue 9
    TIconRead r;
    r.Params.ICO_Background = TRGB{1, 2, 3};
    r.Icon(BuildFile(1, {p}));
    EXPECT_FALSE(r.Aborting);
    EXPECT_TRUE(Same(r.Bitmap.GetPixels(0, 1), TRGB{1, 2, 3}));
    EXPECT_EQ(r.AlphaAt(0, 1), 0);
    EXPECT_TRUE(Same(r.Bitmap.GetPixels(0, 0), TRGB{9, 0, 0}));
    EXPECT_EQ(r.AlphaAt(0, 0), 255);
}

TEST(IcoRead, OneBitPicturesTakeTheColoursOfTheirTable)
{
    // Pixels of index 0 then 1 in each row: black and white (either order) stays 1-bit grey, other pairs load as
    // their colours.
    const struct
    {
        TBytes Table;
        TCVPixelFormat Format;
        TRGB First;
        TRGB Second;
    } cases[] = {
        {{0, 0, 0, 0, 255, 255, 255, 0}, cv1g, TRGB{0, 0, 0}, kWhite},
        {{255, 255, 255, 0, 0, 0, 0, 0}, cv1g, kWhite, TRGB{0, 0, 0}},
        {{0, 255, 255, 0, 128, 0, 0, 0}, cv24RGB, TRGB{0, 255, 255}, TRGB{128, 0, 0}}, // yellow, navy
    };
    for (const auto& c : cases) {
        // The blue bytes of the two entries tell the cases apart: 0,255 then 255,0 then 0,128. The
        // casts print numbers rather than characters.
        SCOPED_TRACE(testing::Message() << int(c.Table[0]) << "," << int(c.Table[4]));
        TPictureBytes p = TwoByTwo(1, {0x40, 0, 0, 0}, 0, 0);
        p.Table = c.Table;
        TIconRead r;
        r.Icon(BuildFile(1, {p}));
        ASSERT_FALSE(r.Aborting);
        // In cv1g a set pixel is white. When the table lists white first, a stored 0 has to become
        // a set pixel, so the second case would fail if the bits were copied unchanged.
        ASSERT_EQ(r.Bitmap.GetPixelFormat(), c.Format);
        for (const int32_t y : {0, 1}) {
            EXPECT_TRUE(Same(r.Bitmap.GetPixels(0, y), c.First));
            EXPECT_TRUE(Same(r.Bitmap.GetPixels(1, y), c.Second));
        }
    }
}

TEST(IcoRead, ACursorIndexPastItsColourTableIsBlack)
{
    // Two colours in the table, 4-bit pixels of index 1 and 5.
    TPictureBytes p = TwoByTwo(4, {0x15, 0, 0, 0}, 0, 0);
    // The count makes the table two entries long, 8 bytes instead of the 64 of a full 4-bit table,
    // so the colour rows start right after them. The byte 0x15 then gives index 1 at x 0 and index
    // 5, past the table, at x 1.
    p.ColourCount = 2;
    p.Table = {200, 200, 200, 0, 7, 8, 9, 0};
    TIconRead r;
    r.Cursor(BuildFile(2, {p}));
    EXPECT_FALSE(r.Aborting);
    EXPECT_TRUE(Same(r.Bitmap.GetPixels(0, 0), TRGB{7, 8, 9}));
    EXPECT_TRUE(Same(r.Bitmap.GetPixels(1, 0), TRGB{0, 0, 0}));
    ASSERT_TRUE(r.Alpha) << "a cursor keeps its mask";
}

TEST(IcoRead, APictureWithNoDepthAnywhereFails)
{
    TIconRead r;
    // The bit count in the header is 0, and so are the bit count and colour count in the
    // directory, which leaves nothing to work a depth out from.
    r.Icon(BuildFile(1, {TwoByTwo(0, {0, 0, 0, 0}, 0, 0)}));
    EXPECT_TRUE(r.Aborting);
}

// Writes Bitmap at Sizes and Depths into a fresh stream.
TBytes Write(TCVBitmap& Bitmap, const std::vector<TSize>& Sizes, const std::vector<int32_t>& Depths,
             TIOParamsVals* Params = nullptr, int64_t Start = 0)
{
    // Stands in when the caller has no parameters of its own to pass or look at afterwards.
    TIOParamsVals own(nullptr);
    TIOParamsVals& params = Params != nullptr ? *Params : own;
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    TMemoryStream stream;
    // Filler that is not zero, so an icon read from the start of the stream instead of from Start
    // would not pass for a header.
    const TBytes padding(static_cast<size_t>(Start), 0xEE);
    if (Start > 0)
        stream.Write(padding.data(), static_cast<int32_t>(Start));
    // Sizes and Depths go in pairs: entry i of each describes picture i.
    ICOWriteStream(&stream, Bitmap, params, progress, Sizes, Depths);
    // An ASSERT cannot be used in a function that returns a value, so after a failure the caller
    // still gets whatever was written.
    EXPECT_FALSE(aborting);
    // Takes the whole stream, filler included. A caller that passes Start has to skip that many
    // bytes itself.
    TBytes out(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.Read(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

std::unique_ptr<TCVBitmap> Gradient(int32_t Width, int32_t Height, bool WithAlpha)
{
    // The casts wrap at 256, so blue climbs to 252 at x 36 and falls to 3 at x 37.
    auto b = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            b->SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), 99});
    // Gives three kinds of pixel: (0, 0) gets alpha 0, (1, 1) gets 128 and (1, 0) gets 255. The
    // test for a multiple of 3 comes first, so (3, 3) is 0 although it lies on the diagonal.
    if (WithAlpha)
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                b->SetAlpha(x, y, (x + y) % 3 == 0 ? 0 : (x == y ? 128 : 255));
    return b;
}

// File must begin at the icon's own first byte, and Index must be below the number of entries in
// its directory.
ico::TDirEntry Entry(const TBytes& File, size_t Index)
{
    return ico::ParseEntry(File.data() + ico::kHeaderSize + ico::kEntrySize * Index);
}

TEST(IcoWrite, ThreePicturesAreListedAndTheLastLoadsWithItsAlpha)
{
    auto source = Gradient(40, 40, true);
    // One 40 x 40 source serves all three sizes, so the writer has to scale it for each.
    const TBytes file = Write(*source, {{16, 16}, {32, 32}, {48, 48}}, {4, 8, 32});
    TIconRead r;
    r.Params.ICO_ImageIndex = 2;
    r.Icon(file);
    ASSERT_FALSE(r.Aborting);
    // The last pair checks that the slot after the last picture stays at zero.
    const std::array<TSize, 4> sizes = {{{16, 16}, {32, 32}, {48, 48}, {0, 0}}};
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(r.Params.ICO_Sizes[i], sizes[i]) << i;
    // The writer stores a bit count of 0 for palette pictures, as a later test checks, so the 4
    // and the 8 cannot be copies of that field.
    EXPECT_EQ(r.Params.ICO_BitCount[0], 4);
    EXPECT_EQ(r.Params.ICO_BitCount[1], 8);
    EXPECT_EQ(r.Params.ICO_BitCount[2], 32);
    EXPECT_EQ(r.Bitmap.GetWidth(), 48);
    EXPECT_TRUE(r.Alpha);

    TIconRead past;
    // An index past the last picture is not an error: the flag stays clear and the bitmap stays
    // empty, so a caller must check both.
    past.Params.ICO_ImageIndex = 3;
    past.Icon(file);
    EXPECT_FALSE(past.Aborting);
    EXPECT_TRUE(past.Bitmap.IsEmpty());
    EXPECT_EQ(past.Params.Width, 0) << "an index past the file leaves the parameters alone";
}

TEST(IcoWrite, APictureOf256IsStoredAsZeroListedAndChosen)
{
    auto source = Gradient(8, 8, false);
    const TBytes file = Write(*source, {{256, 256}, {16, 16}}, {24, 24});
    // The directory gives each dimension one byte, where 256 does not fit. It is stored as 0, and
    // the reader has to turn 0 back into 256.
    EXPECT_EQ(Entry(file, 0).Width, 0);
    EXPECT_EQ(Entry(file, 0).Height, 0);
    TIconRead r;
    r.Icon(file);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(r.Params.ICO_Sizes[0], (TSize{256, 256}));
    EXPECT_EQ(r.Params.ICO_Sizes[1], (TSize{16, 16}));
    EXPECT_EQ(r.Bitmap.GetWidth(), 256) << "index 0 names the 256 entry";
    EXPECT_EQ(r.Bitmap.GetHeight(), 256);

    // Larger sizes do not fit the directory and are not written.
    const TBytes only16 = Write(*source, {{300, 300}, {16, 16}}, {24, 24});
    // Byte 4 is the low byte of the picture count, after two reserved bytes and two for the kind.
    EXPECT_EQ(only16[4], 1);
}

TEST(IcoWrite, DirectoryEntriesAndTheReservedBlackOfPalettePictures)
{
    auto source = Gradient(20, 20, true);
    TIOParamsVals params(nullptr);
    const TBytes file = Write(*source, {{16, 16}, {32, 32}}, {4, 32}, &params);
    ASSERT_EQ(file[4], 2);
    const ico::TDirEntry first = Entry(file, 0);
    // Palette entries describe themselves by their number of colours and leave planes and bit
    // count at 0; true colour entries do the reverse.
    EXPECT_EQ(first.ColourCount, 16);
    EXPECT_EQ(first.Planes, 0);
    EXPECT_EQ(first.BitCount, 0);
    const ico::TDirEntry second = Entry(file, 1);
    EXPECT_EQ(second.ColourCount, 0);
    EXPECT_EQ(second.Planes, 1);
    EXPECT_EQ(second.BitCount, 32);
    // The first picture's palette: black, then the quantiser's 15 colours.
    const size_t palette = first.Offset + 40;
    // The source has transparent pixels, which take index 0, so that entry is kept for them as
    // black and only 15 are left for the picture's own colours.
    EXPECT_EQ(TBytes(file.begin() + palette, file.begin() + palette + 4), (TBytes{0, 0, 0, 0}));
    // The picture sizes add up to the file.
    EXPECT_EQ(second.Offset, first.Offset + first.Size);
    EXPECT_EQ(file.size(), second.Offset + second.Size);
}

TEST(IcoWrite, TransparentPixelsTakeIndexZeroAndAnAndBitExceptAt24Bits)
{
    // The source already has the size that is written, so nothing is scaled and each stored pixel
    // can be set against the source pixel at the same place.
    auto source = Gradient(8, 4, true);
    for (const int32_t depth : {8, 24}) {
        SCOPED_TRACE(depth);
        const TBytes file = Write(*source, {{8, 4}}, {depth});
        const ico::TDirEntry e = Entry(file, 0);
        // The colour rows follow the 40-byte header and, at 8 bits, a table of 256 entries of four
        // bytes.
        const size_t colours = e.Offset + 40 + (depth == 8 ? 1024 : 0);
        // Eight pixels take 8 or 24 bytes, both multiples of four, so there is no padding to
        // count.
        const size_t rowBytes = depth == 8 ? 8 : 24;
        const size_t andStart = colours + rowBytes * 4;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // Anything below 255 counts, so the half-transparent pixel at (1, 1), with alpha
                // 128, becomes fully transparent at 8 bits.
                const bool transparent = source->GetAlpha(x, y) < 255;
                // Rows are stored from the bottom up: y 0 is stored row 3.
                const size_t stored = static_cast<size_t>(3 - y);
                const bool andBit = (file[andStart + stored * 4 + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
                // At 24 bits no mask bit may be set, even where the source is transparent.
                EXPECT_EQ(andBit, depth == 8 && transparent) << x << "," << y;
                if (depth == 8) {
                    // Checked in both directions: a transparent pixel must have index 0, and an
                    // opaque one must never have it, even if its colour is near black.
                    EXPECT_EQ(file[colours + stored * rowBytes + static_cast<size_t>(x)] == 0, transparent)
                        << x << "," << y;
                }
            }
    }
}

TEST(IcoWrite, OffsetsCountFromTheIconsFirstByte)
{
    auto source = Gradient(8, 8, false);
    const TBytes file = Write(*source, {{8, 8}}, {24}, nullptr, 1000);
    const TBytes icon(file.begin() + 1000, file.end());
    // 6 bytes of header and 16 of directory entry. Counting from the start of the stream would
    // give 1022.
    EXPECT_EQ(Entry(icon, 0).Offset, 22u);
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    // The reader has to add the offset to the position it started from, just as the writer left it
    // out.
    stream.SetPosition(1000);
    TIconRead r;
    r.Icon(stream);
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(r.Bitmap.GetWidth(), 8);
}

// Opaque pictures of at most as many colours as the depth holds keep them exactly, grey levels included, and
// a two-colour picture keeps its colours at 1 bit; no picture header carries a resolution.
TEST(IcoWrite, PalettesKeepThePicturesOwnColours)
{
    const struct
    {
        const char* Name;
        int32_t Depth;
        TRGB (*Colour)(int32_t X, int32_t Y);
    } cases[] = {
        {"navy and yellow", 1,
         [](int32_t X, int32_t Y) {
             return (X + Y) % 3 == 0 ? TRGB{128, 0, 0} : TRGB{0, 255, 255};
         }},
        {"16 grey levels off the even ramp", 4,
         [](int32_t X, int32_t Y) {
             // The levels run 3, 18, 33 and so on up to 228, in steps of 15. An even ramp of 16
             // greys has steps of 17, so snapping to it would change colours.
             const auto v = static_cast<uint8_t>(((X + Y * 3) % 16) * 15 + 3);
             return TRGB{v, v, v};
         }},
        {"16 colours", 4,
         [](int32_t X, int32_t Y) {
             // All 16 values of i occur and none gives black. The picture thus needs every entry
             // of a 4-bit palette, and keeping one back for transparency would lose a colour.
             const int32_t i = (X * 5 + Y) % 16;
             return TRGB{static_cast<uint8_t>(i * 9), static_cast<uint8_t>(200 - i * 7), static_cast<uint8_t>(i * 16)};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCVBitmap source(19, 11, cv24RGB);
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 19; ++x)
                source.SetPixels_cv24RGB(x, y, c.Colour(x, y));
        const TBytes file = Write(source, {{19, 11}}, {c.Depth});
        const size_t info = Entry(file, 0).Offset;
        // Bytes 24 to 31 of the picture header are the horizontal and vertical resolution, four
        // bytes each.
        EXPECT_EQ(TBytes(file.begin() + info + 24, file.begin() + info + 32), TBytes(8, 0)) << "pels per metre";
        TIconRead r;
        r.Icon(file);
        ASSERT_FALSE(r.Aborting);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 19; ++x)
                if (!Same(r.Bitmap.GetPixels(x, y), c.Colour(x, y)) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }
}

// Every depth the writer offers, at sizes from 1 to 256, loads back with the same pixels: colour pictures of
// at most 15 colours keep them at 4 and 8 bits, and black and white stays at 1 bit.
struct TRoundTripCase
{
    int32_t Depth;
    int32_t Width;
    int32_t Height;
};

class IcoRoundTripTest : public testing::TestWithParam<TRoundTripCase>
{
};

TEST_P(IcoRoundTripTest, LoadsBackWhatWasWritten)
{
    const TRoundTripCase& c = GetParam();
    // A 1-bit case starts from a cv1g bitmap, so no colour reduction comes into it.
    TCVBitmap source(c.Width, c.Height, c.Depth == 1 ? cv1g : cv24RGB);
    for (int32_t y = 0; y < c.Height; ++y)
        for (int32_t x = 0; x < c.Width; ++x) {
            // The colour pattern has 3 blues and 5 greens, 15 colours in all, which fit a 4-bit
            // palette without being merged.
            if (c.Depth == 1)
                source.SetPixels_cv1g(x, y, (x * 3 + y) % 5 < 2);
            else
                source.SetPixels_cv24RGB(
                    x, y, TRGB{static_cast<uint8_t>((x % 3) * 100), static_cast<uint8_t>((y % 5) * 60), 7});
        }
    // At 1 x 1 the only alpha is 0. A reader that finds every alpha zero goes by the mask, so that
    // case passes only if the writer also sets the mask bit.
    if (c.Depth == 32)
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x)
                source.SetAlpha(x, y, static_cast<uint8_t>((x * 31 + y) % 256));
    const TBytes file = Write(source, {{c.Width, c.Height}}, {c.Depth});
    TIconRead r;
    r.Icon(file);
    ASSERT_FALSE(r.Aborting);
    ASSERT_EQ(r.Bitmap.GetWidth(), c.Width);
    ASSERT_EQ(r.Bitmap.GetHeight(), c.Height);
    EXPECT_EQ(r.Params.BitsPerSample, c.Depth <= 8 ? c.Depth : 8);
    int32_t wrong = 0;
    for (int32_t y = 0; y < c.Height; ++y)
        for (int32_t x = 0; x < c.Width; ++x) {
            // Stricter than ExpectPixels: at 32 bits the colour must survive even where the alpha
            // is 0.
            const bool same = Same(r.Bitmap.GetPixels(x, y), source.GetPixels(x, y)) &&
                              (c.Depth != 32 || r.AlphaAt(x, y) == source.GetAlpha(x, y));
            if (!same && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
}

// Many of the widths leave a row short of a multiple of four bytes: 33 pixels at 1 bit take 5
// bytes and are padded to 8, and 5 pixels at 24 bits take 15 and are padded to 16.
INSTANTIATE_TEST_SUITE_P(SizesAndDepths, IcoRoundTripTest,
                         testing::Values(TRoundTripCase{1, 1, 1}, TRoundTripCase{1, 33, 7}, TRoundTripCase{1, 256, 256},
                                         TRoundTripCase{4, 3, 2}, TRoundTripCase{4, 17, 16},
                                         TRoundTripCase{4, 256, 256}, TRoundTripCase{8, 1, 1}, TRoundTripCase{8, 31, 9},
                                         TRoundTripCase{24, 5, 3}, TRoundTripCase{24, 256, 256},
                                         TRoundTripCase{32, 1, 1}, TRoundTripCase{32, 48, 48},
                                         TRoundTripCase{32, 255, 2}));

TEST(IcoWrite, AColourPictureAskedForOneBitAndAOneBitPictureAskedFor8AreConverted)
{
    auto colour = Gradient(16, 16, false);
    TIconRead one;
    one.Icon(Write(*colour, {{16, 16}}, {1}));
    EXPECT_FALSE(one.Aborting);
    // The gradient has far more than two colours, so it is reduced to black and white. A pair of
    // other colours would have loaded as cv24RGB.
    EXPECT_EQ(one.Bitmap.GetPixelFormat(), cv1g);

    TCVBitmap mono(16, 16, cv1g);
    mono.Fill(0);
    mono.SetPixels_cv1g(3, 4, true);
    TIconRead eight;
    eight.Icon(Write(mono, {{16, 16}}, {8}));
    EXPECT_FALSE(eight.Aborting);
    // A set bit has to come out as white and its neighbour as black, so a swapped palette would
    // show.
    EXPECT_TRUE(Same(eight.Bitmap.GetPixels(3, 4), kWhite));
    EXPECT_TRUE(Same(eight.Bitmap.GetPixels(4, 4), TRGB{0, 0, 0}));
}

TEST(IcoWrite, AShortWriteFailsAndLeavesTheDirectoryEmpty)
{
    auto source = Gradient(16, 16, false);
    // The directory for two pictures ends at 6 + 2 * 16 = 38. The limits therefore fall inside the
    // header, inside the second entry and inside the first picture's 768 bytes of colour.
    for (const int64_t limit : {int64_t{3}, int64_t{30}, int64_t{400}}) {
        SCOPED_TRACE(limit);
        TLimitedStream stream(limit);
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        const std::vector<TSize> sizes = {{16, 16}, {16, 16}};
        const std::vector<int32_t> depths = {24, 8};
        ICOWriteStream(&stream, *source, params, progress, sizes, depths);
        EXPECT_TRUE(aborting);
        EXPECT_LE(stream.GetSize(), limit);
        // With a limit of 3 there is no complete entry to look at, so this check applies to the
        // two larger limits.
        if (stream.GetSize() >= 22) {
            TBytes head(22);
            stream.SetPosition(0);
            stream.Read(head.data(), 22);
            // At a limit of 400 the directory is in place but the picture is not. A size of 0
            // there means an entry may be filled in only once its picture is whole.
            EXPECT_EQ(Entry(head, 0).Size, 0u) << "no directory entry describes a picture cut short";
        }
    }
}

TEST(IcoWrite, AStopByTheAbortFlagListsOnlyThePicturesWritten)
{
    auto source = Gradient(16, 16, false);
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    progress.OnProgress = [&](TObject*, int32_t Percent) {
        // A report of 0 is let through. The first one above 0 raises the flag, and the checks
        // below expect exactly one finished picture by then.
        if (Percent > 0)
            aborting = true;
    };
    TMemoryStream stream;
    const std::vector<TSize> sizes = {{16, 16}, {8, 8}, {4, 4}};
    const std::vector<int32_t> depths = {24, 24, 24};
    ICOWriteStream(&stream, *source, params, progress, sizes, depths);
    EXPECT_TRUE(aborting);
    TBytes file(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.Read(file.data(), static_cast<int32_t>(file.size()));
    ASSERT_GE(file.size(), 6u);
    // Three pictures were asked for, but the count has to match those written. Otherwise the
    // directory would point at pictures that are not there.
    EXPECT_EQ(file[4], 1);
    TCVMemStream back(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_TRUE(ICOTryStream(&back));
}

TEST(IcoWrite, OneReadyPicturePerEntryAtItsOwnDepth)
{
    auto colour = Gradient(10, 6, false);
    TCVBitmap mono(12, 3, cv1g);
    mono.Fill(0);
    TIOParamsVals colourParams(nullptr);
    TIOParamsVals monoParams(nullptr);
    // A layout that would make the picture 24 bits: a cv1g picture is 1 bit all the same.
    monoParams.BitsPerSample = 8;
    monoParams.SamplesPerPixel = 3;
    // A palette picture of three colours read from a 1-bit file: the layout cannot hold its colours.
    TCVBitmap palette(9, 4, cv24RGB);
    for (int32_t x = 0; x < 9; ++x)
        for (int32_t y = 0; y < 4; ++y)
            palette.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x % 3 * 100), 40, 90});
    // The conversion makes the pixels 8-bit indices while the parameters below still claim 1 bit,
    // so the two disagree about the depth.
    ASSERT_TRUE(palette.ConvertToPixelFormat(cv8p));
    TIOParamsVals paletteParams(nullptr);
    paletteParams.BitsPerSample = 1;
    paletteParams.SamplesPerPixel = 1;
    // Each entry points at a bitmap and its parameters, so both must live until the write is done.
    const std::vector<TICOPicture> pictures = {
        {colour.get(), &colourParams}, {&mono, &monoParams}, {&palette, &paletteParams}};
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    TMemoryStream stream;
    ICOWriteStream2(&stream, pictures, progress);
    ASSERT_FALSE(aborting);
    TBytes file(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.Read(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_EQ(Entry(file, 0).BitCount, 24);
    EXPECT_EQ(Entry(file, 0).Width, 10);
    EXPECT_EQ(Entry(file, 1).ColourCount, 2);
    EXPECT_EQ(Entry(file, 1).Width, 12);
    // 256 does not fit the one-byte field, so 8-bit pictures store 255 here.
    EXPECT_EQ(Entry(file, 2).ColourCount, 255) << "8 bits, its own depth";
    EXPECT_EQ(monoParams.BitsPerSample, 8) << "a save leaves the picture's layout as it was";
}

TEST(IcoTry, TheSignatureTestsTellIconsFromCursorsAndRestoreThePosition)
{
    const TBytes icon = ReadFileBytes(TestDataDir() + "/ico/im-4bit.ico");
    const TBytes cursor = ReadFileBytes(TestDataDir() + "/ico/cursor-4bit.cur");
    TCVMemStream i(icon.data(), static_cast<int32_t>(icon.size()));
    TCVMemStream c(cursor.data(), static_cast<int32_t>(cursor.size()));
    EXPECT_TRUE(ICOTryStream(&i));
    EXPECT_FALSE(CURTryStream(&i));
    EXPECT_TRUE(CURTryStream(&c));
    EXPECT_FALSE(ICOTryStream(&c));
    // Two tests have run on this stream by now, one accepting it and one refusing it, and neither
    // may move it.
    EXPECT_EQ(i.GetPosition(), 0);
    EXPECT_EQ(_EnumICOImStream(&i), 1);
    // 22 bytes are too few; an offset inside the directory is refused.
    TCVMemStream short22(icon.data(), 22);
    // That is the header and one entry with nothing of the picture behind them.
    EXPECT_FALSE(ICOTryStream(&short22));
    TBytes inside = icon;
    // Bytes 18 to 21 are the first entry's offset, low byte first. An offset of 10 points into the
    // directory, which ends at 22.
    inside[18] = 10;
    inside[19] = inside[20] = inside[21] = 0;
    TCVMemStream bad(inside.data(), static_cast<int32_t>(inside.size()));
    EXPECT_FALSE(ICOTryStream(&bad));
}

// Every cut of the files fails cleanly or loads a picture of the size the header gives.
TEST(IcoRead, CutFilesNeverReadPastTheirEnd)
{
    for (const char* name : {"im-32bit.ico", "im-4bit.ico", "ico-1bit.ico", "cursor-4bit.cur"}) {
        SCOPED_TRACE(name);
        const TBytes whole = ReadFileBytes(TestDataDir() + "/ico/" + name);
        const bool cursor = std::string(name).ends_with(".cur");
        // Starts at 0, so empty input is tried as well, and the step of 7 makes the cuts fall at
        // shifting places inside the fields.
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            // Its own copy, so that a read past the cut is a read past the allocation.
            const TBytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            TIconRead r;
            if (cursor)
                r.Cursor(bytes);
            else
                r.Icon(bytes);
            // Either outcome is accepted, so the abort flag is not checked. What may not happen is
            // a bitmap whose width differs from the reported one.
            if (!r.Bitmap.IsEmpty()) {
                EXPECT_EQ(r.Bitmap.GetWidth(), r.Params.Width);
            }
        }
    }
}

// Colour rows or an AND mask shorter than the header says fail: rows made up as zero are not the file's picture.
// The fixture is a 32 x 32 1-bit icon cut inside its mask (see MAKE.txt); the same icon cut inside its colour
// rows fails too.
TEST(IcoRead, PixelDataShorterThanTheHeaderSaysFails)
{
    const TBytes cutInMask = ReadFileBytes(TestDataDir() + "/ico/ico-1bit-cut-in-mask.ico");
    // Directory, header and table take 22 + 40 + 8 = 70 bytes, and 32 colour rows of 4 bytes bring
    // that to 198. The remaining 92 bytes are 23 of the 32 mask rows.
    ASSERT_EQ(cutInMask.size(), 290u);
    // Keeps 64 of the 128 bytes of colour, which is 16 rows.
    const TBytes cutInColours(cutInMask.begin(), cutInMask.begin() + 22 + 40 + 8 + 64);
    for (const TBytes* bytes : {&cutInMask, &cutInColours}) {
        TIconRead r;
        r.Icon(*bytes);
        EXPECT_TRUE(r.Aborting);
    }
    // The whole icon it was cut from loads: the mask's rows are the 128 bytes after the colour rows.
    TBytes whole = cutInMask;
    // 198 + 128 = 326. The 36 bytes added are nine mask rows of zeros, which mark nothing as
    // transparent.
    whole.resize(326, 0);
    TIconRead intact;
    intact.Icon(whole);
    EXPECT_FALSE(intact.Aborting);
    EXPECT_EQ(intact.Bitmap.GetHeight(), 32);
}

// Files we write, as icotool lists and extracts them.
TEST(IcoWrite, IcotoolListsAndExtractsOurPixels)
{
    TScratchFolder folder;
    auto source = Gradient(32, 32, true);
    const TBytes file = Write(*source, {{32, 32}, {16, 16}}, {32, 8});
    const std::string path = folder.Prefix() + "ours.ico";
    WriteFileBytes(path, file);
    const TBytes list = CommandOutput("icotool -l " + path, "icoutils");
    // icotool counts pictures from 1, while the loop below pairs its names with our index from 0.
    EXPECT_EQ(std::string(list.begin(), list.end()),
              "--icon --index=1 --width=32 --height=32 --bit-depth=32 --palette-size=0\n"
              "--icon --index=2 --width=16 --height=16 --bit-depth=8 --palette-size=256\n");
    CommandOutput("icotool -x -o " + folder.Prefix() + " " + path, "icoutils");
    for (const auto& [index, name, rule] :
         {std::tuple{0, "ours_1_32x32x32.png", TRule::Alpha}, std::tuple{1, "ours_2_16x16x8.png", TRule::Paletted}}) {
        SCOPED_TRACE(name);
        TIconRead r;
        r.Params.ICO_ImageIndex = index;
        // Our reader and icotool decode the same bytes, and their results are compared with each
        // other. The source would not do as a reference, since the second picture is scaled and
        // reduced to a palette.
        r.Icon(file);
        TRgba ref;
        ReadPng(folder.Prefix() + name, ref);
        ExpectPixels(r, ref, rule, kWhite);
    }
}

// A two-colour picture at 1 bit and 16 grey levels at 4 bits, as icotool extracts them: the table's colours.
TEST(IcoWrite, IcotoolExtractsTheColoursOfOurPalettes)
{
    if (!ToolInstalled("icotool"))
        GTEST_SKIP() << "icoutils' icotool is needed (scripts/install-deps.sh)";
    TScratchFolder folder;
    for (const int32_t depth : {1, 4}) {
        SCOPED_TRACE(depth);
        TCVBitmap source(13, 6, cv24RGB);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                // x + y runs from 0 to 17, so all 16 levels occur and the 4-bit palette is full.
                const auto v = static_cast<uint8_t>(((x + y) % 16) * 15 + 3);
                source.SetPixels_cv24RGB(x, y,
                                         depth == 4         ? TRGB{v, v, v}
                                         : (x + y) % 2 == 0 ? TRGB{128, 0, 0}
                                                            : TRGB{0, 255, 255});
            }
        const std::string name = "ours" + std::to_string(depth);
        WriteFileBytes(folder.Prefix() + name + ".ico", Write(source, {{13, 6}}, {depth}));
        CommandOutput("icotool -x -o " + folder.Prefix() + " " + folder.Prefix() + name + ".ico", "icoutils");
        TRgba ref;
        ReadPng(folder.Prefix() + name + "_1_13x6x" + std::to_string(depth) + ".png", ref);
        ASSERT_EQ(ref.Bitmap.GetWidth(), 13);
        // The picture is opaque and not scaled, so icotool's pixels are set directly against the
        // source, without our icon reader in between.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 13; ++x)
                ASSERT_TRUE(Same(ref.At(x, y), source.GetPixels(x, y))) << x << "," << y;
    }
}

} // namespace
} // namespace qm::test
