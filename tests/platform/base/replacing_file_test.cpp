// Files replaced by name and through the stream: the new file takes the target's place only on commit; links,
// pipes, shared folders and killed saves.
#include "platform/base/replacing_file.h"

#include "platform/base/exceptions.h"
#include "platform/base/temp_file.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/other_user.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using qm::TReplacingFile;
using qm::test::TChildEnd;
using qm::test::TChildProcess;
using qm::test::TChildUser;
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

// A pipe or a device takes the bytes and keeps none: both forms refuse it, saying why, and leave it as it was. A
// caller that means such an output (a print job sent to a device) has it written directly, and nothing opens it
// before the writer does (opening a pipe for writing waits for a reader, so a test that hangs here has found that
// fault).
TEST(ReplacingFile, APipeIsRefusedUnlessWrittenDirectlyIsAsked)
{
    TScratchFolder folder;
    const std::string pipe = folder.Prefix() + "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const bool stream : {true, false}) {
        std::string message;
        try {
            if (stream)
                qm::TReplacingFileStream file(pipe);
            else
                TReplacingFile file(pipe);
        } catch (const EFCreateError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, "Cannot create file \"" + pipe + "\". It is not a regular file (a pipe or a device)");
    }
    TReplacingFile file(pipe, qm::TNonRegularTarget::WrittenDirectly);
    EXPECT_TRUE(file.IsDirect());
    EXPECT_EQ(file.Name(), pipe);
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(FilesIn(folder), 1);
}

// Writes "new" through one of the two forms, committed: why the commit failed, or nothing when it did not.
std::string WriteThrough(bool Stream, const std::string& Name)
{
    if (Stream) {
        qm::TReplacingFileStream file(Name);
        file.WriteBuffer("new", 3);
        return file.Commit() ? "" : "not committed: " + file.Failure();
    }
    TReplacingFile file(Name);
    WriteAnew(file.Name(), "new");
    return file.Commit() ? "" : "not committed: " + file.Failure();
}

// A replacement in a child process of its own, by the form its first argument names ("stream" or "name") over its
// second: committed, writing what that gave or the error it raised; or, with a third argument, killed (SIGKILL)
// once it has written that text, before its commit.
int ReplaceInChild(const std::vector<std::string>& Args)
{
    const bool stream = Args.at(0) == "stream";
    const std::string& target = Args.at(1);
    if (Args.size() > 2) {
        if (stream) {
            qm::TReplacingFileStream file(target);
            file.WriteBuffer(Args[2].data(), static_cast<int32_t>(Args[2].size()));
            ::raise(SIGKILL);
        }
        TReplacingFile file(target);
        WriteAnew(file.Name(), Args[2]);
        ::raise(SIGKILL);
    }
    try {
        std::printf("%s", WriteThrough(stream, target).c_str());
    } catch (const EFCreateError& error) {
        std::printf("%s", error.what());
    }
    return 0;
}

const qm::test::TChildEntry kReplaceInChild("replacing-file write", ReplaceInChild);

const char* FormName(bool Stream)
{
    return Stream ? "stream" : "name";
}

// A symbolic link that names no file yet makes that file and stays a link, through a chain of links in other
// folders; a loop of links fails as the system does for one, and is left as it was.
TEST(ReplacingFile, ADanglingLinkMakesTheFileItNamesAndALoopFails)
{
    namespace fs = std::filesystem;
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "the stream" : "by name");
        TScratchFolder folder;
        fs::create_directory(folder.Path() / "elsewhere");
        fs::create_symlink("elsewhere/middle", folder.Path() / "link");
        fs::create_symlink("missing", folder.Path() / "elsewhere" / "middle");
        EXPECT_EQ(WriteThrough(stream, folder.Prefix() + "link"), "");
        EXPECT_TRUE(fs::is_symlink(folder.Path() / "link"));
        EXPECT_TRUE(fs::is_symlink(folder.Path() / "elsewhere" / "middle"));
        EXPECT_EQ(FileText(folder.Prefix() + "elsewhere/missing"), "new");

        fs::create_symlink("loop-b", folder.Path() / "loop-a");
        fs::create_symlink("loop-a", folder.Path() / "loop-b");
        std::string message;
        try {
            WriteThrough(stream, folder.Prefix() + "loop-a");
        } catch (const EFCreateError& error) {
            message = error.what();
        }
        EXPECT_NE(message.find(std::strerror(ELOOP)), std::string::npos) << message;
        EXPECT_EQ(fs::read_symlink(folder.Path() / "loop-a"), "loop-b");
        EXPECT_EQ(fs::read_symlink(folder.Path() / "loop-b"), "loop-a");
        EXPECT_EQ(FilesIn(folder), 4);
    }
}

