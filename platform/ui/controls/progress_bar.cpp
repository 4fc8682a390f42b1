// The progress bar's range and position, and the Qt bar that shows them.
#include "platform/ui/controls/progress_bar.h"

#include "platform/ui/controls/widget_events.h"

#include <QProgressBar>

#include <algorithm>

// Keeps a range and a position in plain fields, so both can be set before a window exists; each
// setter ends in ShowState, which copies them to the Qt bar if there is one.
TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 150, 16);
    SetColor(clBtnFace);
}

void TProgressBar::SetRange(int32_t Min, int32_t Max)
{
    FMin = Min;
    // std::clamp needs ordered bounds, so SetRange(10, 5) becomes 10 to 10.
    FMax = std::max(Min, Max);
    FPosition = std::clamp(FPosition, FMin, FMax);
    ShowState();
}

void TProgressBar::SetPosition(int32_t Value)
{
    FPosition = std::clamp(Value, FMin, FMax);
    ShowState();
}

QWidget* TProgressBar::MakeClientWidget(QWidget* Frame)
{
    auto* bar = new QProgressBar(Frame);
    bar->setTextVisible(false);
    qm::ForwardWidgetEvents(bar, this, false);
    return bar;
}

void TProgressBar::CreateWnd()
{
    // Values set before the window existed reach the new bar here.
    ShowState();
}

void TProgressBar::ShowState()
{
    if (auto* bar = static_cast<QProgressBar*>(GetClientWidget())) {
        bar->setRange(FMin, FMax);
        bar->setValue(FPosition);
    }
}
