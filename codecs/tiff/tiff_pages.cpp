// Page editing of TIFF files: the chain of pages is walked once (a chain that returns to a page, or a directory
// outside the file, refuses the edit), and each page kept is copied into a new file with its image data, its
// old-style JPEG interchange block, its data blocks and the Exif, GPS, Interoperability, Kodak and SubIFD
// directories it points at, every offset rewritten, its maker note's too; a page pointing at bytes no copy
// follows, or holding a maker note whose offsets cannot be told, refuses the edit. Nothing is taken from the
// source beyond what it holds.
#include "codecs/tiff/tiff_writer.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/tiff_tags.h"
#include "codecs/tiff/tiff_maker_note.h"
#include "codecs/tiff/tiff_tag_numbers.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Sub-directories pointing at sub-directories: deeper nesting is not followed.
constexpr int32_t kMaxSubDirectoryDepth = 4;
constexpr int64_t kCopyPiece = 65536;

bool IsSubDirectoryTag(uint16_t Tag)
{
    return TIFFIsFollowedSubDirectory(Tag) || TIFFIsDirectoryList(Tag);
}

// A whole source file, read at absolute positions with its byte order.
class TSource
{
public:
    explicit TSource(TStream* Stream) : FStream(Stream), FSize(Stream->GetSize()) {}

    TStream* Stream() const { return FStream; }
    int64_t Size() const { return FSize; }
    bool Little() const { return FLittle; }
    const std::array<uint8_t, 4>& Mark() const { return FMark; }
    const std::vector<uint32_t>& Pages() const { return FPages; }

    bool Holds(int64_t Offset, int64_t Count) const { return Offset >= 0 && Count >= 0 && Offset + Count <= FSize; }

    bool Read(int64_t Offset, void* Buffer, int64_t Count) const
    {
        if (!Holds(Offset, Count))
            return false;
        FStream->SetPosition(Offset);
        return FStream->Read(Buffer, static_cast<int32_t>(Count)) == Count;
    }

    uint32_t U16(const uint8_t* At) const
    {
        return FLittle ? static_cast<uint32_t>(At[0] | At[1] << 8) : static_cast<uint32_t>(At[0] << 8 | At[1]);
    }
    uint32_t U32(const uint8_t* At) const
    {
        return FLittle ? U16(At) | U16(At + 2) << 16 : U16(At) << 16 | U16(At + 2);
    }

    // The header's mark and the chain of pages; false for another mark, a cycle or a directory the file does
    // not hold.
    bool Walk()
    {
        std::array<uint8_t, 8> header{};
        if (!Read(0, header.data(), 8))
            return false;
        std::memcpy(FMark.data(), header.data(), 4);
        if (header[0] == 'I' && header[1] == 'I')
            FLittle = true;
        else if (header[0] == 'M' && header[1] == 'M')
            FLittle = false;
        else
            return false;
        std::set<uint32_t> seen;
        uint32_t next = U32(header.data() + 4);
        while (next != 0) {
            if (!seen.insert(next).second)
                return false;
            std::array<uint8_t, 2> count{};
            if (!Read(next, count.data(), 2))
                return false;
            const int64_t pointerField = int64_t{next} + 2 + 12 * int64_t{U16(count.data())};
            std::array<uint8_t, 4> pointer{};
            if (!Read(pointerField, pointer.data(), 4))
                return false;
            FPages.push_back(next);
            next = U32(pointer.data());
        }
        return true;
    }

private:
    TStream* FStream;
    int64_t FSize;
    bool FLittle = true;
    std::array<uint8_t, 4> FMark{};
    std::vector<uint32_t> FPages;
};

// One entry as read: its raw value field stays in the file's byte order.
struct TRawEntry
{
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::array<uint8_t, 4> Field{};
};

// An old-style JPEG page's interchange block: where it lay in the source, the bytes copied and where they went.
struct TInterchange
{
    uint32_t From = 0;
    uint32_t Copied = 0;
    uint32_t To = 0;

    // The copy's position of Count bytes at Offset of the source when they lie in the block.
    std::optional<uint32_t> Moved(uint32_t Offset, int64_t Count) const
    {
        if (Offset < From || int64_t{Offset} - From + Count > Copied)
            return std::nullopt;
        return To + (Offset - From);
    }
};

