/*
 * Checks a buffer whose bytes live in a temporary file with no folder entry, while callers work on
 * memory copies of ranges of it. AllocateFile asks for the free space of the DefTEMPPATH folder
 * and then makes the file; Map hands out a block, and a writable block reaches the file when
 * UnMap, UnMapAll, CopyTo or destruction gives it back. Most checks therefore write through Put
 * and read through Get, each of which maps and unmaps once. The temporary path and the free-space
 * query are process-wide, so the fixture sets them up and restores them around each test.
 */
#include "core/base/file_buffer.h"

#include "core/base/io_globals.h"
#include "platform/base/exceptions.h"
#include "platform/base/system_info.h"

#include "support/failing_allocation.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <unistd.h>

using qm::test::TScratchFolder;

namespace {

// Free bytes that must remain beyond the requested size: an allocation of n bytes needs at least n
// + 128,000,000 free.
constexpr uint64_t kMargin = 128000000;
const TCVDataAccess kRead{cvdRead};
const TCVDataAccess kWrite{cvdWrite};
const TCVDataAccess kReadWrite{cvdRead, cvdWrite};

// What the replaced free-space query answers, and the folder it was last asked about.
std::optional<uint64_t> gFreeBytes;
std::string gAskedFolder;

// Temporary files go to a scratch folder for the test; the folder and the queries are put back after.
class FileBufferTest : public testing::Test
{
protected:
    // FFolder is already built when this body runs, and is removed only after the destructor's
    // body, so DefTEMPPATH does not outlive its folder.
    FileBufferTest() { DefTEMPPATH = FFolder.Prefix(); }
    ~FileBufferTest() override
    {
        DefTEMPPATH.clear();
        qm::ResetSystemQueries();
    }

    static void ReplaceFreeSpace(std::optional<uint64_t> bytes)
    {
        gFreeBytes = bytes;
        // The lambda captures nothing; its answer and the folder it was asked about travel through
        // the two globals instead.
        qm::SetDiskFreeQuery([](const std::string& folder) {
            gAskedFolder = folder;
            return gFreeBytes;
        });
    }

    // Writes the bytes through a write-only mapping.
    static void Put(TCVFileBuffer& buffer, uint64_t position, const std::vector<uint8_t>& bytes)
    {
        void* p = buffer.Map(position, bytes.size(), kWrite);
        // A failed assertion here returns from Put only, not from the calling test, which carries
        // on with the file unchanged.
        ASSERT_NE(p, nullptr);
        std::memcpy(p, bytes.data(), bytes.size());
        buffer.UnMap(p);
    }

    // Reads the bytes through a read-only mapping.
    static std::vector<uint8_t> Get(TCVFileBuffer& buffer, uint64_t position, size_t size)
    {
        auto* p = static_cast<uint8_t*>(buffer.Map(position, size, kRead));
        // The bytes are copied out before UnMap, because the mapped block belongs to the buffer
        // and must not be read once it is given back.
        std::vector<uint8_t> bytes(p, p + size);
        buffer.UnMap(p);
        return bytes;
    }

    TScratchFolder FFolder;
};

// Gives repeatable bytes in which neighbours differ, so data that lands one place off is noticed.
// With seed 7 the first three are 7 >> 3 = 0, 138 >> 3 = 17 and 269 >> 3 = 33.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>((i * 131 + seed) >> 3);
    return bytes;
}

} // namespace

TEST_F(FileBufferTest, TemporaryStreamLeavesNoFileAndRefusesToReplaceOne)
{
    const std::string name = FFolder.Prefix() + "t.tmp";
    {
        TCVTemporaryFileStream stream(name);
        // The stream is still open here: its name has already gone from the folder while the data
        // stays reachable through the descriptor.
        EXPECT_TRUE(FFolder.IsEmpty());
        const char text[] = "pixels";
        stream.WriteBuffer(text, 6);
        // Growing the stream must keep the six bytes already written, which are read back below.
        stream.SetSize(10000);
        EXPECT_EQ(stream.GetSize(), 10000);
        stream.SetPosition(0);
        char back[6] = {};
        stream.ReadBuffer(back, 6);
        EXPECT_EQ(std::memcmp(back, text, 6), 0);
    }
    // The name is free again, as the first stream left no entry. The four bytes written here must
    // survive the refused creation, which the file size confirms afterwards.
    std::ofstream(name) << "mine";
    try {
        TCVTemporaryFileStream stream(name);
        FAIL() << "created over an existing file";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Unable to create " + name);
    }
    EXPECT_EQ(std::filesystem::file_size(name), 4u);
    EXPECT_THROW(TCVTemporaryFileStream(FFolder.Prefix() + "missing/t.tmp"), EInOutError);
}

