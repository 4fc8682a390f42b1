// Xvfb started as a child process: it picks a free display itself and writes its number back on a pipe, so that
// parallel runs never race for a display number.
#include "support/virtual_display.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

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

// The screen's size for Xvfb: QM_TEST_SCREEN ("1024x700") when set, else 1920 x 1080.
std::string ScreenSize()
{
    const char* size = std::getenv("QM_TEST_SCREEN");
    return (size != nullptr && *size != '\0' ? std::string(size) : std::string("1920x1080")) + "x24";
}

// Starts Program with Args on the display Name, its output dropped; the process id, or -1 (errno in Error).
pid_t Spawn(const std::vector<std::string>& Args, int& Error)
{
    std::vector<std::string> args = Args;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The programs' own messages would only clutter the test output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    Error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return Error == 0 ? pid : -1;
}

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

// Whether Root names a window manager in its property Check.
bool NamesManager(xcb_connection_t* Connection, xcb_window_t Root, xcb_atom_t Check)
{
    const TReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(Connection, xcb_get_property(Connection, 0, Root, Check, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    return property && xcb_get_property_value_length(property.get()) > 0;
}

// Waits for the next event of Connection until Deadline; false when none came or the connection broke.
bool NextEvent(xcb_connection_t* Connection, std::chrono::steady_clock::time_point Deadline)
{
    for (;;) {
        if (const TReply<xcb_generic_event_t> event{xcb_poll_for_event(Connection), &std::free})
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
        if (xcb_connection_has_error(Connection) != 0 || left <= 0)
            return false;
        pollfd p{xcb_get_file_descriptor(Connection), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

// Waits until the display's root window names a window manager (_NET_SUPPORTING_WM_CHECK), as a manager sets it
// once it has taken the screen; false when that does not come within Bound. The root's property changes are
// watched from before the first look, so the one that sets it wakes the wait.
bool ManagerTakesScreen(const std::string& Name, std::chrono::milliseconds Bound)
{
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(Name.c_str(), nullptr),
                                                                         &xcb_disconnect);
    if (xcb_connection_has_error(c.get()) != 0)
        return false;
    const char* atomName = "_NET_SUPPORTING_WM_CHECK";
    const TReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c.get(), xcb_intern_atom(c.get(), 0, std::strlen(atomName), atomName), nullptr),
        &std::free);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c.get(), root, XCB_CW_EVENT_MASK, &mask);
    while (!NamesManager(c.get(), root, atom->atom))
        if (!NextEvent(c.get(), deadline))
            return false;
    return true;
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
    int spawned = 0;
    FPid = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", ScreenSize(), "-nolisten", "tcp", "-noreset"}, spawned);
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
    const char* manager = std::getenv("QM_TEST_WINDOW_MANAGER");
    if (manager != nullptr && *manager != '\0' && !StartWindowManager(manager)) {
        Stop();
        FName.clear();
    }
}

bool TVirtualDisplay::StartWindowManager(const std::string& Manager)
{
    // The manager finds the display through its environment, as a session's would.
    const std::string before = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", FName.c_str(), 1);
    int spawned = 0;
    FManagerPid = Spawn({Manager}, spawned);
    if (before.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", before.c_str(), 1);
    if (spawned != 0) {
        FFailure =
            Manager + " could not be started (" + std::strerror(spawned) + "); scripts/install-deps.sh installs it";
        return false;
    }
    if (ManagerTakesScreen(FName, std::chrono::seconds(10)))
        return true;
    FFailure = Manager + " started but did not take the screen";
    return false;
}

TVirtualDisplay::~TVirtualDisplay()
{
    Stop();
}

void TVirtualDisplay::Stop()
{
    for (pid_t* pid : {&FManagerPid, &FPid}) {
        if (*pid <= 0)
            continue;
        kill(*pid, SIGTERM);
        int status = 0;
        while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
        }
        *pid = -1;
    }
}

const TVirtualDisplay* RunDisplay()
{
    return gRunDisplay;
}

void SetRunDisplay(const TVirtualDisplay* Display)
{
    gRunDisplay = Display;
}

std::string RunDisplayMissing()
{
    if (gRunDisplay != nullptr && gRunDisplay->Started())
        return {};
    return "no X server could be started: " +
           (gRunDisplay != nullptr ? gRunDisplay->Failure() : std::string("none was tried"));
}

} // namespace qm::test

// On a real X server Qt's platform plugin talks to the session bus, and the bus library keeps an allocation to the
// end of the process that it never frees: not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
