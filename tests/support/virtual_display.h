// A virtual X server (Xvfb) for one test run: started on a free display before Qt, stopped after it.
#pragma once

#include <string>

#include <sys/types.h>

namespace qm::test {

class TVirtualDisplay
{
public:
    // Starts Xvfb with one 1920 x 1080 screen of 24 bits on the first free display; Started() tells whether it
    // came up, Failure() why not.
    TVirtualDisplay();
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    bool Started() const { return !FName.empty(); }
    // The display's name for DISPLAY (":5"), empty when none started.
    const std::string& Name() const { return FName; }
    const std::string& Failure() const { return FFailure; }

private:
    void Stop();

    pid_t FPid = -1;
    std::string FName;
    std::string FFailure;
};

// The run's display, set by the test main of a real-X test executable; nullptr elsewhere.
const TVirtualDisplay* RunDisplay();
void SetRunDisplay(const TVirtualDisplay* Display);

} // namespace qm::test
