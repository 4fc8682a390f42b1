#include "io/acquire/twain_transfer.h"

#include "codecs/common/codec_guard.h"
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "core/base/progress.h"
#include "core/base/temp_files.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "core/bitmap/dib_exchange.h"
#include "io/acquire/twain_log.h"
#include "io/acquire/twain_negotiation.h"
#include "io/acquire/twain_session.h"
#include "io/component/corvane_io.h"
#include "io/formats/format_detection.h"
#include "platform/base/movable_blocks.h"
#include "processing/tone/tone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using qm::FreeBlock;
using qm::TBlockHandle;
using qm::TLockedBlock;

namespace qm::twain_transfer {

using namespace qm::twain;

namespace {

// Failed transfers in a row after which a multi transfer gives up, as after an abort: a source that fails every
// page would otherwise be asked for ever.
constexpr int kMaxFailuresInARow = 3;

// A strip kept whole until an image of undefined size has its last one.
struct TCollectedStrip
{
    TImageMemXfer Record;
    std::vector<uint8_t> Bytes;
};

// What one page's transfer needs between its steps.
struct TPageTransfer
{
    TImageInfo Info;
    bool Collect = false;           // the size is given only after the last strip
    std::string* Caption = nullptr; // where a buffered transfer's caption goes (multi mode)
};

std::optional<TCVPixelFormat> TargetFormat(bool Native, int32_t BitsPerPixel, bool Bilevel)
{
    if (!Native)
        return Bilevel ? cv1g : cv24RGB;
    switch (BitsPerPixel) {
    case 1:
        return cv1g;
    case 8:
        return cv8g;
    case 16:
        return cv16g;
    case 24:
        return cv24RGB;
    case 48:
        return cv48RGB;
    default:
        return std::nullopt;
    }
}

// The depths a strip is copied at. A buffered page of any other depth (0 among them) cannot be laid out: its
// strips would land nowhere, and a depth of 0 would divide by zero.
bool StripDepth(int32_t BitsPerPixel)
{
    return BitsPerPixel == 1 || BitsPerPixel == 8 || BitsPerPixel == 16 || BitsPerPixel == 24 || BitsPerPixel == 48;
}

// Bits per sample and samples per pixel of a depth; other depths leave both.
void DescribeDepth(TIOParamsVals& P, int32_t BitsPerPixel)
{
    if (BitsPerPixel >= 1 && BitsPerPixel <= 8) {
        P.BitsPerSample = BitsPerPixel;
        P.SamplesPerPixel = 1;
    } else if (BitsPerPixel == 16) {
        P.BitsPerSample = 16; // grey: colour pages have 24 or 48 bits
        P.SamplesPerPixel = 1;
    } else if (BitsPerPixel == 24) {
        P.BitsPerSample = 8;
        P.SamplesPerPixel = 3;
    } else if (BitsPerPixel == 48) {
        P.BitsPerSample = 16;
        P.SamplesPerPixel = 3;
    }
}

void DescribePage(TIOParamsVals& P, const TImageInfo& Info)
{
    DescribeDepth(P, Info.BitsPerPixel);
    P.SetDpiX(static_cast<int32_t>(std::lround(Info.XResolution)));
    P.SetDpiY(static_cast<int32_t>(std::lround(Info.YResolution)));
    P.Width = P.OriginalWidth = Info.ImageWidth;
    P.Height = P.OriginalHeight = Info.ImageLength;
    P.ColorMap.clear();
}

// The image information of the next page, with the bitmap allocated for it (unless its size comes at the end).
// Multi sets whether the I/O parameters are left alone. False drops the pending pages.
bool ImageInfo(TCVTWainSession& S, const std::string& Name, bool Multi, TCVBitmap* Bitmap, TPageTransfer& T)
{
    CVTW_Log(Name + ".ImageInfo");
    T.Collect = false;
    std::array<uint8_t, kImageInfoSize> record{};
    if (!S.CVTW_DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record)) {
        S.CVTW_AbortAllPendingXfers();
        CVTW_Log(Name + ".ImageInfo : not available!");
        return false;
    }
    try {
        T.Info = ReadImageInfo(record).value_or(TImageInfo{});
        const TImageInfo& i = T.Info;
        if (S.TransferMode != 2 && (i.PixelType > TWPT_RGB || i.Planar != 0 || i.Compression != 0))
            S.TransferMode = 0;
        if (!Multi && S.IOParams != nullptr)
            DescribePage(*S.IOParams, i);
        if (i.ImageWidth < 0 || i.ImageLength < 0) {
            T.Collect = true;
            return true;
        }
        if (i.ImageWidth == 0 || i.ImageLength == 0) {
            S.CVTW_AbortAllPendingXfers();
            return false;
        }
        const bool bilevel = Multi || S.IOParams == nullptr
                                 ? i.BitsPerPixel == 1
                                 : S.IOParams->BitsPerSample == 1 && S.IOParams->SamplesPerPixel == 1;
        const std::optional<TCVPixelFormat> format = TargetFormat(S.NativePixelFormat, i.BitsPerPixel, bilevel);
        // A depth no bitmap keeps as it comes, or no strip is copied at, cannot be taken: the page is dropped with
        // the rest.
        if (!format || (S.TransferMode == 1 && !StripDepth(i.BitsPerPixel))) {
            S.CVTW_AbortAllPendingXfers();
            return false;
        }
        if (Bitmap != nullptr && (Multi || Bitmap->GetWidth() != i.ImageWidth || Bitmap->GetHeight() != i.ImageLength ||
                                  Bitmap->GetPixelFormat() != *format))
            Bitmap->Allocate(i.ImageWidth, i.ImageLength, *format);
    } catch (...) {
        CVTW_Log("  " + Name + ".ImageInfo : exception!");
        S.CVTW_AbortAllPendingXfers();
        return false;
    }
    CVTW_Log("  " + Name + ".ImageInfo : end");
    return true;
}

void Failed(TCVTWainSession& S, const std::string& Name)
{
    CVTW_Log("  " + Name + " : TWRC_FAILURE");
    S.State = 6;
    S.CloseSourceRequested = S.CloseSourceRequested || S.HideDialog;
}

void Cancelled(TCVTWainSession& S, const std::string& Name)
{
    CVTW_Log("  " + Name + " : TWRC_CANCEL");
    S.Stop = true;
    S.State = 7;
    S.CloseSourceRequested = S.CloseSourceRequested || S.HideDialog;
}

void Done(TCVTWainSession& S)
{
    S.State = 7;
    S.Transferred = true;
}

void NativeTransfer(TCVTWainSession& S, TCVBitmap* Bitmap, const std::string& Name)
{
    CVTW_Log("  " + Name + " : Native transfer mode");
    std::array<uint8_t, kHandleSize> handle{};
    S.CVTW_DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, handle);
    switch (S.ReturnCode) {
    case TWRC_FAILURE:
        Failed(S, Name);
        break;
    case TWRC_CANCEL:
        Cancelled(S, Name);
        break;
    case TWRC_XFERDONE: {
        CVTW_Log("  " + Name + " : TWRC_XFERDONE");
        const TBlockHandle block = ReadHandle(handle).value_or(0);
        {
            const TLockedBlock dib(block);
            // A DIB the import refuses (a layout it does not convert, sizes its bytes do not back) leaves the
            // bitmap empty.
            if (dib && Bitmap != nullptr)
                _CopyDIB2BitmapEx(dib.Bytes(), *Bitmap);
        }
        FreeBlock(block);
        Done(S);
        break;
    }
    default:
        S.State = 6;
        break;
    }
}

