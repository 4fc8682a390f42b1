// The media graph over one GStreamer pipeline. The video stream runs source → converter → a tee whose branches feed
// the grabber, the capture writer and the renderer or null sink; a file goes through decodebin, whose pads are linked
// as they appear (motion JPEG through the decoder the plan hands in). Parts that cannot be made or linked are taken
// out again, so the rest still runs.
#include "platform/devices/media/media_graph.h"

#include "platform/base/tick_count.h"
#include "platform/devices/media/capture_file.h"
#include "platform/devices/media/media_pipeline.h"
#include "platform/devices/media/media_runtime.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace qm::media {

namespace {

constexpr int64_t kNanosecondsPerUnit = 100; // a time unit is 100 ns
// How often a wait for a moving graph looks whether it still moves.
constexpr int32_t kSettleLookMs = 200;
// How long a stopped capture may take to complete its file. A capture whose end has not reached its file is not put
// in the target's place, so the bound is for a graph that is stuck, not for a busy machine: the wait ends as soon
// as the end of the stream or an error arrives.
constexpr int64_t kCompleteMs = 30000;

GstElement* Make(const char* Factory, const char* Name = nullptr)
{
    return MakeMediaElement(Factory, Name);
}

bool AllMade(std::initializer_list<GstElement*> Elements)
{
    return std::all_of(Elements.begin(), Elements.end(), [](GstElement* Element) { return Element != nullptr; });
}

// Frees elements that were made but never added to a bin: they still hold only their floating reference.
void DropUnadded(std::initializer_list<GstElement*> Elements)
{
    for (GstElement* element : Elements)
        if (element != nullptr)
            gst_object_unref(gst_object_ref_sink(element));
}

bool LinkChain(std::initializer_list<GstElement*> Chain)
{
    GstElement* previous = nullptr;
    for (GstElement* element : Chain) {
        if (previous != nullptr && !gst_element_link(previous, element))
            return false;
        previous = element;
    }
    return true;
}

GstCaps* BGRCaps()
{
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", nullptr);
}

std::optional<TMediaVideoFormat> FormatOfCaps(GstCaps* Caps)
{
    GstVideoInfo info;
    if (Caps == nullptr || !gst_video_info_from_caps(&info, Caps))
        return std::nullopt;
    TMediaVideoFormat format;
    format.Width = GST_VIDEO_INFO_WIDTH(&info);
    format.Height = GST_VIDEO_INFO_HEIGHT(&info);
    format.Stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    format.RateNumerator = GST_VIDEO_INFO_FPS_N(&info);
    format.RateDenominator = GST_VIDEO_INFO_FPS_D(&info) > 0 ? GST_VIDEO_INFO_FPS_D(&info) : 1;
    return format;
}

std::optional<TMediaVideoFormat> FormatOfPad(GstElement* Element, const char* PadName)
{
    if (Element == nullptr)
        return std::nullopt;
    GstPad* pad = gst_element_get_static_pad(Element, PadName);
    if (pad == nullptr)
        return std::nullopt;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    std::optional<TMediaVideoFormat> result = FormatOfCaps(caps);
    if (caps != nullptr)
        gst_caps_unref(caps);
    return result;
}

// Time units in nanoseconds; nothing when that is past the range of a position.
std::optional<int64_t> UnitsToNanoseconds(int64_t Units)
{
    int64_t ns = 0;
    if (__builtin_mul_overflow(Units, kNanosecondsPerUnit, &ns))
        return std::nullopt;
    return ns;
}

// Value * Numerator / Denominator, rounded; nothing when the result is past the range of a position (the scale
// answers G_MAXUINT64 when it overflows).
std::optional<int64_t> Scaled(int64_t Value, guint64 Numerator, guint64 Denominator)
{
    const guint64 result = gst_util_uint64_scale_round(static_cast<guint64>(Value), Numerator, Denominator);
    if (result > static_cast<guint64>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(result);
}

// How far ahead of the held frame a position is reached by stepping: a step decodes every frame on the way, which
// past a few frames may cost more than the seek's decoding from the last keyframe.
constexpr int64_t kStepFrameLimit = 12;
// How often a step's sinks are looked at until they all hold the frame it landed on.
constexpr gulong kStepLookUs = 2000;

// The stream time a frame starts at and the one it ends at, in nanoseconds.
struct TFrameSpan
{
    int64_t Start = 0;
    int64_t End = 0;
};

// The span of a sample's frame (the reference is released); nothing when its buffer has no time or no duration.
std::optional<TFrameSpan> SpanOfSample(GstSample* Sample)
{
    if (Sample == nullptr)
        return std::nullopt;
    std::optional<TFrameSpan> span;
    GstBuffer* buffer = gst_sample_get_buffer(Sample);
    const GstSegment* segment = gst_sample_get_segment(Sample);
    // A seek to a time inside a frame gives that frame starting before the seek's segment: its stream time is
    // still its start.
    guint64 start = 0;
    if (buffer != nullptr && segment != nullptr && segment->format == GST_FORMAT_TIME &&
        GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer) && GST_BUFFER_DURATION(buffer) > 0 &&
        gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer), &start) > 0) {
        const guint64 limit = static_cast<guint64>(std::numeric_limits<int64_t>::max());
        if (start < limit && GST_BUFFER_DURATION(buffer) < limit - start)
            span = TFrameSpan{static_cast<int64_t>(start), static_cast<int64_t>(start + GST_BUFFER_DURATION(buffer))};
    }
    gst_sample_unref(Sample);
    return span;
}

// The sink's newest frame, whether it prerolled or rendered it; nullptr when it keeps none.
GstSample* LastSampleOf(GstElement* Sink)
{
    GstSample* sample = nullptr;
    g_object_get(Sink, "last-sample", &sample, nullptr);
    return sample;
}

bool SameStart(GstSample* Sample, const TFrameSpan& Span)
{
    const std::optional<TFrameSpan> span = SpanOfSample(Sample);
    return span && span->Start == Span.Start;
}

int32_t StateNumber(GstState State)
{
    return State == GST_STATE_PLAYING ? 2 : State == GST_STATE_PAUSED ? 1 : 0;
}

} // namespace

