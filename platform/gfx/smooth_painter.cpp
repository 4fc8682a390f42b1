// The smooth painter on Qt: every call becomes a path stroked or filled by a QPainter over the canvas's pixels.
#include "platform/gfx/smooth_painter.h"

#include "platform/gfx/aliased_line.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gdi_rules.h"
#include "platform/gfx/shape_masks.h"
#include "platform/gfx/surface_paint.h"
#include "platform/gfx/whole_pixel_box.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace {

using qm::TSmoothBrush;
using qm::TSmoothPen;

constinit std::atomic<bool> gDirectShapes{true};

QColor ColorOf(qm::TArgb argb)
{
    return QColor::fromRgba(static_cast<QRgb>(argb));
}

// Qt's arcs take parametric angles counter-clockwise; the service's run clockwise along rays.
qm::TArcAngles QtArc(float w, float h, float start, float sweep)
{
    return qm::ParametricArc({-static_cast<double>(start), -static_cast<double>(sweep)}, w / 2.0, h / 2.0);
}

QPainterPath PathOf(const qm::TSmoothPath& source)
{
    QPainterPath path;
    bool first = true;
    for (const qm::TSmoothPath::TPart& part : source.Parts()) {
        if (part.IsArc) {
            const QRectF box(part.A, part.B, part.C, part.D);
            const qm::TArcAngles arc = QtArc(part.C, part.D, part.Start, part.Sweep);
            if (first)
                path.arcMoveTo(box, arc.Start);
            // arcTo joins the current point to the arc's start with a line.
            path.arcTo(box, arc.Start, arc.Sweep);
        } else {
            if (first)
                path.moveTo(part.A, part.B);
            else
                path.lineTo(part.A, part.B);
            path.lineTo(part.C, part.D);
        }
        first = false;
    }
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

QPolygonF PolygonOf(std::span<const TPoint> points)
{
    QPolygonF polygon;
    for (const TPoint& p : points)
        polygon.append(QPointF(p.X, p.Y));
    return polygon;
}

QPen QtPen(const TSmoothPen& pen)
{
    QPen q(ColorOf(pen.Color), std::max(1.0, static_cast<double>(pen.Width)));
    q.setCapStyle(Qt::FlatCap);
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::SvgMiterJoin, Qt::BevelJoin, Qt::RoundJoin, Qt::MiterJoin};
    q.setJoinStyle(pen.LineJoin < std::size(kJoins) ? kJoins[pen.LineJoin] : Qt::MiterJoin);
    q.setMiterLimit(10);
    switch (pen.DashStyle) {
    case qm::dsDash:
        q.setDashPattern({3, 1});
        break;
    case qm::dsDot:
        q.setDashPattern({1, 1});
        break;
    case qm::dsDashDot:
        q.setDashPattern({3, 1, 1, 1});
        break;
    case qm::dsDashDotDot:
        q.setDashPattern({3, 1, 1, 1, 1, 1});
        break;
    default:
        break;
    }
    return q;
}

Qt::BrushStyle HatchOf(qm::THatchStyle hatch)
{
    static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return hatch < std::size(kHatches) ? kHatches[hatch] : Qt::HorPattern;
}

bool Antialiases(qm::TSmoothingMode mode)
{
    return mode == qm::smHighQuality || mode == qm::smAntiAlias;
}

// The pixels a path drawn with a pen of Reach (half-width plus miter spikes) may touch, in surface coordinates;
// empty when they lie beyond what 32 bits address.
std::optional<TRect> ReachOf(const QRectF& box, double reach)
{
    constexpr double limit = std::numeric_limits<int32_t>::max() / 2.0;
    const double l = std::floor(box.left() - reach), t = std::floor(box.top() - reach);
    const double r = std::ceil(box.right() + reach) + 2, b = std::ceil(box.bottom() + reach) + 2;
    if (!(l > -limit && t > -limit && r < limit && b < limit))
        return std::nullopt;
    return Rect(static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b));
}

