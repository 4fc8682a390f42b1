// The vector view's measurement: unit, resolution and scale, and the measures of the selection and of objects.
#include "vector/view/corvane_vect.h"

#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "core/bitmap/mask.h"

#include <cmath>
#include <numbers>
#include <span>

namespace {

// The span only borrows the selection's point array, so callers must be done with it before the
// selection changes.
std::span<const TPoint> SelectionPolygon(TCorvaneView& View)
{
    return {View.GetPolySelArray(), static_cast<size_t>(View.GetPolySelCount())};
}

} // namespace

void TCorvaneVect::CalcCoef(double& CX, double& CY, TCVUnits Unit)
{
    const qm::TUnitCoef coef = qm::UnitCoefficients(Unit, GetDPIX(), GetDPIY(), FScale);
    CX = coef.X;
    CY = coef.Y;
}

void TCorvaneVect::MeasuringChanged()
{
    // FCoefX and FCoefY are cached from unit, resolution and scale. Setters of these store their
    // value before calling this, because CalcCoef reads the stored values; without the call, later
    // measures would use the old factors.
    CalcCoef(FCoefX, FCoefY, FMUnit);
    UpdateHint(kHintLastPosition, kHintLastPosition);
}

void TCorvaneVect::SetDPIX(int32_t Value)
{
    TCorvaneView::SetDPIX(Value);
    MeasuringChanged();
    Update();
}

void TCorvaneVect::SetDPIY(int32_t Value)
{
    TCorvaneView::SetDPIY(Value);
    MeasuringChanged();
    Update();
}

void TCorvaneVect::SetMUnit(TCVUnits Value)
{
    FTemplate.RulerUnit = Value;
    FMUnit = Value;
    MeasuringChanged();
}

void TCorvaneVect::SetFloatDigits(int32_t Value)
{
    FFloatDigits = Value;
    UpdateHint(kHintLastPosition, kHintLastPosition);
}

void TCorvaneVect::SetFloatPrecision(int32_t Value)
{
    FFloatPrecision = Value;
    UpdateHint(kHintLastPosition, kHintLastPosition);
}

void TCorvaneVect::SetScale(double Value)
{
    FScale = Value;
    MeasuringChanged();
    Update();
}

void TCorvaneVect::SetScaleFromPixels(int32_t Pixels, double Value)
{
    // A zero pixel count or scale would make the new scale infinite or not a number, and every later measure
    // with it; a zero length would make it 0, after which no calibration could be made again.
    if (Pixels == 0 || FScale == 0.0 || Value == 0.0)
        return;
    // Dividing by the current scale takes it back out of the cached factor, so a second
    // calibration does not build on the first. With FCoefX 0.02 at scale 2, a pixel is 0.01 units;
    // 50 pixels that should measure 10 give 10 / 50 / 0.01 = 20.
    const double unitsPerPixel = FCoefX / FScale;
    const double scale = Value / Pixels / unitsPerPixel;
    // Nonzero inputs can still overflow or underflow in the divisions, so the result is tested
    // too; the old scale then stays.
    if (std::isfinite(scale) && scale != 0.0)
        SetScale(scale);
}

void TCorvaneVect::SetScaleFromSelectionLen(double Value)
{
    // Factors of 1 give the length in plain pixels, closing edge included. If it rounds to 0,
    // SetScaleFromPixels leaves the scale alone.
    const double pixels = qm::SelectionPolygonLength(SelectionPolygon(*this), {1.0, 1.0}, true);
    SetScaleFromPixels(qm::RoundToInt32(pixels), Value);
}

double TCorvaneVect::GetSelectionLen()
{
    const std::span<const TPoint> points = SelectionPolygon(*this);
    const qm::TUnitCoef coef{FCoefX, FCoefY};
    // A polygon still being drawn has no closing edge yet. The stretch from its last point to the
    // mouse, converted from screen to picture coordinates, is added instead.
    const bool drawing = GetSelectionInteraction().PolygonOpen;
    double length = qm::SelectionPolygonLength(points, coef, !drawing);
    if (drawing && !points.empty()) {
        const qm::TRealPoint mouse{static_cast<double>(XScr2Bmp(FMousePos.X)),
                                   static_cast<double>(YScr2Bmp(FMousePos.Y))};
        const TPoint& last = points.back();
        length += qm::EdgeLength({static_cast<double>(last.X), static_cast<double>(last.Y)}, mouse, coef);
    }
    return length;
}

double TCorvaneVect::GetSelectionArea()
{
    const std::span<const TPoint> points = SelectionPolygon(*this);
    // Up to two points enclose no area, so the selection mask is measured instead.
    if (points.size() > 2)
        return qm::SelectionPolygonArea(points, {FCoefX, FCoefY});
    return qm::MaskArea(*GetSelectionMask(), {FCoefX, FCoefY});
}

TPoint TCorvaneVect::GetSelectionCentroid()
{
    const std::span<const TPoint> points = SelectionPolygon(*this);
    if (points.size() > 2)
        return qm::SubPolygonCentroid(points);
    return qm::MaskCentroid(*GetSelectionMask());
}

std::vector<qm::TRealPoint> TCorvaneVect::MappedVertices(const TCVVObject& Obj)
{
    // The stored vertices belong to the base box, and the object's corners say where they appear
    // now. With a base box from 0 to 100 and corners at 50 and 250, zx is 2 and a vertex at 30
    // lands on 30 * 2 + 50 = 110.
    double zx = 1.0, zy = 1.0;
    CalcZxZyPolyline(Obj, zx, zy);
    const TRect& base = Obj.PolylineBaseBox;
    std::vector<qm::TRealPoint> mapped;
    mapped.reserve(Obj.PolylinePoints.size());
    for (const TPoint& p : Obj.PolylinePoints)
        mapped.push_back({(static_cast<double>(p.X) - base.Left) * zx + Obj.x1,
                          (static_cast<double>(p.Y) - base.Top) * zy + Obj.y1});
    return mapped;
}

double TCorvaneVect::GetPolylineLen(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    if (o == nullptr || o->Kind != cvkPOLYLINE)
        return 0.0;
    return qm::PolylineLength(MappedVertices(*o), {FCoefX, FCoefY});
}

double TCorvaneVect::GetPolylineArea(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    if (o == nullptr || o->Kind != cvkPOLYLINE)
        return 0.0;
    return qm::PolylineArea(MappedVertices(*o), {FCoefX, FCoefY});
}

TPoint TCorvaneVect::GetPolylineCentroid(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    if (o == nullptr || o->Kind != cvkPOLYLINE)
        return {0, 0};
    return qm::PolylineCentroid(MappedVertices(*o));
}

double TCorvaneVect::GetObjDiagLen(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    if (o == nullptr)
        return 0.0;
    // Corners are inclusive: x1 = 10 and x2 = 19 span 10 pixels. Each side is scaled before the
    // root, as the two axes may have different factors.
    const double w = std::abs(static_cast<double>(o->x2) - o->x1 + 1.0) * FCoefX;
    const double h = std::abs(static_cast<double>(o->y2) - o->y1 + 1.0) * FCoefY;
    return std::sqrt(w * w + h * h);
}

double TCorvaneVect::GetAngleValue(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    if (o == nullptr || o->Kind != cvkANGLE || qm::CountAnglePoints(o->AnglePoints) < 3)
        return 0.0;
    const std::array<TPoint, 3>& p = o->AnglePoints;
    return CVAngle3(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y) * 180.0 / std::numbers::pi;
}
