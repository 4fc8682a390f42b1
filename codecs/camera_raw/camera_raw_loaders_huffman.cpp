// The sensor-data loaders that decode Huffman-coded differences: Canon's CRW scheme, lossless JPEG (the scan through
// the shared lossless-JPEG decoder, laid out here on the sensor, also in the sliced layout of the widest Canon
// sensor), the compressed Nikon scheme with its tone curve, the three-layer sensor's scheme and the Kodak token
// scheme. None of them trusts a size or a position taken from the file: every
// sample goes through the bounds-checked placement, and buffers sized from file values pass the allocation guard.
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"
#include "codecs/camera_raw/camera_raw_rows.h"

#include "codecs/compression/lossless_jpeg.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qm::camera_raw {

namespace {

bool IsKodak(const TCVRawState& State)
{
    return SameText(TextOf(State.Make), "KODAK");
}

// Sums the samples of visible rows that lie left or right of the visible columns: the sensor's masked margin,
// whose mean is the black level.
struct TMarginSum
{
    TCVRawState& State;
    int64_t Sum = 0;

    void Add(int32_t PictureRow, int32_t PictureCol, uint32_t Value)
    {
        if (PictureRow >= 0 && PictureRow < State.Height && (PictureCol < 0 || PictureCol >= State.Width))
            Sum += Value;
    }
    // The mean of the margin shifted like the placed samples, when the stored rows are wider than the picture.
    void SetBlackLevel(int32_t Shift)
    {
        const int64_t count = int64_t{State.RawWidth - State.Width} * State.Height;
        if (State.RawWidth > State.Width && count > 0)
            State.BlackLevel = static_cast<int32_t>((Sum << Shift) / count);
    }
};

// CRW ---------------------------------------------------------------------------------------------------------------

constexpr int64_t kCanonDataStart = 540;
constexpr int64_t kCanonLowBitsStart = 26;
constexpr int32_t kCanonBand = 8;

// Whether the file stores the two low bits of each sample ahead of the coded data: coded data stuffs every 0xFF
// with a 0, so a 0xFF followed by anything else, or no 0xFF at all, means the bytes are not coded data.
bool canon_low_bits_present(TCVRawState& State)
{
    SeekTo(State, 0);
    const std::vector<uint8_t> head = read_block(State, 16384);
    const size_t end = std::min<size_t>(head.size(), static_cast<size_t>(std::max<int64_t>(0, State.StreamSize)));
    bool sawFF = false;
    for (size_t i = kCanonDataStart; i + 1 < end; ++i) {
        if (head[i] != 0xFF)
            continue;
        if (head[i + 1] != 0)
            return true;
        sawFF = true;
    }
    return !sawFF;
}

// Decodes one band of RawWidth / 8 blocks of 64 differences into Band (8 stored rows).
struct TCanonDecoder
{
    TCVRawState& State;
    // Wide enough that no file's differences overflow them; samples keep their low 16 bits.
    int64_t Carry = 0;   // the running first difference of the blocks
    int64_t Counted = 0; // samples so far, to find the start of each stored row
    std::array<int64_t, 2> Base{};

    void DecodeBlock(std::array<int64_t, 64>& Diff)
    {
        Diff.fill(0);
        for (int32_t i = 0; i < 64; ++i) {
            const int32_t symbol = decode_symbol(State, i == 0 ? State.DecodeNodes.data() : State.SecondTree);
            if (symbol == 0 && i != 0)
                break;
            if (symbol == 0xFF)
                continue;
            i += symbol >> 4;
            const int32_t length = symbol & 15;
            if (length == 0)
                continue;
            const int32_t diff = read_difference(State, length);
            if (i < 64)
                Diff[static_cast<size_t>(i)] = diff;
        }
        Diff[0] += Carry;
        Carry = Diff[0];
    }

