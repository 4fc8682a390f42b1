// The BMP reader against files made by ImageMagick and netpbm, damaged files, and the rules of its own that
// decide run-length packets, masks, resolution, previews, positions and progress.
#include "codecs/bmp/bmp.h"

#include "bmp_test_support.h"
#include "core/base/defs.h"
#include "core/base/view_globals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::Hex;
using qm::test::Indices;
using qm::test::Palette16;
using qm::test::ReadFixture;
using qm::test::Rgb;
using qm::test::TBytes;
using qm::test::TRead;

// A tool's decoded pixels: raw rgb or rgba bytes, or a binary PPM (P6), as rows of Channels bytes per pixel.
TBytes ToolPixels(const std::string& name, int32_t& channels)
{
    TBytes bytes = ReadFixture(name);
    channels = name.ends_with(".rgba") ? 4 : 3;
    if (!name.ends_with(".ppm"))
        return bytes;
    return qm::test::P6Samples(bytes);
}

// How the expected pixels follow from the tool's: equal, or changed by a rule of our reader.
enum class TRule
{
    Tool,           // the tool's pixels exactly, no alpha
    ToolAlpha,      // the tool's pixels and alpha
    Wide555,        // 16-bit: each channel's 5 bits widened by repeating them (the tool rounds v x 255 / 31)
    Wide555Alpha,   // the same, and a 1-bit alpha: 255 where the tool's is not 0 (ImageMagick gives 128)
    Wide565,        // the same, green with 6 bits
    RowPadCoded,    // RLE8 rows coded with their pad pixel (index 0): it lands in the last column
    IndexPastTable, // pixels whose index has no colour in the (shortened) table are black
    MasksZero,      // empty red and green masks: only blue, 5 bits
    CutRows,        // the stored bytes that are present give the tool's pixels, the rest is zero; aborted
    Zero,           // no failure, every pixel zero
    Abort,          // the abort flag, and nothing allocated
};

struct ReadCase
{
    const char* fixture;
    int32_t width;
    int32_t height;
    TCVPixelFormat format;
    const char* expected;
    TRule rule;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.fixture;
}

