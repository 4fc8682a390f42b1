// TCVIOThread: running one call on a worker, the cooperative pause, and the calls' constructors.
#include "io/component/io_thread.h"

#include "io/component/corvane_io.h"

#include <exception>
#include <utility>

namespace {

// The worker the current thread runs for. Read by the thread itself only, so that a worker recognises itself
// without the component's list lock (which SuspendThreads holds while it waits for the worker).
thread_local TCVIOThread* tCurrentWorker = nullptr;

} // namespace

// Kind, the method pointer and the arguments are set together here and in the constructors below.
// TCVIOThread::Call picks the pointer by Kind alone, so a new kind needs its own constructor and a
// matching case there.
TCVIOCall TCVIOCall::ForFile(TCVIOMethodType_LoadSaveFile Method, const std::string& FileName)
{
    TCVIOCall call;
    call.Kind = cvLoadSaveFile;
    call.LoadSaveFile = Method;
    call.FileName = FileName;
    return call;
}

TCVIOCall TCVIOCall::ForStream(TCVIOMethodType_LoadSaveStream Method, TStream* Stream)
{
    TCVIOCall call;
    call.Kind = cvLoadSaveStream;
    call.LoadSaveStream = Method;
    // Only the pointer is kept: the stream has to stay alive until the call has run, which on a
    // worker is after the caller has gone on.
    call.Stream = Stream;
    return call;
}

TCVIOCall TCVIOCall::ForFileRetInt(TCVIOMethodType_LoadSaveFileRetInt Method, const std::string& FileName)
{
    TCVIOCall call;
    call.Kind = cvLoadSaveFileRetInt;
    call.LoadSaveFileRetInt = Method;
    call.FileName = FileName;
    return call;
}

TCVIOCall TCVIOCall::ForBool(TCVIOMethodType_RetBool Method)
{
    TCVIOCall call;
    call.Kind = cvRetBool;
    call.RetBool = Method;
    return call;
}

TCVIOCall TCVIOCall::ForStreamRetInt(TCVIOMethodType_LoadSaveStreamRetInt Method, TStream* Stream)
{
    TCVIOCall call;
    call.Kind = cvLoadSaveStreamRetInt;
    call.LoadSaveStreamRetInt = Method;
    call.Stream = Stream;
    return call;
}

TCVIOCall TCVIOCall::ForFileFormat(TCVIOMethodType_LoadSaveFileFormat Method, const std::string& FileName,
                                   int32_t FileFormat)
{
    TCVIOCall call;
    call.Kind = cvLoadSaveFileFormat;
    call.LoadSaveFileFormat = Method;
    call.FileName = FileName;
    call.FileFormat = FileFormat;
    return call;
}

TCVIOCall TCVIOCall::ForStreamFormat(TCVIOMethodType_LoadSaveStreamFormat Method, TStream* Stream, int32_t FileFormat)
{
    TCVIOCall call;
    call.Kind = cvLoadSaveStreamFormat;
    call.LoadSaveStreamFormat = Method;
    call.Stream = Stream;
    call.FileFormat = FileFormat;
    return call;
}

TCVIOCall TCVIOCall::ForIndex(TCVIOMethodType_LoadSaveIndex Method, int32_t Index)
{
    TCVIOCall call;
    call.Kind = cvLoadSaveIndex;
    call.LoadSaveIndex = Method;
    call.Index = Index;
    return call;
}

TCVIOCall TCVIOCall::ForMetaFile(TCVIOMethodType_ImportMetaFile Method, const std::string& FileName, int32_t Width,
                                 int32_t Height, bool WithAlpha)
{
    TCVIOCall call;
    call.Kind = cvImportMetaFile;
    call.ImportMetaFile = Method;
    call.FileName = FileName;
    call.Width = Width;
    call.Height = Height;
    call.WithAlpha = WithAlpha;
    return call;
}

TCVIOCall TCVIOCall::ForURL(TCVIOMethodType_LoadFromURL Method, const std::string& URL)
{
    TCVIOCall call;
    call.Kind = cvLoadFromURL;
    call.LoadFromURL = Method;
    call.URL = URL;
    return call;
}

TCVIOCall TCVIOCall::ForCaptureFromScreen(TCVIOMethodType_CaptureFromScreen Method, TCVCSSource Source,
                                          TCursor MouseCursor)
{
    TCVIOCall call;
    call.Kind = cvCaptureFromScreen;
    call.CaptureFromScreen = Method;
    call.Source = Source;
    call.MouseCursor = MouseCursor;
    return call;
}

TCVIOCall TCVIOCall::ForAcquire(TCVIOMethodType_Acquire Method, TCVAcquireApi Api)
{
    TCVIOCall call;
    call.Kind = cvAcquire;
    call.Acquire = Method;
    call.Api = Api;
    return call;
}