// The rebuilt file, in the source's byte order. What it copies out of its sources is charged against the
// budget their sizes allow: strips that overlap in a small source cannot make an unbounded copy.
class TRebuilt
{
public:
    TRebuilt(TStream* Out, bool Little, int64_t SourceBytes)
        : FOut(Out), FLittle(Little), FLeft(qm::CodecBlockBudget(SourceBytes, qm::kCopiedDataExpansion))
    {
    }

    int64_t Position() const { return FOut->GetPosition(); }
    void Align()
    {
        if (Position() % 2 != 0) {
            const uint8_t zero = 0;
            FOut->WriteBuffer(&zero, 1);
        }
    }
    void Write(const void* Data, int64_t Count) { FOut->WriteBuffer(Data, static_cast<int32_t>(Count)); }
    std::array<uint8_t, 4> Bytes32(uint32_t Value) const
    {
        std::array<uint8_t, 4> b{};
        for (int32_t i = 0; i < 4; ++i)
            b[static_cast<size_t>(i)] = static_cast<uint8_t>(Value >> (FLittle ? 8 * i : 24 - 8 * i));
        return b;
    }
    std::array<uint8_t, 2> Bytes16(uint32_t Value) const
    {
        return FLittle ? std::array<uint8_t, 2>{static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)}
                       : std::array<uint8_t, 2>{static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)};
    }
    void Put32(uint32_t Value)
    {
        const auto b = Bytes32(Value);
        Write(b.data(), 4);
    }
    void Patch32(int64_t At, uint32_t Value)
    {
        const int64_t back = Position();
        FOut->SetPosition(At);
        Put32(Value);
        FOut->SetPosition(back);
    }
    // Charges Bytes the rebuild copies out of a source; false, marking the rebuild as exceeded, once the budget
    // is spent.
    bool Take(int64_t Bytes)
    {
        if (FExceeded || Bytes > FLeft) {
            FExceeded = true;
            return false;
        }
        FLeft -= Bytes;
        return true;
    }
    // Copies what the source holds of Count bytes at Offset; returns the bytes copied (none once the budget
    // is spent).
    int64_t CopyFrom(const TSource& Source, int64_t Offset, int64_t Count)
    {
        if (Offset < 0 || Offset >= Source.Size() || Count <= 0 || FExceeded)
            return 0;
        const int64_t held = std::min(Count, Source.Size() - Offset);
        if (!Take(held))
            return 0;
        // One buffer serves every copy: a page of thousands of strips allocates it once.
        if (FBuffer.size() < static_cast<size_t>(std::min(held, kCopyPiece)))
            FBuffer.resize(static_cast<size_t>(std::min(held, kCopyPiece)));
        for (int64_t done = 0; done < held;) {
            const int64_t piece = std::min<int64_t>(held - done, kCopyPiece);
            if (!Source.Read(Offset + done, FBuffer.data(), piece))
                return done;
            Write(FBuffer.data(), piece);
            done += piece;
        }
        return held;
    }
    bool Little() const { return FLittle; }
    // The sub-directories copied so far, by their source, position and depth, and where their copies lie: one that
    // several pages point at (their one Exif directory) is copied and charged once. Drops counts the pointers back
    // along a path that were left out: a copy that left one out is not reused, as reached another way it would
    // keep that pointer.
    std::map<std::tuple<const TSource*, uint32_t, int32_t>, uint32_t> CopiedDirectories;
    // The values of more than 4 bytes copied so far, by their source, position and size, and where their copies lie.
    std::map<std::tuple<const TSource*, uint32_t, int64_t>, uint32_t> CopiedValues;
    int64_t Drops = 0;
    // True once the budget is spent, or when the file has grown past what its 32-bit offsets and the one
    // write that hands it over can hold.
    bool Exceeded() const { return FExceeded || Position() > std::numeric_limits<int32_t>::max(); }

private:
    TStream* FOut;
    bool FLittle;
    int64_t FLeft;
    bool FExceeded = false;
    std::vector<uint8_t> FBuffer;
};

class TPageCopier
{
public:
    TPageCopier(const TSource& Source, TRebuilt& Out, bool MarkAsPage) : FSource(Source), FOut(Out), FMark(MarkAsPage)
    {
    }

