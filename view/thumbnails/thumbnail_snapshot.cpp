// Thumbnail view snapshots: the cell size, both stores and every image's record in one stream, optionally deflated,
// and the checked reader that hands a snapshot to the view only once all of it was read.
//
// Layout, every number little-endian; string8 is an int32 count and that many bytes, string16 an int32 count and
// that many UTF-16 units:
//   string8 "MVIEWSNAPSHOT", byte version (3; 1 and 2 are read), byte compressed (when 1, the rest is one zlib
//   stream); int32 cell width, int32 cell height, from version 3 int32 upper gap and int32 bottom gap; the
//   picture store; byte cache present and, when 1, the thumbnail cache (both as TCVVirtualImageList writes them);
//   int32 image count, then per image: int32 picture index (-1 none), int32 cached-thumbnail index (only with the
//   cache; -1 none), int32 background, string16 file name (string8 in version 1; empty for none), int32 ID,
//   int32 delay in ms, and the top, info and bottom captions as TCVMText writes them.
#include "view/thumbnails/thumbnail_view.h"

#include "codecs/compression/zlib_streams.h"
#include "core/base/stream_fields.h"
#include "core/base/streams.h"
#include "io/component/io_view_link.h"
#include "platform/base/replacing_file.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using qm::ReadStreamI32;
using qm::ReadStreamU8;
using qm::WriteStreamI32;
using qm::WriteStreamU8;

constexpr std::string_view kSignature = "MVIEWSNAPSHOT";
constexpr uint8_t kVersion = 3;
// The first version that stores the gaps, and the last that stores 8-bit file names.
constexpr uint8_t kGapsVersion = 3;
constexpr uint8_t kNarrowNamesVersion = 1;
// The fewest bytes one image entry takes: its five int32 fields (picture, background, name count, ID, delay),
// and three caption blocks of empty text and font name (27 bytes each); four more with the cache.
constexpr int64_t kSmallestCaption = 27;
constexpr int64_t kSmallestEntry = 5 * 4 + 3 * kSmallestCaption;

// The rest of Source inflated into one block that zlib writes straight into, read back as a memory stream. The
// block grows only when inflated bytes have filled it, a bounded piece at a time, so a count read from damaged
// data meets the real end of the data instead of being allocated; and nothing is staged or zero-filled first,
// which on a large snapshot would cost as much as the inflating.
class TInflatedStream : public TCustomMemoryStream
{
public:
    explicit TInflatedStream(TStream* Source)
    {
        TZDecompressionStream inflate(Source);
        int64_t size = 0;
        int64_t capacity = 0;
        for (;;) {
            if (size == capacity)
                capacity = Grow(capacity);
            const auto room = static_cast<int32_t>(std::min<int64_t>(capacity - size, INT32_MAX));
            const int32_t got = inflate.Read(FBlock.get() + size, room);
            if (got <= 0)
                break;
            size += got;
        }
        SetPointer(FBlock.get(), size);
    }

    // Read only.
    int32_t Write(const void* /*Buffer*/, int32_t /*Count*/) override { return 0; }

private:
    // The first piece, and the least any later growth adds; growth by half again keeps reallocation linear.
    static constexpr int64_t kPiece = int64_t{1} << 20;

    int64_t Grow(int64_t Capacity)
    {
        const int64_t grown = Capacity + std::max(kPiece, Capacity / 2);
        void* p = std::realloc(FBlock.get(), static_cast<size_t>(grown));
        if (p == nullptr)
            throw EOutOfMemory("Out of memory while inflating a snapshot");
        static_cast<void>(FBlock.release());
        FBlock.reset(static_cast<uint8_t*>(p));
        return grown;
    }

    TZBlock FBlock;
};

// Whether the stream starts with the signature; a stream too short for it does not.
bool ReadSignature(TStream* Stream)
{
    std::array<uint8_t, 4 + kSignature.size()> head{};
    if (Stream->Read(head.data(), static_cast<int32_t>(head.size())) != static_cast<int32_t>(head.size()))
        return false;
    return head[0] == kSignature.size() && head[1] == 0 && head[2] == 0 && head[3] == 0 &&
           std::string_view(reinterpret_cast<const char*>(head.data() + 4), kSignature.size()) == kSignature;
}

