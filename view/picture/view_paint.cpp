// TCorvaneView's painting: the back buffer rendered from background, layers, soft crop, selection and grid, its copy
// to the window by the screen's depth, the overlays, the paint lock, and the outline timer.
#include "view/picture/corvane_view.h"

#include "core/base/numeric.h"
#include "io/component/corvane_io.h"
#include "io/media/direct_show.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"
#include "render/cv_canvas.h"
#include "render/device_render.h"
#include "view/common/view_unit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace {

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF;
constexpr uint8_t kGridGrey = 128;

TRect ClientRectOf(int32_t Width, int32_t Height)
{
    return {0, 0, Width, Height};
}

bool CoversWhole(const TRect* R, int32_t Width, int32_t Height)
{
    return R == nullptr || (R->Left <= 0 && R->Top <= 0 && R->Right >= Width && R->Bottom >= Height);
}

// The version overlay's text.
std::string VersionText()
{
    return "Corvane Version " + std::string(CVMAINVERSION) + " - " + "23/10/2008";
}

// Calls Fn(pixel, column, row) for each 24-bit pixel of Target outside the rectangle X1..X2 x Y1..Y2 (limits
// inclusive): whole rows above and below it, and the two side runs of the rows it spans.
template <class TFn>
void ForEachPixelOutside(TCVBitmap& Target, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TFn Fn)
{
    const int32_t tw = Target.GetWidth();
    const auto run = [&Fn](uint8_t* row, int32_t y, int32_t from, int32_t to) {
        for (int32_t col = from; col < to; ++col)
            Fn(row + 3 * static_cast<int64_t>(col), col, y);
    };
    const auto clampCol = [tw](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, tw)); };
    for (int32_t y = 0; y < Target.GetHeight(); ++y) {
        uint8_t* row = Target.GetScanLine(y);
        if (y < Y1 || y > Y2) {
            run(row, y, 0, tw);
            continue;
        }
        run(row, y, 0, clampCol(X1));
        run(row, y, clampCol(int64_t{X2} + 1), tw);
    }
}

// Widens Count 3-byte pixels to 4-byte ones with a zero fourth byte. Four pixels at a time as three 32-bit words in and
// four out: the byte-wise loop was most of the copy's time, a full window row being thousands of pixels.
void WidenRow(const uint8_t* S, uint8_t* D, int32_t Count)
{
    int32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= Count; x += 4, S += 12, D += 16) {
            uint32_t in[3];
            std::memcpy(in, S, sizeof in);
            const uint32_t out[4] = {in[0] & 0xFFFFFFu, (in[0] >> 24) | ((in[1] & 0xFFFFu) << 8),
                                     (in[1] >> 16) | ((in[2] & 0xFFu) << 16), in[2] >> 8};
            std::memcpy(D, out, sizeof out);
        }
    }
    for (; x < Count; ++x, S += 3, D += 4) {
        D[0] = S[0];
        D[1] = S[1];
        D[2] = S[2];
        D[3] = 0;
    }
}

// A same-size copy of the back buffer's 24-bit rows onto a 32-bit window surface, as a plain copy makes it (the
// fourth byte 0). False when the surface has another format, for the canvas to copy instead.
bool CopyRowsUnscaled(TCVBitmap& From, TBitmap* To, const TRect& R)
{
    if (To == nullptr || To->GetPixelFormat() != pf32bit)
        return false;
    const int32_t x1 = std::max(R.Left, 0);
    const int32_t y1 = std::max(R.Top, 0);
    const int32_t x2 = std::min({R.Right, From.GetWidth(), To->GetWidth()});
    const int32_t y2 = std::min({R.Bottom, From.GetHeight(), To->GetHeight()});
    for (int32_t y = y1; y < y2; ++y)
        WidenRow(From.GetScanLine(y) + 3 * static_cast<int64_t>(x1), To->ScanLine(y) + 4 * static_cast<int64_t>(x1),
                 x2 - x1);
    return true;
}

} // namespace

namespace qm {

TCVScreenCopy ChooseScreenCopy(int32_t Bits, bool Remote, bool UseDrawDib)
{
    if ((!UseDrawDib && Bits > 8) || Remote)
        return Bits > 23 || Remote ? cvscBitBlt : cvscHalftone;
    return cvscDrawDib;
}

} // namespace qm