    // Copies the directory at Offset and what it points at; returns the new directory's position and the
    // position of its next-directory field; false when the directory cannot be read, or when it or a directory it
    // points at holds an entry pointing at bytes no copy follows (TIFFIsUnfollowedPointer), an interchange block
    // without its one offset and length, or a maker note whose offsets cannot be told.
    bool Copy(uint32_t Offset, int32_t Depth, uint32_t& NewOffset, int64_t& NextField)
    {
        std::vector<TRawEntry> entries;
        if (!ReadEntries(Offset, entries))
            return false;
        std::optional<TInterchange> interchange;
        if (HasEntry(entries, kJPEGInterchangeFormat) || HasEntry(entries, kJPEGInterchangeFormatLength)) {
            interchange = CopyInterchange(entries);
            if (!interchange) {
                FRefused = true;
                return false;
            }
        }
        std::vector<TRawEntry> kept;
        const std::vector<uint32_t> stripCounts = Values(entries, kStripByteCounts);
        const std::vector<uint32_t> tileCounts = Values(entries, kTileByteCounts);
        std::vector<uint32_t> copiedStrips, copiedTiles;
        bool stripsCopied = false, tilesCopied = false;
        std::vector<uint16_t> missingCounts;
        for (const TRawEntry& e : entries) {
            if (interchange && (e.Tag == kJPEGInterchangeFormat || e.Tag == kJPEGInterchangeFormatLength)) {
                kept.push_back(
                    LongArray(e.Tag, {e.Tag == kJPEGInterchangeFormat ? interchange->To : interchange->Copied}));
                continue;
            }
            if (IsSubDirectoryTag(e.Tag) && (e.Type == cvtLong || e.Type == kTIFFTypeIFD)) {
                // Dropped rather than left pointing at the old positions when it cannot be copied.
                if (Depth < kMaxSubDirectoryDepth) {
                    std::optional<TRawEntry> relocated = CopySubDirectories(e, Depth);
                    if (FRefused)
                        return false;
                    if (relocated)
                        kept.push_back(*relocated);
                }
                continue;
            }
            // Bytes no copy follows would be pointed at wrongly: the page is refused. A count of more offsets
            // than the file has bytes is damage, not a pointer, and is dropped below as an entry of no type.
            if (TIFFIsUnfollowedPointer(e.Tag, e.Type) && int64_t{e.Count} * 8 <= FSource.Size()) {
                FRefused = true;
                return false;
            }
            if (TIFFTagTypeSize(e.Type) == 0)
                continue; // an unknown type has no known size: dropped
            if (e.Tag == kStripOffsets || e.Tag == kTileOffsets) {
                const bool strips = e.Tag == kStripOffsets;
                const std::vector<uint32_t>& counts = strips ? stripCounts : tileCounts;
                const bool hasCounts = HasEntry(entries, strips ? kStripByteCounts : kTileByteCounts);
                std::vector<uint32_t>& copied = strips ? copiedStrips : copiedTiles;
                kept.push_back(CopyImageData(e, counts, hasCounts, interchange, copied));
                (strips ? stripsCopied : tilesCopied) = true;
                // A page without counts gets them: the copy states what it copied, so a later edit of it
                // copies the same bytes again rather than everything to the end of the file.
                if (!hasCounts)
                    missingCounts.push_back(strips ? kStripByteCounts : kTileByteCounts);
                continue;
            }
            if (e.Tag == kStripByteCounts || e.Tag == kTileByteCounts) {
                kept.push_back(e); // settled below, once the data are copied
                continue;
            }
            if (e.Tag == kNewSubfileType && FMark) {
                kept.push_back(Marked(e));
                continue;
            }
            const int64_t size = int64_t{e.Count} * TIFFTagTypeSize(e.Type);
            if (size <= 4) {
                kept.push_back(e);
                continue;
            }
            const uint32_t from = FSource.U32(e.Field.data());
            if (!FSource.Holds(from, size))
                continue; // a block the source does not hold is not made up
            // Values several entries name (the XMP packet every page names) are copied once; a maker note is
            // moved where its copy lies.
            const std::tuple<const TSource*, uint32_t, int64_t> key{&FSource, from, size};
            const auto copied = FOut.CopiedValues.find(key);
            uint32_t at = 0;
            if (e.Tag != kMakerNote && copied != FOut.CopiedValues.end()) {
                at = copied->second;
            } else {
                FOut.Align();
                at = static_cast<uint32_t>(FOut.Position());
                if (e.Tag != kMakerNote) {
                    FOut.CopyFrom(FSource, from, size);
                    FOut.CopiedValues.emplace(key, at);
                } else if (!CopyMakerNote(from, size, at)) {
                    FRefused = true;
                    return false;
                }
            }
            TRawEntry moved = e;
            moved.Field = FOut.Bytes32(at);
            kept.push_back(moved);
        }
        for (const uint16_t tag : missingCounts) {
            const auto after =
                std::find_if(kept.begin(), kept.end(), [tag](const TRawEntry& e) { return e.Tag > tag; });
            kept.insert(after, TRawEntry{tag, cvtLong, 0, {}});
        }
        for (TRawEntry& e : kept) {
            if (e.Tag == kStripByteCounts && stripsCopied)
                e = LongArray(e.Tag, copiedStrips);
            if (e.Tag == kTileByteCounts && tilesCopied)
                e = LongArray(e.Tag, copiedTiles);
        }
        FOut.Align();
        NewOffset = static_cast<uint32_t>(FOut.Position());
        const auto count = FOut.Bytes16(static_cast<uint32_t>(kept.size()));
        FOut.Write(count.data(), 2);
        for (const TRawEntry& e : kept) {
            const auto tag = FOut.Bytes16(e.Tag);
            const auto type = FOut.Bytes16(e.Type);
            FOut.Write(tag.data(), 2);
            FOut.Write(type.data(), 2);
            FOut.Put32(e.Count);
            FOut.Write(e.Field.data(), 4);
        }
        NextField = FOut.Position();
        FOut.Put32(0);
        return true;
    }

private:
    bool ReadEntries(uint32_t Offset, std::vector<TRawEntry>& Entries) const
    {
        std::array<uint8_t, 2> countBytes{};
        if (!FSource.Read(Offset, countBytes.data(), 2))
            return false;
        const uint32_t count = FSource.U16(countBytes.data());
        std::vector<uint8_t> raw(12 * size_t{count});
        if (!FSource.Read(int64_t{Offset} + 2, raw.data(), static_cast<int64_t>(raw.size())))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* at = raw.data() + 12 * size_t{i};
            TRawEntry e;
            e.Tag = static_cast<uint16_t>(FSource.U16(at));
            e.Type = static_cast<uint16_t>(FSource.U16(at + 2));
            e.Count = FSource.U32(at + 4);
            std::memcpy(e.Field.data(), at + 8, 4);
            Entries.push_back(e);
        }
        return true;
    }

    static bool HasEntry(const std::vector<TRawEntry>& Entries, uint16_t Tag)
    {
        return std::any_of(Entries.begin(), Entries.end(), [Tag](const TRawEntry& e) { return e.Tag == Tag; });
    }

    // The entry's SHORT or LONG values (inline or at their offset); empty when the source does not hold them.
    std::vector<uint32_t> Values(const std::vector<TRawEntry>& Entries, uint16_t Tag) const
    {
        const auto it =
            std::find_if(Entries.begin(), Entries.end(), [Tag](const TRawEntry& e) { return e.Tag == Tag; });
        if (it == Entries.end() || (it->Type != cvtShort && it->Type != cvtLong && it->Type != kTIFFTypeIFD))
            return {};
        const int64_t unit = it->Type == cvtShort ? 2 : 4;
        const int64_t size = int64_t{it->Count} * unit;
        std::vector<uint8_t> bytes(4);
        if (size <= 4) {
            std::memcpy(bytes.data(), it->Field.data(), 4);
        } else {
            if (!FSource.Holds(FSource.U32(it->Field.data()), size))
                return {};
            bytes.resize(static_cast<size_t>(size));
            if (!FSource.Read(FSource.U32(it->Field.data()), bytes.data(), size))
                return {};
        }
        std::vector<uint32_t> values(it->Count);
        for (uint32_t i = 0; i < it->Count; ++i)
            values[i] = unit == 2 ? FSource.U16(bytes.data() + 2 * i) : FSource.U32(bytes.data() + 4 * i);
        return values;
    }

    // The page's interchange block copied, when it names one block by one offset and one length; nothing
    // otherwise, as its bytes cannot be told.
    std::optional<TInterchange> CopyInterchange(const std::vector<TRawEntry>& Entries)
    {
        const std::vector<uint32_t> offset = Values(Entries, kJPEGInterchangeFormat);
        const std::vector<uint32_t> length = Values(Entries, kJPEGInterchangeFormatLength);
        if (offset.size() != 1 || length.size() != 1)
            return std::nullopt;
        FOut.Align();
        TInterchange block;
        block.From = offset[0];
        block.To = static_cast<uint32_t>(FOut.Position());
        block.Copied = static_cast<uint32_t>(FOut.CopyFrom(FSource, offset[0], length[0]));
        return block;
    }

    // The maker note at From written at the copy's position At, its offsets moved with it; false when they
    // cannot be told.
    bool CopyMakerNote(uint32_t From, int64_t Size, uint32_t At)
    {
        if (!FOut.Take(Size))
            return true; // the rebuild as a whole fails
        std::vector<uint8_t> note(static_cast<size_t>(Size));
        if (!FSource.Read(From, note.data(), Size) || !qm::tiff::MoveMakerNote(note, From, At, FSource.Little()))
            return false;
        FOut.Write(note.data(), Size);
        return true;
    }

    // Each strip or tile copied from its offset: the bytes its count gives, as far as the source holds them,
    // or, without counts, up to the next block's start (the end of the source for the last). A block that lies
    // in the page's interchange block points into its copy instead.
    TRawEntry CopyImageData(const TRawEntry& Offsets, const std::vector<uint32_t>& Counts, bool HasCounts,
                            const std::optional<TInterchange>& Interchange, std::vector<uint32_t>& Copied)
    {
        const std::vector<uint32_t> offsets = Values({Offsets}, Offsets.Tag);
        std::vector<uint32_t> starts = offsets;
        std::sort(starts.begin(), starts.end());
        const auto untilNext = [&](uint32_t Offset) {
            const auto next = std::upper_bound(starts.begin(), starts.end(), Offset);
            return (next == starts.end() ? FSource.Size() : int64_t{*next}) - int64_t{Offset};
        };
        std::vector<uint32_t> moved;
        for (size_t i = 0; i < offsets.size(); ++i) {
            const int64_t count = HasCounts ? (i < Counts.size() ? int64_t{Counts[i]} : 0) : untilNext(offsets[i]);
            const std::optional<uint32_t> inBlock = Interchange ? Interchange->Moved(offsets[i], count) : std::nullopt;
            if (inBlock) {
                moved.push_back(*inBlock);
                Copied.push_back(static_cast<uint32_t>(count));
                continue;
            }
            moved.push_back(static_cast<uint32_t>(FOut.Position()));
            Copied.push_back(static_cast<uint32_t>(FOut.CopyFrom(FSource, offsets[i], count)));
        }
        return LongArray(Offsets.Tag, moved);
    }

    // Values as a LONG entry: inline for one, else a block.
    TRawEntry LongArray(uint16_t Tag, const std::vector<uint32_t>& Values)
    {
        TRawEntry e{Tag, cvtLong, static_cast<uint32_t>(Values.size()), {}};
        if (Values.size() == 1) {
            e.Field = FOut.Bytes32(Values[0]);
            return e;
        }
        FOut.Align();
        e.Field = FOut.Bytes32(static_cast<uint32_t>(FOut.Position()));
        for (uint32_t v : Values)
            FOut.Put32(v);
        return e;
    }

    std::optional<TRawEntry> CopySubDirectories(const TRawEntry& Entry, int32_t Depth)
    {
        const std::vector<uint32_t> targets = Values({Entry}, Entry.Tag);
        std::vector<uint32_t> moved;
        for (uint32_t target : targets) {
            if (!FVisited.insert(target).second) {
                ++FOut.Drops;
                return std::nullopt; // a directory that points back at one being copied
            }
            const std::tuple<const TSource*, uint32_t, int32_t> key{&FSource, target, Depth + 1};
            if (const auto copied = FOut.CopiedDirectories.find(key); copied != FOut.CopiedDirectories.end()) {
                moved.push_back(copied->second);
                continue;
            }
            uint32_t at = 0;
            int64_t next = 0;
            TPageCopier inner(FSource, FOut, false);
            inner.FVisited = FVisited;
            const int64_t dropsBefore = FOut.Drops;
            if (!inner.Copy(target, Depth + 1, at, next)) {
                FRefused = inner.FRefused;
                return std::nullopt;
            }
            if (FOut.Drops == dropsBefore)
                FOut.CopiedDirectories.emplace(key, at);
            moved.push_back(at);
        }
        if (moved.empty())
            return std::nullopt;
        return LongArray(Entry.Tag, moved);
    }

    // NewSubfileType with the bit of a page of a multi-page file set.
    TRawEntry Marked(TRawEntry E) const
    {
        if (E.Type == cvtLong)
            E.Field = FOut.Bytes32(FSource.U32(E.Field.data()) | 2);
        else if (E.Type == cvtShort) {
            const auto b = FOut.Bytes16(FSource.U16(E.Field.data()) | 2);
            E.Field[0] = b[0];
            E.Field[1] = b[1];
        }
        return E;
    }

    const TSource& FSource;
    TRebuilt& FOut;
    bool FMark;
    std::set<uint32_t> FVisited;
    bool FRefused = false; // an entry points at bytes no copy follows
};

