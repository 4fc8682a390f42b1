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
#include <vector>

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

// The pages ShowPropertyPages opens: of the chosen devices, compressors, crossbar or tuner.
enum TCVPropertyPages : uint8_t
{
    cvpVideoInput,
    cvpAudioInput,
    cvpVideoCodec,
    cvpAudioCodec,
    cvpVideoInputSource,
    cvpTuner
};

// Whose pages: the element's own, or those of its first input or output.
enum TCVPropertyPagesType : uint8_t
{
    cvtFilter,
    cvtInput,
    cvtOutput
};

// The DVD menus; value + 2 is the menu's identifier.
enum TCVDVDMenu : uint8_t
{
    cvdmTITLE,
    cvdmROOT,
    cvdmSUBPICTURE,
    cvdmAUDIO,
    cvdmANGLE,
    cvdmCHAPTER
};

// The analog TV standards, in the order of the standards table (platform/devices/media/analog_standards.h).
enum TCVTVStandard : uint8_t
{
    cvvsNONE,
    cvvsNTSC_M,
    cvvsNTSC_M_J,
    cvvsNTSC_433,
    cvvsPAL_B,
    cvvsPAL_D,
    cvvsPAL_H,
    cvvsPAL_I,
    cvvsPAL_M,
    cvvsPAL_N,
    cvvsPAL_60,
    cvvsSECAM_B,
    cvvsSECAM_D,
    cvvsSECAM_G,
    cvvsSECAM_H,
    cvvsSECAM_K,
    cvvsSECAM_K1,
    cvvsSECAM_L,
    cvvsSECAM_L1,
    cvvsPAL_N_COMBO
};

// A set of standards: bit i holds standard i.
using TCVTVStandards = uint32_t;

// One capability of the capture device: its subtype's name (empty when the subtype table lacks it), its bit rate
// (0 when the device states none), the names of the analog standards the device offers (blank-separated, empty
// without them), and the output sizes it allows (a fixed size: both ends equal, step 0).
struct TCVVideoFormat
{
    std::string SubtypeName;
    uint32_t DataRate = 0;
    std::string StandardNames;
    int32_t MinimumWidth = 0;
    int32_t MinimumHeight = 0;
    int32_t MaximumWidth = 0;
    int32_t MaximumHeight = 0;
    int32_t WidthStep = 0;
    int32_t HeightStep = 0;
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
    // The capture device's formats and the names of its crossbar's inputs, refilled at each connect (empty
    // without a video device).
    std::vector<TCVVideoFormat> VideoFormatList;
    TStringList InputSourceNames;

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

    // An entry of VideoFormatList (EListError for a bad index), and how many there are.
    const TCVVideoFormat& GetVideoFormats(int32_t Index) const;
    int32_t GetVideoFormatsCount() const { return static_cast<int32_t>(VideoFormatList.size()); }
    // Fill the two lists from the graph's video device (direct_show_formats.cpp); Connect calls both.
    void FillVideoFormats();
    void FillVideoInputSources();
    void ClearVideoFormats() { VideoFormatList.clear(); }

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
    // Seeks, then waits for the graph to settle as long as it moves (by the tick count); false when the seek
    // failed, the graph stopped moving before it settled, or the grabber holds no frame of that position. A paused file
    // graph steps on to a position a few frames ahead instead, when that lands on the frame the seek would give.
    bool SetPosition(int64_t Position);
    bool GetEndOfStream();

    // The window and the two messages; a graph that exists posts its events there from now on.
    void SetNotifyWindow(HWND Window, uint32_t FrameMessage, uint32_t EventMessage);
    HWND GetNotifyHandle() const { return FNotifyHandle.load(); }
    uint32_t GetFrameMessage() const { return FFrameMessage.load(); }
    uint32_t GetGraphEventMessage() const { return FEventMessage.load(); }
    // The oldest event not read yet.
    bool GetEventCode(int32_t& EventCode);
    // Writes the graph's text description (nothing without a graph), replacing a file of the name whole.
    void SaveGraph(const std::string& FileName);

    // The renderer that paints into the window: whether there is one, the part of the video it shows and where.
    bool GetRendersVideo() const { return FGraph != nullptr && FGraph->HasRenderer(); }
    void SetVideoRenderRect(const TRect& Source, const TRect& Destination);
    void GetVideoRenderRect(TRect& Source, TRect& Destination);
    void GetVideoRenderNativeSize(int32_t& Width, int32_t& Height);
    void RepaintVideo(HWND Window, TCanvas& Canvas);
    // The window is told of the renderer's new frames with CVM_DSHOWVIDEOFRAME, one at a time: it calls this when it
    // takes the message, and the next frame that comes tells it again. Frames are so shown at the stream's rate, or
    // at the rate the window paints when that is lower.
    void VideoFrameTaken() { FVideoFramePosted = false; }

