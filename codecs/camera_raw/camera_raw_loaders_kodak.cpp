// The Kodak sensor-data loaders that need no Huffman tree: 8-bit samples through the tone curve, the bit-length
// coded and YCbCr coded formats, the DC120's rows of shifted bytes and its JPEG-coded pictures. Decoded values
// index the 4096-entry curve; a value the data drives outside it takes the curve's nearest end.
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"
#include "codecs/camera_raw/camera_raw_rows.h"
#include "codecs/jpeg/jpeg_decompress_calls.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace qm::camera_raw {

namespace {

using TCurve = std::array<uint16_t, kCurveSize>;

// The bit buffer of the coded Kodak formats: bits are taken from its low end, and bytes come in as big-endian
// 16-bit words stacked above the bits it holds.
class TKodakBits
{
public:
    explicit TKodakBits(TCVRawState& State) : FState(State) {}

    // Empties the buffer; with Prime, the group starts with one word already in it.
    void Reset(bool Prime)
    {
        FBuffer = 0;
        FCount = 0;
        if (Prime) {
            FBuffer = Word();
            FCount = 16;
        }
    }
    // The next Length bits (0 to 32), sign-extended as coded differences are.
    int32_t Difference(int32_t Length)
    {
        if (FCount < Length) {
            FBuffer |= uint64_t{Word()} << FCount;
            FBuffer |= uint64_t{Word()} << (FCount + 16);
            FCount += 32;
        }
        const auto bits = static_cast<uint32_t>(FBuffer & ((uint64_t{1} << Length) - 1));
        FBuffer >>= Length;
        FCount -= Length;
        return sign_extend(bits, Length);
    }

private:
    uint32_t Word()
    {
        uint8_t b[2];
        static_cast<void>(read_sensor_bytes(FState, b, 2)); // the group's loop stops at the mark
        return BigEndian16(b);
    }
    TCVRawState& FState;
    uint64_t FBuffer = 0;
    int32_t FCount = 0;
};

// Count bit lengths of 4 bits each, the low nibble of each byte first.
template <size_t N>
void ReadBitLengths(TCVRawState& State, std::array<int32_t, N>& Lengths, int32_t Count)
{
    std::array<uint8_t, (N + 1) / 2> bytes{};
    const int32_t byteCount = (Count + 1) / 2;
    static_cast<void>(read_sensor_bytes(State, bytes.data(), byteCount)); // the group's loop stops at the mark
    Lengths.fill(0);
    for (int32_t i = 0; i < Count; ++i)
        Lengths[static_cast<size_t>(i)] = (bytes[static_cast<size_t>(i / 2)] >> (4 * (i % 2))) & 15;
}

// A group stored without coding: each 8 samples as six big-endian words, the high nibbles of the words making
// the first two samples.
void ReadUncodedGroup(TCVRawState& State, std::array<int32_t, 256>& Samples, int32_t Count)
{
    for (int32_t at = 0; at < Count; at += 8) {
        std::array<uint8_t, 12> bytes{};
        if (!read_sensor_bytes(State, bytes.data(), 12))
            return;
        std::array<uint32_t, 6> w{};
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = BigEndian16(bytes.data() + 2 * i);
        std::array<int32_t, 8> group{};
        group[0] = static_cast<int32_t>((w[0] >> 12) * 256 + (w[2] >> 12) * 16 + (w[4] >> 12));
        group[1] = static_cast<int32_t>((w[1] >> 12) * 256 + (w[3] >> 12) * 16 + (w[5] >> 12));
        for (size_t i = 0; i < w.size(); ++i)
            group[i + 2] = static_cast<int32_t>(w[i] & 0xFFF);
        std::copy_n(group.begin(), std::min(8, Count - at), Samples.begin() + at);
    }
}

// The state whose JPEG data the fill routine is reading: the library's callbacks carry no pointer of ours.
thread_local TCVRawState* tJpegState = nullptr;

// The camera stores its JPEG stream with the bytes of each pair swapped: they are put back in order as they are
// read. At the end of the stream the library gets an end-of-image marker, which ends its decoding without an error
// of its own, and the load is marked cut short: the rows past the end are not the file's.
boolean FillSwappedPairs(j_decompress_ptr Info)
{
    static const JOCTET kEndOfImage[2] = {0xFF, 0xD9};
    TCVRawState& state = *tJpegState;
    auto& buffer = state.JpegBuffer;
    int32_t got = 0;
    try {
        got = state.Stream->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
    } catch (...) {
        got = 0; // nothing may leave through the library
    }
    if (got <= 0) {
        mark_cut_short(state);
        CVJPEG_SetNextInput(Info, kEndOfImage, sizeof kEndOfImage);
        return TRUE;
    }
    if (got % 2 != 0)
        buffer[static_cast<size_t>(got++)] = 0; // the pair's other byte lies past the end
    for (int32_t i = 0; i < got; i += 2)
        std::swap(buffer[static_cast<size_t>(i)], buffer[static_cast<size_t>(i + 1)]);
    CVJPEG_SetNextInput(Info, buffer.data(), static_cast<size_t>(got));
    return TRUE;
}

// Skipping a marker's data goes through the swapping fill routine too.
void SkipSwappedPairs(j_decompress_ptr Info, long Count)
{
    while (Count > 0) {
        if (Info->src->bytes_in_buffer == 0)
            FillSwappedPairs(Info);
        const size_t step = std::min(static_cast<size_t>(Count), Info->src->bytes_in_buffer);
        Info->src->next_input_byte += step;
        Info->src->bytes_in_buffer -= step;
        Count -= static_cast<long>(step);
    }
}

// The decompressor of one load, destroyed and freed on every way out.
class TYccDecompression
{
public:
    explicit TYccDecompression(TCVRawState& State)
        : FInfo(CVJPEG_CreateDecompStruct()), FErr(CVJPEG_CreateErrMgr(FInfo)), FOuter(tJpegState)
    {
        tJpegState = &State;
        try {
            CVJPEG_CreateDecompress(FInfo);
        } catch (...) {
            Release();
            throw;
        }
        FCreated = true;
    }
    ~TYccDecompression()
    {
        Destroy();
        Release();
    }
    TYccDecompression(const TYccDecompression&) = delete;
    TYccDecompression& operator=(const TYccDecompression&) = delete;

