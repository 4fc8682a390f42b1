// IPTC datasets: editing, the stored stream form, and the standard IIM buffer with its tolerant reader.
#include "core/metadata/iptc.h"

#include "core/base/streams.h"
#include "platform/base/lists.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr uint8_t kTagMarker = 0x1C;
// The image-resource wrapper: a signature with its zero byte, then one resource "8BIM", id 0x0404, an empty
// name and the big-endian size of the IIM data.
constexpr std::string_view kResourceSignature{"Photoshop 3.0\0", 14};
constexpr std::string_view kIptcResource{"8BIM\x04\x04", 6};
constexpr size_t kWrapperSizeOffset = 22;
// The record-version dataset 2:00 with the value 2, which opens a buffer without the wrapper.
constexpr std::array<uint8_t, 7> kRecordVersion{kTagMarker, 2, 0, 0, 2, 0, 2};
// Lengths from this size on take the extended form: 0x80 0x04 (four length bytes follow), then the length.
constexpr int64_t kExtendedLength = 32768;
constexpr size_t kShortHeadSize = 5;
constexpr size_t kExtendedHeadSize = 9;

// Stored stream header sizes: the leading zero and the count; one dataset's three numbers.
constexpr int32_t kStoredDatasetsHead = 8;
constexpr int32_t kItemHeadSize = 12;

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t ReadBigEndian(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool StartsWith(const uint8_t* buffer, int64_t length, int64_t at, std::string_view text)
{
    return at >= 0 && length - at >= static_cast<int64_t>(text.size()) &&
           std::memcmp(buffer + at, text.data(), text.size()) == 0;
}

// Where the IIM data of a wrapped buffer begins: just after the first IPTC resource tag, or the end when the
// buffer holds none (other resources may come before it).
int64_t FindIptcResource(const uint8_t* buffer, int64_t length)
{
    for (int64_t p = 0; p + static_cast<int64_t>(kIptcResource.size()) <= length; ++p)
        if (StartsWith(buffer, length, p, kIptcResource))
            return p + static_cast<int64_t>(kIptcResource.size());
    return length;
}

} // namespace

// ---------------------------------------------------------------------------------------------- editing

TCVIPTCInfoList::TItem TCVIPTCInfoList::MakeItem(int32_t RecordNumber, int32_t DataSet, const void* Buffer,
                                                 int64_t Length)
{
    TItem item{RecordNumber, DataSet, {}};
    if (Buffer != nullptr && Length > 0) {
        const auto* p = static_cast<const uint8_t*>(Buffer);
        item.Data.assign(p, p + Length);
    }
    return item;
}

TCVIPTCInfoList::TItem& TCVIPTCInfoList::At(int32_t I)
{
    qm::CheckListIndex(I, GetCount());
    return FItems.Edit()[static_cast<size_t>(I)];
}

const TCVIPTCInfoList::TItem& TCVIPTCInfoList::At(int32_t I) const
{
    qm::CheckListIndex(I, GetCount());
    return FItems.Get()[static_cast<size_t>(I)];
}

std::string TCVIPTCInfoList::GetStrings(int32_t I) const
{
    if (I < 0 || I >= GetCount())
        return {};
    const auto& data = FItems.Get()[static_cast<size_t>(I)].Data;
    return std::string(data.begin(), data.end());
}

void TCVIPTCInfoList::SetStrings(int32_t I, const std::string& S)
{
    At(I).Data.assign(S.begin(), S.end());
    FModified = true;
}

int32_t TCVIPTCInfoList::GetRecordNumber(int32_t I) const
{
    return At(I).RecordNumber;
}

void TCVIPTCInfoList::SetRecordNumber(int32_t I, int32_t V)
{
    At(I).RecordNumber = V;
    FModified = true;
}

int32_t TCVIPTCInfoList::GetDataSet(int32_t I) const
{
    return At(I).DataSet;
}

void TCVIPTCInfoList::SetDataSet(int32_t I, int32_t V)
{
    At(I).DataSet = V;
    FModified = true;
}