void FileTransfer(TCVTWainSession& S, TCVBitmap* Bitmap, const std::string& Name)
{
    CVTW_Log("  " + Name + " : File transfer mode");
    std::array<uint8_t, kSetupFileXferSize> record{};
    S.CVTW_DS(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, record);
    TSetupFileXfer setup = ReadSetupFileXfer(record).value_or(TSetupFileXfer{});
    setup.FileName = CVTW_MakeTransferFileName();
    if (setup.Format != TWFF_TIFF && setup.Format != TWFF_BMP && setup.Format != TWFF_JFIF && setup.Format != TWFF_PNG)
        setup.Format = TWFF_BMP;
    setup.VRefNum = 0;
    WriteSetupFileXfer(setup, record);
    S.CVTW_DS(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, record);
    S.CVTW_DS(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, {});
    switch (S.ReturnCode) {
    case TWRC_FAILURE:
        Failed(S, Name);
        break;
    case TWRC_CANCEL:
        Cancelled(S, Name);
        break;
    case TWRC_XFERDONE: {
        CVTW_Log("  " + Name + " : TWRC_XFERDONE");
        if (Bitmap != nullptr) {
            const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
            io->SetAttachedCVBitmap(Bitmap);
            io->LoadFromFileFormat(setup.FileName, FindFileFormat(setup.FileName, false));
        }
        std::error_code ignored;
        std::filesystem::remove(setup.FileName, ignored);
        Done(S);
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
    if (!S.CVTW_DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, record))
        return;
    S.PendingXfers = ReadPendingXfers(record).value_or(TPendingXfers{});
    S.State = S.PendingXfers.Count != 0 ? 6 : 5;
}

// The transfer buffer: zero-filled, of the source's preferred size, by handle or (locked for the transfer) by
// address. This process's addresses do not fit the record's 32 bits, so the field holds the block's handle in
// both cases; the flags tell the source which the application meant.
class TTransferBuffer
{
public:
    TTransferBuffer(uint32_t Size, bool ByHandle) : FBlock(qm::AllocateBlock(Size)), FByHandle(ByHandle)
    {
        if (!ByHandle)
            FLocked = std::make_unique<TLockedBlock>(FBlock);
    }
    ~TTransferBuffer()
    {
        FLocked.reset();
        FreeBlock(FBlock);
    }
    TTransferBuffer(const TTransferBuffer&) = delete;
    TTransferBuffer& operator=(const TTransferBuffer&) = delete;

    void Prepare(TImageMemXfer& Strip) const
    {
        Strip.Compression = TWON_DONTCARE16;
        Strip.BytesPerRow = Strip.Columns = Strip.Rows = Strip.XOffset = Strip.YOffset = Strip.BytesWritten =
            TWON_DONTCARE32;
        Strip.Flags = TWMF_APPOWNS | (FByHandle ? TWMF_HANDLE : TWMF_POINTER);
        Strip.Length = static_cast<uint32_t>(qm::BlockSize(FBlock));
        Strip.TheMem = FBlock;
    }

private:
    TBlockHandle FBlock;
    bool FByHandle;
    std::unique_ptr<TLockedBlock> FLocked;
};

void CopyLocked(TCVTWainSession& S, TCVBitmap& Bitmap, const TImageInfo& Info, const TImageMemXfer& Strip)
{
    const TLockedBlock memory(Strip.TheMem);
    CVTW_CopyStrip(S.NativePixelFormat, Info.BitsPerPixel, Strip, memory.Bytes(), Bitmap);
}

TCollectedStrip Collected(const TImageMemXfer& Strip)
{
    const TLockedBlock memory(Strip.TheMem);
    const std::span<uint8_t> bytes = memory.Bytes().first(std::min<size_t>(Strip.BytesWritten, memory.Bytes().size()));
    return {Strip, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

void Progress(TCVTWainSession& S, const TImageMemXfer& Strip)
{
    if (S.Progress != nullptr)
        qm::ReportProgress(*S.Progress, static_cast<double>(Strip.YOffset) + Strip.Rows);
}

void BufferedTransfer(TCVTWainSession& S, TCVBitmap* Bitmap, const std::string& Name, bool Multi, TPageTransfer& T)
{
    CVTW_Log("  " + Name + " : buffered transfer mode");
    std::vector<TCollectedStrip> collected;
    std::array<uint8_t, kSetupMemXferSize> setupRecord{};
    const bool setupOk = S.CVTW_DS(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, setupRecord);
    CVTW_Log("  " + Name + (setupOk ? " : DAT_SETUPMEMXFER Ok" : " : DAT_SETUPMEMXFER FAILED!"));
    const TSetupMemXfer setup = ReadSetupMemXfer(setupRecord).value_or(TSetupMemXfer{});
    const TTransferBuffer buffer(setup.Preferred, S.Params == nullptr || S.Params->GetUseMemoryHandle());
    if (S.Progress != nullptr)
        S.Progress->PercentFactor = T.Info.ImageLength > 0 ? 100.0 / T.Info.ImageLength : 0;
    std::optional<uint32_t> firstY;
    for (;;) {
        TImageMemXfer strip;
        buffer.Prepare(strip);
        std::array<uint8_t, kImageMemXferSize> record{};
        WriteImageMemXfer(strip, record);
        const bool ok = S.CVTW_DS(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, record);
        CVTW_Log("  " + Name + (ok ? " : DAT_IMAGEMEMXFER Ok" : " : DAT_IMAGEMEMXFER FAILED! (image terminated?)"));
        strip = ReadImageMemXfer(record).value_or(strip);
        // A page of a multi transfer starts at its first row, wherever the source counts from.
        if (Multi) {
            if (!firstY)
                firstY = strip.YOffset;
            strip.YOffset -= *firstY;
        }
        const uint16_t rc = S.ReturnCode;
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
            CVTW_Log("  " + Name + (rc == TWRC_SUCCESS ? " : TWRC_SUCCESS begin" : " : TWRC_XFERDONE begin"));
            if (T.Collect)
                collected.push_back(Collected(strip));
            else if (Bitmap != nullptr)
                CopyLocked(S, *Bitmap, T.Info, strip);
        }
        if (rc == TWRC_XFERDONE) {
            std::string caption;
            const bool captioned = CVTW_GetStringCapability(S, CAP_CAPTION, caption);
            if (T.Caption != nullptr)
                *T.Caption = captioned ? caption : std::string();
            else if (!captioned && S.IOParams != nullptr)
                S.IOParams->FileName.clear();
            Done(S);
            if (T.Collect) {
                // The size is known now: the bitmap is made and the strips go into it in their order. It is
                // asked while the page is still the source's, before its transfer is ended.
                TPageTransfer sized;
                if (ImageInfo(S, Name, Multi, Bitmap, sized) && !sized.Collect) {
                    T.Info = sized.Info;
                    if (Bitmap != nullptr)
                        for (const TCollectedStrip& c : collected)
                            CVTW_CopyStrip(S.NativePixelFormat, T.Info.BitsPerPixel, c.Record, c.Bytes, *Bitmap);
                }
                if (S.State == 7)
                    EndTransfer(S);
            }
            break;
        }
        if (rc == TWRC_SUCCESS)
            CVTW_Log("  " + Name + " : TWRC_SUCCESS or TWRC_XFERDONE end");
        if (rc == TWRC_FAILURE) {
            Failed(S, Name);
            if (Multi)
                S.CVTW_ReportFailure();
            break;
        }
        if (rc == TWRC_CANCEL) {
            Cancelled(S, Name);
            break;
        }
        Progress(S, strip);
        if (!Multi && S.Progress != nullptr && qm::IsAborted(*S.Progress)) {
            S.State = 7;
            S.CloseSourceRequested = S.CloseSourceRequested || S.HideDialog;
            break;
        }
    }
}

void TransferOne(TCVTWainSession& S, TCVBitmap* Bitmap, const std::string& Name, bool Multi, TPageTransfer& T)
{
    switch (S.TransferMode) {
    case 1:
        BufferedTransfer(S, Bitmap, Name, Multi, T);
        break;
    case 2:
        FileTransfer(S, Bitmap, Name);
        break;
    default:
        NativeTransfer(S, Bitmap, Name);
        break;
    }
}

// The next page, its image information and its pixels, under a budget of its own: whatever the transfer allocates
// is charged to it. A device's page has no file to weigh it by, so it may cost what a picture may. False when the
// page cannot be taken: no information, or a spent budget, which ends the transfer, drops the pages pending and
// stops the acquisition as failed.
bool TransferPage(TCVTWainSession& S, TCVBitmap* Bitmap, const std::string& Name, bool Multi, TPageTransfer& T)
{
    bool informed = false;
    const bool spent = qm::RunWithinBudget(qm::kSourceWithoutFile, [&](qm::TLoadBudget&) {
        informed = ImageInfo(S, Name, Multi, Bitmap, T);
        if (informed)
            TransferOne(S, Bitmap, Name, Multi, T);
    });
    if (!spent)
        return informed;
    CVTW_Log("  " + Name + " : the page's budget is spent");
    S.Transferred = false;
    if (S.State == 7)
        EndTransfer(S);
    S.Stop = true;
    S.CVTW_AbortAllPendingXfers();
    S.CVTW_ReportFailure();
    return false;
}

} // namespace
} // namespace qm::twain_transfer

