// The speed-button group's choice.
#include "platform/ui/controls/speed_button_group.h"

#include "platform/ui/controls/speed_button.h"

#include <algorithm>

// Keeps a set of speed buttons as one choice. Add routes a button's click through Select and then
// the group's OnClick, while TakeArrows routes its arrow keys to Arrow, which clicks the neighbour
// and so shares the mouse's path. TakeArrows wires just the buttons already added, so it comes
// after the last Add.
void TSpeedButtonGroup::Add(TSpeedButton* Button)
{
    FButtons.push_back(Button);
    Button->OnClick = [this, Button](TObject*) {
        Select(Button);
        if (OnClick)
            OnClick(Button);
    };
}

void TSpeedButtonGroup::Select(TSpeedButton* Button)
{
    for (TSpeedButton* b : FButtons)
        b->SetDown(b == Button);
}

int32_t TSpeedButtonGroup::DownIndex() const
{
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]->GetDown())
            return static_cast<int32_t>(i);
    return -1;
}

void TSpeedButtonGroup::TakeArrows(int32_t Columns)
{
    // Arrow divides by FColumns, so it is kept at 1 or more.
    FColumns = std::max(Columns, 1);
    for (TSpeedButton* b : FButtons) {
        b->SetTabStop(TSpeedButtonStop::WhileDown);
        b->OnArrowKey = [this](TSpeedButton& From, uint16_t Key) { Arrow(From, Key); };
    }
}

void TSpeedButtonGroup::Arrow(TSpeedButton& From, uint16_t Key)
{
    const auto at = std::ranges::find(FButtons, &From);
    if (at == FButtons.end())
        return;
    const auto index = static_cast<int32_t>(at - FButtons.begin());
    // With 7 buttons in 3 columns, index 5 is in column 2, so Right stays; Down from 3 reaches 6,
    // but from 4 it would need 7 and stays.
    const int32_t column = index % FColumns;
    int32_t to = index;
    // At the grid's edge the arrow stays where it is, as it does on a row of radio buttons.
    if (Key == VK_LEFT && column > 0)
        to = index - 1;
    else if (Key == VK_RIGHT && column + 1 < FColumns && index + 1 < Count())
        to = index + 1;
    else if (Key == VK_UP && index >= FColumns)
        to = index - FColumns;
    else if (Key == VK_DOWN && index + FColumns < Count())
        to = index + FColumns;
    if (to == index)
        return;
    TSpeedButton& target = *At(to);
    target.Click();
    target.SetFocus();
}