// FAccount is taken here, on the thread that makes the worker object; Execute enters it on the
// worker, so the call's allocations count against the creator's account.
TCVIOThread::TCVIOThread(TCorvaneIO& Owner, TCVIOCall Call)
    : FOwner(Owner), FCall(std::move(Call)), FAccount(qm::CurrentAllocationAccount())
{
}

TCVIOThread::~TCVIOThread()
{
    // Destroying a std::thread that is still joinable ends the program, and the worker uses this
    // object's members until it finishes.
    Join();
}

void TCVIOThread::Start()
{
    // The worker holds a bare this, so the object must neither move nor go away while it runs.
    // Start it once: assigning over a joinable std::thread ends the program.
    FThread = std::thread([this] { Execute(); });
}

void TCVIOThread::Join()
{
    // Never started, already joined or detached: nothing to wait for, so a second Join does
    // nothing.
    if (!FThread.joinable())
        return;
    if (FThread.get_id() == std::this_thread::get_id())
        FThread.detach(); // the worker itself cannot wait for its own end; it is past its last use of this object
    else
        FThread.join();
}

void TCVIOThread::RequestSuspend()
{
    // Only leaves a request. The worker stops at its next PausePoint, and until then IsSuspended
    // doesn't report it as paused.
    const std::lock_guard lock(FPauseLock);
    FSuspendRequested = true;
}

bool TCVIOThread::IsSuspended() const
{
    // A finished worker counts as suspended too, so waiting for this to turn true also ends when
    // the call is over.
    return FState.load() != tsRunning;
}

void TCVIOThread::Resume()
{
    {
        // Cleared under the lock, so the change cannot fall between the worker's test of the flag
        // and its going to sleep, where the notification would be lost.
        const std::lock_guard lock(FPauseLock);
        FSuspendRequested = false;
    }
    FPauseChanged.notify_all();
}

void TCVIOThread::PausePoint()
{
    std::unique_lock lock(FPauseLock);
    if (!FSuspendRequested)
        return;
    FState = tsPaused;
    // The wait releases FPauseLock, which lets Resume take it. The flag is tested again on every
    // wake: with a Resume and a new RequestSuspend before the worker wakes, it stays paused.
    FPauseChanged.wait(lock, [this] { return !FSuspendRequested; });
    FState = tsRunning;
}

TCVIOThread* TCVIOThread::Current()
{
    // Is nullptr on a thread that is not running a worker's Execute.
    return tCurrentWorker;
}

void TCVIOThread::Call()
{
    TCorvaneIO& owner = FOwner;
    const TCVIOCall& c = FCall;
    switch (c.Kind) {
    case cvLoadSaveFile:
        (owner.*c.LoadSaveFile)(c.FileName);
        break;
    case cvLoadSaveStream:
        (owner.*c.LoadSaveStream)(c.Stream);
        break;
    // The returned value is dropped here, as in the other cases that return one; the outcome is
    // left in the component's own state, such as Aborting.
    case cvLoadSaveFileRetInt:
        (owner.*c.LoadSaveFileRetInt)(c.FileName);
        break;
    case cvRetBool:
        (owner.*c.RetBool)();
        break;
    case cvLoadSaveStreamRetInt:
        (owner.*c.LoadSaveStreamRetInt)(c.Stream);
        break;
    case cvLoadSaveFileFormat:
        (owner.*c.LoadSaveFileFormat)(c.FileName, c.FileFormat);
        break;
    case cvLoadSaveStreamFormat:
        (owner.*c.LoadSaveStreamFormat)(c.Stream, c.FileFormat);
        break;
    case cvLoadSaveIndex:
        (owner.*c.LoadSaveIndex)(c.Index);
        break;
    case cvImportMetaFile:
        (owner.*c.ImportMetaFile)(c.FileName, c.Width, c.Height, c.WithAlpha);
        break;
    case cvLoadFromURL:
        (owner.*c.LoadFromURL)(c.URL);
        break;
    case cvCaptureFromScreen:
        (owner.*c.CaptureFromScreen)(c.Source, c.MouseCursor);
        break;
    case cvAcquire:
        (owner.*c.Acquire)(c.Api);
        break;
    }
}

void TCVIOThread::Execute()
{
    tCurrentWorker = this;
    // A suspend requested before the thread got going holds it here, before the call has touched
    // the component.
    PausePoint();
    {
        const qm::TAllocationScope account(FAccount);
        // An exception that left the thread's function would end the program, so everything is
        // caught and turned into the abort flag.
        try {
            Call();
        } catch (...) {
            // The call failed beyond what it reported itself; no finish event is raised for it.
            FOwner.SetAborting(true);
        }
    }
    tCurrentWorker = nullptr;
    // From here the worker counts as suspended: it may wait for the list lock that SuspendThreads holds.
    FState = tsFinished;
    // Stays the last statement: the object may be destroyed from within this call, on this very
    // thread, which is when Join detaches.
    FOwner.ThreadFinished(*this);
}
