// The users of the tests of what a file keeps when someone other than its owner writes it, run as one of them in a
// child process (support/child_process.h). Making the user needs root: TOtherUser::Possible says whether the test
// can run.
#pragma once

#include <sys/types.h>
#include <unistd.h>

namespace qm::test {

// Ids that name no account on a test machine: the kernel needs none to run a process as them.
constexpr uid_t kFileOwner = 61001;  // the owner of a team's file
constexpr uid_t kTeamMember = 61002; // another member of the team, who writes it
constexpr uid_t kOutsider = 61003;   // a user the file's ACL names
constexpr uid_t kStranger = 61004;   // a user in the outsider's group, whom no ACL names
constexpr gid_t kTeam = 61010;
constexpr gid_t kOutsiders = 61011; // the outsider's own group

struct TOtherUser
{
    static bool Possible() { return ::geteuid() == 0; }
};

} // namespace qm::test
