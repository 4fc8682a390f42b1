// Small encoders for the Huffman-coded sensor data, written from the schemes' descriptions: each turns known
// stored samples into the bytes a loader reads, for the tests, the fuzz seeds and the bench. Codes follow from
// the code-length tables the decoder builds its trees from (shortest codes first, in symbol order).
#pragma once

#include "camera_raw_builder.h"
#include "codecs/camera_raw/camera_raw_huffman.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test::camera_raw {

// Bits written most significant first; with Stuff, a 0 byte follows every 0xFF byte. The last byte is padded
// with 1 bits.
class TBitWriter
{
public:
    explicit TBitWriter(bool Stuff) : FStuff(Stuff) {}

    void Put(uint32_t Bits, int32_t Count)
    {
        for (int32_t i = Count - 1; i >= 0; --i) {
            FByte = static_cast<uint8_t>((FByte << 1) | ((Bits >> i) & 1));
            if (++FFill == 8)
                Emit();
        }
    }
    std::vector<uint8_t> Finish()
    {
        while (FFill != 0)
            Put(1, 1);
        return Bytes;
    }
    // Pads the last byte and appends the marker 0xFF Code, which is not stuffed.
    void Marker(uint8_t Code)
    {
        Finish();
        Bytes.push_back(0xFF);
        Bytes.push_back(Code);
    }

    std::vector<uint8_t> Bytes;

private:
    void Emit()
    {
        Bytes.push_back(FByte);
        if (FStuff && FByte == 0xFF)
            Bytes.push_back(0);
        FByte = 0;
        FFill = 0;
    }
    bool FStuff;
    uint8_t FByte = 0;
    int32_t FFill = 0;
};

struct TCode
{
    uint32_t Bits = 0;
    int32_t Length = 0;
};

// The codes of a tree's leaves (-256 to 255), looked up directly: encoders write millions of symbols.
class TCodes
{
public:
    void emplace(int32_t Leaf, TCode Code)
    {
        TCode& c = FCodes.at(static_cast<size_t>(Leaf + 256));
        if (c.Length == 0)
            c = Code;
    }
    const TCode& operator[](int32_t Leaf) const { return FCodes.at(static_cast<size_t>(Leaf + 256)); }

private:
    std::vector<TCode> FCodes = std::vector<TCode>(512);
};

// Symbol -> code of a table of 16 counts and its symbols; the first of repeated symbols wins.
inline TCodes CodesFromCounts(std::span<const uint8_t> Table)
{
    TCodes codes;
    uint32_t code = 0;
    size_t symbol = 16;
    for (int32_t length = 1; length <= 16; ++length, code <<= 1)
        for (int32_t i = 0; i < Table[static_cast<size_t>(length - 1)]; ++i, ++code, ++symbol)
            codes.emplace(Table[symbol], TCode{code, length});
    return codes;
}

// Leaf -> code of one tree given as (depth, leaf) pairs, codes given in pair order; starts at pair Next and moves
// it past the tree.
inline TCodes CodesFromDepths(std::span<const qm::camera_raw::TDepthLeaf> Pairs, size_t& Next)
{
    TCodes codes;
    uint32_t code = 0;
    int32_t length = 0;
    bool first = true;
    while (Next < Pairs.size()) {
        const qm::camera_raw::TDepthLeaf pair = Pairs[Next++];
        if (!first)
            ++code;
        // The next leaf in depth-first order: one past the previous code, extended or cut to the leaf's depth.
        code = pair.Depth >= length ? code << (pair.Depth - length) : code >> (length - pair.Depth);
        length = pair.Depth;
        first = false;
        codes.emplace(pair.Leaf, TCode{code, length});
        if (code + 1 == (1u << length))
            break; // the last code of its length: the tree is complete
    }
    return codes;
}

inline void PutCode(TBitWriter& Writer, const TCodes& Codes, int32_t Symbol)
{
    const TCode& code = Codes[Symbol];
    if (code.Length == 0)
        throw std::logic_error("no code for symbol " + std::to_string(Symbol));
    Writer.Put(code.Bits, code.Length);
}

