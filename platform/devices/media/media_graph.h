// A media graph: one GStreamer pipeline built from chosen devices, a media file, compressors and an output file,
// with a frame grabber, a renderer that keeps the last frame for a window to paint, seeking in time, frames and
// bytes, and the bus reported as event codes. The graph object of the I/O components drives it.
#pragma once

#include "platform/devices/media/capture_capabilities.h"
#include "platform/devices/media/jpeg_frame_decoder.h"
#include "platform/devices/media/media_devices.h"
#include "platform/devices/media/media_properties.h"
#include "platform/devices/media/video4linux.h"
#include "platform/devices/media/video_subtypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstSample GstSample;
typedef struct _GstPad GstPad;
typedef struct _GstMessage GstMessage;

namespace qm::media {

class TCaptureFile;

// The element names the graph gives what it adds, in the order it adds them.
inline constexpr const char* kVideoCaptureName = "VideoCapture";
inline constexpr const char* kAudioCaptureName = "AudioCapture";
inline constexpr const char* kFileSourceName = "FileFilter";
inline constexpr const char* kVideoCodecName = "VideoCodec";
inline constexpr const char* kAudioCodecName = "AudioCodec";
inline constexpr const char* kMuxName = "Multiplexer";
inline constexpr const char* kFileWriterName = "File Writer";
inline constexpr const char* kConverterName = "ColorConverter";
inline constexpr const char* kGrabberName = "SampleGrabber";
inline constexpr const char* kRendererName = "Video Mixing Renderer";
inline constexpr const char* kNullRendererName = "NullRenderer";
inline constexpr const char* kDecoderName = "AVI Decompressor";
inline constexpr const char* kAudioRendererName = "Audio Renderer";
inline constexpr const char* kDvdName = "DVD Navigator";

// How long a graph whose state change is unfinished may stay without moving (no message on its bus, no frame on
// its streams) before it is taken to be stuck. The waits end with the change's result or an error, however long a
// busy machine takes while the graph moves; only one that has stopped for good (a stream that stalled, an error an
// element swallowed) is given up after this.
inline constexpr int32_t kStuckGraphMs = 10000;

// Graph event codes, as the graph's users read them.
inline constexpr int32_t kEventComplete = 0x01;
inline constexpr int32_t kEventErrorAbort = 0x03;
inline constexpr int32_t kEventPaused = 0x0E;
inline constexpr int32_t kEventStateChange = 0x32;

enum class TMediaWriter : uint8_t
{
    None,
    Avi,
    Asf
};

enum class TMediaClock : uint8_t
{
    Default,
    None,
    System,
    VideoInput,
    VideoOutput,
    AudioInput,
    AudioOutput
};

// Position units: nothing, frames, audio samples, fields, bytes, and time in 100 ns units.
enum class TMediaTimeFormat : uint8_t
{
    None,
    Frame,
    Sample,
    Field,
    Byte,
    Time
};

struct TMediaDeviceChoice
{
    std::string Name;
    int32_t Occurrence = 0;
};

struct TMediaGraphPlan
{
    std::optional<TMediaDeviceChoice> VideoInput, AudioInput, VideoCodec, AudioCodec;
    std::string MediaFile;
    std::string CaptureFile;
    TMediaWriter Writer = TMediaWriter::None;
    bool GrabFrames = false;
    bool ShowVideo = false;
    bool PlayAudio = false;
    TMediaClock Clock = TMediaClock::Default;
    // Decodes a file's motion-JPEG frames; without one, such a stream is refused (the graph has no video).
    TJpegFrameDecoder JpegDecoder;
};

// A video frame's layout: blue, green, red rows, top row first, Stride bytes apart.
struct TMediaVideoFormat
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    // Frames a second as a fraction; 0/1 when the stream states none.
    int32_t RateNumerator = 0;
    int32_t RateDenominator = 1;
};

// The elements of a graph that have property pages.
enum class TMediaPageSource : uint8_t
{
    VideoInput,
    AudioInput,
    FileSource,
    VideoCodec,
    AudioCodec
};

// The format a video device captures in: the caps' media type and format name (empty when they have none), the
// frame size, and the frame rate as a fraction (0/1 when the caps state none).
struct TMediaCaptureFormat
{
    std::string MediaType;
    std::string Format;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t RateNumerator = 0;
    int32_t RateDenominator = 1;
};

