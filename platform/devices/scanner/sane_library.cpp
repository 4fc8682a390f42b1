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

bool& StartedFlag()
{
    static bool started = false;
    return started;
}

} // namespace

bool EnsureScannersStarted()
{
    const std::lock_guard lock(LibraryMutex());
    if (!StartedFlag()) {
        SANE_Int version = 0;
        StartedFlag() = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    return StartedFlag();
}

void ShutdownScanners()
{
    const std::lock_guard lock(LibraryMutex());
    if (StartedFlag()) {
        sane_exit();
        StartedFlag() = false;
    }
}

bool ScannersStarted()
{
    const std::lock_guard lock(LibraryMutex());
    return StartedFlag();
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
