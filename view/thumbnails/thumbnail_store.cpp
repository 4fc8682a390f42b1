// The thumbnail view's image list: adding, storing (whole or reduced), reading back and removing pictures.
#include "view/thumbnails/thumbnail_view.h"

#include "codecs/common/codec_guard.h"
#include "core/base/numeric.h"
#include "io/component/corvane_io.h"
#include "platform/base/lists.h"
#include "processing/resample/resample.h"
#include "processing/resample/resample_linear.h"
#include "processing/resample/stretch.h"

#include <algorithm>
#include <utility>

// A load charges every picture its record: what an image costs this view must fit in it.
static_assert(sizeof(TCVImageInfo) + sizeof(TIOParamsVals) + sizeof(TCVVirtualImageInfo) <= qm::kPictureRecordBytes);

namespace {

// Grey shows where a reduced picture was fully transparent, so no filter spreads the colours hidden there.
constexpr TRGB kTransparentGrey{128, 128, 128};

// Resamples with Filter where that path writes the whole destination, and stretches otherwise (a picture too
// small for the kernel, an empty one, rfNone).
void ResampleOrStretch(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter)
{
    if (Filter != rfNone && !Source.IsEmpty() &&
        qm::ResampleWritesDest(Source.GetPixelFormat(), Filter, Source.GetWidth(), Source.GetHeight()))
        _ResampleEx(Source, Dest, Filter);
    else
        _CVBmpStretchEx(Source, Dest);
}

// The alpha channel's own resampling: one byte a pixel, stretched where the filter cannot serve.
void ResampleAlpha(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter)
{
    if (!Source.IsEmpty() && qm::ResampleWritesDest(cv8g, Filter, Source.GetWidth(), Source.GetHeight()))
        _Resamplecv8g(Source, Dest, Filter);
    else
        _CVBmpStretchEx(Source, Dest);
}

// Limits an inclusive rectangle's far corners to a Width x Height picture.
void LimitToPicture(int32_t Width, int32_t Height, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    x1 = std::min(x1, Width - 1);
    x2 = std::min(x2, Width - 1);
    y1 = std::min(y1, Height - 1);
    y2 = std::min(y2, Height - 1);
}

} // namespace

// Adding -----------------------------------------------------------------------------------------------------------

int32_t TCorvaneMView::InsertRecord(int32_t idx)
{
    const int32_t at = idx >= 0 && idx < GetImageCount() ? idx : GetImageCount();
    // The loader thread reads the records and stores by index: both move under the view lock.
    const auto lock = LockView();
    FImageInfo.insert(FImageInfo.begin() + at, NewRecord());
    ShiftLoaderIndices(at, 1);
    ShiftSelectionForInsert(at);
    return at;
}

void TCorvaneMView::InsertImage(int32_t idx)
{
    Stop();
    const int32_t at = InsertRecord(idx);
    SetSelectedItemNU(at);
    // The new image's own index: in a selection batch nothing is current, and the parameters list must still
    // take its new entry at the right place.
    SetLastOp(kLastOpInsert, at);
    CallBitmapChangeEvents();
    UpdateEx(false);
}

void TCorvaneMView::InsertImageEx(int32_t idx)
{
    Stop();
    InsertRecord(idx);
    SetLastOp(kLastOpInsert, idx);
    CallBitmapChangeEvents();
    UpdateEx(false);
}

int32_t TCorvaneMView::AppendImage()
{
    InsertImage(GetImageCount());
    return GetImageCount() - 1;
}

int32_t TCorvaneMView::AppendImage(const std::string& FileName)
{
    const int32_t idx = AppendImage();
    SetImageFromFile(idx, FileName, 0);
    return idx;
}

int32_t TCorvaneMView::AppendImage(TStream* Stream)
{
    const int32_t idx = AppendImage();
    SetImageFromStream(idx, Stream, 0);
    return idx;
}

int32_t TCorvaneMView::AppendImage2(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat)
{
    const int32_t idx = AppendImage();
    TCVBitmap bitmap(Width, Height, PixelFormat);
    SetCVBitmap(idx, &bitmap);
    return idx;
}

