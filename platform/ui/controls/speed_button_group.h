// Speed buttons that act as one choice: clicking one puts it down and the others of its group up.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>
#include <vector>

class TSpeedButton;

// The group takes each button's OnClick; after a click has chosen a button, OnClick is called with it. The buttons
// must outlive the group's use of them (they are usually the same form's).
class TSpeedButtonGroup
{
public:
    TSpeedButtonGroup() = default;
    TSpeedButtonGroup(const TSpeedButtonGroup&) = delete;
    TSpeedButtonGroup& operator=(const TSpeedButtonGroup&) = delete;

    void Add(TSpeedButton* Button);
    // Puts Button down and the others up, as a click does but without OnClick; nullptr puts them all up.
    void Select(TSpeedButton* Button);
    // The index (in the order added) of the first button down; -1 when none is.
    int32_t DownIndex() const;
    TSpeedButton* At(int32_t Index) const { return FButtons.at(static_cast<size_t>(Index)); }
    int32_t Count() const { return static_cast<int32_t>(FButtons.size()); }
    // The keyboard's way to the choice, as to radio buttons: Tab stops on the button down, and an arrow chooses the
    // button beside it in a grid of Columns buttons a row, as a click does, the focus going with the choice.
    void TakeArrows(int32_t Columns);

    std::function<void(TSpeedButton* Button)> OnClick;

private:
    void Arrow(TSpeedButton& From, uint16_t Key);

    std::vector<TSpeedButton*> FButtons;
    int32_t FColumns = 1;
};