    // Frames into pictures (cv24RGB in memory). GetSample: the renderer's frame resampled to the bitmap's size,
    // then the grabber's in its place. BufferToTCVBitmap: Buffer (the grabber's layout, Length bytes) or, without
    // one, the grabber's newest frame; never more than the frame holds.
    void GetSample(TCVBitmap& Bitmap);
    void BufferToTCVBitmap(const uint8_t* Buffer, int32_t Length, TCVBitmap& Bitmap);
    // The video device's capture format, its size and its subtype's name (empty when the table lacks it); else
    // the grabber's frame size (the name left alone); else nothing is written.
    void GetCurrentVideoFormat(int32_t& Width, int32_t& Height, std::string& SubtypeName);
    // Asks the video device for Width x Height in the named subtype (the table's first, "CLPL", for a name it
    // lacks; empty: the subtype it has), the renderer reconnected around the change. Nothing without a device.
    void SetCurrentVideoFormat(int32_t Width, int32_t Height, const std::string& SubtypeName);
    // 100 ns units a frame takes: by the device's format, else the grabber's; when that gives 0, measured by
    // running the graph until its frames move, giving up (0) after 2 s of the tick count.
    int64_t GetAverageTimePerFrame();
    // The same from the format alone: 0 when it states no rate. Readers that seek by frame want the stated rate,
    // not an average of the first frames.
    int64_t GetFormatTimePerFrame();
    // (Re)creates the renderer in a graph that shows video: the old one is dropped and a new one takes its stream,
    // the graph keeping its state (running, paused or stopped); the window is then told to paint the video's place,
    // the picture around it not erased. Nothing without a renderer: there is no stream to give a new one.
    void VMRCreate();
    void VMRDisconnectInPin();
    void VMRReconnectInPin();

    // The analog chain of a Video4Linux device: the crossbar's input routed to the video decoder (0 without), the
    // tuner's channel and signal, the TV standards, VCR locking. Without the device's controls they do nothing.
    int32_t GetInputSource();
    void SetInputSource(int32_t Input);
    // Routes the tuner's sound to the audio decoder (done at connect time when there is a tuner).
    void ConnectCrossbarAudioDecoder();
    void SetVideoTunerChannel(int32_t Channel);
    int32_t GetVideoTunerChannel();
    bool TunerFindSignal();
    TCVTVStandards GetSupportedTVStandards();
    void SetTVStandard(TCVTVStandard Standard);
    void SetVCRHorizontalLocking(bool Locked);

    // The video compressor's quality from 0 to 1; 0 when it has none.
    void SetVideoCodecQuality(double Quality);
    double GetVideoCodecQuality();
    // Steps a paused graph Frames frames on; true when its renderers took the step.
    bool Step(int32_t Frames);

    // Property pages of an element or a pad of the graph: false when it has none to show; with CheckOnly, true
    // without showing them. Otherwise true once they were shown; changes the user confirms are applied.
    bool ShowFilterPropertyPages(GstElement* Filter, bool CheckOnly);
    bool ShowPinPropertyPages(GstPad* Pin, bool CheckOnly);
    // The pages of a chosen device or compressor in the graph (the file source stands in for a device that is not
    // chosen), or of its first input or output; the crossbar's and the tuner's are the capture device's controls.
    // Connects first when there is no graph. A DVD graph's pins have no pages.
    bool ShowPropertyPages(TCVPropertyPages Page, TCVPropertyPagesType Kind, bool CheckOnly);

    // DVD navigation, with a DVD graph. Titles and chapters count from 1; a time code takes a byte each.
    void DVDSelectAt(int32_t X, int32_t Y);
    void DVDActivateButton();
    void DVDPlayAt(int32_t Title, int32_t Chapter);
    void DVDPlayAt(int32_t Title, int32_t Hours, int32_t Minutes, int32_t Seconds, int32_t Frames);
    void DVDShowMenu(TCVDVDMenu Menu);
    void DVDPlayAdvanced(bool Forward, double Speed);
    // A property of the disc by name (case-insensitive): NUMOFVOLUMES, VOLUME, SIDE, NUMOFTITLES, DISCID,
    // NUMOFCHAPTERS (of the title Parameter names), TITLE, CHAPTER, TIME, TOTALTITLETIME. Empty without a DVD
    // graph; "Invalid Property" for other names, and for values the disc does not give or gives out of range.
    std::string DVDGetProperty(const std::string& Name, const std::string& Parameter);

private:
    // The kept list of each kind's names, made on first request.
    std::unique_ptr<TStringList>& NamesOf(qm::media::TMediaDeviceKind Kind);
    TStringList* DeviceList(qm::media::TMediaDeviceKind Kind);
    void Choose(qm::media::TMediaDeviceKind Kind, int32_t Index, int32_t Occurrence,
                std::optional<qm::media::TMediaDeviceChoice>& Choice);
    void Attach(std::unique_ptr<qm::media::TMediaGraph> Graph);
    void PostToWindow(uint32_t Message);
    // The frame duration by watching the frames move.
    int64_t MeasureTimePerFrame();
    qm::media::TVideoDeviceControls* Controls() const;
    qm::media::TDvdNavigator* Dvd() const;
    bool ShowPages(std::unique_ptr<qm::media::TMediaPropertyPages> Pages, bool CheckOnly);

    std::unique_ptr<TStringList> FVideoInputNames, FAudioInputNames, FVideoCodecNames, FAudioCodecNames;
    std::optional<qm::media::TMediaDeviceChoice> FVideoInput, FAudioInput, FVideoCodec, FAudioCodec;
    std::unique_ptr<qm::media::TMediaGraph> FGraph;
    std::atomic<HWND> FNotifyHandle{0};
    std::atomic<uint32_t> FFrameMessage{0};
    std::atomic<uint32_t> FEventMessage{0};
    std::atomic<bool> FVideoFramePosted{false};
    TRect FRenderSource{}, FRenderDestination{};
};
