// The main window's "Execute" of the per-pixel scan inversion over a 12-megapixel picture, from the click to the
// view's paint of the result (the undo entry, the run in the worker process with the picture in shared memory, the
// console's "Finished.", the view's update and its paint from the event loop), beside the library's own compiled run
// of the same script (TLuaScripter::Run in this process) and beside G'MIC filling the same picture with the
// per-pixel expression 255-i on one thread (its own tic/toc time, without reading or writing the file).
//
// "Execute" is timed three ways: as a user presses it again over the picture earlier runs left (the picture already
// in shared memory, both blocks mapped and read in both processes, the view having painted from each: the steady
// case the goal is set for); as the first press after the picture was loaded through the window's own load into a
// fresh window (which moves the picture into shared memory and has the worker ready the blocks while the user is
// idle: the bench waits a user's pause before it presses); and as the first press after a second load into a window
// that has run the script before (an undo entry then holds a third block, which the press lets go of, and the output
// block is new: the view's paint of the result reads its rows for the first time). A page's first read through a
// mapping costs a fault or more on a virtual machine even when the mapping was populated, so the first presses pay
// for any block the window has not read before. The in-process "Execute" the worker replaced is timed as well: the
// input copy, the undo entry in a temporary file, the compiled run in the window's own process, the view's update.
//
// All run in interleaved rounds (random interleaving, five repetitions, unless the command line says otherwise),
// so that a change in the machine's load reaches all alike; the load average is printed before and after, and the
// medians' ratios at the end. The machine may be shared: figures taken above a load of 4 are worth repeating.
#include "app/main_window.h"
#include "bench_tools.h"
#include "qt_bench_main.h"
#include "script/lua_scripter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

constexpr const char* kInvert = R"(local img = TLuaImageWrap(outputImage)
img:ResetScan()
repeat
  local b, g, r = img:GetScanBGR()
  img:SetScanBGR(255 - b, 255 - g, 255 - r)
until img:ScanNext()
)";

void Fill(TCVBitmap& Picture)
{
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = Picture.GetScanLine(y);
        for (int64_t i = 0; i < 3 * int64_t{kWidth}; ++i)
            row[i] = static_cast<uint8_t>(i * 7 + y);
    }
}

// Each benchmark's times in seconds, for the ratios at the end.
std::map<std::string, std::vector<double>>& Times()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}

template <typename Body>
void Timed(benchmark::State& State, const char* Name, Body&& body)
{
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        const double own = body();
        const double seconds =
            own >= 0 ? own : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        State.SetIterationTime(seconds);
        Times()[Name].push_back(seconds);
    }
    State.SetItemsProcessed(State.iterations() * kPixels);
}

std::string LastConsoleLine(TForm1& Form)
{
    TMemoLines& console = *Form.memoLuaConsole->GetLines();
    return console.GetCount() > 0 ? console.GetStrings(console.GetCount() - 1) : std::string();
}

// The main window with a picture of the bench's size, shown; nil (and the benchmark skipped) without memory.
TComponentPtr<TForm1> MakeForm(benchmark::State& State)
{
    TComponentPtr<TForm1> form = MakeComponent<TForm1>(nullptr);
    form->Show();
    TCVBitmap& picture = *form->cvnView->GetCVBitmap();
    picture.SetMinFileSize(INT64_MAX);
    if (!picture.Allocate(kWidth, kHeight, cv24RGB)) {
        State.SkipWithError("no memory for the picture");
        return nullptr;
    }
    Fill(picture);
    form->cvnView->Update();
    form->memoLua->SetText(kInvert);
    return form;
}

// Notes each paint the watched widget gets.
class TPaintSeen : public QObject
{
public:
    explicit TPaintSeen(QWidget& Widget) : FWidget(Widget) { Widget.installEventFilter(this); }
    ~TPaintSeen() override { FWidget.removeEventFilter(this); }
    TPaintSeen(const TPaintSeen&) = delete;
    TPaintSeen& operator=(const TPaintSeen&) = delete;
    bool Seen() const { return FSeen; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        (void)Watched;
        FSeen = FSeen || Event->type() == QEvent::Paint;
        return false;
    }

private:
    QWidget& FWidget;
    bool FSeen = false;
};

