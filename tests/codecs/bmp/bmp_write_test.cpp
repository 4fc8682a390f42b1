// The BMP writer: its run-length packets and header fields byte for byte, OS/2 headers, alpha, two-colour and
// paletted output, short writes and progress, and one round trip per output layout read back by our reader
// and by ImageMagick.
#include "codecs/bmp/bmp.h"

#include "bmp_test_support.h"
#include "support/command_output.h"
#include "support/limited_stream.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using qm::test::Hex;
using qm::test::Indices;
using qm::test::Palette16;
using qm::test::PixelData;
using qm::test::Rgb;
using qm::test::TBytes;
using qm::test::TLimitedStream;
using qm::test::TRead;
using qm::test::TWrite;
using qm::test::U16At;
using qm::test::U32At;

// A cv8p picture of one row of indices over Palette16's first colours (all 256 entries set).
std::unique_ptr<TCVBitmap> IndexRow(const std::vector<uint8_t>& indices)
{
    // One row keeps the expected bytes short: the file's pixel data is this row's packets and the
    // end codes, with no row order to think about.
    auto b = std::make_unique<TCVBitmap>(static_cast<int32_t>(indices.size()), 1, cv8p);
    const auto palette = Palette16();
    // Entries from 16 up follow a second formula, so a high index has a colour of its own: 100
    // gives (100, 100, 155) and 200 gives (200, 200, 55). A test can then tell from the colour
    // alone that an index was changed.
    for (int32_t i = 0; i < 256; ++i)
        b->SetPalette(i, i < 16 ? palette[static_cast<size_t>(i)] : Rgb(i, i, 255 - i));
    std::copy(indices.begin(), indices.end(), b->GetScanLine(0));
    return b;
}

