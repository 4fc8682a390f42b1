// JPEG marker walking without decoding: IPTC and EXIF injection, the quality estimate and the stream length.
#include "codecs/jpeg/jpeg_markers.h"

#include "codecs/common/codec_io.h"
#include "codecs/exif/exif_buffer.h"
#include "codecs/jpeg/jpeg_format.h"
#include "codecs/params/io_params.h"
#include "core/metadata/iptc.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qm::jpeg_markers {
namespace {

using namespace qm::jpeg;

constexpr int32_t kBufferSize = 8192;
constexpr int32_t kMaxQualities = 15;

// Natural (row-major) index of each zigzag position, from the diagonals of the 8 x 8 block.
constexpr std::array<uint8_t, 64> MakeZigzag()
{
    std::array<uint8_t, 64> order{};
    int k = 0;
    for (int s = 0; s < 15; ++s)
        for (int i = 0; i <= s; ++i) {
            const int row = (s % 2 == 0) ? s - i : i;
            const int col = s - row;
            if (row < 8 && col < 8)
                order[static_cast<size_t>(k++)] = static_cast<uint8_t>(row * 8 + col);
        }
    return order;
}

constexpr std::array<uint16_t, 64> ToZigzag(const std::array<uint16_t, 64>& natural)
{
    constexpr std::array<uint8_t, 64> zigzag = MakeZigzag();
    std::array<uint16_t, 64> out{};
    for (size_t k = 0; k < 64; ++k)
        out[k] = natural[zigzag[k]];
    return out;
}

constexpr std::array<uint16_t, 64> kLuminanceNatural = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55, //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62, //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92, //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr std::array<uint16_t, 64> kChrominanceNatural = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Reads a stream through a buffer, with a look-ahead of a few bytes across buffer boundaries. Positions are
// counted from where the reader started.
class TJpegByteReader
{
public:
    explicit TJpegByteReader(TStream* Stream) : FStream(Stream), FBuffer(new uint8_t[kBufferSize]) {}

    bool Get(uint8_t& Byte)
    {
        if (!Ensure(1))
            return false;
        Byte = FBuffer[FPos++];
        return true;
    }
    // The byte Ahead places after the next one (0: the next byte), or -1 at the end of the data.
    int32_t Peek(int32_t Ahead)
    {
        if (!Ensure(Ahead + 1))
            return -1;
        return FBuffer[FPos + Ahead];
    }
    // Reads up to Count bytes into Out; returns how many there were.
    int64_t Take(std::vector<uint8_t>& Out, int64_t Count)
    {
        Out.clear();
        while (static_cast<int64_t>(Out.size()) < Count && Ensure(1)) {
            const int64_t n = std::min<int64_t>(Count - static_cast<int64_t>(Out.size()), FFill - FPos);
            Out.insert(Out.end(), FBuffer.get() + FPos, FBuffer.get() + FPos + n);
            FPos += static_cast<int32_t>(n);
        }
        return static_cast<int64_t>(Out.size());
    }
    // Moves over up to Count bytes; false when the data ended first.
    bool Skip(int64_t Count)
    {
        while (Count > 0 && Ensure(1)) {
            const int64_t n = std::min<int64_t>(Count, FFill - FPos);
            FPos += static_cast<int32_t>(n);
            Count -= n;
        }
        return Count == 0;
    }
    // The bytes up to the next 0xFF (or the buffer's end), handed to Sink; false at the end of the data.
    template <typename TSink>
    bool CopyPlainRun(TSink&& Sink)
    {
        if (!Ensure(1))
            return false;
        const uint8_t* start = FBuffer.get() + FPos;
        const void* ff = std::memchr(start, 0xFF, static_cast<size_t>(FFill - FPos));
        const int32_t n = ff ? static_cast<int32_t>(static_cast<const uint8_t*>(ff) - start) : FFill - FPos;
        Sink(start, n);
        FPos += n;
        return true;
    }
    int64_t Position() const { return FConsumed + FPos; }

private:
    // True when Count bytes are buffered from FPos on, refilling (and keeping the unread ones) as needed.
    bool Ensure(int32_t Count)
    {
        if (FFill - FPos >= Count)
            return true;
        if (FEnded || Count > kBufferSize)
            return false;
        const int32_t kept = FFill - FPos;
        std::memmove(FBuffer.get(), FBuffer.get() + FPos, static_cast<size_t>(kept));
        FConsumed += FPos;
        FPos = 0;
        FFill = kept;
        while (FFill < Count) {
            const int32_t got = FStream->Read(FBuffer.get() + FFill, kBufferSize - FFill);
            if (got <= 0) {
                FEnded = true;
                break;
            }
            FFill += got;
        }
        return FFill >= Count;
    }

