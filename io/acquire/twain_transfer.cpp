#include "io/acquire/twain_transfer.h"

#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "io/acquire/twain_log.h"
#include "io/acquire/twain_session.h"
#include "platform/base/movable_blocks.h"
#include "processing/tone/tone.h"

#include <cmath>
#include <optional>
#include <string>

using namespace qm::twain;
using qm::FreeBlock;
using qm::TBlockHandle;
using qm::TLockedBlock;

namespace {

std::optional<TImageInfo> ImageInfo(TCVTWainSession& S, const std::string& Name)
{
    CVTW_Log(Name + ".ImageInfo");
    std::array<uint8_t, kImageInfoSize> record{};
    if (!CVTW_DS(S, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record)) {
        CVTW_AbortAllPendingXfers(S);
        CVTW_Log(Name + ".ImageInfo : not available!");
        return std::nullopt;
    }
    CVTW_Log("  " + Name + ".ImageInfo : end");
    return ReadImageInfo(record);
}

// Size, resolution and depth of the page in the I/O parameters.
void DescribePage(TIOParamsVals& P, const TImageInfo& Info)
{
    if (Info.BitsPerPixel >= 1 && Info.BitsPerPixel <= 8) {
        P.BitsPerSample = Info.BitsPerPixel;
        P.SamplesPerPixel = 1;
    } else if (Info.BitsPerPixel == 24) {
        P.BitsPerSample = 8;
        P.SamplesPerPixel = 3;
    }
    P.SetDpiX(static_cast<int32_t>(std::lround(Info.XResolution)));
    P.SetDpiY(static_cast<int32_t>(std::lround(Info.YResolution)));
    P.Width = P.OriginalWidth = Info.ImageWidth;
    P.Height = P.OriginalHeight = Info.ImageLength;
    P.ColorMap.clear();
}

// One native transfer into Bitmap, with the state and flags its answer leads to.
void NativeTransfer(TCVTWainSession& S, TCVBitmap* Bitmap, const std::string& Name)
{
    CVTW_Log("  " + Name + " : Native transfer mode");
    std::array<uint8_t, kHandleSize> handle{};
    CVTW_DS(S, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, handle);
    switch (S.ReturnCode) {
    case TWRC_FAILURE:
        CVTW_Log("  " + Name + " : TWRC_FAILURE");
        S.State = 6;
        S.CloseSourceRequested = S.CloseSourceRequested || S.HideDialog;
        break;
    case TWRC_CANCEL:
        CVTW_Log("  " + Name + " : TWRC_CANCEL");
        S.Stop = true;
        S.State = 7;
        S.CloseSourceRequested = S.CloseSourceRequested || S.HideDialog;
        break;
    case TWRC_XFERDONE: {
        CVTW_Log("  " + Name + " : TWRC_XFERDONE");
        const TBlockHandle block = ReadHandle(handle).value_or(0);
        {
            const TLockedBlock dib(block);
            if (dib && Bitmap != nullptr)
                _CopyDIB2BitmapEx(dib.Bytes(), *Bitmap);
        }
        FreeBlock(block);
        S.State = 7;
        S.Transferred = true;
        break;
    }
    default:
        S.State = 6;
        break;
    }
}

void EndTransfer(TCVTWainSession& S)
{
    std::array<uint8_t, kPendingXfersSize> record{};
    if (!CVTW_DS(S, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, record))
        return;
    S.PendingXfers = ReadPendingXfers(record).value_or(TPendingXfers{});
    S.State = S.PendingXfers.Count != 0 ? 6 : 5;
}

} // namespace

void CVTW_XferReady(TCVTWainSession& S)
{
    CVTW_Log("CVTW_XferReady");
    const std::optional<TImageInfo> info = ImageInfo(S, "CVTW_XferReady");
    if (!info) {
        S.CloseSourceRequested = true;
        CVTW_Log("CVTW_XferReady : ABORTED, image info not available!");
        return;
    }
    if (S.IOParams != nullptr)
        DescribePage(*S.IOParams, *info);
    NativeTransfer(S, S.TargetBitmap, "CVTW_XferReady");
    // One page is all a single acquisition takes: whatever else the source holds is dropped.
    S.Stop = true;
    CVTW_AbortAllPendingXfers(S);
    CVTW_Log("  CVTW_XferReady : end");
}

void CVTW_XferReadyMulti(TCVTWainSession& S)
{
    CVTW_Log("CVTW_XferReadyMulti");
    for (;;) {
        CVTW_Log("  CVTW_XferReadyMulti : getting another image");
        if (S.Progress != nullptr && qm::IsAborted(*S.Progress)) {
            CVTW_AbortAllPendingXfers(S);
            return;
        }
        const std::optional<TImageInfo> info = ImageInfo(S, "CVTW_XferReadyMulti");
        if (!info) {
            CVTW_Log("CVTW_XferReadyMulti : ABORTED, image info not available!");
            S.CloseSourceRequested = true;
            return;
        }
        {
            TCVBitmap page;
            NativeTransfer(S, &page, "CVTW_XferReadyMulti");
            if (S.Invert1Bit && page.GetPixelFormat() == cv1g)
                _Negative1BitEx(page);
            // The callback sees the parameters of the page before: they are filled only after it ran.
            if (S.PageCallBack)
                S.PageCallBack(page, S.IOParams);
        }
        if (S.IOParams != nullptr)
            DescribePage(*S.IOParams, *info);
        if (S.State == 7)
            EndTransfer(S);
        if (S.State != 6) {
            S.Stop = true;
            CVTW_AbortAllPendingXfers(S);
            CVTW_Log("  CVTW_XferReadyMulti : end");
            return;
        }
    }
}
