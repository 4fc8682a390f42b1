// Whole strips through the fax encoders and decoders, one call per row as the TIFF and PDF code make them.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "codecs/compression/ccitt_fax.h"
#include "tests/codecs/tiff/tiff_codec_support.h"

namespace qm::test {

// Runs the row-at-a-time fax functions over whole strips for the tests. A TCoding value picks the
// functions to call, and both directions must be given the same coding, Width and FillOrder for
// the rows to match. EncodeStrip lends EncodeInto a memory stream and an abort flag, and
// DecodeStrip walks the resulting bytes row by row. Rows go in with 1 for black and come back with
// 1 for white, so a decoded strip is compared with InvertedPicture of its source.
enum class TCoding
{
    ModifiedHuffman,
    Group3,
    Group3TwoD,
    Group4
};

// Encodes Rows (1 = black) into Stream with one call per row and the finishing call.
inline void EncodeInto(TCoding Coding, const TRows& Rows, int32_t Width, int32_t FillOrder, TStream& Stream,
                       std::atomic<bool>& Aborting)
{
    // One state lasts for the whole strip and goes to each row's call and the finishing call.
    // Modified Huffman takes none, as its rows stand alone.
    TCCITTEncoderState state;
    for (const auto& row : Rows) {
        switch (Coding) {
        case TCoding::ModifiedHuffman:
            CCITTHuffmanPutLine(row.data(), Width, &Stream, Aborting, FillOrder);
            break;
        case TCoding::Group3:
            CCITTHuffmanPutLineG3(row.data(), Width, &Stream, state, Aborting, FillOrder);
            break;
        case TCoding::Group3TwoD:
            CCITTHuffmanPutLineG32D(row.data(), Width, &Stream, state, Aborting, FillOrder);
            break;
        case TCoding::Group4:
            CCITTHuffmanPutLineG4(row.data(), Width, &Stream, state, Aborting, FillOrder);
            break;
        }
    }
    // A null row marks the end of the strip and needs the same state as the rows before it. It is
    // sent even when Rows is empty.
    switch (Coding) {
    case TCoding::ModifiedHuffman:
        break;
    case TCoding::Group3:
        CCITTHuffmanPutLineG3(nullptr, Width, &Stream, state, Aborting, FillOrder);
        break;
    case TCoding::Group3TwoD:
        CCITTHuffmanPutLineG32D(nullptr, Width, &Stream, state, Aborting, FillOrder);
        break;
    case TCoding::Group4:
        CCITTHuffmanPutLineG4(nullptr, Width, &Stream, state, Aborting, FillOrder);
        break;
    }
}

inline std::vector<uint8_t> EncodeStrip(TCoding Coding, const TRows& Rows, int32_t Width, int32_t FillOrder)
{
    TMemoryStream stream;
    std::atomic<bool> aborting{false};
    EncodeInto(Coding, Rows, Width, FillOrder, stream, aborting);
    EXPECT_FALSE(aborting.load());
    return StreamBytes(stream);
}

// Decodes Height rows of a strip as the TIFF reader does; the rows come back with 1 for white, masked to Width.
inline TRows DecodeStrip(TCoding Coding, const std::vector<uint8_t>& Data, int32_t Width, int32_t Height,
                         int32_t FillOrder, bool FillBits = true)
{
    const int32_t size = static_cast<int32_t>(Data.size());
    TRows rows;
    std::vector<uint8_t> row(static_cast<size_t>(BitRowBytes(Width)));
    // All ones is white in the decoder's output, the imaginary line above the first row that
    // two-dimensional coding starts from. The loop never rewrites this buffer itself, it only
    // hands it to each call.
    std::vector<uint8_t> reference(row.size(), 0xFF);
    // The two positions advance differently: bit is absolute from the start of Data and is
    // replaced by each call's result, while offset counts bytes and grows by it.
    int64_t bit = 0;
    int32_t offset = 0;
    for (int32_t y = 0; y < Height; ++y) {
        switch (Coding) {
        case TCoding::ModifiedHuffman:
            offset += CCITTHuffmanGetLine(row.data(), Data.data() + offset, size - offset, Width, FillOrder);
            break;
        case TCoding::Group3:
            bit = CCITTHuffmanGetLineAt(row.data(), Data.data(), size, Width, bit, FillOrder);
            break;
        case TCoding::Group3TwoD:
        case TCoding::Group4:
            // FillBits matters for Group3TwoD alone; Group4 passes false whatever the caller gave.
            bit = CCITT3_2D_GetLine(row.data(), Data.data(), size, Width, reference.data(), bit, FillOrder,
                                    Coding == TCoding::Group3TwoD && FillBits);
            break;
        }
        // Ending exactly on the last bit is allowed: for 10 bytes, 80 passes and 81 does not.
        EXPECT_LE(bit, int64_t{size} * 8);
        rows.push_back(MaskedRow(row, Width));
    }
    return rows;
}

inline TRows InvertedPicture(const TRows& Rows, int32_t Width)
{
    TRows out;
    for (const auto& row : Rows)
        out.push_back(Inverted(row, Width));
    return out;
}

} // namespace qm::test
