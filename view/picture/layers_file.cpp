// TCorvaneView's layers file: writing every layer's record and picture, and reading a file back only after the
// whole of it (header, records, offsets, deflated pictures) has been read and checked.
#include "codecs/common/codec_guard.h"
#include "codecs/compression/zlib_streams.h"
#include "core/base/streams.h"
#include "core/bitmap/layer_stream.h"
#include "io/component/corvane_io.h"
#include "platform/base/records.h"
#include "platform/base/replacing_file.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The smallest record a version can hold: the fields every version has and the image offset.
constexpr int64_t kSmallestRecord = 1 + 1 + 4 + 4 + 4 + 1 + 1 + 1 + 8 + 1 + 1 + 4 + 4 + 8;

void WriteI32(TStream& Stream, int32_t Value)
{
    qm::RecordWriter w;
    w.WriteI32(Value);
    Stream.WriteBuffer(w.Bytes().data(), 4);
}

// The raw block of Bitmap deflated with zlib's default level.
std::vector<uint8_t> DeflatedRawBlock(TCVBitmap& Bitmap)
{
    TMemoryStream deflated;
    {
        TZCompressionStream z(&deflated, zcDefault);
        Bitmap.SaveRAWToBufferOrStream({}, &z);
        z.Finish();
    }
    const auto* p = deflated.GetMemory();
    return std::vector<uint8_t>(p, p + deflated.GetSize());
}

// The picture an int32 length and that many deflated bytes at Offset hold; nil when the length does not fit the
// stream or the data does not inflate to a raw block.
std::unique_ptr<TCVBitmap> ReadDeflatedImage(TStream& Stream, int64_t Offset)
{
    Stream.SetPosition(Offset);
    const int64_t left = Stream.GetSize() - Offset;
    uint8_t head[4];
    if (left < 4 || Stream.Read(head, 4) != 4)
        return nullptr;
    const int32_t n = qm::RecordReader(head, 4).ReadI32();
    if (n < 0 || n > left - 4)
        return nullptr;
    std::vector<uint8_t> packed(static_cast<size_t>(n));
    if (n > 0 && Stream.Read(packed.data(), n) != n)
        return nullptr;
    auto bitmap = std::make_unique<TCVBitmap>();
    try {
        TZBlock raw;
        int32_t rawSize = 0;
        ZDecompress(packed.data(), n, raw, rawSize, 0);
        if (!qm::LoadLayerRawBlock(*bitmap, {raw.get(), static_cast<size_t>(rawSize)}))
            return nullptr;
    } catch (const EZLibError&) {
        return nullptr;
    }
    return bitmap;
}

// The picture a codec stored at Offset, read through an I/O component of its own; nil when the codec aborts.
std::unique_ptr<TCVBitmap> ReadCodecImage(TStream& Stream, int64_t Offset, int32_t Compression, bool Native)
{
    auto bitmap = std::make_unique<TCVBitmap>();
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(bitmap.get());
    io->SetNativePixelFormat(Native);
    Stream.SetPosition(Offset);
    io->LoadFromStreamFormat(&Stream, Compression);
    if (io->GetAborting())
        return nullptr;
    return bitmap;
}

// Whether some picture the codec guard allows reaches the layer's place: the smallest one that holds both the
// base picture's origin and the layer's, in the merge's 24 bits. A place beyond every such picture is damage;
// one within may still be refused at a merge, which weighs the extent of all the layers.
bool PlaceReachable(const qm::TLayerFileRecord& Record)
{
    const int64_t bytes = qm::CodecPictureBytes({.Width = std::abs(int64_t{Record.PosX}) + 1,
                                                 .Height = std::abs(int64_t{Record.PosY}) + 1,
                                                 .BitsPerPixel = 24});
    return bytes > 0 && bytes <= qm::GetPictureLimit();
}

// What a layer will take once its size is fixed: its picture at the size it is shown at (the picture's own where
// the record gives none), with the alpha channel.
// What a layer shown at its record's size costs beyond the picture read for it (whose pixels were charged as they
// were allocated); -1 when the shown size is no picture.
int64_t ShownBeyondStored(const qm::TLayerFileRecord& Record, TCVBitmap& Picture)
{
    const int32_t alphaBits = Picture.GetHasAlphaChannel() ? 8 : 0;
    const int64_t shown =
        qm::CodecPictureBytes({.Width = Record.Width != 0 ? Record.Width : Picture.GetWidth(),
                               .Height = Record.Height != 0 ? Record.Height : Picture.GetHeight(),
                               .BitsPerPixel = CVPixelFormatBitCount[Picture.GetPixelFormat()] + alphaBits});
    if (shown < 0)
        return -1;
    return std::max<int64_t>(0, shown - (qm::KeptPictureCost(Picture) - qm::kPictureRecordBytes));
}

} // namespace

// Writing
// --------------------------------------------------------------------------------------------------------------

void TCorvaneView::LayersSaveToFile(const std::string& FileName, int32_t Compression)
{
    qm::WriteFileReplacing(FileName, [&](TStream* file) {
        LayersSaveToStream(file, Compression);
        return true;
    });
}

