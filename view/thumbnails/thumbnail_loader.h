// The thumbnail view's loader thread, which starts the asynchronous loads of pictures that are shown, and the
// record of one such load.
#pragma once

#include "core/base/allocation_account.h"
#include "platform/base/component.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TCorvaneIO;
class TCorvaneMView;
class TCVBitmap;

// The state a loader I/O component's Tag carries: the index of the image it loads (0 or more), or one of these.
inline constexpr int32_t kLoadFinished = -1;
inline constexpr int32_t kLoadCancelled = -2;

// Whether the file is a metafile, rendered at the thumbnail width rather than read (by its lower-case extension).
bool IsMetafileName(const std::string& Name);

// One asynchronous load: an I/O component without owner and the bitmap it reads into, freed together, and the
// allocation account of the load, whose limit is what a load of the file may hold at once
// (qm::LoadHoldingLimit): the worker's read and its finish (the picture reduced and put in the view's store) are
// charged to it.
struct TCVLoaderJob
{
    explicit TCVLoaderJob(int64_t LimitBytes);
    ~TCVLoaderJob();
    TCVLoaderJob(const TCVLoaderJob&) = delete;
    TCVLoaderJob& operator=(const TCVLoaderJob&) = delete;

    // First, so that it outlives the worker that charges it.
    qm::TAllocationAccount Account;
    std::unique_ptr<TCVBitmap> Bitmap;
    TComponentPtr<TCorvaneIO> IO;
    // Set once the loader finishes a load that ended without its finish step, so that it does so only once.
    bool FinishedByLoader = false;
};

// The loader thread of one view. It starts on the first Resume and then runs passes of the view's loader until
// it has nothing to wait for, when it waits to be resumed. Suspension is a wait on a condition variable under the
// view lock, and resuming is done under that lock, so no wake-up is lost.
class TCVStarter
{
public:
    explicit TCVStarter(TCorvaneMView& View);
    ~TCVStarter();
    TCVStarter(const TCVStarter&) = delete;
    TCVStarter& operator=(const TCVStarter&) = delete;

    // Under the view lock: wakes the thread (starting it the first time) when it is suspended, and cuts its
    // pause between passes short, so that a free slot or a new request is served at once.
    void Resume();
    // Tells the thread to end and waits for it; called without the view lock.
    void Terminate();

private:
    void Execute();

    TCorvaneMView& FView;
    std::thread FThread;
    // Guarded by the view lock.
    bool FSuspended = true;
    bool FKicked = false;
    bool FTerminated = false;
    std::condition_variable_any FWake;
};
