// Shared pieces of the I/O component tests: a small picture format with a recording reader and writer, a test
// component that takes that format as the codec of chosen built-in codes, a plug-in format, a view double with
// a window that records posted messages, and temporary files.
#pragma once

#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "io/component/io_view_link.h"
#include "io/formats/format_descriptor.h"
#include "io/formats/format_registry.h"
#include "platform/base/component.h"
#include "platform/base/exceptions.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "processing/component/view_services.h"
#include "support/byte_fixtures.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

// The plug-in format the tests register: its code, extension and the two bytes its files begin with.
inline constexpr TIOFileTypeCode kPluginCode = ioPluginBase;
inline constexpr const char* kPluginExtension = "QPL";

// A tiny picture format: two tag bytes, width and height (int32, little-endian), then cv24RGB rows top first.
// "BM" as tag makes the content look like a Windows bitmap to detection; "QP" is the plug-in's.
inline std::vector<uint8_t> TinyPicture(const char* Tag, int32_t Width, int32_t Height, uint8_t Fill)
{
    RecordWriter w;
    w.WriteU8(static_cast<uint8_t>(Tag[0]));
    w.WriteU8(static_cast<uint8_t>(Tag[1]));
    w.WriteI32(Width);
    w.WriteI32(Height);
    for (int32_t i = 0; i < Width * Height * 3; ++i)
        w.WriteU8(Fill);
    // Detection of a Windows bitmap needs more than 14 bytes.
    for (int i = 0; i < 8; ++i)
        w.WriteU8(0);
    return w.Take();
}

// What the tiny codec does when called, and what it saw. Reset by every fixture.
struct TCodecLog
{
    enum TMode
    {
        Normal,
        NoPicture, // the reader ends well and gives no picture
        Fail,
        Throw,
        WaitForGate,
        RunUntilAborted
    };

    static TCodecLog& Get()
    {
        static TCodecLog log;
        return log;
    }
    void Reset()
    {
        const std::lock_guard lock(Lock);
        Mode = Normal;
        Reads = 0;
        Writes = 0;
        Previews = 0;
        LastWrittenFormat = cvnull;
        ReaderThreads.clear();
        GateOpen = false;
        InReader = false;
        Steps = 0;
    }
    void OpenGate()
    {
        {
            const std::lock_guard lock(Lock);
            GateOpen = true;
        }
        Changed.notify_all();
    }
    // Waits until the reader runs (on whichever thread); a generous bound keeps a broken test from hanging.
    bool WaitUntilInReader()
    {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(20), [this] { return InReader; });
    }

    std::mutex Lock;
    std::condition_variable Changed;
    TMode Mode = Normal;
    int Reads = 0;
    int Writes = 0;
    int Previews = 0;
    TCVPixelFormat LastWrittenFormat = cvnull;
    std::vector<std::thread::id> ReaderThreads;
    bool GateOpen = false;
    bool InReader = false;
    std::atomic<int> Steps{0};
};

inline void TinyRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    TCodecLog& log = TCodecLog::Get();
    TCodecLog::TMode mode;
    {
        const std::lock_guard lock(log.Lock);
        log.ReaderThreads.push_back(std::this_thread::get_id());
        (Preview ? log.Previews : log.Reads)++;
        log.InReader = true;
        mode = log.Mode;
    }
    log.Changed.notify_all();
    if (mode == TCodecLog::Throw)
        throw EReadError("Stream read error");
    if (mode == TCodecLog::Fail) {
        SetAborted(Progress);
        return;
    }
    if (mode == TCodecLog::NoPicture)
        return;
    if (mode == TCodecLog::WaitForGate) {
        std::unique_lock lock(log.Lock);
        log.Changed.wait(lock, [&log] { return log.GateOpen; });
    }
    if (mode == TCodecLog::RunUntilAborted) {
        Progress.PercentFactor = 1;
        while (!ReportProgress(Progress, log.Steps++ % 100)) {
        }
        return;
    }
    uint8_t head[10];
    if (Stream->Read(head, 10) != 10) {
        SetAborted(Progress);
        return;
    }
    RecordReader r(head + 2, 8);
    const int32_t width = r.ReadI32();
    const int32_t height = r.ReadI32();
    Params.Width = width;
    Params.Height = height;
    if (Preview)
        return;
    Progress.PercentFactor = 100.0 / std::max(height, 1);
    if (!Bitmap->Allocate(width, height, cv24RGB)) {
        SetAborted(Progress);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        if (Stream->Read(Bitmap->GetScanLine(y), width * 3) != width * 3) {
            SetAborted(Progress);
            return;
        }
        ReportProgress(Progress, y + 1);
    }
}

