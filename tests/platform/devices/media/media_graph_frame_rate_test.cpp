// Files at 30000/1001 frames a second: a frame's start falls between two 100 ns time units, and the container
// stores it rounded (Ogg to the nanosecond from the frame's number, WebM to the millisecond). Every frame reached by
// its number, sought or stepped to, is still that frame, and the position reads back as its number.
#include "platform/devices/media/media_graph.h"
#include "platform/devices/media/media_graph_frames.h"
#include "support/command_output.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using qm::media::TMediaGraph;
using qm::media::TMediaTimeFormat;
using qm::test::GrabbedBytes;
using qm::test::kGraphWaitMs;
using qm::test::OpenFrameGraph;
using qm::test::SoughtBytes;
using TFrame = std::vector<uint8_t>;

constexpr int32_t kStreamWidth = 64, kStreamHeight = 48, kFrames = 30;

const char* const kFiles[] = {"/media/ball_2997.ogv", "/media/ball_2997.webm"};

// Every frame of the file as GStreamer decodes it from the start, one after another with no seek: blue, green, red
// rows of kStreamWidth x kStreamHeight, top row first.
std::vector<TFrame> InOrderFrames(const std::string& File)
{
    const std::vector<uint8_t> bytes =
        qm::test::CommandOutput("gst-launch-1.0 -q filesrc location='" + File +
                                    "' ! decodebin ! videoconvert ! video/x-raw,format=BGR ! fdsink fd=1",
                                "Debian package gstreamer1.0-tools");
    const size_t size = size_t{kStreamWidth} * kStreamHeight * 3;
    std::vector<TFrame> frames;
    for (size_t at = 0; at + size <= bytes.size(); at += size)
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return frames;
}

// The number of the in-order frame equal to Frame byte for byte; -1 when none is.
int64_t NumberOf(const std::vector<TFrame>& InOrder, const TFrame& Frame)
{
    for (size_t i = 0; i < InOrder.size(); ++i)
        if (InOrder[i] == Frame)
            return static_cast<int64_t>(i);
    return -1;
}

// The fixtures' frames all differ, so a frame given twice or left out shows.
void ExpectAllDifferent(const std::vector<TFrame>& Frames)
{
    ASSERT_EQ(Frames.size(), size_t{kFrames});
    for (size_t i = 1; i < Frames.size(); ++i)
        ASSERT_NE(Frames[i], Frames[i - 1]) << "frame " << i;
}

// Check(in-order frames, graph) on each fixture, its in-order frames all different, a frame graph open over it.
template <typename F>
void ForEachFixture(F&& Check)
{
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        const std::string file = qm::test::TestDataDir() + name;
        const std::vector<TFrame> expected = InOrderFrames(file);
        ASSERT_NO_FATAL_FAILURE(ExpectAllDifferent(expected));
        const std::unique_ptr<TMediaGraph> graph = OpenFrameGraph(file);
        ASSERT_NE(graph, nullptr);
        Check(expected, *graph);
    }
}

// Sought from the last frame back to the first, so each is a seek of its own, every frame is the one of its number
// in the in-order decode, and the position reads back as that number, and in time as a time inside the frame.
TEST(MediaGraphFrameRate, EveryFrameSoughtByNumberIsThatFrame)
{
    ForEachFixture([](const std::vector<TFrame>& expected, TMediaGraph& graph) {
        ASSERT_EQ(graph.Duration(), kFrames);
        for (int64_t i = kFrames - 1; i >= 0; --i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(NumberOf(expected, SoughtBytes(graph, i)), i);
            EXPECT_EQ(graph.Position(), i);
        }
        // In time the position is a time inside the frame sought: frame 17 runs from 17 to 18 times 1001/30000 s.
        ASSERT_EQ(NumberOf(expected, SoughtBytes(graph, 17)), 17);
        ASSERT_TRUE(graph.SetTimeFormat(TMediaTimeFormat::Time));
        const std::optional<int64_t> time = graph.Position();
        ASSERT_TRUE(time.has_value());
        EXPECT_GE(*time, 17 * 1001 * 10000000LL / 30000);
        EXPECT_LT(*time, 18 * 1001 * 10000000LL / 30000);
    });
}

TEST(MediaGraphFrameRate, EveryFrameSteppedToByNumberIsThatFrame)
{
    ForEachFixture([](const std::vector<TFrame>& expected, TMediaGraph& graph) {
        ASSERT_EQ(NumberOf(expected, SoughtBytes(graph, 0)), 0);
        for (int64_t i = 1; i < kFrames; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(graph.StepTo(i, kGraphWaitMs));
            EXPECT_EQ(NumberOf(expected, GrabbedBytes(graph)), i);
            EXPECT_EQ(graph.Position(), i);
        }
    });
}

} // namespace
