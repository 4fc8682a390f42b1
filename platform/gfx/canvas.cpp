// The canvas on Qt: each drawing call paints through a QImage over the target's pixels (or a 24-bit scratch copy
// of the rows it touches), with raster operations for the inverting modes and the system's edge rules; inside a
// paint session one painter over the pixels serves every call.
#include "platform/gfx/canvas.h"

#include "platform/base/uncharged_allocations.h"
#include "platform/gfx/font.h"
#include "platform/gfx/gdi_line.h"
#include "platform/gfx/gdi_rules.h"
#include "platform/gfx/qt_colour.h"
#include "platform/gfx/surface_paint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace {

using qm::TPixelSurface;
using Wide = __int128;

QRgb QuadToRgb(const TRGBQuad& q)
{
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

TRGBQuad RgbToQuad(QRgb c)
{
    return {static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qRed(c)), 0};
}

// Pixel X of a surface row as Qt's colour; 24 and 32-bit rows are read directly, the hot path of copies.
QRgb SurfacePixel(const TPixelSurface& s, const uint8_t* row, int32_t x)
{
    if (s.Format == pf24bit) {
        const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
        return qRgb(p[2], p[1], p[0]);
    }
    if (s.Format == pf32bit || s.Format == pfDevice) {
        const uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
        return qRgb(p[2], p[1], p[0]);
    }
    return QuadToRgb(qm::DecodeTBitmapPixel(row, x, s.Format, s.Colors.data()));
}

// Formats whose rows Qt can paint on as they are (when stored top-down).
bool IsQtPaintable(TPixelFormat f)
{
    return f == pf24bit || f == pf32bit || f == pfDevice;
}

QImage::Format QtFormatOf(TPixelFormat f)
{
    return f == pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32;
}

// Qt writes 0xFF or leaves raster-op results in the fourth byte of 32-bit pixels; stored pixels keep it 0.
void ClearReservedBytes(const TPixelSurface& s, const QRect& r)
{
    if (s.Format != pf32bit && s.Format != pfDevice)
        return;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uint8_t* row = s.Row(y);
        for (int x = r.left(); x <= r.right(); ++x)
            row[4 * x + 3] = 0;
    }
}

// Surfaces Qt paints on where their rows lie: top-down 24 and 32-bit rows.
bool IsPaintableInPlace(const TPixelSurface& s)
{
    return IsQtPaintable(s.Format) && s.Stride > 0;
}

// Begins Painter on Device. The painter's start is not safe for exceptions (a std::bad_alloc inside it leaves its
// half-made state behind), so no allocation account may refuse what it allocates.
void BeginPainting(QPainter& Painter, QPaintDevice& Device)
{
    const qm::TUnchargedAllocations painterStart;
    Painter.begin(&Device);
}

// A painter over a surface's rows, in the surface's format.
class TPainterOver
{
public:
    explicit TPainterOver(const TPixelSurface& s)
        : FImage(s.Bits, s.Width, s.Height, static_cast<qsizetype>(s.Stride), QtFormatOf(s.Format))
    {
        BeginPainting(FPainter, FImage);
    }
    TPainterOver(const TPainterOver&) = delete;
    TPainterOver& operator=(const TPainterOver&) = delete;

    QPainter& Painter() { return FPainter; }

private:
    QImage FImage;
    QPainter FPainter; // after the image: it ends before the image goes
};

// The painter's state as it is now, restored when the scope ends, however it ends.
class TSavedState
{
public:
    explicit TSavedState(QPainter& p) : FPainter(p) { FPainter.save(); }
    ~TSavedState() { FPainter.restore(); }
    TSavedState(const TSavedState&) = delete;
    TSavedState& operator=(const TSavedState&) = delete;

private:
    QPainter& FPainter;
};

// Antialiasing off for the canvas's shapes, which set every pixel fully or not at all.
void Prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

} // namespace

namespace qm {

// The painter a paint session holds, over the surface it was begun on.
class TSessionPainter
{
public:
    // The painter over S, begun on first use and again when S is other pixels than the painter's; nullptr when
    // S is not painted in place or Qt cannot paint on it.
    QPainter* For(const TPixelSurface& S)
    {
        if (!IsPaintableInPlace(S))
            return nullptr;
        const bool same = FHeld && S.Bits == FBits && S.Stride == FStride && S.Width == FWidth && S.Height == FHeight &&
                          S.Format == FFormat;
        if (!same) {
            End();
            FHeld = std::make_unique<TPainterOver>(S);
            if (!FHeld->Painter().isActive()) {
                FHeld.reset();
                return nullptr;
            }
            FBits = S.Bits;
            FStride = S.Stride;
            FWidth = S.Width;
            FHeight = S.Height;
            FFormat = S.Format;
        }
        return &FHeld->Painter();
    }

    void End() { FHeld.reset(); }

private:
    std::unique_ptr<TPainterOver> FHeld;
    uint8_t* FBits = nullptr;
    int64_t FStride = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPixelFormat FFormat = pfDevice;
};

} // namespace qm

