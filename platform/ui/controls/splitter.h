// The splitter: a thin control between aligned controls that the user drags to resize the one beside it.
#pragma once

#include "platform/ui/controls/controls.h"

#include <cstdint>

class TSplitter : public TGraphicControl
{
public:
    explicit TSplitter(TComponent* AOwner);

    int32_t GetMinSize() const { return FMinSize; }
    void SetMinSize(int32_t Value) { FMinSize = Value < 1 ? 1 : Value; }
    // The control the splitter resizes: the one aligned the same way that touches its aligned side.
    TControl* FindResizedControl() const;

    TNotifyEvent OnMoved;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    bool Horizontal() const { return GetAlign() == alLeft || GetAlign() == alRight; }
    // The size the resized control takes when the mouse moved by Delta from where the drag began.
    int32_t SizeFor(int32_t Delta) const;

    int32_t FMinSize = 30;
    TControl* FControl = nullptr;
    int32_t FDownAt = 0;
    int32_t FStartSize = 0;
};
