// TCVBitmap pixel accessors for every format, whole and rectangle fills, and the canvas size changes.
#include "core/bitmap/bitmap.h"

#include "core/base/numeric.h"
#include "core/base/pixel_bytes.h"
#include "core/base/pixel_routines.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace {

bool IsWhite(const TRGB& c)
{
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// One pixel as a fill writes it: its bytes (the first Size of each Stride-byte pixel) and whether it is Full.
struct TFillPixel
{
    // Eight bytes leave room for the widest pixel stored here, the six bytes of cv48RGB.
    uint8_t Bytes[8] = {};
    int32_t Size = 0;
    int32_t Stride = 0;
    bool Full = false;
};

// The value a fill writes, by format. WholeNumbers: cv32f receives trunc(Value), as FillRect writes it.
TFillPixel FillPixelOf(TCVPixelFormat format, double value, bool wholeNumbers)
{
    TFillPixel p;
    // Integer formats keep the low bits of the truncated value: 255.9 stores 255 in a cv8g byte,
    // while 256 stores 0. Full is judged on v before that cut, so 256 does not count as full.
    const int32_t v = qm::TruncToInt32(value);
    // For the colour formats the value is a TColor carried in a double, which holds any 32-bit
    // integer exactly.
    const TRGB colour = TColor2TRGB(v);
    switch (format) {
    case cv8p:
    case cv8g:
        p.Bytes[0] = static_cast<uint8_t>(v);
        p.Size = p.Stride = 1;
        p.Full = v == 255;
        break;
    case cv16g:
        qm::StoreAs(p.Bytes, static_cast<uint16_t>(v));
        p.Size = p.Stride = 2;
        p.Full = v == 65535;
        break;
    case cv24RGB:
        qm::StoreAs(p.Bytes, colour);
        p.Size = p.Stride = 3;
        p.Full = IsWhite(colour);
        break;
    case cv32f: {
        // A value of 0.5 is stored as 0.5 by Fill, which passes false, but as 0 by FillRect, which
        // passes true.
        const float f = wholeNumbers ? static_cast<float>(v) : static_cast<float>(value);
        qm::StoreAs(p.Bytes, f);
        p.Size = p.Stride = 4;
        p.Full = value == 1.0;
        break;
    }
    case cvCMYK:
        qm::StoreAs(p.Bytes, CVRGB2CMYK(colour));
        p.Size = p.Stride = 4;
        p.Full = IsWhite(colour);
        break;
    case cv48RGB:
        qm::StoreAs(p.Bytes, qm::Widen24(colour));
        p.Size = p.Stride = 6;
        p.Full = IsWhite(colour);
        break;
    case cvCIELab:
        qm::StoreAs(p.Bytes, CVRGB2CIELAB(colour));
        p.Size = p.Stride = 3;
        p.Full = IsWhite(colour);
        break;
    case cv32RGB: // the fourth byte of each pixel keeps its value
        qm::StoreAs(p.Bytes, colour);
        // A Size below Stride steers this format into the masked branch of FillPixels and keeps
        // Fill from copying a prebuilt row, which would overwrite the fourth bytes.
        p.Size = 3;
        p.Stride = 4;
        p.Full = IsWhite(colour);
        break;
    default:
        break;
    }
    return p;
}

// Writes the pixel into columns x1 .. x2 (inclusive) of a row.
void FillPixels(uint8_t* row, int64_t x1, int64_t x2, const TFillPixel& p)
{
    // With one byte a pixel the column is also the byte offset. x2 must not lie below x1 - 1: the
    // length would be negative and turn into a huge size_t.
    if (p.Stride == 1) {
        std::memset(row + x1, p.Bytes[0], static_cast<size_t>(x2 - x1 + 1));
        return;
    }
    if (p.Stride == 4 && p.Size == 3) {
        // Three bytes of four, the fourth kept: a masked word a pixel, which the compiler runs many at a time,
        // where a copy a pixel would take a large picture's fill seconds.
        uint32_t colour = 0;
        // The three bytes take the same places in the word as in the pixel and the remaining byte
        // is 0, so the OR below cannot alter the kept byte. That byte is the word's highest on a
        // little-endian machine and its lowest on a big-endian one, hence the two masks.
        std::memcpy(&colour, p.Bytes, 3);
        constexpr uint32_t kKept = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;
        for (int64_t x = x1; x <= x2; ++x) {
            uint32_t word = 0;
            std::memcpy(&word, row + x * 4, 4);
            word = (word & kKept) | colour;
            std::memcpy(row + x * 4, &word, 4);
        }
        return;
    }
    for (int64_t x = x1; x <= x2; ++x)
        std::memcpy(row + x * p.Stride, p.Bytes, static_cast<size_t>(p.Size));
}

} // namespace

