// Drawing packed DIBs into DIB-section bitmaps: every depth against the DIB import, and refused DIBs.
#include "processing/convert/dib_draw.h"

#include "core/bitmap/dib_bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "core/bitmap_test_util.h"
#include "platform/gfx/drawdib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A packed DIB of 5 x 3 pixels at the bit count, with a 40-byte header, Table (colour entries or masks) and rows
// whose bytes follow a pattern.
std::vector<uint8_t> MakeDIB(uint16_t BitCount, uint32_t Compression, const std::vector<uint8_t>& Table,
                             uint32_t ClrUsed = 0)
{
    constexpr int32_t kWidth = 5, kHeight = 3;
    qm::TDIBInfoHeader h{};
    h.biSize = 40;
    h.biWidth = kWidth;
    h.biHeight = kHeight;
    h.biPlanes = 1;
    h.biBitCount = BitCount;
    h.biCompression = Compression;
    h.biClrUsed = ClrUsed;
    std::vector<uint8_t> dib(40);
    qm::WriteDIBInfoHeader(h, dib.data());
    dib.insert(dib.end(), Table.begin(), Table.end());
    // Rows are padded to whole 32-bit words: five pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words or 16 bytes, of which the last is padding. At 1 bit the row still takes 4 bytes.
    const size_t rowLen = ((kWidth * BitCount + 31) / 32) * 4;
    for (size_t i = 0; i < rowLen * kHeight; ++i)
        dib.push_back(static_cast<uint8_t>(i * 37 + 11));
    return dib;
}

std::vector<uint8_t> GreyTable(int entries)
{
    std::vector<uint8_t> t;
    for (int i = 0; i < entries; ++i) {
        // Green runs against the other two channels, so a mix-up of green with a neighbour changes
        // the colour. Seven entries give v = 0, 42, 85, 127, 170, 212, 255. At least two entries
        // are needed, since the divisor is entries - 1.
        const auto v = static_cast<uint8_t>(i * 255 / (entries - 1));
        t.insert(t.end(), {v, static_cast<uint8_t>(255 - v), v, 0});
    }
    return t;
}

std::vector<uint8_t> Masks(uint32_t r, uint32_t g, uint32_t b)
{
    std::vector<uint8_t> t;
    // Each mask is written as four bytes, lowest first: 0xF800 becomes 00 F8 00 00.
    for (const uint32_t m : {r, g, b})
        for (int i = 0; i < 4; ++i)
            t.push_back(static_cast<uint8_t>(m >> (8 * i)));
    return t;
}

struct TDepthCase
{
    std::string Name;
    std::vector<uint8_t> Dib;
};

// The drawn bitmap shows what the DIB import reads from the same bytes.
TEST(DIBDraw, EveryDepthDrawsWhatTheImportReads)
{
    // The 7-colour case also covers indices beyond its table: the row pattern starts with byte 11,
    // while the table ends at entry 6. Both readers have to treat such pixels alike.
    const std::vector<TDepthCase> cases{
        {"1 bit", MakeDIB(1, qm::BI_RGB, {0, 0, 0, 0, 255, 255, 255, 0})},
        {"4 bits", MakeDIB(4, qm::BI_RGB, GreyTable(16))},
        {"8 bits, 7 colours", MakeDIB(8, qm::BI_RGB, GreyTable(7), 7)},
        {"16 bits", MakeDIB(16, qm::BI_RGB, {})},
        {"16 bits 565", MakeDIB(16, qm::BI_BITFIELDS, Masks(0xF800, 0x07E0, 0x001F))},
        {"24 bits", MakeDIB(24, qm::BI_RGB, {})},
        {"32 bits", MakeDIB(32, qm::BI_RGB, {})},
        {"32 bits with fields", MakeDIB(32, qm::BI_BITFIELDS, Masks(0xFF0000, 0xFF00, 0xFF))},
    };
    for (const TDepthCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCVBitmap expected;
        // The import returns the bit count of the DIB, or 0 on refusal; the drawing call must
        // return the same number.
        const int32_t bits = _CopyDIB2BitmapEx(c.Dib, expected);
        ASSERT_NE(bits, 0);
        TCVDibbitmap drawn;
        ASSERT_EQ(_CVCopyDIB2Bitmap2Ex(c.Dib, drawn), bits);
        ASSERT_EQ(drawn.GetWidth(), 5);
        ASSERT_EQ(drawn.GetHeight(), 3);
        // Only 1-bit DIBs keep their depth; the others are all drawn into 24-bit rows.
        ASSERT_EQ(drawn.GetBitCount(), bits == 1 ? 1 : 24);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                // Five 1-bit pixels fit in the first byte, with pixel x at bit 7 - x. Deeper rows
                // are compared three bytes per pixel, which leaves the padding out and lets a
                // failure name its pixel.
                if (bits == 1)
                    EXPECT_EQ(drawn.GetScanLine(y)[0] >> (7 - x) & 1, expected.GetPixels_cv1g(x, y) ? 1 : 0);
                else
                    EXPECT_EQ(std::memcmp(drawn.GetScanLine(y) + 3 * x, expected.GetScanLine(y) + 3 * x, 3), 0)
                        << x << "," << y;
            }
    }
}

