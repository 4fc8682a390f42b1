// The compressor list over GStreamer's encoder factories.
#include "platform/devices/media/compressors.h"

#include "platform/devices/media/gst_owners.h"
#include "platform/devices/media/media_runtime.h"

#include <gst/gst.h>
#include <gst/riff/riff-media.h>
#include <gst/riff/riff.h>
#include <gst/video/video.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::media {

namespace {

// The codes AVI files give the formats avimux carries. The encoders' own caps name the format; the code is what
// a reader of the file expects in its stream header, so it names what the stream holds: MPEG-4 Part 2 only for
// "FMP4", not the MPEG-1 and MPEG-2 video the same caps name carries.
struct TCodeOfCaps
{
    const char* Caps;
    std::string_view Code;
};
constexpr std::array<TCodeOfCaps, 11> kCodes{{
    {"image/jpeg", "MJPG"},
    {"video/x-h264", "H264"},
    {"video/x-h263", "H263"},
    {"video/mpeg, mpegversion=(int)4", "FMP4"},
    {"video/x-divx", "DIVX"},
    {"video/x-msmpeg", "MP43"},
    {"video/x-huffyuv", "HFYU"},
    {"video/x-dv", "dvsd"},
    {"video/x-wmv", "WMV3"},
    {"image/x-jpc", "MJ2C"},
    {"video/x-vp8", "VP80"},
}};

// Encoders that end the whole process (they call exit()) on a frame they cannot code, at sizes no caps describe:
// never offered, as nothing can be checked before they run.
constexpr std::array<std::string_view, 1> kEndsTheProcess{{"mpeg2enc"}};

struct TCapsUnref
{
    void operator()(GstCaps* Caps) const { gst_caps_unref(Caps); }
};
using TCaps = std::unique_ptr<GstCaps, TCapsUnref>;

using TFactory = std::unique_ptr<GstElementFactory, TGstObjectUnref>;

std::optional<TCodeOfCaps> EntryOfCaps(const GstCaps* Caps)
{
    for (const TCodeOfCaps& entry : kCodes) {
        TCaps caps(gst_caps_from_string(entry.Caps));
        if (gst_caps_can_intersect(caps.get(), Caps))
            return entry;
    }
    return std::nullopt;
}

std::optional<TCodeOfCaps> EntryOfCode(std::string_view Code)
{
    for (const TCodeOfCaps& entry : kCodes)
        if (entry.Code == Code)
            return entry;
    return std::nullopt;
}

// The caps of the factory's first static pad template of that direction (and name, when given); empty when none.
TCaps TemplateCaps(GstElementFactory* Factory, GstPadDirection Direction, std::string_view NamePrefix = {})
{
    for (const GList* l = gst_element_factory_get_static_pad_templates(Factory); l != nullptr; l = l->next) {
        auto* pad = static_cast<GstStaticPadTemplate*>(l->data);
        if (pad->direction == Direction && std::string_view(pad->name_template).starts_with(NamePrefix))
            return TCaps(gst_static_caps_get(&pad->static_caps));
    }
    return nullptr;
}

// The caps of avimux's video pad template; empty when avimux is not installed.
TCaps AviMuxVideoCaps()
{
    TFactory mux(gst_element_factory_find("avimux"));
    return mux ? TemplateCaps(mux.get(), GST_PAD_SINK, "video") : nullptr;
}

// The code of the first format of the encoder's source pads that avimux takes.
std::optional<std::string_view> CodeOfEncoder(GstElementFactory* Factory, GstCaps* MuxCaps)
{
    for (const GList* l = gst_element_factory_get_static_pad_templates(Factory); l != nullptr; l = l->next) {
        auto* pad = static_cast<GstStaticPadTemplate*>(l->data);
        if (pad->direction != GST_PAD_SRC)
            continue;
        TCaps caps(gst_static_caps_get(&pad->static_caps));
        for (guint i = 0; i < gst_caps_get_size(caps.get()); ++i) {
            TCaps one(gst_caps_copy_nth(caps.get(), i));
            const std::optional<TCodeOfCaps> entry = EntryOfCaps(one.get());
            if (entry && gst_caps_can_intersect(one.get(), MuxCaps))
                return entry->Code;
        }
    }
    return std::nullopt;
}

// True when a file of the code can be read back: the riff library, by which avidemux names a stream's caps,
// knows the code, and an installed decoder takes those caps. An encoder whose files cannot be read here is not
// offered.
bool ReadsBack(std::string_view Code)
{
    gst_riff_init();
    const std::string code(Code);
    const auto fourcc = GST_MAKE_FOURCC(code[0], code[1], code[2], code[3]);
    TCaps caps(gst_riff_create_video_caps(fourcc, nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!caps)
        return false;
    GList* decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO | GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
        GST_RANK_MARGINAL);
    GList* taking = gst_element_factory_list_filter(decoders, caps.get(), GST_PAD_SINK, FALSE);
    const bool reads = taking != nullptr;
    gst_plugin_feature_list_free(taking);
    gst_plugin_feature_list_free(decoders);
    return reads;
}

// The strings of a caps field: one, or each of a list; none for a field of another type or none at all.
std::vector<std::string> StringsOf(const GValue* Field)
{
    std::vector<std::string> strings;
    if (Field != nullptr && G_VALUE_HOLDS_STRING(Field)) {
        strings.emplace_back(g_value_get_string(Field));
    } else if (Field != nullptr && GST_VALUE_HOLDS_LIST(Field)) {
        for (guint i = 0; i < gst_value_list_get_size(Field); ++i) {
            const GValue* one = gst_value_list_get_value(Field, i);
            if (G_VALUE_HOLDS_STRING(one))
                strings.emplace_back(g_value_get_string(one));
        }
    }
    return strings;
}

// False for a raw format whose chroma is halved along a side of odd length: an encoder given one may code the
// side's last row or column away (or refuse the size), so whether it codes the size whole is found by trying it.
bool HalvesOddSide(const std::string& Format, int32_t Width, int32_t Height)
{
    const GstVideoFormatInfo* info = gst_video_format_get_info(gst_video_format_from_string(Format.c_str()));
    if (info == nullptr || GST_VIDEO_FORMAT_INFO_FORMAT(info) == GST_VIDEO_FORMAT_UNKNOWN)
        return true;
    for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info); ++c) {
        if ((Width % 2 != 0 && GST_VIDEO_FORMAT_INFO_W_SUB(info, c) != 0) ||
            (Height % 2 != 0 && GST_VIDEO_FORMAT_INFO_H_SUB(info, c) != 0))
            return true;
    }
    return false;
}

