// A media graph's events reach their callback on the thread that posts them, and the callback may take them there.
#include "platform/devices/media/media_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qm::media_graph_events_test {

using namespace std::chrono_literals;

namespace {

TEST(MediaGraph, TheEventCallbackMayTakeTheEventsAtOnce)
{
    qm::media::TMediaGraphPlan plan;
    plan.MediaFile = "/nonexistent/clip.webm"; // a file that cannot open: an error the bus posts
    const std::unique_ptr<qm::media::TMediaGraph> graph = qm::media::TMediaGraph::Build(plan);
    ASSERT_NE(graph, nullptr);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int32_t> taken;
    graph->SetEventCallback([&] {
        while (const std::optional<int32_t> code = graph->TakeEvent()) {
            const std::lock_guard guard(lock);
            taken.push_back(*code);
        }
        changed.notify_all();
    });
    graph->Pause();
    std::unique_lock guard(lock);
    EXPECT_TRUE(changed.wait_for(
        guard, 10s, [&] { return std::find(taken.begin(), taken.end(), qm::media::kEventErrorAbort) != taken.end(); }));
    guard.unlock();
    graph->SetEventCallback({});
}

} // namespace
} // namespace qm::media_graph_events_test
