// The picture as the colour quantisers read it: 24-bit rows (blue, green, red), top row first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TCVBitmap;

namespace qm {

// Both quantisers walk a picture through this view, so that they see a TCVBitmap and a class-library
// TBitmap alike and never depend on how the rows are stored.
class TQuantizerSource
{
public:
    virtual ~TQuantizerSource() = default;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int64_t PixelCount() const { return static_cast<int64_t>(FWidth) * FHeight; }

    // Row Y (0 <= Y < Height): Width pixels of three bytes, blue first. Valid until the next call.
    virtual const uint8_t* Row(int32_t Y) = 0;

protected:
    TQuantizerSource(int32_t Width, int32_t Height) : FWidth(Width), FHeight(Height) {}

private:
    int32_t FWidth;
    int32_t FHeight;
};

// A cv24RGB bitmap is read in place; any other format is turned into 24-bit rows one row at a time.
std::unique_ptr<TQuantizerSource> MakeQuantizerSource(TCVBitmap& Bitmap);

// A 24-bit class-library bitmap is read in place; any other depth is read from a 24-bit copy, so that the
// caller's bitmap keeps its format.
std::unique_ptr<TQuantizerSource> MakeQuantizerSource(TBitmap& Bitmap);

} // namespace qm