TEST(DIBDraw, UncompressedDepthsGoThroughTheDrawDibService)
{
    // The counters outlive a single call, so the test compares against the value read beforehand;
    // Open must be back at 0 once the call has returned.
    const uint64_t before = qm::DrawDibCounts().Drawn;
    TCVDibbitmap drawn;
    ASSERT_EQ(_CVCopyDIB2Bitmap2Ex(MakeDIB(8, qm::BI_RGB, GreyTable(256)), drawn), 8);
    EXPECT_EQ(qm::DrawDibCounts().Drawn, before + 1);
    EXPECT_EQ(qm::DrawDibCounts().Open, 0);
}

TEST(DIBDraw, RowsApartFromTheHeader)
{
    const std::vector<uint8_t> whole = MakeDIB(24, qm::BI_RGB, {});
    const std::vector<uint8_t> header(whole.begin(), whole.begin() + 40);
    // A 24-bit DIB made without a table has its rows straight after the 40 header bytes: 3 rows of
    // 16 bytes, 48 in all.
    const std::vector<uint8_t> rows(whole.begin() + 40, whole.end());
    TCVDibbitmap apart, together;
    ASSERT_EQ(_CVCopyDIB2Bitmap2Ex(header, apart, rows), 24);
    ASSERT_EQ(_CVCopyDIB2Bitmap2Ex(whole, together), 24);
    // 15 bytes are the five pixels; the sixteenth is padding and is not compared.
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(apart.GetScanLine(y), together.GetScanLine(y), 15), 0);
    // With 47 of 48 bytes the call refuses, although the missing byte is only padding of the last
    // stored row.
    const std::vector<uint8_t> shortRows(rows.begin(), rows.end() - 1);
    TCVDibbitmap refused;
    EXPECT_EQ(_CVCopyDIB2Bitmap2Ex(header, refused, shortRows), 0);
}

TEST(DIBDraw, RefusedDIBsAllocateNothing)
{
    const std::vector<uint8_t> good = MakeDIB(8, qm::BI_RGB, GreyTable(256));
    // Each entry damages a fresh copy of a good DIB of 40 + 1024 + 24 bytes. Header fields are
    // little-endian, so one byte is enough: d[1] = 0x40 makes the header size 16424, d[7] = 0xFF
    // sets the sign of the width, d[10] = 0x40 makes the height 4194307, and d[33] = 2 asks for
    // 512 colours where 8 bits allow 256.
    const std::vector<std::pair<std::string, std::function<void(std::vector<uint8_t>&)>>> damages{
        {"truncated rows", [](auto& d) { d.pop_back(); }},
        {"truncated table", [](auto& d) { d.resize(40 + 100); }},
        {"truncated header", [](auto& d) { d.resize(30); }},
        {"header size below 40", [](auto& d) { d[0] = 12; }},
        {"header size past the block", [](auto& d) { d[1] = 0x40; }},
        {"width 0", [](auto& d) { d[4] = 0; }},
        {"negative width", [](auto& d) { d[7] = 0xFF; }},
        {"height 0", [](auto& d) { d[8] = 0; }},
        {"huge height", [](auto& d) { d[10] = 0x40; }},
        {"bit count 7", [](auto& d) { d[14] = 7; }},
        {"bit count 64", [](auto& d) { d[14] = 64; }},
        {"bit count 0 with an unknown code", [](auto& d) { d[14] = 0, d[17] = 2; }},
        {"more colours than the depth", [](auto& d) { d[33] = 2; }},
        {"nothing", [](auto& d) { d.clear(); }},
    };
    const uint64_t opened = qm::DrawDibCounts().Opened;
    for (const auto& [name, damage] : damages) {
        std::vector<uint8_t> dib = good;
        damage(dib);
        TCVDibbitmap dest;
        // The destination starts at 2 x 2, unlike the DIB's 5 x 3, so a width of 2 afterwards
        // shows that it was not reallocated.
        ASSERT_TRUE(dest.AllocateBits(2, 2, 24));
        EXPECT_EQ(_CVCopyDIB2Bitmap2Ex(dib, dest), 0) << name;
        EXPECT_EQ(dest.GetWidth(), 2) << name << ": the bitmap is left as it was";
    }
    std::vector<uint8_t> fields = MakeDIB(32, qm::BI_BITFIELDS, {});
    // 48 bytes leave room for two of the three masks.
    fields.resize(40 + 8); // masks cut short
    TCVDibbitmap dest;
    EXPECT_EQ(_CVCopyDIB2Bitmap2Ex(fields, dest), 0);
    EXPECT_EQ(dest.GetWidth(), 0);
    // Checked after all the refusals, so none of them got as far as opening the drawing service.
    EXPECT_EQ(qm::DrawDibCounts().Opened, opened);
}

} // namespace
