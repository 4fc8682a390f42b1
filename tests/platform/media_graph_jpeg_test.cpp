// Motion JPEG in the media graph: a file graph decodes it with the decoder its plan hands in, whatever the container,
// and refuses it without one.
#include "platform/devices/media/media_graph.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qm::media_graph_jpeg_test {

using namespace qm::media;

namespace {

// The ten 64 x 48 frames of mjpeg.avi, copied into other containers.
constexpr int32_t kFrameWidth = 64;
constexpr int32_t kFrameHeight = 48;

std::unique_ptr<TMediaGraph> PausedGraph(const std::string& File, TJpegFrameDecoder Decoder)
{
    TMediaGraphPlan plan;
    plan.MediaFile = File;
    plan.GrabFrames = true;
    plan.JpegDecoder = std::move(Decoder);
    std::unique_ptr<TMediaGraph> graph = TMediaGraph::Build(plan);
    if (graph)
        graph->Pause();
    return graph;
}

// A decoder that paints every frame in one colour, counting the frames.
TJpegFrameDecoder FlatDecoder(std::atomic<int>& Frames)
{
    return [&Frames](const uint8_t*, size_t, TFrameRows& Out) {
        ++Frames;
        size_t stride = 0;
        uint8_t* rows = Out.Rows(kFrameWidth, kFrameHeight, stride);
        if (rows == nullptr)
            return false;
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x)
                std::memcpy(rows + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3, "\x10\x80\xF0", 3);
        return true;
    };
}

TEST(MediaGraphJpeg, EveryContainersMotionJpegGoesThroughThePlansDecoder)
{
    for (const char* name : {"/avi/mjpeg.avi", "/media/mjpeg.mkv", "/media/mjpeg.mov"}) {
        SCOPED_TRACE(name);
        std::atomic<int> frames{0};
        const std::unique_ptr<TMediaGraph> graph = PausedGraph(qm::test::TestDataDir() + name, FlatDecoder(frames));
        ASSERT_NE(graph, nullptr);
        const std::optional<TMediaVideoFormat> format = graph->GrabberFormat();
        ASSERT_TRUE(format);
        EXPECT_EQ(format->Width, kFrameWidth);
        EXPECT_EQ(format->Height, kFrameHeight);
        EXPECT_EQ(format->RateNumerator, 25) << "the stream's rate is kept";
        const TMediaFrameView frame = graph->GrabbedFrame();
        ASSERT_TRUE(frame.Valid());
        EXPECT_EQ(std::memcmp(frame.Data(), "\x10\x80\xF0", 3), 0) << "the plan's decoder made the frame";
        EXPECT_GT(frames.load(), 0);
    }
}

TEST(MediaGraphJpeg, WithoutADecoderMotionJpegIsRefused)
{
    const std::unique_ptr<TMediaGraph> graph = PausedGraph(qm::test::TestDataDir() + "/media/mjpeg.mkv", {});
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->GrabberFormat()) << "no video reaches the grabber";
    EXPECT_FALSE(graph->GrabbedFrame().Valid());
}

} // namespace
} // namespace qm::media_graph_jpeg_test
