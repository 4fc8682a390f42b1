// The view base: resolution setters, the bitmap-change callbacks and their one destroying call, the border's window
// style and recreation, mouse enter and leave, and the operations a plain view does not have.
#include "view/common/view_base.h"

#include "platform/base/exceptions.h"
#include "platform/ui/windows/forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Zero means "leave this axis alone" and is judged for each axis separately: from 300 x 200,
// SetDPI(0, 150) changes Y alone and leaves 300 x 150.
TEST(ViewBase, ResolutionSettersKeepTheValueForZero)
{
    TComponentPtr<TCVView> view = MakeComponent<TCVView>(nullptr);
    view->SetDPI(300, 200);
    view->SetDPIX(0);
    EXPECT_EQ(view->GetDPIX(), 300);
    view->SetDPI(0, 150);
    EXPECT_EQ(view->GetDPIX(), 300);
    EXPECT_EQ(view->GetDPIY(), 150);
}

TEST(ViewBase, PublishedDefaults)
{
    TComponentPtr<TCVView> view = MakeComponent<TCVView>(nullptr);
    EXPECT_EQ(view->GetBackground(), clBtnFace);
    EXPECT_EQ(view->GetBorderStyle(), bsSingle);
    EXPECT_TRUE(view->GetCtl3D());
    EXPECT_TRUE(view->GetParentCtl3D());
    EXPECT_FALSE(view->OnMouseEnter);
    EXPECT_FALSE(view->OnMouseLeave);
    const TControlStyle style = view->GetControlStyle();
    EXPECT_TRUE(style.Contains(csAcceptsControls) && style.Contains(csOpaque) && style.Contains(csReplicatable));
    // A plain view answers null when asked for a bitmap, but the alpha and paint-lock operations
    // throw EAbstractError. Code that holds a TCVView can therefore test for a bitmap, but has to
    // know it has a derived view before it calls the rest.
    EXPECT_EQ(view->GetFBitmap(), nullptr);
    EXPECT_EQ(view->GetCVBitmap(), nullptr);
    EXPECT_THROW(view->GetAlphaChannel(), EAbstractError);
    EXPECT_THROW(view->GetHasAlphaChannel(), EAbstractError);
    EXPECT_THROW(view->RemoveAlphaChannel(true), EAbstractError);
    EXPECT_THROW(view->LockPaint(), EAbstractError);
    EXPECT_THROW(view->UnLockPaint(), EAbstractError);
    EXPECT_THROW(view->NPUnLockPaint(), EAbstractError);
}

TEST(ViewBase, CallbacksRunInRegistrationOrderAndMayRemoveThemselves)
{
    TComponentPtr<TCVView> view = MakeComponent<TCVView>(nullptr);
    std::vector<std::string> calls;
    // Declared before the registration because the callback reads it by reference when it runs,
    // and by then the returned id has been stored.
    int32_t second = -1;
    const int32_t first = view->RegisterBitmapChangeEvent([&](TObject* sender, bool destroying) {
        EXPECT_EQ(sender, view.get());
        calls.push_back(std::string("first ") + (destroying ? "destroying" : "changed"));
    });
    second = view->RegisterBitmapChangeEvent([&](TObject*, bool) {
        calls.push_back("second");
        view->RemoveBitmapChangeEvent(second);
    });
    // In the first round the second callback removes itself while the list is being walked, so the
    // walk must survive a shrinking list. The second round then reaches the first callback alone,
    // which gives three entries in all.
    view->CallBitmapChangeEvents();
    view->CallBitmapChangeEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"first changed", "second", "first changed"}));
    // An id that is already removed or negative is ignored without an exception, so a component
    // may detach twice.
    view->RemoveBitmapChangeEvent(second); // already gone
    view->RemoveBitmapChangeEvent(-3);
    view->RemoveBitmapChangeEvent(first);
    EXPECT_EQ(view->BitmapChangeEventCount(), 0);
}

TEST(ViewBase, DestroyingTheViewCallsEachCallbackOnceWithDestroying)
{
    // The view has no owner and no smart pointer, because the test itself must free it halfway
    // through. The calls vector is still alive then and can be checked after the view is gone.
    TCVView* view = TComponent::Create<TCVView>(nullptr);
    std::vector<std::string> calls;
    view->RegisterBitmapChangeEvent([&](TObject* sender, bool destroying) {
        EXPECT_EQ(sender, view);
        calls.push_back(destroying ? "a destroying" : "a");
    });
    int32_t b = -1;
    // Removing itself during the destroying round must neither skip a callback nor run one twice,
    // so each of the two leaves exactly one entry.
    b = view->RegisterBitmapChangeEvent([&](TObject*, bool destroying) {
        calls.push_back(destroying ? "b destroying" : "b");
        view->RemoveBitmapChangeEvent(b); // what a component detaching in its handler does
    });
    view->Free();
    EXPECT_EQ(calls, (std::vector<std::string>{"a destroying", "b destroying"}));
}

TEST(ViewBase, TheBorderSetsTheWindowStyleAndANewValueRecreatesTheWindow)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TCVView* view = TComponent::Create<TCVView>(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, 100, 80);
    // The sunken edge takes 2 pixels on each side: 100 - 4 = 96 and 80 - 4 = 76.
    EXPECT_EQ(view->GetClientRect(), Rect(0, 0, 96, 76)) << "the sunken client edge";
    const HWND handle = view->GetHandle();
    view->SetBorderStyle(bsSingle);
    view->SetCtl3D(true);
    EXPECT_EQ(view->GetHandle(), handle) << "the same value recreates nothing";

    // The border is part of the window's style, so a new value replaces the window and a handle
    // fetched earlier goes stale. The flat border takes 1 pixel on each side, hence 98 x 78.
    view->SetCtl3D(false);
    const HWND flat = view->GetHandle();
    EXPECT_NE(flat, handle);
    EXPECT_EQ(view->GetClientRect(), Rect(0, 0, 98, 78)) << "a plain border without 3D";
    view->SetBorderStyle(bsNone);
    EXPECT_NE(view->GetHandle(), flat);
    EXPECT_EQ(view->GetClientRect(), Rect(0, 0, 100, 80));
    // The first window was really destroyed during the recreation and not left behind next to the
    // new one.
    EXPECT_FALSE(IsWindow(handle));

    TCreateParams params;
    // The using-declarations make CreateParams callable from the test and inherit the constructors
    // that MakeComponent needs. The style bits can then be read straight from params.
    struct TOpen : TCVView
    {
        using TCVView::CreateParams;
        using TCVView::TCVView;
    };
    TComponentPtr<TOpen> open = MakeComponent<TOpen>(nullptr);
    open->CreateParams(params);
    EXPECT_EQ(params.WindowClass.style & (CS_HREDRAW | CS_VREDRAW), 0u) << "resizing repaints only what is new";
    EXPECT_NE(params.ExStyle & WS_EX_CLIENTEDGE, 0u);
}

TEST(ViewBase, MouseEnterAndLeaveFireAfterTheControlsOwnHandling)
{
    TComponentPtr<TCVView> view = MakeComponent<TCVView>(nullptr);
    std::vector<std::string> events;
    view->OnMouseEnter = [&](TObject* sender) {
        EXPECT_EQ(sender, view.get());
        events.push_back("enter");
    };
    view->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    // Perform hands the message directly to the control, so no window or message loop is needed
    // and the handlers have run when it returns.
    view->Perform(CM_MOUSEENTER, 0, 0);
    view->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}

} // namespace
