// Outlines of a colour region as vector polylines: the magic-wand region of a 24-megapixel picture (a large blob
// with a ragged edge) traced into a polyline, its staircase straightened and simplified to 500 points, beside
// potrace tracing the same region written as a PBM. The two run in interleaved rounds in one process; the figures
// are the medians of the rounds, in milliseconds, with our three phases apart.
#include "bench/qt_bench_main.h"
#include "core/bitmap/mask.h"
#include "processing/analysis/magic_wand.h"
#include "vector/view/corvane_vect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kCentreX = kWidth / 2;
constexpr int32_t kCentreY = kHeight / 2;
constexpr int32_t kMaxPoints = 500;
constexpr int32_t kRounds = 5;

// The blob's radius at angle A: a wide wobble, a ragged fringe and a jitter of a few pixels from one angle bucket
// to the next, so that the edge has long curves, short teeth and pixel noise.
double Radius(double A)
{
    const auto bucket = static_cast<uint32_t>((A + std::numbers::pi) * 1800.0 / std::numbers::pi);
    const uint32_t hash = (bucket * 2654435761u) >> 28; // 0..15
    return 1500.0 + 120.0 * std::sin(7.0 * A) + 40.0 * std::sin(53.0 * A + 1.0) + 12.0 * std::sin(311.0 * A) +
           (static_cast<double>(hash) - 7.5) * 0.4;
}

// Black blob on white.
void MakeBlob(TCVBitmap& Picture)
{
    Picture.Allocate(kWidth, kHeight, cv24RGB);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = Picture.GetScanLine(y);
        for (int32_t x = 0; x < kWidth; ++x) {
            const double dx = x - kCentreX, dy = y - kCentreY;
            const bool inside = std::hypot(dx, dy) < Radius(std::atan2(dy, dx));
            std::fill_n(row + 3 * x, 3, inside ? 0 : 255);
        }
    }
}

// The region as a PBM: rows of packed bits, 1 for the region's pixels.
void WriteRegionPbm(TCVBitmap& Picture, const std::string& FileName)
{
    TCVMask mask;
    mask.AllocateBits(kWidth, kHeight, 1);
    _MakeMagicWandPointsEx(Picture, kCentreX, kCentreY, false, 0, mask, 1);
    std::ofstream pbm(FileName, std::ios::binary);
    pbm << "P4\n" << kWidth << " " << kHeight << "\n";
    std::string row(static_cast<size_t>((kWidth + 7) / 8), '\0');
    for (int32_t y = 0; y < kHeight; ++y) {
        std::fill(row.begin(), row.end(), '\0');
        for (int32_t x = 0; x < kWidth; ++x)
            if (mask.IsPointInside(x, y))
                row[static_cast<size_t>(x / 8)] =
                    static_cast<char>(row[static_cast<size_t>(x / 8)] | (0x80 >> (x % 8)));
        pbm.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

template <typename Body>
double MillisecondsOf(Body&& Run)
{
    const auto start = std::chrono::steady_clock::now();
    Run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_RegionToPolylineBesidePotrace(benchmark::State& State)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm_bench_polygons_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string pbm = (folder / "region.pbm").string();
    const std::string potrace = "potrace -b svg -o " + (folder / "region.svg").string() + " " + pbm;

    TComponentPtr<TCorvaneVect> view = MakeComponent<TCorvaneVect>(nullptr);
    view->LockUpdate();
    MakeBlob(*view->GetCVBitmap());
    WriteRegionPbm(*view->GetCVBitmap(), pbm);
    const int32_t clickX = view->XBmp2Scr(kCentreX), clickY = view->YBmp2Scr(kCentreY);

    std::vector<double> trace, straighten, simplify, ours, tool;
    int32_t traced = 0, straight = 0, simplified = 0;
    for (auto _ : State)
        for (int32_t round = 0; round < kRounds; ++round) {
            int32_t h = -1;
            trace.push_back(MillisecondsOf([&] { h = view->CreatePolygonFromEdge(clickX, clickY, false, 0); }));
            traced = view->GetObjPolylinePointsCount(h);
            straighten.push_back(MillisecondsOf([&] { view->RemovePolygonJaggedEdges(h); }));
            straight = view->GetObjPolylinePointsCount(h);
            simplify.push_back(MillisecondsOf([&] { view->SimplifyPolygon(h, kMaxPoints); }));
            simplified = view->GetObjPolylinePointsCount(h);
            ours.push_back(trace.back() + straighten.back() + simplify.back());
            view->RemoveObject(h);
            tool.push_back(MillisecondsOf([&] {
                if (std::system(potrace.c_str()) != 0)
                    State.SkipWithError("potrace failed (is it installed?)");
            }));
        }
    std::filesystem::remove_all(folder);
    if (simplified > kMaxPoints)
        State.SkipWithError("the polyline kept more than 500 points");
    State.counters["ours_ms"] = Median(ours);
    State.counters["potrace_ms"] = Median(tool);
    State.counters["trace_ms"] = Median(trace);
    State.counters["straighten_ms"] = Median(straighten);
    State.counters["simplify_ms"] = Median(simplify);
    State.counters["traced_points"] = traced;
    State.counters["straight_points"] = straight;
    State.counters["final_points"] = simplified;
}

BENCHMARK(BM_RegionToPolylineBesidePotrace)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}
