// The banded data receiver with hand-made message sequences: whole pages are decoded, broken ones end as failed
// without stopping the pages after them, and a failed page leaves the target as it was.
#include "codecs/common/codec_guard.h"
#include "core/bitmap/bitmap.h"
#include "io/acquire/wia.h"
#include "platform/services/wia/memory_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 3 x 2 colour page as the service sends it.
std::vector<uint8_t> SmallPage()
{
    qm::scanner::TScannedPage page;
    page.Width = 3;
    page.Height = 2;
    page.Depth = 8;
    page.Channels = 3;
    // Three pixels of three bytes each without padding, so Rows has to hold 2 x 9 = 18 values.
    page.RowBytes = 9;
    page.Rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::vector<uint8_t> bitmap;
    // ASSERT_TRUE would need a function returning void, so a failed write is only recorded here
    // and the caller still gets whatever the bitmap holds.
    EXPECT_TRUE(qm::wia::WritePageBitmap(page, 75, false, bitmap));
    return bitmap;
}

// One message: its kind and, for headers and data, its bytes.
struct TMessage
{
    int32_t Kind;
    std::vector<uint8_t> Bytes;
};

// Builds the payload of a kMsgDataHeader message: the raw memory of the header struct. Size is
// what the header announces for the whole page, which a case may set differently from the bytes it
// then sends.
std::vector<uint8_t> Header(const qm::TVariantIdentifier& Format, int32_t Size)
{
    qm::wia::TDataCallbackHeader header;
    header.Format = Format;
    header.BufferSize = Size;
    const auto* p = reinterpret_cast<const uint8_t*>(&header);
    // The two pointers select the vector's range constructor, so the bytes are copied before the
    // local header goes away.
    return {p, p + sizeof header};
}

// A message sequence and the page counts the receiver has to report after it. The two counts are
// independent: one sequence can give both delivered and failed pages.
struct TSequenceCase
{
    const char* Label;
    std::vector<TMessage> Messages;
    int32_t Delivered;
    int32_t Failed;
};

TEST(WiaDataCallback, PagesEndWholeOrAsFailed)
{
    const std::vector<uint8_t> page = SmallPage();
    const auto size = static_cast<int32_t>(page.size());
    // Cut at byte 20, so the same two pieces serve as a proper pair of bands, as a page that is
    // too short (20 bytes) and, after a whole page, as an overrun of 20 bytes.
    const std::vector<uint8_t> first(page.begin(), page.begin() + 20);
    const std::vector<uint8_t> rest(page.begin() + 20, page.end());
    const std::vector<uint8_t> memoryBmp = Header(qm::wia::FormatMemoryBmp(), size);
    // Exactly as long as the real page, so the announced size is met and only the decoding can
    // fail.
    const std::vector<uint8_t> noise(page.size(), 0x5a);
    using namespace qm::wia;
    // A page is closed by kMsgNewPage or, for the last one, by kMsgTermination, which is why each
    // sequence ends with the latter. In the case of data before any header, the stray data counts
    // as one failed page even though no kMsgNewPage parts it from the good page.
    const std::vector<TSequenceCase> cases = {
        {"whole page", {{kMsgDataHeader, memoryBmp}, {kMsgData, page}, {kMsgTermination, {}}}, 1, 0},
        {"in two bands",
         {{kMsgDataHeader, memoryBmp}, {kMsgData, first}, {kMsgData, rest}, {kMsgTermination, {}}},
         1,
         0},
        {"new page, then the last at termination",
         {{kMsgDataHeader, memoryBmp},
          {kMsgData, page},
          {kMsgNewPage, {}},
          {kMsgDataHeader, memoryBmp},
          {kMsgData, page},
          {kMsgStatus, {}},
          {kMsgTermination, {}}},
         2,
         0},
        {"bands short of the header's size",
         {{kMsgDataHeader, memoryBmp}, {kMsgData, first}, {kMsgTermination, {}}},
         0,
         1},
        {"bands past the header's size",
         {{kMsgDataHeader, memoryBmp}, {kMsgData, page}, {kMsgData, first}, {kMsgTermination, {}}},
         0,
         1},
        {"data before any header, then a good page",
         {{kMsgData, page}, {kMsgDataHeader, memoryBmp}, {kMsgData, page}, {kMsgTermination, {}}},
         1,
         1},
        {"not a picture", {{kMsgDataHeader, memoryBmp}, {kMsgData, noise}, {kMsgTermination, {}}}, 0, 1},
        // Whole as the header announces it, but its rows cut: the partial picture must not reach the target.
        {"a picture cut inside its rows",
         {{kMsgDataHeader, Header(FormatMemoryBmp(), size - 4)},
          {kMsgData, std::vector<uint8_t>(page.begin(), page.end() - 4)},
          {kMsgTermination, {}}},
         0,
         1},
        {"a format no reader takes",
         {{kMsgDataHeader, Header(IdentifierFromText("{b96b3caf-0728-11d3-9d7b-0000f81ef32e}"), size)},
          {kMsgData, page},
          {kMsgTermination, {}}},
         0,
         1},
        {"a header cut short",
         {{kMsgDataHeader, std::vector<uint8_t>(memoryBmp.begin(), memoryBmp.begin() + 10)},
          {kMsgData, page},
          {kMsgTermination, {}}},
         0,
         1},
        {"a broken page between good ones",
         {{kMsgDataHeader, memoryBmp},
          {kMsgData, page},
          {kMsgNewPage, {}},
          {kMsgDataHeader, memoryBmp},
          {kMsgData, noise},
          {kMsgNewPage, {}},
          {kMsgDataHeader, memoryBmp},
          {kMsgData, page},
          {kMsgTermination, {}}},
         2,
         1},
    };
    for (const TSequenceCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TCVWia wia(nullptr);
        // One pixel wide against the page's three, so the width alone tells whether a page reached
        // the target.
        TCVBitmap target(1, 1, cv24RGB);
        wia.TargetBitmap = &target;
        // The page handler's answer decides whether a page counts as delivered. The progress
        // handler is left empty, and the kMsgStatus message in one of the sequences still has to
        // be answered with kOk.
        TWiaDataCallBack receiver(
            [&](const TDataCallbackHeader& H, const uint8_t* D, int32_t L) { return wia.GetPage(H, D, L); }, {});
        // Each message must be answered with kOk, those of broken pages included: a failure shows
        // in the counters only, because another answer would tell the sender to stop before the
        // later pages.
        for (const TMessage& m : c.Messages)
            EXPECT_EQ(receiver.BandedDataCallback(m.Kind, 0, 0, 0, static_cast<int32_t>(m.Bytes.size()),
                                                  m.Bytes.empty() ? nullptr : m.Bytes.data()),
                      kOk);
        EXPECT_EQ(receiver.DeliveredPages(), c.Delivered);
        EXPECT_EQ(receiver.FailedPages(), c.Failed);
        // The target holds the last good page, or what it held before.
        EXPECT_EQ(target.GetWidth(), c.Delivered > 0 ? 3 : 1);
    }
}

