// TCVIOThread: the worker thread that runs one call of an I/O component in asynchronous mode, with the
// cooperative pause that suspending the component's threads asks of it.
#pragma once

#include "core/base/allocation_account.h"
#include "io/acquire/acquire_api.h"
#include "io/component/capture_source.h"
#include "platform/ui/screen/screen.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class TCorvaneIO;
class TStream;

// The signature of the method a worker runs.
enum TCVIOMethodTypes : uint8_t
{
    cvLoadSaveFile,
    cvLoadSaveStream,
    cvLoadSaveFileRetInt,
    cvRetBool,
    cvLoadSaveStreamRetInt,
    cvLoadSaveFileFormat,
    cvLoadSaveStreamFormat,
    cvCaptureFromScreen,
    cvLoadSaveIndex,
    cvImportMetaFile,
    cvLoadFromURL,
    cvAcquire,
};

// Methods of the component: virtual ones dispatch to a descendant's override.
using TCVIOMethodType_LoadSaveFile = void (TCorvaneIO::*)(const std::string& FileName);
using TCVIOMethodType_LoadSaveStream = void (TCorvaneIO::*)(TStream* Stream);
using TCVIOMethodType_LoadSaveFileRetInt = int32_t (TCorvaneIO::*)(const std::string& FileName);
using TCVIOMethodType_RetBool = bool (TCorvaneIO::*)();
using TCVIOMethodType_LoadSaveStreamRetInt = int32_t (TCorvaneIO::*)(TStream* Stream);
using TCVIOMethodType_LoadSaveFileFormat = void (TCorvaneIO::*)(const std::string& FileName, int32_t FileFormat);
using TCVIOMethodType_LoadSaveStreamFormat = void (TCorvaneIO::*)(TStream* Stream, int32_t FileFormat);
using TCVIOMethodType_LoadSaveIndex = void (TCorvaneIO::*)(int32_t Index);
using TCVIOMethodType_ImportMetaFile = void (TCorvaneIO::*)(const std::string& FileName, int32_t Width, int32_t Height,
                                                            bool WithAlpha);
using TCVIOMethodType_LoadFromURL = void (TCorvaneIO::*)(const std::string& URL);
using TCVIOMethodType_CaptureFromScreen = void (TCorvaneIO::*)(TCVCSSource Source, TCursor MouseCursor);
using TCVIOMethodType_Acquire = bool (TCorvaneIO::*)(TCVAcquireApi Api);

// One call: its kind, the method of that kind and the arguments it captured (the strings are copies, the stream
// a reference the caller keeps alive until the finish event).
struct TCVIOCall
{
    TCVIOMethodTypes Kind = cvLoadSaveFile;
    TCVIOMethodType_LoadSaveFile LoadSaveFile = nullptr;
    TCVIOMethodType_LoadSaveStream LoadSaveStream = nullptr;
    TCVIOMethodType_LoadSaveFileRetInt LoadSaveFileRetInt = nullptr;
    TCVIOMethodType_RetBool RetBool = nullptr;
    TCVIOMethodType_LoadSaveStreamRetInt LoadSaveStreamRetInt = nullptr;
    TCVIOMethodType_LoadSaveFileFormat LoadSaveFileFormat = nullptr;
    TCVIOMethodType_LoadSaveStreamFormat LoadSaveStreamFormat = nullptr;
    TCVIOMethodType_LoadSaveIndex LoadSaveIndex = nullptr;
    TCVIOMethodType_ImportMetaFile ImportMetaFile = nullptr;
    TCVIOMethodType_LoadFromURL LoadFromURL = nullptr;
    TCVIOMethodType_CaptureFromScreen CaptureFromScreen = nullptr;
    TCVIOMethodType_Acquire Acquire = nullptr;
    std::string FileName;
    TStream* Stream = nullptr;
    int32_t FileFormat = 0;
    int32_t Index = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool WithAlpha = false;
    std::string URL;
    TCVCSSource Source = cvcsScreen;
    TCursor MouseCursor = crNone;
    TCVAcquireApi Api = cvaTWain;

    static TCVIOCall ForFile(TCVIOMethodType_LoadSaveFile Method, const std::string& FileName);
    static TCVIOCall ForStream(TCVIOMethodType_LoadSaveStream Method, TStream* Stream);
    static TCVIOCall ForFileRetInt(TCVIOMethodType_LoadSaveFileRetInt Method, const std::string& FileName);
    static TCVIOCall ForBool(TCVIOMethodType_RetBool Method);
    static TCVIOCall ForStreamRetInt(TCVIOMethodType_LoadSaveStreamRetInt Method, TStream* Stream);
    static TCVIOCall ForFileFormat(TCVIOMethodType_LoadSaveFileFormat Method, const std::string& FileName,
                                   int32_t FileFormat);
    static TCVIOCall ForStreamFormat(TCVIOMethodType_LoadSaveStreamFormat Method, TStream* Stream, int32_t FileFormat);
    static TCVIOCall ForIndex(TCVIOMethodType_LoadSaveIndex Method, int32_t Index);
    static TCVIOCall ForMetaFile(TCVIOMethodType_ImportMetaFile Method, const std::string& FileName, int32_t Width,
                                 int32_t Height, bool WithAlpha);
    static TCVIOCall ForURL(TCVIOMethodType_LoadFromURL Method, const std::string& URL);
    static TCVIOCall ForCaptureFromScreen(TCVIOMethodType_CaptureFromScreen Method, TCVCSSource Source,
                                          TCursor MouseCursor);
    static TCVIOCall ForAcquire(TCVIOMethodType_Acquire Method, TCVAcquireApi Api);
};

// A worker runs its one call on a thread of its own, then leaves its component's list of live threads. The
// component creates, lists, starts and finally joins it; nothing else holds it. The call is charged to the
// allocation account of the thread that made the worker (a load that starts it), which must outlive the worker.
class TCVIOThread
{
public:
    TCVIOThread(TCorvaneIO& Owner, TCVIOCall Call);
    ~TCVIOThread();
    TCVIOThread(const TCVIOThread&) = delete;
    TCVIOThread& operator=(const TCVIOThread&) = delete;

    TCVIOMethodTypes GetKind() const { return FCall.Kind; }
    TCorvaneIO& GetOwner() const { return FOwner; }

    // Starts the thread; the component calls it once the worker is listed.
    void Start();
    // Waits for the thread to end (never called on the worker itself).
    void Join();

    // Suspension is cooperative: the request takes effect when the worker next passes a pause point (before its
    // call and at every progress report). A worker that has finished its call counts as suspended.
    void RequestSuspend();
    bool IsSuspended() const;
    void Resume();
    // The worker's pause point: waits while a suspension is requested.
    void PausePoint();

    // The worker the calling thread runs for, or nil on any other thread.
    static TCVIOThread* Current();

private:
    enum TState : uint8_t
    {
        tsRunning,
        tsPaused,
        tsFinished
    };

    void Execute();
    void Call();

    TCorvaneIO& FOwner;
    TCVIOCall FCall;
    qm::TAllocationAccount* const FAccount;
    std::thread FThread;
    std::mutex FPauseLock;
    std::condition_variable FPauseChanged;
    bool FSuspendRequested = false; // guarded by FPauseLock
    std::atomic<TState> FState{tsRunning};
};
