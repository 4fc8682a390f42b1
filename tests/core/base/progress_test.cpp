// The progress protocol: reported percentages, silent records and the abort flag.
#include "core/base/progress.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct Recorder
{
    std::vector<int32_t> reports;
    TProgressRec Record()
    {
        TProgressRec rec;
        // The lambda holds a pointer to this Recorder, so the recorder must stay in place and
        // outlive the record it hands out.
        rec.OnProgress = [this](TObject*, int32_t per) { reports.push_back(per); };
        return rec;
    }
};

TEST(Progress, ReaderFactorStopsJustBelowHundred)
{
    struct Row
    {
        int32_t rows;
        int32_t last;
    };
    for (const Row row : {Row{1, 66}, Row{100, 99}, Row{3, 85}}) {
        Recorder recorder;
        TProgressRec rec = recorder.Record();
        // The extra half row keeps the last report under 100: for 1 row 100 / 1.5 = 66.67, for 3
        // rows 3 x 100 / 3.5 = 85.7. Percentages are truncated, hence 66 and 85.
        rec.PercentFactor = 100.0 / (row.rows + 0.5);
        for (int32_t y = 1; y <= row.rows; ++y)
            qm::ReportProgress(rec, y);
        ASSERT_EQ(recorder.reports.size(), size_t(row.rows));
        EXPECT_EQ(recorder.reports.back(), row.last) << row.rows;
    }
}

TEST(Progress, SenderIsPassedThrough)
{
    // A non-null marker that is never dereferenced; it turns null only if the method really runs
    // and receives the record's default sender.
    TObject* seen = reinterpret_cast<TObject*>(1);
    TProgressRec rec;
    rec.OnProgress = [&](TObject* sender, int32_t) { seen = sender; };
    qm::ReportProgress(rec, 1);
    EXPECT_EQ(seen, nullptr);
}

TEST(Progress, RecordWithoutMethodStaysSilentAndNeverAborts)
{
    TProgressRec rec;
    rec.PercentFactor = 100.0 / 3;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(qm::ReportProgress(rec, i));
    qm::SetAborted(rec); // no flag to set: must not crash
    EXPECT_FALSE(qm::IsAborted(rec));
}

TEST(Progress, AbortFlagIsSeenAndSet)
{
    std::atomic<bool> abort{false};
    TProgressRec rec;
    // The record keeps just a pointer, so the flag must outlive it.
    rec.AbortFlag = &abort;
    EXPECT_FALSE(qm::ReportProgress(rec, 0));
    qm::SetAborted(rec);
    EXPECT_TRUE(abort.load());
    // A true result is the signal for a working loop to stop.
    EXPECT_TRUE(qm::ReportProgress(rec, 1));
}

TEST(Progress, PercentOfUnusableFactorsDoesNotOverflow)
{
    EXPECT_EQ(qm::ProgressPercent(0, 100.0 / 0.0), 0); // 0 x infinity
    // The product exceeds the range of a double and becomes infinity, which has to be clamped
    // before the integer conversion.
    EXPECT_EQ(qm::ProgressPercent(1e300, 1e10), INT32_MAX);
    // 2 x 49.99 = 99.98 is cut to 99, not rounded up to 100.
    EXPECT_EQ(qm::ProgressPercent(2, 49.99), 99);
}

} // namespace
