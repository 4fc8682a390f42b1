// What the tests comparing a rewritten filter with its kept earlier form share: a run on a copy of a picture in a
// chosen storage place, its bytes and reports, and the thread count held for the length of a scope.
#pragma once

#include "core/bitmap/bitmap.h"
#include "core/bitmap_test_util.h"
#include "core/grey_weights_test_util.h"
#include "processing/filter_test_support.h"
#include "processing/parallel/row_bands.h"

#include <cstring>
#include <vector>

namespace qm::test {

// The bytes and progress reports a routine left.
struct TFilterRun
{
    std::vector<uint8_t> Bytes;
    std::vector<int32_t> Progress;
    bool operator==(const TFilterRun&) const = default;
};

// Runs Routine(picture, OnProgress) on a copy of Source stored in Place.
template <typename Routine>
TFilterRun RunOnCopy(TCVBitmap& Source, TPlace Place, Routine routine)
{
    TCVBitmap copy;
    AllocateIn(copy, Place, Source.GetWidth(), Source.GetHeight(), Source.GetPixelFormat());
    const auto rowBytes = static_cast<size_t>(Source.GetWidth()) * static_cast<size_t>(Source.GetBitCount()) / 8;
    for (int32_t y = 0; y < Source.GetHeight(); ++y)
        std::memcpy(copy.GetScanLine(y), Source.GetScanLine(y), rowBytes);
    TFilterRun run;
    routine(copy, TCVProgressEvent([&](TObject*, int32_t p) { run.Progress.push_back(p); }));
    run.Bytes = Bytes(copy);
    return run;
}

// The processing thread count while it lives; the machine's choice again afterwards.
class TThreadCount
{
public:
    explicit TThreadCount(int32_t count) { SetProcessingThreadCount(count); }
    ~TThreadCount() { SetProcessingThreadCount(0); }
    TThreadCount(const TThreadCount&) = delete;
    TThreadCount& operator=(const TThreadCount&) = delete;
};

// The thread counts every threaded filter is compared on.
inline constexpr int32_t kThreadCounts[] = {1, 2, 6};

} // namespace qm::test
