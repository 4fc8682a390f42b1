// Controls over Qt widgets: widgets made on demand and owned by their control, freeing parents and children in
// either order, handles that change on recreation, the persistent surface and synchronous repaint, the mouse and
// keyboard as messages, focus and tab order, cursors, fonts that follow the parent's, and exceptions caught where Qt
// calls in.
#include "platform/gfx/system_metrics.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/messages.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A self-painting control that records what reaches it.
class TProbe : public TCustomControl
{
public:
    explicit TProbe(TComponent* AOwner) : TCustomControl(AOwner) {}

    // The clip rectangle of each Paint call in order. It is stored before Paint can throw, so
    // failed paints count too.
    std::vector<TRect> PaintClips;
    std::vector<std::string> Log;
    TColor Fill = 0x00FF00;
    bool ThrowInPaint = false;
    // Counts WM_SIZE, which lets a test tell a real change of the client area from one that leaves
    // it alone.
    int32_t WmSizeCount = 0;
    int32_t FontChanges = 0;
    // Whether the probe takes the navigation keys a form asks it about.
    bool WantsSpecialKeys = true;

    using TCustomControl::CreateParams;
    using TCustomControl::Paint;

protected:
    // Fills only the clip rectangle, never the whole client. The tests rely on this: a pixel
    // outside the invalid part must keep its earlier colour, and changing Fill between paints
    // shows which part was painted again.
    void Paint() override
    {
        PaintClips.push_back(GetClipRect());
        if (ThrowInPaint)
            throw Exception("paint failed");
        TCanvas& c = *GetCanvas();
        c.GetBrush()->SetColor(Fill);
        c.FillRect(GetClipRect());
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override
    {
        // Logged before the base call, because that call runs the OnMouseDown handler and a
        // handler may free this probe.
        Log.push_back("down " + std::to_string(Button) + " " + std::to_string(X) + "," + std::to_string(Y) +
                      (Shift.Contains(ssShift) ? " shift" : "") + (Shift.Contains(ssDouble) ? " double" : ""));
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override
    {
        Log.push_back("up " + std::to_string(Button) + " " + std::to_string(X) + "," + std::to_string(Y));
        TCustomControl::MouseUp(Button, Shift, X, Y);
    }
    // Notes the messages the tests count or log before the base class handles them. WM_USER + 1 is
    // the tests' way to make a handler fail: it throws here and never reaches the base class.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CM_MOUSEENTER)
            Log.push_back("enter");
        else if (Message.Msg == CM_MOUSELEAVE)
            Log.push_back("leave");
        else if (Message.Msg == WM_SIZE)
            ++WmSizeCount;
        else if (Message.Msg == CM_FONTCHANGED)
            ++FontChanges;
        else if (Message.Msg == WM_USER + 1)
            throw Exception("handler failed");
        TCustomControl::WndProc(Message);
        // Set after the base call so that the base class cannot overwrite the answer. With
        // WantsSpecialKeys false the base class's own answer stands. The message number is tested
        // first, so for other messages no member is read after the base call, which may have freed
        // the probe.
        if (Message.Msg == CM_WANTSPECIALKEY && WantsSpecialKeys)
            Message.Result = 1;
    }
};

// A probe without the redraw class styles, as the picture view makes itself.
class TNoRedrawProbe : public TProbe
{
public:
    using TProbe::TProbe;

protected:
    // The base class fills Params first, and the styles are then changed on top. Without
    // CS_HREDRAW and CS_VREDRAW a resize invalidates only the area that was added; the client edge
    // makes the client area smaller than the control's bounds.
    void CreateParams(TCreateParams& Params) override
    {
        TProbe::CreateParams(Params);
        Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
};

// Reads one pixel straight from the surface memory, without painting first. A pixel is 4 bytes in
// the order blue, green, red and one ignored byte, while a TColor has red lowest; bytes 33 66 99
// therefore give 0x336699. The caller must keep x and y inside the surface, as nothing is checked
// here.
uint32_t SurfacePixel(TControl& c, int32_t x, int32_t y)
{
    const uint8_t* p = c.GetSurface()->ScanLine(y) + 4 * x;
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]; // as a TColor
}

// Replaces the application's exception box with a list, so that a test can read what would have
// been shown and no dialog waits for a user.
class ControlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qm::SetExceptionBox([this](const std::string& title, const std::string& text) {
            (void)title;
            Boxes.push_back(text);
        });
    }
    void TearDown() override
    {
        // Both hooks outlive a test. The box handler captures this fixture and OnException may
        // capture a test's locals, so leaving either set would let a later exception call into
        // destroyed objects.
        qm::SetExceptionBox(nullptr);
        Application()->OnException = nullptr;
    }

    // Handles every message and Qt event waiting now.
    static void Drain()
    {
        QApplication::processEvents();
        Application()->ProcessMessages();
    }

    // The text of each exception box in the order shown; the title is dropped.
    std::vector<std::string> Boxes;
};