int32_t TCVIPTCInfoList::AddStringItem(int32_t RecordNumber, int32_t DataSet, const std::string& S)
{
    return AddBufferItem(RecordNumber, DataSet, S.data(), static_cast<int32_t>(S.size()));
}

int32_t TCVIPTCInfoList::AddBufferItem(int32_t RecordNumber, int32_t DataSet, const void* Buffer, int32_t Length)
{
    FItems.Edit().push_back(MakeItem(RecordNumber, DataSet, Buffer, Length));
    FModified = true;
    return GetCount() - 1;
}

void TCVIPTCInfoList::InsertStringItem(int32_t Index, int32_t RecordNumber, int32_t DataSet, const std::string& S)
{
    qm::CheckListIndex(Index, GetCount() + 1);
    std::vector<TItem>& items = FItems.Edit();
    items.insert(items.begin() + Index, MakeItem(RecordNumber, DataSet, S.data(), static_cast<int64_t>(S.size())));
    FModified = true;
}

int32_t TCVIPTCInfoList::IndexOf(int32_t RecordNumber, int32_t DataSet) const
{
    const std::vector<TItem>& items = FItems.Get();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].RecordNumber == RecordNumber && items[i].DataSet == DataSet)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVIPTCInfoList::DeleteItem(int32_t I)
{
    qm::CheckListIndex(I, GetCount());
    std::vector<TItem>& items = FItems.Edit();
    items.erase(items.begin() + I);
    FModified = true;
}

void TCVIPTCInfoList::Clear()
{
    FItems.Reset();
    FModified = true;
}

void TCVIPTCInfoList::Assign(const TCVIPTCInfoList* Source)
{
    if (Source == nullptr)
        return;
    if (Source != this)
        FItems = Source->FItems; // shared until either list changes
    FModified = true;
}

// ---------------------------------------------------------------------------------------------- stream form

void TCVIPTCInfoList::SaveToStream(TStream* Stream) const
{
    qm::RecordWriter w;
    w.WriteI32(0);
    w.WriteI32(GetCount());
    Stream->WriteBuffer(w.Bytes().data(), kStoredDatasetsHead);
    for (const TItem& item : FItems.Get()) {
        qm::RecordWriter head;
        head.WriteI32(item.RecordNumber);
        head.WriteI32(item.DataSet);
        head.WriteI32(static_cast<int32_t>(item.Data.size()));
        Stream->WriteBuffer(head.Bytes().data(), kItemHeadSize);
        Stream->WriteBuffer(item.Data.data(), static_cast<int32_t>(item.Data.size()));
    }
}

void TCVIPTCInfoList::LoadFromStream(TStream* Stream)
{
    std::array<uint8_t, kStoredDatasetsHead> head{};
    Stream->ReadBuffer(head.data(), kStoredDatasetsHead);
    qm::RecordReader headReader(head.data(), head.size());
    headReader.ReadI32();
    const int32_t count = headReader.ReadI32();

    // Each dataset takes at least its twelve header bytes, so a damaged count runs out of stream, not memory.
    std::vector<TItem> loaded;
    for (int32_t i = 0; i < count; ++i) {
        std::array<uint8_t, kItemHeadSize> itemHead{};
        Stream->ReadBuffer(itemHead.data(), kItemHeadSize);
        qm::RecordReader r(itemHead.data(), itemHead.size());
        TItem item{r.ReadI32(), r.ReadI32(), {}};
        const int32_t length = r.ReadI32();
        qm::CheckStoredLength(Stream, length);
        item.Data.resize(static_cast<size_t>(length));
        Stream->ReadBuffer(item.Data.data(), length);
        loaded.push_back(std::move(item));
    }
    FItems.Replace(std::move(loaded));
    FModified = true;
}

// ---------------------------------------------------------------------------------------------- standard buffer