    TStream* FStream;
    std::unique_ptr<uint8_t[]> FBuffer;
    int32_t FPos = 0;
    int32_t FFill = 0;
    int64_t FConsumed = 0;
    bool FEnded = false;
};

// Collects output in a buffer and writes it through the short-write rule.
class TJpegByteWriter
{
public:
    TJpegByteWriter(TStream* Stream, TProgressRec& Progress) : FWriter(Stream, Progress) {}
    TJpegByteWriter(const TJpegByteWriter&) = delete;
    TJpegByteWriter& operator=(const TJpegByteWriter&) = delete;
    ~TJpegByteWriter() { Flush(); }

    void Put(const uint8_t* Data, int64_t Count)
    {
        // An empty segment has no data at all, and its pointer may be null.
        if (Count <= 0)
            return;
        if (Count >= kBufferSize) {
            Flush();
            FWriter.Write(Data, Count);
            return;
        }
        if (FFill + Count > kBufferSize)
            Flush();
        std::memcpy(FBuffer.data() + FFill, Data, static_cast<size_t>(Count));
        FFill += static_cast<int32_t>(Count);
    }
    void Put(uint8_t Byte) { Put(&Byte, 1); }
    void PutMarker(uint8_t Marker) { Put(0xFF), Put(Marker); }
    // A marker segment: its code, the big-endian length (the payload's plus 2) and the payload.
    void PutSegment(uint8_t Marker, const std::vector<uint8_t>& Payload)
    {
        const size_t length = Payload.size() + 2;
        PutMarker(Marker);
        Put(static_cast<uint8_t>(length >> 8));
        Put(static_cast<uint8_t>(length & 0xFF));
        Put(Payload.data(), static_cast<int64_t>(Payload.size()));
    }
    bool Flush()
    {
        if (FFill > 0)
            FWriter.Write(FBuffer.data(), FFill);
        FFill = 0;
        return !FWriter.Failed();
    }

private:
    qm::TCodecWriter FWriter;
    std::array<uint8_t, kBufferSize> FBuffer{};
    int32_t FFill = 0;
};

// What the copy does with one marker segment it has read.
enum class TSegmentAction : uint8_t
{
    Copy,              // copied
    CopyThenPlace,     // copied, the new block follows
    CopyThenPlaceLast, // copied, the new block follows unless another segment of the run comes next
    DropAndPlace,      // left out, the new block takes its place
};

using TSegmentRule = TSegmentAction (*)(uint8_t Marker, const std::vector<uint8_t>& Payload);

TSegmentAction IptcRule(uint8_t Marker, const std::vector<uint8_t>&)
{
    if (Marker >= kAPP0 && Marker <= kAPP12)
        return TSegmentAction::CopyThenPlaceLast;
    return Marker == kAPP13 ? TSegmentAction::DropAndPlace : TSegmentAction::Copy;
}

TSegmentAction ExifRule(uint8_t Marker, const std::vector<uint8_t>& Payload)
{
    if (Marker == kAPP0)
        return TSegmentAction::CopyThenPlace;
    if (Marker != kAPP1)
        return TSegmentAction::Copy;
    // Only the payload's first four bytes decide: "Exif", whatever follows.
    const bool exif = Payload.size() >= 4 && std::memcmp(Payload.data(), "Exif", 4) == 0;
    return exif ? TSegmentAction::DropAndPlace : TSegmentAction::CopyThenPlace;
}

// Progress after a marker: the share of the input passed, in whole percent, sent when it changes.
class TCopyProgress
{
public:
    TCopyProgress(TProgressRec& Progress, int64_t Total) : FProgress(Progress), FTotal(Total) {}
    void Report(int64_t Position)
    {
        if (!FProgress.OnProgress || FTotal <= 0)
            return;
        const int32_t percent = static_cast<int32_t>(std::clamp<int64_t>(Position, 0, FTotal) * 100 / FTotal);
        if (percent != FLast) {
            FLast = percent;
            FProgress.OnProgress(FProgress.Sender, percent);
        }
    }

private:
    TProgressRec& FProgress;
    int64_t FTotal;
    int32_t FLast = -1;
};

// The marker-by-marker copy both injections share: Block (a whole segment, or nothing when empty) goes in
// where Rule says, once.
class TMarkerCopier
{
public:
    TMarkerCopier(TStream* In, TStream* Out, TProgressRec& Progress, TSegmentRule Rule, uint8_t BlockMarker,
                  const std::vector<uint8_t>& Block)
        : FProgress(Progress, qm::StreamBytesLeft(In)), FIn(In), FOut(Out, Progress), FRule(Rule),
          FBlockMarker(BlockMarker), FBlock(Block)
    {
    }

