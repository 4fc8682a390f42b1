// The media graph object's property pages.
#include "io/media/direct_show.h"

#include "platform/services/media_pages/media_property_dialog.h"

using namespace qm::media;

namespace {

bool Changed(const TMediaProperty& Before, const TMediaProperty& After)
{
    return Before.Value != After.Value || Before.Text != After.Text;
}

} // namespace

bool TCVDirectShow::ShowPages(std::unique_ptr<TMediaPropertyPages> Pages, bool CheckOnly)
{
    if (!Pages)
        return false;
    const std::vector<TMediaProperty> properties = Pages->Properties();
    if (properties.empty())
        return false;
    if (CheckOnly)
        return true;
    qm::TMediaPropertyDialog dialog(Pages->Caption(), properties);
    if (dialog.Execute())
        for (size_t i = 0; i < properties.size(); ++i)
            if (Changed(properties[i], dialog.Properties()[i]))
                Pages->Apply(dialog.Properties()[i]);
    return true;
}

bool TCVDirectShow::ShowFilterPropertyPages(GstElement* Filter, bool CheckOnly)
{
    return ShowPages(ElementPropertyPages(Filter), CheckOnly);
}

bool TCVDirectShow::ShowPinPropertyPages(GstPad* Pin, bool CheckOnly)
{
    return ShowPages(PadPropertyPages(Pin), CheckOnly);
}

bool TCVDirectShow::ShowPropertyPages(TCVPropertyPages Page, TCVPropertyPagesType Kind, bool CheckOnly)
{
    if (!FGraph)
        Connect();
    if (!FGraph)
        return false;
    const auto either = [this](TMediaPageSource First, TMediaPageSource Second) {
        GstElement* element = FGraph->PageElement(First);
        return element != nullptr ? element : FGraph->PageElement(Second);
    };
    GstElement* filter = nullptr;
    TVideoDeviceControls* controls = nullptr;
    switch (Page) {
    case cvpVideoInput:
        filter = either(TMediaPageSource::VideoInput, TMediaPageSource::FileSource);
        break;
    case cvpAudioInput:
        filter = either(TMediaPageSource::AudioInput, TMediaPageSource::FileSource);
        break;
    case cvpVideoCodec:
        filter = FGraph->PageElement(TMediaPageSource::VideoCodec);
        break;
    case cvpAudioCodec:
        filter = FGraph->PageElement(TMediaPageSource::AudioCodec);
        break;
    case cvpVideoInputSource:
    case cvpTuner:
        // The crossbar and the tuner are the capture device itself, set through its controls.
        controls = Controls();
        if (controls != nullptr && (Page == cvpTuner ? controls->HasTuner() : controls->HasCrossbar()))
            filter = FGraph->PageElement(TMediaPageSource::VideoInput);
        break;
    }
    if (filter == nullptr)
        return false;
    if (Kind == cvtFilter)
        return controls != nullptr ? ShowPages(ControlPropertyPages(*controls), CheckOnly)
                                   : ShowFilterPropertyPages(filter, CheckOnly);
    // A DVD graph has nothing to find pins with.
    if (Dvd() != nullptr)
        return false;
    return ShowPages(TMediaGraph::FirstPadPages(filter, Kind == cvtOutput), CheckOnly);
}
