// The media graph object over the media layer's graph.
#include "io/media/direct_show.h"

#include "core/bitmap/bitmap.h"
#include "io/component/io_view_link.h"
#include "io/media/motion_jpeg.h"
#include "platform/base/replacing_file.h"
#include "platform/devices/media/media_frame.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/dib.h"
#include "platform/ui/windows/messages.h"
#include "processing/component/corvane_proc.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace qm::direct_show {

using namespace qm::media;

namespace {

// How long each look at a settling graph takes; a seek is waited for as long as the graph moves.
constexpr int32_t kStateWaitMs = 100;
// How long a step to a frame ahead may take before the position is sought instead.
constexpr int32_t kStepWaitMs = 2000;

// The objects that exist, so a message that outlived its object is recognised.
std::mutex gLiveLock;
// Every access takes gLiveLock. The pointers are only compared and never followed, so FromMessage
// can look up the address of an object that is already gone without touching its memory.
std::set<const TCVDirectShow*> gLive;

// Converts by number alone: both enums must list the same formats in the same order, tfNone = 0 up
// to tfTime = 5. GetXTimeFormat casts back the same way, so a format inserted on one side only
// would shift the meaning in both directions.
TMediaTimeFormat ToMedia(TCVTimeFormat Format)
{
    return static_cast<TMediaTimeFormat>(Format);
}

// The same rule as for the time formats: the clocks match by their numbers, from rcDefault = 0 to
// rcAudioOutput = 6.
TMediaClock ToMedia(TCVReferenceClock Clock)
{
    return static_cast<TMediaClock>(Clock);
}

// The writer a capture file's extension asks for, compared in lower case.
TMediaWriter WriterOf(const std::string& FileName)
{
    // The last dot counts: "take.1.AVI" gives ".avi" and so the Avi writer. When the only dot is
    // in a folder name, the text after it includes the separator and the file name, matches
    // neither extension and gives None.
    const size_t dot = FileName.rfind('.');
    if (dot == std::string::npos)
        return TMediaWriter::None;
    std::string extension = FileName.substr(dot);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holds for bytes above 127 where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".avi" ? TMediaWriter::Avi : extension == ".asf" ? TMediaWriter::Asf : TMediaWriter::None;
}

// Makes Bitmap a cv24RGB picture of Width x Height in memory, keeping its storage when it already is one.
void PrepareFrameBitmap(TCVBitmap& Bitmap, int32_t Width, int32_t Height)
{
    if (Bitmap.GetLocation() == cvFile)
        Bitmap.SetLocation(cvMemory);
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.GetWidth() != Width || Bitmap.GetHeight() != Height)
        Bitmap.Allocate(Width, Height, cv24RGB);
}

// Copies the rows of a frame (top row first, Stride apart, Size bytes in all) into the bitmap, each row straight
// into its place; rows the frame's bytes do not hold completely are left as they were.
void CopyFrameRows(const uint8_t* Data, size_t Size, int32_t Stride, TCVBitmap& Bitmap)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    if (Data == nullptr || Stride <= 0 || width <= 0 || height <= 0)
        return;
    // Only pixel bytes are copied, not the padding: a width of 101 needs 303 bytes, so with a
    // Stride of 304 the last byte of each row is skipped. A Stride shorter than the pixels limits
    // the copy instead, so that a row never runs into the next one.
    const size_t rowBytes = std::min(static_cast<size_t>(width) * 3, static_cast<size_t>(Stride));
    for (int32_t y = 0; y < height; ++y) {
        // The bound uses rowBytes, not Stride, so a last row without its padding still counts as
        // complete: with Stride 304, 303 bytes a row and a Size of 607, row 1 starts at 304, ends
        // at exactly 607 and is copied.
        const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(Stride);
        if (offset + rowBytes > Size)
            break;
        std::memcpy(Bitmap.GetScanLine(y), Data + offset, rowBytes);
    }
}

} // namespace
} // namespace qm::direct_show

