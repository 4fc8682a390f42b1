// Packed DIBs: the bytes the export writes, round trips, every layout the import converts, refused headers,
// and gamma.
#include "core/bitmap/dib_exchange.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/print_log.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/video_frames.h"
#include "core/bitmap_test_util.h"
#include "platform/base/records.h"
#include "platform/gfx/bitmap.h"

namespace {

using qm::test::TPlace;

std::vector<uint8_t> BytesOf(const qm::TDIBBlock& block)
{
    return {block.Data(), block.Data() + block.Size()};
}

// A packed DIB built by the test: header, then the table or masks, then the rows, exactly as given.
std::vector<uint8_t> MakeDIB(const qm::TDIBInfoHeader& h, const std::vector<uint8_t>& tableAndRows)
{
    std::vector<uint8_t> dib(qm::kDIBInfoHeaderSize);
    qm::WriteDIBInfoHeader(h, dib.data());
    dib.insert(dib.end(), tableAndRows.begin(), tableAndRows.end());
    return dib;
}

qm::TDIBInfoHeader Header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = qm::BI_RGB,
                          uint32_t clrUsed = 0)
{
    qm::TDIBInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biClrUsed = clrUsed;
    return h;
}

std::vector<uint8_t> LE32(std::initializer_list<uint32_t> values)
{
    qm::RecordWriter w;
    for (uint32_t v : values)
        w.WriteU32(v);
    return w.Take();
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string Where(TCVBitmap& b, int32_t x, int32_t y)
{
    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " of " + std::to_string(b.GetWidth()) + "x" +
           std::to_string(b.GetHeight());
}

void ExpectPixel(TCVBitmap& b, int32_t x, int32_t y, TRGB expected)
{
    const TRGB c = b.GetPixels_cv24RGB(x, y);
    EXPECT_EQ(c.r, expected.r) << Where(b, x, y);
    EXPECT_EQ(c.g, expected.g) << Where(b, x, y);
    EXPECT_EQ(c.b, expected.b) << Where(b, x, y);
}

TRGB Colour(int32_t x, int32_t y)
{
    return TRGB{static_cast<uint8_t>(x * 17 + y), static_cast<uint8_t>(y * 29 + 3), static_cast<uint8_t>(x * y + 7)};
}

bool Bit(int32_t x, int32_t y)
{
    return (x * 3 + y * 5) % 7 < 3;
}

// Fills the whole rows (alignment bytes too) with ones first, so bytes that carry no pixel show if copied.
void FillPicture(TCVBitmap& b)
{
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        std::memset(b.GetScanLine(y), 0xFF, static_cast<size_t>(b.GetRowLen()));
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            switch (b.GetPixelFormat()) {
            case cv1g:
                b.SetPixels_cv1g(x, y, Bit(x, y));
                break;
            case cv8p:
            case cv8g:
                b.SetPixels_cv8(x, y, static_cast<uint8_t>(x * 40 + y * 3));
                break;
            default:
                b.SetPixels_cv24RGB(x, y, Colour(x, y));
                break;
            }
}

// ------------------------------------------------------------------------------------------------ export

TEST(DIBExport, OneBitPictureWritesHeaderTableAndBottomRowFirst)
{
    TCVBitmap b(10, 3, cv1g);
    for (int32_t y = 0; y < 3; ++y)
        std::memset(b.GetScanLine(y), 0xFF, static_cast<size_t>(b.GetRowLen())); // padding bits set
    const bool rows[3][10] = {{1, 0, 1, 0, 1, 0, 1, 0, 1, 1}, {0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 10; ++x)
            b.SetPixels_cv1g(x, y, rows[y][x]);
    const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(b, 0, 0, 0, 0, 72, 96);
    const std::vector<uint8_t> expected{
        40,   0,    0, 0, 10,   0,    0,    0,    3, 0, 0, 0, 1, 0, 1, 0, // size, width, height, planes, bit count
        0,    0,    0, 0, 0,    0,    0,    0,                            // compression, image size
        0x12, 0x0B, 0, 0, 0xC3, 0x0E, 0,    0,                            // 2834 and 3779 pixels per metre
        0,    0,    0, 0, 0,    0,    0,    0,                            // colours used and important
        0,    0,    0, 0, 0xFF, 0xFF, 0xFF, 0xFF,                         // black, then white
        0xFF, 0xC0, 0, 0,                                                 // bottom row, tail bits zero
        0x00, 0x00, 0, 0, 0xAA, 0xC0, 0,    0,                            // top row
        0,    0,    0, 0,                                                 // the four spare bytes
    };
    EXPECT_EQ(BytesOf(dib), expected);
}

TEST(DIBExport, RowsAndTablesOfEachFormatWithZeroTails)
{
    struct Row
    {
        TCVPixelFormat format;
        int32_t bits;
        size_t table;
    };
    const Row rows[] = {{cv1g, 1, 8}, {cv8g, 8, 1024}, {cv8p, 8, 1024}, {cv24RGB, 24, 0}};
    for (const Row& row : rows) {
        TCVBitmap b(9, 4, row.format);
        if (row.format == cv8p)
            for (int32_t i = 0; i < 256; ++i)
                b.SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7});
        FillPicture(b);
        // Columns 2..6, rows 1..2.
        const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(b, 2, 1, 7, 3, 0, 0);
        const int64_t rowLen = ((5 * row.bits + 31) / 32) * 4;
        ASSERT_EQ(dib.Size(), 40 + row.table + rowLen * 2 + 4) << int(row.format);
        const auto h = qm::ReadDIBInfoHeader(dib.Bytes());
        ASSERT_TRUE(h);
        EXPECT_EQ(h->biWidth, 5);
        EXPECT_EQ(h->biHeight, 2);
        EXPECT_EQ(h->biBitCount, row.bits);
        const uint8_t* table = dib.Data() + 40;
        if (row.format == cv8g) {
            EXPECT_EQ(std::vector<uint8_t>(table + 4 * 200, table + 4 * 201), (std::vector<uint8_t>{200, 200, 200, 0}));
        }
        if (row.format == cv8p) {
            EXPECT_EQ(std::vector<uint8_t>(table + 4 * 10, table + 4 * 11), (std::vector<uint8_t>{10, 245, 7, 0}));
        }
        for (int32_t i = 0; i < 2; ++i) {
            const uint8_t* dibRow = dib.Data() + 40 + row.table + i * rowLen;
            const int32_t y = 2 - i; // bottom row first
            for (int32_t x = 0; x < 5; ++x) {
                if (row.format == cv1g)
                    EXPECT_EQ((dibRow[x / 8] >> (7 - x % 8)) & 1, Bit(x + 2, y) ? 1 : 0) << x;
                else if (row.bits == 8)
                    EXPECT_EQ(dibRow[x], b.GetPixels_cv8(x + 2, y)) << x;
                else
                    EXPECT_EQ(std::memcmp(dibRow + 3 * x, b.GetScanLine(y) + 3 * (x + 2), 3), 0) << x;
            }
            const int64_t usedBits = 5 * row.bits;
            for (int64_t bit = usedBits; bit < 8 * rowLen; ++bit)
                ASSERT_EQ((dibRow[bit / 8] >> (7 - bit % 8)) & 1, 0)
                    << "tail bit " << bit << " of format " << int(row.format);
        }
        EXPECT_EQ(std::vector<uint8_t>(dib.Data() + dib.Size() - 4, dib.Data() + dib.Size()),
                  std::vector<uint8_t>(4, 0));
    }
}