// Runs Draw on the canvas's pixels around Box with the smoothing mode's antialiasing and pixel geometry.
template <typename F>
void Paint(TCanvas& canvas, qm::TSmoothingMode mode, const QRectF& box, double reach, F&& draw)
{
    const std::optional<TRect> bounds = ReachOf(box, reach);
    if (!bounds)
        return;
    const bool antialias = Antialiases(mode);
    qm::PaintOnCanvas(canvas, *bounds, [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        // Qt's antialiased geometry puts pixel centres half a pixel in; without antialiasing Qt already draws
        // whole-number geometry on the pixel right of and below it.
        if (antialias)
            p.translate(0.5, 0.5);
        draw(p);
    });
}

void Stroke(TCanvas& canvas, qm::TSmoothingMode mode, const TSmoothPen& pen, const QPainterPath& path)
{
    const QPen q = QtPen(pen);
    Paint(canvas, mode, path.controlPointRect(), q.widthF() * 5 + 1, [&](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(q);
        p.drawPath(path);
    });
}

void Fill(TCanvas& canvas, qm::TSmoothingMode mode, const TSmoothBrush& brush, const QPainterPath& path)
{
    Paint(canvas, mode, path.controlPointRect(), 1, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        if (brush.Hatched) {
            p.setBrush(QBrush(ColorOf(brush.BackColor)));
            p.drawPath(path);
            QBrush hatch(ColorOf(brush.Color), HatchOf(brush.Hatch));
            // Hatches start at the surface's origin, whatever shift the geometry takes.
            if (p.testRenderHint(QPainter::Antialiasing))
                hatch.setTransform(QTransform::fromTranslate(-0.5, -0.5));
            p.setBrush(hatch);
        } else {
            p.setBrush(QBrush(ColorOf(brush.Color)));
        }
        p.drawPath(path);
    });
}

// The kinds of masked shape, and the margin around a shape's points that holds every pixel a pen of Width may light
// (miter spikes included) and the painter's own margin beyond.
constexpr uint32_t kMaskedStroke = 1;
constexpr uint32_t kMaskedFill = 2;

int32_t MaskReach(double width)
{
    return static_cast<int32_t>(std::ceil(width * 5 + 1)) + 3;
}

bool ValidBox(float width, float height)
{
    return width >= 0 && height >= 0 && std::isfinite(width) && std::isfinite(height);
}

QPainterPath RectanglePath(float x, float y, float w, float h)
{
    QPainterPath path;
    path.addRect(QRectF(x, y, w, h));
    return path;
}

QPainterPath EllipsePath(float x, float y, float w, float h)
{
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return path;
}

QPainterPath PolygonPath(std::span<const TPoint> points, bool closed)
{
    QPainterPath path;
    path.addPolygon(PolygonOf(points));
    if (closed)
        path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

} // namespace

