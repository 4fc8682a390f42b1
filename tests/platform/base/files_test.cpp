// Tests of file names and folders: splitting with either delimiter, folder creation, renames, listings.
#include "platform/base/files.h"

#include "platform/base/datetime.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty scratch folder of its own. The process id and the test name are both in
// the folder name, so test processes running side by side do not touch each other's files.
class FilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        FRoot = fs::temp_directory_path() / ("qm-files-" + std::to_string(getpid()) + "-" + info->name());
        // A run that was killed never reaches TearDown, and process ids come round again. Leftover
        // files would show up in the listings, so the folder is emptied first; a missing folder is
        // no error here.
        fs::remove_all(FRoot);
        fs::create_directories(FRoot);
    }
    void TearDown() override { fs::remove_all(FRoot); }

    std::string Path(const std::string& name) const { return (FRoot / name).string(); }
    // The stream is a local, so it is already destroyed when the caller looks at the file.
    void Write(const std::string& name, const std::string& bytes) const
    {
        TFileStream f(Path(name), fmCreate);
        f.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    fs::path FRoot;
};

// Collects the names of a whole search. FindFirst and FindNext return 0 while there is a match and
// another value at the end. FindClose runs even when nothing matched.
std::vector<std::string> List(const std::string& pattern, int32_t attr)
{
    std::vector<std::string> names;
    TSearchRec f;
    for (int32_t r = FindFirst(pattern, attr, f); r == 0; r = FindNext(f))
        names.push_back(f.Name);
    FindClose(f);
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(FileNames, SplittingAcceptsBothDelimiters)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* path;
        const char* dir;
        const char* ext;
    };
    // Path and file name together give back the input. The folder form drops the last delimiter,
    // except for the root, where "/" is all there is. The extension runs from the last dot after
    // the last delimiter, so ".hidden" is extension from end to end.
    const Case cases[] = {
        {"/home/u/pic.JPG", "pic.JPG", "/home/u/", "/home/u", ".JPG"},
        {"C:\\Pictures\\holiday.tif", "holiday.tif", "C:\\Pictures\\", "C:\\Pictures", ".tif"},
        {"dir.d/noext", "noext", "dir.d/", "dir.d", ""}, // a dot in the folder is no extension
        {"a.tar.gz", "a.tar.gz", "", "", ".gz"},
        {"/root.txt", "root.txt", "/", "/", ".txt"},
        {"folder/", "", "folder/", "folder", ""},
        {".hidden", ".hidden", "", "", ".hidden"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileDir(c.name), c.dir);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    }
    // The extension is replaced only within the last part of the name: the dot in "b.c" stays, and
    // a name without an extension gets the new one appended.
    EXPECT_EQ(ChangeFileExt("a/b.c/pic.jpg", ".png"), "a/b.c/pic.png");
    EXPECT_EQ(ChangeFileExt("a/b.c/pic", ".png"), "a/b.c/pic.png");
    EXPECT_EQ(ChangeFileExt("pic.jpg", ""), "pic");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\x\\"), "C:\\x\\");
    // An empty name turns into the root folder "/" and does not stay relative.
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\x\\"), "C:\\x");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp"), "/tmp");
}

TEST(FileNames, ExpandFileNameResolvesAgainstTheWorkingFolder)
{
    const std::string cwd = fs::current_path().string();
    // "a" is cancelled by the ".." after it and "." is dropped, which leaves b/c.txt under the
    // working folder. An absolute name ignores the working folder.
    EXPECT_EQ(ExpandFileName("a/../b/./c.txt"), cwd + "/b/c.txt");
    EXPECT_EQ(ExpandFileName("/x/y/../z"), "/x/z");
}

