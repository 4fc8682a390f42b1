// Buffered read and write streams: same bytes as direct I/O across buffer edges, seeks, sizes, short writes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/base/buffered_streams.h"
#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "support/stream_bytes.h"

namespace {

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return v;
}

// A stream that claims more bytes than it holds, as a file cut short by someone else does.
class OverstatedStream : public TMemoryStream
{
public:
    int64_t GetSize() override { return TMemoryStream::GetSize() + 50; }
};

// A memory stream that takes at most Capacity bytes in all, as a full disk does.
class CappedStream : public TMemoryStream
{
public:
    explicit CappedStream(int64_t capacity) : FLeft(capacity) {}
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        const auto n = static_cast<int32_t>(std::min<int64_t>(Count, FLeft));
        FLeft -= n;
        return n > 0 ? TMemoryStream::Write(Buffer, n) : 0;
    }

private:
    int64_t FLeft;
};

// ---------------------------------------------------------------------------------------------- read

class BufferedReadSizes : public testing::TestWithParam<int32_t>
{
};

// Reads of every size from 1 to 13 bytes in turn cross the buffer's edges at every offset.
TEST_P(BufferedReadSizes, DeliversTheSameBytesAsDirectReads)
{
    const auto bytes = Pattern(1000);
    auto direct = qm::test::MemoryStreamOf(bytes);
    auto under = qm::test::MemoryStreamOf(bytes);
    TCVBufferedReadStream buffered(under.get(), GetParam(), false);

    int32_t size = 1;
    for (;;) {
        std::vector<uint8_t> a(static_cast<size_t>(size), 0xEE), b(static_cast<size_t>(size), 0xEE);
        const int32_t na = direct->Read(a.data(), size);
        const int32_t nb = buffered.Read(b.data(), size);
        ASSERT_EQ(nb, na) << "at " << direct->GetPosition();
        ASSERT_EQ(b, a) << "at " << direct->GetPosition();
        ASSERT_EQ(buffered.GetPosition(), direct->GetPosition());
        if (na == 0)
            break;
        size = size % 13 + 1;
    }
    EXPECT_EQ(buffered.GetPosition(), 1000);
}

// Size 0 would never advance; it works as a one-byte buffer.
INSTANTIATE_TEST_SUITE_P(BufferSizes, BufferedReadSizes, testing::Values(0, 1, 7, 64, 999, 1000, 8192));

TEST(BufferedReadStream, StopsAtTheEndOfTheStream)
{
    auto under = qm::test::MemoryStreamOf(Pattern(10));
    TCVBufferedReadStream s(under.get(), 8192, false);
    std::vector<uint8_t> buf(100);
    EXPECT_EQ(s.Read(buf.data(), 100), 10);
    EXPECT_EQ(s.Read(buf.data(), 100), 0);
    EXPECT_EQ(s.Read(buf.data(), 1), 0);
}

// Seeks inside the loaded buffer and far outside it, forwards and backwards, land on the right byte.
TEST(BufferedReadStream, SeeksWithinAndOutsideTheBuffer)
{
    const auto bytes = Pattern(100);
    auto under = qm::test::MemoryStreamOf(bytes);
    TCVBufferedReadStream s(under.get(), 16, false);
    struct Step
    {
        int64_t offset;
        TSeekOrigin origin;
        int64_t expected;
    };
    const Step steps[] = {
        {3, soBeginning, 3},   // inside the first buffer
        {-26, soEnd, 74},      // far outside it
        {-70, soCurrent, 5},   // back before it (the read of one byte moved the position to 75)
        {10, soCurrent, 16},   // just past the first buffer (after the read at 5)
        {99, soBeginning, 99}, // the last byte
    };
    for (const auto& step : steps) {
        ASSERT_EQ(s.Seek(step.offset, step.origin), step.expected);
        uint8_t b = 0;
        ASSERT_EQ(s.Read(&b, 1), 1);
        EXPECT_EQ(b, bytes[static_cast<size_t>(step.expected)]) << step.expected;
    }
    // An origin outside the three keeps the position.
    EXPECT_EQ(s.Seek(5, static_cast<TSeekOrigin>(7)), 100);
}