    void DecodeBand(std::vector<uint16_t>& Band)
    {
        std::array<int64_t, 64> diff{};
        const int32_t blocks = State.RawWidth / 8;
        for (int32_t block = 0; block < blocks; ++block) {
            DecodeBlock(diff);
            for (size_t i = 0; i < 64; ++i) {
                if (Counted++ % State.RawWidth == 0)
                    Base = {512, 512};
                Base[i & 1] += diff[i];
                Band[static_cast<size_t>(block) * 64 + i] = static_cast<uint16_t>(Base[i & 1]);
            }
        }
    }
};

// Appends the band's two low bits below each sample: four samples to a byte, from bit 0 up.
void AddCanonLowBits(TCVRawState& State, int32_t Row, std::vector<uint16_t>& Band)
{
    const int64_t resume = Tell(State);
    SeekTo(State, kCanonLowBitsStart + int64_t{Row} * State.RawWidth / 4);
    const std::vector<uint8_t> bytes = read_block(State, Band.size() / 4);
    const bool liftLow = State.RawWidth == 2672;
    for (size_t i = 0; i < bytes.size(); ++i)
        for (size_t r = 0; r < 4; ++r) {
            uint16_t& sample = Band[i * 4 + r];
            sample = static_cast<uint16_t>((sample << 2) + ((bytes[i] >> (2 * r)) & 3));
            if (liftLow && sample < 512)
                sample = static_cast<uint16_t>(sample + 2);
        }
    SeekTo(State, resume);
}

// Lossless JPEG --------------------------------------------------------------------------------------------------

constexpr int64_t kSliceWidth = 1680;
constexpr int64_t kLastSliceWidth = 1748;
constexpr int32_t kSlicedRawWidth = 5108;

// Where sample Index of the scan (rows of FrameWidth samples, FrameHeight of them) lies among the stored rows and
// columns.
void JpegPosition(const TCVRawState& State, int64_t FrameHeight, int64_t Index, int64_t& Row, int64_t& Col)
{
    if (State.RawWidth != kSlicedRawWidth) {
        Row = Index / State.RawWidth;
        Col = Index % State.RawWidth;
        return;
    }
    const int64_t slice = Index / (kSliceWidth * FrameHeight);
    if (slice < 2) {
        Row = Index / kSliceWidth % FrameHeight;
        Col = Index % kSliceWidth + slice * kSliceWidth;
    } else {
        Index -= 2 * kSliceWidth * FrameHeight;
        Row = Index / kLastSliceWidth;
        Col = Index % kLastSliceWidth + 2 * kSliceWidth;
    }
}

// True when no sample from Index on can land inside the picture.
bool PastPicture(const TCVRawState& State, int64_t FrameHeight, int64_t Index)
{
    int64_t row = 0, col = 0;
    const bool lastSlice = State.RawWidth != kSlicedRawWidth || Index >= 2 * kSliceWidth * FrameHeight;
    JpegPosition(State, FrameHeight, Index, row, col);
    return lastSlice && row - State.TopMargin >= State.Height;
}

// Nikon ------------------------------------------------------------------------------------------------------------

constexpr std::array<uint8_t, 29> kNikonTree = {0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0,  0,  0, 0,
                                                0, 5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12};

// Kodak tokens -----------------------------------------------------------------------------------------------------

constexpr int32_t kTokenTrees = 18;
constexpr int32_t kTokenLine = 386;
constexpr int32_t kTokenMaxHalfWidth = 384;

int32_t next_token(TCVRawState& State, int32_t Tree)
{
    if (State.NextFreeNode == State.DecodeNodes.data()) {
        size_t next = 0;
        for (int32_t t = 0; t < kTokenTrees; ++t)
            State.TokenTrees[static_cast<size_t>(t)] = build_decode_tree_int(State, kodak_token_pairs(), next);
    }
    if (Tree == kTokenTrees) {
        const bool fourFamily = State.Model[2] == '4';
        return fourFamily ? static_cast<int32_t>(read_bits(State, 5)) * 8 + 4
                          : static_cast<int32_t>(read_bits(State, 6)) * 4 + 2;
    }
    return decode_symbol(State, State.TokenTrees[static_cast<size_t>(Tree)]);
}

// The lines hold signed 16-bit values; a value that does not fit keeps its low 16 bits. Multipliers that rise
// from one row group to the next grow the lines 16-fold a time, and held wider they would soon overflow the
// predictions and the output scaling.
using TTokenLines = std::array<std::array<std::array<int16_t, kTokenLine>, 3>, 3>; // colour, line, column

struct TTokenDecoder
{
    TCVRawState& State;
    TTokenLines Lines{};
    std::array<int32_t, 3> Last{16, 16, 16};
    std::array<int32_t, 3> Mul{};
    int32_t HalfWidth = 0;

