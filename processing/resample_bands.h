// Rows of one resampling pass shared out to worker threads, with progress reported in row order on the caller.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

// Threads a pass may use: 0 chooses by the machine (the default), 1 runs every pass on the calling thread.
// The bytes a pass writes are the same for every setting.
void SetResampleThreadCount(int32_t count);
int32_t GetResampleThreadCount();

// Runs Work(first, last) over half-open bands of at most MaxBandRows rows covering 0 .. Count, on the calling
// thread and on helper threads when the pass is large enough (Cost: the pass's work in output samples). Work
// must touch only its own rows. RowDone(row) runs on the calling thread for every row in ascending order, after
// that row's band finished; it may be empty.
void RunRowBands(int32_t Count, int64_t Cost, const std::function<void(int32_t first, int32_t last)>& Work,
                 const std::function<void(int32_t row)>& RowDone, int32_t MaxBandRows = 8);

} // namespace qm
