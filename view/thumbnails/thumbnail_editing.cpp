// The thumbnail view's list as a whole: filling it from a folder or from the frames of one file, moving,
// exchanging and sorting images, removing blank pages and appending a morphing sequence.
#include "view/thumbnails/thumbnail_view.h"

#include "core/base/numeric.h"
#include "core/base/text_utils.h"
#include "io/component/io_view_link.h"
#include "io/formats/format_registry.h"
#include "platform/base/files.h"
#include "platform/base/lists.h"
#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"
#include "processing/component/vector_services.h"
#include "processing/effects/distortions.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Paint locked for a scope; the unlock refreshes.
class TPaintLocked
{
public:
    explicit TPaintLocked(TCorvaneMView& View) : FView(View) { FView.LockPaint(); }
    ~TPaintLocked() { FView.UnLockPaint(); }
    TPaintLocked(const TPaintLocked&) = delete;
    TPaintLocked& operator=(const TPaintLocked&) = delete;

private:
    TCorvaneMView& FView;
};

// The frames CVFields_warp adds to its list, freed with it.
class TFrameList
{
public:
    TFrameList() = default;
    ~TFrameList()
    {
        for (int32_t i = 0; i < FList.GetCount(); ++i)
            delete static_cast<TCVBitmap*>(FList.GetItems(i));
    }
    TFrameList(const TFrameList&) = delete;
    TFrameList& operator=(const TFrameList&) = delete;

    TList& List() { return FList; }
    int32_t Count() const { return FList.GetCount(); }
    TCVBitmap& Frame(int32_t i) const { return *static_cast<TCVBitmap*>(FList.GetItems(i)); }

private:
    TList FList;
};

// One line per object of the view, from the top-left to the bottom-right corner of its rectangle.
std::vector<TCVLine> ObjectLines(TCVVectorServices& View)
{
    std::vector<TCVLine> lines;
    for (int32_t i = 0; i < View.ObjectsCount(); ++i) {
        const TRect r = View.GetObjRect(View.GetObjFromIndex(i));
        lines.push_back({r.Left, r.Top, r.Right, r.Bottom});
    }
    return lines;
}

bool Is24Bit(TCVBitmap* Bitmap)
{
    return Bitmap != nullptr && Bitmap->GetPixelFormat() == cv24RGB;
}

} // namespace

// Filling -------------------------------------------------------------------------------------------------------

void TCorvaneMView::LoadFromFileOnDemand(const std::string& FileName)
{
    Clear();
    const int32_t frames = CVGetFileFramesCount(FileName);
    TPaintLocked locked(*this);
    for (int32_t i = 0; i < frames; ++i) {
        InsertImageEx(i);
        SetImageFileName(i, FileName + "::" + IntToStr(i));
    }
}

void TCorvaneMView::FillFromDirectory(const std::string& Directory, int32_t Limit, bool AllowAll,
                                      const std::string& Exclusions)
{
    TPaintLocked locked(*this);
    TStringList excluded;
    excluded.SetCommaText(CVLowerCase(Exclusions));
    const std::string separator = Directory.empty() || Directory.back() == '/' ? "" : "/";
    // Every regular file: hidden ones too, folders never.
    TSearchRec found;
    if (FindFirst(Directory + separator + "*.*", faArchive | faHidden | faSysFile, found) == 0) {
        int32_t added = 0;
        do {
            const std::string full = Directory + separator + found.Name;
            if ((found.Attr & faDirectory) != 0 || (!AllowAll && !IsKnownFormat(full)) ||
                excluded.IndexOf(CVExtractFileExtS(full, false)) >= 0)
                continue;
            if (Limit >= 0 && added >= Limit)
                break;
            const int32_t idx = AppendImage();
            SetImageFileName(idx, full);
            GetImageBottomText(idx)->SetCaption(Utf8ToUtf16(found.Name));
            ++added;
        } while (FindNext(found) == 0);
        FindClose(found);
    }
}

// Moving and exchanging -----------------------------------------------------------------------------------------

