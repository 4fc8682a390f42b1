// The up-down's range and steps, its edit, and the pair of Qt arrow buttons that show it.
#include "platform/ui/controls/up_down.h"

#include "platform/base/strings.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/widget_events.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 16, 24);
    SetColor(clBtnFace);
}

void TUpDown::SetMin(int32_t Value)
{
    FMin = Value;
}

void TUpDown::SetMax(int32_t Value)
{
    FMax = Value;
}

void TUpDown::SetPosition(int32_t Value)
{
    FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
    ShowInAssociate();
}

TUpDown::~TUpDown()
{
    SetAssociate(nullptr);
}

void TUpDown::SetAssociate(TEdit* Value)
{
    if (FAssociate != nullptr && FAssociate != Value) {
        FAssociate->RemoveFreeNotification(this);
        FAssociate->SetLeaveRule(nullptr);
        FAssociate->SetStepper(nullptr);
    }
    FAssociate = Value;
    if (Value == nullptr)
        return;
    Value->FreeNotification(this);
    // What the user types is held to the arrows' range once the edit is left.
    Value->SetLeaveRule([this](const std::string& Text) { return qm::WholeNumberIn(Text, FMin, FMax); });
    Value->SetStepper([this](bool Up) { Click(Up ? btNext : btPrev); });
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAssociate)
        FAssociate = nullptr;
}

void TUpDown::Click(TUDBtnType Button)
{
    const int32_t low = std::min(FMin, FMax);
    const int32_t high = std::max(FMin, FMax);
    int32_t from = FPosition;
    if (FAssociate != nullptr)
        from = StrToIntDef(qm::WholeNumberIn(FAssociate->GetText(), low, high).value_or(""), FPosition);
    // In 64 bits: a step from an end of a range near the integer limits must not wrap by overflow.
    int64_t next = static_cast<int64_t>(from) + (Button == btNext ? FIncrement : -static_cast<int64_t>(FIncrement));
    if (next > high)
        next = FWrap ? low : high;
    else if (next < low)
        next = FWrap ? high : low;
    FPosition = static_cast<int32_t>(next);
    ShowInAssociate();
    if (OnClick)
        OnClick(this, Button);
}

void TUpDown::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    if (Key == VK_UP)
        Click(btNext);
    else if (Key == VK_DOWN)
        Click(btPrev);
}

void TUpDown::ShowInAssociate()
{
    if (FAssociate != nullptr)
        FAssociate->SetText(IntToStr(FPosition));
}

QWidget* TUpDown::MakeClientWidget(QWidget* Frame)
{
    auto* arrows = new QWidget(Frame);
    auto* layout = new QVBoxLayout(arrows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const TUDBtnType button : {btNext, btPrev}) {
        auto* arrow = new QToolButton(arrows);
        arrow->setArrowType(button == btNext ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        // The arrows are the mouse's: Tab passes them by, and a click leaves the focus in the edit.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(arrow);
        QObject::connect(arrow, &QToolButton::clicked, arrow,
                         [this, button] { qm::RunAtBoundary([this, button] { Click(button); }); });
    }
    qm::ForwardWidgetEvents(arrows, this, false);
    return arrows;
}
