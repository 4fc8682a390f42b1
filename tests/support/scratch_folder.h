// A fresh, empty folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <unistd.h>

namespace qm::test {

class TScratchFolder
{
public:
    TScratchFolder()
    {
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        do {
            FPath = base / ("qm-test-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
        } while (!std::filesystem::create_directory(FPath));
    }
    ~TScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // The folder with a trailing separator, the form temporary-file names are built on.
    std::string Prefix() const { return FPath.string() + "/"; }
    bool IsEmpty() const { return std::filesystem::is_empty(FPath); }

private:
    std::filesystem::path FPath;
};

// Makes Folder the working folder until the end of the scope, for tests that give names relative to it.
class TWorkingFolder
{
public:
    explicit TWorkingFolder(const std::filesystem::path& Folder) : FSaved(std::filesystem::current_path())
    {
        std::filesystem::current_path(Folder);
    }
    ~TWorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(FSaved, ignored);
    }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

private:
    std::filesystem::path FSaved;
};

} // namespace qm::test
