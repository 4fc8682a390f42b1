// The lossless JPEG decoder: the marker segments up to the scan, the Huffman tables, and the predictors over one
// interleaved scan.
#include "codecs/compression/lossless_jpeg.h"

#include <algorithm>
#include <optional>

namespace qm::ljpeg {
namespace {

// Reads bits of the entropy-coded data, skipping the zero after each 0xFF; a marker or the end of the data
// gives zero bits and marks an overrun, so damaged data cannot read past the buffer.
class TBitReader
{
public:
    TBitReader(const uint8_t* Data, size_t Size, size_t Position) : FData(Data), FSize(Size), FPos(Position) {}

    int32_t Bit()
    {
        if (FBits == 0) {
            FByte = NextByte();
            FBits = 8;
        }
        --FBits;
        return (FByte >> FBits) & 1;
    }

    int32_t Bits(int32_t Count)
    {
        int32_t v = 0;
        for (int32_t i = 0; i < Count; ++i)
            v = (v << 1) | Bit();
        return v;
    }

    // Drops the bits left of the current byte and steps over the restart marker that should follow.
    void Restart()
    {
        FBits = 0;
        while (FPos + 1 < FSize && !(FData[FPos] == 0xFF && FData[FPos + 1] >= 0xD0 && FData[FPos + 1] <= 0xD7))
            ++FPos;
        FPos = std::min(FPos + 2, FSize);
    }

    bool Overrun() const { return FOverrun; }
    // True when the overrun came from the end of the data rather than a marker inside it.
    bool Ended() const { return FEnded; }

private:
    uint8_t NextByte()
    {
        if (FPos >= FSize || (FData[FPos] == 0xFF && (FPos + 1 >= FSize || FData[FPos + 1] != 0))) {
            FOverrun = true;
            FEnded = FEnded || FPos + 1 >= FSize; // a last 0xFF is a stuffed byte whose zero was cut off
            return 0;
        }
        const uint8_t byte = FData[FPos++];
        if (byte == 0xFF)
            ++FPos; // the stuffed zero
        return byte;
    }