    j_decompress_ptr Info() const { return FInfo; }
    void Destroy()
    {
        if (FCreated)
            CVJPEG_DestroyDecompress(FInfo);
        FCreated = false;
    }

private:
    void Release()
    {
        CVJPEG_FreeDecompStruct(FInfo);
        CVJPEG_FreeErrMgr(FErr);
        tJpegState = FOuter;
    }

    jpeg_decompress_struct* FInfo;
    qm::jpeg::TJpegErrorManager* FErr;
    TCVRawState* FOuter;
    bool FCreated = false;
};

// Places JPEG line Y (pixels of R, G, B bytes; Width of them) as two picture rows: the greens where the
// pattern has them, the reds and blues of each pixel pair summed.
void PlaceYccLine(TCVRawState& State, const uint8_t* Line, int32_t Y)
{
    const auto at = [&](int32_t X, int32_t C) -> uint32_t { return X < State.Width ? Line[X * 3 + C] : 0; };
    for (int32_t x = 0; x < State.Width; x += 2) {
        put_sample(State, 2 * Y, x, at(x, 1) << 6);
        put_sample(State, 2 * Y + 1, x + 1, at(x + 1, 1) << 6);
        put_sample(State, 2 * Y, x + 1, (at(x, 0) + at(x + 1, 0)) << 5);
        put_sample(State, 2 * Y + 1, x, (at(x, 2) + at(x + 1, 2)) << 5);
    }
}

void DecodeYccJpeg(TCVRawState& State)
{
    TYccDecompression jpeg(State);
    const j_decompress_ptr info = jpeg.Info();
    CVJPEG_SetReadStream(info, State.Stream);
    CVJPEG_SetFillInputBuffer(info, FillSwappedPairs);
    info->src->skip_input_data = SkipSwappedPairs;
    CVJPEG_ReadHeader(info, true);
    CVJPEG_StartDecompress(info);
    const JDIMENSION height = CVJPEG_GetOutputHeight(info);
    if (CVJPEG_GetOutputWidth(info) != static_cast<JDIMENSION>(State.Width) ||
        height != static_cast<JDIMENSION>(State.Height / 2) || CVJPEG_GetOutputComponents(info) != 3) {
        jpeg.Destroy();
        throw ECVCameraRawError(": incorrect JPEG dimensions");
    }
    JSAMPARRAY line = CVJPEG_AllocSArray(info, JPOOL_IMAGE, static_cast<JDIMENSION>(State.Width) * 3, 1);
    TLoaderProgress progress(State, static_cast<int32_t>(height));
    for (JDIMENSION y = CVJPEG_GetOutputScanline(info); y < height && !State.LoadAbandoned;
         y = CVJPEG_GetOutputScanline(info)) {
        progress.Step(static_cast<int32_t>(y));
        if (CVJPEG_ReadScanlines(info, line, 1) != 1)
            break;
        PlaceYccLine(State, line[0], static_cast<int32_t>(y));
    }
    // A decoding stopped at the file's end leaves rows the library still owes: it is destroyed unfinished.
    if (!State.LoadAbandoned)
        CVJPEG_FinishDecompress(info);
}

} // namespace

