// Automatic colour equalisation on a reduced copy, and the local look-up that carries it to the full picture.
#include "processing/tone/auto_enhance.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "processing/resample/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

bool IsRGB24Picture(TCVBitmap& Bitmap)
{
    return Bitmap.GetPixelFormat() == cv24RGB && !Bitmap.IsEmpty();
}

std::vector<const uint8_t*> RowsOf(TCVBitmap& Bitmap)
{
    std::vector<const uint8_t*> rows(static_cast<size_t>(Bitmap.GetHeight()));
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        rows[static_cast<size_t>(y)] = Bitmap.GetScanLine(y);
    return rows;
}

// The nearest small value at or above a level and at or below it, with their enhanced twins; 255 and 0 stand in
// for a side nothing was found on.
struct TBracket
{
    int32_t HighSmall = 255;
    int32_t HighEnhanced = 255;
    int32_t HighDistance = 256;
    int32_t LowSmall = 0;
    int32_t LowEnhanced = 0;
    int32_t LowDistance = 256;

    // A candidate replaces the one found before only when strictly nearer, so the first found wins a tie.
    void Offer(int32_t V, int32_t S, int32_t E)
    {
        if (S >= V && S - V < HighDistance) {
            HighDistance = S - V;
            HighSmall = S;
            HighEnhanced = E;
        }
        if (S <= V && V - S < LowDistance) {
            LowDistance = V - S;
            LowSmall = S;
            LowEnhanced = E;
        }
    }

    uint8_t Map(int32_t V) const
    {
        const double span = std::max(1, HighSmall - LowSmall);
        return blimit(
            qm::RoundToInt32(static_cast<double>(HighEnhanced - LowEnhanced) * (V - LowSmall) / span + LowEnhanced));
    }
};

// The reduced copy's responses: for each pixel and channel, the inverse-distance weighted sum of its limited,
// slope-scaled differences to every pixel, over the largest of those differences times the sum of the weights.
struct TResponses
{
    std::vector<float> Values; // three per pixel, rows one after the other
    std::array<float, 3> Min{100000.0f, 100000.0f, 100000.0f};
    std::array<float, 3> Max{-100000.0f, -100000.0f, -100000.0f};
};

TResponses Responses(TCVBitmap& Small, double Slope, double Limit, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t w = Small.GetWidth();
    const int32_t h = Small.GetHeight();
    // The distance table; the pixel itself sits so far away that its weight hardly counts.
    std::vector<float> distance(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t dy = 0; dy < h; ++dy)
        for (int32_t dx = 0; dx < w; ++dx)
            distance[static_cast<size_t>(dy) * static_cast<size_t>(w) + static_cast<size_t>(dx)] =
                static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    distance[0] = 1000000.0f;
    const std::vector<const uint8_t*> rows = RowsOf(Small);
    TResponses r;
    r.Values.resize(distance.size() * 3);
    for (int32_t py = 0; py < h; ++py) {
        for (int32_t px = 0; px < w; ++px) {
            const uint8_t* p = rows[static_cast<size_t>(py)] + 3 * static_cast<size_t>(px);
            std::array<double, 3> sum{};
            std::array<double, 3> largest{};
            double weights = 0;
            for (int32_t qy = 0; qy < h; ++qy) {
                const float* d = distance.data() + static_cast<size_t>(std::abs(py - qy)) * static_cast<size_t>(w);
                const uint8_t* q = rows[static_cast<size_t>(qy)];
                for (int32_t qx = 0; qx < w; ++qx, q += 3) {
                    const double dist = d[std::abs(px - qx)];
                    weights += 1.0 / dist;
                    for (size_t c = 0; c < 3; ++c) {
                        double t = (static_cast<double>(p[c]) - q[c]) * Slope;
                        t = std::min(std::max(t, -Limit), Limit);
                        sum[c] += t / dist;
                        largest[c] = std::max(largest[c], std::abs(t));
                    }
                }
            }
            const size_t pixel = static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px);
            float* out = r.Values.data() + pixel * 3;
            for (size_t c = 0; c < 3; ++c) {
                double divisor = largest[c] * weights;
                if (divisor == 0.0)
                    divisor = 1.0;
                out[c] = static_cast<float>(sum[c] / divisor);
                r.Min[c] = std::min(r.Min[c], out[c]);
                r.Max[c] = std::max(r.Max[c], out[c]);
            }
        }
        if (OnProgress)
            OnProgress(Sender, qm::TruncToInt32(static_cast<double>(py) / h * 50));
    }
    return r;
}

