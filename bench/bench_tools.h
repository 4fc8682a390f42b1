// What the benchmarks that time a command-line tool beside a codec share: the picture as the tool's PPM input,
// and the tool run once per iteration.
#pragma once

#include "core/bitmap/bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qm::bench {

// Writes a cv24RGB picture as a binary PPM (red, green, blue).
inline void WritePpm(TCVBitmap& Picture, const std::string& FileName)
{
    const int32_t width = Picture.GetWidth();
    std::ofstream ppm(FileName, std::ios::binary);
    ppm << "P6\n" << width << " " << Picture.GetHeight() << "\n255\n";
    std::string row(static_cast<size_t>(width) * 3, '\0');
    for (int32_t y = 0; y < Picture.GetHeight(); ++y) {
        const uint8_t* p = Picture.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<char>(p[3 * x + 2]);
            row[3 * x + 1] = static_cast<char>(p[3 * x + 1]);
            row[3 * x + 2] = static_cast<char>(p[3 * x]);
        }
        ppm.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

// Runs Command once per iteration; Pixels per iteration are the items processed.
inline void RunTool(benchmark::State& State, const std::string& Command, int64_t Pixels)
{
    for (auto _ : State)
        if (std::system(Command.c_str()) != 0)
            State.SkipWithError(("failed: " + Command).c_str());
    State.SetItemsProcessed(State.iterations() * Pixels);
}

} // namespace qm::bench
