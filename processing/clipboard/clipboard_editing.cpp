// Copying the picture or the selection to the clipboard, cutting, clearing and cropping the selection.
#include "processing/clipboard/clipboard_editing.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_hand_over.h"
#include "core/bitmap/dib_exchange.h"
#include "core/bitmap/mask.h"
#include "core/bitmap/raw_block.h"
#include "platform/gfx/clipboard.h"
#include "processing/component/corvane_proc.h"

#include <new>

namespace {

// A packed DIB of the bitmap's rectangle (0, 0, 0, 0: all of it) under CF_DIB; false when it cannot be built or
// the clipboard refuses it.
bool PutDIB(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t DPIX, int32_t DPIY)
{
    const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(Bitmap, x1, y1, x2, y2, DPIX, DPIY);
    if (dib.IsEmpty())
        return false;
    return SetClipboardData(CF_DIB, std::vector<uint8_t>(dib.Bytes().begin(), dib.Bytes().end()));
}

// The raw block of the bitmap under the raw format; a block that cannot be allocated is left out.
void PutRaw(TCVBitmap& Bitmap)
{
    const int64_t size = Bitmap.CalcRAWSize();
    if (size <= 0)
        return;
    std::vector<uint8_t> block;
    try {
        block.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return;
    }
    if (Bitmap.SaveRAWToBufferOrStream(block, nullptr))
        SetClipboardData(CVRAWCLIPFORMAT, block);
}

} // namespace

namespace qm {

TClipboardSession::TClipboardSession() : FOpen(OpenClipboardWithRetries()) {}

TClipboardSession::~TClipboardSession()
{
    if (FOpen)
        CloseClipboard();
}

TClipboardOffer OfferOf(uint32_t Format)
{
    TClipboardOffer offer;
    offer.Announced = Format != 0 && IsClipboardFormatAvailable(Format);
    if (offer.Announced)
        offer.Data = GetClipboardData(Format);
    return offer;
}

bool TSelectionArea::Masked() const
{
    return Mask != nullptr && !Mask->IsEmpty();
}

TSelectionArea SelectionOf(TCorvaneProc& Proc)
{
    TSelectionArea area;
    const TPoint* polygon = nullptr;
    int32_t points = 0;
    area.Selected = Proc.GetReSel(area.X1, area.Y1, area.X2, area.Y2, polygon, points, area.Mask);
    return area;
}

namespace {

// Whether a raw block holds what its header states: its rows and, when its flag says so, its alpha rows.
bool IsWholeRawBlock(const std::vector<uint8_t>& Block)
{
    const std::optional<TRawBlockHeader> h = ReadRawBlockHeader(Block);
    if (!h)
        return false;
    const auto size = static_cast<int64_t>(Block.size());
    const int64_t rows = h->Size() + h->RowLen() * h->Height;
    if (rows >= size)
        return false;
    return Block[static_cast<size_t>(rows)] == 0 || rows + 1 + RawBlockAlphaRowLen(h->Width) * h->Height < size;
}

} // namespace

bool ReadRawBlock(const std::vector<uint8_t>& Block, TCVBitmap& Dest)
{
    if (Dest.LoadRAWFromBufferOrStream(Block, nullptr) && !Dest.IsEmpty())
        return true;
    // A block that holds all it states could only fail for want of memory: that is no damaged block.
    if (IsWholeRawBlock(Block))
        throw std::bad_alloc();
    return false;
}

bool ReadDIB(const std::vector<uint8_t>& Dib, TCVBitmap& Dest)
{
    if (_CopyDIB2BitmapEx(Dib, Dest) != 0 && !Dest.IsEmpty())
        return true;
    if (CheckPackedDIB(Dib, nullptr))
        throw std::bad_alloc(); // a DIB the import takes failed for want of memory
    return false;
}

} // namespace qm

void _ClearSelMaskEx(TCVBitmap& Bitmap, TCVMask& Mask, TColor Color)
{
    if (Mask.IsEmpty())
        return;
    TCVBitmap box;
    if (!box.Allocate(Mask.X2 - Mask.X1 + 1, Mask.Y2 - Mask.Y1 + 1, Bitmap.GetPixelFormat()))
        return;
    Bitmap.CopyPaletteTo(&box);
    box.Fill(Color);
    Mask.CopyCVBitmap(Bitmap, box, false, true, false);
}

void TCorvaneProc::SaveUndoIfAuto(const std::string& Caption)
{
    if (FAutoUndo)
        SaveUndoCaptioned(Caption, cvuImage);
}

bool TCorvaneProc::CopyToClipboard(bool Raw)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!MakeConsistentBitmap({}))
            return false;
        const qm::TClipboardSession session;
        if (!session.IsOpen() || !EmptyClipboard())
            return false;
        if (!PutDIB(*Target(), 0, 0, 0, 0, GetDPIX(), GetDPIY()))
            return false;
        if (Raw)
            PutRaw(*Target());
        return true;
    });
}