// The bit length of a difference, and its bits (a negative one stored as D + 2^length - 1).
inline int32_t DifferenceLength(int32_t D)
{
    int32_t length = 0;
    for (uint32_t m = static_cast<uint32_t>(D < 0 ? -D : D); m != 0; m >>= 1)
        ++length;
    return length;
}
inline uint32_t DifferenceBits(int32_t D, int32_t Length)
{
    return static_cast<uint32_t>(D < 0 ? D + (1 << Length) - 1 : D);
}

// CRW ------------------------------------------------------------------------------------------------------------

// The sensor record of a compressed CRW: with low bits, the two low bits of every sample (four to a byte) from
// file position 26, then 514 bytes, then the coded high bits; without, 514 bytes then the coded samples. Samples
// are RawHeight x RawWidth (a multiple of 8 each way), 10 bits, or 12 with low bits. The coded data ends in a
// stuffed 0xFF, as a camera's padding does, which also marks it as coded data for the low-bit test.
inline std::vector<uint8_t> EncodeCanonSensor(const std::vector<uint16_t>& Samples, int32_t RawWidth, int32_t RawHeight,
                                              int32_t TableSet, bool LowBits)
{
    std::vector<uint8_t> record;
    if (LowBits) {
        record.assign(Samples.size() / 4, 0);
        for (size_t k = 0; k < Samples.size(); ++k)
            record[k / 4] = static_cast<uint8_t>(record[k / 4] | (Samples[k] & 3) << (2 * (k % 4)));
    }
    // What lies between is not read; with low bits it holds no coded data, which the low-bit test must see.
    record.insert(record.end(), 514, LowBits ? 0xFF : 0x00);
    const auto first = CodesFromCounts(qm::camera_raw::canon_table(TableSet, 0));
    const auto second = CodesFromCounts(qm::camera_raw::canon_table(TableSet, 1));
    TBitWriter out(true);
    int32_t carry = 0;
    std::vector<int32_t> diff(Samples.size());
    for (int32_t row = 0; row < RawHeight; ++row) {
        int32_t base[2] = {512, 512};
        for (int32_t col = 0; col < RawWidth; ++col) {
            const size_t k = static_cast<size_t>(row) * RawWidth + col;
            const int32_t high = LowBits ? Samples[k] >> 2 : Samples[k];
            diff[k] = high - base[col & 1];
            base[col & 1] = high;
        }
    }
    for (size_t block = 0; block < Samples.size() / 64; ++block) {
        const int32_t* d = diff.data() + block * 64;
        const int32_t dc = d[0] - carry;
        carry = d[0];
        const int32_t dcLength = DifferenceLength(dc);
        PutCode(out, first, dcLength);
        out.Put(DifferenceBits(dc, dcLength), dcLength);
        int32_t run = 0;
        int32_t last = 63;
        while (last > 0 && d[last] == 0)
            --last;
        for (int32_t i = 1; i <= last; ++i) {
            if (d[i] == 0) {
                ++run;
                continue;
            }
            for (; run > 15; run -= 16)
                PutCode(out, second, 0xF0);
            const int32_t length = DifferenceLength(d[i]);
            PutCode(out, second, run << 4 | length);
            out.Put(DifferenceBits(d[i], length), length);
            run = 0;
        }
        if (last < 63)
            PutCode(out, second, 0);
    }
    std::vector<uint8_t> coded = out.Finish();
    coded.push_back(0xFF);
    coded.push_back(0x00);
    record.insert(record.end(), coded.begin(), coded.end());
    return record;
}

// A CRW file with the sensor record first in the root heap (so at file position 26, where the loader looks for
// it) and the camera's make, model, sensor size and table set in a sub-heap.
inline std::vector<uint8_t> MakeCompressedCRW(std::string_view Model, const std::vector<uint16_t>& Samples,
                                              int32_t RawWidth, int32_t RawHeight, int32_t TableSet, bool LowBits)
{
    TCiffHeap properties;
    properties.Add(0x080A, MakeModel("Canon", Model))
        .Add(0x1031, SensorSize(static_cast<uint32_t>(RawWidth), static_cast<uint32_t>(RawHeight)))
        .Add(0x1835, Words({static_cast<uint32_t>(TableSet), 0}));
    TCiffHeap root;
    root.Add(0x2005, EncodeCanonSensor(Samples, RawWidth, RawHeight, TableSet, LowBits)).AddHeap(0x300A, properties);
    return MakeCRW(root);
}

