// Device settings of the media graph object: the capture format of a video device (a live videotestsrc behind a
// fake Video4Linux card) with the renderer reconnected around it, the frame duration from the format and by
// watching the frames, frame steps in a file, the card's crossbar, tuner and standards, and the compressor's
// quality.
#include "platform/devices/media/fake_video4linux.h"
#include "tests/io/media/media_test_support.h"

#include "platform/base/tick_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace qm::test {

namespace media = qm::media;

namespace {

// Looks at the condition before the clock, so one that already holds succeeds without sleeping. It
// goes by the steady clock, which the tick sources replaced in some tests do not affect.
bool WaitUntil(const std::function<bool()>& Done, int Seconds = 5)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Until the grabber's picture and the renderer's frame both have that size.
bool FramesReach(TCVDirectShow& Graph, int32_t Width, int32_t Height)
{
    TCVBitmap picture;
    // Both sizes must match in the same look. Frames still under way in the old format after a
    // change simply fail a look and are passed over until the new ones arrive.
    return WaitUntil([&] {
        Graph.BufferToTCVBitmap(nullptr, 0, picture);
        int32_t width = 0, height = 0;
        Graph.GetVideoRenderNativeSize(width, height);
        return picture.GetWidth() == Width && picture.GetHeight() == Height && width == Width && height == Height;
    });
}

// The defaults are markers: a field that still holds 0 or "unset" after a query shows that the
// graph did not write to it.
struct TFormat
{
    int32_t Width = 0, Height = 0;
    std::string Name = "unset";
    bool operator==(const TFormat&) const = default;
};

// Lets GoogleTest print a format readably when a comparison fails; it finds the operator through
// the type's namespace.
std::ostream& operator<<(std::ostream& Out, const TFormat& Format)
{
    return Out << Format.Width << "x" << Format.Height << " " << Format.Name;
}

TFormat CurrentFormat(TCVDirectShow& Graph)
{
    // The markers go in by reference, so whatever the graph leaves alone comes back unchanged.
    TFormat format;
    Graph.GetCurrentVideoFormat(format.Width, format.Height, format.Name);
    return format;
}

// The graph object over the fake card, grabbing and rendering.
struct TCardGraph
{
    // The order of the three members matters: Backend is built from Card, and Graph, declared
    // last, is destroyed first while the backend still exists.
    std::shared_ptr<TFakeVideo4Linux> Card = TFakeVideo4Linux::TvCard();
    TFakeTunerBackend Backend{Card};
    TCVDirectShow Graph;
    TCardGraph()
    {
        Graph.GetVideoInputs();
        Graph.SetVideoInput(0);
        // Grabbing and rendering are both switched on before Connect, since FramesReach needs a
        // picture from each of them.
        Graph.GrabFrames = true;
        Graph.ShowVideo = true;
        Graph.Connect();
    }
};

TEST(DirectShowSettings, TheDeviceCapturesInTheFormatAskedForWhileItCanTakeIt)
{
    TCardGraph card;
    ASSERT_TRUE(card.Graph.GetGraphCreated());
    // Equal to the untouched markers: before negotiation the query writes neither the size nor the
    // name.
    EXPECT_EQ(CurrentFormat(card.Graph), TFormat{}) << "nothing is negotiated before the first run";
    card.Graph.Run();
    ASSERT_TRUE(FramesReach(card.Graph, 320, 240));
    EXPECT_EQ(CurrentFormat(card.Graph), (TFormat{320, 240, "RGB24"}));
    // Durations are in units of 100 ns: 1/25 s is 40 ms, which is 400000 units.
    EXPECT_EQ(card.Graph.GetAverageTimePerFrame(), 400000) << "25 frames a second";

    // In order: each refused change leaves the format of the one before.
    const struct
    {
        const char* Case;
        int32_t Width, Height;
        const char* Name;
        TFormat Expected;
    } cases[] = {
        {"a size alone keeps the subtype", 160, 120, "", {160, 120, "RGB24"}},
        {"a subtype by name", 64, 48, "YUY2", {64, 48, "YUY2"}},
        {"a name GStreamer knows otherwise", 80, 60, "IYUV", {80, 60, "IYUV"}},
        {"a name not in the table asks for CLPL, which no device streams", 100, 80, "nope", {80, 60, "IYUV"}},
        {"names are case-sensitive", 100, 80, "yuy2", {80, 60, "IYUV"}},
        {"a subtype the device lacks", 100, 80, "UYVY", {80, 60, "IYUV"}},
        {"a size past the device's", 640, 480, "", {80, 60, "IYUV"}},
        {"no size", 0, -1, "", {80, 60, "IYUV"}},
    };
    // The first three rows are accepted and the other five refused, so the rows cannot be
    // reordered. The refused names ask for 100 x 80, which lies within the card's 16 x 16 to 320 x
    // 240, so that the name alone is the reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        card.Graph.SetCurrentVideoFormat(c.Width, c.Height, c.Name);
        EXPECT_EQ(CurrentFormat(card.Graph), c.Expected);
        EXPECT_EQ(card.Graph.State(), gsRunning) << "the graph goes on as it was";
        // For a refused row this also shows that frames still flow in the earlier format, and not
        // just that the old format is reported.
        EXPECT_TRUE(FramesReach(card.Graph, c.Expected.Width, c.Expected.Height));
    }
    EXPECT_EQ(card.Graph.GetAverageTimePerFrame(), 400000) << "the rate is kept";
}

