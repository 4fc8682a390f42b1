// The readers' shared allocation guard and short-read rules.
#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"

#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

struct GuardCase
{
    const char* what;
    int64_t width;
    int64_t height;
    int32_t bits;
    int64_t bytesLeft;
    int64_t expansion;
    bool allowed;
};

const GuardCase kGuardCases[] = {
    {"a small picture with no data behind it", 100, 100, 24, 0, qm::kRawDataExpansion, true},
    {"a large picture with its data", 2000, 1000, 24, 6000000, qm::kRawDataExpansion, true},
    {"a large picture cut to a fortieth", 2000, 1000, 24, 6000000 / 40, qm::kRawDataExpansion, true},
    {"a large picture from a few bytes", 2000, 1000, 24, 100, qm::kRawDataExpansion, false},
    {"the same from run-length data", 2000, 1000, 8, 1000, qm::kPackedDataExpansion, true},
    {"exactly the bytes left times the ratio", 1024, 1025, 8, 1025 * 4, 256, true},
    {"one byte more", 1024, 1025, 8, 1025 * 4 - 1, 256, false},
    {"no width", 0, 100, 8, 1 << 20, 1, false},
    {"a negative height", 10, -1, 8, 1 << 20, 1, false},
    {"a width past 32 bits", int64_t{1} << 31, 1, 1, int64_t{1} << 40, 1, false},
    {"no depth", 10, 10, 0, 1 << 20, 1, false},
    {"past the configured limit", 70000, 70000, 24, int64_t{1} << 40, 1, false},
};

TEST(CodecGuard, AllowsWhatTheLimitAndTheStreamCanHonour)
{
    for (const GuardCase& c : kGuardCases) {
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        qm::TCodecAllocation a;
        a.Width = c.width;
        a.Height = c.height;
        a.BitsPerPixel = c.bits;
        a.BytesLeft = c.bytesLeft;
        a.MaxExpansion = c.expansion;
        EXPECT_EQ(qm::CheckCodecAllocation(progress, a), c.allowed) << c.what;
        EXPECT_EQ(aborting.load(), !c.allowed) << c.what;
    }
}

TEST(CodecGuard, TheLimitIsConfigurable)
{
    const int64_t saved = qm::GetPictureLimit();
    qm::SetPictureLimit(1000);
    TProgressRec progress; // no abort flag: the result alone tells
    qm::TCodecAllocation a;
    a.Width = 16;
    a.Height = 62;
    a.BitsPerPixel = 8;
    a.BytesLeft = 0;
    EXPECT_TRUE(qm::CheckCodecAllocation(progress, a)); // 992 bytes
    a.Height = 63;
    EXPECT_FALSE(qm::CheckCodecAllocation(progress, a));
    qm::SetPictureLimit(saved);
}

// What an editor may copy out of a stream: the stream's bytes times the expansion, never below a small
// picture's worth, never above the configured limit.
TEST(CodecGuard, BlockBudgetsFollowTheStreamAndTheExpansion)
{
    constexpr int64_t kMiB = int64_t{1} << 20;
    const struct
    {
        int64_t StreamBytes, Expansion, Budget;
    } cases[] = {{0, qm::kRawDataExpansion, kMiB},
                 {10000, qm::kRawDataExpansion, 2560000},
                 {10000, qm::kCopiedDataExpansion, kMiB},
                 {3 * kMiB, qm::kCopiedDataExpansion, 12 * kMiB},
                 {int64_t{1} << 40, qm::kCopiedDataExpansion, qm::GetPictureLimit()}};
    for (const auto& c : cases)
        EXPECT_EQ(qm::CodecBlockBudget(c.StreamBytes, c.Expansion), c.Budget) << c.StreamBytes << " x " << c.Expansion;
}