// One row to encode and the exact bytes expected for it. The number of indices is also the
// picture's width.
struct RleWriteCase
{
    const char* name;
    int32_t bitsPerSample;
    std::vector<uint8_t> indices;
    TBytes pixelData; // the run-length data of the file, end-of-bitmap code included
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failing case would be printed as raw bytes.
void PrintTo(const RleWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// A run is a count and a value, and the count is one byte, so 300 alike become 255 + 45. A literal
// group is 0, a count, then the values padded to an even length. Counts 0, 1 and 2 after a zero
// are codes of their own (0 ends a row, 1 ends the bitmap), so a group needs at least three pixels
// and two literals go out as runs of one. At 4 bits a run alternates two nibbles, which lets 3, 4
// fit in the single packet 2, 0x34.
const RleWriteCase kRleWriteCases[] = {
    {"rle8-300-alike", 8, std::vector<uint8_t>(300, 7), {255, 7, 45, 7, 0, 0, 0, 1}},
    {"rle8-three-literals", 8, {0, 1, 2}, {0, 3, 0, 1, 2, 0, 0, 0, 0, 1}},
    {"rle8-two-literals", 8, {0, 1}, {1, 0, 1, 1, 0, 0, 0, 1}},
    {"rle8-literals-then-run", 8, {4, 5, 6, 7, 7}, {0, 3, 4, 5, 6, 0, 2, 7, 0, 0, 0, 1}},
    {"rle8-pair-then-run", 8, {4, 5, 6, 6, 6}, {1, 4, 1, 5, 3, 6, 0, 0, 0, 1}},
    {"rle8-one-literal", 8, {9}, {1, 9, 0, 0, 0, 1}},
    {"rle4-three-literals", 4, {0, 1, 2}, {0, 3, 0x01, 0x20, 0, 0, 0, 1}},
    {"rle4-run", 4, {5, 5, 5}, {3, 0x55, 0, 0, 0, 1}},
    {"rle4-two-literals", 4, {3, 4}, {2, 0x34, 0, 0, 0, 1}},
    {"rle4-one-literal", 4, {11}, {1, 0xB0, 0, 0, 0, 1}},
    {"rle4-five-literals", 4, {1, 2, 3, 4, 5}, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 1}}, // 3 bytes: padded
};

class BmpRleWriteTest : public testing::TestWithParam<RleWriteCase>
{
};

TEST_P(BmpRleWriteTest, EncodesRowsIntoThesePackets)
{
    const RleWriteCase& c = GetParam();
    auto picture = IndexRow(c.indices);
    TWrite w;
    w.Params.BitsPerSample = c.bitsPerSample;
    w.Params.SamplesPerPixel = 1;
    w.Params.BMP_Compression = ioBMP_RLE;
    const TBytes file = w.Run(*picture);
    // The writer reports failure through the abort flag and not by its result, so the flag is
    // checked before any field of the file is read.
    ASSERT_FALSE(w.Aborting);
    // Compression field: 1 is 8-bit run-length coding, 2 is the 4-bit kind.
    EXPECT_EQ(U32At(file, 30), c.bitsPerSample == 8 ? 1u : 2u);
    EXPECT_EQ(PixelData(file), c.pixelData);
    EXPECT_EQ(U32At(file, 34), c.pixelData.size()); // pixel-data size
    // And it reads back to the same indices.
    TRead r;
    // Indices takes one byte per pixel from the scan line, so the reader has to keep the palette
    // indices; a read without Native turns paletted files into cv24RGB.
    r.Native = true;
    r.Run(file);
    EXPECT_EQ(Indices(r.Bitmap, 0), c.indices);
}

// No name generator is given, so GoogleTest numbers these cases; the readable name comes from
// PrintTo.
INSTANTIATE_TEST_SUITE_P(Rows, BmpRleWriteTest, testing::ValuesIn(kRleWriteCases));

TEST(BmpWrite, LongLiteralStretchesSplitIntoGroupsOf255)
{
    // The values cycle 0, 1, 2, so no two neighbours are alike and the row offers no run at all.
    std::vector<uint8_t> indices(600);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i % 3);
    auto picture = IndexRow(indices);
    TWrite w;
    w.Params.SamplesPerPixel = 1;
    w.Params.BMP_Compression = ioBMP_RLE;
    const TBytes file = w.Run(*picture);
    const TBytes data = PixelData(file);
    // 255 + 1 (a literal of one) + 255 + 1 + 88.
    ASSERT_GE(data.size(), 300u);
    // A zero followed by a count of 3 or more opens a literal group; 255 is the largest count one
    // byte holds.
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 255);
    // The first group takes 2 bytes of head, 255 values and 1 pad byte, so the next packet starts
    // at 258. A count of 1 there is a run of one, as a literal group cannot be that short.
    EXPECT_EQ(data[2 + 255 + 1], 1); // after the pad byte: a literal of one pixel
    TRead r;
    r.Native = true;
    r.Run(file);
    // The bytes above pin down only the first split; reading all 600 indices back covers the later
    // ones.
    EXPECT_EQ(Indices(r.Bitmap, 0), indices);
}

