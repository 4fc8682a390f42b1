// What the media graph tests share: pictures compared with raw frames, the frames of the fixtures as ffmpeg
// decodes them, and waiting for a graph's event.
#pragma once

#include "core/bitmap/bitmap.h"
#include "io/media/direct_show.h"
#include "tests/support/ffmpeg_frames.h"
#include "tests/support/media_test_backend.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace qm::test {

// True when the picture is a cv24RGB copy of Frame (blue, green, red rows, top row first).
inline bool PictureEqualsFrame(TCVBitmap& Picture, const std::vector<uint8_t>& Frame, int32_t Width, int32_t Height)
{
    if (Picture.GetPixelFormat() != cv24RGB || Picture.GetWidth() != Width || Picture.GetHeight() != Height ||
        Frame.size() != static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3)
        return false;
    const size_t row = static_cast<size_t>(Width) * 3;
    for (int32_t y = 0; y < Height; ++y)
        if (std::memcmp(Picture.GetScanLine(y), Frame.data() + row * static_cast<size_t>(y), row) != 0)
            return false;
    return true;
}

// Whether two frames are cv24RGB pictures of the same size and pixels, byte for byte.
inline bool SameFrame(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetPixelFormat() != cv24RGB || B.GetPixelFormat() != cv24RGB || A.GetWidth() <= 0 ||
        A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return false;
    const size_t row = static_cast<size_t>(A.GetWidth()) * 3;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        if (std::memcmp(A.GetScanLine(y), B.GetScanLine(y), row) != 0)
            return false;
    return true;
}

// The largest difference of the picture from frame Index of ffmpeg's decode of File.
inline int DifferenceFromFfmpegFrame(TCVBitmap& Picture, const std::vector<uint8_t>& Frames, int Index)
{
    return MaxDifference(Frames, Picture.GetWidth(), Picture.GetHeight(), Index,
                         [&](int Y) { return static_cast<const uint8_t*>(Picture.GetScanLine(Y)); });
}

// Reads the graph's events until Code comes or Seconds pass.
inline bool WaitForEvent(TCVDirectShow& Graph, int32_t Code, int Seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < end) {
        int32_t code = 0;
        while (Graph.GetEventCode(code))
            if (code == Code)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Runs the graph until its grabber has taken a frame of the test camera's size (up to 5 s).
inline bool RunUntilGrabbed(TCVDirectShow& Graph, TCVBitmap& Picture)
{
    Graph.Run();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        Graph.GetSample(Picture);
        if (Picture.GetWidth() == kCameraWidth && Picture.GetHeight() == kCameraHeight)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline int32_t IndexOf(TStringList& List, const std::string& Name)
{
    for (int32_t i = 0; i < List.GetCount(); ++i)
        if (List.GetStrings(i) == Name)
            return i;
    return -1;
}

} // namespace qm::test
