// The sensor-data loaders of plain and packed samples (8, 10, 12 and 16 bits, in bytes or a bit stream), of
// interlaced row orders and of byte-swapped and mirrored rows. Every sample goes through the bounds-checked
// placement, so a size or a row order that points outside the working picture drops the sample; a file that ends
// inside its rows fails the load as cut short.
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"
#include "codecs/camera_raw/camera_raw_rows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace qm::camera_raw {

namespace {

// The next row of a picture filled even rows first, then odd: true when the order turns to the odd rows.
bool NextEvenThenOdd(int32_t& Row, int32_t Height)
{
    Row += 2;
    if (Row < Height)
        return false;
    Row = 1;
    return true;
}

// The picture row of stored row I when the first half of the stored rows, rounded up, holds the even picture rows
// and the rest the odd ones.
int32_t InterlacedRow(int32_t I, int32_t Height)
{
    const int32_t evenRows = static_cast<int32_t>((int64_t{Height} + 1) / 2);
    return I < evenRows ? 2 * I : 2 * (I - evenRows) + 1;
}

// The Canon PowerShot 600 --------------------------------------------------------------------------------------------

constexpr int32_t kCanon600RowBytes = 1120;
constexpr int32_t kCanon600Samples = 896;

// Eight samples from 10 bytes: the high 8 bits in bytes 0, 2-4 and 5-8, the low 2 bits of the first four in
// byte 1 from its top, of the last four in byte 9 from its bottom.
std::array<uint32_t, 8> Canon600Group(const uint8_t* B)
{
    constexpr std::array<int32_t, 8> kHigh = {0, 2, 3, 4, 5, 6, 7, 8};
    std::array<uint32_t, 8> samples{};
    for (size_t k = 0; k < 8; ++k) {
        const uint32_t low = k < 4 ? B[1] >> (6 - 2 * k) : B[9] >> (2 * (k - 4));
        samples[k] = uint32_t{B[kHigh[k]]} << 2 | (low & 3);
    }
    return samples;
}

// Twelve bytes holding eight 12-bit samples, as the E2100 and DiMAGE Z2 store them.
std::array<uint32_t, 8> E2100Group(const uint8_t* B)
{
    const auto hi = [&](int32_t a, int32_t b) { return uint32_t{B[a]} << 4 | B[b] >> 4; };
    const auto lo = [&](int32_t a, int32_t b) { return uint32_t{B[a] & 15u} << 8 | B[b]; };
    return {hi(3, 2), lo(2, 1), hi(0, 7), lo(7, 6), hi(5, 4), lo(4, 11), hi(10, 9), lo(9, 8)};
}

// Sample C of a row of 10-byte groups, each five little-endian words holding eight 10-bit fields from the top
// bit of the first word down.
uint32_t CanonA5Sample(const TStoredRow& Row, int64_t C)
{
    uint32_t field = 0;
    const int64_t first = C / 8 * 80 + C % 8 * 10; // the field's top bit, counted from the row's first word's top
    for (int64_t bit = first; bit < first + 10; ++bit)
        field = field << 1 | ((Row.Le16(bit / 16) >> (15 - bit % 16)) & 1);
    return field;
}

// Sums what lies beside the visible columns, for a black level.
struct TSideSum
{
    int64_t Sum = 0;
    // Sum x Scale / (Columns x Height), when there are such columns.
    void SetBlackLevel(TCVRawState& State, int64_t Columns, int64_t Scale) const
    {
        const int64_t count = Columns * State.Height;
        if (Columns > 0 && count > 0)
            State.BlackLevel = static_cast<int32_t>(Sum * Scale / count);
    }
};

// A number following the model's first letter (the "4300" of "E4300"); 0 when none follows.
int32_t ModelNumber(std::string_view Model)
{
    int32_t number = 0;
    if (Model.size() > 1)
        std::from_chars(Model.data() + 1, Model.data() + Model.size(), number);
    return number;
}

void unpacked_load_raw(TCVRawState& State, bool BigEndian, int32_t RightShift, std::string_view Stage)
{
    TStoredRow row;
    if (!row.Allocate(State, int64_t{State.RawWidth} * 2, Stage))
        return;
    const int32_t shift = 8 + RightShift;
    TLoaderProgress progress(State, State.Height);
    for (int32_t r = 0; r < State.Height; ++r) {
        progress.Step(r);
        if (!row.Read(State))
            return;
        for (int32_t c = 0; c < State.Width && c < State.RawWidth; ++c) {
            const uint32_t sample = BigEndian ? row.Be16(c) : row.Le16(c);
            put_sample(State, r, c, sample * 256 >> shift);
        }
    }
}

// Height rows of Samples samples taken from a bit stream of Bits bits each and shifted left by Shift: stored row
// I goes to picture row RowOf(I) (which may also move the stream), sample c to column c; AfterRow runs after
// each row.
template <typename TRowOf, typename TAfterRow>
void load_bit_rows(TCVRawState& State, int32_t Samples, int32_t Bits, int32_t Shift, TRowOf RowOf, TAfterRow AfterRow)
{
    if (!stored_rows_fit(State, Samples, State.Height, Bits))
        return;
    read_bits(State, -1);
    TLoaderProgress progress(State, State.Height);
    for (int32_t i = 0; i < State.Height && !State.LoadAbandoned; ++i) {
        progress.Step(i);
        const int32_t row = RowOf(i);
        for (int32_t c = 0; c < Samples; ++c)
            put_sample(State, row, c, read_bits(State, Bits) << Shift);
        AfterRow();
    }
}

} // namespace

