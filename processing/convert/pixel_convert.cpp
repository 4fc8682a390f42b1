// The conversion matrix of TCVBitmap: every pair of pixel formats, in one pass over the rows or through
// cv24RGB, and the in-place conversion that SetPixelFormat runs in every storage place.
#include "processing/convert/pixel_convert.h"

#include "core/base/pixel_bytes.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "core/bitmap/palette.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"
#include "processing/convert/black_white.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace qm {

int32_t OrderedDitherEntry(int64_t X, int64_t Y)
{
    return BWORDERPATTERN[static_cast<size_t>(X & 7)][static_cast<size_t>(Y & 7)];
}

namespace {

constexpr auto N = TConversionRoute::None;
constexpr auto D = TConversionRoute::Direct;
constexpr auto V = TConversionRoute::Via24;

// Row: source format; column: target format, both in the enumeration's order
// (cvnull, cv1g, cv8p, cv8g, cv16g, cv24RGB, cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB).
constexpr TConversionRoute kRoutes[kCVPixelFormatCount][kCVPixelFormatCount] = {
    {N, N, N, N, N, N, N, N, N, N, N}, // cvnull
    {N, N, D, D, D, D, D, V, D, V, D}, // cv1g
    {N, D, N, D, D, D, D, V, D, V, D}, // cv8p
    {N, D, D, N, D, D, D, V, D, V, D}, // cv8g
    {N, D, D, D, N, D, D, V, D, V, D}, // cv16g
    {N, D, D, D, D, N, D, D, D, D, D}, // cv24RGB
    {N, D, D, D, D, D, N, V, D, V, D}, // cv32f
    {N, V, V, V, V, D, V, N, V, V, D}, // cvCMYK
    {N, D, V, D, D, D, D, V, N, V, D}, // cv48RGB
    {N, V, V, V, V, D, V, V, V, N, D}, // cvCIELab
    {N, V, V, V, V, D, V, V, V, V, N}, // cv32RGB
};

} // namespace

TConversionRoute ConversionRoute(TCVPixelFormat From, TCVPixelFormat To)
{
    if (From >= kCVPixelFormatCount || To >= kCVPixelFormatCount)
        return N;
    return kRoutes[From][To];
}

} // namespace qm

namespace {

TRGB Grey(uint8_t v)
{
    return TRGB{v, v, v};
}

TRGB48 Grey48(uint16_t v)
{
    return TRGB48{v, v, v};
}

uint16_t Grey16Of(const TRGB& c)
{
    return qm::Grey16Of(c.r, c.g, c.b);
}

float GreyFOf(const TRGB& c)
{
    return qm::GreyFOf(c.r, c.g, c.b);
}

// What a source pixel gives a cv8p target: the palette it is indexed into.
enum class TIndexPalette : uint8_t
{
    BlackWhite, // entry 0 black, entry 1 white, the index being the bit
    GreyRamp,   // entry i = (i, i, i), the index being the grey level
};

// Readers of one source row: each offers the values the matrix takes from that format. A conversion to a
// format whose value a reader does not offer goes through cv24RGB (see kRoutes).
struct From1g
{
    const uint8_t* Row;
    const TRGB* Palette;
    static constexpr TIndexPalette kIndexPalette = TIndexPalette::BlackWhite;

    bool Bit(int64_t x) const { return qm::GetBit(Row, x); }
    uint8_t Index8(int64_t x) const { return Bit(x) ? 1 : 0; }
    int32_t Grey8(int64_t x) const { return Bit(x) ? 255 : 0; }
    uint16_t Grey16(int64_t x) const { return Bit(x) ? 65535 : 0; }
    float GreyF(int64_t x) const { return Bit(x) ? 1.0f : 0.0f; }
    TRGB Colour24(int64_t x) const { return Grey(Bit(x) ? 255 : 0); }
    TRGB48 RGB48(int64_t x) const { return Grey48(Bit(x) ? 65535 : 0); }
};

struct From8p
{
    const uint8_t* Row;
    const TRGB* Palette;

