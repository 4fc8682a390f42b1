// Progress reports and the abort flag of TProgressRec.
#include "core/base/progress.h"

#include "core/base/numeric.h"

namespace qm {

int32_t ProgressPercent(double units, double percentFactor)
{
    return TruncToInt32(units * percentFactor);
}

bool ReportProgress(TProgressRec& progress, double units)
{
    if (progress.OnProgress)
        progress.OnProgress(progress.Sender, ProgressPercent(units, progress.PercentFactor));
    // Read after the listener returns, so an abort it sets during this report already stops the
    // caller at this unit.
    return IsAborted(progress);
}

bool IsAborted(const TProgressRec& progress)
{
    // Relaxed order carries the flag alone: seeing true does not make the setting thread's other
    // writes visible.
    return progress.AbortFlag != nullptr && progress.AbortFlag->load(std::memory_order_relaxed);
}

void SetAborted(TProgressRec& progress)
{
    if (progress.AbortFlag != nullptr)
        progress.AbortFlag->store(true, std::memory_order_relaxed);
}

void TChangedProgress::Report(double units)
{
    if (!FOnProgress)
        return;
    const int32_t percent = ProgressPercent(units, FStep);
    // With a step of 0.5, units 1, 2 and 3 give 0, 1 and 1, so the third call sends nothing.
    if (percent != FLast)
        FOnProgress(FSender, percent);
    FLast = percent;
}

} // namespace qm
