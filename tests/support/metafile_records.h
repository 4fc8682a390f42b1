// Small Windows and enhanced metafiles written record by record, as their public layouts give them, for the tests
// of the player and of the imports that use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace qm::test {

// A Windows metafile: the placeable header (when a box is given), the nine-word header, the records and the end
// record. Parameters are 16-bit words.
class TWmfBuilder
{
public:
    // Without the placeable header.
    TWmfBuilder() = default;
    TWmfBuilder(int16_t Left, int16_t Top, int16_t Right, int16_t Bottom, uint16_t Inch)
        : FPlaceable(true), FBox{Left, Top, Right, Bottom}, FInch(Inch)
    {
    }

    TWmfBuilder& Record(uint16_t Function, std::initializer_list<uint16_t> Params)
    {
        return Record(Function, std::span<const uint16_t>(Params.begin(), Params.size()));
    }
    TWmfBuilder& Record(uint16_t Function, std::span<const uint16_t> Params)
    {
        const auto size = static_cast<uint32_t>(3 + Params.size());
        std::vector<uint16_t> words = {static_cast<uint16_t>(size & 0xFFFF), static_cast<uint16_t>(size >> 16),
                                       Function};
        words.insert(words.end(), Params.begin(), Params.end());
        FRecords.push_back(words);
        return *this;
    }
    // Words appended as they are, sizes included (for damaged records).
    TWmfBuilder& Raw(std::initializer_list<uint16_t> Words)
    {
        FRecords.emplace_back(Words);
        return *this;
    }
    TWmfBuilder& Objects(uint16_t Count)
    {
        FObjects = Count;
        return *this;
    }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint16_t> words;
        if (FPlaceable) {
            words = {0xCDD7, 0x9AC6, 0};
            for (const int16_t v : FBox)
                words.push_back(static_cast<uint16_t>(v));
            words.push_back(FInch);
            words.insert(words.end(), {0, 0});
            uint16_t sum = 0;
            for (const uint16_t w : words)
                sum ^= w;
            words.push_back(sum);
        }
        size_t total = 9 + 3;
        size_t largest = 3;
        for (const auto& r : FRecords) {
            total += r.size();
            largest = std::max(largest, r.size());
        }
        const auto size = static_cast<uint32_t>(total);
        const auto max = static_cast<uint32_t>(largest);
        words.insert(words.end(),
                     {1, 9, 0x0300, static_cast<uint16_t>(size & 0xFFFF), static_cast<uint16_t>(size >> 16), FObjects,
                      static_cast<uint16_t>(max & 0xFFFF), static_cast<uint16_t>(max >> 16), 0});
        for (const auto& r : FRecords)
            words.insert(words.end(), r.begin(), r.end());
        words.insert(words.end(), {3, 0, 0});
        std::vector<uint8_t> out;
        for (const uint16_t w : words) {
            out.push_back(static_cast<uint8_t>(w & 0xFF));
            out.push_back(static_cast<uint8_t>(w >> 8));
        }
        return out;
    }

private:
    bool FPlaceable = false;
    int16_t FBox[4] = {};
    uint16_t FInch = 0;
    uint16_t FObjects = 8;
    std::vector<std::vector<uint16_t>> FRecords;
};

// An enhanced metafile: the header (bounds in reference pixels, frame in hundredths of a millimetre, a reference
// device of 96 pixels per inch), the records and the end record. Parameters are 32-bit values.
class TEmfBuilder
{
public:
    TEmfBuilder(int32_t FrameRight, int32_t FrameBottom) : FFrameRight(FrameRight), FFrameBottom(FrameBottom) {}

    TEmfBuilder& Record(uint32_t Type, std::initializer_list<uint32_t> Params)
    {
        std::vector<uint32_t> words = {Type, static_cast<uint32_t>(8 + 4 * Params.size())};
        words.insert(words.end(), Params.begin(), Params.end());
        FRecords.push_back(words);
        return *this;
    }
    // Bytes appended as they are, a record's type and size included, padded with zeros to 32 bits.
    TEmfBuilder& RawBytes(const std::vector<uint8_t>& Bytes)
    {
        std::vector<uint32_t> words((Bytes.size() + 3) / 4, 0);
        for (size_t i = 0; i < Bytes.size(); ++i)
            words[i / 4] |= static_cast<uint32_t>(Bytes[i]) << (8 * (i % 4));
        FRecords.push_back(words);
        return *this;
    }
    TEmfBuilder& Handles(uint32_t Count)
    {
        FHandles = Count;
        return *this;
    }

    std::vector<uint8_t> Bytes() const
    {
        // 96 pixels per inch: 960 x 960 pixels on 254 x 254 millimetres.
        std::vector<uint32_t> words = {1,
                                       108,
                                       0,
                                       0,
                                       static_cast<uint32_t>(FFrameRight * 96 / 2540),
                                       static_cast<uint32_t>(FFrameBottom * 96 / 2540),
                                       0,
                                       0,
                                       static_cast<uint32_t>(FFrameRight),
                                       static_cast<uint32_t>(FFrameBottom),
                                       0x464D4520,
                                       0x10000,
                                       0,
                                       0,
                                       FHandles,
                                       0,
                                       0,
                                       0,
                                       960,
                                       960,
                                       254,
                                       254,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0};
        for (const auto& r : FRecords)
            words.insert(words.end(), r.begin(), r.end());
        words.insert(words.end(), {14, 20, 0, 16, 20});
        words[12] = static_cast<uint32_t>(words.size() * 4);
        words[13] = static_cast<uint32_t>(FRecords.size() + 2);
        std::vector<uint8_t> out;
        for (const uint32_t w : words)
            for (int k = 0; k < 4; ++k)
                out.push_back(static_cast<uint8_t>(w >> (8 * k)));
        return out;
    }

private:
    int32_t FFrameRight;
    int32_t FFrameBottom;
    uint32_t FHandles = 8;
    std::vector<std::vector<uint32_t>> FRecords;
};

} // namespace qm::test