TEST(DIBExport, RectangleIsClampedToThePicture)
{
    struct Row
    {
        const char* what;
        int32_t x1, y1, x2, y2;
        int32_t width, height;
    };
    const Row rows[] = {
        {"zeros mean the whole picture", 0, 0, 0, 0, 6, 4},
        {"far edges past the picture", 2, 1, 50, 90, 4, 3},
        {"negative start", -3, -8, 3, 2, 3, 2},
        {"start past the end", 9, 7, 5, 3, 0, 0},
    };
    for (const Row& row : rows) {
        TCVBitmap b(6, 4, cv24RGB);
        FillPicture(b);
        const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(b, row.x1, row.y1, row.x2, row.y2, 0, 0);
        const auto h = qm::ReadDIBInfoHeader(dib.Bytes());
        ASSERT_TRUE(h) << row.what;
        EXPECT_EQ(h->biWidth, row.width) << row.what;
        EXPECT_EQ(h->biHeight, row.height) << row.what;
        EXPECT_EQ(dib.Size(), 44 + static_cast<size_t>(((row.width * 24 + 31) / 32) * 4 * row.height)) << row.what;
    }
}

TEST(DIBExport, OtherFormatsGoOutThroughATwentyFourBitCopyAndSayItInThePrintLog)
{
    qm::test::TScratchFolder folder;
    cvgPrintLogFileName = (folder.Path() / "print.log").string();
    TCVBitmap b(2, 2, cv48RGB);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            b.SetPixels_cv48RGB(x, y, TRGB48{static_cast<uint16_t>(x * 30000), 4000, static_cast<uint16_t>(y * 60000)});
    const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(b, 0, 0, 0, 0, 0, 0);
    cvgPrintLogFileName.clear();

    TCVBitmap expected;
    expected.Assign(&b);
    expected.SetPixelFormat(cv24RGB);
    const auto h = qm::ReadDIBInfoHeader(dib.Bytes());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->biBitCount, 24);
    ASSERT_EQ(dib.Size(), 40u + 2 * 8 + 4);
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(dib.Data() + 40 + (1 - y) * 8, expected.GetScanLine(y), 6), 0) << y;

    std::ifstream log(folder.Path() / "print.log");
    std::vector<std::string> messages;
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        messages.push_back(line.substr(line.find(" : ") + 3));
    }
    const std::vector<std::string> wanted{
        "_CopyBitmaptoDIBEx: begin",
        "_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse",
        "_CopyBitmaptoDIBEx: begin",
        "_CopyBitmaptoDIBEx: allocate 60 bytes",
        "_CopyBitmaptoDIBEx: cv24RGB",
    };
    EXPECT_EQ(messages, wanted);
}

