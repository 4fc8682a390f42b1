// The media graph's device settings: the video device's capture format behind a caps filter, the hold that keeps
// the graph ready while links change, frame steps, and the video compressor's quality.
#include "platform/devices/media/media_graph.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace qm::media {

namespace {

// Lets a built graph change its capture format and its compressor's quality, and report them.
// LinkVideoInput puts a caps filter behind the video device, and the format calls work through
// that filter: CaptureFormat reads it, and SetCaptureFormat writes it between Hold and Release.
// The hold depth and the saved state are shared, so holds may nest, and the last release restarts
// the graph. The quality calls map 0 to 1 onto the range that the encoder's own property declares,
// and both look that property up anew.
constexpr GstClockTime kHoldWait = 2 * GST_SECOND;

// The caps come back with a reference the caller must drop, or as nullptr when the pad is missing
// or nothing has been negotiated. Without Negotiated the question goes to the pad's peer, so the
// answer is what the neighbouring element can do, not what this filter is set to.
GstCaps* PadCaps(GstElement* Element, const char* Name, bool Negotiated)
{
    GstPad* pad = gst_element_get_static_pad(Element, Name);
    if (pad == nullptr)
        return nullptr;
    GstCaps* caps = Negotiated ? gst_pad_get_current_caps(pad) : gst_pad_peer_query_caps(pad, nullptr);
    gst_object_unref(pad);
    return caps;
}

// The fixed caps the device streams in, else the ones the filter asks of it; nullptr when neither is fixed.
GstCaps* CurrentCaptureCaps(GstElement* Filter)
{
    if (GstCaps* caps = PadCaps(Filter, "src", true))
        return caps;
    GstCaps* wanted = nullptr;
    g_object_get(Filter, "caps", &wanted, nullptr);
    // A caps filter that was never given caps reports ANY, and neither ANY nor empty caps hold a
    // structure. Callers read structure 0 of what they get, so both must become nullptr here.
    if (wanted != nullptr && (gst_caps_is_any(wanted) || gst_caps_is_empty(wanted))) {
        gst_caps_unref(wanted);
        wanted = nullptr;
    }
    return wanted;
}

// The quality property of an element: a readable, writable number.
GParamSpec* QualitySpec(GstElement* Element)
{
    if (Element == nullptr)
        return nullptr;
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(Element), "quality");
    // The mask is compared with the whole of READWRITE because a property that can just be read
    // would still leave one bit set.
    if (spec == nullptr || (spec->flags & G_PARAM_READWRITE) != G_PARAM_READWRITE)
        return nullptr;
    // QualityRange takes its last branch for double without a check, so a type added here needs a
    // branch there too.
    const GType type = G_PARAM_SPEC_VALUE_TYPE(spec);
    return type == G_TYPE_INT || type == G_TYPE_UINT || type == G_TYPE_FLOAT || type == G_TYPE_DOUBLE ? spec : nullptr;
}

// The property's range, as doubles.
std::pair<double, double> QualityRange(GParamSpec* Spec)
{
    // Doubles let callers subtract the ends of a full int range without overflow.
    if (G_IS_PARAM_SPEC_INT(Spec))
        return {G_PARAM_SPEC_INT(Spec)->minimum, G_PARAM_SPEC_INT(Spec)->maximum};
    if (G_IS_PARAM_SPEC_UINT(Spec))
        return {G_PARAM_SPEC_UINT(Spec)->minimum, G_PARAM_SPEC_UINT(Spec)->maximum};
    if (G_IS_PARAM_SPEC_FLOAT(Spec))
        return {G_PARAM_SPEC_FLOAT(Spec)->minimum, G_PARAM_SPEC_FLOAT(Spec)->maximum};
    return {G_PARAM_SPEC_DOUBLE(Spec)->minimum, G_PARAM_SPEC_DOUBLE(Spec)->maximum};
}

} // namespace

// Needs Plan.VideoInput to be set whenever FVideoInput is, as the name and occurrence are read
// from it at the end.
void TMediaGraph::LinkVideoInput(const TMediaGraphPlan& Plan)
{
    if (FVideoInput == nullptr)
        return;
    GstElement* filter = FVideoEntry != nullptr ? MakeMediaElement("capsfilter", "CaptureFormat") : nullptr;
    bool linked = false;
    if (filter != nullptr) {
        // The filter must be in the pipeline before it is linked, since elements link within a
        // common bin. When linking fails, taking it out of the bin also undoes a half-made link.
        gst_bin_add(GST_BIN(FPipeline), filter);
        linked = gst_element_link_many(FVideoInput, filter, FVideoEntry, nullptr) != FALSE;
        if (linked)
            FCaptureFilter = filter;
        else
            gst_bin_remove(GST_BIN(FPipeline), filter);
    }
    if (!linked) {
        Remove(FVideoInput);
        return;
    }
    FControls = MakeDeviceControls(Plan.VideoInput->Name, Plan.VideoInput->Occurrence, FVideoInput);
}

