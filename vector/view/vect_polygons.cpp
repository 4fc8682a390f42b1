// The vector view's polygon geometry: polyline boxes, polylines and bitmap objects made from the picture and its
// selection, simplification and straightening of outlines, and the rotation of objects.
#include "vector/view/corvane_vect.h"

#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "core/bitmap/mask.h"
#include "processing/analysis/magic_wand.h"
#include "processing/analysis/vectorize.h"
#include "processing/component/corvane_proc.h"
#include "vector/geometry/polygons.h"
#include "vector/view/polyline_box.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace {

// The selection is traced on a grid this many times finer than its pixels.
constexpr int32_t kTraceMagnification = 4;

double SideFactor(int32_t From, int32_t To, int32_t BaseFrom, int32_t BaseTo)
{
    const double base = static_cast<double>(BaseTo) - BaseFrom;
    return base == 0.0 ? 1.0 : (static_cast<double>(To) - From) / base;
}

// A polyline's vertices mapped into its box and rounded.
std::vector<TPoint> RoundedVertices(const std::vector<qm::TRealPoint>& Mapped)
{
    std::vector<TPoint> points;
    points.reserve(Mapped.size());
    for (const qm::TRealPoint& p : Mapped)
        points.push_back({qm::RoundToInt32(p.X), qm::RoundToInt32(p.Y)});
    return points;
}

TRect Extent(const std::vector<TPoint>& Points)
{
    TRect r = qm::kEmptyPolylineBox;
    for (const TPoint& p : Points)
        CVSetplim(r, p.X, p.Y);
    return r;
}

// One scan of the feather over Count pixels reached through At(i): a running value climbs by Step per pixel while
// it stays below the pixel's alpha, which it then replaces, and drops to any alpha it does not stay below.
template <typename Pixel>
void FeatherScan(int32_t Count, int32_t Step, Pixel&& At)
{
    int32_t v = 0;
    for (int32_t i = 0; i < Count; ++i) {
        uint8_t& c = At(i);
        if (v < c) {
            v = std::min(v + Step, 255);
            c = static_cast<uint8_t>(v);
        } else {
            v = c;
        }
    }
}

// Fades an alpha channel in from every edge of its selected area: rows both ways, then columns both ways. Rows
// are reached one by one, as a picture's rows need not lie in one block.
void FeatherAlpha(TCVBitmap& Alpha, int32_t Step)
{
    const int32_t w = Alpha.GetWidth(), h = Alpha.GetHeight();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = Alpha.GetScanLine(y);
        FeatherScan(w, Step, [&](int32_t i) -> uint8_t& { return row[i]; });
        FeatherScan(w, Step, [&](int32_t i) -> uint8_t& { return row[w - 1 - i]; });
    }
    for (int32_t x = 0; x < w; ++x) {
        FeatherScan(h, Step, [&](int32_t i) -> uint8_t& { return Alpha.GetScanLine(i)[x]; });
        FeatherScan(h, Step, [&](int32_t i) -> uint8_t& { return Alpha.GetScanLine(h - 1 - i)[x]; });
    }
}

// Each selected pixel becomes the mean of its four neighbours (clamped at the border), in place, row by row.
void SmoothAlpha(TCVBitmap& Alpha)
{
    const int32_t w = Alpha.GetWidth(), h = Alpha.GetHeight();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = Alpha.GetScanLine(y);
        const uint8_t* up = Alpha.GetScanLine(std::max(y - 1, 0));
        const uint8_t* down = Alpha.GetScanLine(std::min(y + 1, h - 1));
        for (int32_t x = 0; x < w; ++x)
            if (row[x] != 0)
                row[x] =
                    static_cast<uint8_t>((row[std::max(x - 1, 0)] + row[std::min(x + 1, w - 1)] + up[x] + down[x]) / 4);
    }
}

// (CX, CY) + the point turned: the library's rotation, counter-clockwise on screen for a positive angle.
TPoint Turn(TPoint P, double Sin, double Cos, int32_t CX, int32_t CY)
{
    const double dx = static_cast<double>(P.X) - CX, dy = static_cast<double>(P.Y) - CY;
    // Summed in 64 bits: a point far from the centre may turn to beyond the coordinate range, where it stops.
    return {qm::ClampToInt32(CX + qm::RoundToInt64(dx * Cos + dy * Sin)),
            qm::ClampToInt32(CY + qm::RoundToInt64(-dx * Sin + dy * Cos))};
}

void TurnCorners(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2, double Sin, double Cos, int32_t CX, int32_t CY)
{
    const TPoint a = Turn({X1, Y1}, Sin, Cos, CX, CY);
    const TPoint b = Turn({X2, Y2}, Sin, Cos, CX, CY);
    X1 = a.X, Y1 = a.Y, X2 = b.X, Y2 = b.Y;
}

} // namespace

// Boxes ------------------------------------------------------------------------------------------------------------

