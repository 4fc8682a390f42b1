// Polygon copies between class-library bitmaps: the sub-polygons, their pixels by the alternate rule, and the copies.
#include "processing/geometry/polygon_copies.h"

#include "core/bitmap/mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// The selection's polygons use the mask's separator between sub-polygons.
bool IsMarker(const TPoint& p)
{
    return p.X == TCVMask::PolygonSeparatorX;
}

// The sub-polygons of a point list, in order.
std::vector<std::span<const TPoint>> SubPolygons(const TPoint* points, int32_t count)
{
    std::vector<std::span<const TPoint>> parts;
    int32_t start = 0;
    for (int32_t i = 0; i <= count; ++i) {
        if (i == count || IsMarker(points[i])) {
            if (i > start)
                parts.emplace_back(points + start, static_cast<size_t>(i - start));
            start = i + 1;
        }
    }
    return parts;
}

struct TBox
{
    int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Valid = false;
};

// Markers stay out of the box: one counted as a point would stretch it to x = 0xFFFFF.
TBox BoxOf(const TPoint* points, int32_t count)
{
    TBox box;
    for (int32_t i = 0; i < count; ++i) {
        if (IsMarker(points[i]))
            continue;
        if (!box.Valid) {
            box = {points[i].X, points[i].Y, points[i].X, points[i].Y, true};
            continue;
        }
        box.x1 = std::min<int64_t>(box.x1, points[i].X);
        box.y1 = std::min<int64_t>(box.y1, points[i].Y);
        box.x2 = std::max<int64_t>(box.x2, points[i].X);
        box.y2 = std::max<int64_t>(box.y2, points[i].Y);
    }
    return box;
}

// Calls Visit(x, y) for every pixel of the half-open rectangle Clip whose centre the polygon encloses by the
// alternate rule, the polygon moved by (dx, dy).
template <typename Visit>
void ForEachInside(std::span<const TPoint> polygon, int64_t dx, int64_t dy, int64_t left, int64_t top, int64_t right,
                   int64_t bottom, Visit visit)
{
    if (polygon.size() < 3)
        return;
    std::vector<double> crossings;
    for (int64_t y = top; y < bottom; ++y) {
        const double cy = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const TPoint& a = polygon[i];
            const TPoint& b = polygon[(i + 1) % polygon.size()];
            const double ay = static_cast<double>(a.Y + dy), by = static_cast<double>(b.Y + dy);
            // Half-open in y, so a vertex between two edges is crossed once.
            if ((ay <= cy && cy < by) || (by <= cy && cy < ay)) {
                const double ax = static_cast<double>(a.X + dx), bx = static_cast<double>(b.X + dx);
                crossings.push_back(ax + (cy - ay) * (bx - ax) / (by - ay));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixels whose centre x + 0.5 lies in [from, to).
            const int64_t first = std::max<int64_t>(left, static_cast<int64_t>(std::ceil(crossings[i] - 0.5)));
            const int64_t last = std::min<int64_t>(right, static_cast<int64_t>(std::ceil(crossings[i + 1] - 0.5)));
            for (int64_t x = first; x < last; ++x)
                visit(x, y);
        }
    }
}

// Colour-table access for the pixel copies.
struct TColourTable
{
    explicit TColourTable(const TBitmap& bitmap) : Count(bitmap.GetColorTable(0, 256, Colors.data())) {}
    std::array<TRGBQuad, 256> Colors{};
    uint32_t Count;
};

// Copies pixels from Source into Dest: destination pixel (x, y) takes source pixel (x + sx, y + sy).
class TPixelCopier
{
public:
    TPixelCopier(TBitmap& source, TBitmap& dest, int64_t sx, int64_t sy)
        : FSource(source), FDest(dest), FSourceTable(source), FDestTable(dest), FSx(sx), FSy(sy)
    {
    }

