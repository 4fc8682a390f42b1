// The platform message queue: posts from worker threads in order, sends that wait for the user-interface thread,
// nested loops that see every posted message, the quit message, and windows gone before their messages.
#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A windowed control that records the user messages it handles, and may run a loop of its own inside one.
class TReceiver : public TWinControl
{
public:
    explicit TReceiver(TComponent* AOwner) : TWinControl(AOwner) {}

    std::vector<uint32_t> Seen;
    std::vector<LPARAM> Params;
    std::function<void(uint32_t)> Inside;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg >= WM_USER && Message.Msg < WM_USER + 100) {
            Seen.push_back(Message.Msg - WM_USER);
            Params.push_back(Message.LParam);
            Message.Result = static_cast<LRESULT>(Message.WParam) * 2;
            if (Inside)
                Inside(Message.Msg - WM_USER);
            return;
        }
        TWinControl::WndProc(Message);
    }
};

// Takes and dispatches messages until WM_QUIT.
void RunUntilQuit()
{
    TMsg msg;
    while (GetMessage(msg, 0))
        DispatchMessage(msg);
}

TEST(MessageQueue, PostsFromWorkerThreadsArriveInOrderOnTheUserInterfaceThread)
{
    TComponentPtr<TReceiver> r = MakeComponent<TReceiver>(nullptr);
    const HWND h = r->GetHandle();
    std::thread worker([h] {
        for (int i = 0; i < 50; ++i)
            PostMessage(h, WM_USER + 1, 0, i);
        PostQuitMessage(0);
    });
    RunUntilQuit();
    worker.join();
    ASSERT_EQ(r->Params.size(), 50u);
    for (LPARAM i = 0; i < 50; ++i)
        EXPECT_EQ(r->Params[static_cast<size_t>(i)], i);
}

TEST(MessageQueue, ASendFromAnotherThreadWaitsForItsResult)
{
    TComponentPtr<TReceiver> r = MakeComponent<TReceiver>(nullptr);
    const HWND h = r->GetHandle();
    LRESULT result = 0;
    std::thread worker([&] {
        result = SendMessage(h, WM_USER + 2, 21, 0);
        PostQuitMessage(0);
    });
    RunUntilQuit();
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(SendMessage(h, WM_USER + 3, 5, 0), 10) << "on the user-interface thread a send is a call";
    EXPECT_EQ(SendMessage(0, WM_USER + 3, 5, 0), 0);
}

TEST(MessageQueue, ANestedLoopSeesEveryPostedMessageFirst)
{
    TComponentPtr<TReceiver> r = MakeComponent<TReceiver>(nullptr);
    const HWND h = r->GetHandle();
    r->Inside = [&](uint32_t n) {
        if (n != 1)
            return;
        // A loop of the handler's own, as a modal session runs: it takes what was posted after the outer one.
        TMsg msg;
        while (GetMessage(msg, 0)) {
            if (msg.message == WM_USER + 9)
                break;
            DispatchMessage(msg);
        }
    };
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    PostMessage(h, WM_USER + 3, 0, 0);
    PostMessage(h, WM_USER + 9, 0, 0);
    PostMessage(h, WM_USER + 4, 0, 0);
    PostQuitMessage(0);
    RunUntilQuit();
    EXPECT_EQ(r->Seen, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(MessageQueue, MessagesForAWindowThatIsGoneAreDropped)
{
    TComponentPtr<TReceiver> r = MakeComponent<TReceiver>(nullptr);
    const HWND h = r->GetHandle();
    ASSERT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    r.reset();
    EXPECT_FALSE(PostMessage(h, WM_USER + 1, 0, 0));
    PostQuitMessage(0);
    RunUntilQuit(); // the queued message finds no window and is dropped
    TMsg msg;
    EXPECT_FALSE(PeekMessage(msg, 0, PM_NOREMOVE));
}

TEST(MessageQueue, AHandlerMayFreeItsOwnControl)
{
    TReceiver* r = TComponent::Create<TReceiver>(nullptr);
    const HWND h = r->GetHandle();
    r->Inside = [&](uint32_t) { r->Free(); };
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0); // finds the window gone and is dropped
    PostQuitMessage(0);
    RunUntilQuit();
    EXPECT_FALSE(IsWindow(h));
}

TEST(MessageQueue, PeekMessageFiltersByWindowAndCanLeaveTheMessage)
{
    TComponentPtr<TReceiver> a = MakeComponent<TReceiver>(nullptr);
    TComponentPtr<TReceiver> b = MakeComponent<TReceiver>(nullptr);
    PostMessage(a->GetHandle(), WM_USER + 1, 0, 0);
    PostMessage(b->GetHandle(), WM_USER + 2, 0, 0);
    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, b->GetHandle(), PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(msg, b->GetHandle(), PM_REMOVE));
    EXPECT_FALSE(PeekMessage(msg, b->GetHandle(), PM_REMOVE));
    ASSERT_TRUE(PeekMessage(msg, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a->GetHandle());
    EXPECT_EQ(DispatchMessage(msg), 0);
    EXPECT_EQ(a->Seen, (std::vector<uint32_t>{1}));
}

TEST(MessageQueue, TheApplicationRunsUntilTerminated)
{
    TComponentPtr<TReceiver> r = MakeComponent<TReceiver>(nullptr);
    r->Inside = [](uint32_t) { Application()->Terminate(); };
    PostMessage(r->GetHandle(), WM_USER + 7, 0, 0);
    Application()->Run();
    EXPECT_TRUE(Application()->GetTerminated());
    EXPECT_EQ(r->Seen, (std::vector<uint32_t>{7}));
    qm::FreeApplication();
    EXPECT_FALSE(Application()->GetTerminated()) << "a new application object";
    qm::FreeApplication();
}

} // namespace
