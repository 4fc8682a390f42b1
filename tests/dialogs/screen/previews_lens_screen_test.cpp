// The lens page of the processing dialog on a real X server: a click on the result view moves the lens that the
// screen shows over the result to the clicked point.
#include "core/base/pixel_routines.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/previews/previews_pages_effects.h"
#include "platform/ui/windows/modal.h"
#include "processing/component/corvane_proc.h"
#include "processing/component/dialog_params.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace {

// What the screen shows over the drawn part of the result view.
QImage ResultOnScreen(TfPreviews& Form, QRect& Drawn)
{
    int32_t xd = 0, yd = 0, dxd = 0, dyd = 0, xs = 0, ys = 0, dxs = 0, dys = 0;
    Form.Corvane2->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
    Drawn = QRect(xd, yd, dxd, dyd);
    const QPoint at = Form.Corvane2->GetClientWidget()->mapToGlobal(QPoint(xd, yd));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), dxd, dyd)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST(PreviewsLensScreen, AClickOnTheResultMovesTheLensOnTheScreenToTheClickedPoint)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    // A fine checkerboard, so that the glass visibly bends it; wide, so that the view draws it well below its top.
    TCVBitmap picture;
    picture.Allocate(96, 32, cv24RGB);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 96; ++x)
            picture.SetPixels_cv24RGB(x, y,
                                      (x / 3 + y / 3) % 2 != 0 ? CreateRGB(240, 220, 40) : CreateRGB(20, 40, 160));
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    proc->SetPRPreviewParams({prppDefaultLockPreview});
    TIPDialogParams& record = proc->GetIPDialogParams();
    record.LENS_Auto = false;
    record.LENS_Left = 16;
    record.LENS_Top = 16;
    record.LENS_Width = 10;
    record.LENS_Height = 10;
    record.LENS_Ref = 1.8;
    qm::SetModalAnswer([](TObject& Window) {
        auto& f = dynamic_cast<TfPreviews&>(Window);
        f.Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.Corvane2->GetClientWidget()->window()));
        qm::test::Settle();
        QRect drawn;
        const QImage before = ResultOnScreen(f, drawn);
        const double zoom = f.Corvane1->GetZoomX() / 100;
        // Far from the lens where it was: three quarters across, half-way down.
        const QPoint click(drawn.x() + drawn.width() * 3 / 4, drawn.y() + drawn.height() / 2);
        QTest::mouseClick(f.Corvane2->GetClientWidget(), Qt::LeftButton, {}, click);
        qm::test::Settle();
        const QImage after = ResultOnScreen(f, drawn);
        EXPECT_NE(f.EffectsPages().Lens.Left, 16);

        // Every change lies within the lens' box where it went or where it was; the new box has changes.
        const double half = 5 * zoom + 2;
        const QPointF old(16 * zoom, 16 * zoom);
        const QPointF now(click - drawn.topLeft());
        int32_t changedNear = 0;
        int32_t changedFar = 0;
        for (int32_t y = 0; y < after.height() && y < before.height(); ++y)
            for (int32_t x = 0; x < after.width() && x < before.width(); ++x) {
                if (after.pixel(x, y) == before.pixel(x, y))
                    continue;
                const auto within = [&](QPointF c) {
                    return std::abs(x - c.x()) <= half && std::abs(y - c.y()) <= half;
                };
                if (within(now))
                    ++changedNear;
                else if (!within(old))
                    ++changedFar;
            }
        EXPECT_GT(changedNear, 20) << "the lens shows at the click";
        EXPECT_EQ(changedFar, 0) << "nothing changes away from the lens";
        f.CancelButton->Click();
        return f.GetModalResult();
    });
    proc->DoPreviews({peLens}, true, 0, 0, 40, 40);
    qm::SetModalAnswer(nullptr);
}

} // namespace
