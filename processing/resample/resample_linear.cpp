// Fast linear resampling in 17-bit fixed point, projection into 1-bit pictures and the 1-bit box reduction.
#include "processing/resample/resample_linear.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/numeric.h"
#include "core/bitmap/mask_bits.h"
#include "platform/base/cpu_features.h"
#include "processing/parallel/row_bands.h"
#include "processing/resample/resample_kernel.h"
#include "processing/resample/row_window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QM_LINEAR_AVX2 1
#endif

namespace {

using qm::TruncToInt32;

// Positions split into a whole pixel and a fraction of 1/131072.
constexpr int32_t kFractionBits = 17;
constexpr double kFractionScale = 131072.0;

int32_t FractionOf(double p)
{
    return TruncToInt32((p - std::trunc(p)) * kFractionScale);
}

// a + floor((b - a) * f / 131072): always between a and b.
inline uint8_t Interpolate(int32_t a, int32_t b, int32_t f)
{
    return static_cast<uint8_t>(a + (((b - a) * f) >> kFractionBits));
}

// Destination column i of the linear paths: start column, fraction of start, and the last column an
// average takes in.
struct TLinearColumns
{
    std::vector<int32_t> Start;
    std::vector<int32_t> Fraction;
    std::vector<int32_t> End;
};

TLinearColumns LinearColumns(int32_t width, int32_t width2)
{
    const double ax = static_cast<double>(width2) / static_cast<double>(width);
    TLinearColumns t;
    t.Start.resize(static_cast<size_t>(width2));
    t.Fraction.resize(static_cast<size_t>(width2));
    t.End.resize(static_cast<size_t>(width2));
    for (int32_t i = 0; i < width2; ++i) {
        const double p = i / ax;
        t.Start[static_cast<size_t>(i)] = std::min(TruncToInt32(p), width - 1);
        t.Fraction[static_cast<size_t>(i)] = FractionOf(p);
        t.End[static_cast<size_t>(i)] =
            std::clamp(TruncToInt32(std::min(i + 1, width2 - 1) / ax + 1e-10), 0, width - 1);
    }
    return t;
}

// Progress after every row, no value skipped: trunc(units * step).
void ReportEach(const TCVProgressEvent& onProgress, TObject* sender, double units, double step)
{
    if (onProgress)
        onProgress(sender, TruncToInt32(units * step));
}

// Adds Length pixels from P on to Sums, one sum per channel.
template <int32_t Channels, int32_t Length>
inline void AddPixels(const uint8_t* p, int32_t* sums)
{
    for (int32_t k = 0; k < Length; ++k)
        for (int32_t c = 0; c < Channels; ++c)
            sums[c] += p[k * Channels + c];
}

// The same for any length: the short windows of the usual reductions run unrolled, one kind after another, so
// the choice is as predictable as the ratio is regular.
template <int32_t Channels>
inline void AddWindow(const uint8_t* p, int32_t length, int32_t* sums)
{
    switch (length) {
    case 1:
        AddPixels<Channels, 1>(p, sums);
        return;
    case 2:
        AddPixels<Channels, 2>(p, sums);
        return;
    case 3:
        AddPixels<Channels, 3>(p, sums);
        return;
    case 4:
        AddPixels<Channels, 4>(p, sums);
        return;
    case 5:
        AddPixels<Channels, 5>(p, sums);
        return;
    case 6:
        AddPixels<Channels, 6>(p, sums);
        return;
    case 7:
        AddPixels<Channels, 7>(p, sums);
        return;
    case 8:
        AddPixels<Channels, 8>(p, sums);
        return;
    default:
        for (int32_t k = 0; k < length; ++k)
            for (int32_t c = 0; c < Channels; ++c)
                sums[c] += p[k * Channels + c];
    }
}

// Whole-step reductions (W a multiple of W2, and for many other sizes near the start of the row): destination
// column i averages source columns k i .. k i + k, one more than the step, as the tables say. Those leading columns
// are summed four at a time in vector registers; any column after them, the last and every irregular one, takes
// the table loop. Sums of at most 16 bytes fit 16 bits and floor(s / d) = s * ceil(2^16 / d) >> 16 exactly for
// s <= 255 d when d <= 16 (the quotient bound of MakeQuotient with the shift at 16), so the bytes are the same.
struct TStepWindows
{
    int32_t Step = 0;    // k; 0 when the vector path does not apply
    int32_t Columns = 0; // leading destination columns whose window is k i .. k i + k
    uint16_t Magic = 0;  // ceil(2^16 / (k + 1))
    // Byte shuffles of one window (16 source bytes from its first) into four 32-bit slots, slot c collecting
    // channel c: Gather[0] its first four bytes, Gather[1] the rest; Place[h] moves the C quotients of window
    // 2 h (low lane) and 2 h + 1 (high lane) to their bytes in the row of four destination pixels.
    std::array<std::array<uint8_t, 32>, 2> Gather{};
    std::array<std::array<uint8_t, 32>, 2> Place{};
};

constinit std::atomic<bool> gAllowVectorReduction{true};

// ceil(2^16 / d) for d of 2 to 16: the high half of s times it is floor(s / d) for every sum s of d bytes.
uint16_t ExactReciprocal(int32_t d)
{
    return static_cast<uint16_t>(((1u << 16) + static_cast<uint32_t>(d) - 1) / static_cast<uint32_t>(d));
}

bool VectorReductionOn()
{
#if defined(QM_LINEAR_AVX2)
    return qm::CpuHasAvx2() && gAllowVectorReduction.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

template <int32_t Channels>
TStepWindows StepWindowsOf(const TLinearColumns& t)
{
    TStepWindows w;
    const auto width2 = static_cast<int32_t>(t.Start.size());
    const int32_t k = t.End[0] - t.Start[0];
    // Every byte of a window must come from the 16 loaded, and each channel may take at most 8 of them.
    if (!VectorReductionOn() || k < 1 || (k + 1) * Channels > 16 || k + 1 > 8)
        return w;
    int32_t n = 0;
    while (n < width2 && t.Start[static_cast<size_t>(n)] == k * n && t.End[static_cast<size_t>(n)] == k * n + k)
        ++n;
    if (n < 4)
        return w;
    w.Step = k;
    w.Columns = n;
    w.Magic = ExactReciprocal(k + 1);
    for (auto& mask : w.Gather)
        mask.fill(0x80);
    for (auto& mask : w.Place)
        mask.fill(0x80);
    for (int32_t lane = 0; lane < 2; ++lane)
        for (int32_t c = 0; c < Channels; ++c) {
            for (int32_t m = 0; m <= k; ++m)
                w.Gather[static_cast<size_t>(m / 4)][static_cast<size_t>(16 * lane + 4 * c + m % 4)] =
                    static_cast<uint8_t>(c + Channels * m);
            for (int32_t h = 0; h < 2; ++h)
                w.Place[static_cast<size_t>(h)][static_cast<size_t>(16 * lane + (2 * h + lane) * Channels + c)] =
                    static_cast<uint8_t>(4 * c);
        }
    return w;
}

#if defined(QM_LINEAR_AVX2)
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadMask(const std::array<uint8_t, 32>& m)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.data()));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Quotients of two windows, the first in the low lane: byte 0 of 32-bit slot c is channel c's.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i WindowQuotients(__m256i windows, __m256i gather0,
                                                                           __m256i gather1, __m256i magic)
{
    const __m256i ones8 = _mm256_set1_epi8(1);
    const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(windows, gather0), ones8),
                                           _mm256_maddubs_epi16(_mm256_shuffle_epi8(windows, gather1), ones8));
    const __m256i sums = _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
    // A sum is below 2^16, so the high half of its slot is 0 and stays 0.
    return _mm256_mulhi_epu16(sums, magic);
}

