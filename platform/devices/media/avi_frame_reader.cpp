// The AVI frame reader over an app sink.
#include "platform/devices/media/avi_frame_reader.h"

#include "platform/devices/media/gst_owners.h"
#include "platform/devices/media/media_pipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace qm::media {

namespace {

// Waits for a frame are short polls, so an error on the bus ends them at once; a stream that stalls altogether
// gives up after a few seconds.
constexpr GstClockTime kPollTime = 50 * GST_MSECOND;
constexpr int kPolls = 100;
constexpr int32_t kStateTimeoutMs = 5000;

// The next sample of the sink; nothing at the end of the stream, on an error, or when none comes in time.
TGstSample PullSample(TMediaPipeline& Pipeline, GstAppSink* Sink)
{
    for (int i = 0; i < kPolls; ++i) {
        if (GstSample* sample = gst_app_sink_try_pull_sample(Sink, kPollTime))
            return TGstSample(sample);
        if (gst_app_sink_is_eos(Sink) || Pipeline.TakeError())
            return nullptr;
    }
    return nullptr;
}

std::optional<TMediaFrame> PackDecoded(GstSample* Sample)
{
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(Sample);
    GstBuffer* buffer = gst_sample_get_buffer(Sample);
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps) ||
        GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGR)
        return std::nullopt;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return std::nullopt;
    TMediaFrame dib = PackBGRRows(static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                                  GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_VIDEO_FRAME_WIDTH(&frame),
                                  GST_VIDEO_FRAME_HEIGHT(&frame));
    gst_video_frame_unmap(&frame);
    return dib;
}

std::optional<TMediaFrame> PackStored(GstSample* Sample, const TAviVideoFormat& Format)
{
    GstBuffer* buffer = gst_sample_get_buffer(Sample);
    GstMapInfo map;
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return std::nullopt;
    TMediaFrame frame;
    frame.Kind = TMediaFrame::Jpeg;
    frame.Width = Format.biWidth;
    frame.Height = Format.biHeight;
    frame.Bytes.assign(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
    return frame;
}

// Frames the decoders would be asked to allocate past this many pixels are refused: a damaged header must not make
// GStreamer (which aborts when memory runs out) reach for gigabytes.
constexpr int64_t kMaxDecodedPixels = int64_t{1} << 26;

bool DecodableSize(const TAviFileLayout& Layout)
{
    if (!Layout.VideoFormat)
        return true; // the decoder learns the size from the data, and checks it
    const int64_t width = Layout.VideoFormat->biWidth;
    const int64_t height = Layout.VideoFormat->biHeight < 0 ? -int64_t{Layout.VideoFormat->biHeight}
                                                            : int64_t{Layout.VideoFormat->biHeight};
    return width > 0 && height > 0 && width * height <= kMaxDecodedPixels;
}

// Frames the layer reads from the movie list itself: uncompressed ones of 8 bits or fewer (the demuxer drops their
// colour tables) and of 16 bits (it has no caps for them), and in a stream without a rate or a scale, where no
// frame can be found by its time, every uncompressed or motion-JPEG frame, found by its place in the list.
bool ReadsStoredFrames(const TAviFileLayout& Layout, bool Timed)
{
    if (!Layout.VideoFormat)
        return false;
    const TAviVideoFormat& format = *Layout.VideoFormat;
    if (IsUncompressed(format) && (format.biBitCount <= 8 || format.biBitCount == 16))
        return true;
    return !Timed && (IsUncompressed(format) || IsMotionJpeg(format));
}

} // namespace