    TRGB Colour24(int64_t x) const { return Palette[Row[x]]; }
    int32_t Grey8(int64_t x) const { return qm::LibraryGrey(Colour24(x)); }
    uint16_t Grey16(int64_t x) const { return Grey16Of(Colour24(x)); }
    float GreyF(int64_t x) const { return GreyFOf(Colour24(x)); }
    TRGB48 RGB48(int64_t x) const { return qm::Widen24(Colour24(x)); }
};

struct From8g
{
    const uint8_t* Row;
    const TRGB* Palette;
    static constexpr TIndexPalette kIndexPalette = TIndexPalette::GreyRamp;

    uint8_t Index8(int64_t x) const { return Row[x]; }
    int32_t Grey8(int64_t x) const { return Row[x]; }
    uint16_t Grey16(int64_t x) const { return static_cast<uint16_t>(Row[x] * 257); }
    float GreyF(int64_t x) const { return static_cast<float>(Row[x] / 255.0); }
    TRGB Colour24(int64_t x) const { return Grey(Row[x]); }
    TRGB48 RGB48(int64_t x) const { return Grey48(Grey16(x)); }
};

struct From16g
{
    const uint8_t* Row;
    const TRGB* Palette;
    static constexpr TIndexPalette kIndexPalette = TIndexPalette::GreyRamp;

    uint16_t Value(int64_t x) const { return qm::LoadAs<uint16_t>(Row + 2 * x); }
    uint8_t Index8(int64_t x) const { return static_cast<uint8_t>(Value(x) >> 8); }
    int32_t Grey8(int64_t x) const { return Value(x) >> 8; }
    float GreyF(int64_t x) const { return static_cast<float>(Value(x) / 65535.0); }
    TRGB Colour24(int64_t x) const { return Grey(Index8(x)); }
    TRGB48 RGB48(int64_t x) const { return Grey48(Value(x)); }
};

struct From24RGB
{
    const uint8_t* Row;
    const TRGB* Palette;

    TRGB Colour24(int64_t x) const { return qm::LoadAs<TRGB>(Row + 3 * x); }
    int32_t Grey8(int64_t x) const { return qm::LibraryGrey(Colour24(x)); }
    uint16_t Grey16(int64_t x) const { return Grey16Of(Colour24(x)); }
    float GreyF(int64_t x) const { return GreyFOf(Colour24(x)); }
    TRGB48 RGB48(int64_t x) const { return qm::Widen24(Colour24(x)); }
    TCMYK CMYK(int64_t x) const { return CVRGB2CMYK(Colour24(x)); }
    TCIELab CIELab(int64_t x) const { return CVRGB2CIELAB(Colour24(x)); }
};

struct From32f
{
    const uint8_t* Row;
    const TRGB* Palette;
    static constexpr TIndexPalette kIndexPalette = TIndexPalette::GreyRamp;

    double Value(int64_t x) const { return qm::LoadAs<float>(Row + 4 * x); }
    uint8_t Index8(int64_t x) const { return qm::TruncLow8(Value(x) * 255); }
    // The ordered dither reads this level too, as it reads the grey of every other format.
    int32_t Grey8(int64_t x) const { return Index8(x); }
    uint16_t Grey16(int64_t x) const { return qm::TruncLow16(Value(x) * 65535); }
    TRGB Colour24(int64_t x) const { return Grey(Index8(x)); }
    TRGB48 RGB48(int64_t x) const { return Grey48(Grey16(x)); }
};

struct FromCMYK
{
    const uint8_t* Row;
    const TRGB* Palette;

    TRGB Colour24(int64_t x) const { return CVCMYK2RGB(qm::LoadAs<TCMYK>(Row + 4 * x)); }
};

struct From48RGB
{
    const uint8_t* Row;
    const TRGB* Palette;

