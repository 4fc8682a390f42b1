// The URL loader's test server (tests/data/url/serve.py) as an object: started on 127.0.0.1 at a free port by the
// constructor, stopped by the destructor. Used by the URL tests and by the download bench.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {

class TURLTestServer
{
public:
    // Mode "http" or "ftp" (Arguments: the folder served), or "https" (the folder, certificate and key).
    // Port() is 0 when the server did not start within the wait.
    TURLTestServer(const std::string& Script, const std::vector<std::string>& Arguments)
    {
        int toChild[2] = {-1, -1};
        int fromChild[2] = {-1, -1};
        if (pipe(toChild) != 0)
            return;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        // Debian's own interpreter, which has the ftp library the package list installs.
        std::vector<std::string> words{Python(), Script};
        words.insert(words.end(), Arguments.begin(), Arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const bool started = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        FStdin = toChild[1];
        if (!started)
            FPid = -1;
        else
            FPort = ReadPort(fromChild[0]);
        close(fromChild[0]);
    }

    ~TURLTestServer()
    {
        if (FStdin >= 0)
            close(FStdin);
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            int status = 0;
            while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    TURLTestServer(const TURLTestServer&) = delete;
    TURLTestServer& operator=(const TURLTestServer&) = delete;

    int32_t Port() const { return FPort; }
    // "<scheme>://127.0.0.1:<port>" followed by Path.
    std::string Address(const std::string& Scheme, const std::string& Path) const
    {
        return Scheme + "://127.0.0.1:" + std::to_string(FPort) + Path;
    }

private:
    static std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

    // The "PORT <n>" line, waited for at most a few seconds (an interpreter starting on a busy machine).
    static int32_t ReadPort(int Fd)
    {
        constexpr int kWaitMs = 5000;
        std::string line;
        char c = 0;
        pollfd poller{Fd, POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&poller, 1, kWaitMs) > 0 && read(Fd, &c, 1) == 1)
            line += c;
        if (line.rfind("PORT ", 0) != 0)
            return 0;
        return static_cast<int32_t>(std::stol(line.substr(5)));
    }

    pid_t FPid = -1;
    int FStdin = -1;
    int32_t FPort = 0;
};

} // namespace qm::test
