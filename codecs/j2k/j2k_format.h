// What the JPEG 2000 reader and writer share: OpenJPEG's streams over a TStream and owning handles for the
// library's objects.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <memory>

#include "core/base/defs.h"

class TStream;

namespace qm::j2k {

struct TCodecDeleter
{
    void operator()(opj_codec_t* Codec) const { opj_destroy_codec(Codec); }
};
struct TStreamDeleter
{
    void operator()(opj_stream_t* Stream) const { opj_stream_destroy(Stream); }
};
struct TImageDeleter
{
    void operator()(opj_image_t* Image) const { opj_image_destroy(Image); }
};
using TCodec = std::unique_ptr<opj_codec_t, TCodecDeleter>;
using TOpjStream = std::unique_ptr<opj_stream_t, TStreamDeleter>;
using TImage = std::unique_ptr<opj_image_t, TImageDeleter>;

// Where the library's callbacks find the caller's stream. Positions the library asks for count from Start,
// the stream's position when the work began. Must outlive the OpenJPEG stream made over it.
struct TStreamLink
{
    TStream* Stream = nullptr;
    int64_t Start = 0;
    TProgressRec* Progress = nullptr;
    bool WriteFailed = false;
};

// A reading stream over the bytes from the link's start to the stream's end.
TOpjStream MakeReadStream(TStreamLink& Link);
// A writing stream; a short write sets WriteFailed and the progress record's abort flag.
TOpjStream MakeWriteStream(TStreamLink& Link);

// Sends the library's messages nowhere: its errors come back as failed calls.
void SilenceCodec(opj_codec_t* Codec);

} // namespace qm::j2k
