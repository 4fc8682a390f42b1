// A Video4Linux device that answers the layer's ioctl requests from a table: inputs (a tuner among them), audio
// inputs, TV standards, a tuner with one station, controls; it keeps what was set so tests can read it back.
// TFakeTunerBackend puts it in the media layer's test backend behind a live videotestsrc.
#pragma once

#include "platform/devices/media/media_devices.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

struct TFakeVideo4Linux
{
    struct TInput
    {
        std::string Name;
        bool Tuner = false;
        uint32_t AudioSet = 0;
    };
    struct TControl
    {
        uint32_t Id = 0;
        std::string Name;
        int32_t Value = 0;
        uint32_t Type = V4L2_CTRL_TYPE_INTEGER;
        int32_t Minimum = 0, Maximum = 255;
    };

    std::vector<TInput> Inputs;
    std::vector<std::string> AudioInputs;
    // The ids each standard index answers.
    std::vector<uint64_t> Standards;
    // The tuner's range in 62.5 kHz steps, the station's frequency and its strength there.
    uint32_t RangeLow = 0, RangeHigh = 0;
    uint32_t Capability = 0;
    uint32_t Station = 0;
    int32_t StationSignal = 0xFFFF;
    std::vector<TControl> Controls;
    // What the device is set to.
    int32_t Input = 0;
    uint32_t Audio = 0;
    uint32_t Frequency = 0;
    uint64_t Standard = 0;

    template <size_t N>
    void Name(uint8_t (&Field)[N], const std::string& Text) const
    {
        std::memset(Field, 0, N);
        std::memcpy(Field, Text.data(), std::min(Text.size(), N - 1));
    }

    int Ioctl(unsigned long Code, void* Argument)
    {
        switch (Code) {
        case VIDIOC_ENUMINPUT: {
            auto* input = static_cast<v4l2_input*>(Argument);
            if (input->index >= Inputs.size())
                return -1;
            const TInput& entry = Inputs[input->index];
            Name(input->name, entry.Name);
            input->type = entry.Tuner ? V4L2_INPUT_TYPE_TUNER : V4L2_INPUT_TYPE_CAMERA;
            input->audioset = entry.AudioSet;
            input->tuner = 0;
            return 0;
        }
        case VIDIOC_ENUMAUDIO: {
            auto* audio = static_cast<v4l2_audio*>(Argument);
            if (audio->index >= AudioInputs.size())
                return -1;
            Name(audio->name, AudioInputs[audio->index]);
            return 0;
        }
        case VIDIOC_G_INPUT:
            *static_cast<int*>(Argument) = Input;
            return 0;
        case VIDIOC_S_INPUT: {
            const int index = *static_cast<int*>(Argument);
            if (index < 0 || static_cast<size_t>(index) >= Inputs.size())
                return -1;
            Input = index;
            return 0;
        }
        case VIDIOC_G_AUDIO:
            static_cast<v4l2_audio*>(Argument)->index = Audio;
            return 0;
        case VIDIOC_S_AUDIO:
            if (static_cast<v4l2_audio*>(Argument)->index >= AudioInputs.size())
                return -1;
            Audio = static_cast<v4l2_audio*>(Argument)->index;
            return 0;
        case VIDIOC_ENUMSTD: {
            auto* standard = static_cast<v4l2_standard*>(Argument);
            if (standard->index >= Standards.size())
                return -1;
            standard->id = Standards[standard->index];
            return 0;
        }
        case VIDIOC_S_STD:
            Standard = *static_cast<v4l2_std_id*>(Argument);
            return 0;
        case VIDIOC_G_TUNER: {
            auto* tuner = static_cast<v4l2_tuner*>(Argument);
            if (RangeHigh == 0 || tuner->index != 0)
                return -1;
            tuner->type = V4L2_TUNER_ANALOG_TV;
            tuner->capability = Capability;
            tuner->rangelow = RangeLow;
            tuner->rangehigh = RangeHigh;
            tuner->signal = Frequency == Station ? StationSignal : 0;
            return 0;
        }
        case VIDIOC_S_FREQUENCY:
            Frequency = static_cast<v4l2_frequency*>(Argument)->frequency;
            return 0;
        case VIDIOC_QUERYCTRL: {
            auto* query = static_cast<v4l2_queryctrl*>(Argument);
            const uint32_t after = query->id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
            for (const TControl& control : Controls)
                if (control.Id > after) {
                    query->id = control.Id;
                    Name(query->name, control.Name);
                    query->flags = 0;
                    query->type = control.Type;
                    query->minimum = control.Minimum;
                    query->maximum = control.Maximum;
                    return 0;
                }
            return -1;
        }
        case VIDIOC_G_CTRL: {
            auto* value = static_cast<v4l2_control*>(Argument);
            for (const TControl& control : Controls)
                if (control.Id == value->id) {
                    value->value = control.Value;
                    return 0;
                }
            return -1;
        }
        case VIDIOC_S_CTRL: {
            auto* value = static_cast<v4l2_control*>(Argument);
            for (TControl& control : Controls)
                if (control.Id == value->id) {
                    control.Value = value->value;
                    return 0;
                }
            return -1;
        }
        default:
            return -1;
        }
    }

