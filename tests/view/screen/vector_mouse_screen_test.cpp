// A box dragged out with the mouse on a real X server: while the button is held the screen shows the inverted rubber
// band over the picture, and after the release it shows the new box and nothing of the band.
#include "platform/ui/windows/forms.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "tests/view/picture/mouse_events.h"
#include "tests/view/view_fixture.h"
#include "vector/view/corvane_vect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <array>
#include <string>

namespace {

using qm::test::CopyBackBuffer;

constexpr TColor kRed = 0x0000FF;

void RepaintOnScreen(TCorvaneView& View)
{
    View.GetClientWidget()->repaint();
    QApplication::processEvents();
}

TEST(VectorMouseScreen, ADraggedBoxShowsItsBandWhileHeldAndOnlyTheBoxAfterwards)
{
    const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
    if (display == nullptr || !display->Started())
        GTEST_SKIP() << "no X server could be started: "
                     << (display != nullptr ? display->Failure() : std::string("none was tried"));
    const auto form = MakeComponent<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 400);
    auto* view = TComponent::Create<TCorvaneVect>(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, 224, 184);
    form->Show();
    QWidget* client = view->GetClientWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
    TCVBitmap& b = *view->GetCVBitmap();
    b.Allocate(200, 160, cv24RGB);
    for (int32_t y = 0; y < 160; ++y)
        for (int32_t x = 0; x < 200; ++x)
            b.SetPixels_cv24RGB(x, y, TRGB{255, 255, 255});
    view->Update();
    view->SetObjPenColor(kTemplateObject, kRed);
    view->SetObjAntialias(false);
    TCVMouseInteractVt modes;
    modes.Include(miPutBox);
    view->SetMouseInteractVt(modes);
    view->Invalidate();
    view->Perform(WM_PAINT, 0, 0);
    RepaintOnScreen(*view);
    const QPoint at = client->mapToGlobal(QPoint(0, 0));

    qm::test::TMouse mouse(*view);
    mouse.Press(20, 20);
    mouse.Move(120, 100);
    RepaintOnScreen(*view);
    // The band inverts the white picture: a black outline through both corners.
    TBitmap held;
    CopyBackBuffer(*view, held);
    TCanvas& c = *held.GetCanvas();
    c.GetPen()->SetColor(0x000000);
    const std::array<TPoint, 5> outline{{{20, 20}, {120, 20}, {120, 100}, {20, 100}, {20, 20}}};
    c.Polyline(outline.data(), static_cast<int32_t>(outline.size()));
    EXPECT_EQ(qm::test::ScreenMismatch(at.x(), at.y(), held), "") << "while the button is held";

    mouse.Release(120, 100);
    view->Perform(WM_PAINT, 0, 0);
    RepaintOnScreen(*view);
    TBitmap released;
    CopyBackBuffer(*view, released);
    ASSERT_EQ(released.GetCanvas()->GetPixel(40, 20), kRed) << "the box is drawn in the buffer";
    EXPECT_EQ(qm::test::ScreenMismatch(at.x(), at.y(), released), "") << "after the release";
}

} // namespace