// Bytes must be the pixel size of the current format, since nothing here compares the two. X must
// lie inside the row; the assert checks this only in builds that keep asserts, and Y is left to
// GetScanLine.
uint8_t* TCVBitmap::PixelAt(int32_t X, int32_t Y, int32_t Bytes)
{
    assert(X >= 0 && X < FImage.Width);
    return GetScanLine(Y) + static_cast<int64_t>(X) * Bytes;
}

bool TCVBitmap::GetPixels_cv1g(int32_t X, int32_t Y)
{
    assert(X >= 0 && X < FImage.Width);
    return qm::GetBit(GetScanLine(Y), X);
}

void TCVBitmap::SetPixels_cv1g(int32_t X, int32_t Y, bool Value)
{
    assert(X >= 0 && X < FImage.Width);
    qm::PutBit(GetScanLine(Y), X, Value);
    // Full is only ever cleared by the pixel setters: one pixel below the maximum disproves it,
    // but one pixel at the maximum says nothing about the rest. Setting it again takes a
    // whole-image operation such as Fill.
    if (!Value)
        FImage.Full = false;
}

uint8_t TCVBitmap::GetPixels_cv8(int32_t X, int32_t Y)
{
    return *PixelAt(X, Y, 1);
}

void TCVBitmap::SetPixels_cv8(int32_t X, int32_t Y, uint8_t Value)
{
    *PixelAt(X, Y, 1) = Value;
    if (Value != 255)
        FImage.Full = false;
}

uint16_t TCVBitmap::GetPixels_cv16g(int32_t X, int32_t Y)
{
    return qm::LoadAs<uint16_t>(PixelAt(X, Y, 2));
}

void TCVBitmap::SetPixels_cv16g(int32_t X, int32_t Y, uint16_t Value)
{
    qm::StoreAs(PixelAt(X, Y, 2), Value);
    if (Value != 65535)
        FImage.Full = false;
}

float TCVBitmap::GetPixels_cv32f(int32_t X, int32_t Y)
{
    return qm::LoadAs<float>(PixelAt(X, Y, 4));
}

void TCVBitmap::SetPixels_cv32f(int32_t X, int32_t Y, float Value)
{
    qm::StoreAs(PixelAt(X, Y, 4), Value);
    // Any value from 1.0 up counts as full here, so storing 1.5 leaves the flag alone.
    if (Value < 1.0f)
        FImage.Full = false;
}

TCMYK TCVBitmap::GetPixels_cvCMYK(int32_t X, int32_t Y)
{
    return qm::LoadAs<TCMYK>(PixelAt(X, Y, 4));
}

void TCVBitmap::SetPixels_cvCMYK(int32_t X, int32_t Y, TCMYK Value)
{
    qm::StoreAs(PixelAt(X, Y, 4), Value);
}

TCIELab TCVBitmap::GetPixels_cvCIELab(int32_t X, int32_t Y)
{
    return qm::LoadAs<TCIELab>(PixelAt(X, Y, 3));
}

void TCVBitmap::SetPixels_cvCIELab(int32_t X, int32_t Y, TCIELab Value)
{
    qm::StoreAs(PixelAt(X, Y, 3), Value);
}

TRGB TCVBitmap::GetPixels_cv24RGB(int32_t X, int32_t Y)
{
    return qm::LoadAs<TRGB>(PixelAt(X, Y, 3));
}

void TCVBitmap::SetPixels_cv24RGB(int32_t X, int32_t Y, TRGB Value)
{
    qm::StoreAs(PixelAt(X, Y, 3), Value);
    if (!IsWhite(Value))
        FImage.Full = false;
}

// The pointer leads straight into the row, so a write through it bypasses the Full update that
// SetPixels_cv24RGB makes.
TRGB* TCVBitmap::GetPPixels_cv24RGB(int32_t X, int32_t Y)
{
    return reinterpret_cast<TRGB*>(PixelAt(X, Y, 3));
}

