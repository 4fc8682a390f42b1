// Colour reduction and palettes: reduction of a picture to a number of colours, the nearest palette colour,
// logical palettes, two-colour pictures to 1 bit, a row converter between bit depths, and the expansion of
// 1-bit rows and pictures to 24 bits.
#include "processing/convert/colour_reduction.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask_bits.h"
#include "processing/convert/quantizer.h"
#include "processing/tone/tone.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// After each row y (from 0): trunc((y + 1) x 100 / (height + 0.5)).
void ReportRowPercent(TProgressRec& progress, double factor, int32_t y)
{
    if (progress.OnProgress)
        progress.OnProgress(progress.Sender, qm::ProgressPercent(y + 1.0, factor));
}

// The grey sum of a colour divided by 100, rounded and taken as a byte, as the two-colour test compares them.
uint8_t RoundedGreyByte(const TRGB& c)
{
    const double sum = static_cast<double>(c.r) * gRedToGrayCoef + static_cast<double>(c.g) * gGreenToGrayCoef +
                       static_cast<double>(c.b) * gBlueToGrayCoef;
    // The cast keeps the low byte, so where the weights sum past 100 a grey of 260 would compare
    // as 4.
    return static_cast<uint8_t>(qm::RoundToInt32(sum / 100));
}