// Just the outermost hold saves the state and stops the streams. With one hold already kept,
// SetCaptureFormat takes the depth from 1 to 2 and back to 1, and the graph stays ready
// throughout.
void TMediaGraph::Hold()
{
    if (FHoldDepth++ > 0)
        return;
    // The target is saved, not the current state, so a graph caught on its way from paused to
    // playing still goes on to playing after the release.
    FHeldState = GST_STATE_TARGET(FPipeline);
    // A ready graph forgets the format its device streamed in: the filter keeps it, so the device comes back in
    // it and a change starts from it.
    if (FCaptureFilter != nullptr)
        if (GstCaps* streamed = PadCaps(FCaptureFilter, "src", true)) {
            // This has to come before the change to ready, which clears the negotiated caps from
            // the pads.
            g_object_set(FCaptureFilter, "caps", streamed, nullptr);
            gst_caps_unref(streamed);
        }
    gst_element_set_state(FPipeline, GST_STATE_READY);
    // Lets the change finish before the caller touches links or caps, for two seconds at most.
    gst_element_get_state(FPipeline, nullptr, nullptr, kHoldWait);
}

void TMediaGraph::Release()
{
    // A release without a hold leaves the depth at 0, so it cannot go negative and upset the next
    // hold.
    if (FHoldDepth == 0 || --FHoldDepth > 0)
        return;
    gst_element_set_state(FPipeline, static_cast<GstState>(FHeldState));
}

std::optional<TMediaCaptureFormat> TMediaGraph::CaptureFormat() const
{
    if (FCaptureFilter == nullptr)
        return std::nullopt;
    GstCaps* caps = CurrentCaptureCaps(FCaptureFilter);
    if (caps == nullptr)
        return std::nullopt;
    // The structure and its strings belong to the caps, so they are copied into the result before
    // the caps are released.
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    TMediaCaptureFormat format;
    format.MediaType = gst_structure_get_name(structure);
    if (const gchar* name = gst_structure_get_string(structure, "format"))
        format.Format = name;
    gst_structure_get_int(structure, "width", &format.Width);
    gst_structure_get_int(structure, "height", &format.Height);
    // A missing rate, or one given as a range, is no fraction and becomes 0/1. Width and height
    // likewise stay 0 when the caps fix no number.
    if (!gst_structure_get_fraction(structure, "framerate", &format.RateNumerator, &format.RateDenominator) ||
        format.RateDenominator <= 0) {
        format.RateNumerator = 0;
        format.RateDenominator = 1;
    }
    gst_caps_unref(caps);
    return format;
}

bool TMediaGraph::SetCaptureFormat(int32_t Width, int32_t Height, const TVideoSubtype* Subtype)
{
    if (FCaptureFilter == nullptr)
        return false;
    // Hold first stores the streamed caps in the filter, which is where CurrentCaptureCaps finds
    // them once the pads have lost theirs.
    Hold();
    // The format as it stands, changed in its size and perhaps its subtype; the rest (rate, aspect) stays.
    GstCaps* current = CurrentCaptureCaps(FCaptureFilter);
    // The structure is copied because the caps own theirs. With no format known yet, the request
    // starts as raw video with nothing but the size.
    GstStructure* structure = current != nullptr ? gst_structure_copy(gst_caps_get_structure(current, 0))
                                                 : gst_structure_new_empty("video/x-raw");
    if (current != nullptr)
        gst_caps_unref(current);
    gst_structure_set(structure, "width", G_TYPE_INT, Width, "height", G_TYPE_INT, Height, nullptr);
    if (Subtype != nullptr) {
        gst_structure_set_name(structure, Subtype->MediaType);
        if (Subtype->Format != nullptr)
            gst_structure_set(structure, "format", G_TYPE_STRING, Subtype->Format, nullptr);
        else
            gst_structure_remove_field(structure, "format");
    }
    // The caps take over the structure, so it is not freed separately.
    GstCaps* wanted = gst_caps_new_full(structure, nullptr);
    // Both sides must take it: a format the device lacks, or one the converter cannot read, would stop the graph.
    GstCaps* device = PadCaps(FCaptureFilter, "sink", false);
    GstCaps* reader = PadCaps(FCaptureFilter, "src", false);
    const bool taken = device != nullptr && reader != nullptr && gst_caps_can_intersect(wanted, device) &&
                       gst_caps_can_intersect(wanted, reader);
    // When refused, the filter keeps the caps it had, and the release brings the device back in
    // the old format.
    if (taken)
        g_object_set(FCaptureFilter, "caps", wanted, nullptr);
    for (GstCaps* caps : {wanted, device, reader})
        if (caps != nullptr)
            gst_caps_unref(caps);
    // Comes after the filter is set, so the device negotiates the new caps as it restarts.
    Release();
    return taken;
}