    int32_t Predict(int32_t C, int32_t Y, int32_t X) const
    {
        const auto& l = Lines[static_cast<size_t>(C)];
        const auto up = [&](int32_t x) -> int32_t { return l[static_cast<size_t>(Y - 1)][static_cast<size_t>(x)]; };
        const int32_t right = l[static_cast<size_t>(Y)][static_cast<size_t>(X + 1)];
        return C == 0 ? (up(X + 1) + 2 * up(X) + right) / 4 : (up(X) + right) / 2;
    }

    template <typename TSet>
    void ForFour(int32_t Col, TSet&& Set)
    {
        for (int32_t y = 1; y <= 2; ++y)
            for (int32_t x = Col + 1; x >= Col; --x)
                Set(y, x);
    }

    int32_t At(int32_t C, int32_t Y, int32_t X) const
    {
        return Lines[static_cast<size_t>(C)][static_cast<size_t>(Y)][static_cast<size_t>(X)];
    }

    void Set(int32_t C, int32_t Y, int32_t X, int32_t Value)
    {
        Lines[static_cast<size_t>(C)][static_cast<size_t>(Y)][static_cast<size_t>(X)] = static_cast<int16_t>(Value);
    }

    void Rescale(int32_t C)
    {
        int64_t val = ((0x1000000 / Last[static_cast<size_t>(C)] + 0x7FF) >> 12) * int64_t{Mul[static_cast<size_t>(C)]};
        const int32_t s = val > 65564 ? 10 : 12;
        val <<= 12 - s;
        for (auto& line : Lines[static_cast<size_t>(C)])
            for (int16_t& v : line)
                v = static_cast<int16_t>((v * val + (int64_t{1} << (s - 1)) - 1) >> s);
        Last[static_cast<size_t>(C)] = Mul[static_cast<size_t>(C)];
    }

    void RunMode(int32_t C, int32_t& Col)
    {
        int32_t n = 0;
        do {
            const int32_t k = next_token(State, 9);
            n = Col > 2 ? k + 1 : 1;
            for (int32_t i = 0; i < 8 && i < n && Col > 0; ++i) {
                Col -= 2;
                ForFour(Col, [&](int32_t y, int32_t x) { Set(C, y, x, Predict(C, y, x)); });
                if (i & 1)
                    ForFour(Col, [&](int32_t y, int32_t x) { Set(C, y, x, At(C, y, x) + next_token(State, 10) * 16); });
            }
        } while (n == 9);
    }

    void Pass(int32_t C, int32_t Row, int32_t R)
    {
        const int32_t mul = Mul[static_cast<size_t>(C)];
        Set(C, 1, HalfWidth, mul * 128);
        Set(C, 2, HalfWidth, mul * 128);
        int32_t tree = 1;
        int32_t col = HalfWidth;
        while (col > 0) {
            tree = next_token(State, tree);
            if (tree == 0) {
                RunMode(C, col);
                continue;
            }
            col -= 2;
            ForFour(col, [&](int32_t y, int32_t x) {
                Set(C, y, x,
                    tree == 8 ? next_token(State, kTokenTrees) * mul
                              : next_token(State, tree + 10) * 16 + Predict(C, y, x));
            });
        }
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < HalfWidth; ++x) {
                const int32_t v = std::max(0, At(C, y + 1, x) * 16 / mul);
                if (C == 0)
                    put_sample(State, Row + 2 * R + y, 2 * x + y, static_cast<uint32_t>(v));
                else if (C == 1)
                    put_sample(State, Row + 2 * y, 2 * x + 1, static_cast<uint32_t>(v));
                else
                    put_sample(State, Row + 2 * y + 1, 2 * x, static_cast<uint32_t>(v));
            }
        auto& lines = Lines[static_cast<size_t>(C)];
        if (C == 0)
            std::copy(lines[2].begin(), lines[2].begin() + (kTokenLine - 1), lines[0].begin() + 1);
        else
            lines[0] = lines[2];
    }

