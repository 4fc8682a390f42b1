// TScriptWorker: script runs in a process of their own, so that a run is compiled at full speed, the caller's
// thread stays free while it runs, and a stop (or a script that brings the interpreter down) ends only that
// process.
//
// The process is started ahead, when the worker is made, and serves one run after another. The picture goes to it
// in shared memory (TSharedPixels): its input is the picture as it was at the start, which nothing writes (the
// process maps it privately, so a script that writes inputImage writes its own copy), and its output starts as a
// copy of it, which the process makes. However the run ends after that copy (finished, failed, stopped or crashed), the
// caller's picture then takes the output's memory as its own, as an in-process run leaves what a failed script wrote
// before it failed. After the first run (or Ready, after a load) the picture already lives in a shared block, and the
// next run's input is that block itself: a run copies the picture once, into the output.
//
// A stop kills the process (and what the script started), as a script that ends the process does; a fresh one is
// started for the next run (Prepare).
#pragma once

#include "core/bitmap/bitmap.h"
#include "script/lua_process.h"
#include "script/lua_scripter.h"
#include "script/shared_pixels.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class TScriptWorker
{
public:
    // Starts the process, which readies itself for the first run while the caller goes on.
    TScriptWorker();
    // A run still going is stopped, the picture left as it was, and the process ended.
    ~TScriptWorker();
    TScriptWorker(const TScriptWorker&) = delete;
    TScriptWorker& operator=(const TScriptWorker&) = delete;

    // Starts a run of Script over Picture (a cv24RGB picture, else the run fails as the runner's own would), by a
    // TLuaScripter of the process without a stop query: compiled. A failure's text comes into Scripter's
    // ErrorText. Picture must keep its size until the run has ended. A run still going is stopped first.
    void Start(TLuaScripter& Scripter, TCVBitmap& Picture, const std::string& Script);
    // Readies the next run over Picture (a cv24RGB picture; nothing is done for another, or while a run goes on)
    // ahead of the press, for a caller that has just loaded it: the picture moves into a shared block (which
    // becomes its storage, as after a run), the output's block is made, and the process maps both and touches
    // their pages while the caller is idle. The first run over a picture then costs what any later one does.
    void Ready(TCVBitmap& Picture);
    // Once after Start: the picture as the run found it, for an undo entry. It shares the run's input, which
    // nothing writes, so it costs no copy. Nil when the run has no shared input (a picture it refused, an empty
    // one, or no memory for it): the caller copies the picture itself.
    std::unique_ptr<TCVBitmap> TakeStartPicture();

    // Waits at most TimeoutMs for news from the run and hands each progress report that came to Progress (the
    // process sends the newest one at most every few hundredths of a second, and its last one always). True once
    // the run has ended; the picture then holds what the run wrote, and Failed says how it went.
    bool Wait(int32_t TimeoutMs, const TLuaProgressEvent& Progress);
    // Ends the run at once wherever it is; the next Wait reports the end, a failure with
    // TLuaScripter::kStoppedText.
    void Stop();
    // Starts a fresh process when a run has ended the last one (a stop, a crash), so that it readies itself
    // before the next run; Start does it otherwise. Forking takes the caller's time in proportion to its memory:
    // a caller does it when the end of the run is already shown. True when it started one: the fresh process has
    // no block mapped yet, and a caller Readies the picture for it.
    bool Prepare();
    // Lets go of the shared blocks no run needs any more (TSharedPixelPool::LetGoOfSpares), for a caller that has
    // shown the run's end: giving their memory back takes milliseconds the press would otherwise wait for.
    void LetGoOfSpares() { FPool.LetGoOfSpares(); }

    bool Ended() const { return FEnded; }
    bool Failed() const { return FFailed; }
    // The process that serves the next run (-1 when there is none yet).
    pid_t GetProcessId() const { return FPid; }

    // The failure texts of runs that did not report their own end: a process that could not be started (or no
    // memory for the picture), and one that ended by a signal (strsignal's text follows) or by an exit without
    // its report (the code follows).
    static constexpr const char* kNotStartedText = "The script's process could not be started";
    static constexpr const char* kCrashedText = "The script's process ended abnormally: ";
    static constexpr const char* kExitedText = "The script's process ended before the script did, with exit code ";

private:
    // Starts a fresh process; false when none could be started.
    bool StartProcess();
    // Ends the process at once and reaps it; the exit status.
    int EndProcess();
    // Hands the run of Script (or, not Run, the Ready request) over the blocks to the process, starting a fresh
    // one once when the one there has gone since its last run.
    bool Send(bool Run, const std::string& Script);
    // The run's input and output in shared blocks; false when there is no memory for them.
    bool SharePicture();
    // The run's end as a failure with Text.
    void Fail(std::string Text);
    // Reads what the socket holds; false at its end.
    bool ReadSocket(const TLuaProgressEvent& Progress);
    // Hands the complete records read so far to Progress, and takes the outcome from the last one.
    void TakeRecords(const TLuaProgressEvent& Progress);
    // The run's end: a process that did not report is reaped and replaced; the picture takes the output.
    void Finish(bool ProcessEnded);

    TSharedPixelPool FPool;
    pid_t FPid = -1;
    int FSocket = -1;

    // The run.
    TLuaScripter* FScripter = nullptr;
    TCVBitmap* FPicture = nullptr;
    std::shared_ptr<TSharedPixels> FInput;
    std::shared_ptr<TSharedPixels> FOutput;
    std::vector<char> FPending;
    // The process said the output holds the input's copy.
    bool FStarted = false;
    bool FReported = false;
    bool FStopped = false;
    bool FEnded = true;
    bool FFailed = false;
};
