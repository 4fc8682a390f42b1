// The compressor list over GStreamer's encoder factories.
#include "platform/devices/media/compressors.h"

#include "platform/devices/media/media_runtime.h"

#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace qm::media {

namespace {

// The codes AVI files give the formats avimux carries. The encoders' own caps name the format; the code is what
// a reader of the file expects in its stream header.
struct TCodeOfCaps
{
    std::string_view Caps;
    std::string_view Code;
};
constexpr std::array<TCodeOfCaps, 11> kCodes{{
    {"image/jpeg", "MJPG"},
    {"video/x-h264", "H264"},
    {"video/x-h263", "H263"},
    {"video/mpeg", "FMP4"},
    {"video/x-divx", "DIVX"},
    {"video/x-msmpeg", "MP43"},
    {"video/x-huffyuv", "HFYU"},
    {"video/x-dv", "dvsd"},
    {"video/x-wmv", "WMV3"},
    {"image/x-jpc", "MJ2C"},
    {"video/x-vp8", "VP80"},
}};

std::optional<std::string_view> CodeOfCaps(std::string_view Caps)
{
    for (const TCodeOfCaps& entry : kCodes)
        if (entry.Caps == Caps)
            return entry.Code;
    return std::nullopt;
}

struct TCapsUnref
{
    void operator()(GstCaps* Caps) const { gst_caps_unref(Caps); }
};
using TCaps = std::unique_ptr<GstCaps, TCapsUnref>;

// The caps of avimux's video pad template; empty when avimux is not installed.
TCaps AviMuxVideoCaps()
{
    GstElementFactory* mux = gst_element_factory_find("avimux");
    if (mux == nullptr)
        return nullptr;
    TCaps caps;
    for (const GList* l = gst_element_factory_get_static_pad_templates(mux); l != nullptr; l = l->next) {
        auto* pad = static_cast<GstStaticPadTemplate*>(l->data);
        if (pad->direction == GST_PAD_SINK && std::string_view(pad->name_template).starts_with("video"))
            caps.reset(gst_static_caps_get(&pad->static_caps));
    }
    gst_object_unref(mux);
    return caps;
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
            const std::optional<std::string_view> code =
                CodeOfCaps(gst_structure_get_name(gst_caps_get_structure(caps.get(), i)));
            TCaps one(gst_caps_copy_nth(caps.get(), i));
            if (code && gst_caps_can_intersect(one.get(), MuxCaps))
                return code;
        }
    }
    return std::nullopt;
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
        const std::optional<std::string_view> code = CodeOfEncoder(factory, muxCaps.get());
        if (!code ||
            std::any_of(encoders.begin(), encoders.end(), [&](const TMediaCompressor& c) { return c.Code == *code; }))
            continue;
        const char* name = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        encoders.push_back({std::string(*code), name != nullptr ? name : "",
                            gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))});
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
    GstElementFactory* factory = gst_element_factory_find(Compressor.Factory.c_str());
    if (!muxCaps || factory == nullptr) {
        if (factory != nullptr)
            gst_object_unref(factory);
        return false;
    }
    bool takes = false;
    for (const TCodeOfCaps& entry : kCodes) {
        if (entry.Code != Compressor.Code)
            continue;
        TCaps sized(gst_caps_new_simple(std::string(entry.Caps).c_str(), "width", G_TYPE_INT, Width, "height",
                                        G_TYPE_INT, Height, nullptr));
        takes = gst_caps_can_intersect(sized.get(), muxCaps.get()) != FALSE;
    }
    gst_object_unref(factory);
    return takes;
}

} // namespace qm::media
