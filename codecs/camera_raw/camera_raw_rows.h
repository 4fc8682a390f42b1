// What the loaders of stored rows share: the byte orders of their samples, one row buffer read at a time, and
// the guard that keeps a size read from a file from making a loader spin over data the file cannot hold.
#pragma once

#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm::camera_raw {

inline uint32_t BigEndian16(const uint8_t* At)
{
    return uint32_t{At[0]} << 8 | At[1];
}

inline uint32_t LittleEndian16(const uint8_t* At)
{
    return uint32_t{At[1]} << 8 | At[0];
}

inline uint32_t BigEndian32(const uint8_t* At)
{
    return uint32_t{At[0]} << 24 | uint32_t{At[1]} << 16 | uint32_t{At[2]} << 8 | At[3];
}

inline uint32_t LittleEndian32(const uint8_t* At)
{
    return uint32_t{At[3]} << 24 | uint32_t{At[2]} << 16 | uint32_t{At[1]} << 8 | At[0];
}

// One stored row of a fixed number of bytes, allocated once per load and read whole before its samples are
// placed; bytes past the end of the stream read as 0.
class TStoredRow
{
public:
    // Rows of Bytes bytes, the buffer holding Padding zero bytes more for a last group the row cuts short. False
    // (the load given up) when the size cannot be backed by the stream; raises through check_alloc when the
    // memory is not there.
    bool Allocate(TCVRawState& State, int64_t Bytes, std::string_view Stage, int64_t Padding = 0)
    {
        FStored = Bytes;
        if (Bytes > 0)
            return allocate_buffer(State, FBytes, Bytes + Padding, Stage);
        abandon_load(State);
        return false;
    }
    void Read(TCVRawState& State) { ReadBytes(State.Stream, FBytes.data(), static_cast<int32_t>(FStored)); }
    const uint8_t* Data() const { return FBytes.data(); }
    uint8_t operator[](int64_t At) const { return FBytes[static_cast<size_t>(At)]; }
    uint32_t Be16(int64_t Sample) const { return BigEndian16(FBytes.data() + 2 * Sample); }
    uint32_t Le16(int64_t Sample) const { return LittleEndian16(FBytes.data() + 2 * Sample); }

private:
    int64_t FStored = 0;
    std::vector<uint8_t> FBytes;
};

// True when Rows stored rows of Samples samples of Bits bits each may be decoded: their bytes pass the
// allocation guard against what the stream holds, as a buffer of them would. Otherwise the load is given up.
bool stored_rows_fit(TCVRawState& State, int64_t Samples, int64_t Rows, int32_t Bits);

// Skips Count bytes of the bit stream.
void skip_bit_bytes(TCVRawState& State, int64_t Count);

// The curve index of a decoded value: values outside the curve take its nearest end.
inline size_t CurveIndex(int64_t Value)
{
    return static_cast<size_t>(Value < 0 ? 0 : Value >= kCurveSize ? kCurveSize - 1 : Value);
}

} // namespace qm::camera_raw
