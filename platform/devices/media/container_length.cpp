// Whether a media file's container states how long it is: the EBML elements of a Matroska or WebM file's start.
#include "platform/devices/media/container_length.h"

#include <fstream>
#include <optional>
#include <vector>

namespace qm::media {
namespace {

// Element IDs, with their length marker as stored.
constexpr uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr uint32_t kDocType = 0x4282;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kDuration = 0x4489;
constexpr uint32_t kCluster = 0x1F43B675;

// Writers put the segment's information before its first cluster, within its first few kilobytes (behind a seek
// head and room kept for it); a recorder's file is read no further than this.
constexpr size_t kHeaderBytes = 1 << 16;
// Elements looked at before the walk gives up: far more than any real header holds, so that a file of tiny
// elements does not keep it going.
constexpr int32_t kMostElements = 4096;

struct TElement
{
    uint32_t Id = 0;
    size_t Start = 0;           // of the element's data
    std::optional<size_t> Size; // nothing: of unknown size, running to the end of its parent
};

// A variable-length integer at At: its length from the leading zero bits of the first byte (at most MaxLength
// bytes), its value with (Keep) or without the length marker. Nothing where the bytes end first or the first byte
// names too long a number.
std::optional<uint64_t> ReadNumber(const uint8_t* Data, size_t End, size_t& At, int32_t MaxLength, bool Keep,
                                   bool& AllOnes)
{
    if (At >= End || Data[At] == 0)
        return std::nullopt;
    int32_t length = 1;
    while ((Data[At] & (0x80 >> (length - 1))) == 0)
        ++length;
    if (length > MaxLength || End - At < static_cast<size_t>(length))
        return std::nullopt;
    uint64_t value = Keep ? Data[At] : Data[At] & (0xFFu >> length);
    bool allOnes = value == (0xFFu >> length);
    for (int32_t i = 1; i < length; ++i) {
        value = (value << 8) | Data[At + static_cast<size_t>(i)];
        allOnes = allOnes && Data[At + static_cast<size_t>(i)] == 0xFF;
    }
    At += static_cast<size_t>(length);
    AllOnes = allOnes;
    return value;
}

// The element that starts at At, its data wholly or partly within End; nothing where its header does not fit.
std::optional<TElement> ReadElement(const uint8_t* Data, size_t End, size_t At)
{
    bool allOnes = false;
    const std::optional<uint64_t> id = ReadNumber(Data, End, At, 4, true, allOnes);
    if (!id)
        return std::nullopt;
    const std::optional<uint64_t> size = ReadNumber(Data, End, At, 8, false, allOnes);
    if (!size)
        return std::nullopt;
    TElement element{static_cast<uint32_t>(*id), At, std::nullopt};
    if (!allOnes)
        element.Size = *size;
    return element;
}

// Where the element's data ends within the bytes at hand (its parent's end for one of unknown size).
size_t EndOf(const TElement& Element, size_t ParentEnd)
{
    if (!Element.Size || *Element.Size > ParentEnd - Element.Start)
        return ParentEnd;
    return Element.Start + static_cast<size_t>(*Element.Size);
}

// Calls Visit for each child of the data in [Start, End), in order, until Visit answers false, the bytes end or
// the walk has looked at enough elements. An element of unknown size other than the last is not skipped over.
template <typename TVisit>
void ForEachChild(const uint8_t* Data, size_t Start, size_t End, int32_t& Budget, TVisit Visit)
{
    for (size_t at = Start; at < End && Budget-- > 0;) {
        const std::optional<TElement> element = ReadElement(Data, End, at);
        if (!element || !Visit(*element) || !element->Size)
            return;
        if (*element->Size > End - element->Start)
            return;
        at = element->Start + static_cast<size_t>(*element->Size);
    }
}

bool IsMatroska(const uint8_t* Data, size_t End, const TElement& Header, int32_t& Budget)
{
    bool matroska = false;
    ForEachChild(Data, Header.Start, EndOf(Header, End), Budget, [&](const TElement& e) {
        if (e.Id != kDocType)
            return true;
        const std::string type(reinterpret_cast<const char*>(Data + e.Start), EndOf(e, End) - e.Start);
        const std::string name = type.substr(0, type.find('\0'));
        matroska = name == "matroska" || name == "webm";
        return false;
    });
    return matroska;
}

} // namespace

TStatedLength StatedLengthOf(const uint8_t* Data, size_t Size)
{
    int32_t budget = kMostElements;
    const std::optional<TElement> header = ReadElement(Data, Size, 0);
    if (!header || header->Id != kEbmlHeader || !IsMatroska(Data, Size, *header, budget) || !header->Size)
        return TStatedLength::Container;
    const std::optional<TElement> segment = ReadElement(Data, Size, EndOf(*header, Size));
    if (!segment || segment->Id != kSegment)
        return TStatedLength::Container;
    bool stated = false;
    ForEachChild(Data, segment->Start, EndOf(*segment, Size), budget, [&](const TElement& e) {
        if (e.Id == kCluster)
            return false;
        if (e.Id == kInfo)
            ForEachChild(Data, e.Start, EndOf(e, Size), budget, [&](const TElement& field) {
                stated = stated || field.Id == kDuration;
                return !stated;
            });
        return !stated;
    });
    return stated ? TStatedLength::Stated : TStatedLength::NotStated;
}

TStatedLength StatedLengthOfFile(const std::string& FileName)
{
    std::ifstream file(FileName, std::ios::binary);
    std::vector<uint8_t> start(kHeaderBytes);
    if (!file.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size())) &&
        file.gcount() <= 0)
        return TStatedLength::Container;
    return StatedLengthOf(start.data(), static_cast<size_t>(file.gcount()));
}

} // namespace qm::media
