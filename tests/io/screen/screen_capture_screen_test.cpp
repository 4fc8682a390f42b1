// Screen capture on a real X server: the whole screen as ImageMagick's import reads the root window, the arrow
// drawn at a fixed pointer, and the active window and its client area, told by the window manager's property or
// found among the program's own windows.
#include "io/component/corvane_io.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/window.h"
#include "platform/ui/windows/window_enabling.h"
#include "support/command_output.h"
#include "support/netpbm.h"
#include "support/virtual_display.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first row where the picture differs from the Netpbm picture (P6), described; empty when they agree. Whole
// rows are compared at once: a screen has two million pixels.
std::string Mismatch(TCVBitmap& Picture, const qm::test::TNetpbm& Reference)
{
    if (Picture.GetWidth() != Reference.Width || Picture.GetHeight() != Reference.Height)
        return "the size differs: " + std::to_string(Picture.GetWidth()) + "x" + std::to_string(Picture.GetHeight());
    std::vector<uint8_t> bgr(static_cast<size_t>(Reference.Width) * 3);
    for (int32_t y = 0; y < Reference.Height; ++y) {
        const std::vector<uint8_t>& rgb = Reference.Rows[static_cast<size_t>(y)];
        for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
            bgr[i] = rgb[i + 2];
            bgr[i + 1] = rgb[i + 1];
            bgr[i + 2] = rgb[i];
        }
        if (std::memcmp(Picture.GetScanLine(y), bgr.data(), bgr.size()) != 0)
            return "row " + std::to_string(y) + " differs";
    }
    return {};
}

class ScreenCaptureOnX : public testing::Test
{
protected:
    void SetUp() override
    {
        const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
        if (display == nullptr || !display->Started())
            GTEST_SKIP() << "no X server could be started: "
                         << (display != nullptr ? display->Failure() : std::string("none was tried"));
        // A form with a picture in it, so that the screen is more than its black background.
        Form = MakeComponent<TForm>(nullptr);
        Form->SetBounds(100, 80, 300, 220);
        View = TComponent::Create<TCorvaneView>(Form.get());
        TCorvaneView* view = View;
        view->SetParent(Form.get());
        view->SetBounds(10, 10, 200, 150);
        TCVBitmap& b = *view->GetCVBitmap();
        b.Allocate(200, 150, cv24RGB);
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                uint8_t* p = b.GetScanLine(y) + 3 * x;
                p[0] = static_cast<uint8_t>(x * 3 + y);
                p[1] = static_cast<uint8_t>(y * 5);
                p[2] = static_cast<uint8_t>(x ^ y);
            }
        Form->Show();
        view->Update();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->GetClientWidget()->window()));
        SetActiveWindow(Form->GetHandle());
        QApplication::processEvents();
    }
    void TearDown() override { qm::SetFixedCursorPos(std::nullopt); }

    // The root window's pixels as ImageMagick reads them.
    static qm::test::TNetpbm ImportRoot()
    {
        return qm::test::ReadNetpbm(qm::test::CommandOutput("import -window root -depth 8 ppm:-", "imagemagick"));
    }
    // Captures into a fresh picture.
    std::unique_ptr<TCVBitmap> Capture(TCVCSSource Source, TCursor Cursor)
    {
        IO->CaptureFromScreen(Source, Cursor);
        auto copy = std::make_unique<TCVBitmap>();
        copy->Assign(IO->GetCVBitmap());
        return copy;
    }
    // The part of a whole-screen picture at Area.
    static qm::test::TNetpbm Part(const TCVBitmap& Screen, const TRect& Area)
    {
        qm::test::TNetpbm part;
        part.Kind = '6';
        part.Width = Area.Right - Area.Left;
        part.Height = Area.Bottom - Area.Top;
        for (int32_t y = Area.Top; y < Area.Bottom; ++y) {
            std::vector<uint8_t> row;
            const uint8_t* in = const_cast<TCVBitmap&>(Screen).GetScanLine(y);
            for (int32_t x = Area.Left; x < Area.Right; ++x)
                row.insert(row.end(), {in[x * 3 + 2], in[x * 3 + 1], in[x * 3]});
            part.Rows.push_back(row);
        }
        return part;
    }

    TComponentPtr<TForm> Form;
    TCorvaneView* View = nullptr;
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
};

