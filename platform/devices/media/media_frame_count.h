// The frames of a file's video stream counted by reading the file to its end, for containers that state no
// length (a recorder's streamed file): what a duration query answers for them is only how far the demuxer has
// read so far.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm::media {

// The number of frames the first video stream of FileName holds: the file is demuxed to its end and the stream's
// buffers counted, nothing decoded. Nothing when the file cannot be read to its end within TimeoutMs or has no
// video stream.
std::optional<int64_t> CountVideoFrames(const std::string& FileName, int32_t TimeoutMs);

} // namespace qm::media
