// In-place editing and the measure hint of the vector view on a real X server: the single-line editor shows over
// its text object at the object's place at each zoom, and the hint box shows beside the pointer during a measured
// drag and is gone from the screen after the release.
#include "platform/ui/windows/forms.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "support/x_keys.h"
#include "tests/view/picture/mouse_events.h"
#include "vector/text/text_control.h"
#include "vector/view/corvane_vect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <string>

namespace {

constexpr TColor kGreen = 0x00C000;
constexpr TColor kWhite = 0xFFFFFF;
// The hint's fill: red 255, green 255, blue 96.
constexpr TColor kHintFill = 0x60FFFF;

// A Size x Size picture of one colour, to compare a patch of the screen with.
void Patch(TBitmap& B, TColor Colour, int32_t Size = 3)
{
    B.SetPixelFormat(pf24bit);
    B.SetSize(Size, Size);
    for (int32_t y = 0; y < Size; ++y)
        for (int32_t x = 0; x < Size; ++x)
            B.GetCanvas()->SetPixel(x, y, Colour);
}

std::string PatchMismatch(QPoint Origin, TPoint At, TColor Colour)
{
    TBitmap expected;
    Patch(expected, Colour);
    return qm::test::ScreenMismatch(Origin.x() + At.X, Origin.y() + At.Y, expected);
}

void Flush(TCorvaneVect& View)
{
    View.GetClientWidget()->repaint();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A vector view 320 x 260 on a shown form, over a white 150 x 120 picture (shown whole at 100 and 200 %).
class VectorEditScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
        if (display == nullptr || !display->Started())
            GTEST_SKIP() << "no X server could be started: "
                         << (display != nullptr ? display->Failure() : std::string("none was tried"));
        form->SetBounds(0, 0, 420, 360);
        view = TComponent::Create<TCorvaneVect>(form.get());
        view->SetParent(form.get());
        view->SetBounds(0, 0, 324, 264);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->GetClientWidget()->window()));
        TCVBitmap& b = *view->GetCVBitmap();
        b.Allocate(150, 120, cv24RGB);
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 150; ++x)
                b.SetPixels_cv24RGB(x, y, TRGB{255, 255, 255});
        view->Update();
        Flush(*view);
        origin = view->GetClientWidget()->mapToGlobal(QPoint(0, 0));
    }

    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TCorvaneVect* view = nullptr;
    QPoint origin;
};

TEST_F(VectorEditScreen, TheTextEditorShowsAtTheObjectsPlaceAtEachZoom)
{
    const int32_t text = view->AddNewObject(cvkTEXT, {20, 30, 100, 50}, clBlack);
    view->SetObjText(text, "A");
    view->SetObjBrushColor(text, kGreen);
    view->SetObjBrushStyle(text, bsSolid);
    for (const int32_t zoom : {100, 200}) {
        view->SetZoom(zoom);
        view->SetObjTextEditMode(text);
        ASSERT_TRUE(view->IsEditMode()) << zoom;
        Flush(*view);
        const TRect box{view->XBmp2Scr(20), view->YBmp2Scr(30), view->XBmp2Scr(100), view->YBmp2Scr(50)};
        ASSERT_EQ(view->GetTextEdit()->GetBoundsRect(), box) << zoom;
        // The editor's right end holds no glyph: its colour is the object's brush.
        EXPECT_EQ(PatchMismatch(origin, {box.Right - 6, box.Bottom - 6}, kGreen), "") << zoom;
        EXPECT_EQ(PatchMismatch(origin, {box.Right / 2 + box.Left / 2, box.Bottom - 4}, kGreen), "") << zoom;
        EXPECT_EQ(PatchMismatch(origin, {box.Right + 4, box.Top + 4}, kWhite), "") << zoom << ": beside the editor";
        view->SetObjTextEditMode(-1);
        EXPECT_FALSE(view->IsEditMode());
    }
}

