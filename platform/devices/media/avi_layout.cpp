// Reading an AVI file's header list.
#include "platform/devices/media/avi_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

namespace qm::media {

namespace {

// The header list is small; one larger than this is damaged or not meant for us.
constexpr uint32_t kMaxHeaderList = 16u << 20;

struct TFileCloser
{
    void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

uint32_t Le32(std::span<const uint8_t> Bytes, size_t At)
{
    return static_cast<uint32_t>(Bytes[At]) | (static_cast<uint32_t>(Bytes[At + 1]) << 8) |
           (static_cast<uint32_t>(Bytes[At + 2]) << 16) | (static_cast<uint32_t>(Bytes[At + 3]) << 24);
}

uint16_t Le16(std::span<const uint8_t> Bytes, size_t At)
{
    return static_cast<uint16_t>(Bytes[At] | (Bytes[At + 1] << 8));
}

// A chunk inside a block: its code, its payload (cut to the block when the stored size runs past it) and where
// the next one starts (sizes are padded to even).
struct TChunk
{
    uint32_t Id = 0;
    std::span<const uint8_t> Payload;
    size_t Next = 0;
};

std::optional<TChunk> ChunkAt(std::span<const uint8_t> Block, size_t At)
{
    if (At + 8 > Block.size())
        return std::nullopt;
    TChunk chunk;
    chunk.Id = Le32(Block, At);
    const uint64_t size = Le32(Block, At + 4);
    if (size > Block.size() - At - 8)
        return std::nullopt;
    chunk.Payload = Block.subspan(At + 8, static_cast<size_t>(size));
    chunk.Next = At + 8 + static_cast<size_t>(size + (size & 1));
    return chunk;
}

TAviStreamInfo ParseStreamHeader(std::span<const uint8_t> P)
{
    TAviStreamInfo info;
    info.fccType = Le32(P, 0);
    info.fccHandler = Le32(P, 4);
    info.dwFlags = Le32(P, 8);
    info.dwScale = Le32(P, 20);
    info.dwRate = Le32(P, 24);
    info.dwStart = Le32(P, 28);
    info.dwLength = Le32(P, 32);
    info.dwSuggestedBufferSize = Le32(P, 36);
    info.dwQuality = static_cast<int32_t>(Le32(P, 40));
    info.dwSampleSize = Le32(P, 44);
    if (P.size() >= 56)
        for (int i = 0; i < 4; ++i)
            info.rcFrame[i] = static_cast<int16_t>(Le16(P, 48 + 2 * static_cast<size_t>(i)));
    return info;
}

std::optional<TAviVideoFormat> ParseVideoFormat(std::span<const uint8_t> P)
{
    if (P.size() < 40)
        return std::nullopt;
    const uint32_t headerSize = Le32(P, 0);
    if (headerSize < 40 || headerSize > P.size())
        return std::nullopt;
    TAviVideoFormat format;
    format.biWidth = static_cast<int32_t>(Le32(P, 4));
    format.biHeight = static_cast<int32_t>(Le32(P, 8));
    format.biBitCount = Le16(P, 14);
    format.biCompression = Le32(P, 16);
    format.biSizeImage = Le32(P, 20);
    format.biClrUsed = Le32(P, 32);
    uint32_t entries = format.biClrUsed;
    if (entries == 0 && format.biBitCount <= 8)
        entries = 1u << format.biBitCount;
    // As many entries as the chunk holds: a table cut short keeps the entries it has.
    const size_t fit = (P.size() - headerSize) / 4;
    entries = static_cast<uint32_t>(std::min<size_t>({entries, fit, 256}));
    for (uint32_t i = 0; i < entries; ++i)
        format.ColourTable.push_back(Le32(P, headerSize + 4 * static_cast<size_t>(i)));
    return format;
}

void ParseStreamList(std::span<const uint8_t> List, TAviFileLayout& Layout)
{
    std::optional<TAviStreamInfo> header;
    std::span<const uint8_t> format;
    size_t at = 0;
    while (const std::optional<TChunk> chunk = ChunkAt(List, at)) {
        at = chunk->Next;
        if (chunk->Id == FourCC("strh") && chunk->Payload.size() >= 48 && !header)
            header = ParseStreamHeader(chunk->Payload);
        else if (chunk->Id == FourCC("strf") && format.empty())
            format = chunk->Payload;
    }
    const int32_t number = Layout.Streams++;
    if (!header || header->fccType != FourCC("vids") || Layout.Video)
        return;
    Layout.Video = header;
    Layout.VideoStream = number;
    Layout.VideoFormat = ParseVideoFormat(format);
}

void ParseHeaderList(std::span<const uint8_t> List, TAviFileLayout& Layout)
{
    size_t at = 0;
    while (const std::optional<TChunk> chunk = ChunkAt(List, at)) {
        at = chunk->Next;
        if (chunk->Id == FourCC("avih") && chunk->Payload.size() >= 40)
            Layout.TotalFrames = Le32(chunk->Payload, 16);
        else if (chunk->Id == FourCC("LIST") && chunk->Payload.size() >= 4 && Le32(chunk->Payload, 0) == FourCC("strl"))
            ParseStreamList(chunk->Payload.subspan(4), Layout);
    }
}

bool ReadExactly(std::FILE* File, void* To, size_t Count)
{
    return std::fread(To, 1, Count, File) == Count;
}

} // namespace

std::string FourCCText(uint32_t Code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((Code >> (8 * i)) & 0xFF);
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

std::optional<TAviFileLayout> ReadAviLayout(const std::string& FileName)
{
    TFile file(std::fopen(FileName.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    uint8_t head[12];
    if (!ReadExactly(file.get(), head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "AVI ", 4) != 0)
        return std::nullopt;
    // The top-level chunks: the header list, then the movie list.
    std::optional<TAviFileLayout> layout;
    for (;;) {
        uint8_t chunk[12];
        if (!ReadExactly(file.get(), chunk, 8))
            return layout;
        const uint32_t size = Le32(chunk, 4);
        uint32_t skip = size + (size & 1);
        if (std::memcmp(chunk, "LIST", 4) == 0 && size >= 4) {
            if (!ReadExactly(file.get(), chunk + 8, 4))
                return layout;
            skip -= 4;
            if (std::memcmp(chunk + 8, "hdrl", 4) == 0 && !layout) {
                if (size > kMaxHeaderList)
                    return std::nullopt;
                std::vector<uint8_t> list(size - 4);
                if (!ReadExactly(file.get(), list.data(), list.size()))
                    return std::nullopt;
                layout.emplace();
                ParseHeaderList(list, *layout);
                skip = size & 1;
            } else if (std::memcmp(chunk + 8, "movi", 4) == 0) {
                if (!layout)
                    return std::nullopt;
                const long at = std::ftell(file.get());
                if (at < 0 || std::fseek(file.get(), 0, SEEK_END) != 0)
                    return layout;
                const long end = std::ftell(file.get());
                layout->MovieAt = static_cast<uint64_t>(at);
                // A cut file keeps the frames it still holds.
                layout->MovieSize = std::min<uint64_t>(size - 4, end > at ? static_cast<uint64_t>(end - at) : 0);
                return layout;
            }
        }
        if (std::fseek(file.get(), static_cast<long>(skip), SEEK_CUR) != 0)
            return layout;
    }
}

} // namespace qm::media
