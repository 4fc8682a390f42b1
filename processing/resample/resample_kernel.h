// Filter kernels and the separable two-pass integer resampler that applies them (24-bit, 8-bit and 1-bit).
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

namespace qm {

// A row of the kernel table: the weight at a distance in pixels, and the half-width past which it is zero.
struct TResampleKernel
{
    double (*Kernel)(double x) = nullptr;
    double Support = 0.0;
};

// The kernel of rfTriangle .. rfLinear; nullptr for rfNone and the filters that take other paths.
const TResampleKernel* ResampleKernelOf(TResampleFilter filter);

// The scale of one axis: (DestLen - 1) / (SourceLen - 1), or DestLen / SourceLen when either length is 1, so
// that the first and last destination pixels sit on the first and last source pixels.
double KernelScale(int32_t sourceLen, int32_t destLen);

// A source index of a kernel window mapped into 0 .. Len - 1: -1 reads 1 (the edge pixel is not repeated),
// Len reads Len - 1 (it is), and anything still outside is clamped.
int32_t MirrorIndex(int32_t index, int32_t len);

// One channel value of a weighted sum T with weight sum S: T div S (truncating) when S is not 0, else T shifted
// right by 8 keeping its sign, clamped to 0 .. 255.
uint8_t KernelChannel(int32_t sum, int32_t weightSum);

// Exact T div D for 0 <= T <= 255 * D by one multiply and shift, D being the same for a whole row or column;
// sums outside that range clamp to 0 or 255, as the channel clamp would.
struct TQuotient
{
    int32_t Limit = 0;  // 255 * D
    uint32_t Magic = 0; // ceil(2^Shift / D)
    uint32_t Shift = 0; // smallest with 2^Shift >= 255 * D * D
};

TQuotient MakeQuotient(int32_t divisor);

inline uint8_t ApplyQuotient(int32_t sum, const TQuotient& q)
{
    const int32_t n = sum < 0 ? 0 : sum > q.Limit ? q.Limit : sum;
    return static_cast<uint8_t>((static_cast<uint64_t>(static_cast<uint32_t>(n)) * q.Magic) >> q.Shift);
}

// The contributors of every destination index of one axis, as fixed-length tap runs over a mirrored source
// line: destination i sums Weights[i * Taps + k] times source index ExtSource[Start[i] + k], k < Taps. Runs
// are padded with zero weights, which change neither sum, to a multiple of 8 taps. A list whose weight sum S
// is negative has its weights negated (T div S = -T div -S), so every quotient divides by a positive number;
// a list with S = 0 divides by 256, which equals the shift by 8 once the result is clamped.
struct TAxisPlan
{
    int32_t Taps = 0;
    std::vector<int32_t> ExtSource; // source index of each position of the mirrored line
    std::vector<int32_t> Start;     // first position of each destination index
    std::vector<int16_t> Weights;   // Taps weights per destination index
    std::vector<TQuotient> Quotients;
};

// Builds the contributor lists of one axis: weights round(k(c - j) * 256) when enlarging, or
// round(k((c - j) / f) * 256 / f) with f = 1 / scale when reducing, over j = floor(c - w) .. ceil(c + w).
TAxisPlan BuildAxisPlan(const TResampleKernel& kernel, int32_t sourceLen, int32_t destLen);

// What the kernel resampler reads and writes.
enum class TKernelLayout
{
    Rgb24,       // three bytes a pixel, each channel on its own
    Grey8,       // one byte a pixel
    Bits1,       // source only: one bit a pixel, read as 255 (set) or 0
    GreyAsRgb24, // destination only: the one channel written into all three bytes
};

// The two-pass resampler: Source W x H into Dest W2 x H2 (Dest already allocated), horizontal pass into
// intermediate rows of W2 clamped bytes, then the vertical pass over them; a large intermediate is not held
// whole but made chunk by chunk through a ring of rows (row_window.h). Nothing is written when W or H is 0 or
// both are below 2. OnProgress, when set, hears trunc(u * g) for u = 1 .. H + H2 in order,
// g = 100 / (H + H2 + 0.5), each value only when it differs from the one before, spread over the destination
// rows in proportion.
void KernelResample(TCVBaseBitmap& Source, TKernelLayout sourceLayout, TCVBaseBitmap& Dest, TKernelLayout destLayout,
                    const TResampleKernel& kernel, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

} // namespace qm
