// Rows of one pass of an operation (a resampler, filter or rotation) shared out to worker threads, and the progress
// the passes report on the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/defs.h"

class TCVBaseBitmap;

namespace qm {

// Threads a pass of any threaded operation may use: 0 chooses by the machine (the default), 1 runs every pass on
// the calling thread. The bytes a pass writes are the same for every setting.
void SetProcessingThreadCount(int32_t count);
int32_t GetProcessingThreadCount();

// The threads RunRowBands would share a pass of Count rows and Cost output samples among.
int32_t ThreadsForRows(int32_t Count, int64_t Cost);

// The work of one thread: it handles the half-open band of rows First .. Last - 1.
using TRowBandWork = std::function<void(int32_t first, int32_t last)>;

// Runs bands of at most MaxBandRows rows covering 0 .. Count, on the calling thread and on helper threads when
// the pass is large enough (Cost: the pass's work in output samples). MakeWork runs once on each thread that
// takes part, so that the work it returns can keep its scratch memory across that thread's bands; the work must
// touch only its own rows. RowDone(row) runs on the calling thread for every row in ascending order, after that
// row's band finished; it may be empty. An exception in any band is raised again here once all threads ended.
void RunRowBands(int32_t Count, int64_t Cost, const std::function<TRowBandWork()>& MakeWork,
                 const std::function<void(int32_t row)>& RowDone, int32_t MaxBandRows = 8);

// The row addresses of a pass's source and destination, taken on the calling thread so that band workers
// touch rows only.
struct TRowTables
{
    std::vector<const uint8_t*> Source;
    std::vector<uint8_t*> Dest;
};

TRowTables RowTables(TCVBaseBitmap& Source, TCVBaseBitmap& Dest);
// The same for one picture's rows.
std::vector<uint8_t*> PictureRows(TCVBaseBitmap& Bitmap);

// The same for work that needs no scratch of its own.
void RunRowBands(int32_t Count, int64_t Cost, const TRowBandWork& Work, const std::function<void(int32_t row)>& RowDone,
                 int32_t MaxBandRows = 8);

} // namespace qm
