// A temporary file that leaves nothing behind (its name is removed as soon as it is open) and a mapping of it,
// and a file stream that replaces its file only once the writing is complete.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <string>

namespace qm {

// Closes a file descriptor its caller owns; -1 stands for none.
void CloseHandle(int handle);

// An open temporary file without a name on disk: created, opened read-write, and unlinked at once, so the
// system reclaims it when the handle closes, even after a crash. Every failure is a result, never a throw.
class TTempFile
{
public:
    TTempFile() = default;
    ~TTempFile();
    TTempFile(TTempFile&& other) noexcept;
    TTempFile& operator=(TTempFile&& other) noexcept;
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // Creates the file at FileName (a folder and a name), which must not exist yet: an existing file is
    // never replaced, since its name is removed right away. Closes any file this object held first.
    bool Create(const std::string& fileName);
    // Creates a file that no other process can find in Folder (O_TMPFILE, or a unique name removed at once).
    bool CreateUnique(const std::string& folder);
    void Close();

    bool IsOpen() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }
    // The name the file was created under (gone from the folder already); empty for CreateUnique.
    const std::string& FileName() const { return FFileName; }

    // The file's size in bytes, -1 when closed.
    int64_t Size() const;
    // Sets the size. Growing reserves every block up front, so a later write (or a store through a mapping)
    // cannot fail for want of disk space; false, with the old size kept and errno set, when the disk cannot hold it.
    bool Resize(int64_t bytes);

    // Reads up to Count bytes at Position: the number read (fewer at the end of the file), -1 on an error.
    int64_t ReadAt(int64_t position, void* buffer, int64_t count) const;
    // Writes Count bytes at Position, growing the file when needed: the number written, -1 on an error.
    int64_t WriteAt(int64_t position, const void* buffer, int64_t count);

private:
    bool Adopt(int handle, std::string fileName);

    int FHandle = -1;
    std::string FFileName;
};

// A memory mapping of an open temporary file (whole or a byte range), released on destruction.
class TFileMapping
{
public:
    TFileMapping() = default;
    ~TFileMapping();
    TFileMapping(TFileMapping&& other) noexcept;
    TFileMapping& operator=(TFileMapping&& other) noexcept;
    TFileMapping(const TFileMapping&) = delete;
    TFileMapping& operator=(const TFileMapping&) = delete;

    // Maps the whole file; false for a closed or empty file.
    bool Map(const TTempFile& file, bool writable);
    // Maps Length bytes at Offset (any offset: the page alignment is handled here). The range must lie
    // inside the file, since touching a mapped page past its end would fault; false otherwise.
    bool Map(const TTempFile& file, int64_t offset, int64_t length, bool writable);
    void Unmap();

    bool IsMapped() const { return FData != nullptr; }
    bool IsWritable() const { return FWritable; }
    uint8_t* Data() const { return FData; }
    int64_t Length() const { return FLength; }

private:
    void* FBase = nullptr;  // what mmap returned (page aligned)
    size_t FBaseLength = 0; // what munmap needs
    uint8_t* FData = nullptr;
    int64_t FLength = 0;
    bool FWritable = false;
};

// What a replacing write does with a target that is neither a regular file nor a folder (a pipe, a device), which
// cannot be replaced: refuses it, since such a target takes the bytes and keeps none; or, for an output meant for
// one (a print job sent to a printer's device), writes it directly.
enum class TNonRegularTarget
{
    Refused,
    WrittenDirectly,
};

// A new file, without a name, in the folder of the file it is to replace (FileName, UTF-8), which takes that file's
// place only when Commit is called: until then, and when the stream goes away without it, an existing file keeps
// every byte, and nothing is left beside it, even by a process killed meanwhile (where the file system makes no
// unnamed file, a hidden named one, which a later save beside it removes once its process is gone). Symbolic links
// are followed, so the file the last one names is the one replaced (or made, for a link that names no file yet) and
// the links stay; a loop of links raises. A file with other names (hard links) is replaced under the name written
// only: the other names keep the old content, whole, and never see a part of the new one. The new file keeps what
// the file it replaces carries besides its bytes: its permission bits, POSIX ACL and extended attributes, its group
// wherever this process may set it (as a member of the group), and its owner only for a privileged process: a
// replacement is otherwise owned by the user who writes it, and its ACL gives the former owner and group the rights
// they had (file_attributes.h). A new file gets what a new file gets. An existing file
// is never written in place: where no new file can be made beside it (a read-only or full folder), or its folder
// is shared (sticky) and the file is another user's, nothing is written and the file stays as it was. A commit
// writes the file and then its folder to disk, so that a crash after it reported success cannot bring the old
// file back.
//
// Raises EFCreateError "Cannot create file "<full path>". <reason>" where a plain file stream in create mode would (a
// folder, an existing file that may not be written, a loop of links) and for a target that is not a regular file,
// "Cannot write beside "<file>": <reason>" for an existing file whose folder takes no new file, and "Cannot replace
// "<file>": <reason>" for one in a sticky folder that this process may not replace.
class TReplacingFileStream : public THandleStream
{
public:
    explicit TReplacingFileStream(const std::string& FileName,
                                  TNonRegularTarget NonRegular = TNonRegularTarget::Refused);
    ~TReplacingFileStream() override;
    TReplacingFileStream(const TReplacingFileStream&) = delete;
    TReplacingFileStream& operator=(const TReplacingFileStream&) = delete;

    // A write that moves fewer bytes than asked (a full disk) is remembered, so that a writer that goes on
    // regardless cannot have a cut file put in the target's place.
    int32_t Write(const void* Buffer, int32_t Count) override;

    // Writes the new file to disk and puts it in the target's place; false when that fails or when any write fell
    // short, the target then being as it was (only a folder that could not be written to disk leaves the new
    // content in place, not known to be on disk). The stream is closed either way.
    bool Commit();
    // Why the last Commit failed, for the error its caller raises: the system's reason where it gave one.
    const std::string& Failure() const { return FFailure; }

    // Where every save hands over its result. With Written (its writer reports success) and every write taken, the
    // new file is committed; true once it is in place. False, the new file gone, when the writer failed by itself.
    // A write the system refused (a full disk) raises EWriteError with the system's reason even when its writer took
    // it for a failure of its own, and a commit that fails raises with its reason; the target is then as it was.
    bool Complete(bool Written);

protected:
    const std::string& WrittenFileName() const override { return FTarget; }

private:
    void Discard();

    bool FWriteFailed = false;
    bool FDirect = false; // a pipe or a device written directly
    std::string FFailure;

    std::string FTarget;    // the file replaced, symbolic links followed
    std::string FTemporary; // the hidden file while it has a name
};

} // namespace qm
