// Reading EXIF blocks through the TIFF codec's page reader, finding a TIFF header in a camera file, and the upright
// turn.
#include "codecs/exif/exif_reader.h"

#include "codecs/common/codec_io.h"
#include "codecs/common/tiff_page_codec.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "core/metadata/exif.h"
#include "platform/base/streams.h"
#include "processing/geometry/geometry.h"
#include "processing/geometry/mapping_rotators.h"
#include "processing/geometry/shear_rotator.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// The head of the payload: "Exif", 0, 0.
constexpr int32_t kExifHeadSize = 6;
// How far into a camera file the TIFF header is looked for.
constexpr int32_t kSearchWindow = 131072;

// One read of one page: its own abort flag, so that a page that fails does not stop the next.
struct TPageRead
{
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;
    std::unique_ptr<TCVMask> NoMask;
    int32_t PageCount = 0;

    TPageRead() { Progress.AbortFlag = &Aborting; }

    // Reads page Index of Stream (offsets from its position) into Bitmap; Preview fills Params only.
    bool Read(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, int32_t Index, bool Preview)
    {
        Aborting = false;
        Params.SetImageIndex(Index);
        CVTIFFPageCodec.Read(&Bitmap, Stream, PageCount, &Params, Progress, Preview, NoMask, true, true, true);
        return !Aborting;
    }
};

// Without the TIFF codec's reader (the library not started) no block is read, and the parameters stay as they
// were rather than taking the empty fields of a page that was never read.
bool CanReadPages()
{
    return CVTIFFPageCodec.Read != nullptr;
}

TCVBitmap& EmptyThumbnail(TIOParamsVals& Params)
{
    if (!Params.EXIF_Bitmap)
        Params.EXIF_Bitmap = std::make_unique<TCVBitmap>();
    Params.EXIF_Bitmap->FreeImage(true);
    return *Params.EXIF_Bitmap;
}

// A page is the thumbnail when it has pixels, is the narrower of the two (or the other has none) and is not
// all black.
bool IsThumbnail(TCVBitmap& Page, TCVBitmap& Other)
{
    return Page.GetWidth() > 0 && (Page.GetWidth() < Other.GetWidth() || Other.GetWidth() == 0) && !Page.IsAllBlack();
}

// A quarter turn, positive counter-clockwise. 24-bit colour turns through the shear rotator; every other format
// through the exact turn of the nearest-neighbour rotator, its alpha channel turned alike.
void Turn(TCVBitmap& Bitmap, double Angle)
{
    if (Bitmap.GetPixelFormat() == cv24RGB) {
        _RotateEx(Bitmap, Angle, false, TRGB{0, 0, 0});
        return;
    }
    TCVBitmap turned;
    CVGRotateTo(Bitmap, turned, Angle, 0);
    if (turned.IsEmpty())
        return;
    std::unique_ptr<TCVBitmap> alpha;
    if (Bitmap.GetHasAlphaChannel()) {
        alpha = std::make_unique<TCVBitmap>();
        CVGRotateTo(*Bitmap.GetAlphaChannel(), *alpha, Angle, 0);
        if (alpha->IsEmpty())
            return;
    }
    Bitmap.MoveImageFrom(turned);
    if (alpha)
        Bitmap.SetAlphaChannel(std::move(alpha));
}

} // namespace

void CopyEXIFFields(const TIOParamsVals& Source, TIOParamsVals& Target)
{
    const bool hasExif = Target.EXIF_HasEXIF;
    // The fields are copied as they stand: the resolutions without touching DpiX and DpiY, which the callers
    // decide about.
    static_cast<TIOParamsEXIFFields&>(Target) = static_cast<const TIOParamsEXIFFields&>(Source);
    Target.EXIF_HasEXIF = hasExif;
    // The EXIF page is read as an ordinary page, whose description lands in the TIFF field.
    Target.EXIF_ImageDescription = Source.TIFF_ImageDescription;
    Target.SetEXIF_Orientation(Source.GetEXIF_Orientation());
    Target.EXIF_MakerNote.Clear();
    TMemoryStream* from = Source.EXIF_MakerNote.GetData();
    if (from->GetSize() > 0) {
        Target.EXIF_MakerNote.GetData()->WriteBuffer(from->GetMemory(), static_cast<int32_t>(from->GetSize()));
        Target.EXIF_MakerNote.Update();
    }
}