namespace {

// Runs Draw with a painter over the surface's pixels inside Bounds (surface coordinates, already clipped).
// Top-down 24 and 32-bit rows are painted where they are, by the session's painter when a session is open (Draw
// then works on its state saved and restored around the call, as on a painter of its own); bottom-up rows are
// copied into a top-down scratch and back, and other formats are decoded into a 32-bit scratch whose changed
// pixels are stored back by the format's rule. This is the one place where the surface's rows meet Qt's.
void PaintOn(const TPixelSurface& s, const QRect& bounds, qm::TSessionPainter* session,
             const std::function<void(QPainter&)>& draw)
{
    if (bounds.isEmpty())
        return;
    if (IsPaintableInPlace(s)) {
        if (QPainter* held = session != nullptr ? session->For(s) : nullptr) {
            const TSavedState saved(*held);
            Prepare(*held);
            held->setClipRect(bounds);
            draw(*held);
        } else {
            TPainterOver own(s);
            Prepare(own.Painter());
            own.Painter().setClipRect(bounds);
            draw(own.Painter());
        }
        ClearReservedBytes(s, bounds);
        return;
    }

    const bool copyRows = IsQtPaintable(s.Format);
    QImage scratch(bounds.size(), QtFormatOf(copyRows ? s.Format : pf32bit));
    if (scratch.isNull())
        return; // no memory for the scratch: drawing never raises, it draws nothing
    const size_t rowBytes = static_cast<size_t>(bounds.width()) * (s.Format == pf24bit ? 3 : 4);
    const size_t firstByte = static_cast<size_t>(bounds.left()) * (s.Format == pf24bit ? 3 : 4);
    for (int y = 0; y < bounds.height(); ++y) {
        const uint8_t* row = s.Row(bounds.top() + y);
        if (copyRows) {
            std::memcpy(scratch.scanLine(y), row + firstByte, rowBytes);
            continue;
        }
        auto* out = reinterpret_cast<QRgb*>(scratch.scanLine(y));
        for (int x = 0; x < bounds.width(); ++x)
            out[x] = QuadToRgb(qm::DecodeTBitmapPixel(row, bounds.left() + x, s.Format, s.Colors.data()));
    }
    const QImage before = copyRows ? QImage() : scratch.copy();
    {
        QPainter p;
        BeginPainting(p, scratch);
        Prepare(p);
        p.translate(-bounds.left(), -bounds.top());
        draw(p);
    }
    for (int y = 0; y < bounds.height(); ++y) {
        uint8_t* row = s.Row(bounds.top() + y);
        if (copyRows) {
            std::memcpy(row + firstByte, scratch.constScanLine(y), rowBytes);
            continue;
        }
        const auto* now = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        for (int x = 0; x < bounds.width(); ++x)
            if (((now[x] ^ was[x]) & 0xFFFFFFu) != 0)
                qm::EncodeTBitmapPixel(row, bounds.left() + x, s.Format, s.Colors.data(), s.ColorCount,
                                       RgbToQuad(now[x]));
    }
    ClearReservedBytes(s, bounds);
}

// The surface's pixels inside the box (Left, Top) .. (Right, Bottom) inclusive, computed in 64 bits.
QRect ClipToSurface(const TPixelSurface& s, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, s.Width - 1);
    bottom = std::min<int64_t>(bottom, s.Height - 1);
    if (left > right || top > bottom)
        return {};
    return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                 QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

// The pixels a shape through Points may touch with a pen of the given width, clipped to the surface.
QRect ShapeBounds(const TPixelSurface& s, std::span<const TPoint> points, int32_t penWidth)
{
    if (points.empty())
        return {};
    int64_t l = points[0].X, t = points[0].Y, r = l, b = t;
    for (const TPoint& p : points) {
        l = std::min<int64_t>(l, p.X);
        t = std::min<int64_t>(t, p.Y);
        r = std::max<int64_t>(r, p.X);
        b = std::max<int64_t>(b, p.Y);
    }
    const int64_t margin = int64_t{std::max(penWidth, 1)} + 1;
    return ClipToSurface(s, l - margin, t - margin, r + margin, b + margin);
}

// How a pen mode combines P with D; empty for pmNop, which draws nothing.
std::optional<QPainter::CompositionMode> PenComposition(TPenMode mode)
{
    using M = QPainter::CompositionMode;
    static constexpr std::array<M, 16> kModes = {
        M::RasterOp_ClearDestination,       M::RasterOp_SetDestination,
        M::CompositionMode_Destination,     M::RasterOp_NotDestination,
        M::CompositionMode_Source,          M::RasterOp_NotSource,
        M::RasterOp_SourceOrNotDestination, M::RasterOp_SourceAndNotDestination,
        M::RasterOp_NotSourceOrDestination, M::RasterOp_NotSourceAndDestination,
        M::RasterOp_SourceOrDestination,    M::RasterOp_NotSourceAndNotDestination,
        M::RasterOp_SourceAndDestination,   M::RasterOp_NotSourceOrNotDestination,
        M::RasterOp_SourceXorDestination,   M::RasterOp_NotSourceXorDestination,
    };
    if (mode == pmNop || mode >= kModes.size())
        return std::nullopt;
    return kModes[mode];
}

// How a copy's raster operation combines S with D; empty for operations this canvas does not carry out.
std::optional<QPainter::CompositionMode> RopComposition(uint32_t rop)
{
    using M = QPainter::CompositionMode;
    struct Entry
    {
        uint32_t Rop;
        M Mode;
    };
    static constexpr Entry kRops[] = {
        {SRCCOPY, M::CompositionMode_Source},
        {SRCPAINT, M::RasterOp_SourceOrDestination},
        {SRCAND, M::RasterOp_SourceAndDestination},
        {SRCINVERT, M::RasterOp_SourceXorDestination},
        {SRCERASE, M::RasterOp_SourceAndNotDestination},
        {NOTSRCCOPY, M::RasterOp_NotSource},
        {NOTSRCERASE, M::RasterOp_NotSourceAndNotDestination},
        {MERGEPAINT, M::RasterOp_NotSourceOrDestination},
        {DSTINVERT, M::RasterOp_NotDestination},
        {BLACKNESS, M::RasterOp_ClearDestination},
        {WHITENESS, M::RasterOp_SetDestination},
    };
    for (const Entry& e : kRops)
        if (e.Rop == rop)
            return e.Mode;
    return std::nullopt;
}

// On and off run lengths of the dashed styles of one-pixel pens; empty for solid lines.
std::span<const int> DashPattern(TPenStyle style)
{
    static constexpr int kDash[] = {18, 6};
    static constexpr int kDot[] = {3, 3};
    static constexpr int kDashDot[] = {9, 6, 3, 6};
    static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash:
        return kDash;
    case psDot:
        return kDot;
    case psDashDot:
        return kDashDot;
    case psDashDotDot:
        return kDashDotDot;
    default:
        return {};
    }
}

bool IsDashOn(std::span<const int> pattern, int64_t position)
{
    if (pattern.empty())
        return true;
    int period = 0;
    for (int n : pattern)
        period += n;
    int64_t k = position % period;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (k < pattern[i])
            return i % 2 == 0;
        k -= pattern[i];
    }
    return true;
}

