// Reading an AVI file's header list.
#include "platform/devices/media/avi_layout.h"

#include "platform/base/records.h"
#include "platform/devices/media/media_file.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace qm::media {

namespace {

// The header list is small; one larger than this is damaged or not meant for us.
constexpr uint32_t kMaxHeaderList = 16u << 20;

// The compression code of rows whose pixels the masks after the header describe.
constexpr uint32_t kBitFields = 3;

// The 32-bit field at At; 0 when the bytes end before it.
uint32_t U32At(std::span<const uint8_t> Bytes, size_t At)
{
    RecordReader field(Bytes);
    field.Seek(At);
    return field.ReadU32();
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
    RecordReader head(Block.subspan(At, 8));
    TChunk chunk;
    chunk.Id = head.ReadU32();
    const uint64_t size = head.ReadU32();
    if (size > Block.size() - At - 8)
        return std::nullopt;
    chunk.Payload = Block.subspan(At + 8, static_cast<size_t>(size));
    chunk.Next = At + 8 + static_cast<size_t>(size + (size & 1));
    return chunk;
}

TAviStreamInfo ParseStreamHeader(std::span<const uint8_t> P)
{
    RecordReader r(P);
    TAviStreamInfo info;
    info.fccType = r.ReadU32();
    info.fccHandler = r.ReadU32();
    info.dwFlags = r.ReadU32();
    r.Skip(8); // priority, language, initial frames
    info.dwScale = r.ReadU32();
    info.dwRate = r.ReadU32();
    info.dwStart = r.ReadU32();
    info.dwLength = r.ReadU32();
    info.dwSuggestedBufferSize = r.ReadU32();
    info.dwQuality = r.ReadI32();
    info.dwSampleSize = r.ReadU32();
    if (P.size() >= 56)
        for (int16_t& side : info.rcFrame)
            side = r.ReadI16();
    return info;
}

std::optional<TAviVideoFormat> ParseVideoFormat(std::span<const uint8_t> P)
{
    if (P.size() < 40)
        return std::nullopt;
    RecordReader r(P);
    const uint32_t headerSize = r.ReadU32();
    if (headerSize < 40 || headerSize > P.size())
        return std::nullopt;
    TAviVideoFormat format;
    format.biWidth = r.ReadI32();
    format.biHeight = r.ReadI32();
    r.Skip(2); // planes
    format.biBitCount = r.ReadU16();
    format.biCompression = r.ReadU32();
    format.biSizeImage = r.ReadU32();
    r.Skip(8); // pixels a metre, across and down
    format.biClrUsed = r.ReadU32();
    uint32_t entries = format.biClrUsed;
    if (entries == 0 && format.biBitCount <= 8)
        entries = 1u << format.biBitCount;
    // As many entries as the chunk holds: a table cut short keeps the entries it has.
    const size_t fit = (P.size() - headerSize) / 4;
    entries = static_cast<uint32_t>(std::min<size_t>({entries, fit, 256}));
    r.Seek(headerSize);
    for (uint32_t i = 0; i < entries; ++i)
        format.ColourTable.push_back(r.ReadU32());
    if (format.biCompression == kBitFields && P.size() >= 40 + 12) {
        r.Seek(40);
        format.Masks = std::array<uint32_t, 3>{r.ReadU32(), r.ReadU32(), r.ReadU32()};
    }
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
            Layout.TotalFrames = U32At(chunk->Payload, 16);
        else if (chunk->Id == FourCC("LIST") && chunk->Payload.size() >= 4 &&
                 U32At(chunk->Payload, 0) == FourCC("strl"))
            ParseStreamList(chunk->Payload.subspan(4), Layout);
    }
}

bool ReadExactly(std::FILE* File, void* To, size_t Count)
{
    return std::fread(To, 1, Count, File) == Count;
}

} // namespace

bool IsMotionJpeg(const TAviVideoFormat& Format)
{
    const uint32_t code = Format.biCompression;
    return code == FourCC("MJPG") || code == FourCC("mjpg") || code == FourCC("JPEG") || code == FourCC("jpeg");
}

bool IsUncompressed(const TAviVideoFormat& Format)
{
    return Format.biCompression == 0 || (Format.biCompression == kBitFields && Format.Masks.has_value());
}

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
        const uint32_t size = U32At(chunk, 4);
        // 64-bit: the padded size of a chunk of 0xFFFFFFFF bytes wraps to 0 in 32 bits, which would read the
        // chunk's bytes as the next chunks.
        uint64_t skip = uint64_t{size} + (size & 1);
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