constexpr GstClockTime kTrialWait = 10 * GST_SECOND;

// True when the encoder of Factory, fed one frame of Format whose sides have the parity of Width and Height, codes
// it whole: the frame is encoded, decoded back, and the decoded frame must be the size fed. Some encoders code a
// 4:2:0 frame of an odd side whole (vp8enc); others drop its last row and column while their output caps still
// name the size fed (openh264enc), or fail.
bool TrialCodesWhole(const std::string& Factory, const std::string& Format, bool OddWidth, bool OddHeight)
{
    const int32_t width = OddWidth ? 63 : 64, height = OddHeight ? 47 : 48;
    const std::string description = "videotestsrc num-buffers=1 ! video/x-raw,format=" + Format +
                                    ",width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                                    ",framerate=25/1 ! " + Factory +
                                    " ! decodebin ! fakesink name=out sync=false enable-last-sample=true";
    GError* error = nullptr;
    GstElement* parsed = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr)
        g_error_free(error);
    if (parsed == nullptr)
        return false;
    const TGstElement pipeline(GST_ELEMENT(gst_object_ref_sink(parsed)));
    bool whole = false;
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        const TGstBus bus(gst_element_get_bus(pipeline.get()));
        GstMessage* end = gst_bus_timed_pop_filtered(bus.get(), kTrialWait,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (end != nullptr && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS) {
            const TGstElement sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
            GstSample* last = nullptr;
            if (sink)
                g_object_get(sink.get(), "last-sample", &last, nullptr);
            const TGstSample sample(last);
            GstVideoInfo info;
            const GstCaps* caps = sample ? gst_sample_get_caps(sample.get()) : nullptr;
            whole = caps != nullptr && gst_video_info_from_caps(&info, caps) && GST_VIDEO_INFO_WIDTH(&info) == width &&
                    GST_VIDEO_INFO_HEIGHT(&info) == height;
        }
        if (end != nullptr)
            gst_message_unref(end);
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return whole;
}

// What the trials found, by encoder, format and the sides' parity: each is tried once a process.
std::mutex gTrialLock;
std::vector<std::pair<std::string, bool>> gTrials;

// True when the encoder codes a frame of Format of this size with every row and column: at once for a format
// that halves no odd side, else by its trial.
bool KeepsEveryPixel(const std::string& Factory, const std::string& Format, int32_t Width, int32_t Height)
{
    if (!HalvesOddSide(Format, Width, Height))
        return true;
    const std::string key = Factory + "/" + Format + "/" + std::to_string(Width % 2) + std::to_string(Height % 2);
    std::lock_guard<std::mutex> lock(gTrialLock);
    const auto known = std::find_if(gTrials.begin(), gTrials.end(), [&](const auto& t) { return t.first == key; });
    if (known != gTrials.end())
        return known->second;
    const bool whole = TrialCodesWhole(Factory, Format, Width % 2 != 0, Height % 2 != 0);
    gTrials.emplace_back(key, whole);
    return whole;
}