void kodak_easy_load_raw(TCVRawState& State)
{
    TCurve curve{};
    read_kodak_curve(State, curve);
    TStoredRow row;
    if (!row.Allocate(State, State.RawWidth, "kodak_easy_load_raw"))
        return;
    int64_t side = 0;
    TLoaderProgress progress(State, State.Height);
    for (int32_t r = 0; r < State.Height; ++r) {
        progress.Step(r);
        if (!row.Read(State))
            return;
        for (int32_t c = 0; c < State.RawWidth; ++c) {
            const uint32_t value = curve[row[c]];
            if (!put_sample(State, r, c - State.LeftMargin, value << 2))
                side += value;
        }
    }
    if (State.RawWidth > State.Width) {
        // The DC20 and DC25 have no masked columns: what lies beside the picture is picture too.
        const int64_t count = (int64_t{State.RawWidth} - State.Width) * State.Height;
        const bool masked = !TextOf(State.Model).starts_with("DC2") && count > 0;
        State.BlackLevel = masked ? static_cast<int32_t>(side * 4 / count) : 0;
    }
}

void kodak_bitlength_load_raw(TCVRawState& State)
{
    constexpr int32_t kGroup = 256;
    constexpr int32_t kLongestCoded = 12;
    TCurve curve{};
    read_kodak_curve(State, curve);
    TKodakBits bits(State);
    std::array<int32_t, kGroup> lengths{};
    std::array<int32_t, kGroup> samples{};
    TLoaderProgress progress(State, State.Height);
    for (int32_t row = 0; row < State.Height && !State.LoadAbandoned; ++row) {
        progress.Step(row);
        for (int32_t col = 0; col < State.Width; col += kGroup) {
            const int32_t count = std::min(kGroup, State.Width - col);
            const int64_t start = Tell(State);
            ReadBitLengths(State, lengths, count);
            bits.Reset(count % 8 == 4);
            if (*std::max_element(lengths.begin(), lengths.end()) > kLongestCoded) {
                SeekTo(State, start);
                ReadUncodedGroup(State, samples, count);
            } else {
                std::array<int32_t, 2> running{};
                for (int32_t i = 0; i < count; ++i) {
                    int32_t& value = running[static_cast<size_t>(i & 1)];
                    value += bits.Difference(lengths[static_cast<size_t>(i)]);
                    samples[static_cast<size_t>(i)] = value;
                }
            }
            for (int32_t i = 0; i < count; ++i)
                put_sample(State, row, col + i, uint32_t{curve[CurveIndex(samples[static_cast<size_t>(i)])]} << 2);
        }
    }
}

