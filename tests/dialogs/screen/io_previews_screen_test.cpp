// The save-parameters dialog on a real X server, opened by the I/O component's preview call on its JPEG page: with
// the lock box ticked, a lower quality changes what the screen shows over the result view to the decoded picture
// of that quality, and the compressed-size label to the size of that encoding.
#include "dialogs/save_params/io_previews_form.h"
#include "dialogs/save_params/io_previews_test_support.h"
#include "io/component/corvane_io.h"
#include "platform/base/streams.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/modal.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The screen over the drawn part of the result view against Expected shown at 100 %.
std::string ResultMismatch(TfIOPreviews& Form, TCVBitmap& Expected)
{
    int32_t xd = 0, yd = 0, dxd = 0, dyd = 0, xs = 0, ys = 0, dxs = 0, dys = 0;
    Form.Corvane2->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
    if (dxd != Expected.GetWidth() || dyd != Expected.GetHeight())
        return "the result view draws " + std::to_string(dxd) + " x " + std::to_string(dyd);
    TBitmap shown;
    shown.SetPixelFormat(pf24bit);
    shown.SetSize(dxd, dyd);
    for (int32_t y = 0; y < dyd; ++y)
        for (int32_t x = 0; x < dxd; ++x) {
            const TRGB c = Expected.GetPixels_cv24RGB(x, y);
            uint8_t* p = shown.ScanLine(y) + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    const QPoint at = Form.Corvane2->GetClientWidget()->mapToGlobal(QPoint(xd, yd));
    return qm::test::ScreenMismatch(at.x(), at.y(), shown);
}

class IOPreviewsScreen : public testing::Test
{
protected:
    IOPreviewsScreen()
    {
        qm::test::PaintSavePicture(picture);
        io->SetAttachedCVBitmap(&picture);
        io->Params().FileType = ioJPEG;
    }
    ~IOPreviewsScreen() override
    {
        qm::SetModalAnswer(nullptr);
        qm::SetScreenPixelsPerInch(std::nullopt);
    }

    void Run(TPreviewParams Pages, const std::function<void(TfIOPreviews&)>& User)
    {
        qm::SetModalAnswer([&](TObject& window) {
            auto& form = dynamic_cast<TfIOPreviews&>(window);
            form.Show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form.Corvane2->GetClientWidget()->window()));
            qm::test::Settle();
            User(form);
            form.Button2->Click();
            return mrCancel;
        });
        io->DoPreviews(Pages);
    }

    // What a second component writes and reads back with the caller's parameters as they are now.
    int64_t DirectSaveDecoded(TCVBitmap& Decoded)
    {
        TMemoryStream stream;
        qm::test::DirectSave(picture, io->Params(), ioJPEG, stream);
        stream.SetPosition(0);
        const TComponentPtr<TCorvaneIO> reader = MakeComponent<TCorvaneIO>(nullptr);
        reader->SetAttachedCVBitmap(&Decoded);
        reader->LoadFromStreamFormat(&stream, ioJPEG);
        return stream.GetSize();
    }

    TCVBitmap picture;
    TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
};

TEST_F(IOPreviewsScreen, ALowerQualityShowsItsDecodedPictureAndSizeOverTheResult)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    io->SetSimplifiedParamsDialogs(false);
    io->SetPreviewsParams({ioppDefaultLockPreview});
    Run({ppAUTO}, [this](TfIOPreviews& form) {
        ASSERT_EQ(form.ActivePage(), pgJPEG1);
        form.Corvane1->SetZoom(100);
        form.Corvane1->SetViewXY(0, 0);
        qm::test::Settle();
        TCVBitmap before;
        const int64_t sizeBefore = DirectSaveDecoded(before);
        EXPECT_EQ(ResultMismatch(form, before), "") << "at the starting quality";
        EXPECT_EQ(form.SizeLabels[pgJPEG1].Compressed->GetCaption(), std::to_string(sizeBefore) + " bytes");

        form.Edit22->SetText("4");
        qm::test::Settle();
        form.Button4Click(); // the caller's parameters now hold the quality shown
        TCVBitmap after;
        const int64_t sizeAfter = DirectSaveDecoded(after);
        EXPECT_LT(sizeAfter, sizeBefore);
        EXPECT_EQ(ResultMismatch(form, after), "") << "after lowering the quality";
        EXPECT_NE(ResultMismatch(form, before), "");
        EXPECT_EQ(form.SizeLabels[pgJPEG1].Compressed->GetCaption(), std::to_string(sizeAfter) + " bytes");
    });
}

// Set, QM_IOPREVIEWS_GRAB_DIR receives a grab of the full and of the simplified form, for a look at the layouts.
TEST_F(IOPreviewsScreen, BothLayoutsShowTheirPages)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const char* grabFolder = std::getenv("QM_IOPREVIEWS_GRAB_DIR");
    qm::SetScreenPixelsPerInch(96);
    for (const bool simplified : {false, true}) {
        io->SetSimplifiedParamsDialogs(simplified);
        Run({ppALL}, [&](TfIOPreviews& form) {
            // The lock box lies inside the form and below the pages in both layouts.
            EXPECT_GT(form.chkLockPreview->GetTop(), form.PageControl1->GetTop() + form.PageControl1->GetHeight() - 1);
            EXPECT_LE(form.chkLockPreview->GetTop() + form.chkLockPreview->GetHeight(), form.GetClientHeight());
            if (grabFolder == nullptr)
                return;
            for (int32_t page = 0; page < kIOPreviewsPageCount; ++page) {
                if (!form.Pages[static_cast<size_t>(page)]->GetTabVisible())
                    continue;
                form.PageControl1->SelectPage(form.Pages[static_cast<size_t>(page)]);
                qm::test::Settle();
                form.Corvane1->GetClientWidget()->window()->grab().save(
                    QString::fromStdString(std::string(grabFolder) + "/io_previews_" +
                                           (simplified ? "simplified_" : "full_") + std::to_string(page) + ".png"));
            }
        });
    }
}

} // namespace
