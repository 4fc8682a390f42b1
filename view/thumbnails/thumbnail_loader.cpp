// The thumbnail view's loader thread: starting asynchronous loads of waiting images, storing what they read,
// freeing finished loads and cancelling those no longer needed.
#include "view/thumbnails/thumbnail_loader.h"

#include "codecs/common/codec_guard.h"
#include "core/base/text_utils.h"
#include "io/component/corvane_io.h"
#include "io/component/io_view_link.h"
#include "io/component/multi_io_link.h"
#include "platform/base/files.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>
#include <chrono>
#include <exception>

bool IsMetafileName(const std::string& Name)
{
    const std::string extension = CVExtractFileExtS(Name, true);
    return extension == ".emf" || extension == ".wmf";
}

// Jobs ---------------------------------------------------------------------------------------------------------------

TCVLoaderJob::TCVLoaderJob(int64_t LimitBytes)
    : Account(LimitBytes), Bitmap(std::make_unique<TCVBitmap>()), IO(MakeComponent<TCorvaneIO>(nullptr))
{
}

// Freeing the component waits for its worker; only then may the bitmap it reads into go.
TCVLoaderJob::~TCVLoaderJob()
{
    IO.reset();
    Bitmap.reset();
}

// The thread ---------------------------------------------------------------------------------------------------------

TCVStarter::TCVStarter(TCorvaneMView& View) : FView(View) {}

TCVStarter::~TCVStarter()
{
    Terminate();
}

void TCVStarter::Resume()
{
    FKicked = true;
    if (FSuspended) {
        FSuspended = false;
        if (!FThread.joinable() && !FTerminated)
            FThread = std::thread([this] { Execute(); });
    }
    // A running thread is told too: it waits between passes for a kick, and the poll is only its fallback.
    FWake.notify_all();
}

