// Regions as spans per row: every combination is a merge of two sorted span lists, row by row.
#include "platform/gfx/region.h"

#include <algorithm>
#include <cmath>

namespace {

using Span = qm::TRegion::Span;
using Spans = std::vector<Span>;

// Row returns a reference, so it needs a list that outlives the call for rows outside the region.
const Spans kNoSpans;

// The spans of the pixels where Keep(in A, in B) holds; both inputs sorted and disjoint.
template <typename Keep>
Spans MergeSpans(const Spans& a, const Spans& b, Keep keep)
{
    std::vector<int32_t> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) {
        edges.push_back(s.Left);
        edges.push_back(s.Right);
    }
    for (const Span& s : b) {
        edges.push_back(s.Left);
        edges.push_back(s.Right);
    }
    // Membership in A or B changes only at an edge, so one test per stretch between neighbouring
    // edges is enough. For A = [0, 5) and B = [3, 8) the edges are 0, 3, 5, 8, and exclusive or
    // keeps [0, 3) and [5, 8).
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Spans out;
    size_t ia = 0;
    size_t ib = 0;
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        const int32_t x = edges[k];
        // The edges ascend, so spans ending at or before x are finished with and the indices never
        // move back.
        while (ia < a.size() && a[ia].Right <= x)
            ++ia;
        while (ib < b.size() && b[ib].Right <= x)
            ++ib;
        const bool inA = ia < a.size() && a[ia].Left <= x;
        const bool inB = ib < b.size() && b[ib].Left <= x;
        if (!keep(inA, inB))
            continue;
        // Kept stretches that meet are joined, since spans in a row must not touch: a union of [0,
        // 5) and [3, 8) comes out as [0, 8), not three pieces.
        if (!out.empty() && out.back().Right == x)
            out.back().Right = edges[k + 1];
        else
            out.push_back({x, edges[k + 1]});
    }
    return out;
}

Spans CombineSpans(const Spans& a, const Spans& b, int32_t mode)
{
    switch (mode) {
    case RGN_AND:
        return MergeSpans(a, b, [](bool x, bool y) { return x && y; });
    case RGN_OR:
        return MergeSpans(a, b, [](bool x, bool y) { return x || y; });
    case RGN_XOR:
        return MergeSpans(a, b, [](bool x, bool y) { return x != y; });
    // RGN_DIFF lands here; Combine has already turned away unknown modes and handled RGN_COPY.
    default:
        return MergeSpans(a, b, [](bool x, bool y) { return x && !y; });
    }
}

bool IsKnownMode(int32_t mode)
{
    return mode >= RGN_AND && mode <= RGN_COPY;
}

} // namespace

namespace qm {

const std::vector<Span>& TRegion::Row(int32_t Y) const
{
    if (Y < FTop || Y >= Bottom())
        return kNoSpans;
    return FRows[static_cast<size_t>(Y - FTop)];
}

bool TRegion::Contains(int32_t X, int32_t Y) const
{
    const Spans& row = Row(Y);
    return std::any_of(row.begin(), row.end(), [X](const Span& s) { return s.Left <= X && X < s.Right; });
}

TRect TRegion::Bounds() const
{
    if (IsEmpty())
        return {};
    TRect r{INT32_MAX, FTop, INT32_MIN, Bottom()};
    for (const Spans& row : FRows) {
        // Rows between the first and last may be empty, and front() and back() need at least one
        // span.
        if (row.empty())
            continue;
        r.Left = std::min(r.Left, row.front().Left);
        r.Right = std::max(r.Right, row.back().Right);
    }
    return r;
}

std::vector<TRect> TRegion::Rects() const
{
    std::vector<TRect> out;
    size_t k = 0;
    while (k < FRows.size()) {
        size_t end = k + 1;
        // A run of equal empty rows is skipped as a whole, as it has no spans to emit.
        while (end < FRows.size() && FRows[end] == FRows[k])
            ++end;
        for (const Span& s : FRows[k])
            out.push_back({s.Left, FTop + static_cast<int32_t>(k), s.Right, FTop + static_cast<int32_t>(end)});
        k = end;
    }
    return out;
}

int64_t TRegion::PixelCount() const
{
    int64_t n = 0;
    for (const Spans& row : FRows)
        for (const Span& s : row)
            n += static_cast<int64_t>(s.Right) - s.Left;
    return n;
}

void TRegion::EnsureRows(int32_t Top, int32_t Bottom)
{
    if (FRows.empty()) {
        FTop = Top;
        FRows.resize(static_cast<size_t>(Bottom - Top));
        return;
    }
    // Rows added in front go together with the lower FTop, so existing rows keep their Y and
    // Bottom() stays right for the test that follows. Any gap between old and new rows is filled
    // with empty rows.
    if (Top < FTop) {
        FRows.insert(FRows.begin(), static_cast<size_t>(FTop - Top), Spans{});
        FTop = Top;
    }
    if (Bottom > this->Bottom())
        FRows.resize(static_cast<size_t>(Bottom - FTop));
}

void TRegion::Trim()
{
    size_t first = 0;
    while (first < FRows.size() && FRows[first].empty())
        ++first;
    size_t last = FRows.size();
    while (last > first && FRows[last - 1].empty())
        --last;
    // The tail goes first because last is an index counted from the old front.
    FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(last), FRows.end());
    FRows.erase(FRows.begin(), FRows.begin() + static_cast<std::ptrdiff_t>(first));
    // An empty region goes back to top 0, so that two empty regions compare equal whatever they
    // held before.
    FTop = FRows.empty() ? 0 : FTop + static_cast<int32_t>(first);
}

