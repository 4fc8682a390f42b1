/*
 * Exercises a temporary file that has no entry in its folder while it is open, and memory mappings
 * laid over such a file. Data goes in through positioned writes and is read back through the same
 * object, since no name is left to open it by. The mapping tests give the file a size first,
 * because a mapping must lie wholly inside it, and then check that bytes written on one side show
 * on the other.
 */
#include "platform/base/temp_file.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <numeric>
#include <vector>

using qm::TFileMapping;
using qm::TTempFile;
using qm::test::TScratchFolder;

namespace {

// The bytes run 1, 2 and so on to 255, then 0, 1 again, so Ramp(300) ends in 44. Starting at 1
// keeps the first byte distinct from the zeros of unwritten space.
std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

std::vector<uint8_t> ReadBack(const TTempFile& file, int64_t position, int64_t count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    // ReadAt returns how many bytes it read and the buffer is cut to that, so a short read shows
    // in the size. A result of -1 would become a huge size and make resize throw, so call this
    // only where the read should succeed.
    bytes.resize(static_cast<size_t>(file.ReadAt(position, bytes.data(), count)));
    return bytes;
}

} // namespace

TEST(TempFile, NamedFileIsGoneFromItsFolderAtOnceAndStillHoldsItsData)
{
    TScratchFolder folder;
    const std::string name = folder.Prefix() + "IMG-0000ABCD.tmp";
    TTempFile file;
    ASSERT_TRUE(file.Create(name));
    EXPECT_TRUE(folder.IsEmpty());
    EXPECT_EQ(file.FileName(), name);

    const auto data = Ramp(300);
    // The write starts beyond the end of an empty file, and the gap before it counts towards the
    // size: 100 + 300 = 400.
    ASSERT_EQ(file.WriteAt(100, data.data(), 300), 300);
    EXPECT_EQ(file.Size(), 400);
    EXPECT_EQ(ReadBack(file, 100, 300), data);
    // Reading past the end gives what is there.
    EXPECT_EQ(ReadBack(file, 350, 100).size(), 50u);
    // A read that starts exactly at the end succeeds with 0 bytes; it is not a failure.
    EXPECT_TRUE(ReadBack(file, 400, 10).empty());
}

TEST(TempFile, UniqueFileLeavesNothingInItsFolder)
{
    TScratchFolder folder;
    TTempFile file;
    ASSERT_TRUE(file.CreateUnique(folder.Path().string()));
    EXPECT_TRUE(folder.IsEmpty());
    EXPECT_TRUE(file.FileName().empty());
    const auto data = Ramp(64);
    ASSERT_EQ(file.WriteAt(0, data.data(), 64), 64);
    EXPECT_EQ(ReadBack(file, 0, 64), data);
}

