// Runs identification over a file held in memory, for the tests of containers and of the camera table.
#pragma once

#include "codecs/camera_raw/camera_raw_internal.h"
#include "core/base/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm::test::camera_raw {

struct TIdentified
{
    int32_t Result;
    std::unique_ptr<qm::camera_raw::TCVRawState> State;
    std::string Make() const { return State->Make.data(); }
    std::string Model() const { return State->Model.data(); }
};

// Identifies Bytes with the options Setup sets on the fresh state first.
inline TIdentified IdentifyWith(const std::vector<uint8_t>& Bytes,
                                const std::function<void(qm::camera_raw::TCVRawState&)>& Setup)
{
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    auto state = qm::camera_raw::MakeRawState();
    state->Stream = &stream;
    if (Setup)
        Setup(*state);
    const int32_t result = qm::camera_raw::recognise_camera(*state);
    state->Stream = nullptr;
    return {result, std::move(state)};
}

inline TIdentified Identify(const std::vector<uint8_t>& Bytes, bool FourColorRGB = false)
{
    return IdentifyWith(Bytes, [&](qm::camera_raw::TCVRawState& S) { S.FourColorRGB = FourColorRGB; });
}

} // namespace qm::test::camera_raw
