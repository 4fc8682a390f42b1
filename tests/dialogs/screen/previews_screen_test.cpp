// The processing dialog on a real X server, shown through the processing component's preview call: the result
// view's pixels on the screen are the part of the source the source view shows, with the page's operation on top
// at once when the lock box is ticked and only after Preview when it is clear; the paper and metal textures
// reach the screen around the controls at 96 and at 120 pixels per inch; the RGB page's red slider shows over the
// result at once when locked.
#include "core/base/defs.h"
#include "core/base/pixel_routines.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/previews/previews_pages_adjust.h"
#include "dialogs/previews/previews_test_support.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/modal.h"
#include "processing/component/corvane_proc.h"
#include "render/interface_utils.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr TColor kLeft = 0x204060; // the source's left half
constexpr TColor kRight = 0x605040;

TColor Brightened(TColor Colour, int32_t Amount)
{
    return Colour + static_cast<TColor>(Amount) * 0x010101;
}

// Shows the form and lets the screen catch up.
void ShowAndSettle(TfPreviews& Form)
{
    Form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.Corvane2->GetClientWidget()->window()));
    qm::test::Settle();
}

// The screen over the drawn part of the result view against the source's columns SourceX.. as the source view
// shows them (each source pixel Zoom / 100 screen pixels wide), each colour as Operation makes it.
std::string ResultMismatch(TfPreviews& Form, int32_t SourceX, int32_t Zoom,
                           const std::function<TColor(TColor)>& Operation)
{
    int32_t xd = 0, yd = 0, dxd = 0, dyd = 0, xs = 0, ys = 0, dxs = 0, dys = 0;
    Form.Corvane2->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
    TBitmap expected;
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(dxd, dyd);
    for (int32_t x = 0; x < dxd; ++x) {
        const TColor c = Operation(SourceX + x * 100 / Zoom < 32 ? kLeft : kRight);
        for (int32_t y = 0; y < dyd; ++y) {
            uint8_t* p = expected.ScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    }
    const QPoint at = Form.Corvane2->GetClientWidget()->mapToGlobal(QPoint(xd, yd));
    return qm::test::ScreenMismatch(at.x(), at.y(), expected);
}

// The same, each colour brightened by Amount.
std::string ResultMismatch(TfPreviews& Form, int32_t SourceX, int32_t Zoom, int32_t Amount)
{
    return ResultMismatch(Form, SourceX, Zoom, [Amount](TColor Colour) { return Brightened(Colour, Amount); });
}

// The red of a colour raised by Offset.
TColor RedRaised(TColor Colour, int32_t Offset)
{
    return Colour + Offset;
}

class PreviewsScreen : public testing::Test
{
protected:
    PreviewsScreen()
    {
        EXPECT_TRUE(picture.Allocate(64, 48, cv24RGB));
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                picture.SetPixels_cv24RGB(x, y, TColor2TRGB(x < 32 ? kLeft : kRight));
        proc->SetAttachedCVBitmap(&picture);
    }
    ~PreviewsScreen() override
    {
        qm::SetModalAnswer(nullptr);
        qm::SetScreenPixelsPerInch(std::nullopt);
    }

    void Run(const std::function<void(TfPreviews&)>& User, TPreviewEffects Effects = {peAll})
    {
        qm::SetModalAnswer([&](TObject& window) {
            auto& form = dynamic_cast<TfPreviews&>(window);
            form.SetPage(1, page.Page("Contrast"));
            ShowAndSettle(form);
            User(form);
            form.CancelButton->Click();
            return form.GetModalResult();
        });
        proc->DoPreviews(Effects, true, 0, 0, 40, 40);
    }

    TCVBitmap picture;
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    qm::test::TBrighten page;
};

TEST_F(PreviewsScreen, TheResultShowsWhatTheSourceShowsAndFollowsTheLockBox)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    proc->GetIPDialogParams().CONTRAST_Brightness = 16;
    proc->SetPRPreviewParams({prppDefaultLockPreview, prppShowResetButton});
    Run([this](TfPreviews& f) {
        // Zoomed in and scrolled to source column 20: the halves meet 48 screen pixels into the result.
        f.Corvane1->SetZoom(400);
        f.Corvane1->SetViewXY(80, 0);
        qm::test::Settle();
        EXPECT_EQ(ResultMismatch(f, 20, 400, 16), "") << "ticked, rebuilt after scrolling";
        page.Amount = 32;
        f.UpdatePreview();
        qm::test::Settle();
        EXPECT_EQ(ResultMismatch(f, 20, 400, 32), "") << "ticked, a change shows at once";

        f.chkLockPreview->Click();
        page.Amount = 48;
        f.UpdatePreview();
        qm::test::Settle();
        EXPECT_EQ(ResultMismatch(f, 20, 400, 32), "") << "clear, unchanged until Preview";
        f.PreviewButton->Click();
        qm::test::Settle();
        EXPECT_EQ(ResultMismatch(f, 20, 400, 48), "") << "clear, after Preview";
    });
}

