// Forms and the standard controls: the frame metrics, alignment and anchors of the main window's stored layout,
// the loading state while a form is read, showing and closing, modal answers, timers fired by the test, the memo's
// lines, the button and the splitter.
#include "platform/ui/controls/splitter.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/timer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A control that records the loading state its bounds are set in, and when it was loaded.
class TLoadProbe : public TCustomControl
{
public:
    explicit TLoadProbe(TComponent* AOwner) : TCustomControl(AOwner) {}

    // Not owned, and null when no log is wanted. The vector must live at least until the form's
    // EndRead.
    std::vector<std::string>* Log = nullptr;
    // Counts only the calls made while csLoading and csReading are both set, so later alignment of
    // the finished form does not add to it.
    int32_t BoundsWhileLoading = 0;
    int32_t Resizes = 0;

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override
    {
        if (GetComponentState().Contains(csLoading) && GetComponentState().Contains(csReading))
            ++BoundsWhileLoading;
        TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    }

protected:
    void Resize() override
    {
        ++Resizes;
        TCustomControl::Resize();
    }
    void Loaded() override
    {
        TCustomControl::Loaded();
        // The name is read at this moment, so it has to be set before the form's EndRead for the
        // log to show it.
        if (Log != nullptr)
            Log->push_back(GetName());
    }
};

// The main window's stored layout, read in code as the application reads it.
struct TMainLayout
{
    TForm* Form = nullptr;
    // These are created with Form as their owner and are not freed here; they dangle as soon as
    // Form is gone.
    TPanel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TLoadProbe* View = nullptr;
    TMemo *MemoLua = nullptr, *MemoConsole = nullptr;
    TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;

    // Each control is read, given its parent, then its bounds, then its alignment, all between
    // BeginRead and EndRead. The stored numbers already fit together, so aligning them at the end
    // should change nothing. The log is passed on to View and stays the caller's.
    explicit TMainLayout(std::vector<std::string>* log = nullptr)
    {
        Form = TComponent::Create<TForm>(nullptr);
        Form->BeginRead();
        // This is the outer size. The frame takes 16 across and 38 down, which leaves the 1289 x
        // 637 that Panel1 (576 high) and Panel2 (61 high) fill exactly.
        Form->SetBounds(246, 169, 1305, 675);
        Form->SetCaption("Quillmere");
        Panel1 = Form->Read<TPanel>(Form);
        Panel1->SetParent(Form);
        Panel1->SetBounds(0, 0, 1289, 576);
        Panel1->SetAlign(alClient);
        Splitter1 = Form->Read<TSplitter>(Form);
        Splitter1->SetParent(Panel1);
        // Inside Panel1 a border of one pixel stays free: View covers 1 to 873, the splitter 873
        // to 880 and Panel3 880 to 1288 of 1289.
        Splitter1->SetBounds(873, 1, 7, 574);
        Splitter1->SetAlign(alRight);
        Panel3 = Form->Read<TPanel>(Form);
        Panel3->SetParent(Panel1);
        Panel3->SetBounds(880, 1, 408, 574);
        Panel3->SetAlign(alRight);
        MemoLua = Form->Read<TMemo>(Form);
        MemoLua->SetParent(Panel3);
        MemoLua->SetBounds(1, 1, 406, 415);
        MemoLua->SetAlign(alClient);
        MemoLua->GetLines()->Add("--Paste lua code here--");
        MemoConsole = Form->Read<TMemo>(Form);
        MemoConsole->SetParent(Panel3);
        // The same border applies in Panel3: 415 + 157 is 572, two less than its height of 574.
        MemoConsole->SetBounds(1, 416, 406, 157);
        MemoConsole->SetAlign(alBottom);
        MemoConsole->SetReadOnly(true);
        View = Form->Read<TLoadProbe>(Form);
        // The name is what TLoadProbe writes to the log when it is loaded.
        View->SetName("cvnView");
        View->Log = log;
        View->SetParent(Panel1);
        View->SetBounds(1, 1, 872, 574);
        View->SetAlign(alClient);
        Panel2 = Form->Read<TPanel>(Form);
        Panel2->SetParent(Form);
        Panel2->SetBounds(0, 576, 1289, 61);
        Panel2->SetAlign(alBottom);
        Button1 = Form->Read<TButton>(Form);
        Button1->SetParent(Panel2);
        Button1->SetBounds(192, 21, 75, 25);
        Button2 = Form->Read<TButton>(Form);
        Button2->SetParent(Panel2);
        Button2->SetBounds(1024, 21, 75, 25);
        // The only control here with anchors of its own: its right edge, 1099, stays 190 from the
        // panel's right edge when the form is widened.
        Button2->SetAnchors({akRight, akBottom});
        Button3 = Form->Read<TButton>(Form);
        Button3->SetParent(Panel2);
        Button3->SetBounds(336, 21, 75, 25);
        // Ends the loading state for the form and what was read into it; View's Loaded has run by
        // the time this returns.
        Form->EndRead();
    }
    // Freeing the form takes its owned components along, so a test must not use any of the
    // pointers after this object is gone.
    ~TMainLayout() { Form->Free(); }
    // A copy would free the same form a second time.
    TMainLayout(const TMainLayout&) = delete;
    TMainLayout& operator=(const TMainLayout&) = delete;
};

