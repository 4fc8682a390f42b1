// The CVV stream of a vector view (header, bitmap table, compressed records), its files, the layer-and-object
// stream after the layers, and objects kept in a private tag of a TIFF page. Every load reads its whole stream
// before the view changes, so that damaged data leave the objects as they were.
#include "vector/files/vector_files.h"

#include "codecs/compression/zlib_streams.h"
#include "codecs/tiff/tiff_handler.h"
#include "core/base/io_globals.h"
#include "core/base/stream_fields.h"
#include "core/base/streams.h"
#include "core/bitmap/layer_stream.h"
#include "platform/base/exceptions.h"
#include "platform/base/records.h"
#include "platform/base/temp_file.h"
#include "vector/view/corvane_vect.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The magic and version letter at the stream's position; 0 when they are not a CVV header.
char ReadHeader(TStream& Stream)
{
    std::array<char, 4> head{};
    if (Stream.Read(head.data(), 4) != 4 || !std::equal(CVVMAGIC.begin(), CVVMAGIC.end(), head.begin()) ||
        !qm::IsCVVVersion(head[3]))
        return 0;
    return head[3];
}

// Versions '7' to '<' store each picture's alpha channel after it: deflated rows, the last row first.
void ReadAlphaBlock(TStream& Stream, TCVBitmap& Bitmap)
{
    const int32_t length = qm::ReadStreamI32(&Stream);
    qm::CheckStoredLength(&Stream, length);
    std::vector<uint8_t> packed;
    if (!qm::ReadExactly(Stream, packed, length))
        throw EReadError("Stream read error");
    // Inflated row by row straight into the channel: a block that would inflate past the picture's size fails
    // as soon as it does, whatever size its compressed data claim to unpack to.
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    TCVMemStream source(packed.data(), length);
    TZDecompressionStream rows(&source);
    TCVBitmap* alpha = Bitmap.GetAlphaChannel();
    for (int32_t i = 0; i < height; ++i)
        if (rows.Read(alpha->GetScanLine(height - 1 - i), width) != width)
            throw EReadError("Stream read error");
    uint8_t more = 0;
    if (rows.Read(&more, 1) != 0)
        throw EReadError("Stream read error");
}

// The compressed records may inflate to a thousand times their stored size: they are read through this budget,
// far above any drawing a person makes and low enough that a crafted stream cannot exhaust memory. Past it the
// data end, so the record being read fails as a cut one does.
constexpr int64_t kMaxRecordBytes = int64_t{256} << 20;

// Reads at most Limit bytes of Source from where it stands; writing is refused.
class TBudgetStream : public TStream
{
public:
    TBudgetStream(TStream& Source, int64_t Limit) : FSource(Source), FStart(Source.GetPosition()), FLimit(Limit) {}

    int32_t Read(void* Buffer, int32_t Count) override
    {
        const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(FLimit - FDelivered, 0, Count));
        const int32_t got = n > 0 ? FSource.Read(Buffer, n) : 0;
        FDelivered += got;
        return got;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        const int64_t at = FSource.Seek(Offset, Origin);
        if (at >= 0)
            FDelivered = at - FStart;
        return at;
    }

private:
    TStream& FSource;
    int64_t FStart;
    int64_t FLimit;
    int64_t FDelivered = 0;
};

template <typename Save>
void SaveReplacing(const std::string& FileName, Save&& SaveTo)
{
    qm::TReplacingFileStream file(FileName);
    SaveTo(file);
    file.Complete(true);
}

} // namespace

