// The thumbnail view's keys: arrows and paging keys move the selection and scroll it into view.
#include "view/thumbnails/thumbnail_input.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>
#include <optional>

namespace {

// The selection step of a key code, none for other keys.
std::optional<TCVSeek> SeekOfKey(uint16_t Key)
{
    switch (Key) {
    case VK_PRIOR:
        return iskPagUp;
    case VK_NEXT:
        return iskPagDown;
    case VK_END:
        return iskLast;
    case VK_HOME:
        return iskFirst;
    case VK_LEFT:
        return iskLeft;
    case VK_UP:
        return iskUp;
    case VK_RIGHT:
        return iskRight;
    case VK_DOWN:
        return iskDown;
    default:
        return std::nullopt;
    }
}

} // namespace

void TCorvaneMView::WantSpecialKey(TMessage& Message)
{
    // The base runs first, so the result set below is the one that stands. The range test covers
    // the eight keys that SeekOfKey maps, because their codes are contiguous.
    TCVView::WndProc(Message);
    // The paging keys and the arrows move the selection, so the view takes them from its form.
    if (Message.WParam >= VK_PRIOR && Message.WParam <= VK_DOWN)
        Message.Result = 1;
}

void TCorvaneMView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    const TUserActionScope action(*this);
    TCVView::KeyDown(Key, Shift);
    if (FPlaying || !FKeyInteract.Contains(mkiMoveSelected))
        return;
    const std::optional<TCVSeek> seek = SeekOfKey(Key);
    if (!seek)
        return;
    // Both flags are borrowed for this one step and put back after SelectSeek, so later selections
    // see the values they had before the key.
    const bool savedAdd = FAddToSelection;
    const bool savedKeep = FKeepToggled;
    // Each key then adds the next image to the selection.
    if (FEnableMultiSelect && (Shift.Contains(ssShift) || Shift.Contains(ssCtrl))) {
        FAddToSelection = true;
        FKeepToggled = true;
    }
    SelectSeek(*seek);
    FAddToSelection = savedAdd;
    FKeepToggled = savedKeep;
    // The scope above has set the user action mark, without which ViewChange raises nothing.
    ViewChange(0);
    UpdateEx(false);
}

void TCorvaneMView::ScrollUpTo(const TCVImageInfo& Info)
{
    // Leaves one border above the cell. The horizontal position changes only if the image is still
    // not wholly visible after that.
    SetViewY(Info.Y - FVertBorder);
    if (GetImageVisibility(FSelectedIndex) != 2)
        SetViewX(Info.X - FHorizBorder);
}

void TCorvaneMView::ScrollDownTo(const TCVImageInfo& Info)
{
    // Leaves one border below the cell: with Y 500, height 100, border 10 and a client of 400 the
    // view goes to 210, and the cell ends 390 pixels down.
    SetViewY(Info.Y + FThumbHeight + FVertBorder - GetClientHeight());
    if (GetImageVisibility(FSelectedIndex) != 2)
        SetViewX(Info.X + FThumbWidth + FHorizBorder - GetClientWidth());
}

void TCorvaneMView::SelectSeek(TCVSeek Kind)
{
    const int32_t count = GetImageCount();
    if (count == 0)
        return;
    const int32_t columns = GridColumns();
    // A page is the whole rows that fit times the columns: a client of 450, border 10 and height
    // 100 give 440 / 110 = 4 rows, so 12 images with 3 columns.
    const int32_t page = columns * ((GetClientHeight() - FVertBorder) / (FVertBorder + FThumbHeight));
    const int32_t s = FSelectedIndex;
    int32_t target = -1;
    bool upward = false;
    switch (Kind) {
    case iskLeft:
        // With nothing selected s is -1: left, up and page up do nothing, while right goes to
        // image 0.
        if (s < 0)
            return;
        target = s - 1;
        break;
    case iskRight:
        target = s + 1;
        break;
    case iskUp:
        if (s < 0)
            return;
        // A grid width of 0 makes up and down step by one image instead of by a row.
        target = FGridWidth == 0 ? s - 1 : s - columns;
        upward = true;
        break;
    case iskDown:
        if (FGridWidth == 0)
            target = s + 1;
        else
            target = s < 0 ? columns - 1 : s + columns;
        break;
    case iskFirst:
        target = 0;
        break;
    case iskLast:
        target = count - 1;
        break;
    case iskPagDown:
        target = std::min(s + page, count - 1);
        break;
    case iskPagUp:
        if (s < 0)
            return;
        target = std::max(s - page, 0);
        upward = true;
        break;
    }
    // Steps beyond the list select nothing; SetSelectedItem refuses them.
    SetSelectedItem(target);
    // Scrolling follows FSelectedIndex and not target, since the step may have been refused. An
    // image already wholly visible leaves the view where it is.
    const TCVImageInfo* info = RecordOrNil(FSelectedIndex);
    if (info == nullptr || GetImageVisibility(FSelectedIndex) == 2)
        return;
    switch (Kind) {
    case iskLeft:
        SetViewXY(info->X - FHorizBorder, info->Y - FVertBorder);
        break;
    case iskRight:
        // Brings the cell's far corner to the client's bottom-right, one border in.
        SetViewXY(info->X + FThumbWidth + FHorizBorder - GetClientWidth(),
                  info->Y + FThumbHeight + FVertBorder - GetClientHeight());
        break;
    case iskFirst:
        SetViewXY(0, 0);
        break;
    default:
        if (upward)
            ScrollUpTo(*info);
        else
            ScrollDownTo(*info);
        break;
    }
}