TCVDirectShow::TCVDirectShow()
{
    const std::lock_guard lock(qm::direct_show::gLiveLock);
    qm::direct_show::gLive.insert(this);
}

// The object leaves gLive first, so messages posted while the graph shuts down no longer find it.
// The inner block releases the lock before the graph is torn down. Disconnect must be called here:
// members are destroyed in reverse order, so FNotifyHandle and the other atomics the callbacks
// read would otherwise end before FGraph.
TCVDirectShow::~TCVDirectShow()
{
    {
        const std::lock_guard lock(qm::direct_show::gLiveLock);
        qm::direct_show::gLive.erase(this);
    }
    Disconnect();
}

// LParam is the pointer PostToWindow sent. The lock is released on return, so the answer holds
// only as long as no other thread destroys the object; take the message on the thread that owns
// it.
TCVDirectShow* TCVDirectShow::FromMessage(intptr_t LParam)
{
    auto* object = reinterpret_cast<TCVDirectShow*>(LParam);
    const std::lock_guard lock(qm::direct_show::gLiveLock);
    return qm::direct_show::gLive.count(object) != 0 ? object : nullptr;
}

// Devices ---------------------------------------------------------------------------------------------------------

std::unique_ptr<TStringList>& TCVDirectShow::NamesOf(qm::media::TMediaDeviceKind Kind)
{
    switch (Kind) {
    case qm::media::TMediaDeviceKind::VideoInput:
        return FVideoInputNames;
    case qm::media::TMediaDeviceKind::AudioInput:
        return FAudioInputNames;
    case qm::media::TMediaDeviceKind::VideoCodec:
        return FVideoCodecNames;
    // Leaves the switch for the return below, which also gives every path a result.
    case qm::media::TMediaDeviceKind::AudioCodec:
        break;
    }
    return FAudioCodecNames;
}

TStringList* TCVDirectShow::DeviceList(qm::media::TMediaDeviceKind Kind)
{
    std::unique_ptr<TStringList>& list = NamesOf(Kind);
    // A null pointer means the kind was not listed yet. A list that came back empty is kept as
    // well, so the devices are not searched again, and an index a caller got from the list keeps
    // its meaning.
    if (!list) {
        list = std::make_unique<TStringList>();
        for (const std::string& name : qm::media::ListMediaDevices(Kind))
            list->Add(name);
    }
    return list.get();
}

TStringList* TCVDirectShow::GetVideoInputs()
{
    return DeviceList(qm::media::TMediaDeviceKind::VideoInput);
}

TStringList* TCVDirectShow::GetAudioInputs()
{
    return DeviceList(qm::media::TMediaDeviceKind::AudioInput);
}

TStringList* TCVDirectShow::GetVideoCodecs()
{
    return DeviceList(qm::media::TMediaDeviceKind::VideoCodec);
}

TStringList* TCVDirectShow::GetAudioCodecs()
{
    return DeviceList(qm::media::TMediaDeviceKind::AudioCodec);
}

void TCVDirectShow::Choose(qm::media::TMediaDeviceKind Kind, int32_t Index, int32_t Occurrence,
                           std::optional<qm::media::TMediaDeviceChoice>& Choice)
{
    if (Index < 0) {
        Choice.reset();
        return;
    }
    TStringList* list = DeviceList(Kind);
    if (Index >= list->GetCount())
        return;
    // The device is looked up again by name: one that is gone by now is no choice.
    const std::string& name = list->GetStrings(Index);
    // Index points into the kept list, but Occurrence is counted in a fresh one. With two devices
    // named "Cam" present, matches is 2: Occurrence 0 or 1 is stored with the name, while 2 or a
    // negative value clears the choice.
    int32_t matches = 0;
    for (const std::string& listed : qm::media::ListMediaDevices(Kind))
        matches += listed == name ? 1 : 0;
    if (Occurrence >= 0 && Occurrence < matches)
        Choice = qm::media::TMediaDeviceChoice{name, Occurrence};
    else
        Choice.reset();
}

