// Fuzzes the JPEG tools that parse a stream without decoding it to pixels: the IPTC and EXIF injections, the
// quality estimate, the stream length and the lossless transforms. None may crash, hang or read past its
// input; an injection's output and the length never exceed what the input (plus the block) can give.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/jpeg/jpeg_transform.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "core/base/streams.h"
#include "core/metadata/iptc.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

namespace {

using qm::fuzz::Require;

void Injections(const uint8_t* data, size_t size)
{
    TCVIPTCInfoList iptc;
    iptc.AddStringItem(2, 120, "fuzz");
    std::vector<uint8_t> block;
    iptc.SaveToStandardBuffer(block, true);
    TProgressRec progress;
    TCVMemStream in(data, static_cast<int32_t>(size));
    TMemoryStream out;
    CVJpegInjectIPTC(&in, &out, iptc, progress);
    Require(out.GetSize() <= static_cast<int64_t>(size + block.size() + 4));

    TIOParamsVals params(nullptr);
    params.EXIF_HasEXIF = true;
    params.EXIF_Make = "fuzz";
    std::vector<uint8_t> exif;
    CVJpegExifPayload(params, exif);
    TCVMemStream in2(data, static_cast<int32_t>(size));
    TMemoryStream out2;
    CVJpegInjectEXIF(&in2, &out2, params, progress);
    Require(out2.GetSize() <= static_cast<int64_t>(size + exif.size() + 4));
}

void Scans(const uint8_t* data, size_t size)
{
    TCVMemStream stream(data, static_cast<int32_t>(size));
    std::vector<int32_t> qualities;
    const int32_t count = CVGetJpegQuality(&stream, qualities);
    Require(count >= 0 && count <= 15 && static_cast<size_t>(count) == qualities.size());
    stream.SetPosition(0);
    const int64_t length = CVGetJpegLength(&stream);
    Require(length >= 0 && length <= static_cast<int64_t>(size) && stream.GetPosition() == 0);
}

void Transforms(const uint8_t* data, size_t size)
{
    const TCVJpegTransform transforms[] = {jtRotate90, jtCut, jtTransverse};
    for (TCVJpegTransform t : transforms) {
        TCVMemStream in(data, static_cast<int32_t>(size));
        TMemoryStream out;
        qm::fuzz::TFlaggedProgress progress;
        CVJpegLosslessTransform(&in, &out, progress, t, t == jtTransverse, jcCopyAll, TRect{5, 7, 40, 30});
    }
}

} // namespace

// The EXIF blocks are read and written through the TIFF codec's slots, which the library's start-up fills.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CVInstallTIFFPageCodec();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size))
        return 0;
    Injections(data, size);
    Scans(data, size);
    Transforms(data, size);
    return 0;
}