bool LoadEXIFFromStandardBuffer(const uint8_t* Buffer, int32_t Length, TIOParamsVals& Params)
{
    // A buffer shorter than its head holds no TIFF file at all.
    if (Length < kExifHeadSize || !CheckEXIFFromStandardBuffer(Buffer, Length) || !CanReadPages())
        return false;
    TIOParamsVals page(Params.GetOwner());
    TCVMemStream tiff(Buffer + kExifHeadSize, Length - kExifHeadSize);
    TCVBitmap& thumbnail = EmptyThumbnail(Params);
    TPageRead read;
    TCVBitmap unused;
    read.Read(&tiff, unused, page, 0, true);
    CopyEXIFFields(page, Params);
    Params.EXIF_HasEXIF = true;
    tiff.SetPosition(0);
    // A thumbnail that cannot be read whole is no thumbnail.
    if (!read.Read(&tiff, thumbnail, page, 1, false))
        thumbnail.FreeImage(true);
    CVAdjustEXIFOrientation(thumbnail, Params.GetTIFF_Orientation());
    return true;
}

int64_t CVSearchEXIFInfo(TStream* Stream)
{
    const qm::TStreamPositionKeeper keeper(Stream);
    const int64_t streamSize = Stream->GetSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::clamp<int64_t>(qm::StreamBytesLeft(Stream), 0, kSearchWindow)));
    bytes.resize(static_cast<size_t>(qm::ReadOrZero(Stream, bytes.data(), static_cast<int64_t>(bytes.size()))));
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        const uint8_t* h = bytes.data() + i;
        const bool little = h[0] == 'I' && h[1] == 'I';
        if (!little && !(h[0] == 'M' && h[1] == 'M'))
            continue;
        const uint32_t mark = little ? uint32_t{h[2]} | uint32_t{h[3]} << 8 : uint32_t{h[2]} << 8 | h[3];
        const uint32_t first = little
                                   ? uint32_t{h[4]} | uint32_t{h[5]} << 8 | uint32_t{h[6]} << 16 | uint32_t{h[7]} << 24
                                   : uint32_t{h[4]} << 24 | uint32_t{h[5]} << 16 | uint32_t{h[6]} << 8 | h[7];
        if (static_cast<int32_t>(first) < 0 || first >= streamSize)
            continue;
        if (mark == 42 || mark == 0x4F52 || mark == 0x5352)
            return static_cast<int64_t>(i);
    }
    return -1;
}

bool CVLoadEXIFFromTIFF(TStream* Stream, TIOParamsVals& Params)
{
    if (!CanReadPages())
        return false;
    const qm::TStreamPositionKeeper keeper(Stream);
    const int64_t start = Stream->GetPosition();
    TIOParamsVals page(Params.GetOwner());
    TCVBitmap first, second;
    TCVBitmap& thumbnail = EmptyThumbnail(Params);
    TPageRead read;
    read.Read(Stream, first, page, 0, true);
    CopyEXIFFields(page, Params);
    Params.EXIF_HasEXIF = true;
    Stream->SetPosition(start);
    if (!read.Read(Stream, first, page, 0, false))
        first.FreeImage(true);
    Stream->SetPosition(start);
    if (!read.Read(Stream, second, page, 1, false))
        second.FreeImage(true);
    if (IsThumbnail(first, second))
        thumbnail.Assign(&first);
    else if (IsThumbnail(second, first))
        thumbnail.Assign(&second);
    return true;
}

void CVAdjustEXIFOrientation(TCVBitmap& Bitmap, int32_t Orientation)
{
    if (Bitmap.IsEmpty())
        return;
    switch (Orientation) {
    case 2:
        _FlipEx(Bitmap, fdHorizontal);
        break;
    case 3:
        _FlipEx(Bitmap, fdVertical);
        _FlipEx(Bitmap, fdHorizontal);
        break;
    case 4:
        _FlipEx(Bitmap, fdVertical);
        break;
    case 5: // the transpose: clockwise, then mirrored
        Turn(Bitmap, -90);
        _FlipEx(Bitmap, fdHorizontal);
        break;
    case 6:
        Turn(Bitmap, -90);
        break;
    case 7: // the transverse: counter-clockwise, then mirrored
        Turn(Bitmap, 90);
        _FlipEx(Bitmap, fdHorizontal);
        break;
    case 8:
        Turn(Bitmap, 90);
        break;
    default:
        break;
    }
}
