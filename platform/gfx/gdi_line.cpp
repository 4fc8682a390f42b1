// The pixels of a one-pixel line: far end excluded, halfway ties to the smaller coordinate.
#include "platform/gfx/gdi_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Steps and offsets span up to 2^32 each, so their products need more than 64 bits.
using Int128 = __int128;

// Floor of a / b for b > 0.
Int128 FloorDiv(Int128 a, Int128 b)
{
    const Int128 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The minor coordinate at step t of n of a line that moves d along its minor axis from m0: the exact value
// m0 + t d / n rounded to the nearest integer with halves down, that is m0 + ceil(t d / n - 1/2)
// = m0 - floor((n - 2 t d) / 2n).
int64_t MinorAt(int64_t m0, int64_t d, int64_t t, int64_t n)
{
    return m0 - static_cast<int64_t>(FloorDiv(n - 2 * static_cast<Int128>(t) * d, 2 * static_cast<Int128>(n)));
}

} // namespace

std::vector<TPoint> qm::GdiLinePixels(TPoint From, TPoint To, const TRect& Clip)
{
    std::vector<TPoint> pixels;
    const int64_t dx = static_cast<int64_t>(To.X) - From.X;
    const int64_t dy = static_cast<int64_t>(To.Y) - From.Y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    if (n == 0)
        return pixels;
    const int64_t m0 = xMajor ? From.X : From.Y;
    const int64_t step = (xMajor ? dx : dy) < 0 ? -1 : 1;
    // The steps whose major coordinate m0 + step * t lies inside the clip's major extent [lo, hi).
    const int64_t lo = xMajor ? Clip.Left : Clip.Top;
    const int64_t hi = xMajor ? Clip.Right : Clip.Bottom;
    const int64_t tFirst = std::max<int64_t>(0, step > 0 ? lo - m0 : m0 - (hi - 1));
    const int64_t tEnd = std::min<int64_t>(n, step > 0 ? hi - m0 : m0 - lo + 1);
    if (tFirst < tEnd)
        pixels.reserve(static_cast<size_t>(tEnd - tFirst));
    for (int64_t t = tFirst; t < tEnd; ++t) {
        const int64_t major = m0 + step * t;
        const int64_t minor = xMajor ? MinorAt(From.Y, dy, t, n) : MinorAt(From.X, dx, t, n);
        const int64_t x = xMajor ? major : minor;
        const int64_t y = xMajor ? minor : major;
        if (x >= Clip.Left && x < Clip.Right && y >= Clip.Top && y < Clip.Bottom)
            pixels.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
    return pixels;
}