template <int32_t Channels>
[[gnu::target("avx2")]] int32_t StepColumnsAvx2(const uint8_t* source, int32_t width, int32_t width2,
                                                const TStepWindows& w, uint8_t* out)
{
    const __m256i gather0 = LoadMask(w.Gather[0]);
    const __m256i gather1 = LoadMask(w.Gather[1]);
    const __m256i place0 = LoadMask(w.Place[0]);
    const __m256i place1 = LoadMask(w.Place[1]);
    const __m256i magic = _mm256_set1_epi16(static_cast<int16_t>(w.Magic));
    const ptrdiff_t stride = static_cast<ptrdiff_t>(w.Step) * Channels;
    const ptrdiff_t sourceBytes = static_cast<ptrdiff_t>(width) * Channels;
    const ptrdiff_t outBytes = static_cast<ptrdiff_t>(width2) * Channels;
    int32_t i = 0;
    // Four windows a step; the 16 bytes loaded stay inside the source row and the 16 stored inside the result
    // row. A store's bytes past its four columns are written again by the next step or the table loop.
    for (; i + 4 <= w.Columns && (i + 3) * stride + 16 <= sourceBytes && i * Channels + 16 <= outBytes; i += 4) {
        const ptrdiff_t at = i * stride;
        const __m256i q01 = WindowQuotients(_mm256_set_m128i(Load16(source + at + stride), Load16(source + at)),
                                            gather0, gather1, magic);
        const __m256i q23 =
            WindowQuotients(_mm256_set_m128i(Load16(source + at + 3 * stride), Load16(source + at + 2 * stride)),
                            gather0, gather1, magic);
        const __m256i placed = _mm256_or_si256(_mm256_shuffle_epi8(q01, place0), _mm256_shuffle_epi8(q23, place1));
        const __m128i row = _mm_or_si128(_mm256_castsi256_si128(placed), _mm256_extracti128_si256(placed, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * Channels), row);
    }
    return i;
}
#endif

