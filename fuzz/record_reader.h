// Reads a fuzz input as records of little-endian fields; past the end every field reads as zero and every run of
// bytes as shorter, so a target never needs to check the input's length itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::fuzz {

class TRecordReader
{
public:
    TRecordReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    bool AtEnd() const { return FAt >= FSize; }
    uint8_t Byte() { return AtEnd() ? 0 : FData[FAt++]; }
    uint32_t Word(int Bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < Bytes; ++i)
            v |= uint32_t{Byte()} << (8 * i);
        return v;
    }
    // The next Count bytes in place, Count cut to what is left.
    const uint8_t* Take(size_t& Count)
    {
        Count = std::min(Count, FSize - std::min(FAt, FSize));
        const uint8_t* p = FData + std::min(FAt, FSize);
        FAt += Count;
        return p;
    }
    // The next Count bytes as a copy, fewer where the input ends.
    std::vector<uint8_t> Copy(size_t Count)
    {
        const uint8_t* p = Take(Count);
        return {p, p + Count};
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

} // namespace qm::fuzz