// CVLLLUT with the Target's rows placed on Small's at their own scale, RowScale Target rows to a Small row.
void LocalLookUp(TCVBitmap& Small, TCVBitmap& SmallEnhanced, TCVBitmap& Target, int32_t Radius, double RowScale,
                 const TCVProgressEvent& OnProgress, TObject* Sender, int32_t ProgressBase, double ProgressSpan)
{
    if (!IsRGB24Picture(Small) || !IsRGB24Picture(SmallEnhanced) || !IsRGB24Picture(Target) ||
        SmallEnhanced.GetWidth() != Small.GetWidth() || SmallEnhanced.GetHeight() != Small.GetHeight())
        return;
    const int64_t w = Small.GetWidth();
    const int64_t h = Small.GetHeight();
    const int32_t width = Target.GetWidth();
    const int32_t height = Target.GetHeight();
    const double f = static_cast<double>(width) / static_cast<double>(w);
    const std::vector<const uint8_t*> small = RowsOf(Small);
    const std::vector<const uint8_t*> enhanced = RowsOf(SmallEnhanced);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = Target.GetScanLine(y);
        const int64_t sy = qm::TruncToInt32(y / RowScale);
        const int64_t firstRow = std::max<int64_t>(0, sy - 1);
        const int64_t lastRow = std::min(h - 1, sy + 1);
        const int32_t percent = qm::TruncToInt32(ProgressBase + ProgressSpan * y / height);
        for (int32_t x = 0; x < width; ++x) {
            const int64_t sx = qm::TruncToInt32(x / f);
            const int64_t firstCol = std::max<int64_t>(0, sx - Radius);
            const int64_t lastCol = std::min(w - 1, sx + Radius);
            for (size_t c = 0; c < 3; ++c) {
                uint8_t& v = row[3 * static_cast<size_t>(x) + c];
                TBracket bracket;
                for (int64_t r = firstRow; r <= lastRow; ++r)
                    for (int64_t col = firstCol; col <= lastCol; ++col) {
                        const auto at = static_cast<size_t>(3 * col) + c;
                        bracket.Offer(v, small[static_cast<size_t>(r)][at], enhanced[static_cast<size_t>(r)][at]);
                    }
                v = bracket.Map(v);
            }
            if (OnProgress)
                OnProgress(Sender, percent);
        }
    }
}

} // namespace

namespace qm {

TAceReduction AceReduction(int64_t Width, int64_t Height, int64_t WorkWidth)
{
    if (WorkWidth <= 0 || Width <= 0 || Height <= 0)
        return {};
    const int64_t longest = kAceLongestShare * WorkWidth;
    const int64_t factor = std::max({int64_t{1}, Width / WorkWidth, (Height + longest - 1) / longest});
    return {factor, std::max<int64_t>(1, Width / factor), std::max<int64_t>(1, Height / factor)};
}

} // namespace qm

void CVLLLUT(TCVBitmap& Small, TCVBitmap& SmallEnhanced, TCVBitmap& Target, int32_t Radius,
             const TCVProgressEvent& OnProgress, TObject* Sender, int32_t ProgressBase, double ProgressSpan)
{
    if (Small.GetWidth() <= 0)
        return;
    const double f = static_cast<double>(Target.GetWidth()) / static_cast<double>(Small.GetWidth());
    LocalLookUp(Small, SmallEnhanced, Target, Radius, f, OnProgress, Sender, ProgressBase, ProgressSpan);
}

void CVACE(TCVBitmap& Bitmap, int32_t WorkWidth, int32_t SlopeAngle, int32_t Limit, int32_t LUTRadius,
           const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24Picture(Bitmap) || WorkWidth <= 0)
        return;
    const double slope = std::tan(SlopeAngle * std::numbers::pi / 180.0);
    const double limit = Limit / 100.0 * slope * 255.0;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    // A picture much wider than high reduces to one row at least, one much taller along its length as well.
    const qm::TAceReduction reduction = qm::AceReduction(width, height, WorkWidth);
    const auto w = static_cast<int32_t>(reduction.Width);
    const auto h = static_cast<int32_t>(reduction.Height);
    TCVBitmap small;
    TCVBitmap enhanced;
    small.SetLocation(cvMemory);
    enhanced.SetLocation(cvMemory);
    if (!small.Allocate(w, h, cv24RGB) || !enhanced.Allocate(w, h, cv24RGB))
        return;
    _CVResampleCVBitmap(Bitmap, small, rfNone);
    const TResponses r = Responses(small, slope, limit, OnProgress, Sender);
    std::array<double, 3> gain{};
    for (size_t c = 0; c < 3; ++c)
        gain[c] = r.Max[c] == r.Min[c] ? 255.0 : 255.0 / (double{r.Max[c]} - r.Min[c]);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = enhanced.GetScanLine(y);
        const float* in = r.Values.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
        for (size_t i = 0; i < static_cast<size_t>(w) * 3; ++i)
            out[i] = blimit(qm::RoundToInt32(gain[i % 3] * (double{in[i]} - r.Min[i % 3])));
    }
    // The look-up places the picture's rows on the copy's at the columns' scale, as the reduction does; a copy
    // reduced along its length has rows of their own scale.
    const double columnScale = static_cast<double>(width) / w;
    const bool lengthReduced = reduction.Factor > std::max(1, width / WorkWidth);
    LocalLookUp(small, enhanced, Bitmap, LUTRadius, lengthReduced ? static_cast<double>(height) / h : columnScale,
                OnProgress, Sender, 50, 50.0);
}