TEST(DirectShowSettings, AFormatSetBeforeTheFirstRunIsTheOneCaptured)
{
    TCardGraph card;
    // Unlike the query of an untouched graph, the one after this call gives a full format although
    // the graph has never run.
    card.Graph.SetCurrentVideoFormat(48, 32, "YUY2");
    EXPECT_EQ(CurrentFormat(card.Graph), (TFormat{48, 32, "YUY2"}));
    EXPECT_EQ(card.Graph.State(), gsStopped);
    card.Graph.Run();
    EXPECT_TRUE(FramesReach(card.Graph, 48, 32));
}

TEST(DirectShowSettings, AFileGraphHasNoCaptureFormatButItsGrabbersSize)
{
    const TMediaTestBackend backend;
    TCVDirectShow graph;
    graph.MediaFileName = MediaFixture("clip20.avi");
    graph.GrabFrames = true;
    graph.Connect();
    // The size is known without a run: connecting is enough for the grabber to give the file's 32
    // x 24.
    EXPECT_EQ(CurrentFormat(graph), (TFormat{32, 24, "unset"})) << "the name is left alone";
    graph.SetCurrentVideoFormat(16, 16, "YUY2");
    EXPECT_EQ(CurrentFormat(graph), (TFormat{32, 24, "unset"}));
    EXPECT_EQ(graph.GetAverageTimePerFrame(), 400000);
}

TEST(DirectShowSettings, AStreamWithoutARateIsTimedByItsFrames)
{
    const TMediaTestBackend backend;
    TCVDirectShow graph;
    graph.MediaFileName = MediaFixture("norate.webm");
    graph.GrabFrames = true;
    graph.Connect();
    // A format other than time is set on purpose: measuring has to work in time units, and only a
    // different setting can show that the old one is put back.
    graph.SetXTimeFormat(tfByte);
    EXPECT_EQ(graph.GetAverageTimePerFrame(), 400000) << "its frames are 40 ms apart";
    EXPECT_EQ(graph.GetXTimeFormat(), tfByte) << "the time format comes back";
    // The test never paused the graph; the measurement did and leaves it so.
    EXPECT_EQ(graph.State(), gsPaused);
}

TEST(DirectShowSettings, AGraphThatKeepsNoFramesIsNotTimedByItsPosition)
{
    const TMediaTestBackend backend;
    // Declared before the graph and captured by reference, so the tick source has to be taken away
    // again before this variable goes.
    uint32_t now = 0;
    qm::SetTickCountSource([&] { return now += 20; }); // a hundred looks before the limit
    TCVDirectShow graph;
    graph.MediaFileName = MediaFixture("norate.webm");
    graph.Connect(); // neither grabber nor renderer
    // Zero means that no duration could be found. The checks after the source is set are EXPECT,
    // not ASSERT, because leaving early would skip the reset below and keep a source that refers
    // to a dead variable.
    EXPECT_EQ(graph.GetAverageTimePerFrame(), 0) << "the position moves by the looks, not the frames";
    qm::SetTickCountSource({});
}

TEST(DirectShowSettings, TimingAGraphWhoseFramesNeverMoveEndsAfterTwoSecondsOfTheClock)
{
    uint32_t now = 0;
    // Every reading moves the clock on by half a second, so the limit is reached by counting
    // readings and not by waiting.
    qm::SetTickCountSource([&] { return now += 500; });
    TCVDirectShow graph;
    graph.Connect(); // nothing to play: no frame, no position
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(graph.GetAverageTimePerFrame(), 0);
    qm::SetTickCountSource({});
    // Real time stays under a second though two seconds pass on the replaced clock, so the wait is
    // bound to that clock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The first reading gives 500, and two seconds later is 500 + 2000 = 2500.
    EXPECT_GE(now, 2500u) << "2 s passed on the clock";
    // A measurement that fails must leave the time format as it was too.
    EXPECT_EQ(graph.GetXTimeFormat(), tfTime);
}