    void operator()(int64_t x, int64_t y)
    {
        const int64_t fromX = x + FSx, fromY = y + FSy;
        if (fromX < 0 || fromY < 0 || fromX >= FSource.GetWidth() || fromY >= FSource.GetHeight())
            return;
        if (x < 0 || y < 0 || x >= FDest.GetWidth() || y >= FDest.GetHeight())
            return;
        const TRGBQuad colour =
            qm::DecodeTBitmapPixel(FSource.ScanLine(static_cast<int32_t>(fromY)), static_cast<int32_t>(fromX),
                                   FSource.GetPixelFormat(), FSourceTable.Colors.data());
        qm::EncodeTBitmapPixel(FDest.ScanLine(static_cast<int32_t>(y)), static_cast<int32_t>(x), FDest.GetPixelFormat(),
                               FDestTable.Colors.data(), FDestTable.Count, colour);
    }

private:
    TBitmap& FSource;
    TBitmap& FDest;
    TColourTable FSourceTable;
    TColourTable FDestTable;
    int64_t FSx, FSy;
};

// Grows one dimension of a bitmap to at least Size (never shrinks it), keeping its pixels.
void GrowTo(TBitmap& bitmap, int64_t width, int64_t height)
{
    const int64_t w = std::max<int64_t>(bitmap.GetWidth(), width);
    const int64_t h = std::max<int64_t>(bitmap.GetHeight(), height);
    if (w != bitmap.GetWidth() || h != bitmap.GetHeight())
        bitmap.SetSize(static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX)),
                       static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX)));
}

// Copies through every sub-polygon (moved by dx, dy) the pixels of Dest's rectangle from Source, shifted by
// (sx, sy), then marks Dest changed.
void CopyThroughPolygon(TBitmap& source, TBitmap& dest, const TPoint* points, int32_t count, int64_t dx, int64_t dy,
                        int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t sx, int64_t sy)
{
    TPixelCopier copy(source, dest, sx, sy);
    for (const std::span<const TPoint> polygon : SubPolygons(points, count))
        ForEachInside(polygon, dx, dy, std::max<int64_t>(left, 0), std::max<int64_t>(top, 0),
                      std::min<int64_t>(right, dest.GetWidth()), std::min<int64_t>(bottom, dest.GetHeight()), copy);
    dest.SetModified(true);
}

} // namespace

void _CopyPolygonToPoint(TBitmap& Source, const TPoint* Points, int32_t Count, TBitmap& Dest, TPoint Target)
{
    if (Points == nullptr || Count < 3)
        return;
    const TBox box = BoxOf(Points, Count);
    if (!box.Valid)
        return;
    const int64_t dx = Target.X - box.x1, dy = Target.Y - box.y1;
    const int64_t right = Target.X + (box.x2 - box.x1), bottom = Target.Y + (box.y2 - box.y1);
    GrowTo(Dest, right, bottom);
    CopyThroughPolygon(Source, Dest, Points, Count, dx, dy, Target.X, Target.Y, right, bottom, -dx, -dy);
}

void _CopyPointToPolygon(TBitmap& Source, const TPoint* Points, int32_t Count, TBitmap& Dest, TPoint Origin)
{
    if (Points == nullptr || Count < 3)
        return;
    const TBox box = BoxOf(Points, Count);
    if (!box.Valid)
        return;
    GrowTo(Dest, box.x2, box.y2);
    CopyThroughPolygon(Source, Dest, Points, Count, 0, 0, box.x1, box.y1, box.x2, box.y2, Origin.X - box.x1,
                       Origin.Y - box.y1);
}

void _CopyPolygonBitmap(TBitmap& Dest, TBitmap& Source, int32_t X, int32_t Y, const TPoint* Points, int32_t Count)
{
    if (Points == nullptr || Count < 1)
        return;
    CopyThroughPolygon(Source, Dest, Points, Count, 0, 0, X, Y, static_cast<int64_t>(X) + Source.GetWidth(),
                       static_cast<int64_t>(Y) + Source.GetHeight(), -static_cast<int64_t>(X),
                       -static_cast<int64_t>(Y));
}