// The header fields of each output depth, as the file's first bytes hold them.
TEST(BmpWrite, HeaderFieldsPerDepth)
{
    // For the paletted depths the expected colour count is the full table of the depth (2, 16,
    // 256), although the picture has only 15 colours. At 24 bits the table is absent and the
    // important count is 2 to the power 24.
    const struct
    {
        int32_t bitsPerSample;
        int32_t samplesPerPixel;
        bool alpha;
        uint16_t depth;
        uint32_t used;
        uint32_t important;
    } cases[] = {{1, 1, false, 1, 2, 2},
                 {4, 1, false, 4, 16, 16},
                 {8, 1, false, 8, 256, 256},
                 {8, 3, false, 24, 0, 16777216},
                 {8, 3, true, 32, 0, 1}};
    for (const auto& c : cases) {
        auto picture = qm::test::MakeBitmap(5, 3, [](int32_t x, int32_t y) { return Rgb(x * 50, y * 80, 7); });
        // Only this case touches the alpha channel, while every case asks for alpha in Run. The
        // 24-bit case thus shows that asking alone does not make a 32-bit file.
        if (c.alpha)
            picture->GetAlphaChannel()->Fill(128);
        TWrite w;
        w.Params.BitsPerSample = c.bitsPerSample;
        w.Params.SamplesPerPixel = c.samplesPerPixel;
        // The two resolutions differ so that swapped axes would show. The file holds pixels per
        // metre: 72 / 0.0254 = 2834.6, rounded to 2835.
        w.Params.SetDpiX(72);
        w.Params.SetDpiY(300);
        const TBytes file = w.Run(*picture, true);
        ASSERT_FALSE(w.Aborting);
        // Four bytes per entry and 2 to the power depth entries: 8 bytes at 1 bit, 64 at 4 bits,
        // 1024 at 8 bits.
        const uint32_t table = c.depth <= 8 ? 4u << c.depth : 0;
        // The letters "BM" read as a little-endian 16-bit value.
        EXPECT_EQ(U16At(file, 0), 0x4D42);
        EXPECT_EQ(U32At(file, 2), file.size());
        // 54 is the 14-byte file header and the 40-byte info header; the palette lies between them
        // and the pixels.
        EXPECT_EQ(U32At(file, 10), 54 + table);
        EXPECT_EQ(U32At(file, 14), 40u);
        EXPECT_EQ(U32At(file, 18), 5u);
        // A positive height means that the rows are stored bottom row first.
        EXPECT_EQ(U32At(file, 22), 3u);
        EXPECT_EQ(U16At(file, 26), 1);
        EXPECT_EQ(U16At(file, 28), c.depth);
        EXPECT_EQ(U32At(file, 30), 0u);
        // The size counts the row padding: at 24 bits a row of 5 pixels is 15 bytes padded to 16,
        // so 48 for the three rows.
        EXPECT_EQ(U32At(file, 34), file.size() - 54 - table);
        EXPECT_EQ(U32At(file, 38), 2835u);  // 72 DPI
        EXPECT_EQ(U32At(file, 42), 11811u); // 300 DPI
        EXPECT_EQ(U32At(file, 46), c.used);
        EXPECT_EQ(U32At(file, 50), c.important);
        // The writer also hands the colour count back through Params; it is 0 when the file has no
        // palette.
        EXPECT_EQ(w.Params.GetColorMapCount(), static_cast<int32_t>(c.used));
    }
}

TEST(BmpWrite, Os2HeaderWritesNoRunLengthAndThreeByteEntries)
{
    auto picture = IndexRow({1, 1, 1, 2, 3});
    TWrite w;
    w.Params.SamplesPerPixel = 1;
    w.Params.BMP_Version = ioBMP_BMOS2V1;
    // Run-length coding is asked for on purpose: the 12-byte header has no compression field, so
    // the writer has to fall back to plain rows.
    w.Params.BMP_Compression = ioBMP_RLE;
    const TBytes file = w.Run(*picture);
    ASSERT_FALSE(w.Aborting);
    EXPECT_EQ(U32At(file, 14), 12u);
    // Width and height are 16-bit fields in this header, which moves the bit count to offset 24.
    EXPECT_EQ(U16At(file, 18), 5);
    EXPECT_EQ(U16At(file, 24), 8);
    EXPECT_EQ(U32At(file, 10), 14u + 12 + 3 * 256);
    EXPECT_EQ(PixelData(file), (TBytes{1, 1, 1, 2, 3, 0, 0, 0})); // one padded row, no end code
    const TRGB c = Palette16()[2];
    // The palette starts at 14 + 12 = 26 and entry 2 lies 2 * 3 = 6 bytes in, stored blue, green,
    // red with no fourth byte.
    EXPECT_EQ((TBytes{file[26 + 6], file[26 + 7], file[26 + 8]}), (TBytes{c.b, c.g, c.r}));
}

TEST(BmpWrite, Os2HeaderRefusesSizesPast16Bits)
{
    // 70000 is more than the 65535 a 16-bit width can hold.
    TCVBitmap wide(70000, 1, cv1g);
    TWrite w;
    w.Params.BitsPerSample = 1;
    w.Params.BMP_Version = ioBMP_BMOS2V1;
    // The refusal comes before the first write: the stream stays empty and no partial header is
    // left behind.
    EXPECT_TRUE(w.Run(wide).empty());
    EXPECT_TRUE(w.Aborting);
}

