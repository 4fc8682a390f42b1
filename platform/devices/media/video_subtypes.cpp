// The subtype table.
#include "platform/devices/media/video_subtypes.h"

#include <cstring>

namespace qm::media {

namespace {

// Translates between a subtype's position in one constant table, its name and its GStreamer caps.
// Both lookups scan the table from the front and return the position, which also indexes the array
// VideoSubtypes hands out. Reordering rows therefore changes the number that stands for each
// subtype.
constexpr const char* kRaw = "video/x-raw";

// Byte layouts GStreamer knows under another name: IYUV is I420, Y411 the packed IYU1, the RGB subtypes are the
// DIB layouts (blue first in memory, 16-bit pixels in the machine's order).
constexpr std::array<TVideoSubtype, kVideoSubtypeCount> kSubtypes{{
    {"CLPL", kRaw, "CLPL"},          {"YUYV", kRaw, "YUYV"},         {"IYUV", kRaw, "I420"},
    {"YVU9", kRaw, "YVU9"},          {"Y411", kRaw, "IYU1"},         {"Y41P", kRaw, "Y41P"},
    {"YUY2", kRaw, "YUY2"},          {"YVYU", kRaw, "YVYU"},         {"UYVY", kRaw, "UYVY"},
    {"Y211", kRaw, "Y211"},          {"YV12", kRaw, "YV12"},         {"CLJR", kRaw, "CLJR"},
    {"IF09", kRaw, "IF09"},          {"CPLA", kRaw, "CPLA"},         {"MJPG", "image/jpeg", nullptr},
    {"TVMJ", kRaw, "TVMJ"},          {"WAKE", kRaw, "WAKE"},         {"CFCC", kRaw, "CFCC"},
    {"IJPG", kRaw, "IJPG"},          {"Plum", kRaw, "Plum"},         {"DVCS", kRaw, "DVCS"},
    {"DVSD", "video/x-dv", nullptr}, {"MDVF", kRaw, "MDVF"},         {"RGB1", kRaw, "RGB1"},
    {"RGB4", kRaw, "RGB4"},          {"RGB8", kRaw, "RGB8P"},        {"RGB565", kRaw, "RGB16"},
    {"RGB555", kRaw, "RGB15"},       {"RGB24", kRaw, "BGR"},         {"RGB32", kRaw, "BGRx"},
    {"ARGB1555", kRaw, "ARGB1555"},  {"ARGB4444", kRaw, "ARGB4444"}, {"ARGB32", kRaw, "BGRA"},
    {"AYUV", kRaw, "AYUV"},          {"AI44", kRaw, "AI44"},         {"IA44", kRaw, "IA44"},
}};

} // namespace

const std::array<TVideoSubtype, kVideoSubtypeCount>& VideoSubtypes()
{
    // The table has static storage, so the reference stays valid for the whole run.
    return kSubtypes;
}

int32_t VideoSubtypeOfName(const std::string& Name)
{
    // Only the subtype's own name matches, not its GStreamer format: "IYUV" gives 2, "I420" gives
    // -1.
    for (size_t i = 0; i < kSubtypes.size(); ++i)
        if (Name == kSubtypes[i].Name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t VideoSubtypeOfCaps(const std::string& MediaType, const std::string& Format)
{
    for (size_t i = 0; i < kSubtypes.size(); ++i) {
        const TVideoSubtype& entry = kSubtypes[i];
        // The null test must come first, since comparing a std::string with a null pointer is
        // undefined. For such rows Format is ignored: "image/jpeg" gives 14 with any format, while
        // "video/x-raw" needs its format too, "BGR" giving 28.
        if (MediaType == entry.MediaType && (entry.Format == nullptr || Format == entry.Format))
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace qm::media
