// TCorvaneView's picture: legacy and external bitmaps, clearing, copies from other views and bitmaps, moving the
// content to another view, resolution changes, the alpha channel and the polygon copies.
#include "view/picture/corvane_view.h"

#include "core/base/numeric.h"
#include "platform/base/system_colours.h"
#include "processing/component/corvane_proc.h"
#include "processing/geometry/polygon_copies.h"

TCVBitmap* TCorvaneView::GetCVBitmap()
{
    return FCVBitmap;
}

TBitmap* TCorvaneView::GetFBitmap()
{
    return FLegacyBitmap ? FBitmap : nullptr;
}

void TCorvaneView::SetLegacyBitmap(bool Value)
{
    if (Value == FLegacyBitmap)
        return;
    SyncLayers();
    TCVLayer& layer = *GetCurrentLayer();
    if (!Value) {
        // The pixels leave the class-library bitmap for the library's own storage, which the size decides.
        FCVBitmap->SetLocation(cvFile);
        FBitmap = nullptr;
        layer.SetWrappedBitmap(nullptr);
    } else if (FCVBitmap->IsEmpty()) {
        // An empty picture has no pixels to move: it gets an empty 24-bit class-library bitmap of its own.
        FCVBitmap->GetCanvas();
        FBitmap = FCVBitmap->GetVclBitmap();
        FBitmap->SetPixelFormat(pf24bit);
        FCVBitmap->EncapsulateTBitmap(FBitmap, false);
    } else {
        FCVBitmap->SetLocation(cvTBitmap);
        FBitmap = FCVBitmap->GetVclBitmap();
    }
    FLegacyBitmap = Value;
    FireBitmapChange();
    Update();
}

void TCorvaneView::SetExternalBitmap(TCVBitmap* Bitmap)
{
    if (FLayers.empty())
        return;
    TCVLayer& layer = *GetCurrentLayer();
    if (Bitmap == nullptr) {
        // The layer takes a new picture of its own at the next sync; the caller keeps theirs.
        NewCurrentBitmap();
        return;
    }
    FPendingBitmap.reset();
    FPendingWrapped.reset();
    layer.SetBitmap(Bitmap, false);
    FCVBitmap = Bitmap;
    FBitmap = Bitmap->GetLocation() == cvTBitmap ? Bitmap->GetVclBitmap() : nullptr;
    FireBitmapChange();
    Update();
}

void TCorvaneView::SetupDrawPixelBitmap()
{
    if (FDrawPixelBitmap)
        return;
    FDrawPixelBitmap = std::make_unique<TBitmap>();
    FDrawPixelBitmap->SetPixelFormat(pf24bit);
    FDrawPixelBitmap->SetSize(1, 1);
    FDrawPixelRow = FDrawPixelBitmap->ScanLine(0);
}

void TCorvaneView::Clear()
{
    FCVBitmap->Fill(static_cast<double>(ColorToRGB(GetBackground())));
    FCVBitmap->RemoveAlphaChannel(false, 0);
    Update();
}

void TCorvaneView::ClearToSize(int32_t Width, int32_t Height)
{
    const TCVPixelFormat format = FCVBitmap->GetPixelFormat() != cvnull ? FCVBitmap->GetPixelFormat() : cv24RGB;
    FCVBitmap->Allocate(Width, Height, format);
    Clear();
}

void TCorvaneView::Blank()
{
    AbortTransition();
    ClearToSize(1, 1);
}

bool TCorvaneView::GetIsEmpty()
{
    return FCVBitmap->GetWidth() < 2 && FCVBitmap->GetHeight() < 2;
}

void TCorvaneView::ImageChange()
{
    TCVView::ImageChange();
    if (OnImageChange)
        OnImageChange(this);
}

