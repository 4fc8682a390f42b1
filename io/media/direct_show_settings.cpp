// The media graph object's device settings: the capture format and the renderer around it (and made anew), the
// frame duration, the analog chain of a Video4Linux device, the compressor's quality and frame steps.
#include "io/media/direct_show.h"

#include "io/component/io_view_link.h"
#include "platform/base/tick_count.h"
#include "platform/devices/media/analog_standards.h"

#include <chrono>
#include <thread>

namespace qm::direct_show_settings {

using namespace qm::media;

namespace {

constexpr int64_t kUnitsPerSecond = 10000000; // time units of 100 ns
// How long the frame duration is watched for, and how often.
constexpr uint32_t kMeasureLimitMs = 2000;
constexpr auto kMeasureStep = std::chrono::milliseconds(10);

int64_t TimePerFrame(int32_t RateNumerator, int32_t RateDenominator)
{
    if (RateNumerator <= 0 || RateDenominator <= 0)
        return 0;
    return (kUnitsPerSecond * RateDenominator + RateNumerator / 2) / RateNumerator;
}

// The first (or last) crossbar pin of a kind; -1 when there is none.
int32_t PinOfKind(const std::vector<TCrossbarPin>& Pins, int32_t Kind, bool Last)
{
    int32_t found = -1;
    for (size_t i = 0; i < Pins.size(); ++i)
        if (Pins[i].Kind == Kind) {
            found = static_cast<int32_t>(i);
            if (!Last)
                break;
        }
    return found;
}

} // namespace
} // namespace qm::direct_show_settings

qm::media::TVideoDeviceControls* TCVDirectShow::Controls() const
{
    return FGraph ? FGraph->DeviceControls() : nullptr;
}

// The capture format -----------------------------------------------------------------------------------------------

void TCVDirectShow::GetCurrentVideoFormat(int32_t& Width, int32_t& Height, std::string& SubtypeName)
{
    if (!FGraph)
        return;
    if (FGraph->HasCaptureFormat()) {
        if (const std::optional<qm::media::TMediaCaptureFormat> format = FGraph->CaptureFormat()) {
            Width = format->Width;
            Height = format->Height;
            const int32_t subtype = qm::media::VideoSubtypeOfCaps(format->MediaType, format->Format);
            SubtypeName = subtype >= 0 ? qm::media::VideoSubtypes()[static_cast<size_t>(subtype)].Name : "";
        }
        return;
    }
    // A grabber's format names no subtype.
    if (const std::optional<qm::media::TMediaVideoFormat> format = FGraph->GrabberFormat()) {
        Width = format->Width;
        Height = format->Height;
    }
}

void TCVDirectShow::SetCurrentVideoFormat(int32_t Width, int32_t Height, const std::string& SubtypeName)
{
    if (!FGraph || !FGraph->HasCaptureFormat())
        return;
    const qm::media::TVideoSubtype* subtype = nullptr;
    if (!SubtypeName.empty()) {
        const int32_t index = qm::media::VideoSubtypeOfName(SubtypeName);
        subtype = &qm::media::VideoSubtypes()[index >= 0 ? static_cast<size_t>(index) : 0];
    }
    VMRDisconnectInPin();
    FGraph->SetCaptureFormat(Width, Height, subtype);
    VMRReconnectInPin();
}

void TCVDirectShow::VMRCreate()
{
    if (!FGraph || !FGraph->RecreateRenderer())
        return;
    // The new renderer holds no frame yet: the window paints the video's place now, and again with its first frame.
    if (!FVideoFramePosted.exchange(true))
        PostToWindow(CVM_DSHOWVIDEOFRAME);
}

void TCVDirectShow::VMRDisconnectInPin()
{
    if (FGraph)
        FGraph->DetachRenderer();
}

void TCVDirectShow::VMRReconnectInPin()
{
    if (FGraph)
        FGraph->ReattachRenderer();
}

// The frame duration -----------------------------------------------------------------------------------------------

int64_t TCVDirectShow::GetAverageTimePerFrame()
{
    if (!FGraph)
        return 0;
    const int64_t stated = GetFormatTimePerFrame();
    return stated != 0 ? stated : MeasureTimePerFrame();
}

int64_t TCVDirectShow::GetFormatTimePerFrame()
{
    if (!FGraph)
        return 0;
    if (FGraph->HasCaptureFormat()) {
        const std::optional<qm::media::TMediaCaptureFormat> format = FGraph->CaptureFormat();
        return format ? qm::direct_show_settings::TimePerFrame(format->RateNumerator, format->RateDenominator) : 0;
    }
    const std::optional<qm::media::TMediaVideoFormat> format = FGraph->GrabberFormat();
    return format ? qm::direct_show_settings::TimePerFrame(format->RateNumerator, format->RateDenominator) : 0;
}

