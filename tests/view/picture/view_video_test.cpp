// The picture view with a running media graph: frame and event messages reach its handlers (frames only while the
// graph may post them), messages of a graph object that is gone are dropped, and the video is painted over the
// picture's place while the graph runs.
#include "view/picture/corvane_view.h"

#include "io/component/corvane_io.h"
#include "io/media/direct_show.h"
#include "platform/devices/media/media_graph.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/windows/application.h"
#include "support/media_test_backend.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace qm::test {
namespace {

// Handles messages until Done holds or Seconds pass.
bool PumpUntil(const std::function<bool()>& Done, int Seconds = 5)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Application()->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The view's graph object with the test camera and a grabber, connected.
TCVDirectShow& CameraGraph(TCorvaneView& View, bool ShowVideo)
{
    TCVDirectShow& graph = *View.GetCorvaneIO()->GetDShowParams();
    TStringList& cameras = *graph.GetVideoInputs();
    for (int32_t i = 0; i < cameras.GetCount(); ++i)
        if (cameras.GetStrings(i) == kTestCamera)
            graph.SetVideoInput(i);
    graph.GrabFrames = true;
    graph.ShowVideo = ShowVideo;
    graph.Connect();
    return graph;
}

TEST(ViewVideo, FrameMessagesComeOnlyWhileAFrameIsWanted)
{
    const TMediaTestBackend backend;
    TViewOnForm v(200, 150);
    TCVDirectShow& graph = CameraGraph(*v, false);
    EXPECT_EQ(graph.GetNotifyHandle(), v->GetHandle()) << "the component aims the graph at its view";
    int32_t frames = 0;
    bool wantedInHandler = true;
    v->OnDShowNewFrame = [&](TObject*) {
        wantedInHandler = graph.FrameWanted;
        ++frames;
        graph.GetSample(*v->GetCVBitmap());
    };
    graph.FrameWanted = false;
    graph.Run();
    TCVBitmap grabbed;
    ASSERT_TRUE(PumpUntil([&] {
        graph.GetSample(grabbed);
        return grabbed.GetWidth() == kCameraWidth;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // several frames at 25 a second
    Application()->ProcessMessages();
    EXPECT_EQ(frames, 0) << "no frame was wanted";

    graph.FrameWanted = true;
    ASSERT_TRUE(PumpUntil([&] { return frames >= 3; }));
    EXPECT_FALSE(wantedInHandler) << "no new message while the view handles one";
    EXPECT_TRUE(graph.FrameWanted) << "and wanted again afterwards";
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), kCameraWidth) << "the handler grabbed the frame into the view";
}

TEST(ViewVideo, GraphEventsReachTheViewsHandler)
{
    TViewOnForm v(100, 100);
    TCVDirectShow& graph = *v->GetCorvaneIO()->GetDShowParams();
    graph.MediaFileName = MediaFixture("clip20.avi");
    graph.Connect();
    std::vector<int32_t> codes;
    v->OnDShowEvent = [&](TObject*) {
        int32_t code = 0;
        while (graph.GetEventCode(code))
            codes.push_back(code);
    };
    graph.SetRate(4.0);
    graph.Run();
    EXPECT_EQ(graph.GetRate(), 4.0) << "a rate set before the run applies to it";
    EXPECT_TRUE(
        PumpUntil([&] { return std::find(codes.begin(), codes.end(), qm::media::kEventComplete) != codes.end(); }));
    EXPECT_NE(std::find(codes.begin(), codes.end(), qm::media::kEventPaused), codes.end());
}

TEST(ViewVideo, MessagesWithoutALiveGraphAreDropped)
{
    TViewOnForm v(100, 100);
    int32_t frames = 0, events = 0;
    v->OnDShowNewFrame = [&](TObject*) { ++frames; };
    v->OnDShowEvent = [&](TObject*) { ++events; };
    TCVDirectShow unconnected;
    auto gone = std::make_unique<TCVDirectShow>();
    gone->Connect();
    const LPARAM stale = reinterpret_cast<LPARAM>(gone.get());
    PostMessage(v->GetHandle(), CVM_DSHOWNEWFRAME, 0, stale);
    PostMessage(v->GetHandle(), CVM_DSHOWEVENT, 0, stale);
    gone.reset();
    for (const LPARAM graph : {LPARAM{0}, reinterpret_cast<LPARAM>(&unconnected)}) {
        PostMessage(v->GetHandle(), CVM_DSHOWNEWFRAME, 0, graph);
        PostMessage(v->GetHandle(), CVM_DSHOWEVENT, 0, graph);
    }
    Application()->ProcessMessages();
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(unconnected.FrameWanted);
}

// A graph that never settles (it has no source to preroll from) is asked how it stands, not waited for.
TEST(ViewVideo, APaintDoesNotWaitForTheGraph)
{
    TViewOnForm v(100, 100);
    TCVDirectShow& graph = *v->GetCorvaneIO()->GetDShowParams();
    graph.ShowVideo = true;
    graph.Connect();
    ASSERT_TRUE(graph.GetRendersVideo());
    graph.Pause();
    ASSERT_EQ(graph.State(0), gsPaused) << "on its way to pause";
    const auto start = std::chrono::steady_clock::now();
    v->Invalidate();
    v->Perform(WM_PAINT, 0, 0);
    // A single wait for the graph would take its full 100 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(ViewVideo, TheRunningVideoIsShownInThePicturesPlace)
{
    const TMediaTestBackend backend;
    const std::vector<uint8_t> smpte = GstLaunchSmpteFrame();
    TViewOnForm v(200, 150);
    v.Picture(kCameraWidth, kCameraHeight); // a pattern, unlike any video frame
    TCVDirectShow& graph = CameraGraph(*v, true);
    graph.Run();
    int32_t width = 0, height = 0;
    ASSERT_TRUE(PumpUntil([&] {
        graph.GetVideoRenderNativeSize(width, height);
        return width == kCameraWidth;
    }));
    const TRenderRects drawn = RenderRects(*v);
    // The first paint places the picture, and the video with it; the next shows the video there.
    for (int32_t paint = 0; paint < 2; ++paint) {
        v->Invalidate();
        v->Perform(WM_PAINT, 0, 0);
    }
    TRect source, destination;
    graph.GetVideoRenderRect(source, destination);
    EXPECT_EQ(source, (TRect{0, 0, kCameraWidth, kCameraHeight}));
    EXPECT_EQ(destination, (TRect{drawn.X, drawn.Y, drawn.X + drawn.W, drawn.Y + drawn.H}));

    // The window shows the frame over the picture's place, as gst-launch draws it.
    TBitmap& surface = *v->GetSurface();
    const auto windowShows = [&](const uint8_t* Expected) {
        for (int32_t y = 0; y < kCameraHeight; ++y)
            for (int32_t x = 0; x < kCameraWidth; ++x) {
                const TRGBQuad s = qm::DecodeTBitmapPixel(surface.ScanLine(drawn.Y + y), drawn.X + x,
                                                          surface.GetPixelFormat(), nullptr);
                const uint8_t* e = Expected + (static_cast<size_t>(y) * kCameraWidth + x) * 3;
                if (s.rgbBlue != e[0] || s.rgbGreen != e[1] || s.rgbRed != e[2])
                    return false;
            }
        return true;
    };
    ASSERT_EQ(drawn.W, kCameraWidth);
    EXPECT_TRUE(windowShows(smpte.data()));

    // Stopped, the view paints its picture there again.
    graph.Stop();
    v->Invalidate();
    v->Perform(WM_PAINT, 0, 0);
    std::vector<uint8_t> pattern;
    for (int32_t y = 0; y < kCameraHeight; ++y)
        for (int32_t x = 0; x < kCameraWidth; ++x) {
            const TRGB p = PatternPixel(x, y);
            pattern.insert(pattern.end(), {p.b, p.g, p.r});
        }
    EXPECT_TRUE(windowShows(pattern.data()));
}

} // namespace
} // namespace qm::test
