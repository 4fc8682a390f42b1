// Maker notes are no part of TIFF or Exif: a note is told apart only by its shape. A directory of TIFF entries at
// its start (or behind a maker's name of printable characters, where several makers put it) whose values all lie
// in the note is moved, the way its offsets count read from where the values are; anything else is refused.
#include "codecs/tiff/tiff_maker_note.h"

#include "codecs/common/tiff_tags.h"

#include <array>
#include <cstring>
#include <limits>

namespace qm::tiff {
namespace {

constexpr size_t kEntryBytes = 12;
constexpr size_t kFooterBytes = 8;

class TNote
{
public:
    TNote(std::span<uint8_t> Bytes, bool Little) : FBytes(Bytes), FLittle(Little) {}

    size_t Size() const { return FBytes.size(); }
    uint32_t U16(size_t At) const
    {
        return FLittle ? uint32_t{FBytes[At]} | uint32_t{FBytes[At + 1]} << 8
                       : uint32_t{FBytes[At]} << 8 | uint32_t{FBytes[At + 1]};
    }
    uint32_t U32(size_t At) const { return FLittle ? U16(At) | U16(At + 2) << 16 : U16(At) << 16 | U16(At + 2); }
    void Put32(size_t At, uint32_t Value)
    {
        for (size_t i = 0; i < 4; ++i)
            FBytes[At + i] = static_cast<uint8_t>(Value >> (FLittle ? 8 * i : 24 - 8 * i));
    }
    // A TIFF header's byte-order mark and 42 at At, in either order.
    bool HeaderMark(size_t At) const
    {
        if (At + 4 > FBytes.size())
            return false;
        static constexpr std::array<uint8_t, 4> kII = {'I', 'I', 42, 0}, kMM = {'M', 'M', 0, 42};
        return std::memcmp(FBytes.data() + At, kII.data(), 4) == 0 ||
               std::memcmp(FBytes.data() + At, kMM.data(), 4) == 0;
    }
    // The length of a maker's name at the note's start: four or more printable characters ended by a NUL.
    size_t NameLength() const
    {
        size_t n = 0;
        while (n < FBytes.size() && n < 16 && FBytes[n] >= 0x20 && FBytes[n] < 0x7F)
            ++n;
        return n >= 4 && n < FBytes.size() && FBytes[n] == 0 ? n : 0;
    }

private:
    std::span<uint8_t> FBytes;
    bool FLittle;
};

// Where the values of a note's directory say its offsets count from.
enum class TOffsets
{
    None,       // no value lies outside its entry: nothing to move
    FromHeader, // from the file's header
    FromNote,   // from the note's own start
    Unknown
};

struct TDirectory
{
    size_t Start = 0;
    uint32_t Count = 0;
};

// A directory at Start that the note holds whole, of entries of TIFF's types only, chained to nothing.
bool DirectoryAt(const TNote& Note, size_t Start, TDirectory& Directory)
{
    if (Start + 2 > Note.Size())
        return false;
    const uint32_t count = Note.U16(Start);
    const size_t end = Start + 2 + kEntryBytes * count;
    if (count == 0 || end > Note.Size())
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (TIFFTagTypeSize(static_cast<uint16_t>(Note.U16(Start + 2 + kEntryBytes * i + 2))) == 0)
            return false;
    // A note that stops at its last entry has no next field; one that names a next directory is of a shape
    // this reading does not know.
    if (end + 4 <= Note.Size() && Note.U32(end) != 0)
        return false;
    Directory = {Start, count};
    return true;
}

// Calls Visit(field position, offset, value bytes) for each entry whose values lie outside it.
template <typename TVisit>
void ForEachValueOffset(const TNote& Note, const TDirectory& Directory, TVisit&& Visit)
{
    for (uint32_t i = 0; i < Directory.Count; ++i) {
        const size_t entry = Directory.Start + 2 + kEntryBytes * i;
        const int64_t bytes =
            int64_t{Note.U32(entry + 4)} * TIFFTagTypeSize(static_cast<uint16_t>(Note.U16(entry + 2)));
        if (bytes > 4)
            Visit(entry + 8, Note.U32(entry + 8), bytes);
    }
}

bool EndsWithFooter(const TNote& Note, int64_t From)
{
    return Note.Size() >= kFooterBytes && Note.HeaderMark(Note.Size() - kFooterBytes) &&
           Note.U32(Note.Size() - 4) == From;
}

TOffsets OffsetsOf(const TNote& Note, const TDirectory& Directory, int64_t From)
{
    const auto size = static_cast<int64_t>(Note.Size());
    bool any = false, fromHeader = true, fromNote = true;
    ForEachValueOffset(Note, Directory, [&](size_t, uint32_t Offset, int64_t Bytes) {
        any = true;
        fromHeader = fromHeader && Offset >= From && Offset - From + Bytes <= size;
        fromNote = fromNote && Offset + Bytes <= size;
    });
    if (!any)
        return TOffsets::None;
    // A footer naming the note's own position settles a note that could be read either way.
    if (fromHeader && (!fromNote || EndsWithFooter(Note, From)))
        return TOffsets::FromHeader;
    return fromNote && !fromHeader ? TOffsets::FromNote : TOffsets::Unknown;
}

} // namespace

bool MoveMakerNote(std::span<uint8_t> Bytes, int64_t From, int64_t To, bool LittleEndian)
{
    TNote note(Bytes, LittleEndian);
    const size_t name = note.NameLength();
    // A note carrying a TIFF header of its own behind the maker's name counts its offsets from that header.
    for (size_t at = name + 1; name > 0 && at <= name + 8; ++at)
        if (note.HeaderMark(at))
            return true;
    TDirectory directory;
    const bool found = name == 0 ? DirectoryAt(note, 0, directory)
                                 : DirectoryAt(note, 8, directory) || DirectoryAt(note, 12, directory);
    if (!found)
        return false;
    switch (OffsetsOf(note, directory, From)) {
    case TOffsets::None:
    case TOffsets::FromNote:
        return true;
    case TOffsets::Unknown:
        return false;
    case TOffsets::FromHeader:
        break;
    }
    if (To < 0 || To + static_cast<int64_t>(Bytes.size()) > std::numeric_limits<uint32_t>::max())
        return false;
    if (To == From)
        return true;
    const bool footer = EndsWithFooter(note, From);
    ForEachValueOffset(note, directory, [&](size_t Field, uint32_t Offset, int64_t) {
        note.Put32(Field, static_cast<uint32_t>(Offset - From + To));
    });
    if (footer)
        note.Put32(Bytes.size() - 4, static_cast<uint32_t>(To));
    return true;
}

} // namespace qm::tiff
