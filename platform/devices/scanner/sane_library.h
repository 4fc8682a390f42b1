// The SANE library for the whole process: started on first use, left once at shut-down, and the devices it
// finds. No object starts it by being created, so a program that never scans never probes a scanner.
#pragma once

#include <string>
#include <vector>

namespace qm::scanner {

// A SANE status as a number (SANE_Status), so callers need not include the SANE header.
using TScanStatus = int;
inline constexpr TScanStatus kScanGood = 0;

// Starts SANE when it has not run yet in this process (or since ShutdownScanners). False when it cannot start.
bool EnsureScannersStarted();
// Leaves SANE when it was started; the next use starts it again. While scanners are open SANE stays until the
// last of them closes: a handle is never used after its library has gone.
void ShutdownScanners();
bool ScannersStarted();

// Opens a device on the running library (SANE_Handle as void*); Status gets SANE's answer. Every handle opened
// here is given back to CloseScanner exactly once.
TScanStatus OpenScanner(const std::string& Name, void** Handle);
void CloseScanner(void* Handle);

// SANE's text of a status ("Document feeder jammed").
std::string ScanStatusText(TScanStatus Status);

struct TScannerDeviceInfo
{
    std::string Name; // what opens it: "test:0"
    std::string Vendor;
    std::string Model;
    std::string Type; // "flatbed scanner", "virtual device"
};

// The devices SANE finds, in the order it lists them (local and network devices alike). Empty when SANE cannot
// start or lists none.
std::vector<TScannerDeviceInfo> ListScanners();

} // namespace qm::scanner
