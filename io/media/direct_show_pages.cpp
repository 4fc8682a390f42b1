// The media graph object's property pages.
#include "io/media/direct_show.h"

#include "platform/services/media_pages/media_property_dialog.h"

namespace qm::direct_show_pages {

using namespace qm::media;

namespace {

// Shows property dialogs for parts of the media graph, or with CheckOnly just reports whether
// there is anything to show. ShowPropertyPages picks an element, a pad or the device's controls,
// while the filter and pin methods are handed theirs directly. These routes meet in ShowPages,
// which runs the dialog and applies the properties whose value or text differs from before.
bool Changed(const TMediaProperty& Before, const TMediaProperty& After)
{
    return Before.Value != After.Value || Before.Text != After.Text;
}

} // namespace
} // namespace qm::direct_show_pages

// True means that there were properties to show, not that the user accepted them: a cancelled
// dialog returns true as well. The pages are owned here and are freed on return.
bool TCVDirectShow::ShowPages(std::unique_ptr<qm::media::TMediaPropertyPages> Pages, bool CheckOnly)
{
    if (!Pages)
        return false;
    // This copy is the state before editing. The loop below pairs it with the dialog's list by
    // index, so both must keep the same order and length.
    const std::vector<qm::media::TMediaProperty> properties = Pages->Properties();
    if (properties.empty())
        return false;
    if (CheckOnly)
        return true;
    qm::TMediaPropertyDialog dialog(Pages->Caption(), properties);
    if (dialog.Execute())
        for (size_t i = 0; i < properties.size(); ++i)
            if (qm::direct_show_pages::Changed(properties[i], dialog.Properties()[i]))
                Pages->Apply(dialog.Properties()[i]);
    return true;
}

bool TCVDirectShow::ShowFilterPropertyPages(GstElement* Filter, bool CheckOnly)
{
    return ShowPages(qm::media::ElementPropertyPages(Filter), CheckOnly);
}

bool TCVDirectShow::ShowPinPropertyPages(GstPad* Pin, bool CheckOnly)
{
    return ShowPages(qm::media::PadPropertyPages(Pin), CheckOnly);
}

bool TCVDirectShow::ShowPropertyPages(TCVPropertyPages Page, TCVPropertyPagesType Kind, bool CheckOnly)
{
    // Connecting happens even for a CheckOnly call, since the elements can be looked up only in a
    // graph. The second test covers a connection that produced none.
    if (!FGraph)
        Connect();
    if (!FGraph)
        return false;
    // The second source is asked for only when the first has no element, so a graph without a
    // capture input falls back to its file source.
    const auto either = [this](qm::media::TMediaPageSource First, qm::media::TMediaPageSource Second) {
        GstElement* element = FGraph->PageElement(First);
        return element != nullptr ? element : FGraph->PageElement(Second);
    };
    // A page that matches no case leaves this null, and the method then returns false.
    GstElement* filter = nullptr;
    qm::media::TVideoDeviceControls* controls = nullptr;
    switch (Page) {
    case cvpVideoInput:
        filter = either(qm::media::TMediaPageSource::VideoInput, qm::media::TMediaPageSource::FileSource);
        break;
    case cvpAudioInput:
        filter = either(qm::media::TMediaPageSource::AudioInput, qm::media::TMediaPageSource::FileSource);
        break;
    case cvpVideoCodec:
        filter = FGraph->PageElement(qm::media::TMediaPageSource::VideoCodec);
        break;
    case cvpAudioCodec:
        filter = FGraph->PageElement(qm::media::TMediaPageSource::AudioCodec);
        break;
    case cvpVideoInputSource:
    case cvpTuner:
        // The crossbar and the tuner are the capture device itself, set through its controls.
        controls = Controls();
        // The matching capability is required before the capture element is taken, so a device
        // with a crossbar but no tuner offers no tuner page.
        if (controls != nullptr && (Page == cvpTuner ? controls->HasTuner() : controls->HasCrossbar()))
            filter = FGraph->PageElement(qm::media::TMediaPageSource::VideoInput);
        break;
    }
    if (filter == nullptr)
        return false;
    // Controls are set only for the crossbar and tuner pages. For those the filter just proves
    // that the device is in the graph, and the pages come from the controls.
    if (Kind == cvtFilter)
        return controls != nullptr ? ShowPages(qm::media::ControlPropertyPages(*controls), CheckOnly)
                                   : ShowFilterPropertyPages(filter, CheckOnly);
    // A DVD graph has nothing to find pins with.
    if (Dvd() != nullptr)
        return false;
    // Any kind other than cvtFilter and cvtOutput passes false here, so the flag alone decides
    // which direction of pad is looked for.
    return ShowPages(qm::media::TMediaGraph::FirstPadPages(filter, Kind == cvtOutput), CheckOnly);
}
