// Reading stored 8-bit (and smaller) frames and their palette changes.
#include "platform/devices/media/avi_stored_frames.h"

#include "platform/base/records.h"

#include <algorithm>
#include <cstring>

namespace qm::media {

namespace {

bool ReadAt(std::FILE* File, uint64_t At, void* To, size_t Count)
{
    return std::fseek(File, static_cast<long>(At), SEEK_SET) == 0 && std::fread(To, 1, Count, File) == Count;
}

// The two digits and two letters of a stream's chunk code.
uint32_t ChunkCode(int32_t Stream, const char* Kind)
{
    const char code[5] = {static_cast<char>('0' + Stream / 10 % 10), static_cast<char>('0' + Stream % 10), Kind[0],
                          Kind[1], 0};
    return FourCC(code);
}

// Applies a palette change to Table: first entry, count (0: 256), flags, then red, green, blue, flags per entry.
void ApplyPaletteChange(std::span<const uint8_t> Change, std::vector<uint32_t>& Table)
{
    RecordReader change(Change);
    const uint32_t first = change.ReadU8();
    const uint32_t stated = change.ReadU8();
    change.Skip(2);
    const uint32_t count =
        std::min<uint32_t>(stated == 0 ? 256 : stated, static_cast<uint32_t>(change.Remaining() / 4));
    for (uint32_t i = 0; i < count && first + i < Table.size(); ++i) {
        const uint32_t red = change.ReadU8();
        const uint32_t green = change.ReadU8();
        const uint32_t blue = change.ReadU8();
        change.Skip(1);
        Table[first + i] = blue | (green << 8) | (red << 16);
    }
}

} // namespace

std::optional<TAviStoredFrames> TAviStoredFrames::Index(const std::string& FileName, const TAviFileLayout& Layout)
{
    if (!Layout.VideoFormat || Layout.VideoStream < 0 || Layout.VideoStream > 99)
        return std::nullopt;
    TAviStoredFrames frames;
    frames.FFile.reset(std::fopen(FileName.c_str(), "rb"));
    if (!frames.FFile)
        return std::nullopt;
    frames.FFormat = *Layout.VideoFormat;
    const uint32_t rows = ChunkCode(Layout.VideoStream, "db");
    const uint32_t compressedRows = ChunkCode(Layout.VideoStream, "dc");
    const uint32_t palette = ChunkCode(Layout.VideoStream, "pc");
    // A flat walk: a record list's header is stepped into rather than over, so its chunks come next.
    const uint64_t end = Layout.MovieAt + Layout.MovieSize;
    uint64_t at = Layout.MovieAt;
    uint8_t head[8];
    while (at + 8 <= end && ReadAt(frames.FFile.get(), at, head, 8)) {
        RecordReader fields(head, sizeof head);
        const uint32_t id = fields.ReadU32();
        const uint32_t size = fields.ReadU32();
        if (id == FourCC("LIST")) {
            at += 12;
            continue;
        }
        if (size > end - at - 8)
            break; // the chunk runs past the list: the file was cut there
        if (id == rows || id == compressedRows)
            frames.FFrames.push_back({at + 8, size});
        else if (id == palette)
            frames.FChanges.push_back({static_cast<uint32_t>(frames.FFrames.size()), {at + 8, size}});
        at += 8 + static_cast<uint64_t>(size) + (size & 1);
    }
    return frames;
}

const std::vector<uint32_t>* TAviStoredFrames::TableFor(uint32_t Index)
{
    if (!FTable || Index < FTable->Frame) {
        // The stream format's table, then the changes.
        FTable = TTableState{}; // not emplace(): clang 14 rules the nested state not default-constructible
        FTable->Table.assign(size_t{1} << FFormat.biBitCount, 0);
        std::copy_n(FFormat.ColourTable.begin(), std::min(FFormat.ColourTable.size(), FTable->Table.size()),
                    FTable->Table.begin());
    }
    FTable->Frame = Index;
    for (; FTable->Applied < FChanges.size() && FChanges[FTable->Applied].BeforeFrame <= Index; ++FTable->Applied) {
        const TChunkPlace& place = FChanges[FTable->Applied].Place;
        if (place.Size < 4 || place.Size > 4 + 4 * 256)
            continue;
        uint8_t bytes[4 + 4 * 256];
        if (!ReadAt(FFile.get(), place.At, bytes, place.Size)) {
            FTable.reset();
            return nullptr;
        }
        ApplyPaletteChange(std::span<const uint8_t>(bytes, place.Size), FTable->Table);
    }
    return &FTable->Table;
}

std::optional<TMediaFrame> TAviStoredFrames::Frame(uint32_t Index)
{
    if (Index >= FFrames.size())
        return std::nullopt;
    return IsMotionJpeg(FFormat) ? JpegFrame(FFrames[Index]) : DibFrame(Index);
}

std::optional<TMediaFrame> TAviStoredFrames::JpegFrame(const TChunkPlace& Place)
{
    TMediaFrame frame;
    frame.Kind = TMediaFrame::Jpeg;
    frame.Width = FFormat.biWidth;
    frame.Height = FFormat.biHeight;
    frame.Bytes.resize(Place.Size);
    if (!ReadAt(FFile.get(), Place.At, frame.Bytes.data(), Place.Size))
        return std::nullopt;
    return frame;
}

std::optional<TMediaFrame> TAviStoredFrames::DibFrame(uint32_t Index)
{
    const TAviVideoFormat& f = FFormat;
    const uint16_t bits = f.biBitCount;
    if (!IsUncompressed(f) || f.biHeight == 0 || f.biHeight == INT32_MIN ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return std::nullopt;
    // Rows too large for any chunk are refused before anything is read or allocated for them.
    const std::optional<uint32_t> size = DibImageSize(f.biWidth, f.biHeight, bits);
    if (!size || FFrames[Index].Size < *size)
        return std::nullopt;
    // What lies between the header and the rows: the colour table in force for the frame, or the masks.
    std::vector<uint32_t> between;
    if (bits <= 8) {
        const std::vector<uint32_t>* table = TableFor(Index);
        if (table == nullptr)
            return std::nullopt;
        between = *table;
    } else if (f.Masks) {
        between.assign(f.Masks->begin(), f.Masks->end());
    }
    TMediaFrame frame;
    frame.Width = f.biWidth;
    frame.Height = f.biHeight < 0 ? -f.biHeight : f.biHeight;
    const size_t betweenBytes = 4 * between.size();
    frame.Bytes.resize(kDibHeaderSize + betweenBytes + *size);
    // The stored row order (a negative height: top row first) stays as the header says it.
    WriteDibHeader(frame.Bytes.data(), f.biWidth, f.biHeight, bits,
                   bits <= 8 ? static_cast<uint32_t>(between.size()) : 0);
    if (f.Masks)
        frame.Bytes[16] = static_cast<uint8_t>(f.biCompression); // bit fields, the masks after the header
    if (betweenBytes != 0)
        std::memcpy(frame.Bytes.data() + kDibHeaderSize, between.data(), betweenBytes);
    if (!ReadAt(FFile.get(), FFrames[Index].At, frame.Bytes.data() + kDibHeaderSize + betweenBytes, *size))
        return std::nullopt;
    return frame;
}

} // namespace qm::media