TEST_F(ScreenCaptureOnX, TheWholeScreenIsWhatImportReadsFromTheRoot)
{
    IO->CaptureFromScreen(cvcsScreen, crNone);
    EXPECT_EQ(Mismatch(*IO->GetCVBitmap(), ImportRoot()), "");
    // The form's picture is on the screen, not only the black background.
    const QPoint at = View->GetClientWidget()->mapToGlobal(QPoint(0, 0));
    const uint8_t* p = IO->GetCVBitmap()->GetScanLine(at.y() + 7) + (at.x() + 9) * 3;
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{9 * 3 + 7, 7 * 5, 9 ^ 7}));
}

TEST_F(ScreenCaptureOnX, TheArrowAppearsAtTheFixedPointerAndNothingElseChanges)
{
    qm::SetFixedCursorPos(TPoint{150, 120});
    const auto plain = Capture(cvcsScreen, crNone);
    const auto withArrow = Capture(cvcsScreen, crHandPoint);
    ASSERT_EQ(plain->GetWidth(), withArrow->GetWidth());
    ASSERT_EQ(plain->GetHeight(), withArrow->GetHeight());
    const auto width = static_cast<size_t>(plain->GetWidth()) * 3;
    int32_t changed = 0;
    for (int32_t y = 0; y < plain->GetHeight(); ++y) {
        const uint8_t* a = plain->GetScanLine(y);
        const uint8_t* b = withArrow->GetScanLine(y);
        if (y < 120 || y >= 152) {
            ASSERT_EQ(std::memcmp(a, b, width), 0) << "row " << y;
            continue;
        }
        // The arrow's box spans x 150 to 181.
        ASSERT_EQ(std::memcmp(a, b, 150 * 3), 0) << "row " << y;
        ASSERT_EQ(std::memcmp(a + 182 * 3, b + 182 * 3, width - 182 * 3), 0) << "row " << y;
        for (int32_t x = 150; x < 182; ++x)
            changed += std::memcmp(a + x * 3, b + x * 3, 3) != 0 ? 1 : 0;
    }
    EXPECT_GT(changed, 50) << "an arrow's worth of pixels";
    const uint8_t* tip = withArrow->GetScanLine(120) + 150 * 3;
    EXPECT_EQ(tip[0] | tip[1] | tip[2], 0) << "the tip is black";
}

TEST_F(ScreenCaptureOnX, TheProgramsActiveWindowAndItsClientArea)
{
    const auto screen = Capture(cvcsScreen, crNone);
    TRect window;
    ASSERT_TRUE(GetWindowRect(Form->GetHandle(), window));
    const QPoint client = Form->GetClientWidget()->mapToGlobal(QPoint(0, 0));
    const TRect clientArea{client.x(), client.y(), client.x() + Form->GetClientWidth(),
                           client.y() + Form->GetClientHeight()};
    EXPECT_EQ(Mismatch(*Capture(cvcsForegroundWindow, crNone), Part(*screen, window)), "");
    EXPECT_EQ(Mismatch(*Capture(cvcsForegroundWindowClient, crNone), Part(*screen, clientArea)), "");
}

TEST_F(ScreenCaptureOnX, AWindowTheWindowManagerNamesActive)
{
    // As a window manager would: the root's _NET_ACTIVE_WINDOW names the form's own X window.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_ACTIVE_WINDOW";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
    ASSERT_TRUE(atom);
    QWidget* top = Form->GetClientWidget()->window();
    const auto id = static_cast<xcb_window_t>(top->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &id);
    xcb_flush(c);
    // Another window of the program is its active one now: the window manager's word counts.
    const auto other = MakeComponent<TForm>(nullptr);
    other->SetBounds(600, 500, 120, 90);
    other->Show();
    SetActiveWindow(other->GetHandle());
    QApplication::processEvents();

    const auto screen = Capture(cvcsScreen, crNone);
    const QPoint at = top->mapToGlobal(QPoint(0, 0));
    const TRect area{at.x(), at.y(), at.x() + top->width(), at.y() + top->height()};
    EXPECT_EQ(Mismatch(*Capture(cvcsForegroundWindow, crNone), Part(*screen, area)), "");
    xcb_delete_property(c, root, atom->atom);
    xcb_flush(c);
}

} // namespace
