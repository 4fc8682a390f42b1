// Frames of a video file as ffmpeg decodes them, and the comparison of a bottom-up 24-bit picture with one of them.
#pragma once

#include "tests/support/command_output.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// Every frame of the file's first video stream as ffmpeg decodes it: blue, green, red rows, top row first, frame
// after frame.
inline std::vector<uint8_t> FfmpegFramesBGR(const std::string& File)
{
    return CommandOutput("ffmpeg -v error -i '" + File + "' -map 0:v:0 -f rawvideo -pix_fmt bgr24 -",
                         "Debian package ffmpeg");
}

// The largest difference of a sample between frame Index of ffmpeg's frames and a picture whose rows Row(y)
// gives (top row 0, blue, green, red); -1 when ffmpeg has no such frame.
inline int MaxDifference(const std::vector<uint8_t>& Frames, int Width, int Height, int Index,
                         const std::function<const uint8_t*(int Y)>& Row)
{
    const size_t frameSize = static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3;
    if (Frames.size() < frameSize * static_cast<size_t>(Index + 1))
        return -1;
    const uint8_t* frame = Frames.data() + frameSize * static_cast<size_t>(Index);
    int worst = 0;
    for (int y = 0; y < Height; ++y) {
        const uint8_t* ours = Row(y);
        const uint8_t* theirs = frame + static_cast<size_t>(y) * static_cast<size_t>(Width) * 3;
        for (int x = 0; x < Width * 3; ++x)
            worst = std::max(worst, std::abs(ours[x] - theirs[x]));
    }
    return worst;
}

} // namespace qm::test
