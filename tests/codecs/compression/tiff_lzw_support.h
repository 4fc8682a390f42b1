// Strips through the TIFF LZW encoder and decoder, and a reader and writer of raw code streams.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "codecs/compression/tiff_lzw.h"
#include "tests/codecs/tiff/tiff_codec_support.h"

namespace qm::test {

using TBytes = std::vector<uint8_t>;

// Count bytes below Alphabet from a seeded generator: the same bytes on every run.
inline TBytes RandomBytes(size_t Count, uint32_t Seed, uint32_t Alphabet)
{
    std::mt19937 random(Seed);
    TBytes bytes(Count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random() % Alphabet);
    return bytes;
}

// Codes Data as one strip, one encoder call per row of RowLength bytes.
inline TBytes LzwEncodeRows(const TBytes& Data, size_t RowLength)
{
    TMemoryStream stream;
    std::atomic<bool> aborting{false};
    void* id = nullptr;
    for (size_t at = 0; at < Data.size(); at += RowLength)
        TIFFLZWCompress(const_cast<uint8_t*>(Data.data() + at),
                        static_cast<int32_t>(std::min(RowLength, Data.size() - at)), &stream, id, aborting);
    TIFFLZWCompress(nullptr, 0, &stream, id, aborting);
    EXPECT_FALSE(aborting.load());
    EXPECT_EQ(id, nullptr);
    return StreamBytes(stream);
}

// Decodes Rows rows of RowLength bytes from one strip; a failed row fails the test and ends the strip.
inline TBytes LzwDecodeRows(const TBytes& Coded, int32_t RowLength, size_t Rows, int32_t FillOrder)
{
    TBytes out;
    void* id = nullptr;
    // The decoder needs a non-nil pointer even for an empty strip.
    uint8_t empty = 0;
    void* data = Coded.empty() ? static_cast<void*>(&empty) : const_cast<uint8_t*>(Coded.data());
    for (size_t y = 0; y < Rows; ++y) {
        const auto* row = static_cast<const uint8_t*>(
            TIFFLZWDecompress(data, static_cast<int32_t>(Coded.size()), RowLength, id, FillOrder));
        if (row == nullptr) {
            ADD_FAILURE() << "row " << y << " failed";
            break;
        }
        out.insert(out.end(), row, row + RowLength);
    }
    TIFFLZWDecompress(nullptr, 0, 0, id, FillOrder);
    return out;
}

// One code of a stream and the width it was read at.
struct TLzwCode
{
    int32_t Code;
    int32_t Width;
};

// Splits a code stream into its codes, following the width rules of the format (independently of the decoder).
inline std::vector<TLzwCode> LzwCodes(const TBytes& Coded)
{
    std::vector<TLzwCode> codes;
    int64_t bit = 0;
    int32_t width = 9;
    int32_t next = 258;
    bool afterClear = true;
    while (bit + width <= static_cast<int64_t>(Coded.size()) * 8) {
        int32_t code = 0;
        for (int32_t i = 0; i < width; ++i, ++bit)
            code = (code << 1) | ((Coded[static_cast<size_t>(bit >> 3)] >> (7 - (bit & 7))) & 1);
        codes.push_back({code, width});
        if (code == 257)
            break;
        if (code == 256) {
            width = 9;
            next = 258;
            afterClear = true;
            continue;
        }
        if (!afterClear) {
            ++next;
            width = next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
        }
        afterClear = false;
    }
    return codes;
}

// Packs codes of given widths from the most significant bit.
class TCodeWriter
{
public:
    void Put(uint32_t Code, int32_t Width)
    {
        for (int32_t i = Width - 1; i >= 0; --i) {
            if (FBits % 8 == 0)
                FBytes.push_back(0);
            FBytes.back() = static_cast<uint8_t>(FBytes.back() | (((Code >> i) & 1U) << (7 - FBits % 8)));
            ++FBits;
        }
    }
    TBytes Finish() const { return FBytes; }

private:
    TBytes FBytes;
    int64_t FBits = 0;
};

} // namespace qm::test