// A page grows to the picture limit and no further, its bands counted together: the limit lowered to the page's
// size lets it through, one byte less fails it before the page handler sees it.
TEST(WiaDataCallback, PageBeyondThePictureLimitFails)
{
    const std::vector<uint8_t> page = SmallPage();
    const std::vector<uint8_t> first(page.begin(), page.begin() + 20);
    const std::vector<uint8_t> rest(page.begin() + 20, page.end());
    // The header announces a size of 0, and the second case still has to deliver its page, so the
    // outcome rests on the limit and not on the size check.
    const std::vector<uint8_t> header = Header(qm::wia::FormatMemoryBmp(), 0);
    const auto size = static_cast<int64_t>(page.size());
    struct TLimitCase
    {
        int64_t Limit;
        int32_t Handed;
    };
    // The limit is set through free functions and outlives this test, so it is kept here and put
    // back at the end.
    const int64_t saved = qm::GetPictureLimit();
    // With the limit at size - 1 each band fits by itself and only their sum is one byte too long.
    // With the limit at size the sum fits exactly.
    for (const TLimitCase& c : {TLimitCase{size - 1, 0}, TLimitCase{size, 1}}) {
        SCOPED_TRACE(c.Limit);
        qm::SetPictureLimit(c.Limit);
        int32_t handed = 0;
        // Answers true on each call, so a page that gets this far counts as delivered and a
        // failure can only come from the receiver itself.
        TWiaDataCallBack receiver(
            [&](const qm::wia::TDataCallbackHeader&, const uint8_t*, int32_t) { return ++handed > 0; }, {});
        receiver.BandedDataCallback(qm::wia::kMsgDataHeader, 0, 0, 0, static_cast<int32_t>(header.size()),
                                    header.data());
        receiver.BandedDataCallback(qm::wia::kMsgData, 0, 0, 0, static_cast<int32_t>(first.size()), first.data());
        receiver.BandedDataCallback(qm::wia::kMsgData, 0, 0, 0, static_cast<int32_t>(rest.size()), rest.data());
        receiver.BandedDataCallback(qm::wia::kMsgTermination, 0, 0, 0, 0, nullptr);
        EXPECT_EQ(handed, c.Handed);
        EXPECT_EQ(receiver.DeliveredPages(), c.Handed);
        // Each case sends one page, so it is either handed over (1 delivered, 0 failed) or not (0
        // delivered, 1 failed).
        EXPECT_EQ(receiver.FailedPages(), 1 - c.Handed);
    }
    // Reached even when a check above fails, since those are EXPECT and not ASSERT; an early
    // return would leave the lowered limit to the tests that follow.
    qm::SetPictureLimit(saved);
}

TEST(WiaDataCallback, ProgressAnswerDecidesWhetherToGoOn)
{
    int32_t calls = 0;
    // The first status, 50, makes calls 1 and answers true. The second, 60, makes calls 2 and
    // answers false although 60 is below 100, and the receiver has to turn that into kFalse.
    TWiaDataCallBack receiver({}, [&](int32_t Percent) { return ++calls < 2 && Percent < 100; });
    EXPECT_EQ(receiver.BandedDataCallback(qm::wia::kMsgStatus, 0, 50, 0, 0, nullptr), qm::wia::kOk);
    EXPECT_EQ(receiver.BandedDataCallback(qm::wia::kMsgStatus, 0, 60, 0, 0, nullptr), qm::wia::kFalse);
}

} // namespace