void TCVDirectShow::SetVideoInput(int32_t Index, int32_t Occurrence)
{
    Choose(qm::media::TMediaDeviceKind::VideoInput, Index, Occurrence, FVideoInput);
}

void TCVDirectShow::SetAudioInput(int32_t Index, int32_t Occurrence)
{
    Choose(qm::media::TMediaDeviceKind::AudioInput, Index, Occurrence, FAudioInput);
}

// Compressors are chosen by name alone: Occurrence is fixed at 0, so of several with one name the
// first is taken.
void TCVDirectShow::SetVideoCodec(int32_t Index)
{
    Choose(qm::media::TMediaDeviceKind::VideoCodec, Index, 0, FVideoCodec);
}

void TCVDirectShow::SetAudioCodec(int32_t Index)
{
    Choose(qm::media::TMediaDeviceKind::AudioCodec, Index, 0, FAudioCodec);
}

// Building --------------------------------------------------------------------------------------------------------

void TCVDirectShow::Connect()
{
    // The view clears this flag while it handles a frame. Setting it before the graph is built
    // keeps a flag left cleared from silencing the new graph's frame messages.
    FrameWanted = true;
    if (!DiscPath.empty())
        DVDConnect();
    else
        StdConnect();
}

void TCVDirectShow::StdConnect()
{
    // The plan takes the settings as they stand now; changing a field or a choice afterwards has
    // no effect on this graph, only on the next connect.
    qm::media::TMediaGraphPlan plan;
    plan.VideoInput = FVideoInput;
    plan.AudioInput = FAudioInput;
    plan.VideoCodec = FVideoCodec;
    plan.AudioCodec = FAudioCodec;
    plan.MediaFile = MediaFileName;
    plan.CaptureFile = CaptureFileName;
    plan.Writer = qm::direct_show::WriterOf(CaptureFileName);
    plan.GrabFrames = GrabFrames;
    plan.ShowVideo = ShowVideo;
    plan.PlayAudio = PlayAudio;
    plan.Clock = qm::direct_show::ToMedia(ClockSource);
    plan.JpegDecoder = MotionJpegDecoder();
    Attach(qm::media::TMediaGraph::Build(plan));
}

void TCVDirectShow::DVDConnect()
{
    std::unique_ptr<qm::media::TMediaGraph> graph = qm::media::TMediaGraph::BuildDvd();
    // Set only once the DVD graph exists. The field stays true afterwards, so a later StdConnect
    // shows video too unless the caller resets it.
    if (graph)
        ShowVideo = true;
    Attach(std::move(graph));
}

void TCVDirectShow::Attach(std::unique_ptr<qm::media::TMediaGraph> Graph)
{
    // The old graph goes first: its threads stop before the new one can post anything.
    FGraph.reset();
    FGraph = std::move(Graph);
    // Both lists are refilled before the test for a graph, so a connect that made none does not
    // leave the previous device's formats and inputs behind.
    FillVideoFormats();
    FillVideoInputSources();
    if (!FGraph)
        return;
    // The grabber tells the window of each frame only when there was a window to tell at connect time.
    if (FGraph->HasGrabber() && FNotifyHandle.load() != 0)
        FGraph->SetFrameCallback([this] {
            if (FrameWanted.load())
                PostToWindow(FFrameMessage.load());
        });
    if (FNotifyHandle.load() != 0)
        FGraph->SetEventCallback([this] { PostToWindow(FEventMessage.load()); });
    // Reset before the callback is installed: a flag left true by the old graph would make the
    // exchange below hold back the new graph's frames.
    FVideoFramePosted = false;
    if (FGraph->HasRenderer())
        FGraph->SetRenderCallback([this] {
            // The exchange lets one message through until VideoFrameTaken clears the flag: three
            // frames arriving before that post once. The handle is tested first, because without a
            // window the flag would be set with no message on its way to get it cleared.
            if (FNotifyHandle.load() != 0 && !FVideoFramePosted.exchange(true))
                PostToWindow(CVM_DSHOWVIDEOFRAME);
        });
    if (Controls() != nullptr && Controls()->HasTuner())
        ConnectCrossbarAudioDecoder();
}