// The newest sample of an app sink, kept for the graph's users, and the callback told of each new one.
struct TMediaGraph::TSinkSlot
{
    std::mutex Lock;
    GstSample* Last = nullptr;
    std::function<void()> OnFrame;
    // The newest frame's timestamp and how many frames came.
    GstClockTime Timestamp = GST_CLOCK_TIME_NONE;
    uint64_t Count = 0;
    ~TSinkSlot()
    {
        if (Last != nullptr)
            gst_sample_unref(Last);
    }
    void Keep(GstSample* Sample)
    {
        std::function<void()> onFrame;
        {
            const std::lock_guard lock(Lock);
            if (Last != nullptr)
                gst_sample_unref(Last);
            Last = Sample;
            GstBuffer* buffer = gst_sample_get_buffer(Sample);
            Timestamp = buffer != nullptr ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
            ++Count;
            onFrame = OnFrame;
        }
        if (onFrame)
            onFrame();
    }
    // A flushing seek makes the kept sample stale: what comes after it is the seek's frame or nothing.
    void Forget()
    {
        const std::lock_guard lock(Lock);
        if (Last != nullptr)
            gst_sample_unref(Last);
        Last = nullptr;
    }
    GstSample* Take()
    {
        const std::lock_guard lock(Lock);
        return Last != nullptr ? gst_sample_ref(Last) : nullptr;
    }
};

namespace {

GstFlowReturn OnSample(GstAppSink* Sink, gpointer Data)
{
    if (GstSample* sample = gst_app_sink_pull_sample(Sink))
        (*static_cast<std::shared_ptr<TMediaGraph::TSinkSlot>*>(Data))->Keep(sample);
    return GST_FLOW_OK;
}

GstFlowReturn OnPreroll(GstAppSink* Sink, gpointer Data)
{
    if (GstSample* sample = gst_app_sink_pull_preroll(Sink))
        (*static_cast<std::shared_ptr<TMediaGraph::TSinkSlot>*>(Data))->Keep(sample);
    return GST_FLOW_OK;
}

void DropSinkSlot(gpointer Data)
{
    delete static_cast<std::shared_ptr<TMediaGraph::TSinkSlot>*>(Data);
}

// An app sink asking for blue, green, red frames that keeps the newest in Slot. The shared slot outlives the sink's
// streaming thread: the sink drops its reference when it goes.
GstElement* MakeFrameSink(const char* Name, const std::shared_ptr<TMediaGraph::TSinkSlot>& Slot)
{
    GstElement* sink = Make("appsink", Name);
    if (sink == nullptr)
        return nullptr;
    GstCaps* caps = BGRCaps();
    g_object_set(sink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &OnSample;
    callbacks.new_preroll = &OnPreroll;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new std::shared_ptr<TMediaGraph::TSinkSlot>(Slot),
                               &DropSinkSlot);
    return sink;
}

} // namespace

struct TMediaFrameView::TMap
{
    GstMapInfo Info{};
    GstBuffer* Buffer = nullptr;
};

TMediaFrameView::TMediaFrameView(GstSample* Sample) : FSample(Sample)
{
    if (FSample == nullptr)
        return;
    const std::optional<TMediaVideoFormat> format = FormatOfCaps(gst_sample_get_caps(FSample));
    GstBuffer* buffer = gst_sample_get_buffer(FSample);
    if (!format || buffer == nullptr)
        return;
    FMap = std::make_unique<TMap>();
    FMap->Buffer = buffer;
    if (!gst_buffer_map(buffer, &FMap->Info, GST_MAP_READ)) {
        FMap.reset();
        return;
    }
    FFormat = *format;
    FData = FMap->Info.data;
    FSize = FMap->Info.size;
}

TMediaFrameView::TMediaFrameView(TMediaFrameView&& Other) noexcept
    : FSample(Other.FSample), FMap(std::move(Other.FMap)), FData(Other.FData), FSize(Other.FSize),
      FFormat(Other.FFormat)
{
    Other.FSample = nullptr;
    Other.FData = nullptr;
    Other.FSize = 0;
}

TMediaFrameView::~TMediaFrameView()
{
    if (FMap)
        gst_buffer_unmap(FMap->Buffer, &FMap->Info);
    if (FSample != nullptr)
        gst_sample_unref(FSample);
}

namespace {

GstBusSyncReply OnBus(GstBus*, GstMessage* Message, gpointer Data)
{
    static_cast<TMediaGraph*>(Data)->HandleBusMessage(Message);
    return GST_BUS_DROP;
}

} // namespace

TMediaGraph::TMediaGraph() : FGrabberSlot(std::make_shared<TSinkSlot>()), FRendererSlot(std::make_shared<TSinkSlot>())
{
    FPipeline = gst_pipeline_new("graph");
    gst_object_ref_sink(FPipeline);
    GstBus* bus = gst_element_get_bus(FPipeline);
    gst_bus_set_sync_handler(bus, &OnBus, this, nullptr);
    gst_object_unref(bus);
}

