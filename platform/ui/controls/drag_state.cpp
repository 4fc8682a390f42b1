// The drag state of a control.
#include "platform/ui/controls/drag_state.h"

#include <cstdlib>

namespace qm {

void TDragState::Begin(bool Immediate, int32_t Threshold, TPoint Start)
{
    FThreshold = Threshold < 0 ? kDefaultDragThreshold : Threshold;
    FStart = Start;
    FDragging = Immediate;
    FPending = !Immediate;
}

void TDragState::MouseMoved(TPoint Point)
{
    if (!FPending)
        return;
    if (std::abs(Point.X - FStart.X) >= FThreshold || std::abs(Point.Y - FStart.Y) >= FThreshold) {
        FPending = false;
        FDragging = true;
    }
}

void TDragState::End()
{
    FDragging = false;
    FPending = false;
}

} // namespace qm