TEST(BmpWrite, Os2V2HeaderIs64BytesWithZerosAfterTheFirst40)
{
    auto picture = qm::test::MakeBitmap(2, 2, [](int32_t x, int32_t y) { return Rgb(x, y, 3); });
    TWrite w;
    w.Params.BMP_Version = ioBMP_BMOS2V2;
    const TBytes file = w.Run(*picture);
    EXPECT_EQ(U32At(file, 14), 64u);
    // 14 + 64 = 78, with no palette in between since the parameters are left at their defaults and
    // the output has no colour table.
    EXPECT_EQ(U32At(file, 10), 78u);
    EXPECT_TRUE(std::all_of(file.begin() + 54, file.begin() + 78, [](uint8_t b) { return b == 0; }));
    TRead r;
    r.Run(file);
    EXPECT_EQ(r.Params.BMP_Version, ioBMP_BMOS2V2);
    EXPECT_EQ(Hex(r.Bitmap.GetPixels(1, 0)), Hex(Rgb(1, 0, 3)));
}

TEST(BmpWrite, WithoutWriteAlphaEveryAlphaByteIs255)
{
    auto picture = qm::test::MakeBitmap(3, 2, [](int32_t x, int32_t y) { return Rgb(x, y, 9); });
    picture->GetAlphaChannel()->Fill(10);
    TWrite w;
    const TBytes data = PixelData(w.Run(*picture, false));
    // Two rows of three 4-byte pixels make 24 bytes, but so would 24-bit rows of 9 bytes padded to
    // 12. The loop settles it: at 24 bits, byte 3 would be the second pixel's blue, 9.
    ASSERT_EQ(data.size(), 24u);
    for (size_t i = 3; i < data.size(); i += 4)
        EXPECT_EQ(data[i], 255) << i;
}

TEST(BmpWrite, TwoColoursAtOneBitKeepThemDarkerFirst)
{
    const TRGB navy = Rgb(0, 0, 128);
    const TRGB yellow = Rgb(255, 255, 0);
    // Yellow is at the start of each row, yet it is expected in entry 1: the palette order goes by
    // brightness and not by which colour is met first.
    auto picture = qm::test::MakeBitmap(9, 2, [&](int32_t x, int32_t) { return x % 3 == 0 ? yellow : navy; });
    TWrite w;
    w.Params.BitsPerSample = 1;
    const TBytes file = w.Run(*picture);
    ASSERT_EQ(w.Params.GetColorMapCount(), 2);
    EXPECT_EQ(Hex(w.Params.ColorMap[0]), Hex(navy));
    EXPECT_EQ(Hex(w.Params.ColorMap[1]), Hex(yellow));
    // Each entry is blue, green, red and a zero byte, so navy is 128, 0, 0, 0 and yellow 0, 255,
    // 255, 0.
    EXPECT_EQ((TBytes(file.begin() + 54, file.begin() + 62)), (TBytes{128, 0, 0, 0, 0, 255, 255, 0}));
    EXPECT_EQ(PixelData(file)[0], 0x92); // yellow at 0, 3, 6: bits 1001 0010
}

TEST(BmpWrite, ThreeColoursAtOneBitBecomeBlackAndWhite)
{
    // Columns 0 to 5 give six shades of red from 0 to 250, more than a two-entry palette can keep.
    auto picture = qm::test::MakeBitmap(6, 2, [](int32_t x, int32_t) { return Rgb(x * 50, 0, 0); });
    TWrite w;
    w.Params.BitsPerSample = 1;
    // The file itself is not looked at; the palette that was chosen comes back in Params.
    w.Run(*picture);
    ASSERT_EQ(w.Params.GetColorMapCount(), 2);
    EXPECT_EQ(Hex(w.Params.ColorMap[0]), 0u);
    EXPECT_EQ(Hex(w.Params.ColorMap[1]), 0xFFFFFFu);
}

