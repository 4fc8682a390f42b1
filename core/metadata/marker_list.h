// The JPEG application and comment markers of a picture: the list, its stream form and the order the writer needs.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <vector>

// Marker types are the second byte of the JPEG marker code: 0xE0-0xEF for APP0-APP15, 0xFE for COM. A payload is
// the marker's bytes after its two-byte length field. A bad index raises EListError "List index out of bounds (I)".
class TCVMarkerList : public TObject
{
public:
    TCVMarkerList();
    ~TCVMarkerList() override;
    TCVMarkerList(const TCVMarkerList&) = delete;
    TCVMarkerList& operator=(const TCVMarkerList&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(FMarkers.size()); }
    uint8_t GetMarkerType(int32_t I) const;
    int32_t GetMarkerLength(int32_t I) const;
    // The payload bytes, valid until the marker changes (nil for an empty payload).
    uint8_t* GetMarkerData(int32_t I) const;
    // The payload as a stream, positioned at 0; it stays the list's.
    TMemoryStream* GetMarkerStream(int32_t I) const;
    // The first marker of Type, or -1.
    int32_t IndexOf(uint8_t Type) const;

    // Each keeps a copy of Length bytes of Data (nil Data gives an empty payload).
    int32_t AddMarker(uint8_t Type, const void* Data, uint16_t Length);
    // Inserts before Index; Index may be GetCount.
    void InsertMarker(int32_t Index, const void* Data, uint8_t Type, uint16_t Length);
    void SetMarker(int32_t Index, uint8_t Type, const void* Data, uint16_t Length);
    void DeleteMarker(int32_t Index);
    void Clear();

    // Replaces the list by copies of Source's markers, whole whatever their length; nil is ignored.
    void Assign(const TCVMarkerList* Source);

    // Stored layout, little-endian: one byte 0, int32 count N, then per marker its type byte, int32 payload
    // length L and the L bytes. Loading replaces the list; a count of 0 or less loads nothing. A negative
    // length or one past the stream's end raises EReadError "Stream read error" and leaves the list unchanged.
    void SaveToStream(TStream* Stream) const;
    void LoadFromStream(TStream* Stream);

    // Orders the markers by type for writing (not stable), ICC profile chunks of APP2 by their sequence number,
    // and then brings the EXIF block to the front of the APP1 markers.
    void Sort();
    // The two callbacks Sort hands to the quick sort.
    int32_t SortCompare(int32_t I, int32_t J) const;
    void SortSwap(int32_t I, int32_t J);

private:
    struct TMarker
    {
        uint8_t Type = 0;
        std::unique_ptr<TMemoryStream> Data;
    };

    static TMarker MakeMarker(uint8_t Type, const void* Data, int64_t Length);
    const TMarker& At(int32_t I) const;
    void MoveExifFirstAmongApp1();

    std::vector<TMarker> FMarkers;
};