bool stored_rows_fit(TCVRawState& State, int64_t Samples, int64_t Rows, int32_t Bits)
{
    // Sizes from the file may multiply past 64 bits: such rows fit no stream.
    int64_t bits = 0;
    if (Samples > 0 && Rows > 0 && !__builtin_mul_overflow(Samples, Rows, &bits) &&
        !__builtin_mul_overflow(bits, int64_t{Bits}, &bits) && pass_buffer_guard(State, bits / 8 + (bits % 8 != 0), 8))
        return true;
    abandon_load(State);
    return false;
}

bool read_sensor_bytes(TCVRawState& State, void* Buffer, int32_t Count)
{
    if (ReadBytes(State.Stream, Buffer, Count) == Count)
        return true;
    mark_cut_short(State);
    return false;
}

void skip_bit_bytes(TCVRawState& State, int64_t Count)
{
    for (int64_t i = 0; i < Count; ++i)
        read_bits(State, 8);
}

void packed10_canon600_load_raw(TCVRawState& State)
{
    TStoredRow row;
    if (!row.Allocate(State, kCanon600RowBytes, "packed10_canon600_load_raw"))
        return;
    TSideSum side;
    TLoaderProgress progress(State, State.Height);
    int32_t pictureRow = 0;
    for (int32_t i = 0; i < State.Height; ++i) {
        progress.Step(i);
        if (!row.Read(State))
            return;
        for (int32_t group = 0; group < kCanon600Samples / 8; ++group) {
            const std::array<uint32_t, 8> samples = Canon600Group(row.Data() + group * 10);
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t c = group * 8 + k;
                if (c < State.Width)
                    put_sample(State, pictureRow, c, samples[static_cast<size_t>(k)] << 4);
                else
                    side.Sum += samples[static_cast<size_t>(k)];
            }
        }
        NextEvenThenOdd(pictureRow, State.Height);
    }
    side.SetBlackLevel(State, kCanon600Samples - State.Width, 16);
}

void packed10_canona5_load_raw(TCVRawState& State)
{
    TStoredRow row;
    if (!row.Allocate(State, int64_t{State.RawWidth} * 10 / 8, "packed10_canona5_load_raw", 10))
        return;
    TSideSum side;
    TLoaderProgress progress(State, State.Height);
    for (int32_t r = 0; r < State.Height; ++r) {
        progress.Step(r);
        if (!row.Read(State))
            return;
        for (int64_t c = 0; c < State.RawWidth; ++c) {
            const uint32_t sample = CanonA5Sample(row, c);
            if (c < State.Width)
                put_sample(State, r, static_cast<int32_t>(c), sample << 4);
            else
                side.Sum += sample;
        }
    }
    side.SetBlackLevel(State, int64_t{State.RawWidth} - State.Width, 16);
}

void bits12_nikon_load_raw(TCVRawState& State)
{
    const std::string_view model = TextOf(State.Model);
    const bool interlaced = model.starts_with('E');
    const bool oddRowsAtHalf = interlaced && ModelNumber(model) < 5000;
    const bool padded = State.TiffCompression == 34713;
    if (!stored_rows_fit(State, State.RawWidth, State.Height, 12))
        return;
    read_bits(State, -1);
    TLoaderProgress progress(State, State.Height);
    for (int32_t i = 0; i < State.Height && !State.LoadAbandoned; ++i) {
        progress.Step(i);
        const int32_t row = interlaced ? InterlacedRow(i, State.Height) : i;
        if (oddRowsAtHalf && row == 1) {
            SeekTo(State, State.StreamSize / 2);
            read_bits(State, -1);
        }
        for (int32_t c = 0; c < State.RawWidth; ++c) {
            put_sample(State, row, c - State.LeftMargin, read_bits(State, 12) << 2);
            if (padded && c % 10 == 9)
                read_bits(State, 8);
        }
    }
}

