#include "platform/devices/scanner/sane_library.h"

#include <sane/sane.h>

#include <mutex>

namespace qm::scanner {

namespace {

std::mutex& LibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// What the library is doing: started or not, how many handles are open, and whether it is to be left once the
// last of them closes.
struct TLibraryState
{
    bool Started = false;
    int OpenHandles = 0;
    bool ExitPending = false;
};

TLibraryState& State()
{
    static TLibraryState state;
    return state;
}

// Starts SANE when it is not running; the caller holds the library's mutex. A use after a shut-down that waits
// for open handles keeps the library running.
bool StartLocked()
{
    TLibraryState& state = State();
    if (!state.Started) {
        SANE_Int version = 0;
        state.Started = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    state.ExitPending = false;
    return state.Started;
}

// Leaves SANE; the caller holds the library's mutex.
void ExitLocked()
{
    sane_exit();
    State() = {};
}

} // namespace

bool EnsureScannersStarted()
{
    const std::lock_guard lock(LibraryMutex());
    return StartLocked();
}

void ShutdownScanners()
{
    const std::lock_guard lock(LibraryMutex());
    TLibraryState& state = State();
    if (!state.Started)
        return;
    if (state.OpenHandles > 0)
        state.ExitPending = true;
    else
        ExitLocked();
}

bool ScannersStarted()
{
    const std::lock_guard lock(LibraryMutex());
    return State().Started && !State().ExitPending;
}

TScanStatus OpenScanner(const std::string& Name, void** Handle)
{
    *Handle = nullptr;
    const std::lock_guard lock(LibraryMutex());
    if (!StartLocked())
        return SANE_STATUS_INVAL;
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(Name.c_str(), &handle);
    if (status != SANE_STATUS_GOOD || handle == nullptr)
        return status != SANE_STATUS_GOOD ? status : SANE_STATUS_INVAL;
    ++State().OpenHandles;
    *Handle = handle;
    return SANE_STATUS_GOOD;
}

void CloseScanner(void* Handle)
{
    const std::lock_guard lock(LibraryMutex());
    sane_close(static_cast<SANE_Handle>(Handle));
    TLibraryState& state = State();
    if (--state.OpenHandles == 0 && state.ExitPending)
        ExitLocked();
}

std::string ScanStatusText(TScanStatus Status)
{
    const char* text = sane_strstatus(static_cast<SANE_Status>(Status));
    return text != nullptr ? text : std::string();
}

std::vector<TScannerDeviceInfo> ListScanners()
{
    std::vector<TScannerDeviceInfo> devices;
    if (!EnsureScannersStarted())
        return devices;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr)
        return devices;
    const auto text = [](const char* s) { return s != nullptr ? std::string(s) : std::string(); };
    for (const SANE_Device** d = list; *d != nullptr; ++d)
        devices.push_back({text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
    return devices;
}

} // namespace qm::scanner
