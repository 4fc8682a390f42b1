// Tests of the stream family: positions and sizes, short reads, copies, file-open errors, memory growth.
#include "platform/base/streams.h"

#include "platform/base/exceptions.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class ScratchDir
{
public:
    // The name comes from the running test, so this can only be built inside a test body: outside
    // one, current_test_info() is null. The process id keeps two runs at the same time out of each
    // other's folders.
    ScratchDir()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        FPath = fs::temp_directory_path() /
                ("qm-streams-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // A run that died before its destructor may have left a folder of the same name. Removing
        // a path that is not there is no error.
        fs::remove_all(FPath);
        fs::create_directories(FPath);
    }
    ~ScratchDir() { fs::remove_all(FPath); }
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    fs::path FPath;
};

// The step of 7 shares no factor with 256, so the pattern (1, 8, 15, ...) repeats only after 256
// bytes. Bytes shifted by less than that show up in a comparison.
std::vector<uint8_t> Iota(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

// Writes at the stream's current position and leaves it after the last byte. WriteBuffer raises
// when fewer bytes are taken, so a short fill cannot pass unnoticed.
void Fill(TStream& s, const std::vector<uint8_t>& bytes)
{
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Copies straight from the stream's memory rather than through Read, so the position stays put and
// can still be checked afterwards.
std::vector<uint8_t> Contents(TMemoryStream& s)
{
    return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

// A read-only view over the caller's memory, as the library's own memory-block streams are built.
class ViewStream : public TCustomMemoryStream
{
public:
    // The cast only meets SetPointer's parameter type. Write below accepts no bytes, so nothing is
    // stored through the pointer to const data.
    ViewStream(const void* p, int64_t n) { SetPointer(const_cast<void*>(p), n); }
    int32_t Write(const void*, int32_t) override { return 0; }
};

} // namespace

TEST(TMemoryStream, SeekOriginsInBothSpellings)
{
    TMemoryStream s;
    Fill(s, Iota(100));
    struct Case
    {
        int64_t offset;
        TSeekOrigin origin;
        int64_t expected;
    };
    // The rows share one stream and depend on their order, each starting where the last one ended:
    // 10, then 10 + 5 = 15, then 100 - 26 = 74, then 3, then 3 - 1 = 2.
    const Case cases[] = {
        {10, soFromBeginning, 10},
        {5, soFromCurrent, 15},
        {-26, soFromEnd, 74},
        {3, soBeginning, 3},
        {-1, soCurrent, 2},
        {0, soEnd, 100},
        {7, static_cast<TSeekOrigin>(3), 100}, // an unknown origin leaves the position where it was
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected);
        EXPECT_EQ(s.GetPosition(), c.expected);
    }
}

TEST(TMemoryStream, ReadsStopAtTheEndAndReadBufferRaises)
{
    TMemoryStream s;
    Fill(s, Iota(10));
    s.SetPosition(0);
    std::vector<uint8_t> out(100);
    EXPECT_EQ(s.Read(out.data(), 100), 10);
    // The first read took all ten bytes and left the position at the end, so a further read gives
    // 0 rather than raising.
    EXPECT_EQ(s.Read(out.data(), 100), 0);
    s.SetPosition(-4); // before the start: nothing to read, nothing written
    EXPECT_EQ(s.Read(out.data(), 1), 0);
    EXPECT_EQ(s.Write(out.data(), 1), 0);
    // Two bytes remain from position 8, one fewer than ReadBuffer is asked for.
    s.SetPosition(8);
    try {
        s.ReadBuffer(out.data(), 3);
        FAIL() << "a short ReadBuffer did not raise";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
}

TEST(TMemoryStream, WritingPastTheEndFillsTheGapWithZeros)
{
    TMemoryStream s;
    Fill(s, {1, 2});
    // Moving past the end does not grow the stream by itself. The write that follows does, and the
    // gap at indices 2 to 4 must read as zeros.
    s.SetPosition(5);
    Fill(s, {9});
    EXPECT_EQ(Contents(s), (std::vector<uint8_t>{1, 2, 0, 0, 0, 9}));
    // Shrink, then grow by size: the regrown bytes are zero, not the old ones.
    s.SetSize(1);
    EXPECT_EQ(s.GetPosition(), 1); // the position was past the new end
    s.SetSize(3);
    EXPECT_EQ(Contents(s), (std::vector<uint8_t>{1, 0, 0}));
    // Growing leaves the position alone; only a shrink below it pulls it back.
    EXPECT_EQ(s.GetPosition(), 1);
    EXPECT_GE(s.GetCapacity(), 3);
    s.Clear();
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.GetMemory(), nullptr);
}

TEST(TMemoryStream, BytesLeftBehindByAShrinkNeverReappear)
{
    // The memory past a shrunk end keeps the old bytes; whatever grows the stream over them shows zeros in the
    // gaps and the written bytes where written.
    struct Case
    {
        const char* what;
        int64_t position;
        std::vector<uint8_t> written;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"a write past the end", 5, {9}, {1, 2, 0, 0, 0, 9}},
        {"a write at the end", 2, {9, 8}, {1, 2, 9, 8}},
        {"a write across the end", 1, {9, 8, 7}, {1, 9, 8, 7}},
        {"a write far past the capacity", 20000, {9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s;
        // 0xEE is neither zero nor one of the values written later, so any old byte that shows
        // through is recognised.
        Fill(s, std::vector<uint8_t>(64, 0xEE));
        s.SetSize(2);
        // The shrink left the position at the new end, 2. It has to go back to 0 for the 1 and 2
        // to replace the two bytes kept.
        s.SetPosition(0);
        Fill(s, {1, 2});
        s.SetPosition(c.position);
        Fill(s, c.written);
        std::vector<uint8_t> expected = c.expected;
        // An empty expectation stands for content too long to list: 20001 bytes, with 1 and 2 in
        // front, zeros up to index 19999 and the 9 at index 20000.
        if (expected.empty()) {
            expected.assign(static_cast<size_t>(c.position), 0);
            expected[0] = 1;
            expected[1] = 2;
            expected.insert(expected.end(), c.written.begin(), c.written.end());
        }
        EXPECT_EQ(Contents(s), expected);
        EXPECT_EQ(s.GetPosition(), c.position + static_cast<int64_t>(c.written.size()));
    }
}

TEST(TMemoryStream, LargeStreamsKeepTheirBytesAcrossEveryKindOfGrowthAndShrink)
{
    // Megabytes take the stream from heap memory into a mapping of its own and back: every move keeps the bytes
    // in use, and bytes past a shrunk end still come back as zeros.
    constexpr size_t kPiece = 100000;
    std::vector<uint8_t> expected;
    TMemoryStream s;
    for (uint8_t n = 0; n < 100; ++n) { // 10 MB in pieces
        std::vector<uint8_t> piece = Iota(kPiece);
        // Each piece gets its own number mixed in. Without that all hundred would be equal, and a
        // piece copied to another's place would go unseen.
        for (uint8_t& b : piece)
            b = static_cast<uint8_t>(b ^ n);
        Fill(s, piece);
        expected.insert(expected.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(Contents(s), expected);
    // 10,000,000 bytes go down to 9 MiB (9,437,184) and 1 MiB, up to 12 MiB, then down to 3000.
    // The growth runs over memory that held old bytes, which is where stale data could return.
    for (const int64_t size : {int64_t{9} << 20, int64_t{1} << 20, int64_t{12} << 20, int64_t{3000}}) {
        SCOPED_TRACE(size);
        const auto kept = std::min<size_t>(expected.size(), static_cast<size_t>(size));
        // Cutting first and extending afterwards models what SetSize must do: going from 1 MiB to
        // 12 MiB keeps 1,048,576 bytes and adds only zeros.
        expected.resize(kept);
        expected.resize(static_cast<size_t>(size), 0);
        s.SetSize(size);
        ASSERT_EQ(Contents(s), expected);
    }
    // The stream holds 3000 bytes here, so this one-byte write has to zero everything from there
    // up to 20 MiB. The final size is 20,971,521.
    s.SetPosition(int64_t{20} << 20);
    Fill(s, {7});
    expected.resize(size_t{20} << 20, 0);
    expected.push_back(7);
    EXPECT_EQ(Contents(s), expected);
}

TEST(TMemoryStream, ManySmallWritesKeepEveryByte)
{
    TMemoryStream s;
    const auto bytes = Iota(50000);
    // Writing one byte at a time makes the stream grow many times from a small size, so a byte
    // lost in any move shows up.
    for (uint8_t b : bytes)
        s.WriteBuffer(&b, 1);
    EXPECT_EQ(Contents(s), bytes);
}

TEST(TStreamCopyFrom, CountZeroCopiesTheWholeSourceFromItsStart)
{
    TMemoryStream source;
    Fill(source, Iota(0x1F000 + 3)); // more than one copy chunk
    // A position in the middle shows that a count of zero rewinds the source instead of copying
    // what is left after 1234.
    source.SetPosition(1234);
    TMemoryStream dest;
    Fill(dest, {0xAA});
    EXPECT_EQ(dest.CopyFrom(&source, 0), 0x1F000 + 3);
    auto expected = Iota(0x1F000 + 3);
    // The copy goes in at the destination's own position, after the byte already there; only the
    // source is rewound.
    expected.insert(expected.begin(), 0xAA);
    EXPECT_EQ(Contents(dest), expected);
}

TEST(TStreamCopyFrom, CountCopiesFromTheCurrentPositionAndRaisesWhenShort)
{
    TMemoryStream source;
    Fill(source, Iota(10));
    source.SetPosition(4);
    TMemoryStream dest;
    EXPECT_EQ(dest.CopyFrom(&source, 3), 3);
    EXPECT_EQ(Contents(dest), (std::vector<uint8_t>{Iota(10)[4], Iota(10)[5], Iota(10)[6]}));
    EXPECT_EQ(source.GetPosition(), 7);
    // Three bytes are left from position 7 and four are asked for. A count above zero is a demand,
    // so the shortfall raises instead of returning 3.
    EXPECT_THROW(dest.CopyFrom(&source, 4), EReadError);
    EXPECT_EQ(dest.CopyFrom(&source, -5), 0);
}

TEST(TCustomMemoryStream, ReadsCallerMemoryAndSavesIt)
{
    const auto bytes = Iota(20);
    ViewStream view(bytes.data(), 20);
    EXPECT_EQ(view.GetSize(), 20);
    // Write returns 0 where one byte was asked for, and WriteBuffer turns that difference into the
    // error.
    EXPECT_THROW(view.WriteBuffer(bytes.data(), 1), EWriteError);
    TMemoryStream copy;
    view.SaveToStream(&copy);
    EXPECT_EQ(Contents(copy), bytes);
}

TEST(TFileStream, WritesAndReadsBackWithAUtf8Name)
{
    ScratchDir dir;
    const std::string name = dir.File("bild-\xC3\xA4\xC3\xB6\xC3\xBC.dat");
    const auto bytes = Iota(1000);
    {
        // The inner scope closes the file before it is opened again below, so the second stream
        // reads what a finished write left.
        TFileStream f(name, fmCreate);
        Fill(f, bytes);
        EXPECT_EQ(f.GetSize(), 1000);
        EXPECT_EQ(f.GetFileName(), name);
    }
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    std::vector<uint8_t> back(1000);
    f.ReadBuffer(back.data(), 1000);
    EXPECT_EQ(back, bytes);
    EXPECT_THROW(f.WriteBuffer(back.data(), 1), EWriteError);
    // The position is at 1000, the end of the file, so even one more byte is too many.
    EXPECT_THROW(f.ReadBuffer(back.data(), 1), EReadError);
}

TEST(TFileStream, SizesAndPositionsAreSixtyFourBits)
{
    ScratchDir dir;
    TFileStream f(dir.File("big.dat"), fmCreate);
    // The size is above 2^32 (4,294,967,296); cut to 32 bits it would come back as 705,032,704.
    const int64_t big = 5'000'000'000LL; // sparse, so this costs no disk
    f.SetSize(big);
    EXPECT_EQ(f.GetPosition(), big); // the class library leaves the handle at the new end
    EXPECT_EQ(f.GetSize(), big);
    EXPECT_EQ(f.Seek(-26, soEnd), big - 26);
    f.SetSize(10);
    EXPECT_EQ(f.GetSize(), 10);
}

TEST(TFileStream, OpenAndCreateFailuresNameTheFullPath)
{
    ScratchDir dir;
    fs::create_directories(dir.File("folder"));
    // Relative names, so the message must show them expanded against the working folder.
    const qm::test::TWorkingFolder working(dir.File(""));
    struct Case
    {
        const char* what;
        std::string name;
        uint16_t mode;
        bool create;
    };
    // The mode alone decides between opening and creating, and the create flag says which error
    // type to expect. In the share case, 0x50 puts a 5 in the mode's second hex digit.
    const Case cases[] = {
        {"missing file", "missing.dat", fmOpenRead, false},
        {"folder opened as a file", "folder", fmOpenRead, false},
        {"access value 3 is invalid", "folder/../x.dat", 3, false},
        {"share value above 4 is invalid", "x.dat", fmOpenRead | 0x50, false},
        {"create in a missing folder", "nowhere/new.dat", fmCreate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected path has its dots resolved: "folder/../x.dat" must be reported as x.dat
        // directly in the scratch folder.
        const std::string full = (fs::path(dir.File("")) / c.name).lexically_normal().string();
        try {
            TFileStream f(c.name, c.mode);
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.create);
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test. The reason that follows the prefix is left open.
            EXPECT_EQ(e.Message().rfind("Cannot create file \"" + full + "\". ", 0), 0u) << e.Message();
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.create);
            EXPECT_EQ(e.Message().rfind("Cannot open file \"" + full + "\". ", 0), 0u) << e.Message();
        }
    }
}

TEST(TMemoryStream, FileRoundTripReplacesTheContent)
{
    ScratchDir dir;
    TMemoryStream a;
    Fill(a, Iota(300));
    a.SaveToFile(dir.File("m.dat"));
    TMemoryStream b;
    // The stream starts out longer than the file, so any of the 5000 old bytes surviving past the
    // 300 loaded would show.
    Fill(b, Iota(5000));
    b.LoadFromFile(dir.File("m.dat"));
    EXPECT_EQ(Contents(b), Iota(300));
    EXPECT_THROW(b.LoadFromFile(dir.File("none.dat")), EFOpenError);
}

TEST(TMemoryStream, LoadingFromAShortSourceRaisesAndLeavesTheUnreadPartZero)
{
    // A source that claims more than it holds, over memory the stream had filled before.
    class ShortStream : public ViewStream
    {
    public:
        using ViewStream::ViewStream;
        // Loading sizes the target by this answer, 10, while Read can deliver only the four bytes
        // given to the constructor.
        int64_t GetSize() override { return 10; }
    };
    const auto bytes = Iota(4);
    ShortStream source(bytes.data(), 4);
    TMemoryStream s;
    // This leaves 20 bytes of 0xEE and the position at 20, so both stale bytes and a position left
    // beyond the new size of 10 would be caught.
    Fill(s, std::vector<uint8_t>(20, 0xEE));
    EXPECT_THROW(s.LoadFromStream(&source), EReadError);
    EXPECT_EQ(Contents(s), (std::vector<uint8_t>{bytes[0], bytes[1], bytes[2], bytes[3], 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.GetPosition(), 10) << "the position was past the new end";
}
