// Files replaced by name: the hidden file beside the target takes its place only on commit, and targets that
// cannot be replaced are written directly.
#include "platform/base/replacing_file.h"

#include "platform/base/exceptions.h"
#include "platform/base/temp_file.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

using qm::TReplacingFile;
using qm::test::TScratchFolder;

namespace {

std::string FileText(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::ptrdiff_t FilesIn(const TScratchFolder& folder)
{
    return std::distance(std::filesystem::directory_iterator(folder.Path()), {});
}

// What a writer that opens its file by name may do: make the file anew, with the mode a new file gets.
void WriteAnew(const std::string& name, const std::string& text)
{
    std::filesystem::remove(name);
    std::ofstream(name, std::ios::binary) << text;
}

// A file written by name replaces its target only on commit, with the target's mode even when the writer made it
// anew; without a commit nothing of it stays beside the target.
TEST(ReplacingFile, AFileWrittenByNameReplacesItsTargetOnlyOnCommit)
{
    TScratchFolder folder;
    const std::string target = folder.Prefix() + "target";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    {
        TReplacingFile abandoned(target);
        WriteAnew(abandoned.Name(), "lost");
    }
    EXPECT_EQ(FileText(target), "old");
    EXPECT_EQ(FilesIn(folder), 1);

    TReplacingFile file(target);
    EXPECT_FALSE(file.IsDirect());
    EXPECT_NE(file.Name(), target);
    WriteAnew(file.Name(), "new");
    EXPECT_EQ(FileText(target), "old");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(FileText(target), "new");
    struct stat replaced = {};
    ASSERT_EQ(::stat(target.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(folder), 1);
}

// A pipe cannot be replaced: it is written directly, by its own name, and nothing opens it before the writer does
// (opening a pipe for writing waits for a reader, so a test that hangs here has found that fault).
TEST(ReplacingFile, APipeIsWrittenDirectly)
{
    TScratchFolder folder;
    const std::string pipe = folder.Prefix() + "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TReplacingFile file(pipe);
    EXPECT_TRUE(file.IsDirect());
    EXPECT_EQ(file.Name(), pipe);
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(FilesIn(folder), 1);
}

// A folder that takes no new file: the file is never written in place instead; the replacement fails with the
// file named and the file keeps its bytes.
TEST(ReplacingFile, AFolderThatTakesNoNewFileFailsTheReplacement)
{
    TScratchFolder folder;
    const std::string target = folder.Prefix() + "target";
    std::ofstream(target) << "old";
    qm::SetNewFilesRefusedForTests(true);
    std::string message;
    try {
        qm::TReplacingFileStream file(target);
    } catch (const EFCreateError& error) {
        message = error.what();
    }
    EXPECT_THROW(TReplacingFile{target}, EFCreateError);
    qm::SetNewFilesRefusedForTests(false);
    EXPECT_EQ(message.rfind("Cannot write beside \"" + target + "\": ", 0), 0u) << message;
    EXPECT_EQ(FileText(target), "old");
    EXPECT_EQ(FilesIn(folder), 1);
}

// A write that fell short (a full disk) stops the commit, even when the writer went on regardless; a commit puts
// the new content under the name written only, and another name of the old file keeps the old content.
TEST(ReplacingFile, AShortWriteIsNeverCommittedAndOtherNamesKeepTheOldContent)
{
    TScratchFolder folder;
    const std::string target = folder.Prefix() + "target";
    const std::string other = folder.Prefix() + "other";
    std::ofstream(target) << "old";
    std::filesystem::create_hard_link(target, other);
    {
        qm::TReplacingFileStream file(target);
        const qm::test::TFileSizeLimit limit(2);
        EXPECT_EQ(file.Write("new", 3), 2);
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(FileText(target), "old");
    EXPECT_EQ(FilesIn(folder), 2);
    qm::TReplacingFileStream file(target);
    file.WriteBuffer("new", 3);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(FileText(target), "new");
    EXPECT_EQ(FileText(other), "old");
}

} // namespace
