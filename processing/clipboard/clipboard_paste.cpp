// Pasting from the clipboard: over the whole picture, at a point, and into the selection (shaped or stretched).
#include "core/base/component_hooks.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_hand_over.h"
#include "core/bitmap/mask.h"
#include "platform/base/clipboard_formats.h"
#include "platform/gfx/clipboard.h"
#include "processing/clipboard/clipboard_editing.h"
#include "processing/component/corvane_proc.h"
#include "processing/resample/stretch.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace {

using qm::TClipboardOffer;

// A new bitmap of the size and format, made after a block was read: without memory for it the paste fails, which
// std::bad_alloc brings to the call.
std::unique_ptr<TCVBitmap> NewBitmap(int32_t Width, int32_t Height, TCVPixelFormat Format)
{
    auto bitmap = std::make_unique<TCVBitmap>();
    if (!bitmap->Allocate(Width, Height, Format))
        throw std::bad_alloc();
    return bitmap;
}

// The part of Source from (x, y) of the given size, alpha channel and palette included.
std::unique_ptr<TCVBitmap> CutOut(TCVBitmap& Source, int32_t x, int32_t y, int32_t Width, int32_t Height)
{
    std::unique_ptr<TCVBitmap> part = NewBitmap(Width, Height, Source.GetPixelFormat());
    Source.CopyPaletteTo(part.get());
    Source.CopyRectTo(*part, x, y, 0, 0, Width, Height);
    if (Source.GetHasAlphaChannel()) {
        std::unique_ptr<TCVBitmap> alpha = NewBitmap(Width, Height, cv8g);
        Source.GetAlphaChannel()->CopyRectTo(*alpha, x, y, 0, 0, Width, Height);
        part->SetAlphaChannel(std::move(alpha));
    }
    return part;
}

// Source (nil: none, which gives nil) stretched to the size, its alpha channel stretched along.
std::unique_ptr<TCVBitmap> Stretched(TCVBitmap* Source, int32_t Width, int32_t Height)
{
    if (Source == nullptr)
        return nullptr;
    TCVBitmap& source = *Source;
    std::unique_ptr<TCVBitmap> result = NewBitmap(Width, Height, source.GetPixelFormat());
    source.CopyPaletteTo(result.get());
    _CVBmpStretchEx(source, *result);
    if (source.GetHasAlphaChannel()) {
        std::unique_ptr<TCVBitmap> alpha = NewBitmap(Width, Height, cv8g);
        _CVBmpStretchEx(*source.GetAlphaChannel(), *alpha);
        result->SetAlphaChannel(std::move(alpha));
    }
    return result;
}

// Reads an offered block with Reader into a new bitmap; nil when the data could not be had or read.
template <typename TReader>
std::unique_ptr<TCVBitmap> ReadOffer(const TClipboardOffer& Offer, TReader Reader)
{
    auto bitmap = std::make_unique<TCVBitmap>();
    if (!Offer.Data || !Reader(*Offer.Data, *bitmap))
        return nullptr;
    return bitmap;
}

bool ImportWith(TCVPictureImport Import, const std::vector<uint8_t>& Data, TCVBitmap& Dest)
{
    return Import != nullptr && Import(Dest, Data) && !Dest.IsEmpty();
}

} // namespace

void TCorvaneProc::PasteFromClipboard()
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}))
            return;
        const qm::TClipboardSession session;
        if (!session.IsOpen())
            return;
        // The formats in the order of preference; a format announced whose data cannot be had ends the paste. The
        // picture is replaced only by a block that reads completely.
        const qm::TComponentHooks hooks = qm::ComponentHooks();
        auto pasted = std::make_unique<TCVBitmap>();
        bool read = false;
        if (const TClipboardOffer raw = qm::OfferOf(CVRAWCLIPFORMAT); raw.Announced) {
            if (!raw.Data)
                return;
            SaveUndoIfAuto("PasteFromClipboard");
            read = qm::ReadRawBlock(*raw.Data, *pasted);
        } else if (const TClipboardOffer png = qm::OfferOf(RegisterClipboardFormat(kPNGClipboardName)); png.Announced) {
            if (!png.Data)
                return;
            SaveUndoIfAuto("PasteFromClipboard");
            read = ImportWith(hooks.ClipboardPNG, *png.Data, *pasted);
        } else if (const TClipboardOffer dib = qm::OfferOf(CF_DIB); dib.Announced) {
            if (!dib.Data)
                return;
            SaveUndoIfAuto("PasteFromClipboard");
            read = qm::ReadDIB(*dib.Data, *pasted);
        } else if (const TClipboardOffer emf = qm::OfferOf(CF_ENHMETAFILE); emf.Announced) {
            if (!emf.Data)
                return;
            SaveUndoIfAuto("PasteFromClipboard");
            read = ImportWith(hooks.MetafileImport, *emf.Data, *pasted);
        }
        if (!read)
            return;
        // The block read whole moves in whole; without memory for that the paste fails with the picture as it was.
        if (!qm::MoveBitmapInto(*Target(), *pasted))
            throw std::bad_alloc();
        Update();
    });
}

