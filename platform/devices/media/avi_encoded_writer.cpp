// Compressed AVI streams: appsrc, videoconvert, the compressor's encoder, avimux, filesink; and the choice
// between this writer and the layer's own.
#include "platform/devices/media/avi_raw_writer.h"
#include "platform/devices/media/media_frame.h"
#include "platform/devices/media/media_pipeline.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstring>

namespace qm::media {

namespace {

// Closing waits for the encoder to drain and avimux to write its index.
constexpr int32_t kFinishTimeoutMs = 20000;

class TAviEncodedWriter final : public TAviWriter
{
public:
    TAviEncodedWriter(std::string FileName, TMediaCompressor Compressor, const TAviStreamSetup& Setup)
        : FFileName(std::move(FileName)), FCompressor(std::move(Compressor)), FSetup(Setup)
    {
    }
    ~TAviEncodedWriter() override { Close(); }

    bool WriteFrame(const TAviFrameFormat& Format, std::span<const uint8_t> Rows) override;
    bool Close() override;

private:
    bool Start(const TAviFrameFormat& Format);
    GstBuffer* TopDownBuffer(const TAviFrameFormat& Format, std::span<const uint8_t> Rows) const;

    std::string FFileName;
    TMediaCompressor FCompressor;
    TAviStreamSetup FSetup;
    std::unique_ptr<TMediaPipeline> FPipeline;
    std::optional<TAviFrameFormat> FFormat;
    uint64_t FFrames = 0;
    bool FClosed = false;
};

bool TAviEncodedWriter::Start(const TAviFrameFormat& Format)
{
    // avimux's pad template limits the frame sizes of most formats, and an encoder's input formats those it
    // codes whole: refuse before anything is built.
    const std::optional<std::string> input = EncoderInputCaps(FCompressor, Format.Width, Format.Height);
    if (!input)
        return false;
    FPipeline = TMediaPipeline::Parse("appsrc name=src format=time ! videoconvert ! " + *input + " ! " +
                                      FCompressor.Factory + " ! avimux ! filesink name=sink");
    if (!FPipeline)
        return false;
    // 8-bit frames go in as blue, green, red: the encoders take no colour tables.
    const char* format = Format.BitCount == 32 ? "BGRA" : "BGR";
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width", G_TYPE_INT,
                                        Format.Width, "height", G_TYPE_INT, Format.Height, "framerate",
                                        GST_TYPE_FRACTION, static_cast<gint>(FSetup.Rate), 1, nullptr);
    g_object_set(FPipeline->Element("src"), "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(FPipeline->Element("sink"), "location", FFileName.c_str(), nullptr);
    if (!FPipeline->Start()) {
        FPipeline.reset();
        return false;
    }
    FFormat = Format;
    return true;
}

GstBuffer* TAviEncodedWriter::TopDownBuffer(const TAviFrameFormat& Format, std::span<const uint8_t> Rows) const
{
    const auto width = static_cast<uint32_t>(Format.Width);
    const auto inRow = static_cast<size_t>(DibRowLength(width, Format.BitCount));
    const uint16_t outBits = Format.BitCount == 32 ? 32 : 24;
    // GStreamer's rows of blue, green, red (and alpha) are padded to 32 bits as well.
    const auto outRow = static_cast<size_t>(DibRowLength(width, outBits));
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, outRow * static_cast<size_t>(Format.Height), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    std::memset(map.data, 0, map.size);
    for (int32_t y = 0; y < Format.Height; ++y) {
        const uint8_t* in = Rows.data() + static_cast<size_t>(Format.Height - 1 - y) * inRow;
        uint8_t* out = map.data + static_cast<size_t>(y) * outRow;
        if (Format.BitCount != 8) {
            std::memcpy(out, in, static_cast<size_t>(width) * (outBits / 8));
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t entry = in[x] < Format.ColourTable.size() ? Format.ColourTable[in[x]] : 0;
            out[3 * x] = static_cast<uint8_t>(entry);
            out[3 * x + 1] = static_cast<uint8_t>(entry >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(entry >> 16);
        }
    }
    gst_buffer_unmap(buffer, &map);
    return buffer;
}

bool TAviEncodedWriter::WriteFrame(const TAviFrameFormat& Format, std::span<const uint8_t> Rows)
{
    if (FClosed || !WritableFrameSize(Format, FFormat, Rows) || (!FPipeline && !Start(Format)))
        return false;
    GstBuffer* buffer = TopDownBuffer(Format, Rows);
    const uint32_t rate = FSetup.Rate != 0 ? FSetup.Rate : 1;
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(FFrames, GST_SECOND, rate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, rate);
    // The source takes the buffer whatever the result.
    const bool pushed = gst_app_src_push_buffer(GST_APP_SRC(FPipeline->Element("src")), buffer) == GST_FLOW_OK;
    if (const std::optional<TMediaMessage> error = FPipeline->TakeError()) {
        NoteFailure(error->Reason);
        return false;
    }
    if (!pushed)
        return false;
    ++FFrames;
    return true;
}

bool TAviEncodedWriter::Close()
{
    if (FClosed)
        return false;
    FClosed = true;
    if (!FPipeline)
        return true; // no frame came: the file stays as created, empty
    gst_app_src_end_of_stream(GST_APP_SRC(FPipeline->Element("src")));
    std::string failure;
    const bool ended = FPipeline->WaitForEnd(kFinishTimeoutMs, &failure);
    if (!failure.empty())
        NoteFailure(failure);
    FPipeline.reset();
    return ended;
}

} // namespace

std::unique_ptr<TAviWriter> CreateAviWriter(const std::string& FileName, const TMediaCompressor& Compressor,
                                            const TAviStreamSetup& Setup)
{
    if (Compressor.Factory.empty())
        return TAviRawWriter::Create(FileName, Setup);
    // The file exists from the start, as with the raw writer; the pipeline, which needs the first frame's size,
    // writes it from the first frame on.
    std::FILE* file = std::fopen(FileName.c_str(), "wb");
    if (file == nullptr)
        return nullptr;
    std::fclose(file);
    return std::make_unique<TAviEncodedWriter>(FileName, Compressor, Setup);
}

} // namespace qm::media