// The pixels of a one-pixel outline through Vertices (closed: back to the first), split into the pen's dashes
// and the gaps between them; the dash pattern runs on from segment to segment.
struct TCosmeticPixels
{
    QPolygon Dashes;
    QPolygon Gaps;
};

TCosmeticPixels CosmeticOutline(std::span<const TPoint> vertices, bool closed, TPenStyle style, const QRect& clip)
{
    TCosmeticPixels out;
    const std::span<const int> pattern = DashPattern(style);
    const TRect clipRect = Rect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
    int64_t position = 0;
    const size_t segments = closed ? vertices.size() : vertices.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const TPoint from = vertices[i];
        const TPoint to = vertices[(i + 1) % vertices.size()];
        const bool xMajor =
            std::llabs(static_cast<int64_t>(to.X) - from.X) >= std::llabs(static_cast<int64_t>(to.Y) - from.Y);
        for (const TPoint& p : qm::GdiLinePixels(from, to, clipRect)) {
            const int64_t step = xMajor ? std::llabs(static_cast<int64_t>(p.X) - from.X)
                                        : std::llabs(static_cast<int64_t>(p.Y) - from.Y);
            (IsDashOn(pattern, position + step) ? out.Dashes : out.Gaps).append(QPoint(p.X, p.Y));
        }
        position +=
            std::max(std::llabs(static_cast<int64_t>(to.X) - from.X), std::llabs(static_cast<int64_t>(to.Y) - from.Y));
    }
    return out;
}

// A wide pen as Qt strokes it: round ends and joins, solid whatever the style.
QPen WidePen(const TPen& pen)
{
    return QPen(qm::QtColorOf(pen.GetColor()), pen.GetWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A pattern bitmap's pixels as the texture of a brush.
QImage PatternOf(TBitmap& bitmap)
{
    const TPixelSurface s = qm::SurfaceOf(bitmap);
    QImage out(s.Width, s.Height, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = QuadToRgb(qm::DecodeTBitmapPixel(s.Row(y), x, s.Format, s.Colors.data()));
    }
    return out;
}

// Brush fills of shapes and rectangles; hatches leave the pixels between their lines as they are.
QBrush BrushOf(const TBrush& brush)
{
    if (TBitmap* pattern = brush.GetBitmap(); pattern != nullptr && pattern->GetWidth() > 0 && pattern->GetHeight() > 0)
        return QBrush(PatternOf(*pattern));
    static constexpr Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                                 Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                                 Qt::CrossPattern, Qt::DiagCrossPattern};
    const Qt::BrushStyle style = brush.GetStyle() < std::size(kStyles) ? kStyles[brush.GetStyle()] : Qt::NoBrush;
    return QBrush(qm::QtColorOf(brush.GetColor()), style);
}

// A clear brush fills nothing, unless a pattern bitmap stands in for its style.
bool HasFill(const TBrush& brush)
{
    return brush.GetStyle() != bsClear || brush.GetBitmap() != nullptr;
}

bool IsCosmetic(const TPen& pen)
{
    return pen.GetWidth() <= 1;
}

// A pixel corner point (x, y) of the canvas as the centre of pixel (x, y) in Qt's geometry.
QPointF PixelCentre(const TPoint& p)
{
    return QPointF(p.X + 0.5, p.Y + 0.5);
}

// Draws the outline of a shape (or a polyline) through Vertices with the pen, in the current composition mode.
void StrokeOutline(QPainter& p, std::span<const TPoint> vertices, bool closed, const TPen& pen, const TBrush& brush,
                   const QRect& clip)
{
    if (pen.GetStyle() == psClear)
        return;
    if (IsCosmetic(pen)) {
        const TCosmeticPixels pixels = CosmeticOutline(vertices, closed, pen.GetStyle(), clip);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(qm::QtColorOf(pen.GetColor()), 0));
        p.drawPoints(pixels.Dashes);
        if (brush.GetStyle() == bsSolid && !pixels.Gaps.isEmpty()) {
            p.setPen(QPen(qm::QtColorOf(brush.GetColor()), 0));
            p.drawPoints(pixels.Gaps);
        }
        return;
    }
    QPainterPath path;
    path.moveTo(PixelCentre(vertices[0]));
    for (size_t i = 1; i < vertices.size(); ++i)
        path.lineTo(PixelCentre(vertices[i]));
    if (closed)
        path.closeSubpath();
    p.setBrush(Qt::NoBrush);
    p.setPen(WidePen(pen));
    p.drawPath(path);
}

// The destination positions i of a stretched copy of Count pixels from Extent source pixels into Span destination
// pixels at Origin (destination) and SourceOrigin, that land inside [0, Limit) and read inside [0, SourceLimit);
// with, for each, the source position floor(i * Extent / Span) + SourceOrigin and the end of the source pixels it
// covers, floor((i + 1) * Extent / Span) + SourceOrigin (at least one pixel, at most SourceLimit). Positions are
// contiguous.
struct TAxisMap
{
    int64_t First = 0; // first destination offset i
    std::vector<int32_t> Source;
    std::vector<int32_t> SourceEnd;
};

TAxisMap MapAxis(int64_t origin, int64_t span, int64_t limit, int64_t sourceOrigin, int64_t extent, int64_t sourceLimit)
{
    TAxisMap map;
    const int64_t lo = std::max<int64_t>(0, -origin);
    const int64_t hi = std::min<int64_t>(span, limit - origin);
    for (int64_t i = lo; i < hi; ++i) {
        const auto src = static_cast<int64_t>(static_cast<Wide>(i) * extent / span) + sourceOrigin;
        if (src < 0)
            continue;
        if (src >= sourceLimit)
            break;
        const auto end = static_cast<int64_t>(static_cast<Wide>(i + 1) * extent / span) + sourceOrigin;
        if (map.Source.empty())
            map.First = i;
        map.Source.push_back(static_cast<int32_t>(src));
        map.SourceEnd.push_back(static_cast<int32_t>(std::clamp(end, src + 1, sourceLimit)));
    }
    return map;
}

