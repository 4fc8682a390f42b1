// What an I/O component holds while an AVI file is open: the frame reader, or the writer with its next frame.
#pragma once

#include "platform/base/replacing_file.h"
#include "platform/devices/media/avi_frame_reader.h"
#include "platform/devices/media/avi_writer.h"

#include <cstdint>
#include <memory>
#include <string>

struct TCVAviFileState
{
    // Reading: the first video stream's reader (its stream information is the reader's).
    std::unique_ptr<qm::media::TAviFrameReader> Reader;
    // Writing: the writer, the file it writes beside the file it is to replace (which it replaces at a close that
    // completed it), the index of the next frame, and whether a frame was refused (the file then lacks it, and a
    // close keeps the file it was to replace).
    std::unique_ptr<qm::media::TAviWriter> Writer;
    std::unique_ptr<qm::TReplacingFile> WriteFile;
    int32_t AVIFrameIndex = 0;
    bool FrameRefused = false;
};
