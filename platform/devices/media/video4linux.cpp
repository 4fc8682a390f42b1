// Video4Linux controls over the kernel's interface (linux/videodev2.h).
#include "platform/devices/media/video4linux.h"

#include "platform/base/strings.h"
#include "platform/devices/media/analog_standards.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qm::media {

namespace {

// A device lists its inputs, standards and controls by index until it refuses one: one that never refuses is
// read no further than this.
constexpr uint32_t kMaxEntries = 64;
// This limits the queries, not the results: controls that Controls skips use it up as well.
constexpr uint32_t kMaxControls = 256;
// Signal strength runs from 0 to 65535; a tuner that has locked on a station reports the upper half.
constexpr int32_t kSignalFound = 0x8000;

// A name field of the kernel's structures, which a faulty driver may leave without its terminating zero.
template <size_t N>
std::string FieldText(const uint8_t (&Field)[N])
{
    // The length stops at the first zero or at N, so a 32-byte field without a zero gives 32
    // characters and nothing past it is read.
    const char* text = reinterpret_cast<const char*>(Field);
    return std::string(text, strnlen(text, N));
}

bool Mentions(const std::string& Text, const char* Word)
{
    // Only Text is lowered, so Word must already be in lower case to match.
    return LowerCase(Text).find(Word) != std::string::npos;
}

} // namespace

// Numbers the crossbar's pins: video inputs first, then audio inputs, with FVideoInputs as the
// border and FDeviceIndex giving the device's own index for each pin. With two video inputs and
// one audio input, pins 0 and 1 are video, and pin 2 is audio input 0 of the device.
TVideoDeviceControls::TVideoDeviceControls(TVideo4LinuxIoctl Ioctl) : FIoctl(std::move(Ioctl))
{
    uint32_t tunerAudio = 0;
    for (uint32_t i = 0; i < kMaxEntries; ++i) {
        v4l2_input input{};
        input.index = i;
        if (Request(VIDIOC_ENUMINPUT, &input) != 0)
            break;
        const std::string name = FieldText(input.name);
        const bool tuner = input.type == V4L2_INPUT_TYPE_TUNER;
        // The tuner is known by its type, S-Video only by its name; whatever is left counts as
        // composite.
        FInputs.push_back({tuner                       ? kPinVideoTuner
                           : Mentions(name, "s-video") ? kPinVideoSVideo
                                                       : kPinVideoComposite,
                           name});
        FDeviceIndex.push_back(i);
        // Only the first tuner is used for channels and signal, and its audio mask marks the sound
        // inputs below.
        if (tuner && !FTuner) {
            FTuner = input.tuner;
            tunerAudio = input.audioset;
        }
    }
    // This must be taken before the audio inputs are added to the same list.
    FVideoInputs = FInputs.size();
    // The tuner's audio mask has 32 bits while this loop can reach 63, so inputs from 32 on are
    // never tested: a shift that wide is undefined. A mask of 2 marks audio input 1.
    for (uint32_t i = 0; i < kMaxEntries; ++i) {
        v4l2_audio audio{};
        audio.index = i;
        if (Request(VIDIOC_ENUMAUDIO, &audio) != 0)
            break;
        // The audio inputs that go with the tuner's video input carry its sound.
        const bool tuner = i < 32 && (tunerAudio & (1u << i)) != 0;
        FInputs.push_back({tuner ? kPinAudioTuner : kPinAudioLine, FieldText(audio.name)});
        FDeviceIndex.push_back(i);
    }
    // A decoder is listed only when it has inputs, so output 0 is the audio decoder on a device
    // without video inputs. RoutedTo and Route therefore go by Kind, not by position.
    if (FVideoInputs > 0)
        FOutputs.push_back({kPinVideoDecoder, "Video Decoder"});
    if (FInputs.size() > FVideoInputs)
        FOutputs.push_back({kPinAudioDecoder, "Audio Decoder"});
    v4l2_standard standard{};
    standard.index = 0;
    FHasStandards = Request(VIDIOC_ENUMSTD, &standard) == 0;
}

std::unique_ptr<TVideoDeviceControls> TVideoDeviceControls::Open(const std::string& Path)
{
    const int file = ::open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return nullptr;
    // The constructor already sends requests through this function, so the file must be open
    // before it runs. FFile is set afterwards and makes the destructor close the file.
    auto controls = std::make_unique<TVideoDeviceControls>([file](unsigned long Code, void* Argument) {
        int result = -1;
        // A signal can interrupt the call; without the repeat, an interrupted listing would look
        // like the end of the list.
        do
            result = ::ioctl(file, Code, Argument);
        while (result == -1 && errno == EINTR);
        return result;
    });
    controls->FFile = file;
    return controls;
}

