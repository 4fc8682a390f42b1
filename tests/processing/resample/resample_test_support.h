// Shared helpers of the resampling tests: seeded pictures, pixel bytes, and a progress recorder.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bitmap/bitmap.h"

namespace qm::test {

// Bytes that hold the pixels of a row: whole bytes for 1-bit rows, padding excluded.
inline int64_t RowPixelBytes(TCVBitmap& b)
{
    return (int64_t{b.GetWidth()} * b.GetBitCount() + 7) / 8;
}

// A picture whose pixel bytes come from a seeded generator (padding bytes too, so nothing reads as zero).
inline std::unique_ptr<TCVBitmap> RandomPicture(int32_t width, int32_t height, TCVPixelFormat format, uint32_t seed)
{
    auto b = std::make_unique<TCVBitmap>(width, height, format);
    uint32_t state = seed * 2654435761u + 1u;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = b->GetScanLine(y);
        for (int64_t i = 0; i < b->GetRowLen(); ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = static_cast<uint8_t>(state >> 24);
        }
    }
    return b;
}

// A picture of the given bytes: Rows holds Height rows of pixel bytes each.
inline std::unique_ptr<TCVBitmap> PictureOf(int32_t width, TCVPixelFormat format,
                                            const std::vector<std::vector<uint8_t>>& rows)
{
    auto b = std::make_unique<TCVBitmap>(width, static_cast<int32_t>(rows.size()), format);
    for (size_t y = 0; y < rows.size(); ++y)
        std::memcpy(b->GetScanLine(static_cast<int32_t>(y)), rows[y].data(), rows[y].size());
    return b;
}

// Every pixel byte of every row, row after row.
inline std::vector<uint8_t> PixelBytes(TCVBitmap& b)
{
    std::vector<uint8_t> bytes;
    const int64_t n = RowPixelBytes(b);
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.GetScanLine(y);
        bytes.insert(bytes.end(), row, row + n);
    }
    return bytes;
}

inline std::vector<uint8_t> RowBytes(TCVBitmap& b, int32_t y)
{
    const uint8_t* row = b.GetScanLine(y);
    return std::vector<uint8_t>(row, row + RowPixelBytes(b));
}

// Fills every byte of every row (padding included) with Value, so untouched bytes show.
inline void FillBytes(TCVBitmap& b, uint8_t value)
{
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        std::memset(b.GetScanLine(y), value, static_cast<size_t>(b.GetRowLen()));
}

// Records the percentages a routine reports, checking the sender.
struct ProgressLog
{
    TObject Sender;
    TObject* SeenSender = nullptr;
    std::vector<int32_t> Values;

    TCVProgressEvent Event()
    {
        return [this](TObject* sender, int32_t percent) {
            SeenSender = sender;
            Values.push_back(percent);
        };
    }
};

} // namespace qm::test
