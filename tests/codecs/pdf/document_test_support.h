// What the document writers' tests share: the clock held still (support/fixed_clock.h), pictures of 8 × 8 blocks,
// the written bytes as text, the objects of a PDF found by number, and the pages both writers refuse.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "support/fixed_clock.h"
#include "support/stream_bytes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace qm::test {

// The block of a pixel in a picture cut into 8 × 8 blocks.
inline int32_t BlockOf(int32_t At, int32_t Size)
{
    return At * 8 / Size;
}

inline TRGB BlockColour(int32_t Bx, int32_t By)
{
    return TRGB{static_cast<uint8_t>((Bx * By * 37 + 11) % 256), static_cast<uint8_t>(By * 32 + 10),
                static_cast<uint8_t>(Bx * 32 + 10)};
}

inline bool BlockWhite(int32_t Bx, int32_t By)
{
    return (Bx + By * 3) % 5 < 2;
}

// The picture's colour at a pixel: its block's colour, inverted at the block's first pixel so that a shift of one
// row or column shows.
inline TRGB PicturePixel(bool OneBit, int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    const int32_t bx = BlockOf(X, Width), by = BlockOf(Y, Height);
    const bool corner = BlockOf(X - 1, Width) != bx && BlockOf(Y - 1, Height) != by && X > 0 && Y > 0;
    if (OneBit) {
        const uint8_t v = (BlockWhite(bx, by) != corner) ? 255 : 0;
        return TRGB{v, v, v};
    }
    const TRGB c = BlockColour(bx, by);
    return corner
               ? TRGB{static_cast<uint8_t>(255 - c.b), static_cast<uint8_t>(255 - c.g), static_cast<uint8_t>(255 - c.r)}
               : c;
}

inline std::unique_ptr<TCVBitmap> BlockPicture(TCVPixelFormat Format, int32_t Width, int32_t Height)
{
    auto picture = std::make_unique<TCVBitmap>();
    picture->Allocate(Width, Height, Format);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const TRGB c = PicturePixel(Format == cv1g, x, y, Width, Height);
            if (Format == cv1g)
                picture->SetPixels_cv1g(x, y, c.r != 0);
            else
                picture->SetPixels_cv24RGB(x, y, c);
        }
    return picture;
}

inline std::string Text(TMemoryStream& Stream)
{
    const auto bytes = StreamBytes(Stream);
    return std::string(bytes.begin(), bytes.end());
}

// The text between "N 0 obj" and its "endobj"; empty when the document has no such object.
inline std::string PdfObject(const std::string& Document, int32_t Number)
{
    const std::string open = "\n" + std::to_string(Number) + " 0 obj\n";
    const size_t at = Document.find(open);
    if (at == std::string::npos)
        return {};
    const size_t start = at + open.size();
    return Document.substr(start, Document.find("\nendobj\n", start) - start);
}

// Pictures and paper that give a page no reader can draw, which both writers refuse.
struct TUndrawablePage
{
    const char* Name;
    int32_t Width, Height, PaperWidth, PaperHeight;
};
inline constexpr TUndrawablePage kUndrawablePages[] = {
    {"an empty picture", 0, 0, 595, 842},        {"a picture of no rows", 4, 0, 595, 842},
    {"a picture of no columns", 0, 4, 595, 842}, {"paper of no width", 4, 4, 0, 842},
    {"paper of no height", 4, 4, 595, 0},        {"paper of negative width", 4, 4, -1, 842},
};

// A progress record with an abort flag of its own.
struct TFlaggedProgress
{
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;
    TFlaggedProgress() { Progress.AbortFlag = &Aborting; }
};

} // namespace qm::test
