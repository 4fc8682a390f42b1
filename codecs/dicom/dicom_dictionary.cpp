// Looking a tag's value representation up in the data dictionary.
#include "codecs/dicom/dicom_dictionary.h"

#include <algorithm>

namespace qm::dicom {

// Binary search over the sorted single-tag table comes first, then a scan of the repeating ranges
// in order, so an exact entry wins over a range covering the same tag.
std::array<char, 2> LookUpVR(uint16_t Group, uint16_t Element)
{
    const uint32_t key = (uint32_t{Group} << 16) | Element;
    const TDictionaryEntry* end = kDictionary + kDictionarySize;
    const TDictionaryEntry* found = std::lower_bound(kDictionary, end, key, [](const TDictionaryEntry& E, uint32_t K) {
        return ((uint32_t{E.Group} << 16) | E.Element) < K;
    });
    if (found != end && found->Group == Group && found->Element == Element)
        return found->VR;
    for (size_t i = 0; i < kDictionaryRangeCount; ++i) {
        const TDictionaryRange& r = kDictionaryRanges[i];
        // The even distance keeps every second group: in a range starting at 0x6000, 0x6002 passes
        // and 0x6001 does not.
        const bool groupIn = Group >= r.GroupFirst && Group <= r.GroupLast && (Group - r.GroupFirst) % 2 == 0;
        if (groupIn && Element >= r.ElementFirst && Element <= r.ElementLast)
            return r.VR;
    }
    return {'x', 's'};
}

} // namespace qm::dicom