const ReadCase kReadCases[] = {
    {"pbm-1bit.bmp", 7, 5, cv1g, "pbm-1bit.ppm", TRule::Tool},
    {"pbm-1bit-wb.bmp", 7, 5, cv1g, "pbm-1bit-wb.ppm", TRule::Tool}, // white stored as 0: bits inverted
    {"im-1bit.bmp", 7, 5, cv1g, "im-1bit.rgb", TRule::Tool},
    {"im-1bit-redblue.bmp", 7, 5, cv24RGB, "im-1bit-redblue.rgb", TRule::Tool}, // a table of two colours
    {"pbm-4bit.bmp", 7, 5, cv24RGB, "pbm-4bit.ppm", TRule::Tool},
    {"im-4bit.bmp", 7, 5, cv24RGB, "im-4bit.rgb", TRule::Tool},
    {"pbm-os2v2-4bit.bmp", 7, 5, cv24RGB, "pbm-4bit.ppm", TRule::Tool},
    {"im-rle4.bmp", 7, 5, cv24RGB, "im-rle4.rgb", TRule::Tool},
    {"pbm-8bit.bmp", 7, 5, cv24RGB, "pbm-8bit.ppm", TRule::Tool},
    {"im-8bit.bmp", 7, 5, cv24RGB, "im-8bit.rgb", TRule::Tool},
    {"pbm-os2-8bit.bmp", 7, 5, cv24RGB, "pbm-os2-8bit.ppm", TRule::Tool},
    {"im-rle8.bmp", 7, 5, cv24RGB, "im-rle8.rgb", TRule::RowPadCoded},
    {"im-rle8-runs.bmp", 7, 5, cv24RGB, "im-rle8-runs.rgb", TRule::RowPadCoded},
    {"im-rle8-delta.bmp", 7, 5, cv24RGB, "im-rle8-delta.rgb", TRule::Tool},
    {"im-555-os2.bmp", 7, 5, cv24RGB, "im-555-os2.rgb", TRule::Wide555},
    {"im-555.bmp", 7, 5, cv24RGB, "im-555.rgb", TRule::Wide555},
    {"im-565.bmp", 7, 5, cv24RGB, "im-565.rgb", TRule::Wide565},
    // Bit-field masks inside 108- and 124-byte headers, alpha among them for ARGB1555.
    {"im-565-v4.bmp", 7, 5, cv24RGB, "im-565-v4.rgb", TRule::Wide565},
    {"im-565-v5.bmp", 7, 5, cv24RGB, "im-565-v5.rgb", TRule::Wide565},
    {"im-555-v5.bmp", 7, 5, cv24RGB, "im-555-v5.rgb", TRule::Wide555},
    {"im-argb1555-v5.bmp", 7, 5, cv24RGB, "im-argb1555-v5.rgba", TRule::Wide555Alpha},
    {"pbm-24bit.bmp", 7, 5, cv24RGB, "pbm-24bit.ppm", TRule::Tool},
    {"pbm-os2-24bit.bmp", 7, 5, cv24RGB, "pbm-os2-24bit.ppm", TRule::Tool},
    {"im-24bit-v5.bmp", 7, 5, cv24RGB, "im-24bit-v5.rgb", TRule::Tool},
    {"im-24bit-topdown.bmp", 7, 5, cv24RGB, "im-24bit-topdown.rgb", TRule::Tool},
    {"im-32bit-alpha.bmp", 7, 5, cv24RGB, "im-32bit-alpha.rgba", TRule::ToolAlpha},
    {"im-32bit-alpha-v3.bmp", 7, 5, cv24RGB, "im-32bit-alpha-v3.rgba", TRule::ToolAlpha},
    {"im-32bit-alpha-v4.bmp", 7, 5, cv24RGB, "im-32bit-alpha-v4.rgba", TRule::ToolAlpha},
    {"im-32bit-alpha-v5.bmp", 7, 5, cv24RGB, "im-32bit-alpha-v5.rgba", TRule::ToolAlpha},
    {"im-32bit-alpha-topdown.bmp", 7, 5, cv24RGB, "im-32bit-alpha-topdown.rgba", TRule::ToolAlpha},
    {"im-32bit-alpha0.bmp", 7, 5, cv24RGB, "im-32bit-alpha0.rgb", TRule::Tool}, // all alpha 0: no alpha
    {"im-32bit-alpha255.bmp", 7, 5, cv24RGB, "im-32bit-alpha255.rgb", TRule::Tool},
    // Damaged files.
    {"cut-pixels.bmp", 7, 5, cv24RGB, "pbm-24bit.ppm", TRule::CutRows},             // data end in the third row
    {"index-past-table.bmp", 7, 5, cv24RGB, "pbm-8bit.ppm", TRule::IndexPastTable}, // 2-entry table
    {"masks-zero.bmp", 7, 5, cv24RGB, "im-565.rgb", TRule::MasksZero},              // red and green masks 0
    {"depth-2.bmp", 7, 5, cv24RGB, nullptr, TRule::Zero},                           // a depth with no decoder
    {"compression-4.bmp", 7, 5, cv24RGB, nullptr, TRule::Zero},                     // 8-bit rows in unknown coding
    {"cut-header.bmp", 0, 0, cvnull, nullptr, TRule::Abort},                        // information header cut
    {"cut-palette.bmp", 0, 0, cvnull, nullptr, TRule::Abort},                       // colour table cut
    {"bad-signature.bmp", 0, 0, cvnull, nullptr, TRule::Abort},                     // "BX"
    {"header-size-8.bmp", 0, 0, cvnull, nullptr, TRule::Abort},                     // header holds no width
    {"header-past-end.bmp", 0, 0, cvnull, nullptr, TRule::Abort},                   // header of 4096 bytes
    {"offset-past-end.bmp", 0, 0, cvnull, nullptr, TRule::Abort},                   // pixel data beyond the end
    {"negative-width.bmp", 0, 0, cvnull, nullptr, TRule::Abort},
    {"height-min.bmp", 0, 0, cvnull, nullptr, TRule::Abort},       // -2^31 rows: no negation
    {"huge.bmp", 0, 0, cvnull, nullptr, TRule::Abort},             // 30000 x 30000 from 174 bytes
    {"clrused-past-end.bmp", 0, 0, cvnull, nullptr, TRule::Abort}, // 200-entry table not there
};

