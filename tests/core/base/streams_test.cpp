// The library's streams: files by name, read-only memory, the counting stream, the safe write, stored strings.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "platform/base/lists.h"
#include "support/scratch_folder.h"
#include "support/stream_bytes.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------- files

class WideFileStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the folder name, so tests of this fixture do not meet each
        // other's files. Removing the folder first clears what an interrupted run with the same
        // process id left.
        FRoot = fs::temp_directory_path() / ("qm-streams-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(FRoot);
        fs::create_directories(FRoot);
    }
    void TearDown() override { fs::remove_all(FRoot); }

    fs::path FRoot;
};

TEST_F(WideFileStreamTest, CreatesWritesAndReopensByUtf8Name)
{
    // The name holds a space and UTF-8 sequences of two and three bytes, which must reach the file
    // system unchanged for the reopening to find the file.
    const std::string name = (FRoot / "Bild \xC3\xBC\xE2\x82\xAC.bin").string();
    const std::string text = "pixels";
    {
        // The inner block closes the file before it is reopened, so its bytes are written and no
        // handle is left to conflict with the share mode.
        TCVWideFileStream f(name, fmCreate);
        f.WriteBuffer(text.data(), 6);
    }
    // Bits 2-3 and 8-15 of the mode word play no part: 0x0104 opens for reading like 0.
    for (const uint16_t mode : {uint16_t(fmOpenRead | fmShareDenyWrite), uint16_t(0x0104)}) {
        TCVWideFileStream f(name, mode);
        EXPECT_EQ(f.GetSize(), 6) << mode;
        std::string back(6, '\0');
        f.ReadBuffer(back.data(), 6);
        EXPECT_EQ(back, text) << mode;
    }
}

TEST_F(WideFileStreamTest, MissingFileRaisesOpenErrorWithTheFullPath)
{
    // The relative name below is resolved against the working folder, which is set to the test's
    // own so that the full path in the message can be predicted.
    const qm::test::TWorkingFolder here(FRoot);
    try {
        TCVWideFileStream f("absent.jpg", fmOpenRead);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        // The temporary folder may be reached through a symbolic link, while the system reports
        // the working folder with links resolved; canonical gives the same form.
        const std::string full = (fs::canonical(FRoot) / "absent.jpg").string();
        // A search from position 0 backwards can match nowhere else, so this tests the start of
        // the message alone. What follows is left open.
        EXPECT_EQ(e.Message().rfind("Cannot open file \"" + full + "\". ", 0), 0u) << e.Message();
    }
}

TEST_F(WideFileStreamTest, CreateInAMissingFolderRaisesCreateError)
{
    const std::string name = (FRoot / "no-such-folder" / "out.png").string();
    try {
        TCVWideFileStream f(name, fmCreate);
        FAIL() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot create file \"" + name + "\". ", 0), 0u) << e.Message();
    }
}

TEST_F(WideFileStreamTest, InvalidModesGiveNoHandle)
{
    const std::string name = (FRoot / "x.bin").string();
    {
        // Creates the file first, so the failures below can only come from the mode and not from a
        // missing file.
        TCVWideFileStream f(name, fmCreate);
    }
    EXPECT_THROW(TCVWideFileStream(name, 0x0003), EFOpenError); // access 3
    // The value 5 sits in the bits from 4 up and the access bits are 0, a valid read access, so
    // the sharing part alone causes the refusal.
    EXPECT_THROW(TCVWideFileStream(name, 0x0050), EFOpenError); // sharing 5
}

// ---------------------------------------------------------------------------------------------- memory

TEST(MemStream, ReadsTheCallersMemoryAndRefusesWritesAndResizes)
{
    const uint8_t memory[5] = {1, 2, 3, 4, 5};
    TCVMemStream s(memory, 5);
    uint8_t buf[8] = {};
    // Asking for 8 bytes with 5 left is no error: the count tells how many arrived, and the rest
    // of the buffer stays untouched.
    EXPECT_EQ(s.Read(buf, 8), 5);
    EXPECT_EQ(buf[4], 5);

    EXPECT_EQ(s.Seek(1, soBeginning), 1);
    const uint8_t x[2] = {9, 9};
    // A refused write answers 0 and leaves the position at 1. WriteBuffer turns that same short
    // count into an exception.
    EXPECT_EQ(s.Write(x, 2), 0);
    EXPECT_EQ(memory[1], 2);
    EXPECT_EQ(s.GetPosition(), 1);
    // Resizing is ignored without an error, so a caller has to read the size back to notice.
    s.SetSize(100);
    EXPECT_EQ(s.GetSize(), 5);
    EXPECT_THROW(s.WriteBuffer(x, 2), EWriteError);

    std::atomic<bool> aborting = false;
    // The same refusal is reported through the flag here, with no exception.
    SafeStreamWrite(&s, aborting, x, 2);
    EXPECT_TRUE(aborting);
}