// The leading regular columns of a row it has written: the table loop goes on from there.
template <int32_t Channels>
int32_t StepColumns(const uint8_t* source, int32_t width, int32_t width2, const TStepWindows& w, uint8_t* out)
{
#if defined(QM_LINEAR_AVX2)
    if (w.Step > 0)
        return StepColumnsAvx2<Channels>(source, width, width2, w, out);
#else
    (void)source;
    (void)width;
    (void)width2;
    (void)w;
    (void)out;
#endif
    return 0;
}

// The horizontal pass of the 24-bit and 8-bit paths over one source row.
template <int32_t Channels>
void LinearRow(const uint8_t* source, const TLinearColumns& t, bool enlarging, int32_t width,
               const std::vector<qm::TQuotient>& averages, const TStepWindows& steps, uint8_t* out)
{
    const auto width2 = static_cast<int32_t>(t.Start.size());
    if (enlarging) {
        for (int32_t i = 0; i < width2; ++i) {
            const int32_t start = t.Start[static_cast<size_t>(i)];
            const uint8_t* a = source + start * Channels;
            const uint8_t* b = source + std::min(start + 1, width - 1) * Channels;
            const int32_t f = t.Fraction[static_cast<size_t>(i)];
            for (int32_t c = 0; c < Channels; ++c)
                out[i * Channels + c] = Interpolate(a[c], b[c], f);
        }
        return;
    }
    for (int32_t i = StepColumns<Channels>(source, width, width2, steps, out); i < width2; ++i) {
        const int32_t start = t.Start[static_cast<size_t>(i)];
        int32_t sums[Channels] = {};
        AddWindow<Channels>(source + static_cast<ptrdiff_t>(start) * Channels,
                            t.End[static_cast<size_t>(i)] - start + 1, sums);
        const qm::TQuotient q = averages[static_cast<size_t>(i)]; // a copy: the byte stores could reach it
        for (int32_t c = 0; c < Channels; ++c)
            out[i * Channels + c] = qm::ApplyQuotient(sums[c], q);
    }
}

void InterpolateRows(const uint8_t* a, const uint8_t* b, int32_t f, ptrdiff_t len, uint8_t* out)
{
    for (ptrdiff_t x = 0; x < len; ++x)
        out[x] = Interpolate(a[x], b[x], f);
}

// Rows First .. Last, 2 to 16 of them, averaged 16 bytes at a time in 16-bit sums with the same exact quotient as
// the whole-step columns; returns how many leading bytes it wrote (0 for other spans).
ptrdiff_t AverageFewRows(const qm::TRowRing& rows, ptrdiff_t len, const qm::TRowSpan& span, uint8_t* out)
{
#if defined(__SSE2__)
    const int32_t count = span.Last - span.First + 1;
    if (count < 2 || count > 16 || !gAllowVectorReduction.load(std::memory_order_relaxed))
        return 0;
    const __m128i magic = _mm_set1_epi16(static_cast<int16_t>(ExactReciprocal(count)));
    const __m128i zero = _mm_setzero_si128();
    ptrdiff_t x = 0;
    for (; x + 16 <= len; x += 16) {
        __m128i low = zero;
        __m128i high = zero;
        for (int32_t r = span.First; r <= span.Last; ++r) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.Row(r) + x));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_mulhi_epu16(low, magic), _mm_mulhi_epu16(high, magic)));
    }
    return x;