    TRGB48 Value(int64_t x) const { return qm::LoadAs<TRGB48>(Row + 6 * x); }
    TRGB Colour24(int64_t x) const { return qm::Narrow48(Value(x)); }
    int32_t Grey8(int64_t x) const { return qm::LibraryGrey(Colour24(x)); }
    uint16_t Grey16(int64_t x) const
    {
        const TRGB48 p = Value(x);
        return static_cast<uint16_t>((uint32_t{p.r} * 212 + uint32_t{p.g} * 713 + uint32_t{p.b} * 75) / 1000);
    }
    float GreyF(int64_t x) const
    {
        const TRGB48 p = Value(x);
        return static_cast<float>((p.r * 0.2126 / 256 + p.g * 0.7152 / 256 + p.b * 0.0722 / 256) / 255);
    }
};

struct FromCIELab
{
    const uint8_t* Row;
    const TRGB* Palette;

    TRGB Colour24(int64_t x) const { return CVCIELAB2RGB(qm::LoadAs<TCIELab>(Row + 3 * x)); }
};

struct From32RGB
{
    const uint8_t* Row;
    const TRGB* Palette;

    TRGB Colour24(int64_t x) const { return qm::LoadAs<TRGB>(Row + 4 * x); }
};

// The 6-bit level of the ordered dither: the grey shifted right by 2 as an unsigned 32-bit value.
int64_t DitherLevel(int32_t grey8)
{
    return static_cast<uint32_t>(grey8) >> 2;
}

// Writes Width pixels of one target row from one source row.
template <typename Reader>
void ConvertRow(const Reader& r, TCVPixelFormat to, uint8_t* dst, int64_t width, int64_t y)
{
    switch (to) {
    case cv1g:
        if constexpr (requires { r.Grey8(0); })
            for (int64_t x = 0; x < width; ++x)
                qm::PutBit(dst, x, DitherLevel(r.Grey8(x)) > qm::OrderedDitherEntry(x, y));
        break;
    case cv8p:
        if constexpr (requires { r.Index8(0); })
            for (int64_t x = 0; x < width; ++x)
                dst[x] = r.Index8(x);
        break;
    case cv8g:
        if constexpr (requires { r.Grey8(0); })
            for (int64_t x = 0; x < width; ++x)
                dst[x] = static_cast<uint8_t>(r.Grey8(x));
        break;
    case cv16g:
        if constexpr (requires { r.Grey16(0); })
            for (int64_t x = 0; x < width; ++x)
                qm::StoreAs(dst + 2 * x, r.Grey16(x));
        break;
    case cv24RGB:
        for (int64_t x = 0; x < width; ++x)
            qm::StoreAs(dst + 3 * x, r.Colour24(x));
        break;
    case cv32f:
        if constexpr (requires { r.GreyF(0); })
            for (int64_t x = 0; x < width; ++x)
                qm::StoreAs(dst + 4 * x, r.GreyF(x));
        break;
    case cvCMYK:
        if constexpr (requires { r.CMYK(0); })
            for (int64_t x = 0; x < width; ++x)
                qm::StoreAs(dst + 4 * x, r.CMYK(x));
        break;
    case cv48RGB:
        if constexpr (requires { r.RGB48(0); })
            for (int64_t x = 0; x < width; ++x)
                qm::StoreAs(dst + 6 * x, r.RGB48(x));
        break;
    case cvCIELab:
        if constexpr (requires { r.CIELab(0); })
            for (int64_t x = 0; x < width; ++x)
                qm::StoreAs(dst + 3 * x, r.CIELab(x));
        break;
    case cv32RGB:
        for (int64_t x = 0; x < width; ++x) {
            const TRGB c = r.Colour24(x);
            const uint8_t pixel[4] = {c.b, c.g, c.r, 255};
            std::memcpy(dst + 4 * x, pixel, 4);
        }
        break;
    default:
        break;
    }
}

template <typename Reader>
void ConvertRows(TCVBitmap& source, TCVBitmap& target, const TRGB* palette)
{
    const TCVPixelFormat to = target.GetPixelFormat();
    const int64_t width = target.GetWidth();
    const int32_t height = target.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        const Reader reader{source.GetScanLine(y), palette};
        ConvertRow(reader, to, target.GetScanLine(y), width, y);
    }
}

