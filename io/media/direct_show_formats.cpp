// The capture device's video formats, from the capabilities its caps offer, and the names of its inputs.
#include "io/media/direct_show.h"

#include "platform/devices/media/analog_standards.h"
#include "platform/devices/media/video_subtypes.h"

using qm::media::AnalogStandards;
using qm::media::VideoSubtypes;

namespace {

// The names of the standards in Flags, blank-separated in the table's order ("None", flag 0, never is).
std::string StandardNamesOf(uint32_t Flags)
{
    std::string names;
    for (const qm::media::TAnalogStandard& standard : AnalogStandards())
        if ((Flags & standard.Flag) != 0) {
            // The blank is added before each name after the first, so the result has none at
            // either end, and no matching flag gives an empty string.
            if (!names.empty())
                names += ' ';
            names += standard.Name;
        }
    return names;
}

} // namespace

// The reference points into VideoFormatList, so it must not be kept across FillVideoFormats, which
// rebuilds that list.
const TCVVideoFormat& TCVDirectShow::GetVideoFormats(int32_t Index) const
{
    // The check has to come before the cast, since -1 converted to size_t would become a huge
    // index.
    qm::CheckListIndex(Index, GetVideoFormatsCount());
    return VideoFormatList[static_cast<size_t>(Index)];
}

void TCVDirectShow::FillVideoFormats()
{
    // Clearing comes before the graph test, so formats from an earlier graph do not outlast it.
    ClearVideoFormats();
    if (!FGraph)
        return;
    qm::media::TVideoDeviceControls* controls = Controls();
    // The standards belong to the device and not to a single capability, so they are gathered once
    // and copied into each format. Without a decoder the text is empty.
    const std::string standards =
        controls != nullptr && controls->HasDecoder() ? StandardNamesOf(controls->AvailableStandards()) : "";
    for (const qm::media::TMediaCaptureCapability& capability : FGraph->CaptureCapabilities()) {
        TCVVideoFormat format;
        const int32_t subtype = qm::media::VideoSubtypeOfCaps(capability.MediaType, capability.Format);
        // A negative index means the caps match no entry in the subtype table. The format is still
        // listed, with its subtype name left at the default.
        if (subtype >= 0)
            format.SubtypeName = VideoSubtypes()[static_cast<size_t>(subtype)].Name;
        format.DataRate = capability.DataRate;
        format.StandardNames = standards;
        format.MinimumWidth = capability.MinimumWidth;
        format.MinimumHeight = capability.MinimumHeight;
        format.MaximumWidth = capability.MaximumWidth;
        format.MaximumHeight = capability.MaximumHeight;
        format.WidthStep = capability.WidthStep;
        format.HeightStep = capability.HeightStep;
        VideoFormatList.push_back(std::move(format));
    }
}

void TCVDirectShow::FillVideoInputSources()
{
    InputSourceNames.Clear();
    qm::media::TVideoDeviceControls* controls = Controls();
    if (controls == nullptr || !controls->HasCrossbar())
        return;
    // Names are added in crossbar pin order, so a name's position matches the input index that
    // SetInputSource routes.
    for (const qm::media::TCrossbarPin& input : controls->CrossbarInputs())
        InputSourceNames.Add(input.Name);
}
