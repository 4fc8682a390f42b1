// File names, folders and file queries over POSIX and std::filesystem.
#include "platform/base/files.h"

#include "platform/base/datetime.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An empty name fails before any system call. Links are followed, so the queries built on this
// describe a link's target, and a dangling link counts as missing.
bool Stat(const std::string& name, struct stat& st)
{
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

size_t LastDelimiter(std::string_view name)
{
    // The test comes before the decrement, so the unsigned index never wraps inside the body, and
    // an empty name falls through to npos.
    for (size_t i = name.size(); i-- > 0;)
        if (IsPathDelimiter(name[i]))
            return i;
    return std::string_view::npos;
}

// Where the extension starts (its dot), or npos.
size_t ExtensionStart(std::string_view name)
{
    const size_t dot = name.rfind('.');
    const size_t delimiter = LastDelimiter(name);
    // A dot before the last delimiter belongs to a folder: "a.b/c" has its dot at 1 and its
    // delimiter at 3, so there is no extension. In ".profile" the whole name is the extension.
    if (dot == std::string_view::npos || (delimiter != std::string_view::npos && dot < delimiter))
        return std::string_view::npos;
    return dot;
}

// '*' any run, '?' one character, ASCII letters in either case.
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    // starP remembers the last '*' and starN where the name resumes after its run. For "a*c"
    // against "abcc", the run starts empty and grows to "b", then to "bc" because the first 'c'
    // leaves a character over, and the match succeeds.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    auto same = [](char a, char b) { return SameText(std::string_view(&a, 1), std::string_view(&b, 1)); };
    while (n < name.size()) {
        // A '*' in the pattern must not be compared as a plain character, or a name that itself
        // contains '*' would use up the wildcard.
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++, starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character and the pattern resumes just
            // behind it.
            p = starP + 1, n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

int32_t AttributesOf(const std::string& name, const struct stat& st)
{
    int32_t attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    // This covers "." and ".." too, so FindFirst lists them only when Attr has both faHidden and
    // faDirectory.
    if (!name.empty() && name[0] == '.')
        attr |= faHidden;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    return attr;
}

TDateTime ModificationTime(const struct stat& st)
{
    return qm::LocalDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec / 1'000'000));
}

} // namespace

namespace qm {
// The matching entries of one search, read and sorted when the search starts.
struct SearchState
{
    std::vector<TSearchRec> Entries;
    // Copies of a TSearchRec share this position through FindHandle, so advancing one advances the
    // others.
    size_t Next = 0;
};
} // namespace qm

bool IsPathDelimiter(char c)
{
    return c == '/' || c == '\\';
}