// The newest frame of the grabber or the renderer, held while the caller copies it.
class TMediaFrameView
{
public:
    TMediaFrameView() = default;
    explicit TMediaFrameView(GstSample* Sample); // takes the reference
    ~TMediaFrameView();
    TMediaFrameView(TMediaFrameView&& Other) noexcept;
    TMediaFrameView& operator=(TMediaFrameView&&) = delete;
    TMediaFrameView(const TMediaFrameView&) = delete;
    TMediaFrameView& operator=(const TMediaFrameView&) = delete;

    bool Valid() const { return FData != nullptr; }
    const TMediaVideoFormat& Format() const { return FFormat; }
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }

private:
    GstSample* FSample = nullptr;
    struct TMap;
    std::unique_ptr<TMap> FMap;
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    TMediaVideoFormat FFormat;
};

class TMediaGraph
{
public:
    // The standard graph; nullptr when the pipeline itself cannot be made. Parts that cannot be made or linked are
    // left out, and what needs them answers nothing.
    static std::unique_ptr<TMediaGraph> Build(const TMediaGraphPlan& Plan);
    // The DVD graph over the DVD element; nullptr when the element is not installed.
    static std::unique_ptr<TMediaGraph> BuildDvd();
    ~TMediaGraph();
    TMediaGraph(const TMediaGraph&) = delete;
    TMediaGraph& operator=(const TMediaGraph&) = delete;

    // The names of the elements the graph holds, in the order they were added.
    const std::vector<std::string>& Names() const { return FNames; }
    bool Has(const char* Name) const;
    // The writer the capture goes to; None when there is none. It records beside the plan's capture file, which
    // it replaces when the graph stops (or goes) after the end of its stream reached the writer, nothing having
    // failed since the writer began the file; a capture that fails, or stops before its end, leaves a file there as
    // it was (capture_file.h).
    TMediaWriter Writer() const { return FWriter; }
    // Why the last capture was not put in the capture file's place, or why no file could be made beside it; empty
    // when nothing failed.
    const std::string& CaptureFailure() const;
    // Whether the element is linked to the rest of the graph on its output side (or input, for sinks).
    bool Linked(const char* Name) const;

    // States: 0 stopped, 1 paused, 2 running. The changes do not wait.
    bool Run();
    bool Pause();
    bool Stop();
    // The state the graph is in or moving to, waiting up to WaitMs for it to settle; Settled tells whether it did.
    int32_t State(int32_t WaitMs, bool* Settled = nullptr);

    // A graph that has not prerolled keeps the rate for its next run, which prerolls a file first to apply it.
    bool SetRate(double Rate);
    double Rate() const { return FPendingRate.value_or(FRate); }
    // Frames, bytes and time are supported (frames once the video stream states its rate); false leaves the
    // format unchanged.
    bool SetTimeFormat(TMediaTimeFormat Format);
    TMediaTimeFormat TimeFormat() const { return FTimeFormat; }
    std::optional<int64_t> Convert(int64_t Value, TMediaTimeFormat From, TMediaTimeFormat To);
    std::optional<int64_t> Duration();
    std::optional<int64_t> Position();
    // An accurate, flushing seek to Position in the current format. A frame number is sought a quarter of a frame
    // in, so the seek gives that frame however the file rounded its start, and the position reads back as it.
    bool Seek(int64_t Position);
    // Reaches Position (in the current format) by decoding on from the frame a paused file graph holds, as a
    // seek there would decode again from the last keyframe: true once the grabber holds the very frame such a
    // seek gives. False when Position is not a few frames ahead of the held frame, the graph cannot step, or the
    // step did not land on that frame within WaitMs; the caller then seeks.
    bool StepTo(int64_t Position, int32_t WaitMs);
    // True once the stream has ended since the last run, seek or stop.
    bool Ended() const { return FEnded.load(); }
    // True when the graph has not moved for kStuckGraphMs: a state change still unfinished then never finishes.
    bool Stuck() const;
    // True once an error has stopped the graph's streams since its last state change (a frame that cannot be
    // decoded, a file that cannot be read).
    bool Failed() const { return FFailed.load(); }

    // Events: called on the bus's thread for each new event (empty: none); the codes queue for TakeEvent.
    void SetEventCallback(std::function<void()> Callback);
    std::optional<int32_t> TakeEvent();