// The file header's pixel-data offset.
int64_t PixelOffset(const TBytes& file)
{
    qm::RecordReader r(file);
    r.Seek(10);
    return r.ReadU32();
}

// A channel of Bits bits (0: none) from the tool's 8-bit value, its bits repeated below themselves: 5 bits v
// give v << 3 | v >> 2, 6 bits v << 2 | v >> 4, so that all bits set give 255.
uint8_t Widened(uint8_t Tool, int32_t Bits)
{
    const uint32_t v = Tool >> (8 - Bits);
    switch (Bits) {
    case 5:
        return static_cast<uint8_t>((v << 3) | (v >> 2));
    case 6:
        return static_cast<uint8_t>((v << 2) | (v >> 4));
    default:
        return 0;
    }
}

TRGB Wide(const TRGB& c, int32_t RedBits, int32_t GreenBits, int32_t BlueBits)
{
    return TRGB{Widened(c.b, BlueBits), Widened(c.g, GreenBits), Widened(c.r, RedBits)};
}

bool SameColour(const TRGB& a, const TRGB& b)
{
    return Hex(a) == Hex(b);
}

// The stored byte offset of pixel (X, Y) of a bottom-up 24-bit file of Width x Height, from its pixel data.
int64_t StoredOffset24(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    return static_cast<int64_t>(Height - 1 - Y) * CVBitmapRowLen(Width, 24, 32) + 3 * X;
}

TRGB Expected(const ReadCase& c, const TRGB& tool, int32_t x, int32_t y, const TRead& r, int64_t presentBytes)
{
    const std::vector<TRGB>& map = r.Params.ColorMap;
    switch (c.rule) {
    case TRule::Wide555:
    case TRule::Wide555Alpha:
        return Wide(tool, 5, 5, 5);
    case TRule::Wide565:
        return Wide(tool, 5, 6, 5);
    case TRule::MasksZero:
        return Wide(tool, 0, 0, 5);
    case TRule::RowPadCoded:
        return x == c.width - 1 ? map.at(0) : tool;
    case TRule::IndexPastTable:
        return SameColour(tool, map.at(0)) || SameColour(tool, map.at(1)) ? tool : Rgb(0, 0, 0);
    case TRule::CutRows:
        return StoredOffset24(x, y, c.width, c.height) + 3 <= presentBytes ? tool : Rgb(0, 0, 0);
    case TRule::Zero:
        return Rgb(0, 0, 0);
    default:
        return tool;
    }
}

bool HasAlpha(TRule Rule)
{
    return Rule == TRule::ToolAlpha || Rule == TRule::Wide555Alpha;
}

class BmpReadTest : public testing::TestWithParam<std::tuple<ReadCase, bool>>
{
};

