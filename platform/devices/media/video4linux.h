// The analog controls of a Video4Linux capture device as the graph object uses them: its inputs as a crossbar, its
// tuner by channel, its TV standards as a mask of the standards table's flags, and VCR locking. Every request goes
// through one ioctl-like function, so the tests answer them in place of a device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::media {

// A request and its argument (the structure the request names), answered as ioctl answers: 0 done, -1 refused.
using TVideo4LinuxIoctl = std::function<int(unsigned long Request, void* Argument)>;

// The physical kinds of crossbar pins.
inline constexpr int32_t kPinVideoTuner = 1;
inline constexpr int32_t kPinVideoComposite = 2;
inline constexpr int32_t kPinVideoSVideo = 3;
inline constexpr int32_t kPinVideoDecoder = 12;
inline constexpr int32_t kPinAudioTuner = 0x1000;
inline constexpr int32_t kPinAudioLine = 0x1001;
inline constexpr int32_t kPinAudioDecoder = 0x1009;

struct TCrossbarPin
{
    int32_t Kind = 0;
    std::string Name;
};

// A control of the device: a whole number, a switch or a menu (the names of its items from Minimum on; an item
// the device does not name is empty).
struct TDeviceControl
{
    enum TKind : uint8_t
    {
        Integer,
        Boolean,
        Menu
    };
    uint32_t Id = 0;
    std::string Name;
    TKind Kind = Integer;
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    int32_t Value = 0;
    std::vector<std::string> Items;
};

class TVideoDeviceControls
{
public:
    // Reads what the device has: its inputs, its audio inputs, its tuner and whether it knows TV standards.
    explicit TVideoDeviceControls(TVideo4LinuxIoctl Ioctl);
    // The device file at Path; nullptr when it cannot be opened.
    static std::unique_ptr<TVideoDeviceControls> Open(const std::string& Path);
    ~TVideoDeviceControls();
    TVideoDeviceControls(const TVideoDeviceControls&) = delete;
    TVideoDeviceControls& operator=(const TVideoDeviceControls&) = delete;

    // The crossbar: its outputs are the video decoder and, when the device has audio inputs, the audio decoder;
    // its inputs the device's video inputs, then its audio inputs. A device without inputs has no crossbar.
    bool HasCrossbar() const { return !FInputs.empty(); }
    const std::vector<TCrossbarPin>& CrossbarOutputs() const { return FOutputs; }
    const std::vector<TCrossbarPin>& CrossbarInputs() const { return FInputs; }
    // The input routed to an output; nothing when the output or the device's answer is not one of the pins.
    std::optional<int32_t> RoutedTo(int32_t Output);
    // Routes a video input to the video decoder, or an audio input to the audio decoder.
    bool Route(int32_t Output, int32_t Input);

    // The tuner: the device has frequencies only, so the channel is kept here and tuned by the channel plan.
    bool HasTuner() const { return FTuner.has_value(); }
    // False, the channel unchanged, for a channel the plan lacks or a tuner that refuses its frequency.
    bool SetChannel(int32_t Channel);
    int32_t Channel() const { return FChannel; }
    // Whether the tuner reports a signal at the current frequency.
    bool FindSignal();

    // TV standards: whether the device knows any, and those it offers as the table's flags.
    bool HasDecoder() const { return FHasStandards; }
    uint32_t AvailableStandards();
    bool SetStandard(uint32_t Flag);
    // Sets the device's VCR control (one whose name speaks of a VCR); false when it has none.
    bool SetVcrLocking(bool Locked);

    // The controls the device offers and may change, with their values now.
    std::vector<TDeviceControl> Controls() const;
    bool SetControl(uint32_t Id, int32_t Value);

private:
    int Request(unsigned long Code, void* Argument) const;

    TVideo4LinuxIoctl FIoctl;
    int FFile = -1;
    std::vector<TCrossbarPin> FOutputs, FInputs;
    // The device's index of each input pin; video inputs come first.
    std::vector<uint32_t> FDeviceIndex;
    size_t FVideoInputs = 0;
    std::optional<uint32_t> FTuner;
    int32_t FChannel = 0;
    bool FHasStandards = false;
};

// The vision carrier of a channel in Hz by the channel plan (western Europe: VHF bands I and III, UHF); nothing
// for a channel the plan lacks.
std::optional<uint64_t> ChannelFrequency(int32_t Channel);

} // namespace qm::media
