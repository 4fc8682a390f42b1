// Photoshop PSD as the I/O component loads and saves it: the file's layers go into and come out of the attached
// picture view's layers; without a view the picture is the merged one, and a file of one layer gives its
// transparency as the picture's alpha channel.
#include "io/formats/format_list.h"

#include "codecs/common/codec_guard.h"
#include "codecs/params/io_params.h"
#include "codecs/psd/psd.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/layer.h"
#include "io/formats/view_layers.h"
#include "platform/gfx/pen_brush.h"

#include <algorithm>
#include <memory>

namespace qm {

namespace {

// The layer's transparency (opaque when the file gives none) as the picture's alpha channel. A channel of the
// picture's size is taken as it is; another is placed at the layer's position, which may lie left of or above the
// picture, and what it does not cover is transparent.
void TakeLayerAlpha(TCVBitmap& Bitmap, TCVLayer& Layer)
{
    if (Bitmap.IsEmpty() || Layer.Bitmap->IsEmpty())
        return;
    TCVBitmap& source = *Layer.Bitmap->GetAlphaChannel();
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    const bool sameSize = source.GetWidth() == alpha.GetWidth() && source.GetHeight() == alpha.GetHeight();
    const int64_t dx = sameSize ? 0 : Layer.PosX;
    const int64_t dy = sameSize ? 0 : Layer.PosY;
    alpha.Fill(0);
    const int64_t x0 = std::max<int64_t>(dx, 0);
    const int64_t x1 = std::min<int64_t>(dx + source.GetWidth(), alpha.GetWidth());
    for (int64_t y = std::max<int64_t>(dy, 0); y < std::min<int64_t>(dy + source.GetHeight(), alpha.GetHeight()); ++y) {
        if (x1 <= x0)
            break;
        const uint8_t* from = source.GetScanLine(static_cast<int32_t>(y - dy)) + (x0 - dx);
        std::copy(from, from + (x1 - x0), alpha.GetScanLine(static_cast<int32_t>(y)) + x0);
    }
    Bitmap.SyncFull();
}

// The attached view when it holds layers (a picture view), else nil.
TCVViewLayers* LayeredView(TCVFormatHost& Host)
{
    TCVViewLayers* const view = Host.GetAttachedLayers();
    return view != nullptr && view->GetLayersCount() > 0 ? view : nullptr;
}

// A layer of Width x Height, locked and wholly transparent, under layers that do not start at the origin.
void MakeTransparentBase(TCVLayer& Layer, int32_t Width, int32_t Height)
{
    Layer.SetDefaults();
    Layer.Locked = true;
    const TCodecAllocation size{Width, Height, 24, 0, kRawDataExpansion};
    const int64_t bytes = CodecPictureBytes(size);
    if (bytes < 0 || bytes > GetPictureLimit() || !Layer.Bitmap->Allocate(Width, Height, cv24RGB))
        return;
    Layer.Bitmap->Fill(0);
    Layer.Bitmap->GetAlphaChannel()->Fill(0);
    Layer.Bitmap->SyncFull();
}

void MoveLayersIntoView(TCVViewLayers& View, TCVOwnedLayers& Layers, TIOParamsVals& Params)
{
    int32_t a = Params.PSD_ReplaceLayers ? 0 : View.LayersAdd();
    const TCVLayer& first = *Layers.At(0);
    if (first.PosX != 0 || first.PosY != 0) {
        MakeTransparentBase(*View.GetLayer(a), Params.Width, Params.Height);
        a = View.LayersAdd();
    }
    View.GetLayer(a)->Assign(first);
    for (int32_t i = 1; i < Layers.Count(); ++i)
        View.GetLayer(View.LayersAdd())->Assign(*Layers.At(i));
}

// View: the picture view whose layers receive the file's, or nil. The layers are only asked of the reader for a
// view: without one the picture is the merged picture, which a layered read would leave out.
void LoadPSD(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, TCVViewLayers* View)
{
    TCVOwnedLayers layers;
    CVReadPSD(Stream, &Bitmap, Params, Progress, View != nullptr, &layers.List());
    if (View != nullptr && layers.Count() > 0)
        MoveLayersIntoView(*View, layers, Params);
    else if (layers.Count() == 1 && !Params.GetGetThumbnail())
        TakeLayerAlpha(Bitmap, *layers.At(0));
}

void PSDRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    if (Preview) {
        CVReadPSD(Stream, nullptr, IOParams, Progress, false, nullptr);
        return;
    }
    LoadPSD(Stream, *Bitmap, IOParams, Progress, nullptr);
}

// The view whose layers a load fills: a layered one, when the parameters ask for layers.
TCVViewLayers* LayersTarget(TCVFormatHost& Host)
{
    return Host.Params().PSD_LoadLayers ? LayeredView(Host) : nullptr;
}

std::optional<int32_t> ReadPSDLayers(TCVLoadStep& Step)
{
    TIOParamsVals& params = Step.Host.Params();
    TCVViewLayers* const view = LayersTarget(Step.Host);
    if (view != nullptr && params.PSD_ReplaceLayers)
        view->LayersClear();
    // Clearing the view's layers may have changed the picture the component works on.
    TCVBitmap& bitmap = *Step.Host.GetCVBitmap();
    bitmap.RemoveAlphaChannel(false, clWhite);
    LoadPSD(Step.Stream, bitmap, params, Step.Progress, view);
    return 0;
}

void PSDWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    TList none;
    CVWritePSD(Stream, IOParams, Progress, *Bitmap, none);
}

// With a picture view attached: its layers, and all of them drawn into one picture in layer 0's format.
void WritePSDLayers(TCVSaveStep& Step)
{
    TCVViewLayers* const view = LayeredView(Step.Host);
    if (view == nullptr) {
        PSDWrite(Step.Stream, Step.Host.GetCVBitmap(), Step.Host.Params(), Step.Progress);
        return;
    }
    TCVBitmap merged;
    if (!view->LayersDrawTo(merged)) {
        SetAborted(Step.Progress);
        return;
    }
    merged.SetPixelFormat(view->GetLayer(0)->Bitmap->GetPixelFormat());
    TList layers;
    for (int32_t i = 0; i < view->GetLayersCount(); ++i)
        layers.Add(view->GetLayer(i));
    CVWritePSD(Step.Stream, Step.Host.Params(), Step.Progress, merged, layers);
}

} // namespace

constinit const TCVFormatDescriptor kPSDFormat{
    .FileType = ioPSD,
    .CodecName = "psd",
    .FullName = "Photoshop PSD",
    .Extension = "PSD",
    .CanRead = true,
    .CanWrite = true,
    .Read = &PSDRead,
    .Write = &PSDWrite,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVTryPSD(Stream); },
    .Routes = kRasterRoutes,
    .Pictures = TCVFilePictures::Layers,
    .SaveExtensions = "psd",
    .ReadStep = &ReadPSDLayers,
    .WriteStep = &WritePSDLayers,
    .KeepsPicture = [](TCVFormatHost& Host) { return LayersTarget(Host) != nullptr; },
};

} // namespace qm
