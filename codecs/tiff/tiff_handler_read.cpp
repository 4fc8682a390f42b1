// The TIFF tag editor's reading: the header, the chain of directories loaded as pages with their values and
// image data, and the insertion of other files' pages.
#include "codecs/common/codec_guard.h"
#include "codecs/common/tiff_tags.h"
#include "codecs/tiff/tiff_handler.h"
#include "codecs/tiff/tiff_tag_numbers.h"
#include "core/base/component_hooks.h"
#include "platform/base/files.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr uint16_t kOldJPEGCompression = 6;

// Reads Count bytes at Position when they lie wholly in the stream.
bool ReadAt(TStream* Stream, int64_t Position, void* Buffer, int64_t Count)
{
    TTIFFEnv env;
    env.Stream = Stream;
    return TIFFReadAt(env, Position, Buffer, Count);
}

// Runs Read over the file, opened for reading while others may read it too; false for a missing file.
template <typename TRead>
bool ReadFromFile(const std::string& FileName, TRead&& Read)
{
    if (!FileExists(FileName))
        return false;
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return Read(&file);
}

} // namespace

// What one read may still copy out of its stream: every directory table, value and data block is charged
// against it before it is allocated, so a small file whose entries all name the same large region (or the same
// directory, over and over) cannot claim unbounded memory or work. It also holds the positions of the pages read
// so far, where a chain coming back ends, and of the directories on the way from the page being read to the one
// being read, where an entry pointing back would loop. A directory that several entries name (the Exif
// directory every page of a file points at) is loaded and charged once and held by all of them; one whose load
// dropped a pointer back along its path is not reused, as reached another way it would keep that pointer.
struct TCVTIFFHandler::TReadBudget
{
    int64_t StreamSize = 0;
    int64_t Left = 0;
    bool Spent = false;
    std::set<int64_t> Pages;
    std::vector<int64_t> Path;
    // The directories loaded so far, by position and depth (a directory at the deepest level is cut short).
    std::map<std::pair<int64_t, int32_t>, std::shared_ptr<const TPage>> Directories;
    // The values read so far, by position and length.
    std::map<std::pair<int64_t, int64_t>, qm::TCopyOnWrite<std::vector<uint8_t>>> Values;
    int64_t LoopsDropped = 0;

    bool Take(int64_t Bytes)
    {
        if (Bytes > Left) {
            Spent = true;
            return false;
        }
        Left -= Bytes;
        return true;
    }
};

bool TCVTIFFHandler::ReadFile(const std::string& FileName)
{
    const qm::TFileStamp before = qm::StampOfFile(FileName);
    const bool read = ReadFromFile(FileName, [&](TStream* Stream) { return ReadStream(Stream); });
    FReadFrom = FileName;
    // A file changed while it was read is no state of it a write may take for its own.
    FReadStamp = qm::StampOfFile(FileName) == before ? before : qm::TFileStamp{};
    return read;
}

bool TCVTIFFHandler::ReadStream(TStream* Stream)
{
    FReadFrom.clear();
    FreeData();
    return InsertFromHeader(Stream, 0);
}

bool TCVTIFFHandler::ReadHeader(TStream* Stream)
{
    bool little = true;
    uint32_t first = 0;
    if (!TIFFReadHeader(Stream, little, first))
        return false;
    FBigEndian = !little;
    Stream->Seek(first, soBeginning);
    return true;
}

bool TCVTIFFHandler::InsertFromHeader(TStream* Stream, int32_t PageIndex)
{
    if (!Stream || PageIndex < 0 || PageIndex > GetPagesCount())
        return false;
    bool little = true;
    uint32_t first = 0;
    if (!TIFFReadHeader(Stream, little, first) || first == 0)
        return false;
    const bool bigEndian = !little;
    // The values and image data of a page stay in their file's byte order; pages of both orders cannot be
    // written as one file.
    if (!FPages.empty() && bigEndian != FBigEndian)
        return false;
    FBigEndian = bigEndian;
    Stream->Seek(first, soBeginning);
    return ReadIFD(Stream, PageIndex);
}

bool TCVTIFFHandler::InsertTIFFStream(TStream* Stream, int32_t PageIndex)
{
    return InsertFromHeader(Stream, PageIndex);
}

