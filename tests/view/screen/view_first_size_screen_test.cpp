// Views given their contents before their windows are shown, on a real X server: each lays itself out when its
// window first gets its real size and again after a resize, so that the screen (grabbed from the root window)
// shows the whole picture, or every cell in its place with the scroll bar they need, and the mouse reaches all of
// it.
#include "platform/ui/windows/forms.h"
#include "support/bmp_picture.h"
#include "support/scratch_folder.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using qm::test::TRowPicture;

#define SKIP_WITHOUT_X_SERVER()                                                                        \
    do {                                                                                               \
        const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();                             \
        if (display == nullptr || !display->Started())                                                 \
            GTEST_SKIP() << "no X server could be started: "                                           \
                         << (display != nullptr ? display->Failure() : std::string("none was tried")); \
    } while (false)

// What the screen shows over View where it centres Picture at 100 %, against the picture.
std::string ShowsCentred(TCorvaneView& View, const TRowPicture& Picture)
{
    const int32_t cw = View.GetClientWidth();
    const int32_t ch = View.GetClientHeight();
    if (Picture.Width > cw || Picture.Height > ch)
        return "the view's client (" + std::to_string(cw) + " x " + std::to_string(ch) + ") is too small";
    TBitmap expected;
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(Picture.Width, Picture.Height);
    for (int32_t y = 0; y < Picture.Height; ++y)
        std::copy(Picture.Rows[static_cast<size_t>(y)].begin(), Picture.Rows[static_cast<size_t>(y)].end(),
                  expected.ScanLine(y));
    const QPoint at = View.GetClientWidget()->mapToGlobal(QPoint((cw - Picture.Width) / 2, (ch - Picture.Height) / 2));
    return qm::test::ScreenMismatch(at.x(), at.y(), expected);
}

// The top-level X window of a form.
uint32_t XWindowOf(TForm& Form)
{
    return static_cast<uint32_t>(Form.GetClientWidget()->window()->winId());
}

TEST(ViewFirstSizeScreen, APictureLoadedBeforeTheViewShowsIsShownWholeAndReachedByTheMouse)
{
    SKIP_WITHOUT_X_SERVER();
    qm::test::TScratchFolder dir;
    const TRowPicture picture = qm::test::MakeRowPicture(260, 180);
    const fs::path path = dir.Path() / "picture.bmp";
    qm::test::WriteBmp(path, picture);

    const auto form = MakeComponent<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* view = TComponent::Create<TCorvaneView>(form.get());
    view->SetParent(form.get());
    view->SetAlign(alClient);
    view->SetMouseInteract(TCVMouseInteract{miSelect});
    view->GetCorvaneIO()->LoadFromFile(path.string());
    view->Update();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->GetClientWidget()->window()));
    EXPECT_EQ(qm::test::Settled([&] { return ShowsCentred(*view, picture); }), "") << "when the window shows";

    // A rectangle dragged over most of the picture selects what it covers, not a corner of it.
    const int32_t left = (view->GetClientWidth() - picture.Width) / 2;
    const int32_t top = (view->GetClientHeight() - picture.Height) / 2;
    const QPoint from = view->GetClientWidget()->mapToGlobal(QPoint(left + 10, top + 20));
    const QPoint to = view->GetClientWidget()->mapToGlobal(QPoint(left + 240, top + 170));
    ASSERT_TRUE(qm::test::DragXPointer(from.x(), from.y(), to.x(), to.y()));
    EXPECT_EQ(qm::test::Settled([&] {
                  const int32_t x2 = view->GetSelX2(), y2 = view->GetSelY2();
                  return x2 >= 238 && y2 >= 168
                             ? std::string()
                             : "the selection ends at (" + std::to_string(x2) + ", " + std::to_string(y2) + ")";
              }),
              "");

    view->DeSelect(); // the selection's outline is not the picture
    ASSERT_TRUE(qm::test::ResizeXWindow(XWindowOf(*form), 560, 420));
    EXPECT_EQ(qm::test::Settled([&] {
                  return view->GetClientWidth() > 400 ? ShowsCentred(*view, picture) : "the window is not resized";
              }),
              "")
        << "after a resize";
}

