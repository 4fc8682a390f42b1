// TCorvaneView's layer list: the current layer, adding, inserting, removing, moving and clearing layers with their
// masks, syncing their sizes, hit tests, layers made from the selection or the clipboard, fixing display sizes,
// borders and rotations into the pixels, the layer events and the layer records undo stores.
#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "platform/base/exceptions.h"
#include "platform/base/system_colours.h"
#include "processing/component/corvane_proc.h"
#include "processing/geometry/geometry.h"
#include "processing/geometry/mapping_rotators.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <string>

namespace {

using TLayerList = std::vector<std::unique_ptr<TCVLayer>>;

// Moves the entry at From to To of the list without it (-1: to the end).
void MoveEntry(TLayerList& List, int32_t From, int32_t To)
{
    // The layer is moved out first, so that erasing its empty slot does not destroy it.
    std::unique_ptr<TCVLayer> entry = std::move(List[static_cast<size_t>(From)]);
    List.erase(List.begin() + From);
    // To counts in the list after the removal: moving entry 1 of A, B, C, D to 2 gives A, C, B, D.
    // A position past the end means the end.
    const auto at = To < 0 ? List.size() : std::min(static_cast<size_t>(To), List.size());
    List.insert(List.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

// Layers are found again by address because their indexes shift while the list is rearranged; -1
// means the layer is not in it.
int32_t IndexOfLayer(const TLayerList& List, const TCVLayer* Layer)
{
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].get() == Layer)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace

// The list -----------------------------------------------------------------------------------------------------

TCVLayer* TCorvaneView::GetLayer(int32_t Index) const
{
    // A bad index raises instead of giving null, and callers use this as a check before they
    // change anything. The list keeps ownership of the returned layer.
    if (Index < 0 || Index >= static_cast<int32_t>(FLayers.size()))
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FLayers[static_cast<size_t>(Index)].get();
}

// An index outside the list is simply no mask, so callers can ask about Index + 1 for the topmost
// layer too.
bool TCorvaneView::IsMaskAt(int32_t Index) const
{
    return Index >= 0 && Index < static_cast<int32_t>(FLayers.size()) && FLayers[static_cast<size_t>(Index)]->IsMask;
}

std::unique_ptr<TCVLayer> TCorvaneView::NewLayerLikeCurrent()
{
    return std::make_unique<TCVLayer>(this, FCVBitmap, false);
}

// Points the view at a layer's bitmap without any event or repaint; callers add those. Index must
// be valid. A pending bitmap is destroyed here, so DoLayersSync has to run first if the layer is
// to receive it.
void TCorvaneView::TakeLayerBitmap(int32_t Index)
{
    FLayersCurrent = Index;
    TCVLayer& layer = *FLayers[static_cast<size_t>(Index)];
    FPendingBitmap.reset();
    FPendingWrapped.reset();
    // FCVBitmap is the layer's own bitmap, not a copy. FBitmap follows it only where the pixels
    // are held in a TBitmap and is null otherwise.
    FCVBitmap = layer.Bitmap;
    FBitmap =
        layer.Bitmap != nullptr && layer.Bitmap->GetLocation() == cvTBitmap ? layer.Bitmap->GetVclBitmap() : nullptr;
}

// Leaving a layer means syncing it, saving the selection, switching bitmaps and then restoring the
// selection. An index outside the list or equal to the current one does nothing, which is why
// other methods set FLayersCurrent to -1 first to force the switch.
void TCorvaneView::SetLayersCurrent(int32_t Index)
{
    if (Index < 0 || Index >= GetLayersCount() || Index == FLayersCurrent)
        return;
    // Only a selection pushed here is popped again: with no layer current there was none to push, and popping
    // would take the application's own saved selection.
    bool pushed = false;
    if (FLayersCurrent >= 0) {
        DoLayersSync();
        if (FSelected) {
            SaveSelection();
            pushed = true;
        }
    }
    // An unselectable layer passes the choice down to the next selectable one: asked for 3, with 3
    // and 2 unselectable, layer 1 is taken. Layer 0 is accepted either way.
    while (!FLayers[static_cast<size_t>(Index)]->Selectable && Index > 0 && LayersHonourSelectable)
        --Index;
    TakeLayerBitmap(Index);
    if (pushed && FSelected)
        RestoreSelection(true, cvrsSyncLayers);
    FireBitmapChange();
    Update();
}

int32_t TCorvaneView::LayersAdd()
{
    // The current layer must receive its bitmap now, because the -1 below makes SetLayersCurrent
    // skip its own sync and TakeLayerBitmap then drops anything pending.
    DoLayersSync();
    FLayers.push_back(NewLayerLikeCurrent());
    FLayersCurrent = -1;
    SetLayersCurrent(GetLayersCount() - 1);
    Clear();
    return FLayersCurrent;
}

void TCorvaneView::LayersInsert(int32_t Index)
{
    (void)GetLayer(Index); // raises before anything changes
    DoLayersSync();
    // A mask lies directly above its layer. Inserting at the mask's index would part the two, so
    // the new layer goes below both: with a layer at 1 and its mask at 2, index 2 becomes 1.
    if (FLayers[static_cast<size_t>(Index)]->IsMask && Index > 0)
        --Index;
    FLayers.insert(FLayers.begin() + Index, NewLayerLikeCurrent());
    FLayersCurrent = -1;
    SetLayersCurrent(Index);
}

// A layer takes its mask with it, and the last remaining layer cannot be removed. A bad index is
// ignored here, not raised.
void TCorvaneView::LayersRemove(int32_t Index)
{
    const int32_t count = GetLayersCount();
    if (count <= 1 || Index < 0 || Index >= count)
        return;
    DoLayersSync();
    // With only two entries just one goes, so the list never becomes empty.
    const int32_t removed = IsMaskAt(Index + 1) && count > 2 ? 2 : 1;
    const int32_t current = FLayersCurrent;
    FLayers.erase(FLayers.begin() + Index, FLayers.begin() + Index + removed);
    const int32_t left = GetLayersCount();
    FLayersCurrent = -1;
    // If the current layer was among the removed ones, the layer that moved into its place becomes
    // current, or the top one when nothing followed.
    if (current >= Index && current < Index + removed) {
        SetLayersCurrent(std::min(Index, left - 1));
    } else {
        // Entries above the gap slide down by the number removed: with layer 1 and its mask at 2
        // gone, a current index of 4 becomes 2.
        const int32_t kept = current > Index ? current - removed : current;
        // The same layer, at its new index: its bitmap is the view's already.
        TakeLayerBitmap(kept);
        FireBitmapChange();
        Update();
    }
}

void TCorvaneView::LayersClear()
{
    DoLayersSync();
    if (GetLayersCount() > 1) {
        while (GetLayersCount() > 1)
            FLayers.pop_back();
        FLayersCurrent = -1;
        // FCVBitmap may still point at the bitmap of a layer just destroyed, so it is set to layer
        // 0 before anything else uses it.
        TakeLayerBitmap(0);
        FLayers.front()->SetPictureDefaults();
        FireBitmapChange();
    }
    Clear();
}

void TCorvaneView::LayersMove(int32_t Index, int32_t NewIndex)
{
    const int32_t count = GetLayersCount();
    // A first index outside the list, or a layer with its mask moved past the top, would lose the list's order.
    if (NewIndex < 0 || NewIndex >= count || Index < 0 || Index >= count)
        return;
    // A mask moved by itself is treated as an ordinary entry; only a layer directly below a mask
    // carries it along.
    const bool withMask = IsMaskAt(Index + 1) && !FLayers[static_cast<size_t>(Index)]->IsMask;
    // Index + 1 is the place of the layer's own mask, so a move up by one must go past that mask.
    // This can reach the end of the list, hence the second check of NewIndex.
    if (withMask && NewIndex == Index + 1)
        NewIndex = Index + 2;
    if (withMask && NewIndex >= count)
        return;
    DoLayersSync();
    // The layers are remembered by address, since the moves below change their indexes but not the
    // objects.
    TCVLayer* const current = FLayers[static_cast<size_t>(FLayersCurrent)].get();
    TCVLayer* const layer = FLayers[static_cast<size_t>(Index)].get();
    // The layer goes to NewIndex of the list without it; its mask then goes right above it.
    MoveEntry(FLayers, Index, NewIndex);
    if (withMask) {
        // The mask keeps its index if the layer moved down and drops by one if it moved up. From
        // 0, A, m, 3 with A going to 3 the list becomes 0, m, 3, A, so the mask is at 1; the two
        // moves below then give 0, 3, A, m.
        const int32_t maskAt = IndexOfLayer(FLayers, layer) <= Index ? Index + 1 : Index;
        MoveEntry(FLayers, maskAt, -1);
        MoveEntry(FLayers, static_cast<int32_t>(FLayers.size()) - 1, IndexOfLayer(FLayers, layer) + 1);
    }
    TakeLayerBitmap(IndexOfLayer(FLayers, current));
    Update();
}

// Brings the layer list in line with the view: the current layer receives the view's bitmap, the
// picture size is read from layer 0, and with FLayersSync on, all layers are brought to one size.
// Methods that switch layers or change the list call it first.
void TCorvaneView::DoLayersSync()
{
    if (FLayers.empty() || FLayersCurrent < 0)
        return;
    // When FBitmap is no longer the bitmap that FCVBitmap wraps, FCVBitmap is made to wrap it
    // before the layer is compared.
    if (FBitmap != nullptr && FLegacyBitmap && FCVBitmap->GetLocation() == cvTBitmap &&
        FCVBitmap->GetVclBitmap() != FBitmap)
        FCVBitmap->EncapsulateTBitmap(FBitmap, false);
    TCVLayer& current = *FLayers[static_cast<size_t>(FLayersCurrent)];
    // A pending bitmap is owned by the view until now; the release hands it to the layer together
    // with what it wraps. Any other bitmap is set without handing over ownership.
    if (FPendingBitmap && FPendingBitmap.get() == FCVBitmap)
        current.SetBitmap(FPendingBitmap.release(), true, FPendingWrapped.release());
    else if (current.Bitmap != FCVBitmap)
        current.SetBitmap(FCVBitmap, false);
    TCVBitmap* picture = FLayers.front()->Bitmap;
    FPictureWidth = picture != nullptr ? picture->GetWidth() : 0;
    FPictureHeight = picture != nullptr ? picture->GetHeight() : 0;
    if (!FLayersSync || GetLayersCount() < 2)
        return;
    // The common size takes the largest width and the largest height separately: 100 x 50 and 60 x
    // 80 make both layers 100 x 80.
    int32_t w = 0, h = 0;
    for (const auto& layer : FLayers) {
        w = std::max(w, layer->Bitmap->GetWidth());
        h = std::max(h, layer->Bitmap->GetHeight());
    }
    const double background = static_cast<double>(ColorToRGB(GetBackground()));
    for (const auto& layer : FLayers) {
        TCVBitmap& bitmap = *layer->Bitmap;
        if (bitmap.GetWidth() != w || bitmap.GetHeight() != h) {
            // The alpha channel is filled as opaque before the bitmap grows, so the old pixels
            // stay visible while the strips added at the right and bottom get alpha 0.
            if (!bitmap.GetHasAlphaChannel())
                bitmap.GetAlphaChannel()->Fill(255);
            bitmap.Resize(w, h, background, 0, cvhLeft, cvvTop);
        }
        // An alpha channel whose size still differs from the common one is resized by itself,
        // again from the top left with 0 in the new area.
        if (bitmap.GetHasAlphaChannel()) {
            TCVBitmap& alpha = *bitmap.GetAlphaChannel();
            if (alpha.GetWidth() != w || alpha.GetHeight() != h)
                alpha.Resize(w, h, 0, 0, cvhLeft, cvvTop);
        }
    }
    FPictureWidth = w;
    FPictureHeight = h;
}

// Switching it on evens out the sizes at once; switching it off leaves the layers at the size they
// have.
void TCorvaneView::SetLayersSync(bool Value)
{
    if (Value == FLayersSync)
        return;
    FLayersSync = Value;
    if (Value)
        DoLayersSync();
}

void TCorvaneView::SetLayersDrawBox(bool Value)
{
    if (Value == FLayersDrawBox)
        return;
    FLayersDrawBox = Value;
    Update();
}

// Hit tests ----------------------------------------------------------------------------------------------------------

namespace {

// Both edges belong to the box, so 10 to 20 covers 11 columns. A box whose right lies left of its
// left contains no point.
bool InsideInclusive(const TRect& R, int32_t X, int32_t Y)
{
    return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

} // namespace

// Searches from the top layer down and returns the first hit, or -1. Transparent pixels let the
// search go on to the layers below unless cvsoSelectTranspLayers is set.
int32_t TCorvaneView::FindLayerAt(int32_t X, int32_t Y, bool SelectableOnly)
{
    for (int32_t i = GetLayersCount() - 1; i >= 0; --i) {
        const TCVLayer& layer = *FLayers[static_cast<size_t>(i)];
        if ((!layer.Selectable && LayersHonourSelectable && SelectableOnly) || !layer.Visible ||
            !InsideInclusive(layer.ClientAreaBox, X, Y))
            continue;
        TCVBitmap& bitmap = *layer.Bitmap;
        if (!bitmap.GetHasAlphaChannel() || FSelectionOptions.Contains(cvsoSelectTranspLayers))
            return i;
        // The inclusive right edge can convert to a column just past the bitmap, so the position
        // is held to the last one. The inner max keeps the upper bound from falling below 0, which
        // std::clamp does not allow.
        const int32_t bx = std::clamp(layer.ConvXScr2Bmp(X), 0, std::max(bitmap.GetWidth() - 1, 0));
        const int32_t by = std::clamp(layer.ConvYScr2Bmp(Y), 0, std::max(bitmap.GetHeight() - 1, 0));
        if (bitmap.GetAlpha(bx, by) != 0)
            return i;
    }
    return -1;
}

// A negative index answers false, while one past the end raises from GetLayer. Unlike FindLayerAt
// this ignores transparency, and it tests a rotated layer by its real outline.
bool TCorvaneView::IsPointInsideLayer(int32_t X, int32_t Y, int32_t Index)
{
    if (Index < 0)
        return false;
    const TCVLayer& layer = *GetLayer(Index);
    if (!layer.Visible)
        return false;
    if (layer.GetRotate() != 0)
        return CVISPointInPoly(X, Y, layer.Corners);
    return InsideInclusive(layer.ClientAreaBox, X, Y);
}

// Layers made from the picture ---------------------------------------------------------------------------------------

int32_t TCorvaneView::LayersCreateFromSelection()
{
    const int32_t remembered = FLayersCurrent;
    const int32_t added = LayersAdd();
    // LayersAdd made the new layer current. The source has to be current again, since the
    // selection is copied from the view's current picture.
    SetLayersCurrent(remembered);
    TCVLayer& source = *GetCurrentLayer();
    TCVLayer& made = *GetLayer(added);
    if (FSelected) {
        CopySelectionToCVBitmap(*made.Bitmap, true);
        // The selection is measured inside the source layer, so the layer's position is added: a
        // selection starting at 30 in a layer placed at 100 puts the new one at 130.
        made.PosX = GetSelX1() + source.PosX;
        made.PosY = GetSelY1() + source.PosY;
    } else {
        made.Bitmap->Assign(FCVBitmap);
        made.PosX = source.PosX;
        made.PosY = source.PosY;
    }
    SetLayersCurrent(added);
    return FLayersCurrent;
}

int32_t TCorvaneView::LayersCreateFromClipboard()
{
    // The new layer is current after this, so the view's processor pastes into it and not into the
    // layer used before.
    LayersAdd();
    GetCorvaneProc()->PasteFromClipboard();
    return FLayersCurrent;
}

// Fixing display sizes, borders and rotations -------------------------------------------------------------------------

void TCorvaneView::ForMatchingLayers(int32_t Index, const std::function<void(int32_t)>& Fn)
{
    // Fn may switch layers freely: the destructor below makes the former layer current again, even
    // when Fn throws, and limits the index in case the list became shorter.
    const int32_t previous = FLayersCurrent;
    struct TRestoreCurrent
    {
        TCorvaneView& View;
        int32_t Index;
        ~TRestoreCurrent() { View.SetLayersCurrent(std::min(Index, View.GetLayersCount() - 1)); }
    } restore{*this, previous};
    // An index of -1 stands for all layers. Any other index outside the list matches nothing and
    // raises nothing.
    for (int32_t i = 0; i < GetLayersCount(); ++i)
        if (Index == -1 || Index == i)
            Fn(i);
}

void TCorvaneView::LayersFixSizes(int32_t Index)
{
    // Every layer is reached, selectable or not.
    const bool honour = LayersHonourSelectable;
    LayersHonourSelectable = false;
    ForMatchingLayers(Index, [this](int32_t i) {
        TCVLayer& layer = *GetLayer(i);
        // Zero for both means that the layer has no display size of its own, so there is nothing
        // to resample.
        if (layer.Width == 0 && layer.Height == 0)
            return;
        SetLayersCurrent(i);
        GetCorvaneProc()->Resample(layer.GetWidth(), layer.GetHeight(),
                                   layer.UseResampleFilter ? layer.ResampleFilter : GetZoomFilter());
        // The pixels now have the display size, so it is cleared; a second call then finds nothing
        // to do.
        layer.Width = layer.Height = 0;
    });
    // Put back only after ForMatchingLayers has returned, because its return to the former layer
    // must not be diverted to a selectable one either.
    LayersHonourSelectable = honour;
}

void TCorvaneView::LayersFixBorders(int32_t Index)
{
    ForMatchingLayers(Index, [this](int32_t i) {
        TCVLayer& layer = *GetLayer(i);
        // A separate processor works on the layer's bitmap directly, so the current layer does not
        // change and LayersHonourSelectable can stay as it is.
        TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
        proc->SetAttachedCVBitmap(layer.Bitmap);
        proc->SetAutoUndo(false);
        proc->CutTransparentBorder();
    });
    Update();
}

void TCorvaneView::LayersFixRotations(int32_t Index)
{
    const bool honour = LayersHonourSelectable;
    LayersHonourSelectable = false;
    ForMatchingLayers(Index, [this](int32_t i) {
        TCVLayer& layer = *GetLayer(i);
        const double angle = layer.GetRotate();
        if (angle == 0)
            return;
        // A display size is fixed first, so that the rotation works on the pixels at the size
        // shown. The nested call saves and restores LayersHonourSelectable as false, which keeps
        // this method's setting in force.
        LayersFixSizes(i);
        // LayersFixSizes returned to the layer that was current before it, so layer i is selected
        // again.
        SetLayersCurrent(i);
        TCVBitmap& bitmap = *layer.Bitmap;
        const int32_t w = bitmap.GetWidth();
        const int32_t h = bitmap.GetHeight();
        // The corners leave the rotated picture transparent.
        if (!bitmap.GetHasAlphaChannel())
            bitmap.GetAlphaChannel()->Fill(255);
        // The antialiasing rotator is used only for cv24RGB; other formats go through CVGRotate
        // whatever the setting.
        if (LayersRotationAntialias && bitmap.GetPixelFormat() == cv24RGB)
            _CVQRotate(bitmap, angle, GetBackground(), LayersRotationAntialiasMode);
        else
            CVGRotate(bitmap, angle, GetBackground());
        // The old corners are turned about the rotation centre to find how far the layer's top
        // left moves. A 100 x 50 layer given a quarter turn about its middle (50, 25) then spans
        // 25 to 75 across and -25 to 75 down, so PosX grows by 25 and PosY drops by 25.
        std::array<TPoint, 4> corners{TPoint{0, 0}, TPoint{w, 0}, TPoint{w, h}, TPoint{0, h}};
        CVRotatePoints(corners, angle, qm::TruncToInt32(w * layer.RotateCenterX),
                       qm::TruncToInt32(h * layer.RotateCenterY));
        int32_t minX = corners[0].X, minY = corners[0].Y;
        for (const TPoint& p : corners) {
            minX = std::min(minX, p.X);
            minY = std::min(minY, p.Y);
        }
        layer.PosX += minX;
        layer.PosY += minY;
        layer.Width = layer.Height = 0;
        // The angle is in the pixels now; if it were kept, the layer would be shown turned twice.
        layer.SetRotate(0);
        // A fully transparent result (an inverted area) is left whole.
        const TRect visible = CVGetVisibleArea(bitmap);
        if (visible.Right >= visible.Left && visible.Bottom >= visible.Top) {
            TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
            proc->SetAttachedCVBitmap(&bitmap);
            proc->SetAutoUndo(false);
            proc->Crop(visible);
            // Cropping takes columns and rows off the left and top, so the position moves by the
            // same amount and the visible part stays where it was.
            layer.PosX += visible.Left;
            layer.PosY += visible.Top;
        }
    });
    LayersHonourSelectable = honour;
    Update();
}

// Events and undo records ------------------------------------------------------------------------------------------

void TCorvaneView::DoLayerNotify(int32_t Layer, TCVLayerEvent Event)
{
    if (!OnLayerNotify)
        return;
    // The object needs a name to live until the end of the method and so span the handler's call.
    const TSwappedSelectionBase swapped(*this);
    OnLayerNotify(this, Layer, Event);
}

void TCorvaneView::SaveLayerInfo(int32_t Index, TStream* Stream, bool WithBitmap)
{
    // The sync comes first so that a bitmap still pending in the view belongs to the layer before
    // its record is written.
    DoLayersSync();
    GetLayer(Index)->SaveInfo(Stream, WithBitmap);
}

void TCorvaneView::LoadLayerInfo(int32_t Index, TStream* Stream)
{
    TCVLayer& layer = *GetLayer(Index);
    const int64_t start = Stream->GetPosition();
    if (!layer.LoadInfo(Stream)) {
        // A damaged record leaves the layer as it was; the caller steps over it by its length.
        Stream->SetPosition(start);
        return;
    }
    // Loading can change the current layer's bitmap, so the view's pointers are taken from the
    // layer again. Event and repaint are left to the caller.
    if (Index == FLayersCurrent)
        TakeLayerBitmap(Index);
}