// Every fixture, with the file's colours expanded and with 4- and 8-bit indices kept (IsNativePixelFormat).
TEST_P(BmpReadTest, DecodesToTheToolsPixelsOrTheReadersOwnRule)
{
    const auto& [c, native] = GetParam();
    const TBytes file = ReadFixture(c.fixture);
    ASSERT_FALSE(file.empty()) << c.fixture;
    TRead r;
    r.Native = native;
    r.Run(file);
    if (c.rule == TRule::Abort) {
        EXPECT_TRUE(r.Aborting);
        EXPECT_TRUE(r.Bitmap.IsEmpty());
        EXPECT_EQ(r.Alpha, nullptr);
        return;
    }
    // A cut file keeps the rows it had and says it is incomplete.
    ASSERT_EQ(r.Aborting, c.rule == TRule::CutRows);
    // Indices are kept at 4 and 8 bits, and at 1 bit where the table holds colours.
    const bool paletted =
        r.Params.SamplesPerPixel == 1 && (r.Params.BitsPerSample == 4 || r.Params.BitsPerSample == 8 ||
                                          (r.Params.BitsPerSample == 1 && c.format != cv1g));
    ASSERT_EQ(r.Bitmap.GetPixelFormat(), native && paletted ? cv8p : c.format);
    ASSERT_EQ(r.Bitmap.GetWidth(), c.width);
    ASSERT_EQ(r.Bitmap.GetHeight(), c.height);
    EXPECT_EQ(r.Params.Width, c.width);
    EXPECT_EQ(r.Params.Height, c.height);

    int32_t channels = 3;
    const TBytes tool = c.expected != nullptr ? ToolPixels(c.expected, channels) : TBytes(c.width * c.height * 3u);
    ASSERT_EQ(tool.size(), static_cast<size_t>(c.width) * c.height * channels) << c.expected;
    const int64_t present = static_cast<int64_t>(file.size()) - PixelOffset(file);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            const uint8_t* p = &tool[(static_cast<size_t>(y) * c.width + x) * channels];
            const TRGB want = Expected(c, Rgb(p[0], p[1], p[2]), x, y, r, present);
            ASSERT_EQ(Hex(r.Bitmap.GetPixels(x, y)), Hex(want)) << "pixel " << x << ", " << y;
            if (HasAlpha(c.rule)) {
                ASSERT_NE(r.Alpha, nullptr);
                const int32_t alpha = c.rule == TRule::Wide555Alpha && p[3] != 0 ? 255 : p[3];
                ASSERT_EQ(r.Alpha->GetPixel(x, y), alpha) << "alpha " << x << ", " << y;
            }
        }
    EXPECT_EQ(r.Alpha != nullptr, HasAlpha(c.rule));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BmpReadTest, testing::Combine(testing::ValuesIn(kReadCases), testing::Bool()));

// A file of our own making, for rules no tool's file shows: an information header of HeaderSize bytes (the
// 40-byte fields, then InHeader, then zeros), the colour table, AfterTable (masks), then Data.
struct TBmpSpec
{
    int32_t Width = 1;
    int32_t Height = 1;
    uint16_t Bits = 8;
    uint32_t Compression = 0;
    int32_t PelsX = 2835;
    int32_t PelsY = 2835;
    int32_t HeaderSize = 40;
    std::vector<TRGB> Palette;
    TBytes InHeader;
    TBytes AfterTable;
    TBytes Data;
};

TBytes MakeBmp(const TBmpSpec& s)
{
    qm::RecordWriter h;
    h.WriteU32(static_cast<uint32_t>(s.HeaderSize));
    h.WriteI32(s.Width);
    h.WriteI32(s.Height);
    h.WriteU16(1);
    h.WriteU16(s.Bits);
    h.WriteU32(s.Compression);
    h.WriteU32(static_cast<uint32_t>(s.Data.size()));
    h.WriteI32(s.PelsX);
    h.WriteI32(s.PelsY);
    h.WriteU32(static_cast<uint32_t>(s.Palette.size()));
    h.WriteU32(0);
    h.WriteBytes(s.InHeader.data(), s.InHeader.size());
    TBytes header = h.Take();
    header.resize(static_cast<size_t>(s.HeaderSize), 0);
    for (const TRGB& c : s.Palette)
        header.insert(header.end(), {c.b, c.g, c.r, 0});
    header.insert(header.end(), s.AfterTable.begin(), s.AfterTable.end());
    qm::RecordWriter f;
    f.WriteU8('B');
    f.WriteU8('M');
    f.WriteU32(static_cast<uint32_t>(14 + header.size() + s.Data.size()));
    f.WriteU32(0);
    f.WriteU32(static_cast<uint32_t>(14 + header.size()));
    TBytes file = f.Take();
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), s.Data.begin(), s.Data.end());
    return file;
}

TBytes Le32(uint32_t a, uint32_t b, uint32_t c)
{
    qm::RecordWriter w;
    w.WriteU32(a);
    w.WriteU32(b);
    w.WriteU32(c);
    return w.Take();
}

struct RleCase
{
    const char* name;
    uint16_t bits;
    int32_t width;
    int32_t height;
    TBytes data;
    std::vector<std::vector<uint8_t>> rows; // indices, top row first
};

void PrintTo(const RleCase& c, std::ostream* os)
{
    *os << c.name;
}

