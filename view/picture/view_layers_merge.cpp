// TCorvaneView's merging of layers: two layers into one, all layers into the picture, and every layer drawn into
// one bitmap at 100 %.
#include "codecs/common/codec_guard.h"
#include "platform/base/system_colours.h"
#include "processing/effects/layer_merge.h"
#include "view/picture/corvane_view.h"

#include <algorithm>

namespace {

// The size of the merge of two layers: both of them, and the picture's origin as well when the lower layer is the
// picture (the merge then keeps its place). In 64 bits: a layer may be placed anywhere.
TCorvaneView::TLayersExtent PairExtent(const TCVLayer& Lower, const TCVLayer& Upper, bool FromUnion)
{
    int64_t left = std::min(Lower.PosX, Upper.PosX);
    int64_t top = std::min(Lower.PosY, Upper.PosY);
    if (!FromUnion) {
        left = std::min<int64_t>(left, 0);
        top = std::min<int64_t>(top, 0);
    }
    const int64_t right = std::max(int64_t{Lower.PosX} + Lower.GetWidth(), int64_t{Upper.PosX} + Upper.GetWidth());
    const int64_t bottom = std::max(int64_t{Lower.PosY} + Lower.GetHeight(), int64_t{Upper.PosY} + Upper.GetHeight());
    return {right - left, bottom - top, 0, 0};
}

} // namespace

bool TCorvaneView::LayersMergeTo(int32_t Index1, int32_t Index2, TCVBitmap& Dest)
{
    const int32_t lower = std::min(Index1, Index2);
    const int32_t upper = std::max(Index1, Index2);
    DoLayersSync();
    if (!LayersExtentFits(PairExtent(*GetLayer(lower), *GetLayer(upper), lower > 0)))
        return false;
    TCVLayer* mask = upper + 1 < GetLayersCount() && GetLayer(upper + 1)->IsMask ? GetLayer(upper + 1) : nullptr;
    CVLayersMerge(*GetLayer(lower), *GetLayer(upper), mask, Dest, FZoomFilter, GetBackground(), lower > 0);
    return !Dest.IsEmpty();
}

bool TCorvaneView::LayersMerge(int32_t Index1, int32_t Index2, bool RemoveUpper)
{
    const int32_t lower = std::min(Index1, Index2);
    const int32_t upper = std::max(Index1, Index2);
    TCVLayer& first = *GetLayer(Index1); // raises for an index outside the list, before anything changes
    (void)GetLayer(Index2);
    if (lower == upper)
        return true;
    // The navigator follows the merged picture once it is in place, not the steps on the way.
    struct TDetachedNavigator
    {
        TCorvaneView& View;
        TCorvaneView* Navigator;
        ~TDetachedNavigator() { View.SetNavigator(Navigator); }
    } detached{*this, FNavigator};
    SetNavigator(nullptr);
    DoLayersSync();
    std::unique_ptr<TCVLayer> merged = std::make_unique<TCVLayer>(this, first.Bitmap, false);
    // A merge that cannot be made leaves both layers as they are.
    if (!LayersMergeTo(Index1, Index2, *merged->Bitmap))
        return false;
    const TCVLayer& below = *GetLayer(lower);
    const TCVLayer& above = *GetLayer(upper);
    if (lower > 0) {
        merged->PosX = std::min(below.PosX, above.PosX);
        merged->PosY = std::min(below.PosY, above.PosY);
    }
    merged->Locked = below.Locked;
    merged->VisibleBox = below.VisibleBox;
    merged->Selectable = below.Selectable;
    FLayersCurrent = -1;
    if (RemoveUpper) {
        const int32_t removed = upper + 1 < GetLayersCount() && GetLayer(upper + 1)->IsMask ? 2 : 1;
        FLayers.erase(FLayers.begin() + upper, FLayers.begin() + upper + removed);
    }
    FLayers[static_cast<size_t>(lower)] = std::move(merged);
    SetLayersCurrent(lower);
    return true;
}

bool TCorvaneView::LayersMergeAll()
{
    DoLayersSync();
    TCVBitmap result;
    if (!LayersExtentFits(LayersExtent()) || !result.Allocate(FCVBitmap->GetWidth(), FCVBitmap->GetHeight(), cv24RGB))
        return false;
    result.Fill(static_cast<double>(ColorToRGB(GetBackground())));
    if (!LayersDrawTo(result))
        return false;
    LayersClear();
    FCVBitmap->Assign(&result);
    Update();
    return true;
}

