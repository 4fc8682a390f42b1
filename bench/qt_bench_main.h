// The main of a benchmark program that needs the Qt application and the component library: an offscreen Qt
// application, the "C" numeric locale, the components registered and initialised around the run.
#pragma once

#include "core/component_hooks.h"
#include "core/startup.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>

namespace qm::bench {

// Runs the benchmarks the command line selects; AfterRun frees what they kept while Qt and the components
// still exist.
template <typename AfterRun>
int RunQtBenchmarks(int argc, char** argv, AfterRun&& afterRun)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    CVRegisterComponentUnits();
    CVInitializeCorvane();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    afterRun();
    CVFinalizeCorvane();
    return 0;
}

} // namespace qm::bench
