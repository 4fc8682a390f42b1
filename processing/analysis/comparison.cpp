// Equality of pixel memory, error statistics, grey similarity and the multi-scale pattern search.
#include "processing/analysis/comparison.h"

#include "core/bitmap/bitmap.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "processing/resample/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The first Bits bits of two rows agree. The bits after a row's last pixel pad it to its alignment and are not
// part of the picture (nobody clears them), so they are left out.
bool SamePixelBits(const uint8_t* a, const uint8_t* b, int64_t bits)
{
    const auto whole = static_cast<size_t>(bits / 8);
    if (std::memcmp(a, b, whole) != 0)
        return false;
    const auto rest = static_cast<int32_t>(bits % 8);
    if (rest == 0)
        return true;
    const auto keep = static_cast<uint8_t>(0xFF00u >> rest);
    return ((a[whole] ^ b[whole]) & keep) == 0;
}

bool SameShape(TCVBitmap& First, TCVBitmap& Second)
{
    return First.GetWidth() == Second.GetWidth() && First.GetHeight() == Second.GetHeight() &&
           First.GetPixelFormat() == Second.GetPixelFormat();
}

bool SameRows(TCVBitmap& First, TCVBitmap& Second)
{
    const int64_t bits = int64_t{First.GetWidth()} * First.GetBitCount();
    for (int32_t y = 0; y < First.GetHeight(); ++y) {
        // The two rows are fetched one after the other: a file-backed picture may serve only its last row.
        const uint8_t* first = First.GetRow(y);
        std::vector<uint8_t> row(first, first + (bits + 7) / 8);
        First.FreeRow(y);
        const bool same = SamePixelBits(row.data(), Second.GetRow(y), bits);
        Second.FreeRow(y);
        if (!same)
            return false;
    }
    return true;
}

// The grey copy the pattern search compares: the picture itself when it is cv8g, else a converted copy (kept in
// Owned). Nil when the copy cannot be made.
TCVBitmap* GreyOf(TCVBitmap& Picture, std::unique_ptr<TCVBitmap>& Owned)
{
    if (Picture.GetPixelFormat() == cv8g)
        return &Picture;
    Owned = std::make_unique<TCVBitmap>();
    Owned->Assign(&Picture);
    if (!Owned->ConvertToPixelFormat(cv8g) || Owned->GetPixelFormat() != cv8g)
        return nullptr;
    return Owned.get();
}

// Row addresses of a memory picture, so the inner loops of the search index bytes directly.
std::vector<const uint8_t*> RowsOf(TCVBitmap& Picture)
{
    std::vector<const uint8_t*> rows(static_cast<size_t>(Picture.GetHeight()));
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        rows[static_cast<size_t>(y)] = Picture.GetRow(y);
    return rows;
}

struct TMatch
{
    double Score = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Grow = 0;
};

// The score of pattern Q (w x h rows) at (x, y) of S: 1 less the mean grey difference on a 0..1 scale. The walk
// gives up with 0 as soon as the mean difference so far exceeds 1 - Limit.
double ScoreAt(const std::vector<const uint8_t*>& S, const std::vector<const uint8_t*>& Q, int32_t w, int32_t h,
               int32_t x, int32_t y, double Limit)
{
    const double giveUp = 1.0 - Limit;
    double d = 0;
    int64_t compared = 0;
    for (int32_t j = 0; j < h; ++j) {
        const uint8_t* s = S[static_cast<size_t>(y + j)] + x;
        const uint8_t* q = Q[static_cast<size_t>(j)];
        for (int32_t i = 0; i < w; ++i) {
            d += std::abs(int32_t{s[i]} - int32_t{q[i]}) / 255.0;
            ++compared;
            if (d / static_cast<double>(compared) > giveUp)
                return 0;
        }
    }
    return 1.0 - d / (static_cast<double>(w) * h);
}