const RleCase kRleCases[] = {
    // A run longer than the row: RLE8 keeps writing the last column (the last value wins), RLE4 drops the rest.
    {"rle8-run-past-row", 8, 3, 1, {5, 2, 0, 3, 4, 5, 6, 0, 0, 0, 0, 1}, {{2, 2, 6}}},
    {"rle4-run-past-row", 4, 3, 1, {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1}, {{1, 2, 1}}},
    // A delta three columns right continues on the same row.
    {"rle8-delta-in-row", 8, 6, 1, {1, 9, 0, 2, 3, 0, 2, 8, 0, 1}, {{9, 0, 0, 0, 8, 8}}},
    // A delta far past the row's end: RLE8 writes into the last column.
    {"rle8-delta-past-row", 8, 3, 1, {0, 2, 200, 0, 1, 7, 0, 1}, {{0, 0, 7}}},
    // A delta on by one row; one past the last row ends decoding.
    {"rle8-delta-rows", 8, 2, 2, {1, 3, 0, 2, 0, 1, 1, 4, 0, 2, 0, 5, 1, 6}, {{0, 4}, {3, 0}}},
    // Data that end inside an absolute run keep what is there.
    {"rle8-cut-absolute", 8, 4, 1, {0, 4, 1, 2}, {{1, 2, 0, 0}}},
    {"rle4-cut-absolute", 4, 4, 1, {0, 4, 0x12}, {{1, 2, 0, 0}}},
    // An odd absolute run skips its pad byte.
    {"rle8-absolute-pad", 8, 4, 1, {0, 3, 1, 2, 3, 99, 1, 4, 0, 1}, {{1, 2, 3, 4}}},
    // More end-of-line codes than rows end decoding at the last row.
    {"rle8-extra-lines", 8, 1, 1, {1, 5, 0, 0, 0, 0, 1, 6}, {{5}}},
};

class BmpRleTest : public testing::TestWithParam<RleCase>
{
};

TEST_P(BmpRleTest, DecodesPacketsAsTheReaderRulesSay)
{
    const RleCase& c = GetParam();
    TBmpSpec s;
    s.Width = c.width;
    s.Height = c.height;
    s.Bits = c.bits;
    s.Compression = c.bits == 8 ? 1 : 2;
    s.Palette = Palette16();
    s.Data = c.data;
    TRead r;
    r.Native = true;
    r.Run(MakeBmp(s));
    ASSERT_FALSE(r.Aborting);
    ASSERT_EQ(r.Bitmap.GetPixelFormat(), cv8p);
    for (int32_t y = 0; y < c.height; ++y)
        EXPECT_EQ(Indices(r.Bitmap, y), c.rows[static_cast<size_t>(y)]) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Packets, BmpRleTest, testing::ValuesIn(kRleCases));

TEST(BmpRead, RunLengthDataCutShortKeepTheirFirstRowsAndAbort)
{
    TRead cut;
    cut.Run(ReadFixture("cut-rle.bmp"));
    TRead whole;
    whole.Run(ReadFixture("im-rle8.bmp"));
    ASSERT_FALSE(whole.Aborting);
    EXPECT_TRUE(cut.Aborting);
    ASSERT_EQ(cut.Bitmap.GetHeight(), 5);
    for (int32_t x = 0; x < 7; ++x) {
        EXPECT_EQ(Hex(cut.Bitmap.GetPixels(x, 4)), Hex(whole.Bitmap.GetPixels(x, 4))) << x; // stored first
        EXPECT_EQ(Hex(cut.Bitmap.GetPixels(x, 0)), 0u) << x;
    }
}

