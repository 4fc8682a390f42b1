// Files replaced by writing a new file beside them and renaming it over them: the stream that writes one
// (temp_file.h), the form for writers that open the file by name, and the edits that hold a file from their read
// to its replacement.
#include "platform/base/replacing_file.h"

#include "platform/base/exceptions.h"
#include "platform/base/file_attributes.h"
#include "platform/base/files.h"
#include "platform/base/streams.h"
#include "platform/base/temp_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

namespace fs = std::filesystem;

// The kernel's own limit on the links one lookup follows.
constexpr int kMaxLinkHops = 40;

constexpr std::string_view kHiddenPrefix = ".qm-save-";

std::string FolderOf(const std::string& Target);

// A link in a folder every user may write to and only owners may delete from (sticky and world-writable, as /tmp
// is) is followed only when this process or the folder's owner made it, as the kernel follows such links: another
// user's link there may name any file of this user's, or one to be made, and a save through it would replace or
// make that file.
void RaiseIfPlantedLink(const std::string& FileName, const fs::path& Link, const struct stat& Info)
{
    struct stat folder = {};
    if (::stat(FolderOf(Link.string()).c_str(), &folder) != 0 ||
        (folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return;
    if (Info.st_uid == ::geteuid() || Info.st_uid == folder.st_uid)
        return;
    std::string text = "Cannot replace \"";
    text.append(FileName)
        .append("\": \"")
        .append(Link.string())
        .append("\" is a link another user made in a shared folder (sticky), which a save does not follow");
    throw EFCreateError(text);
}

// Where a save to FileName writes: through symbolic links, to the file the last one names, which a save makes when
// it does not exist yet (a dangling link keeps its place and names the new file). A loop of links raises as the
// system does for one, and another user's link in a shared folder as RaiseIfPlantedLink says.
std::string ResolvedTarget(const std::string& FileName)
{
    fs::path path(FileName);
    for (int hops = 0;; ++hops) {
        struct stat link = {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return path.string();
        if (hops == kMaxLinkHops)
            RaiseFileError(FileName, fmCreate, ELOOP);
        RaiseIfPlantedLink(FileName, path, link);
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return path.string();
        // A relative link is read from the folder that holds it.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

std::string FolderOf(const std::string& Target)
{
    const fs::path folder = fs::path(Target).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// A name of its own in the target's folder, hidden, and unique within this process (the process id makes it
// unique between processes, and tells a later save whether its writer still runs; a name taken all the same is
// skipped by the caller).
std::string HiddenNameBeside(const std::string& Target)
{
    static constinit std::atomic<uint64_t> counter{0};
    std::string name(kHiddenPrefix);
    name.append(std::to_string(::getpid())).append("-").append(std::to_string(counter.fetch_add(1))).append(".tmp");
    return (fs::path(FolderOf(Target)) / name).string();
}

// The process a hidden name was made by, 0 for a name of another form.
pid_t WriterOf(std::string_view Name)
{
    if (!Name.starts_with(kHiddenPrefix))
        return 0;
    Name.remove_prefix(kHiddenPrefix.size());
    pid_t writer = 0;
    const auto [end, error] = std::from_chars(Name.data(), Name.data() + Name.size(), writer);
    return error == std::errc() && end != Name.data() + Name.size() && *end == '-' ? writer : 0;
}

// Removes the hidden files a killed save left in Folder: those whose process no longer runs and which no one holds
// (a writer holds its named hidden file locked while it lives, which also covers a writer on another machine
// sharing the folder). Whatever cannot be removed stays, as it did.
void RemoveLeftHiddenFiles(const std::string& Folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(Folder.c_str()), &::closedir);
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder.get())) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer <= 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        const int handle =
            ::openat(::dirfd(folder.get()), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info = {};
        if (handle >= 0 && ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(handle, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(folder.get()), entry->d_name, 0);
        CloseHandle(handle);
    }
}

// A pipe or a device takes the bytes and keeps none of them: a save there would report success for nothing kept,
// and an edit that read one first would wait for a writer, or read without end.
[[noreturn]] void RaiseNotRegular(const std::string& FileName)
{
    std::string text = "Cannot create file \"";
    text.append(ExpandFileName(FileName)).append("\". It is not a regular file (a pipe or a device)");
    throw EFCreateError(text);
}

// Set by tests, which run as root, where no folder's mode refuses a new file.
constinit std::atomic<bool> gNewFilesRefused{false};

[[noreturn]] void RaiseCannotWriteBeside(const std::string& Target, int Error)
{
    std::string text = "Cannot write beside \"";
    text.append(Target).append("\": ").append(std::strerror(Error));
    throw EFCreateError(text);
}

// Why a shared folder (sticky, as /tmp is) refuses to have Target replaced by this process.
std::string StickyRefusal(const std::string& Target)
{
    std::string text = "Cannot replace \"";
    text.append(Target).append(
        "\": its folder is shared (sticky), so only the file's owner or the folder's may replace it");
    return text;
}

// In a sticky folder only the file's owner, the folder's or a privileged process may rename over a file: said
// before anything is written, rather than by a rename refused at the end.
bool StickyFolderRefuses(const std::string& Target, const struct stat& Existing)
{
    struct stat folder = {};
    if (::stat(FolderOf(Target).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0)
        return false;
    const uid_t writer = ::geteuid();
    return writer != 0 && writer != Existing.st_uid && writer != folder.st_uid;
}

// Gives Handle what the file at Target carries besides its bytes, when there is such a file; false with errno set
// when that cannot be read or given.
bool KeepAttributesOf(const std::string& Target, int Handle)
{
    TFileAttributes attributes;
    if (!ReadFileAttributes(Target, attributes))
        return errno == ENOENT;
    return WriteFileAttributes(Handle, attributes);
}

// The hidden file made beside Target, open read-write, with the attributes of the file it replaces: unnamed (found
// by no one, and gone with the process, until its commit links it), or named where the file system makes no
// unnamed file or the writer needs a name. No handle when the target is to be written directly.
struct THiddenFile
{
    int Handle = -1;
    std::string Name; // empty for an unnamed file
};

// Opens an unnamed file in Folder, or a new named one beside Target; -1 with errno set.
int OpenHidden(const std::string& Target, bool Named, std::string& Name)
{
    Name.clear();
    if (gNewFilesRefused.load()) {
        errno = EROFS;
        return -1;
    }
    if (!Named) {
        const int handle = ::open(FolderOf(Target).c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
        // Old kernels and some file systems make no unnamed file: a named one instead.
        if (handle >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return handle;
    }
    Name = HiddenNameBeside(Target);
    const int handle = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0)
        ::flock(handle, LOCK_SH); // held while the writer lives, so that no later save takes the file for a left one
    return handle;
}

THiddenFile CreateHiddenFile(const std::string& FileName, const std::string& Target, bool Named,
                             TNonRegularTarget NonRegular)
{
    THiddenFile hidden;
    struct stat existing = {};
    const bool exists = ::stat(Target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        RaiseFileError(FileName, fmCreate, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        if (NonRegular == TNonRegularTarget::WrittenDirectly)
            return hidden;
        RaiseNotRegular(FileName);
    }
    // Replacing by renaming needs only the folder to be writable; the file itself must be so as well, as when it
    // is overwritten in place.
    if (exists && ::access(Target.c_str(), W_OK) != 0)
        RaiseFileError(FileName, fmCreate, errno);
    if (exists && StickyFolderRefuses(Target, existing))
        throw EFCreateError(StickyRefusal(Target));
    RemoveLeftHiddenFiles(FolderOf(Target));
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts && hidden.Handle < 0; ++attempt) {
        hidden.Handle = OpenHidden(Target, Named, hidden.Name);
        if (hidden.Handle >= 0 || errno == EEXIST || errno == EINTR)
            continue;
        // A folder that takes no new file (read-only, full, out of names) while its file may be written: the file
        // is never overwritten in place instead, since a write that failed half-way would leave it cut.
        if (exists)
            RaiseCannotWriteBeside(Target, errno);
        RaiseFileError(FileName, fmCreate, errno);
    }
    if (hidden.Handle < 0)
        RaiseFileError(FileName, fmCreate, EEXIST);
    if (exists && !KeepAttributesOf(Target, hidden.Handle)) {
        const int error = errno;
        CloseHandle(hidden.Handle);
        if (!hidden.Name.empty())
            ::unlink(hidden.Name.c_str());
        RaiseCannotWriteBeside(Target, error);
    }
    return hidden;
}

// Gives an unnamed file (Handle) a hidden name beside Target, in Name; false with errno set.
bool LinkHidden(int Handle, const std::string& Target, std::string& Name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(Handle);
    for (;;) {
        Name = HiddenNameBeside(Target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc a privileged process links the handle itself.
        if (errno == ENOENT && ::linkat(Handle, "", AT_FDCWD, Name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST) {
            Name.clear();
            return false;
        }
    }
}

// Puts the hidden file (Handle, named Temporary or unnamed) in Target's place: with the attributes of the file
// there, on disk, renamed over it, and the folder's new entry on disk, so that a crash after a reported success
// cannot bring the old file back. False with Failure set when that fails; the hidden file is then gone, and Target
// as it was unless only the folder could not be written to disk. Handle is closed either way.
bool PutInPlace(int Handle, std::string& Temporary, const std::string& Target, std::string& Failure)
{
    const auto fail = [&](std::string Text) {
        CloseHandle(Handle);
        if (!Temporary.empty())
            ::unlink(std::exchange(Temporary, std::string()).c_str());
        Failure = std::move(Text);
        return false;
    };
    const auto reason = [&Target](const char* What, int Error) {
        std::string text(What);
        text.append(" \"").append(Target).append("\": ").append(std::strerror(Error));
        return text;
    };
    if (!KeepAttributesOf(Target, Handle))
        return fail(reason("Cannot keep the attributes of", errno));
    if (::fsync(Handle) != 0)
        return fail(reason("Cannot write", errno));
    if (Temporary.empty() && !LinkHidden(Handle, Target, Temporary))
        return fail(reason("Cannot write beside", errno));
    if (::close(Handle) != 0)
        return fail(reason("Cannot write", errno));
    Handle = -1;
    if (::rename(Temporary.c_str(), Target.c_str()) != 0) {
        const int error = errno;
        struct stat existing = {};
        const bool sticky = (error == EPERM || error == EACCES) && ::stat(Target.c_str(), &existing) == 0 &&
                            StickyFolderRefuses(Target, existing);
        return fail(sticky ? StickyRefusal(Target) : reason("Cannot replace", error));
    }
    Temporary.clear();
    const int folder = ::open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && (::fsync(folder) == 0 || errno == EINVAL);
    const int error = errno;
    CloseHandle(folder);
    if (!synced)
        return fail(reason("Cannot write the folder of", error));
    return true;
}

} // namespace

void SetNewFilesRefusedForTests(bool Refused)
{
    gNewFilesRefused.store(Refused);
}

// ---------------------------------------------------------------------------------------------- stream

TReplacingFileStream::TReplacingFileStream(const std::string& FileName, TNonRegularTarget NonRegular)
    : THandleStream(-1), FTarget(ResolvedTarget(FileName))
{
    THiddenFile hidden = CreateHiddenFile(FileName, FTarget, false, NonRegular);
    FDirect = hidden.Handle < 0;
    FHandle = FDirect ? OpenFileHandle(FTarget, fmCreate) : hidden.Handle;
    FTemporary = std::move(hidden.Name);
}

TReplacingFileStream::~TReplacingFileStream()
{
    Discard();
}

int32_t TReplacingFileStream::Write(const void* Buffer, int32_t Count)
{
    const int32_t written = THandleStream::Write(Buffer, Count);
    if (written < Count)
        FWriteFailed = true;
    return written;
}

bool TReplacingFileStream::Commit()
{
    FFailure = WriteFailure();
    if (FHandle < 0)
        return false;
    if (FWriteFailed) {
        Discard();
        return false;
    }
    if (FDirect) {
        if (::close(std::exchange(FHandle, -1)) == 0)
            return true;
        FFailure = "Cannot write \"" + FTarget + "\": " + std::strerror(errno);
        return false;
    }
    return PutInPlace(std::exchange(FHandle, -1), FTemporary, FTarget, FFailure);
}

bool TReplacingFileStream::Complete(bool Written)
{
    if (FWriteFailed) {
        const std::string reason = WriteFailure();
        Discard();
        throw EWriteError(reason);
    }
    if (!Written) {
        Discard();
        return false;
    }
    if (!Commit())
        throw EWriteError(FFailure);
    return true;
}

void TReplacingFileStream::Discard()
{
    CloseHandle(std::exchange(FHandle, -1));
    if (!FTemporary.empty())
        ::unlink(std::exchange(FTemporary, std::string()).c_str());
}

// ---------------------------------------------------------------------------------------------- by name

TReplacingFile::TReplacingFile(const std::string& FileName, TNonRegularTarget NonRegular)
    : FTarget(ResolvedTarget(FileName))
{
    const THiddenFile hidden = CreateHiddenFile(FileName, FTarget, true, NonRegular);
    // The writer opens the file itself; the handle holds it against a later save's sweep meanwhile.
    FHandle = hidden.Handle;
    FDirect = hidden.Handle < 0;
    FTemporary = hidden.Name;
}

TReplacingFile::~TReplacingFile()
{
    Discard();
}

bool TReplacingFile::Commit()
{
    if (FDirect)
        return true;
    FFailure.clear();
    if (FTemporary.empty()) {
        FFailure = "Cannot write \"" + FTarget + "\": the new file was put in place or removed already";
        return false;
    }
    // A writer that made the file anew by its name gave it the attributes of a new file: the file at the name now
    // is the one put in place.
    CloseHandle(std::exchange(FHandle, -1));
    const int handle = ::open(FTemporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        FFailure = "Cannot open \"" + FTemporary + "\": " + std::strerror(errno);
        Discard();
        return false;
    }
    return PutInPlace(handle, FTemporary, FTarget, FFailure);
}

void TReplacingFile::Discard()
{
    CloseHandle(std::exchange(FHandle, -1));
    if (!FTemporary.empty())
        ::unlink(std::exchange(FTemporary, std::string()).c_str());
}

// ---------------------------------------------------------------------------------------------- whole edits

// ---------------------------------------------------------------------------------------------- edits

namespace {

TFileStamp StampOf(const struct stat& Info)
{
    constexpr int64_t kNano = 1000000000;
    TFileStamp stamp;
    stamp.Device = Info.st_dev;
    stamp.Inode = Info.st_ino;
    stamp.Size = Info.st_size;
    stamp.Modified = Info.st_mtim.tv_sec * kNano + Info.st_mtim.tv_nsec;
    stamp.Changed = Info.st_ctim.tv_sec * kNano + Info.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

TFileStamp StampOfFile(const std::string& FileName)
{
    struct stat info = {};
    return ::stat(FileName.c_str(), &info) == 0 ? StampOf(info) : TFileStamp{};
}

namespace {

// The file an edit reads, open for reading: asked what it is before it is opened, since a device may act on being
// opened, and again once open, for one put at the name in between (a file opened for reading is opened without
// waiting, so that a pipe cannot hold the edit). A pipe or a device is refused as the replacement that follows
// would refuse it: reading one whole may not end.
int OpenForEdit(const std::string& FileName)
{
    struct stat info = {};
    if (::stat(FileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        RaiseNotRegular(FileName);
    const int handle = OpenFileHandle(FileName, fmOpenRead);
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode))
        return handle;
    CloseHandle(handle);
    RaiseNotRegular(FileName);
}

} // namespace

TFileEdit::TFileEdit(const std::string& FileName) : FFileName(FileName)
{
    for (;;) {
        const int handle = OpenForEdit(FileName);
        int locked = 0;
        while ((locked = ::flock(handle, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // A file system without locks still has the check of RaiseIfChanged.
        struct stat held = {};
        ::fstat(handle, &held);
        FStamp = StampOf(held);
        if (locked != 0 || StampOfFile(FileName) == FStamp) {
            FHandle = handle;
            return;
        }
        // Replaced (or removed) by the edit this one waited for: the name's file now is the one to edit.
        CloseHandle(handle);
    }
}

TFileEdit::~TFileEdit()
{
    CloseHandle(FHandle);
}

void TFileEdit::ReadWhole(TMemoryStream& Into) const
{
    THandleStream file(FHandle);
    file.SetPosition(0);
    Into.LoadFromStream(&file);
}

void TFileEdit::RaiseIfChanged() const
{
    if (StampOfFile(FFileName) == FStamp)
        return;
    std::string text = "Cannot replace \"";
    text.append(FFileName).append("\": it changed since it was read");
    throw EFCreateError(text);
}

namespace {

// The file read whole under an edit's hold, and the stream Edit returns (none: nothing to write) written over it.
bool EditHeld(const std::string& FileName, const std::function<TMemoryStream*(TMemoryStream&)>& Edit)
{
    const TFileEdit held(FileName);
    TMemoryStream content;
    held.ReadWhole(content);
    content.SetPosition(0);
    TMemoryStream* edited = Edit(content);
    if (edited == nullptr)
        return false;
    held.RaiseIfChanged();
    ReplaceFileContent(FileName, edited->GetMemory(), edited->GetSize());
    return true;
}

} // namespace

bool EditFileWhole(const std::string& FileName, const std::function<bool(TMemoryStream&)>& Edit)
{
    return EditHeld(FileName, [&Edit](TMemoryStream& File) { return Edit(File) ? &File : nullptr; });
}

bool EditFileInto(const std::string& FileName, const std::function<bool(TMemoryStream& In, TMemoryStream& Out)>& Edit)
{
    TMemoryStream out;
    return EditHeld(FileName, [&Edit, &out](TMemoryStream& File) { return Edit(File, out) ? &out : nullptr; });
}

bool NameTheSameFile(const std::string& First, const std::string& Second)
{
    // One path, every link followed, names one file whatever replaces it meanwhile: the file found by looking each
    // name up in turn may be replaced between the two looks, and an edit taken for a write to another file would
    // then skip its hold and lose what the other edit wrote.
    std::error_code firstFailed;
    std::error_code secondFailed;
    const std::filesystem::path firstPath = std::filesystem::canonical(First, firstFailed);
    const std::filesystem::path secondPath = std::filesystem::canonical(Second, secondFailed);
    if (!firstFailed && !secondFailed && firstPath == secondPath)
        return true;
    const TFileStamp first = StampOfFile(First);
    const TFileStamp second = StampOfFile(Second);
    return first.Inode != 0 && first.Device == second.Device && first.Inode == second.Inode;
}

bool WriteFileReplacing(const std::string& FileName, const std::function<bool(TStream*)>& Write)
{
    TReplacingFileStream file(FileName);
    return file.Complete(Write(&file));
}

void ReplaceFileContent(const std::string& FileName, const void* Data, int64_t Size)
{
    WriteFileReplacing(FileName, [Data, Size](TStream* file) {
        const auto* bytes = static_cast<const uint8_t*>(Data);
        // One write moves at most 2 GB.
        constexpr int64_t kChunk = int64_t{1} << 30;
        for (int64_t done = 0; done < Size; done += kChunk)
            file->WriteBuffer(bytes + done, static_cast<int32_t>(std::min(kChunk, Size - done)));
        return true;
    });
}

} // namespace qm
