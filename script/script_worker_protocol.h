// What TScriptWorker and its process say to each other on their socket, and the process's side of it. Only the
// worker's two sides include this.
#pragma once

#include <chrono>
#include <cstdint>

namespace qm::script_worker {

// A run, sent to the process: the header, with the memory files of the input and the output as ancillary data when
// Shared is 1 (both blocks of a Width x Height picture as TSharedPixels lays it out), then the script's bytes.
// Shared 0: an empty picture, nothing to map. The process copies the input into the output before the script runs.
//
// A Ready request (Shared 1, no script) is no run: the process maps both blocks and touches their pages while the
// caller is idle, so that a later run through them finds them ready, and sends nothing back.
struct TRunRequest
{
    enum : int32_t
    {
        Run,
        Ready
    } Kind;
    int32_t Width;
    int32_t Height;
    int32_t Shared;
    uint64_t ScriptLength;
    // The caller's TLuaScripter::MemoryBudget, for the run's own runner.
    uint64_t MemoryBudget;
};

// What the process sends back: Started once the output holds the input's copy (a run that ends before it leaves
// the output's pixels unknown, so the caller keeps its picture), progress reports, then the outcome followed by its
// text's bytes.
struct TRecord
{
    enum : int32_t
    {
        Started,
        Progress,
        Outcome
    } Kind;
    // Progress: position and total. Outcome: whether the run failed, and the text's length.
    int32_t A;
    int32_t B;
};

// The shortest time between two progress reports the process sends: the console cannot show more, and a script
// that reports every pixel would otherwise spend its time writing to the socket.
inline constexpr std::chrono::milliseconds kProgressInterval{25};

// The process's whole life: it readies itself, then serves the runs that come on Socket one after another, and
// ends when the caller closes its end.
[[noreturn]] void ServeRuns(int Socket);

} // namespace qm::script_worker
