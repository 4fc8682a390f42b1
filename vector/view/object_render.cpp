// The vector view's paint hooks and the loop over its objects: each object straight onto the destination, or
// composed off-screen (transparency, soft shadow, marker effect; the whole drawing supersampled when asked) and
// blended back; the burning of objects into a picture at its own resolution; and the dragging state that trades
// quality for speed while the mouse button is held.
#include "processing/effects/drawing_effects.h"
#include "render/cv_canvas.h"
#include "render/interface_utils.h"
#include "vector/view/corvane_vect.h"

#include <algorithm>
#include <vector>

namespace {

// A colour whose red, green and blue all equal Level: drawn into the 8-bit grey alpha channel it stores Level.
TColor GreyOf(int32_t Level)
{
    const auto g = static_cast<TColor>(std::clamp(Level, 0, 255));
    return g | (g << 8) | (g << 16);
}

bool NeedsComposition(const TCVVObject& Obj)
{
    return (Obj.SoftShadow && Obj.SoftShadow->Enabled) || Obj.BoxHighLight ||
           (Obj.Transparency < 255 && (Obj.Kind == cvkTEXT || Obj.Kind == cvkMEMO));
}

// Puts a value back when the scope ends, whatever way it ends.
template <class T>
class TRestore
{
public:
    explicit TRestore(T& Value) : FValue(Value), FSaved(Value) {}
    ~TRestore() { FValue = FSaved; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& FValue;
    T FSaved;
};

} // namespace

// Paint hooks -------------------------------------------------------------------------------------------------------

void TCorvaneVect::Paint()
{
    if (!FMouseStableTimer->GetEnabled() && !FMouseMoving && CVIsLeftMouseButtonPressed()) {
        FMouseMoving = true;
        FMouseStableTimer->SetEnabled(true);
    }
    TCorvaneView::Paint();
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
    DrawObjects(false, Bitmap, FObjAntialias, -1);
    // The selection grips come with hit testing; until then a selection shows no grips.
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
    else
        return;
    if (FObjGraphicRender && !FZOrder.empty() && !CVGDIPEnabled() && !FMouseMoving)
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
        if (FMouseMoving || !NeedsComposition(*obj)) {
            DrawObject(*obj, h, Dest, !ToBitmap, !ToBitmap, nullptr, 1, false);
            continue;
        }
        TCVBitmap& off = ObjBitmapSized(Dest.GetWidth(), Dest.GetHeight());
        // Antialiased edges then blend toward the object's own colour, not toward what the last object left.
        off.Fill(obj->PenColor);
        if (obj->BoxHighLight)
            CopyUnderHighlight(*obj, Dest, !ToBitmap, 1);
        if (!DrawObject(*obj, h, *off.GetVclBitmap(), !ToBitmap, !ToBitmap, &off, 1, false))
            continue;
        off.GetAlphaChannel()->Fill(0);
        if (obj->Kind == cvkBITMAP && GetBitmap(obj->BitmapIndex) != nullptr)
            // The picture's own alpha, limited by the transparency, is what the second drawing writes.
            DrawObject(*obj, h, *off.GetVclBitmap(), !ToBitmap, !ToBitmap, &off, 1, false);
        else
            DrawObjectAlpha(*obj, h, !ToBitmap, 1);
        ComposeOnto(*obj, Dest, 1);
    }
}

void TCorvaneVect::DrawObjectsRendered(bool ToBitmap, TBitmap& Dest, int32_t M, std::span<const int32_t> Handles)
{
    TCVBitmap& off = ObjBitmapSized(Dest.GetWidth() * M, Dest.GetHeight() * M);
    for (const int32_t h : Handles) {
        TCVVObject* obj = GetObj(h);
        if (obj == nullptr || !IsLiveObject(h))
            continue;
        if (M > 1)
            off.Fill(obj->PenColor);
        if (obj->BoxHighLight)
            CopyUnderHighlight(*obj, Dest, !ToBitmap, M);
        off.GetAlphaChannel()->Fill(0);
        if (!DrawObject(*obj, h, *off.GetVclBitmap(), !ToBitmap, !ToBitmap, &off, M, false))
            continue;
        if (obj->Kind != cvkBITMAP || GetBitmap(obj->BitmapIndex) == nullptr)
            DrawObjectAlpha(*obj, h, !ToBitmap, M);
        ComposeOnto(*obj, Dest, M);
    }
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
    // Defined pixels from the start: the supersampled path without smoothing fills nothing before drawing.
    FObjBitmap->Fill(0);
    FObjBitmap->GetAlphaChannel()->Fill(0);
    return *FObjBitmap;
}