// The region as Qt's: its rectangles are already banded and sorted the way Qt keeps them.
QRegion QtRegion(const qm::TRegion& region)
{
    const std::vector<TRect> rects = region.Rects();
    std::vector<QRect> q;
    q.reserve(rects.size());
    for (const TRect& r : rects)
        q.emplace_back(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    QRegion out;
    out.setRects(q.data(), static_cast<int>(q.size()));
    return out;
}

// Sets the pixels of Image (placed at At on the surface) that lie outside Region to what the surface shows there.
void KeepOutsideRegion(QImage& image, QPoint at, const TPixelSurface& s, const qm::TRegion& region)
{
    for (int y = 0; y < image.height(); ++y) {
        const int32_t sy = at.y() + y;
        const uint8_t* row = s.Row(sy);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        int32_t x = at.x();
        const int32_t end = at.x() + image.width();
        const auto keep = [&](int32_t from, int32_t to) {
            for (int32_t k = std::max(from, x); k < std::min(to, end); ++k)
                line[k - at.x()] = SurfacePixel(s, row, k);
        };
        for (const qm::TRegion::Span& span : region.Row(sy)) {
            keep(x, span.Left);
            x = std::max(x, span.Right);
        }
        keep(x, end);
    }
}

// One axis of a copy's destination in surface pixels: the first pixel drawn, the source of each pixel drawn
// counted along the positive copy, and whether the drawn pixels show that copy reversed. A negative span n from
// origin o covers o + n + 1 .. o and is the positive copy of width -n, mirrored.
struct TDestAxis
{
    int64_t First = 0;
    TAxisMap Map;
    bool Mirrored = false;
};

TDestAxis MapDestAxis(int64_t origin, int64_t span, int64_t limit, int64_t sourceOrigin, int64_t extent,
                      int64_t sourceLimit)
{
    TDestAxis axis;
    if (span > 0) {
        axis.Map = MapAxis(origin, span, limit, sourceOrigin, extent, sourceLimit);
        axis.First = origin + axis.Map.First;
        return axis;
    }
    span = -span;
    origin = origin - span + 1;
    axis.Mirrored = true;
    // Visible mirrored pixels lo .. hi - 1 show positive pixels span - hi .. span - lo - 1: map those as a
    // positive copy whose visible part is exactly that range.
    const int64_t lo = std::max<int64_t>(0, -origin);
    const int64_t hi = std::min<int64_t>(span, limit - origin);
    if (lo >= hi)
        return axis;
    axis.Map = MapAxis(hi - span, span, hi - lo, sourceOrigin, extent, sourceLimit);
    axis.First = origin + span - axis.Map.First - static_cast<int64_t>(axis.Map.Source.size());
    return axis;
}

// The source pixels a stretched copy draws, one scratch pixel per destination pixel; each source row is decoded
// once and rows repeated by the stretch are copied.
QImage StretchedSource(const TPixelSurface& src, const TAxisMap& cols, const TAxisMap& rows)
{
    QImage out(static_cast<int>(cols.Source.size()), static_cast<int>(rows.Source.size()), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const int32_t firstCol = cols.Source.front();
    std::vector<QRgb> decoded(static_cast<size_t>(cols.Source.back() - firstCol + 1));
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (y > 0 && rows.Source[y] == rows.Source[y - 1]) {
            std::memcpy(line, out.constScanLine(y - 1), static_cast<size_t>(out.width()) * 4);
            continue;
        }
        const uint8_t* row = src.Row(rows.Source[y]);
        for (size_t k = 0; k < decoded.size(); ++k) {
            const int32_t x = firstCol + static_cast<int32_t>(k);
            decoded[k] = SurfacePixel(src, row, x);
        }
        for (int x = 0; x < out.width(); ++x)
            line[x] = decoded[static_cast<size_t>(cols.Source[x] - firstCol)];
    }
    return out;
}

// The stretched copy under HALFTONE: every destination pixel the mean of the source pixels it covers (rounded to
// the nearest value). Each source row is decoded once per destination row that covers it.
QImage AveragedSource(const TPixelSurface& src, const TAxisMap& cols, const TAxisMap& rows)
{
    QImage out(static_cast<int>(cols.Source.size()), static_cast<int>(rows.Source.size()), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const int32_t firstCol = cols.Source.front();
    const size_t span = static_cast<size_t>(cols.SourceEnd.back() - firstCol);
    std::vector<std::array<uint64_t, 3>> sums(span);
    for (int y = 0; y < out.height(); ++y) {
        std::fill(sums.begin(), sums.end(), std::array<uint64_t, 3>{});
        for (int32_t sy = rows.Source[y]; sy < rows.SourceEnd[y]; ++sy) {
            const uint8_t* row = src.Row(sy);
            for (size_t k = 0; k < span; ++k) {
                const TRGBQuad q =
                    qm::DecodeTBitmapPixel(row, firstCol + static_cast<int32_t>(k), src.Format, src.Colors.data());
                sums[k][0] += q.rgbRed;
                sums[k][1] += q.rgbGreen;
                sums[k][2] += q.rgbBlue;
            }
        }
        const auto rowCount = static_cast<uint64_t>(rows.SourceEnd[y] - rows.Source[y]);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            uint64_t total[3] = {0, 0, 0};
            for (int32_t sx = cols.Source[x]; sx < cols.SourceEnd[x]; ++sx)
                for (int c = 0; c < 3; ++c)
                    total[c] += sums[static_cast<size_t>(sx - firstCol)][static_cast<size_t>(c)];
            const uint64_t n = rowCount * static_cast<uint64_t>(cols.SourceEnd[x] - cols.Source[x]);
            const auto mean = [n](uint64_t sum) { return static_cast<int>((2 * sum + n) / (2 * n)); };
            line[x] = qRgb(mean(total[0]), mean(total[1]), mean(total[2]));
        }
    }
    return out;
}

// A plain copy of the same size between two surfaces of one 24 or 32-bit format, or from 24 bits onto 32 (a
// frame shown on a control's surface): the rows are copied directly, through the clip region's spans when there
// is one, without a round trip through Qt. A frame-sized copy through a clip region is the body of every clipping
// transition. False when the copy does not qualify.
bool CopyRowsDirect(const TPixelSurface& dest, const TPixelSurface& src, const TDestAxis& cols, const TDestAxis& rows,
                    bool sameSize, const qm::TRegion* clip)
{
    const bool widen = src.Format == pf24bit && dest.Format == pf32bit;
    const bool same = src.Format == dest.Format && (dest.Format == pf24bit || dest.Format == pf32bit);
    if (!sameSize || cols.Mirrored || rows.Mirrored || src.Bits == dest.Bits || !(same || widen))
        return false;
    const size_t bpp = dest.Format == pf24bit ? 3 : 4;
    const int64_t x0 = cols.First;
    const int64_t x1 = x0 + static_cast<int64_t>(cols.Map.Source.size());
    const int64_t sx0 = cols.Map.Source.front();
    const auto copySpan = [&](uint8_t* to, const uint8_t* from, int64_t l, int64_t r) {
        if (l >= r)
            return;
        if (widen) {
            const uint8_t* p = from + static_cast<size_t>(sx0 + l - x0) * 3;
            for (uint8_t* q = to + static_cast<size_t>(l) * 4; l < r; ++l, p += 3, q += 4) {
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
                q[3] = 0;
            }
            return;
        }
        std::memcpy(to + static_cast<size_t>(l) * bpp, from + static_cast<size_t>(sx0 + l - x0) * bpp,
                    static_cast<size_t>(r - l) * bpp);
        if (bpp == 4) // stored 32-bit pixels keep their fourth byte 0
            for (int64_t x = l; x < r; ++x)
                to[static_cast<size_t>(x) * 4 + 3] = 0;
    };
    for (size_t i = 0; i < rows.Map.Source.size(); ++i) {
        const int32_t y = static_cast<int32_t>(rows.First + static_cast<int64_t>(i));
        uint8_t* to = dest.Row(y);
        const uint8_t* from = src.Row(rows.Map.Source[i]);
        if (!clip) {
            copySpan(to, from, x0, x1);
            continue;
        }
        for (const qm::TRegion::Span& span : clip->Row(y))
            copySpan(to, from, std::max<int64_t>(span.Left, x0), std::min<int64_t>(span.Right, x1));
    }
    return true;
}

// The rectangle at (X, Y) of the given extents; empty when a corner does not fit 32 bits (nothing of such a
// rectangle can meet a surface and a source both).
std::optional<TRect> RectOfExtent(int64_t x, int64_t y, int64_t width, int64_t height)
{
    const auto fits = [](int64_t v) {
        return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    };
    if (!fits(x) || !fits(y) || !fits(x + width) || !fits(y + height))
        return std::nullopt;
    return Rect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + width),
                static_cast<int32_t>(y + height));
}

