// Small pictures and listeners shared by the black-and-white, channel and statistics tests.
#pragma once

#include "core/bitmap/bitmap.h"
#include "processing/component/corvane_proc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qm::test {

// The ends of the 32-bit range, as the tests of arguments far out of range pass them.
inline constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// A cv24RGB picture of width x height from one grey level per pixel, rows from the top (r = g = b, so the
// library grey is the level).
inline void FillGreys(TCVBitmap& b, int32_t width, const std::vector<uint8_t>& levels)
{
    const auto height = static_cast<int32_t>(levels.size()) / width;
    ASSERT_TRUE(b.Allocate(width, height, cv24RGB));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            std::memset(b.GetScanLine(y) + 3 * x, levels[static_cast<size_t>(y * width + x)], 3);
}

// A level per pixel that neighbours do not share, the same for the same seed everywhere.
inline uint8_t NoiseLevel(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t v = seed * 2654435761u + static_cast<uint32_t>(x) * 40503u + static_cast<uint32_t>(y) * 9973u;
    v ^= v >> 13;
    v *= 2246822519u;
    v ^= v >> 16;
    return static_cast<uint8_t>(v);
}

// The bits of a cv1g picture, one string per row from the top.
inline std::vector<std::string> BitRows(TCVBitmap& b)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        std::string s;
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            s += b.GetPixels_cv1g(x, y) ? '1' : '0';
        rows.push_back(s);
    }
    return rows;
}

// The pixel bytes of every row, without the row padding. Sized once and copied a row at a time: the tests of
// strips 65535 rows tall take it before every call, where a growing vector's inserts cost more than the call.
inline std::vector<uint8_t> PixelBytesOf(TCVBitmap& b)
{
    const auto rowBytes = (static_cast<size_t>(b.GetWidth()) * static_cast<size_t>(b.GetBitCount()) + 7) / 8;
    std::vector<uint8_t> bytes(rowBytes * static_cast<size_t>(std::max(b.GetHeight(), 0)));
    if (bytes.empty())
        return bytes;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        std::memcpy(bytes.data() + static_cast<size_t>(y) * rowBytes, b.GetScanLine(y), rowBytes);
    return bytes;
}

// Pixel x of row y as its bytes (a 1-bit pixel as 0 or 1).
inline std::vector<uint8_t> PixelAt(TCVBitmap& b, int32_t x, int32_t y)
{
    if (b.GetPixelFormat() == cv1g)
        return {static_cast<uint8_t>(b.GetPixels_cv1g(x, y) ? 1 : 0)};
    const int32_t n = b.GetBitCount() / 8;
    const uint8_t* p = b.GetScanLine(y) + static_cast<ptrdiff_t>(x) * n;
    return {p, p + n};
}

// What a routine or a component reports.
struct TReportLog
{
    std::vector<int32_t> Values;
    std::vector<TObject*> Senders;
    int32_t Finished = 0;

    TCVProgressEvent Event()
    {
        return [this](TObject* sender, int32_t per) {
            Values.push_back(per);
            Senders.push_back(sender);
        };
    }
    TProgressRec Record(TObject* sender)
    {
        TProgressRec rec;
        rec.OnProgress = Event();
        rec.Sender = sender;
        return rec;
    }
    void Listen(TCorvaneProc& proc)
    {
        proc.OnProgress = Event();
        proc.OnFinishWork = [this](TObject* sender) {
            ++Finished;
            Senders.push_back(sender);
        };
    }
};

} // namespace qm::test
