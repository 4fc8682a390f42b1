// The one test main: a fixed environment, the Qt application the layer needs, the "C" numeric locale, and the
// image library started around the run where the folder links it, with the components' units where it links those.
// Started as a child of a test (support/child_process.h), it runs that child's function in the same setting instead
// of the tests.
#include "support/child_process.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#if defined(QM_TEST_HAS_IMAGING)
#include "startup/startup.h"
#endif
#if defined(QM_TEST_HAS_COMPONENTS)
#include "core/base/component_hooks.h"
#endif
#if defined(QM_TEST_REAL_X)
#include "support/virtual_display.h"
#endif

#if defined(QM_TEST_QT_APP_gui)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#elif defined(QM_TEST_QT_APP_widgets)
#include <QApplication>
using TestApplication = QApplication;
#endif

namespace {

// Everything a test can see of the machine is pinned here, before any library reads it. Settings the toolkit keeps
// between runs (a file window's view mode, sort order and last folder) go to Config, the run's own folder, so that
// no run sees what an earlier or a parallel one left.
void FixEnvironment(const qm::test::TScratchFolder& Config)
{
    setenv("XDG_CONFIG_HOME", Config.Path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SANE_CONFIG_DIR", (qm::test::TestDataDir() + "/sane").c_str(), 1);
    setenv("FONTCONFIG_FILE", (qm::test::TestDataDir() + "/fonts.conf").c_str(), 1);
    const auto runtime = std::filesystem::temp_directory_path() / ("quillmere-xdg-" + std::to_string(getuid()));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    // A child takes its user's ids first, so that the environment is that user's too.
    const std::optional<qm::test::TChildRequest> child = qm::test::ChildRequest(argc, argv);
    const qm::test::TScratchFolder config;
    FixEnvironment(config);
#if defined(QM_TEST_REAL_X)
    // What reaches a real screen is tested on a virtual X server of the run's own; without one the tests run
    // offscreen and skip, saying why.
    const qm::test::TVirtualDisplay display;
    qm::test::SetRunDisplay(&display);
    if (display.Started()) {
        setenv("DISPLAY", display.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        std::fprintf(stderr, "No X server: %s\n", display.Failure().c_str());
    }
#endif
#if defined(QM_TEST_QT_APP_gui) || defined(QM_TEST_QT_APP_widgets)
    TestApplication app(argc, argv);
#endif
    // Qt sets the locale from the environment when its application starts; stored numbers need "C".
    std::setlocale(LC_NUMERIC, "C");
    const auto run = [&] {
        if (child)
            return qm::test::RunChild(*child);
        testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    };
#if defined(QM_TEST_HAS_COMPONENTS)
    CVRegisterComponentUnits();
#endif
#if defined(QM_TEST_HAS_IMAGING)
    CVInitializeCorvane();
    const int result = run();
    CVFinalizeCorvane();
    return result;
#else
    return run();
#endif
}