    // The grabber: called on a streaming thread for each frame it takes (empty: none).
    bool HasGrabber() const { return FGrabber != nullptr; }
    void SetFrameCallback(std::function<void()> Callback);
    // Whether the grabber's frame is the one at Position (in the current format): false when it holds none or one
    // of another time; true for a frame that carries no time to tell, and for a graph without a grabber.
    bool GrabberHolds(int64_t Position);
    // The grabber's frames' layout, once a file graph has prerolled.
    std::optional<TMediaVideoFormat> GrabberFormat();
    TMediaFrameView GrabbedFrame() const;

    // The renderer: its newest frame and the place a window shows it.
    bool HasRenderer() const { return FRenderer != nullptr; }
    // Called on a streaming thread for each frame the renderer takes (empty: none), so a window shows it.
    void SetRenderCallback(std::function<void()> Callback);
    TMediaFrameView RenderedFrame() const;

    // The video device's capture format: the one it was asked for, else the one it streams in; nothing for a graph
    // without a video device, or before either exists.
    bool HasCaptureFormat() const { return FCaptureFilter != nullptr; }
    std::optional<TMediaCaptureFormat> CaptureFormat() const;
    // Asks the device for Width x Height in Subtype (nullptr: the subtype it has), the format's other fields kept.
    // The graph is held ready meanwhile and then returns to its state. False, the format unchanged, when the device
    // or the converter after it cannot take that format.
    bool SetCaptureFormat(int32_t Width, int32_t Height, const TVideoSubtype* Subtype);
    // Every format and size range the video device offers (capture_capabilities.h); empty without a video device.
    std::vector<TMediaCaptureCapability> CaptureCapabilities() const;

    // The renderer's way in is cut (the graph held ready) and later joined to a new renderer, so a format change
    // reaches a renderer that knows nothing of the old format. Each answers false when there is nothing to do.
    bool DetachRenderer();
    bool ReattachRenderer();
    // Drops the renderer and makes a new one, fed as the old one was, the graph held ready meanwhile and then
    // returned to its state; a renderer whose way in is cut is joined again. False when the graph shows no video,
    // or the new renderer could not be made or joined (the graph then has none).
    bool RecreateRenderer();

    // Steps the graph's sinks Frames frames on, as a paused graph shows them; false when they refuse.
    bool Step(uint64_t Frames);

    // The video compressor's quality from 0 to 1 over its own "quality" property; without one, nothing.
    bool HasCompressorQuality() const;
    bool SetCompressorQuality(double Quality);
    std::optional<double> CompressorQuality() const;

    // The timestamp (time units) of the newest frame the grabber, else the renderer, took, and how many frames it
    // has taken; nothing when the graph keeps no frames or has none yet.
    std::optional<std::pair<int64_t, uint64_t>> NewestFrameTime() const;

    // The graph's element of a kind; nullptr when it holds none.
    GstElement* PageElement(TMediaPageSource Source) const;
    // The pages of the element's first output (or input) pad; nullptr when it has none.
    static std::unique_ptr<TMediaPropertyPages> FirstPadPages(GstElement* Element, bool Output);

    // The DVD graph's navigator; nullptr for the standard graph.
    TDvdNavigator* DvdNavigator() const { return FDvd.get(); }

    // The analog controls of the video device; nullptr when it has none.
    TVideoDeviceControls* DeviceControls() const { return FControls.get(); }

    // The pipeline in GStreamer's graph description (the dot language).
    std::string Describe() const;
    GstElement* Native() const { return FPipeline; }

