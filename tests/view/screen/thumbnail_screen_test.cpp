// The thumbnail view on a real X server: what the screen shows over the view, grabbed from the root window, is its
// back buffer, before and after scrolling.
#include "platform/ui/windows/forms.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The view's back buffer cut to its client area, as 24-bit rows.
void ClientPartOfBackBuffer(TCorvaneMView& View, TBitmap& Out)
{
    Out.SetPixelFormat(pf24bit);
    Out.SetSize(View.GetClientWidth(), View.GetClientHeight());
    TBitmap& back = *View.GetBackBuffer();
    for (int32_t y = 0; y < Out.GetHeight(); ++y)
        std::copy_n(back.ScanLine(y), 3 * Out.GetWidth(), Out.ScanLine(y));
}

TEST(ThumbnailScreen, TheScreenShowsTheBackBuffer)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const auto form = MakeComponent<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* view = TComponent::Create<TCorvaneMView>(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, 250, 180);
    form->Show();
    QWidget* client = view->GetClientWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
    qm::test::AppendSolidImages(*view, 7, 60, 40, {0x2040C0, 0x30A050, 0xC08010});
    view->GetImageBottomText(2)->SetCaption(u"caption");
    view->SetSelectedItem(1);

    for (const int32_t viewX : {0, 60}) {
        view->SetViewX(viewX);
        qm::test::PaintAll(*view);
        client->repaint();
        QApplication::processEvents();
        TBitmap expected;
        ClientPartOfBackBuffer(*view, expected);
        const QPoint at = client->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(qm::test::ScreenMismatch(at.x(), at.y(), expected), "") << "scrolled to " << viewX;
    }
}

} // namespace
