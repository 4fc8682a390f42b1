// The thumbnail view's life, its companions, its per-image values and its stores.
#include "view/thumbnails/thumbnail_view.h"

#include "core/base/component_hooks.h"
#include "io/component/corvane_io.h"
#include "io/component/multi_io_link.h"
#include "platform/base/lists.h"
#include "platform/base/system_colours.h"
#include "processing/component/corvane_proc.h"
#include "view/thumbnails/thumbnail_loader.h"

#include <utility>

// Holds an ordered list of image records whose pictures live in two stores, one for full pictures
// and one for drawn thumbnails; a record only points into them. The per-image getters and setters
// go through RecordOrNil, so an index outside the list is answered quietly, while Record checks
// the index first. The current picture is lent out through GetCVBitmap, which takes in what the
// loader has stored before it answers. The I/O and processing companions are made on first request
// and follow the view's callbacks. Teardown stops the timer, transition and loader before the
// companions and records go.
TCorvaneMView::TCorvaneMView(TComponent* AOwner)
    : TCVView(AOwner), FImageList(std::make_unique<TCVVirtualImageList>(kImageStoreName)),
      FCacheList(std::make_unique<TCVVirtualImageList>(kThumbCacheName)), FIO(MakeComponent<TCorvaneIO>(nullptr)),
      FBackBuffer(std::make_unique<TBitmap>()), FWallPaper(std::make_unique<TPicture>()),
      FThumbnailsBackground(clBtnFace), FThumbnailsBorderColor(clBtnFace), FSelectedBackColor(clHighlight),
      FSelectedTextColor(clHighlightText), FPlaybackTimer(MakeComponent<TTimer>(nullptr))
{
    FPlaybackTimer->SetEnabled(false);
    // The handler captures this, so the destructor disables the timer before it takes the rest of
    // the view apart.
    FPlaybackTimer->SetOnTimer([this](TObject*) { PlayFrame(); });
    // FImageCacheSize already holds its initial 10 here; SetImageCacheSize later keeps the field
    // and the store in step.
    FImageList->SetMaxMapped(FImageCacheSize);
    FThumbShadow.Enabled = false;
    FThumbShadow.Radius = 3.0;
    FThumbShadow.OffsetX = 3;
    FThumbShadow.OffsetY = 3;
    FThumbShadow.Intensity = 100;
    FThumbShadow.ShadowColor = TRGB{0, 0, 0};
    SetBounds(GetLeft(), GetTop(), 180, 90);
}

void TCorvaneMView::BeforeDestruction()
{
    // Loader workers read this atomic flag, so it is raised before the base class begins its own
    // teardown.
    FDestroying = true;
    TCVView::BeforeDestruction();
}

TCorvaneMView::~TCorvaneMView()
{
    // Set again so that the flag also holds when the destructor runs without BeforeDestruction
    // before it.
    FDestroying = true;
    FPlaybackTimer->SetEnabled(false);
    if (FTransitionEffects)
        FTransitionEffects->Stop();
    DeselectNU();
    // Loaders store into the records and the image store, so they must have ended before the
    // records are deleted below.
    ShutDownLoader();
    if (FMIO != nullptr)
        FMIO->Free();
    if (FProc != nullptr)
        FProc->Free();
    // Taking the last image each time leaves the indices of the others alone: with three images
    // the calls get 2, 1 and 0. The loop ends only because each call shortens the list.
    while (!FImageInfo.empty())
        DeleteImageNU(GetImageCount() - 1);
    FSelectionList.clear();
}

void TCorvaneMView::Notification(TComponent* AComponent, TOperation Operation)
{
    TCVView::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A companion freed elsewhere must not stay referenced. With its pointer cleared, the next
    // request makes a new one.
    if (AComponent == FMIO)
        FMIO = nullptr;
    else if (AComponent == FProc)
        FProc = nullptr;
}

void TCorvaneMView::Assign(TObject* Source)
{
    (void)Source;
}

// View base --------------------------------------------------------------------------------------------------------

void TCorvaneMView::SetBackGround(TColor Value)
{
    TCVView::SetBackGround(Value);
    Update();
}