void TCorvaneMView::MoveImage(int32_t idx, int32_t NewIdx)
{
    if (idx < 0 || idx >= GetImageCount() || NewIdx < 0 || NewIdx == idx)
        return;
    Stop();
    const int32_t selected = FSelectedIndex;
    // Where image i stands once image idx has moved to Target.
    const auto newIndexOf = [idx](int32_t i, int32_t Target) {
        if (i == idx)
            return Target;
        const int32_t closed = idx < i ? i - 1 : i;
        return closed >= Target ? closed + 1 : closed;
    };
    // A place past the list appends: the selection follows the image to where it really goes, so that no index
    // is left beyond the list.
    const int32_t at = std::min(NewIdx, GetImageCount() - 1);
    std::vector<int32_t> remapped;
    for (const int32_t i : FSelectionList)
        remapped.push_back(newIndexOf(i, at));
    {
        const auto lock = LockView();
        auto record = std::move(FImageInfo[static_cast<size_t>(idx)]);
        FImageInfo.erase(FImageInfo.begin() + idx);
        FImageInfo.insert(FImageInfo.begin() + at, std::move(record));
        RemapLoaderIndices([&](int32_t i) { return newIndexOf(i, at); });
    }
    SetLastOp(kLastOpMove, idx, NewIdx);
    CallBitmapChangeEvents();
    if (remapped.empty()) {
        DeselectNU();
        SetSelectedItemNU(selected);
    } else {
        GiveBackHandedOut();
        FSelectedIndex = remapped.front();
        FHandedOutBitmap = nullptr;
        FSelectionList = std::move(remapped);
    }
    UpdateEx(false);
}