TEST_F(FileBufferTest, AllocatedFileHasTheSizeAndANameButNoEntryInTheFolder)
{
    TCVFileBuffer buffer;
    EXPECT_FALSE(buffer.IsAllocated());
    ASSERT_TRUE(buffer.AllocateFile(300000, "IMG"));
    EXPECT_TRUE(buffer.IsAllocated());
    EXPECT_EQ(buffer.GetTempStream()->GetSize(), 300000);
    const std::string& name = buffer.GetTempFileName();
    EXPECT_EQ(name.rfind(FFolder.Prefix() + "IMG-", 0), 0u) << name;
    // The 16 characters after the folder are "IMG-" and twelve more.
    EXPECT_EQ(name.size(), FFolder.Prefix().size() + 16) << name;
    EXPECT_TRUE(FFolder.IsEmpty());

    // The range starts well inside the file and ends at 128,456, so both the offset and the length
    // of the mapping matter.
    const auto data = Pattern(5000, 7);
    Put(buffer, 123456, data);
    EXPECT_EQ(Get(buffer, 123456, data.size()), data);

    buffer.DeAllocate();
    EXPECT_FALSE(buffer.IsAllocated());
    EXPECT_TRUE(buffer.GetTempFileName().empty());
    // Usable again after.
    ASSERT_TRUE(buffer.AllocateFile(10, "ILIST"));
    // The second file starts as ten zero bytes, with nothing carried over from the first.
    EXPECT_EQ(Get(buffer, 0, 10), std::vector<uint8_t>(10, 0));
}

TEST_F(FileBufferTest, FreeSpaceMarginIsMeasuredOnTheTemporaryFolder)
{
    constexpr uint64_t kSize = 5000;
    struct Case
    {
        std::optional<uint64_t> free;
        bool allocated;
    };
    // With 5,000 bytes wanted, 128,004,999 free is refused and 128,005,000 is enough.
    const Case cases[] = {
        {kMargin + kSize - 1, false},
        {kMargin + kSize, true},
        {kMargin - 1, false},  // less than the margin itself: no wrap-around to a huge figure
        {std::nullopt, false}, // the file system cannot tell
    };
    for (const Case& c : cases) {
        ReplaceFreeSpace(c.free);
        // Cleared for each case, so that the folder seen below comes from this allocation and not
        // from the previous one.
        gAskedFolder.clear();
        TCVFileBuffer buffer;
        EXPECT_EQ(buffer.AllocateFile(kSize, "IMG"), c.allocated) << c.free.value_or(0);
        EXPECT_EQ(buffer.IsAllocated(), c.allocated);
        EXPECT_EQ(buffer.GetTempFileName().empty(), !c.allocated);
        EXPECT_EQ(gAskedFolder, FFolder.Prefix());
        // Holds for the accepted sizes too, since an allocated file has no entry either.
        EXPECT_TRUE(FFolder.IsEmpty());
    }
}

TEST_F(FileBufferTest, FailedAllocationLeavesTheObjectEmptyAndUsable)
{
    TCVFileBuffer buffer;
    // The folder does not exist, so the file cannot be created; AllocateFile reports this as false
    // and lets no exception out.
    DefTEMPPATH = FFolder.Prefix() + "missing/";
    EXPECT_FALSE(buffer.AllocateFile(100, "IMG"));
    EXPECT_FALSE(buffer.IsAllocated());
    EXPECT_TRUE(buffer.GetTempFileName().empty());
    // Far more than any disk: the free-space rule refuses before anything is made.
    DefTEMPPATH = FFolder.Prefix();
    EXPECT_FALSE(buffer.AllocateFile(uint64_t{1} << 62, "IMG"));
    // The same object is used after two failures, so neither may leave a half-made stream or name
    // behind.
    EXPECT_TRUE(buffer.AllocateFile(100, "IMG"));
}

