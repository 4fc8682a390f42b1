// Bilevel rows, pictures and streams for the fax and TIFF LZW codec tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/base/streams.h"
#include "support/limited_stream.h"
#include "support/stream_bytes.h"

namespace qm::test {

using TRows = std::vector<std::vector<uint8_t>>;

inline int32_t BitRowBytes(int32_t Width)
{
    return (Width + 7) / 8;
}

// Clears the bits past Width in the last byte, so rows compare by their pixels only.
inline std::vector<uint8_t> MaskedRow(std::vector<uint8_t> Row, int32_t Width)
{
    if (Width % 8 != 0 && !Row.empty())
        Row.back() = static_cast<uint8_t>(Row.back() & (0xFF00U >> (Width % 8)));
    return Row;
}

// A row with its pixels inverted (the fax encoders take 1 for black, the decoders give 1 for white).
inline std::vector<uint8_t> Inverted(std::vector<uint8_t> Row, int32_t Width)
{
    for (uint8_t& b : Row)
        b = static_cast<uint8_t>(~b);
    return MaskedRow(std::move(Row), Width);
}

// The kinds of picture the round trips run over.
enum class TPattern
{
    Random,
    Sparse,
    White,
    Black,
    Alternating,
    Stripes,
    Diagonal
};

inline TRows MakePicture(TPattern Pattern, int32_t Width, int32_t Height, uint32_t Seed)
{
    std::mt19937 random(Seed);
    TRows rows(static_cast<size_t>(Height), std::vector<uint8_t>(static_cast<size_t>(BitRowBytes(Width)), 0));
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            bool black = false;
            switch (Pattern) {
            case TPattern::Random:
                black = (random() & 1U) != 0;
                break;
            case TPattern::Sparse:
                black = random() % 23 == 0;
                break;
            case TPattern::White:
                break;
            case TPattern::Black:
                black = true;
                break;
            case TPattern::Alternating:
                black = ((x + y) & 1) != 0;
                break;
            case TPattern::Stripes:
                black = (x / 5 + y / 3) % 2 == 0;
                break;
            case TPattern::Diagonal:
                black = std::abs(x - y * 3) < 4 || x % 97 == 13;
                break;
            }
            if (black)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80U >> (x % 8));
        }
    }
    return rows;
}

} // namespace qm::test
