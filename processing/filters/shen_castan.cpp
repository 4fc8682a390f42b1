// The Shen-Castan edge detector: the grey picture padded by wrapping, smoothed by the infinite symmetric
// exponential filter, the zero crossings of the band-limited Laplacian weighted by an adaptive gradient, and
// hysteresis tracing with optional thinning.
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "core/bitmap/bitmap_hand_over.h"
#include "processing/filters/edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <new>

namespace {

// The padding on every side, taken from the opposite edge; the interior of the maps starts Margin in.
constexpr int32_t kPad = 27;
constexpr int32_t kMargin = 25;
constexpr int32_t kStages = 6;

// A float map of the padded size, row-major.
struct TMap
{
    int32_t Height = 0;
    int32_t Width = 0;
    std::vector<float> Values;

    float& At(int32_t r, int32_t c) { return Values[static_cast<size_t>(r) * Width + c]; }
    size_t Index(int32_t r, int32_t c) const { return static_cast<size_t>(r) * Width + c; }
};

void ReportStage(TProgressRec& Progress, int32_t Stage)
{
    if (Progress.OnProgress)
        Progress.OnProgress(Progress.Sender, static_cast<int32_t>(100.0 / kStages * Stage));
}

int32_t WrapIndex(int32_t i, int32_t n)
{
    const int32_t m = i % n;
    return m < 0 ? m + n : m;
}

// The grey picture padded by wrapping around, as floats.
TMap PaddedGrey(TCVBitmap& Source)
{
    const int32_t w = Source.GetWidth();
    const int32_t h = Source.GetHeight();
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const TRGB* const row = reinterpret_cast<const TRGB*>(Source.GetRow(y));
        for (int32_t x = 0; x < w; ++x)
            grey[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(qm::LibraryGrey(row[x]));
        Source.FreeRow(y);
    }
    TMap x{h + 2 * kPad, w + 2 * kPad, {}};
    x.Values.resize(static_cast<size_t>(x.Height) * x.Width);
    for (int32_t r = 0; r < x.Height; ++r) {
        const size_t source = static_cast<size_t>(WrapIndex(r - kPad, h)) * w;
        for (int32_t c = 0; c < x.Width; ++c)
            x.At(r, c) = grey[source + static_cast<size_t>(WrapIndex(c - kPad, w))];
    }
    return x;
}

// One line of the ISEF: the causal and anti-causal passes over Count values Step apart, both reading the input
// before the result is stored over it.
void SmoothLine(float* Line, int32_t Count, size_t Step, double b, std::vector<float>& A, std::vector<float>& B)
{
    const double c = (1.0 - b) / (1.0 + b);
    const double d = b * c;
    const auto at = [&](int32_t k) -> float& { return Line[static_cast<size_t>(k) * Step]; };
    A[0] = static_cast<float>(c * at(0));
    for (int32_t k = 1; k < Count; ++k)
        A[static_cast<size_t>(k)] = static_cast<float>(c * at(k) + b * A[static_cast<size_t>(k - 1)]);
    B[static_cast<size_t>(Count - 1)] = static_cast<float>(d * at(Count - 1));
    for (int32_t k = Count - 2; k >= 0; --k)
        B[static_cast<size_t>(k)] = static_cast<float>(d * at(k) + b * B[static_cast<size_t>(k + 1)]);
    for (int32_t k = 0; k < Count - 1; ++k)
        at(k) = A[static_cast<size_t>(k)] + B[static_cast<size_t>(k + 1)];
    at(Count - 1) = A[static_cast<size_t>(Count - 1)];
}

// Down the columns, then along the rows of the column pass's result.
TMap Smooth(const TMap& x, double b)
{
    TMap s = x;
    std::vector<float> a(static_cast<size_t>(std::max(s.Height, s.Width)));
    std::vector<float> bb(a.size());
    for (int32_t c = 0; c < s.Width; ++c)
        SmoothLine(&s.At(0, c), s.Height, static_cast<size_t>(s.Width), b, a, bb);
    for (int32_t r = 0; r < s.Height; ++r)
        SmoothLine(&s.At(r, 0), s.Width, 1, b, a, bb);
    return s;
}

// 1 where the smoothed picture lies above the picture, at interior positions only.
std::vector<uint8_t> LaplacianSign(TMap& x, TMap& s)
{
    std::vector<uint8_t> sign(x.Values.size(), 0);
    for (int32_t r = kMargin; r < x.Height - kMargin; ++r)
        for (int32_t c = kMargin; c < x.Width - kMargin; ++c)
            sign[x.Index(r, c)] = s.At(r, c) - x.At(r, c) > 0 ? 1 : 0;
    return sign;
}

bool IsZeroCrossing(TMap& s, const std::vector<uint8_t>& L, int32_t r, int32_t c)
{
    const auto l = [&](int32_t rr, int32_t cc) { return L[s.Index(rr, cc)]; };
    if (l(r, c) != 1)
        return false;
    if (l(r + 1, c) == 0)
        return s.At(r + 1, c) - s.At(r - 1, c) > 0;
    if (l(r, c + 1) == 0)
        return s.At(r, c + 1) - s.At(r, c - 1) > 0;
    if (l(r - 1, c) == 0)
        return s.At(r + 1, c) - s.At(r - 1, c) < 0;
    if (l(r, c - 1) == 0)
        return s.At(r, c + 1) - s.At(r, c - 1) < 0;
    return false;
}

double MeanOf(double Sum, int32_t Count)
{
    return Count == 0 || Sum == 0.0 ? 0.0 : Sum / Count;
}

// The adaptive gradient at zero crossings: the mean of the smoothed picture over the window's positions with
// sign 0 less its mean over those with sign 1. Window positions outside the maps are skipped.
TMap Gradient(TMap& s, const std::vector<uint8_t>& L, int32_t WinSize)
{
    TMap g{s.Height, s.Width, std::vector<float>(s.Values.size(), 0.0f)};
    const int32_t half = WinSize / 2;
    for (int32_t r = kMargin; r < s.Height - kMargin; ++r)
        for (int32_t c = kMargin; c < s.Width - kMargin; ++c) {
            if (!IsZeroCrossing(s, L, r, c))
                continue;
            std::array<double, 2> sums{0.0, 0.0};
            std::array<int32_t, 2> counts{0, 0};
            for (int32_t rr = std::max(r - half, 0); rr <= std::min(r + half, s.Height - 1); ++rr)
                for (int32_t cc = std::max(c - half, 0); cc <= std::min(c + half, s.Width - 1); ++cc) {
                    const size_t i = s.Index(rr, cc);
                    sums[L[i]] += s.Values[i];
                    ++counts[L[i]];
                }
            g.At(r, c) = static_cast<float>(MeanOf(sums[0], counts[0]) - MeanOf(sums[1], counts[1]));
        }
    return g;
}

// The high threshold: the gradient level above which about Ratio of the padded map's positions lie.
double HighThreshold(TMap& g, double Ratio)
{
    double lo = 0.0;
    double hi = 0.0;
    for (int32_t r = kMargin; r < g.Height - kMargin; ++r)
        for (int32_t c = kMargin; c < g.Width - kMargin; ++c) {
            lo = std::min(lo, static_cast<double>(g.At(r, c)));
            hi = std::max(hi, static_cast<double>(g.At(r, c)));
        }
    const double scale = 256.0 / (hi - lo + 1.0);
    std::array<int64_t, 256> histogram{};
    for (int32_t r = kMargin; r < g.Height - kMargin; ++r)
        for (int32_t c = kMargin; c < g.Width - kMargin; ++c) {
            const auto bin = static_cast<int32_t>(scale * (g.At(r, c) - lo));
            ++histogram[static_cast<size_t>(std::clamp(bin, 0, 255))];
        }
    // The target is limited before truncation, so that no ratio overflows it.
    const double cells = static_cast<double>(g.Height) * g.Width;
    const auto target = static_cast<int64_t>(std::clamp(g.Height * Ratio * g.Width, -1.0, cells + 1.0));
    int32_t k = -1;
    int64_t sum = 0;
    for (int32_t bin = 255; bin >= 0; --bin) {
        sum += histogram[static_cast<size_t>(bin)];
        if (sum >= target) {
            k = bin;
            break;
        }
    }
    return k / scale + lo;
}

// The map is made apart and handed over whole, Dest being the picture read: without memory for it, Dest stays as
// it was and std::bad_alloc is raised.
void WriteEdgeMap(TCVBitmap& Dest, int32_t Width, int32_t Height, const std::vector<uint8_t>& Edges,
                  int32_t PaddedWidth)
{
    TCVBitmap map;
    if (!map.Allocate(Width, Height, cv1g))
        throw std::bad_alloc();
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* const row = map.GetRow(y);
        for (int32_t x = 0; x < Width; ++x) {
            const bool white =
                x == 0 || y == Height - 1 || Edges[static_cast<size_t>(y + kPad) * PaddedWidth + x + kPad] != 0;
            _SetPixelbw(row, x, white ? 1 : 0);
        }
    }
    if (!qm::MoveBitmapInto(Dest, map))
        throw std::bad_alloc();
}

} // namespace

