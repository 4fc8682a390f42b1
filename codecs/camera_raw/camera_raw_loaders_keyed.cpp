// The sensor-data loaders of the 45-degree sensors, whose stored rows run along the diagonals of the working
// picture, and of the two keyed layouts (Phase One backs and the DSC-F828), whose samples are scrambled with a
// key the file holds. Diagonal placement comes from fixed formulas, which a picture smaller than the sensor does
// not fit: every position is checked against the working picture like any other.
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"
#include "codecs/camera_raw/camera_raw_rows.h"
#include "core/base/numeric.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qm::camera_raw {

namespace {

// Rows of Count 16-bit samples, each handed to Place(row, sample index, value).
template <typename TPlace>
void load_diagonal_rows(TCVRawState& State, int32_t Rows, int32_t Count, bool BigEndian, std::string_view Stage,
                        TPlace Place)
{
    TStoredRow row;
    if (!row.Allocate(State, int64_t{Count} * 2, Stage))
        return;
    State.Diagonal = 1;
    TLoaderProgress progress(State, Rows);
    for (int32_t r = 0; r < Rows; ++r) {
        progress.Step(r);
        if (!row.Read(State))
            return;
        Place(r, [&](int32_t Sample) { return BigEndian ? row.Be16(Sample) : row.Le16(Sample); });
    }
}

// Rows of Columns little-endian samples of which the first Used + 1 run along a diagonal, shifted left by 2.
void fuji_diag_rows(TCVRawState& State, int32_t Columns, int32_t Used, int32_t Rows, std::string_view Stage)
{
    load_diagonal_rows(State, Rows, Columns, false, Stage, [&](int32_t Row, auto Sample) {
        for (int32_t col = 0; col <= Used; ++col)
            put_sample(State, Used - col + Row / 2, col + (Row + 1) / 2, Sample(col) << 2);
    });
}

// The two words of a Phase One sample pair, keyed: each word's bits alternate between the two keyed values.
std::array<uint32_t, 2> PhaseOnePair(uint32_t S0, uint32_t S1, uint32_t Key1, uint32_t Key2)
{
    const uint32_t a = S0 ^ Key1;
    const uint32_t b = S1 ^ Key2;
    return {(b & 0xAAAA) | (a & 0x5555), (a & 0xAAAA) | (b & 0x5555)};
}

} // namespace

void fuji_diag2944_load_raw(TCVRawState& State)
{
    constexpr int32_t kRows = 2144, kSamples = 2944, kUsed = 2880;
    SeekTo(State, Tell(State) + 141376);
    load_diagonal_rows(State, kRows, kSamples, true, "fuji_diag2944_load_raw", [&](int32_t Row, auto Sample) {
        for (int32_t col = 0; col < kUsed; ++col)
            put_sample(State, Row + (col + 1) / 2, kRows - 1 - Row + col / 2, Sample(col) << 2);
    });
}

void fuji_diag1472_load_raw(TCVRawState& State)
{
    SeekTo(State, Tell(State) + 11824);
    fuji_diag_rows(State, 1472, 1423, 2152, "fuji_diag1472_load_raw");
}

void fuji_diag2048_load_raw(TCVRawState& State)
{
    fuji_diag_rows(State, 2048, 2047, 3080, "fuji_diag2048_load_raw");
}

void fuji_diag_dual_load_raw(TCVRawState& State)
{
    constexpr int32_t kRows = 2168, kSamples = 2944, kFirst = 16, kUsed = 1439;
    load_diagonal_rows(State, kRows, kSamples, false, "fuji_diag_dual_load_raw", [&](int32_t Row, auto Sample) {
        for (int32_t col = 0; col <= kUsed; ++col)
            put_sample(State, kUsed - col + Row / 2, col + (Row + 1) / 2, Sample(kFirst + col));
    });
}

void phaseone_keyed_load_raw(TCVRawState& State)
{
    SeekTo(State, 8);
    const int64_t length = read_u32(State);
    SeekTo(State, Tell(State) + 296 + length);
    const uint32_t key1 = read_u16(State);
    const uint32_t key2 = read_u16(State);
    SeekTo(State, State.DataOffset + 12 + int64_t{State.TopMargin} * State.RawWidth * 2);
    TStoredRow row;
    if (!row.Allocate(State, int64_t{State.RawWidth} * 2, "phaseone_keyed_load_raw", 2))
        return;
    TLoaderProgress progress(State, State.Height);
    for (int32_t r = 0; r < State.Height; ++r) {
        progress.Step(r);
        if (!row.Read(State))
            return;
        for (int32_t col = 0; col < State.Width; ++col) {
            const int64_t stored = int64_t{col} + State.LeftMargin;
            if (stored >= State.RawWidth)
                break;
            const int64_t first = stored & ~int64_t{1};
            const std::array<uint32_t, 2> pair = PhaseOnePair(row.Be16(first), row.Be16(first + 1), key1, key2);
            put_sample(State, r, col, pair[static_cast<size_t>(stored & 1)]);
        }
    }
}