// Follows a control from having no window, through its first handle and a recreated one, to being
// freed with its form.
TEST_F(ControlsTest, WidgetsAreMadeOnDemandAndHandlesFollowTheirWindows)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(10, 20, 100, 50);
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_EQ(probe->GetClientWidget(), nullptr) << "no widget until a window is needed";

    const HWND handle = probe->GetHandle();
    EXPECT_TRUE(form->HandleAllocated()) << "a child's window needs its parent's";
    ASSERT_NE(probe->GetClientWidget(), nullptr);
    EXPECT_EQ(FindPlatformWindow(handle), probe->GetWindow());
    QWidget* frame = probe->GetWindow()->FrameWidget();
    EXPECT_EQ(frame->parentWidget(), form->GetClientWidget());
    EXPECT_EQ(frame->geometry(), QRect(10, 20, 100, 50));

    // Recreating the window gives it a new handle, so a handle kept from before is dead and must
    // be asked for again.
    probe->RecreateWnd();
    const HWND second = probe->GetHandle();
    EXPECT_NE(second, handle);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessage(handle, WM_USER, 0, 0)) << "a post to a dead handle is dropped";

    // The form owns the probe, so freeing the form alone must also end the probe's window.
    form.reset();
    EXPECT_FALSE(IsWindow(second));
}

// The owner window of a component: the first windowed control up the owner chain, and only once its window
// exists.
TEST_F(ControlsTest, FindHandleTakesTheFirstWindowedOwnerOnlyWhenItHasAWindow)
{
    EXPECT_EQ(CVFindHandle(nullptr), 0u);
    TComponentPtr<TComponent> alone = MakeComponent<TComponent>(nullptr);
    EXPECT_EQ(CVFindHandle(alone.get()), 0u) << "no windowed control on the way";

    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TComponent* middle = TComponent::Create<TComponent>(form.get());
    // The chain is leaf, middle, form. Neither leaf nor middle is a windowed control, so the walk
    // has to pass both to reach the form.
    TComponent* leaf = TComponent::Create<TComponent>(middle);
    // Owned by the form but not placed on it: its window comes only when asked for.
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    EXPECT_EQ(CVFindHandle(leaf), 0u) << "the form has no window yet";
    EXPECT_FALSE(form->HandleAllocated()) << "asking makes no window";

    const HWND formHandle = form->GetHandle();
    EXPECT_EQ(CVFindHandle(leaf), formHandle) << "through an owner that has no window of its kind";
    EXPECT_EQ(CVFindHandle(form.get()), formHandle);
    // The form already has a window here, yet the result is 0: the walk does not go on to a later
    // owner when the first windowed control has none.
    EXPECT_EQ(CVFindHandle(probe), 0u) << "the first windowed control ends the walk, window or not";
    const HWND probeHandle = probe->GetHandle();
    EXPECT_EQ(CVFindHandle(probe), probeHandle);
    EXPECT_NE(probeHandle, formHandle);
}