// A store index read from the snapshot: -1 for none, else an image of Store no other entry took yet. Nil
// (with Valid false) for anything else.
TCVVirtualImageInfo* StoreImage(const TCVVirtualImageList* Store, int32_t Index, std::vector<bool>& Taken, bool& Valid)
{
    if (Index == -1)
        return nullptr;
    // Two records holding one image would free it twice.
    if (Store == nullptr || Index < 0 || Index >= Store->GetImageCount() || Taken[static_cast<size_t>(Index)]) {
        Valid = false;
        return nullptr;
    }
    Taken[static_cast<size_t>(Index)] = true;
    return Store->GetImageFromIndex(Index);
}

} // namespace

struct TCorvaneMView::TSnapshotContent
{
    int32_t ThumbWidth = 0;
    int32_t ThumbHeight = 0;
    bool HasGaps = false;
    int32_t UpperGap = 0;
    int32_t BottomGap = 0;
    std::unique_ptr<TCVVirtualImageList> Images;
    std::unique_ptr<TCVVirtualImageList> Cache;
    std::vector<std::unique_ptr<TCVImageInfo>> Records;
};

// Writing ---------------------------------------------------------------------------------------------------------

void TCorvaneMView::WriteSnapshotBody(TStream* Stream, bool SaveCache)
{
    WriteStreamI32(Stream, FThumbWidth);
    WriteStreamI32(Stream, FThumbHeight);
    WriteStreamI32(Stream, FUpperGap);
    WriteStreamI32(Stream, FBottomGap);
    const auto lock = LockView();
    FImageList->SaveToStream(Stream);
    WriteStreamU8(Stream, SaveCache ? 1 : 0);
    if (SaveCache)
        FCacheList->SaveToStream(Stream);
    WriteStreamI32(Stream, GetImageCount());
    for (const auto& info : FImageInfo) {
        WriteStreamI32(Stream, info->FullImage != nullptr ? FImageList->FindImageIndex(info->FullImage) : -1);
        if (SaveCache)
            WriteStreamI32(Stream, info->CachedThumb != nullptr ? FCacheList->FindImageIndex(info->CachedThumb) : -1);
        WriteStreamI32(Stream, info->Background);
        SaveStringToStreamW(Stream, Utf8ToUtf16(info->FileName.value_or("")));
        WriteStreamI32(Stream, info->ID);
        WriteStreamI32(Stream, info->DelayTime);
        info->TopText->SaveToStream(Stream);
        info->InfoText->SaveToStream(Stream);
        info->BottomText->SaveToStream(Stream);
    }
}

void TCorvaneMView::SaveSnapshot(TStream* Stream, bool SaveCache, bool Compressed)
{
    SaveStringToStream(Stream, std::string(kSignature));
    WriteStreamU8(Stream, kVersion);
    WriteStreamU8(Stream, Compressed ? 1 : 0);
    if (!Compressed) {
        WriteSnapshotBody(Stream, SaveCache);
        return;
    }
    TZCompressionStream deflate(Stream, zcDefault);
    WriteSnapshotBody(&deflate, SaveCache);
    deflate.Finish();
}

void TCorvaneMView::SaveSnapshot(const std::string& FileName, bool SaveCache, bool Compressed)
{
    qm::WriteFileReplacing(FileName, [&](TStream* file) {
        SaveSnapshot(file, SaveCache, Compressed);
        return true;
    });
}

// Reading ---------------------------------------------------------------------------------------------------------