// A load's budget is what one picture of the whole file may ask for, and everything the load allocates spends it:
// the early check before a picture weighs its pixels against what is left and charges only its record (its pixels
// are charged when allocated), a small file may still hold a picture's worth, pictures of nothing still cost their
// records, and working memory may reach twice the budget but keeps nothing more.
TEST(CodecGuard, ALoadBudgetWeighsWhatTheLoadHoldsAgainstTheFile)
{
    constexpr int64_t kFile = 1000;
    const int64_t whole = kFile * qm::kPackedDataExpansion;
    {
        qm::TLoadBudget budget(kFile);
        EXPECT_EQ(budget.Left(), whole);
        EXPECT_FALSE(budget.Charge(whole - qm::kPictureRecordBytes + 1)) << "a picture past the file's worth";
        EXPECT_EQ(budget.Left(), whole) << "a refused picture costs nothing";
        EXPECT_TRUE(budget.Charge(whole - qm::kPictureRecordBytes));
        EXPECT_EQ(budget.Left(), whole - qm::kPictureRecordBytes) << "the early check charges the record";
        const std::vector<uint8_t> pixels(static_cast<size_t>(whole / 2));
        EXPECT_LE(budget.Left(), whole / 2 - qm::kPictureRecordBytes) << "what the load allocates is charged";
        EXPECT_FALSE(budget.Charge(whole / 2)) << "a second picture of half the file no longer fits";
        EXPECT_FALSE(budget.Spent()) << "an early check that fails spends nothing";
    }
    {
        // Working memory may take what the load holds past the budget, up to twice it: nothing more is kept then.
        qm::TLoadBudget budget(kFile);
        const std::vector<uint8_t> work(static_cast<size_t>(whole * 3 / 2));
        EXPECT_EQ(budget.Left(), 0);
        EXPECT_FALSE(budget.Charge(0));
        EXPECT_THROW(std::vector<uint8_t>(static_cast<size_t>(whole / 2 + 1)), std::bad_alloc) << "twice the budget";
    }

    EXPECT_EQ(qm::TLoadBudget(int64_t{1} << 40).Left(), qm::GetPictureLimit());
    {
        qm::TLoadBudget small(10);
        EXPECT_FALSE(small.Charge({.Width = 512, .Height = 511, .BitsPerPixel = 32}));
        EXPECT_TRUE(small.Charge({.Width = 512, .Height = 510, .BitsPerPixel = 32})) << "a mebibyte always";
        EXPECT_FALSE(small.Charge({.Width = 0, .Height = 5, .BitsPerPixel = 8})) << "no picture";
    }
    TCVBitmap empty;
    qm::TLoadBudget records(0);
    int64_t pages = 0;
    while (records.Charge(empty))
        ++pages;
    EXPECT_EQ(pages, qm::kSmallPictureBytes / qm::kPictureRecordBytes) << "empty pages are bounded too";
}

// What a load commits to without allocating it (a layer shown larger than it is stored) is charged whole, with its
// record, and refused without a charge where it does not fit.
TEST(CodecGuard, AReservationIsChargedWholeOrNotAtAll)
{
    qm::TLoadBudget budget(0);
    const int64_t whole = qm::kSmallPictureBytes;
    EXPECT_FALSE(budget.Reserve(whole));
    EXPECT_FALSE(budget.Reserve(-1)) << "no picture";
    EXPECT_EQ(budget.Left(), whole);
    EXPECT_TRUE(budget.Reserve(whole - qm::kPictureRecordBytes));
    EXPECT_EQ(budget.Left(), 0);
}

// A picture kept costs its pixels, its alpha channel and its record; an empty one its record.
TEST(CodecGuard, AKeptPictureCostsItsPixelsAlphaAndRecord)
{
    TCVBitmap empty;
    EXPECT_EQ(qm::KeptPictureCost(empty), qm::kPictureRecordBytes);
    TCVBitmap page(1024, 300, cv24RGB);
    EXPECT_EQ(qm::KeptPictureCost(page), 1024 * 3 * 300 + qm::kPictureRecordBytes);
    page.GetAlphaChannel();
    EXPECT_EQ(qm::KeptPictureCost(page), 1024 * 4 * 300 + qm::kPictureRecordBytes);
}

// A load inside another spends both budgets: what the inner one allocates leaves less to the outer, and the
// outer's limit stops the inner even where the inner's own would not.
TEST(CodecGuard, ALoadInsideAnotherSpendsBothBudgets)
{
    qm::TLoadBudget outer(0);
    {
        qm::TLoadBudget inner(int64_t{1} << 20);
        EXPECT_EQ(inner.Left(), 2 * qm::kSmallPictureBytes) << "what the outer load may still hold";
        EXPECT_TRUE(inner.Charge(0));
        EXPECT_EQ(outer.Left(), qm::kSmallPictureBytes - qm::kPictureRecordBytes);
        EXPECT_THROW(std::vector<uint8_t>(static_cast<size_t>(2 * qm::kSmallPictureBytes)), std::bad_alloc);
        EXPECT_TRUE(inner.Spent());
    }
    EXPECT_TRUE(outer.Spent()) << "the refusal is the outer load's too";
}