// Owner and parent differ here: the form owns both probes, but the inner one lies on the outer
// one. Freeing either first must take it off both lists, or the second free would meet a dead
// pointer.
TEST_F(ControlsTest, ParentsAndChildrenCanBeFreedInEitherOrder)
{
    for (const bool childFirst : {true, false}) {
        // Plain pointers rather than TComponentPtr, because the test itself decides when each
        // object is freed.
        TForm* form = TComponent::Create<TForm>(nullptr);
        TProbe* outer = TComponent::Create<TProbe>(form);
        outer->SetParent(form);
        // The inner control belongs to the form but lies on the outer control.
        TProbe* inner = TComponent::Create<TProbe>(form);
        inner->SetParent(outer);
        form->Show();
        // Kept as a handle because in the second round inner is already freed with outer; its
        // pointer must not be used after that, while a handle can still be asked about.
        const HWND innerHandle = inner->GetHandle();
        if (childFirst) {
            inner->Free();
            EXPECT_EQ(outer->GetControlCount(), 0);
            // Only outer is left as a component of the form.
            EXPECT_EQ(form->GetComponentCount(), 1);
            outer->Free();
        } else {
            outer->Free(); // frees the control lying on it, which leaves its owner
            EXPECT_EQ(form->GetComponentCount(), 0);
        }
        EXPECT_FALSE(IsWindow(innerHandle));
        form->Free();
    }
}

// Uses the probe without redraw styles, since with them a resize would repaint everything and hide
// whether old pixels were kept.
TEST_F(ControlsTest, PaintGetsTheInvalidRectangleAndTheSurfaceKeepsWhatWasDrawn)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TNoRedrawProbe* probe = TComponent::Create<TNoRedrawProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(0, 0, 64, 44);
    EXPECT_EQ(probe->GetClientRect(), Rect(0, 0, 60, 40)) << "the sunken edge takes 2 pixels on each side";

    probe->Repaint();
    ASSERT_EQ(probe->PaintClips.size(), 1u) << "Repaint paints at once, without a window or a message";
    EXPECT_EQ(probe->PaintClips[0], Rect(0, 0, 60, 40));
    // The last pixel of the client area, as right and bottom are exclusive: 60 x 40 ends at (59,
    // 39).
    EXPECT_EQ(SurfacePixel(*probe, 59, 39), 0x00FF00u);

    // The immediate canvas draws outside Paint and stays.
    TCanvas* canvas = probe->GetCanvas();
    canvas->GetBrush()->SetColor(0x0000FF);
    // A single red pixel at (5, 5), outside the part invalidated next. It is the mark that later
    // checks look for.
    canvas->FillRect({5, 5, 6, 6});
    probe->Fill = 0xFF0000;
    const TRect part{20, 10, 30, 15};
    probe->InvalidateRect(&part);
    probe->Update();
    ASSERT_EQ(probe->PaintClips.size(), 2u);
    EXPECT_EQ(probe->PaintClips[1], part);
    // The mark is still red although Fill is now blue, so the paint stayed within its rectangle.
    EXPECT_EQ(SurfacePixel(*probe, 5, 5), 0x0000FFu);
    EXPECT_EQ(SurfacePixel(*probe, 25, 12), 0xFF0000u);
    probe->Update();
    EXPECT_EQ(probe->PaintClips.size(), 2u) << "nothing left to paint";

    // Growing keeps the pixels and repaints only the new area.
    probe->SetBounds(0, 0, 74, 44);
    probe->Update();
    ASSERT_EQ(probe->PaintClips.size(), 3u);
    // The client width goes from 60 to 70, which leaves just the strip x = 60..69 to paint.
    EXPECT_EQ(probe->PaintClips[2], Rect(60, 0, 70, 40));
    EXPECT_EQ(SurfacePixel(*probe, 5, 5), 0x0000FFu);

    // With the redraw class styles the whole client is repainted.
    TProbe* plain = TComponent::Create<TProbe>(form.get());
    plain->SetParent(form.get());
    plain->SetBounds(0, 0, 30, 30);
    plain->Update();
    plain->SetBounds(0, 0, 40, 30);
    plain->Update();
    // Only the last clip is compared. A repaint limited to the new area would have given a strip
    // starting at x = 30.
    EXPECT_EQ(plain->PaintClips.back(), Rect(0, 0, 40, 30));
}

