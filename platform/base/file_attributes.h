// What a file carries besides its bytes (its group, owner, permission bits, POSIX ACL and extended attributes),
// read from a file and given to the new file that replaces it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qm {

struct TFileAttributes
{
    uint32_t Owner = 0;
    uint32_t Group = 0;
    uint32_t Mode = 0;
    // Every extended attribute by name, the POSIX ACL among them (system.posix_acl_access).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Extended;
};

// The attributes of the file FileName (symbolic links followed); false, with errno set, when it cannot be read. An
// extended attribute this process may not read is left out.
bool ReadFileAttributes(const std::string& FileName, TFileAttributes& Attributes);

// Gives the open file Handle the attributes, as far as this process may set them: the group where the process is
// a member of it (or privileged), the owner only where it is privileged (the file otherwise stays the writer's),
// the permission bits, then every extended attribute. Where the owner or the group cannot be kept, the ACL keeps
// their rights: the former owner and group get named entries with the rights they had, the file's new group none. The
// ACL comes after the bits, since its mask is what the bits show of the group. False, with errno set, when the ACL or a
// user attribute cannot be set (a file that would lose who may read it, or what its user noted on it); an attribute of
// another namespace that needs a privilege this process lacks is passed over.
bool WriteFileAttributes(int Handle, const TFileAttributes& Attributes);

} // namespace qm
