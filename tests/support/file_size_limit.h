// A limit on the size of the files this process writes, for the tests of how writers handle a full disk.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>

#include <sys/resource.h>

namespace qm::test {

// While it lives, no file this process writes may grow past Bytes: a write beyond fails as on a full disk (the
// signal the limit raises is ignored, so the write returns its error instead).
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t Bytes) : FSignal(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        const rlimit limited{Bytes, FSaved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSignal);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    void (*FSignal)(int);
    rlimit FSaved{};
};

// True when Call raised an error that names why the system refused a write past the limit ("File too large"), as
// every refused write is reported.
inline bool RaisesTheLimitsReason(const std::function<void()>& Call)
{
    try {
        Call();
    } catch (const std::exception& error) {
        return std::strstr(error.what(), std::strerror(EFBIG)) != nullptr;
    }
    return false;
}

} // namespace qm::test
