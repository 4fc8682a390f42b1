// The data elements of a DICOM file, kept for display: group, element, value representation and raw value.
// Held as far as the I/O parameters need it (clearing and deep copies): nothing reads or writes it as a stream.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    int32_t GetCount() const { return static_cast<int32_t>(FTags.size()); }
    // The element at I, or nil out of range.
    const TCVDICOMTag* GetTag(int32_t I) const;
    // Appends a copy of Length bytes of Data (none for a negative Length or nil Data); VR is kept only when it
    // has exactly two characters. Returns the new index.
    int32_t AddTag(uint16_t Group, uint16_t Element, const std::string& VR, const void* Data, int32_t Length);
    void Clear() { FTags.clear(); }
    // Replaces the elements by deep copies of Source's; nil is ignored.
    void Assign(const TCVDICOMTags* Source);

private:
    std::vector<TCVDICOMTag> FTags;
};