    // True when the block was placed, no malformed marker was met and every byte was written.
    bool Run()
    {
        TStep step = TStep::Go;
        while (step == TStep::Go) {
            if (FIn.Peek(0) != 0xFF) {
                if (!FIn.CopyPlainRun([this](const uint8_t* Data, int32_t Count) { FOut.Put(Data, Count); }))
                    break;
                continue;
            }
            step = MarkerAfterFF();
            FProgress.Report(FIn.Position());
        }
        const bool written = FOut.Flush();
        return FPlaced && step != TStep::Malformed && written;
    }

private:
    enum class TStep : uint8_t
    {
        Go,
        End,
        Malformed
    };

    // Handles the marker whose 0xFF is next in the input.
    TStep MarkerAfterFF()
    {
        uint8_t ff = 0;
        FIn.Get(ff);
        const int32_t code = FIn.Peek(0);
        if (code < 0 || code == 0xFF) {
            // The data's last byte, or a fill byte before a marker: kept, and the next 0xFF starts the marker.
            FOut.Put(ff);
            return code < 0 ? TStep::End : TStep::Go;
        }
        uint8_t marker = 0;
        FIn.Get(marker);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= kSOI)) {
            FOut.PutMarker(marker);
            return TStep::Go;
        }
        if (marker <= 0xBF)
            return TStep::Malformed; // reserved codes do not occur in a JPEG stream
        if (marker == kEOI) {
            FOut.PutMarker(marker);
            CopyRest();
            return TStep::End;
        }
        return Segment(marker);
    }

    // A marker segment: its length, its payload, and what the rule does with it.
    TStep Segment(uint8_t Marker)
    {
        const int32_t hi = FIn.Peek(0);
        const int32_t lo = FIn.Peek(1);
        if (hi < 0 || lo < 0) {
            FOut.PutMarker(Marker);
            CopyRest();
            return TStep::End;
        }
        const int32_t length = (hi << 8) | lo;
        if (length < 2)
            return TStep::Malformed;
        FIn.Skip(2);
        FIn.Take(FPayload, length - 2);
        const TSegmentAction action = FRule(Marker, FPayload);
        if (action != TSegmentAction::DropAndPlace) {
            FOut.PutMarker(Marker);
            FOut.Put(static_cast<uint8_t>(hi));
            FOut.Put(static_cast<uint8_t>(lo));
            FOut.Put(FPayload.data(), static_cast<int64_t>(FPayload.size()));
        }
        if ((action == TSegmentAction::CopyThenPlaceLast && !AppSegmentFollows()) ||
            action == TSegmentAction::CopyThenPlace || action == TSegmentAction::DropAndPlace)
            Place();
        // The data may end inside the segment.
        return static_cast<int64_t>(FPayload.size()) < length - 2 ? TStep::End : TStep::Go;
    }

    // True when the next marker (after any fill bytes) is one of APP0 to APP13.
    bool AppSegmentFollows()
    {
        int32_t ahead = 0;
        while (FIn.Peek(ahead) == 0xFF)
            ++ahead;
        const int32_t next = ahead > 0 ? FIn.Peek(ahead) : -1;
        return next >= kAPP0 && next <= kAPP13;
    }

    void Place()
    {
        if (FPlaced)
            return;
        FPlaced = true;
        if (!FBlock.empty())
            FOut.PutSegment(FBlockMarker, FBlock);
    }

    void CopyRest()
    {
        while (FIn.Take(FPayload, kBufferSize) > 0)
            FOut.Put(FPayload.data(), static_cast<int64_t>(FPayload.size()));
    }

    TCopyProgress FProgress;
    TJpegByteReader FIn;
    TJpegByteWriter FOut;
    TSegmentRule FRule;
    uint8_t FBlockMarker;
    const std::vector<uint8_t>& FBlock;
    std::vector<uint8_t> FPayload;
    bool FPlaced = false;
};

bool CopyWithBlock(TStream* InStream, TStream* OutStream, TProgressRec& Progress, TSegmentRule Rule,
                   uint8_t BlockMarker, const std::vector<uint8_t>& Block)
{
    if (InStream == nullptr || OutStream == nullptr || static_cast<int64_t>(Block.size()) > kMaxSegmentPayload)
        return false;
    return TMarkerCopier(InStream, OutStream, Progress, Rule, BlockMarker, Block).Run();
}

// Reads a big-endian 16-bit value; -1 at the end of the data.
int32_t ReadWord(TJpegByteReader& In)
{
    uint8_t hi = 0;
    uint8_t lo = 0;
    if (!In.Get(hi) || !In.Get(lo))
        return -1;
    return (hi << 8) | lo;
}

