// A file's attributes besides its bytes, read from one file and given to another through the system's calls: the
// POSIX ACL travels as the extended attribute the kernel keeps it in, so one copy of the attributes keeps it.
#include "platform/base/file_attributes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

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

const std::vector<uint8_t>* ACLOf(const TFileAttributes& Attributes)
{
    for (const auto& attribute : Attributes.Extended)
        if (attribute.first == kAccessACL)
            return &attribute.second;
    return nullptr;
}

// An access ACL as the kernel keeps it in its extended attribute: a version, then entries of a tag, the rights and
// an id (for named users and groups only), sorted by tag and id.
struct TACLEntry
{
    uint16_t Tag = 0;
    uint16_t Rights = 0;
    uint32_t Id = 0;
};

constexpr uint32_t kACLVersion = 2;
constexpr uint16_t kOwnerEntry = 0x01;
constexpr uint16_t kUserEntry = 0x02;
constexpr uint16_t kOwningGroupEntry = 0x04;
constexpr uint16_t kGroupEntry = 0x08;
constexpr uint16_t kMaskEntry = 0x10;
constexpr uint16_t kOtherEntry = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFFu;

uint32_t LittleEndian(const uint8_t* Bytes, int Size)
{
    uint32_t value = 0;
    for (int i = Size; i-- > 0;)
        value = value << 8 | Bytes[i];
    return value;
}

// The entries of a stored ACL, or those the permission bits Mode stand for when there is none; nothing for one of
// another version or length.
std::vector<TACLEntry> ACLEntries(const std::vector<uint8_t>* Stored, uint32_t Mode)
{
    if (Stored == nullptr)
        return {{kOwnerEntry, static_cast<uint16_t>(Mode >> 6 & 7), kNoId},
                {kOwningGroupEntry, static_cast<uint16_t>(Mode >> 3 & 7), kNoId},
                {kOtherEntry, static_cast<uint16_t>(Mode & 7), kNoId}};
    if (Stored->size() < 4 || (Stored->size() - 4) % 8 != 0 || LittleEndian(Stored->data(), 4) != kACLVersion)
        return {};
    std::vector<TACLEntry> entries;
    for (size_t at = 4; at < Stored->size(); at += 8) {
        const uint8_t* entry = Stored->data() + at;
        entries.push_back({static_cast<uint16_t>(LittleEndian(entry, 2)),
                           static_cast<uint16_t>(LittleEndian(entry + 2, 2)), LittleEndian(entry + 4, 4)});
    }
    return entries;
}

std::vector<uint8_t> StoredACL(std::vector<TACLEntry> Entries)
{
    std::sort(Entries.begin(), Entries.end(),
              [](const TACLEntry& A, const TACLEntry& B) { return A.Tag != B.Tag ? A.Tag < B.Tag : A.Id < B.Id; });
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](uint32_t Value, int Size) {
        for (int i = 0; i < Size; ++i)
            bytes.push_back(static_cast<uint8_t>(Value >> (8 * i)));
    };
    put(kACLVersion, 4);
    for (const TACLEntry& entry : Entries) {
        put(entry.Tag, 2);
        put(entry.Rights, 2);
        put(entry.Id, 4);
    }
    return bytes;
}

// The ACL that keeps the rights of a file's owner and group for a replacement that is another user's, or in
// another group, than the file was (a writer may give a file neither away): the former owner and group get named
// entries with the rights they had, and the file's new group gets no right, so that no one gains the file or
// loses it. The writer, its new owner, has the owner's rights. Every entry of the group class keeps the rights
// the old mask let it have, and the mask becomes what they add up to. Nothing for a stored ACL not understood.
std::vector<uint8_t> ACLKeepingRights(const TFileAttributes& Was, uid_t Owner, gid_t Group)
{
    std::vector<TACLEntry> entries = ACLEntries(ACLOf(Was), Was.Mode);
    if (entries.empty())
        return {};
    uint16_t mask = 7;
    for (const TACLEntry& entry : entries)
        mask = entry.Tag == kMaskEntry ? entry.Rights : mask;
    std::erase_if(entries, [](const TACLEntry& Entry) { return Entry.Tag == kMaskEntry; });
    uint16_t ownerRights = 0;
    for (TACLEntry& entry : entries) {
        if (entry.Tag == kOwnerEntry)
            ownerRights = entry.Rights;
        if (entry.Tag == kUserEntry || entry.Tag == kOwningGroupEntry || entry.Tag == kGroupEntry)
            entry.Rights &= mask;
    }
    const auto named = [&entries](uint16_t Tag, uint32_t Id, uint16_t Rights) {
        std::erase_if(entries, [Tag, Id](const TACLEntry& Entry) { return Entry.Tag == Tag && Entry.Id == Id; });
        entries.push_back({Tag, Rights, Id});
    };
    if (Owner != Was.Owner)
        named(kUserEntry, Was.Owner, ownerRights);
    if (Group != Was.Group) {
        uint16_t groupRights = 0;
        for (TACLEntry& entry : entries)
            if (entry.Tag == kOwningGroupEntry)
                groupRights = std::exchange(entry.Rights, uint16_t{0});
        named(kGroupEntry, Was.Group, groupRights);
    }
    uint16_t groupClass = 0;
    for (const TACLEntry& entry : entries)
        if (entry.Tag == kUserEntry || entry.Tag == kOwningGroupEntry || entry.Tag == kGroupEntry)
            groupClass |= entry.Rights;
    entries.push_back({kMaskEntry, groupClass, kNoId});
    return StoredACL(std::move(entries));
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
    struct stat now = {};
    if (::fstat(Handle, &now) != 0)
        return false;
    const bool keptOwners = now.st_uid == Attributes.Owner && now.st_gid == Attributes.Group;
    const std::vector<uint8_t> keepingRights =
        keptOwners ? std::vector<uint8_t>() : ACLKeepingRights(Attributes, now.st_uid, now.st_gid);
    // A new file may take an ACL from its folder's default one: a file that had none has none again.
    if (ACLOf(Attributes) == nullptr && keepingRights.empty() && ::fremovexattr(Handle, kAccessACL.data()) != 0 &&
        errno != ENODATA && errno != ENOTSUP)
        return false;
    if (::fchmod(Handle, Attributes.Mode) != 0)
        return false;
    for (const auto& [name, value] : Attributes.Extended)
        if (name != kAccessACL || keepingRights.empty())
            if (::fsetxattr(Handle, name.c_str(), value.data(), value.size(), 0) != 0 && MustBeKept(name))
                return false;
    // A file system without ACLs keeps no named entry: the replacement is then the writer's alone, as it was
    // before ACLs, unless the file had an ACL, which must be kept.
    if (!keepingRights.empty() &&
        ::fsetxattr(Handle, kAccessACL.data(), keepingRights.data(), keepingRights.size(), 0) != 0 &&
        (errno != ENOTSUP || ACLOf(Attributes) != nullptr))
        return false;
    return true;
}

} // namespace qm
