// Files replaced by writing a hidden file beside them and renaming it over them: the stream that writes one
// (temp_file.h) and the form for writers that open the file by name.
#include "platform/base/replacing_file.h"

#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/base/temp_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// Where a save to Name writes: through a symbolic link, to the file the link names.
std::string ResolvedTarget(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path(name);
    if (!std::filesystem::is_symlink(path, error))
        return name;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? name : resolved.string();
}

// A name of its own in the target's folder, hidden, and unique within this process (the process id makes it
// unique between processes; a name taken all the same is skipped by the caller).
std::string HiddenNameBeside(const std::string& target)
{
    static constinit std::atomic<uint64_t> counter{0};
    const std::string name =
        ".qm-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    return (std::filesystem::path(target).parent_path() / name).string();
}

// The owner first: changing it may clear the set-id bits that the mode then restores. Only a privileged process
// may give a file to another user; otherwise the new file stays ours.
void TakeOwnerAndMode(int handle, uint32_t owner, uint32_t group, uint32_t mode)
{
    [[maybe_unused]] const int owned = ::fchown(handle, owner, group);
    [[maybe_unused]] const int moded = ::fchmod(handle, mode & 07777);
}

// Set by tests, which run as root, where no folder's mode refuses a new file.
constinit std::atomic<bool> gNewFilesRefused{false};

[[noreturn]] void RaiseCannotWriteBeside(const std::string& Target, int Error)
{
    std::string text = "Cannot write beside \"";
    text.append(Target).append("\": ").append(std::strerror(Error));
    throw EFCreateError(text);
}

// The hidden file made beside Target, open read-write with the owner and mode of the file it replaces; no handle
// when the target is to be written directly.
struct THiddenFile
{
    int Handle = -1;
    std::string Name;
    std::optional<struct stat> Replaced;
};

THiddenFile CreateHiddenFile(const std::string& FileName, const std::string& Target)
{
    THiddenFile hidden;
    struct stat existing = {};
    const bool exists = ::stat(Target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        RaiseFileError(FileName, fmCreate, EISDIR);
    if (exists && !S_ISREG(existing.st_mode))
        return hidden;
    // Replacing by renaming needs only the folder to be writable; the file itself must be so as well, as when it
    // is overwritten in place.
    if (exists && ::access(Target.c_str(), W_OK) != 0)
        RaiseFileError(FileName, fmCreate, errno);
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts && hidden.Handle < 0; ++attempt) {
        const std::string name = HiddenNameBeside(Target);
        const int handle = gNewFilesRefused.load() ? (errno = EROFS, -1)
                                                   : ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0) {
            hidden.Handle = handle;
            hidden.Name = name;
        } else if (exists && errno != EEXIST && errno != EINTR) {
            // A folder that takes no new file (read-only, full, out of names) while its file may be written: the
            // file is never overwritten in place instead, since a write that failed half-way would leave it cut.
            RaiseCannotWriteBeside(Target, errno);
        } else if (errno != EEXIST && errno != EINTR) {
            RaiseFileError(FileName, fmCreate, errno);
        }
    }
    if (hidden.Handle < 0)
        RaiseFileError(FileName, fmCreate, EEXIST);
    if (exists) {
        hidden.Replaced = existing;
        TakeOwnerAndMode(hidden.Handle, existing.st_uid, existing.st_gid, existing.st_mode);
    }
    return hidden;
}

} // namespace

void SetNewFilesRefusedForTests(bool Refused)
{
    gNewFilesRefused.store(Refused);
}

// ---------------------------------------------------------------------------------------------- stream

TReplacingFileStream::TReplacingFileStream(const std::string& FileName)
    : THandleStream(-1), FTarget(ResolvedTarget(FileName))
{
    THiddenFile hidden = CreateHiddenFile(FileName, FTarget);
    FHandle = hidden.Handle >= 0 ? hidden.Handle : OpenFileHandle(FTarget, fmCreate);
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
    if (FHandle < 0)
        return false;
    if (FWriteFailed) {
        Discard();
        return false;
    }
    if (FTemporary.empty())
        return ::close(std::exchange(FHandle, -1)) == 0;
    // On disk before the rename, so that a crash leaves the old file or the whole new one.
    bool written = ::fsync(FHandle) == 0;
    written = ::close(std::exchange(FHandle, -1)) == 0 && written;
    if (written && ::rename(FTemporary.c_str(), FTarget.c_str()) == 0) {
        FTemporary.clear();
        return true;
    }
    Discard();
    return false;
}

void TReplacingFileStream::Discard()
{
    CloseHandle(std::exchange(FHandle, -1));
    if (!FTemporary.empty())
        ::unlink(std::exchange(FTemporary, std::string()).c_str());
}

// ---------------------------------------------------------------------------------------------- by name

TReplacingFile::TReplacingFile(const std::string& FileName) : FTarget(ResolvedTarget(FileName))
{
    const THiddenFile hidden = CreateHiddenFile(FileName, FTarget);
    // The writer opens the file itself.
    CloseHandle(hidden.Handle);
    FDirect = hidden.Handle < 0;
    FTemporary = hidden.Name;
    if (hidden.Replaced) {
        FReplaces = true;
        FOwner = hidden.Replaced->st_uid;
        FGroup = hidden.Replaced->st_gid;
        FMode = hidden.Replaced->st_mode;
    }
}

TReplacingFile::~TReplacingFile()
{
    Discard();
}

bool TReplacingFile::Commit()
{
    if (FDirect)
        return true;
    if (FTemporary.empty())
        return false;
    // A writer that made the file anew by its name gave it the mode of a new file: the owner and mode again. On
    // disk before the rename, so that a crash leaves the old file or the whole new one.
    const int handle = ::open(FTemporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool written = handle >= 0;
    if (written && FReplaces)
        TakeOwnerAndMode(handle, FOwner, FGroup, FMode);
    written = written && ::fsync(handle) == 0;
    written = (handle < 0 || ::close(handle) == 0) && written;
    if (written && ::rename(FTemporary.c_str(), FTarget.c_str()) == 0) {
        FTemporary.clear();
        return true;
    }
    Discard();
    return false;
}

void TReplacingFile::Discard()
{
    if (!FTemporary.empty())
        ::unlink(std::exchange(FTemporary, std::string()).c_str());
}

// ---------------------------------------------------------------------------------------------- whole edits

bool EditFileWhole(const std::string& FileName, const std::function<bool(TMemoryStream&)>& Edit)
{
    TMemoryStream edited;
    {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        edited.LoadFromStream(&file);
    }
    edited.SetPosition(0);
    if (!Edit(edited))
        return false;
    ReplaceFileContent(FileName, edited.GetMemory(), edited.GetSize());
    return true;
}

bool WriteFileReplacing(const std::string& FileName, const std::function<bool(TStream*)>& Write)
{
    TReplacingFileStream file(FileName);
    if (!Write(&file))
        return false;
    if (!file.Commit())
        throw EWriteError("Stream write error");
    return true;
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