TCVBitmap* TCorvaneMView::GetCVBitmap()
{
    // A picture a loader stored for the current image since the queue was last served replaces the lent one.
    TakeLoaderStores();
    if (FSelectedIndex < 0)
        return nullptr;
    // The shared pointer in the field keeps the bitmap alive behind the raw pointer returned here.
    // When nothing is stored the field stays nil, so the next call asks again.
    if (FHandedOutBitmap == nullptr)
        FHandedOutBitmap = GetTCVBitmap(FSelectedIndex);
    return FHandedOutBitmap.get();
}

TBitmap* TCorvaneMView::GetFBitmap()
{
    TCVBitmap* bitmap = GetCVBitmap();
    return bitmap != nullptr ? bitmap->GetVclBitmap() : nullptr;
}

void TCorvaneMView::LockPaint()
{
    ++FPaintLocks;
}

int32_t TCorvaneMView::UnLockPaint()
{
    // Locks nest by count, and a surplus unlock leaves the count at 0 instead of making it
    // negative.
    if (FPaintLocks > 0)
        --FPaintLocks;
    // After two LockPaint calls the first unlock returns 1 without a refresh; the second returns 0
    // and refreshes.
    if (FPaintLocks == 0)
        Update();
    return FPaintLocks;
}

// Counts down like UnLockPaint but leaves the refresh to the caller, even when the last lock goes.
int32_t TCorvaneMView::NPUnLockPaint()
{
    if (FPaintLocks > 0)
        --FPaintLocks;
    return FPaintLocks;
}

void TCorvaneMView::CallBitmapChangeEvents()
{
    TCVView::CallBitmapChangeEvents();
    FLastOp = kLastOpNone;
}

// Companions -------------------------------------------------------------------------------------------------------

TCorvaneMIO* TCorvaneMView::GetCorvaneMIO()
{
    TCVMultiIOLink* mio = MultiIO();
    return mio != nullptr ? mio->AsCorvaneMIO() : nullptr;
}

TCVMultiIOLink* TCorvaneMView::MultiIO()
{
    // When the hook table has no creator the pointer stays nil, and each later call looks again,
    // so a creator registered afterwards is still found.
    if (FMIO == nullptr) {
        const TCVMultiIOCreator create = qm::ComponentHooks().MultiIO;
        FMIO = create != nullptr ? create(*this) : nullptr;
        if (FMIO != nullptr) {
            // The setters forward callbacks only to a companion that exists, so one made later has
            // to be given the current ones here.
            FMIO->SetOnProgress(FOnProgress);
            FMIO->SetOnFinishWork(FOnFinishWork);
        }
    }
    return FMIO;
}

TIOParamsVals* TCorvaneMView::MultiIOParams(int32_t idx)
{
    TCVMultiIOLink* mio = MultiIO();
    return mio != nullptr ? mio->GetParams(idx) : nullptr;
}

TCorvaneProc* TCorvaneMView::GetCorvaneProc()
{
    if (FProc == nullptr) {
        FProc = TComponent::Create<TCorvaneProc>(this);
        FProc->SetAttachedCorvane(this);
        FProc->OnProgress = FOnProgress;
        FProc->OnFinishWork = FOnFinishWork;
    }
    // Checked on every call, not just when the component is made, because the selection may have
    // been dropped in between.
    if (FSelectedIndex == -1)
        SetSelectedItem(0);
    return FProc;
}

void TCorvaneMView::SetOnProgress(TCVProgressEvent Value)
{
    // Value is empty or unspecified after the move, so the companions below are given copies of
    // the field.
    FOnProgress = std::move(Value);
    if (FMIO != nullptr)
        FMIO->SetOnProgress(FOnProgress);
    if (FProc != nullptr)
        FProc->OnProgress = FOnProgress;
}

void TCorvaneMView::SetOnFinishWork(TNotifyEvent Value)
{
    FOnFinishWork = std::move(Value);
    if (FMIO != nullptr)
        FMIO->SetOnFinishWork(FOnFinishWork);
    if (FProc != nullptr)
        FProc->OnFinishWork = FOnFinishWork;
}

