// The DICOM data dictionary: the value representation of each standard tag, for files written with implicit VRs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm::dicom {

struct TDictionaryEntry
{
    uint16_t Group;
    uint16_t Element;
    std::array<char, 2> VR;
};

// Tags that repeat over a range of groups (overlays 60xx, curves 50xx) or of elements. Ranges of groups hold
// only the groups of the lower bound's parity: the odd groups are private.
struct TDictionaryRange
{
    uint16_t GroupFirst;
    uint16_t GroupLast;
    uint16_t ElementFirst;
    uint16_t ElementLast;
    std::array<char, 2> VR;
};

// Sorted by group and element, ending with (FFFF,FFFF).
extern const TDictionaryEntry kDictionary[];
extern const size_t kDictionarySize;
extern const TDictionaryRange kDictionaryRanges[];
extern const size_t kDictionaryRangeCount;

// The VR of the tag: "xs" for tags the standard gives no single VR, and for tags the dictionary lacks; "!!" for
// the item and delimitation tags.
std::array<char, 2> LookUpVR(uint16_t Group, uint16_t Element);

} // namespace qm::dicom