void kodak_ycbcr_load_raw(TCVRawState& State)
{
    constexpr int32_t kBlock = 128;
    constexpr int32_t kMostLengths = 384;
    TCurve curve{};
    read_kodak_curve(State, curve);
    TKodakBits bits(State);
    std::array<int32_t, kMostLengths> lengths{};
    const auto write = [&](int32_t Row, int32_t Col, int32_t Y, int32_t Cb, int32_t Cr) {
        uint16_t* pixel = pixel_at(State, Row, Col);
        if (pixel == nullptr)
            return;
        const std::array<int32_t, 3> rgb = {Y + Cr, Y, Y + Cb};
        for (size_t c = 0; c < rgb.size(); ++c)
            if (rgb[c] > 0)
                pixel[c] = static_cast<uint16_t>(curve[CurveIndex(rgb[c])] << 2);
    };
    TLoaderProgress progress(State, (State.Height + 1) / 2);
    for (int32_t row = 0; row < State.Height && !State.LoadAbandoned; row += 2) {
        progress.Step(row / 2);
        int32_t upper = 0, lower = 0, cb = 0, cr = 0;
        size_t next = 0;
        for (int32_t col = 0; col < State.Width; col += 2) {
            if (col % kBlock == 0) {
                const int32_t count = static_cast<int32_t>(
                    std::min<int64_t>(kMostLengths, ((int64_t{State.Width} - col) * 3 + 3) & ~int64_t{3}));
                ReadBitLengths(State, lengths, count);
                bits.Reset(count % 8 == 4);
                upper = lower = cb = cr = 0;
                next = 0;
            }
            std::array<int32_t, 6> d{};
            for (int32_t& v : d)
                v = bits.Difference(next < lengths.size() ? lengths[next++] : 0);
            const int32_t upperLeft = upper + d[0];
            upper = upperLeft + d[1];
            const int32_t lowerLeft = lower + d[2];
            lower = lowerLeft + d[3];
            cb += d[4];
            cr += d[5];
            write(row, col, upperLeft, cb, cr);
            write(row, col + 1, upper, cb, cr);
            write(row + 1, col, lowerLeft, cb, cr);
            write(row + 1, col + 1, lower, cb, cr);
        }
    }
}

void kodak_shifted_load_raw(TCVRawState& State)
{
    constexpr int32_t kRowBytes = 848;
    // Each row of the four is stored rotated by its own amount.
    constexpr std::array<std::array<int64_t, 2>, 4> kTurn = {{{162, 0}, {192, 636}, {187, 424}, {92, 212}}};
    TStoredRow row;
    if (!row.Allocate(State, kRowBytes, "kodak_shifted_load_raw"))
        return;
    TLoaderProgress progress(State, State.Height);
    for (int32_t r = 0; r < State.Height; ++r) {
        progress.Step(r);
        if (!row.Read(State))
            return;
        const auto& [m, a] = kTurn[static_cast<size_t>(r % 4)];
        for (int32_t c = 0; c < State.Width; ++c)
            put_sample(State, r, c, uint32_t{row[(c + r * m + a) % kRowBytes]} << 6);
    }
}

void kodak_ycc_jpeg_load_raw(TCVRawState& State)
{
    try {
        DecodeYccJpeg(State);
    } catch (const ECVJpegException& e) {
        // The library's own errors end the load like the loaders' others.
        throw ECVCameraRawError(": " + e.Message());
    }
}

} // namespace qm::camera_raw
