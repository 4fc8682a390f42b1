// What the separable resamplers need to run their vertical pass in bands of destination rows without an
// intermediate picture: the window of horizontal-pass rows one thread holds, and the progress units of both
// passes spread over the destination rows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm {

// Source rows First .. Last; empty when Last is below First.
struct TRowSpan
{
    int32_t First = 0;
    int32_t Last = -1;

    TRowSpan Union(const TRowSpan& other) const
    {
        if (other.Last < other.First)
            return *this;
        if (Last < First)
            return other;
        return {std::min(First, other.First), std::max(Last, other.Last)};
    }
};

// The horizontal pass's rows one thread holds, instead of the whole intermediate: source rows Lo .. Hi - 1 in a
// ring, row y in slot y mod Capacity. Consecutive bands of destination rows read overlapping source rows, so a
// thread that takes the next band computes only the rows it lacks.
class TIntermediateWindow
{
public:
    explicit TIntermediateWindow(ptrdiff_t rowLen) : FRowLen(rowLen) {}

    // Makes source rows Span.First .. Span.Last available, computing each one it lacks by Compute(y, out).
    template <typename F>
    void Cover(const TRowSpan& span, F&& compute)
    {
        if (span.Last < span.First)
            return;
        const int32_t count = span.Last - span.First + 1;
        if (count > FCapacity) {
            FCapacity = count;
            FRows.resize(static_cast<size_t>(FCapacity) * static_cast<size_t>(FRowLen));
            FLo = FHi = span.First;
        }
        if (span.First < FLo || span.First > FHi)
            FLo = FHi = span.First;
        for (; FHi <= span.Last; ++FHi)
            compute(FHi, FRows.data() + Offset(FHi));
        FLo = std::max(FLo, FHi - FCapacity);
    }
    const uint8_t* Row(int32_t y) const { return FRows.data() + Offset(y); }

private:
    ptrdiff_t Offset(int32_t y) const { return static_cast<ptrdiff_t>(y % FCapacity) * FRowLen; }

    ptrdiff_t FRowLen;
    int32_t FCapacity = 0;
    int32_t FLo = 0;
    int32_t FHi = 0;
    std::vector<uint8_t> FRows;
};

// The progress units of a horizontal pass over H source rows and a vertical pass over H2 destination rows, when
// both run in the destination rows' bands: after destination row j every unit up to (j + 1) (H + H2) / H2 is
// reported, in order, so the reports are the ones the two passes run one after the other gave.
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
