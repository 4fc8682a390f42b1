/*
 * Lets vector loops run only where the processor has AVX2 and the switch is on.
 */
#include "codecs/jpeg/jpeg_vector_kernels.h"

#include "platform/base/cpu_features.h"

#include <atomic>

namespace qm::jpeg {

namespace {

constinit std::atomic<bool> gAllowed{true};

} // namespace

bool UseVectorKernels()
{
    static const bool present = CpuHasAvx2();
    // Relaxed order is enough, as the flag publishes no other data.
    return present && gAllowed.load(std::memory_order_relaxed);
}

void AllowVectorKernels(bool Allowed)
{
    gAllowed.store(Allowed, std::memory_order_relaxed);
}

} // namespace qm::jpeg
