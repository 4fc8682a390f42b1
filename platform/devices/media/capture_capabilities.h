// The capabilities a video device offers, read from GStreamer's caps: each media type and format it streams in,
// with the frame sizes it allows and the bit rate where the caps state one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GstCaps GstCaps;

namespace qm::media {

struct TMediaCaptureCapability
{
    std::string MediaType;
    // The caps' "format" field; empty when they have none.
    std::string Format;
    // The caps' "bitrate" field in bits a second; 0 when they state none.
    uint32_t DataRate = 0;
    // The sizes allowed: a range's ends and step, a fixed size as both ends with step 0, a list's smallest and
    // largest with step 0. 0 where the caps leave the size open.
    int32_t MinimumWidth = 0;
    int32_t MinimumHeight = 0;
    int32_t MaximumWidth = 0;
    int32_t MaximumHeight = 0;
    int32_t WidthStep = 0;
    int32_t HeightStep = 0;
};

// One capability per structure of Caps and, where its "format" field lists several, per format, in the caps'
// order; empty for nil, empty or any caps.
std::vector<TMediaCaptureCapability> CaptureCapabilitiesOfCaps(const GstCaps* Caps);

} // namespace qm::media
