// The picture view's selection outline on a real X server: what the screen shows over the view (grabbed from the
// root window) is the back buffer with exactly the mask's own outline drawn on it, at 100 and at 200 %.
#include "platform/ui/windows/forms.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

// The pattern picture: every pixel differs from its neighbours.
void PatternPicture(TCorvaneView& View, int32_t Width, int32_t Height)
{
    TCVBitmap& b = *View.GetCVBitmap();
    b.Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            uint8_t* p = b.GetScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 5 + 3);
            p[2] = static_cast<uint8_t>(x ^ (y * 3));
        }
    View.Update();
}

TEST(ViewOutlineScreen, TheScreenShowsTheMasksOutlineAtZooms100And200)
{
    const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
    if (display == nullptr || !display->Started())
        GTEST_SKIP() << "no X server could be started: "
                     << (display != nullptr ? display->Failure() : std::string("none was tried"));
    for (const double zoom : {100.0, 200.0}) {
        const auto form = MakeComponent<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 400);
        auto* view = TComponent::Create<TCorvaneView>(form.get());
        view->SetParent(form.get());
        view->SetBounds(0, 0, 204, 204);
        form->Show();
        QWidget* client = view->GetClientWidget();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
        PatternPicture(*view, 90, 90);
        view->SetZoom(zoom);
        view->SetSelectionBase(cvsbBitmap);
        view->SelectEllipse(45, 40, 60, 50, cvspReplace);
        for (int i = 0; i < 20 && (view->GetOutlinePause() > 0 || view->GetFilterDelay() > 0); ++i)
            view->AniPolyFunc(nullptr, false);
        view->Invalidate();
        view->Perform(WM_PAINT, 0, 0);
        // A tick of the outline timer draws the outline straight onto the window.
        view->AniPolyFunc(view->GetOutlineTimer(), true);
        client->repaint();
        QApplication::processEvents();

        TBitmap expected;
        expected.SetPixelFormat(pf24bit);
        expected.SetSize(view->GetClientWidth(), view->GetClientHeight());
        TBitmap& back = *view->GetBackBuffer();
        for (int32_t y = 0; y < expected.GetHeight(); ++y)
            std::copy_n(back.ScanLine(y), 3 * expected.GetWidth(), expected.ScanLine(y));
        const TCVLayer& l = *view->GetCurrentLayer();
        view->GetSelectionMask()->DrawOutline(*expected.GetCanvas(), l.DrawX, l.DrawY, l.DrawWidth, l.DrawHeight,
                                              l.SrcX, l.SrcY, l.SrcWidth, l.SrcHeight, view->GetOutlinePhase(),
                                              view->GetSelColor1(), view->GetSelColor2());
        const QPoint at = client->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(qm::test::ScreenMismatch(at.x(), at.y(), expected), "") << "zoom " << zoom;
    }
}

} // namespace