// Storing ----------------------------------------------------------------------------------------------------------

TCorvaneMView::TStoreReduction TCorvaneMView::GetStoreReduction() const
{
    return {FStoreType, FThumbWidth, FThumbHeight, FEnableResamplingOnMinor, FStoreFilter};
}

std::unique_ptr<TCVBitmap> TCorvaneMView::ReducedForStore(TCVBitmap& Bitmap, const TStoreReduction& How)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    if (How.Type == cvtNormal)
        return nullptr;
    if (!How.OnMinor && width <= How.Width && height <= How.Height)
        return nullptr;
    // An empty picture takes the whole cell.
    int32_t newWidth = How.Width;
    int32_t newHeight = How.Height;
    CVFitResample(width, height, How.Width, How.Height, newWidth, newHeight);
    if (newWidth == width && newHeight == height)
        return nullptr;

    const TCVPixelFormat source = Bitmap.GetPixelFormat();
    const bool oneBit = source == cv1g;
    const bool keepsFormat = !oneBit && source != cv24RGB;
    auto reduced = std::make_unique<TCVBitmap>(newWidth, newHeight, keepsFormat ? source : cv24RGB);
    if (Bitmap.GetHasAlphaChannel())
        _CVSetAlpha0Color(Bitmap, kTransparentGrey);
    if (oneBit && !Bitmap.IsEmpty())
        _SubResample1bitFilteredEx(Bitmap, 0, 0, width - 1, height - 1, *reduced);
    else if (source == cv24RGB)
        ResampleOrStretch(Bitmap, *reduced, How.Filter);
    else
        _CVBmpStretchEx(Bitmap, *reduced);

    if (Bitmap.GetHasAlphaChannel()) {
        TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
        TCVBitmap& reducedAlpha = *reduced->GetAlphaChannel();
        ResampleAlpha(alpha, reducedAlpha, How.Filter == rfNone ? rfFastLinear : How.Filter);
        reducedAlpha.SetFull(alpha.GetFull());
    }
    return reduced;
}

void TCorvaneMView::CurrentPictureChanged(int32_t idx)
{
    if (idx != FSelectedIndex)
        return;
    FHandedOutBitmap = nullptr;
    CallBitmapChangeEvents();
}

void TCorvaneMView::StorePicture(int32_t idx, TCVBitmap& Bitmap)
{
    // Reducing takes long; the view stays free meanwhile.
    const std::unique_ptr<TCVBitmap> reduced =
        RecordOrNil(idx) != nullptr ? ReducedForStore(Bitmap, GetStoreReduction()) : nullptr;
    StoreReducedPicture(idx, reduced != nullptr ? *reduced : Bitmap, Bitmap.GetWidth(), Bitmap.GetHeight());
}

void TCorvaneMView::StoreReducedPicture(int32_t idx, TCVBitmap& Stored, int32_t OriginalWidth, int32_t OriginalHeight)
{
    // The loaders store from their workers: the store and the record change under the view lock.
    const auto lock = LockView();
    TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return;
    // Bitmap may be the old picture's lent bitmap: its borrowers' owners keep it whole while it is stored.
    if (info->FullImage != nullptr) {
        FImageList->Delete(info->FullImage);
        info->FullImage = nullptr;
    }
    ClearImageCache(idx);
    info->FullImage = FImageList->AddCVBitmap(Stored);
    if (info->FullImage != nullptr) {
        FImageList->SetImageOriginalWidth(info->FullImage, OriginalWidth);
        FImageList->SetImageOriginalHeight(info->FullImage, OriginalHeight);
    }
}

void TCorvaneMView::SetCVBitmapEx(int32_t idx, TCVBitmap* Bitmap)
{
    if (Bitmap == nullptr)
        return;
    StorePicture(idx, *Bitmap);
    CurrentPictureChanged(idx);
}

void TCorvaneMView::SetCVBitmap(int32_t idx, TCVBitmap* Bitmap)
{
    if (Bitmap == nullptr)
        return;
    SetCVBitmapEx(idx, Bitmap);
    ClearImageCache(idx);
    UpdateEx(false);
}

