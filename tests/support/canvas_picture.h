// Pixel pictures of a canvas for tests: one character a pixel, and the box of the pixels a drawing touched.
#pragma once

#include "platform/gfx/canvas.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace qm::test {

// The top-left Width x Height pixels as rows of characters, each row ending in a newline; Symbol maps a pixel's
// colour to its character.
template <class Symbol>
std::string CanvasPicture(TCanvas& Canvas, int32_t Width, int32_t Height, Symbol symbol)
{
    std::string out;
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x)
            out += symbol(Canvas.GetPixel(x, y));
        out += '\n';
    }
    return out;
}

// The colours a picture drawn with CanvasPicture tells apart.
struct TPictureKey
{
    TColor Ink;   // drawn as '#'
    TColor Fill;  // 'o'
    TColor Paper; // '.'
    char Other;   // any other colour
};

inline std::string CanvasPicture(TCanvas& Canvas, int32_t Width, int32_t Height, const TPictureKey& Key)
{
    return CanvasPicture(Canvas, Width, Height, [&Key](TColor c) {
        return c == Key.Ink ? '#' : c == Key.Fill ? 'o' : c == Key.Paper ? '.' : Key.Other;
    });
}

// The box, inclusive on all four sides, of every pixel among the top-left Width x Height that is not Paper;
// {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN} when there is none.
inline TRect CanvasTouched(TCanvas& Canvas, int32_t Width, int32_t Height, TColor Paper)
{
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            if (Canvas.GetPixel(x, y) != Paper)
                r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
    return r;
}

} // namespace qm::test
