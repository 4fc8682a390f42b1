// File names, folders and file queries. Names are UTF-8; '/' is the path delimiter.
//
// The functions that take names apart (Extract..., ChangeFileExt, the trailing-delimiter pair, FindFirst's folder)
// treat '\' as a delimiter as well, so that names written on Windows, in settings, lists and scripts, split where
// they should. A Linux file name containing '\' is therefore split there too; nothing else rewrites the name.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

bool IsPathDelimiter(char c);

bool FileExists(const std::string& FileName); // a file, not a folder
bool DirectoryExists(const std::string& Directory);
// Creates one folder whose parent exists; false when it cannot (also when it exists).
bool CreateDir(const std::string& Directory);
// Creates the folder and every missing parent; true when the folder exists afterwards. An empty name is false.
bool ForceDirectories(const std::string& Directory);
bool DeleteFile(const std::string& FileName); // files only
// Moves a file; false when the new name is already taken, as on the system the names come from.
bool RenameFile(const std::string& OldName, const std::string& NewName);

// The full path: relative names against the working folder, "." and ".." resolved by name.
std::string ExpandFileName(const std::string& FileName);
std::string ExtractFileName(std::string_view FileName); // after the last delimiter
std::string ExtractFilePath(std::string_view FileName); // up to and including the last delimiter
std::string ExtractFileDir(std::string_view FileName);  // as ExtractFilePath without the delimiter, except "/"
std::string ExtractFileExt(std::string_view FileName);  // from the last "." after the last delimiter, dot included
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
std::string IncludeTrailingPathDelimiter(std::string_view S);
std::string ExcludeTrailingPathDelimiter(std::string_view S);

// The last modification of a file as local date and time; false when there is no such file.
bool FileAge(const std::string& FileName, TDateTime& FileDateTime);
// The size of a file in bytes; -1 when it cannot be read.
int64_t FileSizeOf(const std::string& FileName);

// Directory listing in the class library's form. Names are matched against the pattern's last part ('*' and '?',
// ASCII letters in either case, "*.*" matching every name) and come in byte order of the name, so a listing is
// the same on every file system. Files always match; folders (including "." and "..") and hidden names
// (starting with ".") only when Attr asks for them. Attr of a found entry: faDirectory for a folder, faArchive
// for a file, plus faHidden and faReadOnly (the owner may not write) where they apply.
constexpr int32_t faReadOnly = 0x01;
constexpr int32_t faHidden = 0x02;
constexpr int32_t faSysFile = 0x04;
constexpr int32_t faVolumeID = 0x08;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;
constexpr int32_t faAnyFile = 0x3F;

namespace qm {
struct SearchState;
}

struct TSearchRec
{
    std::string Name; // without its folder
    int64_t Size = 0;
    int32_t Attr = 0;
    TDateTime Time = 0; // last modification, local date and time
    std::shared_ptr<qm::SearchState> FindHandle;
};
// 0 when an entry was found (in F), otherwise an error number (ENOENT when nothing matches).
int32_t FindFirst(const std::string& Path, int32_t Attr, TSearchRec& F);
int32_t FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);