TEST_F(VectorEditScreen, TheHintBoxFollowsADragAndGoesAfterTheRelease)
{
    TCVMouseInteractVt modes;
    modes.Include(miDragLen);
    view->SetMouseInteractVt(modes);
    qm::test::TMouse mouse(*view);
    // Both points on the picture, which the view shows centred.
    mouse.Press(100, 100);
    mouse.Move(160, 120);
    Flush(*view);
    const TRect box = view->GetMeasureHintBox();
    ASSERT_NE(box, TRect{});
    EXPECT_GE(box.Left, 160);
    EXPECT_GE(box.Top, 120);
    const TPoint inside{box.Left + 7, box.Top + 7};
    EXPECT_EQ(PatchMismatch(origin, inside, kHintFill), "") << "during the drag";

    mouse.Release(160, 120);
    Flush(*view);
    EXPECT_EQ(view->GetMeasureHintBox(), TRect{});
    EXPECT_EQ(PatchMismatch(origin, inside, kWhite), "") << "after the release";
}

TCVCharInfo FormatAt(const TCVTextControl& Control, int32_t I)
{
    TCVCharInfo info;
    Control.CopyCharInfoTo(I, info);
    return info;
}

// What the screen shows of the control's client area.
QImage ShownImage(TCVTextControl& Control)
{
    QWidget* client = Control.GetClientWidget();
    const QPoint at = client->mapToGlobal(QPoint(0, 0));
    return QApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), client->width(), client->height()).toImage();
}

// Key pressed on the X server in the focused memo editor with the keys of Held down, once the editor has acted
// on it.
void Press(uint32_t KeySym, std::initializer_list<uint32_t> Held = {})
{
    ASSERT_TRUE(qm::test::PressXKey(KeySym, Held));
    ASSERT_TRUE(qm::test::XEventsTaken());
}

// The same with Ctrl held.
void PressCtrl(uint32_t KeySym)
{
    Press(KeySym, {qm::test::kXKeyControl});
}

TEST_F(VectorEditScreen, TheMemosFormattingKeysActOnTheSelectionAndOnWhatIsTypedNext)
{
    constexpr uint32_t kXKeyEnd = 0xFF57;
    constexpr uint32_t kXKeyHome = 0xFF50;
    constexpr uint32_t kXKeyLeft = 0xFF51;
    constexpr uint32_t kXKeyShift = 0xFFE1;
    const int32_t memo = view->AddNewObject(cvkMEMO, {20, 30, 140, 100}, clBlack);
    view->SetObjText(memo, "ab");
    view->SetObjTextAutoSize(memo, false);
    // A new memo keeps to its one font; the user's formats show once it is unlocked.
    view->SetObjFontLocked(memo, false);
    view->SetObjTextEditMode(memo);
    ASSERT_TRUE(view->IsEditMode());
    TCVTextControl& control = *view->GetMemoEdit();
    QWidget* window = control.GetClientWidget()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    control.SetFocus();
    Flush(*view);

    // With "ab" selected: bold, italic and underline each switch on for both characters.
    Press(kXKeyHome, {qm::test::kXKeyControl});
    Press(kXKeyEnd, {kXKeyShift});
    ASSERT_EQ(control.GetText(), "ab");
    // Each key changes what the editor shows, not only what it stores.
    QImage shown = ShownImage(control);
    for (const uint32_t letter : {uint32_t{'b'}, uint32_t{'i'}, uint32_t{'u'}}) {
        PressCtrl(letter);
        const QImage now = ShownImage(control);
        EXPECT_NE(now, shown) << "Ctrl+" << static_cast<char>(letter) << " shows on the screen";
        shown = now;
    }
    for (int32_t i = 0; i < 2; ++i) {
        const TFontStyles style = FormatAt(control, i).FontStyle;
        EXPECT_TRUE(style.Contains(fsBold)) << i;
        EXPECT_TRUE(style.Contains(fsItalic)) << i;
        EXPECT_TRUE(style.Contains(fsUnderline)) << i;
    }

    // Without a selection Ctrl+B switches bold off for what is typed next; Ctrl+E centres the paragraph.
    Press(kXKeyLeft);
    Press(kXKeyEnd);
    PressCtrl('b');
    Press('c');
    ASSERT_EQ(control.GetText(), "abc");
    EXPECT_FALSE(FormatAt(control, 2).FontStyle.Contains(fsBold));
    EXPECT_TRUE(FormatAt(control, 2).FontStyle.Contains(fsItalic));
    shown = ShownImage(control);
    PressCtrl('e');
    EXPECT_NE(ShownImage(control), shown) << "the centred line shows";
    EXPECT_EQ(control.GetCurrentFormat().GetAlign(), cvjCenter);
    EXPECT_EQ(FormatAt(control, 0).GetAlign(), cvjCenter) << "the whole paragraph";
}

} // namespace