TEST(BmpRead, SixteenBitMasksComeFromInsideHeadersThatHoldThem)
{
    // 5-6-5 masks inside the header, 5-5-5 masks behind it for the 40- and 64-byte headers, then the pixel
    // 0x7FFF, each channel widened to 0-255 (31 to 255, 15 to 123). Headers of 52 bytes and more (but the 64-byte OS/2
    // one) hold the masks and nothing behind them is a mask: read as a bare DIB (no pixel-data offset), the pixels
    // follow the header straight away.
    const struct
    {
        int32_t headerSize;
        uint32_t pixel;
    } cases[] = {
        {40, 0xFFFFFFu},                  // 5-5-5
        {64, 0xFFFFFFu}, {52, 0x7BFFFFu}, // 5-6-5: red 15 of 31, green 63 of 63, blue 31 of 31
        {56, 0x7BFFFFu}, {108, 0x7BFFFFu}, {124, 0x7BFFFFu},
    };
    for (const auto& c : cases) {
        for (const bool bare : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.headerSize << (bare ? " bare" : ""));
            TBmpSpec s;
            s.Bits = 16;
            s.Compression = 3;
            s.HeaderSize = c.headerSize;
            s.InHeader = Le32(0xF800, 0x07E0, 0x001F);
            s.AfterTable = c.headerSize == 40 || c.headerSize == 64 ? Le32(0x7C00, 0x03E0, 0x001F) : TBytes{};
            s.Data = {0xFF, 0x7F, 0, 0};
            TRead r;
            r.NoFileHeader = bare;
            r.Run(MakeBmp(s), bare ? 14 : 0);
            ASSERT_FALSE(r.Aborting);
            EXPECT_EQ(Hex(r.Bitmap.GetPixels(0, 0)), c.pixel);
            EXPECT_EQ(r.Params.BitsPerSample, 5);
            EXPECT_EQ(r.Params.SamplesPerPixel, 3);
        }
    }
}

TEST(BmpRead, OneBitFilesKeepTheColoursOfTheirTable)
{
    // One row of bits 0, 1 under each table: black and white stays 1-bit grey (a set bit white), any other pair
    // loads as its colours.
    const struct
    {
        std::vector<TRGB> palette;
        TCVPixelFormat format;
        uint32_t first; // the pixel stored as 0
        uint32_t second;
    } cases[] = {
        {{Rgb(255, 255, 255), Rgb(0, 0, 0)}, cv1g, 0xFFFFFFu, 0u},                 // white, black: inverted
        {{Rgb(0, 0, 0), Rgb(255, 255, 255)}, cv1g, 0u, 0xFFFFFFu},                 // black, white: as stored
        {{Rgb(255, 255, 0), Rgb(0, 0, 128)}, cv24RGB, 0xFFFF00u, 0x000080u},       // yellow, navy
        {{Rgb(0, 0, 128), Rgb(255, 255, 0)}, cv24RGB, 0x000080u, 0xFFFF00u},       // navy, yellow
        {{Rgb(255, 255, 255), Rgb(255, 255, 255)}, cv24RGB, 0xFFFFFFu, 0xFFFFFFu}, // white twice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.palette[0]));
        TBmpSpec s;
        s.Bits = 1;
        s.Width = 2;
        s.Palette = c.palette;
        s.Data = {0x40, 0, 0, 0};
        TRead r;
        r.Run(MakeBmp(s));
        ASSERT_FALSE(r.Aborting);
        ASSERT_EQ(r.Bitmap.GetPixelFormat(), c.format);
        EXPECT_EQ(Hex(r.Bitmap.GetPixels(0, 0)), c.first);
        EXPECT_EQ(Hex(r.Bitmap.GetPixels(1, 0)), c.second);
        EXPECT_EQ(r.Params.BitsPerSample, 1);
    }
}

TEST(BmpRead, OddMasksDecodeWithoutFault)
{
    // Masks that are not the usual adjoining runs: blue above red, a one-bit green, an 11-bit red.
    TBmpSpec s;
    s.Bits = 16;
    s.Compression = 3;
    s.Width = 2;
    s.AfterTable = Le32(0x07FF, 0x8000, 0x7800);
    s.Data = {0xFF, 0xFF, 0x00, 0x00};
    TRead r;
    r.Run(MakeBmp(s));
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(Hex(r.Bitmap.GetPixels(0, 0)), 0xFFFFFFu); // 11 bits of red keep their top 8, narrower ones widen
    EXPECT_EQ(Hex(r.Bitmap.GetPixels(1, 0)), 0u);
}

struct VersionCase
{
    const char* fixture;
    TIOBMPVersion version;
    int32_t bitsPerSample;
    int32_t samplesPerPixel;
};

