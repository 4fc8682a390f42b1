// The image resources of PSD files: resolution, IPTC records, the JPEG thumbnail, the ICC profile, the transparent
// index and the XMP packet, read into and written from the I/O parameters.
#include "codecs/psd/psd_format.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

namespace qm::psd {

namespace {

// The JPEG thumbnail behind its 28-byte header becomes the EXIF thumbnail; with GetThumbnail it is the picture.
void ReadThumbnail(const std::vector<uint8_t>& Data, TCVBitmap* Bitmap, TIOParamsVals& Params, TReadFacts& Facts)
{
    if (Data.size() <= static_cast<size_t>(kThumbnailHeaderSize))
        return;
    TCVMemStream jpeg(Data.data() + kThumbnailHeaderSize, static_cast<int32_t>(Data.size()) - kThumbnailHeaderSize);
    TIOParamsVals jpegParams(nullptr);
    std::atomic<bool> failed{false};
    TProgressRec progress;
    progress.AbortFlag = &failed;
    if (!Params.EXIF_Bitmap)
        Params.EXIF_Bitmap = std::make_unique<TCVBitmap>();
    ReadJPegStream(&jpeg, nullptr, *Params.EXIF_Bitmap, jpegParams, progress, {});
    // A thumbnail that does not decode is no picture: the merged picture is read instead.
    if (Params.GetGetThumbnail() && Bitmap != nullptr && !failed && !Params.EXIF_Bitmap->IsEmpty()) {
        Bitmap->Assign(Params.EXIF_Bitmap.get());
        Facts.ThumbnailTaken = true;
    }
}

void ApplyResource(uint16_t ID, const std::vector<uint8_t>& Data, TCVBitmap* Bitmap, TIOParamsVals& Params,
                   TReadFacts& Facts)
{
    const auto size = static_cast<int32_t>(Data.size());
    switch (ID) {
    case kResolutionResource:
        if (size >= 12) {
            // 16.16 fixed-point values; the whole part is the resolution.
            Params.SetDpiX(static_cast<int32_t>(GetLongBE(Data.data()) >> 16));
            Params.SetDpiY(static_cast<int32_t>(GetLongBE(Data.data() + 8) >> 16));
        }
        break;
    case kIPTCResource:
        Params.IPTC_Info.LoadFromStandardBuffer(Data.data(), size);
        break;
    case kThumbnailResource:
        ReadThumbnail(Data, Bitmap, Params, Facts);
        break;
    case kICCResource:
        Params.GetInputICC()->LoadFromBuffer(Data.data(), size);
        Facts.HasProfile = true;
        break;
    case kTransparentIndexResource:
        if (size >= 2)
            Facts.TransparentIndex = GetWordBE(Data.data());
        break;
    case kXMPResource:
        Params.XMP_Info.assign(reinterpret_cast<const char*>(Data.data()), Data.size());
        break;
    default:
        break;
    }
}

} // namespace

void ReadResources(TInput& In, TCVBitmap* Bitmap, TIOParamsVals& Params, TReadFacts& Facts)
{
    const uint32_t length = In.Long();
    if (In.Failed())
        return;
    const int64_t start = In.Position();
    const int64_t end = In.EndOf(length);
    std::vector<uint8_t> data;
    while (In.Position() < end && !In.Failed()) {
        if (((In.Position() - start) & 1) != 0)
            In.Byte(); // blocks start at even positions
        uint8_t signature[4] = {};
        if (end - In.Position() < 4 || !In.Bytes(signature, 4) || std::memcmp(signature, kResourceSignature, 4) != 0)
            break;
        const uint16_t id = In.Word();
        const uint8_t nameLength = In.Byte();
        In.SeekTo(In.Position() + nameLength + ((nameLength + 1) & 1)); // the name and its pad to an even total
        // A name that runs past the section leaves no room for a size: the section ends there.
        if (end - In.Position() < 4)
            break;
        const int64_t size = In.Long();
        if (In.Failed() || size == 0 || size > end - In.Position())
            break;
        data.resize(static_cast<size_t>(size));
        if (!In.Bytes(data.data(), size))
            break;
        ApplyResource(id, data, Bitmap, Params, Facts);
    }
    if (!In.Failed())
        In.SeekTo(end);
}

namespace {

void AppendBlock(std::vector<uint8_t>& Out, uint16_t ID, const uint8_t* Data, size_t Size)
{
    Out.insert(Out.end(), std::begin(kResourceSignature), std::end(kResourceSignature));
    PutWordBE(Out, ID);
    Out.insert(Out.end(), {0, 0}); // the empty name, padded to an even total
    PutLongBE(Out, static_cast<uint32_t>(Size));
    Out.insert(Out.end(), Data, Data + Size);
    if ((Size & 1) != 0)
        Out.push_back(0);
}

void AppendBlock(std::vector<uint8_t>& Out, uint16_t ID, const std::vector<uint8_t>& Data)
{
    AppendBlock(Out, ID, Data.data(), Data.size());
}

std::vector<uint8_t> ResolutionData(const TIOParamsVals& Params)
{
    std::vector<uint8_t> d;
    for (const int32_t dpi : {Params.GetDpiX(), Params.GetDpiY()}) {
        PutLongBE(d, static_cast<uint32_t>(dpi) << 16);
        PutWordBE(d, 1); // pixels per inch
        PutWordBE(d, 1); // shown in inches
    }
    return d;
}

// The 28-byte header and the thumbnail as JPEG with the default options.
std::vector<uint8_t> ThumbnailData(TCVBitmap& Thumbnail)
{
    TMemoryStream jpeg;
    TIOParamsVals jpegParams(nullptr);
    std::atomic<bool> failed{false};
    TProgressRec progress;
    progress.AbortFlag = &failed;
    WriteJPegStream(&jpeg, Thumbnail, jpegParams, progress);
    if (failed)
        return {};
    const auto width = static_cast<uint32_t>(Thumbnail.GetWidth());
    const auto height = static_cast<uint32_t>(Thumbnail.GetHeight());
    std::vector<uint8_t> d;
    PutLongBE(d, 1); // JPEG data
    PutLongBE(d, width);
    PutLongBE(d, height);
    PutLongBE(d, width * 3);
    PutLongBE(d, width * height * 3);
    PutLongBE(d, static_cast<uint32_t>(jpeg.GetSize()));
    PutWordBE(d, 24);
    PutWordBE(d, 1);
    const size_t at = d.size();
    d.resize(at + static_cast<size_t>(jpeg.GetSize()));
    jpeg.SetPosition(0);
    jpeg.ReadBuffer(d.data() + at, static_cast<int32_t>(jpeg.GetSize()));
    return d;
}

} // namespace

std::vector<uint8_t> ResourceBlocks(TIOParamsVals& Params, TCVPixelFormat Format)
{
    std::vector<uint8_t> out;
    AppendBlock(out, kResolutionResource, ResolutionData(Params));
    if (Format == cv8p) {
        const std::vector<uint8_t> index{0, 255};
        AppendBlock(out, kTransparentIndexResource, index);
    }
    if (Params.IPTC_Info.GetCount() > 0) {
        std::vector<uint8_t> iptc;
        Params.IPTC_Info.SaveToStandardBuffer(iptc, false);
        if (!iptc.empty())
            AppendBlock(out, kIPTCResource, iptc);
    }
    if (Params.InputICC != nullptr && Params.InputICC->GetProfileSize() > 0)
        AppendBlock(out, kICCResource, Params.InputICC->GetProfileBytes());
    if (Params.EXIF_Bitmap != nullptr && !Params.EXIF_Bitmap->IsEmpty()) {
        const std::vector<uint8_t> thumbnail = ThumbnailData(*Params.EXIF_Bitmap);
        if (!thumbnail.empty())
            AppendBlock(out, kThumbnailResource, thumbnail);
    }
    if (!Params.XMP_Info.empty())
        AppendBlock(out, kXMPResource, reinterpret_cast<const uint8_t*>(Params.XMP_Info.data()),
                    Params.XMP_Info.size());
    return out;
}

} // namespace qm::psd
