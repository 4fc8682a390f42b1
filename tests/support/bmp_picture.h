// 24-bit test pictures as rows of bytes, their inversion, and Windows bitmap files of them: what the main window's
// tests load through the open dialog and expect to see again.
#pragma once

#include "platform/base/records.h"
#include "support/byte_fixtures.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qm::test {

// A 24-bit picture: Width x Height rows of blue, green, red bytes, top row first.
struct TRowPicture
{
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<std::vector<uint8_t>> Rows;
    bool operator==(const TRowPicture&) const = default;
};

// A pattern in which neighbouring pixels differ, so that a picture shown one pixel off does not match.
inline TRowPicture MakeRowPicture(int32_t Width, int32_t Height)
{
    TRowPicture p{Width, Height, {}};
    for (int32_t y = 0; y < Height; ++y) {
        std::vector<uint8_t> row;
        for (int32_t x = 0; x < Width; ++x) {
            row.push_back(static_cast<uint8_t>(30 * x + 1));
            row.push_back(static_cast<uint8_t>(40 * y + 2));
            row.push_back(static_cast<uint8_t>(10 * (x + y) + 3));
        }
        p.Rows.push_back(row);
    }
    return p;
}

inline TRowPicture Inverted(TRowPicture p)
{
    for (auto& row : p.Rows)
        for (uint8_t& b : row)
            b = static_cast<uint8_t>(255 - b);
    return p;
}

// A Windows bitmap file of the picture: the 14-byte file header, a 40-byte information header and bottom-up rows
// padded to four bytes.
inline void WriteBmp(const std::filesystem::path& Path, const TRowPicture& P)
{
    const uint32_t stride = (static_cast<uint32_t>(P.Width) * 3 + 3) & ~3u;
    const uint32_t size = stride * static_cast<uint32_t>(P.Height);
    qm::RecordWriter out;
    out.WriteU8('B');
    out.WriteU8('M');
    out.WriteU32(54 + size);
    out.WriteU32(0);
    out.WriteU32(54);
    out.WriteU32(40);
    out.WriteU32(static_cast<uint32_t>(P.Width));
    out.WriteU32(static_cast<uint32_t>(P.Height));
    out.WriteU16(1);
    out.WriteU16(24);
    for (int i = 0; i < 6; ++i)
        out.WriteU32(0);
    for (int32_t y = P.Height - 1; y >= 0; --y) {
        std::vector<uint8_t> row = P.Rows[static_cast<size_t>(y)];
        row.resize(stride, 0);
        out.WriteBytes(row.data(), row.size());
    }
    WriteFileBytes(Path.string(), out.Take());
}

} // namespace qm::test