TEST_F(ControlsTest, AScrollBarComingOrGoingResizesTheClientArea)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(0, 0, 100, 60);
    const HWND h = probe->GetHandle();
    EXPECT_EQ(probe->GetClientRect(), Rect(0, 0, 100, 60)) << "no bars until shown";
    // Read after GetHandle, so that any WM_SIZE from making the window is already in the base
    // count.
    const int32_t sizes = probe->WmSizeCount;
    ASSERT_TRUE(ShowScrollBar(h, SB_VERT, 1));
    // A vertical bar takes 17 pixels of the width: 100 - 17 = 83.
    EXPECT_EQ(probe->GetClientRect(), Rect(0, 0, 83, 60));
    EXPECT_EQ(probe->WmSizeCount, sizes + 1);
    EXPECT_EQ(probe->GetSurface()->GetWidth(), 83);
    ASSERT_TRUE(ShowScrollBar(h, SB_HORZ, 1));
    // The horizontal bar takes 17 pixels of the height: 60 - 17 = 43. The surface and the client
    // widget have to follow the same size.
    EXPECT_EQ(probe->GetClientRect(), Rect(0, 0, 83, 43));
    EXPECT_EQ(probe->GetClientWidget()->geometry(), QRect(0, 0, 83, 43));
    SetScrollRange(h, SB_HORZ, 0, 500, 1);
    // The two are one for each bar shown; setting the range adds none.
    EXPECT_EQ(probe->WmSizeCount, sizes + 2) << "a range change leaves the client area";
    ShowScrollBar(h, SB_BOTH, 0);
    EXPECT_EQ(probe->GetClientRect(), Rect(0, 0, 100, 60));
}

TEST_F(ControlsTest, APaintEventPaintsTheSurfaceAndShowsIt)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 150);
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(0, 0, 20, 20);
    probe->Fill = 0x336699;
    form->Show();
    QWidget* client = probe->GetClientWidget();
    ASSERT_NE(client, nullptr);
    // grab makes Qt paint the widget into a picture, so this goes through the paint event and not
    // through Repaint.
    const QImage shown = client->grab().toImage();
    EXPECT_FALSE(probe->PaintClips.empty());
    // 0x336699 is blue 33, green 66, red 99, and QColor takes red first, hence the turned order.
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(0x99, 0x66, 0x33));
}

TEST_F(ControlsTest, MouseAndKeysReachTheControlAsMessages)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(0, 0, 50, 50);
    int32_t clicks = 0;
    probe->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, probe);
        ++clicks;
    };
    QWidget* w = probe->GetClientWidget();
    // Setting handlers makes no widget; events can be sent only after HandleNeeded has made one.
    ASSERT_EQ(w, nullptr);
    probe->HandleNeeded();
    w = probe->GetClientWidget();

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 9), QPointF(7, 9), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(8, 9), QPointF(8, 9), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    // A double click arrives as a mouse down with ssDouble. Button 1 is the right one, and no
    // release follows.
    QMouseEvent rightDouble(QEvent::MouseButtonDblClick, QPointF(1, 2), QPointF(1, 2), Qt::RightButton, Qt::RightButton,
                            Qt::NoModifier);
    QCoreApplication::sendEvent(w, &rightDouble);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    EXPECT_EQ(probe->Log,
              (std::vector<std::string>{"down 0 7,9 shift", "up 0 8,9", "down 1 1,2 double", "enter", "leave"}));
    // Only the left press and release make a click; the right double click adds none.
    EXPECT_EQ(clicks, 1);

    std::vector<uint16_t> keys;
    std::u16string typed;
    probe->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState shift) {
        keys.push_back(key);
        EXPECT_TRUE(shift.Contains(ssCtrl));
    };
    probe->OnKeyPress = [&](TObject*, char16_t& c) { typed += c; };
    // This event carries no text, so it gives a key down but no key press. The next one carries
    // "a" and gives both, which is why keys gets two entries and typed only one.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier);
    QCoreApplication::sendEvent(w, &left);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(w, &a);
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_LEFT, 'A'}));
    EXPECT_EQ(typed, u"a");

    // Arrows and Tab on a form reach a control only when it takes them; other keys always do.
    probe->WantsSpecialKeys = false;
    keys.clear();
    // The probe now declines the special keys, so Left, Down and Tab never reach OnKeyDown and
    // only B is recorded. Control stays held because the handler set above still expects it.
    for (const Qt::Key k : {Qt::Key_Left, Qt::Key_Down, Qt::Key_Tab, Qt::Key_B}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::ControlModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    EXPECT_EQ(keys, (std::vector<uint16_t>{'B'}));
}

