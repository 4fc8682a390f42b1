// Hidden data in the low bits of a cv24RGB picture: capacity, round trips, the erase form, short pictures.
#include "processing/effects/hidden_data.h"

#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qm::test::PixelBytesOf;
using qm::test::TReportLog;

class HiddenData : public testing::Test
{
protected:
    void Use(int32_t width, int32_t height, TCVPixelFormat format = cv24RGB)
    {
        ASSERT_TRUE(picture.Allocate(width, height, format));
        std::mt19937 random(7);
        for (int32_t y = 0; y < height; ++y)
            for (int64_t i = 0; i < picture.GetRowLen(); ++i)
                picture.GetScanLine(y)[i] = static_cast<uint8_t>(random());
        proc->SetAttachedCVBitmap(&picture);
    }

    TCVBitmap picture;
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
};

TEST_F(HiddenData, TextRoundTripOnAHundredSquare)
{
    Use(100, 100);
    EXPECT_EQ(proc->GetHiddenDataSpace(), 3742);
    const std::vector<uint8_t> before = PixelBytesOf(picture);
    EXPECT_EQ(proc->WriteHiddenText("abc"), 3);
    EXPECT_EQ(proc->ReadHiddenData(nullptr, 0), 3);
    EXPECT_EQ(proc->ReadHiddenText(), "abc");
    // The carrier moves by one level at most; only the first (8 + 3) x 8 colour bytes are touched.
    const std::vector<uint8_t> after = PixelBytesOf(picture);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_LE(std::abs(after[i] - before[i]), 1) << i;
        if (i >= 88) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
}

TEST_F(HiddenData, StreamBitsGoLeastSignificantFirstIntoTheCarrier)
{
    Use(30, 2);
    picture.Fill(0);
    picture.GetScanLine(0)[64] = 255; // must carry bit 0 of the first data byte
    const uint8_t data[] = {0x02};
    ASSERT_EQ(proc->WriteHiddenData(data, 1), 1);
    const uint8_t* row = picture.GetScanLine(0);
    // Header: marker 0 (bytes 0..31 stay 0), length 1 (bit 0 of byte 4 = colour byte 32 becomes 1).
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(row[i], i == 32 ? 1 : 0) << i;
    EXPECT_EQ(row[64], 254); // 255 carrying a 0 goes down
    EXPECT_EQ(row[65], 1);   // 0 carrying a 1 goes up
    EXPECT_EQ(row[66], 0);
}

TEST_F(HiddenData, RandomLowBitsHoldNoData)
{
    Use(64, 64);
    EXPECT_EQ(proc->ReadHiddenData(nullptr, 0), 0);
    EXPECT_EQ(proc->ReadHiddenText(), "");
}

TEST_F(HiddenData, WritingMoreThanFitsStoresWhatFitsAndStillReportsSize)
{
    Use(24, 1); // 72 colour bytes: the header and one data byte
    const uint8_t data[10] = {'x', 'y', 'z', 'w', 'v', 'u', 't', 's', 'r', 'q'};
    EXPECT_EQ(proc->WriteHiddenData(data, 10), 10);
    std::vector<uint8_t> buffer(10, 0xEE);
    EXPECT_EQ(proc->ReadHiddenData(buffer.data(), 10), 10);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(buffer[1], 0xEE); // nothing past the end of the picture
}

TEST_F(HiddenData, EraseFormAndClearLeaveNoData)
{
    Use(40, 40);
    proc->WriteHiddenText("secret");
    EXPECT_EQ(proc->WriteHiddenData(nullptr, kHiddenEraseSize), kHiddenEraseSize);
    EXPECT_EQ(proc->ReadHiddenData(nullptr, 0), 0);

    proc->WriteHiddenText("secret");
    proc->SetAutoUndo(true);
    TReportLog log;
    log.Listen(*proc);
    proc->ClearHiddenText();
    EXPECT_EQ(proc->ReadHiddenText(), "");
    EXPECT_EQ(proc->ReadHiddenData(nullptr, 0), 0);
    EXPECT_EQ(proc->GetUndoCaptions(0), "WriteHiddenData");
    EXPECT_EQ(log.Finished, 3 + 2); // two writes and the clear itself, then the two reads
    // The whole capacity is zero bits now.
    for (int32_t y = 0; y < 40; ++y)
        for (int i = 64; i < 120; ++i)
            ASSERT_EQ(picture.GetScanLine(y)[i] & 1, 0) << y << "," << i;
}

TEST_F(HiddenData, PicturesNarrowerThanTheHeaderRowReportNoData)
{
    Use(21, 50);
    EXPECT_EQ(proc->WriteHiddenText("abc"), 3);
    EXPECT_EQ(proc->ReadHiddenData(nullptr, 0), 0);
    EXPECT_EQ(proc->ReadHiddenText(), "");
    Use(22, 50);
    proc->WriteHiddenText("abc");
    EXPECT_EQ(proc->ReadHiddenText(), "abc");
}

// Reading reads a converted copy and leaves the picture as it is; writing converts the picture, or is refused.
TEST_F(HiddenData, OtherFormatsAreConvertedOrRefused)
{
    Use(30, 30, cv8g);
    EXPECT_EQ(proc->ReadHiddenData(nullptr, 0), 0);
    EXPECT_EQ(picture.GetPixelFormat(), cv8g);
    EXPECT_EQ(proc->WriteHiddenText("abc"), 3);
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);

    Use(30, 30, cv8g);
    proc->SetAutoConvertFormat(false);
    EXPECT_EQ(proc->WriteHiddenText("abc"), 0);
    EXPECT_EQ(proc->GetHiddenDataSpace(), 0);
    EXPECT_EQ(picture.GetPixelFormat(), cv8g);
}

TEST(HiddenDataRoutine, RefusesBadSizesAndTinyCapacityIsNotNegative)
{
    TCVBitmap b(30, 3, cv24RGB);
    b.Fill(0);
    EXPECT_FALSE(_WriteHiddenData(b, nullptr, -2));
    EXPECT_FALSE(_WriteHiddenData(b, nullptr, 4));
    EXPECT_EQ(CVHiddenDataSpace(2, 2), 0);
    EXPECT_EQ(CVHiddenDataSpace(100, 100), 3742);
    // A marked header whose length is negative is not data.
    const uint8_t header[] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(_WriteHiddenData(b, header, 0));
    for (int i = 32; i < 64; ++i)
        b.GetScanLine(0)[i] = 1; // length bytes all 0xFF: -1
    EXPECT_EQ(_ReadHiddenData(b, nullptr, 0), 0);
}

} // namespace