// Clicks "Execute", checks that the run finished, and lets the event loop run until the view has painted the run's
// picture: what the user waits for ends with that paint, not with the click's handler.
void Execute(TForm1& Form, benchmark::State& State)
{
    const TPaintSeen painted(*Form.cvnView->GetClientWidget());
    Form.Button2->Click();
    if (LastConsoleLine(Form) != "Finished.")
        State.SkipWithError(("the run did not finish: " + LastConsoleLine(Form)).c_str());
    while (!painted.Seen())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_Execute(benchmark::State& state)
{
    const TComponentPtr<TForm1> form = MakeForm(state);
    if (!form)
        return;
    // The presses before: the picture is the output of earlier runs, whose two blocks both processes have mapped and
    // read since, the view included (a page's first read through a mapping costs a fault on a virtual machine).
    Execute(*form, state);
    Execute(*form, state);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Timed(state, "Execute", [&] {
        Execute(*form, state);
        return -1.0;
    });
}

// The bench's picture as a file for the window's load, written at the first call (removed at the end).
std::string& PictureFileName()
{
    static std::string name;
    return name;
}

const std::string& PictureFile()
{
    std::string& name = PictureFileName();
    if (name.empty()) {
        TCVBitmap picture;
        picture.SetMinFileSize(INT64_MAX);
        picture.Allocate(kWidth, kHeight, cv24RGB);
        Fill(picture);
        name = "/tmp/qm_bench_execute_picture_" + std::to_string(getpid()) + ".ppm";
        qm::bench::WritePpm(picture, name);
    }
    return name;
}

// Loads the bench's picture through the window's own load and waits a user's pause: the window shows the picture
// and hands it to the worker, which readies the blocks' pages meanwhile; a user takes longer than this to find
// "Execute" after the picture appears. False (the benchmark skipped) when the picture did not load.
bool LoadAndPause(TForm1& Form, benchmark::State& State)
{
    Form.LoadPicture(PictureFile());
    if (Form.cvnView->GetCVBitmap()->GetWidth() != kWidth) {
        State.SkipWithError("the picture did not load");
        return false;
    }
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return true;
}

void BM_FirstExecute(benchmark::State& state)
{
    const TComponentPtr<TForm1> form = MakeForm(state);
    if (!form || !LoadAndPause(*form, state))
        return;
    Timed(state, "FirstExecute", [&] {
        Execute(*form, state);
        return -1.0;
    });
}

// The first press after a load into a window that has run the script over an earlier picture: the earlier run's
// undo entry holds one of its blocks while the load is readied, so the output's block is a new one, and the press
// that clears the entry leaves a third block to let go of.
void BM_ExecuteAfterReload(benchmark::State& state)
{
    const TComponentPtr<TForm1> form = MakeForm(state);
    if (!form || !LoadAndPause(*form, state))
        return;
    Execute(*form, state);
    Execute(*form, state);
    if (!LoadAndPause(*form, state))
        return;
    Timed(state, "ExecuteAfterReload", [&] {
        Execute(*form, state);
        return -1.0;
    });
}

// "Execute" as it ran in the window's own process: the input copy, the undo entry as the processing component
// stores it, the compiled run into the view's picture, the view's update.
void BM_InProcessExecute(benchmark::State& state)
{
    const TComponentPtr<TForm1> form = MakeForm(state);
    if (!form)
        return;
    TCVBitmap& picture = *form->cvnView->GetCVBitmap();
    TLuaScripter scripter;
    Timed(state, "InProcessExecute", [&] {
        TCVBitmap input;
        input.SetPixelFormat(cv24RGB);
        input.AssignImage(picture);
        form->CvnProc->ClearAllUndo();
        form->CvnProc->SaveUndo(cvuImage);
        if (scripter.Run(
                input, picture, [&](int32_t Position, int32_t Total) { form->ScriptProgress(Position, Total); },
                kInvert))
            state.SkipWithError(scripter.ErrorText.c_str());
        form->cvnView->Update();
        return -1.0;
    });
}

void BM_LibraryRun(benchmark::State& state)
{
    TCVBitmap input(1, 1, cv24RGB);
    TCVBitmap picture;
    picture.SetMinFileSize(INT64_MAX);
    if (!picture.Allocate(kWidth, kHeight, cv24RGB)) {
        state.SkipWithError("no memory for the picture");
        return;
    }
    Fill(picture);
    TLuaScripter scripter;
    Timed(state, "LibraryRun", [&] {
        if (scripter.Run(input, picture, {}, kInvert))
            state.SkipWithError(scripter.ErrorText.c_str());
        return -1.0;
    });
}

// G'MIC's own figure for its per-pixel expression over the same picture, OpenMP held to one thread as the
// script runs on one.
void BM_GmicFill(benchmark::State& state)
{
    if (std::system("command -v gmic >/dev/null 2>&1") != 0) {
        state.SkipWithError("gmic is not installed (scripts/install-deps.sh)");
        return;
    }
    TCVBitmap picture;
    picture.SetMinFileSize(INT64_MAX);
    picture.Allocate(kWidth, kHeight, cv24RGB);
    Fill(picture);
    const std::string ppm = "/tmp/qm_bench_execute_" + std::to_string(getpid()) + ".ppm";
    qm::bench::WritePpm(picture, ppm);
    const std::string command = "OMP_NUM_THREADS=1 gmic -v - " + ppm + " tic fill \"255-i\" toc rm 2>&1";
    Timed(state, "G'MIC", [&] {
        std::string printed;
        if (std::FILE* out = ::popen(command.c_str(), "r")) {
            std::array<char, 256> chunk{};
            while (std::fgets(chunk.data(), chunk.size(), out) != nullptr)
                printed += chunk.data();
            ::pclose(out);
        }
        std::smatch match;
        if (!std::regex_search(printed, match, std::regex("Elapsed time: ([0-9.]+) s"))) {
            state.SkipWithError(("gmic printed no time: " + printed.substr(0, 300)).c_str());
            return 0.0;
        }
        return std::stod(match[1]);
    });
    std::remove(ppm.c_str());
}

BENCHMARK(BM_Execute)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FirstExecute)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ExecuteAfterReload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_InProcessExecute)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LibraryRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_GmicFill)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

