// The capture device's video formats and input sources as a connect fills them: from the fake tuner card's caps
// and its Video4Linux inputs and standards, refilled at each connect, and empty without a video device.
#include "io/media/direct_show.h"
#include "platform/base/exceptions.h"
#include "platform/devices/media/fake_video4linux.h"
#include "tests/io/media/media_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qm::test {
namespace {

std::vector<std::string> Names(const TStringList& List)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < List.GetCount(); ++i)
        names.push_back(List.GetStrings(i));
    return names;
}

TEST(DirectShowFormats, TheCardsFormatsInputsAndStandardsAreListedAtEachConnect)
{
    const std::shared_ptr<TFakeVideo4Linux> card = TFakeVideo4Linux::TvCard();
    const TFakeTunerBackend backend(card);
    TCVDirectShow graph;
    EXPECT_EQ(graph.GetVideoFormatsCount(), 0) << "before any connect";
    graph.GetVideoInputs();
    graph.SetVideoInput(0);
    for (int connect = 0; connect < 2; ++connect) {
        graph.Connect();
        ASSERT_TRUE(graph.GetGraphCreated());
        // The card streams BGR, YUY2 and I420 from 16 x 16 to 320 x 240.
        std::vector<std::string> subtypes;
        for (int32_t i = 0; i < graph.GetVideoFormatsCount(); ++i) {
            const TCVVideoFormat& format = graph.GetVideoFormats(i);
            subtypes.push_back(format.SubtypeName);
            EXPECT_EQ(format.DataRate, 0u);
            EXPECT_EQ(format.StandardNames, "PAL_B PAL_D PAL_I");
            EXPECT_EQ(format.MinimumWidth, 16);
            EXPECT_EQ(format.MaximumWidth, 320);
            EXPECT_EQ(format.MinimumHeight, 16);
            EXPECT_EQ(format.MaximumHeight, 240);
            EXPECT_EQ(format.WidthStep, 1);
            EXPECT_EQ(format.HeightStep, 1);
        }
        std::sort(subtypes.begin(), subtypes.end());
        EXPECT_EQ(subtypes, (std::vector<std::string>{"IYUV", "RGB24", "YUY2"})) << "connect " << connect;
        EXPECT_EQ(Names(graph.InputSourceNames),
                  (std::vector<std::string>{"Television", "Composite1", "S-Video", "TV", "Line"}));
    }
    EXPECT_THROW(graph.GetVideoFormats(graph.GetVideoFormatsCount()), EListError);
}

TEST(DirectShowFormats, WithoutAVideoDeviceTheListsAreEmpty)
{
    const std::shared_ptr<TFakeVideo4Linux> card = TFakeVideo4Linux::TvCard();
    const TFakeTunerBackend backend(card);
    TCVDirectShow graph;
    graph.GetVideoInputs();
    graph.SetVideoInput(0);
    graph.Connect();
    ASSERT_GT(graph.GetVideoFormatsCount(), 0);

    // A file graph has no video device: the next connect empties both lists.
    graph.SetVideoInput(-1);
    graph.MediaFileName = MediaFixture("clip20.avi");
    graph.Connect();
    EXPECT_EQ(graph.GetVideoFormatsCount(), 0);
    EXPECT_EQ(graph.InputSourceNames.GetCount(), 0);
}

} // namespace
} // namespace qm::test