void TCorvaneMView::SetImageEx(int32_t idx, TBitmap* Bitmap)
{
    if (Bitmap == nullptr)
        return;
    // A wrapper over the class-library bitmap's own pixels: nothing is copied before the store takes them.
    TCVBitmap wrapper;
    wrapper.EncapsulateTBitmap(Bitmap, true);
    SetCVBitmapEx(idx, &wrapper);
}

void TCorvaneMView::SetImage(int32_t idx, TBitmap* Bitmap)
{
    SetImageEx(idx, Bitmap);
    ClearImageCache(idx);
    UpdateEx(false);
}

void TCorvaneMView::SetImageRect(int32_t idx, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr || Bitmap == nullptr)
        return;
    const int32_t width = Bitmap->GetWidth();
    const int32_t height = Bitmap->GetHeight();
    LimitToPicture(width, height, x1, y1, x2, y2);
    if (info->FullImage != nullptr) {
        FImageList->Delete(info->FullImage);
        info->FullImage = nullptr;
    }
    ClearImageCache(idx);
    info->FullImage = FImageList->AddBitmapRect(*Bitmap, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    if (info->FullImage != nullptr) {
        FImageList->SetImageOriginalWidth(info->FullImage, width);
        FImageList->SetImageOriginalHeight(info->FullImage, height);
    }
    CurrentPictureChanged(idx);
    ClearImageCache(idx);
    UpdateEx(false);
}

void TCorvaneMView::SetImageRect(int32_t idx, TCVBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (Bitmap == nullptr)
        return;
    // Limited like the class-library bitmap's rectangle: rows past the picture would only be blank.
    LimitToPicture(Bitmap->GetWidth(), Bitmap->GetHeight(), x1, y1, x2, y2);
    TCVBitmap part(x2 - x1 + 1, y2 - y1 + 1, Bitmap->GetPixelFormat());
    Bitmap->CopyRectTo(part, x1, y1, 0, 0, x2 - x1 + 1, y2 - y1 + 1);
    SetCVBitmap(idx, &part);
}

bool TCorvaneMView::SetImageFromFile(int32_t idx, const std::string& FileName, int32_t FrameIndex)
{
    if (RecordOrNil(idx) == nullptr)
        return false;
    const bool read = LoadIntoImage(idx, FrameIndex, [&](TCorvaneIO& IO) { IO.LoadFromFileAuto(FileName); });
    ClearImageCache(idx);
    UpdateEx(false);
    return read;
}

bool TCorvaneMView::SetImageFromStream(int32_t idx, TStream* Stream, int32_t FrameIndex)
{
    if (RecordOrNil(idx) == nullptr)
        return false;
    const bool read = LoadIntoImage(idx, FrameIndex, [&](TCorvaneIO& IO) { IO.LoadFromStream(Stream); });
    ClearImageCache(idx);
    UpdateEx(false);
    return read;
}

// Reading back -----------------------------------------------------------------------------------------------------

std::shared_ptr<TCVBitmap> TCorvaneMView::GetTCVBitmap(int32_t idx)
{
    // A loader's worker may be storing into the same store: lending and giving back change it too.
    const auto lock = LockView();
    TCVImageInfo* info = Record(idx);
    if (info->FullImage == nullptr)
        ObtainImageNow(idx);
    return info->FullImage != nullptr ? FImageList->GetBitmap(info->FullImage) : nullptr;
}

void TCorvaneMView::ReleaseBitmap(int32_t idx)
{
    const auto lock = LockView();
    TCVImageInfo* info = Record(idx);
    if (info->FullImage != nullptr)
        FImageList->ReleaseBitmapByImage(info->FullImage, true);
    ClearImageCache(idx);
}

std::shared_ptr<TBitmap> TCorvaneMView::GetBitmap(int32_t idx)
{
    const std::shared_ptr<TCVBitmap> bitmap = GetTCVBitmap(idx);
    return bitmap != nullptr ? std::shared_ptr<TBitmap>(bitmap, bitmap->GetVclBitmap()) : nullptr;
}

