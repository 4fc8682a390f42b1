#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qm::test {

namespace {

// The command line of a child: <exe> --qm-child <name> <user or -> <group or -> <args>...
constexpr const char* kChildFlag = "--qm-child";
constexpr const char* kNoId = "-";

std::map<std::string, TChildMain>& Entries()
{
    static std::map<std::string, TChildMain> entries;
    return entries;
}

[[noreturn]] void Fail(const std::string& What)
{
    throw std::runtime_error(What + ": " + std::strerror(errno));
}

// The child's ids, all of them (real, effective and saved, and the groups), set before the test main starts Qt or
// the library, so that every file it touches is touched as that user. A process whose ids changed may not be
// traced, which the leak checker needs at its end: it is made traceable again.
void BecomeUser(uid_t User, gid_t Group)
{
    if (::setgroups(1, &Group) != 0 || ::setresgid(Group, Group, Group) != 0 || ::setresuid(User, User, User) != 0) {
        std::perror("a child of the tests could not take its user's ids");
        std::_Exit(126);
    }
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

} // namespace

TChildEntry::TChildEntry(const std::string& Name, TChildMain Main)
{
    Entries()[Name] = std::move(Main);
}

bool TChildEnd::ExitedWith(int Code) const
{
    return WIFEXITED(Status) && WEXITSTATUS(Status) == Code;
}

bool TChildEnd::KilledBy(int Signal) const
{
    return WIFSIGNALED(Status) && WTERMSIG(Status) == Signal;
}

std::string TChildEnd::Text() const
{
    std::ostringstream out;
    if (WIFEXITED(Status))
        out << "exited with " << WEXITSTATUS(Status);
    else if (WIFSIGNALED(Status))
        out << "killed by " << strsignal(WTERMSIG(Status));
    else
        out << "status " << Status;
    out << ", output \"" << Output << "\"";
    return out.str();
}

TChildProcess::TChildProcess(const std::string& Name, const std::vector<std::string>& Args,
                             std::optional<TChildUser> User)
{
    std::vector<std::string> words = {"/proc/self/exe", kChildFlag, Name, User ? std::to_string(User->User) : kNoId,
                                      User ? std::to_string(User->Group) : kNoId};
    words.insert(words.end(), Args.begin(), Args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        Fail("a pipe for a child's output");
    // A spawn, not a fork: it is safe in a process that runs threads.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const int started = ::posix_spawn(&FPid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (started != 0) {
        ::close(output[0]);
        errno = started;
        Fail("a child of the tests could not start");
    }
    FOutput = output[0];
}

TChildProcess::~TChildProcess()
{
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        Wait();
    }
}

TChildEnd TChildProcess::Wait()
{
    TChildEnd end;
    if (FPid <= 0)
        return end;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(FOutput, buffer, sizeof buffer);
        if (n > 0)
            end.Output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(FOutput);
    FOutput = -1;
    while (::waitpid(FPid, &end.Status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    return end;
}

std::optional<TChildRequest> ChildRequest(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[1], kChildFlag) != 0)
        return std::nullopt;
    TChildRequest request{argv[2], std::vector<std::string>(argv + 5, argv + argc)};
    if (std::strcmp(argv[3], kNoId) != 0)
        BecomeUser(static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10)),
                   static_cast<gid_t>(std::strtoul(argv[4], nullptr, 10)));
    return request;
}

int RunChild(const TChildRequest& Request)
{
    const auto entry = Entries().find(Request.Name);
    if (entry == Entries().end()) {
        std::fprintf(stderr, "no child of the tests is named \"%s\"\n", Request.Name.c_str());
        return 127;
    }
    try {
        return entry->second(Request.Args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "child \"%s\": %s\n", Request.Name.c_str(), error.what());
        return 125;
    }
}

} // namespace qm::test