// Each cell of a thumbnail view filled from a folder before it shows lies in its own place of the grid, the
// vertical bar shows while there are more rows than fit, and the screen shows the cells as the view drew them.
TEST(ViewFirstSizeScreen, AThumbnailViewFilledBeforeItShowsLaysOutEveryCell)
{
    SKIP_WITHOUT_X_SERVER();
    qm::test::TScratchFolder dir;
    for (int32_t i = 0; i < 20; ++i) {
        std::string name = "p";
        name += std::to_string(i) + ".bmp";
        qm::test::WriteBmp(dir.Path() / name, qm::test::MakeRowPicture(40 + i, 30));
    }

    const auto form = MakeComponent<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* view = TComponent::Create<TCorvaneMView>(form.get());
    view->SetParent(form.get());
    view->SetAlign(alClient);
    view->SetThumbWidth(80);
    view->SetThumbHeight(70);
    view->SetGridWidth(-1); // as many columns as fit
    view->FillFromDirectory(dir.Path().string(), -1, false, "");
    ASSERT_EQ(view->GetImageCount(), 20);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->GetClientWidget()->window()));

    const auto laidOut = [&]() -> std::string {
        const int32_t step = view->GetThumbWidth() + view->GetHorizBorder();
        const int32_t columns = (view->GetClientWidth() - view->GetHorizBorder()) / step;
        if (columns < 2)
            return "the client fits " + std::to_string(columns) + " columns";
        for (int32_t i = 0; i < view->GetImageCount(); ++i) {
            const int32_t x = view->GetImageX(i), y = view->GetImageY(i);
            const int32_t wantX = view->GetHorizBorder() + i % columns * step;
            const int32_t wantY =
                view->GetVertBorder() + i / columns * (view->GetThumbHeight() + view->GetVertBorder());
            if (x != wantX || y != wantY)
                return "cell " + std::to_string(i) + " lies at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "), not at (" + std::to_string(wantX) + ", " + std::to_string(wantY) + ")";
        }
        // The bar shows exactly when the rows reach below the client.
        const int32_t rows = (view->GetImageCount() + columns - 1) / columns;
        const bool needed =
            view->GetVertBorder() + rows * (view->GetThumbHeight() + view->GetVertBorder()) > view->GetClientHeight();
        bool shown = false;
        for (QScrollBar* bar : view->GetClientWidget()->parentWidget()->findChildren<QScrollBar*>())
            shown = shown || (bar->orientation() == Qt::Vertical && bar->isVisible());
        if (shown != needed)
            return needed ? "no vertical scroll bar shows" : "a vertical scroll bar shows";
        // The screen shows the cells as the view drew them.
        TBitmap drawn;
        drawn.SetPixelFormat(pf24bit);
        drawn.SetSize(view->GetClientWidth(), view->GetClientHeight());
        TBitmap& back = *view->GetBackBuffer();
        for (int32_t y = 0; y < drawn.GetHeight(); ++y)
            std::copy_n(back.ScanLine(y), 3 * drawn.GetWidth(), drawn.ScanLine(y));
        const QPoint at = view->GetClientWidget()->mapToGlobal(QPoint(0, 0));
        return qm::test::ScreenMismatch(at.x(), at.y(), drawn);
    };
    EXPECT_EQ(qm::test::Settled(laidOut), "") << "when the window shows";

    // Wider, the rows fit without the bar.
    ASSERT_TRUE(qm::test::ResizeXWindow(XWindowOf(*form), 720, 300));
    EXPECT_EQ(qm::test::Settled([&] { return view->GetClientWidth() > 600 ? laidOut() : "the window is not resized"; }),
              "")
        << "after a resize";
}

} // namespace

// The batch this file may be compiled in goes on after it.
#undef SKIP_WITHOUT_X_SERVER
