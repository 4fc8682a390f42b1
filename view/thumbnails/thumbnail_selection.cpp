// The thumbnail view's current image and multiple selection, as the program changes them.
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>

// Does nothing without a current image or a lent bitmap, so callers run it before they change
// FSelectedIndex. Dropping the pointer afterwards makes a second call harmless.
void TCorvaneMView::GiveBackHandedOut()
{
    if (FSelectedIndex >= 0 && FHandedOutBitmap != nullptr) {
        const auto lock = LockView();
        FImageList->ReleaseBitmap(FHandedOutBitmap.get(), true);
        FHandedOutBitmap = nullptr;
    }
}

// Changes the selection without repainting; callers follow with UpdateEx. Without multiple
// selection it only moves the current index. With it, the list is replaced, or idx is toggled or
// appended, depending on FAddToSelection.
void TCorvaneMView::SetSelectedItemNU(int32_t idx)
{
    FSelectionChanged = false;
    if (FPlaying || idx < 0 || idx >= GetImageCount())
        return;
    GiveBackHandedOut();
    if (FEnableMultiSelect) {
        if (!FAddToSelection) {
            for (const int32_t i : FSelectionList)
                DoImageDeselect(i);
            FSelectionList.clear();
            FSelectionChanged = true;
        } else if (!FSelectionBatch) {
            // Picking 5 from {2, 5, 7} leaves {2, 7} and no current image. With FKeepToggled set,
            // 5 is appended again below, giving {2, 7, 5}, and stays current. A batch skips this
            // search, so its list can hold duplicates.
            const auto found = std::find(FSelectionList.begin(), FSelectionList.end(), idx);
            if (found != FSelectionList.end()) {
                DoImageDeselect(idx);
                FSelectionList.erase(found);
                FSelectionChanged = true;
                if (!FKeepToggled) {
                    // Selecting a selected image toggles it off.
                    FSelectedIndex = -1;
                    return;
                }
            }
        }
        FSelectionList.push_back(idx);
        FSelectionChanged = true;
    }
    // During a batch nothing is current and no select event fires; EndSelectImages picks the
    // current image.
    if (FSelectionBatch) {
        FSelectedIndex = -1;
    } else {
        FSelectedIndex = idx;
        FHandedOutBitmap = nullptr;
        CallBitmapChangeEvents();
        DoImageSelect(idx);
    }
    FSelectionChanged = true;
}

void TCorvaneMView::SetSelectedItem(int32_t idx)
{
    // Picking the current image again matters only while adding, where it toggles.
    if (FPlaying || (idx == FSelectedIndex && !FAddToSelection) || idx < 0 || idx >= GetImageCount())
        return;
    SetSelectedItemNU(idx);
    if (!FSelectionBatch)
        UpdateEx(false);
}

void TCorvaneMView::DeselectNU()
{
    // Must precede the reset of FSelectedIndex, which the give-back tests.
    GiveBackHandedOut();
    if (FEnableMultiSelect) {
        for (const int32_t i : FSelectionList)
            DoImageDeselect(i);
        FSelectionList.clear();
    } else {
        DoImageDeselect(FSelectedIndex);
    }
    FSelectedIndex = -1;
}

void TCorvaneMView::Deselect()
{
    DeselectNU();
    UpdateEx(false);
}

void TCorvaneMView::UnSelectImage(int32_t idx)
{
    if (idx >= 0 && idx < GetImageCount()) {
        if (idx == FSelectedIndex) {
            GiveBackHandedOut();
            ClearImageCache(idx);
            FSelectedIndex = -1;
        }
        const auto found = std::find(FSelectionList.begin(), FSelectionList.end(), idx);
        if (found != FSelectionList.end())
            FSelectionList.erase(found);
        DoImageDeselect(idx);
    }
    UpdateEx(false);
}

void TCorvaneMView::SelectAll()
{
    if (!FEnableMultiSelect || GetImageCount() == 0)
        return;
    DeselectNU();
    const bool saved = FAddToSelection;
    // Without this, SetSelectedItemNU would clear the list filled below.
    FAddToSelection = true;
    // With four images, 0 to 2 go straight into the list without select events; 3 then goes
    // through SetSelectedItemNU and becomes current.
    for (int32_t i = 0; i < GetImageCount() - 1; ++i)
        FSelectionList.push_back(i);
    SetSelectedItemNU(GetImageCount() - 1);
    FAddToSelection = saved;
    UpdateEx(false);
}

void TCorvaneMView::BeginSelectImages()
{
    DeselectNU();
    FSelectionBatch = true;
    FAddToSelection = true;
}

void TCorvaneMView::EndSelectImages()
{
    FSelectionBatch = false;
    FAddToSelection = false;
    // The image picked last becomes current; an empty batch leaves -1 from DeselectNU.
    if (!FSelectionList.empty()) {
        FSelectedIndex = FSelectionList.back();
        FHandedOutBitmap = nullptr;
    }
    CallBitmapChangeEvents();
    UpdateEx(false);
}

bool TCorvaneMView::IsSelected(int32_t idx) const
{
    // The current image counts even with an empty list, as in single selection.
    return idx == FSelectedIndex ||
           std::find(FSelectionList.begin(), FSelectionList.end(), idx) != FSelectionList.end();
}

int32_t TCorvaneMView::GetMultiSelectedImages(int32_t i) const
{
    if (i < 0 || i >= GetMultiSelectedImagesCount())
        return -1;
    return FSelectionList[static_cast<size_t>(i)];
}

// Inserting at 2 turns {1, 2, 4} into {1, 3, 5}; a current index of -1 stays, as InsertRecord
// passes no negative position.
void TCorvaneMView::ShiftSelectionForInsert(int32_t idx)
{
    // The selection stays with its pictures, which move one place on.
    for (int32_t& i : FSelectionList)
        if (i >= idx)
            ++i;
    if (FSelectedIndex >= idx)
        ++FSelectedIndex;
}

// Replaces the order of picking with ascending indices, which GetMultiSelectedImages then returns.
void TCorvaneMView::MultiSelectSortList()
{
    std::sort(FSelectionList.begin(), FSelectionList.end());
}

void TCorvaneMView::DoImageSelect(int32_t idx)
{
    // Changes made while FUserAction is false raise no event.
    if (OnImageSelect && FUserAction)
        OnImageSelect(this, idx);
}

void TCorvaneMView::DoImageDeselect(int32_t idx)
{
    if (FDestroying)
        return;
    if (OnImageDeselect && FUserAction)
        OnImageDeselect(this, idx);
}