void f828_unscramble(TCVRawState& State, std::span<uint32_t> Words, bool Start, uint32_t Key)
{
    auto& pad = State.ScramblePad;
    if (Start) {
        for (size_t p = 0; p < 4; ++p)
            pad[p] = Key = Key * 48828125 + 1;
        pad[3] = pad[3] << 1 | (pad[0] ^ pad[2]) >> 31;
        for (size_t p = 4; p < 127; ++p)
            pad[p] = (pad[p - 4] ^ pad[p - 2]) << 1 | (pad[p - 3] ^ pad[p - 1]) >> 31;
        for (size_t p = 0; p < 127; ++p)
            pad[p] = static_cast<uint32_t>(CVSwapDWord(static_cast<int32_t>(pad[p])));
        State.PadIndex = 127;
    }
    for (uint32_t& word : Words) {
        const uint32_t i = State.PadIndex++;
        pad[i & 127] = pad[(i + 1) & 127] ^ pad[(i + 65) & 127];
        word ^= pad[i & 127];
    }
}

void f828_keyed_load_raw(TCVRawState& State)
{
    constexpr int64_t kKeyByte = 200896, kKeyBlock = 164600, kData = 862144;
    constexpr int32_t kSamples = 3343;
    // The key of the key block lies at a place the byte at kKeyByte chooses.
    SeekTo(State, kKeyByte);
    uint8_t choice = 0;
    ReadBytes(State.Stream, &choice, 1);
    SeekTo(State, kKeyByte + 4 * int64_t{choice} - 1);
    std::array<uint8_t, 4> keyBytes{};
    ReadBytes(State.Stream, keyBytes.data(), 4);
    SeekTo(State, kKeyBlock);
    std::array<uint32_t, 10> block{};
    std::array<uint8_t, 40> blockBytes{};
    ReadBytes(State.Stream, blockBytes.data(), 40);
    for (size_t w = 0; w < block.size(); ++w)
        block[w] = LittleEndian32(blockBytes.data() + 4 * w);
    f828_unscramble(State, block, true, BigEndian32(keyBytes.data()));
    // Bytes 22 to 25 of the unscrambled block, the last the most significant, key the data.
    uint32_t key = 0;
    for (size_t i = 26; i-- > 22;)
        key = key << 8 | ((block[i / 4] >> (8 * (i % 4))) & 0xFF);

    SeekTo(State, kData);
    // Rows too short for the samples the camera stores cannot be this camera's.
    if (State.RawWidth <= 0 || int64_t{State.RawWidth} / 2 * 2 < kSamples)
        return abandon_load(State);
    std::vector<uint32_t> words;
    if (!allocate_buffer(State, words, State.RawWidth / 2, "f828_keyed_load_raw"))
        return;
    TStoredRow bytes;
    if (!bytes.Allocate(State, int64_t{State.RawWidth} / 2 * 4, "f828_keyed_load_raw"))
        return;
    int64_t black = 0;
    TLoaderProgress progress(State, State.Height);
    for (int32_t r = 0; r < State.Height; ++r) {
        progress.Step(r);
        if (!bytes.Read(State))
            return;
        for (size_t w = 0; w < words.size(); ++w)
            words[w] = LittleEndian32(bytes.Data() + 4 * w);
        f828_unscramble(State, words, r == 0, key);
        for (int32_t c = 0; c < kSamples; ++c) {
            // The unscrambled bytes hold big-endian samples: sample c is bytes 2c and 2c + 1 of the row.
            const uint32_t word = words[static_cast<size_t>(c / 2)];
            const uint32_t sample =
                c % 2 == 0 ? (word & 0xFF) << 8 | (word >> 8 & 0xFF) : (word >> 16 & 0xFF) << 8 | word >> 24;
            if (!put_sample(State, r, c - State.LeftMargin, sample))
                black += sample;
        }
    }
    const int64_t count = int64_t{kSamples - State.Width} * State.Height;
    if (count > 0)
        State.BlackLevel = static_cast<int32_t>(black / count);
}

} // namespace qm::camera_raw
