// TScriptWorker: one script run in a process of its own, so that the run is compiled at full speed, the caller's
// thread stays free while it runs, and a stop (or a script that brings the interpreter down) ends only that
// process.
//
// The worker is forked from the caller: it reads the caller's picture as it was at the start (its copy of the
// caller's memory) as inputImage, and writes outputImage into memory shared with the caller, which starts as a
// copy of the picture. Its progress reports and its outcome come back through a pipe. However the run ends
// (finished, failed, stopped or crashed), the caller's picture then receives what the run wrote, as an
// in-process run leaves what a failed script wrote before it failed.
#pragma once

#include "core/bitmap/bitmap.h"
#include "script/lua_process.h"
#include "script/lua_scripter.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class TScriptWorker
{
public:
    // Starts Scripter's run of Script over Picture (a cv24RGB picture, else the run fails as Scripter's own
    // would). Picture must keep its size until the run has ended. The worker runs its copy of Scripter, as it
    // is set: without a stop query the run is compiled. A failure's text comes back into Scripter's ErrorText.
    TScriptWorker(TLuaScripter& Scripter, TCVBitmap& Picture, const std::string& Script);
    // A run still going is stopped, and the picture left as it was.
    ~TScriptWorker();
    TScriptWorker(const TScriptWorker&) = delete;
    TScriptWorker& operator=(const TScriptWorker&) = delete;

    // Waits at most TimeoutMs for news from the run and hands each progress report that came to Progress (the
    // worker sends the newest one at most every few hundredths of a second, and its last one always). True once
    // the run has ended; the picture then holds what the run wrote, and Failed says how it went.
    bool Wait(int32_t TimeoutMs, const TLuaProgressEvent& Progress);
    // Ends the run at once wherever it is; the next Wait reports the end, a failure with
    // TLuaScripter::kStoppedText.
    void Stop();

    bool Ended() const { return FEnded; }
    bool Failed() const { return FFailed; }

    // The failure texts of runs that did not report their own end: a process that could not be started, and one
    // that ended by a signal (strsignal's text follows) or by an exit without its report (the code follows).
    static constexpr const char* kNotStartedText = "The script's process could not be started";
    static constexpr const char* kCrashedText = "The script's process ended abnormally: ";
    static constexpr const char* kExitedText = "The script's process ended before the script did, with exit code ";

private:
    class TSharedPixels;

    void Start(const std::string& Script);
    // The worker's whole life: the run over its copy of Picture into Shared, reports on Out, and its end.
    [[noreturn]] static void RunWorker(int Out, TLuaScripter& Scripter, TCVBitmap& Picture, TSharedPixels& Shared,
                                       const std::string& Script);
    // The run's end as a failure with Text.
    void Fail(std::string Text);
    // Reads what the pipe holds; false at its end.
    bool ReadPipe(const TLuaProgressEvent& Progress);
    // Hands the complete records read so far to Progress, and takes the outcome from the last one.
    void TakeRecords(const TLuaProgressEvent& Progress);
    // Reaps the process and gives the picture what the run wrote.
    void Finish();

    TLuaScripter& FScripter;
    TCVBitmap& FPicture;
    std::unique_ptr<TSharedPixels> FShared;
    pid_t FPid = -1;
    int FPipe = -1;
    std::vector<char> FPending;
    bool FReported = false;
    bool FStopped = false;
    bool FEnded = false;
    bool FFailed = false;
};