TCorvaneView::TLayersExtent TCorvaneView::LayersExtent()
{
    DoLayersSync();
    const TCVLayer& base = *FLayers.front();
    int64_t right = int64_t{base.PosX} + base.GetWidth();
    int64_t bottom = int64_t{base.PosY} + base.GetHeight();
    int64_t c = 0, d = 0;
    for (const auto& layer : FLayers) {
        if (layer->ClipToBackground)
            continue;
        right = std::max(right, int64_t{layer->PosX} + layer->GetWidth());
        bottom = std::max(bottom, int64_t{layer->PosY} + layer->GetHeight());
        c = std::max<int64_t>(c, -int64_t{layer->PosX});
        d = std::max<int64_t>(d, -int64_t{layer->PosY});
    }
    return {right + c, bottom + d, c, d};
}

bool TCorvaneView::LayersExtentFits(const TLayersExtent& Extent)
{
    int64_t held = 0;
    for (const auto& layer : FLayers) {
        TCVBitmap& picture = *layer->Bitmap;
        if (!picture.IsEmpty())
            held += picture.GetRowLen() * picture.GetHeight();
    }
    TProgressRec unwatched; // the refusal goes back through the result
    return qm::CheckCodecAllocation(unwatched, {.Width = Extent.Width,
                                                .Height = Extent.Height,
                                                .BitsPerPixel = 32, // 24-bit rows and an alpha channel
                                                .BytesLeft = held,
                                                .MaxExpansion = qm::kPackedDataExpansion});
}

bool TCorvaneView::LayersDrawTo(TCVBitmap& Dest)
{
    const TLayersExtent extent = LayersExtent();
    if (!LayersExtentFits(extent))
        return false;
    const int64_t width = extent.Width;
    const int64_t height = extent.Height;
    if (Dest.GetPixelFormat() != cv24RGB)
        Dest.ConvertToPixelFormat(cv24RGB);
    Dest.Resize(static_cast<int32_t>(width), static_cast<int32_t>(height),
                static_cast<double>(ColorToRGB(GetBackground())), 255, cvhLeft, cvvTop);
    std::vector<uint8_t*> rows(static_cast<size_t>(Dest.GetHeight()));
    for (int32_t y = 0; y < Dest.GetHeight(); ++y)
        rows[static_cast<size_t>(y)] = Dest.GetScanLine(y);

    // Drawn at 100 % from the origin, with layer 0 at (c, d); the view's geometry is put back afterwards.
    struct TSavedGeometry
    {
        TCorvaneView& V;
        double ZoomX, ZoomY, FX, FY, IX, IY;
        int32_t ViewX, ViewY, ExtentW, ExtentH, DrawnW, DrawnH, OffsetX, OffsetY, SX, SY, SW, SH, DDW, DDH;
        ~TSavedGeometry()
        {
            V.FZoomX = ZoomX, V.FZoomY = ZoomY, V.FFX = FX, V.FFY = FY, V.FIX = IX, V.FIY = IY;
            V.FViewX = ViewX, V.FViewY = ViewY, V.FExtentW = ExtentW, V.FExtentH = ExtentH;
            V.FDrawnW = DrawnW, V.FDrawnH = DrawnH, V.FOffsetX = OffsetX, V.FOffsetY = OffsetY;
            V.FSX = SX, V.FSY = SY, V.FSW = SW, V.FSH = SH, V.FDDW = DDW, V.FDDH = DDH;
            V.FFixedPaintGeometry = false;
            V.CreateCoordConvLUT();
        }
    } saved{*this,   FZoomX,  FZoomY,   FFX,      FFY, FIX, FIY, FViewX, FViewY, FExtentW, FExtentH,
            FDrawnW, FDrawnH, FOffsetX, FOffsetY, FSX, FSY, FSW, FSH,    FDDW,   FDDH};
    FZoomX = FZoomY = 100;
    FFX = FFY = FIX = FIY = 1;
    FViewX = FViewY = 0;
    FExtentW = FDrawnW = FSW = FDDW = FPictureWidth;
    FExtentH = FDrawnH = FSH = FDDH = FPictureHeight;
    FOffsetX = static_cast<int32_t>(extent.OffsetX);
    FOffsetY = static_cast<int32_t>(extent.OffsetY);
    FSX = FSY = 0;
    FFixedPaintGeometry = true;
    PaintToEx(Dest, rows.data(), nullptr, false, false);
    return true;
}