bool TCVTIFFHandler::InsertTIFFFile(const std::string& FileName, int32_t PageIndex)
{
    return ReadFromFile(FileName, [&](TStream* Stream) { return InsertTIFFStream(Stream, PageIndex); });
}

bool TCVTIFFHandler::ReadIFD(TStream* Stream, int32_t PageIndex)
{
    if (!Stream || PageIndex < 0 || PageIndex > GetPagesCount())
        return false;
    TReadBudget budget;
    budget.StreamSize = Stream->GetSize();
    budget.Left = qm::CodecBlockBudget(budget.StreamSize, qm::kCopiedDataExpansion);
    std::vector<TPage> loaded;
    int64_t position = Stream->GetPosition();
    // A loop rather than a walk by recursion, so that a chain of any length costs no stack; a chain coming back
    // to a directory already loaded ends there.
    while (position > 0 && position < budget.StreamSize && budget.Pages.insert(position).second) {
        TPage page;
        int64_t next = 0;
        budget.Path = {position};
        if (!LoadPage(Stream, position, budget, page, next))
            return false;
        loaded.push_back(std::move(page));
        position = next;
    }
    if (loaded.empty())
        return false;
    FPages.insert(FPages.begin() + PageIndex, std::make_move_iterator(loaded.begin()),
                  std::make_move_iterator(loaded.end()));
    return true;
}

bool TCVTIFFHandler::LoadPage(TStream* Stream, int64_t Position, TReadBudget& Budget, TPage& P, int64_t& Next,
                              int32_t Depth) const
{
    uint16_t count = 0;
    if (!ReadAt(Stream, Position, &count, 2))
        return false;
    count = xword(count);
    // The table, its count and its next field, as the file holds them.
    if (!Budget.Take(6 + int64_t{count} * 12))
        return false;
    std::vector<uint8_t> table(size_t{count} * 12);
    if (!ReadAt(Stream, Position + 2, table.data(), static_cast<int64_t>(table.size())))
        return false;
    uint32_t next = 0;
    Next = ReadAt(Stream, Position + 2 + int64_t{count} * 12, &next, 4) ? xdword(next) : 0;
    P.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* raw = table.data() + size_t{i} * 12;
        TEntry e;
        std::memcpy(&e.Tag, raw, 2);
        std::memcpy(&e.Type, raw + 2, 2);
        std::memcpy(&e.Count, raw + 4, 4);
        std::memcpy(e.Field.data(), raw + 8, 4);
        e.Tag = xword(e.Tag);
        e.Type = xword(e.Type);
        e.Count = xdword(e.Count);
        bool keep = false;
        const bool directories = TIFFIsFollowedSubDirectory(e.Tag) || TIFFIsDirectoryList(e.Tag);
        const bool loaded = directories && !TIFFIsUnfollowedPointer(e.Tag, e.Type)
                                ? LoadSubDirectory(Stream, Budget, e, Depth, keep)
                                : LoadEntryValues(Stream, Budget, e, keep);
        if (!loaded)
            return false;
        // An entry pointing at bytes the editor does not follow is kept whatever its type, so that a write
        // refuses its page rather than drop it or leave it pointing at the wrong bytes; values the stream does
        // not hold are not kept with it. A count of more offsets than the stream has bytes is damage, not a
        // pointer, and goes with the other entries of no TIFF type.
        if (!keep && TIFFIsUnfollowedPointer(e.Tag, e.Type) && int64_t{e.Count} * 8 <= Budget.StreamSize) {
            if (e.ValueBytes() > 4)
                e.Count = 0;
            keep = true;
        }
        if (keep)
            P.push_back(std::move(e));
    }
    if (!LoadImageData(Stream, Budget, P, kStripOffsets, kStripByteCounts) ||
        !LoadImageData(Stream, Budget, P, kTileOffsets, kTileByteCounts) ||
        !LoadImageData(Stream, Budget, P, kJPEGInterchangeFormat, kJPEGInterchangeFormatLength))
        return false;
    // An old-style JPEG page keeps its whole picture in the interchange stream; its strips and tables only
    // repeat parts of it.
    const auto has = [&](uint16_t tag) {
        return std::any_of(P.begin(), P.end(), [&](const TEntry& e) { return e.Tag == tag; });
    };
    const auto compression = std::find_if(P.begin(), P.end(), [](const TEntry& e) { return e.Tag == kCompression; });
    if (compression != P.end() && IntegerAt(*compression, 0) == kOldJPEGCompression && has(kStripOffsets) &&
        has(kJPEGInterchangeFormat))
        std::erase_if(P, [](const TEntry& e) {
            return e.Tag == kStripOffsets || e.Tag == kJPEGQTables || e.Tag == kJPEGDCTables || e.Tag == kJPEGACTables;
        });
    std::stable_sort(P.begin(), P.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
    return true;
}