#else
    (void)rows;
    (void)len;
    (void)span;
    (void)out;
    return 0;
#endif
}

// Integer average of rows Span.First .. Span.Last held by a ring.
void AverageRows(const qm::TRowRing& rows, ptrdiff_t len, const qm::TRowSpan& span, uint8_t* out)
{
    constexpr ptrdiff_t kBlock = 512;
    const qm::TQuotient q = qm::MakeQuotient(span.Last - span.First + 1);
    int32_t sums[kBlock];
    for (ptrdiff_t x0 = AverageFewRows(rows, len, span, out); x0 < len; x0 += kBlock) {
        const ptrdiff_t n = std::min(kBlock, len - x0);
        std::fill_n(sums, n, 0);
        for (int32_t r = span.First; r <= span.Last; ++r) {
            const uint8_t* row = rows.Row(r) + x0;
            for (ptrdiff_t x = 0; x < n; ++x)
                sums[x] += row[x];
        }
        for (ptrdiff_t x = 0; x < n; ++x)
            out[x0 + x] = qm::ApplyQuotient(sums[x], q);
    }
}

// The intermediate rows destination row j of the vertical pass reads: when enlarging, the two rows it
// interpolates between at Fraction; when reducing, the rows it averages.
struct TLinearRows
{
    qm::TRowSpan Span;
    int32_t Fraction = 0;
};

TLinearRows LinearRowsOf(int32_t j, double ay, int32_t height, int32_t height2)
{
    if (ay > 1.0) {
        const double p = j / ay;
        const int32_t r = std::min(TruncToInt32(p), height - 1);
        return {{r, r + 1 < height ? r + 1 : r}, FractionOf(p)};
    }
    const int32_t r1 = std::clamp(TruncToInt32(j / ay), 0, height - 1);
    const int32_t r2 = std::clamp(TruncToInt32(std::min(j + 1, height2 - 1) / ay), r1, height - 1);
    return {{r1, r2}, 0};
}

// The one- and three-channel linear paths, the vertical pass chunk by chunk over a ring of horizontal-pass rows
// instead of a whole intermediate picture.
template <int32_t Channels>
void LinearResample(TCVBaseBitmap& source, TCVBaseBitmap& dest, const TCVProgressEvent& onProgress, TObject* sender)
{
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    const int32_t width2 = dest.GetWidth();
    const int32_t height2 = dest.GetHeight();
    if (width < 1 || height < 1 || width2 < 1 || height2 < 1)
        return;
    const double ax = static_cast<double>(width2) / static_cast<double>(width);
    const double ay = static_cast<double>(height2) / static_cast<double>(height);
    if (ax == 1.0 && ay == 1.0) {
        dest.Assign(&source);
        return;
    }

    const TLinearColumns t = LinearColumns(width, width2);
    std::vector<qm::TQuotient> averages(static_cast<size_t>(width2));
    for (int32_t i = 0; i < width2; ++i)
        averages[static_cast<size_t>(i)] =
            qm::MakeQuotient(t.End[static_cast<size_t>(i)] - t.Start[static_cast<size_t>(i)] + 1);
    const ptrdiff_t len = static_cast<ptrdiff_t>(width2) * Channels;
    const qm::TRowTables rows = qm::RowTables(source, dest);
    const bool enlarging = ax > 1.0;
    const TStepWindows steps = enlarging ? TStepWindows{} : StepWindowsOf<Channels>(t);

    qm::TSeparablePasses passes;
    passes.DestRows = height2;
    passes.RowLen = len;
    passes.SourceRowCost = len;
    passes.DestRowCost = len;
    passes.SpanOf = [&](int32_t j) { return LinearRowsOf(j, ay, height, height2).Span; };
    passes.MakeHorizontal = [&](qm::TRowRing& ring) {
        return qm::TRowBandWork([&](int32_t first, int32_t last) {
            for (int32_t y = first; y < last; ++y)
                LinearRow<Channels>(rows.Source[static_cast<size_t>(y)], t, enlarging, width, averages, steps,
                                    ring.Slot(y));
        });
    };
    passes.MakeVertical = [&](const qm::TRowRing& ring) {
        return qm::TRowBandWork([&](int32_t first, int32_t last) {
            for (int32_t j = first; j < last; ++j) {
                const TLinearRows r = LinearRowsOf(j, ay, height, height2);
                uint8_t* out = rows.Dest[static_cast<size_t>(j)];
                if (ay > 1.0)
                    InterpolateRows(ring.Row(r.Span.First), ring.Row(r.Span.Last), r.Fraction, len, out);
                else
                    AverageRows(ring, len, r.Span, out);
            }
        });
    };
    // Unit y for source row y, then H + j for destination row j, every one reported.
    const double step = 100.0 / (height + height2 + 0.5);
    qm::TUnitSpread units(height, height2);
    passes.DestRowDone = [&](int32_t j) {
        units.RowDone(j, [&](int64_t u) { ReportEach(onProgress, sender, static_cast<double>(u), step); });
    };
    qm::RunSeparablePasses(passes);
}