TEST(BmpWrite, PalettedIndicesAbove15AtFourBitsAreQuantisedNotCut)
{
    // Indices 0, 100 and 200 cannot be stored in nibbles: the picture's colours are quantised instead.
    auto picture = IndexRow({0, 100, 200, 100, 0});
    // Keeping only the low nibble would turn 100 into 4 and 200 into 8, which are other colours in
    // this palette. Three colours fit easily into 16 entries, so the comparison below can ask for
    // exact equality.
    TWrite w;
    w.Params.BitsPerSample = 4;
    const TBytes file = w.Run(*picture);
    ASSERT_FALSE(w.Aborting);
    TRead r;
    r.Run(file);
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(Hex(r.Bitmap.GetPixels(x, 0)), Hex(picture->GetPixels(x, 0))) << x;
}

TEST(BmpWrite, AShortWriteStopsAndLeavesTheSizesZero)
{
    // Cut inside the header, the palette and the rows.
    for (const int64_t limit : {int64_t{20}, int64_t{60}, int64_t{1000}, int64_t{1100}}) {
        // The header ends at 54 and the 256-entry palette at 1078, so limits 60 and 1000 fall in
        // the palette and 1100 falls 22 bytes into the first 64-byte row.
        TCVBitmap picture(64, 4, cv8p);
        for (int32_t y = 0; y < 4; ++y)
            std::memset(picture.GetScanLine(y), 3, 64);
        TIOParamsVals params(nullptr);
        params.SamplesPerPixel = 1;
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        // Progress is reported once before each row, so the number of calls tells how many rows
        // were started.
        int32_t rows = 0;
        progress.OnProgress = [&](TObject*, int32_t) { ++rows; };
        TLimitedStream stream(limit);
        BMPWriteStream(&stream, picture, params, progress, false);
        EXPECT_TRUE(aborting) << limit;
        const TBytes file(stream.GetMemory(), stream.GetMemory() + stream.GetSize());
        EXPECT_LE(file.size(), static_cast<size_t>(limit));
        // The bit count ends at byte 30, so the file cut at 20 bytes is too short for these reads.
        if (file.size() >= 30) {
            // A finished file has values in these fields, so zeros here show that the writer fills
            // them in only after the rows. A file cut short can then not pass for a complete one.
            EXPECT_EQ(U32At(file, 2), 0u) << limit;  // file size
            EXPECT_EQ(U32At(file, 10), 0u) << limit; // pixel offset
            EXPECT_EQ(U16At(file, 28), 0) << limit;  // bit count
        }
        // The count is 1 even when the header or the palette was cut: the first row's progress
        // call is still made, and the loop ends there.
        EXPECT_EQ(rows, 1) << limit; // no row after the failing write
    }
}

TEST(BmpWrite, ProgressBeforeEachRowFromTheBottom)
{
    auto picture = qm::test::MakeBitmap(3, 5, [](int32_t x, int32_t y) { return Rgb(x, y, 0); });
    std::vector<int32_t> seen;
    TWrite w;
    w.Progress.OnProgress = [&](TObject*, int32_t per) { seen.push_back(per); };
    w.Run(*picture);
    // The value is the share of rows done before the current one, row * 100 / 5, so the last call
    // says 80 and 100 is not sent.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 20, 40, 60, 80}));
}

TEST(BmpWrite, AnEmptyPictureIsRefused)
{
    TCVBitmap empty;
    TWrite w;
    EXPECT_TRUE(w.Run(empty).empty());
    EXPECT_TRUE(w.Aborting);
}

// One picture per writable layout, written to memory and read back by our reader and by ImageMagick.
enum class TPicture
{
    ManyColours, // cv24RGB, hundreds of colours
    FewColours,  // cv24RGB, 12 colours
    Colours256,  // cv24RGB, up to 256 colours
    TwoColours,  // cv24RGB, navy and yellow
    Indices16,   // cv8p, indices below 16
    Indices256,  // cv8p, every index
    Mono,        // cv1g
    Grey,        // cv8g
    Deep,        // cv48RGB
};

