// The track bar's range and position, its keys, and the Qt slider that shows them.
#include "platform/ui/controls/track_bar.h"

#include "platform/base/flag_scope.h"
#include "platform/ui/controls/widget_events.h"

#include <QKeyEvent>
#include <QSlider>

#include <algorithm>

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 150, 45);
    SetTabStop(true);
    SetColor(clBtnFace);
}

void TTrackBar::SetMin(int32_t Value)
{
    FMin = Value;
    FMax = std::max(FMax, FMin);
    if (!Reposition(FPosition))
        ShowState();
}

void TTrackBar::SetMax(int32_t Value)
{
    FMax = Value;
    FMin = std::min(FMin, FMax);
    if (!Reposition(FPosition))
        ShowState();
}

void TTrackBar::SetPosition(int32_t Value)
{
    Reposition(Value);
}

void TTrackBar::SetFrequency(int32_t Value)
{
    FFrequency = std::max(Value, 1);
    ShowState();
}

void TTrackBar::SetThumbLength(int32_t Value)
{
    FThumbLength = std::max(Value, 1);
    ShowState();
}

bool TTrackBar::Reposition(int32_t Value)
{
    const int32_t position = std::clamp(Value, FMin, FMax);
    if (position == FPosition)
        return false;
    FPosition = position;
    ShowState();
    if (OnChange)
        OnChange(this);
    return true;
}

void TTrackBar::Step(int64_t Distance)
{
    // In 64 bits: a step from near an end of the integers must stop at the range's end, not wrap by overflow.
    Reposition(static_cast<int32_t>(std::clamp<int64_t>(int64_t{FPosition} + Distance, FMin, FMax)));
}

void TTrackBar::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    switch (Key) {
    case VK_RIGHT:
    case VK_DOWN:
        Step(FLineSize);
        break;
    case VK_LEFT:
    case VK_UP:
        Step(-int64_t{FLineSize});
        break;
    case VK_NEXT:
        Step(FPageSize);
        break;
    case VK_PRIOR:
        Step(-int64_t{FPageSize});
        break;
    case VK_HOME:
        Reposition(FMin);
        break;
    case VK_END:
        Reposition(FMax);
        break;
    default:
        break;
    }
}

namespace {

// The slider shows the position and takes drags; its keys are the control's alone (a key it also took would step
// twice, or not at all where its direction is the other one: Page Down adds here, takes away there).
class TShownSlider : public QSlider
{
public:
    using QSlider::QSlider;

protected:
    void keyPressEvent(QKeyEvent* Event) override { Event->accept(); }
};

} // namespace

void TTrackBar::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_WANTSPECIALKEY && Message.WParam >= VK_LEFT && Message.WParam <= VK_DOWN) {
        Message.Result = 1;
        return;
    }
    TWinControl::WndProc(Message);
}

QWidget* TTrackBar::MakeClientWidget(QWidget* Frame)
{
    auto* slider = new TShownSlider(Qt::Horizontal, Frame);
    slider->setTickPosition(QSlider::TicksBelow);
    // The control takes the keys itself, so that they step as the control's sizes say; drags come back here.
    qm::ForwardWidgetEvents(slider, this, false);
    QObject::connect(slider, &QSlider::valueChanged, slider, [this](int Value) {
        if (!FSyncing)
            qm::RunAtBoundary([this, Value] { Reposition(Value); });
    });
    return slider;
}

void TTrackBar::CreateWnd()
{
    ShowState();
}

void TTrackBar::ShowState()
{
    if (auto* slider = static_cast<QSlider*>(GetClientWidget())) {
        const qm::TFlagScope syncing(FSyncing);
        slider->setRange(FMin, FMax);
        slider->setValue(FPosition);
        slider->setTickInterval(FFrequency);
        slider->setPageStep(FPageSize);
        slider->setSingleStep(FLineSize);
    }
}