namespace qm {

TCVVContents::TCVVContents() = default;
TCVVContents::~TCVVContents() = default;
TCVVContents::TCVVContents(TCVVContents&&) noexcept = default;
TCVVContents& TCVVContents::operator=(TCVVContents&&) noexcept = default;

bool WriteObjectPicture(TStream& Stream, TCVBitmap& Bitmap)
{
    // Written aside first: a writer that fails midway must leave no partial picture where a reader expects a
    // whole one.
    TMemoryStream picture;
    if (!EncodeObjectPicture(Bitmap, picture))
        return false;
    Stream.WriteBuffer(picture.GetMemory(), static_cast<int32_t>(picture.GetSize()));
    return true;
}

bool ReadCVVContents(TStream& Stream, TCorvaneVect& View, TCVVContents& Contents)
{
    const char version = ReadHeader(Stream);
    if (version == 0)
        return false;
    try {
        (void)qm::ReadStreamI32(&Stream);
        if (version == '1') {
            Contents.Scale = qm::ReadStreamI32(&Stream);
        } else {
            std::array<uint8_t, 8> b{};
            Stream.ReadBuffer(b.data(), 8);
            Contents.Scale = RecordReader(b.data(), 8).ReadDouble();
        }
        // Each entry stores at least its count.
        const int32_t entries = qm::ReadStreamI32(&Stream);
        if (entries < 0 || entries > StreamBytesLeft(Stream) / 4)
            return false;
        Contents.Bitmaps.resize(static_cast<size_t>(entries));
        for (auto& entry : Contents.Bitmaps) {
            if (qm::ReadStreamI32(&Stream) <= 0)
                continue;
            entry = std::make_unique<TCVBitmap>();
            if (!ReadObjectPicture(Stream, *entry, version <= '2'))
                return false;
            if (version >= '7' && version <= '<')
                ReadAlphaBlock(Stream, *entry);
        }
        TZDecompressionStream objects(&Stream);
        const int32_t count = qm::ReadStreamI32(&objects);
        if (count < 0)
            return false;
        TBudgetStream records(objects, kMaxRecordBytes);
        const TRecordSource source{records, version, View};
        for (int32_t i = 0; i < count; ++i)
            ReadObjectRecord(source, Contents.Objects);
        // Read to the compressed data's end, so that a stream cut inside its checksum is not taken for whole.
        uint8_t more = 0;
        if (objects.Read(&more, 1) != 0 || !objects.GetStreamEnd())
            return false;
    } catch (const Exception&) {
        return false;
    }
    return true;
}

} // namespace qm

bool CVTryCVV(TStream* Stream)
{
    const int64_t at = Stream->GetPosition();
    const bool found = ReadHeader(*Stream) != 0;
    Stream->SetPosition(at);
    return found;
}

bool CVTryALL(TStream* Stream)
{
    const int64_t at = Stream->GetPosition();
    bool found = false;
    std::array<uint8_t, 4> b{};
    if (Stream->Read(b.data(), 4) == 4) {
        const int32_t offset = qm::RecordReader(b.data(), 4).ReadI32();
        if (offset >= 0 && offset < Stream->GetSize() && CVTryLYR(Stream)) {
            Stream->SetPosition(offset);
            found = CVTryCVV(Stream);
        }
    }
    Stream->SetPosition(at);
    return found;
}

// CVV streams -------------------------------------------------------------------------------------------------------

void TCorvaneVect::SaveToStreamCVV(TStream* Stream)
{
    PackBMP();
    const int64_t start = Stream->GetPosition();
    qm::RecordWriter head;
    head.WriteBytes(CVVMAGIC.data(), CVVMAGIC.size());
    head.WriteU8(static_cast<uint8_t>(CVVVER));
    head.WriteI32(0);
    head.WriteDouble(FScale);
    head.WriteI32(GetBitmapTableCount());
    Stream->WriteBuffer(head.Bytes().data(), static_cast<int32_t>(head.Size()));
    for (int32_t i = 0; i < GetBitmapTableCount(); ++i) {
        TCVVBitmap& entry = FBitmaps[static_cast<size_t>(i)];
        // The template is not saved: its own reference is not counted.
        const int32_t count = entry.RefCount - (FTemplate.BitmapIndex == i ? 1 : 0);
        // A count says a picture follows: an entry whose picture cannot be written is stored as unused.
        TMemoryStream picture;
        const bool written = count > 0 && entry.Bitmap != nullptr && qm::EncodeObjectPicture(*entry.Bitmap, picture);
        qm::WriteStreamI32(Stream, written ? count : 0);
        if (written)
            Stream->WriteBuffer(picture.GetMemory(), static_cast<int32_t>(picture.GetSize()));
    }
    {
        TZCompressionStream objects(Stream, zcDefault);
        // Objects of kind none are not written: a reader would take their records for groups.
        const auto written = std::count_if(FZOrder.begin(), FZOrder.end(), [this](int32_t h) {
            return FRecords[static_cast<size_t>(h)]->Kind != cvkNONE;
        });
        qm::WriteStreamI32(&objects, static_cast<int32_t>(written));
        SaveObj(&objects, kNoObject);
        objects.Finish();
    }
    const int64_t end = Stream->GetPosition();
    Stream->SetPosition(start + 4);
    qm::WriteStreamI32(Stream, static_cast<int32_t>(end - start));
    Stream->SetPosition(end);
}

