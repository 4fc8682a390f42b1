// Small pixel and numeric routines used everywhere: clamps, minima and maxima, swaps, colour records and TColor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/base/defs.h"
#include "platform/base/types.h"

inline int32_t imin(int32_t a, int32_t b)
{
    return b < a ? b : a;
}

inline int32_t imax(int32_t a, int32_t b)
{
    return a < b ? b : a;
}

// low when v <= low (low wins when low > high), v below high, else high.
inline int32_t ilimit(int32_t v, int32_t low, int32_t high)
{
    if (v <= low)
        return low;
    return v < high ? v : high;
}

inline uint8_t blimit(int32_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint8_t>(v);
}

// The same for levels computed in 64 bits from caller integers.
inline uint8_t blimit64(int64_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint8_t>(v);
}

inline uint16_t wlimit(int32_t v)
{
    return v < 0 ? 0 : v > 65535 ? 65535 : static_cast<uint16_t>(v);
}

// a on ties.
inline double dmin(double a, double b)
{
    return b >= a ? a : b;
}

// a on ties.
inline double dmax(double a, double b)
{
    return b > a ? b : a;
}

// trunc(x), plus 1 when the fraction is positive: 2.0 -> 2, 2.1 -> 3, -2.5 -> -2.
int32_t CVCeil(double x);

inline void iswap(int32_t& a, int32_t& b)
{
    std::swap(a, b);
}

inline void dwswap(uint32_t& a, uint32_t& b)
{
    std::swap(a, b);
}

inline void bswap(uint8_t& a, uint8_t& b)
{
    std::swap(a, b);
}

inline void cvdswap(double& a, double& b)
{
    std::swap(a, b);
}

inline void i64swap(int64_t& a, int64_t& b)
{
    std::swap(a, b);
}

// Orders the corners: x1 <= x2 and y1 <= y2 afterwards.
inline void OrdCor(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
}

inline TRGB CreateRGB(uint8_t r, uint8_t g, uint8_t b)
{
    return TRGB{b, g, r};
}

inline TRGBA CreateRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return TRGBA{b, g, r, a};
}

// The bytes are stored as given, not inverted.
inline TCMYK CreateCMYK(uint8_t c, uint8_t m, uint8_t y, uint8_t k)
{
    return TCMYK{c, m, y, k};
}

inline TRGB CreateRGBFromInt(int32_t r, int32_t g, int32_t b)
{
    return CreateRGB(blimit(r), blimit(g), blimit(b));
}

// A colour's red, green or blue level by number (0 red, 1 green, 2 blue), for code that runs over the channels.
inline uint8_t& RGBChannel(TRGB& c, size_t k)
{
    return k == 0 ? c.r : k == 1 ? c.g : c.b;
}
inline uint8_t RGBChannel(const TRGB& c, size_t k)
{
    return k == 0 ? c.r : k == 1 ? c.g : c.b;
}

// The library grey with the current weights.
inline int32_t _RGBToGray(const TRGB& c)
{
    return qm::LibraryGrey(c);
}

inline TColor TRGB2TColor(const TRGB& c)
{
    return c.r + c.g * 256 + c.b * 65536;
}

// No clamping: an excess spills into the next byte, RGB2TColor(300, 0, 0) = 300.
inline TColor RGB2TColor(int32_t r, int32_t g, int32_t b)
{
    return static_cast<TColor>(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                               (static_cast<uint32_t>(b) << 16));
}

// System colour codes are resolved first.
TRGB TColor2TRGB(TColor color);
TRGBA TColor2TRGBA(TColor color, uint8_t alpha);

inline bool EqualRGB(const TRGB& a, const TRGB& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
