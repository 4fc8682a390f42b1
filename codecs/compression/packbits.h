// PackBits, the byte-wise run-length code of TIFF strips, PSD rows and DICOM segments: a header byte n of 0..127
// is followed by n + 1 literal bytes, one of -127..-1 by a byte to repeat 1 - n times, and -128 does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm {

// Unpacks codes from Packed, from Position on, into Out until Out is full or the data end; returns the bytes
// written, and the bytes of Out past them keep their value. Position moves past every code read: a literal or a
// run that crosses the end of Out is read whole and what Out cannot take is dropped, not kept for the next call,
// so data that pack each row alone stay in step row after row. A literal the data cut short gives what is there;
// a run whose byte is missing gives nothing.
size_t UnpackBits(std::span<const uint8_t> Packed, size_t& Position, std::span<uint8_t> Out);

// The same from the start of Packed, for data that hold one row or one segment.
size_t UnpackBits(std::span<const uint8_t> Packed, std::span<uint8_t> Out);

// Packs Row into Out, replacing what Out held: runs of 4 to 128 equal bytes as runs, everything else as literals
// of at most 128 bytes. Three equal bytes stay literal, as a run would save nothing between two literals.
void PackBits(std::span<const uint8_t> Row, std::vector<uint8_t>& Out);

// The most bytes PackBits makes of Count bytes: all literal, one header for every 128.
inline int64_t PackBitsBound(int64_t Count)
{
    return Count + (Count + 127) / 128;
}

} // namespace qm