// The paint lock ---------------------------------------------------------------------------------------------------

int32_t TCorvaneView::UnLockPaint()
{
    if (FPaintLock > 0 && --FPaintLock == 0)
        Update();
    return FPaintLock;
}

int32_t TCorvaneView::NPUnLockPaint()
{
    if (FPaintLock > 0)
        --FPaintLock;
    return FPaintLock;
}

// Paint ------------------------------------------------------------------------------------------------------------

void TCorvaneView::Paint()
{
    if (!HandleAllocated() || !HasParentWindow() || GetClientWidth() == 0 || GetClientHeight() == 0)
        return;
    TCanvas& canvas = *GetCanvas();
    // One painter over the window's pixels for all this paint draws on them through the canvas.
    const qm::TPaintSession session(canvas);
    // The video frame goes onto the window first, where the last paint placed the picture; the picture's copy
    // leaves that rectangle alone.
    // Asked once a paint: the graph's state is a query, and the whole paint follows one answer.
    TCVDirectShow* video = RunningVideo();
    if (video != nullptr) {
        PlaceVideo(*video);
        video->RepaintVideo(GetHandle(), canvas);
    }
    try {
        if (GetComponentState().Contains(csDesigning)) {
            DrawBackgroundToCanvas(canvas);
        } else {
            const TRect client = ClientRectOf(GetClientWidth(), GetClientHeight());
            if (FPaintLock == 0) {
                TRect r = client;
                if (!FFullRepaint) {
                    r = GetClipRect();
                    if (r.Right == 0)
                        r.Right = client.Right;
                    if (r.Bottom == 0)
                        r.Bottom = client.Bottom;
                }
                PaintRect(r, video != nullptr);
                if (OnDrawCanvas)
                    OnDrawCanvas(this, &canvas, client);
            }
            FFullRepaint = false;
            // A rectangle being moved is drawn by the outline timer alone.
            if (FInteraction.Moving != 1)
                AniPolyFunc(this, false);
            if (OnPaint)
                OnPaint(this);
        }
    } catch (const std::exception& e) {
        // A failing step leaves the window as it is: the next paint tries again.
        std::fprintf(stderr, "Picture view paint failed: %s\n", e.what());
    } catch (...) {
        std::fputs("Picture view paint failed\n", stderr);
    }
    if (FDrawVersion)
        DrawVersionText(canvas);
    DrawInteractionHint(canvas);
    if (video != nullptr)
        PlaceVideo(*video);
    if (FCursorAtFirstPaint) {
        FCursorAtFirstPaint = false;
        if (GetOwner() != nullptr)
            SetCursor(GetCursor());
    }
}

void TCorvaneView::EnsureBackBuffer()
{
    const int32_t cw = GetClientWidth();
    const int32_t ch = GetClientHeight();
    if (FBackBuffer->GetWidth() == cw && FBackBuffer->GetHeight() == ch && !FBackRows.empty())
        return;
    if (FBackBuffer->GetWidth() != cw || FBackBuffer->GetHeight() != ch)
        FBackBuffer->Allocate(cw, ch, cv24RGB);
    FBackRows.resize(static_cast<size_t>(std::max(FBackBuffer->GetHeight(), 0)));
    for (int32_t y = 0; y < FBackBuffer->GetHeight(); ++y)
        FBackRows[static_cast<size_t>(y)] = FBackBuffer->GetScanLine(y);
    FBackBufferDirty = true;
}

void TCorvaneView::PaintRect(const TRect& R)
{
    PaintRect(R, RunningVideo() != nullptr);
}