TEST(DIBExport, EmptyPictureOfAnotherFormatGivesABareHeader)
{
    TCVBitmap b;
    b.Allocate(0, 0, cv16g);
    const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(b, 0, 0, 0, 0, 72, 72);
    ASSERT_EQ(dib.Size(), 44u);
    const auto h = qm::ReadDIBInfoHeader(dib.Bytes());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->biWidth, 0);
    EXPECT_EQ(h->biHeight, 0);
    EXPECT_EQ(h->biBitCount, 0);
    EXPECT_EQ(h->biXPelsPerMeter, 2834);
}

// ------------------------------------------------------------------------------------------------ round trips

// Imports into a bitmap kept in a storage place; the import's own allocation stays in that place.
int32_t ImportIn(TPlace place, std::span<const uint8_t> dib, TCVBitmap& back)
{
    qm::test::AllocateIn(back, place, 2, 2, cv8g);
    qm::SetPixelBlockLimit(place == TPlace::Fragments ? 0 : -1);
    const int32_t result = _CopyDIB2BitmapEx(dib, back);
    qm::SetPixelBlockLimit(-1);
    EXPECT_TRUE(qm::test::IsIn(back, place));
    return result;
}

class DIBRoundTrip : public qm::test::BitmapTest, public testing::WithParamInterface<TPlace>
{
};

// The exported picture and the one imported into both live in the storage place under test.
TEST_P(DIBRoundTrip, OneBitAndColourPicturesComeBackPixelIdentical)
{
    for (const TCVPixelFormat format : {cv1g, cv24RGB})
        for (const auto& [w, h] : {std::pair{13, 5}, std::pair{1, 1}, std::pair{32, 3}}) {
            TCVBitmap source;
            qm::test::AllocateIn(source, GetParam(), w, h, format);
            FillPicture(source);
            const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(source, 0, 0, 0, 0, 96, 96);
            TCVBitmap back;
            ASSERT_EQ(ImportIn(GetParam(), dib.Bytes(), back), format == cv1g ? 1 : 24);
            ASSERT_EQ(back.GetPixelFormat(), format);
            ASSERT_EQ(back.GetWidth(), w);
            ASSERT_EQ(back.GetHeight(), h);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    if (format == cv1g)
                        ASSERT_EQ(back.GetPixels_cv1g(x, y), source.GetPixels_cv1g(x, y)) << Where(back, x, y);
                    else
                        ExpectPixel(back, x, y, source.GetPixels_cv24RGB(x, y));
                }
        }
}