const VersionCase kVersionCases[] = {
    {"pbm-os2-8bit.bmp", ioBMP_BMOS2V1, 8, 1},   {"pbm-1bit.bmp", ioBMP_BM3, 1, 1},
    {"pbm-os2v2-4bit.bmp", ioBMP_BMOS2V2, 4, 1}, {"im-24bit-v5.bmp", ioBMP_BM, 8, 3},
    {"im-565-v5.bmp", ioBMP_BM, 5, 3},           {"im-32bit-alpha.bmp", ioBMP_BM3, 8, 4},
};

TEST(BmpRead, HeaderSizeGivesTheVersionAndDepthTheSampleLayout)
{
    for (const VersionCase& c : kVersionCases) {
        TRead r;
        r.Run(ReadFixture(c.fixture));
        EXPECT_FALSE(r.Aborting) << c.fixture;
        EXPECT_EQ(r.Params.BMP_Version, c.version) << c.fixture;
        EXPECT_EQ(r.Params.BitsPerSample, c.bitsPerSample) << c.fixture;
        EXPECT_EQ(r.Params.SamplesPerPixel, c.samplesPerPixel) << c.fixture;
        EXPECT_EQ(r.Bitmap.GetWidth(), 7) << c.fixture;
    }
}

TEST(BmpRead, ResolutionFromPixelsPerMetreOrTheDefault)
{
    const struct
    {
        int32_t pels;
        int32_t dpi;
    } cases[] = {{2835, 72}, {11811, 300}, {0, gDefaultDPIX}, {-2835, gDefaultDPIX}, {3937, 100}};
    for (const auto& c : cases) {
        TBmpSpec s;
        s.Bits = 24;
        s.PelsX = c.pels;
        s.PelsY = 0;
        s.Data.resize(4);
        TRead r;
        r.Run(MakeBmp(s));
        EXPECT_EQ(r.Params.GetDpiX(), c.dpi) << c.pels;
        EXPECT_EQ(r.Params.GetDpiY(), gDefaultDPIY);
    }
}

TEST(BmpRead, PreviewFillsTheParametersAndLeavesTheBitmap)
{
    TRead r;
    r.Bitmap.Allocate(3, 2, cv8g);
    r.Bitmap.Fill(77);
    r.Preview = true;
    r.Run(ReadFixture("pbm-8bit.bmp"));
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(r.Bitmap.GetPixelFormat(), cv8g);
    EXPECT_EQ(r.Bitmap.GetWidth(), 3);
    EXPECT_EQ(r.Bitmap.GetPixels_cv8(2, 1), 77);
    EXPECT_EQ(r.Params.Width, 7);
    EXPECT_EQ(r.Params.Height, 5);
    EXPECT_EQ(r.Params.OriginalWidth, 7);
    EXPECT_EQ(r.Params.BitsPerSample, 8);
    EXPECT_EQ(r.Params.SamplesPerPixel, 1);
    EXPECT_EQ(r.Params.GetColorMapCount(), 256);
    EXPECT_EQ(r.Params.BMP_Version, ioBMP_BM3);
    EXPECT_EQ(r.Params.BMP_Compression, ioBMP_UNCOMPRESSED);
}

TEST(BmpRead, ABadSignatureChangesNothing)
{
    TRead r;
    r.Params.Width = 123;
    r.Params.ColorMap = {Rgb(1, 2, 3)};
    r.Params.BMP_Version = ioBMP_BMOS2V2;
    r.Run(ReadFixture("bad-signature.bmp"));
    EXPECT_TRUE(r.Aborting);
    EXPECT_EQ(r.Params.Width, 123);
    EXPECT_EQ(r.Params.GetColorMapCount(), 1);
    EXPECT_EQ(r.Params.BMP_Version, ioBMP_BMOS2V2);
}

TEST(BmpRead, StartsAtTheStreamPositionAndStopsAfterThePixels)
{
    TBytes file = ReadFixture("pbm-24bit.bmp");
    const size_t size = file.size();
    file.insert(file.begin(), {9, 9, 9, 9, 9});
    file.insert(file.end(), {1, 2, 3});
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    stream.Seek(5, soBeginning);
    TRead r;
    BMPReadStream(&stream, r.Bitmap, 0, r.Params, r.Progress, false, false, r.Alpha, false);
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(5 + size));
    TRead plain;
    plain.Run(ReadFixture("pbm-24bit.bmp"));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(Hex(r.Bitmap.GetPixels(x, y)), Hex(plain.Bitmap.GetPixels(x, y)));
}