// The box of a curve as Qt geometry. Outlined, the outline runs through the centres of the first and last pixels
// inside (X1, Y1)-(X2, Y2), so the far edges stay outside as the system keeps them. Filled without a pen, the
// shape is one pixel narrower and lower, as rectangles are: its edges run along the outer sides of pixels X1 and
// X2 - 2. Empty when the box has no pixels.
std::optional<QRectF> CurveBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool outlined = true)
{
    const double l = std::min(x1, x2), r = std::max(x1, x2);
    const double t = std::min(y1, y2), b = std::max(y1, y2);
    if (r - l < (outlined ? 1 : 2) || b - t < (outlined ? 1 : 2))
        return std::nullopt;
    const double offset = outlined ? 0.5 : 0;
    return QRectF(l + offset, t + offset, r - l - 1, b - t - 1);
}

// The pen as Qt strokes a curve: one-pixel pens cosmetic, every style but psClear solid.
QPen CurvePen(const TPen& pen)
{
    return IsCosmetic(pen) ? QPen(qm::QtColorOf(pen.GetColor()), 0) : WidePen(pen);
}

// Limits the painter to the canvas's clip region, when it has one.
void ClipPainter(QPainter& p, const QRegion* clip)
{
    if (clip != nullptr)
        p.setClipRegion(*clip, Qt::IntersectClip);
}

// Fills (when Filled) and outlines a curve's path with the canvas's pen and brush, in the pen's mode.
void DrawCurve(const TPixelSurface& s, qm::TSessionPainter* session, const QPainterPath& path, bool filled,
               const TPen& pen, const TBrush& brush, const QRegion* clip)
{
    const std::optional<QPainter::CompositionMode> mode = PenComposition(pen.GetMode());
    if (s.IsEmpty() || !mode)
        return;
    const QRectF box = path.boundingRect();
    const double margin = std::max(pen.GetWidth(), 1) + 1.0;
    const QRect bounds = ClipToSurface(
        s, static_cast<int64_t>(std::floor(box.left() - margin)), static_cast<int64_t>(std::floor(box.top() - margin)),
        static_cast<int64_t>(std::ceil(box.right() + margin)), static_cast<int64_t>(std::ceil(box.bottom() + margin)));
    PaintOn(s, bounds, session, [&](QPainter& p) {
        ClipPainter(p, clip);
        p.setCompositionMode(*mode);
        p.setPen(Qt::NoPen);
        if (filled && HasFill(brush)) {
            p.setBrush(BrushOf(brush));
            p.drawPath(path);
        }
        if (pen.GetStyle() != psClear) {
            p.setBrush(Qt::NoBrush);
            p.setPen(CurvePen(pen));
            p.drawPath(path);
        }
    });
}

} // namespace

namespace qm {

void PaintOnSurface(const TPixelSurface& Surface, const TRect& Bounds, const std::function<void(QPainter&)>& Draw)
{
    if (Surface.IsEmpty())
        return;
    PaintOn(Surface,
            ClipToSurface(Surface, Bounds.Left, Bounds.Top, static_cast<int64_t>(Bounds.Right) - 1,
                          static_cast<int64_t>(Bounds.Bottom) - 1),
            nullptr, Draw);
}

void PaintOnCanvas(TCanvas& Canvas, const TRect& Bounds, const std::function<void(QPainter&)>& Draw)
{
    const TPixelSurface s = Canvas.GetSurface();
    if (s.IsEmpty())
        return;
    PaintOn(s,
            ClipToSurface(s, Bounds.Left, Bounds.Top, static_cast<int64_t>(Bounds.Right) - 1,
                          static_cast<int64_t>(Bounds.Bottom) - 1),
            Canvas.FSession.get(), Draw);
}

TPaintSession::TPaintSession(TCanvas& Canvas) : FCanvas(Canvas)
{
    if (FCanvas.FSessionDepth++ == 0)
        FCanvas.FSession = std::make_unique<TSessionPainter>();
}

TPaintSession::~TPaintSession()
{
    if (--FCanvas.FSessionDepth == 0)
        FCanvas.FSession.reset();
}

} // namespace qm