void TCVIPTCInfoList::SaveToStandardBuffer(std::vector<uint8_t>& Buffer, bool ResourceWrapper) const
{
    Buffer.clear();
    if (FItems->empty())
        return;
    // The head is set in place, in a buffer of its size: appending it to the empty buffer draws GCC 12's false
    // bounds warning.
    if (ResourceWrapper) {
        // The signature, the resource tag, an empty resource name and the IIM size (zero, patched below).
        Buffer.resize(kWrapperSizeOffset + 4);
        std::memcpy(Buffer.data(), kResourceSignature.data(), kResourceSignature.size());
        std::memcpy(Buffer.data() + kResourceSignature.size(), kIptcResource.data(), kIptcResource.size());
    } else {
        Buffer.resize(kRecordVersion.size());
        std::memcpy(Buffer.data(), kRecordVersion.data(), kRecordVersion.size());
    }

    uint32_t total = 0;
    for (const TItem& item : FItems.Get()) {
        const auto length = static_cast<int64_t>(item.Data.size());
        if ((item.RecordNumber == 2 && item.DataSet == 0) || length == 0)
            continue;
        Buffer.push_back(kTagMarker);
        Buffer.push_back(static_cast<uint8_t>(item.RecordNumber));
        Buffer.push_back(static_cast<uint8_t>(item.DataSet));
        if (length < kExtendedLength) {
            AppendBigEndian(Buffer, static_cast<uint32_t>(length), 2);
            total += static_cast<uint32_t>(kShortHeadSize + item.Data.size());
        } else {
            Buffer.push_back(0x80);
            Buffer.push_back(0x04);
            AppendBigEndian(Buffer, static_cast<uint32_t>(length), 4);
            total += static_cast<uint32_t>(kExtendedHeadSize + item.Data.size());
        }
        Buffer.insert(Buffer.end(), item.Data.begin(), item.Data.end());
    }
    if (Buffer.size() % 2 != 0)
        Buffer.push_back(0);
    if (ResourceWrapper)
        for (size_t i = 0; i < 4; ++i)
            Buffer[kWrapperSizeOffset + i] = static_cast<uint8_t>(total >> (24 - 8 * i));
}

bool TCVIPTCInfoList::LoadFromStandardBuffer(const uint8_t* Buffer, int32_t Length)
{
    Clear();
    if (Buffer == nullptr || Length <= 0)
        return false;
    const std::string_view signature = kResourceSignature.substr(0, kResourceSignature.size() - 1);
    const int64_t start = StartsWith(Buffer, Length, 0, signature) ? FindIptcResource(Buffer, Length) : 0;
    ReadDatasets(Buffer, Length, start);
    FModified = false;
    return GetCount() > 0;
}

// Reads datasets from the first tag marker at or after Position. A run of markers is taken as leading to its
// last one (a wrapper size ending in 0x1C comes just before the first dataset). Every header and every data
// block is checked against the buffer's end before it is read.
void TCVIPTCInfoList::ReadDatasets(const uint8_t* Buffer, int64_t Length, int64_t Position)
{
    int64_t p = Position;
    while (p < Length && Buffer[p] != kTagMarker)
        ++p;
    while (p + 1 < Length && Buffer[p + 1] == kTagMarker)
        ++p;
    while (p < Length && Buffer[p] == kTagMarker) {
        if (p + static_cast<int64_t>(kShortHeadSize) >= Length)
            break;
        const uint8_t record = Buffer[p + 1];
        const uint8_t dataSet = Buffer[p + 2];
        int64_t dataStart = p + static_cast<int64_t>(kShortHeadSize);
        int64_t length = ReadBigEndian(Buffer + p + 3, 2);
        if ((Buffer[p + 3] & 0x80) != 0) {
            dataStart = p + static_cast<int64_t>(kExtendedHeadSize);
            if (dataStart > Length)
                break;
            length = std::abs(int64_t{static_cast<int32_t>(ReadBigEndian(Buffer + p + 5, 4))});
        }
        if (length > Length - dataStart)
            break;
        AddBufferItem(record, dataSet, Buffer + dataStart, static_cast<int32_t>(length));
        p = dataStart + length;
    }
}