TEST(BmpRead, ABareDibReadsFromItsInformationHeader)
{
    const TBytes file = ReadFixture("pbm-8bit.bmp");
    TRead dib;
    dib.NoFileHeader = true;
    dib.IgnoreAlpha = true;
    dib.Run(TBytes(file.begin() + 14, file.end()));
    TRead plain;
    plain.Run(file);
    ASSERT_FALSE(dib.Aborting);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(Hex(dib.Bitmap.GetPixels(x, y)), Hex(plain.Bitmap.GetPixels(x, y)));
}

TEST(BmpRead, IgnoringAlphaMakesNoMask)
{
    TRead r;
    r.IgnoreAlpha = true;
    r.Run(ReadFixture("im-32bit-alpha.bmp"));
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(r.Alpha, nullptr);
    EXPECT_EQ(r.Bitmap.GetPixelFormat(), cv24RGB);
}

TEST(BmpRead, NativeIndicesKeepTheFilesTableAndBlackBeyondIt)
{
    TRead r;
    r.Native = true;
    r.Run(ReadFixture("index-past-table.bmp"));
    ASSERT_EQ(r.Bitmap.GetPixelFormat(), cv8p);
    EXPECT_EQ(Hex(r.Bitmap.GetPalette(0)), Hex(r.Params.ColorMap[0]));
    EXPECT_EQ(Hex(r.Bitmap.GetPalette(1)), Hex(r.Params.ColorMap[1]));
    EXPECT_EQ(Hex(r.Bitmap.GetPalette(2)), 0u);
    EXPECT_EQ(r.Bitmap.GetPaletteColors(), 256);
    TRead four;
    four.Native = true;
    four.Run(ReadFixture("pbm-4bit.bmp"));
    EXPECT_EQ(four.Bitmap.GetPaletteColors(), 16);
}

TEST(BmpRead, ProgressBeforeEachRowAndCancellingKeepsTheRowsRead)
{
    std::vector<int32_t> seen;
    TRead r;
    r.Progress.OnProgress = [&](TObject*, int32_t per) {
        seen.push_back(per);
        if (per == 40)
            r.Aborting = true;
    };
    r.Run(ReadFixture("pbm-24bit.bmp"));
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 20, 40}));
    TRead plain;
    plain.Run(ReadFixture("pbm-24bit.bmp"));
    for (int32_t x = 0; x < 7; ++x) {
        EXPECT_EQ(Hex(r.Bitmap.GetPixels(x, 4)), Hex(plain.Bitmap.GetPixels(x, 4))); // stored first
        EXPECT_EQ(Hex(r.Bitmap.GetPixels(x, 3)), Hex(plain.Bitmap.GetPixels(x, 3)));
        EXPECT_EQ(Hex(r.Bitmap.GetPixels(x, 2)), 0u);
    }
}

TEST(BmpRead, ProgressOfManyRowsIsSentOnlyWhenThePercentageChanges)
{
    auto tall = qm::test::MakeBitmap(1, 250, [](int32_t, int32_t y) { return Rgb(y, y, y); });
    qm::test::TWrite w;
    const TBytes file = w.Run(*tall);
    std::vector<int32_t> seen;
    TRead r;
    r.Progress.OnProgress = [&](TObject*, int32_t per) { seen.push_back(per); };
    r.Run(file);
    std::vector<int32_t> expected(100);
    for (int32_t i = 0; i < 100; ++i)
        expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(seen, expected); // 250 rows, each percentage once
}

TEST(BmpRead, RunLengthProgressAtEachEndOfLine)
{
    std::vector<int32_t> seen;
    TRead r;
    r.Progress.OnProgress = [&](TObject*, int32_t per) { seen.push_back(per); };
    r.Run(ReadFixture("im-rle8-runs.bmp"));
    EXPECT_EQ(seen, (std::vector<int32_t>{40, 60, 80, 100}));
}

} // namespace