void TCorvaneMView::MoveSelectedImagesTo(int32_t idx)
{
    if (idx < 0 || idx > GetImageCount())
        return;
    Stop();
    const bool lone = FSelectedIndex >= 0 && FSelectionList.empty();
    if (lone)
        FSelectionList.push_back(FSelectedIndex);
    SetLastOp(kLastOpMove, FSelectedIndex, idx);
    {
        const auto lock = LockView();
        std::vector<TCVImageInfo*> before;
        for (const auto& record : FImageInfo)
            before.push_back(record.get());
        // A moved record leaves a hole (an empty pointer) where it stood, so the later insert positions count
        // the places as they were.
        for (size_t i = 0; i < FSelectionList.size(); ++i) {
            const int32_t entry = FSelectionList[i];
            if (entry < 0 || entry >= static_cast<int32_t>(before.size()))
                continue;
            const auto from = std::find_if(FImageInfo.begin(), FImageInfo.end(), [&](const auto& record) {
                return record.get() == before[static_cast<size_t>(entry)];
            });
            if (from == FImageInfo.end())
                continue;
            std::unique_ptr<TCVImageInfo> record = std::move(*from);
            const size_t at = std::min(static_cast<size_t>(idx) + i, FImageInfo.size());
            FImageInfo.insert(FImageInfo.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
        }
        std::erase(FImageInfo, nullptr);
        std::unordered_map<const TCVImageInfo*, int32_t> placeOf;
        for (size_t i = 0; i < FImageInfo.size(); ++i)
            placeOf.emplace(FImageInfo[i].get(), static_cast<int32_t>(i));
        const auto newIndexOf = [&](int32_t i) {
            if (i < 0 || i >= static_cast<int32_t>(before.size()))
                return i;
            return placeOf.at(before[static_cast<size_t>(i)]);
        };
        for (int32_t& entry : FSelectionList)
            entry = newIndexOf(entry);
        RemapLoaderIndices(newIndexOf);
    }
    CallBitmapChangeEvents();
    GiveBackHandedOut();
    FSelectedIndex = FSelectionList.empty() ? -1 : FSelectionList.front();
    FHandedOutBitmap = nullptr;
    if (lone)
        FSelectionList.clear();
    UpdateEx(false);
}

void TCorvaneMView::SwapImages(int32_t a, int32_t b)
{
    Record(a);
    Record(b);
    {
        const auto lock = LockView();
        std::swap(FImageInfo[static_cast<size_t>(a)], FImageInfo[static_cast<size_t>(b)]);
        RemapLoaderIndices([a, b](int32_t i) { return i == a ? b : i == b ? a : i; });
    }
    SetLastOp(kLastOpSwap, a, b);
    CallBitmapChangeEvents();
}

// Sorting -------------------------------------------------------------------------------------------------------

int32_t TCorvaneMView::SortCompareFunction(int32_t a, int32_t b) const
{
    if (FSortCompareFunction != nullptr)
        return FSortCompareFunction(a, b);
    return FSortCompareMethod ? FSortCompareMethod(a, b) : 0;
}

void TCorvaneMView::SortWith(TCVCorvaneMViewSortCompare CompareFunction, TCVCorvaneMViewSortCompareEx CompareMethod)
{
    if (GetImageCount() == 0)
        return;
    Stop();
    const int32_t selected = FSelectedIndex;
    DeselectNU();
    FSortCompareFunction = CompareFunction;
    FSortCompareMethod = std::move(CompareMethod);
    {
        // No loader stores into a record while the records are exchanged.
        const auto lock = LockView();
        CVQuickSort(
            GetImageCount(), [this](int32_t a, int32_t b) { return SortCompareFunction(a, b); },
            [this](int32_t a, int32_t b) { SwapImages(a, b); });
    }
    SetSelectedItemNU(selected);
    UpdateEx(false);
}

void TCorvaneMView::Sort(TCVCorvaneMViewSortCompare CompareFunction)
{
    SortWith(CompareFunction, nullptr);
}

void TCorvaneMView::Sort(TCVCorvaneMViewSortCompareEx CompareMethod)
{
    SortWith(nullptr, std::move(CompareMethod));
}

void TCorvaneMView::Sort2(TCVCorvaneMViewSortCompare CompareFunction, TCVCorvaneMViewSortCompareEx CompareMethod)
{
    SortWith(CompareFunction, std::move(CompareMethod));
}

// Batch operations ----------------------------------------------------------------------------------------------

int32_t TCorvaneMView::RemoveBlankPages(double Tolerance, bool All, bool FromFirst)
{
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAutoUndo(false);
    // The share in percent of the pixels in the picture's most frequent colour; -1 without a picture.
    const auto dominantShare = [&](int32_t idx) {
        const std::shared_ptr<TCVBitmap> picture = GetTCVBitmap(idx);
        double share = -1;
        if (picture != nullptr) {
            TRGB colour{};
            proc->SetAttachedCVBitmap(picture.get());
            share = proc->GetDominantColor(colour);
            proc->SetAttachedCVBitmap(nullptr);
        }
        ReleaseBitmap(idx);
        return share;
    };
    int32_t removed = 0;
    int32_t idx = FromFirst ? 0 : GetImageCount() - 1;
    while (idx >= 0 && idx < GetImageCount()) {
        if (1.0 - dominantShare(idx) / 100.0 < Tolerance) {
            DeleteImage(idx);
            ++removed;
            if (!FromFirst)
                --idx;
        } else if (!All) {
            break;
        } else {
            idx += FromFirst ? 1 : -1;
        }
    }
    return removed;
}

void TCorvaneMView::CreateMorphingSequence(TCorvaneView* Source, TCorvaneView* Target, int32_t FramesCount)
{
    // The objects are asked through the services a vector view offers, so that this view needs no vector class;
    // a picture view without objects has none to pair.
    TCVVectorServices* const sourceObjects = Source != nullptr ? Source->GetVectorView() : nullptr;
    TCVVectorServices* const targetObjects = Target != nullptr ? Target->GetVectorView() : nullptr;
    if (sourceObjects == nullptr || targetObjects == nullptr || sourceObjects->ObjectsCount() == 0 ||
        sourceObjects->ObjectsCount() != targetObjects->ObjectsCount() || !Is24Bit(Source->GetCVBitmap()) ||
        !Is24Bit(Target->GetCVBitmap()))
        return;
    const std::vector<TCVLine> sourceLines = ObjectLines(*sourceObjects);
    const std::vector<TCVLine> targetLines = ObjectLines(*targetObjects);
    const auto lineCount = static_cast<int32_t>(sourceLines.size());
    // The warp makes Steps - 1 in-between frames.
    TFrameList forward;
    TFrameList backward;
    CVFields_warp(*Source->GetCVBitmap(), sourceLines, targetLines, lineCount, FramesCount + 1, forward.List());
    CVFields_warp(*Target->GetCVBitmap(), targetLines, sourceLines, lineCount, FramesCount + 1, backward.List());

    SetCVBitmapEx(AppendImage(), Source->GetCVBitmap());
    const int32_t n = std::min(forward.Count(), backward.Count());
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAutoUndo(false);
    for (int32_t i = 0; i < n; ++i) {
        // Frame i of the way forward, blended with the matching frame of the way back: the source's weight
        // falls from whole towards none along the sequence.
        TCVBitmap blend;
        blend.Assign(&forward.Frame(i));
        proc->SetAttachedCVBitmap(&blend);
        proc->MergeCVBitmap(&backward.Frame(n - 1 - i), static_cast<int32_t>(static_cast<double>(n - i) / n * 100));
        proc->SetAttachedCVBitmap(nullptr);
        SetCVBitmapEx(AppendImage(), &blend);
    }
    SetCVBitmapEx(AppendImage(), Target->GetCVBitmap());
    Update();
}