void TRegion::AddSpan(int32_t Y, int32_t Left, int32_t Right)
{
    // Leaving before EnsureRows keeps an empty span from creating an empty row, which would make
    // IsEmpty false.
    if (Left >= Right)
        return;
    EnsureRows(Y, Y + 1);
    Spans& row = FRows[static_cast<size_t>(Y - FTop)];
    // The common case of the builders: a span right of everything in the row.
    if (row.empty() || row.back().Right < Left) {
        row.push_back({Left, Right});
        return;
    }
    // Otherwise the spans it touches or overlaps (first .. last - 1) become one, in place.
    const auto first =
        std::lower_bound(row.begin(), row.end(), Left, [](const Span& s, int32_t x) { return s.Right < x; });
    // first is the first span ending at or after Left, last the first one starting beyond Right,
    // so touching spans are included. Adding [3, 5) to [0, 3) [5, 8) [10, 12) merges the first two
    // into [0, 8) and leaves the third.
    const auto last = std::upper_bound(first, row.end(), Right, [](int32_t x, const Span& s) { return x < s.Left; });
    if (first == last) {
        row.insert(first, {Left, Right});
        return;
    }
    first->Left = std::min(first->Left, Left);
    first->Right = std::max((last - 1)->Right, Right);
    row.erase(first + 1, last);
}

void TRegion::AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    if (Left >= Right || Top >= Bottom)
        return;
    // Making all rows at once spares AddSpan from growing the list row by row.
    EnsureRows(Top, Bottom);
    for (int32_t y = Top; y < Bottom; ++y)
        AddSpan(y, Left, Right);
}

bool TRegion::Combine(const TRegion& Other, int32_t Mode)
{
    if (!IsKnownMode(Mode))
        return false;
    if (Mode == RGN_COPY)
        return true;
    // An empty Other changes nothing in a union, exclusive or or difference; an intersection must
    // go on, as it empties this region.
    if (Other.IsEmpty() && Mode != RGN_AND)
        return true;
    // An empty region's FTop is no real position and is left out of the range. Combining an empty
    // region with rows 100 to 109 starts at 100, not 0.
    const int32_t top = IsEmpty() ? Other.FTop : Other.IsEmpty() ? FTop : std::min(FTop, Other.FTop);
    const int32_t bottom = std::max(IsEmpty() ? top : Bottom(), Other.IsEmpty() ? top : Other.Bottom());
    TRegion out;
    out.FTop = top;
    out.FRows.resize(static_cast<size_t>(bottom - top));
    for (int32_t y = top; y < bottom; ++y)
        out.FRows[static_cast<size_t>(y - top)] = CombineSpans(Row(y), Other.Row(y), Mode);
    // Intersection, exclusive or and difference can empty the outer rows, and IsEmpty looks only
    // at the number of rows.
    out.Trim();
    *this = std::move(out);
    return true;
}

} // namespace qm

qm::TRegion CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    qm::TRegion r;
    r.AddRect(std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom));
    return r;
}

