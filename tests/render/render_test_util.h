// Shared helpers of the renderer tests: small pictures filled by a rule, and one call with nil tables.
#pragma once

#include "core/bitmap/bitmap.h"
#include "core/colour/blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>

inline bool operator==(const TRGB& a, const TRGB& b)
{
    return a.b == b.b && a.g == b.g && a.r == b.r;
}

inline void PrintTo(const TRGB& c, std::ostream* os)
{
    *os << "(r " << int{c.r} << ", g " << int{c.g} << ", b " << int{c.b} << ")";
}

namespace qm::test {

// A memory picture; GetScanLine and the accessors are the only way the tests touch pixels.
inline std::unique_ptr<TCVBitmap> MakePicture(int32_t width, int32_t height, TCVPixelFormat format)
{
    auto b = std::make_unique<TCVBitmap>();
    b->SetMinFileSize(INT64_MAX);
    b->SetLocation(cvMemory);
    b->Allocate(width, height, format);
    return b;
}

inline std::unique_ptr<TCVBitmap> MakeRGB(int32_t width, int32_t height,
                                          const std::function<TRGB(int32_t, int32_t)>& at)
{
    auto b = MakePicture(width, height, cv24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b->SetPixels_cv24RGB(x, y, at(x, y));
    return b;
}

inline std::unique_ptr<TCVBitmap> MakeFilled(int32_t width, int32_t height, TRGB colour)
{
    return MakeRGB(width, height, [colour](int32_t, int32_t) { return colour; });
}

// The destination rectangle, the source rectangle and the options of one call.
struct TDraw
{
    int32_t xDst, yDst, dxDst, dyDst;
    int32_t xSrc, ySrc, dxSrc, dySrc;
    int32_t Transparency = 255;
    TCVRenderOperation Operation = cvlNormal;
    bool EnableAlpha = true;
    bool SolidBackground = false;
    const TRect* UpdRect = nullptr;
    TResampleFilter Filter = rfNone;
};

// One call that builds and frees its own tables.
inline void Draw(TCVBitmap& source, TCVBitmap& dest, const TDraw& d)
{
    uint8_t** rows = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    source.RenderToTCVBitmap(dest, rows, xlut, ylut, d.UpdRect, d.xDst, d.yDst, d.dxDst, d.dyDst, d.xSrc, d.ySrc,
                             d.dxSrc, d.dySrc, d.EnableAlpha, d.SolidBackground, d.Transparency, d.Filter, true,
                             d.Operation);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(xlut, nullptr);
    EXPECT_EQ(ylut, nullptr);
}

// The whole picture drawn 1:1 at the top left.
inline TDraw OneToOne(int32_t width, int32_t height)
{
    return TDraw{0, 0, width, height, 0, 0, width, height};
}

inline TRGB Grey(uint8_t v)
{
    return {v, v, v};
}

} // namespace qm::test
