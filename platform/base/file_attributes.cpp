// A file's attributes besides its bytes, read from one file and given to another through the system's calls: the
// POSIX ACL travels as the extended attribute the kernel keeps it in, so one copy of the attributes keeps it.
#include "platform/base/file_attributes.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qm {

namespace {

// The attributes a replacement must keep or fail: who may read the file, and what its user noted on it.
constexpr std::string_view kAccessACL = "system.posix_acl_access";

bool MustBeKept(std::string_view Name)
{
    return Name == kAccessACL || Name.starts_with("user.");
}

bool HasACL(const TFileAttributes& Attributes)
{
    for (const auto& attribute : Attributes.Extended)
        if (attribute.first == kAccessACL)
            return true;
    return false;
}

// The whole value a call of the getxattr family gives: it is asked its size first, and asked again when the value
// grew in between. Empty, with errno set, when the call fails.
template <class TGet>
bool ReadWhole(TGet&& Get, std::vector<uint8_t>& Value)
{
    for (;;) {
        const ssize_t size = Get(nullptr, 0);
        if (size < 0)
            return false;
        Value.resize(static_cast<size_t>(size));
        const ssize_t read = Get(Value.data(), Value.size());
        if (read >= 0) {
            Value.resize(static_cast<size_t>(read));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

} // namespace

bool ReadFileAttributes(const std::string& FileName, TFileAttributes& Attributes)
{
    struct stat info = {};
    if (::stat(FileName.c_str(), &info) != 0)
        return false;
    Attributes = {};
    Attributes.Owner = info.st_uid;
    Attributes.Group = info.st_gid;
    Attributes.Mode = info.st_mode & 07777;
    const char* name = FileName.c_str();
    std::vector<uint8_t> names;
    if (!ReadWhole([name](void* Buffer, size_t Size) { return ::listxattr(name, static_cast<char*>(Buffer), Size); },
                   names))
        return errno == ENOTSUP; // a file system without extended attributes: the file has none
    for (size_t at = 0; at < names.size();) {
        const std::string attribute(reinterpret_cast<const char*>(names.data() + at));
        at += attribute.size() + 1;
        std::vector<uint8_t> value;
        const auto get = [name, &attribute](void* Buffer, size_t Size) {
            return ::getxattr(name, attribute.c_str(), Buffer, Size);
        };
        if (ReadWhole(get, value))
            Attributes.Extended.emplace_back(attribute, std::move(value));
    }
    return true;
}

bool WriteFileAttributes(int Handle, const TFileAttributes& Attributes)
{
    // The group on its own: a member of the group may set it where giving the file away is refused, and one call
    // for both would then keep neither. The owner before the bits, since a change of owner clears the set-id bits.
    [[maybe_unused]] const int grouped = ::fchown(Handle, static_cast<uid_t>(-1), Attributes.Group);
    [[maybe_unused]] const int owned = ::fchown(Handle, Attributes.Owner, static_cast<gid_t>(-1));
    // A new file may take an ACL from its folder's default one: a file that had none has none again.
    if (!HasACL(Attributes) && ::fremovexattr(Handle, kAccessACL.data()) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    if (::fchmod(Handle, Attributes.Mode) != 0)
        return false;
    for (const auto& [name, value] : Attributes.Extended)
        if (::fsetxattr(Handle, name.c_str(), value.data(), value.size(), 0) != 0 && MustBeKept(name))
            return false;
    return true;
}

} // namespace qm