namespace qm::twain_transfer {
namespace {

void CopyStripRows(bool NativePixelFormat, int32_t BitsPerPixel, const TImageMemXfer& Strip,
                   std::span<const uint8_t> Memory, TCVBitmap& Bitmap)
{
    const std::optional<TCVPixelFormat> format = TargetFormat(NativePixelFormat, BitsPerPixel, BitsPerPixel == 1);
    if (!StripDepth(BitsPerPixel) || !format || Bitmap.GetPixelFormat() != *format)
        return;
    // Source bits per pixel, and the bitmap's (grey and 48-bit samples become 24-bit pixels without the flag).
    const int64_t srcBits = BitsPerPixel;
    const int64_t width = Bitmap.GetWidth();
    const int64_t height = Bitmap.GetHeight();
    const int64_t written = std::min<int64_t>(Strip.BytesWritten, static_cast<int64_t>(Memory.size()));
    const auto xOffset = static_cast<int64_t>(static_cast<int32_t>(Strip.XOffset));
    const auto yOffset = static_cast<int64_t>(static_cast<int32_t>(Strip.YOffset));
    const int64_t bytesPerRow = Strip.BytesPerRow;
    // Columns left of the bitmap are skipped in the source; those right of it are not copied.
    const int64_t skip = std::max<int64_t>(0, -xOffset);
    const int64_t x0 = std::max<int64_t>(0, xOffset);
    const int64_t columns = std::min<int64_t>(int64_t{Strip.Columns} - skip, width - x0);
    if (columns <= 0)
        return;
    // Only the rows that land in the bitmap are visited: a strip may claim billions of rows before or past it.
    const int64_t firstRow = std::max<int64_t>(0, -yOffset);
    const int64_t endRow = std::min<int64_t>(Strip.Rows, height - yOffset);
    for (int64_t r = firstRow; r < endRow; ++r) {
        const int64_t y = yOffset + r;
        // Rows start further on each time: once one starts past the bytes written, so do the rest. Asked
        // before the multiplication, which could leave 64 bits.
        if (written <= 0 || (bytesPerRow > 0 && r > (written - 1) / bytesPerRow))
            break;
        const int64_t start = r * bytesPerRow;
        // The row's columns that the bytes written hold.
        const int64_t n = std::min(columns, ((written - start) * 8 / srcBits) - skip);
        if (n <= 0)
            continue;
        const uint8_t* src = Memory.data() + start;
        uint8_t* dst = Bitmap.GetScanLine(static_cast<int32_t>(y));
        const int64_t s0 = skip;
        switch (BitsPerPixel) {
        case 1:
            _CopyBits(dst, src, static_cast<int32_t>(x0), static_cast<int32_t>(s0), static_cast<int32_t>(n),
                      static_cast<int32_t>(written - start));
            break;
        case 8:
            if (NativePixelFormat)
                std::memcpy(dst + x0, src + s0, static_cast<size_t>(n));
            else
                for (int64_t i = 0; i < n; ++i)
                    std::memset(dst + (x0 + i) * 3, src[s0 + i], 3);
            break;
        case 16:
            if (NativePixelFormat)
                std::memcpy(dst + x0 * 2, src + s0 * 2, static_cast<size_t>(n) * 2);
            else
                for (int64_t i = 0; i < n; ++i)
                    std::memset(dst + (x0 + i) * 3, src[(s0 + i) * 2 + 1], 3);
            break;
        case 24:
            for (int64_t i = 0; i < n; ++i) {
                const uint8_t* p = src + (s0 + i) * 3;
                uint8_t* q = dst + (x0 + i) * 3;
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
            }
            break;
        case 48:
            for (int64_t i = 0; i < n; ++i) {
                const uint8_t* p = src + (s0 + i) * 6;
                if (NativePixelFormat) {
                    std::memcpy(dst + (x0 + i) * 6, p, 6);
                } else {
                    uint8_t* q = dst + (x0 + i) * 3;
                    q[0] = p[5];
                    q[1] = p[3];
                    q[2] = p[1];
                }
            }
            break;
        default:
            break;
        }
    }
}

} // namespace
} // namespace qm::twain_transfer