TEST_F(ControlsTest, TheWheelAndTheWindowSystemsResizeReachTheControl)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->SetBounds(100, 100, 316, 238);
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetAlign(alClient);
    std::vector<int32_t> deltas;
    // Setting handled marks the wheel turn as dealt with by this control.
    probe->OnMouseWheel = [&](TObject*, TShiftState shift, int32_t delta, TPoint, bool& handled) {
        deltas.push_back(delta);
        EXPECT_TRUE(shift.Contains(ssCtrl));
        handled = true;
    };
    int32_t resizes = 0;
    form->OnResize = [&](TObject*) { ++resizes; };
    form->Show();
    // The angle delta of -120 is one wheel step towards the user and reaches the handler
    // unchanged, with its sign.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(probe->GetClientWidget(), &wheel);
    EXPECT_EQ(deltas, (std::vector<int32_t>{-120}));

    // The user sizes the window: the form's outer bounds follow, and its client-aligned child.
    form->GetWindow()->FrameWidget()->resize(400, 250);
    // The frame widget has the size of the client area, while the form's bounds include its border
    // and title: 400 + 16 = 416 wide and 250 + 38 = 288 high.
    EXPECT_EQ(form->GetWidth(), 416);
    EXPECT_EQ(form->GetHeight(), 288);
    EXPECT_EQ(probe->GetBoundsRect(), Rect(0, 0, 400, 250));
    // Only a lower bound, as showing the form may fire OnResize too.
    EXPECT_GE(resizes, 1);
}

// Makes a handler and a paint fail, by posted message, paint event and sent message. Each
// exception must be caught where the call comes in and handed to the application, first to the box
// and then to OnException.
TEST_F(ControlsTest, ExceptionsAtEveryBoundaryGoToTheApplication)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(0, 0, 30, 30);
    const HWND h = probe->GetHandle();

    // PostMessage only queues, so nothing is thrown until Drain handles the message.
    ASSERT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    Drain();
    EXPECT_EQ(Boxes, (std::vector<std::string>{"handler failed."}));

    std::vector<std::string> seen;
    Application()->OnException = [&](TObject*, const Exception& e) { seen.push_back(e.Message()); };
    probe->ThrowInPaint = true;
    form->Show();
    probe->Invalidate();
    probe->GetClientWidget()->grab(); // a paint event, as Qt sends one
    // The sender gets 0 and no exception, since the failure is caught before SendMessage returns.
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 0);
    // OnException gets the message as thrown; the full stop seen in Boxes is added only for the
    // box.
    EXPECT_EQ(seen, (std::vector<std::string>{"paint failed", "handler failed"}));
    EXPECT_EQ(Boxes.size(), 1u) << "OnException takes the place of the box";

    // The failed paint has ended: the next one runs.
    probe->ThrowInPaint = false;
    // Failed paints were recorded as well, so the count is taken now and compared by difference.
    const size_t paints = probe->PaintClips.size();
    probe->Repaint();
    EXPECT_EQ(probe->PaintClips.size(), paints + 1);
}