std::unique_ptr<TAviFrameReader> TAviFrameReader::Open(const std::string& FileName)
{
    std::optional<TAviFileLayout> layout = ReadAviLayout(FileName);
    if (!layout || !layout->Video)
        return nullptr;
    std::unique_ptr<TAviFrameReader> reader(new TAviFrameReader(std::move(*layout)));
    const TAviFileLayout& l = reader->FLayout;
    const bool timed = reader->Info().dwRate != 0 && reader->Info().dwScale != 0;
    if (ReadsStoredFrames(l, timed)) {
        reader->FStored = TAviStoredFrames::Index(FileName, l);
        return reader->FStored ? std::move(reader) : nullptr;
    }
    if (!timed)
        return reader;
    if (!DecodableSize(l) || !reader->StartPipeline(FileName, l.VideoFormat && IsMotionJpeg(*l.VideoFormat)))
        return nullptr;
    return reader;
}

TAviFrameReader::TAviFrameReader(TAviFileLayout Layout) : FLayout(std::move(Layout)) {}

TAviFrameReader::~TAviFrameReader() = default;

bool TAviFrameReader::StartPipeline(const std::string& FileName, bool Jpeg)
{
    // video_0 is avidemux's first video stream. The sink holds two frames at most, so the decode runs only a
    // little ahead of the reader and a seek has little to throw away.
    const std::string sink = "appsink name=sink sync=false max-buffers=2 enable-last-sample=false";
    const std::string decode = Jpeg ? "" : "queue ! decodebin ! videoconvert ! video/x-raw,format=BGR ! ";
    FPipeline = TMediaPipeline::Parse("filesrc name=src ! avidemux name=demux demux.video_0 ! " + decode + sink);
    if (!FPipeline)
        return false;
    FJpeg = Jpeg;
    g_object_set(FPipeline->Element("src"), "location", FileName.c_str(), nullptr);
    if (!FPipeline->Play(kStateTimeoutMs)) {
        FPipeline.reset();
        return false;
    }
    FNext = 0;
    return true;
}

uint64_t TAviFrameReader::TimeOfFrame(uint64_t Frame) const
{
    return gst_util_uint64_scale(Frame, static_cast<uint64_t>(Info().dwScale) * GST_SECOND, Info().dwRate);
}

uint64_t TAviFrameReader::FrameOfTime(uint64_t Time) const
{
    return gst_util_uint64_scale_round(Time, Info().dwRate, static_cast<uint64_t>(Info().dwScale) * GST_SECOND);
}

bool TAviFrameReader::SeekTo(uint32_t Index)
{
    // Accurate: the decode starts at the key frame before and the frames up to Index are dropped on the way.
    return gst_element_seek_simple(FPipeline->Native(), GST_FORMAT_TIME,
                                   static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                   static_cast<gint64>(TimeOfFrame(Index))) != FALSE;
}

std::optional<TMediaFrame> TAviFrameReader::Frame(uint32_t Index)
{
    if (Index >= Info().dwLength)
        return std::nullopt;
    if (FStored)
        return FStored->Frame(Index);
    if (!FPipeline)
        return std::nullopt;
    if (FNext != Index) {
        FNext.reset();
        if (!SeekTo(Index))
            return std::nullopt;
    }
    std::optional<TMediaFrame> frame = PulledFrame(Index);
    FNext = frame ? std::optional<uint32_t>(Index + 1) : std::nullopt;
    return frame;
}

std::optional<TMediaFrame> TAviFrameReader::PulledFrame(uint32_t Index)
{
    auto* sink = GST_APP_SINK(FPipeline->Element("sink"));
    for (;;) {
        TGstSample sample = PullSample(*FPipeline, sink);
        if (!sample)
            return std::nullopt;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        const GstClockTime time = buffer != nullptr ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
        // A frame without a time stamp is taken to be the one expected next.
        const uint64_t frame = GST_CLOCK_TIME_IS_VALID(time) ? FrameOfTime(time) : FNext.value_or(Index);
        if (frame < Index)
            continue; // decoded on the way from the key frame
        if (frame > Index)
            return std::nullopt; // the stream has no frame of its own there (a dropped frame)
        return FJpeg ? PackStored(sample.get(), *FLayout.VideoFormat) : PackDecoded(sample.get());
    }
}

} // namespace qm::media
