// A virtual X server (Xvfb) for one test run: started on a free display before Qt, stopped after it.
#pragma once

#include <string>

#include <sys/types.h>

namespace qm::test {

class TVirtualDisplay
{
public:
    // Starts Xvfb with one screen of 24 bits on the first free display: 1920 x 1080, or the size QM_TEST_SCREEN
    // names ("1024x700"). When QM_TEST_WINDOW_MANAGER names a window manager ("openbox"), it is started on the
    // display and waited for. Started() tells whether all came up, Failure() why not.
    TVirtualDisplay();
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    bool Started() const { return !FName.empty(); }
    // The display's name for DISPLAY (":5"), empty when none started.
    const std::string& Name() const { return FName; }
    const std::string& Failure() const { return FFailure; }

    // Whether a window manager runs on the display.
    bool HasWindowManager() const { return FManagerPid > 0; }

private:
    void Stop();
    // Starts Manager on the display and waits until it has taken the screen; false (with the failure) when not.
    bool StartWindowManager(const std::string& Manager);

    pid_t FPid = -1;
    pid_t FManagerPid = -1;
    std::string FName;
    std::string FFailure;
};

// The run's display, set by the test main of a real-X test executable; nullptr elsewhere.
const TVirtualDisplay* RunDisplay();
void SetRunDisplay(const TVirtualDisplay* Display);
// Why a screen test cannot run: no X server came up for the run; empty when one did.
std::string RunDisplayMissing();

} // namespace qm::test