TRGB48 TCVBitmap::GetPixels_cv48RGB(int32_t X, int32_t Y)
{
    return qm::LoadAs<TRGB48>(PixelAt(X, Y, 6));
}

void TCVBitmap::SetPixels_cv48RGB(int32_t X, int32_t Y, TRGB48 Value)
{
    qm::StoreAs(PixelAt(X, Y, 6), Value);
    if (Value.r != 65535 || Value.g != 65535 || Value.b != 65535)
        FImage.Full = false;
}

TRGB48* TCVBitmap::GetPPixels_cv48RGB(int32_t X, int32_t Y)
{
    return reinterpret_cast<TRGB48*>(PixelAt(X, Y, 6));
}

// Reads the pixel with the accessor of its format and converts it to 8-bit RGB; the picture itself
// is not changed. Single-channel formats repeat their level in all three channels, and cv8p looks
// its index up in the palette.
TRGB TCVBitmap::GetPixels(int32_t X, int32_t Y)
{
    switch (GetPixelFormat()) {
    case cv1g: {
        const uint8_t v = GetPixels_cv1g(X, Y) ? 255 : 0;
        return TRGB{v, v, v};
    }
    case cv8p:
        return GetPalette(GetPixels_cv8(X, Y));
    case cv8g: {
        const uint8_t v = GetPixels_cv8(X, Y);
        return TRGB{v, v, v};
    }
    case cv16g: {
        // The high byte is the 8-bit level: 65535 gives 255, and 255 gives 0.
        const auto v = static_cast<uint8_t>(GetPixels_cv16g(X, Y) >> 8);
        return TRGB{v, v, v};
    }
    case cv24RGB:
        return GetPixels_cv24RGB(X, Y);
    case cv32RGB: // the colour's three bytes lead each four-byte pixel
        return qm::LoadAs<TRGB>(PixelAt(X, Y, 4));
    case cv32f: {
        // The low 8 bits of trunc(value * 255): values outside 0..1 wrap, as stored pictures expect.
        const auto v = static_cast<uint8_t>(static_cast<uint32_t>(qm::TruncToInt32(GetPixels_cv32f(X, Y) * 255.0)));
        // For example, 0.5 gives 127.5 and so 127, while 2.0 gives 510, whose low 8 bits are 254.
        return TRGB{v, v, v};
    }
    case cvCMYK:
        return CVCMYK2RGB(GetPixels_cvCMYK(X, Y));
    case cv48RGB: {
        return qm::Narrow48(GetPixels_cv48RGB(X, Y));
    }
    case cvCIELab:
        return CVCIELAB2RGB(GetPixels_cvCIELab(X, Y));
    default:
        return TRGB{0, 0, 0};
    }
}

void TCVBitmap::Fill(double Value)
{
    const TCVPixelFormat format = GetPixelFormat();
    if (format == cvnull)
        return;
    // The scope object lives until the function returns, so it spans the row writes and the update
    // of Full in whichever branch runs.
    qm::TAccessScope writing(*this, {cvdWrite});
    const int32_t height = FImage.Height;
    if (format == cv1g) {
        // Any value that truncates to something other than 0 sets the bits; 0.5 truncates to 0 and
        // clears them.
        const bool set = qm::TruncToInt32(Value) != 0;
        for (int32_t y = 0; y < height; ++y)
            std::memset(GetScanLine(y), set ? 0xFF : 0, static_cast<size_t>(FImage.RowLen));
        FImage.Full = set;
        return;
    }
    const TFillPixel pixel = FillPixelOf(format, Value, false);
    if (pixel.Stride == 1) {
        // One-byte formats fill the whole stored row, padding included; the branches below write
        // only the Width pixels.
        for (int32_t y = 0; y < height; ++y)
            std::memset(GetScanLine(y), pixel.Bytes[0], static_cast<size_t>(FImage.RowLen));
    } else if (pixel.Size == pixel.Stride) {
        // One row is built and copied to every row.
        std::vector<uint8_t> row(static_cast<size_t>(FImage.Width) * static_cast<size_t>(pixel.Stride));
        if (FImage.Width > 0)
            FillPixels(row.data(), 0, FImage.Width - 1, pixel);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(GetScanLine(y), row.data(), row.size());
    } else {
        for (int32_t y = 0; y < height; ++y)
            FillPixels(GetScanLine(y), 0, FImage.Width - 1, pixel);
    }
    FImage.Full = pixel.Full;
}

