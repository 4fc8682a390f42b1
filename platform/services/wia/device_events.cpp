#include "platform/base/tick_count.h"
#include "platform/services/wia/wia_service.h"
#include "platform/ui/windows/messages.h"
#include "platform/ui/windows/window.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace qm::wia {

namespace {

constexpr uint32_t kEventMessage = WM_USER + 1;

struct TPendingEvent
{
    TVariantIdentifier Event;
    std::string DeviceID;
};

// The window device events are posted to while any registration exists: events may come from any thread, and
// the queue brings them to the user-interface thread, where the registrations live.
class TEventHub final : public TWindowHost
{
public:
    TEventHub() : FWindow(this) {}

    HWND Handle() const { return FWindow.GetHandle(); }
    std::deque<TPendingEvent> Pending;

    void WindowProc(TMessage& Message) override;
    QWidget* CreateClientWidget(QWidget*) override { return nullptr; }

private:
    TPlatformWindow FWindow;
};

struct THubState
{
    std::mutex Lock;
    // Held while callbacks hear an event; recursive, since a callback may free a registration.
    std::recursive_mutex Hearing;
    std::vector<TEventRegistration*> Registrations;
    uint64_t NextSerial = 0;
    std::unique_ptr<TEventHub> Hub;
};

THubState& State()
{
    static THubState state;
    return state;
}

// Whether the registration is still there, and the same one: a freed registration's address may be taken again
// by a new one, which the serial number tells apart.
bool Registered(const TEventRegistration* Registration, uint64_t Serial)
{
    THubState& state = State();
    const std::lock_guard guard(state.Lock);
    return std::find(state.Registrations.begin(), state.Registrations.end(), Registration) !=
               state.Registrations.end() &&
           Registration->Serial() == Serial;
}

void TEventHub::WindowProc(TMessage& Message)
{
    if (Message.Msg != kEventMessage)
        return;
    THubState& state = State();
    std::vector<std::pair<TEventRegistration*, uint64_t>> hearers;
    TPendingEvent event;
    {
        const std::lock_guard guard(state.Lock);
        if (Pending.empty())
            return;
        event = std::move(Pending.front());
        Pending.pop_front();
        for (TEventRegistration* r : state.Registrations)
            if (r->Event() == event.Event)
                hearers.emplace_back(r, r->Serial());
    }
    // A callback may free registrations (its whole object): each is asked again before it hears the event. A
    // registration freed on another thread waits until the event has been heard.
    const std::lock_guard hearing(state.Hearing);
    for (const auto& [r, serial] : hearers)
        if (Registered(r, serial))
            r->Callback().ImageEventCallback(event.Event, event.DeviceID);
}

} // namespace

TEventRegistration::TEventRegistration(const TVariantIdentifier& Event, IEventCallback& Callback)
    : FEvent(Event), FCallback(Callback)
{
    THubState& state = State();
    const std::lock_guard guard(state.Lock);
    if (!state.Hub)
        state.Hub = std::make_unique<TEventHub>();
    FSerial = ++state.NextSerial;
    state.Registrations.push_back(this);
}

TEventRegistration::~TEventRegistration()
{
    THubState& state = State();
    std::unique_ptr<TEventHub> last;
    {
        const std::lock_guard hearing(state.Hearing);
        const std::lock_guard guard(state.Lock);
        std::erase(state.Registrations, this);
        // With the last registration the window goes, and events still queued for it are dropped.
        if (state.Registrations.empty())
            last = std::move(state.Hub);
    }
    // A callback may free the last registration while the hub's window is handing it the event.
    if (last && IsUserInterfaceThread())
        ReleaseAfterDispatch([hub = std::shared_ptr<TEventHub>(std::move(last))] { (void)hub; });
}

void PostDeviceEvent(const TVariantIdentifier& Event, const std::string& DeviceID)
{
    THubState& state = State();
    const std::lock_guard guard(state.Lock);
    if (!state.Hub)
        return;
    state.Hub->Pending.push_back({Event, DeviceID});
    PostMessage(state.Hub->Handle(), kEventMessage, 0, 0);
}

namespace {

// Hands out the device events queued now; false when the application is quitting (the quit message is put back
// for the loop that waits for it).
bool HandOutDeviceEvents()
{
    HWND hub = 0;
    {
        THubState& state = State();
        const std::lock_guard guard(state.Lock);
        if (state.Hub)
            hub = state.Hub->Handle();
    }
    if (hub == 0)
        return true;
    TMsg msg;
    while (PeekMessage(msg, hub, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int32_t>(msg.wParam));
            return false;
        }
        DispatchMessage(msg);
    }
    return true;
}

} // namespace

void WaitForDeviceEvents(uint32_t Milliseconds, const std::function<bool()>& Done)
{
    const bool userInterface = IsUserInterfaceThread();
    const uint32_t start = GetTickCount();
    for (;;) {
        if (userInterface && !HandOutDeviceEvents())
            return;
        if (Done() || GetTickCount() - start >= Milliseconds)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace qm::wia