    // Restores the samples of the diagonal of each 2 x 2 cell from the difference the passes stored. A column at
    // the edge has one neighbour in the row, which stands for both.
    void Unfold(int32_t Row)
    {
        std::vector<uint32_t> raw(static_cast<size_t>(State.Width));
        for (int32_t row = Row; row < Row + 4; ++row) {
            for (int32_t x = 0; x < State.Width; ++x) {
                const uint16_t* s = place_sample(State, row, x);
                raw[static_cast<size_t>(x)] = s ? *s : 0;
            }
            for (int32_t x = (row + 1) & 1; x < State.Width; x += 2) {
                const int32_t left = raw[static_cast<size_t>(x > 0 ? x - 1 : x + 1)];
                const int32_t right = raw[static_cast<size_t>(x + 1 < State.Width ? x + 1 : x - 1)];
                const int32_t v = 2 * (static_cast<int32_t>(raw[static_cast<size_t>(x)]) - 2048) + (left + right) / 2;
                put_sample(State, row, x, static_cast<uint32_t>(std::max(0, v)));
            }
        }
    }
};

} // namespace

void canon_compressed_load_raw(TCVRawState& State)
{
    std::vector<uint16_t> band;
    if (State.RawWidth < 8 || State.RawHeight <= 0 ||
        !allocate_buffer(State, band, int64_t{kCanonBand} * State.RawWidth, "canon_compressed_load_raw"))
        return;
    const int32_t lowBits = canon_low_bits_present(State) ? 1 : 0;
    const int32_t shift = 4 - 2 * lowBits;
    canon_tables(State, State.CanonTableSet);
    SeekTo(State, kCanonDataStart + int64_t{lowBits} * State.RawHeight * State.RawWidth / 4);
    State.SkipAfterFF = 1;
    read_bits(State, -1);
    TCanonDecoder decoder{State};
    TMarginSum margin{State};
    TLoaderProgress progress(State, (State.RawHeight + kCanonBand - 1) / kCanonBand);
    for (int32_t row = 0; row < State.RawHeight && !State.LoadAbandoned; row += kCanonBand) {
        progress.Step(row / kCanonBand);
        decoder.DecodeBand(band);
        if (lowBits)
            AddCanonLowBits(State, row, band);
        for (int32_t r = 0; r < kCanonBand; ++r)
            for (int32_t col = 0; col < State.RawWidth; ++col) {
                const uint32_t value = band[static_cast<size_t>(r) * State.RawWidth + col];
                const int32_t pictureRow = row + r - State.TopMargin;
                const int32_t pictureCol = col - State.LeftMargin;
                if (!put_sample(State, pictureRow, pictureCol, value << shift))
                    margin.Add(pictureRow, pictureCol, value);
            }
    }
    margin.SetBlackLevel(shift);
}

void read_kodak_curve(TCVRawState& State, std::array<uint16_t, kCurveSize>& Curve)
{
    for (size_t i = 0; i < Curve.size(); ++i)
        Curve[i] = static_cast<uint16_t>(i);
    if (!IsKodak(State) || State.CurveOffset == 0)
        return;
    SeekTo(State, 12);
    const uint32_t entries = read_u16(State);
    for (uint32_t i = 0; i < entries && Tell(State) + 12 <= State.StreamSize; ++i) {
        const uint16_t tag = read_u16(State);
        read_u16(State);
        const uint32_t count = read_u32(State);
        const uint32_t value = read_u32(State);
        if (tag == 0x90D) {
            State.CurveOffset = static_cast<int32_t>(value);
            State.CurveLength = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
        }
    }
    const int32_t length = std::clamp(State.CurveLength, 0, kCurveSize);
    if (length > 0) {
        SeekTo(State, State.CurveOffset);
        for (int32_t i = 0; i < length; ++i)
            Curve[static_cast<size_t>(i)] = read_u16(State);
        std::fill(Curve.begin() + length, Curve.end(), Curve[static_cast<size_t>(length - 1)]);
        State.WhiteLevel = Curve[static_cast<size_t>(length - 1)] << 2;
    }
    SeekTo(State, State.DataOffset);
}

