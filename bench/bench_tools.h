// What the benchmarks that time a command-line tool beside a codec share: the picture as the tool's PPM input,
// and the tool run once per iteration.
#pragma once

#include "core/bitmap/bitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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

// A typed page as a PBM file (1 is black): lines of glyph-sized black blocks with margins, as a fax of a letter
// looks to the coder.
inline void WriteTypedPage(const std::string& FileName, int32_t Width, int32_t Height)
{
    std::ofstream pbm(FileName, std::ios::binary);
    pbm << "P4\n" << Width << " " << Height << "\n";
    const int32_t rowBytes = (Width + 7) / 8;
    std::string row(static_cast<size_t>(rowBytes), '\0');
    uint32_t noise = 777;
    for (int32_t y = 0; y < Height; ++y) {
        std::fill(row.begin(), row.end(), '\0');
        const bool inLine = y > 300 && y < Height - 300 && (y % 50) < 30;
        for (int32_t x = 240; inLine && x < Width - 240; x += 24) {
            noise = noise * 1664525u + 1013904223u;
            if ((noise >> 28) < 3) // a space between words
                continue;
            const int32_t glyph = 8 + static_cast<int32_t>((noise >> 20) & 7);
            for (int32_t i = x; i < x + glyph; ++i)
                row[static_cast<size_t>(i / 8)] =
                    static_cast<char>(row[static_cast<size_t>(i / 8)] | (0x80 >> (i % 8)));
        }
        pbm.write(row.data(), rowBytes);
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

// Times Routine on a fresh copy of Picture each iteration; the copy is made outside the timing.
template <typename Routine>
void RunOnCopy(benchmark::State& State, TCVBitmap& Picture, Routine routine)
{
    TCVBitmap copy;
    for (auto _ : State) {
        State.PauseTiming();
        copy.Assign(&Picture);
        State.ResumeTiming();
        routine(copy);
        benchmark::DoNotOptimize(copy.GetScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * int64_t{Picture.GetWidth()} * Picture.GetHeight());
}

// A temporary folder, removed with this object, holding a cv24RGB picture as the vips tool's native file
// (Native) and the name for the tool's results (Out). Ready tells whether the tool could read the picture.
struct TVipsFolder
{
    std::filesystem::path Folder;
    std::string Native;
    std::string Out;
    bool Ready = false;

    TVipsFolder(TCVBitmap& Picture, const std::string& Name)
        : Folder(std::filesystem::temp_directory_path() / ("qm_bench_" + Name + "_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(Folder);
        const std::string ppm = (Folder / "picture.ppm").string();
        Native = (Folder / "picture.v").string();
        Out = (Folder / "out.v").string();
        WritePpm(Picture, ppm);
        Ready = std::system(("vips copy " + ppm + " " + Native).c_str()) == 0;
    }
    ~TVipsFolder() { std::filesystem::remove_all(Folder); }
    TVipsFolder(const TVipsFolder&) = delete;
    TVipsFolder& operator=(const TVipsFolder&) = delete;

    // Runs "vips Arguments" on one thread once per iteration.
    void Run(benchmark::State& State, const std::string& Arguments, int64_t Pixels) const
    {
        if (!Ready) {
            State.SkipWithError("the vips tool is not installed");
            return;
        }
        RunTool(State, "VIPS_CONCURRENCY=1 vips " + Arguments, Pixels);
    }
};

// scanimage reading the SANE test backend's colour page at 600 dpi: the outside tool the scanner benches compare
// their transfers with.
inline void ScanimageColourPage(benchmark::State& State)
{
    for (auto _ : State)
        if (std::system("scanimage -d test --mode Color --resolution 600 --format=pnm >/dev/null") != 0) {
            State.SkipWithError("scanimage failed");
            return;
        }
}

} // namespace qm::bench