// One output layout with a picture that it can hold without loss, since the tests compare pixels
// exactly. A new case needs a picture with no more colours than its depth has palette entries.
struct RoundTripCase
{
    const char* name;
    TPicture picture;
    int32_t bitsPerSample;
    int32_t samplesPerPixel;
    TIOBMPVersion version;
    TIOBMPCompression compression;
    // Drives both sides: the source gets a varying alpha channel and the writer is asked to store
    // it.
    bool alpha;
    // Used to work out which pixel format the reader should return.
    uint16_t depth;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

const RoundTripCase kRoundTrips[] = {
    {"rgb24", TPicture::ManyColours, 8, 3, ioBMP_BM3, ioBMP_UNCOMPRESSED, false, 24},
    {"rgb24-os2", TPicture::ManyColours, 8, 3, ioBMP_BMOS2V1, ioBMP_UNCOMPRESSED, false, 24},
    {"rgb24-os2v2", TPicture::ManyColours, 8, 3, ioBMP_BMOS2V2, ioBMP_UNCOMPRESSED, false, 24},
    {"rgb24-from-mono", TPicture::Mono, 8, 3, ioBMP_BM3, ioBMP_UNCOMPRESSED, false, 24},
    {"rgb24-from-48", TPicture::Deep, 8, 3, ioBMP_BM, ioBMP_UNCOMPRESSED, false, 24},
    {"rgba32", TPicture::ManyColours, 8, 3, ioBMP_BM3, ioBMP_UNCOMPRESSED, true, 32},
    {"mono", TPicture::Mono, 1, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, false, 1},
    {"mono-os2", TPicture::Mono, 1, 1, ioBMP_BMOS2V1, ioBMP_UNCOMPRESSED, false, 1},
    {"two-colours", TPicture::TwoColours, 1, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, false, 1},
    {"pal4", TPicture::Indices16, 4, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, false, 4},
    {"pal4-rle", TPicture::Indices16, 4, 1, ioBMP_BM3, ioBMP_RLE, false, 4},
    {"pal4-from-colours", TPicture::FewColours, 4, 3, ioBMP_BM3, ioBMP_UNCOMPRESSED, false, 4},
    {"pal8", TPicture::Indices256, 8, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, false, 8},
    {"pal8-rle", TPicture::Indices256, 8, 1, ioBMP_BM3, ioBMP_RLE, false, 8},
    {"pal8-os2", TPicture::Indices256, 8, 1, ioBMP_BMOS2V1, ioBMP_RLE, false, 8},
    {"pal8-from-colours-rle", TPicture::Colours256, 8, 1, ioBMP_BM3, ioBMP_RLE, false, 8},
    {"pal8-grey", TPicture::Grey, 8, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, false, 8},
};

// 37 is odd on purpose of coverage: rows need padding at each depth below 32 bits, for example 5
// bytes to 8 at 1 bit, 19 to 20 at 4 bits, 37 to 40 at 8 bits and 111 to 112 at 24 bits.
constexpr int32_t kTripWidth = 37;
constexpr int32_t kTripHeight = 23;

std::unique_ptr<TCVBitmap> MakePicture(TPicture kind)
{
    const int32_t w = kTripWidth;
    const int32_t h = kTripHeight;
    switch (kind) {
    case TPicture::ManyColours:
        return qm::test::MakeBitmap(w, h, [](int32_t x, int32_t y) { return Rgb(x * 7, y * 11, (x * y) & 255); });
    case TPicture::FewColours:
        return qm::test::MakeBitmap(w, h, [](int32_t x, int32_t y) { return Rgb((x % 4) * 80, (y % 3) * 90, 40); });
    case TPicture::Colours256:
        // Both 37 and 23 are larger than 16, so all 16 * 16 combinations occur and the palette is
        // filled to its last entry.
        return qm::test::MakeBitmap(w, h, [](int32_t x, int32_t y) { return Rgb((x % 16) * 16, (y % 16) * 16, 99); });
    case TPicture::TwoColours:
        return qm::test::MakeBitmap(
            w, h, [](int32_t x, int32_t y) { return (x + y) % 5 == 0 ? Rgb(255, 255, 0) : Rgb(0, 0, 128); });
    case TPicture::Indices16:
    case TPicture::Indices256: {
        auto b = std::make_unique<TCVBitmap>(w, h, cv8p);
        // Red equals the index, so no two entries are alike and a wrong index always shows as a
        // wrong colour.
        for (int32_t i = 0; i < 256; ++i)
            b->SetPalette(i, Rgb(i, (i * 37) & 255, 255 - i));
        const int32_t colours = kind == TPicture::Indices16 ? 16 : 256;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                // Runs along each row, so run-length coding has runs and literals to write.
                b->GetScanLine(y)[x] = static_cast<uint8_t>(((x / 3) * 7 + y * 11) % colours);
        return b;
    }
    case TPicture::Mono: {
        auto b = std::make_unique<TCVBitmap>(w, h, cv1g);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                b->SetPixels_cv1g(x, y, (x * x + y) % 3 == 0);
        return b;
    }
    case TPicture::Grey: {
        auto b = std::make_unique<TCVBitmap>(w, h, cv8g);
        // The largest value is 36 * 6 + 22 = 238, so the cast to a byte loses nothing.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                b->SetPixels_cv8(x, y, static_cast<uint8_t>(x * 6 + y));
        return b;
    }
    case TPicture::Deep: {
        // The factors spread the samples over the 16-bit range without wrapping: at most 36 * 1700
        // = 61200, 22 * 2800 = 61600 and 36 * 22 * 40 = 31680.
        auto b = std::make_unique<TCVBitmap>(w, h, cv48RGB);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                b->SetPixels_cv48RGB(x, y,
                                     TRGB48{static_cast<uint16_t>(x * 1700), static_cast<uint16_t>(y * 2800),
                                            static_cast<uint16_t>(x * y * 40)});
        return b;
    }
    }
    // Reached only for a value outside the enumeration, as each enumerator returns above.
    return nullptr;
}

// The file's picture: the source's colours, and alpha when written.
void AddAlpha(TCVBitmap& picture)
{
    TCVBitmap* alpha = picture.GetAlphaChannel();
    // The values differ along both axes and wrap past 255, so swapped or flipped rows in the alpha
    // plane would be noticed.
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        for (int32_t x = 0; x < picture.GetWidth(); ++x)
            alpha->SetPixels_cv8(x, y, static_cast<uint8_t>((x * 9 + y * 5) & 255));
    alpha->SetFull(false);
}

// The output of a shell command; the test fails when the command does not run or fails.
TBytes CommandOutput(const std::string& command)
{
    return qm::test::CommandOutput(command, "ImageMagick and netpbm are installed by scripts/install-deps.sh");
}

// Writes the case's picture once before each test; the tests then decode FFile by different routes
// and compare with FPicture, which stays as the reference.
class BmpRoundTripTest : public testing::TestWithParam<RoundTripCase>
{
protected:
    void SetUp() override
    {
        const RoundTripCase& c = GetParam();
        FPicture = MakePicture(c.picture);
        if (c.alpha)
            AddAlpha(*FPicture);
        FWrite.Params.BitsPerSample = c.bitsPerSample;
        FWrite.Params.SamplesPerPixel = c.samplesPerPixel;
        FWrite.Params.BMP_Version = c.version;
        FWrite.Params.BMP_Compression = c.compression;
        FFile = FWrite.Run(*FPicture, c.alpha);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test decodes a file
        // whose writing was aborted.
        ASSERT_FALSE(FWrite.Aborting);
    }

