// The TIFF tag editor's writing: every page as a directory followed by its values and image data, and one
// entry's data saved to a file of its own.
#include "codecs/common/tiff_tags.h"
#include "codecs/tiff/tiff_handler.h"
#include "codecs/tiff/tiff_maker_note.h"
#include "codecs/tiff/tiff_tag_numbers.h"
#include "core/base/streams.h"
#include "platform/base/replacing_file.h"
#include "platform/base/streams.h"
#include "platform/base/temp_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

namespace {

constexpr int64_t kLargestOffset = std::numeric_limits<uint32_t>::max();

// Where the first start-of-scan marker lies in an interchange stream; 0 when it has none.
size_t StartOfScan(const std::vector<uint8_t>& Stream)
{
    for (size_t i = 0; i + 1 < Stream.size(); ++i)
        if (Stream[i] == 0xFF && Stream[i + 1] == 0xDA)
            return i;
    return 0;
}

} // namespace

// Writes whole buffers and remembers the first short write.
class TCVTIFFHandler::TWriteCursor
{
public:
    explicit TWriteCursor(TStream* Stream) : FStream(Stream) {}

    bool Write(const void* Buffer, int64_t Count)
    {
        if (FFailed)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(Buffer);
        while (Count > 0 && !FFailed) {
            const auto piece = static_cast<int32_t>(std::min<int64_t>(Count, int64_t{1} << 30));
            FFailed = FStream->Write(bytes, piece) != piece;
            bytes += piece;
            Count -= piece;
        }
        return !FFailed;
    }
    // A zero byte when the position is odd: directories and value blocks start on a word boundary.
    void Align()
    {
        if (Position() % 2 != 0)
            Write("", 1);
    }
    int64_t Position() { return FStream->GetPosition(); }
    void SeekTo(int64_t Position) { FStream->Seek(Position, soBeginning); }
    // Every offset a TIFF file holds is 32 bits wide.
    bool Failed() { return FFailed || Position() > kLargestOffset; }

    // The sub-directories written so far and where: one that several entries hold is written once. The same for
    // values that several entries hold (and the write does not change).
    std::map<const TPage*, int64_t> SubDirectories;
    std::map<const void*, int64_t> Values;

private:
    TStream* FStream;
    bool FFailed = false;
};

// A maker note read from a file may move only where its offsets can be moved with it; one given through the
// editor is written as it was given.
bool TCVTIFFHandler::Movable(const TPage& P) const
{
    const auto noteMovable = [this](const TEntry& e) {
        if (e.Tag != kMakerNote || e.ReadFrom < 0 || e.ValueBytes() <= 4)
            return true;
        std::vector<uint8_t> note = e.Values.Get();
        return qm::tiff::MoveMakerNote(note, e.ReadFrom, e.ReadFrom, !FBigEndian);
    };
    return std::all_of(P.begin(), P.end(), [&](const TEntry& e) {
        return !TIFFIsUnfollowedPointer(e.Tag, e.Type) && noteMovable(e) &&
               std::all_of(e.SubDirectories.begin(), e.SubDirectories.end(),
                           [this](const auto& sub) { return Movable(*sub); });
    });
}

bool TCVTIFFHandler::WriteStream(TStream* Stream)
{
    // A file without a directory is no TIFF file, and a page pointing at bytes the editor does not follow would
    // point at the wrong ones: nothing is written.
    if (!Stream || FPages.empty() ||
        !std::all_of(FPages.begin(), FPages.end(), [this](const TPage& p) { return Movable(p); }))
        return false;
    TWriteCursor out(Stream);
    const int64_t start = out.Position();
    const std::array<uint8_t, 2> order =
        FBigEndian ? std::array<uint8_t, 2>{'M', 'M'} : std::array<uint8_t, 2>{'I', 'I'};
    const uint16_t magic = xword(42);
    std::array<uint8_t, 4> first{};
    PutLong(first.data(), static_cast<uint32_t>(start + 8));
    out.Write(order.data(), 2);
    out.Write(&magic, 2);
    out.Write(first.data(), 4);
    for (size_t pageIndex = 0; pageIndex < FPages.size(); ++pageIndex) {
        SortTags(static_cast<int32_t>(pageIndex));
        int64_t directory = 0;
        if (!WriteDirectory(out, FPages[pageIndex], pageIndex + 1 == FPages.size(), directory))
            return false;
    }
    return !out.Failed();
}

