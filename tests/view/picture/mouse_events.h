// Mouse and key events sent to a control's widget as the window system sends them, so that they take the path a
// user's input takes.
#pragma once

#include "platform/ui/controls/controls.h"

#include <cstdint>
#include <initializer_list>

namespace qm::test {

class TMouse
{
public:
    explicit TMouse(TControl& Control) : FControl(Control) {}

    // Keys held from now on (ssShift, ssAlt, ssCtrl).
    void Hold(TShiftState Keys) { FKeys = Keys; }

    void Press(int32_t X, int32_t Y, TMouseButton Button = mbLeft);
    void Release(int32_t X, int32_t Y, TMouseButton Button = mbLeft);
    void Move(int32_t X, int32_t Y);
    void Click(int32_t X, int32_t Y, TMouseButton Button = mbLeft)
    {
        Press(X, Y, Button);
        Release(X, Y, Button);
    }
    // Press at the first point, move through the others, release at the last.
    void Drag(std::initializer_list<TPoint> Path);
    // A double click: the window system sends a double click instead of the second press.
    void DoubleClick(int32_t X, int32_t Y);
    // A key going down; VK codes of the keys the tests use (arrows, Tab, letters).
    void Key(uint16_t VirtualKey);

private:
    enum TKind : uint8_t
    {
        kPress,
        kRelease,
        kMove,
        kDouble
    };
    void Send(TKind Kind, int32_t X, int32_t Y, TMouseButton Button);

    TControl& FControl;
    TShiftState FKeys;
    TShiftState FButtons;
};

} // namespace qm::test
