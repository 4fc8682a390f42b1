// Pixels and changing elements of bilevel rows, shared by the fax decoders and encoders.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qm::ccitt {

// Reverses the bit order of a byte (fill order 2).
inline uint8_t ReverseBits(uint8_t Byte)
{
    Byte = static_cast<uint8_t>(((Byte & 0xF0U) >> 4) | ((Byte & 0x0FU) << 4));
    Byte = static_cast<uint8_t>(((Byte & 0xCCU) >> 2) | ((Byte & 0x33U) << 2));
    return static_cast<uint8_t>(((Byte & 0xAAU) >> 1) | ((Byte & 0x55U) << 1));
}

inline int32_t RowBytes(int32_t Width)
{
    return Width <= 0 ? 0 : (Width + 7) / 8;
}

// A row read as colours; OneIsBlack tells the polarity (encoder rows) from the decoders' (1 = white).
struct TRowView
{
    const uint8_t* Bits;
    int32_t Width;
    bool OneIsBlack;

    // The colour of pixel X; the imaginary pixel before the row (X < 0) is white.
    bool Black(int32_t X) const
    {
        if (X < 0)
            return false;
        const bool one = ((Bits[X >> 3] >> (7 - (X & 7))) & 1U) != 0;
        return one == OneIsBlack;
    }

    // The first pixel after From whose colour is not Colour; Width when there is none.
    int32_t NextOther(int32_t From, bool Colour) const
    {
        int32_t x = std::max(From + 1, 0);
        while (x < Width && Black(x) == Colour)
            ++x;
        return x;
    }

    // b1: the first changing element after A0 whose colour is the opposite of Colour (the colour of A0); b2 the
    // next changing element after it. Both are Width when the row holds none.
    void ChangesAfter(int32_t A0, bool Colour, int32_t& B1, int32_t& B2) const
    {
        int32_t x = std::max(A0 + 1, 0);
        while (x < Width && !(Black(x) != Black(x - 1) && Black(x) != Colour))
            ++x;
        B1 = x;
        B2 = x < Width ? NextOther(x, Black(x)) : Width;
    }
};

// Sets pixels From .. To - 1 of a decoder row to black (0), clipped to the row; whole bytes at a time.
inline void PaintBlack(uint8_t* Row, int32_t Width, int32_t From, int32_t To)
{
    From = std::max(From, 0);
    To = std::min(To, Width);
    while (From < To && (From & 7) != 0) {
        Row[From >> 3] = static_cast<uint8_t>(Row[From >> 3] & ~(0x80U >> (From & 7)));
        ++From;
    }
    while (From + 8 <= To) {
        Row[From >> 3] = 0;
        From += 8;
    }
    while (From < To) {
        Row[From >> 3] = static_cast<uint8_t>(Row[From >> 3] & ~(0x80U >> (From & 7)));
        ++From;
    }
}

} // namespace qm::ccitt