void CVTW_CopyStrip(bool NativePixelFormat, int32_t BitsPerPixel, const qm::twain::TImageMemXfer& Strip,
                    std::span<const uint8_t> Memory, TCVBitmap& Bitmap)
{
    CVTW_Log("CopyBuffer compression=" + std::to_string(Strip.Compression) +
             " BytesPerRow=" + std::to_string(Strip.BytesPerRow) + " Columns=" + std::to_string(Strip.Columns) +
             " Rows=" + std::to_string(Strip.Rows) + " XOffset=" + std::to_string(Strip.XOffset) +
             " YOffset=" + std::to_string(Strip.YOffset) + " BytesWritten=" + std::to_string(Strip.BytesWritten));
    qm::twain_transfer::CopyStripRows(NativePixelFormat, BitsPerPixel, Strip, Memory, Bitmap);
    CVTW_Log("CopyBuffer : Ok");
}

std::string CVTW_MakeTransferFileName()
{
    constexpr size_t kLongest = 254;
    std::string name = CVGetTempFileName2() + ".bmp";
    if (name.size() > kLongest)
        name = DefTEMPPATH + "corvanetwain03.bmp";
    if (name.size() > kLongest)
        name = "corvanetwain03.bmp";
    return name;
}

void CVTW_XferReady(TCVTWainSession& S)
{
    CVTW_Log("CVTW_XferReady");
    qm::twain_transfer::TPageTransfer t;
    if (!qm::twain_transfer::TransferPage(S, S.TargetBitmap, "CVTW_XferReady", false, t)) {
        S.CloseSourceRequested = true;
        CVTW_Log("CVTW_XferReady : ABORTED, the page cannot be taken!");
        return;
    }
    // One page is all a single acquisition takes: whatever else the source holds is dropped.
    S.Stop = true;
    S.CVTW_AbortAllPendingXfers();
    CVTW_Log("  CVTW_XferReady : end");
}