void TCVDirectShow::PostToWindow(uint32_t Message)
{
    // Read once into a local, so the handle tested is the one posted to even if SetNotifyWindow
    // changes it meanwhile; the callbacks call this from the graph's side.
    const HWND window = FNotifyHandle.load();
    if (window != 0)
        PostMessage(window, Message, 0, reinterpret_cast<LPARAM>(this));
}

// Drops the graph only. The device choices, the name lists, the file names and the notify window
// stay, so Connect can build again from them.
void TCVDirectShow::Disconnect()
{
    FGraph.reset();
}

// Running and seeking ---------------------------------------------------------------------------------------------

void TCVDirectShow::Run()
{
    if (FGraph)
        FGraph->Run();
}

void TCVDirectShow::Pause()
{
    if (FGraph)
        FGraph->Pause();
}

void TCVDirectShow::Stop()
{
    if (FGraph)
        FGraph->Stop();
}

TCVDirectShowState TCVDirectShow::State()
{
    // This form may block for up to 100 ms while a state change is under way; State(0) answers at
    // once.
    return State(qm::direct_show::kStateWaitMs);
}

TCVDirectShowState TCVDirectShow::State(int32_t WaitMs)
{
    // The cast relies on the media layer numbering its states as here: stopped 0, paused 1,
    // running 2.
    return FGraph ? static_cast<TCVDirectShowState>(FGraph->State(WaitMs)) : gsStopped;
}

void TCVDirectShow::SetRate(double Rate)
{
    if (FGraph)
        FGraph->SetRate(Rate);
}

double TCVDirectShow::GetRate()
{
    return FGraph ? FGraph->Rate() : 0;
}

void TCVDirectShow::SetXTimeFormat(TCVTimeFormat Format)
{
    if (FGraph)
        FGraph->SetTimeFormat(qm::direct_show::ToMedia(Format));
}

TCVTimeFormat TCVDirectShow::GetXTimeFormat()
{
    return FGraph ? static_cast<TCVTimeFormat>(FGraph->TimeFormat()) : tfNone;
}

int64_t TCVDirectShow::ConvertTimeFormat(int64_t Value, TCVTimeFormat From, TCVTimeFormat To)
{
    if (!FGraph)
        return 0;
    // A conversion the graph cannot make also gives 0, so the result alone does not tell it from a
    // true 0. GetDuration and GetPosition answer an unknown value in the same way.
    return FGraph->Convert(Value, qm::direct_show::ToMedia(From), qm::direct_show::ToMedia(To)).value_or(0);
}

int64_t TCVDirectShow::GetDuration()
{
    return FGraph ? FGraph->Duration().value_or(0) : 0;
}

int64_t TCVDirectShow::GetPosition()
{
    return FGraph ? FGraph->Position().value_or(0) : 0;
}

bool TCVDirectShow::SetPosition(int64_t Position)
{
    if (!FGraph)
        return false;
    // Reading frame after frame, each seek would decode again from the last keyframe: a frame a little ahead of
    // the one shown is reached by decoding on from it.
    if (FGraph->StepTo(Position, qm::direct_show::kStepWaitMs))
        return true;
    // The result is kept rather than returned at once: even after a failed seek the loop waits
    // until the graph is at rest.
    const bool sought = FGraph->Seek(Position);
    // Each round waits up to 100 ms and there is no limit on the rounds; only a settled or a stuck
    // graph ends the loop. Settled is tested first, so a graph that came to rest in the last look
    // is judged by its frame and not as stuck.
    for (;;) {
        bool settled = false;
        FGraph->State(qm::direct_show::kStateWaitMs, &settled);
        // A seek settles too when its frame could not be decoded: the grabber then holds another frame, or none.
        if (settled)
            return sought && !FGraph->Failed() && FGraph->GrabberHolds(Position);
        if (FGraph->Stuck())
            return false;
    }
}

