// Reads the binary Netpbm files the independent tools write (pnmtotiff's inputs, tifftopnm's, pdfimages',
// Ghostscript's and pdftoppm's outputs): PBM (P4), PGM (P5, 8-bit) and PPM (P6, 8-bit) rows as stored.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::test {

// A PBM, PGM or PPM file's rows as stored: PBM 1 = black, most significant bit first; PPM red, green, blue.
struct TNetpbm
{
    char Kind = 0; // '4', '5' or '6'
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<std::vector<uint8_t>> Rows;
};

inline TNetpbm ReadNetpbm(const std::vector<uint8_t>& File)
{
    TNetpbm pnm;
    EXPECT_TRUE(File.size() > 2 && File[0] == 'P' && File[1] >= '4' && File[1] <= '6') << "not a binary Netpbm file";
    if (File.size() <= 2)
        return pnm;
    pnm.Kind = static_cast<char>(File[1]);
    const bool bitmap = pnm.Kind == '4';
    size_t at = 2;
    std::vector<int32_t> numbers;
    while (numbers.size() < (bitmap ? 2U : 3U) && at < File.size()) {
        if (File[at] == '#') {
            while (at < File.size() && File[at] != '\n')
                ++at;
        } else if (File[at] >= '0' && File[at] <= '9') {
            int32_t n = 0;
            while (at < File.size() && File[at] >= '0' && File[at] <= '9')
                n = n * 10 + (File[at++] - '0');
            numbers.push_back(n);
            continue;
        }
        ++at;
    }
    ++at; // the single white-space character before the pixels
    EXPECT_GE(numbers.size(), 2U);
    if (numbers.size() < 2)
        return pnm;
    pnm.Width = numbers[0];
    pnm.Height = numbers[1];
    const auto width = static_cast<size_t>(pnm.Width);
    const size_t rowBytes = bitmap ? (width + 7) / 8 : pnm.Kind == '6' ? width * 3 : width;
    for (int32_t y = 0; y < pnm.Height && at + rowBytes <= File.size(); ++y, at += rowBytes)
        pnm.Rows.emplace_back(File.begin() + static_cast<std::ptrdiff_t>(at),
                              File.begin() + static_cast<std::ptrdiff_t>(at + rowBytes));
    EXPECT_EQ(pnm.Rows.size(), static_cast<size_t>(pnm.Height));
    return pnm;
}

} // namespace qm::test
