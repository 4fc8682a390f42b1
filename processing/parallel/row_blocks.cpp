// Copies of the rows at block boundaries, and blocks of rows shared out as row bands.
#include "processing/parallel/row_blocks.h"

#include "processing/parallel/row_bands.h"

#include <algorithm>
#include <cstring>

namespace qm {

// Keeps a reference to Rows, so that vector must outlive the object, which must be built before
// the pass changes any row. BlockRows must be positive.
TBlockHalos::TBlockHalos(const std::vector<uint8_t*>& Rows, size_t Bytes, int32_t BlockRows, int32_t Reach)
    : FRows(Rows), FBytes(Bytes), FBlockRows(BlockRows), FReach(Reach)
{
    const auto count = static_cast<int32_t>(Rows.size());
    // 100 rows in blocks of 32 give 99 / 32 = 3 boundaries, before rows 32, 64 and 96; 96 rows
    // give 2.
    const int32_t boundaries = count > 0 ? (count - 1) / BlockRows : 0; // block starts after the first
    FCopies.resize(static_cast<size_t>(boundaries) * 2 * static_cast<size_t>(Reach) * Bytes);
    for (int32_t b = 1; b <= boundaries; ++b)
        for (int32_t y = std::max(b * BlockRows - Reach, 0); y < std::min(b * BlockRows + Reach, count); ++y)
            std::memcpy(FCopies.data() + Offset(b, y), Rows[static_cast<size_t>(y)], Bytes);
}

size_t TBlockHalos::Offset(int32_t Boundary, int32_t y) const
{
    // With BlockRows 32 and Reach 3, row 66 at boundary 2 takes slot 6 + (66 - 61) = 11.
    const auto slot = static_cast<size_t>(Boundary - 1) * 2 * static_cast<size_t>(FReach) +
                      static_cast<size_t>(y - (Boundary * FBlockRows - FReach));
    return slot * FBytes;
}

const uint8_t* TBlockHalos::Row(int32_t First, int32_t Last, int32_t y) const
{
    if (y < First)
        return FCopies.data() + Offset(First / FBlockRows, y);
    // Last is a multiple of FBlockRows except perhaps for the final block, which has no rows below
    // it, so y must stay inside the picture.
    if (y >= Last)
        return FCopies.data() + Offset(Last / FBlockRows, y);
    return FRows[static_cast<size_t>(y)];
}

void RunRowBlocks(int32_t Count, int32_t BlockRows, int64_t Cost, const std::function<TRowBlockWork()>& MakeWork,
                  const std::function<void(int32_t row)>& RowDone)
{
    const int32_t blocks = Count > 0 ? (Count - 1) / BlockRows + 1 : 0;
    const auto rowsOf = [&](int32_t block) {
        return std::pair{block * BlockRows, std::min(Count, (block + 1) * BlockRows)};
    };
    // The closure holds one thread's work across its blocks. Capturing rowsOf by reference works
    // because RunRowBands joins its threads before returning.
    const std::function<TRowBandWork()> makeBand = [&]() -> TRowBandWork {
        return [&rowsOf, work = MakeWork()](int32_t first, int32_t last) {
            for (int32_t block = first; block < last; ++block) {
                const auto [from, to] = rowsOf(block);
                work(from, to);
            }
        };
    };
    std::function<void(int32_t)> blockDone;
    if (RowDone)
        blockDone = [&](int32_t block) {
            const auto [from, to] = rowsOf(block);
            for (int32_t row = from; row < to; ++row)
                RowDone(row);
        };
    // Blocks stand in for rows here; the limit of 1 keeps each band to one block, so blocks are
    // claimed and reported singly.
    RunRowBands(blocks, Cost, makeBand, blockDone, 1);
}

} // namespace qm
