// The timer component: OnTimer every Interval milliseconds while enabled, on the user-interface thread; tests may
// fire timers themselves.
#pragma once

#include "platform/base/component.h"

#include <cstdint>
#include <memory>

class QTimer;
class TTimer;

namespace qm {

// While set, timers do not run by themselves: a test fires them with FireTimer. Timers started before keep
// running.
void SetTimersManual(bool Manual);
// Fires a running timer once, as its interval passing would (nothing for a timer that is not running).
void FireTimer(TTimer& Timer);

} // namespace qm

class TTimer : public TComponent
{
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    // The timer runs while it is enabled, its interval is above 0 and OnTimer is assigned; each change restarts it.
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    uint32_t GetInterval() const { return FInterval; }
    void SetInterval(uint32_t Value);
    const TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);
    // Whether the timer is running now.
    bool GetActive() const { return FActive; }

protected:
    // Fires OnTimer.
    virtual void Timer();

private:
    friend void qm::FireTimer(TTimer&);
    struct TTimerDelete
    {
        void operator()(QTimer* Timer) const;
    };
    void UpdateTimer();

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
    bool FActive = false;
    std::unique_ptr<QTimer, TTimerDelete> FTimer;
};
