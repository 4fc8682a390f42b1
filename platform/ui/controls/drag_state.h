// Dragging between the program's controls. One drag runs at a time, begun by a control (its source) at once or once
// the mouse has moved far enough from where it was begun. While it runs the pointer belongs to it: the control under
// the pointer is asked whether it takes what is dragged (OnDragOver), the cursor shows the answer, a left-button
// release drops there (OnDragDrop on a control that accepts) and Escape or the right button cancels; the source
// hears the end with the target, or none (OnEndDrag).
#pragma once

#include "platform/base/types.h"

#include <cstdint>

class TControl;

namespace qm {

// How far the mouse moves from where a drag was begun before a drag that was not immediate starts.
inline constexpr int32_t kDefaultDragThreshold = 5;

// Begins Source's drag at Start, a point of its client area: now when Immediate, else once the mouse is Threshold
// pixels away in either direction (negative: the default). Nothing while another drag is begun or runs.
void BeginControlDrag(TControl& Source, TPoint Start, bool Immediate, int32_t Threshold);
// Ends Source's drag, begun or running (nothing for another control): with Drop on the control under the pointer
// when it accepts, else without a target. A drag that never ran ends without a word to anyone.
void EndControlDrag(const TControl& Source, bool Drop);
// Whether Control's drag runs.
bool ControlDragging(const TControl& Control);
// Control goes: a drag it began ends without a word to it, and no drag step calls it any more.
void ForgetDragControl(const TControl& Control);

} // namespace qm
