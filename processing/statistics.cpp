// Histograms and image statistics: the mean red, green and blue levels of a picture.
#include "processing/statistics.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask_bits.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"
#include "processing/pixel_convert.h"

#include <array>
#include <cstring>
#include <limits>

namespace {

// Sums that cannot wrap: float samples may truncate to any 64-bit level.
void AddSaturating(int64_t& sum, int64_t value)
{
    // On overflow the builtin has already stored the wrapped result in sum, so it must be
    // replaced. Two addends overflow only when their signs agree, so the sign of value alone tells
    // which limit was passed.
    if (__builtin_add_overflow(sum, value, &sum))
        sum = value > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

struct TLevels
{
    int64_t R = 0;
    int64_t G = 0;
    int64_t B = 0;
};

TLevels Levels(const TRGB& c)
{
    return {c.r, c.g, c.b};
}

// Grey goes into all three channels, so grey formats share the colour formats' summing and come
// out with three equal means.
TLevels GreyLevels(int64_t v)
{
    return {v, v, v};
}

void Add(TLevels& sums, const TLevels& v)
{
    AddSaturating(sums.R, v.R);
    AddSaturating(sums.G, v.G);
    AddSaturating(sums.B, v.B);
}

// Copies the bytes instead of casting the pointer, because a pixel at an offset such as 3 * x need
// not be aligned for T. T must be trivially copyable.
template <typename T>
T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Scales before truncating: 65535 gives 255, and 32768 gives 127.50 and so 127.
int64_t Level48(uint16_t word)
{
    return qm::TruncSample(word / 65535.0 * 255);
}

// levelOf receives a 64-bit column, so byte offsets such as 6 * x are computed without 32-bit
// overflow.
template <typename LevelOf>
TLevels SumEach(int32_t width, LevelOf levelOf)
{
    TLevels sums;
    for (int64_t x = 0; x < width; ++x)
        Add(sums, levelOf(x));
    return sums;
}

// The level sums of one row.
TLevels SumRow(TCVPixelFormat format, const uint8_t* row, int32_t width, const std::array<TRGB, 256>& palette)
{
    switch (format) {
    case cv1g:
        return SumEach(width, [&](int64_t x) { return GreyLevels(qm::mask::GetBit(row, x) ? 255 : 0); });
    case cv8p:
        return SumEach(width, [&](int64_t x) { return Levels(palette[row[x]]); });
    case cv8g:
        return SumEach(width, [&](int64_t x) { return GreyLevels(row[x]); });
    case cv16g:
        return SumEach(width, [&](int64_t x) { return GreyLevels(Load<uint16_t>(row + 2 * x)); });
    case cv24RGB:
        return SumEach(width, [&](int64_t x) { return Levels(Load<TRGB>(row + 3 * x)); });
    case cv32f:
        return SumEach(width,
                       [&](int64_t x) { return GreyLevels(qm::TruncSample(Load<float>(row + 4 * x) * 255.0)); });
    case cvCMYK:
        return SumEach(width, [&](int64_t x) { return Levels(CVCMYK2RGB(Load<TCMYK>(row + 4 * x))); });
    case cv48RGB:
        return SumEach(width, [&](int64_t x) {
            const auto p = Load<TRGB48>(row + 6 * x);
            return TLevels{Level48(p.r), Level48(p.g), Level48(p.b)};
        });
    case cvCIELab:
        return SumEach(width, [&](int64_t x) { return Levels(CVCIELAB2RGB(Load<TCIELab>(row + 3 * x))); });
    // Steps four bytes a pixel but loads the first three; the fourth does not count.
    case cv32RGB:
        return SumEach(width, [&](int64_t x) { return Levels(Load<TRGB>(row + 4 * x)); });
    default:
        return {};
    }
}

int32_t ToInt32(int64_t v)
{
    // Clamps because the saturated sums of float pictures can leave means far outside 32 bits.
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

// Divides each row's sums by the width, adds these row means and divides by the height. The two
// truncations are part of the result: rows 1, 0 and 3, 0 give 0 + 1 = 1 and then 0, where a single
// division of 4 by 4 would give 1.
void _GetMediaContrastRGB(TCVBitmap& Bitmap, int32_t& Red, int32_t& Green, int32_t& Blue)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    if (width <= 0 || height <= 0) {
        // The averages divide by the width and the height: a picture without either has no mean.
        Red = Green = Blue = 128;
        return;
    }
    Red = Green = Blue = 0;
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (format == cvnull || Bitmap.IsEmpty())
        return;
    // Filled once before the rows are read. With 256 entries, any index byte is in range.
    std::array<TRGB, 256> palette{};
    if (format == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            palette[static_cast<size_t>(i)] = Bitmap.GetPalette(i);
    TLevels means;
    for (int32_t y = 0; y < height; ++y) {
        const TLevels row = SumRow(format, Bitmap.GetScanLine(y), width, palette);
        Add(means, {row.R / width, row.G / width, row.B / width});
    }
    Red = ToInt32(means.R / height);
    Green = ToInt32(means.G / height);
    Blue = ToInt32(means.B / height);
}