// The sensor record of a CRW whose sensor is one level throughout: the blocks the compressed loader decodes for a
// RawWidth x RawHeight sensor (bands of 8 rows, RawWidth / 8 blocks each), coded without low bits. Zeros pad it
// to 16 KB, so that the loader's low-bit test sees coded data only whatever the file holds after the record, and
// to a quarter byte a sample, the least a camera's record holds, which identification's size guard expects.
inline std::vector<uint8_t> LevelCanonSensor(uint32_t RawWidth, uint32_t RawHeight)
{
    const auto blocks = static_cast<int32_t>((RawHeight + 7) / 8 * (RawWidth / 8));
    std::vector<uint8_t> record =
        EncodeCanonSensor(std::vector<uint16_t>(static_cast<size_t>(blocks) * 64, 512), 64, blocks, 0, false);
    record.resize(std::max<size_t>({record.size(), 16384, size_t{RawWidth} * RawHeight / 4}), 0);
    return record;
}

// A Canon CRW as cameras write it in outline: the sensor record first in the root heap (at file position 26,
// where the loader looks for it), the make and model and the sensor size in a sub-heap (0x300A), and any
// embedded JPEG pictures.
inline std::vector<uint8_t> MakeCanonCRW(std::string_view Model, uint32_t Width, uint32_t Height,
                                         const std::vector<std::vector<uint8_t>>& Jpegs = {})
{
    TCiffHeap properties;
    properties.Add(0x080A, MakeModel("Canon", Model)).Add(0x1031, SensorSize(Width, Height));
    TCiffHeap root;
    root.Add(0x2005, LevelCanonSensor(Width, Height)).AddHeap(0x300A, properties);
    for (const std::vector<uint8_t>& jpeg : Jpegs)
        root.Add(0x2007, jpeg);
    return MakeCRW(root);
}

// A CRW with its sensor record, a heap with texts, maker-note records, the image size and two JPEG pictures, the
// larger in a sub-heap.
inline std::vector<uint8_t> MakeCRWWithPictures(const std::vector<uint8_t>& SmallJpeg,
                                                const std::vector<uint8_t>& LargeJpeg)
{
    TCiffHeap images;
    images.Add(0x2008, LargeJpeg);
    TCiffHeap properties;
    properties.Add(0x080A, MakeModel("Canon", "Canon EOS D60"))
        .Add(0x1031, SensorSize(20, 14))
        .Add(0x0805, TextBytes("a description"))
        .Add(0x080B, TextBytes("Firmware 1.0"))
        .Add(0x102A, Words({5, 6, 7, 8}))
        .Add(0x102D, Words({9}))
        .Add(0x1810, Words({640, 0, 480, 0}))
        .Add(0x0815, TextBytes("dropped"));
    TCiffHeap root;
    root.Add(0x2005, LevelCanonSensor(20, 14))
        .AddHeap(0x300A, properties)
        .Add(0x2007, SmallJpeg)
        .AddHeap(0x3004, images);
    return MakeCRW(root);
}

// Lossless JPEG ----------------------------------------------------------------------------------------------------

// The two code tables: every length category (0 to 16) a 5-bit code, the second table in the reverse order so that
// a decoder mixing up the columns' tables fails.
inline std::vector<uint8_t> LosslessJpegTable(int32_t Index)
{
    std::vector<uint8_t> table(16, 0);
    table[4] = 17;
    for (int32_t s = 0; s <= 16; ++s)
        table.push_back(static_cast<uint8_t>(Index == 0 ? s : 16 - s));
    return table;
}

