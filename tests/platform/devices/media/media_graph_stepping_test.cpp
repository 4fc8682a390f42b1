// A paused file graph reaches a frame a little ahead by stepping its video sinks on: the frame it lands on is the
// very frame a seek there gives, and a position it cannot step to is left to the seek.
#include "platform/devices/media/media_graph.h"
#include "platform/devices/media/media_graph_frames.h"
#include "support/media_test_backend.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using qm::media::TMediaGraph;
using qm::test::GrabbedBytes;
using qm::test::kGraphWaitMs;
using qm::test::OpenFrameGraph;
using qm::test::SoughtBackwards;
using qm::test::SoughtBytes;

// Stepped frame after frame, each frame is byte for byte the one the seek gives, and the graph's position is the
// frame's.
TEST(MediaGraphStepping, EveryFrameSteppedToIsTheFrameTheSeekGives)
{
    struct TCase
    {
        const char* File;
        int64_t First, Last;
        bool Moving; // a picture that changes every frame, so a frame off by one shows
    };
    const TCase cases[] = {
        {"/media/ball_sound.ogv", 0, 29, true}, // Theora, a keyframe every 8 frames, and a Vorbis sound track
        {"/mio/clip2s.ogv", 0, 49, false},
        {"/media/clip250.webm", 120, 140, true}, // VP8, across its second keyframe (frame 128)
        {"/media/clip20.avi", 0, 19, true},
        {"/mio/clip25.avi", 0, 9, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string file = qm::test::TestDataDir() + c.File;
        const std::vector<std::vector<uint8_t>> sought = SoughtBackwards(file, c.First, c.Last);
        const std::unique_ptr<TMediaGraph> graph = OpenFrameGraph(file);
        ASSERT_NE(graph, nullptr);
        ASSERT_EQ(SoughtBytes(*graph, c.First), sought[0]);
        for (int64_t i = c.First + 1; i <= c.Last; ++i) {
            SCOPED_TRACE(i);
            const std::vector<uint8_t>& expected = sought[static_cast<size_t>(i - c.First)];
            ASSERT_FALSE(expected.empty());
            ASSERT_TRUE(graph->StepTo(i, kGraphWaitMs));
            ASSERT_EQ(GrabbedBytes(*graph), expected);
            EXPECT_EQ(graph->Position(), i);
            if (c.Moving) {
                EXPECT_NE(expected, sought[static_cast<size_t>(i - c.First - 1)]);
            }
        }
    }
}

// A position that is not ahead of the held frame, or too far ahead, is refused with the graph holding its frame;
// one within reach is stepped to however many frames on; a step past the end lands on no frame, and the seek after
// it brings the graph back.
TEST(MediaGraphStepping, PositionsOutOfReachAreLeftToTheSeek)
{
    const std::string file = qm::test::TestDataDir() + "/media/ball_sound.ogv";
    const std::vector<std::vector<uint8_t>> sought = SoughtBackwards(file, 0, 29);
    const std::unique_ptr<TMediaGraph> graph = OpenFrameGraph(file);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(SoughtBytes(*graph, 10), sought[10]);
    for (const int64_t refused : {10, 9, 0, 10 + 13}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(graph->StepTo(refused, kGraphWaitMs));
        EXPECT_EQ(GrabbedBytes(*graph), sought[10]) << "a refused step leaves the frame held";
    }
    EXPECT_TRUE(graph->StepTo(10 + 12, kGraphWaitMs));
    EXPECT_EQ(GrabbedBytes(*graph), sought[22]);

    ASSERT_EQ(SoughtBytes(*graph, 28), sought[28]);
    EXPECT_FALSE(graph->StepTo(30, kGraphWaitMs)) << "no frame 30";
    EXPECT_TRUE(graph->Ended()) << "a step past the last frame ends the stream";
    EXPECT_EQ(SoughtBytes(*graph, 3), sought[3]);
    EXPECT_FALSE(graph->Ended());
    EXPECT_TRUE(graph->StepTo(4, kGraphWaitMs));
    EXPECT_EQ(GrabbedBytes(*graph), sought[4]);

    // A graph that played to its end and was paused there still holds its last frame, and keeps it: it is sought
    // again before it steps.
    const std::unique_ptr<TMediaGraph> ended = OpenFrameGraph(file);
    ASSERT_NE(ended, nullptr);
    ASSERT_EQ(SoughtBytes(*ended, 26), sought[26]);
    ASSERT_TRUE(ended->Run());
    for (int waited = 0; waited < kGraphWaitMs && !ended->Ended(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ended->Ended());
    ASSERT_TRUE(ended->Pause());
    ASSERT_EQ(ended->State(kGraphWaitMs), 1);
    ASSERT_EQ(GrabbedBytes(*ended), sought[29]);
    EXPECT_FALSE(ended->StepTo(30, kGraphWaitMs));
    EXPECT_EQ(GrabbedBytes(*ended), sought[29]) << "a refused step leaves the frame held";

    // Sound that is heard would play on from where the video left it: such a graph is always sought.
    const qm::test::TMediaTestBackend backend;
    const std::unique_ptr<TMediaGraph> heard = OpenFrameGraph(file, true);
    ASSERT_NE(heard, nullptr);
    ASSERT_EQ(SoughtBytes(*heard, 3), sought[3]);
    EXPECT_FALSE(heard->StepTo(4, kGraphWaitMs));
}

// A file whose sound track is dropped while its video steps: frame after frame, then a step as long as any, each
// step lands on the frame the seek gives.
TEST(MediaGraphStepping, AFileWithADroppedSoundTrackStepsManyTimes)
{
    const std::string file = qm::test::TestDataDir() + "/media/ball_sound.ogv";
    const std::vector<std::vector<uint8_t>> sought = SoughtBackwards(file, 0, 29);
    const std::unique_ptr<TMediaGraph> graph = OpenFrameGraph(file);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(SoughtBytes(*graph, 0), sought[0]);
    std::vector<int64_t> targets;
    for (int64_t i = 1; i <= 17; ++i)
        targets.push_back(i);
    targets.push_back(17 + 12);
    for (const int64_t target : targets) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(graph->StepTo(target, kGraphWaitMs));
        ASSERT_EQ(GrabbedBytes(*graph), sought[static_cast<size_t>(target)]);
    }
    EXPECT_FALSE(graph->Ended());
}

} // namespace