// Values of more than 4 bytes are copied into the entry's block. An entry of no TIFF type (its values have no
// size, whatever its count says) or whose values do not lie wholly in the stream is dropped (Keep false): no
// value of it could be trusted. False when the read's budget is spent.
bool TCVTIFFHandler::LoadEntryValues(TStream* Stream, TReadBudget& Budget, TEntry& E, bool& Keep) const
{
    const int64_t bytes = E.ValueBytes();
    Keep = TIFFTagTypeSize(E.Type) > 0;
    if (!Keep || bytes <= 4)
        return true;
    uint32_t offset = 0;
    std::memcpy(&offset, E.Field.data(), 4);
    offset = xdword(offset);
    Keep = bytes < Budget.StreamSize && int64_t{offset} + bytes <= Budget.StreamSize;
    if (!Keep)
        return true;
    E.ReadFrom = offset;
    // Entries naming the same bytes (a block every page names) hold them once, read and charged once.
    const std::pair<int64_t, int64_t> key{offset, bytes};
    if (const auto known = Budget.Values.find(key); known != Budget.Values.end()) {
        E.Values = known->second;
        return true;
    }
    if (!Budget.Take(bytes))
        return false;
    std::vector<uint8_t>& values = E.Values.Edit();
    values.resize(static_cast<size_t>(bytes));
    if (!ReadAt(Stream, offset, values.data(), bytes))
        return false;
    Budget.Values.emplace(key, E.Values);
    return true;
}

// The directories a followed pointer names (one, or one a value for a list of them), loaded into the entry. A
// pointer that is not of LONG or IFD values, or one of whose directories cannot be read, lies deeper than any
// file nests them, or is on the way to this entry (its own page or a directory that leads here, a loop), is
// dropped (Keep false) with its directories: there is nothing it could be made to point at that is not written
// already. A directory loaded already elsewhere in this read is shared. False when the read's budget is spent.
bool TCVTIFFHandler::LoadSubDirectory(TStream* Stream, TReadBudget& Budget, TEntry& E, int32_t Depth, bool& Keep) const
{
    constexpr int32_t kDeepest = 4;
    Keep = false;
    const bool list = TIFFIsDirectoryList(E.Tag);
    if ((E.Type != ttLong && E.Type != kTIFFTypeIFD) || E.Count == 0 || (E.Count != 1 && !list) || Depth >= kDeepest)
        return true;
    std::vector<uint32_t> offsets(1);
    std::memcpy(offsets.data(), E.Field.data(), 4);
    if (E.Count > 1) {
        const int64_t bytes = int64_t{E.Count} * 4;
        const int64_t at = xdword(offsets[0]);
        if (at + bytes > Budget.StreamSize)
            return true;
        if (!Budget.Take(bytes))
            return false;
        offsets.resize(E.Count);
        if (!ReadAt(Stream, at, offsets.data(), bytes))
            return true;
    }
    for (uint32_t offset : offsets) {
        offset = xdword(offset);
        const bool loop = std::find(Budget.Path.begin(), Budget.Path.end(), offset) != Budget.Path.end();
        if (loop) {
            ++Budget.LoopsDropped;
            E.SubDirectories.clear();
            return true;
        }
        const std::pair<int64_t, int32_t> key{offset, Depth + 1};
        if (const auto known = Budget.Directories.find(key); known != Budget.Directories.end()) {
            E.SubDirectories.push_back(known->second);
            continue;
        }
        auto directory = std::make_shared<TPage>();
        int64_t next = 0;
        const int64_t loopsBefore = Budget.LoopsDropped;
        Budget.Path.push_back(offset);
        const bool loaded = LoadPage(Stream, offset, Budget, *directory, next, Depth + 1);
        Budget.Path.pop_back();
        if (!loaded) {
            E.SubDirectories.clear();
            // A directory the stream does not hold is dropped; a spent budget ends the read.
            return !Budget.Spent;
        }
        if (Budget.LoopsDropped == loopsBefore)
            Budget.Directories.emplace(key, directory);
        E.SubDirectories.push_back(std::move(directory));
    }
    // Several positions are written as a block of LONGs, which the write fills.
    if (E.Count > 1) {
        E.Type = ttLong;
        E.Values.Edit().assign(size_t{E.Count} * 4, 0);
    }
    E.OwnsSubDirectory = true;
    Keep = true;
    return true;
}

