// The drag state of a control: a drag begun at once, or pending until the mouse has moved far enough.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

namespace qm {

// How far the mouse moves from where a drag was begun before a drag that was not immediate starts.
inline constexpr int32_t kDefaultDragThreshold = 5;

class TDragState
{
public:
    // Begins a drag at Start: now when Immediate, else once the mouse is Threshold pixels away in either
    // direction (a negative Threshold takes the default).
    void Begin(bool Immediate, int32_t Threshold, TPoint Start);
    // The mouse is at Point: a pending drag starts when it is far enough from where it was begun.
    void MouseMoved(TPoint Point);
    // Ends the drag, running or pending.
    void End();
    bool Dragging() const { return FDragging; }
    bool Pending() const { return FPending; }

private:
    bool FDragging = false;
    bool FPending = false;
    int32_t FThreshold = kDefaultDragThreshold;
    TPoint FStart{};
};

} // namespace qm
