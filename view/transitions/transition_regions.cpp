// Region builders of the clipping transitions: bars, shreds, speckles, triangles and sectors.
#include "view/transitions/transition_regions.h"

#include "core/base/numeric.h"
#include "core/base/random.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// One axis of a bar, shred or speckle family, so the row builders serve the columns as well: a piece spans
// [From, To) along the reach axis and [Off, OffEnd) across; Vertical swaps the two when adding.
struct TAxisAdder
{
    qm::TRegion& Region;
    bool Vertical;

    // A piece whose jittered edge overshoots its other edge (a shred out from the centre line early in the
    // effect) is a rectangle given backwards: like any rectangle region it is taken with its edges swapped,
    // not dropped.
    void Add(int32_t from, int32_t off, int32_t to, int32_t offEnd) const
    {
        if (from > to)
            std::swap(from, to);
        if (Vertical)
            Region.AddRect(off, from, offEnd, to);
        else
            Region.AddRect(from, off, to, offEnd);
    }
};

// Bars along one axis: Length is the reach axis's size (W for rows), Across the other (H for rows).
void AddBars(const TAxisAdder& add, int32_t reach, int32_t length, int32_t across, int32_t tail, int32_t kind)
{
    if (kind == 0)
        return;
    const bool second = reach > length;
    if (!second && reach + tail > length)
        reach = length;
    for (int32_t y = second ? 5 : 0; y < across + 5; y += 10) {
        if (!second) {
            if (kind == 1 || kind == 5)
                add.Add(length - reach, y, length, y + 5);
            else if (kind == 2 || kind == 4)
                add.Add(0, y, reach, y + 5);
            else if (kind == 3) {
                add.Add(0, y + 5, reach, y + 10);
                add.Add(length - reach, y, length, y + 5);
            }
            continue;
        }
        add.Add(0, y - 5, length, y);
        if (kind == 1 || kind == 4)
            add.Add(2 * length - reach, y, length, y + 5);
        else if (kind == 2 || kind == 5)
            add.Add(0, y, reach - length, y + 5);
    }
}

// r − r of the shreds: two fresh draws, in this order.
int32_t Jitter(int32_t j)
{
    const int32_t first = qm::Random(j);
    const int32_t second = qm::Random(j);
    return first - second;
}

void AddShreds(const TAxisAdder& add, int32_t reach, int32_t length, int32_t across, int32_t kind)
{
    if (kind == 0)
        return;
    const int32_t j = reach < length ? length / 7 : 0;
    for (int32_t off = 0; off < across; off += 5) {
        const int32_t end = off + 5 + across % 5;
        switch (kind) {
        case 1:
            add.Add(length - reach + Jitter(j), off, length, end);
            break;
        case 2:
            add.Add(0, off, reach + Jitter(j), end);
            break;
        case 3: {
            add.Add((length - reach + Jitter(j)) / 2, off, length / 2, end);
            add.Add(length / 2, off, (length + reach + Jitter(j)) / 2, end);
            break;
        }
        default: {
            const int32_t h = reach + Jitter(j);
            add.Add(length - h / 2, off, length, end);
            const int32_t e = reach + Jitter(j);
            add.Add(0, off, e / 2, end);
            break;
        }
        }
    }
}

void AddSpeckles(const TAxisAdder& add, int32_t reach, int32_t length, int32_t across, int32_t kind)
{
    if (kind == 0)
        return;
    const int32_t zone = reach < length ? length / 10 : 0;
    const int32_t f = std::max(zone / 20, 2);
    const int32_t n = zone / f;
    const int32_t outer = (3 * zone / f) / 4;
    for (int32_t row = 0; row < across; row += f / 2) {
        if (kind == 1)
            add.Add(length - reach, row, length, row + f);
        else
            add.Add(0, row, reach, row + f);
        for (int32_t i = n; i >= 1; --i) {
            if (qm::Random(i) > (i <= outer ? 1 : 0))
                continue;
            if (kind == 1)
                add.Add(length - reach - f * i, row, length - reach - f * i + f, row + f);
            else
                add.Add(reach + f * i - f, row, reach + f * i, row + f);
        }
    }
}

} // namespace

namespace qm {

TRegion BarsRegion(int32_t AX, int32_t AY, int32_t W, int32_t H, int32_t Tail, int32_t HorizontalKind,
                   int32_t VerticalKind)
{
    TRegion region;
    AddBars({region, false}, AX, W, H, Tail, HorizontalKind);
    AddBars({region, true}, AY, H, W, Tail, VerticalKind);
    return region;
}

TRegion ShredsRegion(int32_t AX, int32_t AY, int32_t W, int32_t H, int32_t HorizontalKind, int32_t VerticalKind)
{
    TRegion region;
    AddShreds({region, false}, AX, W, H, HorizontalKind);
    AddShreds({region, true}, AY, H, W, VerticalKind);
    return region;
}

TRegion SpecklesRegion(int32_t AX, int32_t AY, int32_t W, int32_t H, int32_t HorizontalKind, int32_t VerticalKind)
{
    TRegion region;
    AddSpeckles({region, false}, AX, W, H, HorizontalKind);
    AddSpeckles({region, true}, AY, H, W, VerticalKind);
    return region;
}

TRegion TriangleRegion(TPoint A, TPoint B, TPoint C)
{
    const TPoint points[] = {A, B, C};
    return CreatePolygonRgn(points, 3, WINDING);
}

TRegion SectorRegion(int32_t CX, int32_t CY, int32_t R, int32_t N, double Start, double End)
{
    if (N < 1)
        return {};
    std::vector<TPoint> points{{CX, CY}};
    for (int32_t k = 0; k < N; ++k) {
        const double a = Start + k * (End - Start) / N;
        points.push_back({CX + RoundToInt32(R * std::cos(a)), CY + RoundToInt32(R * std::sin(a))});
    }
    return CreatePolygonRgn(points.data(), static_cast<int32_t>(points.size()), WINDING);
}

} // namespace qm
