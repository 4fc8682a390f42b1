// A page handed over in bands: the header first, then every byte once in order, the last band at 100 percent; a
// band size that could never move the page on is refused before anything is sent.
#include "platform/services/wia/wia_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct TRecorder : qm::wia::IDataCallback
{
    std::vector<int32_t> Messages;
    std::vector<uint8_t> Data;
    int32_t LastPercent = -1;

    int32_t BandedDataCallback(int32_t Message, int32_t, int32_t PercentComplete, int32_t Offset, int32_t Length,
                               const uint8_t* Buffer) override
    {
        Messages.push_back(Message);
        if (Message == qm::wia::kMsgData) {
            EXPECT_EQ(static_cast<size_t>(Offset), Data.size());
            Data.insert(Data.end(), Buffer, Buffer + Length);
            LastPercent = PercentComplete;
        }
        // Stop anything that loops without end instead of hanging the suite.
        return Messages.size() > 1000 ? qm::wia::kFalse : qm::wia::kOk;
    }
};

TEST(WiaSendPage, BandsCarryThePageOnceAndZeroIsRefused)
{
    const std::vector<uint8_t> page = {1, 2, 3, 4, 5, 6, 7};
    struct TCase
    {
        size_t Band;
        bool Sent;
        size_t DataMessages;
    };
    for (const TCase c :
         {TCase{0, false, 0}, TCase{1, true, 7}, TCase{3, true, 3}, TCase{7, true, 1}, TCase{64, true, 1}}) {
        SCOPED_TRACE(c.Band);
        TRecorder r;
        EXPECT_EQ(qm::wia::SendPage(r, page, qm::wia::FormatBmp(), 0, c.Band), c.Sent);
        if (!c.Sent) {
            EXPECT_TRUE(r.Messages.empty());
            continue;
        }
        ASSERT_EQ(r.Messages.size(), c.DataMessages + 1);
        EXPECT_EQ(r.Messages.front(), qm::wia::kMsgDataHeader);
        EXPECT_EQ(r.Data, page);
        EXPECT_EQ(r.LastPercent, 100);
    }
}

} // namespace
