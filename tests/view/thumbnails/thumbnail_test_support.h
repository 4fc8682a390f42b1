// Thumbnail views and pictures for their tests: a headless view and pictures whose every pixel can be told apart.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/base/component.h"
#include "view/thumbnails/thumbnail_view.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace qm::test {

// The first cell's top-left on the client, across and down.
inline constexpr int32_t kFirstCellAt = 4;

inline TComponentPtr<TCorvaneMView> MakeThumbnailView()
{
    return MakeComponent<TCorvaneMView>(nullptr);
}

// Byte x of row y of picture Seed.
inline uint8_t PatternByte(int32_t Seed, int32_t x, int32_t y)
{
    return static_cast<uint8_t>(x * 7 + y * 13 + Seed * 31 + ((x * y) >> 3));
}

// A Width x Height picture of Format whose bytes follow PatternByte.
inline void FillPattern(TCVBitmap& Bitmap, int32_t Seed)
{
    const int32_t rowBytes = (Bitmap.GetWidth() * Bitmap.GetBitCount() + 7) / 8;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < rowBytes; ++x)
            row[x] = PatternByte(Seed, x, y);
    }
}

// Same size, format and row bytes (the bits a row holds; padding is not compared).
inline bool SamePixels(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    const int32_t bits = A.GetWidth() * A.GetBitCount();
    for (int32_t y = 0; y < A.GetHeight(); ++y) {
        const uint8_t* a = A.GetScanLine(y);
        const uint8_t* b = B.GetScanLine(y);
        if (std::memcmp(a, b, static_cast<size_t>(bits / 8)) != 0)
            return false;
        if (bits % 8 != 0) {
            const auto mask = static_cast<uint8_t>(0xFF << (8 - bits % 8));
            if ((a[bits / 8] & mask) != (b[bits / 8] & mask))
                return false;
        }
    }
    return true;
}

// A 24-bit picture of Width x Height in one colour (0x00BBGGRR), with an alpha channel of Alpha when it is not 255.
inline void FillSolid(TCVBitmap& Bitmap, int32_t Width, int32_t Height, TColor Colour, uint8_t Alpha = 255)
{
    Bitmap.Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < Width; ++x) {
            row[3 * x] = static_cast<uint8_t>(Colour >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(Colour >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(Colour);
        }
    }
    if (Alpha != 255)
        Bitmap.GetAlphaChannel()->Fill(Alpha);
}

// Appends Count images holding Width x Height pictures in one colour each: image i has Colours[i % size].
template <class View>
void AppendSolidImages(View& Thumbs, int32_t Count, int32_t Width, int32_t Height,
                       std::initializer_list<TColor> Colours)
{
    for (int32_t i = 0; i < Count; ++i) {
        TCVBitmap picture;
        FillSolid(picture, Width, Height, *(Colours.begin() + i % static_cast<int32_t>(Colours.size())));
        const int32_t idx = Thumbs.AppendImage();
        Thumbs.SetCVBitmap(idx, &picture);
    }
}

// The multiple selection's list, in the order of selection.
inline std::vector<int32_t> MultiSelection(const TCorvaneMView& View)
{
    std::vector<int32_t> list;
    for (int32_t i = 0; i < View.GetMultiSelectedImagesCount(); ++i)
        list.push_back(View.GetMultiSelectedImages(i));
    return list;
}

// Paints the whole control now, as the window system's paint message does after an invalidation.
template <class View>
void PaintAll(View& Thumbs)
{
    Thumbs.Invalidate();
    Thumbs.Perform(WM_PAINT, 0, 0);
}

} // namespace qm::test