std::string LoadAverage()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

double Median(std::vector<double> Values)
{
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    const size_t middle = Values.size() / 2;
    return Values.size() % 2 ? Values[middle] : (Values[middle - 1] + Values[middle]) / 2;
}

void PrintRatios()
{
    const double execute = Median(Times()["Execute"]);
    const double first = Median(Times()["FirstExecute"]);
    const double reload = Median(Times()["ExecuteAfterReload"]);
    const double inProcess = Median(Times()["InProcessExecute"]);
    const double library = Median(Times()["LibraryRun"]);
    const double gmic = Median(Times()["G'MIC"]);
    std::printf("medians: Execute %.1f ms, first Execute after a load %.1f ms, after a second load %.1f ms, "
                "in-process Execute %.1f ms, library run %.1f ms, G'MIC %.1f ms\n",
                execute * 1e3, first * 1e3, reload * 1e3, inProcess * 1e3, library * 1e3, gmic * 1e3);
    if (execute > 0)
        std::printf("first Execute / Execute: %.2fx after a load, %.2fx after a second load\n", first / execute,
                    reload / execute);
    if (library > 0)
        std::printf("Execute / library run: %.2fx (goal <= 1.20x); first Execute %.2fx; in-process Execute %.2fx\n",
                    execute / library, first / library, inProcess / library);
    if (gmic > 0)
        std::printf("Execute / G'MIC: %.2fx (goal <= 0.25x); first Execute %.2fx\n", execute / gmic, first / gmic);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    if (!PictureFileName().empty())
        std::remove(PictureFileName().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // Interleaved rounds unless the command line asks for something else.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=5";
    const auto given = [&](const char* Flag) {
        return std::any_of(arguments.begin(), arguments.end(),
                           [Flag](const char* a) { return std::string(a).rfind(Flag, 0) == 0; });
    };
    if (!given("--benchmark_enable_random_interleaving"))
        arguments.push_back(interleave.data());
    if (!given("--benchmark_repetitions"))
        arguments.push_back(repetitions.data());
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::AddCustomContext("load average before", LoadAverage());
    return qm::bench::RunQtBenchmarks(count, arguments.data(), PrintRatios);
}