void ljpeg_huffman_load_raw(TCVRawState& State)
{
    std::array<uint16_t, kCurveSize> curve{};
    read_kodak_curve(State, curve);
    // The scan is decoded from memory by the one lossless-JPEG decoder; this loader lays its rows out on the sensor
    // (the widest sensor's slices), maps them through the curve and sums the margins.
    const int64_t start = Tell(State);
    std::vector<uint8_t> data;
    if (State.RawWidth <= 0 ||
        !allocate_buffer(State, data, std::max<int64_t>(0, State.StreamSize - start), "ljpeg_huffman_load_raw"))
        return;
    ReadBytes(State.Stream, data.data(), static_cast<int32_t>(data.size()));
    ljpeg::THeader header;
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8 || !ljpeg::ReadHeader(data.data(), data.size(), header))
        return abandon_load(State);
    const int64_t frameHeight = header.Frame.Height;
    TMarginSum margin{State};
    uint32_t smallest = UINT32_MAX;
    TLoaderProgress progress(State, header.Frame.Height);
    const ljpeg::TScanEnd end =
        ljpeg::DecodeRows(data.data(), data.size(), header, [&](int32_t JRow, std::span<const uint16_t> Samples) {
            progress.Step(JRow);
            const int64_t first = int64_t{JRow} * static_cast<int64_t>(Samples.size());
            if (PastPicture(State, frameHeight, first))
                return false;
            for (size_t jcol = 0; jcol < Samples.size(); ++jcol) {
                int64_t row = 0, col = 0;
                JpegPosition(State, frameHeight, first + static_cast<int64_t>(jcol), row, col);
                const uint32_t curved = curve[std::min<size_t>(Samples[jcol], kCurveSize - 1)];
                const auto pictureRow = static_cast<int32_t>(std::min<int64_t>(row - State.TopMargin, INT32_MAX));
                const auto pictureCol = static_cast<int32_t>(col - State.LeftMargin);
                if (put_sample(State, pictureRow, pictureCol, curved << 2))
                    smallest = std::min(smallest, curved);
                else
                    margin.Add(pictureRow, pictureCol, curved);
            }
            return true;
        });
    if (end == ljpeg::TScanEnd::Ended)
        return mark_cut_short(State);
    if (end == ljpeg::TScanEnd::Failed)
        return abandon_load(State);
    margin.SetBlackLevel(2);
    if (IsKodak(State) && smallest != UINT32_MAX)
        State.BlackLevel = static_cast<int32_t>(smallest << 2);
}

void nikon_compressed_load_raw(TCVRawState& State)
{
    reset_decode_pool(State);
    build_decode_tree(State, kNikonTree);
    SeekTo(State, State.CurveOffset);
    std::array<int64_t, 4> vertical{};
    for (int64_t& v : vertical)
        v = static_cast<int16_t>(read_u16(State));
    const int32_t size = read_u16(State);
    std::vector<uint16_t> curve;
    // A curve of no values leaves nothing to index: the file cannot be decoded.
    if (size == 0) {
        abandon_load(State);
        return;
    }
    if (!allocate_buffer(State, curve, size, "nikon_compressed_load_raw"))
        return;
    for (uint16_t& c : curve)
        c = read_u16(State);
    SeekTo(State, State.DataOffset);
    read_bits(State, -1);
    TLoaderProgress progress(State, State.Height);
    for (int32_t row = 0; row < State.Height && !State.LoadAbandoned; ++row) {
        progress.Step(row);
        std::array<int64_t, 2> horizontal{};
        for (int32_t col = 0; col < State.RawWidth; ++col) {
            const size_t parity = static_cast<size_t>(col & 1);
            const int32_t diff = read_difference(State, decode_symbol(State, State.DecodeNodes.data()));
            if (col < 2) {
                int64_t& v = vertical[static_cast<size_t>(2 * (row & 1)) + parity];
                v += diff;
                horizontal[parity] = v;
            } else {
                horizontal[parity] += diff;
            }
            const int64_t index = std::clamp<int64_t>(horizontal[parity], 0, size - 1);
            put_sample(State, row, col - State.LeftMargin, uint32_t{curve[static_cast<size_t>(index)]} << 2);
        }
    }
}