void CVTW_XferReadyMulti(TCVTWainSession& S)
{
    CVTW_Log("CVTW_XferReadyMulti");
    std::string caption;
    int failures = 0;
    for (;;) {
        CVTW_Log("  CVTW_XferReadyMulti : getting another image");
        if (S.Failed || (S.Progress != nullptr && qm::IsAborted(*S.Progress))) {
            S.CVTW_AbortAllPendingXfers();
            return;
        }
        qm::twain_transfer::TPageTransfer t;
        t.Caption = &caption;
        TCVBitmap page;
        const bool wasTransferred = S.Transferred;
        S.Transferred = false;
        if (!qm::twain_transfer::TransferPage(S, &page, "CVTW_XferReadyMulti", true, t)) {
            CVTW_Log("CVTW_XferReadyMulti : ABORTED, the page cannot be taken!");
            S.Transferred = wasTransferred;
            S.CloseSourceRequested = true;
            return;
        }
        failures = S.Transferred ? 0 : failures + 1;
        S.Transferred = S.Transferred || wasTransferred;
        // A page of undefined size that could not be sized after its last strip has no page to hand over.
        const bool unsized = t.Info.ImageLength < 0 || t.Info.ImageWidth < 0;
        if (!unsized) {
            if (S.Invert1Bit && page.GetPixelFormat() == cv1g)
                _Negative1BitEx(page);
            // The callback sees the parameters of the page before: they are filled only after it ran.
            if (S.PageCallBack)
                S.PageCallBack(page, S.IOParams);
        }
        // Closed from the callback: no later page is wanted, and the parameters may be gone with their caller.
        if (S.ReleaseRequested) {
            S.CVTW_AbortAllPendingXfers();
            CVTW_Log("  CVTW_XferReadyMulti : closed");
            return;
        }
        if (S.IOParams != nullptr && !unsized) {
            qm::twain_transfer::DescribePage(*S.IOParams, t.Info);
            S.IOParams->FileName = caption;
        }
        if (S.State == 7)
            qm::twain_transfer::EndTransfer(S);
        if (S.State != 6 || failures >= qm::twain_transfer::kMaxFailuresInARow) {
            S.Stop = true;
            S.CVTW_AbortAllPendingXfers();
            CVTW_Log("  CVTW_XferReadyMulti : end");
            return;
        }
    }
}
