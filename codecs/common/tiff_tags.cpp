// Directory entries, tag values and the directory chain of TIFF files.
#include "codecs/common/tiff_tags.h"

#include "codecs/common/page_walks.h"
#include "core/base/streams.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace {

// Reads TIFF structure from a stream: the header, the chain of directories, one directory's
// entries, and then the values those entries hold or point to. TIFFLoadTags fills a TTIFFEnv with
// the stream, its base position, the byte order and the entries of one page; the value readers
// need that environment and look tags up in it. File offsets count from StreamBase, so a TIFF
// block inside a larger file works too. Entries are kept in host order once loaded, while data
// read later through TIFFReadAt is still in file order and is swapped by its reader.
constexpr uint32_t kLongestString = 1048575;

// Bytes between StreamBase + Offset and the end of the stream; -1 when the offset lies outside it.
int64_t BytesAt(const TTIFFEnv& Env, int64_t Offset)
{
    if (!Env.Stream || Offset < 0)
        return -1;
    const int64_t position = Env.StreamBase + Offset;
    const int64_t size = Env.Stream->GetSize();
    // An offset exactly at the end gives 0, not -1, so an empty read there still succeeds.
    return position <= size ? size - position : -1;
}

const TTIFFTAG* FindEntry(const TTIFFEnv& Env, uint16_t Tag)
{
    const int32_t i = TIFFFindTAG(Tag, Env);
    return i < 0 ? nullptr : &Env.Tags[static_cast<size_t>(i)];
}

// The first inline SHORT or BYTE of a value field (low bits for "II", high bits for "MM").
uint32_t InlineShort(const TTIFFEnv& Env, uint32_t Value, uint32_t Index)
{
    // Loading has already swapped an "MM" field as one 32-bit number, which leaves its first SHORT
    // in the high half. For 0x00010002, index 0 gives 2 in an "II" file and 1 in an "MM" file.
    const bool low = Env.LittleEndian == (Index == 0);
    return low ? (Value & 0xFFFF) : (Value >> 16);
}

uint32_t InlineByte(const TTIFFEnv& Env, uint32_t Value)
{
    return Env.LittleEndian ? (Value & 0xFF) : (Value >> 24);
}

// The value field's four bytes in file order.
std::array<uint8_t, 4> ValueBytes(const TTIFFEnv& Env, uint32_t Value)
{
    // Undoes the swap made on loading: an "MM" value of 0x41420000 gives the bytes 41 42 00 00
    // again.
    const uint32_t fileOrder = Env.LittleEndian ? Value : __builtin_bswap32(Value);
    std::array<uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &fileOrder, 4);
    return bytes;
}

} // namespace

uint16_t TIFFSwap16(uint16_t v, bool LittleEndian)
{
    return LittleEndian ? v : __builtin_bswap16(v);
}
uint32_t TIFFSwap32(uint32_t v, bool LittleEndian)
{
    return LittleEndian ? v : __builtin_bswap32(v);
}

int32_t TIFFTagTypeSize(uint16_t Type)
{
    // Indexed by the type code itself; 0 stands for code 0 and for codes past 12, so callers must
    // not take the size as nonzero.
    static constexpr std::array<int32_t, 13> kSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return Type < kSizes.size() ? kSizes[Type] : 0;
}

bool TIFFIsFollowedSubDirectory(uint16_t Tag)
{
    return Tag == 34665 || Tag == 34853 || Tag == 40965 || Tag == 33424; // Exif, GPS, Interoperability, KodakIFD
}

bool TIFFIsDirectoryList(uint16_t Tag)
{
    return Tag == 330 || Tag == 50933; // SubIFDs, ExtraCameraProfiles
}

bool TIFFIsUnfollowedPointer(uint16_t Tag, uint16_t Type)
{
    // FreeOffsets, GlobalParametersIFD, JPEGQTables, JPEGDCTables, JPEGACTables, KDC_IFD.
    constexpr std::array<uint16_t, 6> kOffsetTags = {288, 400, 519, 520, 521, 65024};
    // DNGPrivateData is a block of bytes, which moves; some makers store a directory's position in it instead.
    constexpr uint16_t kDNGPrivateData = 50740;
    // Pointers that are followed are ruled out first, unless they are 64-bit: tag 330 gives false
    // as LONG or IFD but true as IFD8.
    if ((TIFFIsFollowedSubDirectory(Tag) || TIFFIsDirectoryList(Tag)) && Type != kTIFFTypeIFD8)
        return false;
    return Type == kTIFFTypeIFD || Type == kTIFFTypeIFD8 || (Tag == kDNGPrivateData && Type == ttLong) ||
           std::find(kOffsetTags.begin(), kOffsetTags.end(), Tag) != kOffsetTags.end();
}