TCanvas::TCanvas() : FFont(std::make_unique<TFont>()) {}

TCanvas::TCanvas(TBitmap& Bitmap) : FTarget(&Bitmap), FFont(std::make_unique<TFont>()) {}

TCanvas::~TCanvas() = default;

void TCanvas::SelectSurface(const qm::TPixelSurface& Surface)
{
    SurfaceChanging();
    FTarget = Surface;
}

void TCanvas::SurfaceChanging()
{
    if (FSession)
        FSession->End();
}

void TCanvas::SetPixelsPerInch(int32_t X, int32_t Y)
{
    FPixelsPerInchX = std::max(X, 1);
    FPixelsPerInchY = std::max(Y, 1);
}

int32_t GetDeviceCaps(TCanvas& Canvas, int32_t Index)
{
    switch (Index) {
    case HORZRES:
        return Canvas.GetSurface().Width;
    case VERTRES:
        return Canvas.GetSurface().Height;
    case LOGPIXELSX:
        return Canvas.GetPixelsPerInchX();
    case LOGPIXELSY:
        return Canvas.GetPixelsPerInchY();
    default:
        return 0;
    }
}

qm::TPixelSurface TCanvas::GetSurface()
{
    if (auto* bitmap = std::get_if<TBitmap*>(&FTarget))
        return qm::SurfaceOf(**bitmap);
    if (auto* surface = std::get_if<qm::TPixelSurface>(&FTarget))
        return *surface;
    return {};
}

TColor TCanvas::GetPixel(int32_t X, int32_t Y)
{
    const TPixelSurface s = GetSurface();
    if (s.IsEmpty() || X < 0 || Y < 0 || X >= s.Width || Y >= s.Height)
        return -1;
    const TRGBQuad q = qm::DecodeTBitmapPixel(s.Row(Y), X, s.Format, s.Colors.data());
    return static_cast<TColor>(q.rgbRed | (q.rgbGreen << 8) | (q.rgbBlue << 16));
}

void TCanvas::SetPixel(int32_t X, int32_t Y, TColor Color)
{
    const TPixelSurface s = GetSurface();
    if (s.IsEmpty() || X < 0 || Y < 0 || X >= s.Width || Y >= s.Height)
        return;
    qm::EncodeTBitmapPixel(s.Row(Y), X, s.Format, s.Colors.data(), s.ColorCount, qm::QuadOf(Color));
}

void TCanvas::MoveTo(int32_t X, int32_t Y)
{
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int32_t X, int32_t Y)
{
    // A line is the polyline of its two ends.
    const std::array<TPoint, 2> ends = {FPenPos, TPoint{X, Y}};
    FPenPos = ends[1];
    Polyline(ends.data(), static_cast<int32_t>(ends.size()));
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const int32_t left = std::min(X1, X2), right = std::max(X1, X2);
    const int32_t top = std::min(Y1, Y2), bottom = std::max(Y1, Y2);
    const TPixelSurface s = GetSurface();
    const std::optional<QPainter::CompositionMode> mode = PenComposition(FPen.GetMode());
    if (s.IsEmpty() || !mode || right == left || bottom == top)
        return;
    // The outline runs through the last pixels inside the rectangle; the brush fills what it encloses, and the
    // whole of it up to that outline when there is no pen.
    const std::array<TPoint, 4> corners = {TPoint{left, top}, TPoint{right - 1, top}, TPoint{right - 1, bottom - 1},
                                           TPoint{left, bottom - 1}};
    const bool pen = FPen.GetStyle() != psClear;
    const int64_t inset = pen && IsCosmetic(FPen) ? 1 : 0;
    const QRect fill =
        ClipToSurface(s, left + inset, top + inset, static_cast<int64_t>(right) - 2, static_cast<int64_t>(bottom) - 2);
    const QRect bounds = ShapeBounds(s, corners, FPen.GetWidth());
    PaintOn(s, bounds, FSession.get(), [&](QPainter& p) {
        ClipPainter(p, FPainterClip.get());
        p.setCompositionMode(*mode);
        if (HasFill(FBrush) && !fill.isEmpty())
            p.fillRect(fill, BrushOf(FBrush));
        StrokeOutline(p, corners, true, FPen, FBrush, bounds);
    });
}