void TCorvaneVect::CopyUnderHighlight(const TCVVObject& Obj, TBitmap& Dest, bool UseView, int32_t M)
{
    const TRect box = qm::OrderedBox(Obj);
    int32_t x1 = box.Left, y1 = box.Top, x2 = box.Right, y2 = box.Bottom;
    const int32_t w = Dest.GetWidth();
    const int32_t h = Dest.GetHeight();
    // The box shrunk, pixel by pixel, to the part that lies on the destination.
    while (x1 < x2 && VXBmp2Scr(x1, UseView, M) < 0)
        ++x1;
    while (y1 < y2 && VYBmp2Scr(y1, UseView, M) < 0)
        ++y1;
    while (x2 > x1 && VXBmp2Scr(x2 + 1, UseView, M) / M >= w)
        --x2;
    while (y2 > y1 && VYBmp2Scr(y2 + 1, UseView, M) / M >= h)
        --y2;
    const int32_t left = VXBmp2Scr(x1, UseView, M);
    const int32_t top = VYBmp2Scr(y1, UseView, M);
    const int32_t right = VXBmp2Scr(x2 + 1, UseView, M);
    const int32_t bottom = VYBmp2Scr(y2 + 1, UseView, M);
    if (left < 0 || top < 0 || right <= left || bottom <= top)
        return;
    TCVBitmap source;
    source.EncapsulateTBitmap(&Dest, true);
    source.StretchRectTo(*FObjBitmap, left, top, right - left, bottom - top, left / M, top / M, (right - left) / M,
                         (bottom - top) / M, rfNone, 255);
}

void TCorvaneVect::DrawObjectAlpha(TCVVObject& Obj, int32_t HObj, bool UseView, int32_t M)
{
    TRestore<TColor> pen(Obj.PenColor), brush(Obj.BrushColor), label(Obj.LabelBrushColor), border(Obj.MemoBorderColor);
    const TColor grey = GreyOf(Obj.Transparency);
    Obj.PenColor = Obj.BrushColor = Obj.LabelBrushColor = Obj.MemoBorderColor = grey;
    DrawObject(Obj, HObj, *FObjBitmap->GetAlphaChannel()->GetVclBitmap(), UseView, UseView, nullptr, M, true);
}

void TCorvaneVect::ComposeOnto(TCVVObject& Obj, TBitmap& Dest, int32_t M)
{
    TCVBitmap& off = *FObjBitmap;
    const int32_t width = off.GetWidth();
    const int32_t height = off.GetHeight();
    const int64_t grow = Obj.PaintedPenWidth;
    const auto clampX = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, width - 1)); };
    const auto clampY = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, height - 1)); };
    const TRect& p = Obj.PaintedRect;
    int32_t x1 = clampX(p.Left - grow), x2 = clampX(p.Right + grow);
    int32_t y1 = clampY(p.Top - grow), y2 = clampY(p.Bottom + grow);
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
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
        const int32_t g = _CVAddSoftShadowRect(off, s.Radius * M, s.OffsetX * M, s.OffsetY * M, s.Intensity,
                                               s.ShadowColor, x1, y1, x1 + w, y1 + h);
        w = std::min(w + 2 * g, width);
        h = std::min(h + 2 * g, height);
        x1 = std::max(x1 - g, 0);
        y1 = std::max(y1 - g, 0);
    }
    if (w <= 0 || h <= 0)
        return;
    off.GetAlphaChannel()->SetFull(false);
    if (M > 1)
        off.RenderToTBitmapEx(Dest, x1 / M, y1 / M, w / M, h / M, x1, y1, w, h, 255, rfTriangle, cvlNormal);
    else
        off.RenderToTBitmapEx(Dest, x1, y1, w, h, x1, y1, w, h, 255, rfNone, cvlNormal);
}

// Burning objects into pictures -------------------------------------------------------------------------------------

void TCorvaneVect::DrawObjectsToBitmapEx(TCVBitmap& Bitmap, bool Antialias, int32_t HObj)
{
    TRestore<bool> render(FObjGraphicRender), moving(FMouseMoving);
    if (Antialias)
        FObjGraphicRender = true;
    FMouseMoving = false;
    if (Bitmap.GetLocation() == cvTBitmap && Bitmap.GetPixelFormat() == cv24RGB) {
        DrawObjects(true, *Bitmap.GetVclBitmap(), Antialias, HObj);
        return;
    }
    // Objects draw on 24-bit class-library bitmaps only: a copy in that form takes them and comes back.
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    TCVBitmap work;
    work.AssignImage(Bitmap);
    if (!work.ConvertToPixelFormat(cv24RGB))
        return;
    work.SetLocation(cvTBitmap);
    if (TBitmap* bitmap = work.GetVclBitmap())
        DrawObjects(true, *bitmap, Antialias, HObj);
    work.SetLocation(cvFile);
    if (!work.ConvertToPixelFormat(format))
        return;
    Bitmap.AssignImage(work);
}

void TCorvaneVect::DrawObjectsToBitmap(TCVBitmap& Bitmap, bool Antialias)
{
    DrawObjectsToBitmapEx(Bitmap, Antialias, -1);
}

void TCorvaneVect::DrawOneObjectToBitmap(int32_t HObj, TCVBitmap& Bitmap, bool Antialias)
{
    DrawObjectsToBitmapEx(Bitmap, Antialias, HObj);
}

void TCorvaneVect::CopyObjectsToBack(bool Antialias)
{
    CopyObjectToBack(-1, Antialias);
}

void TCorvaneVect::CopyObjectToBack(int32_t HObj, bool Antialias)
{
    DrawObjectsToBitmapEx(*GetCVBitmap(), Antialias, HObj);
    Update();
    ImageChange();
}
