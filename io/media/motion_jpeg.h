// Motion-JPEG frames decoded by the JPEG reader, whatever holds them: the AVI reader's stored frames and the media
// graph's streams of any container.
#pragma once

#include "platform/devices/media/jpeg_frame_decoder.h"

#include <cstddef>
#include <cstdint>

class TCVBitmap;

// Decodes one frame (a whole JPEG picture) into Picture as cv24RGB; false, Picture as it was, when it cannot.
bool DecodeMotionJpegFrame(const uint8_t* Data, size_t Size, TCVBitmap& Picture);

// The media graph's motion-JPEG decoder over DecodeMotionJpegFrame.
qm::media::TJpegFrameDecoder MotionJpegDecoder();