// A new file: the source's mark, then a first-directory field to be filled.
void StartFile(TRebuilt& Out, const TSource& Source)
{
    Out.Write(Source.Mark().data(), 4);
    Out.Put32(0);
}

// Copies Pages of Source one after another, linking each into the chain at Field; false when one cannot be read.
bool CopyPages(const TSource& Source, const std::vector<uint32_t>& Pages, TRebuilt& Out, int64_t& Field, bool Mark)
{
    for (uint32_t page : Pages) {
        TPageCopier copier(Source, Out, Mark);
        uint32_t at = 0;
        int64_t next = 0;
        if (!copier.Copy(page, 0, at, next) || Out.Exceeded())
            return false;
        Out.Patch32(Field, at);
        Field = next;
    }
    return true;
}

// Replaces the stream's bytes with the rebuilt ones.
void Replace(TStream* Stream, TMemoryStream& Rebuilt)
{
    Stream->SetSize(0);
    Stream->SetPosition(0);
    Stream->WriteBuffer(Rebuilt.GetMemory(), static_cast<int32_t>(Rebuilt.GetSize()));
}

} // namespace

int32_t _DeleteTIFFImStreamGroup(TStream* Stream, std::span<const int32_t> Indexes)
{
    TSource source(Stream);
    if (!source.Walk())
        return 0;
    const std::set<int32_t> deleted(Indexes.begin(), Indexes.end());
    std::vector<uint32_t> kept;
    for (size_t i = 0; i < source.Pages().size(); ++i)
        if (deleted.count(static_cast<int32_t>(i)) == 0)
            kept.push_back(source.Pages()[i]);
    TMemoryStream rebuilt;
    TRebuilt out(&rebuilt, source.Little(), source.Size());
    StartFile(out, source);
    int64_t field = 4;
    if (!CopyPages(source, kept, out, field, false))
        return 0;
    Replace(Stream, rebuilt);
    return static_cast<int32_t>(kept.size());
}