void TCorvaneProc::PointPasteFromClip(int32_t x, int32_t y, bool MergeAlpha)
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}))
            return;
        const qm::TClipboardSession session;
        if (!session.IsOpen())
            return;
        if (TCVPictureViewServices* view = PictureView(); view != nullptr && view->GetSelectionInClientArea()) {
            x = view->XScr2Bmp(x);
            y = view->YScr2Bmp(y);
        }
        const std::string caption = "PointPasteFromClip " + std::to_string(x) + "," + std::to_string(y);
        TCVBitmap& picture = *Target();
        if (const TClipboardOffer raw = qm::OfferOf(CVRAWCLIPFORMAT); raw.Announced) {
            SaveUndoIfAuto(caption);
            const std::unique_ptr<TCVBitmap> pasted = ReadOffer(raw, qm::ReadRawBlock);
            if (!pasted)
                return;
            // The mask's box is the part of the pasted picture that lies on the picture; the picture is cut to it.
            const int32_t bx1 = std::max(x, 0);
            const int32_t by1 = std::max(y, 0);
            const int64_t right = std::min<int64_t>(int64_t{x} + pasted->GetWidth(), picture.GetWidth());
            const int64_t bottom = std::min<int64_t>(int64_t{y} + pasted->GetHeight(), picture.GetHeight());
            const auto bx2 = static_cast<int32_t>(right - 1);
            const auto by2 = static_cast<int32_t>(bottom - 1);
            if (bx1 > bx2 || by1 > by2)
                return; // nothing of it lies on the picture
            TCVMask mask;
            if (!mask.AllocateBits(picture.GetWidth(), picture.GetHeight(), 1))
                throw std::bad_alloc();
            mask.Fill(255);
            mask.X1 = bx1;
            mask.Y1 = by1;
            mask.X2 = bx2;
            mask.Y2 = by2;
            if (MergeAlpha && pasted->GetHasAlphaChannel())
                mask.CombineWithAlpha(*pasted->GetAlphaChannel(), x, y, false);
            const std::unique_ptr<TCVBitmap> part = CutOut(*pasted, bx1 - x, by1 - y, bx2 - bx1 + 1, by2 - by1 + 1);
            part->CopyWithMask2(picture, mask);
            Update();
        } else if (const TClipboardOffer dib = qm::OfferOf(CF_DIB); dib.Announced) {
            const std::unique_ptr<TCVBitmap> pasted = ReadOffer(dib, qm::ReadDIB);
            if (!pasted)
                return;
            SaveUndoIfAuto(caption);
            pasted->CopyRectTo(picture, 0, 0, x, y, pasted->GetWidth(), pasted->GetHeight());
            Update();
        }
    });
}

void TCorvaneProc::SelPasteFromClip(bool MergeAlpha)
{
    AsOneCall([&] { SelPaste(MergeAlpha, false, "SelPasteFromClip"); });
}

void TCorvaneProc::SelPasteFromClipStretch(bool MergeAlpha)
{
    AsOneCall([&] { SelPaste(MergeAlpha, true, "SelPasteFromClipStretch"); });
}

void TCorvaneProc::SelPaste(bool MergeAlpha, bool Stretch, const std::string& Caption)
{
    if (!MakeConsistentBitmap({}))
        return;
    const qm::TSelectionArea area = qm::SelectionOf(*this);
    if (!area.Selected) {
        PasteFromClipboard();
        return;
    }
    TCVMask* const mask = area.Mask;
    const int32_t width = area.X2 - area.X1;
    const int32_t height = area.Y2 - area.Y1;
    const qm::TClipboardSession session;
    if (!session.IsOpen())
        return;
    TCVBitmap& picture = *Target();
    const bool masked = area.Masked();
    if (const TClipboardOffer raw = qm::OfferOf(CVRAWCLIPFORMAT); raw.Announced) {
        SaveUndoIfAuto(Caption);
        const std::unique_ptr<TCVBitmap> fitted = Stretched(ReadOffer(raw, qm::ReadRawBlock).get(), width, height);
        if (!fitted || !masked)
            return;
        // The mask keeps its box, so that the box-sized picture stays aligned with it.
        if (MergeAlpha && fitted->GetHasAlphaChannel())
            mask->CombineWithAlpha(*fitted->GetAlphaChannel(), mask->X1, mask->Y1, false);
        fitted->CopyWithMask2(picture, *mask);
        Update();
    } else if (const TClipboardOffer dib = qm::OfferOf(CF_DIB); dib.Announced) {
        SaveUndoIfAuto(Caption);
        const std::unique_ptr<TCVBitmap> fitted = Stretched(ReadOffer(dib, qm::ReadDIB).get(), width, height);
        if (!fitted)
            return;
        if (Stretch)
            fitted->CopyRectTo(picture, 0, 0, area.X1, area.Y1, width, height);
        else if (masked)
            mask->CopyCVBitmap(picture, *fitted, false, true, false);
        Update();
    }
}
