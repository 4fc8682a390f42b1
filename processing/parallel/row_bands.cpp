// Row bands of an operation's passes on helper threads, with in-order completion, and their progress reports.
#include "processing/parallel/row_bands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/allocation_account.h"
#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"

namespace qm {
namespace {

// Relaxed access is enough, as no other data is published through this value.
constinit std::atomic<int32_t> gThreadCount{0};

// Below this many output samples a pass runs on the calling thread: starting threads would cost more.
constexpr int64_t kParallelCost = int64_t{1} << 18;
constexpr int32_t kMaxThreads = 16;

} // namespace

int32_t ThreadsForRows(int32_t count, int64_t cost)
{
    int32_t threads = gThreadCount.load(std::memory_order_relaxed);
    // Only the automatic setting weighs the cost; an explicit count splits even a tiny pass.
    if (threads == 0) {
        if (cost < kParallelCost)
            return 1;
        // hardware_concurrency may return 0 when the number is unknown; the lower bound turns that
        // into one thread.
        threads = static_cast<int32_t>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, kMaxThreads));
    }
    // The inner max keeps the upper bound at 1 or more for a count of 0, since std::clamp needs
    // ordered bounds.
    return std::clamp(threads, 1, std::max(count, 1));
}

void SetProcessingThreadCount(int32_t count)
{
    // Out-of-range requests are clamped: 20 becomes 16, and -3 becomes 0, the automatic choice.
    gThreadCount.store(std::clamp(count, 0, kMaxThreads), std::memory_order_relaxed);
}

int32_t GetProcessingThreadCount()
{
    return gThreadCount.load(std::memory_order_relaxed);
}

void RunRowBands(int32_t Count, int64_t Cost, const std::function<TRowBandWork()>& MakeWork,
                 const std::function<void(int32_t row)>& RowDone, int32_t MaxBandRows)
{
    if (Count <= 0)
        return;
    const int32_t threads = ThreadsForRows(Count, Cost);
    MaxBandRows = std::max(1, MaxBandRows);
    if (threads == 1) {
        const TRowBandWork work = MakeWork();
        for (int32_t first = 0; first < Count; first += MaxBandRows) {
            const int32_t last = std::min(Count, first + MaxBandRows);
            work(first, last);
            if (RowDone)
                for (int32_t row = first; row < last; ++row)
                    RowDone(row);
        }
        return;
    }

    // Small bands keep the threads evenly loaded and the progress reports frequent.
    const int32_t bandRows = std::max(1, std::min(MaxBandRows, Count / (threads * 8)));
    // Rounded up to count a short last band: 100 rows on 4 threads with MaxBandRows 8 give bands
    // of 100 / 32 = 3 rows, so 34 bands, the last holding row 99 alone.
    const int32_t bands = (Count + bandRows - 1) / bandRows;
    std::atomic<int32_t> next{0};
    const auto finished = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(bands));
    std::mutex failureLock;
    std::exception_ptr failure;
    // Touched by the calling thread alone, so it needs no atomic.
    int32_t reported = 0;

    auto reportBand = [&](int32_t band) {
        const int32_t from = band * bandRows;
        if (RowDone)
            for (int32_t row = from; row < std::min(Count, from + bandRows); ++row)
                RowDone(row);
    };
    auto runBands = [&](bool caller) {
        TRowBandWork work;
        for (;;) {
            const int32_t band = next.fetch_add(1, std::memory_order_relaxed);
            if (band >= bands)
                return;
            const int32_t first = band * bandRows;
            // An exception escaping a helper thread would end the program, so it is kept for the
            // caller; MakeWork is inside the try for the same reason.
            try {
                if (!work)
                    work = MakeWork();
                work(first, std::min(Count, first + bandRows));
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                next.store(bands, std::memory_order_relaxed); // no further bands start
            }
            // The release pairs with the acquire below: once the caller sees the flag, it also
            // sees the rows that band wrote.
            finished[static_cast<size_t>(band)].store(true, std::memory_order_release);
            // The caller reports every row whose band and all earlier bands are done.
            while (caller && reported < bands &&
                   finished[static_cast<size_t>(reported)].load(std::memory_order_acquire))
                reportBand(reported++);
        }
    };

    {
        std::vector<std::jthread> helpers;
        helpers.reserve(static_cast<size_t>(threads - 1));
        // What the helpers allocate is the caller's work: charged where the caller's is (a load's budget).
        TAllocationAccount* const account = CurrentAllocationAccount();
        for (int32_t t = 1; t < threads; ++t)
            helpers.emplace_back([&, account] {
                const TAllocationScope scope(account);
                runBands(false);
            });
        runBands(true);
    } // the helpers are joined here
    // Read without the lock, since no helper is left to write it. A failure leaves before the
    // remaining rows are reported.
    if (failure)
        std::rethrow_exception(failure);
    // The caller stops claiming once the bands run out, while helpers may still be busy with
    // theirs; those late bands are reported here, still in order.
    while (reported < bands)
        reportBand(reported++);
}

void RunRowBands(int32_t Count, int64_t Cost, const TRowBandWork& Work, const std::function<void(int32_t row)>& RowDone,
                 int32_t MaxBandRows)
{
    // Each thread gets its own copy of Work; whatever that refers to stays shared.
    RunRowBands(Count, Cost, std::function<TRowBandWork()>([&] { return Work; }), RowDone, MaxBandRows);
}

std::vector<uint8_t*> PictureRows(TCVBaseBitmap& Bitmap)
{
    std::vector<uint8_t*> rows;
    rows.reserve(static_cast<size_t>(std::max(Bitmap.GetHeight(), 0)));
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        rows.push_back(Bitmap.GetScanLine(y));
    return rows;
}

TRowTables RowTables(TCVBaseBitmap& Source, TCVBaseBitmap& Dest)
{
    const std::vector<uint8_t*> source = PictureRows(Source);
    // The iterator pair is needed because a vector of uint8_t* does not convert to one of const
    // uint8_t*.
    return TRowTables{{source.begin(), source.end()}, PictureRows(Dest)};
}

} // namespace qm