    // An analog TV card: a tuner whose sound is the first audio input, two camera inputs, PAL B, D and I.
    static std::shared_ptr<TFakeVideo4Linux> TvCard()
    {
        auto card = std::make_shared<TFakeVideo4Linux>();
        card->Inputs = {{"Television", true, 0b01}, {"Composite1", false, 0b10}, {"S-Video", false, 0b10}};
        card->AudioInputs = {"TV", "Line"};
        card->Audio = 1;
        card->Standards = {V4L2_STD_PAL_B, V4L2_STD_PAL_D, V4L2_STD_PAL_I};
        // 44 to 958 MHz, a station on UHF channel 21 (471.25 MHz).
        card->RangeLow = 44 * 16;
        card->RangeHigh = 958 * 16;
        card->Station = 7540;
        card->Controls = {{V4L2_CID_BRIGHTNESS, "Brightness", 128},
                          {V4L2_CID_PRIVATE_BASE, "VCR Hack", 0, V4L2_CTRL_TYPE_BOOLEAN, 0, 1}};
        return card;
    }
};

inline media::TVideo4LinuxIoctl IoctlOf(const std::shared_ptr<TFakeVideo4Linux>& Device)
{
    return [Device](unsigned long Code, void* Argument) { return Device->Ioctl(Code, Argument); };
}

inline constexpr const char* kTestTuner = "Test Tuner";

// The fake device as the only video input, named kTestTuner, streaming a live videotestsrc at 25 frames a second
// in any size up to 320 x 240 and in one of three formats; and a DVD navigator when one is given.
class TFakeTunerBackend
{
public:
    explicit TFakeTunerBackend(std::shared_ptr<TFakeVideo4Linux> Device,
                               std::shared_ptr<media::TDvdNavigator> Dvd = nullptr)
    {
        media::TTestMediaBackend backend;
        backend.Devices = {{media::TMediaDeviceKind::VideoInput, kTestTuner,
                            "videotestsrc is-live=true ! capsfilter caps=\"video/x-raw,format={BGR,YUY2,I420},"
                            "width=[16,320],height=[16,240],framerate=25/1\"",
                            Device ? IoctlOf(Device) : media::TVideo4LinuxIoctl{}}};
        backend.DvdNavigator = std::move(Dvd);
        media::UseTestMediaBackend(backend);
    }
    ~TFakeTunerBackend() { media::UseTestMediaBackend(std::nullopt); }
    TFakeTunerBackend(const TFakeTunerBackend&) = delete;
    TFakeTunerBackend& operator=(const TFakeTunerBackend&) = delete;
};

} // namespace qm::test
