// The Video4Linux controls against devices that answer oddly: the channel plan and the two units of tuners, a
// device that never stops listing and fills every name to the brim, and files that are no device.
#include "platform/devices/media/analog_standards.h"
#include "platform/devices/media/fake_video4linux.h"
#include "platform/devices/media/video4linux.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qm::test {

namespace media = qm::media;

namespace {

TEST(Video4Linux, TheChannelPlan)
{
    const struct
    {
        int32_t Channel;
        uint64_t Hertz; // 0: not in the plan
    } cases[] = {{1, 0},  {2, 48250000},   {4, 62250000},   {5, 175250000}, {12, 224250000}, {13, 0},
                 {20, 0}, {21, 471250000}, {69, 855250000}, {70, 0},        {-21, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(media::ChannelFrequency(c.Channel).value_or(0), c.Hertz) << c.Channel;
}

TEST(Video4Linux, ATunerCountingInSmallStepsAndOneThatCannotReachTheChannel)
{
    auto card = TFakeVideo4Linux::TvCard();
    card->Capability = V4L2_TUNER_CAP_LOW;
    card->RangeLow = 44 * 16000;
    card->RangeHigh = 300 * 16000; // VHF only
    media::TVideoDeviceControls controls(IoctlOf(card));
    ASSERT_TRUE(controls.HasTuner());
    EXPECT_TRUE(controls.SetChannel(5));
    EXPECT_EQ(card->Frequency, 2804000u) << "175.25 MHz in steps of 62.5 Hz";
    EXPECT_FALSE(controls.SetChannel(21));
    EXPECT_EQ(controls.Channel(), 5);
    EXPECT_EQ(card->Frequency, 2804000u);
}

// Answers every request, setting every bit of its argument: names without an end, lists without one.
int Overflowing(unsigned long Code, void* Argument)
{
    std::memset(Argument, 0xFF, _IOC_SIZE(Code));
    return 0;
}

TEST(Video4Linux, ADeviceThatNeverStopsListingIsReadSoFarOnly)
{
    media::TVideoDeviceControls controls(&Overflowing);
    ASSERT_TRUE(controls.HasCrossbar());
    EXPECT_EQ(controls.CrossbarInputs().size(), 128u) << "64 video inputs, then 64 audio inputs";
    EXPECT_EQ(controls.CrossbarInputs()[0].Name, std::string(32, '\xFF'));
    EXPECT_EQ(controls.CrossbarOutputs().size(), 2u);
    EXPECT_EQ(controls.RoutedTo(0), std::nullopt) << "its input is none of the pins";
    uint32_t all = 0;
    for (const media::TAnalogStandard& standard : media::AnalogStandards())
        all |= standard.Flag;
    EXPECT_EQ(controls.AvailableStandards(), all) << "every bit set: the table's standards only";
    EXPECT_TRUE(controls.Controls().empty()) << "controls of no kind it knows";
}

TEST(Video4Linux, FilesThatAreNoDevice)
{
    EXPECT_EQ(media::TVideoDeviceControls::Open("/nonexistent/video0"), nullptr);
    const auto null = media::TVideoDeviceControls::Open("/dev/null");
    ASSERT_NE(null, nullptr);
    EXPECT_FALSE(null->HasCrossbar());
    EXPECT_FALSE(null->HasTuner());
    EXPECT_FALSE(null->HasDecoder());
    EXPECT_FALSE(null->SetVcrLocking(true));
}

} // namespace
} // namespace qm::test
