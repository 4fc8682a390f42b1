// The media graph object: lists capture devices and compressors, builds a capture or playback graph from the
// chosen ones, grabs frames into pictures, shows video inside a window and reports the graph's events to it by
// posted messages. It drives one graph of the media layer (platform/devices/media/media_graph.h).
#pragma once

#include "platform/base/lists.h"
#include "platform/base/types.h"
#include "platform/devices/media/media_graph.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TCanvas;
class TCVBitmap;

enum TCVDirectShowState : uint8_t
{
    gsStopped,
    gsPaused,
    gsRunning
};

enum TCVTimeFormat : uint8_t
{
    tfNone,
    tfFrame,
    tfSample,
    tfField,
    tfByte,
    tfTime
};

enum TCVReferenceClock : uint8_t
{
    rcDefault,
    rcNone,
    rcSystemClock,
    rcVideoInput,
    rcVideoOutput,
    rcAudioInput,
    rcAudioOutput
};

class TCVDirectShow : public TObject
{
public:
    TCVDirectShow();
    ~TCVDirectShow() override;
    TCVDirectShow(const TCVDirectShow&) = delete;
    TCVDirectShow& operator=(const TCVDirectShow&) = delete;

    // The object a graph message carries in its second parameter, while that object still exists; nil once it is
    // gone (a message can outlive the graph that posted it).
    static TCVDirectShow* FromMessage(intptr_t LParam);

    // What the next Connect builds; set before it.
    std::string MediaFileName;
    std::string CaptureFileName;
    bool GrabFrames = false;
    bool ShowVideo = false;
    bool PlayAudio = false;
    TCVReferenceClock ClockSource = rcDefault;
    // The source's clock tolerance: no source here takes one, so the value is only kept.
    int32_t ClockTolerance = -1;
    // Not empty: the next Connect builds the DVD graph.
    std::u16string DiscPath;
    // A new-frame message may be posted while set; the view clears it while it handles a frame. Read on the
    // graph's streaming thread.
    std::atomic<bool> FrameWanted{true};

    // The display names of each kind, listed on first request and kept for the object's life.
    TStringList* GetVideoInputs();
    TStringList* GetAudioInputs();
    TStringList* GetVideoCodecs();
    TStringList* GetAudioCodecs();
    // Chooses the entry at Index (the Occurrence-th device of that name, from 0); below 0 clears the choice, past
    // the list leaves it, and a name no device has any more chooses nothing.
    void SetVideoInput(int32_t Index, int32_t Occurrence = 0);
    void SetAudioInput(int32_t Index, int32_t Occurrence = 0);
    void SetVideoCodec(int32_t Index);
    void SetAudioCodec(int32_t Index);

    // FrameWanted set, then the DVD graph when DiscPath is set, else the standard graph. A graph that cannot be
    // made leaves the object unconnected.
    void Connect();
    void StdConnect();
    void DVDConnect();
    void Disconnect();
    bool GetGraphCreated() const { return FGraph != nullptr; }

    // Without a graph these do nothing and answer 0, false, gsStopped or tfNone.
    void Run();
    void Pause();
    void Stop();
    TCVDirectShowState State();
    // The state, waiting up to WaitMs for a change under way to finish (0: as it stands now).
    TCVDirectShowState State(int32_t WaitMs);
    void SetRate(double Rate);
    double GetRate();
    void SetXTimeFormat(TCVTimeFormat Format);
    TCVTimeFormat GetXTimeFormat();
    int64_t ConvertTimeFormat(int64_t Value, TCVTimeFormat From, TCVTimeFormat To);
    int64_t GetDuration();
    int64_t GetPosition();
    // Seeks, then waits up to 10 s (by the tick count) for the graph to settle; false when the seek failed or
    // the graph did not settle in time.
    bool SetPosition(int64_t Position);
    bool GetEndOfStream();

    // The window and the two messages; a graph that exists posts its events there from now on.
    void SetNotifyWindow(HWND Window, uint32_t FrameMessage, uint32_t EventMessage);
    HWND GetNotifyHandle() const { return FNotifyHandle.load(); }
    uint32_t GetFrameMessage() const { return FFrameMessage.load(); }
    uint32_t GetGraphEventMessage() const { return FEventMessage.load(); }
    // The oldest event not read yet.
    bool GetEventCode(int32_t& EventCode);
    // Writes the graph's text description (nothing without a graph).
    void SaveGraph(const std::string& FileName);

    // The renderer that paints into the window: whether there is one, the part of the video it shows and where.
    bool GetRendersVideo() const { return FGraph != nullptr && FGraph->HasRenderer(); }
    void SetVideoRenderRect(const TRect& Source, const TRect& Destination);
    void GetVideoRenderRect(TRect& Source, TRect& Destination);
    void GetVideoRenderNativeSize(int32_t& Width, int32_t& Height);
    void RepaintVideo(HWND Window, TCanvas& Canvas);

    // Frames into pictures (cv24RGB in memory). GetSample: the renderer's frame resampled to the bitmap's size,
    // then the grabber's in its place. BufferToTCVBitmap: Buffer (the grabber's layout, Length bytes) or, without
    // one, the grabber's newest frame; never more than the frame holds.
    void GetSample(TCVBitmap& Bitmap);
    void BufferToTCVBitmap(const uint8_t* Buffer, int32_t Length, TCVBitmap& Bitmap);
    // The grabber's frame size (the name is left alone); nothing written without one.
    void GetCurrentVideoFormat(int32_t& Width, int32_t& Height, std::string& SubtypeName);
    // 100 ns units a frame takes by the stream's rate; 0 when it states none.
    int64_t GetAverageTimePerFrame();

private:
    // The kept list of each kind's names, made on first request.
    std::unique_ptr<TStringList>& NamesOf(qm::media::TMediaDeviceKind Kind);
    TStringList* DeviceList(qm::media::TMediaDeviceKind Kind);
    void Choose(qm::media::TMediaDeviceKind Kind, int32_t Index, int32_t Occurrence,
                std::optional<qm::media::TMediaDeviceChoice>& Choice);
    void Attach(std::unique_ptr<qm::media::TMediaGraph> Graph);
    void PostToWindow(uint32_t Message);

    std::unique_ptr<TStringList> FVideoInputNames, FAudioInputNames, FVideoCodecNames, FAudioCodecNames;
    std::optional<qm::media::TMediaDeviceChoice> FVideoInput, FAudioInput, FVideoCodec, FAudioCodec;
    std::unique_ptr<qm::media::TMediaGraph> FGraph;
    std::atomic<HWND> FNotifyHandle{0};
    std::atomic<uint32_t> FFrameMessage{0};
    std::atomic<uint32_t> FEventMessage{0};
    TRect FRenderSource{}, FRenderDestination{};
};