void TCVBitmap::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double Value)
{
    const TCVPixelFormat format = GetPixelFormat();
    // Both corners are inclusive and are cut to the picture. A rectangle that is inverted, or
    // empty after the cut, does nothing, and PlacePicture relies on this when a band has no rows
    // or columns.
    const int32_t x1 = std::max(X1, 0);
    const int32_t y1 = std::max(Y1, 0);
    const int32_t x2 = std::min(X2, FImage.Width - 1);
    const int32_t y2 = std::min(Y2, FImage.Height - 1);
    if (format == cvnull || x1 > x2 || y1 > y2)
        return;
    if (format == cv1g) {
        const bool set = qm::TruncToInt32(Value) != 0;
        for (int32_t y = y1; y <= y2; ++y) {
            uint8_t* row = GetScanLine(y);
            for (int32_t x = x1; x <= x2; ++x)
                qm::PutBit(row, x, set);
        }
        return;
    }
    const TFillPixel pixel = FillPixelOf(format, Value, true);
    // The clipped columns satisfy x1 <= x2 here, which the one-byte branch of FillPixels needs for
    // its length.
    for (int32_t y = y1; y <= y2; ++y)
        FillPixels(GetScanLine(y), x1, x2, pixel);
}

void TCVBitmap::SetWidth(int32_t Value)
{
    if (Value == GetWidth())
        return;
    // The last argument tells whether the other side already has a length. While the height is 0
    // there are no pixels to allocate, so outside a class-library bitmap the new width is only
    // recorded, and a later SetHeight can allocate with both sides known.
    ResizeDimension(Value, FImage.Height, FImage.Height > 0);
}

void TCVBitmap::SetHeight(int32_t Value)
{
    if (Value == GetHeight())
        return;
    ResizeDimension(FImage.Width, Value, FImage.Width > 0);
}

// One of the two dimensions changes; the content stays, the alpha channel follows, and the new columns
// and rows are cleared.
void TCVBitmap::ResizeDimension(int32_t Width, int32_t Height, bool OtherDimensionSet)
{
    if (FLocation == cvTBitmap) {
        if (FImage.AlphaChannel) {
            FImage.AlphaChannel->SetWidth(Width);
            FImage.AlphaChannel->SetHeight(Height);
        }
        try {
            // A picture located in a class-library bitmap may not have one yet; the one made here
            // is owned by OwnedVclBitmap, and VclBitmap merely points to it.
            if (FImage.VclBitmap == nullptr) {
                FImage.OwnedVclBitmap = std::make_unique<TBitmap>();
                FImage.VclBitmap = FImage.OwnedVclBitmap.get();
            }
            FImage.VclBitmap->SetSize(Width, Height); // the wrapped bitmap keeps its content and clears the rest
        } catch (const std::exception&) {
            return; // the size stays as it was
        }
        // Size and scan lines are taken afresh from the wrapped bitmap, because resizing it can
        // replace the storage the old row addresses pointed into.
        SetGeometry(FImage.VclBitmap->GetWidth(), FImage.VclBitmap->GetHeight(), FImage.PixelFormat);
        BuildBitmapScanlines();
        return;
    }
    // Without a format, or with a side still missing, there is nothing to place: the new size is
    // recorded and the alpha channel is given the same one.
    if (FImage.PixelFormat == cvnull || !OtherDimensionSet || Width < 1 || Height < 1) {
        if (Width < 1 || Height < 1)
            FreeImage(false); // a side of 0 holds no pixels
        if (FImage.AlphaChannel) {
            FImage.AlphaChannel->SetWidth(Width);
            FImage.AlphaChannel->SetHeight(Height);
        }
        FImage.Width = Width;
        FImage.Height = Height;
        return;
    }
    // The old content stays at the top left and new area becomes zero bytes, as no fill is passed.
    // The result is not handed on: if memory runs out the old size remains, which a caller can
    // tell from GetWidth and GetHeight.
    PlaceInNewSize(Width, Height, 0, 0, std::nullopt, std::nullopt);
}