    struct TSinkSlot;
    // The bus's messages, on the thread that posts them.
    void HandleBusMessage(GstMessage* Message);
    // Notes that the graph moved now: a message came, or a frame passed. Any thread.
    void Touch();

private:
    TMediaGraph();
    void Add(GstElement* Element, const char* Name);
    void Remove(GstElement*& Element);
    void Finish(const TMediaGraphPlan& Plan);
    void SetClock(TMediaClock Clock);
    std::optional<TMediaVideoFormat> StreamFormat() const;
    static void OnPadAdded(GstElement* Element, GstPad* Pad, void* Data);
    static void OnNoMorePads(GstElement* Element, void* Data);
    void LinkDecodedPad(GstPad* Pad);
    // The decoded way out of a motion-JPEG pad, through the plan's decoder; nullptr when there is none.
    GstPad* DecodeJpegPad(GstPad* Pad);
    // Links a decoded stream to Entry, the way in of its kind; a stream it cannot take is discarded.
    void LinkStream(GstPad* Pad, GstElement* Entry);
    // A file graph prerolls before its stream is asked about.
    void Cue();
    // Position in the current format as a stream time in nanoseconds; nothing when it has none.
    std::optional<int64_t> TargetNanoseconds(int64_t Position);
    // The stream time a seek to frame Frame aims at, in nanoseconds; nothing without a rate or past the range.
    std::optional<int64_t> FrameTarget(int64_t Frame);
    // Whether the graph is a settled, paused file graph whose video sinks can step together.
    bool CanStep();
    // Waits up to WaitMs for the video sinks to take a step; true when the frame they land on holds the time.
    bool StepLandsOn(int64_t Nanoseconds, int32_t WaitMs);
    // Whether an end of stream counts: not one the stream before a seek posts while the seek goes out.
    bool TakeEnd(GstMessage* Message);
    // The rate as a seek from the current position.
    bool ApplyRate(double Rate);
    // Ends the stream of a running capture so its writer completes the file.
    void CompleteCapture();
    // Once the graph has stopped: the capture file put in place when its stream ended well, else removed.
    void FinishCaptureFile();
    // Follows the capture file's writer through the bus: its start, the end of the stream, an error.
    void NoteCaptureMessage(GstMessage* Message);
    // Waits up to WaitMs for a state change to end, or for an error to end it.
    int Settle(int32_t WaitMs, int* Current = nullptr, int* Pending = nullptr);
    // Waits for a state change to end, or for an error to end it, as long as the graph is not stuck.
    int SettleWhileMoving();
    // Counts the frames of a decoded stream as the graph's movement.
    void WatchStream(GstPad* Pad);
    // Joins the video device to the way in of its stream, through the filter that fixes its capture format.
    void LinkVideoInput(const TMediaGraphPlan& Plan);
    // Holds the graph ready while its links change; the last release returns it to the state it was going to.
    void Hold();
    void Release();

    GstElement* FPipeline = nullptr;
    std::vector<std::string> FNames;
    TMediaWriter FWriter = TMediaWriter::None;
    GstElement* FVideoInput = nullptr;
    GstElement* FAudioInput = nullptr;
    GstElement* FFileSource = nullptr;
    GstElement* FDecoder = nullptr;
    GstElement* FVideoEntry = nullptr; // where a decoded video stream goes in
    GstElement* FAudioEntry = nullptr; // where a decoded audio stream goes in (nullptr: discarded)
    GstElement* FGrabber = nullptr;
    GstElement* FRenderer = nullptr;
    GstElement* FNullRenderer = nullptr; // the video stream's end when nothing shows or writes it
    GstElement* FAudioOutput = nullptr;
    GstElement* FVideoCodec = nullptr;
    GstElement* FAudioCodec = nullptr;
    GstElement* FCaptureFilter = nullptr;
    std::unique_ptr<TVideoDeviceControls> FControls;
    std::shared_ptr<TDvdNavigator> FDvd;
    // The pad that fed the renderer while it is cut off, and the hold the cut keeps.
    GstPad* FRendererFeed = nullptr;
    int32_t FHoldDepth = 0;
    int FHeldState = 0;
    TMediaTimeFormat FTimeFormat = TMediaTimeFormat::Time;
    double FRate = 1.0;
    std::optional<double> FPendingRate;
    std::atomic<bool> FEnded{false};
    // The seek going out, and whether its own stream has ended yet.
    std::mutex FEndLock;
    bool FSeeking = false;
    uint32_t FSeekNumber = 0;
    bool FSeekEnded = false;
    std::atomic<bool> FFailed{false};
    // The capture's file, whether its writer began it since the last stop, and whether the stream ended or an error
    // came since then (with the first error's reason).
    std::unique_ptr<TCaptureFile> FCaptureFile;
    std::atomic<bool> FCaptureBegun{false};
    std::atomic<bool> FCaptureEnded{false};
    std::atomic<bool> FCaptureFailed{false};
    std::mutex FCaptureLock;
    std::string FCaptureError;
    std::shared_ptr<TSinkSlot> FGrabberSlot, FRendererSlot;
    mutable std::mutex FEventLock;
    std::vector<int32_t> FEvents;
    std::function<void()> FEventCallback;
    TJpegFrameDecoder FJpegDecoder;
    // When the graph last moved, on the program's millisecond clock.
    std::atomic<uint32_t> FLastMoved{0};
};

} // namespace qm::media
