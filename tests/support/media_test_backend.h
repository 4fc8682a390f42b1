// The media layer's test devices in place of the machine's, for as long as the guard lives: two video sources of
// one name (the first draws the SMPTE bars, the second is black), an audio source, and a silent audio output.
#pragma once

#include "platform/devices/media/media_devices.h"
#include "tests/support/command_output.h"
#include "tests/support/test_paths.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {

inline constexpr const char* kTestCamera = "Test Camera";
inline constexpr const char* kTestMicrophone = "Test Microphone";
inline constexpr int32_t kCameraWidth = 64;
inline constexpr int32_t kCameraHeight = 48;

class TMediaTestBackend
{
public:
    explicit TMediaTestBackend(std::set<std::string> MissingElements = {})
    {
        FBackend.Devices = {
            {media::TMediaDeviceKind::VideoInput, kTestCamera, Camera("smpte")},
            {media::TMediaDeviceKind::VideoInput, kTestCamera, Camera("black")},
            {media::TMediaDeviceKind::AudioInput, kTestMicrophone, "audiotestsrc is-live=true"},
        };
        FBackend.MissingElements = std::move(MissingElements);
        media::UseTestMediaBackend(FBackend);
    }
    ~TMediaTestBackend() { media::UseTestMediaBackend(std::nullopt); }
    TMediaTestBackend(const TMediaTestBackend&) = delete;
    TMediaTestBackend& operator=(const TMediaTestBackend&) = delete;

    // A device plugged in while the guard lives.
    void Plug(media::TMediaDeviceKind Kind, const std::string& Name, const std::string& Description)
    {
        FBackend.Devices.push_back({Kind, Name, Description});
        media::UseTestMediaBackend(FBackend);
    }

    // Every file graph built while the guard lives holds its first video frame back Ms milliseconds.
    void DelayPreroll(int32_t Ms)
    {
        FBackend.PrerollDelayMs = Ms;
        media::UseTestMediaBackend(FBackend);
    }

    static std::string Camera(const std::string& Pattern)
    {
        return "videotestsrc is-live=true pattern=" + Pattern + CameraCaps();
    }
    // A camera that is no live one: Frames frames of the bars as fast as they are taken, then the end of its
    // stream, so that every capture of it writes the same bytes.
    static std::string CountedCamera(int32_t Frames)
    {
        return "videotestsrc num-buffers=" + std::to_string(Frames) + CameraCaps();
    }

private:
    static std::string CameraCaps()
    {
        // The caps end the description, where only a capsfilter element may stand.
        return " ! capsfilter caps=\"video/x-raw,format=BGR,width=" + std::to_string(kCameraWidth) +
               ",height=" + std::to_string(kCameraHeight) + ",framerate=25/1\"";
    }

    media::TTestMediaBackend FBackend;
};

// The first SMPTE frame at the test camera's size as gst-launch writes it: blue, green, red rows, top row first.
inline std::vector<uint8_t> GstLaunchSmpteFrame()
{
    return CommandOutput("gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,format=BGR,width=" +
                             std::to_string(kCameraWidth) + ",height=" + std::to_string(kCameraHeight) +
                             " ! fdsink fd=1",
                         "Debian package gstreamer1.0-tools");
}

inline std::string MediaFixture(const std::string& Name)
{
    return TestDataDir() + "/media/" + Name;
}

} // namespace qm::test
