// The video compressors an AVI file can be written with, listed and chosen.
#pragma once

#include "platform/base/lists.h"

#include <memory>
#include <optional>
#include <string>

// Shows the compressor dialog; the chosen compressor's four-character code, empty when cancelled.
std::string CVAVISelectCodec();
// The four-character codes of all compressors: uncompressed frames ("DIB ") and each installed GStreamer encoder
// whose output avimux carries.
std::unique_ptr<TStringList> CVAVIGetCodecs();
// Their descriptions (the encoders' long names), in the same order.
std::unique_ptr<TStringList> CVAVIGetCodecsDescription();

namespace qm {

// Starts the media layer when nothing has yet (gAVIFILEinit records it); false when it cannot start.
bool CVStartAVIFile();

} // namespace qm
