// The track bar: a slider over a range of integers with tick marks.
#pragma once

#include "platform/ui/controls/controls.h"

#include <cstdint>

// The control keeps the range and the position; its window shows them and the user's drags come back as
// positions. The position always lies in Min .. Max: a value outside is clamped, and so is the position when the
// range shrinks past it. Every change of the position, by the program or the user, fires OnChange once.
class TTrackBar : public TWinControl
{
public:
    explicit TTrackBar(TComponent* AOwner);

    int32_t GetMin() const { return FMin; }
    // A minimum above the maximum raises the maximum to it.
    void SetMin(int32_t Value);
    int32_t GetMax() const { return FMax; }
    // A maximum below the minimum lowers the minimum to it.
    void SetMax(int32_t Value);
    int32_t GetPosition() const { return FPosition; }
    void SetPosition(int32_t Value);
    // The distance between tick marks (at least 1).
    int32_t GetFrequency() const { return FFrequency; }
    void SetFrequency(int32_t Value);
    // The length of the thumb across the bar, in pixels: kept for the forms that set it; the platform's slider
    // draws a thumb of its own size.
    int32_t GetThumbLength() const { return FThumbLength; }
    void SetThumbLength(int32_t Value);
    // The steps of the arrow keys and of Page Up and Page Down.
    int32_t GetLineSize() const { return FLineSize; }
    void SetLineSize(int32_t Value) { FLineSize = Value; }
    int32_t GetPageSize() const { return FPageSize; }
    void SetPageSize(int32_t Value) { FPageSize = Value; }

    TNotifyEvent OnChange;

    // Right and Down step up, Left and Up down, by the line size; Page Down and Page Up by the page size; Home and
    // End go to the ends.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void CreateWnd() override;
    // The arrow keys are the track bar's, not the form's.
    void WndProc(TMessage& Message) override;

private:
    // Moves the position into the range; OnChange (and true) when that changed it.
    bool Reposition(int32_t Value);
    // Moves the position by a key's step.
    void Step(int64_t Distance);
    void ShowState();

    int32_t FMin = 0;
    int32_t FMax = 10;
    int32_t FPosition = 0;
    int32_t FFrequency = 1;
    int32_t FThumbLength = 20;
    int32_t FLineSize = 1;
    int32_t FPageSize = 2;
    bool FSyncing = false;
};
