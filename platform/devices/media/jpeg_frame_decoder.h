// Motion-JPEG streams decoded by a decoder the graph's user hands in (the program's own JPEG reader): GStreamer's
// decoder gives 4:4:4 pictures at 4:2:0, so the graph never decodes motion JPEG by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

typedef struct _GstElement GstElement;

namespace qm::media {

// Where a decoded frame goes.
class TFrameRows
{
public:
    virtual ~TFrameRows() = default;
    // Room for Height rows of Width blue, green, red pixels, top row first, Stride bytes apart; nullptr when there
    // is none for that size. Asked once a frame.
    virtual uint8_t* Rows(int32_t Width, int32_t Height, size_t& Stride) = 0;
};

// Decodes one stored frame (a whole JPEG picture) into Out; false when it cannot, and nothing is shown of it.
using TJpegFrameDecoder = std::function<bool(const uint8_t* Data, size_t Size, TFrameRows& Out)>;

// A GStreamer video decoder from image/jpeg to blue, green, red frames that decodes each frame with Decoder, keeping
// the stream's times and rate. A frame the decoder refuses is dropped, never shown broken: the stream has no frame at
// its time. The caller owns the floating reference.
GstElement* MakeJpegFrameDecoder(TJpegFrameDecoder Decoder);

} // namespace qm::media
