// Byte strings for the tests that build or compare file data: whole files, concatenation, text, and JPEG marker
// segments, with the JPEG tool fixtures by name.
#pragma once

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace qm::test {

using TBytes = std::vector<uint8_t>;

// The whole file; a file that cannot be opened fails the test that asked for it.
inline TBytes ReadFileBytes(const std::string& Path)
{
    std::ifstream file(Path, std::ios::binary);
    EXPECT_TRUE(file.good()) << Path;
    return TBytes(std::istreambuf_iterator<char>(file), {});
}

inline void WriteFileBytes(const std::string& Path, const TBytes& Bytes)
{
    std::ofstream file(Path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    EXPECT_TRUE(file.good()) << Path;
}

// The last Count bytes, or all of them when there are fewer.
inline TBytes Tail(const TBytes& Bytes, size_t Count)
{
    return Count <= Bytes.size() ? TBytes(Bytes.end() - static_cast<std::ptrdiff_t>(Count), Bytes.end()) : Bytes;
}

// The folder of the JPEG files made by cjpeg, djpeg and jpegtran, and one of them by name.
inline const std::string kJpegToolsData = TestDataDir() + "/jpeg_tools/";

inline TBytes JpegToolsFixture(const std::string& Name)
{
    return ReadFileBytes(kJpegToolsData + Name);
}

inline TBytes Text(const std::string& S)
{
    return TBytes(S.begin(), S.end());
}

inline TBytes Concat(std::initializer_list<TBytes> Parts)
{
    TBytes all;
    for (const TBytes& p : Parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A JPEG marker segment: 0xFF, the code, the big-endian length (the payload's plus 2) and the payload.
inline TBytes Segment(uint8_t Code, const TBytes& Payload)
{
    const size_t length = Payload.size() + 2;
    return Concat({{0xFF, Code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)}, Payload});
}

} // namespace qm::test
