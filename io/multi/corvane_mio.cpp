// The thumbnail view's I/O component: its parameters list and how it follows the view.
#include "io/multi/corvane_mio.h"

#include "core/base/allocation_account.h"
#include "core/base/view_globals.h"
#include "io/acquire/twain_session.h"
#include "io/acquire/wia.h"
#include "view/common/view_base.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>
#include <utility>

TCorvaneMIO::TCorvaneMIO(TComponent* AOwner)
    : TCVMultiIOLink(AOwner), FTWainParams(std::make_unique<TCVTWainParams>(this))
{
}

TCVMultiIOLink* qm::CreateMultiIO(TCorvaneMView& View)
{
    TCorvaneMIO* mio = TComponent::Create<TCorvaneMIO>(&View);
    mio->SetAttachedMView(&View);
    return mio;
}

TCorvaneMIO::~TCorvaneMIO()
{
    // An open modeless acquisition ends while the component is whole. Freed from a page, the session outlives the
    // component until that page is handled: the close forgets the component's parameters (the page's, the source's,
    // and the shared state, whose freeing would close the session under the running transfer).
    AcquireClose();
    LeaveView();
}

void TCorvaneMIO::LeaveView()
{
    if (FAttachedMView == nullptr)
        return;
    if (FChangeHandle >= 0)
        FAttachedMView->RemoveBitmapChangeEvent(FChangeHandle);
    FChangeHandle = -1;
    FAttachedMView->RemoveFreeNotification(this);
    FAttachedMView = nullptr;
}

void TCorvaneMIO::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FAttachedMView) {
        // The view is going: its callbacks go with it.
        FChangeHandle = -1;
        FAttachedMView = nullptr;
    }
}

void TCorvaneMIO::SetAttachedMView(TCorvaneMView* Value)
{
    LeaveView();
    FAttachedMView = Value;
    if (Value == nullptr)
        return;
    Value->FreeNotification(this);
    FChangeHandle = Value->RegisterBitmapChangeEvent(
        [this](TObject* Sender, bool Destroying) { OnBitmapChange(Sender, Destroying); });
    while (GetParamsCount() < Value->GetImageCount())
        InsertIOParam(GetParamsCount());
}

void TCorvaneMIO::OnBitmapChange(TObject* Sender, bool Destroying)
{
    (void)Sender;
    if (Destroying) {
        FChangeHandle = -1;
        if (FAttachedMView != nullptr)
            FAttachedMView->RemoveFreeNotification(this);
        FAttachedMView = nullptr;
        return;
    }
    if (FAttachedMView == nullptr)
        return;
    const TCorvaneMView& view = *FAttachedMView;
    switch (view.GetLastOp()) {
    case kLastOpInsert:
        InsertIOParam(view.GetLastOpIdx());
        break;
    case kLastOpDelete:
        RemoveIOParam(view.GetLastOpIdx());
        break;
    case kLastOpMove:
        MoveIOParams(view.GetLastOpIdx(), view.GetLastOpP1());
        break;
    case kLastOpSwap:
        SwapIOParams(view.GetLastOpIdx(), view.GetLastOpP1());
        break;
    default:
        break;
    }
}

TCorvaneMView* TCorvaneMIO::MView() const
{
    return FAttachedMView;
}

int32_t TCorvaneMIO::InsertionIndex() const
{
    const TCorvaneMView* view = MView();
    if (view == nullptr)
        return 0;
    const int32_t selected = view->GetSelectedItem();
    return selected >= 0 && selected < view->GetImageCount() ? selected : view->GetImageCount();
}

TProgressRec TCorvaneMIO::MakeProgressRec()
{
    TProgressRec progress;
    if (OnProgress)
        progress.OnProgress = [this](TObject* Sender, int32_t Percent) { NotifyProgress(Sender, Percent); };
    progress.Sender = this;
    progress.AbortFlag = &FAborting;
    return progress;
}

TProgressRec TCorvaneMIO::MakeQuietProgressRec()
{
    TProgressRec quiet;
    quiet.AbortFlag = &FAborting;
    return quiet;
}

void TCorvaneMIO::ReportImage(int32_t Done, int32_t Count)
{
    if (Count > 0)
        NotifyProgress(this, static_cast<int32_t>(int64_t{Done} * 100 / Count));
}

void TCorvaneMIO::NotifyProgress(TObject* Sender, int32_t Percent)
{
    // The listener is no part of a load that reports to it: what it allocates is not the load's.
    const qm::TAllocationScope outsideTheLoad(nullptr);
    if (OnProgress)
        OnProgress(Sender, Percent);
}

TIOParamsVals* TCorvaneMIO::GetParams(int32_t Index) const
{
    if (Index < 0 || Index >= GetParamsCount())
        return nullptr;
    return FParams[static_cast<size_t>(Index)].get();
}

void TCorvaneMIO::InsertIOParam(int32_t Index)
{
    auto params = std::make_unique<TIOParamsVals>(nullptr);
    // An index past the end (a view may insert beyond its last image) appends like the end itself.
    const int32_t at = std::clamp(Index, 0, GetParamsCount());
    if (!FParams.empty())
        params->AssignCompressionInfo(FParams[static_cast<size_t>(std::min(at, GetParamsCount() - 1))].get());
    FParams.insert(FParams.begin() + at, std::move(params));
}

void TCorvaneMIO::RemoveIOParam(int32_t Index)
{
    if (Index >= 0 && Index < GetParamsCount())
        FParams.erase(FParams.begin() + Index);
}

void TCorvaneMIO::MoveIOParams(int32_t Index, int32_t Destination)
{
    if (Index < 0 || Index >= GetParamsCount() || Destination < 0 || Index == Destination)
        return;
    auto entry = std::move(FParams[static_cast<size_t>(Index)]);
    FParams.erase(FParams.begin() + Index);
    const int32_t to = std::min(Destination, GetParamsCount());
    FParams.insert(FParams.begin() + to, std::move(entry));
}

void TCorvaneMIO::SwapIOParams(int32_t A, int32_t B)
{
    // Indexes come from the view's list; one outside the parameters list exchanges nothing.
    if (A < 0 || B < 0 || A >= GetParamsCount() || B >= GetParamsCount())
        return;
    std::swap(FParams[static_cast<size_t>(A)], FParams[static_cast<size_t>(B)]);
}

void TCorvaneMIO::DuplicateCompressionInfo()
{
    if (FParams.empty())
        return;
    // Through a copy, so that entry 0 keeps its settings while the others take them.
    TIOParamsVals first(nullptr);
    first.AssignCompressionInfo(FParams.front().get());
    for (size_t i = 1; i < FParams.size(); ++i)
        FParams[i]->AssignCompressionInfo(&first);
}

void TCorvaneMIO::Update()
{
    if (FAttachedMView == nullptr)
        return;
    FAttachedMView->Update();
    FAttachedMView->ImageChange();
}

void TCorvaneMIO::CheckDPI(TIOParamsVals& Params)
{
    if (Params.GetDpiX() < 2)
        Params.SetDpiX(gDefaultDPIX);
    if (Params.GetDpiY() < 2)
        Params.SetDpiY(gDefaultDPIY);
}

void TCorvaneMIO::DoFinishWork()
{
    if (OnProgress)
        OnProgress(this, 100);
    if (OnFinishWork)
        OnFinishWork(this);
}
