// The Gaussian kernel, the blur of a line of samples and the blur of a rectangle of an 8-bit grey picture.
#include "processing/filters/blur.h"

#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"
#include "processing/parallel/row_bands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The taps' sample pointers for one line: Before[d] and After[d] lie d taps either side of the outputs
// (Before[0] is the centre, After[0] unused), for d = 0 .. Reach.
struct TTapRows
{
    std::array<const uint8_t*, 101> Before{};
    std::array<const uint8_t*, 101> After{};
};

// The sum of BlurLine for output i, in unsigned 32-bit arithmetic: for the ends of lines the vector loop leaves.
uint32_t TapSum(const qm::TGaussianKernel& Kernel, const TTapRows& Taps, size_t i)
{
    uint32_t sum = Kernel.At(0) * Taps.Before[0][i];
    for (int32_t d = 1; d <= Kernel.Reach; ++d)
        sum += Kernel.At(d) * (uint32_t{Taps.Before[d][i]} + Taps.After[d][i]);
    return sum;
}

uint8_t Rounded(uint32_t Sum)
{
    return static_cast<uint8_t>((Sum + 32768u) >> 16);
}

#if defined(__SSE2__)
// Outputs the vector loop makes at once: their sums stay in registers through all taps.
constexpr size_t kBlock = 16;

// Term t of the sums of 16 outputs from i as two vectors of eight 16-bit values: the centre samples for t = 0,
// the pair of samples t taps either side above it (at most 510), zero beyond the reach.
[[gnu::always_inline]] inline void LoadTerm(const TTapRows& Taps, int32_t Reach, int32_t t, size_t i, __m128i& Low,
                                            __m128i& High)
{
    const __m128i zero = _mm_setzero_si128();
    if (t > Reach) {
        Low = High = zero;
        return;
    }
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Taps.Before[static_cast<size_t>(t)] + i));
    Low = _mm_unpacklo_epi8(a, zero);
    High = _mm_unpackhi_epi8(a, zero);
    if (t == 0)
        return;
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Taps.After[static_cast<size_t>(t)] + i));
    Low = _mm_add_epi16(Low, _mm_unpacklo_epi8(b, zero));
    High = _mm_add_epi16(High, _mm_unpackhi_epi8(b, zero));
}

// Outputs 0 .. a multiple of 16, two terms per multiply-add: each term's weight and value fit a signed 16-bit
// lane (the caller checks the centre weight, the largest), so each product and the sum of two fit 32 bits and
// every partial sum is the unsigned sum of TapSum; the rounding and the truncation to a byte are the same.
size_t BlurBlocks(const qm::TGaussianKernel& Kernel, const TTapRows& Taps, size_t Count, uint8_t* Out)
{
    const int32_t reach = Kernel.Reach;
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    size_t i = 0;
    for (; i + kBlock <= Count; i += kBlock) {
        __m128i sums[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
        for (int32_t t = 0; t <= reach; t += 2) {
            __m128i aLow, aHigh, bLow, bHigh;
            LoadTerm(Taps, reach, t, i, aLow, aHigh);
            LoadTerm(Taps, reach, t + 1, i, bLow, bHigh);
            const uint32_t next = t + 1 <= reach ? Kernel.At(t + 1) : 0;
            const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(Kernel.At(t) | (next << 16)));
            sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi16(aLow, bLow), weights));
            sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi16(aLow, bLow), weights));
            sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, bHigh), weights));
            sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, bHigh), weights));
        }
        for (__m128i& s : sums)
            s = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(s, half), 16), byteMask);
        const __m128i words = _mm_packs_epi32(sums[0], sums[1]);
        const __m128i words2 = _mm_packs_epi32(sums[2], sums[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), _mm_packus_epi16(words, words2));
    }
    return i;
}
#endif

// One blurred line of Sums.size() outputs from its samples: Tap(k)[i] is the sample k taps from output i, for
// k = -Reach .. Reach, all readable. The taps of equal weight are paired; the sums are those of BlurLine.
template <typename TapFn>
void BlurTaps(const qm::TGaussianKernel& Kernel, TapFn Tap, std::vector<uint32_t>& Sums, uint8_t* Out)
{
    const size_t count = Sums.size();
    TTapRows taps;
    taps.Before[0] = Tap(0);
    for (int32_t d = 1; d <= Kernel.Reach; ++d) {
        taps.Before[static_cast<size_t>(d)] = Tap(-d);
        taps.After[static_cast<size_t>(d)] = Tap(d);
    }
#if defined(__SSE2__)
    if (Kernel.At(0) <= 0x7FFF) {
        for (size_t i = BlurBlocks(Kernel, taps, count, Out); i < count; ++i)
            Out[i] = Rounded(TapSum(Kernel, taps, i));
        return;
    }
#endif
    // Weights too large for the multiply-add (radii under about 0.8): tap by tap over all outputs.
    const uint8_t* centre = taps.Before[0];
    const uint32_t w0 = Kernel.At(0);
    for (size_t i = 0; i < count; ++i)
        Sums[i] = w0 * centre[i];
    for (int32_t d = 1; d <= Kernel.Reach; ++d) {
        const uint8_t* before = taps.Before[static_cast<size_t>(d)];
        const uint8_t* after = taps.After[static_cast<size_t>(d)];
        const uint32_t w = Kernel.At(d);
        if (w <= 0xFFFF) {
            // Both factors fit 16 bits (a pair of samples is at most 510): a widening 16-bit multiply, which
            // vectorises far better than a full 32-bit one, gives the same products.
            const auto w16 = static_cast<uint16_t>(w);
            for (size_t i = 0; i < count; ++i)
                Sums[i] += uint32_t{w16} * static_cast<uint16_t>(before[i] + after[i]);
        } else {
            for (size_t i = 0; i < count; ++i)
                Sums[i] += w * (uint32_t{before[i]} + after[i]);
        }
    }
    for (size_t i = 0; i < count; ++i)
        Out[i] = Rounded(Sums[i]);
}