// An index kept inside 0 .. len - 1.
int32_t InsideOf(int64_t index, int32_t len)
{
    return static_cast<int32_t>(std::clamp<int64_t>(index, 0, len - 1));
}

// Set bits of columns first .. last of a 1-bit row.
int32_t CountBits(const uint8_t* row, int32_t first, int32_t last)
{
    int32_t count = 0;
    int32_t x = first;
    for (; x <= last && (x & 7) != 0; ++x)
        count += qm::mask::GetBit(row, x) ? 1 : 0;
    for (; x + 7 <= last; x += 8)
        count += std::popcount(row[x >> 3]);
    for (; x <= last; ++x)
        count += qm::mask::GetBit(row, x) ? 1 : 0;
    return count;
}

inline void SetGrey(uint8_t* row, int32_t x, uint8_t value)
{
    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value;
}

// Interpolating 1-bit path: bits read as 255 or 0, one grey channel in the intermediate.
void Linear1Bit(TCVBitmap& source, TCVBitmap& dest, double ay, const TCVProgressEvent& onProgress, TObject* sender)
{
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    const int32_t width2 = dest.GetWidth();
    const int32_t height2 = dest.GetHeight();
    const TLinearColumns t = LinearColumns(width, width2);
    // Every byte is written by the first pass before the second reads it.
    const auto intermediate =
        std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(width2) * static_cast<size_t>(height));
    const qm::TRowTables rows = qm::RowTables(source, dest);
    const double step = 100.0 / (height + height2 + 0.5);

    qm::RunRowBands(
        height, int64_t{width2} * height,
        [&](int32_t first, int32_t last) {
            for (int32_t y = first; y < last; ++y) {
                const uint8_t* row = rows.Source[static_cast<size_t>(y)];
                uint8_t* out = intermediate.get() + static_cast<ptrdiff_t>(y) * width2;
                for (int32_t i = 0; i < width2; ++i) {
                    const int32_t start = t.Start[static_cast<size_t>(i)];
                    const int32_t a = qm::mask::GetBit(row, start) ? 255 : 0;
                    const int32_t b = qm::mask::GetBit(row, std::min(start + 1, width - 1)) ? 255 : 0;
                    out[i] = Interpolate(a, b, t.Fraction[static_cast<size_t>(i)]);
                }
            }
        },
        [&](int32_t y) { ReportEach(onProgress, sender, y, step); });

    qm::RunRowBands(
        height2, int64_t{width2} * height2,
        [&](int32_t first, int32_t last) {
            for (int32_t j = first; j < last; ++j) {
                const double p = j / ay;
                const int32_t r = std::min(TruncToInt32(p), height - 1);
                const int32_t r2 = r + 1 < height ? r + 1 : r;
                const int32_t f = FractionOf(p);
                const uint8_t* a = intermediate.get() + static_cast<ptrdiff_t>(r) * width2;
                const uint8_t* b = intermediate.get() + static_cast<ptrdiff_t>(r2) * width2;
                uint8_t* out = rows.Dest[static_cast<size_t>(j)];
                for (int32_t i = 0; i < width2; ++i)
                    SetGrey(out, i, Interpolate(a[i], b[i], f));
            }
        },
        [&](int32_t j) { ReportEach(onProgress, sender, static_cast<double>(height) + j, step); });
}