// Pixel X of a 1-, 4- or 8-bit row, most significant bits first.
uint8_t IndexAt(const uint8_t* row, int32_t bits, int32_t x)
{
    switch (bits) {
    case 1:
        // For x = 10 this takes byte 1 and shifts it right by 5, because pixel 10 is the third
        // from the left in that byte.
        return static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
        return (x & 1) != 0 ? static_cast<uint8_t>(row[x >> 1] & 0x0F) : static_cast<uint8_t>(row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

// ORs the low four bits of Value into nibble X of a 4-bit row, the high nibble being the left pixel.
void OrNibble(uint8_t* row, int32_t x, int32_t value)
{
    // The mask keeps a larger value out of the neighbouring pixel: 0x1F is stored as 0x0F. Bits
    // already set in the nibble stay set, so the row has to be zero before its first pixel is
    // written.
    const auto v = static_cast<uint8_t>(value & 0x0F);
    row[x >> 1] |= (x & 1) != 0 ? v : static_cast<uint8_t>(v << 4);
}

// Palette entry Index as its three bytes, black past the palette's end.
void PutEntry(uint8_t* dest, std::span<const TRGB> palette, uint8_t index)
{
    const TRGB c = index < palette.size() ? palette[index] : TRGB{0, 0, 0};
    // A 24-bit pixel is stored blue first, so the members are written in that order whatever their
    // order in TRGB.
    dest[0] = c.b;
    dest[1] = c.g;
    dest[2] = c.r;
}

TRGB ColourAt(const uint8_t* row, int32_t x)
{
    const uint8_t* p = row + static_cast<size_t>(x) * 3;
    return TRGB{p[0], p[1], p[2]};
}

// Counts the bytes that hold pixels, without any padding at the row's end: 10 pixels take 2 bytes
// at 1 bit, and 5 pixels take 3 bytes at 4 bits. An unknown depth gives 0.
int32_t RowBytes(int32_t bits, int32_t width)
{
    switch (bits) {
    case 1:
        return (width + 7) / 8;
    case 4:
        return (width + 1) / 2;
    case 8:
        return width;
    case 24:
        return 3 * width;
    default:
        return 0;
    }
}

// The conversions from palette depths (1, 4, 8 bits); false for a pair that does not exist.
bool ConvertIndexRow(const uint8_t* source, uint8_t* dest, int32_t xbits, int32_t ybits, int32_t width,
                     std::span<const TRGB> palette)
{
    // Copies whole bytes, so the unused bits after the last pixel of a 1- or 4-bit row come along
    // too.
    if (xbits == ybits) {
        std::memcpy(dest, source, static_cast<size_t>(RowBytes(xbits, width)));
        return true;
    }
    if (xbits == 8 && ybits == 1) {
        // The loop sets bits but does not clear any, so the row must start at zero.
        std::memset(dest, 0, static_cast<size_t>(RowBytes(1, width)));
        for (int32_t x = 0; x < width; ++x)
            if (source[x] != 0) // any set byte sets its own bit, never its neighbours'
                qm::mask::PutBit(dest, x, true);
        return true;
    }
    // Equal depths and 8 to 1 are already dealt with, so what passes here is a widening. 8 to 4
    // fails because the target is narrower, and 4 to 1 because 1 is not among the targets.
    if ((ybits != 4 && ybits != 8 && ybits != 24) || ybits < xbits)
        return false;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t index = IndexAt(source, xbits, x);
        switch (ybits) {
        case 4:
            OrNibble(dest, x, index);
            break;
        case 8:
            // The index is kept as a number and not scaled to a grey: a set pixel of a 1-bit row
            // becomes 1, not 255.
            dest[x] = index;
            break;
        default:
            PutEntry(dest + static_cast<size_t>(x) * 3, palette, index);
            break;
        }
    }
    return true;
}

// The conversions from 24 and 32 bits; false for a pair that does not exist or a missing quantiser.
bool ConvertColourRow(const uint8_t* source, uint8_t* dest, int32_t xbits, int32_t ybits, int32_t width,
                      const TCVQuantizer* quantizer)
{
    if (xbits == 32 && ybits == 24) {
        // The fourth byte of each source pixel is dropped.
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(dest + static_cast<size_t>(x) * 3, source + static_cast<size_t>(x) * 4, 3);
        return true;
    }
    if (xbits != 24)
        return false;
    if (ybits == 24) {
        std::memcpy(dest, source, static_cast<size_t>(width) * 3);
        return true;
    }
    // Reducing 24 bits to an index needs the quantiser to choose it; the other pairs work without
    // one.
    if ((ybits != 4 && ybits != 8) || quantizer == nullptr)
        return false;
    for (int32_t x = 0; x < width; ++x) {
        // The index is cut to the target's size, four bits in OrNibble or eight by the cast, so
        // the quantiser's palette should have at most 16 or 256 colours.
        const int32_t index = quantizer->GetRGBIndex(ColourAt(source, x));
        if (ybits == 4)
            OrNibble(dest, x, index);
        else
            dest[x] = static_cast<uint8_t>(index);
    }
    return true;
}

} // namespace

// Measures distance as the sum of the three channel differences and keeps the first smallest one.
// For the colour 10, 10, 10, black and 20, 20, 20 are both 30 away, so whichever comes earlier
// wins. An empty palette or a count of 0 or less also returns 0, so that result does not prove a
// match.
int32_t _GetSimilColor(std::span<const TRGB> Palette, int32_t Count, const TRGB& Color)
{
    const size_t count = Count <= 0 ? 0 : std::min(Palette.size(), static_cast<size_t>(Count));
    int32_t best = 1000; // above the largest distance, 3 x 255
    int32_t index = 0;
    for (size_t i = 0; i < count; ++i) {
        const TRGB& e = Palette[i];
        const int32_t distance = std::abs(e.r - Color.r) + std::abs(e.g - Color.g) + std::abs(e.b - Color.b);
        if (distance < best) {
            best = distance;
            index = static_cast<int32_t>(i);
        }
    }
    return index;
}

// Succeeds when the picture has exactly two colours; one colour, or three and more, gives nil.
// Colour0 and Colour1 are written during the scan, so they may have changed even when nil is
// returned, and they mean something to the caller just when there is a result.
std::unique_ptr<TCVBitmap> _ConvertTo1bitEx(TCVBitmap& Bitmap, TRGB& Colour0, TRGB& Colour1)
{
    if (Bitmap.IsEmpty())
        return nullptr;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    auto result = std::make_unique<TCVBitmap>();
    if (!result->Allocate(width, height, cv1g))
        return nullptr;
    const auto rowLen = static_cast<size_t>(result->GetRowLen());
    int32_t colours = 0;
    // A third colour settles the answer, so the scan stops there.
    for (int32_t y = 0; y < height && colours <= 2; ++y) {
        uint8_t* row = result->GetScanLine(y);
        std::memset(row, 0, rowLen);
        for (int32_t x = 0; x < width; ++x) {
            const TRGB c = Bitmap.GetPixels(x, y);
            if (colours == 0) {
                Colour0 = c;
                colours = 1;
            } else if (!EqualRGB(c, Colour0) && (colours == 1 || !EqualRGB(c, Colour1))) {
                Colour1 = c;
                if (++colours > 2)
                    break;
            }
            if (!EqualRGB(c, Colour0))
                qm::mask::PutBit(row, x, true);
        }
    }
    if (colours != 2)
        return nullptr;
    // Makes the set bits stand for the lighter colour. If the first pixel is white and the other
    // colour black, 0 is below 255, so bits and colours are both turned round; doing one without
    // the other would exchange the colours. Equal greys keep the order in which they were found.
    if (RoundedGreyByte(Colour1) < RoundedGreyByte(Colour0)) {
        _Negative1BitEx(*result);
        std::swap(Colour0, Colour1);
    }
    return result;
}

// Looks up each source byte in C1TO24, whose entries hold the 24 bytes of eight finished pixels.
void _ConvRow1To24(const uint8_t* Source, uint8_t* Dest, int32_t Width)
{
    if (Width <= 0)
        return;
    const int32_t whole = Width / 8;
    for (int32_t i = 0; i < whole; ++i)
        std::memcpy(Dest + static_cast<size_t>(i) * 24, C1TO24[Source[i]].data(), 24);
    // With a width of 10, one whole byte gives 24 bytes and the remaining 2 pixels take 6 bytes
    // from the next entry. Nothing is written past the last pixel, and no further source byte is
    // read when the width divides by 8.
    const int32_t rest = Width % 8;
    if (rest != 0)
        std::memcpy(Dest + static_cast<size_t>(whole) * 24, C1TO24[Source[whole]].data(),
                    static_cast<size_t>(rest) * 3);
}

void _Conv1to24(TBitmap& Source, TBitmap& Dest, TProgressRec& Progress)
{
    // The format is changed while Dest is 1 x 1, so no large old image goes through the change.
    // Source must be another bitmap, because its size is read after this.
    Dest.SetSize(1, 1);
    Dest.SetPixelFormat(pf24bit);
    Dest.SetSize(Source.GetWidth(), Source.GetHeight());
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    if (width <= 0)
        return;
    // The extra half row keeps the last report below 100: 4 rows report 22, 44, 66 and 88.
    const double factor = 100 / (height + 0.5);
    for (int32_t y = 0; y < height; ++y) {
        _ConvRow1To24(Source.ScanLine(y), Dest.ScanLine(y), width);
        ReportRowPercent(Progress, factor, y);
    }
}

void _Conv1to24Ex(TCVBitmap& Source, TCVBitmap& Dest, TProgressRec& Progress)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    // Allocate comes last, so Dest keeps its image when Source is empty or the same bitmap.
    // Source's format is not tested: its rows are read as 1-bit, so the caller must pass cv1g.
    if (&Source == &Dest || Source.IsEmpty() || !Dest.Allocate(width, height, cv24RGB))
        return;
    const double factor = 100 / (height + 0.5);
    for (int32_t y = 0; y < height; ++y) {
        _ConvRow1To24(Source.GetScanLine(y), Dest.GetScanLine(y), width);
        ReportRowPercent(Progress, factor, y);
    }
}