inline void TinyWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals&, TProgressRec& Progress, const char* Tag)
{
    TCodecLog& log = TCodecLog::Get();
    TCodecLog::TMode mode;
    {
        const std::lock_guard lock(log.Lock);
        ++log.Writes;
        log.LastWrittenFormat = Bitmap->GetPixelFormat();
        mode = log.Mode;
    }
    if (mode == TCodecLog::Throw)
        throw EWriteError("Stream write error");
    if (mode == TCodecLog::Fail) {
        SetAborted(Progress);
        return;
    }
    TCVBitmap copy;
    copy.Assign(Bitmap);
    copy.SetPixelFormat(cv24RGB);
    RecordWriter w;
    w.WriteU8(static_cast<uint8_t>(Tag[0]));
    w.WriteU8(static_cast<uint8_t>(Tag[1]));
    w.WriteI32(copy.GetWidth());
    w.WriteI32(copy.GetHeight());
    for (int32_t y = 0; y < copy.GetHeight(); ++y)
        w.WriteBytes(copy.GetScanLine(y), static_cast<size_t>(copy.GetWidth() * 3));
    for (int i = 0; i < 8; ++i)
        w.WriteU8(0);
    Stream->WriteBuffer(w.Bytes().data(), static_cast<int32_t>(w.Bytes().size()));
}

inline void TinyWriteBM(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    TinyWrite(Stream, Bitmap, Params, Progress, "BM");
}

inline void TinyWritePlugin(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    TinyWrite(Stream, Bitmap, Params, Progress, "QP");
}

inline bool TryPlugin(TStream* Stream, TIOFileTypeCode)
{
    uint8_t tag[2];
    const int32_t got = Stream->Read(tag, 2);
    Stream->Seek(-got, soCurrent);
    return got == 2 && tag[0] == 'Q' && tag[1] == 'P';
}

// Registers the plug-in format for the life of the object.
class TPluginFormat
{
public:
    TPluginFormat()
    {
        auto entry = std::make_unique<TCVFileFormatInfo>();
        entry->FileType = kPluginCode;
        entry->FullName = "Test plug-in";
        entry->Extension = kPluginExtension;
        entry->InternalFormat = false;
        entry->ReadFunction = &TinyRead;
        entry->WriteFunction = &TinyWritePlugin;
        entry->TryFunction = &TryPlugin;
        CVFileFormatAdd(std::move(entry));
    }
    ~TPluginFormat() { CVFileFormatRemove(kPluginCode); }
    TPluginFormat(const TPluginFormat&) = delete;
    TPluginFormat& operator=(const TPluginFormat&) = delete;
};

// The I/O component with the tiny codec standing in for the codecs of chosen built-in codes; every other code
// keeps the codec slots of the build. It records the URLs it is asked to load.
class TTestIO : public TCorvaneIO
{
public:
    explicit TTestIO(TComponent* AOwner = nullptr) : TCorvaneIO(AOwner) { UseTinyCodecFor({ioBMP}); }

    void UseTinyCodecFor(const std::set<TIOFileTypeCode>& Codes)
    {
        FFormats.clear();
        for (const TIOFileTypeCode code : Codes) {
            TCVFormatDescriptor format = *qm::FindFormatDescriptor(code);
            format.Read = &TinyRead;
            format.Write = &TinyWriteBM;
            // The tiny codec stands for the whole codec, the format's own load and save steps included.
            format.ReadStep = nullptr;
            format.WriteStep = nullptr;
            FFormats[code] = format;
        }
    }

    void LoadFromURL(const std::string& URL) override
    {
        URLs.push_back(URL);
        TCorvaneIO::LoadFromURL(URL);
    }

    using TCorvaneIO::StartAsync;

    std::vector<std::string> URLs;

protected:
    const TCVFormatDescriptor* GetFormatDescriptor(TIOFileTypeCode FileType) const override
    {
        const auto it = FFormats.find(FileType);
        return it != FFormats.end() ? &it->second : TCorvaneIO::GetFormatDescriptor(FileType);
    }

private:
    std::map<TIOFileTypeCode, TCVFormatDescriptor> FFormats;
};

// Counts the component's events and notes the threads they ran on.
struct TEventLog
{
    explicit TEventLog(TCorvaneIO& IO)
    {
        IO.OnProgress = [this](TObject*, int32_t Percent) {
            const std::lock_guard lock(Lock);
            Progress.push_back(Percent);
        };
        IO.OnFinishWork = [this](TObject*) {
            const std::lock_guard lock(Lock);
            ++Finishes;
            FinishThreads.push_back(std::this_thread::get_id());
        };
    }
    int FinishCount()
    {
        const std::lock_guard lock(Lock);
        return Finishes;
    }

    std::mutex Lock;
    std::vector<int32_t> Progress;
    int Finishes = 0;
    std::vector<std::thread::id> FinishThreads;
};

// A view with one picture (or a class-library bitmap), a window that may sit in a parent, and a message queue
// that the test delivers on its own thread as the user-interface loop would.
class TIOViewDouble : public TComponent, public TCVViewServices, public TCVIOViewLink
{
public:
    struct TPosted
    {
        uint32_t Msg;
        uintptr_t WParam;
        std::thread::id PostedFrom;
    };

    explicit TIOViewDouble(TComponent* AOwner = nullptr) : TComponent(AOwner)
    {
        Picture = std::make_unique<TCVBitmap>(4, 3, cv24RGB);
    }