TEST_F(FileBufferTest, OverlappingWriteMapsLandInTheOrderOfTheirUnMap)
{
    // Block a covers bytes 0 to 99 and b covers 50 to 149, so they share 50 to 99. Whichever is
    // given back last overwrites that part: 1 when a goes last, 2 when b does.
    for (const bool firstMappedGoesLast : {true, false}) {
        TCVFileBuffer buffer;
        ASSERT_TRUE(buffer.AllocateFile(200, "IMG"));
        auto* a = static_cast<uint8_t*>(buffer.Map(0, 100, kReadWrite));
        auto* b = static_cast<uint8_t*>(buffer.Map(50, 100, kReadWrite));
        ASSERT_TRUE(a && b);
        std::memset(a, 1, 100);
        std::memset(b, 2, 100);
        // Each mapping is its own copy: b does not see a's change.
        EXPECT_EQ(b[0], 2);
        if (firstMappedGoesLast) {
            buffer.UnMap(b);
            buffer.UnMap(a);
        } else {
            buffer.UnMap(a);
            buffer.UnMap(b);
        }
        const auto bytes = Get(buffer, 0, 200);
        const uint8_t overlap = firstMappedGoesLast ? 1 : 2;
        // The checks sit on both sides of each border, at 49/50, 99/100 and 149/150, so a block
        // written one byte off or too long would show.
        EXPECT_EQ(bytes[49], 1);
        EXPECT_EQ(bytes[50], overlap);
        EXPECT_EQ(bytes[99], overlap);
        EXPECT_EQ(bytes[100], 2);
        EXPECT_EQ(bytes[149], 2);
        EXPECT_EQ(bytes[150], 0);
    }
}

TEST_F(FileBufferTest, UnMapAllWritesBackNewestFirst)
{
    TCVFileBuffer buffer;
    ASSERT_TRUE(buffer.AllocateFile(100, "IMG"));
    // The pointers are not kept: the buffer owns the blocks and can write them back without the
    // caller. Both cover the same ten bytes, so the final content reveals the order.
    std::memset(buffer.Map(0, 10, kWrite), 1, 10);
    std::memset(buffer.Map(0, 10, kWrite), 2, 10);
    EXPECT_EQ(buffer.GetMappedCount(), 2);
    buffer.UnMapAll();
    EXPECT_EQ(buffer.GetMappedCount(), 0);
    // The oldest block went back last.
    EXPECT_EQ(Get(buffer, 0, 10), std::vector<uint8_t>(10, 1));
}

TEST_F(FileBufferTest, ReadOnlyMapsAreNotWrittenBack)
{
    TCVFileBuffer buffer;
    ASSERT_TRUE(buffer.AllocateFile(64, "IMG"));
    const auto data = Pattern(64, 3);
    Put(buffer, 0, data);
    auto* p = static_cast<uint8_t*>(buffer.Map(0, 64, kRead));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 64), data);
    // This changes only the caller's copy; the block was mapped without cvdWrite, so UnMap drops
    // it.
    std::memset(p, 0xFF, 64);
    buffer.UnMap(p);
    EXPECT_EQ(Get(buffer, 0, 64), data);
}

TEST_F(FileBufferTest, UnMapOfAnUnknownPointerChangesNothing)
{
    TCVFileBuffer buffer;
    ASSERT_TRUE(buffer.AllocateFile(16, "IMG"));
    auto* p = static_cast<uint8_t*>(buffer.Map(0, 16, kWrite));
    std::memset(p, 5, 16);
    uint8_t stranger[16] = {};
    // A pointer counts only if it is the exact start of a block now mapped; otherwise the call
    // must neither write nor remove anything.
    buffer.UnMap(stranger);
    buffer.UnMap(nullptr);
    buffer.UnMap(p + 1); // inside a block, but not a block
    EXPECT_EQ(buffer.GetMappedCount(), 1);
    EXPECT_EQ(buffer.IndexOf(p), 0);
    EXPECT_EQ(buffer.IndexOf(stranger), -1);
    buffer.UnMap(p);
    // The block left the list with the first call, so the address no longer matches and the file
    // keeps its fives.
    buffer.UnMap(p); // already given back
    EXPECT_EQ(Get(buffer, 0, 16), std::vector<uint8_t>(16, 5));
}

