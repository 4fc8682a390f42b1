// Dragging between controls: the drag begun at once, after the threshold or by the automatic mode, the control under
// the pointer asked and the cursor showing its answer, the drop on a control that accepts, the end on the source
// with its target or none, Escape and the right button cancelling, and controls that go in the middle of a drag.
#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/forms.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

std::string PointText(int32_t X, int32_t Y)
{
    return std::to_string(X) + "," + std::to_string(Y);
}

// A control that logs its presses and releases.
class TPad : public TCustomControl
{
public:
    TPad(TComponent* AOwner, Log& Events) : TCustomControl(AOwner), FEvents(Events) {}

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override
    {
        FEvents.push_back(GetName() + " down");
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override
    {
        FEvents.push_back(GetName() + " up");
        TCustomControl::MouseUp(Button, Shift, X, Y);
    }

private:
    Log& FEvents;
};

// A shown form with a source, a control that accepts what is dragged onto it and one that refuses it, side by side;
// the mouse is sent to the widget that holds it, as Qt does while a button is held.
class DragDropTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FForm = MakeComponent<TForm>(nullptr);
        FForm->SetBounds(0, 0, 330, 120);
        Source = AddPad("source", 10);
        Acceptor = AddPad("acceptor", 110);
        Refuser = AddPad("refuser", 210);
        Acceptor->OnDragOver = [this](TObject* Sender, TObject* Dragged, int32_t X, int32_t Y, TDragState State,
                                      bool& Accept) {
            static const char* const kStates[] = {"enter", "leave", "move"};
            Events.push_back(Name(Sender) + " " + kStates[State] + " " + Name(Dragged) + " " + PointText(X, Y));
            EXPECT_TRUE(Accept) << "a control with OnDragOver accepts unless it says otherwise";
        };
        Refuser->OnDragOver = [this](TObject*, TObject*, int32_t, int32_t, TDragState State, bool& Accept) {
            if (State != dsDragLeave)
                Events.push_back("refuser asked");
            Accept = false;
        };
        for (TControl* c : {static_cast<TControl*>(Source), static_cast<TControl*>(Acceptor)}) {
            c->OnDragDrop = [this](TObject* Sender, TObject* Dragged, int32_t X, int32_t Y) {
                Events.push_back(Name(Sender) + " drop " + Name(Dragged) + " " + PointText(X, Y));
            };
        }
        Source->OnStartDrag = [this](TObject*, TObject*&) { Events.push_back("start"); };
        Source->OnEndDrag = [this](TObject*, TObject* Target, int32_t X, int32_t Y) {
            Events.push_back("end " + Name(Target) + " " + PointText(X, Y));
        };
        FForm->Show();
        Grab = Source->GetClientWidget();
        ASSERT_NE(Grab, nullptr);
    }
    void TearDown() override { Source->EndDrag(false); }

    TPad* AddPad(const std::string& Name, int32_t Left)
    {
        auto* pad = TComponent::Create<TPad>(FForm.get(), Events);
        pad->SetName(Name);
        pad->SetParent(FForm.get());
        pad->SetBounds(Left, 10, 80, 80);
        return pad;
    }

    static std::string Name(TObject* Object)
    {
        const auto* c = dynamic_cast<TComponent*>(Object);
        return Object == nullptr ? "nothing" : c != nullptr ? c->GetName() : "object";
    }

    // Sends a mouse event at (X, Y) of Over's client area to the widget that holds the mouse.
    void Mouse(QEvent::Type Type, TControl* Over, int32_t X, int32_t Y, Qt::MouseButton Button = Qt::LeftButton)
    {
        const QPoint global = Over->GetClientWidget()->mapToGlobal(QPoint(X, Y));
        const QPointF local = Grab->mapFromGlobal(global);
        const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button);
        QMouseEvent e(Type, local, QPointF(global), Type == QEvent::MouseMove ? Qt::NoButton : Button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(Grab, &e);
    }
    void Press(TControl* Over, int32_t X, int32_t Y) { Mouse(QEvent::MouseButtonPress, Over, X, Y); }
    void Move(TControl* Over, int32_t X, int32_t Y) { Mouse(QEvent::MouseMove, Over, X, Y); }
    void Release(TControl* Over, int32_t X, int32_t Y) { Mouse(QEvent::MouseButtonRelease, Over, X, Y); }
    void Key(Qt::Key Key)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(Refuser->GetClientWidget(), &press);
    }

    // The shape of the cursor shown over the program; Qt::BitmapCursor stands for none.
    static Qt::CursorShape DragCursor()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c != nullptr ? c->shape() : Qt::BitmapCursor;
    }

    // Presses on the source, which begins its drag at once.
    void PressAndDrag()
    {
        Source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
            Source->BeginDrag(true);
        };
        Press(Source, 20, 30);
        ASSERT_TRUE(Source->Dragging());
    }

    Log Events;
    TPad* Source = nullptr;
    TPad* Acceptor = nullptr;
    TPad* Refuser = nullptr;
    QWidget* Grab = nullptr;

private:
    TComponentPtr<TForm> FForm;
};