// Writes the page's directory at the cursor (which must be at a word boundary), its values and data after it,
// and leaves the cursor past them; the next-directory field points just past them unless Last. Sub-directories
// are written among the values, their own next field 0.
bool TCVTIFFHandler::WriteDirectory(TWriteCursor& Out, const TPage& P, bool Last, int64_t& Position) const
{
    const auto has = [&](uint16_t tag) {
        return std::any_of(P.begin(), P.end(), [&](const TEntry& e) { return e.Tag == tag; });
    };
    // An old-style JPEG page read here lost its strip offsets; it gets one pointing into its interchange
    // stream, at the scan that readers of such pages start decoding from.
    const bool addStrip = has(kJPEGInterchangeFormat) && !has(kStripOffsets);
    const size_t count = P.size() + (addStrip ? 1 : 0);
    if (count > std::numeric_limits<uint16_t>::max())
        return false;
    const int64_t directory = Out.Position();
    Position = directory;
    Out.SeekTo(directory + 2 + int64_t(count) * 12 + 4);
    std::vector<std::array<uint8_t, 12>> entries;
    int64_t scanAt = -1;
    for (const TEntry& e : P) {
        std::array<uint8_t, 4> field = e.Field;
        // The values are copied where the write changes them: the positions of the data and directories the entry
        // owns, a maker note's own offsets.
        const bool changed = e.OwnsImageData || e.OwnsSubDirectory || (e.Tag == kMakerNote && e.ReadFrom >= 0);
        std::vector<uint8_t> values;
        if (changed)
            values = e.Values.Get();
        if (e.OwnsImageData) {
            uint8_t* offsets = e.Blocks.size() > 1 ? values.data() : field.data();
            for (size_t i = 0; i < e.Blocks.size(); ++i) {
                const int64_t at = Out.Position();
                PutLong(offsets + i * 4, static_cast<uint32_t>(at));
                if (e.Tag == kJPEGInterchangeFormat && i == 0)
                    scanAt = at + static_cast<int64_t>(StartOfScan(e.Blocks[0]));
                Out.Write(e.Blocks[i].data(), static_cast<int64_t>(e.Blocks[i].size()));
            }
        }
        if (e.OwnsSubDirectory) {
            uint8_t* positions = e.SubDirectories.size() > 1 ? values.data() : field.data();
            for (size_t i = 0; i < e.SubDirectories.size(); ++i) {
                const TPage* sub = e.SubDirectories[i].get();
                auto written = Out.SubDirectories.find(sub);
                if (written == Out.SubDirectories.end()) {
                    Out.Align();
                    int64_t at = 0;
                    if (!WriteDirectory(Out, *sub, true, at))
                        return false;
                    written = Out.SubDirectories.emplace(sub, at).first;
                }
                PutLong(positions + i * 4, static_cast<uint32_t>(written->second));
            }
        }
        if (e.ValueBytes() > 4) {
            const void* shared = changed ? nullptr : e.Values.Identity();
            auto written = shared != nullptr ? Out.Values.find(shared) : Out.Values.end();
            if (written == Out.Values.end()) {
                Out.Align();
                const int64_t at = Out.Position();
                if (e.Tag == kMakerNote && e.ReadFrom >= 0 &&
                    !qm::tiff::MoveMakerNote(values, e.ReadFrom, at, !FBigEndian))
                    return false;
                const std::vector<uint8_t>& bytes = changed ? values : e.Values.Get();
                Out.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
                written = shared != nullptr ? Out.Values.emplace(shared, at).first : Out.Values.end();
                PutLong(field.data(), static_cast<uint32_t>(at));
            } else {
                PutLong(field.data(), static_cast<uint32_t>(written->second));
            }
        }
        std::array<uint8_t, 12>& raw = entries.emplace_back();
        const uint16_t tag = xword(e.Tag);
        const uint16_t type = xword(e.Type);
        const uint32_t valueCount = xdword(e.Count);
        std::memcpy(raw.data(), &tag, 2);
        std::memcpy(raw.data() + 2, &type, 2);
        std::memcpy(raw.data() + 4, &valueCount, 4);
        std::memcpy(raw.data() + 8, field.data(), 4);
    }
    if (addStrip) {
        // Put in its place by tag number, so the directory stays in ascending order.
        std::array<uint8_t, 12> raw{};
        const uint16_t tag = xword(kStripOffsets);
        const uint16_t type = xword(ttLong);
        const uint32_t one = xdword(1);
        std::memcpy(raw.data(), &tag, 2);
        std::memcpy(raw.data() + 2, &type, 2);
        std::memcpy(raw.data() + 4, &one, 4);
        PutLong(raw.data() + 8, static_cast<uint32_t>(std::max<int64_t>(scanAt, 0)));
        const auto before = std::find_if(P.begin(), P.end(), [](const TEntry& e) { return e.Tag > kStripOffsets; });
        entries.insert(entries.begin() + (before - P.begin()), raw);
    }
    if (!Last)
        Out.Align();
    const int64_t end = Out.Position();
    if (Out.Failed())
        return false;
    std::array<uint8_t, 4> next{};
    PutLong(next.data(), Last ? 0 : static_cast<uint32_t>(end));
    const uint16_t stored = xword(static_cast<uint16_t>(count));
    Out.SeekTo(directory);
    Out.Write(&stored, 2);
    for (const auto& raw : entries)
        Out.Write(raw.data(), 12);
    Out.Write(next.data(), 4);
    Out.SeekTo(end);
    return !Out.Failed();
}

bool TCVTIFFHandler::WriteFile(const std::string& FileName)
{
    if (FReadFrom.empty() || !qm::NameTheSameFile(FReadFrom, FileName)) {
        qm::TReplacingFileStream file(FileName);
        return file.Complete(WriteStream(&file));
    }
    const qm::TFileEdit held(FileName);
    if (held.Stamp() != FReadStamp)
        return false;
    qm::TReplacingFileStream file(FileName);
    if (!file.Complete(WriteStream(&file)))
        return false;
    FReadStamp = qm::StampOfFile(FileName);
    return true;
}

bool TCVTIFFHandler::SaveTagToFile(int32_t PageIndex, int32_t TagIndex, const std::string& FileName) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    if (!e)
        return false;
    return qm::WriteFileReplacing(FileName, [e](TStream* file) {
        TWriteCursor out(file);
        if (e->OwnsImageData)
            for (const auto& block : e->Blocks)
                out.Write(block.data(), static_cast<int64_t>(block.size()));
        else
            out.Write(e->ValueData(), e->ValueBytes());
        return !out.Failed();
    });
}