void packed12_e2100_load_raw(TCVRawState& State)
{
    TStoredRow row;
    const int64_t groups = (int64_t{State.Width} + 7) / 8;
    if (!row.Allocate(State, int64_t{State.Width} * 3 / 2, "packed12_e2100_load_raw", 12))
        return;
    const int64_t oddRowsSkip = State.Width == 1616 ? 8792 : 424;
    TLoaderProgress progress(State, State.Height);
    int32_t pictureRow = 0;
    for (int32_t i = 0; i < State.Height; ++i) {
        progress.Step(i);
        if (!row.Read(State))
            return;
        for (int64_t group = 0; group < groups; ++group) {
            const std::array<uint32_t, 8> samples = E2100Group(row.Data() + group * 12);
            for (int32_t k = 0; k < 8; ++k) {
                const int64_t c = group * 8 + k;
                if (c < State.Width)
                    put_sample(State, pictureRow, static_cast<int32_t>(c),
                               (samples[static_cast<size_t>(k)] & 0xFFF) << 2);
            }
        }
        if (NextEvenThenOdd(pictureRow, State.Height))
            SeekTo(State, Tell(State) + oddRowsSkip);
    }
}

void bits10_e950_load_raw(TCVRawState& State)
{
    constexpr int32_t kRowGap = 28;
    load_bit_rows(
        State, State.Width, 10, 4, [&](int32_t I) { return InterlacedRow(I, State.Height); },
        [&] { skip_bit_bytes(State, kRowGap); });
}

void bits12_packed_load_raw(TCVRawState& State)
{
    const int64_t gap = int64_t{State.RawWidth} - int64_t{State.Width} * 3 / 2;
    // The skipped bytes are read too: a stored width no file holds must not keep the loader reading them.
    if (!stored_rows_fit(State, std::max<int64_t>(State.RawWidth, int64_t{State.Width} * 3 / 2), State.Height, 8))
        return;
    load_bit_rows(
        State, State.Width, 12, 2, [](int32_t I) { return I; }, [&] { skip_bit_bytes(State, gap); });
}

void bits12_interlaced_load_raw(TCVRawState& State)
{
    // The odd rows start at the next multiple of 2048 bytes past the even ones.
    const int64_t half = int64_t{State.Width} * State.Height * 3 / 4;
    const int64_t oddStart = State.DataOffset + ((half + 2047) & ~int64_t{2047});
    load_bit_rows(
        State, State.Width, 12, 2,
        [&](int32_t I) {
            const int32_t row = InterlacedRow(I, State.Height);
            if (row < 2) {
                SeekTo(State, row == 0 ? State.DataOffset : oddStart);
                read_bits(State, -1);
            }
            return row;
        },
        [] {});
}

void bits10_rollei_load_raw(TCVRawState& State)
{
    if (State.RawWidth <= 0 || State.RawHeight <= 0)
        return abandon_load(State);
    const int64_t rawWidth = State.RawWidth;
    // Five of every eight samples are stored whole; the other three are made of their spare top bits and
    // fill the picture from five eighths of the way on.
    const int64_t wholeSamples = rawWidth * State.RawHeight * 5 / 8;
    int64_t whole = 0;
    int64_t gathered = wholeSamples;
    const auto place = [&](int64_t Number, uint32_t Sample) {
        const int64_t row = Number / rawWidth - State.TopMargin;
        const int64_t col = Number % rawWidth - State.LeftMargin;
        if (row >= 0 && row < State.Height && col >= 0 && col < State.Width)
            put_sample(State, static_cast<int32_t>(row), static_cast<int32_t>(col), (Sample & 0x3FF) << 4);
    };
    TLoaderProgress progress(State, State.RawHeight);
    std::array<uint8_t, 10> group{};
    // Groups of five whole samples until the sensor's whole samples are read; the file holds every one of them.
    while (whole < wholeSamples) {
        if (!read_sensor_bytes(State, group.data(), static_cast<int32_t>(group.size())))
            return;
        if (whole % rawWidth == 0)
            progress.Step(static_cast<int32_t>(std::min<int64_t>(whole / rawWidth, INT32_MAX)));
        uint32_t spare = 0;
        for (size_t k = 0; k < 5; ++k) {
            const uint32_t sample = BigEndian16(group.data() + 2 * k);
            place(whole++, sample);
            spare = spare << 6 | sample >> 10;
        }
        for (int32_t shift = 20; shift >= 0; shift -= 10)
            place(gathered++, spare >> shift);
    }
}

