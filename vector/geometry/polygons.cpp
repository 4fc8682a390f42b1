// Simplification by growing tolerance, and the straightening of pixel staircases in 1/32-pixel units.
#include "vector/geometry/polygons.h"

#include "core/base/geometry.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qm {

namespace {

double SquaredDistance(const TPoint& A, const TPoint& B)
{
    const double dx = static_cast<double>(A.X) - B.X;
    const double dy = static_cast<double>(A.Y) - B.Y;
    return dx * dx + dy * dy;
}

// The squared distance from P to the segment A-B, the projection clamped to its ends.
double SquaredDistanceToSegment(const TPoint& P, const TPoint& A, const TPoint& B)
{
    const double vx = static_cast<double>(B.X) - A.X, vy = static_cast<double>(B.Y) - A.Y;
    const double len2 = vx * vx + vy * vy;
    if (len2 == 0.0)
        return SquaredDistance(P, A);
    const double t =
        std::clamp(((static_cast<double>(P.X) - A.X) * vx + (static_cast<double>(P.Y) - A.Y) * vy) / len2, 0.0, 1.0);
    const double dx = A.X + t * vx - P.X, dy = A.Y + t * vy - P.Y;
    return dx * dx + dy * dy;
}

std::vector<TPoint> RadialFilter(std::span<const TPoint> Points, double T2)
{
    std::vector<TPoint> kept{Points.front()};
    for (size_t i = 1; i + 1 < Points.size(); ++i)
        if (SquaredDistance(Points[i], kept.back()) >= T2)
            kept.push_back(Points[i]);
    if (Points.size() > 1)
        kept.push_back(Points.back());
    return kept;
}

std::vector<TPoint> DouglasPeucker(const std::vector<TPoint>& Points, double T2)
{
    std::vector<uint8_t> marked(Points.size(), 0);
    marked.front() = marked.back() = 1;
    // Spans still to split; a stack instead of recursion, as outlines can be long.
    std::vector<std::pair<size_t, size_t>> spans{{0, Points.size() - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        double farthest = -1.0;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            const double d = SquaredDistanceToSegment(Points[i], Points[a], Points[b]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        if (at != a && farthest > T2) {
            marked[at] = 1;
            spans.push_back({at, b});
            spans.push_back({a, at});
        }
    }
    std::vector<TPoint> result;
    for (size_t i = 0; i < Points.size(); ++i)
        if (marked[i] != 0)
            result.push_back(Points[i]);
    return result;
}

// ---- Staircases --------------------------------------------------------------------------------------------------

// Coordinates in 1/32 pixel; half a pixel is 16 units.
constexpr int32_t kUnit = 32;
constexpr int32_t kHalf = 16;
// Candidate starts and ends lie up to this many units beside a step's midpoint.
constexpr int32_t kReach = 15;
// The most unit steps an outline is straightened with: about a hundred megabytes of steps at worst.
constexpr int64_t kMaxUnitSteps = int64_t{1} << 22;

struct TVec
{
    int64_t X = 0;
    int64_t Y = 0;
};

TVec operator-(const TVec& A, const TVec& B)
{
    return {A.X - B.X, A.Y - B.Y};
}

int64_t Cross(const TVec& A, const TVec& B)
{
    return A.X * B.Y - A.Y * B.X;
}

// One unit step of the outline: +1 / -1 along x, +2 / -2 along y, with its segment's midpoint.
struct TStep
{
    int32_t Dir = 0;
    TVec Mid;
};

bool Horizontal(int32_t Dir)
{
    return Dir == 1 || Dir == -1;
}

// The step's segment is the pixel edge it walks, moved half a pixel right and down onto the lattice of pixel
// centres: its midpoint lies at the larger coordinate along the step. (Placing every step by its first vertex
// instead would put a staircase's horizontal and vertical steps on two lines two pixels apart, and no straight
// piece could pass through both.)
TStep MakeStep(int32_t Dir, int64_t X, int64_t Y)
{
    if (Horizontal(Dir))
        return {Dir, {kUnit * (Dir > 0 ? X + 1 : X), kUnit * Y + kHalf}};
    return {Dir, {kUnit * X + kHalf, kUnit * (Dir > 0 ? Y + 1 : Y)}};
}

// The outline as unit steps: an axis-parallel edge of n pixels gives n steps, a repeated vertex none, and any
// other edge one step coded by its x.
std::vector<TStep> UnitSteps(std::span<const TPoint> Outline)
{
    std::vector<TStep> steps;
    for (size_t i = 0; i < Outline.size(); ++i) {
        const TPoint a = Outline[i];
        const TPoint b = Outline[(i + 1) % Outline.size()];
        const int64_t dx = static_cast<int64_t>(b.X) - a.X, dy = static_cast<int64_t>(b.Y) - a.Y;
        if (dx != 0 && dy != 0) {
            steps.push_back(MakeStep(dx > 0 ? 1 : -1, a.X, a.Y));
        } else if (dx != 0) {
            const int64_t sx = dx > 0 ? 1 : -1;
            for (int64_t k = 0; k != dx; k += sx)
                steps.push_back(MakeStep(static_cast<int32_t>(sx), a.X + k, a.Y));
        } else {
            const int64_t sy = dy > 0 ? 1 : -1;
            for (int64_t k = 0; k != dy; k += sy)
                steps.push_back(MakeStep(static_cast<int32_t>(2 * sy), a.X, a.Y + k));
        }
    }
    return steps;
}

// The steps UnitSteps makes of the outline, counted without making them.
int64_t UnitStepCount(std::span<const TPoint> Outline)
{
    int64_t count = 0;
    for (size_t i = 0; i < Outline.size(); ++i) {
        const TPoint a = Outline[i];
        const TPoint b = Outline[(i + 1) % Outline.size()];
        const int64_t dx = std::abs(static_cast<int64_t>(b.X) - a.X), dy = std::abs(static_cast<int64_t>(b.Y) - a.Y);
        count += dx != 0 && dy != 0 ? 1 : dx + dy;
    }
    return count;
}

// The vectors from the piece's start to the bounds of the directions it may still take: cross(V1, V2) > 0.
struct TCone
{
    TVec V1, V2;
    bool StrictlyInside(const TVec& P) const { return Cross(V1, P) > 0 && Cross(P, V2) > 0; }
};

// A window seen from O: the vectors to its ends, ordered, and the points one unit inside each end.
struct TWindow
{
    TVec W1, W2, P1, P2;
};

TVec Toward(const TVec& From, const TVec& To)
{
    return {From.X + (To.X > From.X) - (To.X < From.X), From.Y + (To.Y > From.Y) - (To.Y < From.Y)};
}

// A window 32 units long centred on Mid, along x when AlongX, seen from O.
TWindow MakeWindow(const TVec& O, const TVec& Mid, bool AlongX)
{
    TVec a = AlongX ? TVec{Mid.X - kHalf, Mid.Y} : TVec{Mid.X, Mid.Y - kHalf};
    TVec b = AlongX ? TVec{Mid.X + kHalf, Mid.Y} : TVec{Mid.X, Mid.Y + kHalf};
    if (Cross(a - O, b - O) <= 0)
        std::swap(a, b);
    return {a - O, b - O, Toward(a, b) - O, Toward(b, a) - O};
}

// The steps a piece takes from its start, with the cone after each step once the main direction is known.
struct TPiece
{
    TVec O;
    size_t First = 0;
    // Cones[j] bounds the piece after its step First + j; unset before KnownAt.
    std::vector<TCone> Cones;
    // The step index j (from First) at which the main direction became known; -1 when it never did.
    int64_t KnownAt = -1;
    bool MainHorizontal = true;

    size_t Length() const { return Cones.size(); }
};

TPiece Recognise(const std::vector<TStep>& Steps, const TVec& O, size_t First)
{
    TPiece piece{O, First, {}, -1, true};
    std::array<int32_t, 3> recorded{};
    size_t known = 0; // directions recorded
    int32_t main = 0, secondary = 0;
    TCone cone;
    for (size_t s = First; s < Steps.size(); ++s) {
        const TStep& step = Steps[s];
        const int32_t d = step.Dir;
        if (known < 3) {
            if (std::any_of(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(known),
                            [d](int32_t r) { return r == -d; }))
                break;
            if (known < 2 || (recorded[0] == recorded[1] && d == recorded[0])) {
                if (known < 2)
                    recorded[known++] = d;
                piece.Cones.push_back(cone);
                continue;
            }
            const bool firstTwoEqual = recorded[0] == recorded[1];
            recorded[known++] = d;
            // The direction recorded twice is the main one.
            main = recorded[0] == recorded[1] || recorded[0] == recorded[2] ? recorded[0] : recorded[1];
            secondary = recorded[0] == main ? (recorded[1] == main ? recorded[2] : recorded[1]) : recorded[0];
            piece.MainHorizontal = Horizontal(main);
            // After two equal steps the first secondary step's window lies along the main direction.
            const TWindow w = MakeWindow(O, step.Mid, firstTwoEqual ? piece.MainHorizontal : !piece.MainHorizontal);
            cone = {w.W1, w.W2};
            if (Cross(cone.V1, cone.V2) <= 0)
                break;
            piece.KnownAt = static_cast<int64_t>(piece.Cones.size());
            piece.Cones.push_back(cone);
        } else {
            if (d != main && d != secondary)
                break;
            if (d == secondary && Steps[s - 1].Dir == secondary)
                break;
            const TWindow w = MakeWindow(O, step.Mid, !piece.MainHorizontal);
            TCone narrowed = cone;
            const bool v2Replaced = Cross(cone.V2, w.W2) < 0;
            const bool v1Replaced = Cross(cone.V1, w.W1) > 0;
            if (v2Replaced)
                narrowed.V2 = w.W2;
            if (v1Replaced)
                narrowed.V1 = w.W1;
            // An edge the window replaced runs through the window's end: the piece must still pass at least a
            // unit inside that end. (Asking this of the window's other end would refuse almost every window
            // that narrows one side only, and with it any staircase steeper or flatter than 1:1.)
            if (Cross(narrowed.V1, narrowed.V2) <= 0 || (v1Replaced && !narrowed.StrictlyInside(w.P1)) ||
                (v2Replaced && !narrowed.StrictlyInside(w.P2)))
                break;
            cone = narrowed;
            piece.Cones.push_back(cone);
        }
    }
    return piece;
}

// The points at which the piece may end, in order of preference, shortening it by a step at a time until its last
// step offers one; a piece that ends before its main direction is known ends at its last step's midpoint.
std::vector<TVec> AdmissibleEnds(const std::vector<TStep>& Steps, TPiece& Piece)
{
    for (;;) {
        const size_t last = Piece.Length() - 1;
        const TVec mid = Steps[Piece.First + last].Mid;
        if (Piece.KnownAt < 0 || static_cast<int64_t>(last) < Piece.KnownAt)
            return {mid};
        const TCone& cone = Piece.Cones[last];
        std::vector<TVec> ends;
        if (cone.StrictlyInside(mid - Piece.O))
            ends.push_back(mid);
        for (int32_t i = 1; i <= kReach; ++i) {
            const TVec one = Piece.MainHorizontal ? TVec{mid.X, mid.Y + i} : TVec{mid.X + i, mid.Y};
            const TVec other = Piece.MainHorizontal ? TVec{mid.X, mid.Y - i} : TVec{mid.X - i, mid.Y};
            if (cone.StrictlyInside(one - Piece.O))
                ends.push_back(one);
            else if (cone.StrictlyInside(other - Piece.O))
                ends.push_back(other);
        }
        if (!ends.empty())
            return ends;
        Piece.Cones.pop_back();
    }
}

// The first piece may start at its first step's midpoint or up to 15 units before it (left of a horizontal
// step, below a vertical one).
std::vector<TVec> FirstStarts(const TStep& Step)
{
    std::vector<TVec> starts{Step.Mid};
    for (int32_t i = 1; i <= kReach; ++i)
        starts.push_back(Horizontal(Step.Dir) ? TVec{Step.Mid.X - i, Step.Mid.Y} : TVec{Step.Mid.X, Step.Mid.Y + i});
    return starts;
}

int32_t ToPixels(int64_t V)
{
    return static_cast<int32_t>(V / kUnit); // truncating toward zero
}

} // namespace

bool OutlineSpanFits(std::span<const TPoint> Outline)
{
    constexpr int64_t kMaxSpan = int64_t{1} << 24;
    if (Outline.empty())
        return true;
    TRect box{Outline.front().X, Outline.front().Y, Outline.front().X, Outline.front().Y};
    for (const TPoint& p : Outline)
        CVSetplim(box, p.X, p.Y);
    return int64_t{box.Right} - box.Left <= kMaxSpan && int64_t{box.Bottom} - box.Top <= kMaxSpan;
}

std::vector<TPoint> SimplifyRound(std::span<const TPoint> Points, double T)
{
    if (Points.size() < 3)
        return {Points.begin(), Points.end()};
    return DouglasPeucker(RadialFilter(Points, T * T), T * T);
}

std::vector<TPoint> SimplifyOutline(std::vector<TPoint> Points, int32_t MaxPoints)
{
    if (!OutlineSpanFits(Points))
        return Points;
    const size_t target = static_cast<size_t>(std::max(MaxPoints, 2));
    double t = 0.1;
    do {
        Points = SimplifyRound(Points, t);
        t += 0.1;
    } while (Points.size() > target);
    return Points;
}

std::optional<std::vector<TPoint>> StraightenStaircase(std::span<const TPoint> Outline)
{
    if (!OutlineSpanFits(Outline) || UnitStepCount(Outline) > kMaxUnitSteps)
        return std::nullopt;
    const std::vector<TStep> steps = UnitSteps(Outline);
    if (steps.size() < 2)
        return std::nullopt;
    std::vector<TVec> vertices;
    std::vector<TVec> starts = FirstStarts(steps.front());
    size_t first = 0;
    for (;;) {
        TPiece best;
        std::vector<TVec> bestEnds;
        for (const TVec& o : starts) {
            TPiece piece = Recognise(steps, o, first);
            if (piece.Length() <= best.Length())
                continue;
            std::vector<TVec> ends = AdmissibleEnds(steps, piece);
            if (piece.Length() > best.Length()) {
                best = std::move(piece);
                bestEnds = std::move(ends);
            }
        }
        vertices.push_back(best.O);
        if (vertices.size() >= Outline.size())
            return std::nullopt;
        const size_t last = best.First + best.Length() - 1;
        if (last == steps.size() - 1) {
            vertices.push_back(bestEnds.front());
            break;
        }
        // A piece of one step goes nowhere: the outline turned straight back.
        if (best.Length() < 2)
            return std::nullopt;
        first = last;
        starts = std::move(bestEnds);
    }
    if (vertices.size() >= Outline.size() || vertices.size() <= 2)
        return std::nullopt;
    std::vector<TPoint> result;
    result.reserve(vertices.size());
    for (const TVec& v : vertices)
        result.push_back({ToPixels(v.X), ToPixels(v.Y)});
    return result;
}

} // namespace qm