void TCVStarter::Terminate()
{
    {
        const auto lock = FView.LockView();
        FTerminated = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TCVStarter::Execute()
{
    auto lock = FView.LockView();
    while (!FTerminated) {
        FView.DropFinishedLoads();
        FView.DropUnneededRequests();
        FView.StartWaitingLoads();
        FKicked = false;
        if (FTerminated)
            break;
        if (FView.LoaderIdle()) {
            FSuspended = true;
            FWake.wait(lock, [this] { return !FSuspended || FTerminated; });
        } else {
            FWake.wait_for(lock, FView.FLoaderPoll, [this] { return FKicked || FTerminated; });
        }
    }
}

// The view's side ------------------------------------------------------------------------------------------------

void TCorvaneMView::ResumeStarter()
{
    if (FStarterThread == nullptr)
        FStarterThread = std::make_unique<TCVStarter>(*this);
    FStarterThread->Resume();
}

void TCorvaneMView::SetLoaderPoll(std::chrono::milliseconds Value)
{
    const auto lock = LockView();
    FLoaderPoll = Value;
}

bool TCorvaneMView::LoaderIdle() const
{
    return FWaitingRequests.empty() && FRunningIOs.empty();
}

bool TCorvaneMView::IsLookedAhead(int32_t idx) const
{
    return std::find(FLookAheadRequests.begin(), FLookAheadRequests.end(), idx) != FLookAheadRequests.end();
}

void TCorvaneMView::CancelLoad(TCorvaneIO& IO)
{
    IO.SetTag(kLoadCancelled);
    IO.SetAborting(true);
}

void TCorvaneMView::StartWaitingLoads()
{
    bool endedEarly = false;
    while (!FWaitingRequests.empty() && static_cast<int32_t>(FRunningIOs.size()) < FThreadPoolSize) {
        const int32_t idx = FWaitingRequests.front();
        FWaitingRequests.erase(FWaitingRequests.begin());
        const TCVImageInfo* info = RecordOrNil(idx);
        if (info == nullptr || !info->FileName)
            continue;
        const std::string name = *info->FileName;
        FRunningIOs.push_back(std::make_unique<TCVLoaderJob>(qm::LoadHoldingLimit(FileSizeOf(name))));
        TCorvaneIO& io = *FRunningIOs.back()->IO;
        io.SetTag(idx);
        io.SetAttachedCVBitmap(FRunningIOs.back()->Bitmap.get());
        io.SetReBackground(info->Background);
        ApplyThumbnailLoadSettings(io.Params());
        io.OnFinishWork = [this](TObject* Sender) { ThreadFinish(Sender); };
        io.SetAsyncMode(true);
        try {
            // The worker the load starts takes the job's account.
            const qm::TAllocationScope account(&FRunningIOs.back()->Account);
            if (IsMetafileName(name))
                io.ImportMetafile(name, FThumbWidth, -1, true);
            else
                io.LoadFromFileAuto(name);
        } catch (const std::exception&) {
            io.SetAborting(true);
        }
        endedEarly = endedEarly || (io.GetAsyncRunning() == 0 && io.GetTag() != kLoadFinished);
    }
    // A load that ended here, without a worker and without its finish step, is finished by the purge.
    if (endedEarly)
        DropFinishedLoads();
}

void TCorvaneMView::DropFinishedLoads()
{
    for (size_t i = 0; i < FRunningIOs.size();) {
        TCVLoaderJob& job = *FRunningIOs[i];
        TCorvaneIO& io = *job.IO;
        // A load whose worker raised, or that failed before it had one, ends without the finish step.
        if (!job.FinishedByLoader && io.GetTag() != kLoadFinished && io.GetAsyncRunning() == 0) {
            job.FinishedByLoader = true;
            io.SetAborting(true);
            ThreadFinish(&io);
            // The placeholder's event may have changed the list: walk it again.
            i = 0;
            continue;
        }
        if (io.GetTag() == kLoadFinished) {
            io.SetCVBitmap(nullptr);
            io.SetAttachedCVBitmap(nullptr);
            FRunningIOs.erase(FRunningIOs.begin() + static_cast<std::ptrdiff_t>(i));
            FLoadsChanged.notify_all();
            continue;
        }
        if (io.GetTag() >= 0 && !IsVisible(io.GetTag()) && !IsLookedAhead(io.GetTag()))
            CancelLoad(io);
        ++i;
    }
}

void TCorvaneMView::DropUnneededRequests()
{
    std::erase_if(FWaitingRequests, [this](int32_t idx) { return !IsVisible(idx) && !IsLookedAhead(idx); });
}

void TCorvaneMView::ThreadFinish(TObject* Sender)
{
    auto* io = dynamic_cast<TCorvaneIO*>(Sender);
    if (io == nullptr)
        return;
    {
        // A load finishes once; a second finish step would find its bitmap gone.
        const auto lock = LockView();
        if (io->GetTag() == kLoadFinished)
            return;
    }
    TCVBitmap* bitmap = io->GetCVBitmap();
    if (FDestroying || io->GetComponentState().Contains(csDestroying) || bitmap == nullptr) {
        const auto lock = LockView();
        io->SetTag(kLoadFinished);
        if (FStarterThread != nullptr)
            FStarterThread->Resume();
        return;
    }
    TStoreReduction how;
    {
        const auto lock = LockView();
        if (io->GetAborting())
            DoWrongImage(bitmap, io->GetTag());
        how = GetStoreReduction();
    }
    // Reducing takes long; the view stays free meanwhile.
    const std::unique_ptr<TCVBitmap> reduced = ReducedForStore(*bitmap, how);
    bool stored = false;
    {
        const auto lock = LockView();
        const int32_t idx = io->GetTag();
        if (idx >= 0 && idx < GetImageCount()) {
            if (FMIO != nullptr)
                if (TIOParamsVals* params = FMIO->GetParams(idx))
                    params->Assign(&io->Params());
            Record(idx)->Background = io->GetReBackground();
            // The current image's listeners must not run on this worker: they hear of it from TakeLoaderStores.
            StoreReducedPicture(idx, reduced != nullptr ? *reduced : *bitmap, bitmap->GetWidth(), bitmap->GetHeight());
            SetImageOriginalWidth(idx, io->Params().OriginalWidth);
            SetImageOriginalHeight(idx, io->Params().OriginalHeight);
            if (std::find(FLoaderStores.begin(), FLoaderStores.end(), idx) == FLoaderStores.end())
                FLoaderStores.push_back(idx);
            stored = true;
        }
        io->SetTag(kLoadFinished);
        ResumeStarter();
    }
    // The repaint and the news happen on the user-interface thread. A view without a window has nothing to
    // repaint; its current image's news wait for GetCVBitmap.
    if (stored)
        PostViewMessage(CVM_UPDATE, 0, 0);
}

void TCorvaneMView::TakeLoaderStores()
{
    bool current = false;
    {
        const auto lock = LockView();
        current = std::find(FLoaderStores.begin(), FLoaderStores.end(), FSelectedIndex) != FLoaderStores.end();
        FLoaderStores.clear();
    }
    if (current)
        CurrentPictureChanged(FSelectedIndex);
}

int32_t TCorvaneMView::GetJobsRunning() const
{
    const auto lock = LockView();
    return static_cast<int32_t>(FRunningIOs.size());
}

int32_t TCorvaneMView::GetJobsWaiting() const
{
    const auto lock = LockView();
    return static_cast<int32_t>(FWaitingRequests.size());
}

void TCorvaneMView::ShiftLoaderIndices(int32_t idx, int32_t Delta)
{
    RemapLoaderIndices([idx, Delta](int32_t i) { return i >= idx ? i + Delta : i; });
}

void TCorvaneMView::RemapLoaderIndices(const std::function<int32_t(int32_t)>& NewIndexOf)
{
    const auto lock = LockView();
    const auto remap = [&NewIndexOf](int32_t& i) { i = NewIndexOf(i); };
    std::for_each(FWaitingRequests.begin(), FWaitingRequests.end(), remap);
    std::for_each(FLookAheadRequests.begin(), FLookAheadRequests.end(), remap);
    std::for_each(FLoaderStores.begin(), FLoaderStores.end(), remap);
    for (const auto& job : FRunningIOs) {
        int32_t tag = job->IO->GetTag();
        if (tag >= 0) {
            remap(tag);
            job->IO->SetTag(tag);
        }
    }
}

void TCorvaneMView::ShutDownLoader()
{
    ClearThreadsAndRequests();
    if (FStarterThread != nullptr)
        FStarterThread->Terminate();
    std::vector<std::unique_ptr<TCVLoaderJob>> running;
    {
        const auto lock = LockView();
        running.swap(FRunningIOs);
    }
    // Freeing a job waits for its worker, whose finish handler takes the view lock: it must be free here.
    running.clear();
    FStarterThread.reset();
    ClearOnDemandIOList();
}
