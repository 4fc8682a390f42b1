// Questions to the operating system about memory, disk space and the temporary folder, each replaceable by tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// Physical memory in bytes.
struct TMemoryStatus
{
    uint64_t TotalPhys = 0;
    uint64_t AvailPhys = 0;
};

// Each query goes through a function pointer that a test may replace; nullptr puts the system's own back.
using TMemoryStatusQuery = std::optional<TMemoryStatus> (*)();
using TDiskFreeQuery = std::optional<uint64_t> (*)(const std::string& folder);
using TTempFolderQuery = std::string (*)();

// The physical memory (from /proc/meminfo); empty when it cannot be read.
std::optional<TMemoryStatus> QueryMemoryStatus();
// Bytes an unprivileged process may still write to the file system that holds Folder; empty on an error.
std::optional<uint64_t> QueryDiskFree(const std::string& folder);
// The system's temporary folder ($TMPDIR, else /tmp), always ending with '/' (a replacement's answer too).
std::string QuerySystemTempFolder();

void SetMemoryStatusQuery(TMemoryStatusQuery query);
void SetDiskFreeQuery(TDiskFreeQuery query);
void SetTempFolderQuery(TTempFolderQuery query);
void ResetSystemQueries();

// The system's own answers, for a replacement that changes only part of one.
std::optional<TMemoryStatus> SystemMemoryStatus();
std::optional<uint64_t> SystemDiskFree(const std::string& folder);
std::string SystemTempFolder();

// Reads the text of /proc/meminfo: MemTotal, and MemAvailable (or, on kernels before 3.14, an estimate from
// MemFree, Buffers and Cached); empty when MemTotal is missing or a value does not fit 64 bits.
std::optional<TMemoryStatus> ParseMemInfo(std::string_view text);

} // namespace qm
