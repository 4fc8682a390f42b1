// In-place editing of texts and memos, driven as a user drives it: keys go to the control that has the focus and
// clicks to the view's window; the editor's place at the view's zoom and scroll, the text and formats given back,
// and the character set of the user's language.
#include "core/words/words.h"
#include "platform/ui/windows/forms.h"
#include "tests/vector/vector_test_support.h"
#include "tests/view/picture/mouse_events.h"
#include "vector/objects/extended_object.h"
#include "vector/vector_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

using qm::test::TMouse;
using qm::test::TViewOnForm;

// Windows numbers its function key codes in a row, so the code after VK_F1 is F2. It is used where
// WM_KEYDOWN is sent straight to the view and as the code a user object is expected to be given;
// Key takes Qt's own key codes instead.
constexpr uint16_t kF2Key = VK_F1 + 1;

// A vector view over a white picture with a text object at (20, 30)-(100, 50), its events recorded.
class InplaceEdit : public ::testing::Test
{
protected:
    // The default picture is as large as the view's 160 x 120 window; a derived fixture passes a
    // larger one to get scrolling. The members declared below are initialised before this body
    // runs, so the view is ready to use here.
    explicit InplaceEdit(int32_t PictureWidth = 160, int32_t PictureHeight = 120)
    {
        // A shown form: only controls on one take the focus.
        static_cast<TForm*>(view->GetParent())->Show();
        view->GetCVBitmap()->AssignImage(*qm::test::SolidBitmap(PictureWidth, PictureHeight, TRGB{255, 255, 255}));
        view->Update();
        text = view->AddNewObject(cvkTEXT, {20, 30, 100, 50}, clBlack);
        view->SetObjText(text, "Abc");
        view->SetObjTextAutoSize(text, false);
        // The recorders are attached after the text object is set up, so whatever the setup
        // reports does not land in events.
        view->OnVectorialChanged = [this](TObject*) { events.push_back("changed"); };
        view->OnActivateTextEdit = [this](TObject*) { events.push_back("activate"); };
        view->OnDeactivateTextEdit = [this](TObject*) { events.push_back("deactivate"); };
    }

    // The control the window system gives keys to now.
    TWinControl& Focused()
    {
        // Each candidate is asked directly, so both editors must exist even while neither is open.
        // The view comes last, as the control that holds the focus when nothing is being edited.
        for (TWinControl* c : {static_cast<TWinControl*>(view->GetTextEdit()),
                               static_cast<TWinControl*>(view->GetMemoEdit()), static_cast<TWinControl*>(&*view)})
            if (c->Focused())
                return *c;
        // This failure does not stop the test; the view is returned so that the caller still gets
        // a valid reference.
        ADD_FAILURE() << "no control of the view has the focus";
        return *view;
    }
    // One key pressed, with the characters it types.
    void Key(int QtKey, const QString& Typed = {})
    {
        // The focus is looked up again for each key. A key that opens or closes an editor
        // therefore sends the next one to another control, with no change in the test.
        QWidget* widget = Focused().GetClientWidget();
        // In a helper a failed ASSERT returns from the helper alone; the calling test is marked
        // failed but runs on.
        ASSERT_NE(widget, nullptr);
        QKeyEvent press(QEvent::KeyPress, QtKey, Qt::NoModifier, Typed);
        // sendEvent delivers the event before it returns, so a test can check the result of a key
        // on the next line. No release is sent.
        QCoreApplication::sendEvent(widget, &press);
    }
    void Type(const std::string& Letters)
    {
        // Works for the letters A to Z in either case. For 'x' the key is Key_A + 23, which is
        // Key_X, while the typed text keeps its case: "x". The cast keeps toupper within the range
        // it is defined for.
        for (const char c : Letters)
            Key(Qt::Key_A + (std::toupper(static_cast<unsigned char>(c)) - 'A'), QString(QChar(c)));
    }
    // Selects Handle alone and presses F2 on the view.
    void F2On(std::vector<int32_t> Handles)
    {
        // The handles are added in the given order, and tests rely on it: the first one decides
        // whether F2 opens an editor.
        view->UnSelAllObjects();
        for (const int32_t h : Handles)
            view->AddSelObject(h);
        // F2 has to arrive at the view, so the view takes the focus first. The events are cleared
        // just before the key, which leaves a test with those of the F2 and of what follows.
        view->SetFocus();
        events.clear();
        Key(Qt::Key_F2);
    }
    // Turns the object's picture coordinates into window coordinates at the current zoom and
    // scroll. The editors are children of the view, so their bounds can be compared with the
    // result directly. At 200 % and scrolled by 30, a left edge of 20 becomes 10.
    TRect WindowBox(int32_t H)
    {
        const TRect b = view->GetObjRect(H);
        return {view->XBmp2Scr(b.Left), view->YBmp2Scr(b.Top), view->XBmp2Scr(b.Right), view->YBmp2Scr(b.Bottom)};
    }

