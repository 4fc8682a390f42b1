// Reading stored 8-bit (and smaller) frames and their palette changes.
#include "platform/devices/media/avi_stored_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qm::media {

namespace {

struct TFileCloser
{
    void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

bool ReadAt(std::FILE* File, uint64_t At, void* To, size_t Count)
{
    return std::fseek(File, static_cast<long>(At), SEEK_SET) == 0 && std::fread(To, 1, Count, File) == Count;
}

uint32_t Le32(const uint8_t* B)
{
    return static_cast<uint32_t>(B[0]) | (static_cast<uint32_t>(B[1]) << 8) | (static_cast<uint32_t>(B[2]) << 16) |
           (static_cast<uint32_t>(B[3]) << 24);
}

// The two digits and two letters of a stream's chunk code, as stored.
uint32_t ChunkCode(int32_t Stream, const char* Kind)
{
    const char code[5] = {static_cast<char>('0' + Stream / 10 % 10), static_cast<char>('0' + Stream % 10), Kind[0],
                          Kind[1], 0};
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24);
}

} // namespace

std::optional<TAviStoredFrames> TAviStoredFrames::Index(const std::string& FileName, const TAviFileLayout& Layout)
{
    if (!Layout.VideoFormat || Layout.VideoStream < 0 || Layout.VideoStream > 99)
        return std::nullopt;
    TFile file(std::fopen(FileName.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    TAviStoredFrames frames;
    frames.FFileName = FileName;
    frames.FFormat = *Layout.VideoFormat;
    const uint32_t rows = ChunkCode(Layout.VideoStream, "db");
    const uint32_t compressedRows = ChunkCode(Layout.VideoStream, "dc");
    const uint32_t palette = ChunkCode(Layout.VideoStream, "pc");
    // A flat walk: a record list's header is stepped into rather than over, so its chunks come next.
    const uint64_t end = Layout.MovieAt + Layout.MovieSize;
    uint64_t at = Layout.MovieAt;
    uint8_t head[12];
    while (at + 8 <= end && ReadAt(file.get(), at, head, 8)) {
        const uint32_t id = Le32(head);
        const uint32_t size = Le32(head + 4);
        if (id == Le32(reinterpret_cast<const uint8_t*>("LIST"))) {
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

std::optional<TMediaFrame> TAviStoredFrames::Frame(uint32_t Index) const
{
    const TAviVideoFormat& f = FFormat;
    if (Index >= FFrames.size() || f.biWidth <= 0 || f.biHeight == 0 || f.biHeight == INT32_MIN ||
        (f.biBitCount != 1 && f.biBitCount != 4 && f.biBitCount != 8))
        return std::nullopt;
    const uint64_t rowLength = DibRowLength(static_cast<uint32_t>(f.biWidth), f.biBitCount);
    const uint64_t size = rowLength * static_cast<uint64_t>(std::abs(f.biHeight));
    if (FFrames[Index].Size < size)
        return std::nullopt;
    TFile file(std::fopen(FFileName.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    // The stream format's table, then each change before the frame: first entry, count (0: 256), flags, then
    // red, green, blue, flags per entry.
    const uint32_t entries = 1u << f.biBitCount;
    std::vector<uint32_t> table(entries, 0);
    std::copy_n(f.ColourTable.begin(), std::min<size_t>(f.ColourTable.size(), entries), table.begin());
    for (const TPaletteChange& change : FChanges) {
        if (change.BeforeFrame > Index || change.Place.Size < 4 || change.Place.Size > 4 + 4 * 256)
            continue;
        uint8_t bytes[4 + 4 * 256];
        if (!ReadAt(file.get(), change.Place.At, bytes, change.Place.Size))
            return std::nullopt;
        const uint32_t first = bytes[0];
        const uint32_t count = std::min<uint32_t>(bytes[1] == 0 ? 256 : bytes[1], (change.Place.Size - 4) / 4);
        for (uint32_t i = 0; i < count && first + i < entries; ++i) {
            const uint8_t* e = bytes + 4 + 4 * i;
            table[first + i] =
                static_cast<uint32_t>(e[2]) | (static_cast<uint32_t>(e[1]) << 8) | (static_cast<uint32_t>(e[0]) << 16);
        }
    }
    TMediaFrame frame;
    frame.Width = f.biWidth;
    frame.Height = std::abs(f.biHeight);
    const size_t tableBytes = 4 * static_cast<size_t>(entries);
    frame.Bytes.resize(kDibHeaderSize + tableBytes + static_cast<size_t>(size));
    // The stored row order (a negative height: top row first) stays as the header says it.
    WriteDibHeader(frame.Bytes.data(), f.biWidth, f.biHeight, f.biBitCount, entries);
    std::memcpy(frame.Bytes.data() + kDibHeaderSize, table.data(), tableBytes);
    if (!ReadAt(file.get(), FFrames[Index].At, frame.Bytes.data() + kDibHeaderSize + tableBytes,
                static_cast<size_t>(size)))
        return std::nullopt;
    return frame;
}

} // namespace qm::media
