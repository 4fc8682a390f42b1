// TCorvaneIO's worker threads: starting one per asynchronous call, recognising them, waiting for, suspending and
// resuming them.
#include "io/component/corvane_io.h"

#include <chrono>
#include <thread>

namespace {

// The component whose calls the current thread must run synchronously, because it lends them something that
// lives only for the call (LoadFromBuffer's memory stream).
thread_local const TCorvaneIO* tSynchronousFor = nullptr;

} // namespace

namespace qm {

TSynchronousScope::TSynchronousScope(const TCorvaneIO& IO) : FSaved(tSynchronousFor)
{
    tSynchronousFor = &IO;
}

TSynchronousScope::~TSynchronousScope()
{
    tSynchronousFor = FSaved;
}

} // namespace qm

bool TCorvaneIO::IsInsideAsyncThreads() const
{
    const TCVIOThread* worker = TCVIOThread::Current();
    return worker != nullptr && &worker->GetOwner() == this;
}

bool TCorvaneIO::ShouldRunAsync() const
{
    return !GetOwnsBitmap() && FAsyncMode && !IsInsideAsyncThreads() && tSynchronousFor != this;
}

bool TCorvaneIO::StartAsync(TCVIOCall Call)
{
    if (!ShouldRunAsync())
        return false;
    JoinFinishedThreads();
    const std::lock_guard lock(FThreadsLock);
    FThreads.push_back(std::make_unique<TCVIOThread>(*this, std::move(Call)));
    FThreads.back()->Start();
    return true;
}

void TCorvaneIO::ThreadFinished(TCVIOThread& Thread)
{
    {
        const std::lock_guard lock(FThreadsLock);
        for (auto it = FThreads.begin(); it != FThreads.end(); ++it)
            if (it->get() == &Thread) {
                FFinishedThreads.push_back(std::move(*it));
                FThreads.erase(it);
                break;
            }
    }
    FThreadsChanged.notify_all();
}

void TCorvaneIO::JoinFinishedThreads()
{
    std::vector<std::unique_ptr<TCVIOThread>> finished;
    {
        const std::lock_guard lock(FThreadsLock);
        finished.swap(FFinishedThreads);
    }
    finished.clear(); // each joins its thread, which is past its last use of the component
}

void TCorvaneIO::WaitThreads(bool Abort)
{
    for (;;) {
        ResumeThreads();
        std::unique_lock lock(FThreadsLock);
        if (Abort)
            FAborting = true;
        // Woken when a worker leaves; the short period lets a suspension made meanwhile be lifted again.
        if (FThreadsChanged.wait_for(lock, std::chrono::milliseconds(5), [this] { return FThreads.empty(); }))
            break;
    }
    JoinFinishedThreads();
}

void TCorvaneIO::SuspendThreads()
{
    const std::lock_guard lock(FThreadsLock);
    for (const auto& thread : FThreads) {
        thread->RequestSuspend();
        // The worker pauses at its next progress report, or finishes its call; neither needs this lock.
        while (!thread->IsSuspended())
            std::this_thread::yield();
    }
}

void TCorvaneIO::ResumeThreads()
{
    const std::lock_guard lock(FThreadsLock);
    for (const auto& thread : FThreads)
        thread->Resume();
}

int32_t TCorvaneIO::GetAsyncRunning()
{
    const std::lock_guard lock(FThreadsLock);
    return static_cast<int32_t>(FThreads.size());
}

int32_t TCorvaneIO::GetThreadsCount()
{
    return GetAsyncRunning();
}