TEST_P(DIBRoundTrip, EightBitPicturesComeBackAsColourWithTheirColours)
{
    for (const TCVPixelFormat format : {cv8p, cv8g}) {
        TCVBitmap source;
        qm::test::AllocateIn(source, GetParam(), 7, 3, format);
        if (format == cv8p)
            for (int32_t i = 0; i < 256; ++i)
                source.SetPalette(i,
                                  TRGB{static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i), static_cast<uint8_t>(~i)});
        FillPicture(source);
        const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(source, 0, 0, 0, 0, 0, 0);
        TCVBitmap back;
        ASSERT_EQ(ImportIn(GetParam(), dib.Bytes(), back), 8);
        ASSERT_EQ(back.GetPixelFormat(), cv24RGB);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 7; ++x) {
                const uint8_t v = source.GetPixels_cv8(x, y);
                ExpectPixel(back, x, y, format == cv8g ? TRGB{v, v, v} : source.GetPalette(v));
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, DIBRoundTrip,
                         testing::Values(TPlace::Memory, TPlace::Fragments, TPlace::File, TPlace::Wrapped));

// ------------------------------------------------------------------------------------------------ import

struct ImportCase
{
    const char* what;
    std::vector<uint8_t> dib;
    int32_t result;
    std::vector<std::vector<TRGB>> pixels; // rows from the top
};

std::vector<ImportCase> ImportCases()
{
    const TRGB black{0, 0, 0}, white{255, 255, 255};
    const std::vector<uint8_t> palette4 =
        Join({LE32({0x000000, 0x0000FF, 0x00FF00, 0xFF0000}), std::vector<uint8_t>(48, 0)});
    return {
        {"4 bits, width 5: five pixels, high nibble first",
         MakeDIB(Header(5, 1, 4), Join({palette4, {0x12, 0x30, 0x2F, 0x00}})),
         4,
         {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, black, {0, 255, 0}}}},
        {"4 bits with two colours used: indices past the table are black",
         MakeDIB(Header(2, 1, 4, qm::BI_RGB, 2), Join({LE32({0x102030, 0x405060}), {0x1F, 0, 0, 0}})),
         4,
         {{{0x60, 0x50, 0x40}, black}}},
        {"8 bits, two rows stored bottom-up",
         MakeDIB(Header(1, 2, 8, qm::BI_RGB, 2), Join({LE32({0x0000FF, 0xFFFFFF}), {0, 0, 0, 0}, {1, 0, 0, 0}})),
         8,
         {{white}, {{255, 0, 0}}}},
        {"16 bits, 5-5-5: 0x7FFF is 248 in every channel",
         MakeDIB(Header(2, 1, 16), {0xFF, 0x7F, 0x1F, 0x00, 0, 0, 0, 0}),
         16,
         {{{248, 248, 248}, {248, 0, 0}}}},
        {"16 bits, bit fields 5-6-5",
         MakeDIB(Header(2, 1, 16, qm::BI_BITFIELDS), Join({LE32({0xF800, 0x07E0, 0x001F}), {0x1F, 0x00, 0xE0, 0xFF}})),
         16,
         {{{248, 0, 0}, {0, 252, 248}}}},
        {"24 bits, top-down rows",
         MakeDIB(Header(1, -2, 24), {1, 2, 3, 0, 4, 5, 6, 0}),
         24,
         {{{1, 2, 3}}, {{4, 5, 6}}}},
        {"24 bits behind a colour table of two entries",
         MakeDIB(Header(1, 1, 24, qm::BI_RGB, 2), Join({LE32({1, 2}), {9, 8, 7, 0}})),
         24,
         {{{9, 8, 7}}}},
        {"32 bits, the fourth byte dropped",
         MakeDIB(Header(2, 1, 32), {1, 2, 3, 99, 4, 5, 6, 99}),
         32,
         {{{1, 2, 3}, {4, 5, 6}}}},
        {"32 bits with bit fields: masks skipped",
         MakeDIB(Header(1, 1, 32, qm::BI_BITFIELDS), Join({LE32({0xFF, 0xFF00, 0xFF0000}), {1, 2, 3, 4}})),
         32,
         {{{1, 2, 3}}}},
        {"YUY2 frame goes to the video converter, first row at the top",
         MakeDIB(Header(2, 2, 16, qm::FourCC('Y', 'U', 'Y', '2')), {81, 90, 81, 240, 235, 128, 235, 128}),
         16,
         {{{0, 0, 254}, {0, 0, 254}}, {white, white}}},
        {"cyuv frame with a positive height: first row at the bottom",
         MakeDIB(Header(2, 2, 16, qm::FourCC('c', 'y', 'u', 'v')), {128, 16, 128, 16, 128, 235, 128, 235}),
         16,
         {{white, white}, {black, black}}},
    };
}