TEST(Forms, TheFrameMetricsAreFixed)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->SetBounds(246, 169, 1305, 675);
    // 1305 - 16 = 1289 and 675 - 38 = 637. The result must be the same before and after Show, so
    // layout does not depend on a visible window.
    EXPECT_EQ(form->GetClientRect(), Rect(0, 0, 1289, 637));
    form->Show();
    EXPECT_EQ(form->GetClientRect(), Rect(0, 0, 1289, 637));
    // The client area starts 8 to the right of and 30 below the form's corner: 246 + 8 = 254 and
    // 169 + 30 = 199.
    EXPECT_EQ(form->GetWindow()->FrameWidget()->geometry(), QRect(254, 199, 1289, 637));
    form->SetClientSize(400, 300);
    // The same frame added the other way round: 400 + 16 and 300 + 38.
    EXPECT_EQ(form->GetWidth(), 416);
    EXPECT_EQ(form->GetHeight(), 338);
    form->SetBorderStyle(bsNone);
    // Without a border the outer size stays 416 x 338 and the client area grows to fill it.
    EXPECT_EQ(form->GetClientRect(), Rect(0, 0, 416, 338));
}

TEST(Forms, TheMainWindowLayoutIsAlignedAsStored)
{
    TMainLayout m;
    EXPECT_EQ(m.Panel1->GetBoundsRect(), Rect(0, 0, 1289, 576));
    EXPECT_EQ(m.Panel2->GetBoundsRect(), Rect(0, 576, 1289, 637));
    EXPECT_EQ(m.Panel3->GetBoundsRect(), Rect(880, 1, 1288, 575));
    // Rect holds right and bottom edges where SetBounds takes width and height, so (873, 1, 7,
    // 574) reads back as (873, 1, 880, 575).
    EXPECT_EQ(m.Splitter1->GetBoundsRect(), Rect(873, 1, 880, 575));
    EXPECT_EQ(m.View->GetBoundsRect(), Rect(1, 1, 873, 575));
    EXPECT_EQ(m.MemoLua->GetBoundsRect(), Rect(1, 1, 407, 416));
    EXPECT_EQ(m.MemoConsole->GetBoundsRect(), Rect(1, 416, 407, 573));
    EXPECT_EQ(m.Button2->GetBoundsRect(), Rect(1024, 21, 1099, 46));

    // Widening the form moves the right-anchored button and gives the picture the width.
    m.Form->SetBounds(246, 169, 1405, 695);
    // The form grew by 100 across and 20 down. The bottom panel keeps its height of 61 and moves
    // down from 576 to 596.
    EXPECT_EQ(m.Panel2->GetBoundsRect(), Rect(0, 596, 1389, 657));
    EXPECT_EQ(m.Button2->GetBoundsRect(), Rect(1124, 21, 1199, 46));
    EXPECT_EQ(m.Button1->GetBoundsRect(), Rect(192, 21, 267, 46));
    // An alRight panel keeps its width of 408, so its left edge moves from 880 to 980 and View
    // takes up the 100.
    EXPECT_EQ(m.Panel3->GetBoundsRect(), Rect(980, 1, 1388, 595));
    EXPECT_EQ(m.View->GetBoundsRect(), Rect(1, 1, 973, 595));

    // Widgets follow once the form is shown.
    m.Form->Show();
    // QRect takes a width and height again: 973 - 1 = 972 and 595 - 1 = 594.
    EXPECT_EQ(m.View->GetWindow()->FrameWidget()->geometry(), QRect(1, 1, 972, 594));
    EXPECT_EQ(m.Panel3->GetClientWidget()->geometry(), QRect(0, 0, 408, 594));
}

TEST(Forms, ComponentsReadFromTheDescriptionAreLoadingUntilTheEnd)
{
    std::vector<std::string> log;
    TMainLayout m(&log);
    // The one call counted is the SetBounds(1, 1, 872, 574) in TMainLayout, between BeginRead and
    // EndRead.
    EXPECT_EQ(m.View->BoundsWhileLoading, 1) << "the stored bounds are set while loading and reading";
    EXPECT_FALSE(m.View->GetComponentState().Contains(csLoading));
    EXPECT_FALSE(m.View->GetComponentState().Contains(csReading));
    EXPECT_FALSE(m.Form->GetComponentState().Contains(csLoading));
    // A single entry also shows that Loaded ran once and not again at a later step.
    EXPECT_EQ(log, (std::vector<std::string>{"cvnView"}));
    EXPECT_EQ(m.View->Resizes, 0) << "sizes set while loading give no resize";
}