    // Declared before the view and so destroyed after it: the view's handlers write to this list
    // and must not outlive it.
    std::vector<std::string> events;
    TViewOnForm<qm::test::TCountingVect> view{160, 120};
    // Built from the view, so it has to stay declared after it.
    TMouse mouse{*view};
    int32_t text = -1;
};

TEST_F(InplaceEdit, EscapeGivesBackTheOldTextAndEnterKeepsTheNewWithTwoChangeEvents)
{
    F2On({text});
    ASSERT_TRUE(view->IsEditMode());
    TCVEdit& edit = *view->GetTextEdit();
    EXPECT_TRUE(edit.GetVisible());
    EXPECT_EQ(edit.GetParent(), &*view);
    EXPECT_TRUE(edit.Focused()) << "the editor takes the focus";
    EXPECT_EQ(edit.GetText(), "Abc");
    EXPECT_EQ(edit.GetBoundsRect(), WindowBox(text));
    EXPECT_EQ(events, std::vector<std::string>{"activate"});

    // The editor opens with the caret at the start and nothing selected, so the letters go in
    // front of "Abc" and replace nothing.
    Type("xy");
    EXPECT_EQ(edit.GetText(), "xyAbc");
    EXPECT_EQ(view->GetObjText(text), "Abc") << "the object changes only when editing ends";
    Key(Qt::Key_Escape, QString(QChar(27)));
    EXPECT_FALSE(view->IsEditMode());
    EXPECT_FALSE(edit.GetVisible());
    EXPECT_TRUE(view->Focused()) << "the view takes the focus back";
    EXPECT_EQ(view->GetObjText(text), "Abc");
    // Escape reports one change although the text is the old one; Enter below reports two.
    EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "changed"}));

    // F2On empties the list, so the events checked below belong to the second edit alone.
    F2On({text});
    Type("z");
    Key(Qt::Key_Return, "\r");
    EXPECT_FALSE(view->IsEditMode());
    EXPECT_EQ(view->GetObjText(text), "zAbc");
    EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "changed", "changed"}))
        << "ending the edit and the key each report the change";
}

TEST_F(InplaceEdit, OnlyAnEditableTextOrMemoSelectedFirstOpensAnEditor)
{
    const int32_t line = view->AddNewObject(cvkLINE, {10, 100, 150, 100}, clBlack);
    const int32_t locked = view->AddNewObject(cvkTEXT, {20, 60, 100, 80}, clBlack);
    view->SetObjText(locked, "Fixed");
    view->SetObjTextEditable(locked, false);

    // The editable text is selected too, but second, which is not enough to open it.
    F2On({line, text});
    EXPECT_FALSE(view->IsEditMode()) << "a line selected first";
    F2On({locked});
    EXPECT_FALSE(view->IsEditMode()) << "F2 on a text that is not editable";
    view->SetMouseInteractVt(TCVMouseInteractVt{miObjectSelect});
    // The point lies in the locked text's box, (20, 60)-(100, 80); the double click at (40, 40)
    // further down lies in the editable one's.
    mouse.DoubleClick(40, 70);
    EXPECT_FALSE(view->IsEditMode()) << "a double click on it";
    EXPECT_FALSE(view->GetTextEdit()->GetVisible());
    // The direct call goes past key and mouse handling, so the refusal has to come from the call
    // itself. A handle of -1 means that no object is being edited.
    view->SetObjTextEditMode(line);
    EXPECT_EQ(view->GetObjTextEditMode(), -1) << "a line has no text to edit";

    mouse.DoubleClick(40, 40);
    EXPECT_EQ(view->GetObjTextEditMode(), text) << "a double click on the editable text opens it";
    EXPECT_EQ(qm::test::Selection(*view), std::vector<int32_t>{text});
    // The point is outside both text boxes, so the press opens no other editor in place of the one
    // it closes.
    mouse.Click(150, 110);
    EXPECT_FALSE(view->IsEditMode()) << "a press on the view ends editing";
}