void TCorvaneVect::CalcZxZyPolyline(const TCVVObject& Obj, double& Zx, double& Zy)
{
    const TRect& base = Obj.PolylineBaseBox;
    Zx = SideFactor(Obj.x1, Obj.x2, base.Left, base.Right);
    Zy = SideFactor(Obj.y1, Obj.y2, base.Top, base.Bottom);
}

void TCorvaneVect::RecalcPolylineBox(TCVVObject& Obj)
{
    const TRect box = Extent(RoundedVertices(MappedVertices(Obj)));
    Obj.x1 = box.Left, Obj.y1 = box.Top, Obj.x2 = box.Right, Obj.y2 = box.Bottom;
    Obj.PolylineBaseBox = Extent(Obj.PolylinePoints);
}

// Polylines from the picture ---------------------------------------------------------------------------------------

int32_t TCorvaneVect::CreatePolygonFromEdge(int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance)
{
    int32_t count = 0;
    const std::unique_ptr<TPoint[]> outline =
        _MakeMagicWandPoints(*GetCVBitmap(), XScr2Bmp(X), YScr2Bmp(Y), MaxFilter, Tolerance, count);
    if (outline == nullptr || count < 1)
        return -1;
    const int32_t h = AddNewObject();
    GetObj(h)->Kind = cvkPOLYLINE;
    SetObjPolylinePoints(h, std::vector<TPoint>(outline.get(), outline.get() + count));
    AddPolyLinePoint(h, outline[0].X, outline[0].Y); // closes the outline unless it already ends there
    Update();
    return h;
}

int32_t TCorvaneVect::CreatePolygonsFromSelection()
{
    TCVMask& mask = *GetSelectionMask();
    if (!GetSelected() || mask.IsEmpty())
        return 0;
    const std::vector<TPoint> traced = CVVectorize(mask, mask.X1, mask.Y1, mask.X2, mask.Y2, kTraceMagnification);
    int32_t count = 0;
    int32_t current = -1;
    // An outline of fewer than 3 vertices encloses nothing: its polyline goes again.
    const auto dropIfTooShort = [&] {
        if (current >= 0 && GetObj(current)->PolylinePoints.size() < 3) {
            RemoveObject(current);
            --count;
        }
    };
    for (size_t i = 0; i < traced.size(); ++i) {
        const TPoint& p = traced[i];
        if (p != kCVPolygonSeparator) {
            if (current >= 0)
                AddPolyLinePoint(current, p.X, p.Y);
            continue;
        }
        dropIfTooShort();
        current = -1;
        if (i + 1 == traced.size())
            break; // the separator that ends the list begins nothing
        current = AddVObject(FTemplate);
        TCVVObject& o = *GetObj(current);
        o.Kind = cvkPOLYLINE;
        qm::ClearPolyline(o);
        ++count;
    }
    dropIfTooShort();
    Update();
    return count;
}

int32_t TCorvaneVect::CreateImageFromSelectedArea(int32_t Feather, bool Smooth)
{
    if (!GetSelected() || GetSelectionMask()->IsEmpty())
        return -1;
    TCVBitmap picture;
    CopySelectionToCVBitmap(picture, Feather == 0 && !Smooth);
    TCVMask& mask = *GetSelectionMask();
    const int32_t left = GetSelX1(), top = GetSelY1();
    TCVBitmap& alpha = *picture.GetAlphaChannel();
    for (int32_t i = 0; i < alpha.GetHeight(); ++i) {
        uint8_t* row = alpha.GetScanLine(i);
        for (int32_t j = 0; j < alpha.GetWidth(); ++j)
            row[j] = mask.IsPointInside(left + j, top + i) ? 255 : 0;
    }
    // A feather wider than 256 pixels still fades in, one level a pixel.
    if (Feather > 0)
        FeatherAlpha(alpha, std::max(256 / Feather, 1));
    if (Smooth)
        SmoothAlpha(alpha);
    const int32_t h = AddNewObject();
    SetObjKind(h, cvkBITMAP);
    SetObjBitmap(h, &picture);
    SetObjRect(h, TRect{left, top, GetSelX2(), GetSelY2()});
    return h;
}

// Fewer and straighter vertices ------------------------------------------------------------------------------------

void TCorvaneVect::SimplifyPolygon(int32_t HObj, int32_t MaxPoints)
{
    const TCVVObject* o = GetObj(HObj);
    if (o == nullptr || o->Kind != cvkPOLYLINE)
        return;
    const std::vector<TPoint> vertices = RoundedVertices(MappedVertices(*o));
    if (!vertices.empty() && qm::OutlineSpanFits(vertices))
        SetObjPolylinePoints(HObj, qm::SimplifyOutline(vertices, MaxPoints));
    Update();
}