void TCanvas::FillRect(const TRect& Rect)
{
    const TPixelSurface s = GetSurface();
    if (s.IsEmpty() || !HasFill(FBrush))
        return;
    const QRect fill = ClipToSurface(s, Rect.Left, Rect.Top, static_cast<int64_t>(Rect.Right) - 1,
                                     static_cast<int64_t>(Rect.Bottom) - 1);
    // A hatch draws its lines only: the pixels between them stay (a plain copy would clear them).
    const bool hatched = FBrush.GetStyle() >= bsHorizontal && FBrush.GetBitmap() == nullptr;
    PaintOn(s, fill, FSession.get(), [&](QPainter& p) {
        ClipPainter(p, FPainterClip.get());
        p.setCompositionMode(hatched ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
        p.fillRect(fill, BrushOf(FBrush));
    });
}

void TCanvas::Polygon(const TPoint* Points, int32_t Count)
{
    const TPixelSurface s = GetSurface();
    const std::optional<QPainter::CompositionMode> mode = PenComposition(FPen.GetMode());
    if (s.IsEmpty() || !mode || Points == nullptr || Count < 2)
        return;
    const std::span<const TPoint> vertices(Points, static_cast<size_t>(Count));
    const QRect bounds = ShapeBounds(s, vertices, FPen.GetWidth());
    PaintOn(s, bounds, FSession.get(), [&](QPainter& p) {
        ClipPainter(p, FPainterClip.get());
        p.setCompositionMode(*mode);
        if (HasFill(FBrush)) {
            QPolygon polygon;
            for (const TPoint& v : vertices)
                polygon.append(QPoint(v.X, v.Y));
            p.setPen(Qt::NoPen);
            p.setBrush(BrushOf(FBrush));
            p.drawPolygon(polygon, Qt::OddEvenFill);
        }
        StrokeOutline(p, vertices, true, FPen, FBrush, bounds);
    });
}

void TCanvas::Polyline(const TPoint* Points, int32_t Count)
{
    const TPixelSurface s = GetSurface();
    const std::optional<QPainter::CompositionMode> mode = PenComposition(FPen.GetMode());
    if (s.IsEmpty() || !mode || Points == nullptr || Count < 2 || FPen.GetStyle() == psClear)
        return;
    const std::span<const TPoint> vertices(Points, static_cast<size_t>(Count));
    const QRect bounds = ShapeBounds(s, vertices, FPen.GetWidth());
    PaintOn(s, bounds, FSession.get(), [&](QPainter& p) {
        ClipPainter(p, FPainterClip.get());
        p.setCompositionMode(*mode);
        StrokeOutline(p, vertices, false, FPen, FBrush, bounds);
    });
}

void TCanvas::PolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Polygons, int32_t FillMode)
{
    const TPixelSurface s = GetSurface();
    const std::optional<QPainter::CompositionMode> mode = PenComposition(FPen.GetMode());
    if (s.IsEmpty() || !mode || Points == nullptr || Counts == nullptr || Polygons <= 0)
        return;
    // The polygons as one path, so that the fill rule sees their overlaps; outlines follow polygon by polygon.
    std::vector<std::span<const TPoint>> parts;
    QPainterPath path;
    path.setFillRule(FillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    size_t total = 0;
    for (int32_t i = 0; i < Polygons; ++i) {
        if (Counts[i] < 2)
            return; // as the system: a polygon of fewer than two points refuses the whole call
        const std::span<const TPoint> part(Points + total, static_cast<size_t>(Counts[i]));
        total += part.size();
        parts.push_back(part);
        QPolygon polygon;
        for (const TPoint& v : part)
            polygon.append(QPoint(v.X, v.Y));
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    const QRect bounds = ShapeBounds(s, std::span<const TPoint>(Points, total), FPen.GetWidth());
    PaintOn(s, bounds, FSession.get(), [&](QPainter& p) {
        ClipPainter(p, FPainterClip.get());
        p.setCompositionMode(*mode);
        if (HasFill(FBrush)) {
            p.setPen(Qt::NoPen);
            p.setBrush(BrushOf(FBrush));
            p.drawPath(path);
        }
        for (const std::span<const TPoint> part : parts)
            StrokeOutline(p, part, true, FPen, FBrush, bounds);
    });
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const std::optional<QRectF> box = CurveBox(X1, Y1, X2, Y2, FPen.GetStyle() != psClear);
    if (!box)
        return;
    QPainterPath path;
    path.addEllipse(*box);
    DrawCurve(GetSurface(), FSession.get(), path, true, FPen, FBrush, FPainterClip.get());
}

void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3)
{
    const std::optional<QRectF> box = CurveBox(X1, Y1, X2, Y2, FPen.GetStyle() != psClear);
    if (!box)
        return;
    // Corner ellipses larger than the box are the box itself.
    const double rx = std::min<double>(std::abs(static_cast<double>(X3)), box->width()) / 2;
    const double ry = std::min<double>(std::abs(static_cast<double>(Y3)), box->height()) / 2;
    QPainterPath path;
    path.addRoundedRect(*box, rx, ry);
    DrawCurve(GetSurface(), FSession.get(), path, true, FPen, FBrush, FPainterClip.get());
}

void TCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4)
{
    const std::optional<QRectF> box = CurveBox(X1, Y1, X2, Y2);
    if (!box)
        return;
    const QPointF c = box->center();
    const qm::TArcAngles arc = qm::ParametricArc(qm::RadialArc(c.x(), c.y(), X3 + 0.5, Y3 + 0.5, X4 + 0.5, Y4 + 0.5),
                                                 box->width() / 2, box->height() / 2);
    QPainterPath path;
    path.arcMoveTo(*box, arc.Start);
    path.arcTo(*box, arc.Start, arc.Sweep);
    DrawCurve(GetSurface(), FSession.get(), path, false, FPen, FBrush, FPainterClip.get());
}

void TCanvas::Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4)
{
    ClosedArc(X1, Y1, X2, Y2, X3, Y3, X4, Y4, false);
}

void TCanvas::Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4)
{
    ClosedArc(X1, Y1, X2, Y2, X3, Y3, X4, Y4, true);
}

void TCanvas::ClosedArc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4,
                        bool ToCentre)
{
    const std::optional<QRectF> box = CurveBox(X1, Y1, X2, Y2, FPen.GetStyle() != psClear);
    if (!box)
        return;
    const QPointF c = box->center();
    const qm::TArcAngles arc = qm::ParametricArc(qm::RadialArc(c.x(), c.y(), X3 + 0.5, Y3 + 0.5, X4 + 0.5, Y4 + 0.5),
                                                 box->width() / 2, box->height() / 2);
    // A chord closes the arc with the line between its ends, a pie with the two lines through the centre.
    QPainterPath path;
    if (ToCentre) {
        path.moveTo(c);
        path.arcTo(*box, arc.Start, arc.Sweep);
    } else {
        path.arcMoveTo(*box, arc.Start);
        path.arcTo(*box, arc.Start, arc.Sweep);
    }
    path.closeSubpath();
    DrawCurve(GetSurface(), FSession.get(), path, true, FPen, FBrush, FPainterClip.get());
}

void TCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text)
{
    qm::TextOut(*this, *FFont, X, Y, Text, nullptr, FTextAlign);
}

