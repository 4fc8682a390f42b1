// Stand-in for the thumbnail grid's layout and scroll position: cells placed by the column rule, the scroll
// position limited below by 0 only, and the visibility tests the loader and the keys ask for. The grid's own
// layout pass, scroll limits and painting replace it.
#include "view/thumbnail_view.h"

#include <algorithm>

void TCorvaneMView::SetViewX(int32_t Value)
{
    const auto lock = LockView();
    FViewX = std::max(Value, 0);
}

void TCorvaneMView::SetViewY(int32_t Value)
{
    const auto lock = LockView();
    FViewY = std::max(Value, 0);
}

void TCorvaneMView::SetViewXY(int32_t X, int32_t Y)
{
    SetViewX(X);
    SetViewY(Y);
}

void TCorvaneMView::SetGridWidth(int32_t Value)
{
    FGridWidth = Value;
    LayoutGridStandIn();
}

void TCorvaneMView::LayoutGridStandIn()
{
    const auto lock = LockView();
    const int32_t columns = GridColumns();
    for (int32_t i = 0; i < GetImageCount(); ++i) {
        TCVImageInfo* info = Record(i);
        info->Row = columns > 0 ? i / columns : 0;
        info->Col = columns > 0 ? i % columns : i;
        info->X = FHorizBorder + info->Col * (FHorizBorder + FThumbWidth);
        info->Y = FVertBorder + info->Row * (FVertBorder + FThumbHeight);
    }
}

bool TCorvaneMView::IsVisible(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return false;
    const int32_t x = info->X - FViewX;
    const int32_t y = info->Y - FViewY;
    return x + FThumbWidth - 1 >= 0 && y + FThumbHeight - 1 >= 0 && x <= GetWidth() - 1 && y <= GetHeight() - 1;
}

int32_t TCorvaneMView::GetImageVisibility(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return 0;
    const int32_t x = info->X - FViewX;
    const int32_t y = info->Y - FViewY;
    const int32_t right = x + FThumbWidth - 1;
    const int32_t bottom = y + FThumbHeight - 1;
    const int32_t clientRight = GetClientWidth() - 1;
    const int32_t clientBottom = GetClientHeight() - 1;
    if (right < 0 || bottom < 0 || x > clientRight || y > clientBottom)
        return 0;
    return x >= 0 && y >= 0 && right <= clientRight && bottom <= clientBottom ? 2 : 1;
}
