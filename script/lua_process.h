// TLuaProcess: the run's progress object, which passes a script's progress reports to the caller.
#pragma once

#include <cstdint>
#include <functional>

// The caller's progress method: position of total.
using TLuaProgressEvent = std::function<void(int32_t Position, int32_t Total)>;

class TLuaProcess
{
public:
    TLuaProcess() = default;
    virtual ~TLuaProcess() = default;
    TLuaProcess(const TLuaProcess&) = delete;
    TLuaProcess& operator=(const TLuaProcess&) = delete;

    // Calls Callback when it is set; otherwise does nothing.
    void ShowProgress(int32_t Position, int32_t Total);

    TLuaProgressEvent Callback;
};