qm::TRegion CreateRectRgnIndirect(const TRect& Rect)
{
    return CreateRectRgn(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

qm::TRegion CreateRoundRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width3,
                               int32_t Height3)
{
    const int32_t l = std::min(Left, Right);
    const int32_t r = std::max(Left, Right);
    const int32_t t = std::min(Top, Bottom);
    const int32_t b = std::max(Top, Bottom);
    // The corner radii, each at most half the rectangle's side so that opposite corners cannot
    // overlap. Widening to 64 bits first lets the abs take INT32_MIN.
    const double a = std::min<double>(std::abs(static_cast<int64_t>(Width3)), static_cast<double>(r) - l) / 2;
    const double e = std::min<double>(std::abs(static_cast<int64_t>(Height3)), static_cast<double>(b) - t) / 2;
    qm::TRegion region;
    for (int32_t y = t; y < b; ++y) {
        // Distance of the row's centre into the corner's band, measured from the ellipse's centre row.
        const double fromTop = t + e - (y + 0.5);
        const double fromBottom = (y + 0.5) - (b - e);
        const double dy = std::max(fromTop, fromBottom);
        double inset = 0;
        // Rows between the corner bands have dy at or below 0 and keep their full width. In a 10 x
        // 10 rectangle at 0 with a 4 x 4 ellipse, row 0 has dy 1.5 and inset about 0.68, so skip
        // is 1 and the span [1, 9); row 1 has inset about 0.06 and stays full.
        if (dy > 0 && e > 0) {
            const double q = dy / e;
            inset = q >= 1 ? a : a - a * std::sqrt(1 - q * q);
        }
        // Pixel x is inside when its centre x + 1/2 lies at or right of l + inset.
        const auto skip = static_cast<int32_t>(std::ceil(inset - 0.5));
        region.AddSpan(y, l + skip, r - skip);
    }
    return region;
}

qm::TRegion CreatePolygonRgn(const TPoint* Points, int32_t Count, int32_t FillMode)
{
    qm::TRegion region;
    if (Points == nullptr || Count < 3)
        return region;
    int32_t top = Points[0].Y;
    int32_t bottom = Points[0].Y;
    for (int32_t k = 1; k < Count; ++k) {
        top = std::min(top, Points[k].Y);
        bottom = std::max(bottom, Points[k].Y);
    }
    struct Crossing
    {
        double X;
        int Dir;
    };
    std::vector<Crossing> crossings;
    for (int32_t y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (int32_t k = 0; k < Count; ++k) {
            const TPoint& p = Points[k];
            // The modulo joins the last point back to the first, closing the polygon.
            const TPoint& q = Points[(k + 1) % Count];
            // A horizontal edge never crosses a row's centre line, and its zero height would be
            // the divisor below.
            if (p.Y == q.Y)
                continue;
            const bool down = p.Y < q.Y;
            const double y0 = down ? p.Y : q.Y;
            const double y1 = down ? q.Y : p.Y;
            // Points have whole Y values and yc ends in one half, so a centre line never runs
            // through a vertex and no crossing is counted twice.
            if (yc < y0 || yc >= y1)
                continue;
            const double x = p.X + (yc - p.Y) * (static_cast<double>(q.X) - p.X) / (static_cast<double>(q.Y) - p.Y);
            crossings.push_back({x, down ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& u, const Crossing& v) { return u.X < v.X; });
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            // With WINDING, edges going down add 1 and edges going up take 1 away; any other
            // FillMode just counts crossings. Two nested loops drawn in the same direction are
            // therefore filled throughout by WINDING, but keep a hole with ALTERNATE.
            winding += FillMode == WINDING ? crossings[k].Dir : 1;
            const bool inside = FillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
            // Pixels whose centres x + 1/2 lie in [from, to).
            const auto from = static_cast<int32_t>(std::ceil(crossings[k].X - 0.5));
            const auto to = static_cast<int32_t>(std::ceil(crossings[k + 1].X - 0.5));
            // For the triangle (0, 0), (4, 0), (0, 4), row 0 has crossings at 0 and 3.5 and yields
            // [0, 3); row 3 has 0 and 0.5, which rounds to an empty span that AddSpan ignores.
            region.AddSpan(y, from, to);
        }
    }
    qm::TRegion trimmed;
    trimmed.Combine(region, RGN_OR); // drops rows the polygon left empty
    return trimmed;
}

int32_t CombineRgn(qm::TRegion& Dest, const qm::TRegion& A, const qm::TRegion& B, int32_t Mode)
{
    if (!IsKnownMode(Mode))
        return RGN_ERROR;
    // Working on a copy lets Dest be the same object as A or B, since it is replaced only once the
    // result is complete.
    qm::TRegion result = A;
    result.Combine(B, Mode);
    Dest = std::move(result);
    if (Dest.IsEmpty())
        return NULLREGION;
    // Rects merges equal rows, so a plain rectangle of any height counts as one.
    return Dest.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
