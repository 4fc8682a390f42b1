// TCVBitmap: construction, size and format fields, palette, alpha channel, the Full flag and copies between bitmaps.
#include "core/bitmap/bitmap.h"

#include "core/base/pixel_routines.h"
#include "core/colour/blend.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

// Keeps a picture and its storage together in FImage, so that freeing, moving and copying handle
// size, format, palette, alpha channel and pixels as one record. When the pixels live in a
// class-library bitmap, SyncFromTBitmap refreshes that record first, and code that reads FImage
// directly relies on an earlier call that did so. Copies are built in a staging bitmap and put in
// place by AdoptImage, except that a caller's wrapped bitmap is reshaped where it is.
// FReallocPending, set after such copies and moves, makes the next Allocate place storage anew
// even for an unchanged size and format.
TCVBitmap::TCVBitmap() : FMinFileSize(CVDefMinFileSize != -1 ? CVDefMinFileSize : kMinFileSizePending) {}

TCVBitmap::TCVBitmap(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat) : TCVBitmap()
{
    Allocate(Width, Height, PixelFormat);
}

TCVBitmap::TCVBitmap(int32_t Width, int32_t Height, TCVLocation Location) : TCVBitmap()
{
    // With this flag set, GetAlphaChannel creates no channel for this picture, and GetAlpha and
    // SetAlpha work on its own rows.
    FServesAsAlpha = true;
    FLocation = Location == cvTBitmap ? cvMemory : Location;
    Allocate(Width, Height, cv8g);
    Fill(255);
}

TCVBitmap::~TCVBitmap()
{
    FreeImage(true);
}

int32_t TCVBitmap::GetBitCount()
{
    SyncFromTBitmap();
    return FImage.BitCount;
}

int32_t TCVBitmap::GetHeight()
{
    SyncFromTBitmap();
    return FImage.Height;
}

int32_t TCVBitmap::GetWidth()
{
    SyncFromTBitmap();
    return FImage.Width;
}

TCVPixelFormat TCVBitmap::GetPixelFormat()
{
    SyncFromTBitmap();
    return FImage.PixelFormat;
}

int64_t TCVBitmap::GetRowLen()
{
    SyncFromTBitmap();
    return FImage.RowLen;
}

int32_t TCVBitmap::GetChannelCount()
{
    SyncFromTBitmap();
    return FImage.ChannelCount;
}

bool TCVBitmap::IsEmpty()
{
    SyncFromTBitmap();
    return FImage.Width == 0 || FImage.Height == 0 || FImage.RowLen == 0 || FImage.BitCount == 0;
}

void TCVBitmap::SyncFromTBitmap()
{
    // In this place the size and format belong to the class-library bitmap, which can change
    // outside this class, so the copies in FImage are current only after this call.
    if (FLocation == cvTBitmap)
        UpdateFromTBitmap();
}

bool TCVBitmap::Allocate(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat)
{
    SyncFromTBitmap();
    // The early return keeps the old pixels as they are, uncleared. It needs FReallocPending to be
    // false, and that flag starts true, so a new bitmap's first Allocate goes on to place storage.
    if (!FReallocPending && Width == FImage.Width && Height == FImage.Height && PixelFormat == FImage.PixelFormat)
        return true;
    if (FImage.WrapsForeignBitmap) {
        // The caller's bitmap stays wrapped and is reshaped by the allocation.
        FImage.AlphaChannel.reset();
        FImage.Palette.reset();
        FImage.PaletteLen = 0;
    } else {
        FreeImage(true);
    }
    // The geometry is set after the freeing, because FreeImage resets the whole record and would
    // wipe a size set before it.
    SetGeometry(Width, Height, PixelFormat);
    const bool placed = AllocateImage();
    if (!placed) {
        FreeImage(true);
        // The failed picture is left empty but in the requested format, whatever format the record
        // held when it was freed.
        FImage.PixelFormat = PixelFormat;
    }
    // Clearing the flag after a failure does not block a retry: the freed record has size 0, so a
    // nonzero size no longer matches it.
    FReallocPending = false;
    return placed;
}

void TCVBitmap::FreeImage(bool FreeAlpha)
{
    // The alpha channel and the format are taken out first, since the reset below destroys
    // whatever the record still owns. Settings outside FImage, such as the location and alignment,
    // are untouched.
    std::unique_ptr<TCVBitmap> alpha = FreeAlpha ? nullptr : std::move(FImage.AlphaChannel);
    const TCVPixelFormat format = FImage.PixelFormat;
    FImage.Mapping.Unmap(); // before the file it maps goes
    FImage = TImage{};
    FImage.PixelFormat = format;
    FImage.AlphaChannel = std::move(alpha);
}