TEST(DIBImport, EachLayoutConvertsAsStated)
{
    for (const ImportCase& c : ImportCases()) {
        TCVBitmap b;
        ASSERT_EQ(_CopyDIB2BitmapEx(c.dib, b), c.result) << c.what;
        ASSERT_EQ(b.GetPixelFormat(), cv24RGB) << c.what;
        ASSERT_EQ(b.GetHeight(), static_cast<int32_t>(c.pixels.size())) << c.what;
        ASSERT_EQ(b.GetWidth(), static_cast<int32_t>(c.pixels[0].size())) << c.what;
        for (int32_t y = 0; y < b.GetHeight(); ++y)
            for (int32_t x = 0; x < b.GetWidth(); ++x) {
                SCOPED_TRACE(c.what);
                ExpectPixel(b, x, y, c.pixels[static_cast<size_t>(y)][static_cast<size_t>(x)]);
            }
    }
}

TEST(DIBImport, OneBitRowsIgnoreTheTableAndDropTheBitsPastTheWidth)
{
    // Table white-then-black is not consulted: a set bit is white. The row's last six bits and its padding are set.
    const auto dib = MakeDIB(Header(10, 1, 1), Join({LE32({0xFFFFFF, 0}), {0xA5, 0xFF, 0xFF, 0xFF}}));
    TCVBitmap b;
    ASSERT_EQ(_CopyDIB2BitmapEx(dib, b), 1);
    ASSERT_EQ(b.GetPixelFormat(), cv1g);
    const uint8_t* row = b.GetScanLine(0);
    EXPECT_EQ(row[0], 0xA5);
    EXPECT_EQ(row[1], 0xC0);
    for (int64_t i = 2; i < b.GetRowLen(); ++i)
        EXPECT_EQ(row[i], 0) << i;
}

TEST(DIBImport, PixelsApartFromTheHeaderAreReadFromTheBitsBlock)
{
    const auto header = MakeDIB(Header(2, 1, 8, qm::BI_RGB, 2), LE32({0x112233, 0x445566}));
    const std::vector<uint8_t> bits{1, 0, 0, 0};
    TCVBitmap b;
    ASSERT_EQ(_CopyDIB2BitmapEx(header, b, bits), 8);
    ExpectPixel(b, 0, 0, TRGB{0x66, 0x55, 0x44});
    ExpectPixel(b, 1, 0, TRGB{0x33, 0x22, 0x11});
    // The bits block is checked like the block behind the header: one byte short refuses.
    EXPECT_EQ(_CopyDIB2BitmapEx(header, b, std::span(bits).first(3)), 0);
    EXPECT_TRUE(b.IsEmpty());
    // A YUV frame taken from the bits block.
    const auto frameHeader = MakeDIB(Header(2, 1, 16, qm::FourCC('Y', 'U', 'N', 'V')), {});
    const std::vector<uint8_t> frame{81, 90, 81, 240};
    ASSERT_EQ(_CopyDIB2BitmapEx(frameHeader, b, frame), 16);
    ExpectPixel(b, 1, 0, TRGB{0, 0, 254});
}

