// Fuzzes the GIF reader, the frame compositing and the LZW decoder with arbitrary bytes.
//
// Input: byte 0 chooses what runs. Bits 0-1: the frame index; bit 2: a preview read; bit 3: the file's own pixel
// format; bit 4: the LZW decoder alone, bytes 1 and 2 giving the frame's width and height and bit 5 interlacing;
// otherwise bit 5 runs the frame compositing instead of one read. The rest is the GIF (or the code stream).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/gif/gif.h"
#include "codecs/gif/gif_compose.h"
#include "codecs/gif/gif_lzw.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

namespace {

void DecodeAlone(uint8_t control, std::span<const uint8_t> data)
{
    if (data.size() < 2)
        return;
    const int32_t width = data[0];
    const int32_t height = data[1];
    TCVMemStream stream(data.data() + 2, static_cast<int32_t>(data.size() - 2));
    // Exactly the frame's bytes, so that the sanitizers see any write past them.
    std::vector<uint8_t> output(static_cast<size_t>(width) * static_cast<size_t>(height));
    GIFLZWDecompress(&stream, height, width, (control & 0x20) != 0, output.empty() ? nullptr : output.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1, size_t{1} << 16))
        return 0;
    const uint8_t control = data[0];
    const std::span<const uint8_t> rest(data + 1, size - 1);
    CVInstallGIFLZW();
    if ((control & 0x10) != 0) {
        DecodeAlone(control, rest);
        return 0;
    }
    TCVMemStream stream(rest.data(), static_cast<int32_t>(rest.size()));
    TIOParamsVals params(nullptr);
    params.SetImageIndex(control & 3);
    params.IsNativePixelFormat = (control & 0x08) != 0;
    qm::fuzz::TFlaggedProgress progress;
    TCVBitmap bitmap;
    if ((control & 0x20) != 0) {
        CVComposeGIFFrames(&stream, bitmap, params, progress, {});
        return 0;
    }
    std::unique_ptr<TCVMask> mask;
    int32_t frames = 0;
    ReadGIFStream(&stream, bitmap, frames, params, progress, (control & 0x04) != 0, mask, false);
    if (!progress.Aborting.load() && !bitmap.IsEmpty() && (control & 0x04) == 0 &&
        qm::fuzz::SmallEnoughToWriteBack(bitmap.GetWidth(), bitmap.GetHeight())) {
        // What reads must survive a write and a second read.
        TMemoryStream out;
        params.BitsPerSample = std::clamp(params.BitsPerSample, 1, 8);
        WriteGIFStream(&out, bitmap, params, progress);
        out.SetPosition(0);
        TCVBitmap back;
        params.SetImageIndex(0);
        ReadGIFStream(&out, back, frames, params, progress, false, mask, false);
        qm::fuzz::Require(!progress.Aborting.load() && back.GetWidth() == bitmap.GetWidth() &&
                          back.GetHeight() == bitmap.GetHeight());
    }
    return 0;
}
