// The main of the benchmark programs that need the Qt application and the component library.
#include "qt_bench_main.h"

#include "core/base/component_hooks.h"
#include "startup/startup.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>

namespace qm::bench {

int RunWithQtComponents(int& argc, char** argv, const std::function<int()>& Body)
{
    // The platform plugin is chosen while QApplication is constructed, so this must come first;
    // the 1 replaces a value already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // On Unix the QApplication constructor adopts the environment's locale, which would undo this
    // call if it came earlier.
    std::setlocale(LC_NUMERIC, "C");
    CVRegisterComponentUnits();
    CVInitializeCorvane();
    const int result = Body();
    CVFinalizeCorvane();
    return result;
}

int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& AfterRun)
{
    return RunWithQtComponents(argc, argv, [&] {
        // The reference capture shows argc as QApplication left it, without Qt's options.
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        AfterRun();
        return 0;
    });
}

} // namespace qm::bench