GstElement* TMediaGraph::PageElement(TMediaPageSource Source) const
{
    switch (Source) {
    case TMediaPageSource::VideoInput:
        return FVideoInput;
    case TMediaPageSource::AudioInput:
        return FAudioInput;
    case TMediaPageSource::FileSource:
        return FFileSource;
    case TMediaPageSource::VideoCodec:
        return FVideoCodec;
    case TMediaPageSource::AudioCodec:
        break;
    }
    return FAudioCodec;
}

std::unique_ptr<TMediaPropertyPages> TMediaGraph::FirstPadPages(GstElement* Element, bool Output)
{
    if (Element == nullptr)
        return nullptr;
    GstIterator* pads = Output ? gst_element_iterate_src_pads(Element) : gst_element_iterate_sink_pads(Element);
    GValue item = G_VALUE_INIT;
    std::unique_ptr<TMediaPropertyPages> pages;
    // One item is enough for the first pad. The value keeps a reference to that pad until it is
    // unset, so the pages are made before then.
    if (gst_iterator_next(pads, &item) == GST_ITERATOR_OK)
        pages = PadPropertyPages(GST_PAD(g_value_get_object(&item)));
    g_value_unset(&item);
    gst_iterator_free(pads);
    return pages;
}

bool TMediaGraph::Step(uint64_t Frames)
{
    if (Frames == 0)
        return false;
    // One buffer is one frame of raw video. The event flushes and asks for normal speed, and true
    // means it was accepted, not that the new frame has already arrived.
    return gst_element_send_event(FPipeline, gst_event_new_step(GST_FORMAT_BUFFERS, Frames, 1.0, TRUE, FALSE)) != FALSE;
}

bool TMediaGraph::HasCompressorQuality() const
{
    return QualitySpec(FVideoCodec) != nullptr;
}

bool TMediaGraph::SetCompressorQuality(double Quality)
{
    GParamSpec* spec = QualitySpec(FVideoCodec);
    // NaN would pass through the clamp and has no defined rounding, so it is refused along with
    // the infinities.
    if (spec == nullptr || !std::isfinite(Quality))
        return false;
    const auto [low, high] = QualityRange(spec);
    // On a range of 0 to 63, a quality of 0.5 gives 31.5, which an integer property stores as 32.
    const double value = low + std::clamp(Quality, 0.0, 1.0) * (high - low);
    GValue item = G_VALUE_INIT;
    g_value_init(&item, G_TYPE_DOUBLE);
    g_value_set_double(&item, value);
    // GLib's own change from double to integer cuts the fraction off: 0.29 of 0 to 100 computes as
    // just under 29 and would be stored as 28. So integers are rounded by hand, and the transform
    // serves float and double.
    GValue converted = G_VALUE_INIT;
    g_value_init(&converted, G_PARAM_SPEC_VALUE_TYPE(spec));
    // Whole-number properties round to the nearest step of their own.
    if (G_PARAM_SPEC_VALUE_TYPE(spec) == G_TYPE_INT)
        g_value_set_int(&converted, static_cast<int>(std::lround(value)));
    else if (G_PARAM_SPEC_VALUE_TYPE(spec) == G_TYPE_UINT)
        g_value_set_uint(&converted, static_cast<unsigned>(std::lround(value)));
    else
        g_value_transform(&item, &converted);
    g_object_set_property(G_OBJECT(FVideoCodec), spec->name, &converted);
    g_value_unset(&converted);
    g_value_unset(&item);
    return true;
}

std::optional<double> TMediaGraph::CompressorQuality() const
{
    GParamSpec* spec = QualitySpec(FVideoCodec);
    if (spec == nullptr)
        return std::nullopt;
    GValue item = G_VALUE_INIT;
    g_value_init(&item, G_PARAM_SPEC_VALUE_TYPE(spec));
    g_object_get_property(G_OBJECT(FVideoCodec), spec->name, &item);
    GValue number = G_VALUE_INIT;
    g_value_init(&number, G_TYPE_DOUBLE);
    g_value_transform(&item, &number);
    const double value = g_value_get_double(&number);
    g_value_unset(&number);
    g_value_unset(&item);
    const auto [low, high] = QualityRange(spec);
    // Undoes the scaling in SetCompressorQuality, apart from rounding: 0.5 stored as 32 on 0 to 63
    // reads back as about 0.508. A range of a single value would divide by zero, so it reads as 0.
    return high > low ? (value - low) / (high - low) : 0.0;
}

} // namespace qm::media