namespace {

// Where a side of Old pixels starts in a side of New pixels: at the start, centred, or at the end.
int32_t AlignedStart(int32_t Old, int32_t New, bool Centred, bool AtEnd)
{
    // Negative when the side shrinks, which moves the start outside the new side and crops the
    // beginning. Centring 100 in 61 gives -39 / 2 = -19, so 19 pixels go at the start and 20 at
    // the end; centring 3 in 8 gives 2.
    const int64_t room = int64_t{New} - Old;
    if (Centred)
        return static_cast<int32_t>(room / 2);
    return AtEnd ? static_cast<int32_t>(room) : 0;
}

// Dest, allocated, takes Source's pixels with Source's top-left corner at (X, Y), clipped to Dest, and Fill (zero
// bytes when there is none) everywhere else.
void PlacePicture(TCVBitmap& Source, TCVBitmap& Dest, int32_t X, int32_t Y, std::optional<double> Fill)
{
    const int32_t width = Dest.GetWidth();
    const int32_t height = Dest.GetHeight();
    if (!Fill) {
        const auto bytes = static_cast<size_t>(Dest.GetRowLen());
        for (int32_t y = 0; y < height; ++y)
            std::memset(Dest.GetScanLine(y), 0, bytes);
    } else {
        // Only the bands round the placed picture are filled: the rest is written once, by the copy.
        const int64_t left = std::clamp<int64_t>(X, 0, width);
        const int64_t top = std::clamp<int64_t>(Y, 0, height);
        // The lower bounds left and top keep the placed area from turning inside out when the
        // source lies wholly outside Dest. An empty source gives an area of no size, and the first
        // two bands then cover all of Dest.
        const int64_t right =
            Source.IsEmpty() ? left : std::clamp<int64_t>(int64_t{X} + Source.GetWidth(), left, width);
        const int64_t bottom =
            Source.IsEmpty() ? top : std::clamp<int64_t>(int64_t{Y} + Source.GetHeight(), top, height);
        const auto at = [](int64_t v) { return static_cast<int32_t>(v); };
        // Full-width bands above and below come first, then the side bands between them. A 4 x 3
        // source at (2, 1) in a 10 x 8 Dest fills row 0, rows 4 to 7, and in rows 1 to 3 the
        // columns 0 to 1 and 6 to 9.
        Dest.FillRect(0, 0, width - 1, at(top - 1), *Fill);
        Dest.FillRect(0, at(bottom), width - 1, height - 1, *Fill);
        Dest.FillRect(0, at(top), at(left - 1), at(bottom - 1), *Fill);
        Dest.FillRect(at(right), at(top), width - 1, at(bottom - 1), *Fill);
    }
    // A negative position becomes an offset into the source: X of -19 starts reading at column 19
    // and writes at column 0. The full source size is still passed, so the cut at the far edges is
    // left to CopyRectTo.
    const int64_t sx = std::max<int64_t>(0, -int64_t{X});
    const int64_t sy = std::max<int64_t>(0, -int64_t{Y});
    Source.CopyRectTo(Dest, static_cast<int32_t>(sx), static_cast<int32_t>(sy), std::max(X, 0), std::max(Y, 0),
                      Source.GetWidth(), Source.GetHeight());
}

} // namespace

