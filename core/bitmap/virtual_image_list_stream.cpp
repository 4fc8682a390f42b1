// The virtual image list's stream: signature, 56-byte image records and the image bytes, and its checked reader.
//
// Layout, every number little-endian:
//   0    4        int32 16, the signature's length
//   4    16       "VIRTUALIMAGELIST"
//   20   1        version, 1 (read and ignored)
//   21   4        int32 N, the number of images
//   25   56 x N   one record per image, in list order
//   then          each image's bytes in list order, Size bytes each, back to back
// A cv8p image's bytes end with its palette, which Size counts.
// Record: 0 int64 FilePos; 8 int64 Size; 16 uint32 0 (a memory address on the hosts the layout comes from);
// 20 HandedOut; 24 int32 OriginalWidth; 28 int32 OriginalHeight; 32 HasAlpha; 33 MappedAccess (1 read,
// 2 write); 36 int32 Width; 40 int32 Height; 44 int32 BitCount; 48 PixelFormat's ordinal. The other bytes are
// filler, written as 0 and ignored.
#include "core/bitmap/virtual_image_list.h"

#include "core/base/streams.h"
#include "platform/base/records.h"

#include <array>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSignature = TCVVirtualImageList::kStreamSignature;
constexpr size_t kHeadSize = 4 + 16 + 1 + 4;
constexpr size_t kRecordSize = static_cast<size_t>(TCVVirtualImageList::kStreamRecordSize);
constexpr uint8_t kVersion = 1;

void WriteRecord(qm::RecordWriter& w, const TCVVirtualImageInfo& image)
{
    w.WriteI64(image.FilePos);
    w.WriteI64(image.Size);
    w.WriteU32(0);
    w.WriteBool(image.HandedOut);
    w.WriteBytes("\0\0\0", 3);
    w.WriteI32(image.OriginalWidth);
    w.WriteI32(image.OriginalHeight);
    w.WriteBool(image.HasAlpha);
    w.WriteU8(image.MappedAccess.Bytes()[0]);
    w.WriteU16(0);
    w.WriteI32(image.Width);
    w.WriteI32(image.Height);
    w.WriteI32(image.BitCount);
    w.WriteU8(image.PixelFormat);
    w.WriteBytes("\0\0\0\0\0\0\0", 7);
}

// One record, or false when it cannot describe an image: an unknown pixel format, a negative size, or a Size
// other than the bytes its width, height, bit count, alpha and palette take. Position, mapping and loan are not read:
// the image lands at FilePos, unmapped and not lent.
bool ReadRecord(qm::RecordReader& r, int64_t FilePos, TCVVirtualImageInfo& image)
{
    r.Skip(8);
    image.Size = r.ReadI64();
    r.Skip(4 + 1 + 3);
    image.OriginalWidth = r.ReadI32();
    image.OriginalHeight = r.ReadI32();
    image.HasAlpha = r.ReadBool();
    r.Skip(1 + 2);
    image.Width = r.ReadI32();
    image.Height = r.ReadI32();
    image.BitCount = r.ReadI32();
    const uint8_t format = r.ReadU8();
    r.Skip(7);
    image.FilePos = FilePos;
    if (!r.Ok() || format >= kCVPixelFormatCount)
        return false;
    image.PixelFormat = static_cast<TCVPixelFormat>(format);
    // A cv8p image keeps its palette behind its other bytes; streams written before the list kept palettes hold
    // such images without one, and they load all the same.
    image.HasPalette =
        image.PixelFormat == cv8p &&
        image.Size == TCVVirtualImageList::ImageBytes(image.Width, image.Height, image.BitCount, image.HasAlpha, true);
    const int64_t size =
        TCVVirtualImageList::ImageBytes(image.Width, image.Height, image.BitCount, image.HasAlpha, image.HasPalette);
    return size >= 0 && size == image.Size;
}

} // namespace

void TCVVirtualImageList::SaveToStream(TStream* Stream)
{
    DiscardAll();
    qm::RecordWriter head;
    head.WriteI32(static_cast<int32_t>(kSignature.size()));
    head.WriteBytes(kSignature.data(), kSignature.size());
    head.WriteU8(kVersion);
    head.WriteI32(GetImageCount());
    Stream->WriteBuffer(head.Bytes().data(), static_cast<int32_t>(head.Size()));
    for (const auto& image : FImageInfos) {
        qm::RecordWriter record;
        WriteRecord(record, *image);
        Stream->WriteBuffer(record.Bytes().data(), static_cast<int32_t>(record.Size()));
    }
    for (const auto& image : FImageInfos)
        FStore->CopyTo(Stream, static_cast<uint64_t>(image->FilePos), static_cast<uint64_t>(image->Size));
}

bool TCVVirtualImageList::LoadFromStream(TStream* Stream)
{
    if (Stream == nullptr)
        return false;
    // Nothing of the list changes until the whole stream has been read into a store of its own: a stream that
    // fails anywhere leaves every image, loan and the file as they were.
    std::vector<std::unique_ptr<TCVVirtualImageInfo>> images;
    auto store = std::make_unique<TCVVirtualImageStore>();
    int64_t total = 0;
    try {
        std::array<uint8_t, kHeadSize> head{};
        if (Stream->Read(head.data(), static_cast<int32_t>(head.size())) != static_cast<int32_t>(head.size()))
            return false;
        qm::RecordReader r(head.data(), head.size());
        if (r.ReadI32() != static_cast<int32_t>(kSignature.size()))
            return false;
        const auto signature = r.ReadSpan(kSignature.size());
        if (std::memcmp(signature.data(), kSignature.data(), kSignature.size()) != 0)
            return false;
        r.ReadU8();
        const int32_t count = r.ReadI32();
        if (count <= 0)
            return true;
        // The records must be there before room is made for them.
        qm::CheckStoredLength(Stream, int64_t{count} * TCVVirtualImageList::kStreamRecordSize);
        images.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            std::array<uint8_t, kRecordSize> record{};
            Stream->ReadBuffer(record.data(), static_cast<int32_t>(record.size()));
            qm::RecordReader rr(record.data(), record.size());
            auto image = std::make_unique<TCVVirtualImageInfo>();
            if (!ReadRecord(rr, total, *image) || __builtin_add_overflow(total, image->Size, &total))
                return false;
            images.push_back(std::move(image));
        }
        // Every image's bytes must be in the stream before the store is sized for them.
        qm::CheckStoredLength(Stream, total);
        if (!store->Create(static_cast<uint64_t>(total) + 1, FFilePrefix) ||
            !store->CopyFrom(Stream, 0, static_cast<uint64_t>(total)))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    DestroyEx();
    ResetSpace();
    FStore = std::move(store);
    FImageInfos = std::move(images);
    FFileSize = total + 1;
    FFreePos = total;
    return true;
}