bool TCorvaneVect::RemovePolygonJaggedEdges(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    if (o == nullptr || o->Kind != cvkPOLYLINE)
        return false;
    const std::optional<std::vector<TPoint>> straight = qm::StraightenStaircase(RoundedVertices(MappedVertices(*o)));
    if (straight)
        SetObjPolylinePoints(HObj, *straight);
    Update();
    return straight.has_value();
}

// Rotation ---------------------------------------------------------------------------------------------------------

bool TCorvaneVect::CalcRotateValues(const TCVVObject& Obj, double Angle, TCVRotateCenter Center, double& Cos,
                                    double& Sin, int32_t& CX, int32_t& CY)
{
    const double a = Angle * std::numbers::pi / 180.0;
    Cos = std::cos(a);
    Sin = std::sin(a);
    if (Center == cvrObject) {
        CX = static_cast<int32_t>((static_cast<int64_t>(Obj.x1) + Obj.x2) / 2);
        CY = static_cast<int32_t>((static_cast<int64_t>(Obj.y1) + Obj.y2) / 2);
        return true;
    }
    // The centre that makes objects follow the picture turned by the same angle, whose sides swap for a quarter
    // turn.
    const int32_t w = GetCVBitmap()->GetWidth(), h = GetCVBitmap()->GetHeight();
    switch (qm::TruncToInt32(Angle)) {
    case 90:
        CX = CY = w / 2;
        return true;
    case 180:
        CX = w / 2;
        CY = h / 2;
        return true;
    case 270:
        CX = CY = h / 2;
        return true;
    default:
        return false;
    }
}

void TCorvaneVect::RotateTableBitmap(int32_t Index, double Angle)
{
    TCVBitmap* picture = GetBitmap(Index);
    if (picture == nullptr)
        return;
    picture->GetAlphaChannel(); // the corners the turn uncovers become transparent
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAutoUndo(false);
    proc->SetAttachedCVBitmap(picture);
    proc->Rotate(Angle, FObjAntialias, cvrFast, static_cast<TColor>(-1));
}

void TCorvaneVect::RotateObjectGeometry(TCVVObject& Obj, double Angle, double Sin, double Cos, int32_t CX, int32_t CY)
{
    TurnCorners(Obj.x1, Obj.y1, Obj.x2, Obj.y2, Sin, Cos, CX, CY);
    switch (Obj.Kind) {
    case cvkBOX:
    case cvkMEMO:
    case cvkEXTENDED:
        qm::OrderBox(Obj);
        break;
    case cvkTEXT:
        qm::OrderBox(Obj);
        if (Obj.LogFont != nullptr)
            Obj.LogFont->lfEscapement =
                qm::ClampToInt32(int64_t{Obj.LogFont->lfEscapement} + qm::TruncToInt32(Angle * 10.0));
        break;
    case cvkPOLYLINE:
        for (TPoint& p : Obj.PolylinePoints)
            p = Turn(p, Sin, Cos, CX, CY);
        TurnCorners(Obj.PolylineBaseBox.Left, Obj.PolylineBaseBox.Top, Obj.PolylineBaseBox.Right,
                    Obj.PolylineBaseBox.Bottom, Sin, Cos, CX, CY);
        break;
    case cvkANGLE:
        // An unset point stays unset: turning it would make a point of the marker value.
        for (TPoint& p : Obj.AnglePoints)
            if (p.X != kUnsetAnglePoint)
                p = Turn(p, Sin, Cos, CX, CY);
        break;
    default:
        break;
    }
}

void TCorvaneVect::RotateObjectEx(TCVVObject& Obj, double Angle, double Sin, double Cos, int32_t CX, int32_t CY)
{
    RotateObjectGeometry(Obj, Angle, Sin, Cos, CX, CY);
    if (Obj.Kind == cvkBITMAP)
        RotateTableBitmap(Obj.BitmapIndex, Angle);
}

void TCorvaneVect::RotateObject(int32_t HObj, double Angle, TCVRotateCenter Center)
{
    int32_t h = 0;
    TCVVObject* o = LiveObj(HObj, h);
    double c = 1.0, s = 0.0;
    int32_t cx = 0, cy = 0;
    if (o == nullptr || !CalcRotateValues(*o, Angle, Center, c, s, cx, cy))
        return;
    RotateObjectEx(*o, Angle, s, c, cx, cy);
    Update();
}

void TCorvaneVect::RotateAllObjects(double Angle, TCVRotateCenter Center)
{
    // A picture shared by several objects turns once, not once for each of them.
    std::set<int32_t> pictures;
    for (const int32_t h : FZOrder) {
        TCVVObject& o = *GetObj(h);
        double c = 1.0, s = 0.0;
        int32_t cx = 0, cy = 0;
        if (!CalcRotateValues(o, Angle, Center, c, s, cx, cy))
            return;
        RotateObjectGeometry(o, Angle, s, c, cx, cy);
        if (o.Kind == cvkBITMAP && pictures.insert(o.BitmapIndex).second)
            RotateTableBitmap(o.BitmapIndex, Angle);
    }
    Update();
}