    void BeforeDestruction() override
    {
        if (NotifyCallbacksOnDestroy)
            FireBitmapChange(true);
        TComponent::BeforeDestruction();
    }

    // The view services.
    TComponent* GetViewComponent() override { return this; }
    TBitmap* GetFBitmap() override { return Legacy.get(); }
    TCVBitmap* GetCVBitmap() override { return Legacy ? nullptr : Picture.get(); }
    TColor GetBackground() override { return Background; }
    void SetBackGround(TColor Value) override { Background = Value; }
    int32_t GetDPIX() override { return DPIX; }
    int32_t GetDPIY() override { return DPIY; }
    void Update() override
    {
        ++UpdateCount;
        UpdateThreads.push_back(std::this_thread::get_id());
    }
    void LockCanvas() override {}
    void UnlockCanvas() override {}
    void ImageChange() override
    {
        const std::lock_guard lock(FLock);
        ImageChangeThreads.push_back(std::this_thread::get_id());
    }
    int32_t RegisterBitmapChangeEvent(const TCVBitmapChangeEvent& Callback) override
    {
        FCallbacks[FNextHandle] = Callback;
        return FNextHandle++;
    }
    void RemoveBitmapChangeEvent(int32_t Handle) override { FCallbacks.erase(Handle); }

    // The window.
    HWND GetViewHandle() override { return 77; }
    bool HasParentWindow() override { return Parented; }
    bool PostViewMessage(uint32_t Msg, uintptr_t WParam, intptr_t) override
    {
        const std::lock_guard lock(FLock);
        FQueue.push_back({Msg, WParam, std::this_thread::get_id()});
        return true;
    }
    void SetDPIX(int32_t Value) override
    {
        if (Value != 0)
            DPIX = Value;
    }
    void SetDPIY(int32_t Value) override
    {
        if (Value != 0)
            DPIY = Value;
    }
    void SetViewerDPI(int32_t DpiX, int32_t DpiY) override
    {
        ++ViewerDPICount;
        SetDPIX(DpiX);
        SetDPIY(DpiY);
    }
    bool IsMultiView() override { return MultiView; }

    // What the tests do with it.
    // Handles the queued messages on the calling thread, as the view's handlers would: progress and finish go
    // to the view's own events, an update refreshes the view.
    std::vector<TPosted> DeliverPosted()
    {
        std::deque<TPosted> queue;
        {
            const std::lock_guard lock(FLock);
            queue.swap(FQueue);
        }
        std::vector<TPosted> delivered(queue.begin(), queue.end());
        for (const TPosted& message : delivered) {
            if (message.Msg == CVM_PROGRESS && OnProgress)
                OnProgress(this, static_cast<int32_t>(message.WParam));
            else if (message.Msg == CVM_FINISHWORK && OnFinishWork)
                OnFinishWork(this);
            else if (message.Msg == CVM_UPDATE)
                Update();
        }
        return delivered;
    }
    void FireBitmapChange(bool Destroying)
    {
        const auto callbacks = FCallbacks; // a callback may remove itself
        for (const auto& [handle, callback] : callbacks)
            callback(this, Destroying);
    }
    int32_t CallbackCount() const { return static_cast<int32_t>(FCallbacks.size()); }

    std::unique_ptr<TCVBitmap> Picture;
    std::unique_ptr<TBitmap> Legacy;
    TColor Background = 0x102030;
    int32_t DPIX = 72;
    int32_t DPIY = 96;
    bool Parented = true;
    bool MultiView = false;
    bool NotifyCallbacksOnDestroy = true;
    int UpdateCount = 0;
    int ViewerDPICount = 0;
    std::vector<std::thread::id> UpdateThreads;
    std::vector<std::thread::id> ImageChangeThreads;
    TCVProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;

private:
    std::mutex FLock;
    std::deque<TPosted> FQueue;
    std::map<int32_t, TCVBitmapChangeEvent> FCallbacks;
    int32_t FNextHandle = 1;
};

// A folder of its own for one test's files, removed afterwards.
class TTempFolder
{
public:
    std::string File(const std::string& Name) const { return (FFolder.Path() / Name).string(); }
    std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) const
    {
        const std::string name = File(Name);
        WriteFileBytes(name, Bytes);
        return name;
    }
    static std::vector<uint8_t> Read(const std::string& Name) { return ReadFileBytes(Name); }

private:
    TScratchFolder FFolder;
};

// A pixel as one comparable, printable word: red, green, blue from the high byte down.
inline uint32_t RGBWord(TRGB C)
{
    return (uint32_t{C.r} << 16) | (uint32_t{C.g} << 8) | C.b;
}

// A memory stream holding Bytes, positioned at 0.
inline std::unique_ptr<TMemoryStream> StreamOf(const std::vector<uint8_t>& Bytes)
{
    auto stream = std::make_unique<TMemoryStream>();
    if (!Bytes.empty())
        stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    stream->SetPosition(0);
    return stream;
}

} // namespace qm::test