// The last character decides, by its code. The l of "Disk full" is above the full stop and gets
// one added; ! and ) lie below it and a full stop equals it, so those texts stay as they are. An
// empty text stays empty.
TEST_F(ControlsTest, TheExceptionBoxAddsAFullStopOnlyAfterCharactersAboveIt)
{
    const struct
    {
        std::string Message, Shown;
    } cases[] = {{"Disk full", "Disk full."}, {"Done.", "Done."}, {"What!", "What!"}, {"", ""}, {"x)", "x)"}};
    for (const auto& c : cases)
        Application()->ShowException(Exception(c.Message));
    ASSERT_EQ(Boxes.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Boxes[i], cases[i].Shown) << cases[i].Message;

    // Anything thrown that is not the class library's exception shows an empty message.
    try {
        throw 42;
    } catch (...) {
        // Called inside the catch block, while the exception is still the current one. The box is
        // still shown, only without text.
        Application()->HandleException(nullptr);
    }
    EXPECT_EQ(Boxes.back(), "");
}

// The handler frees the very control whose mouse event is running. The control must leave its form
// at once, but the widget has to live on until sendEvent has returned through it.
TEST_F(ControlsTest, AControlFreedByItsOwnHandlerKeepsItsWindowUntilTheCallReturns)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(0, 0, 30, 30);
    probe->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { probe->Free(); };
    probe->HandleNeeded();
    // Taken before the event, because afterwards probe is freed and can no longer be asked.
    QWidget* w = probe->GetClientWidget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    EXPECT_EQ(form->GetControlCount(), 0);
    EXPECT_EQ(form->GetComponentCount(), 0);
    Drain(); // the widget goes at the next loop
}

TEST_F(ControlsTest, AFontChangeReachesTheControlAndTheChildrenThatFollowTheirParent)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TProbe* outer = TComponent::Create<TProbe>(form.get());
    TProbe* inner = TComponent::Create<TProbe>(form.get());
    TProbe* own = TComponent::Create<TProbe>(form.get());
    // Set before the probe has a parent, so being placed on the form later must not replace it.
    own->GetFont()->SetName("DejaVu Serif");
    EXPECT_FALSE(own->GetParentFont()) << "a font set on the control is its own";
    form->GetFont()->SetSize(12);
    outer->SetParent(form.get());
    inner->SetParent(outer);
    own->SetParent(form.get());
    EXPECT_EQ(outer->GetFont()->GetSize(), 12) << "a new child takes its parent's font";
    EXPECT_EQ(inner->GetFont()->GetSize(), 12);
    // The form's 12 did not reach it; it still has the default size.
    EXPECT_EQ(own->GetFont()->GetSize(), 8);

    // The set-up above has already sent font changes, so the counts start again from zero.
    outer->FontChanges = inner->FontChanges = own->FontChanges = 0;
    form->GetFont()->SetColor(0x0000FF);
    EXPECT_EQ(inner->GetFont()->GetColor(), 0x0000FF) << "through the control between them";
    EXPECT_TRUE(outer->GetParentFont());
    // Exactly one message for each follower: the change must not reach a control twice on its way
    // down.
    EXPECT_EQ(outer->FontChanges, 1);
    EXPECT_EQ(inner->FontChanges, 1);
    EXPECT_EQ(own->FontChanges, 0);
    form->GetFont()->SetColor(0x0000FF);
    EXPECT_EQ(outer->FontChanges, 1) << "setting what is already there changes nothing";
    TFont copy = *outer->GetFont();
    copy.SetSize(30);
    EXPECT_EQ(outer->FontChanges, 1) << "a copy is no longer the control's";

    // Changing the control's own font ends the following; ParentFont takes the parent's again.
    outer->GetFont()->SetStyle(TFontStyles{fsBold});
    EXPECT_FALSE(outer->GetParentFont());
    // Inner still follows outer, so it takes the bold although the form's font is not bold.
    EXPECT_TRUE(inner->GetFont()->GetStyle().Contains(fsBold));
    form->GetFont()->SetSize(20);
    // Outer no longer follows, so it keeps 12 while the form goes to 20.
    EXPECT_EQ(outer->GetFont()->GetSize(), 12);
    outer->SetParentFont(true);
    EXPECT_EQ(outer->GetFont()->GetSize(), 20);
    EXPECT_EQ(inner->GetFont()->GetSize(), 20);
    // Following again takes the parent's whole font, so the bold set on outer is lost, not merged.
    EXPECT_FALSE(outer->GetFont()->GetStyle().Contains(fsBold));
    // Even a font equal to the parent's counts as the control's own once it is set on it.
    own->SetFont(*form->GetFont());
    EXPECT_EQ(own->GetFont()->GetName(), form->GetFont()->GetName());
    EXPECT_FALSE(own->GetParentFont());
}