// The palette a cv8p target takes from a reader of grey levels or bits.
template <typename Reader>
void SetIndexPalette(TCVBitmap& target)
{
    if constexpr (requires { Reader::kIndexPalette; }) {
        if (target.GetPixelFormat() != cv8p)
            return;
        if constexpr (Reader::kIndexPalette == TIndexPalette::BlackWhite) {
            target.SetPalette(0, Grey(0));
            target.SetPalette(1, Grey(255));
        } else {
            for (int32_t i = 0; i < 256; ++i)
                target.SetPalette(i, Grey(static_cast<uint8_t>(i)));
        }
    }
}

template <typename Reader>
void ConvertFrom(TCVBitmap& source, TCVBitmap& target, const TRGB* palette)
{
    SetIndexPalette<Reader>(target);
    ConvertRows<Reader>(source, target, palette);
}

// Both bitmaps are allocated, of one size; the pair converts directly.
void ConvertDirect(TCVBitmap& source, TCVBitmap& target, TCVPixelFormat from)
{
    std::array<TRGB, 256> palette{};
    if (from == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            palette[static_cast<size_t>(i)] = source.GetPalette(i);
    switch (from) {
    case cv1g:
        return ConvertFrom<From1g>(source, target, palette.data());
    case cv8p:
        return ConvertFrom<From8p>(source, target, palette.data());
    case cv8g:
        return ConvertFrom<From8g>(source, target, palette.data());
    case cv16g:
        return ConvertFrom<From16g>(source, target, palette.data());
    case cv24RGB:
        return ConvertFrom<From24RGB>(source, target, palette.data());
    case cv32f:
        return ConvertFrom<From32f>(source, target, palette.data());
    case cvCMYK:
        return ConvertFrom<FromCMYK>(source, target, palette.data());
    case cv48RGB:
        return ConvertFrom<From48RGB>(source, target, palette.data());
    case cvCIELab:
        return ConvertFrom<FromCIELab>(source, target, palette.data());
    case cv32RGB:
        return ConvertFrom<From32RGB>(source, target, palette.data());
    default:
        return;
    }
}

// cv24RGB to cv8p: the quantiser chooses up to PaletteColors colours and indexes every pixel.
void Quantise(TCVBitmap& source, TCVBitmap& target)
{
    std::array<TRGB, 256> palette{};
    const TCVQuantizer quantizer(source, std::span<TRGB>(palette), target.GetPaletteColors());
    for (int32_t i = 0; i < 256; ++i)
        target.SetPalette(i, palette[static_cast<size_t>(i)]);
    const int32_t width = target.GetWidth();
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        const auto* src = reinterpret_cast<const TRGB*>(source.GetScanLine(y));
        uint8_t* dst = target.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            dst[x] = static_cast<uint8_t>(std::clamp(quantizer.GetRGBIndex(src[x]), 0, 255));
    }
}

} // namespace

bool TCVBitmap::CopyAndConvertFormat(TCVBitmap& Source)
{
    if (&Source == this || FLocation == cvTBitmap || GetWidth() != Source.GetWidth() ||
        GetHeight() != Source.GetHeight())
        return false;
    const TCVPixelFormat to = FImage.PixelFormat;
    TCVPixelFormat from = Source.GetPixelFormat();
    qm::TConversionRoute route = qm::ConversionRoute(from, to);
    if (route == qm::TConversionRoute::Via24) {
        // The source itself becomes cv24RGB and stays so.
        if (!Source.ConvertToPixelFormat(cv24RGB))
            return false;
        from = cv24RGB;
        route = qm::ConversionRoute(from, to);
    }
    if (route == qm::TConversionRoute::Direct && !IsEmpty() && !Source.IsEmpty()) {
        if (to == cv1g && FDitherMethod == cvThreshold) {
            if (from == cv48RGB && !Source.ConvertToPixelFormat(cv24RGB))
                return false;
            TProgressRec quiet;
            _ConvertToBWThresholdEx(Source, *this, kBWThresholdMean, quiet);
        } else {
            qm::TAccessScope reading(Source, {cvdRead});
            qm::TAccessScope writing(*this, {cvdWrite});
            if (from == cv24RGB && to == cv8p)
                Quantise(Source, *this);
            else
                ConvertDirect(Source, *this, from);
        }
    }
    FImage.AlphaChannel = std::move(Source.FImage.AlphaChannel);
    if (FImage.AlphaChannel)
        FImage.AlphaChannel->FServesAsAlpha = true;
    return true;
}

