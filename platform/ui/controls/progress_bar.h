// The progress bar: a bar that fills in proportion to a position within a range.
#pragma once

#include "platform/ui/controls/controls.h"

#include <cstdint>

// The control keeps the range and the position, always within Min .. Max (a value outside is clamped); its window
// shows them. The user cannot change it.
class TProgressBar : public TWinControl
{
public:
    explicit TProgressBar(TComponent* AOwner);

    int32_t GetMin() const { return FMin; }
    int32_t GetMax() const { return FMax; }
    // A range whose maximum lies below its minimum is taken as the minimum alone.
    void SetRange(int32_t Min, int32_t Max);
    int32_t GetPosition() const { return FPosition; }
    void SetPosition(int32_t Value);

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void CreateWnd() override;

private:
    void ShowState();

    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
};
