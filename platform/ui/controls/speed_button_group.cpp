// The speed-button group's choice.
#include "platform/ui/controls/speed_button_group.h"

#include "platform/ui/controls/speed_button.h"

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