bool TIFFReadAt(const TTIFFEnv& Env, int64_t Offset, void* Buffer, int64_t Count)
{
    const int64_t left = BytesAt(Env, Offset);
    // The whole range is checked before the first read, so a range that runs past the end leaves
    // the buffer untouched.
    if (Count < 0 || left < Count)
        return false;
    Env.Stream->Seek(Env.StreamBase + Offset, soBeginning);
    int64_t done = 0;
    while (done < Count) {
        // Read takes a 32-bit count, so larger requests go in pieces of at most 1 GiB.
        const int32_t piece = static_cast<int32_t>(std::min<int64_t>(Count - done, 1 << 30));
        const int32_t got = Env.Stream->Read(static_cast<uint8_t*>(Buffer) + done, piece);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

int32_t TIFFFindTAG(uint16_t Tag, const TTIFFEnv& Env)
{
    // A linear search that does not rely on the entries being sorted; of duplicate tags the first
    // one wins.
    for (size_t i = 0; i < Env.Tags.size(); ++i)
        if (Env.Tags[i].Tag == Tag)
            return static_cast<int32_t>(i);
    return -1;
}

uint32_t TIFFGetDataLength(const TTIFFEnv& Env, uint16_t Tag)
{
    const TTIFFTAG* e = FindEntry(Env, Tag);
    return e ? e->Count : 0;
}

int64_t TIFFReadSingleValDef(const TTIFFEnv& Env, uint16_t Tag, int64_t Default)
{
    const TTIFFTAG* e = FindEntry(Env, Tag);
    if (!e)
        return Default;
    // Default stands in only for an absent tag. Types other than SHORT and BYTE return the value
    // field as it is, even where that field is an offset.
    if (e->Type == cvtShort)
        return InlineShort(Env, e->Value, 0);
    if (e->Type == cvtByte)
        return InlineByte(Env, e->Value);
    return e->Value;
}

double TIFFReadRationalIndex(const TTIFFEnv& Env, uint16_t Tag, uint32_t Index)
{
    const TTIFFTAG* e = FindEntry(Env, Tag);
    if (!e || Index >= e->Count)
        return 0;
    std::array<uint32_t, 2> pair{};
    // A rational takes eight bytes and cannot fit in the value field, so Value is an offset; index
    // 2 is read 16 bytes past it.
    if (!TIFFReadAt(Env, int64_t{e->Value} + 8 * int64_t{Index}, pair.data(), 8))
        return 0;
    const auto numerator = static_cast<int32_t>(TIFFSwap32(pair[0], Env.LittleEndian));
    auto denominator = static_cast<int32_t>(TIFFSwap32(pair[1], Env.LittleEndian));
    // A zero denominator counts as 1, so 72/0 reads as 72 instead of dividing by zero.
    if (denominator == 0)
        denominator = 1;
    return static_cast<double>(numerator) / denominator;
}

double TIFFReadSingleRational(const TTIFFEnv& Env, uint16_t Tag)
{
    return TIFFReadRationalIndex(Env, Tag, 0);
}

int64_t TIFFReadIndexValN(const TTIFFEnv& Env, uint16_t Tag, uint32_t Index)
{
    const TTIFFTAG* e = FindEntry(Env, Tag);
    if (!e || Index >= e->Count)
        return 0;
    // Values that fit in the four-byte field are stored there, which means one LONG or two SHORTs;
    // with more, the field is the offset of the array. Other types give 0.
    if (e->Type == cvtLong) {
        if (e->Count == 1)
            return e->Value;
        uint32_t v = 0;
        return TIFFReadAt(Env, int64_t{e->Value} + 4 * int64_t{Index}, &v, 4) ? TIFFSwap32(v, Env.LittleEndian) : 0;
    }
    if (e->Type == cvtShort) {
        if (e->Count <= 2)
            return InlineShort(Env, e->Value, Index);
        uint16_t v = 0;
        return TIFFReadAt(Env, int64_t{e->Value} + 2 * int64_t{Index}, &v, 2) ? TIFFSwap16(v, Env.LittleEndian) : 0;
    }
    return 0;
}

std::vector<int64_t> TIFFReadArrayIntegers(const TTIFFEnv& Env, uint16_t Tag)
{
    const TTIFFTAG* e = FindEntry(Env, Tag);
    if (!e || e->Count == 0)
        return {};
    if (e->Count == 1)
        return {e->Type == cvtShort ? int64_t{InlineShort(Env, e->Value, 0)} : int64_t{e->Value}};
    const int32_t size = TIFFTagTypeSize(e->Type);
    // Other types yield zeros in place of values, with the length capped at 4096 so that a huge
    // Count cannot force a huge allocation.
    if (e->Type != cvtLong && e->Type != cvtShort)
        return std::vector<int64_t>(std::min<uint32_t>(e->Count, 4096), 0);
    // A single value was handled above, so only a pair of SHORTs gets here.
    if (size * int64_t{e->Count} <= 4) {
        std::vector<int64_t> values(e->Count);
        for (uint32_t i = 0; i < e->Count; ++i)
            values[i] = TIFFReadIndexValN(Env, Tag, i);
        return values;
    }
    // Nothing is allocated for values that cannot lie in the stream.
    if (BytesAt(Env, e->Value) < size * int64_t{e->Count})
        return {};
    std::vector<int64_t> values(e->Count);
    std::vector<uint8_t> raw(static_cast<size_t>(size) * e->Count);
    // The array is read in one go and decoded from memory, sparing a seek and a read for each
    // value.
    if (!TIFFReadAt(Env, e->Value, raw.data(), static_cast<int64_t>(raw.size())))
        return {};
    for (uint32_t i = 0; i < e->Count; ++i) {
        if (size == 4) {
            uint32_t v = 0;
            std::memcpy(&v, raw.data() + 4 * size_t{i}, 4);
            values[i] = TIFFSwap32(v, Env.LittleEndian);
        } else {
            uint16_t v = 0;
            std::memcpy(&v, raw.data() + 2 * size_t{i}, 2);
            values[i] = TIFFSwap16(v, Env.LittleEndian);
        }
    }
    return values;
}

std::vector<uint8_t> TIFFReadRawData(const TTIFFEnv& Env, uint16_t Tag)
{
    const TTIFFTAG* e = FindEntry(Env, Tag);
    // Count is taken as a number of bytes and Value as an offset, whatever the type. Blocks of
    // four bytes or fewer sit in the field itself, so the string readers come here only with a
    // Count above 4.
    if (!e || e->Count == 0 || BytesAt(Env, e->Value) < int64_t{e->Count})
        return {};
    std::vector<uint8_t> block(e->Count);
    if (!TIFFReadAt(Env, e->Value, block.data(), e->Count))
        return {};
    return block;
}

std::string TIFFReadMiniString(const TTIFFEnv& Env, uint16_t Tag, const std::string& Previous)
{
    const TTIFFTAG* e = FindEntry(Env, Tag);
    if (!e)
        return {};
    if (e->Count < 1 || e->Count > kLongestString)
        return Previous;
    // The two string readers pass entries to each other by length, and their limits must stay
    // complementary: 4 goes to this one and 5 to TIFFReadString, so neither call can bounce back.
    if (e->Count > 4)
        return TIFFReadString(Env, Tag, Previous);
    const std::array<uint8_t, 4> bytes = ValueBytes(Env, e->Value);
    // Takes Count bytes as they stand, a closing NUL included.
    return std::string(reinterpret_cast<const char*>(bytes.data()), e->Count);
}

std::string TIFFReadString(const TTIFFEnv& Env, uint16_t Tag, const std::string& Previous)
{
    const TTIFFTAG* e = FindEntry(Env, Tag);
    if (!e)
        return {};
    if (e->Count <= 4)
        return TIFFReadMiniString(Env, Tag, Previous);
    if (e->Count > kLongestString)
        return Previous;
    const std::vector<uint8_t> block = TIFFReadRawData(Env, Tag);
    std::string text(block.begin(), block.end());
    // Only NULs at the end are dropped; those between parts of the text stay.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

void TIFFFreeTags(TTIFFEnv& Env)
{
    Env.Tags.clear();
    Env.Tags.shrink_to_fit();
    Env.TagsCount = 0;
}

namespace {

// The directories of a chain, as a walk from its first one finds them: the position of each directory that holds
// entries, in order, and how many of them count as pages (a last directory whose table or next field the stream
// cuts is found, but not counted).
struct TTIFFChain
{
    // Tells a finished walk from the empty record that KeptWalk makes at the first ask.
    bool Complete = false;
    std::vector<int64_t> Directories;
    int32_t Count = 0;
};

TTIFFChain WalkChain(int64_t Offset, const TTIFFEnv& Env)
{
    TTIFFChain chain;
    std::set<int64_t> visited;
    const int64_t size = Env.Stream->GetSize();
    // The set of visited offsets ends the walk when a chain loops back to an earlier directory.
    while (Offset != 0 && visited.insert(Offset).second) {
        uint16_t entries = 0;
        if (!TIFFReadAt(Env, Offset, &entries, 2))
            break;
        entries = TIFFSwap16(entries, Env.LittleEndian);
        if (entries == 0)
            break;
        chain.Directories.push_back(Offset);
        // An entry takes 12 bytes, after a two-byte count. A directory at 8 with 3 entries has its
        // next field at 8 + 2 + 36 = 46.
        const int64_t tableSize = int64_t{entries} * 12;
        const int64_t next = Env.StreamBase + Offset + 2 + tableSize;
        if (next >= size)
            break;
        uint32_t nextOffset = 0;
        if (!TIFFReadAt(Env, Offset + 2 + tableSize, &nextOffset, 4))
            break;
        int64_t following = TIFFSwap32(nextOffset, Env.LittleEndian);
        // A next offset that points at the directory itself, into the eight-byte header or past
        // the end closes the chain, but the current directory still counts as a page.
        if (following == Offset || Env.StreamBase + following < Env.StreamBase + 8 ||
            Env.StreamBase + following >= size)
            following = 0;
        ++chain.Count;
        Offset = following;
    }
    // Set even when the chain was cut short, so a damaged file is not walked again for each page.
    chain.Complete = true;
    return chain;
}

// Loads the entries of the directory at Offset, which holds some; false when its table cannot be in the stream.
bool LoadDirectory(int64_t Offset, TTIFFEnv& Env)
{
    uint16_t entries = 0;
    if (!TIFFReadAt(Env, Offset, &entries, 2))
        return false;
    entries = TIFFSwap16(entries, Env.LittleEndian);
    // A table that cannot be in the stream is not allocated.
    if (entries == 0 || BytesAt(Env, Offset + 2) < int64_t{entries} * 12)
        return false;
    Env.Tags.resize(entries);
    // The entries follow the two count bytes, where the read above left the stream. Each is read
    // straight into its struct, so TTIFFTAG must keep the 12-byte layout of the file.
    for (TTIFFTAG& t : Env.Tags)
        Env.Stream->Read(&t, 12);
    Env.TagsCount = entries;
    if (!Env.LittleEndian)
        for (TTIFFTAG& t : Env.Tags) {
            t.Tag = __builtin_bswap16(t.Tag);
            t.Type = __builtin_bswap16(t.Type);
            t.Count = __builtin_bswap32(t.Count);
            t.Value = __builtin_bswap32(t.Value);
        }
    return true;
}

} // namespace

bool TIFFReadIFD(int32_t Page, int64_t Offset, TTIFFEnv& Env, int32_t& Count)
{
    TIFFFreeTags(Env);
    Count = 0;
    // A load of many pages walks the chain once; every page after the first finds its directory in the walk kept.
    TTIFFChain* kept = qm::TPageWalkScope::KeptWalk<TTIFFChain>(Env.Stream, Env.StreamBase + Offset);
    TTIFFChain walked;
    if (kept == nullptr || !kept->Complete) {
        walked = WalkChain(Offset, Env);
        if (kept != nullptr)
            *kept = walked;
    }
    const TTIFFChain& chain = kept != nullptr ? *kept : walked;
    Count = chain.Count;
    // Page is checked against the directories found, not against Count, so a last directory whose
    // next field is cut off can still be loaded. Count stays set when the page is not found.
    if (Page < 0 || Page >= static_cast<int32_t>(chain.Directories.size()) ||
        !LoadDirectory(chain.Directories[static_cast<size_t>(Page)], Env)) {
        TIFFFreeTags(Env);
        return false;
    }
    return true;
}

bool TIFFLoadTags(TStream* Stream, int32_t& Count, int32_t Page, TTIFFEnv& Env)
{
    Env = TTIFFEnv{};
    Env.Stream = Stream;
    // The base is wherever the stream stands on entry, so the caller must place it at the header
    // first. Count is written only once the header has been accepted and TIFFReadIFD runs.
    Env.StreamBase = Stream->GetPosition();
    uint32_t first = 0;
    return TIFFReadHeader(Stream, Env.LittleEndian, first) && first != 0 && TIFFReadIFD(Page, first, Env, Count);
}

bool TIFFReadHeader(TStream* Stream, bool& LittleEndian, uint32_t& FirstIFD)
{
    std::array<uint8_t, 8> header{};
    if (Stream->Read(header.data(), 8) != 8)
        return false;
    if (header[0] == 'I' && header[1] == 'I')
        LittleEndian = true;
    else if (header[0] == 'M' && header[1] == 'M')
        LittleEndian = false;
    else
        return false;
    std::memcpy(&FirstIFD, header.data() + 4, 4);
    // The byte order must be known by now: in an "MM" file the bytes 00 00 00 08 load as
    // 0x08000000 and become 8 here.
    FirstIFD = TIFFSwap32(FirstIFD, LittleEndian);
    return true;
}
