// Xvfb started as a child process: it picks a free display itself and writes its number back on a pipe, so that
// parallel runs never race for a display number.
#include "support/virtual_display.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qm::test {

namespace {

constinit const TVirtualDisplay* gRunDisplay = nullptr;

// Reads the server's newline-ended display number from Fd; empty on end of file, error or a 10 s silence.
std::string ReadDisplayNumber(int Fd)
{
    std::string number;
    for (;;) {
        pollfd p{Fd, POLLIN, 0};
        const int ready = poll(&p, 1, 10000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char c = 0;
        const ssize_t n = read(Fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        if (c == '\n')
            return number;
        number += c;
    }
}

} // namespace

TVirtualDisplay::TVirtualDisplay()
{
    int fds[2] = {-1, -1};
    if (pipe(fds) != 0) {
        FFailure = std::string("no pipe for Xvfb: ") + std::strerror(errno);
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                  "1920x1080x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's own messages would only clutter the test output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&FPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        FPid = -1;
        close(fds[0]);
        FFailure = std::string("Xvfb could not be started (") + std::strerror(spawned) +
                   "); scripts/install-deps.sh installs it";
        return;
    }
    const std::string number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        Stop();
        FFailure = "Xvfb started but reported no display";
        return;
    }
    FName = ":" + number;
}

TVirtualDisplay::~TVirtualDisplay()
{
    Stop();
}

void TVirtualDisplay::Stop()
{
    if (FPid <= 0)
        return;
    kill(FPid, SIGTERM);
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
}

const TVirtualDisplay* RunDisplay()
{
    return gRunDisplay;
}

void SetRunDisplay(const TVirtualDisplay* Display)
{
    gRunDisplay = Display;
}

} // namespace qm::test

// On a real X server Qt's platform plugin talks to the session bus, and the bus library keeps an allocation to the
// end of the process that it never frees: not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