int32_t _DeleteTIFFImStream(TStream* Stream, int32_t Index)
{
    const std::array<int32_t, 1> one{Index};
    return _DeleteTIFFImStreamGroup(Stream, one);
}

bool _ExtractTIFFImStream(TStream* Source, int32_t Index, TStream* Destination)
{
    TSource source(Source);
    if (!source.Walk() || Index < 0 || static_cast<size_t>(Index) >= source.Pages().size())
        return false;
    TMemoryStream rebuilt;
    TRebuilt out(&rebuilt, source.Little(), source.Size());
    StartFile(out, source);
    int64_t field = 4;
    if (!CopyPages(source, {source.Pages()[static_cast<size_t>(Index)]}, out, field, false))
        return false;
    Destination->WriteBuffer(rebuilt.GetMemory(), static_cast<int32_t>(rebuilt.GetSize()));
    return true;
}

int32_t _InsertTIFFImStream(TStream* Source, TStream* Inserted, int32_t Index, TStream* Destination)
{
    TSource source(Source);
    TSource inserted(Inserted);
    // Offsets are written in the source's byte order, so pages of the other order cannot join it.
    if (!source.Walk() || !inserted.Walk() || source.Little() != inserted.Little())
        return 0;
    const size_t at = static_cast<size_t>(std::clamp<int64_t>(Index, 0, static_cast<int64_t>(source.Pages().size())));
    TMemoryStream rebuilt;
    TRebuilt out(&rebuilt, source.Little(), source.Size() + inserted.Size());
    StartFile(out, source);
    int64_t field = 4;
    const std::vector<uint32_t> before(source.Pages().begin(), source.Pages().begin() + static_cast<ptrdiff_t>(at));
    const std::vector<uint32_t> after(source.Pages().begin() + static_cast<ptrdiff_t>(at), source.Pages().end());
    if (!CopyPages(source, before, out, field, true) || !CopyPages(inserted, inserted.Pages(), out, field, true) ||
        !CopyPages(source, after, out, field, true))
        return 0;
    Destination->WriteBuffer(rebuilt.GetMemory(), static_cast<int32_t>(rebuilt.GetSize()));
    return static_cast<int32_t>(source.Pages().size() + inserted.Pages().size());
}
