// The video subtypes a capture format is named by, in the order the graph object lists them, each with the caps
// GStreamer streams it as. A subtype GStreamer has no stream for keeps its four characters as the format name,
// which no element offers: asking a device for it is refused like any format the device lacks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qm::media {

struct TVideoSubtype
{
    const char* Name;
    // The caps' media type, and their "format" field (nullptr: the media type has none).
    const char* MediaType;
    const char* Format;
};

inline constexpr size_t kVideoSubtypeCount = 36;
const std::array<TVideoSubtype, kVideoSubtypeCount>& VideoSubtypes();

// The first entry of that name (compared case-sensitively), or of those caps; -1 when none is.
int32_t VideoSubtypeOfName(const std::string& Name);
int32_t VideoSubtypeOfCaps(const std::string& MediaType, const std::string& Format);

} // namespace qm::media
