// The uncompressed AVI writer.
#include "platform/devices/media/avi_raw_writer.h"

#include "platform/devices/media/avi_layout.h"
#include "platform/devices/media/media_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace qm::media {

namespace {

// The space before the movie list: the header list of one stream with a full colour table takes about 1.2 KB.
constexpr uint32_t kMovieListAt = 2048;
// The movie list's offset counts from its type code, 4 bytes after its size.
constexpr uint32_t kMovieDataAt = kMovieListAt + 12;
constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;
constexpr uint32_t AVIIF_NO_TIME = 0x100;
// RIFF sizes are 32-bit; the writer stops before a file outgrows them.
constexpr uint64_t kMaxFile = std::numeric_limits<uint32_t>::max() - (1u << 20);

// A growing block of little-endian fields. Each write sizes the block first and then fills the new bytes.
struct TBytes
{
    std::vector<uint8_t> Data;
    uint8_t* Grow(size_t Count)
    {
        const size_t at = Data.size();
        Data.resize(at + Count);
        return Data.data() + at;
    }
    void U32(uint32_t V)
    {
        uint8_t* to = Grow(4);
        for (int i = 0; i < 4; ++i)
            to[i] = static_cast<uint8_t>(V >> (8 * i));
    }
    void U16(uint16_t V)
    {
        uint8_t* to = Grow(2);
        to[0] = static_cast<uint8_t>(V);
        to[1] = static_cast<uint8_t>(V >> 8);
    }
    void Code(const char (&C)[5]) { U32(FourCC(C)); }
    void Append(std::span<const uint8_t> B)
    {
        if (!B.empty())
            std::memcpy(Grow(B.size()), B.data(), B.size());
    }
    // A chunk of the given code around the bytes Fill adds.
    template <typename F>
    void Chunk(const char (&C)[5], F Fill)
    {
        Code(C);
        const size_t at = Data.size();
        U32(0);
        Fill();
        const auto size = static_cast<uint32_t>(Data.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            Data[at + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        if (size & 1)
            Grow(1);
    }
};

std::vector<uint8_t> PaletteChange(const std::vector<uint32_t>& Table)
{
    // First entry 0, count 0 (all 256), no flags; then each entry as red, green, blue, flags.
    std::vector<uint8_t> change{0, 0, 0, 0};
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t entry = i < Table.size() ? Table[i] : 0;
        change.insert(change.end(), {static_cast<uint8_t>(entry >> 16), static_cast<uint8_t>(entry >> 8),
                                     static_cast<uint8_t>(entry), 0});
    }
    return change;
}

} // namespace

std::unique_ptr<TAviRawWriter> TAviRawWriter::Create(const std::string& FileName, const TAviStreamSetup& Setup)
{
    std::FILE* file = std::fopen(FileName.c_str(), "wb");
    if (file == nullptr)
        return nullptr;
    return std::unique_ptr<TAviRawWriter>(new TAviRawWriter(file, Setup));
}

TAviRawWriter::TAviRawWriter(std::FILE* File, const TAviStreamSetup& Setup) : FFile(File), FSetup(Setup)
{
    const std::vector<uint8_t> space(kMovieDataAt, 0);
    FFailed = !Wrote(std::fwrite(space.data(), 1, space.size(), FFile) == space.size());
    FEnd = kMovieDataAt;
}

TAviRawWriter::~TAviRawWriter()
{
    Close();
}

bool TAviRawWriter::WriteChunk(uint32_t Id, uint32_t Flags, std::span<const uint8_t> Payload)
{
    const uint64_t padded = Payload.size() + (Payload.size() & 1);
    if (FFailed || FEnd + 8 + padded + 16 * (FIndex.size() + 1) > kMaxFile)
        return false;
    TBytes head;
    head.U32(Id);
    head.U32(static_cast<uint32_t>(Payload.size()));
    const uint8_t pad = 0;
    if (!Wrote(std::fwrite(head.Data.data(), 1, 8, FFile) == 8 &&
               std::fwrite(Payload.data(), 1, Payload.size(), FFile) == Payload.size() &&
               ((Payload.size() & 1) == 0 || std::fwrite(&pad, 1, 1, FFile) == 1))) {
        FFailed = true;
        return false;
    }
    FIndex.push_back(
        {Id, Flags, static_cast<uint32_t>(FEnd - (kMovieListAt + 8)), static_cast<uint32_t>(Payload.size())});
    FEnd += 8 + padded;
    FLargestChunk = std::max(FLargestChunk, static_cast<uint32_t>(Payload.size()));
    return true;
}

bool TAviRawWriter::WriteFrame(const TAviFrameFormat& Format, std::span<const uint8_t> Rows)
{
    const std::optional<uint32_t> size = WritableFrameSize(Format, FFormat, Rows);
    if (FFile == nullptr || !size)
        return false;
    if (Format.BitCount == 8 && FFormat && Format.ColourTable != FTable &&
        !WriteChunk(FourCC("00pc"), AVIIF_NO_TIME, PaletteChange(Format.ColourTable)))
        return false;
    if (!WriteChunk(FourCC("00db"), AVIIF_KEYFRAME, Rows.first(*size)))
        return false;
    if (!FFormat)
        FFormat = Format;
    FTable = Format.ColourTable;
    ++FFrames;
    return true;
}

std::vector<uint8_t> TAviRawWriter::HeaderList() const
{
    const TAviFrameFormat format = FFormat.value_or(TAviFrameFormat{FSetup.Width, FSetup.Height, 24, {}});
    const uint32_t buffer = std::max(FSetup.SuggestedBufferSize, FLargestChunk);
    TBytes b;
    b.Chunk("LIST", [&] {
        b.Code("hdrl");
        b.Chunk("avih", [&] {
            b.U32(FSetup.Rate != 0 ? 1000000u / FSetup.Rate : 0); // microseconds a frame
            b.U32(0);                                             // bytes a second: not known
            b.U32(0);                                             // padding granularity
            b.U32(AVIF_HASINDEX);
            b.U32(FFrames);
            b.U32(0); // initial frames
            b.U32(1); // streams
            b.U32(buffer);
            b.U32(static_cast<uint32_t>(format.Width));
            b.U32(static_cast<uint32_t>(format.Height));
            for (int i = 0; i < 4; ++i)
                b.U32(0);
        });
        b.Chunk("LIST", [&] {
            b.Code("strl");
            b.Chunk("strh", [&] {
                b.Code("vids");
                b.Code("DIB ");
                b.U32(0); // flags
                b.U16(0); // priority
                b.U16(0); // language
                b.U32(0); // initial frames
                b.U32(1); // scale
                b.U32(FSetup.Rate);
                b.U32(0); // start
                b.U32(FFrames);
                b.U32(buffer);
                b.U32(0xFFFFFFFFu); // quality: the default
                b.U32(0);           // sample size: varies
                for (const int32_t v : {0, 0, FSetup.Width, FSetup.Height})
                    b.U16(static_cast<uint16_t>(v));
            });
            b.Chunk("strf", [&] {
                const size_t at = b.Data.size();
                b.Data.resize(at + kDibHeaderSize);
                const uint32_t colours = format.BitCount == 8 ? 256 : 0;
                WriteDibHeader(b.Data.data() + at, format.Width, format.Height, format.BitCount, colours);
                for (uint32_t i = 0; i < colours; ++i)
                    b.U32(i < format.ColourTable.size() ? format.ColourTable[i] : 0);
            });
        });
    });
    return b.Data;
}

bool TAviRawWriter::Close()
{
    if (FFile == nullptr)
        return false;
    bool ok = !FFailed;
    TBytes index;
    index.Chunk("idx1", [&] {
        for (const TIndexEntry& entry : FIndex) {
            index.U32(entry.Id);
            index.U32(entry.Flags);
            index.U32(entry.Offset);
            index.U32(entry.Size);
        }
    });
    TBytes head;
    head.Code("RIFF");
    head.U32(static_cast<uint32_t>(FEnd + index.Data.size() - 8));
    head.Code("AVI ");
    head.Append(HeaderList());
    // The rest of the kept space is a JUNK chunk, so the movie list stays where the frames were written.
    head.Code("JUNK");
    head.U32(static_cast<uint32_t>(kMovieListAt - head.Data.size() - 4));
    head.Data.resize(kMovieListAt, 0);
    head.Code("LIST");
    head.U32(static_cast<uint32_t>(FEnd - kMovieListAt - 8));
    head.Code("movi");
    ok = ok && Wrote(std::fwrite(index.Data.data(), 1, index.Data.size(), FFile) == index.Data.size());
    ok = ok && Wrote(std::fseek(FFile, 0, SEEK_SET) == 0 &&
                     std::fwrite(head.Data.data(), 1, head.Data.size(), FFile) == head.Data.size());
    ok = Wrote(std::fclose(FFile) == 0) && ok;
    FFile = nullptr;
    return ok;
}

bool TAviRawWriter::Wrote(bool Done)
{
    // The system's reason is read at once, before another call can change it.
    if (!Done)
        NoteFailure(std::strerror(errno != 0 ? errno : EIO));
    return Done;
}

} // namespace qm::media