void TCorvaneVect::SaveObj(TStream* Stream, int32_t HObj)
{
    if (HObj == kNoObject || HObj == kNoObject2) {
        for (int32_t h : FZOrder)
            if (FRecords[static_cast<size_t>(h)]->Kind != cvkNONE)
                qm::WriteObjectRecord(*Stream, *FRecords[static_cast<size_t>(h)], h);
        return;
    }
    int32_t h = 0;
    if (const TCVVObject* o = LiveObj(HObj, h); o != nullptr && o->Kind != cvkNONE)
        qm::WriteObjectRecord(*Stream, *o, h);
}

int32_t TCorvaneVect::ReadObj(TStream* Stream, char Version, bool KeepBitmapIndices)
{
    std::vector<TCVVObject> objects;
    const bool group = qm::ReadObjectRecord(qm::TRecordSource{*Stream, Version, *this}, objects);
    int32_t last = kNoObject2;
    for (TCVVObject& o : objects)
        last = AddReadObject(o, KeepBitmapIndices);
    return group ? kNoObject2 : last;
}

int32_t TCorvaneVect::AddReadObject(TCVVObject& Object, bool KeepBitmapIndex)
{
    if (!KeepBitmapIndex)
        Object.BitmapIndex = -1;
    const int32_t h = AddVObject(Object);
    if (Object.UserDataLength > 0) {
        // The object takes the block the record read.
        SetObjUserData(h, std::exchange(Object.UserData, nullptr));
        SetObjUserDataLength(h, std::exchange(Object.UserDataLength, 0));
    }
    return h;
}

bool TCorvaneVect::LoadFromStreamCVV(TStream* Stream)
{
    qm::TCVVContents contents;
    if (Stream == nullptr || !qm::ReadCVVContents(*Stream, *this, contents))
        return false;
    ReplaceObjects(std::move(contents));
    return true;
}

void TCorvaneVect::ReplaceObjects(qm::TCVVContents&& Contents)
{
    const bool share = FShareBitmaps;
    FShareBitmaps = true;
    const bool autoUndo = FObjAutoUndo;
    FObjAutoUndo = false;
    RemoveAllObjects();
    FObjAutoUndo = autoUndo;
    // The template keeps its picture through the new table; with the objects gone it is the table's only entry.
    std::unique_ptr<TCVBitmap> templateBitmap;
    if (GetBitmap(FTemplate.BitmapIndex) != nullptr)
        templateBitmap = std::move(FBitmaps[static_cast<size_t>(FTemplate.BitmapIndex)].Bitmap);
    FBitmaps.clear();
    FTemplate.BitmapIndex = -1;
    for (auto& bitmap : Contents.Bitmaps)
        FBitmaps.push_back(TCVVBitmap{std::move(bitmap), 0});
    for (TCVVObject& o : Contents.Objects)
        AddReadObject(o, true);
    // Pictures no object refers to (written for the template alone, or by a damaged writer) are not kept.
    for (TCVVBitmap& entry : FBitmaps)
        if (entry.RefCount == 0)
            entry.Bitmap.reset();
    // A scale that cannot measure anything (damaged, or written by a faulty tool) leaves the view's own.
    if (std::isfinite(Contents.Scale) && Contents.Scale > 0.0)
        FScale = Contents.Scale;
    MeasuringChanged();
    FShareBitmaps = share;
    if (templateBitmap != nullptr)
        AttachOwnBitmap(kTemplateObject, std::move(templateBitmap));
    Update();
}