// Every position of the grown pattern Q in S, kept by the rule of MinScore.
void ScanPositions(TCVBitmap& S, TCVBitmap& Q, int32_t Grow, double MinScore, double& Best,
                   std::vector<TMatch>& Matches)
{
    const std::vector<const uint8_t*> sRows = RowsOf(S);
    const std::vector<const uint8_t*> qRows = RowsOf(Q);
    const int32_t w = Q.GetWidth();
    const int32_t h = Q.GetHeight();
    // Both edges are reachable: a pattern lying against the right or bottom edge is found.
    for (int32_t x = 0; x <= S.GetWidth() - w; ++x)
        for (int32_t y = 0; y <= S.GetHeight() - h; ++y) {
            const double score = ScoreAt(sRows, qRows, w, h, x, y, std::max(Best, MinScore));
            if (MinScore == -1) {
                if (score > Best) {
                    if (Matches.empty())
                        Matches.emplace_back();
                    Matches.front() = {score, x, y, Grow};
                    Best = score;
                }
            } else if (score >= MinScore) {
                Matches.push_back({score, x, y, Grow});
            }
        }
}

} // namespace

bool _BitmapCompareX(TBitmap& First, TBitmap& Second)
{
    if (First.GetWidth() != Second.GetWidth() || First.GetHeight() != Second.GetHeight() ||
        First.GetPixelFormat() != Second.GetPixelFormat())
        return false;
    const int64_t bits = int64_t{First.GetWidth()} * TBitmapStorageBits(First.GetPixelFormat());
    for (int32_t y = 0; y < First.GetHeight(); ++y)
        if (!SamePixelBits(First.ScanLine(y), Second.ScanLine(y), bits))
            return false;
    return true;
}

bool _BitmapCompareXEx(TCVBitmap& First, TCVBitmap& Second)
{
    if (!SameShape(First, Second) || First.GetHasAlphaChannel() != Second.GetHasAlphaChannel() ||
        !SameRows(First, Second))
        return false;
    if (!First.GetHasAlphaChannel())
        return true;
    // Channels are compared row for row only when they are alike: a channel need not have its picture's size.
    TCVBitmap& firstAlpha = *First.GetAlphaChannel();
    TCVBitmap& secondAlpha = *Second.GetAlphaChannel();
    return SameShape(firstAlpha, secondAlpha) && SameRows(firstAlpha, secondAlpha);
}

void _CVComputeDiff(TCVBitmap& First, TCVBitmap& Second, double& MinPSNR, double& MaxPSNR, double& MinMSE,
                    double& MaxMSE, double& MinRMSE, double& MaxRMSE, double& MinPeak, double& MaxPeak, double& MinMAE,
                    double& MaxMAE, bool& Equal)
{
    Equal = false;
    const int32_t w = First.GetWidth();
    const int32_t h = First.GetHeight();
    if (First.GetPixelFormat() != cv24RGB || Second.GetPixelFormat() != cv24RGB || Second.GetWidth() != w ||
        Second.GetHeight() != h || int64_t{w} * h == 0)
        return;
    constexpr double kStart = 1000000000.0;
    MinPSNR = MinMSE = MinRMSE = MinPeak = MinMAE = kStart;
    MaxPSNR = MaxMSE = MaxRMSE = MaxPeak = MaxMAE = 0;
    Equal = true;

    struct TChannelSums
    {
        double SumSq = 0;
        double SumAbs = 0;
        double Peak = 0;
    };
    TChannelSums sums[3];
    std::vector<uint8_t> firstRow(static_cast<size_t>(w) * 3);
    for (int32_t y = 0; y < h; ++y) {
        std::memcpy(firstRow.data(), First.GetRow(y), firstRow.size());
        First.FreeRow(y);
        const uint8_t* second = Second.GetRow(y);
        for (size_t i = 0; i < firstRow.size(); ++i) {
            const double diff = int32_t{second[i]} - int32_t{firstRow[i]};
            TChannelSums& c = sums[i % 3]; // blue, green, red
            c.SumSq += diff * diff;
            c.SumAbs += std::abs(diff);
            c.Peak = std::max(c.Peak, std::abs(diff));
        }
        Second.FreeRow(y);
    }

    const auto keep = [](double value, double& smallest, double& largest) {
        if (value < smallest)
            smallest = value;
        if (value > largest)
            largest = value;
    };
    const double n = static_cast<double>(w) * h;
    for (const TChannelSums& c : sums) {
        const double mse = c.SumSq / n;
        const double rmse = std::sqrt(mse);
        const double psnr = mse != 0 ? 20.0 * std::log10(255.0 / rmse) : 0.0;
        keep(psnr, MinPSNR, MaxPSNR);
        keep(mse, MinMSE, MaxMSE);
        keep(rmse, MinRMSE, MaxRMSE);
        keep(c.Peak, MinPeak, MaxPeak);
        keep(c.SumAbs / n, MinMAE, MaxMAE);
        if (c.Peak != 0)
            Equal = false;
    }
}