// Builds the resized picture, with its palette and alpha channel, in a separate bitmap and leaves
// this one's pixels and size alone. Null means that some part could not be had; PlaceInNewSize and
// ResizeTo adopt the result only when it is complete.
std::unique_ptr<TCVBitmap> TCVBitmap::InNewSize(int32_t Width, int32_t Height, int32_t X, int32_t Y,
                                                std::optional<double> Fill, std::optional<double> AlphaFill)
{
    try {
        std::unique_ptr<TCVBitmap> staged = StagingBitmap();
        if (!staged->Allocate(Width, Height, FImage.PixelFormat))
            return nullptr;
        if (FImage.Palette) {
            // The palette buffer has 256 entries whatever PaletteLen says, so the copy below takes
            // all of them and the length is carried over separately.
            if (!staged->FImage.Palette)
                staged->FImage.Palette.reset(new (std::nothrow) TRGB[256]);
            if (!staged->FImage.Palette)
                return nullptr;
            std::copy(FImage.Palette.get(), FImage.Palette.get() + 256, staged->FImage.Palette.get());
            staged->FImage.PaletteLen = FImage.PaletteLen;
        }
        if (FImage.AlphaChannel) {
            TCVBitmap& alpha = *FImage.AlphaChannel;
            // The channel is placed at the same X and Y as the picture, which keeps both aligned,
            // but with its own fill. A channel that has no format yet is made as cv8g.
            std::unique_ptr<TCVBitmap> stagedAlpha = alpha.StagingBitmap();
            if (!stagedAlpha->Allocate(Width, Height,
                                       alpha.FImage.PixelFormat != cvnull ? alpha.FImage.PixelFormat : cv8g))
                return nullptr;
            PlacePicture(alpha, *stagedAlpha, X, Y, AlphaFill);
            staged->FImage.AlphaChannel = std::move(stagedAlpha);
        }
        PlacePicture(*this, *staged, X, Y, Fill);
        return staged;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool TCVBitmap::PlaceInNewSize(int32_t Width, int32_t Height, int32_t X, int32_t Y, std::optional<double> Fill,
                               std::optional<double> AlphaFill)
{
    const std::unique_ptr<TCVBitmap> staged = InNewSize(Width, Height, X, Y, Fill, AlphaFill);
    if (!staged)
        return false;
    // This is the first change to the picture, so a failure before it leaves the old image whole.
    AdoptImage(*staged, false);
    FReallocPending = false;
    return true;
}

// Like Resize, but the result goes to Dest and this picture keeps its size. Refused are Dest being
// this picture, class-library storage on either side, a picture without format and sizes below 1;
// on false, Dest has not been changed.
bool TCVBitmap::ResizeTo(TCVBitmap& Dest, int32_t NewWidth, int32_t NewHeight, double Background, int32_t AlphaFill,
                         TCVHAlign HAlign, TCVVAlign VAlign)
{
    if (&Dest == this || FLocation == cvTBitmap || Dest.WrapsCallersBitmap() || FImage.PixelFormat == cvnull ||
        NewWidth < 1 || NewHeight < 1)
        return false;
    const std::unique_ptr<TCVBitmap> staged = InNewSize(
        NewWidth, NewHeight, AlignedStart(GetWidth(), NewWidth, HAlign == cvhCenter, HAlign == cvhRight),
        AlignedStart(GetHeight(), NewHeight, VAlign == cvvCenter, VAlign == cvvBottom), Background, AlphaFill);
    if (!staged)
        return false;
    Dest.AdoptImage(*staged, false);
    Dest.FReallocPending = false;
    return true;
}

// Moves a rectangle, corners inclusive, within the picture and gives the area it leaves FillValue.
// Only this bitmap's own pixels move; an alpha channel needs its own call, as Resize makes. An
// empty or inverted rectangle counts as done.
bool TCVBitmap::MoveRegion(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t DestX, int32_t DestY,
                           double FillValue)
{
    // Computed in 64 bits, since the distance between two int32_t corners can exceed int32_t.
    const int64_t width = static_cast<int64_t>(X2) - X1 + 1;
    const int64_t height = static_cast<int64_t>(Y2) - Y1 + 1;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return true;
    TCVBitmap region;
    // The temporary takes over this picture's setting before Allocate, so that the setting is in
    // place when its storage is made.
    region.SetMinFileSize(FMinFileSize);
    if (!region.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), GetPixelFormat()))
        return false;
    CopyRectTo(region, X1, Y1, 0, 0, region.FImage.Width, region.FImage.Height);
    // The fill comes between the two copies because source and destination may overlap: filling
    // last would wipe moved pixels, and copying directly could read pixels already overwritten.
    FillRect(X1, Y1, X2, Y2, FillValue);
    region.CopyRectTo(*this, 0, 0, DestX, DestY, region.FImage.Width, region.FImage.Height);
    return true;
}

