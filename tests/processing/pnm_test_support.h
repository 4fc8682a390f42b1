// Binary PNM files (P4 bits, P5 grey, P6 colour, maxval 255) as pictures and back, for the tests that compare our
// results with ImageMagick's on the same file.
#pragma once

#include "core/bitmap/bitmap.h"
#include "support/byte_fixtures.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>

namespace qm::test {

struct TPnm
{
    std::string Header;
    TBytes Pixels;
    int32_t Width = 0;
    int32_t Height = 0;
    TCVPixelFormat Format = cvnull;
};

// The header (magic, width, height and, but for P4, maxval: each field followed by one whitespace byte) and the
// pixel bytes after it.
inline TPnm SplitPnm(const TBytes& file)
{
    TPnm pnm;
    const bool bits = file.size() > 1 && file[1] == '4';
    pnm.Format = bits ? cv1g : file.size() > 1 && file[1] == '5' ? cv8g : cv24RGB;
    const int fieldCount = bits ? 3 : 4;
    size_t at = 0;
    for (int fields = 0; fields < fieldCount && at < file.size(); ++at)
        if (file[at] == '\n' || file[at] == ' ')
            ++fields;
    pnm.Header.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
    pnm.Pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    const char* text = pnm.Header.data();
    const char* end = text + pnm.Header.size();
    const auto width = std::from_chars(text + 3, end, pnm.Width);
    std::from_chars(width.ptr + 1, end, pnm.Height);
    return pnm;
}

// The bytes of pixel x of a row in PNM order: red first where a cv24RGB pixel stores blue first.
inline int32_t PnmRowByte(TCVPixelFormat format, int32_t x, int32_t c)
{
    return format == cv24RGB ? 3 * x + (2 - c) : x;
}

// The file's pixels in a picture of its own format (a 1-bit row keeps the file's bits, filler bits included).
inline void LoadPnm(const TBytes& file, TCVBitmap& b)
{
    const TPnm pnm = SplitPnm(file);
    ASSERT_TRUE(b.Allocate(pnm.Width, pnm.Height, pnm.Format));
    const int32_t rowBytes = pnm.Format == cv1g ? (pnm.Width + 7) / 8 : pnm.Width * (pnm.Format == cv24RGB ? 3 : 1);
    ASSERT_EQ(pnm.Pixels.size(), static_cast<size_t>(rowBytes) * static_cast<size_t>(pnm.Height));
    for (int32_t y = 0; y < pnm.Height; ++y) {
        const uint8_t* from = pnm.Pixels.data() + static_cast<ptrdiff_t>(y) * rowBytes;
        uint8_t* row = b.GetScanLine(y);
        if (pnm.Format == cv24RGB)
            for (int32_t x = 0; x < pnm.Width; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    row[PnmRowByte(cv24RGB, x, c)] = from[3 * x + c];
        else
            std::copy_n(from, rowBytes, row);
    }
}

// The picture as a PNM file's pixel bytes: 1-bit rows with their filler bits clear, as the tools write them.
inline TBytes PnmPixelsOf(TCVBitmap& b)
{
    const TCVPixelFormat format = b.GetPixelFormat();
    TBytes out;
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.GetScanLine(y);
        if (format == cv1g) {
            const int32_t bytes = (b.GetWidth() + 7) / 8;
            out.insert(out.end(), row, row + bytes);
            if (const int32_t used = b.GetWidth() % 8; used != 0)
                out.back() = static_cast<uint8_t>(out.back() & (0xFF << (8 - used)));
            continue;
        }
        const int32_t channels = format == cv24RGB ? 3 : 1;
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            for (int32_t c = 0; c < channels; ++c)
                out.push_back(row[PnmRowByte(format, x, c)]);
    }
    return out;
}

} // namespace qm::test
