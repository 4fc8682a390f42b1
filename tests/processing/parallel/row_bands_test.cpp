// Row bands of an operation's passes: every row once, reports in order on the calling thread, one piece of
// scratch per thread, and failures raised on the caller.
#include "processing/parallel/row_bands.h"

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs each test under a fixed processing thread count, set when the fixture is built and handed
// back as 0 when it is destroyed, even after a failed assertion. The count is process-wide state,
// so it must be in place before RunRowBands is called. One test follows a full run through shared
// counters; the other makes a single band throw.
class RowBands : public testing::TestWithParam<int32_t>
{
protected:
    RowBands() { qm::SetProcessingThreadCount(GetParam()); }
    ~RowBands() override { qm::SetProcessingThreadCount(0); }
};

TEST_P(RowBands, EveryRowRunsOnceAndIsReportedInOrderOnTheCaller)
{
    // Leaves a remainder of 1 over 3 threads and 5 over 8, so equal shares cannot cover the rows.
    constexpr int32_t kRows = 301;
    std::vector<std::atomic<int32_t>> runs(kRows);
    std::mutex lock;
    std::set<std::thread::id> workers;
    std::atomic<int32_t> made{0};
    std::vector<int32_t> reported;
    bool reportsOnCaller = true;
    const std::thread::id caller = std::this_thread::get_id();
    qm::RunRowBands(kRows, 0, std::function<qm::TRowBandWork()>([&] {
                        ++made;
                        // The factory may run on several threads at once, and std::set has no
                        // locking of its own.
                        const std::lock_guard guard(lock);
                        workers.insert(std::this_thread::get_id());
                        return qm::TRowBandWork([&](int32_t first, int32_t last) {
                            for (int32_t row = first; row < last; ++row)
                                ++runs[static_cast<size_t>(row)];
                        });
                    }),
                    [&](int32_t row) {
                        reportsOnCaller = reportsOnCaller && std::this_thread::get_id() == caller;
                        // Other bands may still be running here, hence the atomic counters.
                        EXPECT_EQ(runs[static_cast<size_t>(row)].load(), 1) << "reported before it ran: " << row;
                        reported.push_back(row);
                    });
    for (int32_t row = 0; row < kRows; ++row)
        EXPECT_EQ(runs[static_cast<size_t>(row)].load(), 1) << row;
    // Stops the test on a short list, which the loop below would index past its end.
    ASSERT_EQ(reported.size(), static_cast<size_t>(kRows));
    for (int32_t row = 0; row < kRows; ++row)
        EXPECT_EQ(reported[static_cast<size_t>(row)], row);
    EXPECT_TRUE(reportsOnCaller);
    EXPECT_EQ(made.load(), static_cast<int32_t>(workers.size())); // one piece of work per taking thread
    EXPECT_LE(made.load(), GetParam());
}

TEST_P(RowBands, AFailingBandIsRaisedOnTheCaller)
{
    auto run = [] {
        qm::RunRowBands(200, 0,
                        [](int32_t first, int32_t last) {
                            // The range is half-open: 128 to 160 throws, 118 to 150 does not.
                            if (first <= 150 && 150 < last)
                                throw std::runtime_error("row 150");
                        },
                        {});
    };
    EXPECT_THROW(run(), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Threads, RowBands, testing::Values(1, 3, 8));

} // namespace