bool TCVBitmap::SetPixelFormat(TCVPixelFormat Value)
{
    if (Value == GetPixelFormat())
        return true;
    return ConvertToPixelFormat(Value);
}

void TCVBitmap::FreeRow(int32_t Row)
{
    (void)Row;
}

void TCVBitmap::FreeAllMaps() {}

TRGB TCVBitmap::GetPalette(int32_t Index)
{
    // The bound is PaletteLen, not the 256 slots of the table. Without a palette the length is 0,
    // so the null table is not read.
    if (Index < 0 || Index >= FImage.PaletteLen)
        return TRGB{0, 0, 0};
    return FImage.Palette[static_cast<size_t>(Index)];
}

void TCVBitmap::SetPalette(int32_t Index, TRGB Color)
{
    if (Index < 0 || Index >= FImage.PaletteLen)
        return;
    FImage.Palette[static_cast<size_t>(Index)] = Color;
    // The wrapped bitmap holds colours of its own, which must follow the changed entry.
    if (FLocation == cvTBitmap)
        UpdateTBitmapPalette();
}

int32_t TCVBitmap::GetPaletteLen()
{
    return FImage.PaletteLen;
}

void TCVBitmap::CopyPaletteTo(TCVBaseBitmap* Target)
{
    // The cast gives null for a null Target or another kind of holder, and both are passed over
    // silently.
    auto* target = dynamic_cast<TCVBitmap*>(Target);
    if (target == nullptr || target == this)
        return;
    // The new table is made before the old one goes: without memory for it, the target keeps its own.
    std::unique_ptr<TRGB[]> palette;
    if (FImage.Palette) {
        palette.reset(new (std::nothrow) TRGB[256]);
        if (!palette)
            return;
        // The full 256 entries are copied whatever PaletteLen is, so a palette table must always
        // be allocated with 256 slots, even for a 16-colour picture.
        std::copy(FImage.Palette.get(), FImage.Palette.get() + 256, palette.get());
    }
    target->FImage.Palette = std::move(palette);
    target->FImage.PaletteLen = target->FImage.Palette ? FImage.PaletteLen : 0;
    target->FPaletteColors = 256;
    if (!target->FImage.Palette)
        return;
    // This replaces the default of 256 set above, which stands when the source has no palette. The
    // wrapped bitmap is updated last, when table, length and colour count agree.
    target->FPaletteColors = FPaletteColors;
    target->UpdateTBitmapPalette();
}

TCVBitmap* TCVBitmap::GetAlphaChannel()
{
    // The channel is made on first request, so even a read through GetAlpha adds an opaque one.
    // Use GetHasAlphaChannel to ask without creating it.
    if (!FImage.AlphaChannel && !FServesAsAlpha)
        FImage.AlphaChannel = std::make_unique<TCVBitmap>(GetWidth(), GetHeight(), FLocation);
    return FImage.AlphaChannel.get();
}

std::unique_ptr<TCVBitmap> TCVBitmap::SetAlphaChannel(std::unique_ptr<TCVBitmap> Channel)
{
    if (FServesAsAlpha)
        return Channel; // an alpha channel has no channel of its own: the caller keeps what it offered
    if (Channel)
        Channel->FServesAsAlpha = true;
    // After the swap Channel holds the former channel, or null if there was none; offering null
    // therefore detaches the current one. The size is not compared here, so the caller must offer
    // a channel that covers the picture.
    std::swap(FImage.AlphaChannel, Channel);
    return Channel;
}

void TCVBitmap::RemoveAlphaChannel(bool Blend, TColor Background)
{
    if (FServesAsAlpha || !FImage.AlphaChannel)
        return;
    // Only cv24RGB is blended; in other formats the channel is dropped and the pixels stay as they
    // are. Asking for the format also refreshes the size used by the loops.
    if (Blend && GetPixelFormat() == cv24RGB) {
        const TRGB back = TColor2TRGB(Background);
        TCVBitmap& alpha = *FImage.AlphaChannel;
        for (int32_t y = 0; y < FImage.Height; ++y) {
            auto* row = reinterpret_cast<TRGB*>(GetScanLine(y));
            // The channel is read at the picture's own coordinates, so it must be at least as wide
            // and as high as the picture.
            const uint8_t* a = alpha.GetScanLine(y);
            for (int32_t x = 0; x < FImage.Width; ++x) {
                row[x].r = qm::MixByOpacity(row[x].r, back.r, a[x]);
                row[x].g = qm::MixByOpacity(row[x].g, back.g, a[x]);
                row[x].b = qm::MixByOpacity(row[x].b, back.b, a[x]);
            }
        }
    }
    FImage.AlphaChannel.reset();
}

uint8_t TCVBitmap::GetAlpha(int32_t X, int32_t Y)
{
    TCVBitmap* channel = FServesAsAlpha ? this : GetAlphaChannel();
    assert(X >= 0 && X < channel->FImage.Width);
    return channel->GetScanLine(Y)[X];
}

