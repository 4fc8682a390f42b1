// The two recursive Gaussian filters: coefficients, the mirrored-end line filter and plane blur, the steady-tail
// boundary matrix and its many-lane line filter.
#include "processing/filters/recursive_gaussian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qm {

namespace {

// Lines filtered side by side: their samples lie interleaved, so the recursions of different lines run in one
// loop (which the compiler vectorises) instead of waiting on each other's previous step. A column strip of this
// many floats is one cache line.
constexpr int32_t kStripLanes = 16;

// Zero rows kept before and after the extended line, so the first and last steps read three earlier (later)
// terms without a test; they stand for the terms that count as 0.
constexpr int64_t kPad = 3;

// The forward and backward passes over an extended line of Total samples, Lanes lines interleaved: sample k of
// lane s is at Ext[(kPad + k) x Lanes + s]. The backward pass stops at First.
template <int32_t Lanes>
void MirroredPasses(const TMirroredGaussian& F, float* Ext, int64_t Total, int64_t First)
{
    float* const base = Ext + kPad * Lanes;
    for (int64_t k = 0; k < Total; ++k) {
        float* p = base + k * Lanes;
        for (int32_t s = 0; s < Lanes; ++s)
            p[s] = static_cast<float>(F.Bc * double{p[s]} + F.b1 * double{p[s - Lanes]} +
                                      F.b2 * double{p[s - 2 * Lanes]} + F.b3 * double{p[s - 3 * Lanes]});
    }
    for (int64_t k = Total - 1; k >= First; --k) {
        float* p = base + k * Lanes;
        for (int32_t s = 0; s < Lanes; ++s)
            p[s] = static_cast<float>(F.Bc * double{p[s]} + F.b1 * double{p[s + Lanes]} +
                                      F.b2 * double{p[s + 2 * Lanes]} + F.b3 * double{p[s + 3 * Lanes]});
    }
}

// The extended-line buffer for lines of N samples, Lanes wide, with its zero pads.
std::vector<float> ExtendedBuffer(int64_t N, int32_t Lanes)
{
    return std::vector<float>(static_cast<size_t>((3 * N + 2 * kPad) * Lanes), 0.0f);
}

// Places sample k (of N) of lane s in the three parts of the extended line: reversed, as it is, reversed.
inline void PutMirrored(float* Ext, int64_t N, int32_t Lanes, int64_t k, int32_t s, float v)
{
    float* const base = Ext + kPad * Lanes + s;
    base[(N - 1 - k) * Lanes] = v;
    base[(N + k) * Lanes] = v;
    base[(3 * N - 1 - k) * Lanes] = v;
}

// The result of sample k of lane s: the middle part of the extended line.
inline float Middle(const float* Ext, int64_t N, int32_t Lanes, int64_t k, int32_t s)
{
    return Ext[(kPad + N + k) * Lanes + s];
}

void FilterRowStrips(const TMirroredGaussian& F, const TPlaneRowSource& Source, float* Out, int32_t Width,
                     int32_t Height)
{
    const int64_t n = Width;
    std::vector<float> ext = ExtendedBuffer(n, kStripLanes);
    std::vector<float> row(static_cast<size_t>(Width));
    for (int32_t y0 = 0; y0 < Height; y0 += kStripLanes) {
        const int32_t lanes = std::min(kStripLanes, Height - y0);
        for (int32_t s = 0; s < kStripLanes; ++s) {
            // Lanes past the last row repeat it; their results are not kept.
            Source(y0 + std::min(s, lanes - 1), row.data());
            for (int64_t k = 0; k < n; ++k)
                PutMirrored(ext.data(), n, kStripLanes, k, s, row[static_cast<size_t>(k)]);
        }
        MirroredPasses<kStripLanes>(F, ext.data(), 3 * n, n);
        for (int32_t s = 0; s < lanes; ++s) {
            float* out = Out + static_cast<ptrdiff_t>(y0 + s) * Width;
            for (int64_t k = 0; k < n; ++k)
                out[k] = Middle(ext.data(), n, kStripLanes, k, s);
        }
    }
}

void FilterColumnStrips(const TMirroredGaussian& F, float* Plane, int32_t Width, int32_t Height)
{
    const int64_t n = Height;
    std::vector<float> ext = ExtendedBuffer(n, kStripLanes);
    for (int32_t x0 = 0; x0 < Width; x0 += kStripLanes) {
        const int32_t lanes = std::min(kStripLanes, Width - x0);
        for (int64_t k = 0; k < n; ++k) {
            const float* row = Plane + k * Width + x0;
            for (int32_t s = 0; s < kStripLanes; ++s)
                PutMirrored(ext.data(), n, kStripLanes, k, s, row[std::min(s, lanes - 1)]);
        }
        MirroredPasses<kStripLanes>(F, ext.data(), 3 * n, n);
        for (int64_t k = 0; k < n; ++k) {
            float* row = Plane + k * Width + x0;
            for (int32_t s = 0; s < lanes; ++s)
                row[s] = Middle(ext.data(), n, kStripLanes, k, s);
        }
    }
}

using TMatrix3 = std::array<std::array<double, 3>, 3>;

TMatrix3 Multiply(const TMatrix3& X, const TMatrix3& Y)
{
    TMatrix3 r{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            for (size_t k = 0; k < 3; ++k)
                r[i][j] += X[i][k] * Y[k][j];
    return r;
}

// The row vector g with g K = (1, 0, 0), by Cramer's rule on K's transpose; false when K is singular.
bool SolveFirstUnitRow(const TMatrix3& K, std::array<double, 3>& G)
{
    const auto det = [](const TMatrix3& m) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    // g K = e1 is K^T g^T = e1: column i of K^T (row i of K) replaced by e1 gives g_i.
    TMatrix3 kt{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            kt[i][j] = K[j][i];
    const double d = det(kt);
    if (d == 0.0 || !std::isfinite(d))
        return false;
    for (size_t i = 0; i < 3; ++i) {
        TMatrix3 m = kt;
        for (size_t r = 0; r < 3; ++r)
            m[r][i] = r == 0 ? 1.0 : 0.0;
        G[i] = det(m) / d;
    }
    return true;
}

} // namespace

TMirroredGaussian MirroredGaussian(double Sigma)
{
    double q = 0.1147705;
    if (Sigma >= 2.5)
        q = 0.98711 * Sigma - 0.96330;
    else if (Sigma >= 0.5)
        q = 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * Sigma);
    const double q2 = q * q;
    const double q3 = q2 * q;
    const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
    TMirroredGaussian f{};
    f.b1 = (2.44413 * q + 2.85619 * q2 + 1.26661 * q3) / b0;
    f.b2 = -(1.4281 * q2 + 1.26661 * q3) / b0;
    f.b3 = 0.422205 * q3 / b0;
    f.Bc = 1.0 - (f.b1 + f.b2 + f.b3);
    return f;
}

void MirroredGaussianLine(const TMirroredGaussian& Filter, std::span<float> Line)
{
    const auto n = static_cast<int64_t>(Line.size());
    if (n == 0)
        return;
    std::vector<float> ext = ExtendedBuffer(n, 1);
    for (int64_t k = 0; k < n; ++k)
        PutMirrored(ext.data(), n, 1, k, 0, Line[static_cast<size_t>(k)]);
    MirroredPasses<1>(Filter, ext.data(), 3 * n, n);
    for (int64_t k = 0; k < n; ++k)
        Line[static_cast<size_t>(k)] = Middle(ext.data(), n, 1, k, 0);
}

void MirroredGaussianBlur(const TMirroredGaussian& Filter, const TPlaneRowSource& Source, float* Out, int32_t Width,
                          int32_t Height)
{
    if (Width <= 0 || Height <= 0)
        return;
    FilterRowStrips(Filter, Source, Out, Width, Height);
    FilterColumnStrips(Filter, Out, Width, Height);
}

TSteadyTailGaussian SteadyTailGaussian(double Sigma)
{
    const double q =
        Sigma < 3.556 ? 0.0561 * Sigma * Sigma + 0.5784 * Sigma - 0.2568 : 2.5091 + 0.9804 * (Sigma - 3.556);
    const double q2 = q * q;
    const double q3 = q2 * q;
    const double den = (q + 1.1668) * (q2 + 2.21566 * q + 3.2037296485);
    TSteadyTailGaussian f{};
    f.a1 = q * (3.0 * q2 + 6.76492 * q + 5.7889617365) / den;
    f.a2 = -q2 * (3.0 * q + 3.38246) / den;
    f.a3 = q3 / den;
    f.B = 3.7381117538698 / den;
    f.M = SteadyTailMatrix(f.a1, f.a2, f.a3);
    return f;
}

std::array<std::array<double, 3>, 3> SteadyTailMatrix(double a1, double a2, double a3)
{
    // Past the end the input is constant, so the causal values' distance d from their steady value follows
    // d[k+1] = a1 d[k] + a2 d[k-1] + a3 d[k-2]: the state (d[k], d[k-1], d[k-2]) moves by A. The anti-causal
    // distance e[k] = d[k] + a1 e[k+1] + a2 e[k+2] + a3 e[k+3] is then a fixed row g applied to that state.
    const TMatrix3 a{{{a1, a2, a3}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}};
    const TMatrix3 a2m = Multiply(a, a);
    const TMatrix3 a3m = Multiply(a2m, a);
    TMatrix3 k{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            k[i][j] = (i == j ? 1.0 : 0.0) - a1 * a[i][j] - a2 * a2m[i][j] - a3 * a3m[i][j];
    std::array<double, 3> g{};
    if (!SolveFirstUnitRow(k, g))
        return {};
    TMatrix3 m{};
    m[0] = g;
    for (size_t r = 1; r < 3; ++r)
        for (size_t j = 0; j < 3; ++j)
            m[r][j] = m[r - 1][0] * a[0][j] + m[r - 1][1] * a[1][j] + m[r - 1][2] * a[2][j];
    return m;
}

void SteadyTailGaussianLanes(const TSteadyTailGaussian& Filter, const float* In, float* Out, int64_t Count,
                             int64_t Lanes, int64_t Stride, double Offset, const TSweepStep& OnStep)
{
    if (Count <= 0 || Lanes <= 0)
        return;
    const double a1 = Filter.a1;
    const double a2 = Filter.a2;
    const double a3 = Filter.a3;
    const double b2 = Filter.B * Filter.B;
    const auto lanes = static_cast<size_t>(Lanes);
    // The last three values of each lane's recursion, newest first, and each lane's last input sample.
    std::vector<double> s1(lanes), s2(lanes), s3(lanes), last(lanes);
    for (size_t j = 0; j < lanes; ++j)
        s1[j] = s2[j] = s3[j] = double{In[j]} / Filter.B;
    for (int64_t k = 0; k < Count; ++k) {
        const float* x = In + k * Stride;
        float* out = Out + k * Stride;
        for (size_t j = 0; j < lanes; ++j) {
            const double xk = x[j];
            const double w = xk + a1 * s1[j] + a2 * s2[j] + a3 * s3[j];
            last[j] = xk;
            s3[j] = s2[j];
            s2[j] = s1[j];
            s1[j] = w;
            out[j] = static_cast<float>(w);
        }
        if (OnStep)
            OnStep(0, k);
    }
    const double gain = 1.0 - a1 - a2 - a3;
    const auto& m = Filter.M;
    float* const tail = Out + (Count - 1) * Stride;
    for (size_t j = 0; j < lanes; ++j) {
        const double u = last[j] / gain;
        const double v = u / gain;
        const double d1 = s1[j] - u;
        const double d2 = s2[j] - u;
        const double d3 = s3[j] - u;
        // y[n-1], y[n] and y[n+1], newest (lowest index) first.
        s1[j] = b2 * (v + (m[0][0] * d1 + m[0][1] * d2 + m[0][2] * d3));
        s2[j] = b2 * (v + (m[1][0] * d1 + m[1][1] * d2 + m[1][2] * d3));
        s3[j] = b2 * (v + (m[2][0] * d1 + m[2][1] * d2 + m[2][2] * d3));
        tail[j] = static_cast<float>(s1[j] + Offset);
    }
    if (OnStep)
        OnStep(1, 0);
    for (int64_t k = Count - 2; k >= 0; --k) {
        float* out = Out + k * Stride;
        for (size_t j = 0; j < lanes; ++j) {
            const double y = b2 * double{out[j]} + a1 * s1[j] + a2 * s2[j] + a3 * s3[j];
            s3[j] = s2[j];
            s2[j] = s1[j];
            s1[j] = y;
            out[j] = static_cast<float>(y + Offset);
        }
        if (OnStep)
            OnStep(1, Count - 1 - k);
    }
}

} // namespace qm
