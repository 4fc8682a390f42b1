// The vector view's paint hooks and the loop over its objects: each object straight onto the destination, or
// composed off-screen (transparency, soft shadow, marker effect; the whole drawing supersampled when asked) and
// blended back; the burning of objects into a picture at its own resolution; and the dragging state that trades
// quality for speed while the mouse button is held.
#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "platform/base/flag_scope.h"
#include "platform/gfx/canvas.h"
#include "processing/effects/drawing_effects.h"
#include "render/cv_canvas.h"
#include "render/interface_utils.h"
#include "vector/view/corvane_vect.h"

#include <algorithm>
#include <vector>

namespace {

bool NeedsComposition(const TCVVObject& Obj)
{
    return (Obj.SoftShadow && Obj.SoftShadow->Enabled) || Obj.BoxHighLight ||
           (Obj.Transparency < 255 && (Obj.Kind == cvkTEXT || Obj.Kind == cvkMEMO));
}

bool IsInverted(const TRect& R)
{
    return R.Left > R.Right || R.Top > R.Bottom;
}

// The smallest rectangle holding both; an inverted rectangle holds nothing.
TRect Union(const TRect& A, const TRect& B)
{
    if (IsInverted(A))
        return B;
    if (IsInverted(B))
        return A;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

TRect Grown(const TRect& R, int64_t By)
{
    const auto at = [](int64_t V) { return qm::ClampToInt32(V); };
    return {at(R.Left - By), at(R.Top - By), at(R.Right + By), at(R.Bottom + By)};
}

// The first value in [Lo, Hi] at which Holds turns true (it stays true beyond), Hi + 1 when it never does.
template <class TPredicate>
int64_t FirstHolding(int64_t Lo, int64_t Hi, const TPredicate& Holds)
{
    while (Lo <= Hi) {
        const int64_t mid = Lo + (Hi - Lo) / 2;
        if (Holds(mid))
            Hi = mid - 1;
        else
            Lo = mid + 1;
    }
    return Lo;
}

} // namespace

// Paint hooks -------------------------------------------------------------------------------------------------------

void TCorvaneVect::Paint()
{
    if (!FMouseStableTimer->GetEnabled() && !FMouseMoving && CVIsLeftMouseButtonPressed()) {
        FMouseMoving = true;
        FMouseStableTimer->SetEnabled(true);
    }
    // The hint's box lies on the surface only: a paint of part of the window leaves it there, and a box saved over
    // it would later put it back as a ghost. So it comes off first and goes on again over the fresh picture.
    HintRestore();
    TCorvaneView::Paint();
    ShowHintAfterPaint();
}

void TCorvaneVect::MouseStableTimerEvent(TObject* Sender)
{
    (void)Sender;
    if (CVIsLeftMouseButtonPressed())
        return;
    FMouseStableTimer->SetEnabled(false);
    FMouseMoving = false;
    Update();
}

void TCorvaneVect::SetObjGraphicRender(bool Value)
{
    FObjGraphicRender = Value;
    Update();
}

void TCorvaneVect::PaintToEx(TCVBitmap& Target, uint8_t** ScanLine, const TRect* UpdRect, bool DrawBackground,
                             bool DrawGadgets)
{
    TCorvaneView::PaintToEx(Target, ScanLine, UpdRect, DrawBackground, DrawGadgets);
    if (FObjPaintLock != 0 || (!DrawBackground && !DrawGadgets && FZOrder.empty()))
        return;
    // Only a target that already is a class-library bitmap takes the objects: moving another one there would
    // change its storage under the caller's row table (the merge of layers paints into a picture of its own).
    if (Target.GetLocation() != cvTBitmap)
        return;
    if (TBitmap* bitmap = Target.GetVclBitmap())
        VPaintTo(*bitmap);
}

void TCorvaneVect::VPaintTo(TBitmap& Bitmap)
{
    // One painter over the bitmap for every object, grip and point drawn on it (the view's repaint opens it on
    // its back buffer already; other callers of PaintToEx get one here).
    const qm::TPaintSession session(*Bitmap.GetCanvas());
    DrawObjects(false, Bitmap, FObjAntialias, -1);
    DrawSelGrips(*Bitmap.GetCanvas());
    if (FMouseInteractVt.Contains(miEditPolyline))
        DrawPolylinePoints(*Bitmap.GetCanvas());
}

// The loop over the objects -----------------------------------------------------------------------------------------

void TCorvaneVect::DrawObjects(bool ToBitmap, TBitmap& Dest, bool Antialias, int32_t HObj)
{
    if (FAllObjectsHidden)
        return;
    // A copy: a drawing event may add or remove objects.
    std::vector<int32_t> handles;
    if (HObj == -1)
        handles = FZOrder;
    else if (std::find(FZOrder.begin(), FZOrder.end(), HObj) != FZOrder.end())
        handles.push_back(HObj);
    if (handles.empty())
        return;
    const qm::TValueScope area(FDrawnArea);
    FDrawnArea = ToBitmap ? std::nullopt : std::optional<TRect>(DrawnArea());
    if (FObjGraphicRender && !CVGDIPEnabled() && !FMouseMoving)
        DrawObjectsRendered(ToBitmap, Dest, Antialias ? 2 : 1, handles);
    else
        DrawObjectsDirect(ToBitmap, Dest, handles);
}

void TCorvaneVect::DrawObjectsDirect(bool ToBitmap, TBitmap& Dest, std::span<const int32_t> Handles)
{
    for (const int32_t h : Handles) {
        TCVVObject* obj = GetObj(h);
        if (obj == nullptr || !IsLiveObject(h))
            continue;
        if (FMouseMoving || !NeedsComposition(*obj))
            DrawObject(*obj, h, Dest, !ToBitmap, !ToBitmap, nullptr, 1, false);
        else {
            ObjBitmapSized(Dest.GetWidth(), Dest.GetHeight());
            ComposeObject(*obj, h, Dest, ToBitmap, 1);
        }
    }
}

void TCorvaneVect::DrawObjectsRendered(bool ToBitmap, TBitmap& Dest, int32_t M, std::span<const int32_t> Handles)
{
    ObjBitmapSized(Dest.GetWidth() * M, Dest.GetHeight() * M);
    for (const int32_t h : Handles) {
        TCVVObject* obj = GetObj(h);
        if (obj != nullptr && IsLiveObject(h))
            ComposeObject(*obj, h, Dest, ToBitmap, M);
    }
}

TRect TCorvaneVect::DrawnArea()
{
    int32_t dx = 0, dy = 0, dw = 0, dh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    GetRenderRectangles(dx, dy, dw, dh, sx, sy, sw, sh);
    return {dx, dy, dx + dw, dy + dh};
}

// Composition -------------------------------------------------------------------------------------------------------

TCVBitmap& TCorvaneVect::ObjBitmapSized(int32_t Width, int32_t Height)
{
    if (FObjBitmap && FObjBitmap->GetWidth() == Width && FObjBitmap->GetHeight() == Height)
        return *FObjBitmap;
    FObjBitmap = std::make_unique<TCVBitmap>();
    FObjBitmap->SetLocation(cvTBitmap);
    FObjBitmap->Allocate(Width, Height, cv24RGB);
    // The alpha channel is a class-library bitmap of greys too, so that objects draw into it as into a picture.
    auto alpha = std::make_unique<TCVBitmap>();
    alpha->SetLocation(cvTBitmap);
    alpha->Allocate(Width, Height, cv8g);
    FObjBitmap->SetAlphaChannel(std::move(alpha));
    // Defined pixels from the start; from then on each object clears the alpha the one before it left.
    FObjBitmap->Fill(0);
    FObjBitmap->GetAlphaChannel()->Fill(0);
    FObjBitmapDirty = {0, 0, -1, -1};
    return *FObjBitmap;
}

void TCorvaneVect::ComposeObject(TCVVObject& Obj, int32_t HObj, TBitmap& Dest, bool ToBitmap, int32_t M)
{
    TCVBitmap& off = *FObjBitmap;
    const bool useView = !ToBitmap;
    // Smoothed edges blend toward what lies under them: the object's own colour there, not what an earlier object
    // left. Only where it can paint is filled: its box, and what its last drawing touched (texts and line-end
    // shapes reach beyond the box), grown by its pen.
    const TRect box{VXBmp2Scr(std::min(Obj.x1, Obj.x2), useView, M), VYBmp2Scr(std::min(Obj.y1, Obj.y2), useView, M),
                    VXBmp2Scr(std::max(Obj.x1, Obj.x2), useView, M), VYBmp2Scr(std::max(Obj.y1, Obj.y2), useView, M)};
    const int64_t pen = std::max<int64_t>(Obj.PaintedPenWidth, int64_t{Obj.PenWidth} * M) + 2;
    const TRect reach = Grown(Union(box, Obj.PaintedRect), pen);
    off.FillRect(reach.Left, reach.Top, reach.Right, reach.Bottom, Obj.PenColor);
    if (Obj.BoxHighLight)
        CopyUnderHighlight(Obj, Dest, useView, M);
    // Only what the object before wrote is cleared; the alpha of the last object stays until the next one.
    TCVBitmap& alpha = *off.GetAlphaChannel();
    alpha.FillRect(FObjBitmapDirty.Left, FObjBitmapDirty.Top, FObjBitmapDirty.Right, FObjBitmapDirty.Bottom, 0);
    FObjBitmapDirty = reach;
    if (!DrawObject(Obj, HObj, *off.GetVclBitmap(), useView, useView, &off, M, false))
        return;
    // A bitmap object's drawing wrote the picture's own alpha, limited by the transparency.
    if (Obj.Kind != cvkBITMAP || GetBitmap(Obj.BitmapIndex) == nullptr)
        DrawObjectAlpha(Obj, HObj, useView, M);
    FObjBitmapDirty = Union(reach, ComposeOnto(Obj, Dest, M));
}

void TCorvaneVect::CopyUnderHighlight(const TCVVObject& Obj, TBitmap& Dest, bool UseView, int32_t M)
{
    const TRect box = qm::OrderedBox(Obj);
    const int32_t w = Dest.GetWidth();
    const int32_t h = Dest.GetHeight();
    // Destination pixels (times M) of a box coordinate, in 64 bits: the far edges lie one past the box.
    const auto scrX = [&](int64_t X) { return int64_t{VXBmp2Scr(qm::ClampToInt32(X), UseView, M)}; };
    const auto scrY = [&](int64_t Y) { return int64_t{VYBmp2Scr(qm::ClampToInt32(Y), UseView, M)}; };
    // The part of the box that lies on the destination, found by bisection: the mapping only grows along an axis.
    const int64_t x1 =
        std::min<int64_t>(FirstHolding(box.Left, box.Right, [&](int64_t X) { return scrX(X) >= 0; }), box.Right);
    const int64_t y1 =
        std::min<int64_t>(FirstHolding(box.Top, box.Bottom, [&](int64_t Y) { return scrY(Y) >= 0; }), box.Bottom);
    const int64_t x2 = std::max(FirstHolding(x1, box.Right, [&](int64_t X) { return scrX(X + 1) / M >= w; }) - 1, x1);
    const int64_t y2 = std::max(FirstHolding(y1, box.Bottom, [&](int64_t Y) { return scrY(Y + 1) / M >= h; }) - 1, y1);
    const int64_t left = scrX(x1);
    const int64_t top = scrY(y1);
    const int64_t right = std::min<int64_t>(scrX(x2 + 1), int64_t{w} * M);
    const int64_t bottom = std::min<int64_t>(scrY(y2 + 1), int64_t{h} * M);
    if (left < 0 || top < 0 || right <= left || bottom <= top)
        return;
    const auto l = static_cast<int32_t>(left), t = static_cast<int32_t>(top);
    const auto cw = static_cast<int32_t>(right - left), ch = static_cast<int32_t>(bottom - top);
    TCVBitmap source;
    source.EncapsulateTBitmap(&Dest, true);
    source.StretchRectTo(*FObjBitmap, l, t, cw, ch, l / M, t / M, cw / M, ch / M, rfNone, 255);
}

void TCorvaneVect::DrawObjectAlpha(TCVVObject& Obj, int32_t HObj, bool UseView, int32_t M)
{
    const qm::TValueScope pen(Obj.PenColor), brush(Obj.BrushColor), label(Obj.LabelBrushColor),
        border(Obj.MemoBorderColor);
    // Red, green and blue all the transparency: drawn into the 8-bit grey alpha channel it stores that level.
    const int32_t level = std::clamp(Obj.Transparency, 0, 255);
    Obj.PenColor = Obj.BrushColor = Obj.LabelBrushColor = Obj.MemoBorderColor = RGB2TColor(level, level, level);
    DrawObject(Obj, HObj, *FObjBitmap->GetAlphaChannel()->GetVclBitmap(), UseView, UseView, nullptr, M, true);
}

TRect TCorvaneVect::ComposeOnto(TCVVObject& Obj, TBitmap& Dest, int32_t M)
{
    const TRect& p = Obj.PaintedRect;
    // An object that painted nothing has nothing to compose (nor a shadow to cast).
    if (IsInverted(p))
        return p;
    TCVBitmap& off = *FObjBitmap;
    const int32_t width = off.GetWidth();
    const int32_t height = off.GetHeight();
    const int64_t grow = Obj.PaintedPenWidth;
    const auto clampX = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, width - 1)); };
    const auto clampY = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, height - 1)); };
    int32_t x1 = clampX(p.Left - grow), x2 = clampX(p.Right + grow);
    int32_t y1 = clampY(p.Top - grow), y2 = clampY(p.Bottom + grow);
    // What the drawing and the shadow may have written, for the caller to clear.
    TRect touched{x1, y1, x2, y2};
    if (M > 1) {
        // The triangle filter's reach: the border pixels of a supersampled rectangle would blend in what lies
        // beyond it.
        x1 += 2;
        y1 += 2;
        x2 -= 2;
        y2 -= 2;
    }
    int32_t w = std::min(x2 - x1 + 1, width);
    int32_t h = std::min(y2 - y1 + 1, height);
    if (Obj.SoftShadow && Obj.SoftShadow->Enabled) {
        const TCVVSoftShadow& s = *Obj.SoftShadow;
        // An offset of any size moves the shadow off the bitmap; its product with the supersampling stops there.
        const int32_t g = _CVAddSoftShadowRect(off, s.Radius * M, qm::ClampToInt32(int64_t{s.OffsetX} * M),
                                               qm::ClampToInt32(int64_t{s.OffsetY} * M), s.Intensity, s.ShadowColor, x1,
                                               y1, x1 + w, y1 + h);
        touched = Union(touched, Grown({x1, y1, x1 + w, y1 + h}, g));
        w = std::min(w + 2 * g, width);
        h = std::min(h + 2 * g, height);
        x1 = std::max(x1 - g, 0);
        y1 = std::max(y1 - g, 0);
    }
    if (w <= 0 || h <= 0)
        return touched;
    off.GetAlphaChannel()->SetFull(false);
    if (M > 1)
        off.RenderToTBitmapEx(Dest, x1 / M, y1 / M, w / M, h / M, x1, y1, w, h, 255, rfTriangle, cvlNormal);
    else
        off.RenderToTBitmapEx(Dest, x1, y1, w, h, x1, y1, w, h, 255, rfNone, cvlNormal);
    return touched;
}

