// One link of the delayed replay: a timer records the source view's picture into a ring of frames and shows
// each frame in the target view Delay ms after it was recorded.
#pragma once

#include "core/bitmap/bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCorvaneView;
class TTimer;
class TObject;

class TCVPostFramesTarget
{
public:
    // The timer starts at once; the ring holds Delay div Interval + 2 frames. Interval is at least 1.
    TCVPostFramesTarget(TCorvaneView* Source, TCorvaneView* Target, int32_t Delay, int32_t Interval);
    ~TCVPostFramesTarget();
    TCVPostFramesTarget(const TCVPostFramesTarget&) = delete;
    TCVPostFramesTarget& operator=(const TCVPostFramesTarget&) = delete;

    // One tick: the frame due goes to the target, the source's picture into the ring.
    void TimerEvent(TObject* Sender);

    TCorvaneView* Source;
    TCorvaneView* Target;
    int32_t Delay;
    int32_t Interval;
    TTimer* GetTimer() const { return FTimer.get(); }
    int32_t GetRingSize() const { return static_cast<int32_t>(Frames.size()); }
    std::vector<std::unique_ptr<TCVBitmap>> Frames;
    int32_t Elapsed = 0;
    int32_t OutIndex = 0;
    int32_t InIndex = 0;

private:
    struct TTimerFree
    {
        void operator()(TTimer* Timer) const;
    };
    std::unique_ptr<TTimer, TTimerFree> FTimer;
};
