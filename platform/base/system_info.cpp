// Memory status from /proc/meminfo, free space from statvfs, the temporary folder from $TMPDIR, behind test seams.
#include "platform/base/system_info.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qm {

namespace {

constinit std::atomic<TMemoryStatusQuery> gMemoryStatusQuery{nullptr};
constinit std::atomic<TDiskFreeQuery> gDiskFreeQuery{nullptr};
constinit std::atomic<TTempFolderQuery> gTempFolderQuery{nullptr};

struct TMemInfoField
{
    std::string_view Key;
    std::optional<uint64_t> Bytes;
};

// One "Key:   value kB" line; false when the value is not a number that fits in bytes.
bool ParseMemInfoValue(std::string_view rest, uint64_t& bytes)
{
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    rest.remove_prefix(start);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc())
        return false;
    const std::string_view unit(end, static_cast<size_t>(rest.data() + rest.size() - end));
    const uint64_t scale = unit.starts_with(" kB") ? 1024 : 1;
    return !__builtin_mul_overflow(value, scale, &bytes);
}

// Folder names are joined to file names by plain concatenation, so every folder handed out ends with '/'.
std::string WithTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::optional<TMemoryStatus> ParseMemInfo(std::string_view text)
{
    TMemInfoField fields[] = {{"MemTotal", {}}, {"MemAvailable", {}}, {"MemFree", {}}, {"Buffers", {}}, {"Cached", {}}};
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        for (TMemInfoField& field : fields) {
            if (line.substr(0, colon) != field.Key)
                continue;
            uint64_t bytes = 0;
            if (!ParseMemInfoValue(line.substr(colon + 1), bytes))
                return std::nullopt;
            field.Bytes = bytes;
        }
    }
    const auto& [total, available, free, buffers, cached] = fields;
    if (!total.Bytes)
        return std::nullopt;
    TMemoryStatus status;
    status.TotalPhys = *total.Bytes;
    if (available.Bytes) {
        status.AvailPhys = *available.Bytes;
    } else {
        // Kernels before 3.14 lack MemAvailable; free memory plus the caches they can drop comes close.
        const uint64_t estimate = free.Bytes.value_or(0) + buffers.Bytes.value_or(0) + cached.Bytes.value_or(0);
        status.AvailPhys = estimate < status.TotalPhys ? estimate : status.TotalPhys;
    }
    return status;
}

// Read into a buffer on the stack: every allocation of a picture asks for the memory status, and a query that
// allocated would fail (throw) exactly when memory runs out, where the allocation must report it instead.
std::optional<TMemoryStatus> SystemMemoryStatus()
{
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::array<char, 16384> buffer; // the fields read are the file's first lines; it is a few kB in all
    size_t size = 0;
    while (size < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    std::string_view text(buffer.data(), size);
    // A buffer filled to the brim may end inside a line: only whole lines are read.
    if (size == buffer.size())
        text = text.substr(0, text.rfind('\n') + 1);
    return ParseMemInfo(text);
}

std::optional<uint64_t> SystemDiskFree(const std::string& folder)
{
    struct statvfs info = {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(info.f_bavail), static_cast<uint64_t>(info.f_frsize), &bytes))
        return std::nullopt;
    return bytes;
}

std::string SystemTempFolder()
{
    const char* tmpdir = std::getenv("TMPDIR");
    return WithTrailingSlash(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
}

std::optional<TMemoryStatus> QueryMemoryStatus()
{
    const TMemoryStatusQuery query = gMemoryStatusQuery.load();
    return query != nullptr ? query() : SystemMemoryStatus();
}

std::optional<uint64_t> QueryDiskFree(const std::string& folder)
{
    const TDiskFreeQuery query = gDiskFreeQuery.load();
    return query != nullptr ? query(folder) : SystemDiskFree(folder);
}

std::string QuerySystemTempFolder()
{
    const TTempFolderQuery query = gTempFolderQuery.load();
    return query != nullptr ? WithTrailingSlash(query()) : SystemTempFolder();
}

void SetMemoryStatusQuery(TMemoryStatusQuery query)
{
    gMemoryStatusQuery.store(query);
}

void SetDiskFreeQuery(TDiskFreeQuery query)
{
    gDiskFreeQuery.store(query);
}

void SetTempFolderQuery(TTempFolderQuery query)
{
    gTempFolderQuery.store(query);
}

void ResetSystemQueries()
{
    SetMemoryStatusQuery(nullptr);
    SetDiskFreeQuery(nullptr);
    SetTempFolderQuery(nullptr);
}

} // namespace qm