void TCorvaneVect::SaveToFileCVV(const std::string& FileName)
{
    if (FileName.empty())
        return;
    SaveReplacing(FileName, [this](TStream& File) { SaveToStreamCVV(&File); });
}

bool TCorvaneVect::LoadFromFileCVV(const std::string& FileName)
{
    if (FileName.empty())
        return false;
    TCVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadFromStreamCVV(&file);
}

// Layers and objects ------------------------------------------------------------------------------------------------

void TCorvaneVect::SaveToStreamAll(TStream* Stream, int32_t Compression)
{
    const int64_t p = Stream->GetPosition();
    qm::WriteStreamI32(Stream, 0);
    LayersSaveToStream(Stream, Compression);
    const int64_t q = Stream->GetPosition();
    Stream->SetPosition(p);
    qm::WriteStreamI32(Stream, static_cast<int32_t>(q));
    Stream->SetPosition(q);
    SaveToStreamCVV(Stream);
}

bool TCorvaneVect::LoadFromStreamAll(TStream* Stream)
{
    if (Stream == nullptr)
        return false;
    qm::TCVVContents contents;
    try {
        const int32_t offset = qm::ReadStreamI32(Stream);
        const int64_t layers = Stream->GetPosition();
        if (offset < 0)
            return false;
        // The objects are read first: only when both parts read does either replace what the view holds.
        Stream->SetPosition(offset);
        if (!qm::ReadCVVContents(*Stream, *this, contents))
            return false;
        Stream->SetPosition(layers);
    } catch (const Exception&) {
        return false;
    }
    if (!LayersLoadFromStream(Stream))
        return false;
    ReplaceObjects(std::move(contents));
    return true;
}

void TCorvaneVect::SaveToFileAll(const std::string& FileName, int32_t Compression)
{
    if (FileName.empty())
        return;
    SaveReplacing(FileName, [&](TStream& File) { SaveToStreamAll(&File, Compression); });
}

bool TCorvaneVect::LoadFromFileAll(const std::string& FileName)
{
    if (FileName.empty())
        return false;
    TCVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadFromStreamAll(&file);
}

// Objects in TIFF ---------------------------------------------------------------------------------------------------

bool TCorvaneVect::SaveObjectsToTIFF(const std::string& FileName, int32_t PageIndex)
{
    TMemoryStream objects;
    SaveToStreamCVV(&objects);
    TCVTIFFHandler tiff;
    if (!tiff.ReadFile(FileName) || PageIndex < 0 || PageIndex >= tiff.GetPagesCount())
        return false;
    tiff.SetValueRAW(PageIndex, cvgObjectsTIFFTag, ttByte, static_cast<int32_t>(objects.GetSize()),
                     objects.GetMemory());
    return tiff.WriteFile(FileName);
}

bool TCorvaneVect::LoadObjectsFromTIFF(const std::string& FileName, int32_t PageIndex)
{
    TCVTIFFHandler tiff;
    if (!tiff.ReadFile(FileName))
        return false;
    const int32_t tag = tiff.FindTag(PageIndex, cvgObjectsTIFFTag);
    if (tag < 0)
        return false;
    const int64_t length = tiff.GetTagLengthInBytes(PageIndex, tag);
    const uint8_t* bytes = tiff.GetValueRAW(PageIndex, tag, 0);
    if (bytes == nullptr || length <= 0 || length > INT32_MAX)
        return false;
    TCVMemStream stream(bytes, static_cast<int32_t>(length));
    return LoadFromStreamCVV(&stream);
}
