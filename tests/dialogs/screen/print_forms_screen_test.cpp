// The print forms on a real X server: the page each previews reaches the screen, with the picture on it.
#include "../print/print_forms_test_support.h"

#include "io/multi/corvane_mio.h"
#include "platform/ui/controls/speed_button.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <string>

namespace qm::test {
namespace {

// The pixels of one colour among a view's back buffer.
int32_t PixelsOf(TBitmap& Buffer, TColor Colour)
{
    int32_t count = 0;
    for (int32_t y = 0; y < Buffer.GetHeight(); ++y)
        for (int32_t x = 0; x < Buffer.GetWidth(); ++x)
            count += Buffer.GetCanvas()->GetPixel(x, y) == Colour ? 1 : 0;
    return count;
}

int32_t RedPixels(TBitmap& Buffer)
{
    return PixelsOf(Buffer, kPictureRedColor);
}

bool NoDisplay(std::string& Why)
{
    const TVirtualDisplay* display = RunDisplay();
    if (display != nullptr && display->Started())
        return false;
    Why = display != nullptr ? display->Failure() : std::string("none was tried");
    return true;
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
    std::string why;
    if (NoDisplay(why))
        GTEST_SKIP() << "no X server could be started: " << why;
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

// The form of many pictures: each picture's thumbnail reaches the screen in the strip, and the first one's page
// the preview. With QM_PRINT_GRAB_DIR set the form is saved there as print_many.png.
TEST(PrintFormsScreen, TheFormOfManyPicturesShowsItsStripAndPage)
{
    std::string why;
    if (NoDisplay(why))
        GTEST_SKIP() << "no X server could be started: " << why;
    TPrinterToFile printer(300);
    constexpr std::array<TColor, 3> kColours{0x1E28C8, 0x28A01E, 0xD2321E};
    const auto source = MakeComponent<TCorvaneMView>(nullptr);
    TCorvaneMIO& mio = *source->GetCorvaneMIO();
    for (const TColor colour : kColours) {
        TCVBitmap picture(300, 200, cv24RGB);
        picture.Fill(colour);
        source->SetCVBitmap(source->AppendImage(), &picture);
    }
    const auto form = MakeComponent<TfcvPrnForm3>(nullptr);
    form->fMIO = &mio;
    form->fPrintParams = &mio.GetPrintPreviewParams();
    form->SetLanguage(msEnglish);
    form->Show();
    TCorvaneMView& strip = *form->CorvaneMView1;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.GetClientWidget()->window()));
    ASSERT_EQ(strip.GetImageCount(), 3);
    strip.Repaint();
    form->CorvaneView1->Repaint();
    QApplication::processEvents();
    TBitmap& shown = *strip.GetBackBuffer();
    for (const TColor colour : kColours)
        EXPECT_GT(PixelsOf(shown, colour), 1000) << "the thumbnail of colour " << colour;
    const QPoint at = strip.GetClientWidget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(ScreenMismatch(at.x(), at.y(), shown), "");
    EXPECT_GT(PixelsOf(*form->CorvaneView1->GetBackBuffer(), kColours[0]), 100) << "the first picture's page";
    if (const char* folder = std::getenv("QM_PRINT_GRAB_DIR"))
        strip.GetClientWidget()->window()->grab().save(QString::fromStdString(std::string(folder) + "/print_many.png"));
    form->Hide();
}

} // namespace
} // namespace qm::test