// Records ----------------------------------------------------------------------------------------------------------

TCVImageInfo* TCorvaneMView::Record(int32_t idx) const
{
    // The check comes before the cast, which would turn -1 into a huge unsigned index.
    qm::CheckListIndex(idx, GetImageCount());
    return FImageInfo[static_cast<size_t>(idx)].get();
}

TCVImageInfo* TCorvaneMView::RecordOrNil(int32_t idx) const
{
    // With three images, 0 to 2 pass, while -1 and 3 give nil.
    if (idx < 0 || idx >= GetImageCount())
        return nullptr;
    return FImageInfo[static_cast<size_t>(idx)].get();
}

std::unique_ptr<TCVImageInfo> TCorvaneMView::NewRecord()
{
    auto info = std::make_unique<TCVImageInfo>();
    info->Parent = this;
    info->Background = GetBackground();
    // The captions get the view as owner, from which they copy font and background now and whose
    // caption strips they widen when text is set.
    info->TopText = std::make_unique<TCVMText>(this, cvmtpTop);
    info->BottomText = std::make_unique<TCVMText>(this, cvmtpBottom);
    info->InfoText = std::make_unique<TCVMText>(this, cvmtpInfo);
    return info;
}

void TCorvaneMView::SetLastOp(int32_t Op, int32_t Idx, int32_t P1)
{
    // CallBitmapChangeEvents later resets only the kind, so the index and the extra value mean
    // something only while the kind is not none.
    FLastOp = Op;
    FLastOpIdx = Idx;
    FLastOpP1 = P1;
}

// Per-image values -------------------------------------------------------------------------------------------------

int32_t TCorvaneMView::GetImageWidth(int32_t idx)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    // Only the full picture counts here: an image that has just a cached thumbnail answers 0,
    // although its original size can still be known.
    return info != nullptr && info->FullImage != nullptr ? FImageList->GetImageWidth(info->FullImage) : 0;
}

int32_t TCorvaneMView::GetImageHeight(int32_t idx)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr && info->FullImage != nullptr ? FImageList->GetImageHeight(info->FullImage) : 0;
}

int32_t TCorvaneMView::GetImageOriginalWidth(int32_t idx)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return 0;
    if (info->FullImage != nullptr)
        return FImageList->GetImageOriginalWidth(info->FullImage);
    // The cache entry carries the original size too, so the answer survives the release of the
    // full picture.
    if (info->CachedThumb != nullptr)
        return FCacheList->GetImageOriginalWidth(info->CachedThumb);
    return 0;
}

int32_t TCorvaneMView::GetImageOriginalHeight(int32_t idx)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return 0;
    if (info->FullImage != nullptr)
        return FImageList->GetImageOriginalHeight(info->FullImage);
    if (info->CachedThumb != nullptr)
        return FCacheList->GetImageOriginalHeight(info->CachedThumb);
    return 0;
}

void TCorvaneMView::SetImageOriginalWidth(int32_t idx, int32_t Value)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    // Without a full picture the value is dropped; the cache entry is not changed.
    if (info != nullptr && info->FullImage != nullptr)
        FImageList->SetImageOriginalWidth(info->FullImage, Value);
}

void TCorvaneMView::SetImageOriginalHeight(int32_t idx, int32_t Value)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info != nullptr && info->FullImage != nullptr)
        FImageList->SetImageOriginalHeight(info->FullImage, Value);
}

int32_t TCorvaneMView::GetImageBitCount(int32_t idx)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return 0;
    if (info->FullImage != nullptr)
        return FImageList->GetImageBitCount(info->FullImage);
    if (info->CachedThumb != nullptr)
        return FCacheList->GetImageBitCount(info->CachedThumb);
    return 0;
}

int32_t TCorvaneMView::GetImageX(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    // 0 is also a real position, so the result does not tell whether the image exists.
    return info != nullptr ? info->X : 0;
}

int32_t TCorvaneMView::GetImageY(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->Y : 0;
}

int32_t TCorvaneMView::GetImageRow(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->Row : 0;
}

