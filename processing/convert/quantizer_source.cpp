// The quantisers' 24-bit row view over a TCVBitmap or a class-library TBitmap.
#include "processing/convert/quantizer_source.h"

#include "core/bitmap/bitmap.h"
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstring>

namespace qm {
namespace {

constexpr int32_t kBytesPerPixel = 3;

class TCVBitmapRows final : public TQuantizerSource
{
public:
    explicit TCVBitmapRows(TCVBitmap& Bitmap) : TQuantizerSource(Bitmap.GetWidth(), Bitmap.GetHeight()), FBitmap(Bitmap)
    {
    }

    const uint8_t* Row(int32_t Y) override { return FBitmap.GetScanLine(Y); }

private:
    TCVBitmap& FBitmap;
};

// Pictures of other formats are read pixel by pixel as colours into one reused row.
class TCVBitmapConvertedRows final : public TQuantizerSource
{
public:
    explicit TCVBitmapConvertedRows(TCVBitmap& Bitmap)
        : TQuantizerSource(Bitmap.GetWidth(), Bitmap.GetHeight()), FBitmap(Bitmap),
          FRow(static_cast<size_t>(std::max(Bitmap.GetWidth(), 0)) * kBytesPerPixel)
    {
    }

    const uint8_t* Row(int32_t Y) override
    {
        for (int32_t x = 0; x < Width(); ++x) {
            const TRGB c = FBitmap.GetPixels(x, Y);
            uint8_t* p = FRow.data() + static_cast<size_t>(x) * kBytesPerPixel;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
        return FRow.data();
    }

private:
    TCVBitmap& FBitmap;
    std::vector<uint8_t> FRow;
};

class TBitmapRows final : public TQuantizerSource
{
public:
    explicit TBitmapRows(TBitmap& Bitmap) : TQuantizerSource(Bitmap.GetWidth(), Bitmap.GetHeight()), FBitmap(Bitmap) {}

    const uint8_t* Row(int32_t Y) override { return FBitmap.ScanLine(Y); }

private:
    TBitmap& FBitmap;
};

// Holds a 24-bit copy of a class-library bitmap of another depth; the copy converts its pixels itself.
class TBitmapCopyRows final : public TQuantizerSource
{
public:
    explicit TBitmapCopyRows(const TBitmap& Bitmap) : TQuantizerSource(Bitmap.GetWidth(), Bitmap.GetHeight())
    {
        // Format first (it resets the colour table), then the table, then the size, then the rows as they are.
        FCopy.SetPixelFormat(Bitmap.GetPixelFormat());
        TRGBQuad table[256];
        const uint32_t count = Bitmap.GetColorTable(0, 256, table);
        FCopy.SetColorTable(0, count, table);
        FCopy.SetSize(Bitmap.GetWidth(), Bitmap.GetHeight());
        const int64_t rowLen = CVBitmapRowLen(Bitmap.GetWidth(), TBitmapStorageBits(Bitmap.GetPixelFormat()), 32);
        for (int32_t y = 0; y < Bitmap.GetHeight() && rowLen > 0; ++y)
            std::memcpy(FCopy.ScanLine(y), Bitmap.ScanLine(y), static_cast<size_t>(rowLen));
        FCopy.SetPixelFormat(pf24bit);
    }

    const uint8_t* Row(int32_t Y) override { return FCopy.ScanLine(Y); }

private:
    TBitmap FCopy;
};

} // namespace

std::unique_ptr<TQuantizerSource> MakeQuantizerSource(TCVBitmap& Bitmap)
{
    if (Bitmap.GetPixelFormat() == cv24RGB)
        return std::make_unique<TCVBitmapRows>(Bitmap);
    return std::make_unique<TCVBitmapConvertedRows>(Bitmap);
}

std::unique_ptr<TQuantizerSource> MakeQuantizerSource(TBitmap& Bitmap)
{
    if (Bitmap.GetPixelFormat() == pf24bit)
        return std::make_unique<TBitmapRows>(Bitmap);
    return std::make_unique<TBitmapCopyRows>(Bitmap);
}

} // namespace qm
