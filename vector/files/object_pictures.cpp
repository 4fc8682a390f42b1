// The pictures of bitmap objects and memos in vector files and on the clipboard, read and written by the PNG and
// BMP codecs themselves with the parameters a new I/O component starts from.
#include "vector/files/vector_files.h"

#include "codecs/bmp/bmp.h"
#include "codecs/params/io_params.h"
#include "codecs/png/png.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "io/formats/alpha_masks.h"
#include "platform/base/streams.h"

#include <atomic>
#include <exception>
#include <memory>

namespace {

// One codec call with default parameters at the default resolution (which PNG files record); false when the
// codec failed, by its abort flag or by raising.
template <class FCall>
bool RunCodec(FCall&& Call)
{
    std::atomic<bool> failed{false};
    TProgressRec progress;
    progress.AbortFlag = &failed;
    TIOParamsVals params(nullptr);
    params.SetDpiX(gDefaultDPIX);
    params.SetDpiY(gDefaultDPIY);
    try {
        Call(params, progress);
    } catch (const std::exception&) {
        return false;
    }
    return !failed.load();
}

} // namespace

namespace qm {

bool EncodeObjectPicture(TCVBitmap& Bitmap, TMemoryStream& Into)
{
    if (Bitmap.IsEmpty())
        return false;
    const std::unique_ptr<TCVMask> alpha = AlphaAsMask(Bitmap);
    return RunCodec([&](TIOParamsVals& Params, TProgressRec& Progress) {
               WritePNGStream(&Into, Bitmap, Params, Progress, alpha.get());
           }) &&
           Into.GetSize() > 0;
}

bool ReadObjectPicture(TStream& Stream, TCVBitmap& Bitmap, bool AsBMP)
{
    // The reader starts from no picture, so that a failed read leaves nothing of an earlier one.
    Bitmap.FreeImage(true);
    const bool read = RunCodec([&](TIOParamsVals& Params, TProgressRec& Progress) {
        if (!AsBMP) {
            ReadPNGStream(&Stream, Bitmap, Params, Progress, false);
            return;
        }
        std::unique_ptr<TCVMask> mask;
        BMPReadStream(&Stream, Bitmap, 0, Params, Progress, false, false, mask, !Params.BMP_HandleTransparency);
        TakeMaskAsAlpha(Bitmap, mask);
    });
    return read && !Bitmap.IsEmpty();
}

} // namespace qm
