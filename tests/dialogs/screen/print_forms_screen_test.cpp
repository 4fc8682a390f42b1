// The print forms on a real X server: the page each previews reaches the screen, with the picture on it.
#include "../print/print_forms_test_support.h"

#include "platform/ui/speed_button.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>

namespace qm::test {
namespace {

// The picture's pixels among the view's back buffer.
int32_t RedPixels(TBitmap& Buffer)
{
    int32_t count = 0;
    for (int32_t y = 0; y < Buffer.GetHeight(); ++y)
        for (int32_t x = 0; x < Buffer.GetWidth(); ++x)
            count += Buffer.GetCanvas()->GetPixel(x, y) == kPictureRedColor ? 1 : 0;
    return count;
}

template <class Form>
void ExpectPreviewOnScreen(Form& F)
{
    F.Show();
    TCorvaneView& view = *F.CorvaneView1;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.GetClientWidget()->window()));
    F.PositionButtons[ppTopLeft]->Click();
    view.Repaint();
    view.GetClientWidget()->repaint();
    QApplication::processEvents();
    TBitmap& shown = *view.GetBackBuffer();
    EXPECT_GT(RedPixels(shown), 100) << "the picture lies on the page shown";
    const QPoint at = view.GetClientWidget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(ScreenMismatch(at.x(), at.y(), shown), "");
    F.Hide();
}

TEST(PrintFormsScreen, EachFormShowsItsPreviewOnTheScreen)
{
    const TVirtualDisplay* display = RunDisplay();
    if (display == nullptr || !display->Started())
        GTEST_SKIP() << "no X server could be started: "
                     << (display != nullptr ? display->Failure() : std::string("none was tried"));
    TPrinterToFile printer(300);
    auto io = RedPictureIO(300, 200, 100);
    io->GetPrintPreviewParams().Size = psNormal;
    {
        const auto form = MakeComponent<TfcvPrnForm2>(nullptr);
        form->fIO = io.get();
        form->fPrintParams = &io->GetPrintPreviewParams();
        form->SetLanguage(msEnglish);
        ExpectPreviewOnScreen(*form);
    }
    const auto form = MakeComponent<TfcvPrnForm1>(nullptr);
    form->fIO = io.get();
    form->fPrintParams = &io->GetPrintPreviewParams();
    form->SetLanguage(msEnglish);
    ExpectPreviewOnScreen(*form);
}

} // namespace
} // namespace qm::test
