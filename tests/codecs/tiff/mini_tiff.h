// Just enough TIFF for the codec tests: the strips and fields of a file's first page, a one-strip file around
// coded bytes, and the PBM and PGM files the netpbm tools give.
#pragma once

#include "tests/support/netpbm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

using TBytes = std::vector<uint8_t>;

struct TMiniTiff
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerSample = 1;
    int32_t Compression = 1;
    int32_t FillOrder = 1;
    uint32_t T4Options = 0;
    std::vector<TBytes> Strips;
};

// Reads the first directory of File; the test fails on anything it cannot follow.
inline TMiniTiff ReadMiniTiff(const TBytes& File)
{
    TMiniTiff tiff;
    const bool little = File.size() > 8 && File[0] == 'I';
    auto u16 = [&](size_t at) -> uint32_t {
        if (at + 2 > File.size())
            return 0;
        return little ? File[at] | File[at + 1] << 8 : File[at] << 8 | File[at + 1];
    };
    auto u32 = [&](size_t at) -> uint32_t {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    // The values of an entry (SHORT or LONG), inline or at their offset.
    auto values = [&](size_t entry) {
        const uint32_t type = u16(entry + 2);
        const uint32_t count = u32(entry + 4);
        const uint32_t size = type == 3 ? 2 : 4;
        const size_t at = count * size <= 4 ? entry + 8 : u32(entry + 8);
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(size == 2 ? u16(at + i * 2) : u32(at + i * 4));
        return out;
    };
    const size_t ifd = u32(4);
    std::map<uint32_t, std::vector<uint32_t>> tags;
    for (uint32_t i = 0; i < u16(ifd); ++i)
        tags[u16(ifd + 2 + i * 12)] = values(ifd + 2 + i * 12);
    auto first = [&](uint32_t tag, uint32_t fallback) {
        return tags.count(tag) != 0 && !tags[tag].empty() ? tags[tag][0] : fallback;
    };
    tiff.Width = static_cast<int32_t>(first(256, 0));
    tiff.Height = static_cast<int32_t>(first(257, 0));
    tiff.BitsPerSample = static_cast<int32_t>(first(258, 1));
    tiff.Compression = static_cast<int32_t>(first(259, 1));
    tiff.FillOrder = static_cast<int32_t>(first(266, 1));
    tiff.T4Options = first(292, 0);
    const auto& offsets = tags[273];
    const auto& counts = tags[279];
    EXPECT_EQ(offsets.size(), counts.size());
    for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
        EXPECT_LE(size_t{offsets[i]} + counts[i], File.size());
        tiff.Strips.emplace_back(File.begin() + offsets[i], File.begin() + offsets[i] + counts[i]);
    }
    return tiff;
}

// A little-endian file of one page in one strip: min-is-white when BitsPerSample is 1, else min-is-black grey.
inline TBytes WriteMiniTiff(const TBytes& Strip, int32_t Width, int32_t Height, int32_t BitsPerSample,
                            int32_t Compression)
{
    TBytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const std::vector<std::pair<uint32_t, uint32_t>> entries = {
        {256, static_cast<uint32_t>(Width)},
        {257, static_cast<uint32_t>(Height)},
        {258, static_cast<uint32_t>(BitsPerSample)},
        {259, static_cast<uint32_t>(Compression)},
        {262, BitsPerSample == 1 ? 0U : 1U},
        {273, 0},
        {277, 1},
        {278, static_cast<uint32_t>(Height)},
        {279, static_cast<uint32_t>(Strip.size())},
    };
    const uint32_t stripAt = 8 + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    put16(static_cast<uint32_t>(entries.size()));
    for (const auto& [tag, value] : entries) {
        put16(tag);
        put16(4);
        put32(1);
        put32(tag == 273 ? stripAt : value);
    }
    put32(0);
    out.insert(out.end(), Strip.begin(), Strip.end());
    return out;
}

} // namespace qm::test
