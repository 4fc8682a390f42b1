// The picture view showing a running media graph's video on a real X server: the screen over the picture's place
// (grabbed from the root window) follows the file's frames as they come, with nothing asked of the view but its
// messages; the test camera's frames still reach it through a renderer made anew while the graph runs, and a view
// without a picture shows a running camera's video too.
#include "io/component/corvane_io.h"
#include "io/media/direct_show.h"
#include "platform/base/component.h"
#include "platform/base/lists.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "support/virtual_display.h"
#include "tests/support/ffmpeg_frames.h"
#include "tests/support/media_test_backend.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <numeric>
#include <vector>

namespace {

constexpr int32_t kWidth = 32; // clip250.webm: 250 frames of 32 x 24 at 25 a second, each unlike the others
constexpr int32_t kHeight = 24;

// The Width x Height pixels the screen shows from (X, Y) as blue, green, red rows, top row first; empty when the
// grab fails.
std::vector<uint8_t> ScreenRows(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, X, Y, Width, Height)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB888);
    if (shot.width() != Width || shot.height() != Height)
        return {};
    std::vector<uint8_t> rows(static_cast<size_t>(Width) * Height * 3);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const uint8_t* p = shot.constScanLine(y) + 3 * x;
            uint8_t* q = rows.data() + (static_cast<size_t>(y) * Width + x) * 3;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    return rows;
}

// The frame of ffmpeg's decode the screen shows from (X, Y); -1 when it shows none of them.
int FrameOnScreen(int32_t X, int32_t Y, const std::vector<uint8_t>& Frames)
{
    const std::vector<uint8_t> rows = ScreenRows(X, Y, kWidth, kHeight);
    if (rows.empty())
        return -1;
    const size_t frameCount = Frames.size() / rows.size();
    // Two decoders' colour conversions round apart by a few levels; neighbouring frames differ by far more.
    for (size_t i = 0; i < frameCount; ++i)
        if (qm::test::MaxDifference(Frames, kWidth, kHeight, static_cast<int>(i),
                                    [&](int Row) { return rows.data() + static_cast<size_t>(Row) * kWidth * 3; }) <= 8)
            return static_cast<int>(i);
    return -1;
}

// A picture view of Width x Height on a shown form of the test display.
struct TShownView
{
    TComponentPtr<TForm> Form;
    TCorvaneView* View = nullptr;
    QWidget* Client = nullptr;
};

TShownView ShowView(int32_t Width, int32_t Height)
{
    TShownView shown{MakeComponent<TForm>(nullptr)};
    shown.Form->SetBounds(0, 0, 300, 200);
    shown.View = TComponent::Create<TCorvaneView>(shown.Form.get());
    shown.View->SetParent(shown.Form.get());
    shown.View->SetBounds(0, 0, Width, Height);
    shown.Form->Show();
    shown.Client = shown.View->GetClientWidget();
    return shown;
}

TEST(VideoScreen, TheScreenFollowsTheFramesOfARunningGraph)
{
    const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
    if (display == nullptr || !display->Started())
        GTEST_SKIP() << "no X server could be started: "
                     << (display != nullptr ? display->Failure() : std::string("none was tried"));
    const std::string file = qm::test::MediaFixture("clip250.webm");
    const std::vector<uint8_t> frames = qm::test::FfmpegFramesBGR(file);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kWidth) * kHeight * 3 * 250);

    const TShownView placed = ShowView(120, 100);
    TCorvaneView* view = placed.View;
    QWidget* client = placed.Client;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
    // A grey picture of the video's size: the video is shown in its place.
    view->GetCVBitmap()->Allocate(kWidth, kHeight, cv24RGB);
    view->GetCVBitmap()->Fill(128);
    view->Update();

    TCVDirectShow& graph = *view->GetCorvaneIO()->GetDShowParams();
    graph.MediaFileName = file;
    graph.ShowVideo = true;
    graph.Connect();
    ASSERT_TRUE(graph.GetRendersVideo());
    graph.Run();

    // The view is left to its messages: each new frame must reach the screen by itself. Twenty frames seen come
    // well within the clip's ten seconds, however seldom a busy machine lets the screen be looked at.
    std::vector<int> shown;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            Application()->ProcessMessages();
            TRect source, destination;
            graph.GetVideoRenderRect(source, destination);
            if (destination.Right - destination.Left == kWidth && destination.Bottom - destination.Top == kHeight) {
                const QPoint at = client->mapToGlobal(QPoint(destination.Left, destination.Top));
                const int frame = FrameOnScreen(at.x(), at.y(), frames);
                if (frame >= 0 && (shown.empty() || frame != shown.back()))
                    shown.push_back(frame);
            }
            return shown.size() >= 20;
        },
        10000));
    graph.Stop();
    // The screen moves on with the stream, never back.
    ASSERT_GE(shown.size(), 20U) << "the screen showed " << shown.size() << " frames";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

