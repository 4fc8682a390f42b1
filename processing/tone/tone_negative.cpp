// The negative in every pixel format, of byte runs and of whole 1-bit pictures.
#include "processing/tone/tone.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"
#include "processing/component/rect_rows.h"

#include <cstring>

namespace {

// Complements bits First .. Last - 1 of a 1-bit row (most significant bit first); whole bytes at once.
void ComplementBits(uint8_t* Row, int32_t First, int32_t Last)
{
    int32_t x = First;
    for (; x < Last && x % 8 != 0; ++x)
        Row[x / 8] ^= static_cast<uint8_t>(0x80u >> (x % 8));
    const int32_t wholeBytes = (Last - x) / 8;
    _NegativeBuffer(Row + x / 8, wholeBytes);
    for (x += 8 * wholeBytes; x < Last; ++x)
        Row[x / 8] ^= static_cast<uint8_t>(0x80u >> (x % 8));
}

TRGB Inverted(const TRGB& c)
{
    return CreateRGB(static_cast<uint8_t>(255 - c.r), static_cast<uint8_t>(255 - c.g), static_cast<uint8_t>(255 - c.b));
}

// Pixels of a record type without a level of their own: through RGB and back.
template <typename Pixel, typename ToRGB, typename FromRGB>
void InvertThroughRGB(uint8_t* Row, int32_t First, int32_t Last, ToRGB toRGB, FromRGB fromRGB)
{
    for (int32_t x = First; x < Last; ++x) {
        uint8_t* const at = Row + static_cast<int64_t>(x) * sizeof(Pixel);
        Pixel p;
        std::memcpy(&p, at, sizeof p);
        p = fromRGB(Inverted(toRGB(p)));
        std::memcpy(at, &p, sizeof p);
    }
}

void InvertFloats(uint8_t* Row, int32_t First, int32_t Last)
{
    for (int32_t x = First; x < Last; ++x) {
        uint8_t* const at = Row + 4 * static_cast<int64_t>(x);
        float v = 0;
        std::memcpy(&v, at, sizeof v);
        v = 1.0f - v;
        std::memcpy(at, &v, sizeof v);
    }
}

// Blue, green and red of each four-byte pixel; alpha stays.
void InvertColourOfQuads(uint8_t* Row, int32_t First, int32_t Last)
{
    for (int64_t x = First; x < Last; ++x)
        _NegativeBuffer(Row + 4 * x, 3);
}

// The bytes per pixel of the formats whose negative is the complement of every byte: 255 - v for bytes, and
// 65535 - v for 16-bit words, whose two bytes are complemented alike.
int32_t ComplementedBytesPerPixel(TCVPixelFormat Format)
{
    switch (Format) {
    case cv8g:
        return 1;
    case cv16g:
        return 2;
    case cv24RGB:
        return 3;
    case cv48RGB:
        return 6;
    default:
        return 0;
    }
}

void InvertRow(TCVPixelFormat Format, uint8_t* Row, int32_t First, int32_t Last)
{
    if (const int64_t bytes = ComplementedBytesPerPixel(Format); bytes > 0) {
        // One run per row for the compiler to vectorise: the eight-byte path of old gave these same bytes.
        _NegativeBuffer(Row + bytes * First, bytes * (Last - First));
        return;
    }
    switch (Format) {
    case cv1g:
        ComplementBits(Row, First, Last);
        break;
    case cv32RGB:
        InvertColourOfQuads(Row, First, Last);
        break;
    case cv32f:
        InvertFloats(Row, First, Last);
        break;
    case cvCMYK:
        InvertThroughRGB<TCMYK>(Row, First, Last, CVCMYK2RGB, CVRGB2CMYK);
        break;
    case cvCIELab:
        InvertThroughRGB<TCIELab>(Row, First, Last, CVCIELAB2RGB, CVRGB2CIELAB);
        break;
    default:
        break;
    }
}

// Every palette entry, whatever the rectangle: the picture's colours are all inverted at once.
void InvertPalette(TCVBitmap& Bitmap)
{
    for (int32_t i = 0; i < Bitmap.GetPaletteLen(); ++i)
        Bitmap.SetPalette(i, Inverted(Bitmap.GetPalette(i)));
}

} // namespace

void _Negative(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress,
               TObject* Sender)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (format == cv8p) {
        InvertPalette(Bitmap);
        return;
    }
    if (!kNegativeFormats.Contains(format))
        return;
    const qm::TCVClippedRect rect = qm::ClipToPicture(Bitmap, x1, y1, x2, y2);
    qm::EachRowOfRect(Bitmap, rect, OnProgress, Sender,
                      [&](uint8_t* row, int32_t) { InvertRow(format, row, rect.X1, rect.X2); });
}

void _NegativeBuffer(uint8_t* Buffer, int64_t Count)
{
    for (int64_t i = 0; i < Count; ++i)
        Buffer[i] = static_cast<uint8_t>(~Buffer[i]);
}

void _Negative1BitEx(TCVBitmap& Bitmap)
{
    if (Bitmap.GetPixelFormat() != cv1g || Bitmap.IsEmpty())
        return;
    // Whole rows, an odd last byte included: with an 8-bit row alignment a row may end on one.
    const int64_t rowLen = Bitmap.GetRowLen();
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        _NegativeBuffer(Bitmap.GetScanLine(y), rowLen);
}