void TCorvaneView::Assign(TObject* Source)
{
    if (Source == nullptr) {
        Clear();
        return;
    }
    if (auto* view = dynamic_cast<TCorvaneView*>(Source)) {
        if (view == this)
            return;
        FCVBitmap->Assign(view->GetCVBitmap());
        TCVView::SetBackGround(view->GetBackground());
        SetDPI(view->GetDPIX(), view->GetDPIY());
        Update();
        ImageChange();
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
        FCVBitmap->Assign(bitmap);
        const TCVPixelFormat format = FCVBitmap->GetPixelFormat();
        if (format != cv1g && format != cv24RGB)
            FCVBitmap->SetPixelFormat(cv24RGB);
        Update();
        ImageChange();
    }
}

void TCorvaneView::MoveContentTo(TCorvaneView* Target)
{
    if (Target == nullptr || Target == this)
        return;
    // Both navigators follow the pictures again once they have moved.
    TCorvaneView* const navigator = FNavigator;
    TCorvaneView* const targetNavigator = Target->FNavigator;
    SetNavigator(nullptr);
    Target->SetNavigator(nullptr);
    // The I/O parameters go with the picture (both views get their I/O components for it).
    Target->GetCorvaneIO()->Params().Assign(&GetCorvaneIO()->Params());
    SyncLayers();
    Target->FreeLayers();
    Target->FLayers = std::move(FLayers);
    Target->FLayersCurrent = FLayersCurrent;
    Target->FCVBitmap = FCVBitmap;
    Target->FBitmap = FBitmap;
    for (const auto& layer : Target->FLayers)
        layer->Owner = Target;
    Target->SyncLayers();
    FLayers.clear();
    NewCurrentBitmap();
    SetSingleLayer();
    Target->FireBitmapChange();
    FireBitmapChange();
    Target->Update();
    Update();
    Target->SetNavigator(targetNavigator);
    SetNavigator(navigator);
}

void TCorvaneView::ChangeResolution(int32_t Dpi, TResampleFilter Filter)
{
    const int32_t dpiX = GetDPIX();
    const int32_t dpiY = GetDPIY();
    if (dpiX == 0 || dpiY == 0)
        return;
    {
        TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
        proc->SetAttachedCVBitmap(FCVBitmap);
        proc->SetAutoUndo(false);
        proc->OnProgress = FOnProgress;
        proc->OnFinishWork = FOnFinishWork;
        proc->Resample(-1, qm::RoundToInt32(static_cast<double>(FCVBitmap->GetHeight()) / dpiY * Dpi), Filter);
    }
    // The horizontal resolution follows the vertical one in the proportion the picture had.
    SetDPIY(Dpi);
    SetDPIX(qm::RoundToInt32(static_cast<double>(Dpi) * dpiX / dpiY));
    FireBitmapChange();
    Update();
}

TCVBitmap* TCorvaneView::GetAlphaChannel()
{
    return FCVBitmap->GetAlphaChannel();
}

bool TCorvaneView::GetHasAlphaChannel()
{
    return FCVBitmap->GetHasAlphaChannel();
}

void TCorvaneView::RemoveAlphaChannel(bool Merge)
{
    FCVBitmap->RemoveAlphaChannel(Merge, ColorToRGB(GetBackground()));
}

void TCorvaneView::SetEnableAlphaChannel(bool Value)
{
    FEnableAlphaChannel = Value;
    Update();
}

void TCorvaneView::CopyFromPolygon(TBitmap& Bitmap, const TPoint* Points, int32_t Count, TPoint Position)
{
    TBitmap* own = GetFBitmap();
    if (own == nullptr)
        return;
    _CopyPolygonToPoint(Bitmap, Points, Count, *own, Position);
    // The class-library bitmap may have grown: the picture reads it again.
    FCVBitmap->EncapsulateTBitmap(own, false);
    Update();
}

void TCorvaneView::CopyToPolygon(TBitmap& Bitmap, const TPoint* Points, int32_t Count, TPoint Position)
{
    if (TBitmap* own = GetFBitmap())
        _CopyPointToPolygon(*own, Points, Count, Bitmap, Position);
}