int64_t TCVDirectShow::MeasureTimePerFrame()
{
    // Frames are watched where the graph keeps them, by their timestamps and count, so a frame the 10 ms looks
    // miss still counts. A graph that keeps none cannot be timed: its clock position moves with every look, so
    // it would measure the looks, not the frames.
    const auto look = [this] { return FGraph->NewestFrameTime(); };
    const TCVTimeFormat saved = GetXTimeFormat();
    SetXTimeFormat(tfTime);
    FGraph->Run();
    std::optional<std::pair<int64_t, uint64_t>> first;
    int64_t result = 0;
    const uint32_t start = qm::GetTickCount();
    for (;;) {
        const std::optional<std::pair<int64_t, uint64_t>> now = look();
        if (now && now->first != 0) {
            if (!first) {
                first = now;
            } else if (now->first != first->first) {
                const uint64_t frames = now->second > first->second ? now->second - first->second : 1;
                result = (now->first - first->first) / static_cast<int64_t>(frames);
                break;
            }
        }
        // A graph whose frames never move would hold the caller for ever.
        if (qm::GetTickCount() - start >= qm::direct_show_settings::kMeasureLimitMs)
            break;
        std::this_thread::sleep_for(qm::direct_show_settings::kMeasureStep);
    }
    FGraph->Pause();
    SetXTimeFormat(saved);
    return result > 0 ? result : 0;
}

// The analog chain -------------------------------------------------------------------------------------------------

int32_t TCVDirectShow::GetInputSource()
{
    qm::media::TVideoDeviceControls* controls = Controls();
    if (controls == nullptr || !controls->HasCrossbar())
        return 0;
    const int32_t output =
        qm::direct_show_settings::PinOfKind(controls->CrossbarOutputs(), qm::media::kPinVideoDecoder, false);
    return output >= 0 ? controls->RoutedTo(output).value_or(0) : 0;
}

void TCVDirectShow::SetInputSource(int32_t Input)
{
    qm::media::TVideoDeviceControls* controls = Controls();
    if (controls == nullptr || !controls->HasCrossbar())
        return;
    const int32_t output =
        qm::direct_show_settings::PinOfKind(controls->CrossbarOutputs(), qm::media::kPinVideoDecoder, false);
    if (output >= 0)
        controls->Route(output, Input);
}

void TCVDirectShow::ConnectCrossbarAudioDecoder()
{
    qm::media::TVideoDeviceControls* controls = Controls();
    if (controls == nullptr || !controls->HasCrossbar())
        return;
    const int32_t output =
        qm::direct_show_settings::PinOfKind(controls->CrossbarOutputs(), qm::media::kPinAudioDecoder, true);
    const int32_t input =
        qm::direct_show_settings::PinOfKind(controls->CrossbarInputs(), qm::media::kPinAudioTuner, true);
    if (output >= 0 && input >= 0)
        controls->Route(output, input);
}

void TCVDirectShow::SetVideoTunerChannel(int32_t Channel)
{
    if (qm::media::TVideoDeviceControls* controls = Controls(); controls != nullptr && controls->HasTuner())
        controls->SetChannel(Channel);
}

int32_t TCVDirectShow::GetVideoTunerChannel()
{
    qm::media::TVideoDeviceControls* controls = Controls();
    return controls != nullptr && controls->HasTuner() ? controls->Channel() : 0;
}

bool TCVDirectShow::TunerFindSignal()
{
    qm::media::TVideoDeviceControls* controls = Controls();
    return controls != nullptr && controls->HasTuner() && controls->FindSignal();
}

TCVTVStandards TCVDirectShow::GetSupportedTVStandards()
{
    qm::media::TVideoDeviceControls* controls = Controls();
    if (controls == nullptr || !controls->HasDecoder())
        return 0;
    const uint32_t mask = controls->AvailableStandards();
    TCVTVStandards result = 0;
    for (size_t i = 0; i < qm::media::AnalogStandards().size(); ++i)
        if ((mask & qm::media::AnalogStandards()[i].Flag) != 0)
            result |= 1u << i;
    return result;
}

void TCVDirectShow::SetTVStandard(TCVTVStandard Standard)
{
    qm::media::TVideoDeviceControls* controls = Controls();
    if (controls != nullptr && controls->HasDecoder() && Standard < qm::media::AnalogStandards().size())
        controls->SetStandard(qm::media::AnalogStandards()[Standard].Flag);
}

void TCVDirectShow::SetVCRHorizontalLocking(bool Locked)
{
    if (qm::media::TVideoDeviceControls* controls = Controls())
        controls->SetVcrLocking(Locked);
}

// The compressor and frame steps -----------------------------------------------------------------------------------

void TCVDirectShow::SetVideoCodecQuality(double Quality)
{
    if (FGraph)
        FGraph->SetCompressorQuality(Quality);
}

double TCVDirectShow::GetVideoCodecQuality()
{
    return FGraph ? FGraph->CompressorQuality().value_or(0) : 0;
}

bool TCVDirectShow::Step(int32_t Frames)
{
    return FGraph && Frames > 0 && FGraph->Step(static_cast<uint64_t>(Frames));
}