// A lossless JPEG stream of Rows x Columns samples (an even number of columns, the frame stating half of them, two
// components): predictor 1, so the first two columns of a row are predicted from the row above's, the others from
// the previous of their parity. With RestartRows, a restart interval of that many rows (ITU T.81: the interval
// counts pixels of both components; a restart marker, RST0 to RST7 in turn, ends each but the last, and the
// prediction starts afresh after it, as at the start of the scan).
inline std::vector<uint8_t> EncodeLosslessJpeg(const std::vector<uint16_t>& Samples, int32_t Columns, int32_t Rows,
                                               int32_t RestartRows = 0)
{
    TRawFile f(true);
    size_t at = 0;
    const auto segment = [&](uint32_t Tag, const std::vector<uint8_t>& Data) {
        f.U16At(at, Tag).U16At(at + 2, static_cast<uint32_t>(Data.size() + 2)).BytesAt(at + 4, Data);
        at += 4 + Data.size();
    };
    f.U16At(0, 0xFFD8);
    at = 2;
    std::vector<uint8_t> tables;
    std::vector<TCodes> codes;
    for (uint8_t index = 0; index < 2; ++index) {
        const std::vector<uint8_t> table = LosslessJpegTable(index);
        tables.push_back(index);
        tables.insert(tables.end(), table.begin(), table.end());
        codes.push_back(CodesFromCounts(table));
    }
    segment(0xFFC4, tables);
    const uint32_t width = static_cast<uint32_t>(Columns / 2);
    segment(0xFFC3, {12, static_cast<uint8_t>(Rows >> 8), static_cast<uint8_t>(Rows), static_cast<uint8_t>(width >> 8),
                     static_cast<uint8_t>(width), 2, 1, 0x11, 0, 2, 0x11, 0});
    if (RestartRows > 0) {
        const uint32_t interval = width * static_cast<uint32_t>(RestartRows);
        segment(0xFFDD, {static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval)});
    }
    segment(0xFFDA, {2, 1, 0x00, 2, 0x11, 1, 0, 0});
    TBitWriter out(true);
    int32_t vertical[2] = {0x800, 0x800};
    for (int32_t row = 0; row < Rows; ++row) {
        if (RestartRows > 0 && row > 0 && row % RestartRows == 0) {
            out.Marker(static_cast<uint8_t>(0xD0 + (row / RestartRows - 1) % 8));
            vertical[0] = vertical[1] = 0x800;
        }
        int32_t horizontal[2] = {0, 0};
        for (int32_t col = 0; col < Columns; ++col) {
            const int32_t v = Samples[static_cast<size_t>(row) * Columns + col];
            int32_t& predictor = col < 2 ? vertical[col & 1] : horizontal[col & 1];
            const int32_t d = v - predictor;
            predictor = v;
            if (col < 2)
                horizontal[col & 1] = v;
            const int32_t length = DifferenceLength(d);
            PutCode(out, codes[static_cast<size_t>(col & 1)], length);
            out.Put(DifferenceBits(d, length), length);
        }
    }
    f.BytesAt(at, out.Finish());
    f.U16At(f.Bytes.size(), 0xFFD9);
    return f.Bytes;
}

// Compressed Nikon data ---------------------------------------------------------------------------------------------

// The curve block (four vertical predictors, the curve's size and values) and the coded rows of Indices (curve
// positions, Rows x Columns), each column predicted as the lossless-JPEG scheme does but with a vertical
// predictor for each parity of row and column.
struct TNikonData
{
    std::vector<uint8_t> Curve;
    std::vector<uint8_t> Coded;
};
inline TNikonData EncodeNikon(const std::vector<uint16_t>& Indices, int32_t Columns, int32_t Rows,
                              const std::vector<uint16_t>& Curve, std::array<int16_t, 4> Vertical, bool BigEndian)
{
    static constexpr uint8_t kTable[] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0,  0,  0, 0,
                                         0, 5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12};
    TNikonData data;
    TRawFile curve(BigEndian);
    for (size_t i = 0; i < 4; ++i)
        curve.U16At(2 * i, static_cast<uint16_t>(Vertical[i]));
    curve.U16At(8, static_cast<uint32_t>(Curve.size()));
    for (size_t i = 0; i < Curve.size(); ++i)
        curve.U16At(10 + 2 * i, Curve[i]);
    data.Curve = curve.Bytes;
    const auto codes = CodesFromCounts(kTable);
    TBitWriter out(false);
    for (int32_t row = 0; row < Rows; ++row) {
        int32_t horizontal[2] = {0, 0};
        for (int32_t col = 0; col < Columns; ++col) {
            const int32_t v = Indices[static_cast<size_t>(row) * Columns + col];
            int32_t predictor =
                col < 2 ? Vertical[static_cast<size_t>(2 * (row & 1) + (col & 1))] : horizontal[col & 1];
            const int32_t d = v - predictor;
            if (col < 2)
                Vertical[static_cast<size_t>(2 * (row & 1) + (col & 1))] = static_cast<int16_t>(v);
            horizontal[col & 1] = v;
            const int32_t length = DifferenceLength(d);
            PutCode(out, codes, length);
            out.Put(DifferenceBits(d, length), length);
        }
    }
    data.Coded = out.Finish();
    return data;
}