// Layouts the import does not convert are refused before anything is allocated: their declared size has no
// pixels behind it, and a header may declare any size (the last row: 2 x 623,191,550 pixels in 60 bytes).
TEST(DIBImport, LayoutsThatAreNotConvertedAreRefusedBeforeAllocating)
{
    struct Row
    {
        const char* what;
        std::vector<uint8_t> dib;
    };
    const Row rows[] = {
        {"run-length encoded 8 bits",
         MakeDIB(Header(4, 2, 8, qm::BI_RLE8), Join({std::vector<uint8_t>(1024, 0), {0, 1}}))},
        {"run-length encoded 1 bit header", MakeDIB(Header(4, 2, 1, qm::BI_RLE4), {})},
        {"24 bits with bit fields", MakeDIB(Header(4, 2, 24, qm::BI_BITFIELDS), {})},
        {"an unknown compression code", MakeDIB(Header(4, 2, 16, qm::FourCC('A', 'B', 'C', 'D')), {})},
        {"embedded PNG", MakeDIB(Header(4, 2, 0, 5), {0x89, 'P', 'N', 'G'})},
        {"a video code with bit count 0",
         MakeDIB(Header(4, 8, 0, qm::FourCC('Y', 'U', 'Y', '2')), std::vector<uint8_t>(64, 0))},
        {"an unknown code and a huge top-down size",
         MakeDIB(Header(2, static_cast<int32_t>(0xDADADA02u), 0xDADA, 0xDADADADAu), std::vector<uint8_t>(20, 0xDA))},
    };
    for (const Row& row : rows) {
        TCVBitmap b;
        ASSERT_TRUE(b.Allocate(3, 3, cv24RGB));
        EXPECT_EQ(_CopyDIB2BitmapEx(row.dib, b), 0) << row.what;
        EXPECT_TRUE(b.IsEmpty()) << row.what;
        EXPECT_FALSE(qm::CheckPackedDIB(row.dib, nullptr)) << row.what;
    }
}

// Headers that do not fit their bytes: each is refused with 0 and an empty bitmap, whatever it held before.
TEST(DIBImport, HeadersThatDoNotFitTheirBytesAreRefused)
{
    auto withSize = [](uint32_t size, std::vector<uint8_t> rest) {
        qm::TDIBInfoHeader h = Header(1, 1, 24);
        h.biSize = size;
        return MakeDIB(h, std::move(rest));
    };
    const std::vector<uint8_t> pixel{1, 2, 3, 0};
    struct Row
    {
        const char* what;
        std::vector<uint8_t> dib;
    };
    const Row rows[] = {
        {"shorter than a header", std::vector<uint8_t>(39, 0)},
        {"header size below 40", withSize(12, pixel)},
        {"header size past the block", withSize(48, pixel)},
        {"width 0", MakeDIB(Header(0, 1, 24), pixel)},
        {"negative width", MakeDIB(Header(-1, 1, 24), pixel)},
        {"height 0", MakeDIB(Header(1, 0, 24), pixel)},
        {"height of the most negative integer", MakeDIB(Header(1, INT32_MIN, 24), pixel)},
        {"bit count 7", MakeDIB(Header(1, 1, 7), pixel)},
        {"bit count 0 uncompressed", MakeDIB(Header(1, 1, 0), pixel)},
        {"rows one byte short", MakeDIB(Header(1, 2, 24), Join({pixel, {1, 2, 3}}))},
        {"rows missing", MakeDIB(Header(1, 1, 24), {})},
        {"rows of a huge picture, overflowing 32 bits", MakeDIB(Header(INT32_MAX, INT32_MAX, 32), pixel)},
        {"8 bits with 257 colours used", MakeDIB(Header(1, 1, 8, qm::BI_RGB, 257), std::vector<uint8_t>(1032, 0))},
        {"1 bit with 3 colours used", MakeDIB(Header(1, 1, 1, qm::BI_RGB, 3), std::vector<uint8_t>(16, 0))},
        {"colour table past the block", MakeDIB(Header(1, 1, 8), std::vector<uint8_t>(1020, 0))},
        {"colours used pushing 24-bit rows past the block", MakeDIB(Header(1, 1, 24, qm::BI_RGB, 1000000), pixel)},
        {"bit-field masks past the block", MakeDIB(Header(1, 1, 16, qm::BI_BITFIELDS), {0, 0xF8, 0, 0})},
        {"bit fields too narrow: the red shift goes negative",
         MakeDIB(Header(1, 1, 16, qm::BI_BITFIELDS), Join({LE32({4, 2, 1}), pixel}))},
        {"bit fields all zero", MakeDIB(Header(1, 1, 16, qm::BI_BITFIELDS), Join({LE32({0, 0, 0}), pixel}))},
        {"blue field of 9 bits: its shift goes negative",
         MakeDIB(Header(1, 1, 16, qm::BI_BITFIELDS), Join({LE32({0xF000, 0x0E00, 0x01FF}), pixel}))},
        {"bit fields of 32 bits each: the shift reaches 32",
         MakeDIB(Header(1, 1, 16, qm::BI_BITFIELDS), Join({LE32({0xFFFFFFFF, 0xFFFFFFFF, 0xFF}), pixel}))},
        {"YUY2 of odd width", MakeDIB(Header(3, 1, 16, qm::FourCC('Y', 'U', 'Y', '2')), std::vector<uint8_t>(8, 128))},
        {"YV12 frame one byte short",
         MakeDIB(Header(2, 2, 12, qm::FourCC('Y', 'V', '1', '2')), std::vector<uint8_t>(5, 128))},
        {"YVU9 of height 2", MakeDIB(Header(4, 2, 9, qm::FourCC('Y', 'V', 'U', '9')), std::vector<uint8_t>(64, 128))},
        {"YUV code with a 1-bit count",
         MakeDIB(Header(2, 1, 1, qm::FourCC('Y', 'U', 'Y', '2')), std::vector<uint8_t>(4, 128))},
    };
    for (const Row& row : rows) {
        TCVBitmap b(3, 3, cv24RGB);
        EXPECT_EQ(_CopyDIB2BitmapEx(row.dib, b), 0) << row.what;
        EXPECT_TRUE(b.IsEmpty()) << row.what;
        EXPECT_EQ(b.GetWidth(), 0) << row.what;
    }
}

