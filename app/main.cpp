// The process entry: the Qt application, the library's start-up, the main window and its message loop.
#include "app/main_window.h"
#include "app/user_locale.h"
#include "core/base/component_hooks.h"
#include "platform/base/exceptions.h"
#include "platform/ui/windows/application.h"
#include "startup/startup.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsSet(const char* Name)
{
    const char* value = std::getenv(Name);
    return value != nullptr && *value != '\0';
}

// Without a display Qt stops the process with a message that does not say what to do: say it here instead.
bool DisplayAvailable()
{
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

void ExplainMissingDisplay(const char* Program)
{
    std::fprintf(stderr,
                 "Quillmere is a desktop application and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY "
                 "is set.\n"
                 "Start it from a desktop session, or under a virtual display:\n"
                 "    xvfb-run -a -s \"-screen 0 1400x800x24\" %s\n",
                 Program);
}

// The window, run until it closes. What escapes it is shown in the application's exception box.
void RunMainWindow()
{
    try {
        Application()->CreateForm<TForm1>();
        Application()->Run();
    } catch (const Exception& e) {
        Application()->ShowException(e);
    } catch (...) {
        Application()->ShowException(Exception(""));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (!DisplayAvailable()) {
        ExplainMissingDisplay(argc > 0 ? argv[0] : "quillmere");
        return 1;
    }
    QApplication application(argc, argv);
    // Qt takes the locale from the environment when it starts; stored numbers are read and written in "C".
    std::setlocale(LC_NUMERIC, "C");
    qm::AdoptUserTimeFormat();
    CVRegisterComponentUnits();
    CVInitializeCorvane();
    RunMainWindow();
    qm::FreeApplication();
    CVFinalizeCorvane();
    return 0;
}
