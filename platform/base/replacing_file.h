// A new file written by name under a hidden name beside the file it is to replace, for a writer that opens its file
// itself: the name-based form of TReplacingFileStream (temp_file.h), by the same rules.
#pragma once

#include "platform/base/temp_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class TMemoryStream;
class TStream;

namespace qm {

// A new file written under a hidden name in the folder of the file it is to replace (FileName, UTF-8), which takes that
// file's place only when Commit is called, by the rules of TReplacingFileStream (temp_file.h): until then, and when
// this object goes away without it, an existing file keeps every byte and the hidden file is removed (a process
// killed meanwhile leaves it, and a later save beside it removes it). The new file keeps the attributes of the file
// it replaces (the owner only for a privileged process: a replacement is otherwise the writer's), even when the
// writer makes it anew. A pipe or a device is refused, or, where the caller asks for it, written directly: Name is
// then the target itself, and nothing opens it before the writer does.
//
// Raises as TReplacingFileStream does.
class TReplacingFile
{
public:
    explicit TReplacingFile(const std::string& FileName, TNonRegularTarget NonRegular = TNonRegularTarget::Refused);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Where to write: the hidden file, or the target when it is written directly.
    const std::string& Name() const { return FDirect ? FTarget : FTemporary; }
    // The file replaced (symbolic links followed).
    const std::string& Target() const { return FTarget; }
    bool IsDirect() const { return FDirect; }

    // Writes the file at Name to disk, with the attributes it is to have, and puts it in the target's place, as
    // TReplacingFileStream::Commit does; false when that fails, the target then being as it was and the hidden
    // file gone. True at once for a target written directly.
    bool Commit();
    // Why the last Commit failed, for the error its caller raises.
    const std::string& Failure() const { return FFailure; }

private:
    void Discard();

    std::string FTarget;    // the file replaced, symbolic links followed
    std::string FTemporary; // the hidden file while it exists
    int FHandle = -1;       // the hidden file, held locked so that no other save takes it for a left one
    bool FDirect = false;
    std::string FFailure;
};

// What tells one state of a file from another: the file itself (a replacement is a new one), its size and the
// times of its last change.
struct TFileStamp
{
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t Modified = 0; // nanoseconds
    int64_t Changed = 0;  // nanoseconds
    bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file FileName names (symbolic links followed), or an empty one when there is none.
TFileStamp StampOfFile(const std::string& FileName);

// A user's file held for an edit: read, changed in memory and written back by a replacing write. It is opened
// for reading (symbolic links followed) and locked, with an advisory lock, against every other edit held through
// this class, in this process or another, until this object goes away: an edit waits while another is between
// its read and its replacement, and then reads the file that one put in place, so that no edit is lost to
// another. A program that edits the file without the lock is not held off: such a change made since the read
// makes the edit fail (RaiseIfChanged) rather than be lost.
//
// Raises EFOpenError as a file stream opened for reading would, and for a pipe or a device EFCreateError as the
// replacement would, without opening it.
class TFileEdit
{
public:
    explicit TFileEdit(const std::string& FileName);
    ~TFileEdit();
    TFileEdit(const TFileEdit&) = delete;
    TFileEdit& operator=(const TFileEdit&) = delete;

    // The file's whole content, read into Into from its start.
    void ReadWhole(TMemoryStream& Into) const;
    // The file as it was read.
    const TFileStamp& Stamp() const { return FStamp; }
    // Raises EFCreateError "Cannot replace "<file>": it changed since it was read" when the file at the name is no
    // longer the one read, as it was.
    void RaiseIfChanged() const;

private:
    std::string FFileName;
    int FHandle = -1;
    TFileStamp FStamp;
};

// The one way an existing file is changed: its content read whole into memory, edited there by Edit (the stream at
// position 0), and written back through TReplacingFileStream only when Edit returns true, the file held by a
// TFileEdit from the read to its replacement. A file that cannot be read raises EFOpenError; one that cannot be
// replaced, or that another program changed meanwhile, raises as the replacing stream does, and a write that fails
// raises EWriteError. In each case, and when Edit returns false or raises, the file keeps every byte.
bool EditFileWhole(const std::string& FileName, const std::function<bool(TMemoryStream&)>& Edit);

// As EditFileWhole, for an edit that writes the new content into a stream of its own (Out, empty at the start) from
// the file's (In, at position 0): Out's whole content replaces the file's when Edit returns true.
bool EditFileInto(const std::string& FileName, const std::function<bool(TMemoryStream& In, TMemoryStream& Out)>& Edit);

// True when the two names name one file (links followed, or other names of it), which an edit must hold.
bool NameTheSameFile(const std::string& First, const std::string& Second);

// Writes a new FileName through Write, given a stream at its start, beside any file of the name, which it replaces
// only when Write returns true; Write's result. A file that cannot be replaced raises as the replacing stream does,
// a failing write (in Write, or putting the file in place) raises EWriteError, and an existing file then keeps
// every byte, as it does when Write returns false.
bool WriteFileReplacing(const std::string& FileName, const std::function<bool(TStream*)>& Write);

// Writes Size bytes at Data as the new content of FileName through TReplacingFileStream: an existing file is
// replaced whole, or, raising as EditFileWhole does, not at all.
void ReplaceFileContent(const std::string& FileName, const void* Data, int64_t Size);

// For tests, which run as root, where a folder's mode refuses nothing: while set, no folder takes the hidden file
// of a replacement, as a read-only folder would refuse it.
void SetNewFilesRefusedForTests(bool Refused);

} // namespace qm