void _ConvertToEx(TCVBitmap& Bitmap, int32_t NColors, std::span<TRGB> Palette, const TCVProgressEvent& OnProgress,
                  TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || NColors < 1)
        return;
    std::vector<TRGB> own;
    if (Palette.empty()) {
        // Palette is pointed at this local storage, which therefore has to last until the final
        // row is done.
        own.resize(static_cast<size_t>(NColors));
        Palette = own;
    }
    // Built before the loop, while the picture still has its own colours; the loop then overwrites
    // them row by row.
    const TCVQuantizer quantizer(Bitmap, Palette, NColors);
    // Guards the lookup below: with 256 colours asked for but a palette of 16 entries, index 20
    // leaves the pixel unchanged.
    const int32_t used = std::min(NColors, static_cast<int32_t>(Palette.size()));
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const double factor = 100 / (height + 0.5);
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<TRGB*>(Bitmap.GetScanLine(y));
        for (int32_t x = 0; x < width; ++x) {
            const int32_t index = quantizer.GetRGBIndex(row[x]);
            if (index >= 0 && index < used) // a colour the quantiser cannot place keeps its value
                row[x] = Palette[static_cast<size_t>(index)];
        }
        if (OnProgress)
            OnProgress(Sender, qm::ProgressPercent(y + 1.0, factor));
    }
}

HPALETTE _CreateWinPalette(std::span<const TRGB> Palette, int32_t Count)
{
    // A negative Count is raised to 0 before the cast, which would otherwise turn it into a huge
    // number and let the whole palette through.
    const size_t count = std::min(
        {Palette.size(), static_cast<size_t>(std::max(Count, 0)), static_cast<size_t>(kCVLogPaletteMaxEntries)});
    if (count == 0)
        return nullptr;
    auto palette = std::make_unique<TCVLogPalette>();
    palette->Entries.reserve(count);
    // The entries are copies, so the caller's palette may change or go away afterwards.
    for (size_t i = 0; i < count; ++i)
        palette->Entries.push_back(TRGBQuad{Palette[i].b, Palette[i].g, Palette[i].r, 0});
    return palette;
}

// Returns the number of pixel bytes in the converted row, or 0 for a pair of depths that is not
// supported: 10 pixels from 8 bits to 1 return 2. Palette matters when indices become 24-bit
// colours, and Quantizer when 24-bit colours become indices.
int32_t _ConvertXBitsToYBits(const uint8_t* Source, uint8_t* Dest, uint16_t XBits, uint16_t YBits, uint16_t Width,
                             std::span<const TRGB> Palette, const TCVQuantizer* Quantizer)
{
    const bool fromIndices = XBits == 1 || XBits == 4 || XBits == 8;
    const bool converted = fromIndices ? ConvertIndexRow(Source, Dest, XBits, YBits, Width, Palette)
                                       : ConvertColourRow(Source, Dest, XBits, YBits, Width, Quantizer);
    return converted ? RowBytes(YBits, Width) : 0;
}
