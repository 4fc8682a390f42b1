// Windows by handle: the active window, enabling and focus, the program's windows disabled and given back as a
// list, and hidden windows made for their handle only.
#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/hidden_window.h"
#include "platform/ui/windows/window.h"
#include "platform/ui/windows/window_enabling.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(WindowEnabling, TheActiveWindowIsAWindowThatStillExists)
{
    TComponentPtr<TForm> first = MakeComponent<TForm>(nullptr);
    TComponentPtr<TForm> second = MakeComponent<TForm>(nullptr);
    const HWND a = first->GetHandle();
    const HWND b = second->GetHandle();
    SetActiveWindow(a);
    // SetActiveWindow answers the window that was active before the call.
    EXPECT_EQ(SetActiveWindow(b), a);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(SetActiveWindow(0), 0u) << "not a window: nothing changes";
    EXPECT_EQ(GetActiveWindow(), b);
    second.reset();
    // The activity does not fall back to the first form, although that one still exists.
    EXPECT_EQ(GetActiveWindow(), 0u) << "a window that is gone is not active";
}

TEST(WindowEnabling, EnablingByHandleReachesTheControlAndAnswersTheStateBefore)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    const HWND h = form->GetHandle();
    // The result tells whether the window was disabled before the call, not whether the call
    // succeeded: false, then true for the two calls that find it disabled.
    EXPECT_FALSE(EnableWindow(h, false)) << "was enabled";
    EXPECT_FALSE(form->GetEnabled());
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(EnableWindow(h, false)) << "was disabled";
    EXPECT_TRUE(EnableWindow(h, true));
    EXPECT_TRUE(form->GetEnabled());
    // The zero handle gives false from both functions, so false from EnableWindow does not prove
    // that there is an enabled window.
    EXPECT_FALSE(EnableWindow(0, true));
    EXPECT_FALSE(IsWindowEnabled(0));
}

TEST(WindowEnabling, FocusByHandleMovesToControlsThatCanTakeIt)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TWinControl* one = TComponent::Create<TWinControl>(form.get());
    TWinControl* two = TComponent::Create<TWinControl>(form.get());
    one->SetParent(form.get());
    two->SetParent(form.get());
    form->Show();
    SetFocus(one->GetHandle());
    EXPECT_EQ(GetFocus(), one->GetHandle());
    // A successful move answers the handle that had the focus before; a refused one, as below,
    // answers 0 and leaves the focus where it was.
    EXPECT_EQ(SetFocus(two->GetHandle()), one->GetHandle());
    EXPECT_TRUE(two->Focused());
    one->SetEnabled(false);
    EXPECT_EQ(SetFocus(one->GetHandle()), 0u) << "a disabled control cannot take the focus";
    EXPECT_TRUE(two->Focused());
}

TEST(WindowEnabling, TaskWindowsComeBackExactlyAsTheyWere)
{
    TComponentPtr<TForm> shown = MakeComponent<TForm>(nullptr);
    TComponentPtr<TForm> alsoShown = MakeComponent<TForm>(nullptr);
    TComponentPtr<TForm> disabledBefore = MakeComponent<TForm>(nullptr);
    TComponentPtr<TForm> hidden = MakeComponent<TForm>(nullptr);
    TComponentPtr<TForm> excepted = MakeComponent<TForm>(nullptr);
    for (TForm* f : {shown.get(), alsoShown.get(), disabledBefore.get(), excepted.get()})
        f->Show();
    // Creates the window without showing it, so this form has a real handle and is left off the
    // list only because it is hidden.
    hidden->HandleNeeded();
    TWinControl* child = TComponent::Create<TWinControl>(shown.get());
    child->SetParent(shown.get());
    // Disabled before the list is made, so giving the list back must not enable it.
    disabledBefore->SetEnabled(false);

    const qm::TTaskWindowList list = qm::DisableTaskWindows(excepted->GetHandle());
    // Asks for the handle at each call, so it can only be used while the form exists, which for
    // alsoShown ends at the reset below.
    const auto listed = [&](const TComponentPtr<TForm>& Form) {
        return std::find(list.begin(), list.end(), Form->GetHandle()) != list.end();
    };
    // Windows other tests left showing may be listed too; these are the ones this test knows.
    EXPECT_TRUE(listed(shown) && listed(alsoShown));
    EXPECT_FALSE(listed(disabledBefore) || listed(hidden) || listed(excepted))
        << "top-level, showing and enabled windows only";
    EXPECT_EQ(std::find(list.begin(), list.end(), child->GetHandle()), list.end());
    EXPECT_FALSE(shown->GetEnabled());
    EXPECT_TRUE(child->GetEnabled()) << "children go with their window";
    EXPECT_TRUE(hidden->GetEnabled());
    EXPECT_TRUE(excepted->GetEnabled());

    // The list now holds the handle of a destroyed window; EnableTaskWindows has to pass over it
    // and still enable the others.
    alsoShown.reset();
    qm::EnableTaskWindows(list);
    EXPECT_TRUE(shown->GetEnabled());
    EXPECT_FALSE(disabledBefore->GetEnabled()) << "not on the list: stays as it was";
}

TEST(HiddenWindows, AreNeverShownAndOnlyTheirOwnHandlesAreDestroyed)
{
    TComponentPtr<TForm> owner = MakeComponent<TForm>(nullptr);
    owner->Show();
    const HWND h = CreateHiddenWindow("Acquire Proxy", owner->GetHandle());
    TPlatformWindow* w = FindPlatformWindow(h);
    ASSERT_NE(w, nullptr);
    // The way from a handle to its control: FindPlatformWindow gives the window, GetHost its host,
    // and the cast yields null if that host is not a TWinControl.
    auto* control = dynamic_cast<TWinControl*>(w->GetHost());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetCaption(), "Acquire Proxy");
    EXPECT_FALSE(control->GetShowing());
    EXPECT_TRUE(PostMessage(h, WM_USER, 0, 0)) << "messages can be posted to it";
    // With 0 no window is excepted, so the owner is disabled as well until the list is given back.
    const qm::TTaskWindowList list = qm::DisableTaskWindows(0);
    EXPECT_NE(std::find(list.begin(), list.end(), owner->GetHandle()), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), h), list.end()) << "a hidden window is no task window";
    qm::EnableTaskWindows(list);

    // An ordinary form's handle is refused and the form lives on, even though it is a valid
    // window.
    EXPECT_FALSE(DestroyHiddenWindow(owner->GetHandle()));
    EXPECT_TRUE(IsWindow(owner->GetHandle()));
    EXPECT_TRUE(DestroyHiddenWindow(h));
    EXPECT_FALSE(IsWindow(h));
    // A second call for the same handle only answers false.
    EXPECT_FALSE(DestroyHiddenWindow(h));

    // An owned window goes with its owner, and its handle is no longer one of them.
    const HWND owned = CreateHiddenWindow("owned", owner->GetHandle());
    // Taken before the reset, since the form cannot be asked for its handle afterwards.
    const HWND ownerHandle = owner->GetHandle();
    owner.reset();
    EXPECT_FALSE(IsWindow(ownerHandle));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(DestroyHiddenWindow(owned));
    TMsg left;
    // Empties the queue, where the WM_USER posted above was never dispatched, so no message is
    // left for the next test.
    while (PeekMessage(left, 0, PM_REMOVE)) {
    }
}

} // namespace
