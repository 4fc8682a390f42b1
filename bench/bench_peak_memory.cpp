// The peak memory of the processing component's calls with the largest results, beside what they must hold: a
// 20000 x 20000 colour picture turned by 1.5 degrees (by each rotator) and by 91.5 (by the shears), and a soft
// shadow of radius 5000 round a 6000 x 6000 one (36 Mpx, grown to 31000 x 31000). Each call runs in a process of
// its own, which reports the growth of its peak resident size (VmHWM) from before the picture was made; the counter
// "ratio" is that peak over the picture's and the result's bytes (their pixels and alpha channels), which a call
// that hands its result over without a second copy keeps below 1.3. The load average is printed beside it, as a
// busy machine can swap nothing (there is no swap) but can slow the run.
#include "core/bitmap/bitmap.h"
#include "processing/component/corvane_proc.h"
#include "startup/startup.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kCaseOption = "--peak-case=";

struct TPeakCase
{
    const char* Name;
    int32_t Side;
    std::function<void(TCorvaneProc&)> Call;
};

// The turn through each of the component's rotators: the mapping one, the three shears (also past 45 degrees, where
// they read the picture through a quarter turn) and the interpolating one.
const std::array<TPeakCase, 5> kCases{{
    {"Rotate1_5", 20000, [](TCorvaneProc& p) { p.Rotate(1.5, false, cvrFast, 0xFFFFFF); }},
    {"Rotate1_5Shears", 20000, [](TCorvaneProc& p) { p.Rotate(1.5, true, cvrFast, 0xFFFFFF); }},
    {"Rotate91_5Shears", 20000, [](TCorvaneProc& p) { p.Rotate(91.5, true, cvrFast, 0xFFFFFF); }},
    {"Rotate1_5Bilinear", 20000, [](TCorvaneProc& p) { p.Rotate(1.5, true, cvrBilinear, 0xFFFFFF); }},
    {"SoftShadow5000", 6000, [](TCorvaneProc& p) { p.AddSoftShadow(5000, 0, 0, true, 0x202020, 50); }},
}};

// A field of /proc/self/status in bytes (its value is in kB); -1 when it cannot be read.
int64_t StatusBytes(const char* Field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(Field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atoll(line.c_str() + key.size()) * 1024;
    return -1;
}

// The bytes a picture holds: its rows and those of its alpha channel.
int64_t HeldBytes(TCVBitmap& Picture)
{
    const auto bytesOf = [](TCVBitmap& b) { return b.IsEmpty() ? 0 : b.GetRowLen() * int64_t{b.GetHeight()}; };
    TCVBitmap* alpha = Picture.GetHasAlphaChannel() ? Picture.GetAlphaChannel() : nullptr;
    return bytesOf(Picture) + (alpha != nullptr ? bytesOf(*alpha) : 0);
}

// The child's side: the picture made and painted in memory, the peak reset to the present, the call; one line
// "peak <bytes> picture <bytes> result <bytes> aborted <0|1>".
int RunCase(const TPeakCase& Case)
{
    const int64_t before = StatusBytes("VmRSS");
    TCVBitmap picture;
    picture.SetLocation(cvMemory);
    if (!picture.Allocate(Case.Side, Case.Side, cv24RGB))
        return 1;
    for (int32_t y = 0; y < Case.Side; ++y) {
        uint8_t* row = picture.GetScanLine(y);
        for (int32_t i = 0; i < Case.Side * 3; ++i)
            row[i] = static_cast<uint8_t>((i * 7 + y * 3) & 0xFF);
    }
    const int64_t pictureBytes = HeldBytes(picture);
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAutoUndo(false);
    proc->SetAttachedCVBitmap(&picture);
    Case.Call(*proc);
    std::printf("peak %lld picture %lld result %lld aborted %d\n",
                static_cast<long long>(StatusBytes("VmHWM") - before), static_cast<long long>(pictureBytes),
                static_cast<long long>(HeldBytes(picture)), proc->GetAborting() ? 1 : 0);
    return 0;
}

std::string gSelf;

void BM_PeakOverPictureAndResult(benchmark::State& state)
{
    const TPeakCase& c = kCases[static_cast<size_t>(state.range(0))];
    state.SetLabel(c.Name);
    for (auto _ : state) {
        const std::string command = gSelf + " " + kCaseOption + c.Name;
        FILE* child = popen(command.c_str(), "r");
        if (child == nullptr) {
            state.SkipWithError("cannot start the measuring process");
            return;
        }
        std::array<char, 256> line{};
        const bool read = std::fgets(line.data(), line.size(), child) != nullptr;
        pclose(child);
        long long peak = 0, picture = 0, result = 0;
        int aborted = 0;
        if (!read || std::sscanf(line.data(), "peak %lld picture %lld result %lld aborted %d", &peak, &picture, &result,
                                 &aborted) != 4) {
            state.SkipWithError("the measuring process reported nothing");
            return;
        }
        state.counters["peak_GB"] = static_cast<double>(peak) / 1e9;
        state.counters["held_GB"] = static_cast<double>(picture + result) / 1e9;
        state.counters["ratio"] = static_cast<double>(peak) / static_cast<double>(picture + result);
        state.counters["aborted"] = aborted;
    }
    std::array<double, 3> load{};
    if (getloadavg(load.data(), 3) == 3)
        state.counters["load1"] = load[0];
}
BENCHMARK(BM_PeakOverPictureAndResult)->DenseRange(0, kCases.size() - 1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gSelf = "/proc/" + std::to_string(getpid()) + "/exe";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kCaseOption, std::strlen(kCaseOption)) == 0) {
            QGuiApplication app(argc, argv);
            std::setlocale(LC_NUMERIC, "C");
            CVInitializeCorvane();
            int result = 2;
            for (const TPeakCase& c : kCases)
                if (std::string(argv[i] + std::strlen(kCaseOption)) == c.Name)
                    result = RunCase(c);
            CVFinalizeCorvane();
            return result;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