TEST(MemStream, NegativeSizeGivesAnEmptyStream)
{
    const uint8_t memory[4] = {};
    // The negative size must become 0 rather than be compared or converted as it is, since as an
    // unsigned number it would be huge.
    TCVMemStream s(memory, -4);
    uint8_t b = 0;
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.Read(&b, 1), 0);
}

// ---------------------------------------------------------------------------------------------- counting

TEST(NulStream, SizeIsTheLargestPositionReached)
{
    TNulStream s;
    // The buffer is never touched: a null one serves.
    EXPECT_EQ(s.Write(nullptr, 10), 10);
    EXPECT_EQ(s.Write(nullptr, 20), 20);
    EXPECT_EQ(s.GetSize(), 30);
    EXPECT_EQ(s.Seek(5, soBeginning), 5);
    // Writing 2 at position 5 ends at 7, inside the 30 already reached, so the size stays.
    EXPECT_EQ(s.Write(nullptr, 2), 2);
    EXPECT_EQ(s.GetSize(), 30);
    EXPECT_EQ(s.GetPosition(), 7);
    // Reading counts as writing does; seeking forward grows the size, seeking from the end does not.
    EXPECT_EQ(s.Read(nullptr, 3), 3);
    EXPECT_EQ(s.GetPosition(), 10);
    // From 10, 60 forward is 70, past the old size of 30, so the seek alone raises the size to 70.
    EXPECT_EQ(s.Seek(60, soCurrent), 70);
    // The position goes to 70 + 30 = 100 while the size remains 70, so the position can lie past
    // the end.
    EXPECT_EQ(s.Seek(30, soEnd), 100);
    EXPECT_EQ(s.GetSize(), 70);
    EXPECT_EQ(s.GetSize(), 70); // asking for the size does not change it
    // An origin outside the three defined ones moves nothing: the offset 9 is ignored and the
    // current position, 100, comes back.
    EXPECT_EQ(s.Seek(9, static_cast<TSeekOrigin>(3)), 100);
}

TEST(NulStream, SeekFromTheEndCountsFromTheSize)
{
    TNulStream s;
    s.Write(nullptr, 100);
    // 100 - 26 = 74; moving back does not shrink the size.
    EXPECT_EQ(s.Seek(-26, soEnd), 74);
    EXPECT_EQ(s.GetSize(), 100);
}

// A picture past 2 GB measures past 2 GB rather than wrapping negative.
TEST(NulStream, MeasuresPastTheInt32Range)
{
    TNulStream s;
    for (int i = 0; i < 3; ++i)
        s.Write(nullptr, INT32_MAX);
    // The total is 6442450941. The braces make the multiplication 64-bit; in plain int it would
    // overflow in the test itself.
    EXPECT_EQ(s.GetSize(), 3 * int64_t{INT32_MAX});
}

// ---------------------------------------------------------------------------------------------- safe write

TEST(SafeStreamWrite, FullWriteLeavesTheFlagAndShortWriteSetsIt)
{
    TMemoryStream full;
    std::atomic<bool> aborting = false;
    const uint8_t bytes[3] = {1, 2, 3};
    SafeStreamWrite(&full, aborting, bytes, 3);
    EXPECT_FALSE(aborting);
    EXPECT_EQ(full.GetSize(), 3);

    // It never clears a flag that is already set.
    aborting = true;
    // A set flag does not stop the write either: three more bytes arrive, which is why the size
    // becomes 6. Callers must test the flag themselves to stop early.
    SafeStreamWrite(&full, aborting, bytes, 3);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(full.GetSize(), 6);
}

// ---------------------------------------------------------------------------------------------- strings