TVideoDeviceControls::~TVideoDeviceControls()
{
    if (FFile >= 0)
        ::close(FFile);
}

int TVideoDeviceControls::Request(unsigned long Code, void* Argument) const
{
    // Without a function each request counts as refused, so the lists stay empty and the setters
    // return false.
    return FIoctl ? FIoctl(Code, Argument) : -1;
}

// The crossbar -----------------------------------------------------------------------------------------------------

std::optional<int32_t> TVideoDeviceControls::RoutedTo(int32_t Output)
{
    if (Output < 0 || static_cast<size_t>(Output) >= FOutputs.size())
        return std::nullopt;
    const bool video = FOutputs[static_cast<size_t>(Output)].Kind == kPinVideoDecoder;
    uint32_t current = 0;
    if (video) {
        int index = 0;
        if (Request(VIDIOC_G_INPUT, &index) != 0 || index < 0)
            return std::nullopt;
        current = static_cast<uint32_t>(index);
    } else {
        v4l2_audio audio{};
        if (Request(VIDIOC_G_AUDIO, &audio) != 0)
            return std::nullopt;
        current = audio.index;
    }
    // The device counts video and audio inputs each from 0, so the search keeps to one side: with
    // two video inputs, audio index 0 is pin 2, not pin 0.
    const size_t first = video ? 0 : FVideoInputs;
    const size_t last = video ? FVideoInputs : FInputs.size();
    for (size_t pin = first; pin < last; ++pin)
        if (FDeviceIndex[pin] == current)
            return static_cast<int32_t>(pin);
    // The device may name an input that was not listed at construction; it has no pin.
    return std::nullopt;
}

bool TVideoDeviceControls::Route(int32_t Output, int32_t Input)
{
    if (Output < 0 || static_cast<size_t>(Output) >= FOutputs.size() || Input < 0 ||
        static_cast<size_t>(Input) >= FInputs.size())
        return false;
    const size_t pin = static_cast<size_t>(Input);
    if (FOutputs[static_cast<size_t>(Output)].Kind == kPinVideoDecoder) {
        // Each decoder takes only pins from its own side of the border, so a video output refuses
        // an audio pin and the reverse.
        if (pin >= FVideoInputs)
            return false;
        int index = static_cast<int>(FDeviceIndex[pin]);
        return Request(VIDIOC_S_INPUT, &index) == 0;
    }
    if (pin < FVideoInputs)
        return false;
    v4l2_audio audio{};
    audio.index = FDeviceIndex[pin];
    return Request(VIDIOC_S_AUDIO, &audio) == 0;
}

// The tuner --------------------------------------------------------------------------------------------------------

std::optional<uint64_t> ChannelFrequency(int32_t Channel)
{
    constexpr uint64_t kMHz = 1000000;
    // Each band counts up from its first channel in steps of 7 or 8 MHz: channel 4 is 48.25 + 14 =
    // 62.25 MHz, channel 25 is 471.25 + 32 = 503.25 MHz. Channels between the bands, such as 13,
    // have none.
    if (Channel >= 2 && Channel <= 4)
        return 48250000 + 7 * kMHz * static_cast<uint64_t>(Channel - 2);
    if (Channel >= 5 && Channel <= 12)
        return 175250000 + 7 * kMHz * static_cast<uint64_t>(Channel - 5);
    if (Channel >= 21 && Channel <= 69)
        return 471250000 + 8 * kMHz * static_cast<uint64_t>(Channel - 21);
    return std::nullopt;
}

bool TVideoDeviceControls::SetChannel(int32_t Channel)
{
    const std::optional<uint64_t> hertz = ChannelFrequency(Channel);
    if (!FTuner || !hertz)
        return false;
    v4l2_tuner tuner{};
    tuner.index = *FTuner;
    if (Request(VIDIOC_G_TUNER, &tuner) != 0)
        return false;
    // The tuner counts in steps of 62.5 Hz when it says so, else of 62.5 kHz.
    const uint64_t step = (tuner.capability & V4L2_TUNER_CAP_LOW) != 0 ? 1 : 1000;
    // Doubling both sides keeps the 62.5 in whole numbers. Channel 5, at 175,250,000 Hz, gives
    // 350,500,000 / 125,000 = 2804 units of 62.5 kHz, or 2,804,000 units of 62.5 Hz.
    const uint64_t units = *hertz * 2 / (125 * step);
    // The tuner reports its range in the same units. Passing this test also means the value fits
    // the 32-bit field below.
    if (units < tuner.rangelow || units > tuner.rangehigh)
        return false;
    v4l2_frequency frequency{};
    frequency.tuner = *FTuner;
    frequency.type = tuner.type;
    frequency.frequency = static_cast<uint32_t>(units);
    if (Request(VIDIOC_S_FREQUENCY, &frequency) != 0)
        return false;
    // The channel is remembered only once the device has accepted it; after a failure the earlier
    // one stays.
    FChannel = Channel;
    return true;
}

