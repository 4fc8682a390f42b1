// Counting a video stream's frames by demuxing its file to the end: filesrc ! parsebin, each stream to a fakesink
// that does not wait for the clock, the first video stream's buffers counted by a probe on its pad.
#include "platform/devices/media/media_frame_count.h"

#include "platform/devices/media/gst_owners.h"
#include "platform/devices/media/media_runtime.h"

#include <gst/gst.h>

#include <atomic>
#include <initializer_list>
#include <memory>

namespace qm::media {

namespace {

struct TCount
{
    GstElement* Pipeline = nullptr;
    std::atomic<bool> HasVideo{false};
    std::atomic<int64_t> Frames{0};
};

GstPadProbeReturn CountBuffer(GstPad*, GstPadProbeInfo*, gpointer Data)
{
    ++static_cast<TCount*>(Data)->Frames;
    return GST_PAD_PROBE_OK;
}

bool IsVideo(GstPad* Pad)
{
    GstCaps* caps = gst_pad_get_current_caps(Pad);
    if (caps == nullptr)
        caps = gst_pad_query_caps(Pad, nullptr);
    const GstStructure* s = caps != nullptr && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool video = s != nullptr && g_str_has_prefix(gst_structure_get_name(s), "video/");
    if (caps != nullptr)
        gst_caps_unref(caps);
    return video;
}

// Every stream goes to a sink of its own, so that the demuxer never waits on an unlinked pad; the first video
// stream is counted.
void OnPadAdded(GstElement*, GstPad* Pad, gpointer Data)
{
    auto* count = static_cast<TCount*>(Data);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink == nullptr)
        return;
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(count->Pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    if (gst_pad_link(Pad, sinkPad) == GST_PAD_LINK_OK && IsVideo(Pad) && !count->HasVideo.exchange(true))
        gst_pad_add_probe(Pad, GST_PAD_PROBE_TYPE_BUFFER, CountBuffer, count, nullptr);
    gst_object_unref(sinkPad);
}

} // namespace

std::optional<int64_t> CountVideoFrames(const std::string& FileName, int32_t TimeoutMs)
{
    if (!StartMediaRuntime())
        return std::nullopt;
    TGstElement pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* parse = gst_element_factory_make("parsebin", nullptr);
    if (!pipeline || source == nullptr || parse == nullptr) {
        for (GstElement* made : {source, parse})
            if (made != nullptr)
                gst_object_unref(gst_object_ref_sink(made));
        return std::nullopt;
    }
    g_object_set(source, "location", FileName.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source, parse, nullptr);
    if (!gst_element_link(source, parse))
        return std::nullopt;
    TCount count;
    count.Pipeline = pipeline.get();
    g_signal_connect(parse, "pad-added", G_CALLBACK(OnPadAdded), &count);
    std::optional<int64_t> frames;
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        const TGstBus bus(gst_element_get_bus(pipeline.get()));
        GstMessage* end = gst_bus_timed_pop_filtered(bus.get(), static_cast<GstClockTime>(TimeoutMs) * GST_MSECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (end != nullptr && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS && count.HasVideo)
            frames = count.Frames.load();
        if (end != nullptr)
            gst_message_unref(end);
    }
    // The streaming threads stop here, before the count they write to goes.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return frames;
}

} // namespace qm::media