void TCanvas::TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text)
{
    FillRect(Rect);
    // The rectangle is the text's background: the text itself is written without one.
    const TBrushStyle style = FBrush.GetStyle();
    TBitmap* const pattern = FBrush.GetBitmap();
    FBrush.SetStyle(bsClear);
    FBrush.SetBitmap(nullptr);
    qm::TextOut(*this, *FFont, X, Y, Text, &Rect, FTextAlign);
    FBrush.SetStyle(style);
    FBrush.SetBitmap(pattern);
}

TSize TCanvas::TextExtent(const std::string& Text)
{
    return qm::TextExtent(*FFont, Text);
}

void TCanvas::Draw(int32_t X, int32_t Y, TBitmap& Graphic)
{
    if (const std::optional<TRect> dest = RectOfExtent(X, Y, Graphic.GetWidth(), Graphic.GetHeight()))
        StretchDraw(*dest, Graphic);
}

void TCanvas::StretchDraw(const TRect& Rect, TBitmap& Graphic)
{
    Transfer(qm::SurfaceOf(Graphic), ::Rect(0, 0, Graphic.GetWidth(), Graphic.GetHeight()), Rect,
             static_cast<uint32_t>(FCopyMode));
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Canvas, const TRect& Source)
{
    Transfer(Canvas.GetSurface(), Source, Dest, static_cast<uint32_t>(FCopyMode));
}

void TCanvas::Transfer(const qm::TPixelSurface& Source, const TRect& SourceRect, const TRect& Dest, uint32_t Rop)
{
    const TPixelSurface s = GetSurface();
    const std::optional<QPainter::CompositionMode> mode = RopComposition(Rop);
    if (s.IsEmpty() || Source.IsEmpty() || !mode)
        return;
    const int64_t dw = static_cast<int64_t>(Dest.Right) - Dest.Left;
    const int64_t dh = static_cast<int64_t>(Dest.Bottom) - Dest.Top;
    const int64_t sw = static_cast<int64_t>(SourceRect.Right) - SourceRect.Left;
    const int64_t sh = static_cast<int64_t>(SourceRect.Bottom) - SourceRect.Top;
    if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0)
        return;
    const TDestAxis cols = MapDestAxis(Dest.Left, dw, s.Width, SourceRect.Left, sw, Source.Width);
    const TDestAxis rows = MapDestAxis(Dest.Top, dh, s.Height, SourceRect.Top, sh, Source.Height);
    if (cols.Map.Source.empty() || rows.Map.Source.empty())
        return;
    if (Rop == SRCCOPY && CopyRowsDirect(s, Source, cols, rows, dw == sw && dh == sh, GetClipRegion()))
        return;
    // The source is read completely before anything is drawn, so a canvas may copy onto itself.
    const bool average = FStretchBltMode == HALFTONE && (sw > std::abs(dw) || sh > std::abs(dh));
    QImage image = average ? AveragedSource(Source, cols.Map, rows.Map) : StretchedSource(Source, cols.Map, rows.Map);
    if (image.isNull())
        return;
    if (cols.Mirrored || rows.Mirrored)
        image = std::move(image).mirrored(cols.Mirrored, rows.Mirrored);
    const QPoint at(static_cast<int>(cols.First), static_cast<int>(rows.First));
    const QRect area(at, image.size());
    // A plain copy through a clip region keeps the pixels outside it by carrying them in the image: one draw
    // instead of one per rectangle of the region.
    const bool keepOutside = FClip && Rop == SRCCOPY;
    if (keepOutside)
        KeepOutsideRegion(image, at, s, *FClip);
    PaintOn(s, area, FSession.get(), [&](QPainter& p) {
        p.setCompositionMode(*mode);
        if (FClip && !keepOutside)
            p.setClipRegion(*FPainterClip, Qt::IntersectClip);
        p.drawImage(at, image);
    });
}

void TCanvas::SetClipRegion(const qm::TRegion* Region)
{
    if (Region) {
        FClip = *Region;
        FPainterClip = std::make_shared<const QRegion>(QtRegion(*Region));
    } else {
        FClip.reset();
        FPainterClip.reset();
    }
}

int32_t SelectClipRgn(TCanvas& Canvas, const qm::TRegion* Region)
{
    Canvas.SetClipRegion(Region);
    if (!Region)
        return SIMPLEREGION;
    if (Region->IsEmpty())
        return NULLREGION;
    return Region->Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int32_t StretchDIBits(TCanvas& Canvas, int32_t XDest, int32_t YDest, int32_t DestWidth, int32_t DestHeight,
                      int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, const void* Bits,
                      const TBitmapInfo& BitsInfo, uint32_t Usage, uint32_t Rop)
{
    // This header carries the two-entry table of 1-bit bitmaps only.
    if (BitsInfo.bmiHeader.biBitCount != 1 && BitsInfo.bmiHeader.biBitCount != 24)
        return 0;
    return StretchDIBits(Canvas, XDest, YDest, DestWidth, DestHeight, XSrc, YSrc, SrcWidth, SrcHeight, Bits,
                         BitsInfo.bmiHeader, BitsInfo.bmiColors, Usage, Rop);
}

int32_t StretchDIBits(TCanvas& Canvas, int32_t XDest, int32_t YDest, int32_t DestWidth, int32_t DestHeight,
                      int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, const void* Bits,
                      const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, uint32_t Usage, uint32_t Rop)
{
    const qm::TPixelSurface source = qm::SurfaceOf(Header, Colors, Bits);
    if (source.IsEmpty() || Usage != DIB_RGB_COLORS || !RopComposition(Rop))
        return 0;
    // Rows count from the first stored row; the surface counts from the top.
    const int64_t top =
        Header.biHeight > 0 ? static_cast<int64_t>(source.Height) - YSrc - SrcHeight : static_cast<int64_t>(YSrc);
    const std::optional<TRect> from = RectOfExtent(XSrc, top, SrcWidth, SrcHeight);
    const std::optional<TRect> to = RectOfExtent(XDest, YDest, DestWidth, DestHeight);
    if (from && to)
        Canvas.Transfer(source, *from, *to, Rop);
    return SrcHeight;
}

int32_t SetStretchBltMode(TCanvas& Canvas, int32_t Mode)
{
    const int32_t previous = Canvas.GetStretchBltMode();
    Canvas.SetStretchBltMode(Mode);
    return previous;
}