TMediaGraph::~TMediaGraph()
{
    if (FRendererFeed != nullptr)
        gst_object_unref(FRendererFeed);
    CompleteCapture();
    SetEventCallback({});
    SetFrameCallback({});
    SetRenderCallback({});
    // NULL first: it stops the streaming threads, so nothing calls back into this object once it is gone.
    gst_element_set_state(FPipeline, GST_STATE_NULL);
    FinishCaptureFile();
    GstBus* bus = gst_element_get_bus(FPipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(FPipeline);
}

void TMediaGraph::Add(GstElement* Element, const char* Name)
{
    if (Name != nullptr)
        gst_object_set_name(GST_OBJECT(Element), Name);
    gst_bin_add(GST_BIN(FPipeline), Element);
    FNames.push_back(GST_OBJECT_NAME(Element));
}

void TMediaGraph::Remove(GstElement*& Element)
{
    if (Element == nullptr)
        return;
    for (auto it = FNames.begin(); it != FNames.end(); ++it)
        if (*it == GST_OBJECT_NAME(Element)) {
            FNames.erase(it);
            break;
        }
    gst_element_set_state(Element, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(FPipeline), Element);
    Element = nullptr;
}

bool TMediaGraph::Has(const char* Name) const
{
    for (const std::string& name : FNames)
        if (name == Name)
            return true;
    return false;
}

bool TMediaGraph::Linked(const char* Name) const
{
    GstElement* element = gst_bin_get_by_name(GST_BIN(FPipeline), Name);
    if (element == nullptr)
        return false;
    bool linked = false;
    GstIterator* pads = gst_element_iterate_pads(element);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
        linked = linked || gst_pad_is_linked(GST_PAD(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
    gst_object_unref(element);
    return linked;
}

namespace {

// A tee branch: a queue, then Chain; the elements are added to Bin and linked, or taken out again when a link fails.
bool AddBranch(GstElement* Bin, GstElement* Tee, std::initializer_list<GstElement*> Chain, bool ChainInBin)
{
    GstElement* queue = Make("queue");
    if (queue == nullptr)
        return false;
    gst_bin_add(GST_BIN(Bin), queue);
    for (GstElement* element : Chain)
        if (!ChainInBin)
            gst_bin_add(GST_BIN(Bin), element);
    bool ok = gst_element_link(Tee, queue);
    GstElement* previous = queue;
    for (GstElement* element : Chain) {
        ok = ok && gst_element_link(previous, element);
        previous = element;
    }
    if (!ok) {
        gst_bin_remove(GST_BIN(Bin), queue);
        if (!ChainInBin)
            for (GstElement* element : Chain)
                gst_bin_remove(GST_BIN(Bin), element);
    }
    return ok;
}

bool IsJpeg(GstCaps* Caps)
{
    return Caps != nullptr && gst_caps_get_size(Caps) > 0 &&
           gst_structure_has_name(gst_caps_get_structure(Caps, 0), "image/jpeg");
}

// Motion JPEG leaves the decoder undecoded: the graph decodes it with the plan's decoder, or refuses it.
gboolean StopAtJpeg(GstElement*, GstPad*, GstCaps* Caps, gpointer)
{
    return IsJpeg(Caps) ? FALSE : TRUE;
}

GstElement* Discard()
{
    GstElement* sink = Make("fakesink");
    if (sink != nullptr)
        g_object_set(sink, "sync", TRUE, "async", FALSE, nullptr);
    return sink;
}

} // namespace

std::unique_ptr<TMediaGraph> TMediaGraph::Build(const TMediaGraphPlan& Plan)
{
    if (!StartMediaRuntime())
        return nullptr;
    std::unique_ptr<TMediaGraph> graph(new TMediaGraph());
    if (graph->FPipeline == nullptr)
        return nullptr;
    graph->Finish(Plan);
    return graph;
}

void TMediaGraph::Finish(const TMediaGraphPlan& Plan)
{
    // The sources, the compressors and the writer, in that order.
    if (Plan.VideoInput)
        if ((FVideoInput =
                 MakeMediaDevice(TMediaDeviceKind::VideoInput, Plan.VideoInput->Name, Plan.VideoInput->Occurrence)))
            Add(FVideoInput, kVideoCaptureName);
    if (Plan.AudioInput)
        if ((FAudioInput =
                 MakeMediaDevice(TMediaDeviceKind::AudioInput, Plan.AudioInput->Name, Plan.AudioInput->Occurrence)))
            Add(FAudioInput, kAudioCaptureName);
    if (!Plan.MediaFile.empty())
        if ((FFileSource = Make("filesrc"))) {
            g_object_set(FFileSource, "location", Plan.MediaFile.c_str(), nullptr);
            Add(FFileSource, kFileSourceName);
        }
    GstElement* videoCodec = nullptr;
    GstElement* audioCodec = nullptr;
    if (Plan.VideoCodec)
        if ((videoCodec = MakeMediaDevice(TMediaDeviceKind::VideoCodec, Plan.VideoCodec->Name, 0)))
            Add(videoCodec, kVideoCodecName);
    FVideoCodec = videoCodec;
    if (Plan.AudioCodec)
        if ((audioCodec = MakeMediaDevice(TMediaDeviceKind::AudioCodec, Plan.AudioCodec->Name, 0)))
            Add(audioCodec, kAudioCodecName);
    FAudioCodec = audioCodec;
    GstElement* mux = nullptr;
    if (Plan.Writer != TMediaWriter::None && !Plan.CaptureFile.empty()) {
        mux = Make(Plan.Writer == TMediaWriter::Avi ? "avimux" : "asfmux");
        GstElement* file = Make("filesink");
        if (mux != nullptr && file != nullptr) {
            Add(mux, kMuxName);
            Add(file, kFileWriterName);
            gst_element_link(mux, file);
            // The sink records beside the user's file, which it replaces only when the capture ends well.
            FCaptureFile = std::make_unique<TCaptureFile>(file, Plan.CaptureFile);
            FWriter = Plan.Writer;
        } else {
            DropUnadded({mux, file});
            mux = nullptr;
        }
    }

    // The middle: the compressor, else the converter to blue, green, red frames, with the grabber beside it.
    GstElement* converter = nullptr;
    GstElement* caps = nullptr;
    GstElement* tee = nullptr;
    if (videoCodec == nullptr) {
        converter = Make("videoconvert");
        caps = Make("capsfilter");
        tee = Make("tee");
        // Without all three the stream has no way to the grabber and the sinks: the middle is left out.
        if (!AllMade({converter, caps, tee})) {
            DropUnadded({converter, caps, tee});
            converter = caps = tee = nullptr;
        }
    }
    if (converter != nullptr) {
        Add(converter, kConverterName);
        GstCaps* bgr = BGRCaps();
        g_object_set(caps, "caps", bgr, nullptr);
        gst_caps_unref(bgr);
        Add(caps, "ConverterFormat");
        Add(tee, "VideoSplit");
        LinkChain({converter, caps, tee});
        FVideoEntry = converter;
    }
    if (Plan.GrabFrames && videoCodec == nullptr)
        if ((FGrabber = MakeFrameSink(nullptr, FGrabberSlot)))
            Add(FGrabber, kGrabberName);
    GstElement* sink = mux;
    if (Plan.ShowVideo)
        if ((FRenderer = MakeFrameSink(nullptr, FRendererSlot))) {
            Add(FRenderer, kRendererName);
            sink = FRenderer;
        }
    if (sink == nullptr && (FNullRenderer = Make("fakesink"))) {
        Add(FNullRenderer, kNullRendererName);
        sink = FNullRenderer;
    }
    if ((FDecoder = Make("decodebin")))
        Add(FDecoder, kDecoderName);

    // The branches of the video stream.
    if (tee != nullptr) {
        if (FGrabber != nullptr && !AddBranch(FPipeline, tee, {FGrabber}, true))
            Remove(FGrabber);
        if (mux != nullptr)
            AddBranch(FPipeline, tee, {mux}, true);
        if (sink != nullptr && sink != mux)
            if (!AddBranch(FPipeline, tee, {sink}, true) && sink == FRenderer)
                Remove(FRenderer);
    } else if (videoCodec != nullptr) {
        // A compressed stream goes to the writer, or to the sink when there is none; a renderer takes the stream as
        // it comes from the source beside it.
        GstElement* split = Make("tee");
        GstElement* toCodec = Make("videoconvert");
        if (AllMade({split, toCodec})) {
            Add(split, "VideoSplit");
            Add(toCodec, "CodecInput");
            FVideoEntry = split;
            GstElement* target = mux != nullptr ? mux : sink;
            if (target != nullptr && target != FRenderer)
                AddBranch(FPipeline, split, {toCodec, videoCodec, target}, true);
            GstElement* toRenderer = FRenderer != nullptr ? Make("videoconvert") : nullptr;
            if (toRenderer != nullptr) {
                gst_bin_add(GST_BIN(FPipeline), toRenderer);
                AddBranch(FPipeline, split, {toRenderer, FRenderer}, true);
            }
        } else {
            DropUnadded({split, toCodec});
        }
    }
    // Sinks the stream cannot reach are taken out, so their wait for frames does not hold the graph.
    if (FVideoEntry == nullptr) {
        Remove(FGrabber);
        Remove(FRenderer);
    }
    LinkVideoInput(Plan);

    // Audio: the capture device to the writer (through its compressor), else it is dropped; a file's audio to the
    // output when it is played, else to the writer's compressor, else dropped.
    if (FAudioInput != nullptr) {
        GstElement* toAudio = Make("audioconvert");
        GstElement* discard = mux == nullptr ? Discard() : nullptr;
        GstElement* target = mux != nullptr ? mux : discard;
        bool linked = false;
        if (toAudio != nullptr && target != nullptr) {
            gst_bin_add(GST_BIN(FPipeline), toAudio);
            if (discard != nullptr)
                gst_bin_add(GST_BIN(FPipeline), discard);
            linked = audioCodec != nullptr ? LinkChain({FAudioInput, toAudio, audioCodec, target})
                                           : LinkChain({FAudioInput, toAudio, target});
        } else {
            DropUnadded({toAudio, discard});
        }
        if (!linked)
            Remove(FAudioInput);
    }
    if (Plan.PlayAudio && FFileSource != nullptr) {
        GstElement* convert = Make("audioconvert");
        GstElement* resample = Make("audioresample");
        // The output is made only with its way in: one left aside would still be taken as the graph's clock.
        GstElement* output = AllMade({convert, resample}) ? MakeAudioOutput(kAudioRendererName) : nullptr;
        if (output != nullptr) {
            FAudioOutput = output;
            gst_bin_add_many(GST_BIN(FPipeline), convert, resample, nullptr);
            Add(FAudioOutput, nullptr);
            LinkChain({convert, resample, FAudioOutput});
            FAudioEntry = convert;
        } else {
            DropUnadded({convert, resample});
        }
    } else if (FFileSource != nullptr && mux != nullptr && audioCodec != nullptr) {
        if (GstElement* convert = Make("audioconvert")) {
            gst_bin_add(GST_BIN(FPipeline), convert);
            if (LinkChain({convert, audioCodec, mux}))
                FAudioEntry = convert;
        }
    }
    FJpegDecoder = Plan.JpegDecoder;
    if (FFileSource != nullptr && FDecoder != nullptr && gst_element_link(FFileSource, FDecoder)) {
        g_signal_connect(FDecoder, "autoplug-continue", G_CALLBACK(&StopAtJpeg), nullptr);
        g_signal_connect(FDecoder, "pad-added", G_CALLBACK(&TMediaGraph::OnPadAdded), this);
        g_signal_connect(FDecoder, "no-more-pads", G_CALLBACK(&TMediaGraph::OnNoMorePads), this);
    } else if (FDecoder != nullptr)
        // A decoder with nothing to decode would hold the graph's every state change waiting for its data.
        gst_element_set_locked_state(FDecoder, TRUE);
    SetClock(Plan.Clock);
}

void TMediaGraph::OnPadAdded(GstElement*, GstPad* Pad, void* Data)
{
    static_cast<TMediaGraph*>(Data)->LinkDecodedPad(Pad);
}

void TMediaGraph::OnNoMorePads(GstElement*, void* Data)
{
    // A file without a video stream ends the video branch at once: its sinks finish their preroll on the end of
    // the stream instead of waiting for frames that never come.
    auto* graph = static_cast<TMediaGraph*>(Data);
    if (graph->FVideoEntry == nullptr)
        return;
    GstPad* sinkPad = gst_element_get_static_pad(graph->FVideoEntry, "sink");
    if (sinkPad != nullptr && !gst_pad_is_linked(sinkPad))
        gst_pad_send_event(sinkPad, gst_event_new_eos());
    if (sinkPad != nullptr)
        gst_object_unref(sinkPad);
}

namespace {

GstPadProbeReturn SleepOnce(GstPad*, GstPadProbeInfo*, gpointer DelayMs)
{
    g_usleep(static_cast<gulong>(GPOINTER_TO_INT(DelayMs)) * 1000);
    return GST_PAD_PROBE_REMOVE;
}

// Holds the stream's first frame back DelayMs on its streaming thread, as a busy machine may.
void HoldFirstFrame(GstPad* Pad, int32_t DelayMs)
{
    if (DelayMs > 0)
        gst_pad_add_probe(Pad, GST_PAD_PROBE_TYPE_BUFFER, &SleepOnce, GINT_TO_POINTER(DelayMs), nullptr);
}

// A stream nobody takes is dropped at its own pace, so the others are not held up waiting for it.
void DiscardPad(GstElement* Pipeline, GstPad* Pad)
{
    GstElement* sink = Discard();
    if (sink == nullptr)
        return;
    gst_bin_add(GST_BIN(Pipeline), sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(Pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(sink);
}

} // namespace

void TMediaGraph::LinkDecodedPad(GstPad* Pad)
{
    GstCaps* caps = gst_pad_get_current_caps(Pad);
    if (caps == nullptr)
        caps = gst_pad_query_caps(Pad, nullptr);
    const char* kind = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    const bool jpeg = IsJpeg(caps);
    const bool video = g_str_has_prefix(kind, "video/");
    const bool audio = g_str_has_prefix(kind, "audio/");
    gst_caps_unref(caps);
    if (!jpeg) {
        LinkStream(Pad, video ? FVideoEntry : audio ? FAudioEntry : nullptr);
        return;
    }
    // Without a decoder of its own the graph shows no motion JPEG at all.
    GstPad* decoded = DecodeJpegPad(Pad);
    if (decoded == nullptr) {
        DiscardPad(FPipeline, Pad);
        return;
    }
    LinkStream(decoded, FVideoEntry);
    gst_object_unref(decoded);
}

GstPad* TMediaGraph::DecodeJpegPad(GstPad* Pad)
{
    GstElement* decoder = FJpegDecoder ? MakeJpegFrameDecoder(FJpegDecoder) : nullptr;
    if (decoder == nullptr)
        return nullptr;
    gst_bin_add(GST_BIN(FPipeline), decoder);
    GstPad* sink = gst_element_get_static_pad(decoder, "sink");
    const bool linked = gst_pad_link(Pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    if (!linked) {
        gst_bin_remove(GST_BIN(FPipeline), decoder);
        return nullptr;
    }
    gst_element_sync_state_with_parent(decoder);
    return gst_element_get_static_pad(decoder, "src");
}

void TMediaGraph::LinkStream(GstPad* Pad, GstElement* Entry)
{
    WatchStream(Pad);
    if (Entry != nullptr && Entry == FVideoEntry)
        HoldFirstFrame(Pad, TestPrerollDelayMs());
    if (Entry != nullptr) {
        GstPad* sinkPad = gst_element_get_static_pad(Entry, "sink");
        const bool free = sinkPad != nullptr && !gst_pad_is_linked(sinkPad);
        const bool linked = free && gst_pad_link(Pad, sinkPad) == GST_PAD_LINK_OK;
        if (sinkPad != nullptr)
            gst_object_unref(sinkPad);
        if (linked)
            return;
    }
    DiscardPad(FPipeline, Pad);
}

std::unique_ptr<TMediaGraph> TMediaGraph::BuildDvd()
{
    if (!StartMediaRuntime())
        return nullptr;
    GstElement* navigator = Make("rsndvdbin");
    if (navigator == nullptr)
        return nullptr;
    std::unique_ptr<TMediaGraph> graph(new TMediaGraph());
    graph->Add(navigator, kDvdName);
    // Each output comes only with its converter: one without would take no stream yet still hold the graph.
    if (GstElement* convert = Make("videoconvert")) {
        if ((graph->FRenderer = MakeFrameSink(nullptr, graph->FRendererSlot))) {
            gst_bin_add(GST_BIN(graph->FPipeline), convert);
            graph->Add(graph->FRenderer, kRendererName);
            gst_element_link(convert, graph->FRenderer);
            graph->FVideoEntry = convert;
        } else {
            DropUnadded({convert});
        }
    }
    if (GstElement* convert = Make("audioconvert")) {
        if ((graph->FAudioOutput = MakeAudioOutput(kAudioRendererName))) {
            gst_bin_add(GST_BIN(graph->FPipeline), convert);
            graph->Add(graph->FAudioOutput, nullptr);
            gst_element_link(convert, graph->FAudioOutput);
            graph->FAudioEntry = convert;
        } else {
            DropUnadded({convert});
        }
    }
    g_signal_connect(navigator, "pad-added", G_CALLBACK(&TMediaGraph::OnPadAdded), graph.get());
    graph->FDvd = TestDvdNavigator();
    if (!graph->FDvd)
        graph->FDvd = MakeGstDvdNavigator(graph->FPipeline, [g = graph.get()](GstEvent* Event) {
            // Up the renderer's way in only: sent to the whole graph, the audio branch would pass it on twice.
            GstPad* sink = g->FRenderer != nullptr ? gst_element_get_static_pad(g->FRenderer, "sink") : nullptr;
            if (sink == nullptr) {
                gst_event_unref(Event);
                return false;
            }
            const bool sent = gst_pad_push_event(sink, Event) != FALSE;
            gst_object_unref(sink);
            return sent;
        });
    return graph;
}

void TMediaGraph::SetClock(TMediaClock Clock)
{
    if (Clock == TMediaClock::Default)
        return;
    GstElement* from = Clock == TMediaClock::VideoInput    ? FVideoInput
                       : Clock == TMediaClock::VideoOutput ? FRenderer
                       : Clock == TMediaClock::AudioInput  ? FAudioInput
                       : Clock == TMediaClock::AudioOutput ? FAudioOutput
                                                           : nullptr;
    GstClock* clock = nullptr;
    if (Clock == TMediaClock::System)
        clock = gst_system_clock_obtain();
    else if (from != nullptr)
        clock = gst_element_provide_clock(from);
    // Without a clock the graph runs as fast as its data comes.
    gst_pipeline_use_clock(GST_PIPELINE(FPipeline), clock);
    if (clock != nullptr)
        gst_object_unref(clock);
}

// States ----------------------------------------------------------------------------------------------------------

bool TMediaGraph::Run()
{
    FEnded = false;
    FFailed = false;
    if (FPendingRate) {
        const double rate = *FPendingRate;
        FPendingRate.reset();
        Cue();
        ApplyRate(rate);
    }
    return gst_element_set_state(FPipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool TMediaGraph::Pause()
{
    FFailed = false;
    return gst_element_set_state(FPipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool TMediaGraph::Stop()
{
    CompleteCapture();
    FEnded = false;
    FFailed = false;
    const bool stopped = gst_element_set_state(FPipeline, GST_STATE_NULL) != GST_STATE_CHANGE_FAILURE;
    FinishCaptureFile();
    if (FCaptureFile)
        FCaptureFile->Prepare(); // for the next run
    return stopped;
}

void TMediaGraph::FinishCaptureFile()
{
    // A writer that never began its file has the same hidden file for the next run, or for its removal.
    if (!FCaptureFile || !FCaptureBegun.exchange(false))
        return;
    std::string reason;
    {
        const std::lock_guard lock(FCaptureLock);
        reason = FCaptureError;
    }
    FCaptureFile->Finish(FCaptureEnded.load() && !FCaptureFailed.load(), reason);
}

const std::string& TMediaGraph::CaptureFailure() const
{
    static const std::string none;
    return FCaptureFile ? FCaptureFile->Failure() : none;
}

void TMediaGraph::NoteCaptureMessage(GstMessage* Message)
{
    switch (GST_MESSAGE_TYPE(Message)) {
    case GST_MESSAGE_STATE_CHANGED: {
        // The sink opens its file (anew, emptied) on its way from ready to paused: what ended or failed before
        // is not in this file.
        GstState from = GST_STATE_NULL;
        GstState to = GST_STATE_NULL;
        gst_message_parse_state_changed(Message, &from, &to, nullptr);
        if (from == GST_STATE_READY && to == GST_STATE_PAUSED &&
            g_strcmp0(GST_OBJECT_NAME(GST_MESSAGE_SRC(Message)), kFileWriterName) == 0) {
            FCaptureBegun = true;
            FCaptureEnded = false;
            FCaptureFailed = false;
            const std::lock_guard lock(FCaptureLock);
            FCaptureError.clear();
        }
        break;
    }
    case GST_MESSAGE_ERROR: {
        FCaptureFailed = true;
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(Message, &error, &debug);
        const std::string text = ErrorReason(error, debug);
        g_clear_error(&error);
        g_free(debug);
        const std::lock_guard lock(FCaptureLock);
        if (FCaptureError.empty())
            FCaptureError = text;
        break;
    }
    default:
        break;
    }
}

void TMediaGraph::CompleteCapture()
{
    // A writer completes its file (the index, the stream lengths) only at the end of the stream: a capture that is
    // stopped ends its stream first, waiting a little for it to reach the file.
    GstState current = GST_STATE_NULL;
    gst_element_get_state(FPipeline, &current, nullptr, 0);
    if (FWriter == TMediaWriter::None || current < GST_STATE_PAUSED || FEnded.load())
        return;
    // A paused graph holds its stream: the end would wait behind it and never reach the writer.
    if (current == GST_STATE_PAUSED) {
        gst_element_set_state(FPipeline, GST_STATE_PLAYING);
        Settle(static_cast<int32_t>(kCompleteMs));
    }
    gst_element_send_event(FPipeline, gst_event_new_eos());
    const gint64 end = g_get_monotonic_time() + kCompleteMs * 1000;
    while (!FEnded.load() && !FFailed.load() && g_get_monotonic_time() < end)
        g_usleep(5000);
}

int TMediaGraph::Settle(int32_t WaitMs, int* Current, int* Pending)
{
    // An error stops the graph's streams but not its state change, which would wait for ever: the wait looks at
    // the error in short steps.
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(WaitMs) * 1000;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    GstStateChangeReturn result = GST_STATE_CHANGE_ASYNC;
    for (;;) {
        const gint64 left = std::max<gint64>(0, end - g_get_monotonic_time());
        result = gst_element_get_state(FPipeline, &current, &pending,
                                       static_cast<GstClockTime>(std::min<gint64>(left, 20000)) * GST_USECOND);
        if (result != GST_STATE_CHANGE_ASYNC)
            break;
        if (FFailed.load()) {
            result = GST_STATE_CHANGE_FAILURE;
            break;
        }
        if (left == 0)
            break;
    }
    if (Current != nullptr)
        *Current = current;
    if (Pending != nullptr)
        *Pending = pending;
    return result;
}

int32_t TMediaGraph::State(int32_t WaitMs, bool* Settled)
{
    int current = GST_STATE_NULL;
    int pending = GST_STATE_VOID_PENDING;
    const int result = Settle(WaitMs, &current, &pending);
    // A failed change settles too: the graph will not get any further by itself.
    if (Settled != nullptr)
        *Settled = result != GST_STATE_CHANGE_ASYNC;
    return StateNumber(static_cast<GstState>(
        result == GST_STATE_CHANGE_ASYNC && pending != GST_STATE_VOID_PENDING ? pending : current));
}

// Positions -------------------------------------------------------------------------------------------------------

std::optional<TMediaVideoFormat> TMediaGraph::StreamFormat() const
{
    for (GstElement* element : {FGrabber, FRenderer})
        if (auto format = FormatOfPad(element, "sink"))
            return format;
    return FormatOfPad(FVideoEntry, "sink");
}

bool TMediaGraph::SetTimeFormat(TMediaTimeFormat Format)
{
    switch (Format) {
    case TMediaTimeFormat::Time:
    case TMediaTimeFormat::Byte:
        FTimeFormat = Format;
        return true;
    case TMediaTimeFormat::Frame: {
        Cue();
        const auto format = StreamFormat();
        if (!format || format->RateNumerator <= 0)
            return false;
        FTimeFormat = Format;
        return true;
    }
    default:
        return false;
    }
}

void TMediaGraph::Cue()
{
    // A file graph that was never started knows nothing of its stream yet: it prerolls first, and stays paused.
    GstState current = GST_STATE_NULL;
    gst_element_get_state(FPipeline, &current, nullptr, 0);
    if (FFileSource == nullptr)
        return; // live sources and empty graphs have nothing to preroll for
    // An error of an earlier change ends the wait of the last one only: a fresh change clears it. A graph that
    // failed since its last change is not prerolled again by every query, though.
    if (current < GST_STATE_PAUSED && GST_STATE_PENDING(FPipeline) == GST_STATE_VOID_PENDING && !FFailed.load())
        gst_element_set_state(FPipeline, GST_STATE_PAUSED);
    SettleWhileMoving();
}

void TMediaGraph::Touch()
{
    FLastMoved = qm::GetTickCount();
}

bool TMediaGraph::Stuck() const
{
    return qm::GetTickCount() - FLastMoved.load() > static_cast<uint32_t>(kStuckGraphMs);
}

int TMediaGraph::SettleWhileMoving()
{
    // The wait starts the clock: a graph that was idle until now has not stalled.
    Touch();
    for (;;) {
        const int result = Settle(kSettleLookMs);
        if (result != GST_STATE_CHANGE_ASYNC || Stuck())
            return result;
    }
}

namespace {

GstPadProbeReturn OnStreamBuffer(GstPad*, GstPadProbeInfo*, gpointer Graph)
{
    static_cast<TMediaGraph*>(Graph)->Touch();
    return GST_PAD_PROBE_OK;
}

} // namespace

void TMediaGraph::WatchStream(GstPad* Pad)
{
    gst_pad_add_probe(Pad, GST_PAD_PROBE_TYPE_BUFFER, &OnStreamBuffer, this, nullptr);
}

std::optional<int64_t> TMediaGraph::Convert(int64_t Value, TMediaTimeFormat From, TMediaTimeFormat To)
{
    if (From == To)
        return Value;
    // Everything goes through nanoseconds.
    int64_t ns = 0;
    const auto rate = StreamFormat();
    const bool framed = rate && rate->RateNumerator > 0;
    switch (From) {
    case TMediaTimeFormat::Time:
        if (const std::optional<int64_t> value = UnitsToNanoseconds(Value))
            ns = *value;
        else
            return std::nullopt;
        break;
    case TMediaTimeFormat::Frame:
        if (!framed || Value < 0)
            return std::nullopt;
        if (const std::optional<int64_t> value = Scaled(Value, GST_SECOND * static_cast<guint64>(rate->RateDenominator),
                                                        static_cast<guint64>(rate->RateNumerator)))
            ns = *value;
        else
            return std::nullopt;
        break;
    case TMediaTimeFormat::Byte: {
        gint64 out = 0;
        if (!gst_element_query_convert(FPipeline, GST_FORMAT_BYTES, Value, GST_FORMAT_TIME, &out))
            return std::nullopt;
        ns = out;
        break;
    }
    default:
        return std::nullopt;
    }
    switch (To) {
    case TMediaTimeFormat::Time:
        return ns / kNanosecondsPerUnit;
    case TMediaTimeFormat::Frame:
        if (!framed || ns < 0)
            return std::nullopt;
        return Scaled(ns, static_cast<guint64>(rate->RateNumerator),
                      GST_SECOND * static_cast<guint64>(rate->RateDenominator));
    case TMediaTimeFormat::Byte: {
        gint64 out = 0;
        if (!gst_element_query_convert(FPipeline, GST_FORMAT_TIME, ns, GST_FORMAT_BYTES, &out))
            return std::nullopt;
        return out;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> TMediaGraph::Duration()
{
    Cue();
    gint64 value = 0;
    if (FTimeFormat == TMediaTimeFormat::Byte)
        return gst_element_query_duration(FPipeline, GST_FORMAT_BYTES, &value) && value >= 0
                   ? std::optional<int64_t>(value)
                   : std::nullopt;
    if (!gst_element_query_duration(FPipeline, GST_FORMAT_TIME, &value) || value < 0)
        return std::nullopt;
    return Convert(value / kNanosecondsPerUnit, TMediaTimeFormat::Time, FTimeFormat);
}

std::optional<int64_t> TMediaGraph::Position()
{
    Cue();
    gint64 value = 0;
    if (FTimeFormat == TMediaTimeFormat::Byte)
        return gst_element_query_position(FPipeline, GST_FORMAT_BYTES, &value) && value >= 0
                   ? std::optional<int64_t>(value)
                   : std::nullopt;
    if (!gst_element_query_position(FPipeline, GST_FORMAT_TIME, &value) || value < 0)
        return std::nullopt;
    return Convert(value / kNanosecondsPerUnit, TMediaTimeFormat::Time, FTimeFormat);
}

std::optional<int64_t> TMediaGraph::TargetNanoseconds(int64_t Target)
{
    if (FTimeFormat == TMediaTimeFormat::Frame)
        return FrameTarget(Target);
    const std::optional<int64_t> units = Convert(Target, FTimeFormat, TMediaTimeFormat::Time);
    const std::optional<int64_t> ns = units ? UnitsToNanoseconds(*units) : std::nullopt;
    if (!ns || *ns < 0)
        return std::nullopt;
    return ns;
}

std::optional<int64_t> TMediaGraph::FrameTarget(int64_t Frame)
{
    // A frame's start at a rate like 30000/1001 is no whole number of nanoseconds, and containers store it rounded
    // (Ogg to the nanosecond, WebM to the millisecond): a seek to the start by the rate may land a little before the
    // stored start and give the frame before. A quarter of a frame in is inside the frame however its start was
    // rounded, and still the nearest frame start is the frame's own, so the position reads back as its number.
    const std::optional<TMediaVideoFormat> rate = StreamFormat();
    int64_t quarters = 0;
    if (!rate || rate->RateNumerator <= 0 || Frame < 0 || __builtin_mul_overflow(Frame, 4, &quarters) ||
        __builtin_add_overflow(quarters, 1, &quarters))
        return std::nullopt;
    return Scaled(quarters, GST_SECOND * static_cast<guint64>(rate->RateDenominator),
                  4 * static_cast<guint64>(rate->RateNumerator));
}

bool TMediaGraph::Seek(int64_t Target)
{
    Cue();
    const std::optional<int64_t> ns = TargetNanoseconds(Target);
    if (!ns)
        return false;
    FGrabberSlot->Forget();
    FRendererSlot->Forget();
    Touch();
    GstEvent* seek = gst_event_new_seek(FRate, GST_FORMAT_TIME,
                                        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                        GST_SEEK_TYPE_SET, *ns, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    // The writer goes on writing after a seek: an end that came before it is not the file's.
    FCaptureEnded = false;
    // While the seek goes out, the old stream may still post its end, and a seek past the end may already post the
    // new one: only an end that carries the seek's number is the new stream's.
    {
        const std::lock_guard lock(FEndLock);
        FSeeking = true;
        FSeekNumber = gst_event_get_seqnum(seek);
        FSeekEnded = false;
    }
    const bool sent = gst_element_send_event(FPipeline, seek) != FALSE;
    const std::lock_guard lock(FEndLock);
    FSeeking = false;
    if (sent)
        FEnded = FSeekEnded;
    return sent;
}

bool TMediaGraph::TakeEnd(GstMessage* Message)
{
    const std::lock_guard lock(FEndLock);
    if (!FSeeking) {
        FEnded = true;
        return true;
    }
    if (gst_message_get_seqnum(Message) != FSeekNumber)
        return false;
    FSeekEnded = true;
    return true;
}

bool TMediaGraph::CanStep()
{
    // A graph that writes a file, plays at another rate or is not at rest must have its position set outright; so
    // must one whose sound is heard, which a step of the video alone would leave behind.
    if (FFileSource == nullptr || FGrabber == nullptr || FWriter != TMediaWriter::None || FAudioOutput != nullptr ||
        FRate != 1.0 || FPendingRate || FEnded.load() || FFailed.load())
        return false;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    return gst_element_get_state(FPipeline, &current, &pending, 0) == GST_STATE_CHANGE_SUCCESS &&
           current == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING;
}

bool TMediaGraph::StepTo(int64_t Target, int32_t WaitMs)
{
    if (!CanStep())
        return false;
    const std::optional<int64_t> ns = TargetNanoseconds(Target);
    const std::optional<TMediaVideoFormat> format = StreamFormat();
    const std::optional<TFrameSpan> held = SpanOfSample(FGrabberSlot->Take());
    if (!ns || !held || !format || format->RateNumerator <= 0 || *ns < held->End)
        return false;
    // The frames ahead are counted by the stream's rate: a stream whose frames do not keep to it lands elsewhere,
    // which the check below catches.
    const int64_t frameTime = static_cast<int64_t>(gst_util_uint64_scale(
        GST_SECOND, static_cast<guint64>(format->RateDenominator), static_cast<guint64>(format->RateNumerator)));
    if (frameTime <= 0)
        return false;
    const int64_t frames = 1 + (*ns - held->End) / frameTime;
    if (frames > kStepFrameLimit)
        return false;
    FGrabberSlot->Forget();
    FRendererSlot->Forget();
    // Every sink of the video stream steps: one left holding its frame would fill its queue and stall the others.
    for (GstElement* sink : {FGrabber, FRenderer, FNullRenderer})
        if (sink != nullptr &&
            !gst_element_send_event(
                sink, gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(frames), 1.0, TRUE, FALSE)))
            return false;
    return StepLandsOn(*ns, WaitMs);
}

bool TMediaGraph::StepLandsOn(int64_t Nanoseconds, int32_t WaitMs)
{
    // Each sink takes the step on its own streaming thread, and a graph whose sinks have not yet let go of their
    // frames still looks settled: the step is done once the grabber holds a new frame and the other video sinks
    // hold the same. A step past the end holds none, and ends the stream instead.
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(WaitMs) * 1000;
    for (;;) {
        const gint64 left = std::max<gint64>(0, end - g_get_monotonic_time());
        if (Settle(static_cast<int32_t>(left / 1000)) != GST_STATE_CHANGE_SUCCESS || FFailed.load() || FEnded.load())
            return false;
        const std::optional<TFrameSpan> landed = SpanOfSample(FGrabberSlot->Take());
        const auto holds = [&landed](GstElement* Sink) {
            return Sink == nullptr || SameStart(LastSampleOf(Sink), *landed);
        };
        // The frame a seek gives is the one whose time holds the target.
        if (landed && holds(FRenderer) && holds(FNullRenderer))
            return landed->Start <= Nanoseconds && Nanoseconds < landed->End;
        if (left == 0)
            return false;
        g_usleep(kStepLookUs);
    }
}

bool TMediaGraph::SetRate(double Rate)
{
    if (Rate == 0)
        return false;
    GstState current = GST_STATE_NULL;
    gst_element_get_state(FPipeline, &current, nullptr, 0);
    if (current < GST_STATE_PAUSED) {
        // Nothing to seek in yet: the rate waits for the run.
        FPendingRate = Rate;
        return true;
    }
    FPendingRate.reset();
    return ApplyRate(Rate);
}

bool TMediaGraph::ApplyRate(double Rate)
{
    gint64 now = 0;
    if (!gst_element_query_position(FPipeline, GST_FORMAT_TIME, &now) || now < 0)
        now = 0;
    const bool forward = Rate > 0;
    const bool done = gst_element_seek(FPipeline, Rate, GST_FORMAT_TIME,
                                       static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                       forward ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, forward ? now : 0,
                                       forward ? GST_SEEK_TYPE_NONE : GST_SEEK_TYPE_SET,
                                       forward ? GST_CLOCK_TIME_NONE : now) != FALSE;
    if (done)
        FRate = Rate;
    return done;
}

// Events and frames -----------------------------------------------------------------------------------------------

void TMediaGraph::SetEventCallback(std::function<void()> Callback)
{
    const std::lock_guard lock(FEventLock);
    FEventCallback = std::move(Callback);
}

std::optional<int32_t> TMediaGraph::TakeEvent()
{
    const std::lock_guard lock(FEventLock);
    if (FEvents.empty())
        return std::nullopt;
    const int32_t code = FEvents.front();
    FEvents.erase(FEvents.begin());
    return code;
}

void TMediaGraph::HandleBusMessage(GstMessage* Message)
{
    Touch();
    int32_t code = 0;
    if (FCaptureFile)
        NoteCaptureMessage(Message);
    switch (GST_MESSAGE_TYPE(Message)) {
    case GST_MESSAGE_EOS:
        if (TakeEnd(Message)) {
            // The graph's end is posted once every sink has had it, the file sink among them.
            FCaptureEnded = true;
            code = kEventComplete;
        }
        break;
    case GST_MESSAGE_STEP_DONE: {
        // A step that runs into the end of the stream ends it, though a paused graph posts no end of its own.
        gboolean eos = FALSE;
        gst_message_parse_step_done(Message, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &eos);
        if (eos)
            FEnded = true;
        break;
    }
    case GST_MESSAGE_ERROR:
        FFailed = true;
        code = kEventErrorAbort;
        break;
    case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(Message) == GST_OBJECT(FPipeline)) {
            GstState state = GST_STATE_NULL;
            gst_message_parse_state_changed(Message, nullptr, &state, nullptr);
            code = state == GST_STATE_PAUSED ? kEventPaused : kEventStateChange;
        }
        break;
    default:
        break;
    }
    if (code == 0)
        return;
    // The callback runs outside the lock: it may take the event at once, or set another callback.
    std::function<void()> callback;
    {
        const std::lock_guard lock(FEventLock);
        FEvents.push_back(code);
        callback = FEventCallback;
    }
    if (callback)
        callback();
}

void TMediaGraph::SetFrameCallback(std::function<void()> Callback)
{
    const std::lock_guard lock(FGrabberSlot->Lock);
    FGrabberSlot->OnFrame = std::move(Callback);
}

void TMediaGraph::SetRenderCallback(std::function<void()> Callback)
{
    const std::lock_guard lock(FRendererSlot->Lock);
    FRendererSlot->OnFrame = std::move(Callback);
}

std::optional<TMediaVideoFormat> TMediaGraph::GrabberFormat()
{
    if (FGrabber == nullptr)
        return std::nullopt;
    Cue();
    return FormatOfPad(FGrabber, "sink");
}

bool TMediaGraph::GrabberHolds(int64_t Position)
{
    if (FGrabber == nullptr)
        return true;
    GstSample* sample = FGrabberSlot->Take();
    if (sample == nullptr)
        return false;
    const std::optional<TFrameSpan> span = SpanOfSample(sample);
    const std::optional<int64_t> ns = TargetNanoseconds(Position);
    return !span || !ns || (span->Start <= *ns && *ns < span->End);
}

TMediaFrameView TMediaGraph::GrabbedFrame() const
{
    return TMediaFrameView(FGrabber != nullptr ? FGrabberSlot->Take() : nullptr);
}

TMediaFrameView TMediaGraph::RenderedFrame() const
{
    return TMediaFrameView(FRenderer != nullptr ? FRendererSlot->Take() : nullptr);
}

bool TMediaGraph::DetachRenderer()
{
    if (FRenderer == nullptr || FRendererFeed != nullptr)
        return false;
    GstPad* sink = gst_element_get_static_pad(FRenderer, "sink");
    GstPad* feed = sink != nullptr ? gst_pad_get_peer(sink) : nullptr;
    if (feed != nullptr) {
        // Data must not reach a pad with nothing behind it: the graph stops moving it first.
        Hold();
        gst_pad_unlink(feed, sink);
        FRendererFeed = feed;
    }
    if (sink != nullptr)
        gst_object_unref(sink);
    return feed != nullptr;
}

bool TMediaGraph::ReattachRenderer()
{
    if (FRendererFeed == nullptr)
        return false;
    // A frame of the old format would be shown at the new size: the new renderer starts without one.
    FRendererSlot->Forget();
    Remove(FRenderer);
    bool linked = false;
    if ((FRenderer = MakeFrameSink(nullptr, FRendererSlot))) {
        Add(FRenderer, kRendererName);
        GstPad* sink = gst_element_get_static_pad(FRenderer, "sink");
        linked = gst_pad_link(FRendererFeed, sink) == GST_PAD_LINK_OK;
        gst_object_unref(sink);
        gst_element_sync_state_with_parent(FRenderer);
    }
    gst_object_unref(FRendererFeed);
    FRendererFeed = nullptr;
    Release();
    return linked;
}

bool TMediaGraph::RecreateRenderer()
{
    if (FRenderer == nullptr || (FRendererFeed == nullptr && !DetachRenderer()))
        return false;
    return ReattachRenderer();
}

std::optional<std::pair<int64_t, uint64_t>> TMediaGraph::NewestFrameTime() const
{
    TSinkSlot* slot = FGrabber != nullptr ? FGrabberSlot.get() : FRenderer != nullptr ? FRendererSlot.get() : nullptr;
    if (slot == nullptr)
        return std::nullopt;
    const std::lock_guard lock(slot->Lock);
    if (slot->Count == 0 || !GST_CLOCK_TIME_IS_VALID(slot->Timestamp))
        return std::nullopt;
    return std::make_pair(static_cast<int64_t>(slot->Timestamp / kNanosecondsPerUnit), slot->Count);
}

std::string TMediaGraph::Describe() const
{
    gchar* text = gst_debug_bin_to_dot_data(GST_BIN(FPipeline), GST_DEBUG_GRAPH_SHOW_ALL);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

} // namespace qm::media