TEST_F(InplaceEdit, ANewTextOpensItsEditorAtOnceUnlessTurnedOff)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutText});
    mouse.Drag({{10, 60}, {50, 70}, {90, 80}});
    // A new object gets the last index, which is how the handle of a dragged one is found.
    const int32_t added = view->GetObjFromIndex(view->ObjectsCount() - 1);
    EXPECT_EQ(view->GetObjTextEditMode(), added);
    EXPECT_TRUE(view->GetTextEdit()->Focused());

    view->SetObjEditNewText(false);
    // The editor of the first text is still open when this drag starts. The check after it
    // therefore covers two things: the old edit has ended and the new text has opened none.
    mouse.Drag({{10, 90}, {50, 95}, {90, 110}});
    EXPECT_FALSE(view->IsEditMode());
}

TEST_F(InplaceEdit, AutoSizeLeavesRoomForOneMoreLetterOnlyWhileEditing)
{
    view->SetObjTextAutoSize(text, true);
    F2On({text});
    // Moves the caret behind "Abc", so that the text measured below is "AbcWW" and not "WWAbc".
    Key(Qt::Key_End);
    Type("WW");
    const TFont& font = *view->GetTextEdit()->GetFont();
    const int32_t textWidth = qm::TextExtent(font, "AbcWW").cx;
    // The room kept while editing is the width of an "M" in the editor's font, whatever letter is
    // typed next.
    const int32_t letter = qm::TextExtent(font, "M").cx;
    // With a letter width of 0 the two widths expected below would be equal and the test could not
    // tell them apart.
    ASSERT_GT(letter, 0);
    const auto width = [&] { return view->GetObjRect(text).Right - view->GetObjRect(text).Left; };
    EXPECT_EQ(width(), textWidth + letter) << "while editing";
    Key(Qt::Key_Return, "\r");
    EXPECT_EQ(width(), textWidth) << "once editing ended";
}