// Whether a source pixel counts as a hit: bright for white on black, dark for black on white.
using THitTest = bool (*)(const uint8_t* row, int32_t x);

bool Bright24(const uint8_t* row, int32_t x)
{
    const uint8_t* p = row + 3 * x;
    return p[0] > 128 && p[1] > 128 && p[2] > 128;
}

bool Dark24(const uint8_t* row, int32_t x)
{
    const uint8_t* p = row + 3 * x;
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
}

bool Bright1(const uint8_t* row, int32_t x)
{
    return qm::mask::GetBit(row, x);
}

bool Dark1(const uint8_t* row, int32_t x)
{
    return !qm::mask::GetBit(row, x);
}

void Project(TCVBaseBitmap& source, TCVBaseBitmap& dest, bool whiteOnBlack, THitTest hit,
             const TCVProgressEvent& onProgress, TObject* sender)
{
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    const int32_t width2 = dest.GetWidth();
    const int32_t height2 = dest.GetHeight();
    if (width < 1 || height < 1 || width2 < 1 || height2 < 1)
        return;
    if (dest.GetPixelFormat() != cv1g && !dest.Allocate(width2, height2, cv1g))
        return;
    qm::TAccessScope readOnly(source, TCVDataAccess{cvdRead});
    qm::TAccessScope writeOnly(dest, TCVDataAccess{cvdWrite});

    const double cx = static_cast<double>(width) / static_cast<double>(width2);
    std::vector<int32_t> cols(static_cast<size_t>(width2));
    for (int32_t k = 0; k < width2; ++k)
        cols[static_cast<size_t>(k)] = std::clamp(TruncToInt32(cx * k), 0, width - 1);
    const double cy = static_cast<double>(height) / static_cast<double>(height2);
    const double step = 100.0 / (height2 + 0.5);
    // hits[x + 1]: source columns 0 .. x of the block's rows holding a hit, so a column range is one difference.
    std::vector<int32_t> hits(static_cast<size_t>(width) + 1);
    const int64_t rowLen = dest.GetRowLen();
    for (int32_t j = 0; j < height2; ++j) {
        const int32_t r1 = j == 0 ? 0 : std::clamp(TruncToInt32(cy * (j - 1)), 0, height - 1);
        const int32_t r2 = j == 0 ? 0 : std::clamp(TruncToInt32(cy * j), r1, height - 1);
        for (int32_t x = 0; x < width; ++x) {
            bool any = false;
            for (int32_t r = r1; r <= r2 && !any; ++r)
                any = hit(source.GetScanLine(r), x);
            hits[static_cast<size_t>(x) + 1] = hits[static_cast<size_t>(x)] + (any ? 1 : 0);
        }
        uint8_t* out = dest.GetScanLine(j);
        std::memset(out, whiteOnBlack ? 0 : 255, static_cast<size_t>(rowLen));
        for (int32_t k = 0; k < width2; ++k) {
            const int32_t c1 = k == 0 ? 0 : cols[static_cast<size_t>(k) - 1];
            const int32_t c2 = k == 0 ? 0 : cols[static_cast<size_t>(k)];
            if (hits[static_cast<size_t>(c2) + 1] == hits[static_cast<size_t>(c1)])
                continue;
            qm::mask::PutBit(out, k, whiteOnBlack);
        }
        ReportEach(onProgress, sender, j, step);
    }
}

} // namespace

void _ResampleLinearEx(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Source.GetPixelFormat() == cv24RGB && Dest.GetPixelFormat() == cv24RGB)
        LinearResample<3>(Source, Dest, OnProgress, Sender);
}

void _ResampleLinearAlpha(TCVBitmap& Source, TCVBitmap& Dest, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Source.GetPixelFormat() == cv8g && Dest.GetPixelFormat() == cv8g)
        LinearResample<1>(Source, Dest, OnProgress, Sender);
}