namespace qm {

void TraceEdges(const std::vector<float>& Gradient, int32_t Height, int32_t Width, int32_t Margin, double High,
                double Low, int32_t Thinning, std::vector<uint8_t>& Marks)
{
    constexpr std::array<std::array<int32_t, 2>, 8> kNeighbours{
        {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};
    Marks.assign(Gradient.size(), 0);
    // One frame of the recursion: its position, the next neighbour to try, and whether one was entered. Its
    // depth is its place on the stack.
    struct TFrame
    {
        int32_t Row;
        int32_t Column;
        uint8_t Next;
        bool Succeeded;
    };
    std::vector<TFrame> stack;
    const auto enter = [&](int32_t r, int32_t c) {
        if (r < 0 || c < 0 || r >= Height || c >= Width)
            return false;
        const size_t i = static_cast<size_t>(r) * Width + c;
        if (Marks[i] != 0 || Gradient[i] == 0.0f)
            return false;
        Marks[i] = Gradient[i] > Low ? 1 : 255;
        stack.push_back({r, c, 0, false});
        return true;
    };
    for (int32_t r = Margin; r < Height - Margin; ++r)
        for (int32_t c = Margin; c < Width - Margin; ++c) {
            if (!(Gradient[static_cast<size_t>(r) * Width + c] > High) || !enter(r, c))
                continue;
            while (!stack.empty()) {
                TFrame& top = stack.back();
                if (!top.Succeeded && top.Next < kNeighbours.size()) {
                    const auto& n = kNeighbours[top.Next++];
                    const int32_t nr = top.Row + n[0];
                    const int32_t nc = top.Column + n[1];
                    if (enter(nr, nc))
                        stack[stack.size() - 2].Succeeded = true;
                    continue;
                }
                const auto depth = static_cast<int64_t>(stack.size() - 1);
                if (top.Succeeded && depth > 0 && Thinning > 0 && depth % Thinning != 0)
                    Marks[static_cast<size_t>(top.Row) * Width + top.Column] = 255;
                stack.pop_back();
            }
        }
    for (uint8_t& mark : Marks)
        if (mark == 255)
            mark = 0;
}

} // namespace qm

void _CVEdgeDetect_ShenCastan(TCVBitmap& Source, TCVBitmap& Dest, double Ratio, double Smoothing, int32_t WinSize,
                              int32_t Thinning, bool Hysteresis, TProgressRec& Progress)
{
    if (!kShenCastanFormats.Contains(Source.GetPixelFormat()) || Source.IsEmpty() || !std::isfinite(Ratio) ||
        !std::isfinite(Smoothing) || Smoothing == -1.0)
        return;
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    TMap x = PaddedGrey(Source);
    ReportStage(Progress, 1);
    TMap s = Smooth(x, Smoothing);
    ReportStage(Progress, 2);
    const std::vector<uint8_t> sign = LaplacianSign(x, s);
    ReportStage(Progress, 3);
    TMap g = Gradient(s, sign, WinSize);
    ReportStage(Progress, 4);
    x = {};
    s = {};
    const double high = HighThreshold(g, Ratio);
    const double low = Hysteresis ? high / 2 : high;
    std::vector<uint8_t> edges;
    qm::TraceEdges(g.Values, g.Height, g.Width, kMargin, high, low, Thinning, edges);
    ReportStage(Progress, 5);
    for (uint8_t& e : edges)
        e = e != 0 ? 0 : 255;
    ReportStage(Progress, 6);
    WriteEdgeMap(Dest, width, height, edges, g.Width);
}
