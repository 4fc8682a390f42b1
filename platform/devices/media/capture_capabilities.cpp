// The capabilities of caps, and of the media graph's video device.
#include "platform/devices/media/capture_capabilities.h"

#include "platform/devices/media/media_graph.h"

#include <gst/gst.h>

#include <algorithm>

namespace qm::media {

namespace {

// The ends and the step of a size field: a number, a range or a list of numbers.
void SizeOf(const GstStructure* Structure, const char* Field, int32_t& Minimum, int32_t& Maximum, int32_t& Step)
{
    const GValue* value = gst_structure_get_value(Structure, Field);
    // The caller's zeros stay, which is how an open size is reported.
    if (value == nullptr)
        return;
    if (G_VALUE_HOLDS_INT(value)) {
        // Step is not touched, so a fixed width of 640 comes out as 640, 640 and step 0.
        Minimum = Maximum = g_value_get_int(value);
    } else if (GST_VALUE_HOLDS_INT_RANGE(value)) {
        Minimum = gst_value_get_int_range_min(value);
        Maximum = gst_value_get_int_range_max(value);
        Step = gst_value_get_int_range_step(value);
    } else if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
            const GValue* entry = gst_value_list_get_value(value, i);
            if (!G_VALUE_HOLDS_INT(entry))
                continue;
            const int32_t size = g_value_get_int(entry);
            // The first entry replaces the initial 0, which std::min would otherwise keep as the
            // smallest: 640, 320, 1280 gives 320 and 1280.
            Minimum = i == 0 ? size : std::min(Minimum, size);
            Maximum = i == 0 ? size : std::max(Maximum, size);
        }
    }
}

// The formats a structure names: one, several in a list, or none.
std::vector<std::string> FormatsOf(const GstStructure* Structure)
{
    const GValue* value = gst_structure_get_value(Structure, "format");
    // One empty name rather than an empty vector: the caller adds a capability per name, so a
    // structure without the field still gets its one.
    if (value == nullptr)
        return {""};
    if (G_VALUE_HOLDS_STRING(value))
        return {g_value_get_string(value)};
    std::vector<std::string> formats;
    if (GST_VALUE_HOLDS_LIST(value))
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            if (const GValue* entry = gst_value_list_get_value(value, i); G_VALUE_HOLDS_STRING(entry))
                formats.emplace_back(g_value_get_string(entry));
    return formats;
}

} // namespace

std::vector<TMediaCaptureCapability> CaptureCapabilitiesOfCaps(const GstCaps* Caps)
{
    std::vector<TMediaCaptureCapability> capabilities;
    if (Caps == nullptr || gst_caps_is_any(Caps) || gst_caps_is_empty(Caps))
        return capabilities;
    for (guint i = 0; i < gst_caps_get_size(Caps); ++i) {
        const GstStructure* structure = gst_caps_get_structure(Caps, i);
        TMediaCaptureCapability capability;
        capability.MediaType = gst_structure_get_name(structure);
        guint bitrate = 0;
        // The typed getters fail on a field of another type, so a signed bitrate needs the second
        // attempt. A negative one is dropped, as the cast would turn it into a huge rate; DataRate
        // then stays 0.
        if (gst_structure_get_uint(structure, "bitrate", &bitrate))
            capability.DataRate = bitrate;
        else if (gint signedRate = 0; gst_structure_get_int(structure, "bitrate", &signedRate) && signedRate > 0)
            capability.DataRate = static_cast<uint32_t>(signedRate);
        SizeOf(structure, "width", capability.MinimumWidth, capability.MaximumWidth, capability.WidthStep);
        SizeOf(structure, "height", capability.MinimumHeight, capability.MaximumHeight, capability.HeightStep);
        // Type, rate and sizes are read once and copied for each format: a structure listing YUY2
        // and NV12 gives two entries that differ only in Format.
        for (std::string& format : FormatsOf(structure)) {
            capabilities.push_back(capability);
            capabilities.back().Format = std::move(format);
        }
    }
    return capabilities;
}

std::vector<TMediaCaptureCapability> TMediaGraph::CaptureCapabilities() const
{
    if (FVideoInput == nullptr)
        return {};
    // This returns a reference of our own, or null when the element has no such pad.
    GstPad* pad = gst_element_get_static_pad(FVideoInput, "src");
    if (pad == nullptr)
        return {};
    // Asks what the pad can produce, not what it has currently negotiated. The caps carry their
    // own reference, so the pad can be released before they are read.
    GstCaps* caps = gst_pad_query_caps(pad, nullptr);
    gst_object_unref(pad);
    std::vector<TMediaCaptureCapability> capabilities = CaptureCapabilitiesOfCaps(caps);
    // The capabilities hold copies of the strings, so nothing in them points into the caps once
    // these are released.
    if (caps != nullptr)
        gst_caps_unref(caps);
    return capabilities;
}

} // namespace qm::media