TEST_F(DragDropTest, ADropOnAControlThatAcceptsReachesItAndTheSource)
{
    PressAndDrag();
    EXPECT_EQ(DragCursor(), Qt::ForbiddenCursor) << "the source itself takes nothing";
    Move(Acceptor, 5, 6);
    EXPECT_EQ(DragCursor(), Qt::DragMoveCursor);
    Move(Acceptor, 15, 16);
    Move(Refuser, 1, 2);
    EXPECT_EQ(DragCursor(), Qt::ForbiddenCursor);
    Move(Acceptor, 30, 40);
    Release(Acceptor, 30, 40);
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(DragCursor(), Qt::BitmapCursor) << "the cursor before the drag is back";
    EXPECT_EQ(Events, (Log{"source down", "start", "acceptor enter source 5,6", "acceptor move source 15,16",
                           "acceptor leave source 101,2", "refuser asked", "acceptor enter source 30,40",
                           "acceptor move source 30,40", "acceptor leave source 30,40", "acceptor drop source 30,40",
                           "end acceptor 30,40"}))
        << "the release is the drag's: the source hears no release";
}

TEST_F(DragDropTest, ADragEndsWithoutATargetOverARefusingControlOnEscapeAndOnTheRightButton)
{
    Source->SetDragCursor(crMultiDrag);
    const auto cancelBy = [&](const std::function<void()>& End) {
        Events.clear();
        PressAndDrag();
        Move(Acceptor, 5, 5);
        EXPECT_EQ(DragCursor(), Qt::DragCopyCursor) << "the source's drag cursor";
        Move(Refuser, 10, 20);
        End();
        EXPECT_FALSE(Source->Dragging());
        EXPECT_EQ(DragCursor(), Qt::BitmapCursor);
        return Events.back();
    };
    // Without a target the point lies in the source's client area: the refuser's (10, 20) is 210 pixels right.
    EXPECT_EQ(cancelBy([&] { Release(Refuser, 10, 20); }), "end nothing 210,20");
    EXPECT_EQ(cancelBy([&] {
                  Move(Acceptor, 7, 7);
                  Key(Qt::Key_Escape);
              }),
              "end nothing 107,7");
    EXPECT_EQ(cancelBy([&] {
                  Move(Acceptor, 8, 8);
                  Mouse(QEvent::MouseButtonPress, Acceptor, 8, 8, Qt::RightButton);
              }),
              "end nothing 108,8");
    for (const std::string& e : Events)
        EXPECT_EQ(e.find("drop"), std::string::npos) << e;
}

TEST_F(DragDropTest, ADragThatWaitsStartsPastTheThresholdAndAReleaseBeforeItIsAClick)
{
    int32_t clicks = 0;
    Source->OnClick = [&](TObject*) { ++clicks; };
    Source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
        Source->BeginDrag(false, 4);
    };
    Press(Source, 20, 30);
    Move(Source, 23, 27);
    EXPECT_FALSE(Source->Dragging());
    Release(Source, 23, 27);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Events, (Log{"source down", "source up"})) << "no drag started, so none ends";

    Events.clear();
    Press(Source, 20, 30);
    Move(Source, 20, 34);
    EXPECT_TRUE(Source->Dragging());
    Move(Acceptor, 2, 3);
    Release(Acceptor, 2, 3);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Events.front(), "source down");
    EXPECT_EQ(Events[1], "start");
    EXPECT_EQ(Events.back(), "end acceptor 2,3");

    // A negative threshold is the default of 5 pixels.
    Events.clear();
    Source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { Source->BeginDrag(false); };
    Press(Source, 20, 30);
    Move(Source, 24, 34);
    EXPECT_FALSE(Source->Dragging());
    Move(Source, 25, 30);
    EXPECT_TRUE(Source->Dragging());
}

TEST_F(DragDropTest, TheAutomaticModeDragsOnThePressAndTheDragObjectIsWhatTargetsSee)
{
    Source->SetDragMode(dmAutomatic);
    TObject cargo;
    Source->OnStartDrag = [&](TObject*, TObject*& DragObject) { DragObject = &cargo; };
    Press(Source, 20, 30);
    EXPECT_TRUE(Source->Dragging());
    Move(Acceptor, 9, 9);
    Release(Acceptor, 9, 9);
    EXPECT_EQ(Events, (Log{"acceptor enter object 9,9", "acceptor move object 9,9", "acceptor leave object 9,9",
                           "acceptor drop object 9,9", "end acceptor 9,9"}))
        << "the press is the drag's, not the source's";
}

TEST_F(DragDropTest, EndDragDropsOnTheControlUnderThePointerOnlyWhenAsked)
{
    PressAndDrag();
    Move(Acceptor, 4, 4);
    Source->EndDrag(false);
    EXPECT_EQ(Events.back(), "end nothing 104,4");
    PressAndDrag();
    Move(Acceptor, 4, 4);
    Source->EndDrag(true);
    EXPECT_EQ(Events.back(), "end acceptor 4,4");
    EXPECT_EQ(Events[Events.size() - 2], "acceptor drop source 4,4");
    Acceptor->EndDrag(true);
    EXPECT_FALSE(Source->Dragging()) << "ending another control's drag changes nothing";
}

TEST_F(DragDropTest, AControlThatGoesDuringADragIsCalledNoMore)
{
    PressAndDrag();
    Move(Acceptor, 4, 4);
    Acceptor->Free();
    Release(Refuser, 5, 5);
    EXPECT_EQ(Events.back(), "end nothing 205,5");

    // The source going ends its drag quietly; the pointer is the program's again.
    Events.clear();
    PressAndDrag();
    Move(Refuser, 4, 4);
    Source->Free();
    Source = Refuser; // for TearDown
    Grab = Refuser->GetClientWidget();
    EXPECT_EQ(DragCursor(), Qt::BitmapCursor);
    Release(Refuser, 4, 4);
    EXPECT_EQ(Events, (Log{"source down", "start", "refuser asked", "refuser up"}));
}

} // namespace