bool TCorvaneMView::ReadSnapshotBody(TStream* Stream, uint8_t Version, TSnapshotContent& Content)
{
    Content.ThumbWidth = ReadStreamI32(Stream);
    Content.ThumbHeight = ReadStreamI32(Stream);
    Content.HasGaps = Version >= kGapsVersion;
    if (Content.HasGaps) {
        Content.UpperGap = ReadStreamI32(Stream);
        Content.BottomGap = ReadStreamI32(Stream);
    }
    // Sizes the setters could not have given are damage, as any other field out of its range.
    const auto inRange = [](int32_t Size) { return Size >= 0 && Size <= kMaxThumbSize; };
    if (!inRange(Content.ThumbWidth) || !inRange(Content.ThumbHeight) || !inRange(Content.UpperGap) ||
        !inRange(Content.BottomGap))
        return false;
    Content.Images = std::make_unique<TCVVirtualImageList>(kImageStoreName);
    Content.Images->SetMaxMapped(FImageCacheSize);
    if (!Content.Images->LoadFromStream(Stream))
        return false;
    const uint8_t cachePresent = ReadStreamU8(Stream);
    if (cachePresent > 1)
        return false;
    if (cachePresent == 1) {
        Content.Cache = std::make_unique<TCVVirtualImageList>(kThumbCacheName);
        if (!Content.Cache->LoadFromStream(Stream))
            return false;
    }

    const int32_t count = ReadStreamI32(Stream);
    const int64_t smallestEntry = kSmallestEntry + (Content.Cache != nullptr ? 4 : 0);
    if (count < 0 || count > qm::StreamBytesLeft(*Stream) / smallestEntry)
        return false;
    std::vector<bool> picturesTaken(static_cast<size_t>(Content.Images->GetImageCount()));
    std::vector<bool> thumbsTaken(Content.Cache != nullptr ? static_cast<size_t>(Content.Cache->GetImageCount()) : 0);
    bool valid = true;
    for (int32_t i = 0; i < count && valid; ++i) {
        std::unique_ptr<TCVImageInfo> info = NewRecord();
        info->FullImage = StoreImage(Content.Images.get(), ReadStreamI32(Stream), picturesTaken, valid);
        if (Content.Cache != nullptr)
            info->CachedThumb = StoreImage(Content.Cache.get(), ReadStreamI32(Stream), thumbsTaken, valid);
        info->Background = ReadStreamI32(Stream);
        std::string name;
        if (Version == kNarrowNamesVersion) {
            LoadStringFromStream(Stream, name);
        } else {
            std::u16string wide;
            LoadStringFromStreamW(Stream, wide);
            name = Utf16ToUtf8(wide);
        }
        if (!name.empty())
            info->FileName = std::move(name);
        info->ID = ReadStreamI32(Stream);
        info->DelayTime = ReadStreamI32(Stream);
        info->TopText->LoadFromStream(Stream);
        info->InfoText->LoadFromStream(Stream);
        info->BottomText->LoadFromStream(Stream);
        Content.Records.push_back(std::move(info));
    }
    return valid;
}

bool TCorvaneMView::LoadSnapshot(TStream* Stream)
{
    if (!ReadSignature(Stream))
        return false;
    const uint8_t version = ReadStreamU8(Stream);
    Clear();
    if (version < 1 || version > kVersion)
        return false;
    const uint8_t compressed = ReadStreamU8(Stream);
    std::unique_ptr<TInflatedStream> inflated;
    if (compressed != 0)
        inflated = std::make_unique<TInflatedStream>(Stream);
    TSnapshotContent content;
    if (!ReadSnapshotBody(inflated != nullptr ? inflated.get() : Stream, version, content))
        return false;

    // Everything was read: the view takes it over. The cell size goes in without its setters, which would clear
    // the thumbnail cache just read.
    FThumbWidth = content.ThumbWidth;
    FThumbHeight = content.ThumbHeight;
    if (content.HasGaps) {
        FUpperGap = content.UpperGap;
        FBottomGap = content.BottomGap;
    }
    const bool cacheRead = content.Cache != nullptr;
    {
        const auto lock = LockView();
        FImageList = std::move(content.Images);
        if (cacheRead)
            FCacheList = std::move(content.Cache);
    }
    // One insert per image, so that the listeners (the multi-image I/O component's parameters) follow.
    for (auto& record : content.Records) {
        {
            const auto lock = LockView();
            FImageInfo.push_back(std::move(record));
        }
        SetLastOp(kLastOpInsert, GetImageCount() - 1);
        CallBitmapChangeEvents();
    }
    if (cacheRead)
        UpdateEx(false);
    else
        Update();
    return true;
}

bool TCorvaneMView::LoadSnapshot(const std::string& FileName)
{
    TCVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadSnapshot(&file);
}
