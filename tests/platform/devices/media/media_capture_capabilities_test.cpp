// A video device's capabilities read from the caps its source offers: one per structure and format, ranges with
// their step, lists by their ends, the bit rate where the caps state one; none without a video device.
#include "platform/devices/media/capture_capabilities.h"
#include "platform/devices/media/media_devices.h"
#include "platform/devices/media/media_graph.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace media = qm::media;

// Type/format, rate, then width min..max/step and height min..max/step.
std::string Describe(const media::TMediaCaptureCapability& C)
{
    return C.MediaType + "/" + C.Format + " " + std::to_string(C.DataRate) + " " + std::to_string(C.MinimumWidth) +
           ".." + std::to_string(C.MaximumWidth) + "/" + std::to_string(C.WidthStep) + " " +
           std::to_string(C.MinimumHeight) + ".." + std::to_string(C.MaximumHeight) + "/" +
           std::to_string(C.HeightStep);
}

// The test backend's one camera, a test source behind the caps of Caps.
class CapsCamera
{
public:
    explicit CapsCamera(const std::string& Caps)
    {
        media::TTestMediaBackend backend;
        backend.Devices = {{media::TMediaDeviceKind::VideoInput, "Caps Camera",
                            "videotestsrc is-live=true ! capsfilter caps=\"" + Caps + "\""}};
        media::UseTestMediaBackend(backend);
    }
    ~CapsCamera() { media::UseTestMediaBackend(std::nullopt); }
    CapsCamera(const CapsCamera&) = delete;
    CapsCamera& operator=(const CapsCamera&) = delete;

    std::vector<std::string> Capabilities() const
    {
        media::TMediaGraphPlan plan;
        plan.VideoInput = media::TMediaDeviceChoice{"Caps Camera", 0};
        plan.GrabFrames = true;
        const std::unique_ptr<media::TMediaGraph> graph = media::TMediaGraph::Build(plan);
        EXPECT_NE(graph, nullptr);
        std::vector<std::string> described;
        if (graph)
            for (const media::TMediaCaptureCapability& c : graph->CaptureCapabilities())
                described.push_back(Describe(c));
        return described;
    }
};

TEST(MediaCaptureCapabilities, EachStructureAndFormatOfTheDevicesCapsIsOneCapability)
{
    const CapsCamera camera("video/x-raw,format={YUY2,I420},width=[16,4096,2],height=[8,2160];"
                            "video/x-raw,format=BGR,width={640,320},height={480,240},bitrate=(uint)1000000;"
                            "video/x-raw,format=GRAY8,width=64,height=48");
    // The source's own caps add fields and may split structures: what counts is which capabilities there are.
    const std::vector<std::string> listed = camera.Capabilities();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), (std::set<std::string>{
                                                                       "video/x-raw/YUY2 0 16..4096/2 8..2160/1",
                                                                       "video/x-raw/I420 0 16..4096/2 8..2160/1",
                                                                       "video/x-raw/BGR 1000000 320..640/0 240..480/0",
                                                                       "video/x-raw/GRAY8 0 64..64/0 48..48/0",
                                                                   }));
}

TEST(MediaCaptureCapabilities, AGraphWithoutAVideoDeviceHasNone)
{
    media::TMediaGraphPlan plan;
    plan.GrabFrames = true;
    const std::unique_ptr<media::TMediaGraph> graph = media::TMediaGraph::Build(plan);
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->CaptureCapabilities().empty());
    EXPECT_TRUE(media::CaptureCapabilitiesOfCaps(nullptr).empty());
}

} // namespace