// The SMPTE frame's rows of colour bars, above its strips and the noise that changes with every frame.
constexpr int kSmpteBarRows = qm::test::kCameraHeight * 2 / 3;

// True once the screen at the video's place shows the test camera's SMPTE bars, within Seconds; the view is left
// to its messages meanwhile.
bool ScreenShowsCamera(TCVDirectShow& Graph, QWidget* Client, const std::vector<uint8_t>& Smpte, int Seconds)
{
    return QTest::qWaitFor(
        [&] {
            Application()->ProcessMessages();
            TRect source, destination;
            Graph.GetVideoRenderRect(source, destination);
            if (destination.Right - destination.Left != qm::test::kCameraWidth ||
                destination.Bottom - destination.Top != qm::test::kCameraHeight)
                return false;
            const QPoint at = Client->mapToGlobal(QPoint(destination.Left, destination.Top));
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, at.x(), at.y(), qm::test::kCameraWidth, qm::test::kCameraHeight)
                                    .toImage()
                                    .convertToFormat(QImage::Format_BGR888);
            return shot.width() == qm::test::kCameraWidth &&
                   qm::test::MaxDifference(Smpte, qm::test::kCameraWidth, kSmpteBarRows, 0,
                                           [&](int Row) { return shot.constScanLine(Row); }) <= 8;
        },
        Seconds * 1000);
}

// True once the noise under the SMPTE bars at the video's place changes on the screen, within Seconds: frames
// keep reaching it.
bool ScreenKeepsMoving(TCVDirectShow& Graph, QWidget* Client, int Seconds)
{
    const auto grab = [&] {
        TRect source, destination;
        Graph.GetVideoRenderRect(source, destination);
        const QPoint at = Client->mapToGlobal(QPoint(destination.Left, destination.Top));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y() + kSmpteBarRows, qm::test::kCameraWidth,
                         qm::test::kCameraHeight - kSmpteBarRows)
            .toImage();
    };
    const QImage first = grab();
    return QTest::qWaitFor(
        [&] {
            Application()->ProcessMessages();
            return grab() != first;
        },
        Seconds * 1000);
}

