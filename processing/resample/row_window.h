// The two passes of a separable resampler without a whole intermediate picture when that would be large: the
// vertical pass runs chunk by chunk over a bounded ring of horizontal-pass rows, each pass of a chunk in row
// bands on worker threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "processing/parallel/row_bands.h"

namespace qm {

// Source rows First .. Last; empty when Last is below First.
struct TRowSpan
{
    int32_t First = 0;
    int32_t Last = -1;

    bool Empty() const { return Last < First; }
    int32_t Length() const { return Empty() ? 0 : Last - First + 1; }
    TRowSpan Union(const TRowSpan& other) const
    {
        if (other.Empty())
            return *this;
        if (Empty())
            return other;
        return {std::min(First, other.First), std::max(Last, other.Last)};
    }
};

// Horizontal-pass rows in a ring the threads share: row y in slot y mod Capacity. Every slot is written before
// it is read, so the memory is not cleared first.
class TRowRing
{
public:
    TRowRing(ptrdiff_t rowLen, int32_t capacity)
        : FRowLen(rowLen), FCapacity(capacity),
          FRows(std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(rowLen) * static_cast<size_t>(capacity)))
    {
    }

    uint8_t* Slot(int32_t y) { return FRows.get() + Offset(y); }
    const uint8_t* Row(int32_t y) const { return FRows.get() + Offset(y); }

private:
    ptrdiff_t Offset(int32_t y) const { return static_cast<ptrdiff_t>(y % FCapacity) * FRowLen; }

    ptrdiff_t FRowLen;
    int32_t FCapacity;
    std::unique_ptr<uint8_t[]> FRows;
};

// What a separable resampler hands the chunked passes. The work the Make functions return runs on one thread
// and may keep scratch memory across that thread's bands; it gets absolute row numbers.
struct TSeparablePasses
{
    int32_t DestRows = 0;
    ptrdiff_t RowLen = 0;      // bytes of one horizontal-pass row
    int64_t SourceRowCost = 0; // work of one horizontal-pass row in output samples (chooses the threads)
    int64_t DestRowCost = 0;   // the same for one destination row
    std::function<TRowSpan(int32_t j)> SpanOf;                      // the source rows destination row j reads
    std::function<TRowBandWork(TRowRing& ring)> MakeHorizontal;     // source rows into Ring.Slot(y)
    std::function<TRowBandWork(const TRowRing& ring)> MakeVertical; // destination rows from Ring.Row(y)
    std::function<void(int32_t j)> DestRowDone;                     // on the calling thread, in ascending order
};

// Bytes the ring of horizontal-pass rows of a large picture may take (the ring still holds the rows of one
// destination row whatever the setting; an intermediate of up to four rings is made whole); 0 restores the
// default, a ring for the second level cache when the passes run on one thread and 8 MiB when on several. Tests
// set small rings to reach many chunks on small pictures.
void SetSeparableRingBytes(int64_t bytes);

// Runs both passes: each chunk of destination rows whose source rows fit in the ring first has the rows it
// lacks made (every source row once, rows shared with the chunk before kept), then its destination rows summed.
void RunSeparablePasses(const TSeparablePasses& passes);

// The progress units of a horizontal pass over H source rows and a vertical pass over H2 destination rows, when
// both run chunk by chunk: after destination row j every unit up to (j + 1) (H + H2) / H2 is reported, in
// order, so the reports are the ones the two passes run one after the other gave.
class TUnitSpread
{
public:
    TUnitSpread(int32_t sourceRows, int32_t destRows) : FUnits(int64_t{sourceRows} + destRows), FRows(destRows) {}

    // Report(u) for each unit u not reported yet up to destination row Row's share, u counting from 0.
    template <typename F>
    void RowDone(int32_t row, F&& report)
    {
        for (const int64_t upTo = (row + int64_t{1}) * FUnits / FRows; FNext < upTo; ++FNext)
            report(FNext);
    }

private:
    int64_t FUnits;
    int32_t FRows;
    int64_t FNext = 0;
};

} // namespace qm