TEST(DirectShowSettings, StepsMoveAPausedFileByFrames)
{
    const TMediaTestBackend backend;
    const std::string file = MediaFixture("clip20.avi");
    // The same file decoded by FFmpeg serves as the reference, so a frame is recognised by its
    // pixels and not by a reported position.
    const std::vector<uint8_t> frames = FfmpegFramesBGR(file);
    ASSERT_FALSE(frames.empty());
    TCVDirectShow graph;
    graph.MediaFileName = file;
    graph.GrabFrames = true;
    graph.Connect();
    graph.Pause();
    TCVBitmap picture;
    const auto showsFrame = [&](int Index) {
        return WaitUntil([&] {
            // The width is checked before the pixels because the picture may still be empty when
            // the first frame has not arrived.
            graph.BufferToTCVBitmap(nullptr, 0, picture);
            return picture.GetWidth() == 32 && DifferenceFromFfmpegFrame(picture, frames, Index) == 0;
        });
    };
    // Waiting for frame 0 gives the steps a known start: one step leads to frame 1, and three more
    // to 1 + 3 = 4.
    ASSERT_TRUE(showsFrame(0));
    EXPECT_TRUE(graph.Step(1));
    EXPECT_TRUE(showsFrame(1));
    EXPECT_TRUE(graph.Step(3));
    EXPECT_TRUE(showsFrame(4));
    EXPECT_EQ(graph.State(), gsPaused);
    EXPECT_FALSE(graph.Step(0));
    EXPECT_FALSE(graph.Step(-2));
    EXPECT_TRUE(showsFrame(4)) << "a refused step moves nothing";
    // A fresh object that was never connected refuses even a valid count.
    EXPECT_FALSE(TCVDirectShow().Step(1)) << "without a graph";
}

TEST(DirectShowSettings, TheCardsStandardsInputsAndTuner)
{
    TCardGraph card;
    TFakeVideo4Linux& device = *card.Card;
    // The result is a bit set in which each standard's enumeration value is its bit number.
    EXPECT_EQ(card.Graph.GetSupportedTVStandards(), (1u << cvvsPAL_B) | (1u << cvvsPAL_D) | (1u << cvvsPAL_I));
    EXPECT_EQ(device.Audio, 0u) << "connecting routed the tuner's sound to the audio decoder";

    // Standards: each to the device's standard of that name; None is none.
    card.Graph.SetTVStandard(cvvsSECAM_L1);
    // The card does not list SECAM among its supported standards, yet the request is passed on:
    // setting is not limited to what GetSupportedTVStandards gives. Names differ between the two
    // sides, L1 here being LC for the device.
    EXPECT_EQ(device.Standard, V4L2_STD_SECAM_LC);
    card.Graph.SetTVStandard(cvvsNTSC_M_J);
    EXPECT_EQ(device.Standard, V4L2_STD_NTSC_M_JP);
    card.Graph.SetTVStandard(cvvsNONE);
    EXPECT_EQ(device.Standard, V4L2_STD_NTSC_M_JP);

    // Inputs: the video inputs route to the video decoder; an audio pin cannot.
    EXPECT_EQ(card.Graph.GetInputSource(), 0);
    // Inputs are numbered in the order of the crossbar's pins, where 0 to 2 are video and 3 is the
    // first audio pin.
    card.Graph.SetInputSource(2);
    EXPECT_EQ(device.Input, 2);
    EXPECT_EQ(card.Graph.GetInputSource(), 2);
    // Neither the audio pin nor a negative number is routed, so the device stays on input 2.
    card.Graph.SetInputSource(3);
    card.Graph.SetInputSource(-1);
    EXPECT_EQ(device.Input, 2);

    // The tuner: UHF channel 21 holds the station, 22 nothing, 99 is no channel.
    card.Graph.SetVideoTunerChannel(21);
    EXPECT_EQ(device.Frequency, 7540u) << "471.25 MHz in steps of 62.5 kHz";
    EXPECT_EQ(card.Graph.GetVideoTunerChannel(), 21);
    EXPECT_TRUE(card.Graph.TunerFindSignal());
    card.Graph.SetVideoTunerChannel(22);
    // An empty channel is still tuned and remembered; only TunerFindSignal tells whether a station
    // is there.
    EXPECT_EQ(card.Graph.GetVideoTunerChannel(), 22);
    EXPECT_FALSE(card.Graph.TunerFindSignal());
    card.Graph.SetVideoTunerChannel(99);
    // A refused channel keeps the previous one, 22, instead of resetting it.
    EXPECT_EQ(card.Graph.GetVideoTunerChannel(), 22);

    card.Graph.SetVCRHorizontalLocking(true);
    // The switch becomes the number 1 in the control. The brightness beside it must keep its 128,
    // which shows that the right control was picked.
    EXPECT_EQ(device.Controls[1].Value, 1) << "the control named for the VCR";
    EXPECT_EQ(device.Controls[0].Value, 128);
}