bool TCVBitmap::ConvertToPixelFormat(TCVPixelFormat PixelFormat)
{
    if (FLocation == cvTBitmap)
        return ConvertWrappedPixelFormat(PixelFormat);
    // The same format has nothing to convert; a fresh allocation would only lose the pixels.
    if (PixelFormat == FImage.PixelFormat && !IsEmpty())
        return true;
    std::unique_ptr<TCVBitmap> old;
    try {
        old = TakeStorage();
    } catch (const std::bad_alloc&) {
        return false; // not even the holder of the old storage: nothing has changed
    }
    const bool hadPixels = old->FImage.PixelFormat != cvnull && !old->IsEmpty();
    if (!Allocate(old->FImage.Width, old->FImage.Height, PixelFormat)) {
        if (hadPixels) {
            old->SwitchTo(*this); // no room for the converted picture: it stays as it was
            return false;
        }
        // A picture without pixels takes the format; a size with a zero side holds no pixels and is kept.
        if (PixelFormat == cvnull || (old->FImage.Width > 0 && old->FImage.Height > 0))
            return false;
        SetGeometry(old->FImage.Width, old->FImage.Height, PixelFormat);
        FImage.AlphaChannel = std::move(old->FImage.AlphaChannel);
        return true;
    }
    if (!hadPixels) {
        FImage.AlphaChannel = std::move(old->FImage.AlphaChannel);
        return true;
    }
    bool converted = false;
    try {
        converted = CopyAndConvertFormat(*old);
    } catch (const std::bad_alloc&) {
        converted = false; // the quantiser's tables could not be had
    }
    if (!converted)
        old->SwitchTo(*this);
    return converted;
}

// The wrapped place converts only what a class-library bitmap can hold; the format fields then follow the
// request until the next query reads the wrapped bitmap again.
bool TCVBitmap::ConvertWrappedPixelFormat(TCVPixelFormat PixelFormat)
{
    if (FImage.VclBitmap == nullptr) {
        FImage.OwnedVclBitmap = std::make_unique<TBitmap>();
        FImage.VclBitmap = FImage.OwnedVclBitmap.get();
    }
    TBitmap& bitmap = *FImage.VclBitmap;
    try {
        if (bitmap.GetWidth() > 0 && bitmap.GetHeight() > 0) {
            const TPixelFormat current = bitmap.GetPixelFormat();
            if (current == pf1bit && PixelFormat == cv24RGB) {
                TBitmap colour;
                TProgressRec quiet;
                _Conv1to24(bitmap, colour, quiet);
                CVCopyBitmap(colour, bitmap);
            } else if (current == pf24bit && PixelFormat == cv1g) {
                TCVBitmap wrapper;
                wrapper.EncapsulateTBitmap(&bitmap, false);
                wrapper.SetDitherMethod(FDitherMethod);
                TProgressRec quiet;
                if (FDitherMethod == cvOrdered)
                    _ConvertToBWOrdered(wrapper, quiet);
                else
                    _ConvertToBWThreshold(wrapper, kBWThresholdMean, quiet);
            } else if (current == pf24bit && PixelFormat == cv8g) {
                TCVBitmap grey;
                grey.SetLocation(cvMemory);
                grey.AssignImage(*this);
                if (grey.ConvertToPixelFormat(cv8g))
                    MoveImageFrom(grey);
            }
        } else if (PixelFormat == cv1g || PixelFormat == cv24RGB) {
            bitmap.SetPixelFormat(PixelFormat == cv1g ? pf1bit : pf24bit);
        }
    } catch (const std::exception&) {
        // The wrapped bitmap keeps its format; the next resynchronisation reports it.
    }
    // A picture assigned in replaces an owned class-library bitmap with its own.
    SetGeometry(FImage.VclBitmap->GetWidth(), FImage.VclBitmap->GetHeight(), PixelFormat);
    BuildBitmapScanlines();
    return GetPixelFormat() == PixelFormat;
}
