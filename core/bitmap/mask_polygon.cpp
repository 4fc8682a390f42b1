// The mask's polygon fill: an edge table and a sorted active edge list with integer stepping.
#include "core/bitmap/mask.h"

#include "core/base/numeric.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// One non-horizontal edge, from its upper end (xu, yu) down to its lower end at row ymax. Coordinates are
// 64-bit so that the differences of any two 32-bit points are exact.
struct TEdge
{
    int64_t xu = 0;
    int64_t yu = 0;
    int64_t ymax = 0;
    int64_t dx = 0;
    int64_t dy = 0; // > 0
    int64_t q = 0;  // dx / dy truncated toward zero
    int64_t x = 0;  // column at the current row
    int64_t err = 0;
};

TEdge MakeEdge(const TPoint& a, const TPoint& b)
{
    const TPoint& upper = a.Y < b.Y ? a : b;
    const TPoint& lower = a.Y < b.Y ? b : a;
    TEdge e;
    e.xu = upper.X;
    e.yu = upper.Y;
    e.ymax = lower.Y;
    e.dx = int64_t{lower.X} - upper.X;
    e.dy = int64_t{lower.Y} - upper.Y;
    e.q = e.dx / e.dy;
    e.x = e.xu;
    return e;
}

// One row down: x moves by the whole part of the slope, and by one more whenever the doubled error leaves
// -dy..dy, which rounds the exact column to the nearest one (halves toward the upper end).
void Step(TEdge& e)
{
    if (e.dx == 0)
        return;
    e.x += e.q;
    e.err += 2 * (e.dx - e.q * e.dy);
    if (e.err > e.dy || e.err < -e.dy) {
        if (e.dx > 0) {
            e.x += 1;
            e.err -= 2 * e.dy;
        } else {
            e.x -= 1;
            e.err += 2 * e.dy;
        }
    }
}

// The state Step reaches after the rows yu+1 .. y, computed at once: after k steps the error corrections
// number c = floor(k|r| / dy) plus one when the doubled remainder passes dy (r the remainder of dx / dy).
// k < dy and |r| < dy, both below 2^32, so k|r| fits 64 unsigned bits.
void JumpTo(TEdge& e, int64_t y)
{
    const auto k = static_cast<uint64_t>(y - e.yu);
    const int64_t r = e.dx - e.q * e.dy;
    const auto rAbs = static_cast<uint64_t>(r < 0 ? -r : r);
    const auto dy = static_cast<uint64_t>(e.dy);
    const uint64_t product = k * rAbs;
    const uint64_t whole = product / dy;
    const uint64_t rest = product % dy;
    const bool extra = 2 * rest > dy;
    const auto corrections = static_cast<int64_t>(whole + (extra ? 1 : 0));
    const int64_t errSize = 2 * static_cast<int64_t>(rest) - (extra ? 2 * e.dy : 0);
    const int64_t moved = static_cast<int64_t>(k) * e.q;
    if (e.dx >= 0) {
        e.x = e.xu + moved + corrections;
        e.err = errSize;
    } else {
        e.x = e.xu + moved - corrections;
        e.err = -errSize;
    }
}

// Active list order: by column, equal columns by slope dx / dy ascending (dx * dy' against dx' * dy).
bool Before(const TEdge& a, const TEdge& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    return static_cast<__int128>(a.dx) * b.dy < static_cast<__int128>(b.dx) * a.dy;
}

// The list is nearly sorted from row to row: an insertion sort keeps it in order in one pass, stably.
void SortActive(std::vector<TEdge>& active)
{
    for (size_t i = 1; i < active.size(); ++i) {
        const TEdge e = active[i];
        size_t j = i;
        for (; j > 0 && Before(e, active[j - 1]); --j)
            active[j] = active[j - 1];
        active[j] = e;
    }
}

} // namespace

void TCVMask::DrawPolygon(int32_t Value, const TPoint* Points, int32_t Count)
{
    int32_t start = 0;
    for (int32_t i = 0; i <= Count; ++i) {
        if (i < Count && Points[i].X != PolygonSeparatorX)
            continue;
        if (i > start)
            DrawSinglePolygon(Value, Points + start, i - start);
        start = i + 1;
    }
    SyncFull();
}

void TCVMask::DrawSinglePolygon(int32_t Value, const TPoint* Points, int32_t Count)
{
    if (Points == nullptr || Count <= 0)
        return;
    const int32_t savedBox[4] = {X1, Y1, X2, Y2};
    if (Value != 0 && GetBits() != nullptr) {
        // The right and bottom edges of a polygon are exclusive.
        for (int32_t i = 0; i < Count; ++i) {
            const TPoint& p = Points[i];
            X1 = std::min(X1, p.X);
            Y1 = std::min(Y1, p.Y);
            if (p.X > X2)
                X2 = p.X - 1;
            if (p.Y > Y2)
                Y2 = p.Y - 1;
        }
        X1 = std::clamp(X1, 0, GetWidth() - 1);
        X2 = std::clamp(X2, 0, GetWidth() - 1);
        Y1 = std::clamp(Y1, 0, GetHeight() - 1);
        Y2 = std::clamp(Y2, 0, GetHeight() - 1);
    }

    int64_t minY = Points[0].Y;
    int64_t maxY = Points[0].Y;
    std::vector<TEdge> edges;
    edges.reserve(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) {
        const TPoint& a = Points[i];
        const TPoint& b = Points[(i + 1) % Count];
        minY = std::min<int64_t>(minY, a.Y);
        maxY = std::max<int64_t>(maxY, a.Y);
        if (a.Y != b.Y)
            edges.push_back(MakeEdge(a, b));
    }
    // The edge table: edges by the row they enter, in vertex order within a row.
    std::stable_sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.yu < b.yu; });

    // Only rows inside the mask can change a pixel; the active list at the first of them is computed directly,
    // so that a polygon reaching far above the mask costs no more than one inside it.
    const int64_t firstRow = std::max<int64_t>(minY, 0);
    const int64_t lastRow = std::min<int64_t>(maxY, int64_t{GetHeight()} - 1);
    int64_t pixels = 0;
    std::vector<TEdge> active;
    size_t next = 0;
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        if (y == firstRow) {
            for (; next < edges.size() && edges[next].yu <= y; ++next)
                if (edges[next].ymax > y) {
                    active.push_back(edges[next]);
                    JumpTo(active.back(), y);
                }
        } else {
            std::erase_if(active, [y](const TEdge& e) { return e.ymax == y; });
            for (TEdge& e : active)
                Step(e);
            for (; next < edges.size() && edges[next].yu == y; ++next)
                active.push_back(edges[next]);
        }
        // Stepping can carry crossing edges past each other (a lasso that crosses itself): keep the list sorted.
        SortActive(active);
        for (size_t i = 0; i + 1 < active.size(); i += 2) {
            const TEdge& a = active[i];
            const TEdge& b = active[i + 1];
            if (b.x - 1 >= a.x)
                pixels += DrawHorizontalLine(Value, qm::ClampToInt32(a.x), static_cast<int32_t>(y),
                                             qm::ClampToInt32(b.x - 1));
        }
    }
    if (pixels == 0) {
        // Nothing was drawn: the box is what it was before this polygon.
        X1 = savedBox[0];
        Y1 = savedBox[1];
        X2 = savedBox[2];
        Y2 = savedBox[3];
    }
}
