// A new file written by name under a hidden name beside the file it is to replace, for a writer that opens its file
// itself: the name-based form of TReplacingFileStream (temp_file.h), by the same rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class TMemoryStream;
class TStream;

namespace qm {

// A new file written under a hidden name in the folder of the file it is to replace (FileName, UTF-8), which takes that
// file's place only when Commit is called: until then, and when this object goes away without it, an existing file
// keeps every byte and the hidden file is removed. A symbolic link is followed, so the file it names is the one
// replaced and the link stays. A file with other names (hard links) is replaced under the name written only: the other
// names keep the old content, whole, and never see a part of the new one. The new file gets the permission bits (and,
// where allowed, the owner) of the file it replaces, else those a new file gets, even when the writer makes it anew. A
// device or a pipe, which cannot be replaced, is written directly: Name is then the target itself, and nothing opens it
// before the writer does. An existing file is never written in place: where no new file can be made beside it (a
// read-only or full folder), nothing is written and the file stays as it was.
//
// Raises EFCreateError "Cannot create file "<full path>". <reason>" where a plain file stream in create mode would (a
// folder, an existing file that may not be written), and "Cannot write beside "<file>": <reason>" for an existing file
// whose folder takes no new file.
class TReplacingFile
{
public:
    explicit TReplacingFile(const std::string& FileName);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Where to write: the hidden file, or the target when it is written directly.
    const std::string& Name() const { return FDirect ? FTarget : FTemporary; }
    bool IsDirect() const { return FDirect; }

    // Writes the file at Name to disk, with the owner and permission bits it is to have, and puts it in the
    // target's place; false when that fails, the target then being as it was and the hidden file gone. True at
    // once for a target written directly.
    bool Commit();

private:
    void Discard();

    std::string FTarget;    // the file replaced, symbolic links followed
    std::string FTemporary; // the hidden file while it exists
    bool FDirect = false;
    bool FReplaces = false; // an existing file is replaced: its owner and mode are the new file's
    uint32_t FOwner = 0;
    uint32_t FGroup = 0;
    uint32_t FMode = 0;
};

// The one way an existing file is changed: its content read whole into memory, edited there by Edit (the stream at
// position 0), and written back through TReplacingFileStream only when Edit returns true. A file that cannot be
// read raises EFOpenError; one that cannot be replaced raises as the replacing stream does, and a write that fails
// raises EWriteError. In each case, and when Edit returns false or raises, the file keeps every byte.
bool EditFileWhole(const std::string& FileName, const std::function<bool(TMemoryStream&)>& Edit);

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