void TCVBitmap::SetAlpha(int32_t X, int32_t Y, uint8_t Value)
{
    TCVBitmap* channel = FServesAsAlpha ? this : GetAlphaChannel();
    assert(X >= 0 && X < channel->FImage.Width);
    channel->GetScanLine(Y)[X] = Value;
    // One pixel below 255 disproves Full for both the channel and the picture. Writing 255 proves
    // nothing about the other pixels, so the flags are not raised here; SyncFull does that by
    // checking the rows.
    if (Value < 255) {
        channel->FImage.Full = false;
        FImage.Full = false;
    }
}

void TCVBitmap::SyncFull()
{
    const int32_t height = GetHeight();
    // The row length is taken at 8-bit alignment to leave out the padding: three 24-bit pixels
    // give 9 bytes to test, though a 32-bit aligned row takes 12. GetHeight above has already
    // refreshed the width and bit count.
    const auto bytes = static_cast<size_t>(CVBitmapRowLen(FImage.Width, FImage.BitCount, 8));
    // An empty picture is not Full, although no byte in it differs from 255.
    bool full = height > 0 && bytes > 0;
    for (int32_t y = 0; y < height && full; ++y) {
        const uint8_t* row = GetScanLine(y);
        full = std::all_of(row, row + bytes, [](uint8_t b) { return b == 255; });
    }
    FImage.Full = full;
}

void TCVBitmap::SetChannelOffset(int32_t Channel, int32_t Value)
{
    if (Channel < 0 || Channel > 3)
        return;
    FChannelOffset[static_cast<size_t>(Channel)] = Value;
    // The flag is worked out from all four offsets, so it falls back to false when the last
    // nonzero one is set to 0.
    FChannelOffsetActive = std::any_of(FChannelOffset.begin(), FChannelOffset.end(), [](int32_t v) { return v != 0; });
}

void TCVBitmap::Assign(TObject* Source)
{
    if (Source == this)
        return;
    // A null Source matches neither cast and changes nothing. The result of CopyImageFrom is
    // dropped here, so a caller that must know whether the copy succeeded uses AssignImage.
    if (auto* bitmap = dynamic_cast<TCVBitmap*>(Source))
        CopyImageFrom(*bitmap, true);
    else if (auto* classBitmap = dynamic_cast<TBitmap*>(Source))
        CopyFromTBitmap(*classBitmap);
}

bool TCVBitmap::AssignImage(TCVBitmap& Source)
{
    if (&Source == this || Source.IsEmpty())
        return true;
    return CopyImageFrom(Source, false);
}

bool TCVBitmap::MoveImageFrom(TCVBitmap& Result)
{
    if (&Result == this)
        return true;
    if (Result.IsEmpty())
        return false;
    SyncFromTBitmap();
    // Foreign memory without an owner may be released by whoever lent it, so it is copied rather
    // than adopted. Equal alignment is required because the moved rows keep their spacing, which
    // must agree with this bitmap's FBitAlignment.
    const bool movable = FLocation != cvTBitmap && Result.FLocation != cvTBitmap &&
                         (!Result.FImage.WrapsForeignMemory || Result.FImage.MemoryOwner) &&
                         Result.FBitAlignment == FBitAlignment;
    if (!movable)
        return CopyImageFrom(Result, false);
    // This is read before AdoptImage, after which Result holds this bitmap's former picture and
    // palette.
    const int32_t paletteColors = Result.FImage.Palette ? Result.FPaletteColors : 256;
    AdoptImage(Result, true);
    FImage.Full = false;
    FPaletteColors = paletteColors;
    FReallocPending = true;
    // The result keeps its own alpha channel, as after a copy: a caller that made one takes it from there.
    Result.FreeImage(false);
    Result.FReallocPending = true;
    return true;
}

