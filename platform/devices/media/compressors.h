// The video compressors an AVI file can be written with: uncompressed frames, and GStreamer's encoders whose
// output avimux carries and the layer reads back, each under the four-character code of what it writes.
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

// The raw caps an encoder is fed a frame of this size in (the formats of its sink pad that keep every row and
// column of it), as a caps description; nothing when the encoder or avimux cannot take the size, or for
// uncompressed frames. Checked before the encoder starts: encoders may refuse a size only once they run, or drop
// rows of it. A format that halves the chroma of an odd side is kept only where the encoder, tried once on a
// small frame of that parity, codes it whole.
std::optional<std::string> EncoderInputCaps(const TMediaCompressor& Compressor, int32_t Width, int32_t Height);

} // namespace qm::media