bool FileExists(const std::string& FileName)
{
    struct stat st = {};
    return Stat(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Directory)
{
    struct stat st = {};
    return Stat(Directory, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& Directory)
{
    // The process's umask takes its bits away from 0777.
    return !Directory.empty() && ::mkdir(Directory.c_str(), 0777) == 0;
}

bool ForceDirectories(const std::string& Directory)
{
    if (Directory.empty())
        return false;
    std::error_code ec;
    fs::create_directories(fs::path(Directory), ec);
    // The answer comes from the folder itself, not from ec: one that already existed is a success,
    // a file of that name is not.
    return DirectoryExists(Directory);
}

bool DeleteFile(const std::string& FileName)
{
    return FileExists(FileName) && ::unlink(FileName.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName)
{
    if (OldName.empty() || NewName.empty())
        return false;
    // The kernel checks and moves in one step; a plain rename would replace an existing target.
    if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace form: ask first, then move.
    struct stat st = {};
    // lstat does not follow links, so even a dangling link makes the new name taken.
    if (::lstat(NewName.c_str(), &st) == 0)
        return false;
    return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

std::string ExpandFileName(const std::string& FileName)
{
    if (FileName.empty())
        return FileName;
    std::error_code ec;
    const fs::path full = fs::absolute(fs::path(FileName), ec);
    return ec ? FileName : full.lexically_normal().string();
}

std::string ExtractFileName(std::string_view FileName)
{
    const size_t d = LastDelimiter(FileName);
    return std::string(d == std::string_view::npos ? FileName : FileName.substr(d + 1));
}

std::string ExtractFilePath(std::string_view FileName)
{
    const size_t d = LastDelimiter(FileName);
    return d == std::string_view::npos ? std::string() : std::string(FileName.substr(0, d + 1));
}

std::string ExtractFileDir(std::string_view FileName)
{
    const size_t d = LastDelimiter(FileName);
    if (d == std::string_view::npos)
        return {};
    return std::string(FileName.substr(0, d == 0 ? 1 : d)); // the root keeps its delimiter
}

std::string ExtractFileExt(std::string_view FileName)
{
    const size_t e = ExtensionStart(FileName);
    return e == std::string_view::npos ? std::string() : std::string(FileName.substr(e));
}

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension)
{
    const size_t e = ExtensionStart(FileName);
    // Without an extension the whole name is kept: ".bak" turns both "a.txt" and "a" into "a.bak".
    // Extension brings its own dot.
    return std::string(FileName.substr(0, e == std::string_view::npos ? FileName.size() : e)) + std::string(Extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view S)
{
    // An empty S also gets the delimiter and becomes "/", the root.
    if (!S.empty() && IsPathDelimiter(S.back()))
        return std::string(S);
    return std::string(S) + "/";
}

std::string ExcludeTrailingPathDelimiter(std::string_view S)
{
    if (!S.empty() && IsPathDelimiter(S.back()))
        S.remove_suffix(1);
    return std::string(S);
}

bool FileAge(const std::string& FileName, TDateTime& FileDateTime)
{
    struct stat st = {};
    if (!Stat(FileName, st) || S_ISDIR(st.st_mode))
        return false;
    FileDateTime = ModificationTime(st);
    return true;
}

int64_t FileSizeOf(const std::string& FileName)
{
    struct stat st = {};
    if (!Stat(FileName, st) || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int32_t FindFirst(const std::string& Path, int32_t Attr, TSearchRec& F)
{
    FindClose(F);
    const size_t d = LastDelimiter(Path);
    std::string folder = d == std::string::npos ? std::string(".") : Path.substr(0, d + 1);
    const std::string pattern = d == std::string::npos ? Path : Path.substr(d + 1);
    if (folder.size() > 1 && folder.back() == '\\')
        folder.back() = '/';
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return errno;
    auto state = std::make_shared<qm::SearchState>();
    // With Attr = faDirectory (0x10) this gives 0x0E, so folders pass and hidden names are
    // dropped. faReadOnly and faArchive are outside the mask and never exclude an entry.
    const int32_t excluded = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // As a plain wildcard "*.*" would demand a dot and miss names such as "Makefile".
        if (pattern != "*.*" && !WildcardMatch(pattern, name))
            continue;
        struct stat st = {};
        if (::stat((IncludeTrailingPathDelimiter(folder) + name).c_str(), &st) != 0)
            continue; // gone meanwhile, or a dangling link
        TSearchRec rec;
        rec.Name = name;
        rec.Attr = AttributesOf(name, st);
        if ((rec.Attr & excluded) != 0)
            continue;
        rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        rec.Time = ModificationTime(st);
        state->Entries.push_back(std::move(rec));
    }
    ::closedir(dir);
    std::sort(state->Entries.begin(), state->Entries.end(),
              [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
    // The entries carry no handle of their own, so the state never owns itself. FindNext then
    // delivers the first entry, or ENOENT for an empty list.
    F.FindHandle = std::move(state);
    return FindNext(F);
}

int32_t FindNext(TSearchRec& F)
{
    if (!F.FindHandle || F.FindHandle->Next >= F.FindHandle->Entries.size())
        return ENOENT;
    // Assigning the entry to F clears F.FindHandle, so this copy keeps the state alive until the
    // handle is put back.
    const auto handle = F.FindHandle;
    F = handle->Entries[handle->Next++];
    F.FindHandle = handle;
    return 0;
}

void FindClose(TSearchRec& F)
{
    F.FindHandle.reset();
}
