/*
 * Reads the time through one replaceable function held here, falling back to the steady clock.
 */
#include "platform/base/tick_count.h"

#include <chrono>
#include <utility>

namespace qm {

namespace {

std::function<uint32_t()>& TickSource()
{
    // Built on first use, so even calls during static initialisation find it constructed.
    static std::function<uint32_t()> source;
    return source;
}

} // namespace

uint32_t GetTickCount()
{
    if (const auto& source = TickSource())
        return source();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits: 4294967301 ms gives 5.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetTickCountSource(std::function<uint32_t()> Source)
{
    TickSource() = std::move(Source);
}

} // namespace qm