// The quality one table was made with: the mean of value x 100 / standard value, scaled back the way quality
// settings scale the standard tables.
int32_t TableQuality(const std::array<uint16_t, 64>& Table, const std::array<uint16_t, 64>& Standard)
{
    if (std::all_of(Table.begin(), Table.end(), [](uint16_t v) { return v == 1; }))
        return 100;
    double sum = 0;
    for (size_t k = 0; k < 64; ++k)
        sum += Table[k] * 100.0 / Standard[k];
    const double mean = sum / 64;
    const double quality = mean > 100 ? 5000 / mean : (200 - mean) / 2;
    return static_cast<int32_t>(std::nearbyint(quality));
}

// Analyses one DQT segment of Length payload bytes, appending the estimates of tables 0 and 1.
void ReadQuantSegment(TJpegByteReader& In, int64_t Length, std::vector<int32_t>& Qualities)
{
    std::vector<uint8_t> data;
    In.Take(data, Length);
    size_t p = 0;
    while (p < data.size() && static_cast<int32_t>(Qualities.size()) < kMaxQualities) {
        const int32_t precision = data[p] >> 4;
        const int32_t number = data[p] & 0x0F;
        const size_t valueSize = precision == 0 ? 1 : 2;
        ++p;
        if (data.size() - p < 64 * valueSize)
            return; // a cut table tells nothing
        std::array<uint16_t, 64> table{};
        for (size_t k = 0; k < 64; ++k, p += valueSize)
            table[k] = valueSize == 1 ? data[p] : static_cast<uint16_t>((data[p] << 8) | data[p + 1]);
        if (number == 0)
            Qualities.push_back(TableQuality(table, kJpegStdLuminanceQuant));
        else if (number == 1)
            Qualities.push_back(TableQuality(table, kJpegStdChrominanceQuant));
    }
}

} // namespace
} // namespace qm::jpeg_markers

const std::array<uint16_t, 64> kJpegStdLuminanceQuant = qm::jpeg_markers::ToZigzag(qm::jpeg_markers::kLuminanceNatural);
const std::array<uint16_t, 64> kJpegStdChrominanceQuant =
    qm::jpeg_markers::ToZigzag(qm::jpeg_markers::kChrominanceNatural);

bool CVJpegInjectIPTC(TStream* InStream, TStream* OutStream, const TCVIPTCInfoList& IPTC, TProgressRec& Progress)
{
    using namespace qm::jpeg_markers;
    std::vector<uint8_t> block;
    IPTC.SaveToStandardBuffer(block, true);
    return CopyWithBlock(InStream, OutStream, Progress, &IptcRule, kAPP13, block);
}

bool CVJpegInjectEXIF(TStream* InStream, TStream* OutStream, const TIOParamsVals& Params, TProgressRec& Progress)
{
    using namespace qm::jpeg_markers;
    std::vector<uint8_t> block;
    CVJpegExifPayload(Params, block);
    return CopyWithBlock(InStream, OutStream, Progress, &ExifRule, kAPP1, block);
}

void CVJpegExifPayload(const TIOParamsVals& Params, std::vector<uint8_t>& Payload)
{
    SaveEXIFToStandardBuffer(Params, Payload);
}

int32_t CVGetJpegQuality(TStream* Stream, std::vector<int32_t>& Qualities)
{
    using namespace qm::jpeg_markers;
    Qualities.clear();
    if (Stream == nullptr)
        return 0;
    TJpegByteReader in(Stream);
    uint8_t byte = 0;
    while (in.Get(byte)) {
        if (byte != 0xFF)
            continue;
        // Fill bytes, stuffed zeros, restart markers and SOI carry no length.
        int32_t code = in.Peek(0);
        if (code < 0 || code == 0xFF || code <= 0xBF || (code >= 0xD0 && code <= kSOI))
            continue;
        in.Get(byte);
        if (code == kEOI)
            break;
        const int32_t length = ReadWord(in);
        if (length < 2)
            break;
        if (code == kDQT) {
            ReadQuantSegment(in, length - 2, Qualities);
            break;
        }
        if (!in.Skip(length - 2))
            break;
    }
    return static_cast<int32_t>(Qualities.size());
}

int64_t CVGetJpegLength(TStream* Stream)
{
    using namespace qm::jpeg_markers;
    if (Stream == nullptr)
        return 0;
    const int64_t start = Stream->GetPosition();
    TJpegByteReader in(Stream);
    uint8_t byte = 0;
    while (in.Get(byte)) {
        if (byte != 0xFF)
            continue;
        const int32_t code = in.Peek(0);
        if (code < 0 || code == 0xFF)
            continue; // a fill byte: the marker code is further on
        in.Get(byte);
        if (code == kEOI)
            break;
        const bool segment = (code >= 0xC0 && code <= 0xCF) || (code >= kSOS && code <= 0xFE);
        if (!segment)
            continue;
        const int32_t length = ReadWord(in);
        if (length < 0 || !in.Skip(std::max(length - 2, 0)))
            break;
    }
    const int64_t result = in.Position();
    Stream->SetPosition(start);
    return result;
}