TEST(VideoScreen, ARendererMadeAnewShowsTheRunningCameraOnScreen)
{
    const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
    if (display == nullptr || !display->Started())
        GTEST_SKIP() << "no X server could be started: "
                     << (display != nullptr ? display->Failure() : std::string("none was tried"));
    const qm::test::TMediaTestBackend backend;
    const std::vector<uint8_t> smpte = qm::test::GstLaunchSmpteFrame();
    ASSERT_EQ(smpte.size(), static_cast<size_t>(qm::test::kCameraWidth) * qm::test::kCameraHeight * 3);

    const TShownView placed = ShowView(120, 100);
    TCorvaneView* view = placed.View;
    QWidget* client = placed.Client;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
    view->GetCVBitmap()->Allocate(qm::test::kCameraWidth, qm::test::kCameraHeight, cv24RGB);
    view->GetCVBitmap()->Fill(128);
    view->Update();

    TCVDirectShow& graph = *view->GetCorvaneIO()->GetDShowParams();
    graph.SetVideoInput(0); // the first test camera: the SMPTE bars
    graph.ShowVideo = true;
    graph.Connect();
    ASSERT_TRUE(graph.GetRendersVideo());
    graph.Run();
    ASSERT_TRUE(ScreenShowsCamera(graph, client, smpte, 5)) << "the camera never reached the screen";

    // The renderer is made anew while the graph runs: the graph goes on running, and the new renderer takes the
    // camera's frames. The old renderer's frame went with it, so the view moved to where the screen never showed
    // the video can show the bars there only from the new renderer.
    graph.VMRCreate();
    EXPECT_TRUE(graph.GetRendersVideo());
    EXPECT_EQ(graph.State(), gsRunning);
    view->SetBounds(150, 90, 120, 100);
    EXPECT_TRUE(ScreenShowsCamera(graph, client, smpte, 5)) << "the new renderer's frames never reached the screen";
    EXPECT_TRUE(ScreenKeepsMoving(graph, client, 3)) << "the screen stopped at one frame";
    int32_t width = 0, height = 0;
    graph.GetVideoRenderNativeSize(width, height);
    EXPECT_EQ(width, qm::test::kCameraWidth);
    EXPECT_EQ(height, qm::test::kCameraHeight);

    // A paused graph stays paused through it.
    graph.Pause();
    ASSERT_EQ(graph.State(), gsPaused);
    graph.VMRCreate();
    EXPECT_EQ(graph.State(), gsPaused);
    EXPECT_TRUE(graph.GetRendersVideo());
    graph.Stop();
}

// A running camera in a view that holds no picture shows its live video where a picture of the video's size would
// show (centred at its own size), not the view's empty background.
TEST(VideoScreen, AViewWithoutAPictureShowsARunningCamera)
{
    const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
    if (display == nullptr || !display->Started())
        GTEST_SKIP() << "no X server could be started: "
                     << (display != nullptr ? display->Failure() : std::string("none was tried"));
    const std::vector<uint8_t> bars = qm::test::GstLaunchSmpteFrame();
    constexpr int32_t cw = qm::test::kCameraWidth;
    constexpr int32_t ch = qm::test::kCameraHeight;
    ASSERT_EQ(bars.size(), static_cast<size_t>(cw) * ch * 3);
    const qm::test::TMediaTestBackend backend;

    const TShownView placed = ShowView(160, 120);
    TCorvaneView* view = placed.View;
    QWidget* client = placed.Client;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
    ASSERT_TRUE(view->GetIsEmpty());

    TCVDirectShow& graph = *view->GetCorvaneIO()->GetDShowParams();
    TStringList& cameras = *graph.GetVideoInputs();
    for (int32_t i = 0; i < cameras.GetCount(); ++i)
        if (cameras.GetStrings(i) == qm::test::kTestCamera) {
            graph.SetVideoInput(i);
            break;
        }
    graph.ShowVideo = true;
    graph.Connect();
    ASSERT_TRUE(graph.GetRendersVideo());
    graph.Run();

    // Left to its messages, the view shows the camera's bars in the middle of its client.
    const QPoint at =
        client->mapToGlobal(QPoint((view->GetClientWidth() - cw) / 2, (view->GetClientHeight() - ch) / 2));
    int worst = -1;
    int64_t brightness = 0;
    const int64_t lit = int64_t{cw} * ch * 3 * 40;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            Application()->ProcessMessages();
            const std::vector<uint8_t> rows = ScreenRows(at.x(), at.y(), cw, ch);
            if (rows.empty())
                return false;
            worst = qm::test::MaxDifference(bars, cw, ch, 0,
                                            [&](int Row) { return rows.data() + static_cast<size_t>(Row) * cw * 3; });
            brightness = std::accumulate(rows.begin(), rows.end(), int64_t{0});
            return worst <= 8 && brightness > lit;
        },
        10000));
    graph.Stop();
    EXPECT_GT(brightness, lit) << "the place of the video is not black";
    EXPECT_LE(worst, 8) << "the screen shows the camera's frame";
}

} // namespace
