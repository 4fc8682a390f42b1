// The system's millisecond tick count: a steady clock that wraps at 2^32, as callers that subtract two readings
// in unsigned arithmetic expect. Tests replace the clock so that timed behaviour runs without waiting.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

uint32_t GetTickCount();

// Replaces the clock; an empty function brings back the steady clock. Set on the user-interface thread only.
void SetTickCountSource(std::function<uint32_t()> Source);

} // namespace qm