TEST(Forms, TheSplitterResizesTheControlBesideIt)
{
    TMainLayout m;
    m.Form->Show();
    EXPECT_EQ(m.Splitter1->FindResizedControl(), m.Panel3);
    int32_t moved = 0;
    m.Splitter1->OnMoved = [&](TObject*) { ++moved; };
    QWidget* w = m.Splitter1->GetClientWidget();
    ASSERT_NE(w, nullptr);
    // The drag goes from x = 3 to x = -97 in the splitter's own coordinates, 100 to the left.
    // Panel3 grows from 408 to 508 and View shrinks from 872 to 772.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 100), QPointF(3, 100), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(-97, 100), QPointF(-97, 100), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    // The release repeats the point of the move. It must not add a second 100, and it brings the
    // single OnMoved call.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-97, 100), QPointF(-97, 100), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(m.Splitter1->GetClientWidget(), &release);
    EXPECT_EQ(m.Panel3->GetWidth(), 508);
    EXPECT_EQ(m.View->GetWidth(), 772);
    EXPECT_EQ(moved, 1);

    // The picture keeps at least the splitter's minimum size.
    m.Splitter1->OnMoved = nullptr;
    QMouseEvent press2(QEvent::MouseButtonPress, QPointF(3, 100), QPointF(3, 100), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(m.Splitter1->GetClientWidget(), &press2);
    // This would move the splitter 2003 to the left, far more than the 772 View has, so the drag
    // stops where View is 30 wide. No release follows because the size already changes during the
    // move.
    QMouseEvent far(QEvent::MouseMove, QPointF(-2000, 100), QPointF(-2000, 100), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(m.Splitter1->GetClientWidget(), &far);
    EXPECT_EQ(m.View->GetWidth(), 30);
}

TEST(Forms, MemoLinesFollowTheProgramAndTheUser)
{
    TMainLayout m;
    TMemo& console = *m.MemoConsole;
    console.GetLines()->Add("processing output (read only)");
    // Clear leaves no empty line behind, so the two lines added next are at indexes 0 and 1.
    console.GetLines()->Clear();
    console.GetLines()->Add("Running...00:00:00");
    console.GetLines()->Add("Processing...0%");
    console.GetLines()->SetStrings(1, "Processing...25.0%");
    // The text ends every line with CR LF, the last one too, while the widget's text below
    // separates lines with a bare LF and has none at the end.
    EXPECT_EQ(console.GetText(), "Running...00:00:00\r\nProcessing...25.0%\r\n");
    m.Form->Show();
    // The cast is unchecked: it relies on the memo's client widget being a QPlainTextEdit, and the
    // assertion after it only catches a null pointer.
    auto* edit = static_cast<QPlainTextEdit*>(console.GetClientWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText().toStdString(), "Running...00:00:00\nProcessing...25.0%");
    EXPECT_TRUE(edit->isReadOnly());
    console.GetLines()->SetStrings(0, "Running...00:00:01");
    // The widget is compared after a repaint, so this does not require SetStrings alone to bring
    // it up to date.
    console.Repaint();
    EXPECT_EQ(edit->toPlainText().toStdString(), "Running...00:00:01\nProcessing...25.0%");

    auto* script = static_cast<QPlainTextEdit*>(m.MemoLua->GetClientWidget());
    EXPECT_EQ(script->toPlainText().toStdString(), "--Paste lua code here--");
    // Here the change starts in the widget, as when the user types, and the memo's lines must
    // follow it.
    script->setPlainText("a = 1\nb = 2");
    EXPECT_EQ(m.MemoLua->GetLines()->GetCount(), 2);
    EXPECT_EQ(m.MemoLua->GetLines()->GetStrings(1), "b = 2");
    // Two lines give the valid indexes 0 and 1; one past the end throws instead of giving an empty
    // string.
    EXPECT_THROW(m.MemoLua->GetLines()->GetStrings(5), EStringListError);
}

TEST(Forms, ButtonsClickAndSetTheModalResult)
{
    TMainLayout m;
    m.Button1->SetCaption("Load image");
    int32_t clicks = 0;
    m.Button1->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, m.Button1);
        ++clicks;
    };
    m.Form->Show();
    auto* button = static_cast<QPushButton*>(m.Button1->GetClientWidget());
    EXPECT_EQ(button->text().toStdString(), "Load image");
    // This reaches OnClick through Qt's own click, without any mouse event; the press and release
    // further down take the other way in.
    button->click();
    EXPECT_EQ(clicks, 1);
    // A press and release of the mouse over it, as a user clicks: one click, not one from the mouse messages
    // and a second from the button's own signal.
    const QPointF inside(10, 10);
    QMouseEvent down(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(button, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, inside, button->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(button, &up);
    EXPECT_EQ(clicks, 2);

    // A modal form with a test's answer is not shown; a button with a modal result ends a real modal loop.
    TComponentPtr<TForm> dialog = MakeComponent<TForm>(nullptr);
    qm::SetModalAnswer([&](TObject& window) {
        EXPECT_EQ(&window, dialog.get());
        return mrOk;
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(dialog->GetShowing());
    // Must be cleared, or the second ShowModal would be answered by the lambda and never run its
    // loop.
    qm::SetModalAnswer(nullptr);

    TButton* ok = TComponent::Create<TButton>(dialog.get());
    ok->SetParent(dialog.get());
    ok->SetModalResult(mrOk);
    // The timer belongs to the dialog and presses the button once the modal loop handles messages.
    // Its handler asks for the widget only when it fires, since the dialog has not been shown at
    // this point.
    TTimer* press = TComponent::Create<TTimer>(dialog.get());
    press->SetInterval(1);
    press->SetOnTimer([&](TObject*) { static_cast<QPushButton*>(ok->GetClientWidget())->click(); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(dialog->GetShowing());
}

TEST(Forms, ClosingTheMainFormEndsTheApplication)
{
    TForm* main = Application()->CreateForm<TForm>();
    EXPECT_EQ(Application()->GetMainForm(), main);
    TForm* other = Application()->CreateForm<TForm>();
    // The first form created becomes the main form, and a later one does not replace it.
    EXPECT_EQ(Application()->GetMainForm(), main);
    std::vector<std::string> log;
    other->OnClose = [&](TObject*, TCloseAction& action) {
        log.push_back("close other");
        action = caFree;
    };
    main->OnCloseQuery = [&](TObject*, bool& canClose) {
        log.push_back("query main");
        // The answer depends on the log's length. At the first close it holds "close other" and
        // "query main", so 2 > 2 refuses; the second close adds a third entry and is allowed. This
        // needs the other form to have been closed first.
        canClose = log.size() > 2;
    };
    main->OnDestroy = [&](TObject*) { log.push_back("destroy main"); };
    other->Show();
    other->Close();
    EXPECT_EQ(Application()->GetComponentCount(), 1) << "caFree frees the form";
    main->Show();
    main->Close();
    EXPECT_TRUE(main->GetShowing()) << "the query kept it open";
    main->Close();
    EXPECT_FALSE(main->GetShowing());
    Application()->Run(); // returns at the quit the main form's close posted
    EXPECT_TRUE(Application()->GetTerminated());
    // Frees the main form, whose OnDestroy writes the last entry. It must come before the log is
    // compared, and while the log that the handlers refer to still exists.
    qm::FreeApplication();
    EXPECT_EQ(log, (std::vector<std::string>{"close other", "query main", "query main", "destroy main"}));
}

TEST(Timers, RunOnlyWhenEnabledWithAnIntervalAndAHandlerAndCanBeFiredByTheTest)
{
    // From here on a timer ticks only through FireTimer, so the counts do not depend on elapsed
    // time.
    qm::SetTimersManual(true);
    TComponentPtr<TTimer> timer = MakeComponent<TTimer>(nullptr);
    EXPECT_EQ(timer->GetInterval(), 1000u);
    EXPECT_TRUE(timer->GetEnabled());
    EXPECT_FALSE(timer->GetActive()) << "no handler yet";
    int32_t ticks = 0;
    timer->SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, timer.get());
        ++ticks;
    });
    EXPECT_TRUE(timer->GetActive());
    qm::FireTimer(*timer);
    qm::FireTimer(*timer);
    EXPECT_EQ(ticks, 2);
    timer->SetInterval(0);
    qm::FireTimer(*timer);
    // The interval is made valid again so that being disabled is the only thing stopping the next
    // FireTimer.
    timer->SetInterval(30);
    timer->SetEnabled(false);
    qm::FireTimer(*timer);
    EXPECT_EQ(ticks, 2);
    // Needed before the second part: the loop at the end waits for a timer that fires by itself.
    qm::SetTimersManual(false);

    // A running timer fires through the message loop; a handler may free its own timer.
    TTimer* own = TComponent::Create<TTimer>(nullptr);
    own->SetInterval(1);
    bool fired = false;
    own->SetOnTimer([&](TObject*) {
        // Set before Free, as the handler and its captures may go together with the timer.
        fired = true;
        own->Free();
    });
    // Handles messages until the handler has run; the timer itself must not be touched after that.
    while (!fired)
        Application()->HandleMessage();
}

} // namespace