bool TCVDirectShow::GetEndOfStream()
{
    // True without a graph, so a loop that reads until the end stops at once.
    return !FGraph || FGraph->Ended();
}

// Events ----------------------------------------------------------------------------------------------------------

void TCVDirectShow::SetNotifyWindow(HWND Window, uint32_t FrameMessage, uint32_t EventMessage)
{
    FNotifyHandle = Window;
    FFrameMessage = FrameMessage;
    FEventMessage = EventMessage;
    // Only the event callback is installed here. The frame and render callbacks come from Attach,
    // and the frame callback only if a window was set by then, so a window first given after
    // Connect gets no frame messages until the next connect. With Window 0 the callback stays but
    // PostToWindow sends nothing.
    if (FGraph)
        FGraph->SetEventCallback([this] { PostToWindow(FEventMessage.load()); });
}

// Takes one event off the graph's queue per call and writes EventCode only when it returns true;
// calling until false empties the queue.
bool TCVDirectShow::GetEventCode(int32_t& EventCode)
{
    if (!FGraph)
        return false;
    const std::optional<int32_t> code = FGraph->TakeEvent();
    if (!code)
        return false;
    EventCode = *code;
    return true;
}

void TCVDirectShow::SaveGraph(const std::string& FileName)
{
    if (!FGraph)
        return;
    const std::string text = FGraph->Describe();
    qm::ReplaceFileContent(FileName, text.data(), static_cast<int64_t>(text.size()));
}

// The renderer ----------------------------------------------------------------------------------------------------

void TCVDirectShow::SetVideoRenderRect(const TRect& Source, const TRect& Destination)
{
    // Without a renderer the rectangles are dropped, so set them after connecting. Once stored
    // they outlive the graph and apply to the next one; they take effect at the next RepaintVideo.
    if (!GetRendersVideo())
        return;
    FRenderSource = Source;
    FRenderDestination = Destination;
}

void TCVDirectShow::GetVideoRenderRect(TRect& Source, TRect& Destination)
{
    if (!GetRendersVideo())
        return;
    Source = FRenderSource;
    Destination = FRenderDestination;
}

void TCVDirectShow::GetVideoRenderNativeSize(int32_t& Width, int32_t& Height)
{
    if (!GetRendersVideo())
        return;
    const qm::media::TMediaFrameView frame = FGraph->RenderedFrame();
    // Until the renderer has a frame, Width and Height keep the caller's values, so give them a
    // start value.
    if (!frame.Valid())
        return;
    Width = frame.Format().Width;
    Height = frame.Format().Height;
}

void TCVDirectShow::RepaintVideo(HWND Window, TCanvas& Canvas)
{
    (void)Window; // the canvas is the window's
    if (!GetRendersVideo())
        return;
    const qm::media::TMediaFrameView frame = FGraph->RenderedFrame();
    // For a width of 101, 24-bit pixels take 303 bytes and a DIB row is rounded up to a multiple
    // of 4, so only a Stride of 304 passes the test below.
    const qm::media::TMediaVideoFormat& format = frame.Format();
    // The bitmap drawing reads rows at the DIB row length of the width: a frame laid out otherwise is not drawn.
    if (!frame.Valid() || format.Width <= 0 || format.Height <= 0 ||
        static_cast<uint64_t>(format.Stride) != qm::media::DibRowLength(static_cast<uint32_t>(format.Width), 24) ||
        frame.Size() < static_cast<size_t>(format.Stride) * static_cast<size_t>(format.Height))
        return;
    // An empty or reversed source, such as the zero rectangle the object starts with, means the
    // whole frame.
    TRect source = FRenderSource;
    if (source.Right <= source.Left || source.Bottom <= source.Top)
        source = TRect{0, 0, format.Width, format.Height};
    // An empty destination has no such default: nothing is painted until SetVideoRenderRect has
    // given a place.
    const TRect& to = FRenderDestination;
    if (to.Right <= to.Left || to.Bottom <= to.Top)
        return;
    TBitmapInfo info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = format.Width;
    info.bmiHeader.biHeight = -format.Height; // the frame's rows lie top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // The rectangles hold edges while the call wants sizes: Left 10 and Right 330 give a width of
    // 320.
    StretchDIBits(Canvas, to.Left, to.Top, to.Right - to.Left, to.Bottom - to.Top, source.Left, source.Top,
                  source.Right - source.Left, source.Bottom - source.Top, frame.Data(), info, DIB_RGB_COLORS, SRCCOPY);
}

