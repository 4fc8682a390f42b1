// The JPEG marker list: editing, the stored stream form and the writer's order.
#include "core/metadata/marker_list.h"

#include "core/base/numeric.h"
#include "core/base/streams.h"
#include "core/metadata/exif.h"
#include "platform/base/lists.h"
#include "platform/base/records.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kApp2 = 0xE2;

// An ICC profile too large for one marker is split over APP2 markers whose payload starts "ICC_PROFILE", 0,
// then the chunk's sequence number and the chunk count.
constexpr std::array<uint8_t, 12> kIccChunkTag{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr size_t kIccSequenceOffset = 12;

// Stored header sizes: the list's leading byte and count; a marker's type byte and length.
constexpr int32_t kStoredMarkersHead = 5;
constexpr int32_t kMarkerHeadSize = 5;

bool IsIccChunk(uint8_t type, TMemoryStream& payload)
{
    return type == kApp2 && payload.GetSize() > static_cast<int64_t>(kIccSequenceOffset + 1) &&
           std::memcmp(payload.GetMemory(), kIccChunkTag.data(), kIccChunkTag.size()) == 0;
}

} // namespace

TCVMarkerList::TCVMarkerList() = default;

TCVMarkerList::~TCVMarkerList() = default;

TCVMarkerList::TMarker TCVMarkerList::MakeMarker(uint8_t Type, const void* Data, int64_t Length)
{
    TMarker marker{Type, std::make_unique<TMemoryStream>()};
    if (Data != nullptr && Length > 0) {
        marker.Data->SetSize(Length);
        std::memcpy(marker.Data->GetMemory(), Data, static_cast<size_t>(Length));
    }
    return marker;
}

const TCVMarkerList::TMarker& TCVMarkerList::At(int32_t I) const
{
    qm::CheckListIndex(I, GetCount());
    return FMarkers[static_cast<size_t>(I)];
}

uint8_t TCVMarkerList::GetMarkerType(int32_t I) const
{
    return At(I).Type;
}

int32_t TCVMarkerList::GetMarkerLength(int32_t I) const
{
    return static_cast<int32_t>(At(I).Data->GetSize());
}

uint8_t* TCVMarkerList::GetMarkerData(int32_t I) const
{
    return At(I).Data->GetMemory();
}

TMemoryStream* TCVMarkerList::GetMarkerStream(int32_t I) const
{
    TMemoryStream* stream = At(I).Data.get();
    stream->SetPosition(0);
    return stream;
}

