// Pictures for the quantiser tests, made from formulas: as plain rows, as TCVBitmap and as TBitmap.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/gfx/bitmap.h"
#include "processing/convert/quantizer_source.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace qm::test {

using TColourOf = std::function<TRGB(int32_t X, int32_t Y)>;

inline TRGB Rgb(int32_t r, int32_t g, int32_t b)
{
    return TRGB{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

inline TRGB Grey(int32_t v)
{
    return Rgb(v, v, v);
}

// A colour as 0xRRGGBB, so that expectations compare and print plainly.
inline uint32_t Hex(const TRGB& c)
{
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

inline std::vector<uint32_t> Hex(const std::vector<TRGB>& colours, size_t count)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < count && i < colours.size(); ++i)
        out.push_back(Hex(colours[i]));
    return out;
}

// A picture held in one vector of 24-bit rows.
class TPixelRows final : public TQuantizerSource
{
public:
    TPixelRows(int32_t Width, int32_t Height, const TColourOf& ColourOf)
        : TQuantizerSource(Width, Height), FPixels(static_cast<size_t>(PixelCount()) * 3)
    {
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                const TRGB c = ColourOf(x, y);
                uint8_t* p = &FPixels[Offset(x, y)];
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
            }
    }

    const uint8_t* Row(int32_t Y) override { return &FPixels[Offset(0, Y)]; }

    TRGB At(int32_t X, int32_t Y)
    {
        const uint8_t* p = Row(Y) + static_cast<size_t>(X) * 3;
        return TRGB{p[0], p[1], p[2]};
    }

private:
    size_t Offset(int32_t X, int32_t Y) const
    {
        return (static_cast<size_t>(Y) * static_cast<size_t>(Width()) + static_cast<size_t>(X)) * 3;
    }

    std::vector<uint8_t> FPixels;
};

inline std::unique_ptr<TCVBitmap> MakeBitmap(int32_t Width, int32_t Height, const TColourOf& ColourOf)
{
    auto bitmap = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            bitmap->SetPixels_cv24RGB(x, y, ColourOf(x, y));
    return bitmap;
}

inline std::unique_ptr<TBitmap> MakeTBitmap(int32_t Width, int32_t Height, const TColourOf& ColourOf)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(Width, Height);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const TRGB c = ColourOf(x, y);
            std::memcpy(bitmap->ScanLine(y) + static_cast<size_t>(x) * 3, &c, 3);
        }
    return bitmap;
}

// Many colours, smooth in two directions and busy in the third.
inline TRGB Gradient(int32_t X, int32_t Y)
{
    return Rgb(X * 4, Y * 4, (X * Y + 3 * X) & 255);
}

// A fingerprint of a palette's first Count entries (FNV-1a over their bytes), to pin a checked result.
inline uint32_t Fingerprint(const std::vector<TRGB>& Palette, size_t Count)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < Count; ++i)
        for (const uint8_t byte : {Palette[i].b, Palette[i].g, Palette[i].r})
            h = (h ^ byte) * 16777619u;
    return h;
}

} // namespace qm::test
