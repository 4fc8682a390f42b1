// The devices and compressors a media graph can be built from, by display name: capture devices from GStreamer's
// device monitor, compressors from the encoder factories, and a test backend of sources the tests define.
#pragma once

#include <cstdint>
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
};

// Replaces the backend (nothing: the machine's devices again). Set while no graph is being built.
void UseTestMediaBackend(std::optional<TTestMediaBackend> Backend);

// The display names of a kind, the machine's first (unless a test backend leaves them out), then the test
// backend's; empty when GStreamer cannot start.
std::vector<std::string> ListMediaDevices(TMediaDeviceKind Kind);
// A new element of the Occurrence-th device (from 0) of that kind named Name; nullptr when there is none. The
// caller owns the floating reference.
GstElement* MakeMediaDevice(TMediaDeviceKind Kind, const std::string& Name, int32_t Occurrence);
// A new element of Factory, unless the factory is missing or the test backend hides it.
GstElement* MakeMediaElement(const char* Factory, const char* Name);
// The audio output's element (autoaudiosink, or the test backend's).
GstElement* MakeAudioOutput(const char* Name);

} // namespace qm::media