void TCorvaneView::PaintRect(const TRect& R, bool ClipVideo)
{
    if (!HasParentWindow() || !FBackBuffer)
        return;
    EnsureBackBuffer();
    if (FBackBufferDirty) {
        {
            // One painter over the back buffer for all the render draws on it through its canvas: the grid, the
            // selection, the vector objects.
            const qm::TPaintSession session(*FBackBuffer->GetCanvas());
            PaintToEx(*FBackBuffer, FBackRows.empty() ? nullptr : FBackRows.data(), &R, true, true);
        }
        if (OnDrawBackBuffer)
            OnDrawBackBuffer(this);
        FBackBufferDirty = false;
    }
    FillBitmapHeader();
    TCanvas& canvas = *GetCanvas();
    std::optional<qm::TRegion> oldClip;
    if (ClipVideo) {
        if (const qm::TRegion* clip = canvas.GetClipRegion())
            oldClip = *clip;
        ExcludeVideoFromClip(canvas);
    }
    CopyToWindow(canvas, R);
    if (ClipVideo)
        canvas.SetClipRegion(oldClip ? &*oldClip : nullptr);
    // Video notifications follow a new window handle.
    const HWND handle = GetHandle();
    if (FLastHandle != 0 && handle != FLastHandle && FIO != nullptr)
        FIO->RecreatedTCorvaneViewHandle();
    FLastHandle = handle;
}

// Video ------------------------------------------------------------------------------------------------------------

TCVDirectShow* TCorvaneView::RunningVideo()
{
    TCVDirectShow* video = FIO != nullptr ? FIO->GetDShowParamsIfMade() : nullptr;
    // A graph still changing state must not hold the paint up.
    if (video == nullptr || !video->GetRendersVideo() || video->State(0) == gsStopped)
        return nullptr;
    return video;
}

void TCorvaneView::PlaceVideo(TCVDirectShow& Video)
{
    int32_t vw = 0;
    int32_t vh = 0;
    Video.GetVideoRenderNativeSize(vw, vh);
    const TCVLayer* layer = GetCurrentLayer();
    if (vw <= 0 || vh <= 0 || layer == nullptr || layer->Bitmap == nullptr)
        return;
    // Without a picture there is no drawn rectangle to put the video over: it shows as a picture of its own size
    // would, centred, made smaller (keeping its shape) where the client is smaller.
    if (GetIsEmpty()) {
        const int32_t cw = GetClientWidth();
        const int32_t ch = GetClientHeight();
        const double scale = std::min({1.0, static_cast<double>(cw) / vw, static_cast<double>(ch) / vh});
        const int32_t w = std::max(1, static_cast<int32_t>(vw * scale));
        const int32_t h = std::max(1, static_cast<int32_t>(vh * scale));
        Video.SetVideoRenderRect(TRect{0, 0, vw, vh},
                                 TRect{(cw - w) / 2, (ch - h) / 2, (cw - w) / 2 + w, (ch - h) / 2 + h});
        return;
    }
    // The layer's source rectangle is in picture pixels; the video's own pixels may be fewer or more.
    const double rx = static_cast<double>(layer->Bitmap->GetWidth()) / vw;
    const double ry = static_cast<double>(layer->Bitmap->GetHeight()) / vh;
    if (rx <= 0 || ry <= 0)
        return;
    const TRect source{static_cast<int32_t>(layer->SrcX / rx), static_cast<int32_t>(layer->SrcY / ry),
                       static_cast<int32_t>((layer->SrcX + layer->SrcWidth) / rx),
                       static_cast<int32_t>((layer->SrcY + layer->SrcHeight) / ry)};
    const TRect destination{layer->DrawX, layer->DrawY, layer->DrawX + layer->DrawWidth,
                            layer->DrawY + layer->DrawHeight};
    Video.SetVideoRenderRect(source, destination);
}

void TCorvaneView::InvalidateVideo(TCVDirectShow& Video)
{
    TRect source, destination;
    Video.GetVideoRenderRect(source, destination);
    if (destination.Right <= destination.Left || destination.Bottom <= destination.Top)
        Invalidate();
    else
        InvalidateRect(&destination);
}

void TCorvaneView::ExcludeVideoFromClip(TCanvas& Canvas)
{
    const TCVLayer* layer = GetCurrentLayer();
    if (layer == nullptr)
        return;
    TRect shown{layer->DrawX, layer->DrawY, layer->DrawX + layer->DrawWidth, layer->DrawY + layer->DrawHeight};
    // A view without a picture shows the video where PlaceVideo put it.
    if (TCVDirectShow* video = FIO != nullptr ? FIO->GetDShowParamsIfMade() : nullptr;
        video != nullptr && GetIsEmpty()) {
        TRect source;
        video->GetVideoRenderRect(source, shown);
    }
    qm::TRegion clip;
    if (const qm::TRegion* current = Canvas.GetClipRegion())
        clip = *current;
    else
        clip.AddRect(0, 0, GetClientWidth(), GetClientHeight());
    qm::TRegion video;
    video.AddRect(shown.Left, shown.Top, shown.Right, shown.Bottom);
    clip.Combine(video, RGN_DIFF);
    Canvas.SetClipRegion(&clip);
}

