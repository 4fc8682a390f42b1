// Whether a failed allocation comes back as nil in this run, so that tests of allocation failure can run.
#pragma once

#include <cstdlib>
#include <string>

namespace qm::test {

// Under AddressSanitizer a failed allocation aborts unless allocator_may_return_null is set (CTest sets it).
inline bool AllocationFailuresAreReturned()
{
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    return options != nullptr && std::string(options).find("allocator_may_return_null=1") != std::string::npos;
#else
    return true;
#endif
}

} // namespace qm::test