TEST(BufferedReadStream, ReadsNothingBeforeTheStartOrPastTheEnd)
{
    auto under = qm::test::MemoryStreamOf(Pattern(100));
    TCVBufferedReadStream s(under.get(), 16, false);
    uint8_t buf[4] = {};
    EXPECT_EQ(s.Seek(-10, soBeginning), -10);
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_EQ(s.Seek(200, soBeginning), 200);
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_EQ(s.Seek(INT64_MAX, soCurrent), INT64_MAX); // stops at the edge, does not wrap
    EXPECT_EQ(s.Read(buf, 4), 0);
}

TEST(BufferedReadStream, RelativeStreamStartsAtTheUnderlyingPosition)
{
    const auto bytes = Pattern(1500);
    auto under = qm::test::MemoryStreamOf(bytes);
    under->SetPosition(1000);
    TCVBufferedReadStream s(under.get(), 64, true);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.GetSize(), 500);
    uint8_t b = 0;
    ASSERT_EQ(s.Read(&b, 1), 1);
    EXPECT_EQ(b, bytes[1000]);
    EXPECT_EQ(s.Seek(-1, soEnd), 499);
    ASSERT_EQ(s.Read(&b, 1), 1);
    EXPECT_EQ(b, bytes[1499]);
    EXPECT_EQ(s.Seek(20, soBeginning), 20);
    ASSERT_EQ(s.Read(&b, 1), 1);
    EXPECT_EQ(b, bytes[1020]);
}

TEST(BufferedReadStream, SizeIsTakenAtConstruction)
{
    auto under = qm::test::MemoryStreamOf(Pattern(100));
    TCVBufferedReadStream s(under.get(), 16, false);
    EXPECT_EQ(s.Seek(-26, soEnd), 74);
    EXPECT_EQ(s.GetSize(), 100);
}

// A stream that holds less than it claims yields what it has, never stale buffer bytes.
TEST(BufferedReadStream, DeliversOnlyTheBytesTheUnderlyingStreamGives)
{
    const auto bytes = Pattern(100);
    OverstatedStream under;
    under.WriteBuffer(bytes.data(), 100);
    under.SetPosition(0);
    TCVBufferedReadStream s(&under, 16, false);
    std::vector<uint8_t> buf(150);
    EXPECT_EQ(s.Read(buf.data(), 150), 100);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 100), bytes);
    EXPECT_EQ(s.Read(buf.data(), 1), 0);
}

// A memory stream that notes the size of every read it is asked for.
class CountingStream : public TMemoryStream
{
public:
    int32_t Read(void* Buffer, int32_t Count) override
    {
        Reads.push_back(Count);
        return TMemoryStream::Read(Buffer, Count);
    }
    std::vector<int32_t> Reads;
};

// A decoder that takes its data in large pieces gets each piece from the underlying stream in one read (no copy
// through the buffer); small reads around it are still served from the buffer.
TEST(BufferedReadStream, PassesReadsOfABufferOrMoreStraightThrough)
{
    const auto bytes = Pattern(1000);
    CountingStream under;
    under.WriteBuffer(bytes.data(), 1000);
    under.SetPosition(0);
    TCVBufferedReadStream s(&under, 64, false);
    std::vector<uint8_t> got(1000);
    ASSERT_EQ(s.Read(got.data(), 10), 10);         // from the buffer loaded at construction
    ASSERT_EQ(s.Read(got.data() + 10, 500), 500);  // the buffer's other 54 bytes, then 446 in one read
    ASSERT_EQ(s.Read(got.data() + 510, 5), 5);     // a new buffer from 510
    ASSERT_EQ(s.Read(got.data() + 515, 64), 64);   // its 59 bytes left, then 5 from a new buffer from 574
    ASSERT_EQ(s.Read(got.data() + 579, 421), 421); // the buffer's 59 bytes, then 362 in one read
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(under.Reads, (std::vector<int32_t>{64, 446, 64, 64, 362}));
    EXPECT_EQ(s.GetPosition(), 1000);
    EXPECT_EQ(s.Read(got.data(), 100), 0);
}

