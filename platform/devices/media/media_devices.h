// The devices and compressors a media graph can be built from, by display name: capture devices from GStreamer's
// device monitor, compressors from the encoder factories, and a test backend of sources the tests define.
#pragma once

#include "platform/devices/media/dvd_navigator.h"
#include "platform/devices/media/video4linux.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace qm::media {

enum class TMediaDeviceKind : uint8_t
{
    VideoInput,
    AudioInput,
    VideoCodec,
    AudioCodec
};

// A source the test backend adds after the real devices of its kind: a launch description whose last element
// gives the stream (for example "videotestsrc ! video/x-raw,width=64,height=48").
struct TTestMediaDevice
{
    TMediaDeviceKind Kind = TMediaDeviceKind::VideoInput;
    std::string Name;
    std::string Description;
    // The analog controls the device answers as a Video4Linux device (empty: it has none).
    TVideo4LinuxIoctl Video4Linux = {};
};

// What the tests put in place of the machine's devices and outputs.
struct TTestMediaBackend
{
    std::vector<TTestMediaDevice> Devices;
    // The audio output's launch description (the machine's: "autoaudiosink").
    std::string AudioOutput = "fakesink sync=true";
    // The machine's own devices are listed before these only when set: a test sees its devices alone.
    bool KeepMachineDevices = false;
    // Element factories the layer treats as not installed.
    std::set<std::string> MissingElements;
    // The navigator a DVD graph takes in place of the DVD element's (nullptr: the element's).
    std::shared_ptr<TDvdNavigator> DvdNavigator;
    // How long a file graph's first decoded video frame is held back, as a busy machine holds it (0: not at all).
    int32_t PrerollDelayMs = 0;
};

// Replaces the backend (nothing: the machine's devices again). Set while no graph is being built.
void UseTestMediaBackend(std::optional<TTestMediaBackend> Backend);

// The test backend's DVD navigator; nullptr without one.
std::shared_ptr<TDvdNavigator> TestDvdNavigator();
// The test backend's hold on a file graph's first frame in milliseconds; 0 without one.
int32_t TestPrerollDelayMs();

// The display names of a kind, the machine's first (unless a test backend leaves them out), then the test
// backend's; empty when GStreamer cannot start.
std::vector<std::string> ListMediaDevices(TMediaDeviceKind Kind);
// A new element of the Occurrence-th device (from 0) of that kind named Name; nullptr when there is none. The
// caller owns the floating reference.
GstElement* MakeMediaDevice(TMediaDeviceKind Kind, const std::string& Name, int32_t Occurrence);
// The analog controls of the Occurrence-th video input named Name, whose element is Element: the test backend's, or
// the Video4Linux device a v4l2src element reads; nullptr for a device without them.
std::unique_ptr<TVideoDeviceControls> MakeDeviceControls(const std::string& Name, int32_t Occurrence,
                                                         GstElement* Element);
// A new element of Factory, unless the factory is missing or the test backend hides it.
GstElement* MakeMediaElement(const char* Factory, const char* Name);
// The audio output's element (autoaudiosink, or the test backend's).
GstElement* MakeAudioOutput(const char* Name);

} // namespace qm::media