// Burning objects into pictures -------------------------------------------------------------------------------------

namespace {

// The drawn copy back into the picture's storage and format, the picture keeping its alpha channel. A picture
// of another format outside a class-library bitmap converts in one step from the copy.
bool PutBack(TCVBitmap& Work, TCVBitmap& Picture, TCVPixelFormat Format)
{
    if (Format == cv24RGB || Picture.GetLocation() == cvTBitmap) {
        if (!Work.ConvertToPixelFormat(Format))
            return false;
        Picture.AssignImage(Work);
        return true;
    }
    // The conversion hands the copy's alpha channel to the picture: the picture's own goes along and comes back.
    Work.SetAlphaChannel(Picture.SetAlphaChannel(nullptr));
    if (Picture.CopyAndConvertFormat(Work))
        return true;
    Picture.SetAlphaChannel(Work.SetAlphaChannel(nullptr));
    return false;
}

} // namespace

bool TCorvaneVect::DrawObjectsToBitmapEx(TCVBitmap& Bitmap, bool Antialias, int32_t HObj)
{
    const qm::TValueScope render(FObjGraphicRender), moving(FMouseMoving);
    // The composition bitmap of the picture's size (times the supersampling) lives only as long as the burning;
    // the window's one is set aside and comes back.
    const qm::TValueScope composition(FObjBitmap);
    const qm::TValueScope dirty(FObjBitmapDirty);
    if (Antialias)
        FObjGraphicRender = true;
    FMouseMoving = false;
    if (Bitmap.GetLocation() == cvTBitmap && Bitmap.GetPixelFormat() == cv24RGB) {
        if (TBitmap* bitmap = Bitmap.GetVclBitmap())
            DrawObjects(true, *bitmap, Antialias, HObj);
        return true;
    }
    // Objects draw on 24-bit class-library bitmaps only: a copy in that form takes them and comes back.
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    TCVBitmap work;
    if (format == cv24RGB)
        work.SetLocation(cvTBitmap); // straight into the class-library bitmap, no conversion on the way
    work.AssignImage(Bitmap);
    if (!work.ConvertToPixelFormat(cv24RGB))
        return false;
    work.SetLocation(cvTBitmap);
    TBitmap* bitmap = work.GetVclBitmap();
    if (bitmap == nullptr || (work.IsEmpty() && !Bitmap.IsEmpty()))
        return false;
    DrawObjects(true, *bitmap, Antialias, HObj);
    return PutBack(work, Bitmap, format);
}

bool TCorvaneVect::DrawObjectsToBitmap(TCVBitmap& Bitmap, bool Antialias)
{
    return DrawObjectsToBitmapEx(Bitmap, Antialias, -1);
}

bool TCorvaneVect::DrawOneObjectToBitmap(int32_t HObj, TCVBitmap& Bitmap, bool Antialias)
{
    return DrawObjectsToBitmapEx(Bitmap, Antialias, HObj);
}

bool TCorvaneVect::CopyObjectsToBack(bool Antialias)
{
    return CopyObjectToBack(-1, Antialias);
}

bool TCorvaneVect::CopyObjectToBack(int32_t HObj, bool Antialias)
{
    if (!DrawObjectsToBitmapEx(*GetCVBitmap(), Antialias, HObj))
        return false;
    Update();
    ImageChange();
    return true;
}