void foveon_huffman_load_raw(TCVRawState& State)
{
    constexpr int64_t kTables = 260;
    std::array<int16_t, 1024> diff{};
    std::array<uint32_t, 1024> codes{};
    SeekTo(State, kTables);
    for (int16_t& d : diff)
        d = static_cast<int16_t>(read_u16(State));
    for (uint32_t& c : codes)
        c = read_u32(State);
    reset_decode_pool(State);
    const TDecodeNode* root = build_foveon_tree(State, codes);

    uint32_t buffer = 0;
    int32_t position = 0;
    const auto bit = [&]() {
        position = (position + 31) & 31;
        if (position == 31) {
            uint8_t b[4];
            static_cast<void>(read_sensor_bytes(State, b, 4)); // the row loop stops at the mark
            buffer = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
        }
        return (buffer >> position) & 1;
    };
    TLoaderProgress progress(State, State.RawHeight);
    for (int32_t row = 0; row < State.RawHeight && !State.LoadAbandoned; ++row) {
        progress.Step(row);
        std::array<int16_t, 3> predictor{};
        if (row > 0 && position == 0)
            SeekTo(State, Tell(State) + 4);
        position = 0;
        for (int32_t col = 0; col < State.RawWidth; ++col) {
            for (size_t c = 0; c < 3; ++c) {
                const TDecodeNode* node = root;
                while (node->Branch[0] != nullptr)
                    node = node->Branch[bit()];
                predictor[c] = static_cast<int16_t>(predictor[c] + diff[static_cast<size_t>(node->Leaf)]);
            }
            uint16_t* pixel = pixel_at(State, row - State.TopMargin, col - State.LeftMargin);
            if (pixel == nullptr)
                continue;
            for (size_t c = 0; c < 3; ++c)
                if (predictor[c] > 0)
                    pixel[c] = static_cast<uint16_t>(predictor[c]);
        }
    }
}

void kodak_token_load_raw(TCVRawState& State)
{
    TTokenDecoder decoder{State};
    decoder.HalfWidth = State.Width / 2;
    // The line buffers hold 384 columns a colour, and the passes step two columns at a time. The unfolding of the
    // diagonal needs a neighbour in the row, so a picture narrower than two columns cannot be decoded.
    if (State.Width < 2 || decoder.HalfWidth > kTokenMaxHalfWidth || decoder.HalfWidth % 2 != 0) {
        abandon_load(State);
        return;
    }
    for (auto& colour : decoder.Lines)
        for (auto& line : colour)
            line.fill(2048);
    reset_decode_pool(State);
    read_bits(State, -1);
    TLoaderProgress progress(State, (State.Height + 3) / 4);
    for (int32_t row = 0; row < State.Height && !State.LoadAbandoned; row += 4) {
        progress.Step(row / 4);
        for (int32_t& m : decoder.Mul)
            m = static_cast<int32_t>(read_bits(State, 6));
        // A multiplier of 0 divides the lines by nothing: the file cannot be decoded.
        if (std::find(decoder.Mul.begin(), decoder.Mul.end(), 0) != decoder.Mul.end()) {
            abandon_load(State);
            return;
        }
        for (int32_t c = 0; c < 3; ++c) {
            decoder.Rescale(c);
            for (int32_t r = 0; r <= (c == 0 ? 1 : 0); ++r)
                decoder.Pass(c, row, r);
        }
        decoder.Unfold(row);
    }
}

} // namespace qm::camera_raw