TEST(BufferedReadStream, RefusesToWrite)
{
    auto under = qm::test::MemoryStreamOf(Pattern(10));
    TCVBufferedReadStream s(under.get(), 16, false);
    const uint8_t b = 1;
    try {
        s.Write(&b, 1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TCVBufferedReadStream cannot write!");
    }
}

// ---------------------------------------------------------------------------------------------- write

class BufferedWriteSizes : public testing::TestWithParam<int32_t>
{
};

TEST_P(BufferedWriteSizes, WritesTheSameBytesAsDirectWrites)
{
    const auto bytes = Pattern(1000);
    TMemoryStream under;
    {
        TCVBufferedWriteStream s(&under, GetParam());
        size_t at = 0;
        for (int32_t size = 1; at < bytes.size(); size = size % 13 + 1) {
            const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(size), bytes.size() - at));
            ASSERT_EQ(s.Write(bytes.data() + at, n), n);
            at += static_cast<size_t>(n);
        }
    }
    EXPECT_EQ(qm::test::StreamBytes(under), bytes);
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, BufferedWriteSizes, testing::Values(0, 1, 7, 64, 1000, 8192));

TEST(BufferedWriteStream, SeekWritesOutPendingBytes)
{
    TMemoryStream under;
    TCVBufferedWriteStream s(&under, 8192);
    const auto bytes = Pattern(10);
    ASSERT_EQ(s.Write(bytes.data(), 10), 10);
    EXPECT_EQ(under.GetSize(), 0);
    EXPECT_EQ(s.Seek(0, soCurrent), 10);
    EXPECT_EQ(qm::test::StreamBytes(under), bytes);
    // Seeking back and writing overwrites in the underlying stream.
    EXPECT_EQ(s.Seek(2, soBeginning), 2);
    const uint8_t x = 0xAB;
    ASSERT_EQ(s.Write(&x, 1), 1);
    EXPECT_EQ(s.GetPosition(), 3);
    EXPECT_EQ(under.GetMemory()[2], 0xAB);
}

TEST(BufferedWriteStream, DestructionWritesOutPendingBytes)
{
    TMemoryStream under;
    const auto bytes = Pattern(5);
    {
        TCVBufferedWriteStream s(&under, 8192);
        ASSERT_EQ(s.Write(bytes.data(), 5), 5);
        EXPECT_EQ(under.GetSize(), 0);
    }
    EXPECT_EQ(qm::test::StreamBytes(under), bytes);
}

TEST(BufferedWriteStream, RefusesToRead)
{
    TMemoryStream under;
    TCVBufferedWriteStream s(&under, 16);
    uint8_t b = 0;
    try {
        s.Read(&b, 1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TCVBufferedWriteStream cannot read!");
    }
}

// A full disk behind the buffer must reach the writer's abort flag, not vanish inside the flush.
TEST(BufferedWriteStream, ShortFlushReachesTheAbortFlag)
{
    CappedStream under(20);
    TCVBufferedWriteStream s(&under, 16);
    std::atomic<bool> aborting = false;
    const auto bytes = Pattern(64);
    SafeStreamWrite(&s, aborting, bytes.data(), 16); // fills and flushes the buffer: 16 of 20 taken
    EXPECT_FALSE(aborting);
    SafeStreamWrite(&s, aborting, bytes.data() + 16, 16); // the flush takes only 4
    EXPECT_TRUE(aborting);
    EXPECT_EQ(s.Write(bytes.data(), 1), 0); // and the loss stays visible
    EXPECT_EQ(under.GetSize(), 20);
}

TEST(BufferedWriteStream, OverAReadOnlyStreamEveryWriteFailsOnceTheBufferFlushes)
{
    const uint8_t memory[8] = {};
    TCVMemStream under(memory, 8);
    TCVBufferedWriteStream s(&under, 4);
    std::atomic<bool> aborting = false;
    const auto bytes = Pattern(4);
    SafeStreamWrite(&s, aborting, bytes.data(), 4);
    EXPECT_TRUE(aborting);
}

} // namespace
