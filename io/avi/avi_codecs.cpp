// The compressor list and dialog over the media layer.
#include "io/avi/avi_codecs.h"

#include "core/base/defs.h"
#include "platform/devices/media/compressors.h"
#include "platform/devices/media/media_runtime.h"
#include "platform/ui/dialogs/compressor_dialog.h"

#include <vector>

namespace qm {

bool CVStartAVIFile()
{
    // A failed start leaves the flag false, so the next call tries again; after a successful one
    // the media layer is not started twice.
    if (!gAVIFILEinit)
        gAVIFILEinit = media::StartMediaRuntime();
    return gAVIFILEinit;
}

} // namespace qm

std::string CVAVISelectCodec()
{
    qm::CVStartAVIFile();
    const std::vector<qm::media::TMediaCompressor> compressors = qm::media::ListCompressors();
    std::vector<std::string> lines;
    // One line for each compressor, in list order and none skipped, so a line's index is also its
    // index in compressors.
    for (const qm::media::TMediaCompressor& c : compressors)
        lines.push_back(c.Description + " (" + c.Code + ")");
    qm::TCompressorDialog dialog(lines);
    if (!dialog.Execute())
        return "";
    return compressors[static_cast<size_t>(dialog.GetItemIndex())].Code;
}

std::unique_ptr<TStringList> CVAVIGetCodecs()
{
    qm::CVStartAVIFile();
    auto list = std::make_unique<TStringList>();
    for (const qm::media::TMediaCompressor& c : qm::media::ListCompressors())
        list->Add(c.Code);
    return list;
}

// Lists the compressors anew instead of sharing CVAVIGetCodecs' list; matching a description to
// its code by index relies on ListCompressors giving the same order in both calls.
std::unique_ptr<TStringList> CVAVIGetCodecsDescription()
{
    qm::CVStartAVIFile();
    auto list = std::make_unique<TStringList>();
    for (const qm::media::TMediaCompressor& c : qm::media::ListCompressors())
        list->Add(c.Description);
    return list;
}
