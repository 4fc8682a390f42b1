// The bridge from a control's widget to the control: Qt's input, focus, enter and leave, and paint events become
// the control's messages, each call made at the boundary that hands exceptions to the application.
#pragma once

#include <cstdint>

class QWidget;
class TControl;

namespace qm {

class TWidgetEvents;

// Watches Widget for Control (the watcher is a Qt child of the widget and goes with it). With ConsumeInput the
// widget itself gets no input (a control that paints and handles everything itself); without it the widget works
// as Qt's own and the control hears of the input too. A control with a surface gets WM_PAINT and its surface is
// then shown in the area Qt repaints.
TWidgetEvents* ForwardWidgetEvents(QWidget* Widget, TControl* Control, bool ConsumeInput);
// The control is going: the watcher calls it no more.
void StopWidgetEvents(TWidgetEvents* Events);
// The control the nearest watched widget from Widget up its parents forwards to; nullptr when there is none.
TControl* ControlOfWidget(const QWidget* Widget);

// The virtual key of a Qt key code; 0 for keys without one.
uint16_t VirtualKeyOfQtKey(int QtKey);

} // namespace qm