namespace {

// The moves Resize makes before the size shrinks, on one bitmap and with one fill value.
void ShrinkMoves(TCVBitmap& b, int32_t w0, int32_t h0, int32_t newWidth, int32_t newHeight, double fill,
                 TCVHAlign hAlign, TCVVAlign vAlign)
{
    // The part to keep is moved to the origin because the size change that follows cuts at the
    // right and bottom. Centring 100 columns in 60 gives d = 20: columns 20 to 79 move to 0 to 59.
    // Left alignment needs no move.
    if (newWidth < w0) {
        if (hAlign == cvhCenter) {
            const int32_t d = (w0 - newWidth) / 2;
            b.MoveRegion(d, 0, d + newWidth - 1, h0 - 1, 0, 0, fill);
        } else if (hAlign == cvhRight) {
            b.MoveRegion(w0 - newWidth, 0, w0 - 1, h0 - 1, 0, 0, fill);
        }
    }
    if (newHeight < h0) {
        // The size has not changed yet, so this is still the old width, and the rows carry along
        // what the horizontal move has just placed.
        const int32_t w = b.GetWidth();
        if (vAlign == cvvCenter) {
            const int32_t d = (h0 - newHeight) / 2;
            b.MoveRegion(0, d, w - 1, d + newHeight - 1, 0, 0, fill);
        } else if (vAlign == cvvBottom) {
            b.MoveRegion(0, h0 - newHeight, w - 1, h0 - 1, 0, 0, fill);
        }
    }
}

// The fills and moves Resize makes after the size grew.
void GrowFills(TCVBitmap& b, int32_t w0, int32_t h0, double fill, TCVHAlign hAlign, TCVVAlign vAlign)
{
    const int32_t w = b.GetWidth();
    const int32_t h = b.GetHeight();
    // New columns lie at the right after the size change, so they are filled first and the old
    // ones then moved into place. Going from 60 to 100 centred, columns 60 to 99 are filled, then
    // 0 to 59 move to 20 to 79 and MoveRegion fills what they leave.
    if (w0 < w) {
        b.FillRect(w0, 0, w - 1, h - 1, fill);
        if (hAlign == cvhCenter)
            b.MoveRegion(0, 0, w0 - 1, h0 - 1, (w - w0) / 2, 0, fill);
        else if (hAlign == cvhRight)
            b.MoveRegion(0, 0, w0 - 1, h0 - 1, w - w0, 0, fill);
    }
    // Rows follow once the columns are final, so the full new width w is moved and the side fills
    // travel with the picture.
    if (h0 < h) {
        b.FillRect(0, h0, w - 1, h - 1, fill);
        if (vAlign == cvvCenter)
            b.MoveRegion(0, 0, w - 1, h0 - 1, 0, (h - h0) / 2, fill);
        else if (vAlign == cvvBottom)
            b.MoveRegion(0, 0, w - 1, h0 - 1, 0, h - h0, fill);
    }
}

} // namespace

bool TCVBitmap::Resize(int32_t NewWidth, int32_t NewHeight, double Background, int32_t AlphaFill, TCVHAlign HAlign,
                       TCVVAlign VAlign)
{
    const int32_t w0 = GetWidth();
    const int32_t h0 = GetHeight();
    // Ordinary storage takes the staged route, where the whole result is built before anything is
    // replaced and one step handles growing and shrinking together.
    if (FLocation != cvTBitmap && FImage.PixelFormat != cvnull && NewWidth > 0 && NewHeight > 0)
        return PlaceInNewSize(NewWidth, NewHeight, AlignedStart(w0, NewWidth, HAlign == cvhCenter, HAlign == cvhRight),
                              AlignedStart(h0, NewHeight, VAlign == cvvCenter, VAlign == cvvBottom), Background,
                              AlphaFill);
    // A class-library bitmap is reshaped as it stands, and a picture without format or pixels only takes the size.
    ShrinkMoves(*this, w0, h0, NewWidth, NewHeight, Background, HAlign, VAlign);
    // The channel gets the same sizes and alignment as the picture, or the two would no longer
    // match pixel for pixel; only the fill value differs.
    if (FImage.AlphaChannel)
        ShrinkMoves(*FImage.AlphaChannel, w0, h0, NewWidth, NewHeight, AlphaFill, HAlign, VAlign);
    // The moves above must come before these calls, which cut off the right and bottom, and the
    // fills must come after them, when the new area exists. The alpha channel is resized along
    // with the picture inside ResizeDimension.
    SetWidth(NewWidth);
    SetHeight(NewHeight);
    GrowFills(*this, w0, h0, Background, HAlign, VAlign);
    if (FImage.AlphaChannel)
        GrowFills(*FImage.AlphaChannel, w0, h0, AlphaFill, HAlign, VAlign);
    // SetWidth and SetHeight report nothing, and ResizeDimension keeps the old size when the
    // class-library bitmap throws, so success is read from the size reached.
    return GetWidth() == NewWidth && GetHeight() == NewHeight;
}
