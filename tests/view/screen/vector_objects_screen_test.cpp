// Vector objects over the picture on a real X server: what the screen shows over a vector view (grabbed from the
// root window) is exactly its back buffer, objects included, at 100 and at 200 %, before and after scrolling.
#include "platform/ui/windows/forms.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "tests/view/view_fixture.h"
#include "vector/view/corvane_vect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>

namespace {

using qm::test::CopyBackBuffer;

constexpr TColor kBoxColour = 0x2040C0;

// A picture of gradients, 300 x 240, so that scrolling shows other pixels.
void GradientPicture(TCorvaneVect& View)
{
    TCVBitmap& b = *View.GetCVBitmap();
    b.Allocate(300, 240, cv24RGB);
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 300; ++x)
            b.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90});
    View.Update();
}

void AddObjects(TCorvaneVect& View)
{
    const int32_t line = View.AddNewObject(cvkLINE, {20, 30, 150, 90}, 0x000000);
    View.SetObjPenWidth(line, 3);
    const int32_t box = View.AddNewObject(cvkBOX, {60, 40, 110, 80}, kBoxColour);
    View.SetObjBrushColor(box, kBoxColour);
    View.SetObjBrushStyle(box, bsSolid);
    const int32_t text = View.AddNewObject(cvkTEXT, {30, 100, 200, 140}, 0xFFFFFF);
    View.SetObjText(text, "Quillmere");
    View.SetObjFontName(text, "DejaVu Sans");
    View.SetObjFontHeight(text, 28);
    View.SetObjTransparency(text, 128);
}

void ShowNow(TCorvaneView& View)
{
    View.Invalidate();
    View.Perform(WM_PAINT, 0, 0);
    View.GetClientWidget()->repaint();
    QApplication::processEvents();
}

TEST(VectorObjectsScreen, TheScreenShowsTheBackBufferWithItsObjects)
{
    const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
    if (display == nullptr || !display->Started())
        GTEST_SKIP() << "no X server could be started: "
                     << (display != nullptr ? display->Failure() : std::string("none was tried"));
    for (const double zoom : {100.0, 200.0}) {
        const auto form = MakeComponent<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 400);
        auto* view = TComponent::Create<TCorvaneVect>(form.get());
        view->SetParent(form.get());
        view->SetBounds(0, 0, 224, 184);
        form->Show();
        QWidget* client = view->GetClientWidget();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
        GradientPicture(*view);
        AddObjects(*view);
        view->SetZoom(zoom);
        for (const bool scrolled : {false, true}) {
            if (scrolled)
                view->SetViewXY(view->GetViewX() + 17, view->GetViewY() + 11);
            ShowNow(*view);
            TBitmap expected;
            CopyBackBuffer(*view, expected);
            // The buffer holds the box where the objects put it, so the comparison is one of objects, not only
            // of the picture.
            const int32_t bx = view->XBmp2Scr(85);
            const int32_t by = view->YBmp2Scr(60);
            ASSERT_EQ(expected.GetCanvas()->GetPixel(bx, by), kBoxColour) << "zoom " << zoom;
            const QPoint at = client->mapToGlobal(QPoint(0, 0));
            EXPECT_EQ(qm::test::ScreenMismatch(at.x(), at.y(), expected), "")
                << "zoom " << zoom << (scrolled ? ", scrolled" : "");
        }
    }
}

} // namespace