    const uint8_t* FData;
    size_t FSize;
    size_t FPos;
    uint8_t FByte = 0;
    int32_t FBits = 0;
    bool FOverrun = false;
    bool FEnded = false;
};

uint16_t Be16(const uint8_t* P)
{
    return static_cast<uint16_t>((P[0] << 8) | P[1]);
}

// The tables of one DHT segment, each replacing the one in the slot it names.
bool DefineTables(const uint8_t* P, size_t Length, std::array<THuffmanTable, kTableSlots>& Tables)
{
    size_t at = 0;
    while (at + 17 <= Length) {
        const int32_t index = P[at] & 0x0F;
        if (index >= static_cast<int32_t>(kTableSlots))
            return false;
        THuffmanTable& t = Tables[static_cast<size_t>(index)];
        t = {};
        int32_t total = 0;
        int32_t code = 0;
        for (int32_t length = 1; length <= kMaxCodeLength; ++length) {
            const int32_t count = P[at + static_cast<size_t>(length)];
            t.ValueOffset[static_cast<size_t>(length)] = total - code;
            code += count;
            total += count;
            t.MaxCode[static_cast<size_t>(length)] = count > 0 ? code - 1 : -1;
            code <<= 1;
        }
        // A lossless difference category is 0 to 16: seventeen values at most.
        if (total > 17 || at + 17 + static_cast<size_t>(total) > Length)
            return false;
        t.Values.assign(P + at + 17, P + at + 17 + total);
        t.Defined = true;
        at += 17 + static_cast<size_t>(total);
    }
    return true;
}

// The value of the next Huffman code, or nothing when no code of up to 16 bits matches.
std::optional<int32_t> DecodeCategory(TBitReader& Reader, const THuffmanTable& T)
{
    int32_t code = 0;
    for (int32_t length = 1; length <= kMaxCodeLength; ++length) {
        code = (code << 1) | Reader.Bit();
        if (code <= T.MaxCode[static_cast<size_t>(length)]) {
            const int32_t index = code + T.ValueOffset[static_cast<size_t>(length)];
            if (index < 0 || index >= static_cast<int32_t>(T.Values.size()))
                return std::nullopt;
            return T.Values[static_cast<size_t>(index)];
        }
    }
    return std::nullopt;
}

// A difference: its category, then that many bits, a leading 0 bit marking a negative value. Category 16 has no
// bits: it stands for 32768.
std::optional<int32_t> DecodeDifference(TBitReader& Reader, const THuffmanTable& T)
{
    const std::optional<int32_t> category = DecodeCategory(Reader, T);
    if (!category)
        return std::nullopt;
    const int32_t s = *category;
    if (s == 0)
        return 0;
    if (s >= 16)
        return 32768;
    const int32_t v = Reader.Bits(s);
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

// The prediction from the sample to the left (Ra), above (Rb) and above-left (Rc).
int32_t Predict(int32_t Predictor, int32_t Ra, int32_t Rb, int32_t Rc)
{
    switch (Predictor) {
    case 1:
        return Ra;
    case 2:
        return Rb;
    case 3:
        return Rc;
    case 4:
        return Ra + Rb - Rc;
    case 5:
        return Ra + ((Rb - Rc) >> 1);
    case 6:
        return Rb + ((Ra - Rc) >> 1);
    case 7:
        return (Ra + Rb) >> 1;
    default:
        return Ra;
    }
}

// The frame header of a start-of-frame marker; false when its body cannot hold the components it announces.
bool ReadFrame(uint8_t Marker, const uint8_t* P, size_t Body, TFrame& Frame)
{
    if (Body < 6 || Body < 6 + size_t{P[5]} * 3)
        return false;
    Frame.Precision = P[0];
    Frame.Height = Be16(P + 1);
    Frame.Width = Be16(P + 3);
    Frame.Lossless = Marker == 0xC3;
    Frame.ComponentIds.clear();
    for (size_t c = 0; c < P[5]; ++c) {
        Frame.ComponentIds.push_back(P[6 + c * 3]);
        Frame.OneByOne = Frame.OneByOne && P[7 + c * 3] == 0x11;
    }
    return true;
}

// The scan header: each component's table by its id, the predictor (the selection value) and the point
// transform (the low nibble of the approximation byte).
bool ReadScan(const uint8_t* P, size_t Body, const TFrame& Frame, TScan& Scan)
{
    if (Body < 1 || Body < 1 + size_t{P[0]} * 2 + 3 || P[0] != Frame.ComponentIds.size())
        return false;
    Scan.Tables.assign(Frame.ComponentIds.size(), -1);
    for (size_t c = 0; c < P[0]; ++c)
        for (size_t f = 0; f < Frame.ComponentIds.size(); ++f)
            if (Frame.ComponentIds[f] == P[1 + c * 2])
                Scan.Tables[f] = P[2 + c * 2] >> 4;
    const size_t tail = 1 + size_t{P[0]} * 2;
    Scan.Predictor = P[tail];
    Scan.PointTransform = P[tail + 2] & 0x0F;
    return true;
}

// Whether the scan is one this decoder follows: a lossless frame of at least one pixel and one component, every
// component 1 x 1 and with a defined table, and a precision, predictor and point transform in their ranges.
bool Decodable(const THeader& Header)
{
    const TFrame& frame = Header.Frame;
    const TScan& scan = Header.Scan;
    if (!frame.Lossless || frame.Width < 1 || frame.Height < 1 || frame.ComponentIds.empty() || !frame.OneByOne ||
        frame.Precision < 2 || frame.Precision > 16 || scan.Predictor < 1 || scan.Predictor > 7 ||
        scan.PointTransform >= frame.Precision)
        return false;
    return std::all_of(scan.Tables.begin(), scan.Tables.end(), [&](int32_t t) {
        return t >= 0 && t < static_cast<int32_t>(kTableSlots) && Header.Tables[static_cast<size_t>(t)].Defined;
    });
}

} // namespace

bool ReadHeader(const uint8_t* Data, size_t Size, THeader& Header)
{
    Header = {};
    size_t at = 0;
    while (at + 4 <= Size) {
        if (Data[at] != 0xFF) {
            ++at;
            continue;
        }
        // Markers without a length: start of image, restarts, fill bytes and TEM.
        const uint8_t marker = Data[at + 1];
        if (marker == 0xD8 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xD9)
            return false;
        const size_t length = Be16(Data + at + 2);
        if (length < 2 || at + 2 + length > Size)
            return false;
        const uint8_t* p = Data + at + 4;
        const size_t body = length - 2;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (!ReadFrame(marker, p, body, Header.Frame))
                return false;
        } else if (marker == 0xC4) {
            if (!DefineTables(p, body, Header.Tables))
                return false;
        } else if (marker == 0xDD) {
            if (body < 2)
                return false;
            Header.RestartInterval = Be16(p);
        } else if (marker == 0xDA) {
            if (!ReadScan(p, body, Header.Frame, Header.Scan))
                return false;
            Header.Scan.DataStart = at + 2 + length;
            return true;
        }
        at += 2 + length;
    }
    return false;
}

TScanEnd DecodeRows(const uint8_t* Data, size_t Size, const THeader& Header, const TRowSink& Sink)
{
    if (!Decodable(Header))
        return TScanEnd::Failed;
    const TFrame& frame = Header.Frame;
    const TScan& scan = Header.Scan;
    const int32_t restartInterval = Header.RestartInterval;
    const size_t components = frame.ComponentIds.size();
    const size_t width = static_cast<size_t>(frame.Width);
    const size_t count = width * components;
    // The row above and the row being decoded, as coded (without the point-transform bits); the row handed on.
    std::vector<uint16_t> above(count, 0), row(count, 0), shifted(scan.PointTransform > 0 ? count : 0);
    const int32_t initial = 1 << (frame.Precision - scan.PointTransform - 1);
    TBitReader reader(Data, Size, scan.DataStart);
    int64_t mcu = 0;
    bool firstLine = true;   // of the scan or of a restart interval: predicted from the left only
    size_t sinceRestart = 0; // pixels decoded since the scan or the last restart
    for (int32_t y = 0; y < frame.Height; ++y) {
        for (size_t x = 0; x < width; ++x, ++mcu) {
            if (restartInterval > 0 && mcu > 0 && mcu % restartInterval == 0) {
                reader.Restart();
                firstLine = true;
                sinceRestart = 0;
            }
            if (firstLine && sinceRestart >= width)
                firstLine = false;
            for (size_t c = 0; c < components; ++c) {
                const size_t at = x * components + c;
                // The sample to the left, which a first line that began mid-row finds at the end of the row above.
                const int32_t left = at >= components ? row[at - components] : above[count - components + c];
                int32_t prediction = 0;
                if (sinceRestart == 0)
                    prediction = initial;
                else if (firstLine)
                    prediction = left;
                else if (x == 0)
                    prediction = above[at];
                else
                    prediction = Predict(scan.Predictor, left, above[at], above[at - components]);
                const std::optional<int32_t> diff =
                    DecodeDifference(reader, Header.Tables[static_cast<size_t>(scan.Tables[c])]);
                if (!diff || reader.Overrun())
                    return reader.Ended() ? TScanEnd::Ended : TScanEnd::Failed;
                row[at] = static_cast<uint16_t>((prediction + *diff) & 0xFFFF);
            }
            ++sinceRestart;
        }
        // The samples were coded without their point-transform bits.
        if (scan.PointTransform > 0)
            for (size_t i = 0; i < count; ++i)
                shifted[i] = static_cast<uint16_t>(row[i] << scan.PointTransform);
        if (!Sink(y, scan.PointTransform > 0 ? shifted : row))
            return TScanEnd::Stopped;
        std::swap(above, row);
    }
    return TScanEnd::Complete;
}

bool DecodeScan(const uint8_t* Data, size_t Size, const THeader& Header, std::vector<uint16_t>& Out)
{
    if (!Decodable(Header))
        return false;
    const size_t count = static_cast<size_t>(Header.Frame.Width) * Header.Frame.ComponentIds.size();
    Out.assign(count * static_cast<size_t>(Header.Frame.Height), 0);
    return DecodeRows(Data, Size, Header, [&](int32_t Row, std::span<const uint16_t> Samples) {
               std::copy(Samples.begin(), Samples.end(), Out.begin() + static_cast<ptrdiff_t>(count * Row));
               return true;
           }) == TScanEnd::Complete;
}

bool Decode(const uint8_t* Data, size_t Size, const TShape& Shape, std::vector<uint16_t>& Out)
{
    THeader header;
    if (!ReadHeader(Data, Size, header))
        return false;
    const TFrame& frame = header.Frame;
    if (frame.Width != Shape.Width || frame.Height != Shape.Height ||
        static_cast<int32_t>(frame.ComponentIds.size()) != Shape.Components || frame.Precision > Shape.MaxPrecision)
        return false;
    return DecodeScan(Data, Size, header, Out);
}

} // namespace qm::ljpeg