// A load run within its budget: one that allocates past it fails, whatever it raised, and the caller learns it;
// one within it passes, and so does its own failure.
TEST(CodecGuard, RunWithinBudgetTurnsASpentBudgetIntoAFailedLoad)
{
    bool reached = false;
    EXPECT_TRUE(qm::RunWithinBudget(100, [&](qm::TLoadBudget&) {
        const std::vector<uint8_t> picture(size_t{1} << 30);
        reached = true;
    }));
    EXPECT_FALSE(reached);
    EXPECT_TRUE(qm::RunWithinBudget(100, [](qm::TLoadBudget&) {
        try {
            const std::vector<uint8_t> picture(size_t{1} << 30);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("a reader's own error made of the refusal");
        }
    }));
    EXPECT_FALSE(qm::RunWithinBudget(100, [](qm::TLoadBudget&) { const std::vector<uint8_t> picture(1000); }));
    EXPECT_THROW(qm::RunWithinBudget(100, [](qm::TLoadBudget&) { throw std::runtime_error("not the budget's"); }),
                 std::runtime_error);
    EXPECT_EQ(qm::CurrentAllocationAccount(), nullptr) << "the budget is closed however the load ended";
}

// A count a file states is cut to the records its bytes pay for; a count within them stays.
TEST(CodecGuard, AStatedCountIsCutToWhatTheFilePaysRecordsFor)
{
    const int64_t kSmallFile = 444; // its budget is what its bytes stand for at the packed ratio
    const int32_t affordable = static_cast<int32_t>(kSmallFile * qm::kPackedDataExpansion / qm::kPictureRecordBytes);
    const struct
    {
        int64_t Count, FileBytes;
        int32_t Expected;
    } cases[] = {
        {1, kSmallFile, 1},
        {affordable, kSmallFile, affordable},
        {affordable + 1, kSmallFile, affordable},
        {1000000, kSmallFile, affordable},
        {INT32_MAX, kSmallFile, affordable},
        {-1, kSmallFile, 0},
        {1000, 0, 256}, // a small file still pays for a mebibyte's worth of records
        {int64_t{1} << 40, int64_t{1} << 40, static_cast<int32_t>(qm::GetPictureLimit() / qm::kPictureRecordBytes)}};
    for (const auto& c : cases)
        EXPECT_EQ(qm::AffordablePictureCount(c.Count, c.FileBytes), c.Expected) << c.Count << " in " << c.FileBytes;
}

TEST(CodecIo, ExactReadsFailThroughTheAbortFlagAndPixelReadsZeroTheRest)
{
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5};
    TCVMemStream stream(bytes.data(), 5);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    uint8_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(qm::ReadExact(&stream, buffer, 2, progress));
    EXPECT_FALSE(aborting);
    EXPECT_EQ(qm::StreamBytesLeft(&stream), 3);
    EXPECT_EQ(qm::ReadOrZero(&stream, buffer, 6), 3);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 7), (std::vector<uint8_t>{3, 4, 5, 0, 0, 0, 9}));
    EXPECT_FALSE(aborting);
    stream.Seek(3, soBeginning);
    EXPECT_FALSE(qm::ReadExact(&stream, buffer, 4, progress));
    EXPECT_TRUE(aborting);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{4, 5, 0, 0}));
}

TEST(CodecIo, SkipsAndSeeksStayInsideTheStream)
{
    const std::vector<uint8_t> bytes(10);
    TCVMemStream stream(bytes.data(), 10);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    EXPECT_TRUE(qm::SkipExact(&stream, 4, progress));
    EXPECT_FALSE(qm::SkipExact(&stream, 7, progress));
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_TRUE(aborting);
    aborting = false;
    EXPECT_TRUE(qm::SeekWithin(&stream, 10, progress));
    EXPECT_FALSE(qm::SeekWithin(&stream, 11, progress));
    EXPECT_TRUE(aborting);
}

// Takes at most Limit bytes in all.
class TFullStream : public TMemoryStream
{
public:
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        return TMemoryStream::Write(Buffer, std::min<int32_t>(Count, static_cast<int32_t>(6 - GetSize())));
    }
};

TEST(CodecIo, AWriterStopsAtTheFirstShortWriteWithOrWithoutAnOwnersFlag)
{
    for (const bool ownerFlag : {true, false}) {
        TFullStream stream;
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        if (ownerFlag)
            progress.AbortFlag = &aborting;
        qm::TCodecWriter out(&stream, progress);
        const uint8_t data[4] = {1, 2, 3, 4};
        EXPECT_TRUE(out.Write(data, 4));
        EXPECT_FALSE(out.Write(data, 4));
        EXPECT_TRUE(out.Failed());
        EXPECT_FALSE(out.Write(data, 1));
        EXPECT_EQ(stream.GetSize(), 6);
        EXPECT_EQ(aborting.load(), ownerFlag);
    }
}

} // namespace