TEST_F(ControlsTest, TabOrderAndFocus)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    std::vector<TProbe*> probes;
    std::vector<std::string> log;
    for (int i = 0; i < 3; ++i) {
        TProbe* p = TComponent::Create<TProbe>(form.get());
        p->SetParent(form.get());
        p->SetTabStop(true);
        // i is captured by value, as each handler must keep its own number after the loop has
        // ended.
        p->OnEnter = [&log, i](TObject*) { log.push_back("enter " + std::to_string(i)); };
        p->OnExit = [&log, i](TObject*) { log.push_back("exit " + std::to_string(i)); };
        probes.push_back(p);
    }
    // Tab order starts as the order in which the controls were given their parent.
    EXPECT_EQ(probes[2]->GetTabOrder(), 2);
    // Moving one control shifts the others: 0, 1, 2 becomes 2, 0, 1.
    probes[2]->SetTabOrder(0);
    EXPECT_EQ(probes[2]->GetTabOrder(), 0);
    EXPECT_EQ(probes[0]->GetTabOrder(), 1);
    probes[0]->SetTabOrder(99);
    EXPECT_EQ(probes[0]->GetTabOrder(), 2) << "past the end moves it last";
    // Moving probe 0 to the end turns 2, 0, 1 into 2, 1, 0.
    EXPECT_EQ(form->TabList(), (std::vector<TWinControl*>{probes[2], probes[1], probes[0]}));

    form->Show();
    probes[1]->SetFocus();
    probes[0]->SetFocus();
    EXPECT_TRUE(probes[0]->Focused());
    EXPECT_FALSE(probes[1]->Focused());
    // The old control's exit comes before the new one's enter. Showing the form has logged nothing
    // by itself.
    EXPECT_EQ(log, (std::vector<std::string>{"enter 1", "exit 1", "enter 0"}));
    probes[1]->SetVisible(false);
    EXPECT_FALSE(probes[1]->CanFocus());
    // Focusing a hidden control is an error that throws; it is not silently ignored.
    EXPECT_THROW(probes[1]->SetFocus(), Exception);
}

