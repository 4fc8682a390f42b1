// TLuaScripter: runs one Lua script over an input and an output picture, in a fresh Lua state per run.
#pragma once

#include "core/bitmap/bitmap.h"
#include "script/lua_process.h"

#include <cstddef>
#include <functional>
#include <string>

class TLuaScripter
{
public:
    TLuaScripter() = default;
    virtual ~TLuaScripter() = default;
    TLuaScripter(const TLuaScripter&) = delete;
    TLuaScripter& operator=(const TLuaScripter&) = delete;

    virtual std::string GetClassName() const { return "TLuaScripter"; }

    // Runs Script with the globals inputImage, outputImage (both cv24RGB pictures whose rows lie in one block)
    // and procObj. True when the run failed: ErrorText then holds the error text when the error was a string,
    // or the runner's own reason when it refused the pictures or a precompiled script, or could not start.
    bool Run(TCVBitmap& Input, TCVBitmap& Output, TLuaProgressEvent Progress, const std::string& Script);

    // The text of the last failure; kept through successful runs.
    std::string ErrorText;

    // The bytes the run's Lua state may hold: past them an allocation fails with the libraries' "not enough
    // memory", an error the script may catch. The pictures are not counted: they live outside the state.
    size_t MemoryBudget = kDefaultMemoryBudget;
    static constexpr size_t kDefaultMemoryBudget = size_t{1} << 30;

    // Asked between two instructions every thousand or so while a script runs, when set: true stops the script
    // there, and the run fails with kStoppedText. A script that catches that error cannot go on: every
    // instruction after it raises it again. With a stop query the run is interpreted throughout, since LuaJIT's
    // compiled loops would never ask it: such a run takes several times as long as a compiled one.
    // The query is the script's own count hook, so it cannot stop what runs outside the script's instructions or
    // without that hook: a script that clears or replaces it (debug.sethook), a finalizer that loops (the
    // collector runs finalizers with hooks off, during the run and when the state closes after it), or one long
    // call into a library (a pattern match over a long text, a sort).
    // A caller that must be able to end any script runs it in a process of its own (TScriptWorker) and ends that.
    std::function<bool()> StopQuery;
    static constexpr const char* kStoppedText = "The script was stopped";
};
