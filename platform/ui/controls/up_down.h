// The up-down control: two arrows that step a number, shown in an associated edit.
#pragma once

#include "platform/ui/controls/controls.h"

#include <cstdint>
#include <functional>

class TEdit;

enum TUDBtnType : uint8_t
{
    btNext,
    btPrev
};

using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// The arrows (and the Up and Down keys) keep the number in Min .. Max; text typed into the edit is held to the
// range once the user leaves the edit, a text that is no number giving way to the number shown before. A step
// starts from the edit's number, so that a typed value is stepped from.
class TUpDown : public TWinControl
{
public:
    explicit TUpDown(TComponent* AOwner);
    ~TUpDown() override;

    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t Value);
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t Value);
    int32_t GetPosition() const { return FPosition; }
    // Clamps into the range and shows the number in the edit.
    void SetPosition(int32_t Value);
    int32_t GetIncrement() const { return FIncrement; }
    void SetIncrement(int32_t Value) { FIncrement = Value; }
    // Past an end, a step goes round to the other end instead of stopping.
    bool GetWrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    // The edit that shows the number; its text is left as it is until the position changes or the user leaves it.
    // Followed until freed.
    TEdit* GetAssociate() const { return FAssociate; }
    void SetAssociate(TEdit* Value);

    // A press of an arrow as the user makes it: the edit's number (clamped into the range; the position when the
    // text is no number) moves one increment up (btNext) or down, is kept in the range and shown; then OnClick.
    void Click(TUDBtnType Button);
    TUDClickEvent OnClick;

    void KeyDown(uint16_t& Key, TShiftState Shift) override;

protected:
    // The control's own plain click stays reachable beside the arrow press above.
    using TWinControl::Click;
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void ShowInAssociate();

    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
    int32_t FIncrement = 1;
    bool FWrap = false;
    TEdit* FAssociate = nullptr;
};