TEST(TempFile, NeverReplacesAnExistingFile)
{
    TScratchFolder folder;
    const auto name = folder.Path() / "taken.tmp";
    std::ofstream(name) << "keep me";
    TTempFile file;
    EXPECT_FALSE(file.Create(name.string()));
    EXPECT_FALSE(file.IsOpen());
    // The text is read back to show that the refused creation did not truncate the existing file
    // either.
    std::ifstream in(name);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

TEST(TempFile, FailuresAreResults)
{
    TScratchFolder folder;
    TTempFile file;
    EXPECT_FALSE(file.Create(folder.Prefix() + "missing/IMG.tmp"));
    EXPECT_FALSE(file.Create(""));
    EXPECT_FALSE(file.CreateUnique(folder.Prefix() + "missing"));

    // A closed file answers every call with a failure.
    uint8_t byte = 0;
    EXPECT_EQ(file.Size(), -1);
    EXPECT_FALSE(file.Resize(10));
    EXPECT_EQ(file.ReadAt(0, &byte, 1), -1);
    EXPECT_EQ(file.WriteAt(0, &byte, 1), -1);

    // With the file open, the failures below can come only from the negative arguments. It also
    // shows that the object can still be used after failed creations.
    ASSERT_TRUE(file.CreateUnique(folder.Path().string()));
    EXPECT_EQ(file.ReadAt(-1, &byte, 1), -1);
    EXPECT_EQ(file.WriteAt(-1, &byte, 1), -1);
    EXPECT_FALSE(file.Resize(-1));
}

TEST(TempFile, ResizeGrowsWithZerosShrinksAndRefusesWhatTheDiskCannotHold)
{
    TScratchFolder folder;
    TTempFile file;
    ASSERT_TRUE(file.CreateUnique(folder.Path().string()));
    const auto data = Ramp(16);
    ASSERT_EQ(file.WriteAt(0, data.data(), 16), 16);

    ASSERT_TRUE(file.Resize(5000));
    EXPECT_EQ(file.Size(), 5000);
    EXPECT_EQ(ReadBack(file, 0, 16), data);
    EXPECT_EQ(ReadBack(file, 4990, 10), std::vector<uint8_t>(10, 0));

    ASSERT_TRUE(file.Resize(8));
    EXPECT_EQ(file.Size(), 8);
    EXPECT_EQ(ReadBack(file, 0, 100), std::vector<uint8_t>(data.begin(), data.begin() + 8));

    // 2^60 bytes fit no disk: the reservation fails and the size stays.
    EXPECT_FALSE(file.Resize(int64_t{1} << 60));
    EXPECT_EQ(file.Size(), 8);
}

TEST(TempFile, MovingHandsTheOpenFileOver)
{
    TScratchFolder folder;
    TTempFile first;
    ASSERT_TRUE(first.CreateUnique(folder.Path().string()));
    const uint8_t byte = 42;
    ASSERT_EQ(first.WriteAt(0, &byte, 1), 1);
    TTempFile second(std::move(first));
    // The moved-from object is examined on purpose: it must be closed, so that just one object
    // owns the open file.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(ReadBack(second, 0, 1), std::vector<uint8_t>{42});
    TTempFile third;
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(third.Size(), 1);
}

TEST(FileMapping, WritableRangeAtAnUnalignedOffsetReachesTheFile)
{
    TScratchFolder folder;
    TTempFile file;
    ASSERT_TRUE(file.CreateUnique(folder.Path().string()));
    ASSERT_TRUE(file.Resize(3 * 4096 + 100));

    TFileMapping mapping;
    // Offset 4103 is not on a page boundary, where a system mapping has to start, so Data() must
    // point at the requested byte and not at the start of its page. The range ends at 9103, inside
    // the 12388 bytes of the file.
    ASSERT_TRUE(mapping.Map(file, 4096 + 7, 5000, true));
    EXPECT_TRUE(mapping.IsWritable());
    EXPECT_EQ(mapping.Length(), 5000);
    const auto data = Ramp(5000);
    std::memcpy(mapping.Data(), data.data(), data.size());
    EXPECT_EQ(ReadBack(file, 4096 + 7, 5000), data);
    // The byte just before the range keeps the zero from Resize, which shows that the copy did not
    // begin too early.
    EXPECT_EQ(ReadBack(file, 4096 + 6, 1), std::vector<uint8_t>{0});

    // The file is written behind a read-only mapping's back and the mapping shows it.
    TFileMapping whole;
    ASSERT_TRUE(whole.Map(file, false));
    EXPECT_EQ(whole.Length(), file.Size());
    const uint8_t byte = 0xEE;
    ASSERT_EQ(file.WriteAt(10, &byte, 1), 1);
    EXPECT_EQ(whole.Data()[10], 0xEE);
    EXPECT_EQ(whole.Data()[4096 + 7], data[0]);
}

TEST(FileMapping, RangesOutsideTheFileAreRefused)
{
    TScratchFolder folder;
    TTempFile file;
    TFileMapping mapping;
    EXPECT_FALSE(mapping.Map(file, false)); // closed
    ASSERT_TRUE(file.CreateUnique(folder.Path().string()));
    EXPECT_FALSE(mapping.Map(file, false)); // empty
    ASSERT_TRUE(file.Resize(1000));
    struct Range
    {
        int64_t offset;
        int64_t length;
    };
    // Against 1000 bytes, 0+1001 and 999+2 both end at 1001, one byte too far, and 1001+1 starts
    // beyond the end. A negative offset and a length of 0 are refused as well.
    for (const Range range : std::array<Range, 5>{{{0, 1001}, {999, 2}, {-1, 10}, {10, 0}, {1001, 1}}}) {
        EXPECT_FALSE(mapping.Map(file, range.offset, range.length, true)) << range.offset << "+" << range.length;
        EXPECT_FALSE(mapping.IsMapped());
    }
    // 999 + 1 ends exactly at the file's size, so the last byte can be mapped on its own.
    EXPECT_TRUE(mapping.Map(file, 999, 1, true));
}

TEST(FileMapping, MovedMappingStaysUsableAndUnmapsOnce)
{
    TScratchFolder folder;
    TTempFile file;
    ASSERT_TRUE(file.CreateUnique(folder.Path().string()));
    ASSERT_TRUE(file.Resize(64));
    TFileMapping first;
    ASSERT_TRUE(first.Map(file, true));
    TFileMapping second(std::move(first));
    EXPECT_FALSE(first.IsMapped());
    second.Data()[63] = 9;
    TFileMapping third;
    third = std::move(second);
    // Unmapped before the file is read, so the byte written through the mapping must have outlived
    // it.
    third.Unmap();
    EXPECT_FALSE(third.IsMapped());
    EXPECT_EQ(ReadBack(file, 63, 1), std::vector<uint8_t>{9});
}