TEST_F(InplaceEdit, AHandlerThatRemovesTheEditedObjectAsEditingEndsRunsOnce)
{
    struct TCase
    {
        const char* Name;
        std::function<void()> End;
    };
    // The first case sends the key to the focused editor. The other two send the message to the
    // view itself, past the editor that has the focus, and the last one also selects another text
    // so that its editor is asked for.
    const TCase cases[] = {
        {"Escape in the editor", [&] { Key(Qt::Key_Escape, QString(QChar(27))); }},
        {"Escape to the view", [&] { view->Perform(WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"F2 on another text",
         [&] {
             view->UnSelAllObjects();
             view->AddSelObject(text);
             view->Perform(WM_KEYDOWN, kF2Key, 0);
         }},
    };
    for (const TCase& c : cases) {
        // Each case needs an object of its own, because the handler removes it.
        const int32_t edited = view->AddNewObject(cvkTEXT, {20, 60, 100, 80}, clBlack);
        view->SetObjText(edited, "Gone");
        const int32_t count = view->ObjectsCount();
        F2On({edited});
        ASSERT_EQ(view->GetObjTextEditMode(), edited) << c.Name;
        int32_t deactivations = 0;
        // Starts as true so that the check below also fails if the handler is not run.
        bool editingInside = true;
        // Replaces the fixture's recorder and refers to locals of this round, so it has to be
        // taken off before the round ends.
        view->OnDeactivateTextEdit = [&](TObject*) {
            editingInside = view->IsEditMode();
            // A few rounds at most: a handler run again by its own removal shows as a count, not a hang.
            if (++deactivations < 4)
                view->RemoveObject(edited);
        };
        c.End();
        EXPECT_EQ(deactivations, 1) << c.Name;
        EXPECT_FALSE(editingInside) << c.Name << ": editing is over when the handler runs";
        EXPECT_EQ(view->ObjectsCount(), count - 1) << c.Name;
        // Taken off before CancelInteracts, so that closing an editor the case left open, as F2 on
        // another text may, does not run it again.
        view->OnDeactivateTextEdit = nullptr;
        view->CancelInteracts();
        ASSERT_FALSE(view->IsEditMode()) << c.Name;
    }
}

TEST_F(InplaceEdit, FocusReturnsToTheOpenEditor)
{
    F2On({text});
    // The view is given the focus while its editor is open, then gets the focus message as well;
    // after both, the editor must hold the focus.
    view->SetFocus();
    view->Perform(WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(view->GetTextEdit()->Focused());
}

TEST_F(InplaceEdit, TheEditorsCharacterSetFollowsTheUsersLanguage)
{
    struct TCase
    {
        qm::TUserLocaleQuery Locale;
        TFontCharset Charset;
    };
    const TCase cases[] = {
        {[] { return std::string("el_GR.UTF-8"); }, 161},
        {[] { return std::string("ru_RU.UTF-8"); }, 204},
    };
    for (const TCase& c : cases) {
        // The query is set before the editor opens, and the character set is read after it has
        // closed: the editor's font and the view's own both keep it.
        qm::SetUserLocaleQuery(c.Locale);
        F2On({text});
        Key(Qt::Key_Escape, QString(QChar(27)));
        EXPECT_EQ(view->GetTextEdit()->GetFont()->GetCharset(), c.Charset);
        EXPECT_EQ(view->GetFont()->GetCharset(), c.Charset);
    }
    // The query is set through a free function and not on the view, so it would otherwise stay in
    // force for later tests.
    qm::SetUserLocaleQuery(nullptr);
}

TEST_F(InplaceEdit, ResizingTheViewEndsEditingWithTheTextKept)
{
    F2On({text});
    Type("q");
    // The window grows from 160 x 120. Unlike Escape in a text, this way of ending the edit stores
    // what was typed.
    view->SetBounds(0, 0, 200, 150);
    EXPECT_FALSE(view->IsEditMode());
    EXPECT_EQ(view->GetObjText(text), "qAbc");
}

TEST_F(InplaceEdit, TheEditorShowsItsTextInTheFaceItsWidthIsMeasuredIn)
{
    // A face that is not installed: the editor must not let the system pick another stand-in than measuring does.
    view->SetObjFontName(text, "Arial");
    F2On({text});
    TCVEdit& edit = *view->GetTextEdit();
    const QWidget* widget = edit.GetClientWidget();
    ASSERT_NE(widget, nullptr);
    const std::string sample = "Measured in place";
    // Compares the width in the font the Qt widget really draws with against the width TextExtent
    // gives for the editor's font. If the two resolved the missing face differently, the caret and
    // an automatic width would not match the letters shown.
    EXPECT_EQ(QFontMetrics(widget->font()).horizontalAdvance(QString::fromStdString(sample)),
              qm::TextExtent(*edit.GetFont(), sample).cx);
}

// A user object that records the keys it is given.
std::vector<uint16_t> gKeysTaken;
// The view creates the object from the registered class, so the test holds no instance of its own;
// the keys go to a global list instead, which a test has to clear before use.
class TKeyTaker : public TCVExtendedObject
{
public:
    void KeyDown(uint16_t& Key, TShiftState Shift) override
    {
        (void)Shift;
        gKeysTaken.push_back(Key);
    }
};

TEST_F(InplaceEdit, KeysReachTheOneSelectedUserObjectAndTheViewKeepsTheArrows)
{
    // The class is registered under a name, and that same name picks it as the object the next
    // drag puts on the picture.
    CVVRegisterExtendedObject(CVVClassOf<TKeyTaker>(), "Key taker");
    view->SetExtendedObjectToPut("Key taker");
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutExtendedObject});
    mouse.Drag({{10, 60}, {30, 70}, {50, 90}});
    view->SetMouseInteractVt(TCVMouseInteractVt{});
    const int32_t taker = view->GetObjFromIndex(view->ObjectsCount() - 1);
    ASSERT_NE(view->GetObjExtendedObject(taker), nullptr);
    gKeysTaken.clear();
    // The object has no text editor to open, so the focus stays on the view and F2 itself is
    // passed on. It is the first key recorded, followed by 'K' for the typed "k".
    F2On({taker});
    Type("k");
    // With a second object selected neither this F2 nor the "n" may reach the user object,
    // although it is still the first one selected.
    F2On({taker, text});
    Type("n");
    EXPECT_EQ(gKeysTaken, (std::vector<uint16_t>{kF2Key, 'K'})) << "only while it is the one selected object";
    CVVRemoveExtendedObjects();

    // A result other than 0 claims the key for the control, so that the form does not use it to
    // move the focus.
    EXPECT_EQ(view->Perform(CM_WANTSPECIALKEY, VK_LEFT, 0), 1);
    EXPECT_EQ(view->Perform(CM_WANTSPECIALKEY, VK_DOWN, 0), 1);
    EXPECT_EQ(view->Perform(CM_WANTSPECIALKEY, VK_TAB, 0), 0) << "Tab still moves the focus";
}

// A picture larger than the window, so that the scroll bars are there before and after zooming.
class InplaceEditScrolled : public InplaceEdit
{
protected:
    InplaceEditScrolled() : InplaceEdit(400, 300) {}
};

TEST_F(InplaceEditScrolled, TheEditorFollowsZoomAndScrolling)
{
    // A negative height gives the size of the characters without their internal leading. It scales
    // like any length: -12 at 200 % becomes -24.
    view->SetObjFontHeight(text, -12);
    F2On({text});
    // Set while the editor is open: zooming has to move and resize it without ending the edit,
    // which a change of the view's size does.
    view->SetZoom(200);
    TCVEdit& edit = *view->GetTextEdit();
    EXPECT_TRUE(view->IsEditMode());
    EXPECT_EQ(edit.GetBoundsRect(), WindowBox(text));
    EXPECT_EQ(edit.GetWidth(), 160) << "80 picture pixels at 200 %";
    EXPECT_EQ(edit.GetFont()->GetHeight(), -24) << "the font follows the zoom";
    view->SetViewXY(30, 20);
    EXPECT_EQ(edit.GetBoundsRect(), WindowBox(text));
    // Worked out by hand as 40 - 30 = 10, so it does not lean on the view's own conversion, as
    // WindowBox does.
    EXPECT_EQ(edit.GetLeft(), 2 * 20 - 30);
}

// A memo of "ab" in one format at (20, 30)-(120, 90).
class InplaceMemo : public InplaceEdit
{
protected:
    // The base fixture has already added its text object at the same corner, so the two overlap.
    // Tests of this fixture open an editor by handle and not by a click.
    InplaceMemo()
    {
        memo = view->AddNewObject(cvkMEMO, {20, 30, 120, 90}, clBlack);
        view->SetObjText(memo, "ab");
        view->SetObjFontName(memo, "DejaVu Sans");
        view->SetObjFontHeight(memo, -14);
        view->SetObjTextAlign(memo, cvjRight);
        // Keeps the box at 100 x 60 whatever is typed.
        view->SetObjTextAutoSize(memo, false);
    }
    int32_t memo = -1;
};

TEST_F(InplaceMemo, FormatsTypedInPlaceStayAndUnusedOnesGo)
{
    view->SetObjTextEditMode(memo);
    ASSERT_TRUE(view->IsEditMode());
    TCVTextControl& control = *view->GetMemoEdit();
    EXPECT_TRUE(control.GetVisible());
    EXPECT_TRUE(control.Focused());
    const TRect box = WindowBox(memo);
    // The memo control reaches one pixel further right and down than the object's box, where the
    // single-line editor matches it exactly.
    EXPECT_EQ(control.GetBoundsRect(), (TRect{box.Left, box.Top, box.Right + 1, box.Bottom + 1}));

    const std::unique_ptr<TCVMemoEditCharInfo> first = view->MemoEditingGetCharInfo();
    EXPECT_EQ(first->Font.GetName(), "DejaVu Sans");
    EXPECT_EQ(first->Font.GetHeight(), -14);
    EXPECT_EQ(first->Alignment, cvjRight);

    Key(Qt::Key_End);
    EXPECT_EQ(control.GetCaret(), 0) << "End before the text is laid out stays at the start";
    // Painting lays the text out, and after that End finds the end of the line: caret 2, behind
    // "ab".
    control.Repaint();
    Key(Qt::Key_End);
    ASSERT_EQ(control.GetCaret(), 2);
    TCVMemoEditCharInfo big;
    big.Font.SetName("DejaVu Serif");
    big.Font.SetHeight(-30);
    big.Font.SetStyle(TFontStyles{fsBold});
    big.Alignment = cvjCenter;
    // Nothing is selected, so the format applies to what is typed next and leaves "ab" as it is.
    // The checks at the end rely on this: "a" and "b" keep height -14 while "c" gets -30.
    view->MemoEditingSetCharInfo(big);
    const std::unique_ptr<TCVMemoEditCharInfo> now = view->MemoEditingGetCharInfo();
    EXPECT_EQ(now->Font.GetName(), "DejaVu Serif");
    EXPECT_EQ(now->Font.GetHeight(), -30);
    EXPECT_EQ(now->Font.GetStyle(), TFontStyles{fsBold});
    EXPECT_EQ(now->Alignment, cvjCenter);

    Type("c");
    Key(Qt::Key_Return, "\r");
    EXPECT_TRUE(view->IsEditMode()) << "Enter starts a new line in a memo";
    // The letter is typed on the new line and deleted again, which leaves "abc" and the line
    // break.
    Type("d");
    Key(Qt::Key_Backspace, QString(QChar(8)));
    // A character in a format of its own, deleted again: its format loses its last user.
    TCVMemoEditCharInfo odd;
    odd.Font.SetName("DejaVu Sans Mono");
    odd.Font.SetHeight(-20);
    view->MemoEditingSetCharInfo(odd);
    Type("e");
    // Counted while "e" still uses its format, to be compared with the number left once editing
    // has ended.
    const size_t withOdd = control.GetCharFormats().size();
    Key(Qt::Key_Backspace, QString(QChar(8)));
    // In a memo Escape keeps the typed text, whereas in a single-line text it gives the old one
    // back.
    Key(Qt::Key_Escape, QString(QChar(27)));
    ASSERT_FALSE(view->IsEditMode());
    EXPECT_FALSE(control.GetVisible());

    TCVVObject& o = *view->GetObj(memo);
    EXPECT_EQ(o.Text, std::string("abc\n"));
    // One index per character, the line break included: three letters and one break make 4.
    ASSERT_EQ(o.MemoCharIndex.size(), 4u);
    // Checked with ASSERT, since the indices are used on MemoCharInfo right below and a bad one
    // would read outside it.
    for (const int32_t i : o.MemoCharIndex)
        ASSERT_TRUE(i >= 0 && i < static_cast<int32_t>(o.MemoCharInfo.size()));
    const TCVCharInfo& plain = o.MemoCharInfo[static_cast<size_t>(o.MemoCharIndex[0])];
    const TCVCharInfo& typed = o.MemoCharInfo[static_cast<size_t>(o.MemoCharIndex[2])];
    EXPECT_EQ(plain.FontHeight, -14);
    EXPECT_EQ(typed.FontHeight, -30);
    EXPECT_EQ(typed.GetFontName(), "DejaVu Serif");
    // Characters of the same format share one entry and do not each get a copy.
    EXPECT_EQ(o.MemoCharIndex[1], o.MemoCharIndex[0]);
    for (const TCVCharInfo& f : o.MemoCharInfo)
        EXPECT_GT(f.RefCount, 0) << "a format no character uses is dropped";
    // Exactly one fewer: the unused format goes and no other goes with it.
    EXPECT_EQ(o.MemoCharInfo.size(), withOdd - 1) << "the deleted character's format is dropped";
}

TEST_F(InplaceMemo, EditingAnotherObjectGivesTheFirstOneItsTextBack)
{
    view->SetObjTextEditMode(memo);
    // Without a layout End would leave the caret at 0 and the result would be "xab".
    view->GetMemoEdit()->Repaint();
    Key(Qt::Key_End);
    Type("x");
    // The memo is still being edited here. Opening the text has to store the memo's content and
    // hide its control first.
    view->SetObjTextEditMode(text);
    EXPECT_EQ(view->GetObjTextEditMode(), text);
    EXPECT_EQ(view->GetObjText(memo), "abx");
    EXPECT_FALSE(view->GetMemoEdit()->GetVisible());
    EXPECT_TRUE(view->GetTextEdit()->GetVisible());
}

TEST_F(InplaceMemo, EachKeyReachesTheTextKeyEventOnce)
{
    for (const int32_t edited : {text, memo}) {
        view->SetObjTextEditMode(edited);
        ASSERT_TRUE(view->IsEditMode());
        std::vector<uint16_t> keys;
        // The handler refers to this round's list, so it is taken off before the list goes. That
        // also keeps the closing Escape out of the recorded keys.
        view->OnTextKeyDown = [&](TObject*, uint16_t& K, TShiftState) { keys.push_back(K); };
        Type("ab");
        Key(Qt::Key_Left);
        // Letters are reported as key codes, so "ab" gives 'A' and 'B', and Left is reported
        // although it types nothing. A key handled by both the editor and the view would show up
        // twice.
        EXPECT_EQ(keys, (std::vector<uint16_t>{'A', 'B', VK_LEFT})) << (edited == memo ? "memo" : "text");
        view->OnTextKeyDown = nullptr;
        Key(Qt::Key_Escape, QString(QChar(27)));
        ASSERT_FALSE(view->IsEditMode());
    }
}

} // namespace
