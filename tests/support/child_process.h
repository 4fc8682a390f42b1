// A part of a test run in a process of its own: the test executable started again, in a mode its test main knows,
// to run one function registered by name instead of the tests. The child is a new program, with the test main's
// environment, Qt application and library, not a fork of a process whose other threads may hold locks (a fork
// can hang there); it may run as an ordinary user, and may be killed without harm to the run.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// A child's function: its arguments, and what it ends with (the child's exit status).
using TChildMain = std::function<int(const std::vector<std::string>& Args)>;

// Registers Main under Name for the children the tests start; defined at namespace scope, as a static object.
struct TChildEntry
{
    TChildEntry(const std::string& Name, TChildMain Main);
};

// The ids a child runs as: an ordinary user with one group, and no other.
struct TChildUser
{
    uid_t User = 0;
    gid_t Group = 0;
};

// How a child ended: its wait status, and what it wrote to its standard output.
struct TChildEnd
{
    int Status = -1;
    std::string Output;

    bool ExitedWith(int Code) const;
    bool KilledBy(int Signal) const;
    std::string Text() const;
};

// A child running the function registered as Name with Args, as User when one is given (the test must run as root
// for that). It is started at once; going away, it kills the child if it is still running and waits for its end.
class TChildProcess
{
public:
    TChildProcess(const std::string& Name, const std::vector<std::string>& Args,
                  std::optional<TChildUser> User = std::nullopt);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Waits for the child to end, reading its output meanwhile.
    TChildEnd Wait();

private:
    pid_t FPid = -1;
    int FOutput = -1; // the reading end of the child's standard output
};

// For the test main, before anything else runs: when the command line asks for a child, the child's request, its
// ids already those it asked for; nothing otherwise.
struct TChildRequest
{
    std::string Name;
    std::vector<std::string> Args;
};
std::optional<TChildRequest> ChildRequest(int argc, char** argv);

// Runs the function the request names: its exit status, or 127 with a message when no function has that name.
int RunChild(const TChildRequest& Request);

} // namespace qm::test
