// The PackBits decoder and encoder.
#include "codecs/compression/packbits.h"

#include <algorithm>

namespace qm {

// Decoder and encoder both walk their input by index and emit whole codes. The three-argument
// decoder does the work; the other starts it at 0 and drops the final position. The encoder keeps
// pending literals only as a start index, and writes them when a long enough run or the end of the
// row closes them.
size_t UnpackBits(std::span<const uint8_t> Packed, size_t& Position, std::span<uint8_t> Out)
{
    size_t in = std::min(Position, Packed.size());
    size_t out = 0;
    while (in < Packed.size() && out < Out.size()) {
        const auto n = static_cast<int8_t>(Packed[in++]);
        if (n >= 0) {
            // Input advances by length, output by taken: with n = 5 and 2 bytes of room, 2 are
            // copied and 6 skipped.
            const size_t length = std::min(static_cast<size_t>(n) + 1, Packed.size() - in);
            const size_t taken = std::min(length, Out.size() - out);
            std::copy_n(Packed.begin() + static_cast<std::ptrdiff_t>(in), taken,
                        Out.begin() + static_cast<std::ptrdiff_t>(out));
            in += length;
            out += taken;
        } else if (n != -128 && in < Packed.size()) {
            // A header of -3 gives 4 copies.
            const size_t taken = std::min(static_cast<size_t>(1 - n), Out.size() - out);
            std::fill_n(Out.begin() + static_cast<std::ptrdiff_t>(out), taken, Packed[in++]);
            out += taken;
        }
    }
    Position = in;
    return out;
}

size_t UnpackBits(std::span<const uint8_t> Packed, std::span<uint8_t> Out)
{
    size_t position = 0;
    return UnpackBits(Packed, position, Out);
}

void PackBits(std::span<const uint8_t> Row, std::vector<uint8_t>& Out)
{
    Out.clear();
    size_t literal = 0; // where the pending literal bytes start
    auto flush = [&](size_t End) {
        while (literal < End) {
            const size_t length = std::min<size_t>(End - literal, 128);
            Out.push_back(static_cast<uint8_t>(length - 1));
            Out.insert(Out.end(), Row.begin() + static_cast<std::ptrdiff_t>(literal),
                       Row.begin() + static_cast<std::ptrdiff_t>(literal + length));
            literal += length;
        }
    };
    size_t i = 0;
    while (i < Row.size()) {
        size_t run = 1;
        while (i + run < Row.size() && run < 128 && Row[i + run] == Row[i])
            ++run;
        if (run >= 4) {
            flush(i);
            // A run of 4 is stored as -3 (0xFD) and one of 128 as -127 (0x81), so -128 never comes
            // out.
            Out.push_back(static_cast<uint8_t>(1 - static_cast<int32_t>(run)));
            Out.push_back(Row[i]);
            literal = i + run;
        }
        // A shorter run leaves literal where it was, so its bytes join the pending ones.
        i += run;
    }
    flush(Row.size());
}

} // namespace qm
