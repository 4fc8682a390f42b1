// The video compressors an AVI file can be written with: uncompressed frames, and GStreamer's encoders whose
// output avimux carries, each under a four-character code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::media {

// The code of uncompressed frames, written by the layer's own writer.
inline constexpr const char* kUncompressedCode = "DIB ";

struct TMediaCompressor
{
    std::string Code;        // four characters
    std::string Description; // the encoder's long name
    std::string Factory;     // the encoder's element factory; empty for uncompressed frames
};

// Uncompressed frames first, then the installed encoders in the order of their codes. Listed once and kept until
// ReleaseMediaState; empty when GStreamer cannot start.
std::vector<TMediaCompressor> ListCompressors();
// The compressor of a code (its first four characters, case kept); nothing for an unknown one.
std::optional<TMediaCompressor> FindCompressor(const std::string& Code);
// Drops the kept list (the layer's release).
void ForgetCompressors();

// True when avimux's video pad takes the compressor's output at this frame size (its pad template limits the sizes
// of most formats).
bool AviMuxTakes(const TMediaCompressor& Compressor, int32_t Width, int32_t Height);

} // namespace qm::media