// Frames ----------------------------------------------------------------------------------------------------------

void TCVDirectShow::GetSample(TCVBitmap& Bitmap)
{
    if (!FGraph)
        return;
    if (FGraph->HasRenderer()) {
        // Read before PrepareFrameBitmap, which may reallocate the bitmap to the frame's size. A
        // 320 x 240 bitmap given a 640 x 480 frame becomes 640 x 480 and is then resampled back;
        // an empty bitmap simply keeps the frame's size.
        const int32_t width = Bitmap.GetWidth();
        const int32_t height = Bitmap.GetHeight();
        const qm::media::TMediaFrameView frame = FGraph->RenderedFrame();
        if (frame.Valid()) {
            qm::direct_show::PrepareFrameBitmap(Bitmap, frame.Format().Width, frame.Format().Height);
            qm::direct_show::CopyFrameRows(frame.Data(), frame.Size(), frame.Format().Stride, Bitmap);
            // The renderer shows the video at the window's size; the picture keeps the size it had.
            if (width > 0 && height > 0 && (width != Bitmap.GetWidth() || height != Bitmap.GetHeight())) {
                const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
                proc->SetAutoUndo(false);
                proc->SetAttachedCVBitmap(&Bitmap);
                proc->Resample(width, height, rfNone);
                // Detached before proc is released at the end of the block, since the bitmap
                // belongs to the caller.
                proc->SetAttachedCVBitmap(nullptr);
            }
        }
    }
    // Runs last, so a grabbed frame replaces the renderer's picture and brings its own size,
    // without resampling. When the grabber holds no frame, the renderer's picture stays.
    if (FGraph->HasGrabber())
        BufferToTCVBitmap(nullptr, 0, Bitmap);
}

void TCVDirectShow::BufferToTCVBitmap(const uint8_t* Buffer, int32_t Length, TCVBitmap& Bitmap)
{
    if (!FGraph || !FGraph->HasGrabber())
        return;
    const std::optional<qm::media::TMediaVideoFormat> format = FGraph->GrabberFormat();
    if (!format || format->Width <= 0 || format->Height <= 0)
        return;
    // A caller's buffer carries no layout of its own and is read with the grabber's current
    // format, so it must come from this graph's grabber.
    if (Buffer != nullptr) {
        qm::direct_show::PrepareFrameBitmap(Bitmap, format->Width, format->Height);
        // A negative Length counts as 0, because cast to size_t it would become a huge size and
        // defeat the bound in CopyFrameRows. With 0 the bitmap still gets its format and size, but
        // no row is written.
        qm::direct_show::CopyFrameRows(Buffer, Length > 0 ? static_cast<size_t>(Length) : 0, format->Stride, Bitmap);
        return;
    }
    const qm::media::TMediaFrameView frame = FGraph->GrabbedFrame();
    if (!frame.Valid() || frame.Size() == 0)
        return;
    // Size and stride come from the frame itself and not from the format read above, so they
    // belong to the bytes being copied even if the stream's format changed in between.
    qm::direct_show::PrepareFrameBitmap(Bitmap, frame.Format().Width, frame.Format().Height);
    qm::direct_show::CopyFrameRows(frame.Data(), frame.Size(), frame.Format().Stride, Bitmap);
}