// With the clipboard open: the selection (its mask's box, unselected pixels in the background colour) or the
// rectangle as a DIB, and the box's raw block beside it.
bool TCorvaneProc::PutSelectionOnClipboard(bool Raw, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TCVMask* Mask)
{
    if (!EmptyClipboard())
        return false;
    const bool masked = Mask != nullptr && !Mask->IsEmpty();
    if (masked) {
        TCVBitmap box;
        Target()->CopyWithMask1(box, *Mask, GetReBackground());
        if (box.IsEmpty() || !PutDIB(box, 0, 0, 0, 0, GetDPIX(), GetDPIY()))
            return false;
    } else if (!PutDIB(*Target(), x1, y1, x2, y2, GetDPIX(), GetDPIY())) {
        return false;
    }
    if (!Raw)
        return true;
    if (!masked) {
        PutRaw(*Target());
        return true;
    }
    TCVBitmap box;
    Target()->CopyWithMask1(box, *Mask);
    if (!box.IsEmpty())
        PutRaw(box);
    return true;
}

bool TCorvaneProc::SelCopyToClip(bool Raw)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!MakeConsistentBitmap({}))
            return false;
        const qm::TSelectionArea area = qm::SelectionOf(*this);
        if (!area.Selected)
            return CopyToClipboard(Raw);
        const qm::TClipboardSession session;
        return session.IsOpen() && PutSelectionOnClipboard(Raw, area.X1, area.Y1, area.X2, area.Y2, area.Mask);
    });
}

bool TCorvaneProc::SelCutToClip(bool Raw)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!MakeConsistentBitmap({}))
            return false;
        const qm::TSelectionArea area = qm::SelectionOf(*this);
        if (!area.Selected)
            return false;
        SaveUndoIfAuto("SelCutToClip");
        {
            const qm::TClipboardSession session;
            if (!session.IsOpen() || !PutSelectionOnClipboard(Raw, area.X1, area.Y1, area.X2, area.Y2, area.Mask))
                return false;
        }
        if (area.Masked())
            _ClearSelMaskEx(*Target(), *area.Mask, GetReBackground());
        else
            Target()->FillRect(area.X1, area.Y1, area.X2 - 1, area.Y2 - 1, GetReBackground());
        Update();
        return true;
    });
}

void TCorvaneProc::Clear()
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}))
            return;
        SaveUndoIfAuto("Clear");
        Target()->Fill(GetReBackground());
        Update();
        DoFinishWork();
    });
}

void TCorvaneProc::ClearSel()
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}))
            return;
        SaveUndoIfAuto("ClearSel");
        if (const qm::TSelectionArea area = qm::SelectionOf(*this); area.Masked())
            _ClearSelMaskEx(*Target(), *area.Mask, GetReBackground());
        Update();
        DoFinishWork();
    });
}

namespace {

// The picture's alpha channel becomes the mask: selected pixels opaque, an 8-bit mask giving its levels.
void MaskToAlpha(TCVBitmap& Picture, TCVMask& Mask)
{
    auto alpha = std::make_unique<TCVBitmap>();
    alpha->CopyFromTCVMask(&Mask);
    if (alpha->GetPixelFormat() == cv1g)
        alpha->SetPixelFormat(cv8g);
    if (alpha->GetPixelFormat() != cv8g || alpha->GetWidth() != Picture.GetWidth() ||
        alpha->GetHeight() != Picture.GetHeight())
        return;
    Picture.SetAlphaChannel(std::move(alpha));
}

// The picture becomes its mask's box: the selected pixels with their alpha, the rest background and transparent.
void CropToMask(TCVBitmap& Picture, TCVMask& Mask, TColor Background)
{
    // The box is made apart and moves in whole: without memory for it the picture stays as it was.
    TCVBitmap box;
    if (!box.Allocate(Mask.X2 - Mask.X1 + 1, Mask.Y2 - Mask.Y1 + 1, Picture.GetPixelFormat()))
        throw std::bad_alloc();
    Picture.CopyPaletteTo(&box);
    box.Fill(Background);
    Mask.CopyCVBitmap(box, Picture, true, false, true);
    if (!qm::MoveBitmapInto(Picture, box))
        throw std::bad_alloc();
    if (!Picture.GetHasAlphaChannel())
        return;
    TCVBitmap* alpha = Picture.GetAlphaChannel();
    alpha->SyncFull();
    if (alpha->GetFull())
        Picture.RemoveAlphaChannel(false, Background);
}

} // namespace

void TCorvaneProc::CropSel(bool ToAlpha)
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}))
            return;
        SaveUndoIfAuto("CropSel");
        if (const qm::TSelectionArea area = qm::SelectionOf(*this); area.Selected && area.Masked()) {
            if (ToAlpha)
                MaskToAlpha(*Target(), *area.Mask);
            else
                CropToMask(*Target(), *area.Mask, GetReBackground());
        }
        Update();
        DoFinishWork();
    });
}