void _ResampleLinear1BitEx(TCVBitmap& Source, TCVBitmap& Dest, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    const int32_t width2 = Dest.GetWidth();
    const int32_t height2 = Dest.GetHeight();
    if (Source.GetPixelFormat() != cv1g || width < 1 || height < 1 || width2 < 1 || height2 < 1)
        return;
    const double ax = static_cast<double>(width2) / static_cast<double>(width);
    const double ay = static_cast<double>(height2) / static_cast<double>(height);
    if (ax == 1.0 && ay == 1.0) {
        Dest.Assign(&Source);
        return;
    }
    if (Dest.GetPixelFormat() != cv24RGB)
        return;
    if (ax >= 1.0 || ay >= 1.0)
        Linear1Bit(Source, Dest, ay, OnProgress, Sender);
    else
        _SubResample1bitFilteredEx(Source, 0, 0, width - 1, height - 1, Dest);
}

void _ResampleProject24Bit(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, bool WhiteOnBlack,
                           const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Source.GetPixelFormat() == cv24RGB)
        Project(Source, Dest, WhiteOnBlack, WhiteOnBlack ? &Bright24 : &Dark24, OnProgress, Sender);
}

void _ResampleProject1Bit(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, bool WhiteOnBlack,
                          const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Source.GetPixelFormat() == cv1g)
        Project(Source, Dest, WhiteOnBlack, WhiteOnBlack ? &Bright1 : &Dark1, OnProgress, Sender);
}

void _SubResample1bitFilteredEx(TCVBaseBitmap& Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TCVBitmap& Dest)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    const int32_t width2 = Dest.GetWidth();
    const int32_t height2 = Dest.GetHeight();
    if (width < 1 || height < 1 || width2 < 1 || height2 < 1 || x2 < x1 || y2 < y1)
        return;
    if (Source.GetPixelFormat() != cv1g || Dest.GetPixelFormat() != cv24RGB)
        return;
    const double dx = (static_cast<double>(x2) - x1 + 1.0) / width2;
    const double dy = (static_cast<double>(y2) - y1 + 1.0) / height2;
    const int32_t ty = TruncToInt32(dy);
    // The block bounds of the rectangle, then kept inside the picture: a rectangle reaching past the source
    // counts only the pixels that exist.
    std::vector<int32_t> left(static_cast<size_t>(width2));
    std::vector<int32_t> right(static_cast<size_t>(width2));
    for (int32_t i = 0; i < width2; ++i) {
        left[static_cast<size_t>(i)] = InsideOf(int64_t{x1} + TruncToInt32(dx * i - dx / 2), width);
        right[static_cast<size_t>(i)] = InsideOf(int64_t{x1} + TruncToInt32(dx / 2 + dx * i), width);
    }
    std::vector<int64_t> counts(static_cast<size_t>(width2));
    for (int32_t i = 0; i < height2; ++i) {
        const int32_t top = InsideOf(int64_t{y1} + InsideOf(TruncToInt32(dy * i - dy / 2), height), height);
        const int32_t bottom = InsideOf(int64_t{y1} + InsideOf(TruncToInt32(ty / 2.0 + dy * i), height), height);
        std::fill(counts.begin(), counts.end(), 0);
        for (int32_t r = top; r <= bottom; ++r) {
            const uint8_t* row = Source.GetScanLine(r);
            for (size_t k = 0; k < counts.size(); ++k)
                counts[k] += CountBits(row, left[k], right[k]);
        }
        uint8_t* out = Dest.GetScanLine(i);
        const int64_t rowsInBlock = bottom - top + 1;
        for (int32_t k = 0; k < width2; ++k) {
            const size_t n = static_cast<size_t>(k);
            const int64_t pixels = rowsInBlock * (right[n] - left[n] + 1);
            SetGrey(out, k, static_cast<uint8_t>(255 * counts[n] / pixels));
        }
    }
}

namespace qm {

void AllowVectorLinearReduction(bool allowed)
{
    gAllowVectorReduction.store(allowed, std::memory_order_relaxed);
}

} // namespace qm

// A batch includes this source before others: the switch stays its own.
#undef QM_LINEAR_AVX2
