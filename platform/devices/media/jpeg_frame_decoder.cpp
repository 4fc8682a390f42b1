// The motion-JPEG decoder element: a GstVideoDecoder whose frames are decoded by the function it was made with. The
// base class keeps the times, the rate, seeking and flushing; this element only turns each frame into rows.
#include "platform/devices/media/jpeg_frame_decoder.h"

#include <gst/gst.h>
#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>

#include <utility>

namespace qm::media {

namespace {

// Frames past this many pixels are refused before any memory is asked for: a damaged header must not make GStreamer
// (which aborts when memory runs out) reach for gigabytes.
constexpr int64_t kMaxFramePixels = int64_t{1} << 26;

struct TDecoderElement
{
    GstVideoDecoder Parent;
    TJpegFrameDecoder* Decode; // owned; set once made
    GstVideoCodecState* Input; // the stream's format, whose rate the frames keep
};

struct TDecoderElementClass
{
    GstVideoDecoderClass Parent;
};

gpointer gParentClass = nullptr;

TDecoderElement* Self(GstVideoDecoder* Decoder)
{
    return reinterpret_cast<TDecoderElement*>(Decoder);
}

void DropInput(TDecoderElement& Self)
{
    if (Self.Input != nullptr)
        gst_video_codec_state_unref(Self.Input);
    Self.Input = nullptr;
}

// The output frame of one input frame, allocated at the size the decoder reports and mapped while it writes.
class TOutputFrame final : public TFrameRows
{
public:
    TOutputFrame(GstVideoDecoder* Decoder, GstVideoCodecFrame* Frame) : FDecoder(Decoder), FFrame(Frame) {}
    ~TOutputFrame() override { Unmap(); }
    TOutputFrame(const TOutputFrame&) = delete;
    TOutputFrame& operator=(const TOutputFrame&) = delete;

    uint8_t* Rows(int32_t Width, int32_t Height, size_t& Stride) override
    {
        if (FMapped || Width <= 0 || Height <= 0 || int64_t{Width} * Height > kMaxFramePixels ||
            !Negotiate(Width, Height) || gst_video_decoder_allocate_output_frame(FDecoder, FFrame) != GST_FLOW_OK)
            return nullptr;
        GstVideoCodecState* state = gst_video_decoder_get_output_state(FDecoder);
        const bool mapped =
            state != nullptr && gst_video_frame_map(&FMap, &state->info, FFrame->output_buffer, GST_MAP_WRITE);
        if (state != nullptr)
            gst_video_codec_state_unref(state);
        if (!mapped)
            return nullptr;
        FMapped = true;
        Stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&FMap, 0));
        return static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&FMap, 0));
    }

    bool Written() const { return FMapped; }
    void Unmap()
    {
        if (FMapped)
            gst_video_frame_unmap(&FMap);
        FMapped = false;
    }

private:
    // The output format follows the frames' size, which a stream may change.
    bool Negotiate(int32_t Width, int32_t Height)
    {
        GstVideoCodecState* current = gst_video_decoder_get_output_state(FDecoder);
        const bool same = current != nullptr && GST_VIDEO_INFO_WIDTH(&current->info) == Width &&
                          GST_VIDEO_INFO_HEIGHT(&current->info) == Height;
        if (current != nullptr)
            gst_video_codec_state_unref(current);
        if (same)
            return true;
        GstVideoCodecState* state =
            gst_video_decoder_set_output_state(FDecoder, GST_VIDEO_FORMAT_BGR, static_cast<guint>(Width),
                                               static_cast<guint>(Height), Self(FDecoder)->Input);
        if (state == nullptr)
            return false;
        gst_video_codec_state_unref(state);
        return gst_video_decoder_negotiate(FDecoder) != FALSE;
    }

    GstVideoDecoder* FDecoder;
    GstVideoCodecFrame* FFrame;
    GstVideoFrame FMap{};
    bool FMapped = false;
};

gboolean SetFormat(GstVideoDecoder* Decoder, GstVideoCodecState* State)
{
    DropInput(*Self(Decoder));
    Self(Decoder)->Input = gst_video_codec_state_ref(State);
    return TRUE;
}

GstFlowReturn HandleFrame(GstVideoDecoder* Decoder, GstVideoCodecFrame* Frame)
{
    TDecoderElement& self = *Self(Decoder);
    bool decoded = false;
    {
        TOutputFrame output(Decoder, Frame);
        GstMapInfo map;
        if (self.Decode != nullptr && gst_buffer_map(Frame->input_buffer, &map, GST_MAP_READ)) {
            decoded = (*self.Decode)(map.data, map.size, output) && output.Written();
            gst_buffer_unmap(Frame->input_buffer, &map);
        }
    }
    if (decoded)
        return gst_video_decoder_finish_frame(Decoder, Frame);
    // The stream goes on without it: the frames before and after are still good.
    return gst_video_decoder_drop_frame(Decoder, Frame);
}

gboolean Stop(GstVideoDecoder* Decoder)
{
    DropInput(*Self(Decoder));
    return TRUE;
}

void Finalize(GObject* Object)
{
    auto* self = reinterpret_cast<TDecoderElement*>(Object);
    DropInput(*self);
    delete self->Decode;
    self->Decode = nullptr;
    G_OBJECT_CLASS(gParentClass)->finalize(Object);
}

void AddTemplate(GstElementClass* Class, const char* Name, GstPadDirection Direction, const char* Caps)
{
    GstCaps* caps = gst_caps_from_string(Caps);
    gst_element_class_add_pad_template(Class, gst_pad_template_new(Name, Direction, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
}

void ClassInit(gpointer Class, gpointer)
{
    gParentClass = g_type_class_peek_parent(Class);
    G_OBJECT_CLASS(Class)->finalize = &Finalize;
    GstElementClass* element = GST_ELEMENT_CLASS(Class);
    AddTemplate(element, "sink", GST_PAD_SINK, "image/jpeg");
    AddTemplate(element, "src", GST_PAD_SRC, "video/x-raw, format=(string)BGR");
    gst_element_class_set_static_metadata(element, "Motion JPEG frame decoder", "Codec/Decoder/Video",
                                          "Decodes each frame with the program's JPEG reader", "Quillmere");
    GstVideoDecoderClass* video = GST_VIDEO_DECODER_CLASS(Class);
    video->set_format = &SetFormat;
    video->handle_frame = &HandleFrame;
    video->stop = &Stop;
}

void InstanceInit(GTypeInstance* Instance, gpointer)
{
    // Each buffer a container hands over is one whole frame.
    gst_video_decoder_set_packetized(GST_VIDEO_DECODER(Instance), TRUE);
}

GType DecoderType()
{
    static const GType type =
        g_type_register_static_simple(GST_TYPE_VIDEO_DECODER, "QmJpegFrameDecoder", sizeof(TDecoderElementClass),
                                      &ClassInit, sizeof(TDecoderElement), &InstanceInit, static_cast<GTypeFlags>(0));
    return type;
}

} // namespace

GstElement* MakeJpegFrameDecoder(TJpegFrameDecoder Decoder)
{
    if (!Decoder)
        return nullptr;
    auto* element = static_cast<GstElement*>(g_object_new(DecoderType(), nullptr));
    if (element != nullptr)
        reinterpret_cast<TDecoderElement*>(element)->Decode = new TJpegFrameDecoder(std::move(Decoder));
    return element;
}

} // namespace qm::media
