// Stock icons drawn onto bitmaps: the error icon at any size, nothing for other numbers or formats.
#include "platform/gfx/system_icons.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills B as a mid-grey picture of that size and format.
void Grey(TBitmap& b, int32_t Width, int32_t Height, TPixelFormat Format)
{
    // The format goes in before the size, so no pixels have to be converted: the rows are made in
    // the wanted format.
    b.SetPixelFormat(Format);
    b.SetSize(Width, Height);
    // Counts 4 bytes a pixel for pf32bit and 3 for anything else, so it is right for 24- and
    // 32-bit pictures alone; padding at the end of a row is left as it is.
    const size_t bytes = static_cast<size_t>(Width) * (Format == pf32bit ? 4 : 3);
    for (int32_t y = 0; y < Height; ++y)
        std::memset(b.ScanLine(y), 0x80, bytes);
}

TEST(SystemIcons, ErrorIconIsARedDiscWithAWhiteCross)
{
    for (int32_t size : {16, 32, 64}) {
        TBitmap b;
        Grey(b, size, size, pf24bit);
        ASSERT_TRUE(qm::DrawSystemIcon(b, IDI_ERROR));
        const uint8_t* corner = b.ScanLine(0);
        EXPECT_EQ(corner[0], 0x80) << "outside the disc the picture shows through";
        // The cross must cover the middle pixel. The three channels together have to pass 600 of
        // 765; the grey below would give 3 x 128 = 384.
        const uint8_t* centre = b.ScanLine(size / 2) + 3 * (size / 2);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 600) << size;
        // On the middle row, 3/16 of the way in (x = 3, 6 and 12 for the three sizes), between the
        // disc's edge and the cross. Bytes run blue, green, red.
        const uint8_t* disc = b.ScanLine(size / 2) + 3 * (size * 3 / 16);
        EXPECT_GT(disc[2], 150) << size;
        EXPECT_LT(disc[1], 80) << size;
    }
    TBitmap wide;
    Grey(wide, 40, 10, pf32bit);
    EXPECT_TRUE(qm::DrawSystemIcon(wide, IDI_HAND)) << "stretched over any shape";
}

TEST(SystemIcons, OtherNumbersAndFormatsDrawNothing)
{
    TBitmap b;
    Grey(b, 8, 8, pf24bit);
    EXPECT_FALSE(qm::DrawSystemIcon(b, 32512));
    EXPECT_FALSE(qm::DrawSystemIcon(b, 0));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 24; ++x)
            EXPECT_EQ(b.ScanLine(y)[x], 0x80);
    TBitmap paletted;
    // Not made through Grey, which would count 3 bytes a pixel and write 24 bytes into these
    // 8-byte rows.
    paletted.SetPixelFormat(pf8bit);
    paletted.SetSize(8, 8);
    EXPECT_FALSE(qm::DrawSystemIcon(paletted, IDI_ERROR));
}

} // namespace