TEST_F(FileBufferTest, DestructionWritesPendingBlocksBackAndClosesTheFile)
{
    int spare = -1;
    std::string link;
    {
        TCVFileBuffer buffer;
        ASSERT_TRUE(buffer.AllocateFile(32, "IMG"));
        // None of these blocks is unmapped by hand; the end of the scope has to write back the two
        // writable ones.
        std::memset(buffer.Map(0, 16, kWrite), 8, 16);
        std::memset(buffer.Map(16, 16, kReadWrite), 9, 16);
        buffer.Map(0, 32, kRead); // read-only: dropped without a trace
        // A second descriptor keeps the file readable after the buffer is gone.
        const int handle = buffer.GetTempStream()->GetHandle();
        spare = ::dup(handle);
        // On Linux this link names the file behind a descriptor and marks it "(deleted)" once its
        // folder entry is gone.
        link = "/proc/self/fd/" + std::to_string(handle);
        EXPECT_NE(std::filesystem::read_symlink(link).string().find("(deleted)"), std::string::npos);
    }
    ASSERT_GE(spare, 0);
    std::vector<uint8_t> bytes(32);
    // A duplicated descriptor shares its file position with the original, so the read names offset
    // 0 instead of relying on where the buffer left off.
    EXPECT_EQ(::pread(spare, bytes.data(), 32, 0), 32);
    ::close(spare);
    auto expected = std::vector<uint8_t>(16, 8);
    expected.insert(expected.end(), 16, 9);
    EXPECT_EQ(bytes, expected);
    // The buffer's own descriptor is closed, so the system has let the file go.
    std::error_code error;
    // A missing link is the expected result, so the overload that fills an error code is used; the
    // other one would throw.
    const auto target = std::filesystem::read_symlink(link, error);
    EXPECT_TRUE(error) << target;
    EXPECT_TRUE(FFolder.IsEmpty());
}

TEST_F(FileBufferTest, MapPastTheEndReadsZerosAndWithoutAFileNothingIsKept)
{
    TCVFileBuffer buffer;
    // No file: blocks are handed out but not backed, and nothing reaches a disk.
    auto* loose = static_cast<uint8_t*>(buffer.Map(0, 8, kReadWrite));
    // Map succeeds without a file, so a non-null block does not prove that its bytes will be
    // stored; IsAllocated tells that.
    ASSERT_NE(loose, nullptr);
    std::memset(loose, 1, 8);
    buffer.UnMap(loose);
    EXPECT_EQ(buffer.GetMappedCount(), 0);

    ASSERT_TRUE(buffer.AllocateFile(20, "IMG"));
    const auto data = Pattern(20, 1);
    Put(buffer, 0, data);
    // Bytes 10 to 39 of a 20-byte file: the first ten come from the file and the other twenty are
    // zeros.
    const auto bytes = Get(buffer, 10, 30);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10),
              std::vector<uint8_t>(data.begin() + 10, data.end()));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 10, bytes.end()), std::vector<uint8_t>(20, 0));
}

TEST_F(FileBufferTest, MapThatCannotGetMemoryGivesNil)
{
    // AddressSanitizer's allocator by default stops the process on a huge request instead of
    // returning null, so the test can run only where that is changed.
    if (!qm::test::AllocationFailuresAreReturned())
        GTEST_SKIP() << "needs ASAN_OPTIONS=allocator_may_return_null=1";
    TCVFileBuffer buffer;
    ASSERT_TRUE(buffer.AllocateFile(16, "IMG"));
    EXPECT_EQ(buffer.Map(0, uint64_t{1} << 46, kRead), nullptr);
    // The largest 64-bit size must fail like the other; adding anything to it would wrap round to
    // a small request that succeeds.
    EXPECT_EQ(buffer.Map(0, UINT64_MAX, kRead), nullptr);
    EXPECT_EQ(buffer.GetMappedCount(), 0);
}

TEST_F(FileBufferTest, ReAllocateFileGrowsAndTruncates)
{
    TCVFileBuffer buffer;
    // There is no file to resize yet, and ReAllocateFile does not create one.
    EXPECT_FALSE(buffer.ReAllocateFile(100));
    ASSERT_TRUE(buffer.AllocateFile(100, "IMG"));
    Put(buffer, 90, Pattern(10, 2));
    ASSERT_TRUE(buffer.ReAllocateFile(3000));
    EXPECT_EQ(buffer.GetTempStream()->GetSize(), 3000);
    EXPECT_EQ(Get(buffer, 90, 10), Pattern(10, 2));
    // Cuts through the middle of the ten bytes written at 90, leaving five of them.
    ASSERT_TRUE(buffer.ReAllocateFile(95));
    EXPECT_EQ(buffer.GetTempStream()->GetSize(), 95);
    // A refused resize must leave the present file as it was, still 95 bytes long.
    EXPECT_FALSE(buffer.ReAllocateFile(uint64_t{1} << 62));
    EXPECT_EQ(buffer.GetTempStream()->GetSize(), 95);
}

