// A new file written by name under a hidden name beside the file it is to replace, for a writer that opens its file
// itself: the name-based form of TReplacingFileStream (temp_file.h), by the same rules.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qm {

// A new file written under a hidden name in the folder of the file it is to replace (FileName, UTF-8), which takes
// that file's place only when Commit is called: until then, and when this object goes away without it, an existing
// file keeps every byte and the hidden file is removed. A symbolic link is followed, so the file it names is the
// one replaced and the link stays. The new file gets the permission bits (and, where allowed, the owner) of the
// file it replaces, else those a new file gets, even when the writer makes it anew. A target that cannot be
// replaced (a device, a pipe, or a file whose folder takes no new file) is written directly: Name is then the
// target itself, and nothing opens it before the writer does.
//
// Raises EFCreateError "Cannot create file "<full path>". <reason>" where a plain file stream in create mode
// would: a folder, an existing file that may not be written, or a folder that takes no new file.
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

} // namespace qm