void TCorvaneMView::CopyToCVBitmap(int32_t idx, TCVBitmap* Dest)
{
    const auto lock = LockView();
    TCVImageInfo* info = Record(idx);
    if (info->FullImage == nullptr)
        ObtainImageNow(idx);
    if (info->FullImage != nullptr && Dest != nullptr)
        FImageList->CopyToCVBitmap(info->FullImage, *Dest);
}

namespace {

// Lends image idx to the private I/O component for one save, and takes it back (with what the save changed)
// however the save ends.
class TLentForSave
{
public:
    TLentForSave(TCorvaneMView& View, TCorvaneIO& IO, int32_t idx)
        : FView(View), FIO(IO), FIndex(idx), FBitmap(FView.GetTCVBitmap(idx))
    {
        FIO.SetAttachedCVBitmap(FBitmap.get());
    }
    ~TLentForSave()
    {
        FIO.SetAttachedCVBitmap(nullptr);
        FView.ReleaseBitmap(FIndex);
    }
    TLentForSave(const TLentForSave&) = delete;
    TLentForSave& operator=(const TLentForSave&) = delete;

private:
    TCorvaneMView& FView;
    TCorvaneIO& FIO;
    int32_t FIndex;
    std::shared_ptr<TCVBitmap> FBitmap;
};

} // namespace

bool TCorvaneMView::GetImageToFile(int32_t idx, const std::string& FileName)
{
    Record(idx);
    FIO->Params().Assign(MultiIOParams(idx));
    TLentForSave lent(*this, *FIO, idx);
    FIO->SaveToFile(FileName);
    return !FIO->GetAborting();
}

void TCorvaneMView::GetImageToStream(int32_t idx, TStream* Stream, int32_t FileType)
{
    Record(idx);
    FIO->Params().Assign(MultiIOParams(idx));
    TLentForSave lent(*this, *FIO, idx);
    FIO->SaveToStream(Stream, static_cast<TIOFileTypeCode>(FileType));
}

// Removing ---------------------------------------------------------------------------------------------------------

bool TCorvaneMView::DeleteImageNU(int32_t idx)
{
    Stop();
    TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return false;
    AbortImageLoading(idx);
    const int32_t selected = FSelectedIndex;
    DeselectNU();
    {
        // The loader thread reads the records and stores by index: both move under the view lock.
        const auto lock = LockView();
        if (info->FullImage != nullptr)
            FImageList->Delete(info->FullImage);
        if (info->CachedThumb != nullptr)
            FCacheList->Delete(info->CachedThumb);
        FImageInfo.erase(FImageInfo.begin() + idx);
        std::erase(FLoaderStores, idx);
        ShiftLoaderIndices(idx + 1, -1);
    }
    int32_t next = selected;
    if (selected == idx && idx == GetImageCount())
        next = GetImageCount() - 1;
    else if (selected > idx)
        next = selected - 1;
    SetSelectedItemNU(next);
    SetLastOp(kLastOpDelete, idx);
    CallBitmapChangeEvents();
    return true;
}

void TCorvaneMView::DeleteImage(int32_t idx)
{
    if (DeleteImageNU(idx))
        UpdateEx(false);
}

void TCorvaneMView::DeleteSelectedImages()
{
    // What IsSelected calls selected: the multiple selection's list and the current image, which is all there is
    // of a single selection.
    std::vector<int32_t> doomed = FSelectionList;
    if (FSelectedIndex >= 0)
        doomed.push_back(FSelectedIndex);
    std::sort(doomed.begin(), doomed.end());
    // A batch may list an image twice; deleting its index twice would take the image that moved into its place.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
        DeleteImageNU(*i);
    UpdateEx(false);
}

void TCorvaneMView::Clear()
{
    Deselect();
    ClearThreadsAndRequests();
    while (!FImageInfo.empty())
        DeleteImageNU(GetImageCount() - 1);
    ClearOnDemandIOList();
    FImageList = std::make_unique<TCVVirtualImageList>(kImageStoreName);
    FImageList->SetMaxMapped(FImageCacheSize);
    FCacheList = std::make_unique<TCVVirtualImageList>(kThumbCacheName);
    Update();
}