TEST_F(PreviewsScreen, TheTexturesShowAroundTheControlsAtBothResolutions)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    // Set, the grabs of the whole dialog are kept there for a look at the layout.
    const char* grabFolder = std::getenv("QM_PREVIEWS_GRAB_DIR");
    for (const int32_t ppi : {96, 120})
        for (const TCVDialogsBackground background : {cvdbPaper, cvdbMetal}) {
            SCOPED_TRACE(testing::Message() << ppi << " dpi, background " << background);
            qm::SetScreenPixelsPerInch(ppi);
            const qm::test::TDialogsBackground setting(background);
            Run([&](TfPreviews& f) {
                // The strip between the source view and the pages holds no control: the texture shows there.
                const int32_t top = f.Corvane1->GetTop() + f.Corvane1->GetHeight() + 2;
                TBitmap texture;
                (background == cvdbPaper ? CVCreateOSXBackgroundPaper : CVCreateOSXBackgroundMetal)(
                    texture, f.Image1->GetWidth(), f.Image1->GetHeight());
                TBitmap strip;
                strip.SetPixelFormat(pf24bit);
                strip.SetSize(150, f.PageControl1->GetTop() - top - 1);
                strip.GetCanvas()->Draw(-20, -top, texture);
                const QPoint at = f.Image1->GetClientWidget()->mapToGlobal(QPoint(20, top));
                EXPECT_EQ(qm::test::ScreenMismatch(at.x(), at.y(), strip), "");
                if (grabFolder != nullptr)
                    f.Corvane1->GetClientWidget()->window()->grab().save(
                        QString::fromStdString(std::string(grabFolder) + "/previews_" + std::to_string(ppi) +
                                               (background == cvdbPaper ? "_paper.png" : "_metal.png")));
            });
        }
}

TEST_F(PreviewsScreen, TheRgbPagesRedSliderShowsOverTheResultAtOnceOnlyWhenLocked)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    proc->SetPRPreviewParams({prppDefaultLockPreview, prppShowResetButton});
    Run(
        [](TfPreviews& f) {
            f.Corvane1->SetZoom(400);
            f.Corvane1->SetViewXY(80, 0);
            qm::test::Settle();
            // The user drags the red slider: its widget moves.
            auto* red = dynamic_cast<QSlider*>(f.AdjustPages().RGB.Rows[0].Bar->GetClientWidget());
            ASSERT_NE(red, nullptr);
            red->setValue(40);
            qm::test::Settle();
            EXPECT_EQ(ResultMismatch(f, 20, 400, [](TColor c) { return RedRaised(c, 40); }), "") << "ticked";

            f.chkLockPreview->Click();
            red->setValue(90);
            qm::test::Settle();
            EXPECT_EQ(f.AdjustPages().RGB.Rows[0].Edit->GetText(), "90");
            EXPECT_EQ(ResultMismatch(f, 20, 400, [](TColor c) { return RedRaised(c, 40); }), "")
                << "clear, the old preview stays";
            f.PreviewButton->Click();
            qm::test::Settle();
            EXPECT_EQ(ResultMismatch(f, 20, 400, [](TColor c) { return RedRaised(c, 90); }), "") << "after Preview";
        },
        {peRGB});
}

} // namespace
