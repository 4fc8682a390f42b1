// Temporary file names, the library's temporary folder and the directory routines.
#pragma once

#include <cstdint>
#include <string>

// Path + Prefix + "-" + 8 upper-case hexadecimal digits + ".tmp", naming no existing file when it is made.
// Path is used unchanged, so it ends with '/'.
std::string CVGetTempFileName(const std::string& Prefix, const std::string& Path);
// A new name with the prefix "cvtemp" in the library's temporary folder (qm::CVTemporaryFolder).
std::string CVGetTempFileName2();

bool CVDirectoryExists(const std::string& Path);
// Creates the directory and every missing parent, outermost first; Exception "Cannot Create Directory"
// for an empty path. A folder that cannot be created is passed over: the caller's next use of it fails.
void CVForceDirectories(const std::string& Path);

namespace qm {

// Where the library makes its temporary files: DefTEMPPATH when it is set, else the system's temporary
// folder; always ending with '/', so that a file name can follow it directly.
std::string CVTemporaryFolder();

// Restarts this thread's sequence of name numbers, so that a test can foresee the next name.
void SeedTempFileNames(uint32_t seed);

} // namespace qm
