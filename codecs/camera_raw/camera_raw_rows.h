// What the loaders of stored rows share: the byte orders of their samples, the one reader of sensor bytes with
// its rule for a file that ends inside them, one row buffer read at a time, and the guard that keeps a size read
// from a file from making a loader spin over data the file cannot hold.
#pragma once

#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"

#include <cstdint>
#include <limits>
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

// Reads Count bytes of sensor data at the stream's position. Every sample a file stores lies inside it, so a read
// the stream cannot fill means the file is cut short: the load is marked so (mark_cut_short) and the result is
// false; the missing bytes read as 0.
[[nodiscard]] bool read_sensor_bytes(TCVRawState& State, void* Buffer, int32_t Count);

// One stored row of a fixed number of bytes, allocated once per load and read whole before its samples are
// placed; a row the file ends inside marks the load cut short.
class TStoredRow
{
public:
    // Rows of Bytes bytes, the buffer holding Padding zero bytes more for a last group the row cuts short. False
    // (the load given up) when the size cannot be backed by the stream or is beyond what one stream read takes;
    // raises through check_alloc when the memory is not there.
    bool Allocate(TCVRawState& State, int64_t Bytes, std::string_view Stage, int64_t Padding = 0)
    {
        FStored = Bytes;
        if (Bytes > 0 && Bytes <= std::numeric_limits<int32_t>::max())
            return allocate_buffer(State, FBytes, Bytes + Padding, Stage);
        abandon_load(State);
        return false;
    }
    // False, the load marked cut short, when the file ends inside the row.
    [[nodiscard]] bool Read(TCVRawState& State)
    {
        return read_sensor_bytes(State, FBytes.data(), static_cast<int32_t>(FStored));
    }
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
