// The timer component over a Qt timer, and the test seam that fires timers by hand.
#include "platform/ui/windows/timer.h"

#include "platform/ui/windows/messages.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

constinit std::atomic<bool> gManual{false};

} // namespace

void TTimer::TTimerDelete::operator()(QTimer* Timer) const
{
    delete Timer;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer()
{
    // The timer may be freed by its own handler, inside the Qt timer's signal: that one goes once the call is done.
    if (QTimer* timer = FTimer.release()) {
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
        qm::ReleaseAfterDispatch([timer] { delete timer; });
    }
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value)
{
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    FActive = FEnabled && FInterval > 0 && static_cast<bool>(FOnTimer);
    if (FTimer)
        FTimer->stop();
    if (!FActive || gManual || !qm::IsUserInterfaceThread())
        return;
    if (!FTimer) {
        FTimer.reset(new QTimer);
        QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(),
                         [this] { qm::RunAtBoundary([this] { Timer(); }); });
    }
    FTimer->setTimerType(FInterval < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    FTimer->start(static_cast<int>(std::min<uint32_t>(FInterval, INT32_MAX)));
}

void TTimer::Timer()
{
    if (FEnabled && FOnTimer)
        FOnTimer(this);
}

namespace qm {

void SetTimersManual(bool Manual)
{
    gManual = Manual;
}

void FireTimer(TTimer& Timer)
{
    if (Timer.GetActive())
        RunAtBoundary([&] { Timer.Timer(); });
}

} // namespace qm
