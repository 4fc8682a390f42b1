/*
 * Answers whether the processor has SSSE3 and AVX2, each asked once and kept in a function-local
 * static; other builds answer false.
 */
#include "platform/base/cpu_features.h"

namespace qm {

bool CpuHasSsse3()
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

bool CpuHasAvx2()
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace qm
