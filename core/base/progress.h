// The one place where work reports progress to its owner and learns whether to stop.
#pragma once

#include <cstdint>

#include "core/base/defs.h"

namespace qm {

// Calls OnProgress with trunc(units * PercentFactor) when a listener is set.
// Returns true when the owner's abort flag is set, so a loop can stop between units.
bool ReportProgress(TProgressRec& progress, double units);

// True when the record carries an abort flag and it is set.
bool IsAborted(const TProgressRec& progress);

// Marks the work as failed or cancelled (a callee that fails sets the owner's flag).
void SetAborted(TProgressRec& progress);

// The percentage a report sends: trunc(units * factor), 0 for a value that is not a number,
// clamped to the 32-bit range instead of overflowing.
int32_t ProgressPercent(double units, double percentFactor);

// Reports trunc(units * Step) only when it differs from the value reported before; the first always goes out.
// Nothing is reported when OnProgress is empty.
class TChangedProgress
{
public:
    TChangedProgress(const TCVProgressEvent& onProgress, TObject* sender, double step)
        : FOnProgress(onProgress), FSender(sender), FStep(step)
    {
    }
    void Report(double units);

private:
    const TCVProgressEvent& FOnProgress;
    TObject* FSender;
    double FStep;
    int32_t FLast = -1;
};

} // namespace qm