void TCorvaneView::LayersSaveToStream(TStream* Stream, int32_t Compression)
{
    DoLayersSync();
    // Every layer becomes current in turn, so that the I/O component writes it; the caller's current layer and
    // its choice on selectable layers come back however the writing ends.
    struct TRestore
    {
        TCorvaneView& View;
        int32_t Current;
        bool Honour;
        ~TRestore()
        {
            View.SetLayersCurrent(Current);
            View.LayersHonourSelectable = Honour;
        }
    } restore{*this, FLayersCurrent, LayersHonourSelectable};
    LayersHonourSelectable = false;
    if (Compression == 1)
        Compression = 8;
    const int32_t count = GetLayersCount();
    qm::WriteLayersFileHeader(*Stream, Compression, count);
    std::vector<int64_t> offsetAt;
    const uint8_t placeholder[8]{};
    for (const auto& layer : FLayers) {
        const std::vector<uint8_t> record = qm::LayerFileRecordBytes(*layer);
        Stream->WriteBuffer(record.data(), static_cast<int32_t>(record.size()));
        offsetAt.push_back(Stream->GetPosition());
        Stream->WriteBuffer(placeholder, sizeof placeholder);
    }
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = Stream->Seek(0, soEnd);
        Stream->SetPosition(offsetAt[static_cast<size_t>(i)]);
        WriteI32(*Stream, static_cast<int32_t>(at & 0xFFFFFFFF));
        WriteI32(*Stream, static_cast<int32_t>(at >> 32));
        Stream->SetPosition(at);
        SetLayersCurrent(i);
        if (Compression == qm::kLayersRawDeflated) {
            const std::vector<uint8_t> packed = DeflatedRawBlock(*FCVBitmap);
            WriteI32(*Stream, static_cast<int32_t>(packed.size()));
            if (!packed.empty())
                Stream->WriteBuffer(packed.data(), static_cast<int32_t>(packed.size()));
        } else {
            TCorvaneIO& io = *GetCorvaneIO();
            const TCVPixelFormat format = FCVBitmap->GetPixelFormat();
            io.Params().BitsPerSample = format == cv1g ? 1 : 8;
            io.Params().SamplesPerPixel = format == cv1g || format == cv8g ? 1 : 3;
            io.SaveToStream(Stream, Compression);
        }
        Stream->Seek(0, soEnd);
    }
}

// Reading
// --------------------------------------------------------------------------------------------------------------

bool TCorvaneView::LayersLoadFromFile(const std::string& FileName)
{
    TCVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return LayersLoadFromStream(&file);
}

bool TCorvaneView::LayersLoadFromStream(TStream* Stream)
{
    const int64_t fileBytes = Stream->GetSize() - Stream->GetPosition();
    qm::TLayersFileHeader header;
    if (!qm::ReadLayersFileHeader(*Stream, header))
        return false;
    const auto finish = [this] {
        if (FIO != nullptr) {
            TCVBitmap& picture = *FLayers.front()->Bitmap;
            FIO->Params().Width = FIO->Params().OriginalWidth = picture.GetWidth();
            FIO->Params().Height = FIO->Params().OriginalHeight = picture.GetHeight();
        }
        Update();
    };
    if (header.Version <= 0) {
        finish();
        return false;
    }
    // Everything is read and checked before the first layer goes: a damaged file leaves the view as it was.
    const int64_t left = Stream->GetSize() - Stream->GetPosition();
    if (header.Count < 0 || header.Count > left / kSmallestRecord)
        return false;
    std::vector<qm::TLayerFileRecord> records(static_cast<size_t>(header.Count));
    for (auto& record : records)
        if (!qm::ReadLayerFileRecord(*Stream, header.Version, record) || !PlaceReachable(record))
            return false;
    std::vector<std::unique_ptr<TCVBitmap>> pictures(records.size());
    const bool native = GetCorvaneIO()->GetNativePixelFormat();
    // Records may name one picture many times, and a small picture may be shown at a huge size: the layers, at the
    // sizes they are shown at, are weighed together against the file's bytes as they are read.
    bool read = true;
    const bool spent = qm::RunWithinBudget(fileBytes, [&](qm::TLoadBudget& Budget) {
        for (size_t i = 0; i < records.size() && read; ++i) {
            pictures[i] =
                header.Compression == qm::kLayersRawDeflated
                    ? ReadDeflatedImage(*Stream, records[i].ImageOffset)
                    : ReadCodecImage(*Stream, records[i].ImageOffset, header.Compression, native || records[i].IsMask);
            read = pictures[i] && Budget.Reserve(ShownBeyondStored(records[i], *pictures[i]));
        }
    });
    if (spent || !read)
        return false;

    while (GetLayersCount() > 1)
        LayersRemove(GetLayersCount() - 1);
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            LayersAdd();
        qm::ApplyLayerFileRecord(records[i], header.Version, *GetCurrentLayer());
        FCVBitmap->Assign(pictures[i].get());
    }
    finish();
    return true;
}
