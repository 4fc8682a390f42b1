// The analog TV standards a capture device may offer, in the order the graph object numbers them: each with its
// name, the flag a standards mask sets for it, and the Video4Linux standard of the same name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm::media {

struct TAnalogStandard
{
    const char* Name;
    uint32_t Flag;
    uint64_t Video4Linux;
};

inline constexpr size_t kAnalogStandardCount = 20;
const std::array<TAnalogStandard, kAnalogStandardCount>& AnalogStandards();

// The flags of the table's standards that a Video4Linux standards set holds; its other bits are dropped.
uint32_t AnalogFlagsOfVideo4Linux(uint64_t Standards);

} // namespace qm::media
