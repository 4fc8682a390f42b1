// The negatives of byte runs and of 1-bit pictures.
#include "processing/tone.h"

#include "core/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(Tone, NegativeBufferComplementsEachByte)
{
    std::vector<uint8_t> bytes{0, 1, 0x80, 0xFF, 0x5A};
    _NegativeBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFE, 0x7F, 0, 0xA5}));
}

TEST(Tone, Negative1BitExInvertsEveryBitOfEveryRow)
{
    // An 8-bit row alignment gives rows of an odd byte count: their last byte is inverted too.
    for (const int32_t alignment : {32, 8}) {
        TCVBitmap b;
        b.SetBitAlignment(alignment);
        ASSERT_TRUE(b.Allocate(20, 3, cv1g));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 20; ++x)
                b.SetPixels_cv1g(x, y, (x + y) % 3 == 0);
        _Negative1BitEx(b);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 20; ++x)
                ASSERT_EQ(b.GetPixels_cv1g(x, y), (x + y) % 3 != 0) << alignment << ": " << x << ", " << y;
    }
}

TEST(Tone, Negative1BitExLeavesOtherFormatsAlone)
{
    TCVBitmap b(4, 2, cv8g);
    b.Fill(10);
    _Negative1BitEx(b);
    EXPECT_EQ(b.GetPixels_cv8(3, 1), 10);
}

} // namespace
