// Runs a call as an ordinary user, for the tests of what a file keeps when someone other than its owner writes it.
// Making the user needs root: TOtherUser::Possible says whether the test can run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <vector>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace qm::test {

// Ids that name no account on a test machine: the kernel needs none to run a process as them.
constexpr uid_t kFileOwner = 61001;  // the owner of a team's file
constexpr uid_t kTeamMember = 61002; // another member of the team, who writes it
constexpr uid_t kOutsider = 61003;   // a user the file's ACL names
constexpr gid_t kTeam = 61010;

struct TOtherUser
{
    static bool Possible() { return ::geteuid() == 0; }

    // Runs Call on this thread as User, with Group as its group and only one, and comes back to root; true when
    // Call returned true. Only this thread's ids change (the system calls themselves, not the C library's, which
    // change every thread's), so the process's other threads and its children are not affected, and no fork of a
    // process whose other threads may hold locks is needed. Call's exceptions are written to the standard error
    // and count as false.
    static bool Run(uid_t User, gid_t Group, const std::function<bool()>& Call)
    {
        std::vector<gid_t> groups(static_cast<size_t>(std::max(0, ::getgroups(0, nullptr))));
        groups.resize(static_cast<size_t>(std::max(0, ::getgroups(static_cast<int>(groups.size()), groups.data()))));
        const uid_t user = ::geteuid();
        const gid_t group = ::getegid();
        bool done = false;
        if (::syscall(SYS_setgroups, 1, &Group) == 0 && ::syscall(SYS_setresgid, -1, Group, -1) == 0 &&
            ::syscall(SYS_setresuid, -1, User, -1) == 0) {
            try {
                done = Call();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "as user %u: %s\n", static_cast<unsigned>(User), error.what());
            }
        }
        // Back to root first: only it may set the groups and the group again.
        const bool back = ::syscall(SYS_setresuid, -1, user, -1) == 0 && ::syscall(SYS_setresgid, -1, group, -1) == 0 &&
                          ::syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
        if (!back)
            std::abort();
        return done;
    }
};

} // namespace qm::test
