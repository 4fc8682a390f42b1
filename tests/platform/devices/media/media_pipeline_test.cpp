// The media layer's pipelines: built from a description, bus messages handed to the callback, failures reported,
// torn down by their owner.
#include "platform/devices/media/media_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using qm::media::TMediaMessage;
using qm::media::TMediaPipeline;

TEST(MediaPipeline, BusMessagesReachTheCallbackAndTheEndIsSeen)
{
    // Three buffers make the stream finite: the source then sends end-of-stream by itself. Without
    // the limit videotestsrc runs on and the wait below could not see an end.
    auto pipeline = TMediaPipeline::Parse("videotestsrc num-buffers=3 ! fakesink");
    ASSERT_NE(pipeline, nullptr);
    std::mutex lock;
    std::vector<TMediaMessage::TKind> kinds;
    pipeline->SetBusCallback([&](const TMediaMessage& Message) {
        // The callback and the checks at the end share the vector, so both take the lock,
        // whichever thread delivers a message.
        const std::lock_guard guard(lock);
        kinds.push_back(Message.Kind);
    });
    ASSERT_TRUE(pipeline->Play(5000));
    EXPECT_TRUE(pipeline->WaitForEnd(5000));
    const std::lock_guard guard(lock);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), TMediaMessage::StateChanged), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), TMediaMessage::EndOfStream), kinds.end());
}

TEST(MediaPipeline, ErrorsComeWithTheirTextAndEndTheWait)
{
    // Naming the element fixes the source text that both the callback and the loop below compare
    // with.
    auto pipeline = TMediaPipeline::Parse("filesrc name=src location=/nonexistent/file.avi ! fakesink");
    ASSERT_NE(pipeline, nullptr);
    std::atomic<int> errors{0};
    pipeline->SetBusCallback([&](const TMediaMessage& Message) {
        if (Message.Kind == TMediaMessage::Error && Message.Source == "src" && !Message.Text.empty())
            ++errors;
    });
    // The missing file already fails the start, so no wait for the end is needed to get the error.
    EXPECT_FALSE(pipeline->Play(5000));
    EXPECT_GE(errors.load(), 1);
    // Every error the callback heard is still on the bus for the owner's own wait.
    int taken = 0;
    // Each call removes one error; an empty optional means none are left and ends the loop.
    while (const std::optional<TMediaMessage> error = pipeline->TakeError()) {
        EXPECT_EQ(error->Source, "src");
        ++taken;
    }
    EXPECT_EQ(taken, errors.load());
}

TEST(MediaPipeline, AMissingElementBuildsNothing)
{
    std::string error;
    // Only the middle element is unknown, so it alone accounts for the null result and the filled
    // error text.
    EXPECT_EQ(TMediaPipeline::Parse("videotestsrc ! no-such-element ! fakesink", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