int32_t TCorvaneMView::GetImageCol(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->Col : 0;
}

void TCorvaneMView::SetImageFileName(int32_t idx, const std::string& Value)
{
    if (TCVImageInfo* info = RecordOrNil(idx)) {
        info->FileName = Value;
        // An image has one source: naming a file clears the ID, and SetImageID clears the name.
        // After SetImageID(2, 7), giving image 2 a file name puts its ID back to -1. A picture
        // already stored is left in place.
        info->ID = -1;
    }
}

std::string TCorvaneMView::GetImageFileName(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr && info->FileName ? *info->FileName : std::string();
}

void TCorvaneMView::SetImageID(int32_t idx, int32_t Value)
{
    if (TCVImageInfo* info = RecordOrNil(idx)) {
        info->ID = Value;
        info->FileName.reset();
    }
}

int32_t TCorvaneMView::GetImageID(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->ID : -1;
}

void TCorvaneMView::SetImageBackground(int32_t idx, TColor Value)
{
    if (TCVImageInfo* info = RecordOrNil(idx)) {
        info->Background = Value;
        // The cached thumbnail may show the old colour, so this one is dropped; the refresh then
        // keeps those of the other images.
        ClearImageCache(idx);
        UpdateEx(false);
    }
}

TColor TCorvaneMView::GetImageBackground(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->Background : 0;
}

void TCorvaneMView::SetImageDelayTime(int32_t idx, int32_t Value)
{
    if (TCVImageInfo* info = RecordOrNil(idx))
        info->DelayTime = Value;
}

int32_t TCorvaneMView::GetImageDelayTime(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->DelayTime : 0;
}

TCVMText* TCorvaneMView::GetImageTopText(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->TopText.get() : nullptr;
}

TCVMText* TCorvaneMView::GetImageBottomText(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->BottomText.get() : nullptr;
}

TCVMText* TCorvaneMView::GetImageInfoText(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->InfoText.get() : nullptr;
}

// Caches and stores ------------------------------------------------------------------------------------------------

void TCorvaneMView::ClearImageCache(int32_t idx)
{
    TCVImageInfo* info = RecordOrNil(idx);
    if (info != nullptr && info->CachedThumb != nullptr) {
        FCacheList->Delete(info->CachedThumb);
        // Left set, the pointer would refer to a deleted cache entry, which later drawing or
        // clearing would use again.
        info->CachedThumb = nullptr;
    }
}

void TCorvaneMView::ClearCache()
{
    for (int32_t i = 0; i < GetImageCount(); ++i)
        ClearImageCache(i);
}

void TCorvaneMView::SetEnableImageCaching(bool Value)
{
    FEnableImageCaching = Value;
    // Switching caching on needs no refresh here; only switching it off discards thumbnails.
    if (!Value) {
        ClearCache();
        Update();
    }
}

void TCorvaneMView::SetImageCacheSize(int32_t Value)
{
    FImageCacheSize = Value;
    FImageList->SetMaxMapped(Value);
}

void TCorvaneMView::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t ImageCount)
{
    FImageList->PrepareSpaceFor(Width, Height, BitCount, ImageCount);
}

void TCorvaneMView::ReloadImage(int32_t idx)
{
    // Other images have no source to be read from again, so dropping their picture would lose it.
    if (IsOnDemand(idx)) {
        // A loader may store into this same record from its worker thread, so the test and the
        // deletion happen under one lock.
        const auto lock = LockView();
        TCVImageInfo* info = Record(idx);
        // The current image's picture stays while its bitmap is lent out, since the borrower may
        // still be changing it.
        if (info->FullImage != nullptr && !(idx == FSelectedIndex && FHandedOutBitmap != nullptr)) {
            FImageList->Delete(info->FullImage);
            info->FullImage = nullptr;
            // A cell is fetched again only when it has neither picture nor cached thumbnail, so
            // both must go.
            ClearImageCache(idx);
        }
    }
    // Runs after the lock is released, and also when nothing was dropped; the thumbnails of the
    // other images are kept.
    UpdateEx(false);
}