TEST_F(FileBufferTest, CopyToAnotherBufferMovesTheRangeInChunksAfterUnmappingBoth)
{
    constexpr uint64_t kFile = 2 * 1048576 + 700000;
    constexpr uint64_t kStart = 1000;
    // The range is 2,109,497 bytes and ends at 2,110,497, so 686,655 bytes of the file lie behind
    // it. Those and the 1,000 before it must stay zero in the target.
    constexpr uint64_t kLength = 2 * 1048576 + 12345; // two full chunks and a remainder
    TCVFileBuffer source;
    TCVFileBuffer target;
    ASSERT_TRUE(source.AllocateFile(kFile, "IMG"));
    ASSERT_TRUE(target.AllocateFile(kFile, "IMG"));
    const auto data = Pattern(kFile, 11);
    Put(source, 0, data);
    // Pending blocks on both sides: the source's reaches its file before the copy, the target's is
    // written back first and then overwritten by the copy.
    std::memset(source.Map(kStart, 4, kWrite), 0xAB, 4);
    std::memset(target.Map(kStart, 4, kWrite), 0xCD, 4);

    source.CopyTo(&target, kStart, kLength);
    // Both buffers have given back their blocks, so pointers obtained from Map before a CopyTo may
    // no longer be used.
    EXPECT_EQ(source.GetMappedCount(), 0);
    EXPECT_EQ(target.GetMappedCount(), 0);

    auto expected = data;
    // The pending source bytes were written back before the copy, so they replace the pattern at
    // the start of the range.
    std::memset(expected.data() + kStart, 0xAB, 4);
    const auto copied = Get(target, 0, kFile);
    EXPECT_EQ(std::vector<uint8_t>(copied.begin(), copied.begin() + kStart), std::vector<uint8_t>(kStart, 0));
    EXPECT_TRUE(std::equal(copied.begin() + kStart, copied.begin() + kStart + kLength, expected.begin() + kStart));
    EXPECT_EQ(std::vector<uint8_t>(copied.begin() + kStart + kLength, copied.end()),
              std::vector<uint8_t>(kFile - kStart - kLength, 0));
}

TEST_F(FileBufferTest, CopyToNeedsBothFiles)
{
    TCVFileBuffer source;
    TCVFileBuffer target;
    ASSERT_TRUE(target.AllocateFile(8, "IMG"));
    void* pending = target.Map(0, 8, kWrite);
    source.CopyTo(&target, 0, 8);
    EXPECT_EQ(target.IndexOf(pending), 0); // nothing happened, not even the unmapping
    ASSERT_TRUE(source.AllocateFile(8, "IMG"));
    TCVFileBuffer empty;
    // Now the target is the one without a file: the copy does nothing and does not allocate one
    // for it.
    source.CopyTo(&empty, 0, 8);
    EXPECT_FALSE(empty.IsAllocated());
}

TEST_F(FileBufferTest, CopyToAStreamWritesTheRangeAtItsPosition)
{
    TCVFileBuffer buffer;
    ASSERT_TRUE(buffer.AllocateFile(100, "IMG"));
    const auto data = Pattern(100, 5);
    Put(buffer, 0, data);
    TMemoryStream stream;
    // Leaves the stream at position 4, so the 20 copied bytes follow the text and the size becomes
    // 24.
    stream.WriteBuffer("head", 4);
    buffer.CopyTo(&stream, 30, 20);
    ASSERT_EQ(stream.GetSize(), 24);
    EXPECT_EQ(std::memcmp(stream.GetMemory(), "head", 4), 0);
    EXPECT_EQ(std::memcmp(stream.GetMemory() + 4, data.data() + 30, 20), 0);

    // An empty range copies nothing (not the whole file).
    buffer.CopyTo(&stream, 30, 0);
    EXPECT_EQ(stream.GetSize(), 24);
    // A range past the end of the file is a read error.
    EXPECT_THROW(buffer.CopyTo(&stream, 90, 20), EReadError);
}