// In a shared folder (sticky, as /tmp is), a file of another user's may not be replaced: the save says so before
// writing anything, and the file keeps its bytes.
TEST(ReplacingFile, AStickyFolderRefusesAnotherUsersFileAndSaysWhy)
{
    using namespace qm::test;
    if (!TOtherUser::Possible())
        GTEST_SKIP() << "making a file another user's needs root";
    TScratchFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 01777), 0);
    const std::string target = folder.Prefix() + "target";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chown(target.c_str(), kFileOwner, kTeam), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(FormName(stream));
        const TChildEnd member =
            TChildProcess("replacing-file write", {FormName(stream), target}, TChildUser{kTeamMember, kTeam}).Wait();
        EXPECT_TRUE(member.ExitedWith(0)) << member.Text();
        EXPECT_EQ(member.Output,
                  "Cannot replace \"" + target +
                      "\": its folder is shared (sticky), so only the file's owner or the folder's may replace it");
    }
    EXPECT_EQ(FileText(target), "old");
    EXPECT_EQ(FilesIn(folder), 1);
}

// In a shared folder (sticky and world-writable, as /tmp is) a link is followed only where the writer or the
// folder's owner made it: another user's link there, to a file of the writer's or to none yet, is refused, saying
// why, and neither that file nor a new one is written.
TEST(ReplacingFile, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    namespace fs = std::filesystem;
    using namespace qm::test;
    if (!TOtherUser::Possible())
        GTEST_SKIP() << "making a link another user's needs root";
    struct TCase
    {
        const char* Name;
        uid_t LinkOwner;
        bool Dangling;
        bool Followed;
    };
    const TCase cases[] = {
        {"another user's link to the writer's file", kOutsider, false, false},
        {"another user's link to no file yet", kOutsider, true, false},
        {"the folder owner's link", kFileOwner, false, true},
        {"the writer's own link to no file yet", ::geteuid(), true, true},
    };
    for (const bool stream : {true, false}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(FormName(stream)) + ": " + c.Name);
            TScratchFolder own;
            TScratchFolder shared;
            ASSERT_EQ(::chown(shared.Path().c_str(), kFileOwner, kTeam), 0);
            ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
            const std::string target = own.Prefix() + "mine";
            if (!c.Dangling)
                std::ofstream(target) << "old";
            const std::string link = shared.Prefix() + "link";
            fs::create_symlink(target, link);
            ASSERT_EQ(::lchown(link.c_str(), c.LinkOwner, kTeam), 0);
            std::string message;
            try {
                message = WriteThrough(stream, link);
            } catch (const EFCreateError& error) {
                message = error.what();
            }
            if (c.Followed) {
                EXPECT_EQ(message, "");
                EXPECT_EQ(FileText(target), "new");
            } else {
                EXPECT_EQ(message, "Cannot replace \"" + link + "\": \"" + link +
                                       "\" is a link another user made in a shared folder (sticky), which a save does "
                                       "not follow");
                EXPECT_EQ(fs::exists(target), !c.Dangling);
                EXPECT_EQ(c.Dangling ? "" : FileText(target), c.Dangling ? "" : "old");
            }
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(FilesIn(shared), 1);
            EXPECT_EQ(FilesIn(own), c.Dangling && !c.Followed ? 0 : 1);
        }
    }
}

