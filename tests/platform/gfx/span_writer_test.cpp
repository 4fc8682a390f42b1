// The span writer's 24- and 32-bit rows, written many bytes at a time, against a byte-by-byte blend with Qt's
// rounding: every opacity over every byte value, runs starting at every byte of the writer's 48-byte cycle and
// ending anywhere in it, and nothing written outside the run.
#include "platform/gfx/span_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// C x A / 255 rounded as Qt rounds its blends.
uint8_t Scale(uint32_t c, uint32_t a)
{
    const uint32_t t = c * a;
    return static_cast<uint8_t>((t + (t >> 8) + 0x80) >> 8);
}

// One row of pixels in memory padded on both sides, so that a write outside the run shows.
class OneRow
{
public:
    static constexpr size_t kPad = 64;

    OneRow(TPixelFormat format, int32_t width, size_t misalign) : FBytes(format == pf24bit ? 3 : 4)
    {
        FMemory.resize(kPad + misalign + FBytes * static_cast<size_t>(width) + kPad);
        for (size_t i = 0; i < FMemory.size(); ++i)
            FMemory[i] = static_cast<uint8_t>(i * 7 + i / 256); // every byte value, in every channel
        FSurface.Bits = FMemory.data() + kPad + misalign;
        FSurface.Width = width;
        FSurface.Height = 1;
        FSurface.Format = format;
        FSurface.Stride = static_cast<int64_t>(FBytes) * width;
    }

    // The memory as the colour over pixels [Left, Right) should leave it.
    std::vector<uint8_t> Expected(uint32_t argb, int32_t left, int32_t right) const
    {
        std::vector<uint8_t> out = FMemory;
        const uint32_t alpha = argb >> 24;
        if (alpha == 0)
            return out; // a colour without opacity writes nothing
        const size_t start = static_cast<size_t>(FSurface.Bits - FMemory.data());
        for (size_t i = start + FBytes * static_cast<size_t>(left); i < start + FBytes * static_cast<size_t>(right);
             ++i) {
            const size_t channel = (i - start) % FBytes;
            if (channel == 3) {
                out[i] = 0; // stored 32-bit pixels keep their fourth byte 0
                continue;
            }
            const uint8_t colour = static_cast<uint8_t>(argb >> (8 * channel));
            out[i] = static_cast<uint8_t>(Scale(colour, alpha) + Scale(out[i], 255 - alpha));
        }
        return out;
    }

    const qm::TPixelSurface& Surface() const { return FSurface; }
    const std::vector<uint8_t>& Memory() const { return FMemory; }

private:
    size_t FBytes;
    std::vector<uint8_t> FMemory;
    qm::TPixelSurface FSurface;
};

// Opacities at and next to the ends, and between; the opaque one takes the writer's other path.
constexpr uint32_t kSomeAlphas[] = {0, 1, 77, 128, 254, 255};

} // namespace

TEST(SpanWriter, EveryOpacityOverEveryByteValueBlendsAsQt)
{
    for (TPixelFormat format : {pf24bit, pf32bit})
        for (uint32_t alpha = 0; alpha <= 255; ++alpha) {
            // 300 pixels: the 16-byte steps pass every byte value in every position of a step.
            OneRow row(format, 300, alpha % 16);
            const uint32_t argb =
                (alpha << 24) | ((alpha * 3 & 0xFF) << 16) | (((alpha * 5 + 1) & 0xFF) << 8) | (255 - alpha);
            const std::vector<uint8_t> expected = row.Expected(argb, 0, 300);
            qm::TSpanWriter(row.Surface(), argb).Fill(0, 0, 300, 1);
            ASSERT_EQ(row.Memory(), expected) << "format " << int{format} << " alpha " << alpha;
        }
}

TEST(SpanWriter, RunsFromEveryByteOfTheCycleOfEveryLengthStayInside)
{
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        const size_t pixelBytes = format == pf24bit ? 3 : 4;
        for (size_t offset = 0; offset < 48; ++offset)
            for (int32_t length = 0; length <= 40; ++length)
                for (uint32_t alpha : kSomeAlphas) {
                    // The run starts Offset bytes past an aligned address: part of it by the row's own address,
                    // the rest by whole pixels.
                    OneRow row(format, 60, offset % pixelBytes);
                    const auto left = static_cast<int32_t>(offset / pixelBytes);
                    const uint32_t argb = (alpha << 24) | 0xC81E5A;
                    const std::vector<uint8_t> expected = row.Expected(argb, left, left + length);
                    qm::TSpanWriter(row.Surface(), argb).Fill(left, 0, left + length, 1);
                    ASSERT_EQ(row.Memory(), expected) << "format " << int{format} << " offset " << offset << " length "
                                                      << length << " alpha " << alpha;
                }
    }
}