bool EndsTheProcess(std::string_view Factory)
{
    return std::find(kEndsTheProcess.begin(), kEndsTheProcess.end(), Factory) != kEndsTheProcess.end();
}

std::vector<TMediaCompressor> EnumerateCompressors()
{
    std::vector<TMediaCompressor> list{{kUncompressedCode, "Uncompressed frames", ""}};
    TCaps muxCaps = AviMuxVideoCaps();
    if (!muxCaps)
        return list;
    GList* factories = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_ENCODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO | GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
        GST_RANK_NONE);
    // Best rank first: of two encoders of one format, the better one keeps the code.
    factories = g_list_sort(factories, gst_plugin_feature_rank_compare_func);
    std::vector<TMediaCompressor> encoders;
    for (const GList* l = factories; l != nullptr; l = l->next) {
        auto* factory = static_cast<GstElementFactory*>(l->data);
        const char* factoryName = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
        if (EndsTheProcess(factoryName))
            continue;
        const std::optional<std::string_view> code = CodeOfEncoder(factory, muxCaps.get());
        if (!code || !ReadsBack(*code) ||
            std::any_of(encoders.begin(), encoders.end(), [&](const TMediaCompressor& c) { return c.Code == *code; }))
            continue;
        const char* name = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        encoders.push_back({std::string(*code), name != nullptr ? name : "", factoryName});
    }
    gst_plugin_feature_list_free(factories);
    std::sort(encoders.begin(), encoders.end(),
              [](const TMediaCompressor& a, const TMediaCompressor& b) { return a.Code < b.Code; });
    list.insert(list.end(), encoders.begin(), encoders.end());
    return list;
}

std::mutex gListLock;
std::optional<std::vector<TMediaCompressor>> gList;

} // namespace

std::vector<TMediaCompressor> ListCompressors()
{
    if (!StartMediaRuntime())
        return {};
    std::lock_guard<std::mutex> lock(gListLock);
    if (!gList)
        gList = EnumerateCompressors();
    return *gList;
}

std::optional<TMediaCompressor> FindCompressor(const std::string& Code)
{
    const std::string code = Code.substr(0, 4);
    for (const TMediaCompressor& compressor : ListCompressors())
        if (compressor.Code == code)
            return compressor;
    return std::nullopt;
}

void ForgetCompressors()
{
    std::lock_guard<std::mutex> lock(gListLock);
    gList.reset();
}

bool AviMuxTakes(const TMediaCompressor& Compressor, int32_t Width, int32_t Height)
{
    if (Compressor.Factory.empty())
        return Width > 0 && Height > 0; // the layer's own writer takes any size
    TCaps muxCaps = AviMuxVideoCaps();
    const std::optional<TCodeOfCaps> entry = EntryOfCode(Compressor.Code);
    if (!muxCaps || !entry)
        return false;
    TCaps sized(gst_caps_from_string(entry->Caps));
    gst_caps_set_simple(sized.get(), "width", G_TYPE_INT, Width, "height", G_TYPE_INT, Height, nullptr);
    return gst_caps_can_intersect(sized.get(), muxCaps.get()) != FALSE;
}

std::optional<std::string> EncoderInputCaps(const TMediaCompressor& Compressor, int32_t Width, int32_t Height)
{
    if (Compressor.Factory.empty() || !AviMuxTakes(Compressor, Width, Height))
        return std::nullopt;
    TFactory factory(gst_element_factory_find(Compressor.Factory.c_str()));
    TCaps sink = factory ? TemplateCaps(factory.get(), GST_PAD_SINK) : nullptr;
    if (!sink)
        return std::nullopt;
    std::vector<std::string> formats;
    for (guint i = 0; i < gst_caps_get_size(sink.get()); ++i) {
        const GstStructure* s = gst_caps_get_structure(sink.get(), i);
        if (!gst_structure_has_name(s, "video/x-raw"))
            continue;
        for (const std::string& format : StringsOf(gst_structure_get_value(s, "format"))) {
            if (!KeepsEveryPixel(Compressor.Factory, format, Width, Height) ||
                std::find(formats.begin(), formats.end(), format) != formats.end())
                continue;
            TCaps sized(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format.c_str(), "width", G_TYPE_INT,
                                            Width, "height", G_TYPE_INT, Height, nullptr));
            if (gst_caps_can_intersect(sized.get(), sink.get()))
                formats.push_back(format);
        }
    }
    if (formats.empty())
        return std::nullopt;
    std::string caps = "video/x-raw,format=(string){";
    for (size_t i = 0; i < formats.size(); ++i)
        caps += (i == 0 ? "" : ",") + formats[i];
    return caps + "}";
}

} // namespace qm::media