// A process killed in the middle of a save leaves nothing beside the file through the stream (its new file has no
// name until the commit); by name, the hidden file it leaves goes at the next save beside it. A hidden file of a
// process that still runs is its own, and stays.
TEST(ReplacingFile, AKilledSaveLeavesNothingBesideTheFile)
{
    TScratchFolder folder;
    const std::string target = folder.Prefix() + "target";
    std::ofstream(target) << "old";
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(FormName(stream));
        const TChildEnd killed = TChildProcess("replacing-file write", {FormName(stream), target, "lost"}).Wait();
        EXPECT_TRUE(killed.KilledBy(SIGKILL)) << killed.Text();
        EXPECT_EQ(FileText(target), "old");
        EXPECT_EQ(FilesIn(folder), stream ? 1 : 2);
    }
    TReplacingFile running(target);
    EXPECT_EQ(WriteThrough(true, target), "");
    EXPECT_EQ(FileText(target), "new");
    EXPECT_EQ(FilesIn(folder), 2) << "the running save's own file stays";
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

// A save hands its writer's result over to Complete: a write the system refused raises with the system's reason
// whatever the writer reported (one that took the short write for a failure of its own says false), and a writer
// that failed by itself is false; neither puts anything in place.
TEST(ReplacingFile, ARefusedWriteRaisesItsReasonWhateverTheWriterReported)
{
    TScratchFolder folder;
    const std::string target = folder.Prefix() + "target";
    std::ofstream(target) << "old";
    const struct
    {
        const char* Case;
        bool Refused; // the disk takes two of the three bytes
        bool Written; // what the writer reports
    } cases[] = {
        {"a refused write its writer did not notice", true, true},
        {"a refused write its writer took for its own failure", true, false},
        {"a writer's own failure", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        qm::TReplacingFileStream file(target);
        {
            const qm::test::TFileSizeLimit limit(c.Refused ? 2 : 100);
            file.Write("new", 3);
        }
        if (c.Refused) {
            try {
                file.Complete(c.Written);
                ADD_FAILURE() << "no error raised";
            } catch (const EWriteError& error) {
                EXPECT_NE(error.Message().find(std::strerror(EFBIG)), std::string::npos) << error.Message();
            }
        } else {
            EXPECT_FALSE(file.Complete(c.Written));
        }
        EXPECT_EQ(FileText(target), "old");
        EXPECT_EQ(FilesIn(folder), 1);
    }
}

// A file replaced over and over by another thread is still the file its name names, and a link's: an edit that
// asked while the file was being replaced would otherwise write as to another file, without its hold.
TEST(NameTheSameFile, ANameBeingReplacedStillNamesItsFile)
{
    const TScratchFolder folder;
    const std::string file = folder.Prefix() + "file.tif";
    const std::string link = folder.Prefix() + "link.tif";
    const std::string other = folder.Prefix() + "other.tif";
    const std::string next = folder.Prefix() + "next.tif";
    std::ofstream(file) << "a";
    std::ofstream(other) << "a";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0) << std::strerror(errno);
    std::atomic<bool> stop{false};
    std::thread replacer([&] {
        while (!stop) {
            std::ofstream(next) << "b";
            std::filesystem::rename(next, file);
        }
    });
    int32_t missed = 0;
    for (int32_t i = 0; i < 20000; ++i)
        missed += qm::NameTheSameFile(file, file) && qm::NameTheSameFile(link, file) ? 0 : 1;
    stop = true;
    replacer.join();
    EXPECT_EQ(missed, 0);
    EXPECT_FALSE(qm::NameTheSameFile(file, other));
    EXPECT_FALSE(qm::NameTheSameFile(file, folder.Prefix() + "none.tif"));
}

} // namespace
