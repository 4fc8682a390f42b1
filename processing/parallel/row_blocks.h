// Blocks of rows for passes that change a picture in place and read neighbouring rows: each block reads the rows
// just beyond its ends from copies taken before the pass, since the blocks that own them may already have
// changed them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qm {

// The copies of the Reach rows either side of every block boundary of a pass over Rows (one address a row, each
// Bytes long), in blocks of BlockRows rows. Blocks at least
// 2 Reach rows high keep the copies no larger than the picture.
class TBlockHalos
{
public:
    TBlockHalos(const std::vector<uint8_t*>& Rows, size_t Bytes, int32_t BlockRows, int32_t Reach);

    // Row y as it was before the pass, seen from the block First .. Last - 1 that y lies within Reach of: the
    // picture's own row inside the block, the copy outside it.
    const uint8_t* Row(int32_t First, int32_t Last, int32_t y) const;

private:
    // Where the copy of row y at the boundary before block number Boundary lies.
    size_t Offset(int32_t Boundary, int32_t y) const;

    const std::vector<uint8_t*>& FRows;
    size_t FBytes;
    int32_t FBlockRows;
    int32_t FReach;
    std::vector<uint8_t> FCopies;
};

// The work of one thread over the rows First .. Last - 1 of one block.
using TRowBlockWork = std::function<void(int32_t First, int32_t Last)>;

// RunRowBands over blocks of BlockRows rows covering 0 .. Count: MakeWork runs once on each thread that takes
// part, and RowDone(row) on the calling thread for every row in ascending order once its block is done.
void RunRowBlocks(int32_t Count, int32_t BlockRows, int64_t Cost, const std::function<TRowBlockWork()>& MakeWork,
                  const std::function<void(int32_t row)>& RowDone);

} // namespace qm
