// Unique temporary file names, the library's temporary folder, and creating nested directories.
#include "core/base/temp_files.h"

#include "core/base/io_globals.h"
#include "platform/base/exceptions.h"
#include "platform/base/system_info.h"

#include <cstdint>
#include <random>

#include <sys/stat.h>

namespace {

// Seeded once per thread from the system, unless a test fixes the sequence.
std::mt19937& NameGenerator()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Pseudo-random numbers in 0 .. 2^31 - 2.
uint32_t NextNameNumber()
{
    std::uniform_int_distribution<uint32_t> range(0, 2147483646u);
    return range(NameGenerator());
}

std::string UpperHex8(uint32_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// Anything under that name, even a dangling link, would make creating the file fail.
bool NameIsTaken(const std::string& name)
{
    struct stat info = {};
    return ::lstat(name.c_str(), &info) == 0;
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::string CVGetTempFileName(const std::string& Prefix, const std::string& Path)
{
    std::string name;
    do {
        name = Path + Prefix + "-" + UpperHex8(NextNameNumber()) + ".tmp";
    } while (NameIsTaken(name));
    return name;
}

std::string CVGetTempFileName2()
{
    return CVGetTempFileName("cvtemp", qm::CVTemporaryFolder());
}

bool CVDirectoryExists(const std::string& Path)
{
    struct stat info = {};
    return !Path.empty() && ::stat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void CVForceDirectories(const std::string& Path)
{
    if (Path.empty())
        throw Exception("Cannot Create Directory");
    std::string path = Path;
    if (path.back() == '/')
        path.pop_back();
    // The root (nothing left) and folders that are there already end the climb.
    if (path.empty() || CVDirectoryExists(path))
        return;
    // A relative name without a folder part has no parent to make first.
    const std::string parent = ParentOf(path);
    if (!parent.empty())
        CVForceDirectories(parent);
    // Whether it worked shows when the folder is used.
    ::mkdir(path.c_str(), 0777);
}

namespace qm {

void SeedTempFileNames(uint32_t seed)
{
    NameGenerator().seed(seed);
}

std::string CVTemporaryFolder()
{
    if (DefTEMPPATH.empty())
        return QuerySystemTempFolder();
    return DefTEMPPATH.back() == '/' ? DefTEMPPATH : DefTEMPPATH + '/';
}

} // namespace qm
