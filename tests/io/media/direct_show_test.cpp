// The media graph object: what each choice builds, the capture's file replaced at the stop, devices by name and
// occurrence, grabbed frames against gst-launch's bytes, time formats and seeking in a file made by ffmpeg
// (tests/data/media/MAKE.txt), the wait of a seek, the rate, events, the graph description, and an object without
// a graph.
#include "tests/io/media/media_test_support.h"

#include "platform/base/replacing_file.h"
#include "platform/base/tick_count.h"
#include "platform/devices/media/media_graph.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace qm::test {

namespace media = qm::media;

namespace {

// A graph object with the test camera (occurrence Occurrence) chosen.
void ChooseCamera(TCVDirectShow& Graph, int32_t Occurrence)
{
    const int32_t index = IndexOf(*Graph.GetVideoInputs(), kTestCamera);
    ASSERT_GE(index, 0);
    Graph.SetVideoInput(index, Occurrence);
}

std::string SavedGraph(TCVDirectShow& Graph, const TScratchFolder& Folder)
{
    const std::string file = Folder.Prefix() + "graph.txt";
    Graph.SaveGraph(file);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

TEST(DirectShow, WhatEachChoiceBuilds)
{
    const TMediaTestBackend backend;
    const TScratchFolder folder;
    const struct
    {
        const char* Case;
        bool Camera, Grab, Show, Codec;
        const char* CaptureFile;
        std::vector<const char*> Present, Absent;
    } cases[] = {
        {"nothing chosen",
         false,
         false,
         false,
         false,
         "",
         {media::kConverterName, media::kDecoderName, media::kNullRendererName},
         {media::kGrabberName, media::kMuxName, media::kRendererName}},
        {"a capture file in capitals is AVI",
         true,
         false,
         false,
         false,
         "x.AVI",
         {media::kVideoCaptureName, media::kMuxName},
         {media::kNullRendererName}},
        {"an extension without a writer",
         true,
         false,
         false,
         false,
         "x.mp4",
         {media::kVideoCaptureName, media::kNullRendererName},
         {media::kMuxName}},
        {"grabbing beside a renderer",
         true,
         true,
         true,
         false,
         "",
         {media::kGrabberName, media::kRendererName, media::kConverterName},
         {media::kNullRendererName}},
        {"a compressor leaves the grabber out",
         true,
         true,
         false,
         true,
         "",
         {media::kVideoCodecName, media::kNullRendererName},
         {media::kGrabberName, media::kConverterName}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TCVDirectShow graph;
        if (c.Camera)
            ChooseCamera(graph, 0);
        if (c.Codec) {
            ASSERT_GT(graph.GetVideoCodecs()->GetCount(), 0);
            graph.SetVideoCodec(0);
        }
        graph.GrabFrames = c.Grab;
        graph.ShowVideo = c.Show;
        if (*c.CaptureFile != '\0')
            graph.CaptureFileName = folder.Prefix() + c.CaptureFile;
        graph.Connect();
        ASSERT_TRUE(graph.GetGraphCreated());
        const std::string description = SavedGraph(graph, folder);
        for (const char* name : c.Present)
            EXPECT_NE(description.find(name), std::string::npos) << name;
        for (const char* name : c.Absent)
            EXPECT_EQ(description.find(name), std::string::npos) << name;
        EXPECT_EQ(graph.GetDuration(), 0) << "no file, no duration";
    }
}

TEST(DirectShow, CaptureGoesToTheFileAndThePreviewToTheRenderer)
{
    const TMediaTestBackend backend;
    const TScratchFolder folder;
    // Whether the capture is paused before it stops: a paused one completes its file too.
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        const std::string file = folder.Prefix() + (paused ? "paused.avi" : "capture.avi");
        {
            TCVDirectShow graph;
            ChooseCamera(graph, 0);
            graph.ShowVideo = true;
            graph.CaptureFileName = file;
            graph.Connect();
            ASSERT_TRUE(graph.GetGraphCreated());
            graph.Run();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            int32_t width = 0, height = 0;
            while (width == 0 && std::chrono::steady_clock::now() < end) {
                graph.GetVideoRenderNativeSize(width, height);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(width, kCameraWidth) << "the renderer shows the preview";
            EXPECT_EQ(height, kCameraHeight);
            if (paused) {
                graph.Pause();
                EXPECT_EQ(graph.State(), gsPaused);
                graph.Stop();
            }
        }
        // The writer finished the file when the graph went; ffmpeg reads its frames back.
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_FALSE(FfmpegFramesBGR(file).empty());
        // The main header's frame count (after RIFF, the header list and the header's own first four fields) is
        // written only when the writer completes the file.
        const TBytes bytes = ReadFileBytes(file);
        ASSERT_GT(bytes.size(), 52u);
        EXPECT_GT(bytes[48] | bytes[49] << 8 | bytes[50] << 16 | bytes[51] << 24, 0) << "the file was completed";
    }
}

// A capture records beside the file it is to replace: a graph never run leaves the file as it was, and each run
// that reaches the end of its stream replaces it whole at the stop (ffmpeg reads back every frame), with nothing
// left beside it once the graph goes. The camera gives a dozen frames and ends its stream.
TEST(DirectShow, EachCaptureThatEndsReplacesTheFileAndNothingElse)
{
    TMediaTestBackend backend;
    backend.Plug(media::TMediaDeviceKind::VideoInput, "Counted Camera", TMediaTestBackend::CountedCamera(12));
    const TScratchFolder folder;
    const std::string file = folder.Prefix() + "capture.avi";
    const TBytes old{'o', 'l', 'd'};
    WriteFileBytes(file, old);
    const auto only = [&folder] { return std::distance(std::filesystem::directory_iterator(folder.Path()), {}) == 1; };
    TCVDirectShow graph;
    graph.SetVideoInput(IndexOf(*graph.GetVideoInputs(), "Counted Camera"));
    graph.CaptureFileName = file;
    graph.Connect();
    ASSERT_TRUE(graph.GetGraphCreated());
    graph.Disconnect();
    EXPECT_EQ(ReadFileBytes(file), old) << "a graph never run";
    EXPECT_TRUE(only());
    graph.Connect();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const TBytes before = ReadFileBytes(file);
        const uint64_t inode = qm::StampOfFile(file).Inode;
        graph.Run();
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!graph.GetEndOfStream() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(ReadFileBytes(file), before) << "replaced only at the stop";
        graph.Stop();
        EXPECT_NE(qm::StampOfFile(file).Inode, inode) << "a new file in its place";
        EXPECT_EQ(FfmpegFramesBGR(file).size(), size_t{12} * kCameraWidth * kCameraHeight * 3);
    }
    // The graph holds a hidden file for its next run until it goes.
    graph.Disconnect();
    EXPECT_TRUE(only());
}

TEST(DirectShow, DevicesOfOneNameAreChosenByOccurrence)
{
    const TMediaTestBackend backend;
    const std::vector<uint8_t> smpte = GstLaunchSmpteFrame();
    for (const int32_t occurrence : {0, 1}) {
        SCOPED_TRACE(occurrence);
        TCVDirectShow graph;
        ChooseCamera(graph, occurrence);
        graph.GrabFrames = true;
        graph.Connect();
        TCVBitmap picture;
        ASSERT_TRUE(RunUntilGrabbed(graph, picture));
        // The first camera's frame is gst-launch's, byte for byte; the second camera is black.
        if (occurrence == 0) {
            EXPECT_TRUE(PictureEqualsFrame(picture, smpte, kCameraWidth, kCameraHeight));
        } else {
            for (int32_t y = 0; y < kCameraHeight; ++y)
                for (int32_t x = 0; x < kCameraWidth * 3; ++x)
                    ASSERT_EQ(picture.GetScanLine(y)[x], 0) << x << ", " << y;
        }
    }
    // An occurrence that no device has chooses nothing.
    TCVDirectShow graph;
    ChooseCamera(graph, 2);
    graph.GrabFrames = true;
    graph.Connect();
    EXPECT_EQ(SavedGraph(graph, TScratchFolder()).find(media::kVideoCaptureName), std::string::npos);
}

TEST(DirectShow, DeviceListsAreFilledOnce)
{
    TMediaTestBackend backend;
    TCVDirectShow early;
    const int32_t listed = early.GetVideoInputs()->GetCount();
    backend.Plug(media::TMediaDeviceKind::VideoInput, "Plugged Later", TMediaTestBackend::Camera("snow"));
    EXPECT_EQ(early.GetVideoInputs()->GetCount(), listed);
    TCVDirectShow later;
    EXPECT_EQ(IndexOf(*later.GetVideoInputs(), "Plugged Later"), listed);
    EXPECT_GE(IndexOf(*later.GetAudioInputs(), kTestMicrophone), 0);
}

TEST(DirectShow, FramesReachThePictureWithoutAWindowAndKeepAFittingStorage)
{
    const TMediaTestBackend backend;
    TCVDirectShow graph;
    ChooseCamera(graph, 0);
    graph.GrabFrames = true;
    graph.ShowVideo = true; // the grabber's frame wins over the renderer's
    graph.Connect();
    TCVBitmap picture(10, 10, cv8g);
    ASSERT_TRUE(RunUntilGrabbed(graph, picture));
    const std::vector<uint8_t> smpte = GstLaunchSmpteFrame();
    EXPECT_TRUE(PictureEqualsFrame(picture, smpte, kCameraWidth, kCameraHeight));
    const uint8_t* storage = picture.GetScanLine(0);
    graph.GetSample(picture);
    EXPECT_EQ(picture.GetScanLine(0), storage) << "a picture of the frame's size and format keeps its storage";

    // A given buffer shorter than the frame fills only the rows it holds.
    TCVBitmap part(kCameraWidth, kCameraHeight, cv24RGB);
    for (int32_t y = 0; y < kCameraHeight; ++y)
        std::memset(part.GetScanLine(y), 7, kCameraWidth * 3);
    graph.BufferToTCVBitmap(smpte.data(), kCameraWidth * 3 * 2 + 5, part);
    EXPECT_EQ(std::memcmp(part.GetScanLine(1), smpte.data() + kCameraWidth * 3, kCameraWidth * 3), 0);
    EXPECT_EQ(part.GetScanLine(2)[0], 7) << "the third row is not in the buffer";
}

TEST(DirectShow, WithoutAGraphNothingHappens)
{
    const TScratchFolder folder;
    TCVDirectShow graph;
    graph.Run();
    graph.SetRate(2);
    graph.SetXTimeFormat(tfFrame);
    graph.SetPosition(10);
    EXPECT_FALSE(graph.GetGraphCreated());
    EXPECT_EQ(graph.State(), gsStopped);
    EXPECT_EQ(graph.GetRate(), 0);
    EXPECT_EQ(graph.GetXTimeFormat(), tfNone);
    EXPECT_EQ(graph.ConvertTimeFormat(10, tfFrame, tfTime), 0);
    EXPECT_EQ(graph.GetDuration(), 0);
    EXPECT_TRUE(graph.GetEndOfStream());
    int32_t code = 0;
    EXPECT_FALSE(graph.GetEventCode(code));
    graph.SaveGraph(folder.Prefix() + "graph.txt");
    EXPECT_TRUE(folder.IsEmpty());
    TCVBitmap picture(3, 3, cv8g);
    graph.GetSample(picture);
    EXPECT_EQ(picture.GetPixelFormat(), cv8g);
}

TEST(DirectShow, TimeFormatsSeekingAndRateInAFile)
{
    TCVDirectShow graph;
    graph.MediaFileName = MediaFixture("clip250.webm");
    graph.GrabFrames = true;
    graph.Connect();
    graph.Pause();
    EXPECT_EQ(graph.GetXTimeFormat(), tfTime);
    EXPECT_EQ(graph.GetDuration(), 100000000) << "10 s in 100 ns units";
    graph.SetXTimeFormat(tfSample);
    EXPECT_EQ(graph.GetXTimeFormat(), tfTime) << "a format the graph does not count in is not taken";
    graph.SetXTimeFormat(tfFrame);
    ASSERT_EQ(graph.GetXTimeFormat(), tfFrame);
    EXPECT_EQ(graph.GetDuration(), 250);
    EXPECT_EQ(graph.ConvertTimeFormat(10, tfFrame, tfTime), 4000000);
    EXPECT_EQ(graph.ConvertTimeFormat(4000000, tfTime, tfFrame), 10);
    EXPECT_EQ(graph.GetAverageTimePerFrame(), 400000);

    const std::vector<uint8_t> frames = FfmpegFramesBGR(MediaFixture("clip250.webm"));
    TCVBitmap picture;
    for (const int32_t frame : {10, 3, 249}) {
        SCOPED_TRACE(frame);
        graph.SetPosition(frame);
        EXPECT_EQ(graph.GetPosition(), frame);
        graph.GetSample(picture);
        ASSERT_EQ(picture.GetWidth(), 32);
        // Two decoders' colour conversions round apart by a few levels; the neighbours differ far more.
        EXPECT_LE(DifferenceFromFfmpegFrame(picture, frames, frame), 8);
        EXPECT_GT(DifferenceFromFfmpegFrame(picture, frames, frame == 249 ? 248 : frame + 1), 8);
    }
    graph.SetRate(2.0);
    EXPECT_EQ(graph.GetRate(), 2.0);
}

// An error belongs to the change it came in: once the missing file is there, the next change works.
TEST(DirectShow, AnErrorDoesNotOutliveTheNextChange)
{
    const TScratchFolder folder;
    const std::string file = folder.Prefix() + "late.webm";
    TCVDirectShow graph;
    graph.MediaFileName = file;
    graph.GrabFrames = true;
    graph.Connect();
    ASSERT_TRUE(graph.GetGraphCreated());
    graph.Pause();
    EXPECT_TRUE(WaitForEvent(graph, media::kEventErrorAbort, 5)) << "the file is not there yet";
    std::filesystem::copy_file(MediaFixture("clip250.webm"), file);
    graph.Stop();
    EXPECT_EQ(graph.GetDuration(), 100000000) << "the graph prerolls the file now there";
}

// Positions past what nanoseconds in 64 bits hold convert to nothing and seek nowhere, rather than wrapping round
// to a small position.
TEST(DirectShow, PositionsPastTheRangeAreRefused)
{
    media::TMediaGraphPlan plan;
    plan.MediaFile = MediaFixture("clip250.webm");
    plan.GrabFrames = true;
    const std::unique_ptr<media::TMediaGraph> graph = media::TMediaGraph::Build(plan);
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->SetTimeFormat(media::TMediaTimeFormat::Frame));
    constexpr int64_t kWrapsToSmall = 184467440737095520; // 100 times it is 2^64 + 384
    const struct
    {
        int64_t Value;
        media::TMediaTimeFormat From, To;
    } cases[] = {
        {kWrapsToSmall, media::TMediaTimeFormat::Time, media::TMediaTimeFormat::Frame},
        {std::numeric_limits<int64_t>::max(), media::TMediaTimeFormat::Time, media::TMediaTimeFormat::Frame},
        {std::numeric_limits<int64_t>::max() / 2, media::TMediaTimeFormat::Frame, media::TMediaTimeFormat::Time},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(graph->Convert(c.Value, c.From, c.To), std::nullopt);
    }
    EXPECT_FALSE(graph->Seek(std::numeric_limits<int64_t>::max() / 2)) << "a frame past every time";
    ASSERT_TRUE(graph->SetTimeFormat(media::TMediaTimeFormat::Time));
    EXPECT_FALSE(graph->Seek(kWrapsToSmall));
    EXPECT_TRUE(graph->Seek(4000000)) << "a position in range still seeks";
}

// A part that cannot be made leaves out what needs it, instead of adding nothing in its place.
TEST(DirectShow, MissingPartsLeaveTheirBranchOut)
{
    const struct
    {
        const char* Missing;
        std::vector<const char*> Present, Absent;
    } cases[] = {
        {"tee",
         {media::kAudioCaptureName},
         {media::kConverterName, media::kGrabberName, media::kRendererName, media::kVideoCaptureName}},
        {"capsfilter",
         {media::kAudioCaptureName},
         {media::kConverterName, media::kGrabberName, media::kRendererName, media::kVideoCaptureName}},
        {"queue", {media::kConverterName, media::kVideoCaptureName}, {media::kGrabberName, media::kRendererName}},
        {"audioconvert", {media::kGrabberName, media::kVideoCaptureName}, {media::kAudioCaptureName}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Missing);
        const TMediaTestBackend backend({c.Missing});
        media::TMediaGraphPlan plan;
        plan.VideoInput = media::TMediaDeviceChoice{kTestCamera, 0};
        plan.AudioInput = media::TMediaDeviceChoice{kTestMicrophone, 0};
        plan.GrabFrames = true;
        plan.ShowVideo = true;
        const std::unique_ptr<media::TMediaGraph> graph = media::TMediaGraph::Build(plan);
        ASSERT_NE(graph, nullptr);
        for (const char* name : c.Present)
            EXPECT_TRUE(graph->Has(name)) << name;
        for (const char* name : c.Absent)
            EXPECT_FALSE(graph->Has(name)) << name;
    }
}

TEST(DirectShow, ASeekOnAGraphThatStoppedMovingEndsByTheClock)
{
    // A graph without a source never settles in pause, and nothing moves in it: the wait ends once the (replaced)
    // clock has gone past the time a stuck graph is given, not at a fixed time of its own.
    std::atomic<uint32_t> now{0};
    qm::SetTickCountSource([&] { return now += media::kStuckGraphMs / 2 + 1; });
    TCVDirectShow graph;
    graph.Connect();
    graph.Pause();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(graph.SetPosition(0)) << "a graph that did not settle";
    qm::SetTickCountSource({});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(graph.State(), gsPaused) << "still on its way to pause";
}

TEST(DirectShow, EventsAreQueuedAndTheEndIsSeen)
{
    TCVDirectShow graph;
    graph.MediaFileName = MediaFixture("clip20.avi");
    graph.Connect();
    EXPECT_FALSE(graph.GetEndOfStream());
    graph.SetRate(4.0);
    graph.Run();
    EXPECT_TRUE(WaitForEvent(graph, media::kEventComplete, 5));
    EXPECT_TRUE(graph.GetEndOfStream());
    EXPECT_EQ(graph.State(), gsRunning);
    graph.Stop();
    EXPECT_EQ(graph.State(), gsStopped);
}

TEST(DirectShow, TheDvdGraphNeedsItsElementAndReportsAMissingDisc)
{
    {
        const TMediaTestBackend hidden({"rsndvdbin"});
        TCVDirectShow graph;
        graph.DiscPath = u"/dev/dvd";
        graph.Connect();
        EXPECT_FALSE(graph.GetGraphCreated());
        EXPECT_FALSE(graph.ShowVideo);
    }
    const TMediaTestBackend backend;
    TCVDirectShow graph;
    graph.DiscPath = u"/dev/dvd";
    graph.Connect();
    ASSERT_TRUE(graph.GetGraphCreated()) << "gstreamer1.0-plugins-bad holds the DVD element";
    EXPECT_TRUE(graph.ShowVideo);
    graph.Run();
    EXPECT_TRUE(WaitForEvent(graph, media::kEventErrorAbort, 5)) << "no disc";
}

} // namespace
} // namespace qm::test
