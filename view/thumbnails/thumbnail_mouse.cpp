// The thumbnail view's hit tests, selection by clicks and ranges, scrolling by dragging, and the drag start.
#include "view/thumbnails/thumbnail_input.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>

// A set grid width wins; -1 derives the columns from the client width. The left border is taken
// off once, then each column needs a cell and a border: width 330, cells of 100 and borders of 10
// give 320 / 110, so 2 columns.
int32_t TCorvaneMView::GridColumns() const
{
    if (FGridWidth != -1)
        return FGridWidth;
    // A cell step of 0 or less fits no column.
    const int64_t step = int64_t{FThumbWidth} + FHorizBorder;
    return step > 0 ? static_cast<int32_t>((int64_t{GetClientWidth()} - FHorizBorder) / step) : 0;
}

// Turns client coordinates into a grid cell by adding the scroll offset. The border before a cell
// counts as part of it, and neither result is checked against the grid's size. On false, Row and
// Col are left unchanged.
bool TCorvaneMView::GridPos(int32_t X, int32_t Y, int32_t& Row, int32_t& Col) const
{
    const int32_t stepX = FHorizBorder + FThumbWidth;
    const int32_t stepY = FVertBorder + FThumbHeight;
    if (stepX <= 0 || stepY <= 0)
        return false;
    Row = (Y + FViewY) / stepY;
    Col = (X + FViewX) / stepX;
    return true;
}

// No bounds check: with 3 columns, row 0 and column 4 give index 4, an image of the next row.
// ImageAtPos catches this by comparing the point with the image's stored position.
int32_t TCorvaneMView::ImageAtGridPos(int32_t Row, int32_t Col) const
{
    return Col + Row * GridColumns();
}

// The grid only proposes a candidate; the point must then lie in that image's own cell, so borders
// and the space past the last column give -1.
int32_t TCorvaneMView::ImageAtPos(int32_t X, int32_t Y) const
{
    int32_t row = 0;
    int32_t col = 0;
    if (!GridPos(X, Y, row, col))
        return -1;
    const int32_t idx = ImageAtGridPos(row, col);
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return -1;
    // The cell's bottom row is counted one pixel further than its right column.
    const int32_t left = info->X - FViewX;
    const int32_t top = info->Y - FViewY;
    if (X >= left && X <= left + FThumbWidth - 1 && Y >= top && Y <= top + FThumbHeight)
        return idx;
    return -1;
}

// Gives a position from 0 to the image count, for points between or beyond images too.
int32_t TCorvaneMView::InsertingPoint(int32_t X, int32_t Y) const
{
    int32_t row = 0;
    int32_t col = 0;
    if (!GridPos(X, Y, row, col))
        return 0;
    const int32_t columns = GridColumns();
    // The limit is the column count, not one less, so a point right of a row inserts after its
    // last image: with 3 columns, row 1 and column 5 become 3 + 3 = 6.
    if (columns > 0)
        col = std::min(col, columns);
    return std::min(col + row * columns, GetImageCount());
}

// A point on no image leaves the selection as it is. Ctrl or Shift turns on adding for this call
// only; the saved setting is put back at the end.
void TCorvaneMView::SelectAtPos(int32_t X, int32_t Y, TShiftState Shift)
{
    const bool savedAdd = FAddToSelection;
    if (Shift.Contains(ssCtrl) || Shift.Contains(ssShift))
        FAddToSelection = true;
    const int32_t i = ImageAtPos(X, Y);
    if (i >= 0) {
        if (FEnableMultiSelect && Shift.Contains(ssShift)) {
            const int32_t c = FSelectedIndex;
            const auto listed = [this](int32_t d) {
                return std::find(FSelectionList.begin(), FSelectionList.end(), d) != FSelectionList.end();
            };
            if (FMultiSelectionOptions.Contains(cvmoRegion)) {
                // Without a current image the rectangle starts at row 0, column 0. With 4 columns,
                // current image 1 and a click on 8, it spans rows 0 to 2 and columns 0 to 1:
                // images 0, 1, 4, 5, 8 and 9.
                const int32_t cRow = c >= 0 ? GetImageRow(c) : 0;
                const int32_t cCol = c >= 0 ? GetImageCol(c) : 0;
                for (int32_t row = std::min(cRow, GetImageRow(i)); row <= std::max(cRow, GetImageRow(i)); ++row)
                    for (int32_t col = std::min(cCol, GetImageCol(i)); col <= std::max(cCol, GetImageCol(i)); ++col) {
                        const int32_t d = ImageAtGridPos(row, col);
                        if (d != c && d != i && !listed(d))
                            SetSelectedItemNU(d);
                    }
            } else {
                const int32_t step = c < i ? 1 : -1;
                for (int32_t d = c + step; d != i; d += step)
                    if (!listed(d))
                        SetSelectedItemNU(d);
            }
        }
        SetSelectedItemNU(i);
        // The update and the change events come once, after the whole range is selected.
        UpdateEx(false);
        CallBitmapChangeEvents();
    }
    FAddToSelection = savedAdd;
}