TEST_F(FilesTest, FilesAndFoldersAreTold)
{
    Write("f.dat", "abc");
    EXPECT_TRUE(FileExists(Path("f.dat")));
    EXPECT_FALSE(DirectoryExists(Path("f.dat")));
    EXPECT_FALSE(FileExists(FRoot.string()));
    EXPECT_TRUE(DirectoryExists(FRoot.string()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(DeleteFile(FRoot.string())); // folders are not files
    EXPECT_TRUE(DeleteFile(Path("f.dat")));
    EXPECT_FALSE(DeleteFile(Path("f.dat")));
}

TEST_F(FilesTest, FoldersAreCreatedWithTheirParents)
{
    EXPECT_TRUE(ForceDirectories(Path("a/b/c")));
    EXPECT_TRUE(DirectoryExists(Path("a/b/c")));
    // An existing folder counts as success here, whereas CreateDir below reports false when the
    // folder is already there.
    EXPECT_TRUE(ForceDirectories(Path("a/b/c/"))); // already there
    EXPECT_FALSE(ForceDirectories(""));
    Write("file", "x");
    EXPECT_FALSE(ForceDirectories(Path("file/sub"))); // a file is in the way
    EXPECT_FALSE(CreateDir(Path("x/y")));             // one level only
    EXPECT_TRUE(CreateDir(Path("x")));
    EXPECT_FALSE(CreateDir(Path("x")));
}

TEST_F(FilesTest, RenameRefusesToReplace)
{
    Write("a", "1");
    Write("b", "2");
    EXPECT_FALSE(RenameFile(Path("a"), Path("b")));
    EXPECT_EQ(FileSizeOf(Path("b")), 1);
    // The refused rename left "a" in place, so it can still be moved to a free name.
    EXPECT_TRUE(RenameFile(Path("a"), Path("c")));
    EXPECT_FALSE(FileExists(Path("a")));
    EXPECT_TRUE(FileExists(Path("c")));
    EXPECT_FALSE(RenameFile(Path("missing"), Path("d")));
}

TEST_F(FilesTest, SizeAndAgeInSixtyFourBits)
{
    {
        // The inner scope destroys the stream before the size and age are asked for by name.
        TFileStream f(Path("big"), fmCreate);
        // The size lies above 2^32 = 4294967296. Cut to 32 bits it would read 1705032704, so a
        // narrow type anywhere on the way shows up.
        f.SetSize(6'000'000'000LL); // sparse
    }
    EXPECT_EQ(FileSizeOf(Path("big")), 6'000'000'000LL);
    EXPECT_EQ(FileSizeOf(Path("none")), -1);
    // A folder gives -1, just like a missing name, so -1 alone does not tell the two apart. An
    // empty file has size 0.
    EXPECT_EQ(FileSizeOf(FRoot.string()), -1);
    TDateTime age = 0;
    ASSERT_TRUE(FileAge(Path("big"), age));
    // The hour of slack absorbs slow runs, yet still exposes UTC mixed with local time where the
    // zone is more than an hour off. On a machine set to UTC the mix-up would not show.
    EXPECT_LT(std::fabs(age - Now()), 1.0 / 24); // written just now, in local time
    EXPECT_FALSE(FileAge(Path("none"), age));
}

TEST_F(FilesTest, FindFirstListsInNameOrderAndFiltersByAttributes)
{
    // The names are written out of order, so the sorted results below come from the search and not
    // from the order of creation.
    for (const char* n : {"b.JPG", "a.jpg", "c.png", ".hidden.jpg", "noext"})
        Write(n, "1234");
    // A folder whose name matches *.jpg: only the attribute filter can keep it out of the
    // faArchive listings.
    fs::create_directories(Path("sub.jpg"));
    const std::string dir = FRoot.string();
    // "*.*" matches every name, even "noext", which has no dot. The hidden file is left out
    // because faArchive does not ask for hidden entries; faAnyFile below brings in both it and the
    // folder.
    EXPECT_EQ(List(dir + "/*.*", faArchive), (Names{"a.jpg", "b.JPG", "c.png", "noext"}));
    EXPECT_EQ(List(dir + "/*.jpg", faArchive), (Names{"a.jpg", "b.JPG"})); // letters in either case
    // One character, a dot, then anything ending in g: "b.JPG" fits through case folding, while
    // "noext" does not fit.
    EXPECT_EQ(List(dir + "/?.*g", faArchive), (Names{"a.jpg", "b.JPG", "c.png"}));
    EXPECT_EQ(List(dir + "/*.jpg", faAnyFile), (Names{".hidden.jpg", "a.jpg", "b.JPG", "sub.jpg"}));
    EXPECT_EQ(List(dir + "/*.bmp", faAnyFile), Names{});
    EXPECT_EQ(List(dir + "/missing/*.*", faAnyFile), Names{});

    TSearchRec f;
    ASSERT_EQ(FindFirst(dir + "\\c.png", faArchive, f), 0); // a stored Windows name finds the file too
    EXPECT_EQ(f.Name, "c.png");
    EXPECT_EQ(f.Size, 4);
    EXPECT_EQ(f.Attr & faDirectory, 0);
    FindClose(f);
    // With faDirectory in the mask a folder can be found by its plain name. It is the only match,
    // so the next step must report the end.
    ASSERT_EQ(FindFirst(dir + "/sub.jpg", faDirectory, f), 0);
    EXPECT_NE(f.Attr & faDirectory, 0);
    EXPECT_NE(FindNext(f), 0);
}