// WholeBitmap: Assign (alignment, Full, alpha channel and dither method follow the source);
// otherwise AssignImage (only pixels, size, format and palette). The copy is made in a bitmap of its own and
// swapped in whole, so that a failure at any allocation leaves this bitmap as it was.
bool TCVBitmap::CopyImageFrom(TCVBitmap& Source, bool WholeBitmap)
{
    // Every allocation comes before the swap: running out of memory on the way changes nothing.
    try {
        if (WrapsCallersBitmap())
            return CopyImageIntoWrapped(Source, WholeBitmap);
        // IsEmpty also refreshes Source's record, on which the direct reads of Source.FImage below
        // depend.
        const bool sourceEmpty = Source.IsEmpty();
        const std::unique_ptr<TCVBitmap> staged = StagingBitmap();
        if (WholeBitmap)
            staged->FBitAlignment = Source.FBitAlignment;
        staged->SetGeometry(Source.FImage.Width, Source.FImage.Height, Source.FImage.PixelFormat);
        // The condition is true when the storage could not be placed. That counts as a failure
        // only if Source has pixels.
        if (staged->FLocation == cvTBitmap ? !staged->PlaceInTBitmap(false) : !staged->AllocateImage()) {
            if (!sourceEmpty)
                return false;
            // An empty source leaves an empty picture of its format.
            staged->FreeImage(true);
            staged->FImage.PixelFormat = Source.FImage.PixelFormat;
        } else {
            // The scopes restore both access settings when the block ends, also when the copying
            // throws.
            qm::TAccessScope reading(Source, {cvdRead});
            qm::TAccessScope writing(*staged, {cvdWrite});
            staged->CopyRowsFrom(Source);
        }
        staged->FImage.Full = WholeBitmap && Source.FImage.Full;
        staged->FPaletteColors = 256;
        if (Source.FImage.Palette) {
            // A table that came with the placement is reused; otherwise a new one is made, and its
            // failure leaves this bitmap untouched because only the staging bitmap has changed so
            // far.
            if (!staged->FImage.Palette)
                staged->FImage.Palette.reset(new (std::nothrow) TRGB[256]);
            if (!staged->FImage.Palette)
                return false;
            std::copy(Source.FImage.Palette.get(), Source.FImage.Palette.get() + 256, staged->FImage.Palette.get());
            staged->FImage.PaletteLen = Source.FImage.PaletteLen;
            staged->FPaletteColors = Source.FPaletteColors;
            staged->UpdateTBitmapPalette();
        } else {
            staged->FImage.Palette.reset();
            staged->FImage.PaletteLen = 0;
        }
        // When the alpha is not kept and Source has no channel, the staged picture has none
        // either, and adopting it drops this bitmap's channel.
        const bool keepAlpha = !WholeBitmap || FServesAsAlpha;
        if (!keepAlpha && Source.FImage.AlphaChannel) {
            TCVBitmap& sourceAlpha = *Source.FImage.AlphaChannel;
            // Staging from the old channel carries over its settings, such as its place and
            // allocator; without an old channel the defaults apply.
            std::unique_ptr<TCVBitmap> alpha =
                FImage.AlphaChannel ? FImage.AlphaChannel->StagingBitmap() : std::make_unique<TCVBitmap>();
            alpha->FServesAsAlpha = true;
            // The recursion stops after one level, because the flag set above makes the inner call
            // keep its alpha. The emptiness of both sides is compared as well, since a true result
            // alone does not show that pixels arrived.
            if (!alpha->CopyImageFrom(sourceAlpha, true) || alpha->IsEmpty() != sourceAlpha.IsEmpty())
                return false;
            staged->FImage.AlphaChannel = std::move(alpha);
        }
        // This is the first change to this bitmap's picture, so each failure return above leaves
        // it intact.
        AdoptImage(*staged, keepAlpha);
        FReallocPending = true;
        if (WholeBitmap)
            FDitherMethod = Source.FDitherMethod;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The caller's bitmap is reshaped as it stands; a reshape the class library refuses leaves this bitmap empty.
bool TCVBitmap::CopyImageIntoWrapped(TCVBitmap& Source, bool WholeBitmap)
{
    FReallocPending = true;
    // An empty source counts as success and leaves the wrapped picture alone, unlike
    // CopyImageFrom's staged path, where the result becomes empty too.
    if (Source.IsEmpty())
        return true;
    SetGeometry(Source.FImage.Width, Source.FImage.Height, Source.FImage.PixelFormat);
    if (!PlaceInTBitmap(false)) {
        // After a failed AssignImage the alpha channel survives, since that operation promises to
        // keep it; after a failed Assign it goes with the picture.
        FreeImage(WholeBitmap);
        return false;
    }
    FImage.Full = WholeBitmap && Source.FImage.Full;
    {
        qm::TAccessScope reading(Source, {cvdRead});
        qm::TAccessScope writing(*this, {cvdWrite});
        CopyRowsFrom(Source);
    }
    if (WholeBitmap && !FServesAsAlpha) {
        // GetAlphaChannel creates a channel if this bitmap has none, so that Assign has a target.
        // The other branch removes the old channel without blending, as the pixels are already
        // Source's.
        if (Source.FImage.AlphaChannel)
            GetAlphaChannel()->Assign(Source.FImage.AlphaChannel.get());
        else
            RemoveAlphaChannel(false, 0);
    }
    // CopyPaletteTo also drops an old palette when Source has none, and otherwise passes the new
    // colours to the wrapped bitmap.
    Source.CopyPaletteTo(this);
    if (WholeBitmap)
        FDitherMethod = Source.FDitherMethod;
    return true;
}