    std::unique_ptr<TCVBitmap> FPicture;
    TWrite FWrite;
    TBytes FFile;
};

TEST_P(BmpRoundTripTest, OurReaderGivesThePictureBack)
{
    const RoundTripCase& c = GetParam();
    // Native stays false, so paletted files come back as colours and one comparison serves all
    // layouts.
    TRead r;
    r.Run(FFile);
    ASSERT_FALSE(r.Aborting);
    // A two-colour picture stored at 1 bit reads back in its colours, black and white as 1-bit grey.
    EXPECT_EQ(r.Bitmap.GetPixelFormat(), c.depth == 1 && c.picture != TPicture::TwoColours ? cv1g : cv24RGB);
    // The loops below run over the expected size, so a picture of another size has to stop the
    // test here.
    ASSERT_EQ(r.Bitmap.GetWidth(), kTripWidth);
    ASSERT_EQ(r.Bitmap.GetHeight(), kTripHeight);
    for (int32_t y = 0; y < kTripHeight; ++y)
        for (int32_t x = 0; x < kTripWidth; ++x) {
            const TRGB want = FPicture->GetPixels(x, y);
            ASSERT_EQ(Hex(r.Bitmap.GetPixels(x, y)), Hex(want)) << x << ", " << y;
            if (c.alpha) {
                ASSERT_EQ(r.Alpha->GetPixel(x, y), FPicture->GetAlpha(x, y)) << x << ", " << y;
            }
        }
    EXPECT_EQ(r.Params.BMP_Version, c.version == ioBMP_BM ? ioBMP_BM3 : c.version); // BM is written as 40 bytes
    // The 12-byte header cannot record a compression, so the case that asks for run-length coding
    // there reads back as uncompressed.
    EXPECT_EQ(r.Params.BMP_Compression, c.version == ioBMP_BMOS2V1 ? ioBMP_UNCOMPRESSED : c.compression);
}

// The file as a tool decodes it, Channels bytes per pixel, top row first.
struct TToolRead
{
    const char* tool;
    std::string (*command)(const std::string& path, bool alpha);
    TBytes (*samples)(const TBytes& output);
};

std::string ImageMagickCommand(const std::string& path, bool alpha)
{
    // The rgb and rgba formats are headerless, 8 bits per sample here, so the output can be
    // compared as it stands.
    return "convert '" + path + "' -depth 8 " + (alpha ? "rgba" : "rgb") + ":- 2>/dev/null";
}

std::string NetpbmCommand(const std::string& path, bool)
{
    // bmptopnm picks a bitmap, grey or colour format to suit the file; ppmtoppm turns each into
    // the P6 form that P6Samples accepts.
    return "bmptopnm '" + path + "' 2>/dev/null | ppmtoppm 2>/dev/null";
}

TBytes Raw(const TBytes& output)
{
    return output;
}

TEST_P(BmpRoundTripTest, ImageMagickAndNetpbmReadTheSamePixels)
{
    const RoundTripCase& c = GetParam();
    qm::test::TScratchFolder folder;
    const std::string path = folder.Prefix() + std::string(c.name) + ".bmp";
    qm::test::WriteFileBytes(path, FFile);
    const TToolRead tools[] = {{"ImageMagick", ImageMagickCommand, Raw},
                               {"netpbm", NetpbmCommand, qm::test::P6Samples}};
    for (const TToolRead& tool : tools) {
        // netpbm refuses the 64-byte OS/2 2.x header and leaves alpha out of its PPM.
        if (std::string(tool.tool) == "netpbm" && c.version == ioBMP_BMOS2V2)
            continue;
        // Without alpha the pixel step drops to 3 bytes, so this choice has to match both the
        // command and the index arithmetic below.
        const bool alpha = c.alpha && std::string(tool.tool) == "ImageMagick";
        const int32_t channels = alpha ? 4 : 3;
        const TBytes pixels = tool.samples(CommandOutput(tool.command(path, alpha)));
        // 37 * 23 pixels make 2553 bytes at three channels and 3404 at four. P6Samples returns
        // nothing for a header it does not accept, so that also ends here, before p points into
        // the data.
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kTripWidth) * kTripHeight * channels) << tool.tool;
        for (int32_t y = 0; y < kTripHeight; ++y)
            for (int32_t x = 0; x < kTripWidth; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * kTripWidth + x) * channels];
                ASSERT_EQ(Hex(Rgb(p[0], p[1], p[2])), Hex(FPicture->GetPixels(x, y)))
                    << tool.tool << " " << x << ", " << y;
                if (alpha) {
                    ASSERT_EQ(p[3], FPicture->GetAlpha(x, y)) << x << ", " << y;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpRoundTripTest, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, so "rgb24-os2" becomes "rgb24_os2". The results
                             // have to stay unique.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
