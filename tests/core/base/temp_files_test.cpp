/*
 * Checks how temporary file names are drawn, which folder they go to and how missing folders are
 * made. Tests that touch the disk work in a TScratchFolder, whose Prefix() ends in a separator so
 * that names can be appended directly. The library's folder depends on global state, DefTEMPPATH
 * and a replaceable system query, so the test that changes them holds a guard that resets both.
 * Names are random, and seeding the generator repeats a draw, which lets a clash with an existing
 * file be staged.
 */
#include "core/base/temp_files.h"

#include "core/base/io_globals.h"
#include "platform/base/exceptions.h"
#include "platform/base/system_info.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

using qm::test::TScratchFolder;
using qm::test::TWorkingFolder;

namespace {

// DefTEMPPATH and the system folder query are put back however the test ends.
struct TTempFolderReset
{
    ~TTempFolderReset()
    {
        // An empty DefTEMPPATH means that the system folder is used. Both settings are global, so
        // leaving either changed would redirect names drawn by later tests.
        DefTEMPPATH.clear();
        qm::ResetSystemQueries();
    }
};

// Lives at file scope because the query below captures nothing and reads this variable when it is
// called.
std::string gFakeSystemTemp;

// Folder + Prefix + "-" + 8 upper-case hexadecimal digits + ".tmp".
bool HasTempNameForm(const std::string& name, const std::string& folder, const std::string& prefix)
{
    const std::string head = folder + prefix + "-";
    // The 12 characters are 8 digits and the 4 of ".tmp". Checking the length first keeps the
    // indexing in the loop within the name.
    if (name.size() != head.size() + 12 || name.compare(0, head.size(), head) != 0 || !name.ends_with(".tmp"))
        return false;
    for (size_t i = head.size(); i < head.size() + 8; ++i) {
        // std::isdigit is undefined for negative values, which a plain char can hold, hence the
        // unsigned type. std::isxdigit would not do, as it accepts lower case too.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isdigit(c) && !(c >= 'A' && c <= 'F'))
            return false;
    }
    return true;
}

} // namespace

TEST(TempFiles, NamesHavePrefixDashEightUpperHexDigitsInTheGivenFolder)
{
    TScratchFolder folder;
    for (int i = 0; i < 20; ++i) {
        const std::string name = CVGetTempFileName("IMG", folder.Prefix());
        EXPECT_TRUE(HasTempNameForm(name, folder.Prefix(), "IMG")) << name;
    }
    // Tests the helper itself: if it let lower-case digits through, the loop above would prove
    // less than it claims.
    EXPECT_FALSE(HasTempNameForm(folder.Prefix() + "IMG-1a2b3c4d.tmp", folder.Prefix(), "IMG"));
    EXPECT_TRUE(HasTempNameForm(folder.Prefix() + "IMG-1A2B3C4D.tmp", folder.Prefix(), "IMG"));
    // The path is used as given: without a separator the prefix is glued to it.
    EXPECT_EQ(CVGetTempFileName("IMG", "dir").rfind("dirIMG-", 0), 0u);
}

TEST(TempFiles, NameOfAnExistingFileIsDrawnAgain)
{
    TScratchFolder folder;
    // The same seed is set twice, so the second call first draws the name that now exists on disk
    // and has to go on to another.
    qm::SeedTempFileNames(1234);
    const std::string first = CVGetTempFileName("IMG", folder.Prefix());
    std::ofstream(first) << "x";
    qm::SeedTempFileNames(1234);
    const std::string second = CVGetTempFileName("IMG", folder.Prefix());
    EXPECT_NE(second, first);
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(TempFiles, LibraryFolderIsDefTempPathElseTheSystemFolder)
{
    TTempFolderReset reset;
    // This folder need not exist, because these calls only build names and create no file.
    gFakeSystemTemp = "/sys-tmp/";
    qm::SetTempFolderQuery([] { return gFakeSystemTemp; });
    EXPECT_EQ(qm::CVTemporaryFolder(), "/sys-tmp/");
    EXPECT_EQ(CVGetTempFileName2().rfind("/sys-tmp/cvtemp-", 0), 0u);

    // A missing separator is added, while the form below that already ends in one does not get a
    // second.
    DefTEMPPATH = "/lib-tmp";
    EXPECT_EQ(qm::CVTemporaryFolder(), "/lib-tmp/");
    DefTEMPPATH = "/lib-tmp/";
    EXPECT_EQ(qm::CVTemporaryFolder(), "/lib-tmp/");
    EXPECT_EQ(CVGetTempFileName2().rfind("/lib-tmp/cvtemp-", 0), 0u);
}

TEST(TempFiles, DirectoryExistsOnlyForFolders)
{
    TScratchFolder folder;
    std::ofstream(folder.Path() / "file") << "x";
    EXPECT_TRUE(CVDirectoryExists(folder.Path().string()));
    EXPECT_TRUE(CVDirectoryExists(folder.Prefix()));
    // The path exists but is a file, so a mere test for existence would answer wrongly.
    EXPECT_FALSE(CVDirectoryExists((folder.Path() / "file").string()));
    EXPECT_FALSE(CVDirectoryExists((folder.Path() / "missing").string()));
    EXPECT_FALSE(CVDirectoryExists(""));
}

TEST(TempFiles, ForceDirectoriesCreatesEveryMissingLevel)
{
    TScratchFolder folder;
    CVForceDirectories(folder.Prefix() + "a/b/c/");
    EXPECT_TRUE(CVDirectoryExists(folder.Prefix() + "a/b/c"));
    // Existing levels are kept, and forcing them again changes nothing.
    std::ofstream(folder.Path() / "a" / "keep") << "x";
    CVForceDirectories(folder.Prefix() + "a/b/d");
    EXPECT_TRUE(CVDirectoryExists(folder.Prefix() + "a/b/d"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "a" / "keep"));
    // The root exists and has no parent to create, so the call must simply return.
    CVForceDirectories("/");
    // A file in the way: nothing raised, nothing made.
    CVForceDirectories(folder.Prefix() + "a/keep/e");
    // A level that cannot be made is not reported, so callers who need the folder have to check
    // with CVDirectoryExists afterwards.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "a" / "keep" / "e"));
}

TEST(TempFiles, ForceDirectoriesTakesRelativeNames)
{
    TScratchFolder folder;
    {
        // Limited to the inner block, so the checks after it run with the former working folder
        // and use full paths.
        const TWorkingFolder working(folder.Path());
        // A single relative level has no parent part at all, so the empty remainder must not be
        // treated as the empty path that raises.
        CVForceDirectories("ab");
        CVForceDirectories("cd/ef/");
    }
    EXPECT_TRUE(CVDirectoryExists(folder.Prefix() + "ab"));
    EXPECT_TRUE(CVDirectoryExists(folder.Prefix() + "cd/ef"));
}

TEST(TempFiles, ForceDirectoriesRefusesAnEmptyPath)
{
    try {
        // An empty path is refused with an exception, unlike a file in the way, which is passed
        // over silently.
        CVForceDirectories("");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot Create Directory");
    }
}