bool TVideoDeviceControls::FindSignal()
{
    if (!FTuner)
        return false;
    v4l2_tuner tuner{};
    tuner.index = *FTuner;
    // Reads the strength once, without waiting for the tuner to settle: 32768 counts as found,
    // 32767 does not.
    return Request(VIDIOC_G_TUNER, &tuner) == 0 && tuner.signal >= kSignalFound;
}

// Standards and VCR locking -----------------------------------------------------------------------------------------

uint32_t TVideoDeviceControls::AvailableStandards()
{
    uint64_t offered = 0;
    for (uint32_t i = 0; i < kMaxEntries; ++i) {
        v4l2_standard standard{};
        standard.index = i;
        if (Request(VIDIOC_ENUMSTD, &standard) != 0)
            break;
        // Each entry may cover several standards, so their bits are merged before they are
        // translated to the layer's flags.
        offered |= standard.id;
    }
    return AnalogFlagsOfVideo4Linux(offered);
}

bool TVideoDeviceControls::SetStandard(uint32_t Flag)
{
    // Flag must equal the flag of one table entry; 0 or a combination that has no entry of its own
    // is refused without asking the device.
    for (const TAnalogStandard& standard : AnalogStandards())
        if (Flag != 0 && standard.Flag == Flag) {
            v4l2_std_id id = standard.Video4Linux;
            return Request(VIDIOC_S_STD, &id) == 0;
        }
    return false;
}

std::vector<TDeviceControl> TVideoDeviceControls::Controls() const
{
    std::vector<TDeviceControl> result;
    v4l2_queryctrl query{};
    // With this flag the driver returns the first control whose id is above the given one, so
    // starting from 0 walks them all without knowing the ids.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (uint32_t i = 0; i < kMaxControls; ++i) {
        if (Request(VIDIOC_QUERYCTRL, &query) != 0)
            break;
        // The driver has replaced the id with that of the control it found. It is saved first and
        // the flag put back at once, so that the skip below still moves on to the next control.
        const uint32_t id = query.id;
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        const bool kept = query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN ||
                          query.type == V4L2_CTRL_TYPE_MENU;
        if (!kept || (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) != 0 ||
            query.minimum > query.maximum)
            continue;
        TDeviceControl control;
        control.Id = id;
        control.Name = FieldText(query.name);
        control.Kind = query.type == V4L2_CTRL_TYPE_BOOLEAN ? TDeviceControl::Boolean
                       : query.type == V4L2_CTRL_TYPE_MENU  ? TDeviceControl::Menu
                                                            : TDeviceControl::Integer;
        control.Minimum = query.minimum;
        control.Maximum = query.maximum;
        v4l2_control value{};
        value.id = id;
        // A control whose value cannot be read shows its default instead of being left out.
        control.Value = Request(VIDIOC_G_CTRL, &value) == 0 ? value.value : query.default_value;
        // Items are kept in step with value minus Minimum, so an entry the driver refuses still
        // gets an empty name: a menu from 1 to 3 without entry 2 gives three items, the middle one
        // empty. The 64-bit counter can pass a maximum at the top of the 32-bit range without
        // overflowing.
        if (control.Kind == TDeviceControl::Menu)
            for (int64_t item = query.minimum; item <= query.maximum && control.Items.size() < kMaxEntries; ++item) {
                v4l2_querymenu menu{};
                menu.id = id;
                menu.index = static_cast<uint32_t>(item);
                control.Items.push_back(Request(VIDIOC_QUERYMENU, &menu) == 0 ? FieldText(menu.name) : "");
            }
        result.push_back(std::move(control));
    }
    return result;
}

// The value is sent as given; checking the range is up to the caller, as the control pages do.
bool TVideoDeviceControls::SetControl(uint32_t Id, int32_t Value)
{
    v4l2_control control{};
    control.id = Id;
    control.value = Value;
    return Request(VIDIOC_S_CTRL, &control) == 0;
}

bool TVideoDeviceControls::SetVcrLocking(bool Locked)
{
    // The first usable control with "vcr" in its name, in upper or lower case, is switched. The
    // result is false when there is none or the device refuses.
    for (const TDeviceControl& control : Controls())
        if (Mentions(control.Name, "vcr"))
            return SetControl(control.Id, Locked ? 1 : 0);
    return false;
}

} // namespace qm::media
