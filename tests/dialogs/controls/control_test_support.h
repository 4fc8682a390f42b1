// The dialogs' small controls under test: a control on a form with its window (so that mouse events reach it
// through the widget), what it shows after a repaint, and the seams of timers, buttons and the pointer put back.
#pragma once

#include "platform/base/component.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/timer.h"
#include "render/cv_canvas.h"

#include <cstdint>
#include <optional>

namespace qm::test {

template <class Control>
class TControlOnForm
{
public:
    explicit TControlOnForm(int32_t Left = 0, int32_t Top = 0) : FForm(MakeComponent<TForm>(nullptr))
    {
        FForm->SetBounds(0, 0, 800, 600);
        FControl = TComponent::Create<Control>(FForm.get());
        FControl->SetParent(FForm.get());
        FControl->SetLeft(Left);
        FControl->SetTop(Top);
        FControl->HandleNeeded();
    }

    Control& operator*() const { return *FControl; }
    Control* operator->() const { return FControl; }

private:
    TComponentPtr<TForm> FForm;
    Control* FControl = nullptr;
};

// What the control shows at (X, Y) once repainted, as a colour value (0x00BBGGRR).
inline TColor Shown(TCustomControl& Control, int32_t X, int32_t Y)
{
    const uint8_t* p = Control.GetSurface()->ScanLine(Y) + 4 * X;
    return static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
}

// A pixel of a 24-bit bitmap as a colour value.
inline TColor PixelOf(TBitmap& Bitmap, int32_t X, int32_t Y)
{
    const uint8_t* p = Bitmap.ScanLine(Y) + 3 * X;
    return static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
}

// The vector-drawing service loaded, as it is once the program has a view: the controls' grips, lines and axes
// then draw as they do in the program, whatever other tests loaded before.
class TSmoothDrawing
{
public:
    TSmoothDrawing() { CVGDIPLoadLibrary(); }
    ~TSmoothDrawing() { CVGDIPUnLoadLibrary(); }
    TSmoothDrawing(const TSmoothDrawing&) = delete;
    TSmoothDrawing& operator=(const TSmoothDrawing&) = delete;
};

// Timers fired by the test, the left button held as the keyboard state reports it, and the pointer fixed, for
// the life of the object.
class THeldPointer
{
public:
    THeldPointer()
    {
        qm::SetTimersManual(true);
        qm::SetMouseButtonsDown(qm::kLeftButton);
    }
    ~THeldPointer()
    {
        qm::SetFixedCursorPos(std::nullopt);
        qm::SetMouseButtonsDown(std::nullopt);
        qm::SetTimersManual(false);
    }
    THeldPointer(const THeldPointer&) = delete;
    THeldPointer& operator=(const THeldPointer&) = delete;

    void At(const TControl& Control, int32_t X, int32_t Y) { qm::SetFixedCursorPos(Control.ClientToScreen({X, Y})); }
    void Release() { qm::SetMouseButtonsDown(0u); }
};

} // namespace qm::test