TEST_F(ControlsTest, ProgramCursorsAreShownOverTheControl)
{
    // One bit a pixel: 16 pixels make 2 bytes a row, for 4 rows. Both planes have the same layout.
    const uint8_t andPlane[2 * 4] = {0x0F, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t xorPlane[2 * 4] = {0xA0, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00};
    const HCURSOR cursor = CreateCursor(1, 1, 16, 4, andPlane, xorPlane);
    ASSERT_NE(cursor, 0u);
    // Read before the id is given a cursor, to see what an unknown id returns.
    const HCURSOR before = Screen()->GetCursors(1900);
    Screen()->SetCursors(1900, cursor);
    EXPECT_EQ(Screen()->GetCursors(1900), cursor);
    EXPECT_EQ(before, qm::StandardCursor(crArrow)) << "an id without a cursor shows the arrow";

    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TProbe* probe = TComponent::Create<TProbe>(form.get());
    probe->SetParent(form.get());
    // Set while there is no widget yet, so the cursor has to be applied when the widget is made.
    // The change to crHSplit below reaches a widget that already exists.
    probe->SetCursor(1900);
    probe->HandleNeeded();
    EXPECT_EQ(probe->GetClientWidget()->cursor().shape(), Qt::BitmapCursor);
    probe->SetCursor(crHSplit);
    EXPECT_EQ(probe->GetClientWidget()->cursor().shape(), Qt::SplitHCursor);

    // Replacing a program cursor destroys the one it replaces.
    const HCURSOR next = CreateCursor(0, 0, 16, 4, andPlane, xorPlane);
    Screen()->SetCursors(1900, next);
    // The screen owns the cursors set on it: a replaced one is destroyed and its handle has no
    // picture any more, so callers must not go on using it.
    EXPECT_EQ(qm::CursorPicture(cursor), nullptr);
    ASSERT_NE(qm::CursorPicture(next), nullptr);
    EXPECT_EQ(qm::CursorPicture(next)->Width, 16);
    // Setting 0 clears the id and destroys its cursor too.
    Screen()->SetCursors(1900, 0);
    EXPECT_EQ(qm::CursorPicture(next), nullptr);
    // A width of 0 gives no cursor, reported as 0.
    EXPECT_EQ(CreateCursor(0, 0, 0, 4, andPlane, xorPlane), 0u);

    const HCURSOR shown = GetCursor();
    EXPECT_EQ(SetCursor(qm::StandardCursor(crCross)), shown);
    EXPECT_EQ(GetCursor(), qm::StandardCursor(crCross));
    // The current cursor is shared by the whole program, so it is put back for the tests that
    // follow.
    SetCursor(shown);
}

// The scope gives back the cursor it found, not the default, also when left by an exception.
TEST_F(ControlsTest, TheScreenCursorScopeGivesTheCursorBeforeBack)
{
    // Not the default on purpose: a scope that merely reset the cursor to crDefault would then
    // fail the checks below.
    Screen()->SetCursor(crCross);
    {
        // Without an argument the scope shows the hourglass.
        const qm::TScreenCursorScope busy;
        EXPECT_EQ(Screen()->GetCursor(), crHourGlass);
        {
            const qm::TScreenCursorScope help(crHelp);
            EXPECT_EQ(Screen()->GetCursor(), crHelp);
        }
        EXPECT_EQ(Screen()->GetCursor(), crHourGlass) << "nested";
    }
    EXPECT_EQ(Screen()->GetCursor(), crCross);
    EXPECT_THROW(
        {
            const qm::TScreenCursorScope busy;
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(Screen()->GetCursor(), crCross) << "after an exception";
    // No scope undoes the first SetCursor, so the test resets the shared screen itself.
    Screen()->SetCursor(crDefault);
}

// Both settings are overrides for the whole process. An empty optional removes one and brings the
// display's real value back, which must happen before the test ends, or other tests would see 8
// bits and 120 dots.
TEST_F(ControlsTest, ScreenDepthAndResolutionCanBeSet)
{
    qm::SetScreenBitsPerPixel(8);
    qm::SetScreenPixelsPerInch(120);
    EXPECT_EQ(qm::ScreenBitsPerPixel(), 8);
    EXPECT_EQ(Screen()->GetPixelsPerInch(), 120);
    qm::SetScreenBitsPerPixel(std::nullopt);
    qm::SetScreenPixelsPerInch(std::nullopt);
    // A lower bound, as the real depth depends on the display; it still rules out the 8 set above.
    EXPECT_GE(qm::ScreenBitsPerPixel(), 16);
    EXPECT_EQ(Screen()->GetPixelsPerInch(), 96) << "the offscreen display";
}

} // namespace
