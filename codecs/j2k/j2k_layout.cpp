// The JPEG 2000 reader's look at a file before OpenJPEG: the JP2 boxes down to the code stream, the channel
// definitions, and the tile count of the code stream's size segment.
#include "codecs/j2k/j2k_layout_internal.h"

#include "platform/base/streams.h"

#include <array>

namespace qm::j2k {

namespace {

uint64_t BigEndian(const uint8_t* Bytes, int32_t Count)
{
    uint64_t value = 0;
    for (int32_t i = 0; i < Count; ++i)
        value = value << 8 | Bytes[i];
    return value;
}

constexpr uint32_t BoxType(const char (&Name)[5])
{
    return uint32_t{static_cast<uint8_t>(Name[0])} << 24 | uint32_t{static_cast<uint8_t>(Name[1])} << 16 |
           uint32_t{static_cast<uint8_t>(Name[2])} << 8 | static_cast<uint8_t>(Name[3]);
}

struct TBox
{
    uint32_t Type = 0;
    int64_t DataStart = 0;
    int64_t End = 0;
};

// The box at Position, which may reach to Limit; a box longer than that is cut there. Empty when no box header
// fits or its length is shorter than its header.
std::optional<TBox> ReadBox(TStream& Stream, int64_t Position, int64_t Limit)
{
    if (Limit - Position < 8)
        return std::nullopt;
    std::array<uint8_t, 16> head{};
    Stream.Seek(Position, soBeginning);
    if (Stream.Read(head.data(), 8) != 8)
        return std::nullopt;
    uint64_t length = BigEndian(head.data(), 4);
    int64_t headerBytes = 8;
    if (length == 1) { // the length follows in 64 bits
        if (Limit - Position < 16 || Stream.Read(head.data() + 8, 8) != 8)
            return std::nullopt;
        length = BigEndian(head.data() + 8, 8);
        headerBytes = 16;
    } else if (length == 0) { // the last box, to the end
        length = static_cast<uint64_t>(Limit - Position);
    }
    if (length < static_cast<uint64_t>(headerBytes))
        return std::nullopt;
    const int64_t room = Limit - Position;
    const int64_t end = length > static_cast<uint64_t>(room) ? Limit : Position + static_cast<int64_t>(length);
    return TBox{static_cast<uint32_t>(BigEndian(head.data() + 4, 4)), Position + headerBytes, end};
}

bool HoldsBox(TStream& Stream, const TBox& Super, uint32_t Type)
{
    std::optional<TBox> box = ReadBox(Stream, Super.DataStart, Super.End);
    while (box && box->Type != Type)
        box = ReadBox(Stream, box->End, Super.End);
    return box.has_value();
}

// The tiles the size segment at the code stream's start declares: across times down, each the span from the
// tiles' origin to the picture's far edge divided by the tile size, rounded up. 0 for a segment that cannot be
// read or whose sizes contradict each other (OpenJPEG refuses those itself).
uint64_t DeclaredTiles(TStream& Stream, int64_t Start)
{
    // SOC, SIZ, Lsiz, Rsiz, then Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz of 32 bits each.
    std::array<uint8_t, 40> siz{};
    Stream.Seek(Start, soBeginning);
    if (Stream.Read(siz.data(), static_cast<int32_t>(siz.size())) != static_cast<int32_t>(siz.size()) ||
        BigEndian(siz.data(), 4) != 0xFF4FFF51)
        return 0;
    const auto field = [&](int32_t I) { return BigEndian(siz.data() + 8 + 4 * I, 4); };
    const uint64_t width = field(0), height = field(1);
    const uint64_t tileWidth = field(4), tileHeight = field(5), tileX = field(6), tileY = field(7);
    if (tileWidth == 0 || tileHeight == 0 || tileX >= width || tileY >= height)
        return 0;
    return ((width - tileX + tileWidth - 1) / tileWidth) * ((height - tileY + tileHeight - 1) / tileHeight);
}

std::optional<TLayout> Measure(TStream& Stream, int64_t Start, bool CodeStream)
{
    const int64_t size = Stream.GetSize();
    TLayout layout;
    int64_t codeStream = Start;
    int64_t codeStreamEnd = size;
    if (!CodeStream) {
        std::optional<TBox> box = ReadBox(Stream, Start, size);
        while (box && box->Type != BoxType("jp2c")) {
            if (box->Type == BoxType("jp2h"))
                layout.ChannelDefinitions = layout.ChannelDefinitions || HoldsBox(Stream, *box, BoxType("cdef"));
            box = ReadBox(Stream, box->End, size);
        }
        if (!box)
            return std::nullopt;
        codeStream = box->DataStart;
        codeStreamEnd = box->End;
    }
    layout.CodeStreamBytes = codeStreamEnd - codeStream;
    layout.Tiles = DeclaredTiles(Stream, codeStream);
    return layout;
}

} // namespace

std::optional<TLayout> ReadLayout(TStream* Stream, bool CodeStream)
{
    try {
        const int64_t start = Stream->GetPosition();
        const std::optional<TLayout> layout = Measure(*Stream, start, CodeStream);
        Stream->Seek(start, soBeginning);
        return layout;
    } catch (...) {
        return std::nullopt; // a stream that cannot be read here cannot be decoded either
    }
}

} // namespace qm::j2k
