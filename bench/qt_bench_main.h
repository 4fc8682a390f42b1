// The main of a benchmark program that needs the Qt application and the component library: an offscreen Qt
// application, the "C" numeric locale, the components registered and initialised around the run.
#pragma once

#include <functional>

namespace qm::bench {

// Runs the benchmarks the command line selects; AfterRun frees what they kept while Qt and the components
// still exist.
int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& AfterRun);

} // namespace qm::bench
