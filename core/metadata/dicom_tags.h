// The data elements of a DICOM file, kept for display: group, element, value representation and raw value.
#pragma once

#include "core/base/copy_on_write.h"
#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TStream;

// One element. Its value bytes are followed by one zero byte, so a textual value reads as a zero-terminated
// string; VR is two zero bytes when the element gave none.
struct TCVDICOMTag
{
    uint16_t Group = 0;
    uint16_t Element = 0;
    std::array<char, 2> VR{};
    std::vector<uint8_t> Data;
    int32_t DataLength = 0;
};

class TCVDICOMTags : public TObject
{
public:
    int32_t GetCount() const { return static_cast<int32_t>(FTags->size()); }
    // The element at I, or nil out of range.
    const TCVDICOMTag* GetTag(int32_t I) const;
    // Appends a copy of Length bytes of Data (none for a negative Length or nil Data); VR is kept only when it
    // has exactly two characters. Returns the new index.
    int32_t AddTag(uint16_t Group, uint16_t Element, const std::string& VR, const void* Data, int32_t Length);
    // The index of the first element with this group and element, or -1.
    int32_t IndexOf(uint16_t Group, uint16_t Element) const;
    // The value of element I read as a zero-terminated string; empty out of range or without data.
    std::string GetTagString(int32_t I) const;
    // Removes element I; ignored out of range.
    void DeleteTag(int32_t I);
    void Clear() { FTags.Reset(); }
    // Replaces the elements by Source's (held once by both until either changes); nil is ignored.
    void Assign(const TCVDICOMTags* Source);
    // Two lists hold one set of elements exactly when their identities are equal.
    const void* Identity() const { return FTags.Identity(); }

    // Stored layout, little-endian: one byte 1, int32 count N, then per element a 16-byte record (uint16 group,
    // uint16 element, 2 bytes VR, 2 zero bytes, 4 bytes that once held the value's address and are written as
    // zero and ignored when read, int32 value length L) and the L value bytes when L > 0. A first byte 0 means
    // an empty list and nothing follows. Loading replaces the list; a count or length that the stream's
    // remaining bytes cannot hold, or a stream that ends early, raises EReadError "Stream read error" and
    // leaves the list unchanged.
    void SaveToStream(TStream* Stream) const;
    void LoadFromStream(TStream* Stream);

private:
    // Shared with the lists assigned from this one (every frame of a file holds the file's elements) until one
    // changes.
    qm::TCopyOnWrite<std::vector<TCVDICOMTag>> FTags;
};