// Rebuilds the selection from the anchor each time, so a range shrinks when the pointer moves
// back. The end is added as if by a Shift click.
void TCorvaneMView::SelectRange(int32_t Anchor, int32_t X, int32_t Y)
{
    const bool savedKeep = FKeepToggled;
    const bool savedAdd = FAddToSelection;
    FAddToSelection = false;
    FKeepToggled = true;
    DeselectNU();
    // An anchor of -1, from a press on no image, becomes the first image.
    SetSelectedItemNU(std::max(Anchor, 0));
    FAddToSelection = savedAdd;
    SelectAtPos(X, Y, TShiftState{ssShift});
    FKeepToggled = savedKeep;
    // Tells MouseUp that the range is settled, so that selecting on release doesn't select again.
    FRangeSelected = true;
}

void TCorvaneMView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    const TUserActionScope action(*this);
    TCVView::MouseDown(Button, Shift, X, Y);
    if (FDoubleClicked) {
        // The press that follows a double click changes nothing.
        FDoubleClicked = false;
        return;
    }
    if (CanFocus())
        SetFocus();
    FDownX = X;
    FDownY = Y;
    // The scroll offset at the press is the base from which MouseMove and MouseUp compute the
    // view.
    FDownViewX = FViewX;
    FDownViewY = FViewY;
    FDownImage = ImageAtPos(X, Y);
    FLastImageUnderMouse = FDownImage;
    FRangeSelected = false;
    // MouseUp acts only on a press that got this far, so the release after a double click's extra
    // press is ignored.
    FMouseDownPending = true;
    FSelectionChanged = false;
    if (FMultiSelectionOptions.Contains(cvmoSelectOnMouseUp) || Button != mbLeft || !FMouseInteract.Contains(mmiSelect))
        return;
    const int32_t i = ImageAtPos(X, Y);
    if (Shift.Contains(ssShift) && FEnableMultiSelect) {
        SelectRange(FAnchorImage, X, Y);
    } else if (i >= 0 && IsSelected(i)) {
        // The release settles the selection, so that a selected group can be dragged.
        FAnchorImage = i;
    } else {
        FAnchorImage = i;
        SelectAtPos(X, Y, Shift);
    }
}

void TCorvaneMView::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    const TUserActionScope action(*this);
    TCVView::MouseMove(Shift, X, Y);
    const bool captured = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
    if (!captured)
        return;
    if (FMouseInteract.Contains(mmiSelect) && FEnableMultiSelect) {
        const int32_t d = ImageAtPos(X, Y);
        // Skips moves within one image and over gaps, where the last range stays.
        if (d != FLastImageUnderMouse && d != -1) {
            FLastImageUnderMouse = d;
            SelectRange(FDownImage, X, Y);
        }
    }
    if (FMouseInteract.Contains(mmiScroll) && (X != FDownX || Y != FDownY)) {
        // Measured from the press, so steps don't add up: pressed at 100 with the view at 50 and
        // moved to 80, the view goes to 70 and the content follows the pointer.
        SetViewXY(FDownViewX + FDownX - X, FDownViewY + FDownY - Y);
        ViewChange(0);
    }
}

void TCorvaneMView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    const TUserActionScope action(*this);
    TCVView::MouseUp(Button, Shift, X, Y);
    if (!FMouseDownPending)
        return;
    FMouseDownPending = false;
    if (FDragging || FPlaying || Button != mbLeft)
        return;
    if (FMultiSelectionOptions.Contains(cvmoSelectOnMouseUp)) {
        if (!FRangeSelected && FMouseInteract.Contains(mmiSelect))
            SelectAtPos(X, Y, Shift);
    } else if (!FSelectionChanged) {
        // A click on one image of a multiple selection reduces the selection to it on release.
        SelectAtPos(X, Y, Shift);
    }
    if (FMouseInteract.Contains(mmiScroll))
        SetViewXY(FDownViewX + FDownX - X, FDownViewY + FDownY - Y);
}

void TCorvaneMView::DblClick()
{
    FDoubleClicked = true;
    TCVView::DblClick();
}

bool TCorvaneMView::CVBeginDrag(bool Immediate, int32_t Threshold)
{
    // Set before the call, so code that runs inside BeginDrag already sees a drag; afterwards it
    // takes the actual state, since a threshold can leave the drag not yet begun.
    FDragging = true;
    BeginDrag(Immediate, Threshold);
    FDragging = Dragging();
    return FDragging;
}

void TCorvaneMView::CVEndDrag()
{
    EndDrag(true);
    FDragging = false;
}

void TCorvaneMView::DoEndDrag(TObject* Target, int32_t X, int32_t Y)
{
    // Cleared first, so whatever the base class runs sees the drag as over.
    FDragging = false;
    TCVView::DoEndDrag(Target, X, Y);
}