TEST(DIBImport, ClassLibraryBitmapIsFilledThroughAWrapper)
{
    const auto dib = MakeDIB(Header(2, 1, 24), {1, 2, 3, 4, 5, 6, 0, 0});
    TBitmap bitmap;
    ASSERT_EQ(_CopyDIB2Bitmap(dib, bitmap), 24);
    ASSERT_EQ(bitmap.GetWidth(), 2);
    ASSERT_EQ(bitmap.GetHeight(), 1);
    ASSERT_EQ(bitmap.GetPixelFormat(), pf24bit);
    EXPECT_EQ(std::vector<uint8_t>(bitmap.ScanLine(0), bitmap.ScanLine(0) + 6),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    const auto oneBit = MakeDIB(Header(3, 1, 1), Join({LE32({0, 0xFFFFFF}), {0xA0, 0, 0, 0}}));
    ASSERT_EQ(_CopyDIB2Bitmap(std::span(oneBit).first(48), bitmap, std::span(oneBit).subspan(48)), 1);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf1bit);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0xA0);
}

// ------------------------------------------------------------------------------------------------ gamma

TEST(DIBGamma, CorrectsUncompressedTwentyFourBitRowsThroughTheTable)
{
    // Two rows of two pixels; the last two bytes of each row are padding.
    const std::vector<uint8_t> rows{0, 64, 255, 128, 1, 2, 0xEE, 0xEE, 3, 192, 16, 200, 0, 255, 0xEE, 0xEE};
    const auto original = MakeDIB(Header(2, 2, 24), rows);

    auto same = original;
    CVDIBGamma(same, 1.0);
    EXPECT_EQ(same, original);

    // Gamma 2: 255 x sqrt(v / 255) rounded; 0 and 255 stay; padding bytes are left alone.
    auto brighter = original;
    CVDIBGamma(brighter, 2.0);
    const std::vector<uint8_t> expected{0, 128, 255, 181, 16, 23, 0xEE, 0xEE, 28, 221, 64, 226, 0, 255, 0xEE, 0xEE};
    EXPECT_EQ(std::vector<uint8_t>(brighter.begin() + 40, brighter.end()), expected);

    struct Row
    {
        const char* what;
        std::vector<uint8_t> dib;
    };
    const Row untouched[] = {
        {"8-bit DIB", MakeDIB(Header(2, 1, 8), Join({std::vector<uint8_t>(1024, 100), {100, 100, 0, 0}}))},
        {"24 bits with bit fields", MakeDIB(Header(2, 2, 24, qm::BI_BITFIELDS), rows)},
        {"rows past the block", MakeDIB(Header(2, 3, 24), rows)},
        {"header size past the block",
         [&] {
             auto h = Header(2, 2, 24);
             h.biSize = 4000;
             return MakeDIB(h, rows);
         }()},
    };
    for (const Row& row : untouched) {
        auto dib = row.dib;
        CVDIBGamma(dib, 2.0);
        EXPECT_EQ(dib, row.dib) << row.what;
    }
}

} // namespace