// Three-layer sensor --------------------------------------------------------------------------------------------------

// The difference table of the three-layer files the tests write: index i has the 4-bit code i.
inline constexpr std::array<int16_t, 16> kFoveonDifferences = {0,   1,  -1,  2,   -2,   5,   -5,   10,
                                                               -10, 50, -50, 100, -100, 500, -500, 1000};

// An X3F file: the stored size, the difference table and codes at 260, then each stored row's three layers coded
// as indices of differences (Indices: RawHeight x RawWidth x 3), each row in whole 32-bit words stored first byte
// highest, with a word more after a row that ends on a word's end; then the property block naming make and model.
inline std::vector<uint8_t> MakeFoveonX3F(std::string_view Model, const std::vector<uint8_t>& Indices, int32_t RawWidth,
                                          int32_t RawHeight)
{
    TRawFile f;
    f.TextAt(0, "FOVb").U32At(248, static_cast<uint32_t>(RawWidth)).U32At(252, static_cast<uint32_t>(RawHeight));
    for (size_t i = 0; i < kFoveonDifferences.size(); ++i) {
        f.U16At(260 + 2 * i, static_cast<uint16_t>(kFoveonDifferences[i]));
        f.U32At(260 + 2048 + 4 * i, 4u << 27 | static_cast<uint32_t>(i));
    }
    size_t at = 260 + 2048 + 4096;
    for (int32_t row = 0; row < RawHeight; ++row) {
        std::vector<uint32_t> words;
        int32_t used = 0;
        for (int32_t k = 0; k < RawWidth * 3; ++k) {
            const uint32_t index = Indices[(static_cast<size_t>(row) * RawWidth * 3) + static_cast<size_t>(k)];
            for (int32_t b = 3; b >= 0; --b, ++used) {
                if (used % 32 == 0)
                    words.push_back(0);
                words.back() |= ((index >> b) & 1) << (31 - used % 32);
            }
        }
        if (used % 32 == 0 && row + 1 < RawHeight)
            words.push_back(0);
        TRawFile bigEndian(true);
        for (uint32_t w : words) {
            f.BytesAt(at, bigEndian.U32At(0, w).Bytes);
            at += 4;
        }
    }
    // The property block: a section whose text (16-bit characters) names the camera, found through the
    // directory whose offset is in the file's last 4 bytes.
    const size_t section = at + 16;
    f.U32At(section + 8, 0);
    const std::string text = "CAMMANUF" + std::string(1, '\0') + "SIGMA" + std::string(1, '\0') + "CAMMODEL" +
                             std::string(1, '\0') + std::string(Model) + std::string(1, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        f.U16At(section + 24 + 2 * i, static_cast<uint8_t>(text[i]));
    const size_t directory = section + 24 + 2 * text.size() + 8;
    f.TextAt(directory, "SECdCAMF").U32At(directory + 8, static_cast<uint32_t>(section));
    f.U32At(directory + 12, static_cast<uint32_t>(directory));
    return f.Bytes;
}

// Kodak tokens -------------------------------------------------------------------------------------------------------

// Writes tokens of the 18 trees and plain bits.
class TTokenWriter
{
public:
    TTokenWriter()
    {
        size_t next = 0;
        for (int32_t t = 0; t < 18; ++t)
            FCodes.push_back(CodesFromDepths(qm::camera_raw::kodak_token_pairs(), next));
    }
    TTokenWriter& Token(int32_t Tree, int32_t Leaf)
    {
        PutCode(Out, FCodes[static_cast<size_t>(Tree)], Leaf);
        return *this;
    }
    TTokenWriter& Bits(uint32_t Value, int32_t Count)
    {
        Out.Put(Value, Count);
        return *this;
    }
    TBitWriter Out{false};

private:
    std::vector<TCodes> FCodes;
};

} // namespace qm::test::camera_raw
