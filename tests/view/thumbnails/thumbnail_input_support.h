// A thumbnail view on a form with its window, a grid of small pictures, and the user's mouse and keys sent
// through the window as Qt delivers them.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/controls/controls.h"
#include "tests/view/view_fixture.h"
#include "view/thumbnails/thumbnail_view.h"

#include <cstdint>
#include <vector>

namespace qm::test {

// Cells are 20 x 20 pixels with borders of 4, so cell (row, col) starts at 4 + 24 col, 4 + 24 row.
inline constexpr int32_t kCell = 20;

class TThumbnailGrid
{
public:
    // Count images of their own (none read on demand), Columns to a row, in a client area of ClientWidth x
    // ClientHeight without scroll bars; nothing selected.
    TThumbnailGrid(int32_t Count, int32_t Columns, int32_t ClientWidth, int32_t ClientHeight);

    TCorvaneMView* operator->() const { return FView.operator->(); }
    TCorvaneMView& operator*() const { return *FView; }

    // The middle of image idx's cell, in client coordinates.
    TPoint Centre(int32_t idx) const;

    // Shift may hold ssShift, ssCtrl and ssAlt.
    void Press(TPoint At, TShiftState Shift = {});
    void Release(TPoint At, TShiftState Shift = {});
    void Click(int32_t idx, TShiftState Shift = {});
    void DoubleClick(TPoint At);
    // A move with the left button held (Held false: with no button).
    void Move(TPoint To, bool Held = true);
    // Presses and releases a key (a Qt key code).
    void Key(int QtKey, TShiftState Shift = {});

    // The selection list in ascending order.
    std::vector<int32_t> Selection() const;

private:
    TViewOnForm<TCorvaneMView> FView;
};

} // namespace qm::test
