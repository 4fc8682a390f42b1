/*
 * Decodes one in-memory JPEG picture into a 24-bit bitmap, and wraps that step in a callback that
 * copies the result into rows supplied by the frame's receiver.
 */
#include "io/media/motion_jpeg.h"

#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"

#include <atomic>
#include <climits>
#include <cstring>

bool DecodeMotionJpegFrame(const uint8_t* Data, size_t Size, TCVBitmap& Picture)
{
    // Checked before the cast below, which would turn a size above INT32_MAX into a wrong length.
    if (Data == nullptr || Size == 0 || Size > static_cast<size_t>(INT32_MAX))
        return false;
    TCVMemStream stream(Data, static_cast<int32_t>(Size));
    // The frame's own reading goes into parameters of its own: the file's are the file's.
    TIOParamsVals scratch(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    TCVBitmap decoded;
    ReadJPegStream(&stream, nullptr, decoded, scratch, progress, {.DropAppliedICC = true});
    // Failure is read from the lent abort flag or a format other than cv24RGB; the row copy relies
    // on three bytes per pixel.
    if (aborting || decoded.GetPixelFormat() != cv24RGB)
        return false;
    Picture.Assign(&decoded);
    return true;
}

qm::media::TJpegFrameDecoder MotionJpegDecoder()
{
    return [](const uint8_t* Data, size_t Size, qm::media::TFrameRows& Out) {
        TCVBitmap picture;
        if (!DecodeMotionJpegFrame(Data, Size, picture))
            return false;
        const int32_t width = picture.GetWidth();
        const int32_t height = picture.GetHeight();
        size_t stride = 0;
        uint8_t* rows = Out.Rows(width, height, stride);
        if (rows == nullptr)
            return false;
        // cv24RGB rows hold blue, green, red, as the graph's frames do.
        const size_t rowBytes = static_cast<size_t>(width) * 3;
        // Copied row by row because the target's stride may exceed rowBytes: 5 pixels fill 15
        // bytes, yet rows may start 16 apart.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(rows + static_cast<size_t>(y) * stride, picture.GetScanLine(y), rowBytes);
        return true;
    };
}