// The horizontal pass: each channel of each row is a line of its own, and rows go to threads in bands. Each row
// is copied with Reach repeated end pixels on either side, so no tap needs clamping.
void BlurRows(const std::vector<uint8_t*>& Rows, int32_t Width, const qm::TGaussianKernel& Kernel, int32_t Channels,
              const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const auto height = static_cast<int32_t>(Rows.size());
    const auto channels = static_cast<size_t>(Channels);
    const auto reach = static_cast<size_t>(Kernel.Reach);
    const size_t rowBytes = static_cast<size_t>(Width) * channels;
    const auto makeWork = [&]() -> qm::TRowBandWork {
        return [&, padded = std::vector<uint8_t>(rowBytes + 2 * reach * channels),
                sums = std::vector<uint32_t>(rowBytes)](int32_t first, int32_t last) mutable {
            for (int32_t r = first; r < last; ++r) {
                uint8_t* row = Rows[static_cast<size_t>(r)];
                uint8_t* middle = padded.data() + reach * channels;
                std::copy_n(row, rowBytes, middle);
                for (size_t k = 1; k <= reach; ++k) {
                    std::copy_n(row, channels, middle - k * channels);
                    std::copy_n(row + rowBytes - channels, channels, middle + rowBytes + (k - 1) * channels);
                }
                BlurTaps(
                    Kernel, [&](int32_t d) { return middle + static_cast<std::ptrdiff_t>(d) * Channels; }, sums, row);
            }
        };
    };
    std::function<void(int32_t)> report;
    if (OnProgress)
        report = [&](int32_t r) {
            OnProgress(Sender, static_cast<int32_t>(int64_t{r} * 100 / (int64_t{Width} + height)));
        };
    qm::RunRowBands(height, static_cast<int64_t>(rowBytes) * height * (2 * Kernel.Reach + 1), makeWork, report);
}

// Bytes of each row the vertical pass hands a thread at once: the columns are independent of each other, so each
// strip walks down all rows with a ring of its own, and the ring stays small enough for the cache.
constexpr size_t kStripBytes = 1024;

// The vertical pass. It walks rows rather than columns, a strip of bytes at a time, keeping the unblurred rows its
// taps still need, so that each tap is one pass over a strip; the sums are those of the column-by-column blur.
// The reports after each column keep their values and order, each made once the strips it covers are done.
void BlurColumns(const std::vector<uint8_t*>& Rows, int32_t Width, const qm::TGaussianKernel& Kernel, int32_t Channels,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const auto height = static_cast<int32_t>(Rows.size());
    const size_t rowBytes = static_cast<size_t>(Width) * static_cast<size_t>(Channels);
    const int32_t reach = Kernel.Reach;
    const int32_t slots = std::min(2 * reach + 1, height);
    const auto strips = static_cast<int32_t>((rowBytes + kStripBytes - 1) / kStripBytes);
    const auto stripOf = [&](int32_t strip) {
        const size_t from = static_cast<size_t>(strip) * kStripBytes;
        return std::pair{from, std::min(rowBytes, from + kStripBytes)};
    };
    const auto makeWork = [&]() -> qm::TRowBandWork {
        return [&, ring = std::vector<uint8_t>(static_cast<size_t>(slots) * kStripBytes),
                sums = std::vector<uint32_t>()](int32_t first, int32_t last) mutable {
            for (int32_t strip = first; strip < last; ++strip) {
                const auto [from, to] = stripOf(strip);
                const size_t bytes = to - from;
                sums.resize(bytes);
                const auto slot = [&](int32_t y) { return ring.data() + static_cast<size_t>(y % slots) * kStripBytes; };
                int32_t loaded = -1; // the last row copied into the ring
                for (int32_t y = 0; y < height; ++y) {
                    for (; loaded < std::min(y + reach, height - 1);) {
                        ++loaded;
                        std::copy_n(Rows[static_cast<size_t>(loaded)] + from, bytes, slot(loaded));
                    }
                    BlurTaps(
                        Kernel, [&](int32_t d) { return slot(std::clamp(y + d, 0, height - 1)); }, sums,
                        Rows[static_cast<size_t>(y)] + from);
                }
            }
        };
    };
    std::function<void(int32_t)> report;
    int32_t reported = 0; // columns reported so far
    if (OnProgress)
        report = [&](int32_t strip) {
            const auto done = static_cast<int32_t>(stripOf(strip).second / static_cast<size_t>(Channels));
            for (; reported < done; ++reported)
                OnProgress(Sender,
                           static_cast<int32_t>((int64_t{height} + reported) * 100 / (int64_t{Width} + height)));
        };
    qm::RunRowBands(strips, static_cast<int64_t>(rowBytes) * height * (2 * reach + 1), makeWork, report, 1);
}

} // namespace