namespace qm {

void SetDirectShapes(bool On)
{
    gDirectShapes = On;
}

void TSmoothPath::AddArc(float X, float Y, float Width, float Height, float StartAngle, float SweepAngle)
{
    FParts.push_back({true, X, Y, Width, Height, StartAngle, SweepAngle});
}

void TSmoothPath::AddLine(float X1, float Y1, float X2, float Y2)
{
    FParts.push_back({false, X1, Y1, X2, Y2, 0, 0});
}

bool TSmoothPainter::SetSmoothingMode(TSmoothingMode Mode)
{
    if (Mode < smDefault || Mode > smAntiAlias)
        return false;
    FSmoothingMode = Mode;
    return true;
}

void TSmoothPainter::DrawLine(const TSmoothPen& Pen, float X1, float Y1, float X2, float Y2)
{
    if (gDirectShapes && !Antialiases(FSmoothingMode) && DrawAliasedLine(FCanvas.GetSurface(), Pen, X1, Y1, X2, Y2))
        return;
    QPainterPath path;
    path.moveTo(X1, Y1);
    path.lineTo(X2, Y2);
    Stroke(FCanvas, FSmoothingMode, Pen, path);
}

void TSmoothPainter::DrawLines(const TSmoothPen& Pen, std::span<const TPoint> Points)
{
    if (Points.size() >= 2)
        Stroke(FCanvas, FSmoothingMode, Pen, PolygonPath(Points, false));
}

void TSmoothPainter::DrawRectangle(const TSmoothPen& Pen, float X, float Y, float Width, float Height)
{
    if (!ValidBox(Width, Height))
        return;
    if (FWholePixelBoxes && gDirectShapes && !Antialiases(FSmoothingMode) &&
        OutlineWholePixelBox(FCanvas.GetSurface(), Pen, X, Y, Width, Height))
        return;
    Stroke(FCanvas, FSmoothingMode, Pen, RectanglePath(X, Y, Width, Height));
}

void TSmoothPainter::FillRectangle(const TSmoothBrush& Brush, float X, float Y, float Width, float Height)
{
    if (!ValidBox(Width, Height))
        return;
    if (FWholePixelBoxes && gDirectShapes && !Antialiases(FSmoothingMode) &&
        FillWholePixelBox(FCanvas.GetSurface(), Brush, X, Y, Width, Height))
        return;
    Fill(FCanvas, FSmoothingMode, Brush, RectanglePath(X, Y, Width, Height));
}

void TSmoothPainter::DrawEllipse(const TSmoothPen& Pen, float X, float Y, float Width, float Height)
{
    if (ValidBox(Width, Height))
        Stroke(FCanvas, FSmoothingMode, Pen, EllipsePath(X, Y, Width, Height));
}

void TSmoothPainter::FillEllipse(const TSmoothBrush& Brush, float X, float Y, float Width, float Height)
{
    if (ValidBox(Width, Height))
        Fill(FCanvas, FSmoothingMode, Brush, EllipsePath(X, Y, Width, Height));
}

void TSmoothPainter::DrawArc(const TSmoothPen& Pen, float X, float Y, float Width, float Height, float StartAngle,
                             float SweepAngle)
{
    if (!ValidBox(Width, Height))
        return;
    TSmoothPath arc;
    arc.AddArc(X, Y, Width, Height, StartAngle, SweepAngle);
    Stroke(FCanvas, FSmoothingMode, Pen, PathOf(arc));
}

void TSmoothPainter::DrawPolygon(const TSmoothPen& Pen, std::span<const TPoint> Points)
{
    if (Points.size() < 2)
        return;
    const QPainterPath path = PolygonPath(Points, true);
    // Qt's one-pixel outlines blend the pixels where their sides meet twice, which a mask cannot give unless the
    // colour hides what lies below; and where it clips a miter, it cuts it in floating point at the spike's place,
    // so the cut can fall otherwise elsewhere.
    TSmoothPen white = Pen;
    white.Color = MakeArgb(255, 255, 255, 255);
    const QPen q = QtPen(white);
    const bool thin = Pen.Width <= 1;
    if (gDirectShapes && !Antialiases(FSmoothingMode) && Pen.DashStyle == dsSolid && q.joinStyle() != Qt::MiterJoin &&
        (!thin || (Pen.Color >> 24) == 0xFF)) {
        const auto stroke = [&](QPainter& p) {
            p.setBrush(Qt::NoBrush);
            p.setPen(q);
            p.drawPath(path);
        };
        const TShapeStyle style{kMaskedStroke, static_cast<float>(q.widthF()), static_cast<uint32_t>(q.joinStyle())};
        if (DrawThroughMask(FCanvas.GetSurface(), Pen.Color, Points, style, MaskReach(q.widthF()), stroke))
            return;
    }
    Stroke(FCanvas, FSmoothingMode, Pen, path);
}

void TSmoothPainter::FillPolygon(const TSmoothBrush& Brush, std::span<const TPoint> Points)
{
    if (Points.size() < 2)
        return;
    const QPainterPath path = PolygonPath(Points, true);
    // Hatches are laid from the surface's origin, so only a solid fill lights the same pixels wherever it lies.
    if (gDirectShapes && !Antialiases(FSmoothingMode) && !Brush.Hatched) {
        const auto fill = [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QBrush(Qt::white));
            p.drawPath(path);
        };
        if (DrawThroughMask(FCanvas.GetSurface(), Brush.Color, Points, {kMaskedFill, 0, 0}, MaskReach(1), fill))
            return;
    }
    Fill(FCanvas, FSmoothingMode, Brush, path);
}

void TSmoothPainter::DrawPath(const TSmoothPen& Pen, const TSmoothPath& Path)
{
    if (!Path.IsEmpty())
        Stroke(FCanvas, FSmoothingMode, Pen, PathOf(Path));
}

void TSmoothPainter::FillPath(const TSmoothBrush& Brush, const TSmoothPath& Path)
{
    if (!Path.IsEmpty())
        Fill(FCanvas, FSmoothingMode, Brush, PathOf(Path));
}

} // namespace qm
