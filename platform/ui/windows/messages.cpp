// The platform message queue: posted and sent messages, the loop calls that pump Qt while the queue is empty,
// dispatch to windows by handle, and the boundary guard with its deferred releases.
#include "platform/ui/windows/messages.h"

#include "platform/ui/windows/application.h"
#include "platform/ui/windows/window.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A message sent from another thread, and the promise its sender waits on.
struct TSentMessage
{
    HWND Window = 0;
    TMessage Message;
    std::promise<LRESULT> Done;
};

struct TQueue
{
    std::mutex Lock;
    std::deque<TMsg> Posted;
    std::deque<std::shared_ptr<TSentMessage>> Sent;
};

TQueue& Queue()
{
    // Kept to the end of the process, so that nothing of it runs after main.
    static TQueue* const queue = new TQueue;
    return *queue;
}

// Wakes the user-interface thread when it waits in Qt for events.
void WakeUserInterface()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
        dispatcher->wakeUp();
}

// Adds a message to the posted queue and wakes the thread that reads it.
void Post(const TMsg& msg)
{
    {
        TQueue& q = Queue();
        const std::lock_guard guard(q.Lock);
        q.Posted.push_back(msg);
    }
    WakeUserInterface();
}

LRESULT CallWindow(HWND window, TMessage& message)
{
    TPlatformWindow* w = FindPlatformWindow(window);
    if (w == nullptr)
        return 0;
    qm::RunAtBoundary([&] { w->Dispatch(message); });
    return message.Result;
}

// Handles the messages other threads sent, oldest first.
void HandleSentMessages()
{
    for (;;) {
        std::shared_ptr<TSentMessage> sent;
        {
            TQueue& q = Queue();
            const std::lock_guard guard(q.Lock);
            if (q.Sent.empty())
                return;
            sent = q.Sent.front();
            q.Sent.pop_front();
        }
        sent->Done.set_value(CallWindow(sent->Window, sent->Message));
    }
}

bool Matches(const TMsg& m, HWND window)
{
    return window == 0 || m.hwnd == window || m.message == WM_QUIT;
}

bool TakePosted(TMsg& msg, HWND window, bool remove)
{
    TQueue& q = Queue();
    const std::lock_guard guard(q.Lock);
    for (auto it = q.Posted.begin(); it != q.Posted.end(); ++it) {
        if (!Matches(*it, window))
            continue;
        msg = *it;
        if (remove)
            q.Posted.erase(it);
        return true;
    }
    return false;
}

void ReleasePending();

// Qt's own events: input, paint and timers.
void PumpQt(bool wait)
{
    ReleasePending();
    if (QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
}

// The boundary calls running on the user-interface thread and what waits for them to end.
struct TBoundary
{
    int32_t Depth = 0;
    std::vector<std::function<void()>> Pending;
};

TBoundary& Boundary()
{
    static TBoundary* const boundary = new TBoundary;
    return *boundary;
}

// What waited for the boundary calls to end, released from a loop that no such call is running under: only there
// has Qt finished delivering the event whose handler freed a control.
void ReleasePending()
{
    TBoundary& b = Boundary();
    if (b.Depth > 0)
        return;
    // A release may free controls whose own releases join the list.
    while (!b.Pending.empty()) {
        std::vector<std::function<void()>> pending;
        pending.swap(b.Pending);
        for (auto& release : pending)
            release();
    }
}

} // namespace

bool PostMessage(HWND Window, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    if (FindPlatformWindow(Window) == nullptr)
        return false;
    Post({Window, Msg, WParam, LParam});
    return true;
}

LRESULT SendMessage(HWND Window, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage message{Msg, WParam, LParam, 0};
    if (qm::IsUserInterfaceThread() || QCoreApplication::instance() == nullptr)
        return CallWindow(Window, message);
    if (FindPlatformWindow(Window) == nullptr)
        return 0;
    auto sent = std::make_shared<TSentMessage>();
    sent->Window = Window;
    sent->Message = message;
    std::future<LRESULT> result = sent->Done.get_future();
    {
        TQueue& q = Queue();
        const std::lock_guard guard(q.Lock);
        q.Sent.push_back(sent);
    }
    WakeUserInterface();
    return result.get();
}

void PostQuitMessage(int32_t ExitCode)
{
    Post({0, WM_QUIT, static_cast<WPARAM>(ExitCode), 0});
}

bool GetMessage(TMsg& Msg, HWND Window)
{
    ReleasePending();
    for (;;) {
        HandleSentMessages();
        if (TakePosted(Msg, Window, true))
            return Msg.message != WM_QUIT;
        PumpQt(true);
    }
}

bool PeekMessage(TMsg& Msg, HWND Window, uint32_t RemoveMsg)
{
    ReleasePending();
    HandleSentMessages();
    const bool remove = (RemoveMsg & PM_REMOVE) != 0;
    if (TakePosted(Msg, Window, remove))
        return true;
    PumpQt(false);
    HandleSentMessages();
    return TakePosted(Msg, Window, remove);
}

void WaitMessage()
{
    {
        TQueue& q = Queue();
        const std::lock_guard guard(q.Lock);
        if (!q.Posted.empty() || !q.Sent.empty())
            return;
    }
    PumpQt(true);
}

LRESULT DispatchMessage(const TMsg& Msg)
{
    TMessage message{Msg.message, Msg.wParam, Msg.lParam, 0};
    return CallWindow(Msg.hwnd, message);
}

namespace qm {

bool IsUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void RunAtBoundary(const std::function<void()>& Call)
{
    TBoundary& b = Boundary();
    ++b.Depth;
    try {
        Call();
    } catch (...) {
        try {
            Application()->HandleException(nullptr);
        } catch (...) {
            // The handler's own failure has nowhere further to go.
        }
    }
    --b.Depth;
}

void ReleaseAfterDispatch(std::function<void()> Release)
{
    TBoundary& b = Boundary();
    if (b.Depth > 0)
        b.Pending.push_back(std::move(Release));
    else
        Release();
}

} // namespace qm