void TCorvaneView::FillBitmapHeader()
{
    FBitmapHeader = TBitmapInfoHeader{};
    FBitmapHeader.biSize = 40;
    FBitmapHeader.biWidth = GetClientWidth();
    FBitmapHeader.biHeight = GetClientHeight();
    FBitmapHeader.biPlanes = 1;
    FBitmapHeader.biBitCount = FBackBuffer->GetPixelFormat() == cv1g ? 1 : 24;
    FBitmapHeader.biCompression = 0;
}

void TCorvaneView::CopyToWindow(TCanvas& Canvas, const TRect& R)
{
    const int32_t cw = GetClientWidth();
    const int32_t ch = GetClientHeight();
    const int32_t w = std::min(R.Right - R.Left, cw);
    const int32_t h = std::min(R.Bottom - R.Top, ch);
    const qm::TViewUnitValues& unit = qm::ViewUnit();
    FLastScreenCopy = qm::ChooseScreenCopy(unit.ScreenBitsPerPixel, unit.RemoteSession, FUseDrawDib);
    const TRect rect{R.Left, R.Top, R.Left + w, R.Top + h};
    switch (FLastScreenCopy) {
    case cvscBitBlt:
    case cvscHalftone: {
        // A halftoning copy at the same size averages nothing: each pixel is its own source, so both copies take
        // the plain row copy when they can.
        // The row copy writes the surface directly, past any clip region (the running video's).
        if (&Canvas == GetCanvas() && Canvas.GetClipRegion() == nullptr &&
            CopyRowsUnscaled(*FBackBuffer, GetSurface(), rect))
            break;
        const TCopyMode mode = Canvas.GetCopyMode();
        Canvas.SetCopyMode(cmSrcCopy);
        if (FLastScreenCopy == cvscHalftone)
            SetStretchBltMode(Canvas, HALFTONE);
        Canvas.CopyRect(rect, *FBackBuffer->GetCanvas(), rect);
        Canvas.SetCopyMode(mode);
        break;
    }
    default: {
        // The buffer's rows lie top row first in memory here: the header says so with a negative height, and
        // the source rectangle then counts from the top.
        const int32_t rows = FBackBuffer->GetHeight();
        if (rows <= 0 || w <= 0 || h <= 0)
            break;
        const uint8_t* first = FBackBuffer->GetScanLine(0);
        const uint8_t* last = FBackBuffer->GetScanLine(rows - 1);
        const bool topDown = first <= last;
        TBitmapInfoHeader header = FBitmapHeader;
        header.biHeight = topDown ? -rows : rows;
        const int32_t ySrc = topDown ? R.Top : rows - R.Top - h;
        static constexpr std::array<TRGBQuad, 2> kMono{TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
        const std::span<const TRGBQuad> colours =
            header.biBitCount == 1 ? std::span<const TRGBQuad>(kMono) : std::span<const TRGBQuad>();
        CVDrawDibDraw(FDrawDib, Canvas, R.Left, R.Top, w, h, header, colours, topDown ? first : last, R.Left, ySrc, w,
                      h, 0);
        break;
    }
    }
}

// Rendering into the back buffer -------------------------------------------------------------------------------

void TCorvaneView::PaintToEx(TCVBitmap& Target, uint8_t** ScanLine, const TRect* UpdRect, bool DrawBackground,
                             bool DrawGadgets)
{
    SyncLayers();
    if (!FFixedPaintGeometry)
        CalcPaintCoords();
    CreateCoordConvLUT();
    if (GetComponentState().Contains(csDesigning) || FPictureWidth == 0 || FPictureHeight == 0)
        return;
    TCVBitmap* picture = FLayers.front()->Bitmap;
    if (picture->GetHasAlphaChannel()) {
        TCVBitmap* alpha = picture->GetAlphaChannel();
        if (alpha->GetWidth() != picture->GetWidth() || alpha->GetHeight() != picture->GetHeight())
            return;
    }
    bool first = true;
    for (int32_t i = 0; i < GetLayersCount(); ++i) {
        TCVLayer& layer = *FLayers[static_cast<size_t>(i)];
        TCVBitmap* bitmap = layer.Bitmap;
        if (!layer.Visible || FDDW == 0 || FDDH == 0 || bitmap == nullptr ||
            (bitmap->GetWidth() < 2 && bitmap->GetHeight() < 2))
            continue;
        const TLayerMaskScope mask(*this, i);
        if (first && DrawBackground) {
            const bool opaque =
                !FEnableAlphaChannel || !bitmap->GetHasAlphaChannel() || bitmap->GetAlphaChannel()->GetFull();
            const bool covers = FOffsetX <= 0 && FOffsetY <= 0 && FDDW >= Target.GetWidth() &&
                                FDDH >= Target.GetHeight() && opaque && layer.Transparency == 255;
            if (!covers)
                DrawBackgroundTo(Target, UpdRect);
        }
        TResampleFilter filter = rfNone;
        if (FFilterDelay < 1 && (layer.Width != 0 || layer.Height != 0 || FZoomX != 100 || FZoomY != 100))
            filter = layer.UseResampleFilter ? layer.ResampleFilter : FZoomFilter;
        const bool ownGeometry = !FLayersSync && (GetLayersCount() > 1 || layer.Width != 0 || layer.Height != 0 ||
                                                  layer.PosX != 0 || layer.PosY != 0);
        if (ownGeometry)
            DrawPlacedLayer(layer, first, filter, Target, ScanLine, UpdRect);
        else
            DrawLayer(layer, first, Target, ScanLine, UpdRect);
        if (DrawGadgets)
            DrawLayerGadgets(Target, i);
        first = false;
    }
    ApplySoftCrop(Target);
    if (first && DrawBackground)
        DrawBackgroundTo(Target, UpdRect);
    if (DrawGadgets) {
        if (TBitmap* bitmap = Target.GetVclBitmap())
            PaintSelection(*bitmap);
        DrawGrid(Target);
    }
}

void TCorvaneView::DrawLayer(TCVLayer& Layer, bool First, TCVBitmap& Target, uint8_t** ScanLine, const TRect* UpdRect)
{
    TResampleFilter filter = rfNone;
    if (FFilterDelay < 1 && (Layer.Width != 0 || Layer.Height != 0 || FZoomX != 100 || FZoomY != 100))
        filter = Layer.UseResampleFilter ? Layer.ResampleFilter : FZoomFilter;
    // The screen-to-picture windows are the renderer's column and row tables for this geometry.
    auto* xTable = const_cast<int32_t*>(FTables.X.ScrWindowData());
    auto* yTable = const_cast<int32_t*>(FTables.Y.ScrWindowData());
    if (xTable == nullptr || yTable == nullptr)
        xTable = yTable = nullptr;
    uint8_t** rows = ScanLine;
    Layer.Bitmap->RenderToTCVBitmap(Target, rows, xTable, yTable, UpdRect, FOffsetX, FOffsetY, FDDW, FDDH, FSX, FSY,
                                    FSW, FSH, FEnableAlphaChannel, First && FBackgroundStyle == cvbsSolid,
                                    Layer.Transparency, filter, true, Layer.Operation);
    Layer.ClientAreaBox = {FOffsetX, FOffsetY, FOffsetX + FDDW, FOffsetY + FDDH};
    PaintCoords(Layer.DrawX, Layer.DrawY, Layer.DrawWidth, Layer.DrawHeight, Layer.SrcX, Layer.SrcY, Layer.SrcWidth,
                Layer.SrcHeight);
}

void TCorvaneView::DrawBackgroundTo(TCVBitmap& Target, const TRect* UpdRect)
{
    const int32_t tw = Target.GetWidth();
    const int32_t th = Target.GetHeight();
    const auto draw = [&](TCVBitmap& on) {
        TCanvas& canvas = *on.GetCanvas();
        bool handled = false;
        if (OnDrawBackground)
            OnDrawBackground(this, &canvas, ClientRectOf(tw, th), handled);
        if (!handled)
            CVDrawBackground(GetComponentState(), canvas, on.GetVclBitmap(), FBackgroundStyle, GetBackground(), 0, 0,
                             tw, th, FOffsetX, FOffsetY, FOffsetX + FDDW, FOffsetY + FDDH, FChessboardSize,
                             FChessboardBrushStyle, FGradientEndColor, FWallPaper.get(), FWallPaperStyle);
    };
    if (CoversWhole(UpdRect, tw, th)) {
        draw(Target);
        return;
    }
    // The background is drawn whole, so that its patterns keep their place, and only the update rectangle
    // (right and bottom included) is taken from it.
    TCVBitmap scratch;
    scratch.SetLocation(cvTBitmap);
    if (!scratch.Allocate(tw, th, cv24RGB))
        return;
    draw(scratch);
    const int32_t x1 = std::clamp(UpdRect->Left, 0, tw);
    const int32_t x2 = std::clamp(UpdRect->Right + 1, 0, tw);
    const int32_t y1 = std::clamp(UpdRect->Top, 0, th);
    const int32_t y2 = std::clamp(UpdRect->Bottom + 1, 0, th);
    for (int32_t y = y1; y < y2 && x1 < x2; ++y)
        std::memcpy(Target.GetScanLine(y) + 3 * x1, scratch.GetScanLine(y) + 3 * x1,
                    static_cast<size_t>(3 * (x2 - x1)));
}

void TCorvaneView::ApplySoftCrop(TCVBitmap& Target)
{
    if (FSoftCrop != cvsfGrid && FSoftCrop != cvsfAdd)
        return;
    const TCVLayer& base = *FLayers.front();
    const int32_t x = base.DrawX, y = base.DrawY, w = base.DrawWidth, h = base.DrawHeight;
    if (FSoftCrop == cvsfGrid) {
        // The grid counts the far column and row as inside.
        ForEachPixelOutside(Target, x, y, x + w, y + h, [](uint8_t* p, int32_t col, int32_t row) {
            if ((row + col) % 2 == 0)
                p[0] = p[1] = p[2] = kGridGrey;
        });
        return;
    }
    const int32_t add = FSoftCropValue;
    ForEachPixelOutside(Target, x, y, x + w - 1, y + h - 1, [add](uint8_t* p, int32_t, int32_t) {
        for (int32_t c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(std::clamp(p[c] + add, 0, 255));
    });
}

void TCorvaneView::DrawGrid(TCVBitmap& Target)
{
    const TCVLayer& layer = *GetCurrentLayer();
    const double minZoom = qm::ViewUnit().GridMinZoom;
    if (!FDisplayGrid || !layer.Visible || (FZoomX < minZoom && FZoomY < minZoom))
        return;
    if (FPictureWidth <= 1 && FPictureHeight < 2)
        return;
    TCanvas& canvas = *Target.GetCanvas();
    if (const TPen* grid = qm::GridPen()) {
        canvas.GetPen()->SetMode(grid->GetMode());
        canvas.GetPen()->SetStyle(grid->GetStyle());
        canvas.GetPen()->SetWidth(grid->GetWidth());
    }
    const int32_t left = layer.DrawX, top = layer.DrawY;
    const int32_t right = left + layer.DrawWidth, bottom = top + layer.DrawHeight;
    // One line per picture column edge (and row edge), Drawn / Source screen pixels apart, at Start + its offset.
    const auto lines = [&canvas](int32_t Start, int32_t Drawn, int32_t Source, bool Vertical, int32_t From,
                                 int32_t To) {
        if (Source <= 0)
            return;
        const double step = static_cast<double>(Drawn) / Source;
        for (int32_t g = 0; g <= Source; ++g) {
            const int32_t at = Start + qm::RoundToInt32(g * step);
            canvas.MoveTo(Vertical ? at : From, Vertical ? From : at);
            canvas.LineTo(Vertical ? at : To, Vertical ? To : at);
        }
    };
    lines(left, layer.DrawWidth, layer.SrcWidth, true, top, bottom);
    lines(top, layer.DrawHeight, layer.SrcHeight, false, left, right);
    if (FHighlightedPixel.X < 0 || FHighlightedPixel.Y < 0)
        return;
    TCVCanvas smooth(&canvas, true, true);
    smooth.GetPen()->SetTColor(kRed);
    smooth.GetPen()->SetWidth(2);
    smooth.GetBrush()->SetStyle(bsClear);
    smooth.RoundRect(XBmp2Scr(FHighlightedPixel.X), YBmp2Scr(FHighlightedPixel.Y), XBmp2Scr(FHighlightedPixel.X + 1),
                     YBmp2Scr(FHighlightedPixel.Y + 1), 5, 5);
}

void TCorvaneView::DrawVersionText(TCanvas& Canvas)
{
    TFont& font = *Canvas.GetFont();
    font.SetName("Arial");
    font.SetSize(10); // 13 pixels high
    font.SetColor(0);
    Canvas.GetBrush()->SetStyle(bsSolid);
    Canvas.GetBrush()->SetColor(kWhite);
    const std::string text = VersionText();
    const TSize size = Canvas.TextExtent(text);
    Canvas.TextOut(GetClientWidth() - size.cx, GetClientHeight() - size.cy, text);
}

// Small operations -------------------------------------------------------------------------------------------------

void TCorvaneView::UpdateRect(const TRect& R)
{
    FBackBufferDirty = true;
    InvalidateRect(&R);
}

void TCorvaneView::DrawTo(TCanvas& Canvas)
{
    if (!FBackBuffer)
        return;
    Canvas.CopyRect({0, 0, FDDW, FDDH}, *FBackBuffer->GetCanvas(),
                    {FOffsetX, FOffsetY, FOffsetX + FDDW, FOffsetY + FDDH});
}

void TCorvaneView::SetDisplayGrid(bool Value)
{
    StoreAndUpdate(FDisplayGrid, Value);
}

void TCorvaneView::SetSoftCrop(TCVSoftCropMode Value)
{
    StoreAndUpdate(FSoftCrop, Value);
}

void TCorvaneView::SetSoftCropValue(int32_t Value)
{
    StoreAndUpdate(FSoftCropValue, Value);
}

void TCorvaneView::SetDrawVersion(bool Value)
{
    FDrawVersion = Value;
    Paint();
}

void TCorvaneView::SetZoomFilter(TResampleFilter Value)
{
    FRestoreZoomFilter = Value;
    if (Value == FZoomFilter)
        return;
    FZoomFilter = Value;
    Update();
}

void TCorvaneView::SetHighlightedPixel(TPoint Value)
{
    // The mark's screen rectangle, grown by the width of its rounded outline.
    const auto markRect = [this](TPoint p) {
        return TRect{XBmp2Scr(p.X) - 5, YBmp2Scr(p.Y) - 5, XBmp2Scr(p.X + 1) + 5, YBmp2Scr(p.Y + 1) + 5};
    };
    if (FHighlightedPixel.X >= 0 && FHighlightedPixel.Y >= 0)
        UpdateRect(markRect(FHighlightedPixel));
    FHighlightedPixel = Value;
    // A new mark is rendered too: without this only a move from an earlier mark would show it.
    if (Value.X >= 0 && Value.Y >= 0)
        UpdateRect(markRect(Value));
    Paint();
}

bool TCorvaneView::PaletteChanged()
{
    TCustomForm* form = Application()->GetMainForm();
    if (form == nullptr || CVDrawDibRealize(FDrawDib, *form->GetCanvas(), false) > 0)
        Invalidate();
    return true;
}

HPALETTE TCorvaneView::_CreatePalette()
{
    std::array<TRGB, 256> colours{};
    if (!FCVBitmap->IsEmpty())
        TCVQuantizer quantizer(*FCVBitmap, colours, 256);
    return _CreateWinPalette(colours, static_cast<int32_t>(colours.size()));
}

// The outline step and its timer ------------------------------------------------------------------------------------

void TCorvaneView::EnsureOutlineTimer()
{
    if (FOutlineTimer)
        return;
    FOutlineTimer = MakeComponent<TTimer>(nullptr);
    FOutlineTimer->SetEnabled(false);
    FOutlineTimer->SetInterval(FDelayTimer > 0 ? static_cast<uint32_t>(FDelayTimer) : 210);
    FOutlineTimer->SetOnTimer([this](TObject* Sender) { AniPolyFunc(Sender, true); });
}

void TCorvaneView::SetDelayTimer(int32_t Value)
{
    FDelayTimer = Value;
    if (Value <= 0)
        return;
    EnsureOutlineTimer();
    FOutlineTimer->SetInterval(static_cast<uint32_t>(Value));
}