void eight_bit_load_raw(TCVRawState& State)
{
    TStoredRow row;
    if (!row.Allocate(State, State.RawWidth, "eight_bit_load_raw"))
        return;
    TLoaderProgress progress(State, State.Height);
    for (int32_t r = 0; r < State.Height; ++r) {
        progress.Step(r);
        if (!row.Read(State))
            return;
        for (int32_t c = 0; c < State.Width && c < State.RawWidth; ++c)
            put_sample(State, r, c, uint32_t{row[c]} << 6);
    }
}

void packed10_casio_load_raw(TCVRawState& State)
{
    constexpr int32_t kRowBytes = 3232;
    constexpr int32_t kSamples = 2576;
    TStoredRow row;
    if (!row.Allocate(State, kRowBytes, "packed10_casio_load_raw"))
        return;
    TLoaderProgress progress(State, State.Height);
    for (int32_t r = 0; r < State.Height; ++r) {
        progress.Step(r);
        if (!row.Read(State))
            return;
        for (int32_t c = 0; c < kSamples && c < State.Width; ++c) {
            // Four 10-bit fields in five bytes, from the top of the big-endian 40-bit group.
            const uint8_t* b = row.Data() + c / 4 * 5;
            const uint64_t bits = uint64_t{BigEndian32(b)} << 8 | b[4];
            const uint32_t sample = static_cast<uint32_t>(bits >> (30 - 10 * (c % 4))) & 0x3FF;
            put_sample(State, r, c, sample << 4);
        }
    }
}

void nucore_load_raw(TCVRawState& State)
{
    TStoredRow row;
    if (!row.Allocate(State, int64_t{State.Width} * 2, "nucore_load_raw"))
        return;
    // One model stores its rows from the bottom up, the even ones first.
    const bool bottomUp = TextOf(State.Model).starts_with('B') && State.Width == 2598;
    TLoaderProgress progress(State, State.Height);
    for (int32_t i = 0; i < State.Height; ++i) {
        progress.Step(i);
        if (!row.Read(State))
            return;
        const int32_t r = bottomUp ? State.Height - 1 - i / 2 - (i % 2 != 0 ? State.Height / 2 : 0) : i;
        for (int32_t c = 0; c < State.Width; ++c)
            put_sample(State, r, c, uint32_t{row[2 * c]} * 4 + uint32_t{row[2 * c + 1]} * 1024);
    }
}

void reversed16_imacon_load_raw(TCVRawState& State)
{
    constexpr int64_t kData = 49384;
    constexpr int32_t kSamples = 4090;
    TStoredRow row;
    SeekTo(State, kData);
    if (!row.Allocate(State, kSamples * 2, "reversed16_imacon_load_raw"))
        return;
    TLoaderProgress progress(State, State.Height);
    for (int32_t i = 0; i < State.Height; ++i) {
        progress.Step(i);
        if (!row.Read(State))
            return;
        for (int32_t c = 0; c < State.Width; ++c) {
            const int32_t sample = State.Width - 1 - c;
            if (sample < kSamples)
                put_sample(State, State.Height - 1 - i, c, row.Le16(sample));
        }
    }
}

void unpacked_be16_load_raw(TCVRawState& State)
{
    unpacked_load_raw(State, true, 0, "unpacked_be16_load_raw");
}

void unpacked_be_hi12_load_raw(TCVRawState& State)
{
    unpacked_load_raw(State, true, 2, "unpacked_be_hi12_load_raw");
}

void unpacked_be_lo12_load_raw(TCVRawState& State)
{
    unpacked_load_raw(State, true, -2, "unpacked_be_lo12_load_raw");
}

void unpacked_be_lo10_load_raw(TCVRawState& State)
{
    unpacked_load_raw(State, true, -4, "unpacked_be_lo10_load_raw");
}

void unpacked_le_hi12_load_raw(TCVRawState& State)
{
    unpacked_load_raw(State, false, 2, "unpacked_le_hi12_load_raw");
}

} // namespace qm::camera_raw