// Gives the offsets entry the blocks its offsets and the sizes entry's sizes name, pairing them only as far as
// both lists go; both must be SHORT or LONG numbers. A block is cut where the stream ends, and the sizes entry
// then gives the bytes held (as LONGs), so that a write states what it writes. False when the blocks exceed what
// the read may copy.
bool TCVTIFFHandler::LoadImageData(TStream* Stream, TReadBudget& Budget, TPage& P, uint16_t OffsetsTag,
                                   uint16_t SizesTag) const
{
    const auto offsets = std::find_if(P.begin(), P.end(), [&](const TEntry& e) { return e.Tag == OffsetsTag; });
    if (offsets == P.end())
        return true;
    const auto sizes = std::find_if(P.begin(), P.end(), [&](const TEntry& e) { return e.Tag == SizesTag; });
    const auto integers = [](const TEntry& e) { return e.Type == ttShort || e.Type == ttLong; };
    const uint32_t pairs =
        sizes == P.end() || !integers(*offsets) || !integers(*sizes) ? 0 : std::min(offsets->Count, sizes->Count);
    TEntry& e = *offsets;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint32_t> starts;
    blocks.reserve(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        const int64_t start = IntegerAt(e, i);
        const int64_t held = std::clamp<int64_t>(Budget.StreamSize - start, 0, IntegerAt(*sizes, i));
        if (!Budget.Take(held))
            return false;
        std::vector<uint8_t> block(static_cast<size_t>(held));
        if (held > 0 && !ReadAt(Stream, start, block.data(), held))
            return false;
        blocks.push_back(std::move(block));
        starts.push_back(static_cast<uint32_t>(start));
    }
    // The offsets stay as the file gave them, as LONGs, until the write replaces them by the blocks' positions.
    e.Type = ttLong;
    e.Count = pairs;
    e.Field = {};
    e.Values.Edit().assign(pairs > 1 ? size_t{pairs} * 4 : 0, 0);
    for (uint32_t i = 0; i < pairs; ++i)
        PutLong(e.ValueData() + size_t{i} * 4, starts[i]);
    e.Blocks = std::move(blocks);
    e.OwnsImageData = true;
    bool cut = false;
    for (uint32_t i = 0; i < pairs; ++i)
        cut = cut || static_cast<int64_t>(e.Blocks[i].size()) != IntegerAt(*sizes, i);
    if (cut) {
        TEntry& held = *sizes;
        held.Type = ttLong;
        held.Count = pairs;
        held.Field = {};
        held.Values.Edit().assign(pairs > 1 ? size_t{pairs} * 4 : 0, 0);
        for (uint32_t i = 0; i < pairs; ++i)
            PutLong(held.ValueData() + size_t{i} * 4, static_cast<uint32_t>(e.Blocks[i].size()));
    }
    return true;
}

bool TCVTIFFHandler::InsertPicture(TStream* Source, TObject* Picture, int32_t PageIndex)
{
    const TCVPictureToTIFFFunc pictureToTIFF = qm::ComponentHooks().PictureToTIFF;
    if (!pictureToTIFF || PageIndex < 0 || PageIndex > GetPagesCount())
        return false;
    TMemoryStream tiff;
    if (!pictureToTIFF(Source, Picture, tiff))
        return false;
    tiff.SetPosition(0);
    return InsertTIFFStream(&tiff, PageIndex);
}

bool TCVTIFFHandler::InsertPageAsStream(TStream* Stream, int32_t PageIndex)
{
    return Stream && InsertPicture(Stream, nullptr, PageIndex);
}

bool TCVTIFFHandler::InsertPageAsFile(const std::string& FileName, int32_t PageIndex)
{
    return ReadFromFile(FileName, [&](TStream* Stream) { return InsertPageAsStream(Stream, PageIndex); });
}

bool TCVTIFFHandler::InsertPageAsImage(TObject* Obj, int32_t PageIndex)
{
    return Obj && InsertPicture(nullptr, Obj, PageIndex);
}