TEST(StreamStrings, LayoutsAreLengthThenBytes)
{
    TMemoryStream s;
    SaveStringToStream(&s, "ab\xE9");
    SaveStringToStream(&s, "");
    // The wide form stores its length in code units, not bytes: 3 stands in front of 6 bytes, so a
    // reader has to double it.
    SaveStringToStreamW(&s, u"A\u00E9\u20AC");
    const std::vector<uint8_t> expected = {
        3, 0, 0, 0, 'a', 'b', 0xE9,                // bytes kept as they are
        0, 0, 0, 0,                                // the empty string: only its length
        3, 0, 0, 0, 'A', 0,   0xE9, 0, 0xAC, 0x20, // three UTF-16LE code units: 4 + 6 bytes
    };
    EXPECT_EQ(qm::test::StreamBytes(s), expected);

    s.SetPosition(0);
    // Both strings start with old text, so loading the empty one has to clear its target and not
    // merely skip it.
    std::string a = "old", b = "old";
    std::u16string w;
    LoadStringFromStream(&s, a);
    LoadStringFromStream(&s, b);
    LoadStringFromStreamW(&s, w);
    EXPECT_EQ(a, "ab\xE9");
    EXPECT_EQ(b, "");
    EXPECT_EQ(w, u"A\u00E9\u20AC");
}

TEST(StreamStrings, ListRoundTripReplacesThePreviousContents)
{
    TStringList source;
    source.Add("one");
    source.Add("");
    source.Add("three");
    TMemoryStream s;
    SaveStringListToStream(&s, &source);
    // The list begins with a 4-byte count, then each string follows with its own 4-byte length: 4
    // + 7 + 4 + 9 = 24 bytes.
    EXPECT_EQ(s.GetSize(), 4 + (4 + 3) + 4 + (4 + 5));

    TStringList target;
    target.Add("stale");
    s.SetPosition(0);
    LoadStringListFromStream(&s, &target);
    ASSERT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.GetStrings(0), "one");
    EXPECT_EQ(target.GetStrings(1), "");
    EXPECT_EQ(target.GetStrings(2), "three");
}

// Damaged lengths fail with the stream's read error, allocate no more than what is there, and leave the
// target as it was.
struct DamagedCase
{
    const char* what;
    std::vector<uint8_t> bytes;
};

// The first length is -1 as a signed number, and the second is 0x7FFFFFFF, which overflows 32 bits
// when doubled for wide text. The last has 2 of its 4 length bytes.
const DamagedCase kDamaged[] = {
    {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
    {"length far past the end", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}},
    {"length one past the end", {3, 0, 0, 0, 'a', 'b'}},
    {"length cut short", {3, 0}},
};

TEST(StreamStrings, DamagedLengthsRaiseAndKeepTheTarget)
{
    for (const auto& c : kDamaged) {
        auto s = qm::test::MemoryStreamOf(c.bytes);
        std::string t = "kept";
        EXPECT_THROW(LoadStringFromStream(s.get(), t), EReadError) << c.what;
        EXPECT_EQ(t, "kept") << c.what;

        // The failed load has already moved the position, so the wide reader needs a rewind to see
        // the same damage.
        s->SetPosition(0);
        std::u16string w = u"kept";
        EXPECT_THROW(LoadStringFromStreamW(s.get(), w), EReadError) << c.what;
        EXPECT_EQ(w, u"kept") << c.what;
    }
}

TEST(StreamStrings, DamagedListCountRaisesAndKeepsTheList)
{
    // Count 0x7FFFFFFF, then one good string and nothing more.
    auto s = qm::test::MemoryStreamOf({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 'x'});
    TStringList list;
    list.Add("kept");
    // The string "x" can be read before the data runs out, yet it must not show up in the list:
    // the old contents may be replaced only once everything has been read.
    EXPECT_THROW(LoadStringListFromStream(s.get(), &list), EReadError);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetStrings(0), "kept");

    // The count is -2. It has to raise, since taking it for an empty list would wipe the target
    // without a sign of damage.
    auto negative = qm::test::MemoryStreamOf({0xFE, 0xFF, 0xFF, 0xFF});
    EXPECT_THROW(LoadStringListFromStream(negative.get(), &list), EReadError);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(StreamStrings, SavingToAStreamThatRefusesRaises)
{
    const uint8_t memory[4] = {};
    TCVMemStream s(memory, 4);
    // Unlike SafeStreamWrite, saving a string has no flag to set, so a refused write surfaces as
    // an exception.
    EXPECT_THROW(SaveStringToStream(&s, "abc"), EWriteError);
}

} // namespace