namespace qm {

TGaussianKernel GaussianKernel(double Radius)
{
    std::array<double, 201> g{};
    double sum = 0.0;
    for (int32_t d = -100; d <= 100; ++d) {
        const double q = d / Radius;
        g[static_cast<size_t>(d + 100)] = std::exp(-q * q / 2.0);
        sum += g[static_cast<size_t>(d + 100)];
    }
    TGaussianKernel k;
    for (size_t i = 0; i < g.size(); ++i)
        k.Weights[i] = static_cast<uint32_t>(RoundToInt32(g[i] * 65536.0 / sum));
    while (k.Reach > 1 && k.At(k.Reach) == 0 && k.At(-k.Reach) == 0)
        --k.Reach;
    return k;
}

void BlurLine(const TGaussianKernel& Kernel, const uint8_t* In, uint8_t* Out, int64_t Count)
{
    const int64_t reach = Kernel.Reach;
    const uint32_t* w = Kernel.Weights.data() + 100; // w[d] for d = -reach .. reach
    // Samples whose taps all lie inside the line need no clamping; the sums are the same either way.
    const int64_t innerFirst = std::min(reach, Count);
    const int64_t innerEnd = std::max(Count - reach, innerFirst);
    const auto clamped = [&](int64_t k) {
        uint32_t sum = 0;
        for (int64_t d = -reach; d <= reach; ++d)
            sum += w[d] * In[std::clamp<int64_t>(k + d, 0, Count - 1)];
        Out[k] = static_cast<uint8_t>((sum + 32768u) >> 16);
    };
    for (int64_t k = 0; k < innerFirst; ++k)
        clamped(k);
    for (int64_t k = innerFirst; k < innerEnd; ++k) {
        uint32_t sum = 0;
        const uint8_t* centre = In + k;
        for (int64_t d = -reach; d <= reach; ++d)
            sum += w[d] * centre[d];
        Out[k] = static_cast<uint8_t>((sum + 32768u) >> 16);
    }
    for (int64_t k = innerEnd; k < Count; ++k)
        clamped(k);
}

} // namespace qm

void _CVGBlurRect8(TCVBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius)
{
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != cv8g || Bitmap->IsEmpty())
        return;
    const int32_t width = Bitmap->GetWidth();
    const int32_t height = Bitmap->GetHeight();
    x1 = std::clamp(x1, 0, width - 1);
    x2 = std::clamp(x2, 0, width - 1);
    y1 = std::clamp(y1, 0, height - 1);
    y2 = std::clamp(y2, 0, height - 1);
    if (!(Radius > 0.0) || !std::isfinite(Radius) || x1 > x2 || y1 > y2)
        return;
    const qm::TGaussianKernel kernel = qm::GaussianKernel(Radius);
    const int64_t columns = static_cast<int64_t>(x2) - x1 + 1;
    const int64_t rows = static_cast<int64_t>(y2) - y1 + 1;
    std::vector<uint8_t> line(static_cast<size_t>(std::max(columns, rows)));
    std::vector<uint8_t> blurred(line.size());
    for (int32_t y = y1; y <= y2; ++y) {
        uint8_t* row = Bitmap->GetScanLine(y) + x1;
        qm::BlurLine(kernel, row, blurred.data(), columns);
        std::copy_n(blurred.data(), columns, row);
    }
    // Rows may lie apart at any distance (fragments), so each column is gathered and scattered by row.
    for (int32_t x = x1; x <= x2; ++x) {
        for (int64_t r = 0; r < rows; ++r)
            line[static_cast<size_t>(r)] = Bitmap->GetScanLine(static_cast<int32_t>(y1 + r))[x];
        qm::BlurLine(kernel, line.data(), blurred.data(), rows);
        for (int64_t r = 0; r < rows; ++r)
            Bitmap->GetScanLine(static_cast<int32_t>(y1 + r))[x] = blurred[static_cast<size_t>(r)];
    }
}

void _CVGBlur(TCVBitmap& Bitmap, double Radius, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (!(Radius > 0.0) || !std::isfinite(Radius) || (format != cv24RGB && format != cv8g) || Bitmap.IsEmpty())
        return;
    const qm::TGaussianKernel kernel = qm::GaussianKernel(Radius);
    const int32_t channels = format == cv24RGB ? 3 : 1;
    const std::vector<uint8_t*> rows = qm::PictureRows(Bitmap);
    BlurRows(rows, Bitmap.GetWidth(), kernel, channels, OnProgress, Sender);
    BlurColumns(rows, Bitmap.GetWidth(), kernel, channels, OnProgress, Sender);
}