double CVCompareImages(TCVBitmap& First, TCVBitmap& Second, TCVBitmap* DiffMap)
{
    if (First.GetPixelFormat() != cv24RGB || Second.GetPixelFormat() != cv24RGB)
        return 0;
    const int32_t w = std::min(First.GetWidth(), Second.GetWidth());
    const int32_t h = std::min(First.GetHeight(), Second.GetHeight());
    if (int64_t{w} * h == 0)
        return 0; // no common pixel to compare
    if (DiffMap != nullptr) {
        const TCVPixelFormat format = DiffMap->GetPixelFormat();
        if ((format != cv8g && format != cv8p) || !DiffMap->Allocate(w, h, format))
            DiffMap = nullptr;
    }
    double sum = 0;
    std::vector<int32_t> firstGreys(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const TRGB*>(First.GetRow(y));
        for (int32_t x = 0; x < w; ++x)
            firstGreys[static_cast<size_t>(x)] = qm::LibraryGrey(a[x]);
        First.FreeRow(y);
        const auto* b = reinterpret_cast<const TRGB*>(Second.GetRow(y));
        uint8_t* map = DiffMap != nullptr ? DiffMap->GetRow(y) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t d = std::abs(firstGreys[static_cast<size_t>(x)] - qm::LibraryGrey(b[x]));
            sum += d / 255.0;
            if (map != nullptr)
                map[x] = static_cast<uint8_t>(std::min(d, 255));
        }
        Second.FreeRow(y);
        if (DiffMap != nullptr)
            DiffMap->FreeRow(y);
    }
    return 1.0 - sum / (static_cast<double>(w) * h);
}

void CVPatternSearch(TCVBitmap& Searched, TCVBitmap& Pattern, TRect& Out, double MinScore, int32_t Steps)
{
    Out = TRect{0, 0, 0, 0};
    std::unique_ptr<TCVBitmap> ownedS;
    std::unique_ptr<TCVBitmap> ownedP;
    TCVBitmap* s = GreyOf(Searched, ownedS);
    TCVBitmap* p = GreyOf(Pattern, ownedP);
    if (s == nullptr || p == nullptr || p->IsEmpty() || s->IsEmpty())
        return;
    const int32_t pw = p->GetWidth();
    const int32_t ph = p->GetHeight();
    const int32_t maxGrow = std::min(s->GetWidth() - pw, s->GetHeight() - ph);
    // More steps than room to grow would never advance the growth: it moves by at least one pixel.
    const int32_t growStep = Steps > 0 ? std::max(maxGrow / Steps, 1) : 0;

    std::vector<TMatch> matches;
    double best = -1.0;
    TCVBitmap q;
    for (int32_t g = 0; g < maxGrow;) {
        if (!q.Allocate(pw + g, ph + g, cv8g))
            break;
        _CVResampleCVBitmap(*p, q, rfNone);
        ScanPositions(*s, q, g, MinScore, best, matches);
        if (Steps <= 0)
            break;
        g += growStep;
    }
    if (matches.empty())
        return;
    std::stable_sort(matches.begin(), matches.end(),
                     [](const TMatch& a, const TMatch& b) { return a.Score > b.Score; });

    const auto rectOf = [&](const TMatch& m) { return TRect{m.X, m.Y, m.X + pw + m.Grow, m.Y + ph + m.Grow}; };
    // The grey copies go first: the searched picture itself may be the grey picture and moves to its canvas now.
    ownedS.reset();
    ownedP.reset();
    TCanvas* canvas = Searched.GetCanvas();
    if (canvas != nullptr) {
        canvas->GetPen()->SetColor(255);
        canvas->GetPen()->SetStyle(psSolid);
        canvas->GetBrush()->SetStyle(bsClear);
        for (const TMatch& m : matches) {
            const TRect r = rectOf(m);
            canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        }
    }
    Out = rectOf(matches.front());
}
