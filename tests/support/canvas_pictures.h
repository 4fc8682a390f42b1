// Canvas pixels drawn as text for the drawing tests: one character per pixel, and the box of what was drawn.
#pragma once

#include "platform/gfx/canvas.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace qm::test {

// The colours a picture tells apart.
struct TPictureKey
{
    TColor Ink;   // drawn as '#'
    TColor Fill;  // 'o'
    TColor Paper; // '.'
    char Other;   // any other colour
};

// One text row per pixel row, each ended by a line feed.
inline std::string CanvasPicture(TCanvas& Canvas, int32_t Width, int32_t Height, const TPictureKey& Key)
{
    std::string out;
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            const TColor c = Canvas.GetPixel(x, y);
            out += c == Key.Ink ? '#' : c == Key.Fill ? 'o' : c == Key.Paper ? '.' : Key.Other;
        }
        out += '\n';
    }
    return out;
}

// The inclusive box of every pixel that is not Paper: left, top, right, bottom; INT32_MAX, INT32_MAX, INT32_MIN,
// INT32_MIN when every pixel is paper.
inline TRect TouchedBox(TCanvas& Canvas, int32_t Width, int32_t Height, TColor Paper)
{
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            if (Canvas.GetPixel(x, y) != Paper)
                r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
    return r;
}

} // namespace qm::test
