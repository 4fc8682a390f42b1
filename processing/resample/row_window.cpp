// The chunked passes of the separable resamplers.
#include "processing/resample/row_window.h"

#include <algorithm>
#include <atomic>

namespace qm {
namespace {

// About this much memory holds the horizontal-pass rows of a large picture: the chunks stay few (each pass of a
// chunk starts its threads and waits for the last of them) while the ring stays a small part of the pictures.
// An intermediate of up to 4 rings is made whole instead: one chunk, each pass once over all rows.
constexpr int64_t kRingBytes = int64_t{8} << 20;
constexpr int64_t kWholeRings = 4;
// On one thread a chunk costs no thread starts, so the ring stays small enough for the second level cache: the
// vertical pass then reads rows the horizontal pass has just written, and no fresh memory is touched page by page.
constexpr int64_t kOneThreadRingBytes = int64_t{256} << 10;

constinit std::atomic<int64_t> gRingBytes{0};

// The rows the ring holds: all Rows when they fit in kWholeRings rings (but not in the default ring of one thread),
// else one ring's worth, and never fewer than one destination row reads.
int32_t RingRows(int32_t rows, ptrdiff_t rowLen, int32_t widest, bool oneThread)
{
    const int64_t setting = gRingBytes.load(std::memory_order_relaxed);
    const int64_t ringBytes = setting > 0 ? setting : oneThread ? kOneThreadRingBytes : kRingBytes;
    const int64_t bytes = int64_t{rows} * rowLen;
    const bool whole = bytes <= kWholeRings * ringBytes && !(oneThread && setting == 0);
    const int64_t fitting = whole ? rows : ringBytes / std::max<ptrdiff_t>(rowLen, 1);
    return static_cast<int32_t>(std::max<int64_t>(widest, std::min<int64_t>(fitting, rows)));
}

// The work of one pass of a chunk: rows counted from First.
std::function<TRowBandWork()> Shifted(int32_t first, const std::function<TRowBandWork()>& make)
{
    return [first, &make] {
        return TRowBandWork([first, work = make()](int32_t from, int32_t to) { work(from + first, to + first); });
    };
}

} // namespace

void SetSeparableRingBytes(int64_t bytes)
{
    gRingBytes.store(std::max<int64_t>(bytes, 0), std::memory_order_relaxed);
}

void RunSeparablePasses(const TSeparablePasses& passes)
{
    const int32_t destRows = passes.DestRows;
    if (destRows <= 0)
        return;
    std::vector<TRowSpan> spans(static_cast<size_t>(destRows));
    int32_t widest = 1;
    int32_t sourceRows = 1;
    for (int32_t j = 0; j < destRows; ++j) {
        const TRowSpan span = passes.SpanOf(j);
        spans[static_cast<size_t>(j)] = span;
        widest = std::max(widest, span.Length());
        sourceRows = std::max(sourceRows, span.Last + 1);
    }
    const bool oneThread = ThreadsForRows(sourceRows, sourceRows * passes.SourceRowCost) == 1;
    const int32_t capacity = RingRows(sourceRows, passes.RowLen, widest, oneThread);
    TRowRing ring(passes.RowLen, capacity);
    const std::function<TRowBandWork()> makeHorizontal = [&] { return passes.MakeHorizontal(ring); };
    const std::function<TRowBandWork()> makeVertical = [&] { return passes.MakeVertical(ring); };

    int32_t held = 0; // rows Lo .. Held - 1 are in the ring, Lo >= Held - Capacity
    int32_t lo = 0;
    for (int32_t j0 = 0; j0 < destRows;) {
        TRowSpan chunk = spans[static_cast<size_t>(j0)];
        int32_t j1 = j0 + 1;
        for (; j1 < destRows; ++j1) {
            const TRowSpan grown = chunk.Union(spans[static_cast<size_t>(j1)]);
            if (grown.Length() > capacity)
                break;
            chunk = grown;
        }
        if (!chunk.Empty()) {
            if (chunk.First < lo || chunk.First > held)
                lo = held = chunk.First;
            // Rows made now take the slots of rows below Chunk.Last - Capacity + 1 <= Chunk.First only.
            if (held <= chunk.Last) {
                const int32_t count = chunk.Last - held + 1;
                RunRowBands(count, count * passes.SourceRowCost, Shifted(held, makeHorizontal), {});
                held = chunk.Last + 1;
                lo = std::max(lo, held - capacity);
            }
        }
        RunRowBands(j1 - j0, (j1 - j0) * passes.DestRowCost, Shifted(j0, makeVertical),
                    [&, j0](int32_t j) { passes.DestRowDone(j + j0); });
        j0 = j1;
    }
}

} // namespace qm