TEST(DirectShowSettings, WhatTheDeviceReportsOutOfRangeIsLeftOut)
{
    auto card = TFakeVideo4Linux::TvCard();
    // Standards the table lacks (ATSC, a bit past the kernel's) beside PAL I; an input that is none of the pins.
    card->Standards = {V4L2_STD_ATSC_8_VSB | V4L2_STD_PAL_I, uint64_t{1} << 60};
    card->Input = 9;
    // Video4Linux signal strength runs from 0 to 65535. 0x7FFF is 32767, one below the half at
    // 32768, so this tests the very edge.
    card->StationSignal = 0x7FFF;
    TFakeTunerBackend backend(card);
    TCVDirectShow graph;
    graph.GetVideoInputs();
    graph.SetVideoInput(0);
    graph.Connect();
    EXPECT_EQ(graph.GetSupportedTVStandards(), 1u << cvvsPAL_I);
    // Input 9 matches none of the pins, so the query falls back to 0.
    EXPECT_EQ(graph.GetInputSource(), 0);
    // The channel on which the ordinary card finds its station, so only the weaker signal can make
    // the search fail.
    graph.SetVideoTunerChannel(21);
    EXPECT_FALSE(graph.TunerFindSignal()) << "a signal below half strength is no station";
}

TEST(DirectShowSettings, WithoutTheDevicesControlsTheAnalogChainDoesNothing)
{
    const TMediaTestBackend backend; // its camera has no Video4Linux controls
    TCVDirectShow graph;
    graph.GetVideoInputs();
    graph.SetVideoInput(IndexOf(*graph.GetVideoInputs(), kTestCamera));
    graph.Connect();
    ASSERT_TRUE(graph.GetGraphCreated());
    // The setters are called first so that the zeros below show ignored requests and not just
    // starting values.
    graph.SetVideoTunerChannel(21);
    graph.SetInputSource(1);
    EXPECT_EQ(graph.GetVideoTunerChannel(), 0);
    EXPECT_EQ(graph.GetInputSource(), 0);
    EXPECT_FALSE(graph.TunerFindSignal());
    EXPECT_EQ(graph.GetSupportedTVStandards(), 0u);
}

TEST(DirectShowSettings, TheCompressorsQualityRunsFromZeroToOne)
{
    const TMediaTestBackend backend;
    TCVDirectShow graph;
    graph.SetVideoInput(IndexOf(*graph.GetVideoInputs(), kTestCamera));
    const int32_t jpeg = IndexOf(*graph.GetVideoCodecs(), "JPEG image encoder");
    ASSERT_GE(jpeg, 0) << "gstreamer1.0-plugins-good holds jpegenc";
    graph.Connect();
    EXPECT_EQ(graph.GetVideoCodecQuality(), 0) << "no compressor";
    graph.SetVideoCodec(jpeg);
    // A compressor chosen after a connect is not yet in the graph; connecting again puts it there,
    // and only then is there a quality to set.
    graph.Connect();
    graph.SetVideoCodecQuality(0.5);
    // Compared with a tolerance of a few last places, as the value may be rounded on its way
    // through the encoder's own scale.
    EXPECT_DOUBLE_EQ(graph.GetVideoCodecQuality(), 0.5);
    // Values outside the range are limited, not refused: 1.7 becomes 1 and -3 becomes 0, where a
    // refusal would have left 0.5.
    graph.SetVideoCodecQuality(1.7);
    EXPECT_DOUBLE_EQ(graph.GetVideoCodecQuality(), 1.0);
    graph.SetVideoCodecQuality(-3);
    EXPECT_DOUBLE_EQ(graph.GetVideoCodecQuality(), 0.0);
}

} // namespace
} // namespace qm::test