int32_t TCVMarkerList::IndexOf(uint8_t Type) const
{
    for (size_t i = 0; i < FMarkers.size(); ++i)
        if (FMarkers[i].Type == Type)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TCVMarkerList::AddMarker(uint8_t Type, const void* Data, uint16_t Length)
{
    FMarkers.push_back(MakeMarker(Type, Data, Length));
    return GetCount() - 1;
}

void TCVMarkerList::InsertMarker(int32_t Index, const void* Data, uint8_t Type, uint16_t Length)
{
    qm::CheckListIndex(Index, GetCount() + 1);
    FMarkers.insert(FMarkers.begin() + Index, MakeMarker(Type, Data, Length));
}

void TCVMarkerList::SetMarker(int32_t Index, uint8_t Type, const void* Data, uint16_t Length)
{
    qm::CheckListIndex(Index, GetCount());
    FMarkers[static_cast<size_t>(Index)] = MakeMarker(Type, Data, Length);
}

void TCVMarkerList::DeleteMarker(int32_t Index)
{
    qm::CheckListIndex(Index, GetCount());
    FMarkers.erase(FMarkers.begin() + Index);
}

void TCVMarkerList::Clear()
{
    FMarkers.clear();
}

void TCVMarkerList::Assign(const TCVMarkerList* Source)
{
    if (Source == nullptr || Source == this)
        return;
    // Payloads loaded from a stored list may exceed what one JPEG marker holds; a copy keeps every byte of them.
    std::vector<TMarker> copy;
    copy.reserve(Source->FMarkers.size());
    for (const TMarker& m : Source->FMarkers)
        copy.push_back(MakeMarker(m.Type, m.Data->GetMemory(), m.Data->GetSize()));
    FMarkers = std::move(copy);
}

void TCVMarkerList::SaveToStream(TStream* Stream) const
{
    qm::RecordWriter head;
    head.WriteU8(0);
    head.WriteI32(GetCount());
    Stream->WriteBuffer(head.Bytes().data(), kStoredMarkersHead);
    for (const TMarker& m : FMarkers) {
        const auto length = static_cast<int32_t>(m.Data->GetSize());
        qm::RecordWriter markerHead;
        markerHead.WriteU8(m.Type);
        markerHead.WriteI32(length);
        Stream->WriteBuffer(markerHead.Bytes().data(), kMarkerHeadSize);
        Stream->WriteBuffer(m.Data->GetMemory(), length);
    }
}

void TCVMarkerList::LoadFromStream(TStream* Stream)
{
    std::array<uint8_t, kStoredMarkersHead> head{};
    Stream->ReadBuffer(head.data(), kStoredMarkersHead);
    qm::RecordReader headReader(head.data(), head.size());
    headReader.ReadU8();
    const int32_t count = headReader.ReadI32();

    // Each marker takes at least its five header bytes, so a damaged count runs out of stream, not memory.
    std::vector<TMarker> loaded;
    for (int32_t i = 0; i < count; ++i) {
        std::array<uint8_t, kMarkerHeadSize> markerHead{};
        Stream->ReadBuffer(markerHead.data(), kMarkerHeadSize);
        qm::RecordReader r(markerHead.data(), markerHead.size());
        const uint8_t type = r.ReadU8();
        const int32_t length = r.ReadI32();
        qm::CheckStoredLength(Stream, length);
        TMarker marker{type, std::make_unique<TMemoryStream>()};
        marker.Data->SetSize(length);
        Stream->ReadBuffer(marker.Data->GetMemory(), length);
        loaded.push_back(std::move(marker));
    }
    FMarkers = std::move(loaded);
}

int32_t TCVMarkerList::SortCompare(int32_t I, int32_t J) const
{
    const TMarker& a = At(I);
    const TMarker& b = At(J);
    if (IsIccChunk(a.Type, *a.Data) && IsIccChunk(b.Type, *b.Data))
        return int32_t{a.Data->GetMemory()[kIccSequenceOffset]} - int32_t{b.Data->GetMemory()[kIccSequenceOffset]};
    return int32_t{a.Type} - int32_t{b.Type};
}

void TCVMarkerList::SortSwap(int32_t I, int32_t J)
{
    qm::CheckListIndex(I, GetCount());
    qm::CheckListIndex(J, GetCount());
    std::swap(FMarkers[static_cast<size_t>(I)], FMarkers[static_cast<size_t>(J)]);
}

void TCVMarkerList::Sort()
{
    CVQuickSort(
        GetCount(), [this](int32_t I, int32_t J) { return SortCompare(I, J); },
        [this](int32_t I, int32_t J) { SortSwap(I, J); });
    MoveExifFirstAmongApp1();
}

// Readers look for EXIF in the first APP1 marker, so every EXIF block of the first run of APP1 markers is
// exchanged into that place in turn (the last one ends up first).
void TCVMarkerList::MoveExifFirstAmongApp1()
{
    const int32_t first = IndexOf(kApp1);
    if (first < 0)
        return;
    for (int32_t k = first + 1; k < GetCount() && FMarkers[static_cast<size_t>(k)].Type == kApp1; ++k) {
        TMemoryStream& payload = *FMarkers[static_cast<size_t>(k)].Data;
        if (CheckEXIFFromStandardBuffer(payload.GetMemory(), static_cast<int32_t>(payload.GetSize())))
            SortSwap(k, first);
    }
}
