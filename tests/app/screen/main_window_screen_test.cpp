// The main window on a real X server, driven as a user drives it: "Load image" with the path typed into the open
// dialog, the script typed into the editor, "Execute", "Undo", a scroll-bar click, a thumb drag and the wheel.
// After each step the screen's own pixels over the view (grabbed from the root window) are compared with the
// picture itself, so that a view which paints from anything but its picture shows up here. Runaway scripts are
// stopped by Escape pressed on the X server and by the close request a window manager sends.
#include "app/main_window.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/base/system_colours.h"
#include "support/bmp_picture.h"
#include "support/scratch_folder.h"
#include "support/screen_grab.h"
#include "support/test_paths.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "support/x_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <sys/stat.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qm::test::Inverted;
using qm::test::MakeRowPicture;
using qm::test::TRowPicture;

// The inversion script, typed line by line as a user types it.
const std::vector<std::string> kInvertLines{
    "local img = TLuaImageWrap(outputImage)", "img:ResetScan()",      "repeat", "local b, g, r = img:GetScanBGR()",
    "img:SetScanBGR(255-b, 255-g, 255-r)",    "until img:ScanNext()",
};

// What the screen should show at client point (x, y) of the view: a picture pixel as blue, green, red.
using TExpected = std::function<const uint8_t*(int32_t x, int32_t y)>;

// The first client point of the W x H area at (Left, Top) where the screen differs from Expected, described;
// empty when every pixel agrees.
std::string ScreenMismatch(QWidget& Client, int32_t Left, int32_t Top, int32_t W, int32_t H, const TExpected& Expected)
{
    const QPoint at = Client.mapToGlobal(QPoint(Left, Top));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, at.x(), at.y(), W, H)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.width() != W || shot.height() != H)
        return "the grab has the wrong size";
    for (int32_t y = 0; y < H; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t* p = Expected(Left + x, Top + y);
            const QRgb s = row[x];
            if (qBlue(s) != p[0] || qGreen(s) != p[1] || qRed(s) != p[2]) {
                std::ostringstream out;
                out << "client (" << Left + x << ", " << Top + y << ") shows rgb(" << qRed(s) << ", " << qGreen(s)
                    << ", " << qBlue(s) << "), the picture has rgb(" << int{p[2]} << ", " << int{p[1]} << ", "
                    << int{p[0]} << ")";
                return out.str();
            }
        }
    }
    return {};
}

// Input as the X server gets it from a mouse and a window manager, over a connection of its own (keys go through
// the tests' own key presses).
class TXServerInput
{
public:
    explicit TXServerInput(const std::string& Display) : FConnection(xcb_connect(Display.c_str(), nullptr)) {}
    ~TXServerInput() { xcb_disconnect(FConnection); }
    TXServerInput(const TXServerInput&) = delete;
    TXServerInput& operator=(const TXServerInput&) = delete;

    bool Connected() const { return xcb_connection_has_error(FConnection) == 0; }

    // The pointer moved to (X, Y) of the screen, as a mouse moves it.
    void MovePointer(int16_t X, int16_t Y)
    {
        xcb_test_fake_input(FConnection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, X, Y, 0);
        xcb_flush(FConnection);
    }

    // What a window manager sends when the user closes Window: WM_DELETE_WINDOW in a WM_PROTOCOLS message.
    void RequestClose(xcb_window_t Window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = Window;
        message.type = Atom("WM_PROTOCOLS");
        message.data.data32[0] = Atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(FConnection, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(FConnection);
    }

private:
    xcb_atom_t Atom(const char* Name)
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, std::strlen(Name), Name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t* FConnection;
};

// Runs Act once Form's console shows Line as its first line, looking at each turn of the event loop (a running
// script lets in posted events and the window system's; a posted event is looked at in the turn after it came).
class TActWhenConsoleShows : public QObject
{
public:
    TActWhenConsoleShows(TForm1& Form, std::string Line, std::function<void()> Act)
        : FForm(Form), FLine(std::move(Line)), FAct(std::move(Act))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    bool Acted() const { return FActed; }

protected:
    void customEvent(QEvent* Event) override
    {
        (void)Event;
        if (FForm.memoLuaConsole->GetLines()->GetStrings(0) != FLine) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            return;
        }
        FActed = true;
        FAct();
    }

private:
    TForm1& FForm;
    std::string FLine;
    std::function<void()> FAct;
    bool FActed = false;
};

// Whether the screen shows text in the console below its two progress lines: where a run's end is written. Pixels
// that differ from the console's empty bottom right count as text.
bool ConsoleShowsTheEnd(TForm1& Form)
{
    auto* editor = static_cast<QPlainTextEdit*>(Form.memoLuaConsole->GetClientWidget());
    QWidget& viewport = *editor->viewport();
    const int32_t line = QFontMetrics(editor->font()).lineSpacing();
    const QPoint at = viewport.mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, at.x(), at.y(), viewport.width(), viewport.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.height() < 4 * line + 8)
        return false;
    const QRgb empty = shot.pixel(shot.width() - 3, shot.height() - 3);
    int32_t text = 0;
    for (int32_t y = 2 * line + 6; y < 4 * line + 4; ++y)
        for (int32_t x = 0; x < shot.width(); ++x)
            text += shot.pixel(x, y) != empty ? 1 : 0;
    return text > 20;
}

// Looks, as the view starts its first paint after a run's end came into the console, at what Look answers then.
template <typename T>
class TAtViewPaintAfterRun : public QObject
{
public:
    TAtViewPaintAfterRun(TForm1& Form, std::function<T()> Look) : FForm(Form), FLook(std::move(Look))
    {
        Form.cvnView->GetClientWidget()->installEventFilter(this);
    }
    ~TAtViewPaintAfterRun() override { FForm.cvnView->GetClientWidget()->removeEventFilter(this); }
    TAtViewPaintAfterRun(const TAtViewPaintAfterRun&) = delete;
    TAtViewPaintAfterRun& operator=(const TAtViewPaintAfterRun&) = delete;

    // Empty before that paint came.
    const std::optional<T>& Seen() const { return FSeen; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        (void)Watched;
        if (Event->type() == QEvent::Paint && !FSeen && FForm.memoLuaConsole->GetLines()->GetCount() > 2)
            FSeen = FLook();
        return false;
    }

private:
    TForm1& FForm;
    std::function<T()> FLook;
    std::optional<T> FSeen;
};

// The memory files that hold pictures' pixels for the script's runs, open in this process, by inode.
std::set<ino_t> PictureBlocks()
{
    std::set<ino_t> blocks;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        struct stat about
        {
        };
        if (!error && target.rfind("/memfd:quillmere-picture", 0) == 0 && ::stat(entry.path().c_str(), &about) == 0)
            blocks.insert(about.st_ino);
    }
    return blocks;
}

class ScreenFlow : public testing::Test
{
protected:
    void SetUp() override
    {
        const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
        if (display == nullptr || !display->Started())
            GTEST_SKIP() << "no X server could be started: "
                         << (display != nullptr ? display->Failure() : std::string("none was tried"));
        Form = TComponent::Create<TForm1>(nullptr);
        Form->Show();
        QWidget* window = Form->GetClientWidget()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qm::test::kScreenStateBoundMs));
    }

    void TearDown() override
    {
        if (Form != nullptr)
            Form->Free();
    }

    QWidget& ViewClient() const { return *Form->cvnView->GetClientWidget(); }

    // The view's scroll bar of that orientation (a child of its frame widget).
    QScrollBar* Bar(Qt::Orientation Orientation) const
    {
        for (QScrollBar* bar : ViewClient().parentWidget()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if (bar->orientation() == Orientation)
                return bar;
        return nullptr;
    }

    // Where the bar's thumb is, as its style lays it out.
    static QRect Thumb(QScrollBar& Bar)
    {
        QStyleOptionSlider option;
        option.initFrom(&Bar);
        option.orientation = Bar.orientation();
        option.minimum = Bar.minimum();
        option.maximum = Bar.maximum();
        option.sliderPosition = Bar.sliderPosition();
        option.sliderValue = Bar.value();
        option.pageStep = Bar.pageStep();
        option.singleStep = Bar.singleStep();
        option.subControls = QStyle::SC_All;
        return Bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &Bar);
    }

    static void Press(TButton* Button) { QTest::mouseClick(Button->GetClientWidget(), Qt::LeftButton); }

    // Presses "Load image", Tick running every few milliseconds meanwhile from whatever loop runs then (the open
    // dialog's too).
    void PressLoadImage(const std::function<void()>& Tick)
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, Tick);
        poll.start();
        Press(Form->Button1);
        poll.stop();
    }

    // When the path is typed: once the window system has made the dialog active with the focus in the name
    // field, or as soon as the dialog shows, before the window system has got to it (a quick user).
    enum class TTyping
    {
        WhenActive,
        AtOnce
    };

    // Writes Picture into a BMP file, presses "Load image" and types the file's path into the open dialog.
    void Load(const TRowPicture& Picture, TTyping Typing = TTyping::WhenActive, const char* Name = "picture.bmp")
    {
        const fs::path path = FDir.Path() / Name;
        qm::test::WriteBmp(path, Picture);
        LoadPath(path, Typing);
        ASSERT_EQ(Form->cvnView->GetCVBitmap()->GetWidth(), Picture.Width);
        ASSERT_EQ(Form->cvnView->GetCVBitmap()->GetHeight(), Picture.Height);
    }

    // Presses "Load image" and types Path into the open dialog.
    void LoadPath(const fs::path& Path, TTyping Typing = TTyping::WhenActive)
    {
        // Each dialog that comes up is seen once by the poll: the first gets the path typed, any later one is
        // cancelled and counted, so that a click that opens the dialog twice fails instead of waiting forever.
        int32_t shown = 0;
        bool typed = false;
        QWindow* owner = nullptr;
        bool busy = false;
        PressLoadImage([&] {
            QFileDialog* dialog = Form->openDialog->GetDialogWindow();
            if (busy || dialog == nullptr || !dialog->isVisible())
                return;
            const qm::TFlagScope acting(busy);
            if (++shown > 1) {
                dialog->reject();
                return;
            }
            owner = dialog->windowHandle()->transientParent();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Typed with the focus in the name field, as a user types: the dialog's completion then follows the
            // text instead of keeping every folder it passed selected.
            if (Typing == TTyping::AtOnce && edit != nullptr) {
                QTest::keyClicks(edit, QString::fromStdString(Path.string()));
                QTest::keyClick(edit, Qt::Key_Return);
                typed = !dialog->isVisible();
            } else if (edit != nullptr &&
                       (dialog->activateWindow(), QTest::qWaitForWindowActive(dialog, qm::test::kScreenStateBoundMs))) {
                edit->setFocus(Qt::OtherFocusReason);
                QTest::keyClicks(edit, QString::fromStdString(Path.string()));
                QTest::keyClick(edit, Qt::Key_Return);
                typed = !dialog->isVisible();
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(typed) << "the open dialog did not take the typed path";
        ASSERT_EQ(shown, 1) << "one click on \"Load image\" opens the dialog once";
        EXPECT_EQ(owner, Form->GetClientWidget()->window()->windowHandle())
            << "the dialog belongs to the main window, so that it stays above it";
    }

    // Types Lines into the editor in place of its text, Return between them, and presses "Execute"; the run
    // finishes.
    void TypeAndExecute(const std::vector<std::string>& Lines)
    {
        TypeAndPressExecute(Lines);
        TMemoLines& console = *Form->memoLuaConsole->GetLines();
        ASSERT_GT(console.GetCount(), 0);
        ASSERT_EQ(console.GetStrings(console.GetCount() - 1), "Finished.") << Form->memoLuaConsole->GetText();
    }

    void TypeAndPressExecute(const std::vector<std::string>& Lines)
    {
        auto* editor = static_cast<QPlainTextEdit*>(Form->memoLua->GetClientWidget());
        QTest::mouseClick(editor->viewport(), Qt::LeftButton);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QString::fromStdString(Lines[i]));
        }
        Press(Form->Button2);
    }

    // Lets the window system deliver what is pending and compares the whole client area with Picture as the
    // view shows it at 100 %: shifted by the origin, or centred when smaller than the client. The comparison is
    // repeated while events arrive, for at most a few seconds, since an X server draws when it gets to it.
    std::string ShowsAt100(const TRowPicture& Picture)
    {
        TCorvaneView& v = *Form->cvnView;
        const int32_t cw = v.GetClientWidth();
        const int32_t ch = v.GetClientHeight();
        const int32_t left = Picture.Width < cw ? (cw - Picture.Width) / 2 : -v.GetViewX();
        const int32_t top = Picture.Height < ch ? (ch - Picture.Height) / 2 : -v.GetViewY();
        const int32_t x1 = std::max(left, 0), y1 = std::max(top, 0);
        const int32_t x2 = std::min(left + Picture.Width, cw), y2 = std::min(top + Picture.Height, ch);
        if (v.GetZoomX() != 100 || v.GetZoomY() != 100)
            return "the view is not at 100 %";
        return Settled(x1, y1, x2 - x1, y2 - y1, [&](int32_t x, int32_t y) {
            return &Picture.Rows[static_cast<size_t>(y - top)][3 * static_cast<size_t>(x - left)];
        });
    }

    std::string Settled(int32_t Left, int32_t Top, int32_t W, int32_t H, const TExpected& Expected)
    {
        QElapsedTimer clock;
        clock.start();
        std::string mismatch;
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            mismatch = ScreenMismatch(ViewClient(), Left, Top, W, H, Expected);
        } while (!mismatch.empty() && clock.elapsed() < qm::test::kScreenStateBoundMs);
        return mismatch;
    }

    // The view's picture as rows, top first.
    TRowPicture Shown() const
    {
        TCVBitmap& b = *Form->cvnView->GetCVBitmap();
        TRowPicture p{b.GetWidth(), b.GetHeight(), {}};
        for (int32_t y = 0; y < b.GetHeight(); ++y) {
            const uint8_t* row = b.GetScanLine(y);
            p.Rows.emplace_back(row, row + 3 * static_cast<size_t>(b.GetWidth()));
        }
        return p;
    }

    enum class TStopBy
    {
        Escape,
        Close
    };

    // Each runaway script started with "Execute", and stopped by Stop once the console's running time has
    // moved on (the window took events and painted while the script ran): the run ends, the console says so as
    // for any failed run, the screen shows what the script wrote, and "Undo" brings back Picture.
    void StopRunaways(const TRowPicture& Picture, TStopBy Stop)
    {
        const std::vector<std::vector<std::string>> runaways{
            {"while true do end"},
            {"local img = TLuaImageWrap(outputImage)",
             "while true do img:ResetScan() repeat local b, g, r = img:GetScanBGR() img:SetScanBGR(255 - b, 255 - g, "
             "255 - r) until img:ScanNext() end"},
            {"local s = '' while true do s = s .. 'x' end"},
        };
        TXServerInput x(qm::test::RunDisplay()->Name());
        ASSERT_TRUE(x.Connected());
        const qm::TValueScope<std::string> timeFormat(FormatSettings.LongTimeFormat, "hh:nn:ss",
                                                      FormatSettings.LongTimeFormat);
        QWidget* window = Form->GetClientWidget()->window();
        for (const std::vector<std::string>& script : runaways) {
            SCOPED_TRACE(script.back());
            if (!window->isVisible()) {
                Form->Show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qm::test::kScreenStateBoundMs));
            }
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window, qm::test::kScreenStateBoundMs));
            const QPoint inside = window->mapToGlobal(QPoint(window->width() / 2, window->height() / 3));
            x.MovePointer(static_cast<int16_t>(inside.x()), static_cast<int16_t>(inside.y()));

            std::chrono::steady_clock::time_point stopped{};
            TActWhenConsoleShows stop(*Form, "Running...00:00:01", [&] {
                stopped = std::chrono::steady_clock::now();
                if (Stop == TStopBy::Escape)
                    ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyEscape)) << "no key types Escape";
                else
                    x.RequestClose(static_cast<xcb_window_t>(window->winId()));
            });
            // Whether the screen already shows the end: the console's end must not wait for the view to render the
            // picture again.
            const TAtViewPaintAfterRun<bool> consoleWatch(*Form, [this] { return ConsoleShowsTheEnd(*Form); });
            TypeAndPressExecute(script);
            const auto ended = std::chrono::steady_clock::now();
            ASSERT_TRUE(stop.Acted()) << "the running time never reached a second: " << Form->memoLuaConsole->GetText();
            const double seconds = std::chrono::duration<double>(ended - stopped).count();
            std::cout << (Stop == TStopBy::Escape ? "Escape" : "close") << " to the run's end: " << seconds * 1000
                      << " ms (" << script.back() << ")\n";
            // After Escape the window stays: the console shows the end at once, before the view paints the
            // picture again (its end on the screen is timed up to a bound against hangs).
            if (Stop == TStopBy::Escape) {
                while (!ConsoleShowsTheEnd(*Form) && std::chrono::steady_clock::now() - ended <
                                                         std::chrono::milliseconds(qm::test::kScreenStateBoundMs))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                const double shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
                std::cout << "Escape to the end on the console's screen: " << shown * 1000 << " ms\n";
                while (!consoleWatch.Seen() && std::chrono::steady_clock::now() - ended <
                                                   std::chrono::milliseconds(qm::test::kScreenStateBoundMs))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                EXPECT_EQ(consoleWatch.Seen(), std::optional<bool>(true))
                    << "the console shows the end before the view paints the picture again";
            }
            // A bound against hangs only; the time it takes is reported above.
            EXPECT_LT(seconds, 5.0);
            TMemoLines& console = *Form->memoLuaConsole->GetLines();
            ASSERT_EQ(console.GetCount(), 4) << Form->memoLuaConsole->GetText();
            EXPECT_EQ(console.GetStrings(2), "Failed! Reason: ");
            EXPECT_EQ(console.GetStrings(3), TLuaScripter::kStoppedText);
            EXPECT_EQ(window->isVisible(), Stop == TStopBy::Escape) << "a close request closes the window";
            if (Stop == TStopBy::Close) {
                Form->Show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qm::test::kScreenStateBoundMs));
            }
            EXPECT_EQ(ShowsAt100(Shown()), "") << "after the stop";
            Press(Form->Button3);
            EXPECT_EQ(ShowsAt100(Picture), "") << "after Undo";
        }
    }

    TForm1* Form = nullptr;

private:
    qm::test::TScratchFolder FDir;
};

// Before any picture is loaded the view shows the picture of its stored size, 872 x 574, in the button face: at
// the window's stored size without a scroll bar, and where the window was made smaller for a small screen (ctest
// runs this at 1024 x 700 too) with a scroll bar for each side the view cannot hold. Inside its border and beside
// its scroll bars the view is the button face throughout.
TEST_F(ScreenFlow, StartsWithThePictureOfItsStoredSize)
{
    TCorvaneView& v = *Form->cvnView;
    ASSERT_EQ(v.GetCVBitmap()->GetWidth(), 872);
    ASSERT_EQ(v.GetCVBitmap()->GetHeight(), 574);
    int32_t maxX = 0, maxY = 0;
    v.GetMaxViewXY(maxX, maxY);
    if (QGuiApplication::primaryScreen()->size().width() < 1305) {
        EXPECT_GT(maxX, 0) << "the window made narrower for the screen scrolls across the picture";
    }
    const auto shown = [this](Qt::Orientation Orientation) {
        const QScrollBar* bar = Bar(Orientation);
        return bar != nullptr && bar->isVisible() ? bar : nullptr;
    };
    QElapsedTimer clock;
    clock.start();
    while ((shown(Qt::Horizontal) != nullptr) != (maxX > 0) || (shown(Qt::Vertical) != nullptr) != (maxY > 0)) {
        if (clock.elapsed() > qm::test::kScreenStateBoundMs)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QScrollBar* across = shown(Qt::Horizontal);
    const QScrollBar* down = shown(Qt::Vertical);
    EXPECT_EQ(across != nullptr, maxX > 0) << "a scroll bar across where the view is narrower than the picture";
    EXPECT_EQ(down != nullptr, maxY > 0) << "a scroll bar down where the view is lower than the picture";
    // What the scroll bars take across and down.
    const int32_t room[2] = {down != nullptr ? down->width() : 0, across != nullptr ? across->height() : 0};
    const int32_t border = (v.GetWidth() - v.GetClientWidth()) / 2;
    const TColor face = ColorToRGB(clBtnFace);
    const uint8_t expected[3]{static_cast<uint8_t>(face >> 16), static_cast<uint8_t>(face >> 8),
                              static_cast<uint8_t>(face)};
    QWidget& frame = *ViewClient().parentWidget();
    clock.restart();
    std::string mismatch;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        mismatch = ScreenMismatch(frame, border, border, frame.width() - 2 * border - room[0],
                                  frame.height() - 2 * border - room[1], [&](int32_t, int32_t) { return expected; });
    } while (!mismatch.empty() && clock.elapsed() < qm::test::kScreenStateBoundMs);
    EXPECT_EQ(mismatch, "") << "the view's frame is " << frame.width() << " x " << frame.height();

    // The view starts at the picture's top-left corner, however much smaller than the picture the window was made:
    // a mark put at the picture's corner shows at the view's top-left on the screen.
    constexpr int32_t kMark = 6;
    constexpr uint8_t kMarked[3]{0, 0, 255};
    for (int32_t y = 0; y < kMark; ++y)
        for (int32_t x = 0; x < kMark; ++x)
            v.GetCVBitmap()->SetPixels_cv24RGB(x, y, TRGB{kMarked[0], kMarked[1], kMarked[2]});
    v.Update();
    clock.restart();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        mismatch = ScreenMismatch(ViewClient(), 0, 0, kMark, kMark, [&](int32_t, int32_t) { return kMarked; });
    } while (!mismatch.empty() && clock.elapsed() < qm::test::kScreenStateBoundMs);
    EXPECT_EQ(mismatch, "") << "the view starts at the picture's top-left corner";
}

// Lets events in until Done answers true, for at most a few seconds; whether it did.
bool WaitFor(const std::function<bool()>& Done)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() > qm::test::kScreenStateBoundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Window made active with its focus inside, as a window manager makes a new window (the display may run none).
bool TakesKeys(QWidget& Window)
{
    Window.activateWindow();
    return WaitFor(
        [&] { return QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == &Window; });
}

// The keyboard starts on "Load image", so that the first Tabs move the focus instead of changing the script. In
// the editor Tab indents and an Alt-key that is no access key types nothing; Ctrl+Tab leaves it.
TEST_F(ScreenFlow, TheKeysStartOnLoadImageAndCtrlTabLeavesTheEditor)
{
    QWidget& window = *Form->GetClientWidget()->window();
    ASSERT_TRUE(TakesKeys(window));
    EXPECT_TRUE(WaitFor([&] { return Form->Button1->Focused(); })) << "the focus starts on \"Load image\"";
    const std::string script = Form->memoLua->GetText();
    auto* editor = static_cast<QPlainTextEdit*>(Form->memoLua->GetClientWidget());
    for (int32_t i = 0; i < 8 && !editor->hasFocus(); ++i) {
        ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyTab));
        ASSERT_TRUE(qm::test::XEventsTaken());
    }
    ASSERT_TRUE(editor->hasFocus()) << "Tab reaches the editor";
    EXPECT_EQ(Form->memoLua->GetText(), script) << "the Tabs that reached the editor changed the script";
    ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyTab));
    ASSERT_TRUE(WaitFor([&] { return Form->memoLua->GetText() != script; })) << "Tab in the editor indents";
    const std::string indented = Form->memoLua->GetText();
    EXPECT_NE(indented.find('\t'), std::string::npos) << indented;
    ASSERT_TRUE(qm::test::PressXKey('7', {qm::test::kXKeyAlt}));
    ASSERT_TRUE(qm::test::XEventsTaken());
    EXPECT_EQ(Form->memoLua->GetText(), indented) << "Alt+7 typed into the script";
    ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyTab, {qm::test::kXKeyControl}));
    EXPECT_TRUE(WaitFor([&] { return !editor->hasFocus() && QApplication::focusWidget() != nullptr; }))
        << "Ctrl+Tab leaves the editor";
    EXPECT_EQ(Form->memoLua->GetText(), indented) << "Ctrl+Tab changed the script";
}

// A name typed into "Load image"'s dialog for no file is refused there with a message naming it as typed; once
// that is answered the dialog takes the keys again, and Escape leaves the picture as it was. No other window (an
// error box of a load) comes up.
TEST_F(ScreenFlow, AMissingNameTypedIntoTheOpenDialogIsRefusedThere)
{
    const TRowPicture before = Shown();
    std::string told, unexpected;
    bool stayed = false, acted = false, busy = false;
    PressLoadImage([&] {
        QFileDialog* dialog = Form->openDialog->GetDialogWindow();
        QWidget* modal = QApplication::activeModalWidget();
        if (busy)
            return;
        const qm::TFlagScope acting(busy);
        if (modal != nullptr && modal != dialog && (dialog == nullptr || !dialog->isAncestorOf(modal))) {
            unexpected = modal->windowTitle().toStdString();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                unexpected += ": " + box->text().toStdString();
            modal->close();
            return;
        }
        if (acted || dialog == nullptr || !dialog->isVisible())
            return;
        acted = true;
        dialog->activateWindow();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QPointer<QMessageBox> message;
        if (field != nullptr && QTest::qWaitForWindowActive(dialog, qm::test::kScreenStateBoundMs) &&
            qm::test::TypeXText("nosuchfile") && qm::test::PressXKey(qm::test::kXKeyReturn) &&
            WaitFor([&] { return (message = dialog->findChild<QMessageBox*>()) != nullptr && message->isVisible(); }) &&
            TakesKeys(*message)) {
            told = message->text().toStdString();
            // Answered, the message goes and the next key reaches the name field.
            stayed = qm::test::PressXKey(qm::test::kXKeyReturn) &&
                     WaitFor([&] { return message == nullptr || !message->isVisible(); }) && dialog->isVisible() &&
                     qm::test::TypeXText("x") && WaitFor([&] { return field->text() == "nosuchfilex"; });
            qm::test::PressXKey(qm::test::kXKeyEscape);
            WaitFor([&] { return !dialog->isVisible(); });
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_TRUE(acted) << "the open dialog never showed";
    EXPECT_EQ(told.rfind("nosuchfile\n", 0), 0U) << "the message reads \"" << told << "\"";
    EXPECT_TRUE(stayed) << "the dialog takes the keys again once the message is answered";
    EXPECT_EQ(unexpected, "") << "no other window";
    EXPECT_EQ(Shown(), before);
}

TEST_F(ScreenFlow, ExecuteShowsTheInvertedPictureAndUndoTheOriginal)
{
    const TRowPicture picture = MakeRowPicture(400, 300);
    Load(picture);
    EXPECT_EQ(ShowsAt100(picture), "") << "after loading";
    TypeAndExecute(kInvertLines);
    EXPECT_EQ(ShowsAt100(Inverted(picture)), "") << "after Execute";
    Press(Form->Button3);
    EXPECT_EQ(ShowsAt100(picture), "") << "after Undo";
}

TEST_F(ScreenFlow, AFailedRunShowsWhatTheScriptWroteBeforeItFailed)
{
    const TRowPicture picture = MakeRowPicture(400, 300);
    Load(picture);
    TypeAndPressExecute({"local img = TLuaImageWrap(outputImage)",
                         "for y = 0, 99 do for x = 0, 199 do img:SetImageBGR(x, y, 0, 0, 255) end end",
                         "error('stop')"});
    ASSERT_EQ(Form->memoLuaConsole->GetLines()->GetStrings(2), "Failed! Reason: ");
    // Rows count from the bottom in the script: its block is the bottom left corner.
    TRowPicture written = picture;
    for (size_t y = 200; y < 300; ++y)
        for (size_t x = 0; x < 200; ++x) {
            written.Rows[y][3 * x] = 0;
            written.Rows[y][3 * x + 1] = 0;
            written.Rows[y][3 * x + 2] = 255;
        }
    EXPECT_EQ(ShowsAt100(written), "") << "after the failed run";
    Press(Form->Button3);
    EXPECT_EQ(ShowsAt100(picture), "") << "after Undo";
}

TEST_F(ScreenFlow, EscapeStopsARunawayScript)
{
    const TRowPicture picture = MakeRowPicture(400, 300);
    Load(picture);
    StopRunaways(picture, TStopBy::Escape);
}

TEST_F(ScreenFlow, ClosingTheWindowStopsARunawayScript)
{
    const TRowPicture picture = MakeRowPicture(400, 300);
    Load(picture);
    StopRunaways(picture, TStopBy::Close);
}

// A picture loaded after runs is readied while the last run's undo entry still holds one of that run's blocks, so
// that the new picture gets a block of its own besides, and the next press, which clears the entry, leaves one
// block more than a picture's two. Giving its memory back takes milliseconds: that press (clicked on the X server)
// lets no block go and makes none before the view has painted its result, and only a picture's two stay after it.
TEST_F(ScreenFlow, TheFirstPressAfterALoadLetsGoOfTheSpareBlockOnceItsResultIsShown)
{
    const TRowPicture picture = MakeRowPicture(400, 300);
    Load(picture);
    TypeAndExecute(kInvertLines);
    TypeAndExecute(kInvertLines);
    Load(Inverted(picture), TTyping::WhenActive, "inverted.bmp");
    TCVBitmap& shown = *Form->cvnView->GetCVBitmap();
    ASSERT_TRUE(WaitFor([&] { return shown.GetWrapsForeignMemory(); })) << "the loaded picture is readied";
    const std::set<ino_t> before = PictureBlocks();
    ASSERT_EQ(before.size(), 3u) << "the undo entry's, the picture's and the next output's";
    // The view's paints of the load are over before the press (the console still shows the earlier run's end).
    ASSERT_EQ(ShowsAt100(Inverted(picture)), "") << "after the second load";

    const TAtViewPaintAfterRun<std::set<ino_t>> atPaint(*Form, PictureBlocks);
    QWidget& execute = *Form->Button2->GetClientWidget();
    const QPoint middle = execute.mapToGlobal(execute.rect().center());
    ASSERT_TRUE(qm::test::ClickXPointer(middle.x(), middle.y()));
    TMemoLines& console = *Form->memoLuaConsole->GetLines();
    ASSERT_TRUE(WaitFor([&] { return atPaint.Seen().has_value(); })) << Form->memoLuaConsole->GetText();
    EXPECT_EQ(console.GetStrings(console.GetCount() - 1), "Finished.");
    EXPECT_EQ(*atPaint.Seen(), before) << "the blocks as the view paints the result";
    EXPECT_TRUE(WaitFor([] { return PictureBlocks().size() == 2; })) << "a picture's two blocks stay";
    EXPECT_EQ(ShowsAt100(picture), "") << "after Execute";
    Press(Form->Button3);
    EXPECT_EQ(ShowsAt100(Inverted(picture)), "") << "after Undo";
}

// A layers file brings layers with their own places into the view; the picture loaded after it is the view's one
// picture again, centred, and "Execute" and "Undo" act on it.
TEST_F(ScreenFlow, APictureLoadedAfterALayersFileIsShownAlone)
{
    const TRowPicture picture = MakeRowPicture(400, 300);
    Load(picture);
    ASSERT_EQ(ShowsAt100(picture), "") << "before the layers file";
    LoadPath(fs::path(qm::test::TestDataDir()) / "viewer_files" / "layers.lyr");
    ASSERT_GT(Form->cvnView->GetLayersCount(), 1) << "the layers file must bring layers, or this proves nothing";
    Load(picture);
    EXPECT_EQ(Form->cvnView->GetLayersCount(), 1);
    EXPECT_EQ(ShowsAt100(picture), "") << "after the layers file";
    TypeAndExecute(kInvertLines);
    EXPECT_EQ(ShowsAt100(Inverted(picture)), "") << "after Execute";
    Press(Form->Button3);
    EXPECT_EQ(ShowsAt100(picture), "") << "after Undo";
}

// The dialog remembers the file chosen last and opens in its folder; a path typed over that, as soon as the
// dialog shows, opens the typed file each time.
TEST_F(ScreenFlow, APathTypedAtOnceOpensTheFileInEveryDialogOfTheSession)
{
    const TRowPicture wide = MakeRowPicture(40, 30);
    const TRowPicture tall = MakeRowPicture(20, 50);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("dialog " + std::to_string(i + 1));
        if (i % 2 == 0)
            Load(wide, TTyping::AtOnce, "wide.bmp");
        else
            Load(tall, TTyping::AtOnce, "tall.bmp");
    }
}

// The picture after Steps ran on it through a processing component of its own, not through the view.
TRowPicture Processed(const TRowPicture& Picture, int32_t Steps, const std::function<void(TCorvaneProc&)>& Step)
{
    TCVBitmap bitmap;
    bitmap.Allocate(Picture.Width, Picture.Height, cv24RGB);
    for (int32_t y = 0; y < Picture.Height; ++y)
        std::copy(Picture.Rows[static_cast<size_t>(y)].begin(), Picture.Rows[static_cast<size_t>(y)].end(),
                  bitmap.GetScanLine(y));
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAutoUndo(false);
    proc->SetAttachedCVBitmap(&bitmap);
    for (int32_t i = 0; i < Steps; ++i)
        Step(*proc);
    proc->SetAttachedCVBitmap(nullptr);
    TRowPicture result{Picture.Width, Picture.Height, {}};
    for (int32_t y = 0; y < Picture.Height; ++y) {
        const uint8_t* row = bitmap.GetScanLine(y);
        result.Rows.emplace_back(row, row + 3 * static_cast<size_t>(Picture.Width));
    }
    return result;
}

TEST_F(ScreenFlow, AnEffectMethodShowsItsResultOnce)
{
    const TRowPicture picture = MakeRowPicture(400, 300);
    const auto lens = [](TCorvaneProc& proc) { proc.Lens(100, 50, 200, 200, 1.8); };
    const TRowPicture once = Processed(picture, 1, lens);
    ASSERT_NE(once, Processed(picture, 2, lens)) << "a second lens must show, or the check below proves nothing";
    Load(picture);
    TypeAndExecute({"TLuaImageWrap(outputImage):procLens(100, 50, 200, 200, 1.8)"});
    EXPECT_EQ(ShowsAt100(once), "") << "after Execute";
    Press(Form->Button3);
    EXPECT_EQ(ShowsAt100(picture), "") << "after Undo";
}

TEST_F(ScreenFlow, ScrollBarsAndTheWheelMoveTheScriptedPicture)
{
    // Larger than the view both ways, so that both bars show.
    const TRowPicture picture = MakeRowPicture(1000, 700);
    Load(picture);
    ASSERT_EQ(ShowsAt100(picture), "") << "after loading";
    TypeAndExecute(kInvertLines);
    const TRowPicture inverted = Inverted(picture);
    ASSERT_EQ(ShowsAt100(inverted), "") << "after Execute";

    // A click on the horizontal bar's track right of the thumb pages right.
    QScrollBar* horizontal = Bar(Qt::Horizontal);
    ASSERT_NE(horizontal, nullptr);
    ASSERT_TRUE(horizontal->isVisible());
    const QRect thumb = Thumb(*horizontal);
    QTest::mouseClick(horizontal, Qt::LeftButton, {}, QPoint(thumb.right() + 8, thumb.center().y()));
    TCorvaneView& v = *Form->cvnView;
    int32_t maxX = 0, maxY = 0;
    v.GetMaxViewXY(maxX, maxY);
    EXPECT_EQ(v.GetViewX(), std::min(v.GetClientWidth(), maxX)) << "a page is the client's width";
    EXPECT_EQ(ShowsAt100(inverted), "") << "after a click on the scroll bar";

    // Dragging the vertical thumb down moves the picture up.
    QScrollBar* vertical = Bar(Qt::Vertical);
    ASSERT_NE(vertical, nullptr);
    const QPoint grip = Thumb(*vertical).center();
    QTest::mousePress(vertical, Qt::LeftButton, {}, grip);
    QTest::mouseMove(vertical, grip + QPoint(0, 40));
    QTest::mouseRelease(vertical, Qt::LeftButton, {}, grip + QPoint(0, 40));
    EXPECT_GT(v.GetViewY(), 0) << "the thumb drag moved the origin";
    EXPECT_EQ(ShowsAt100(inverted), "") << "after a thumb drag";

    // One notch of the wheel forward zooms out by 8 %.
    QWidget& client = ViewClient();
    const QPoint centre(v.GetClientWidth() / 2, v.GetClientHeight() / 2);
    QWheelEvent wheel(centre, client.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&client, &wheel);
    EXPECT_EQ(v.GetZoomX(), 92);
    EXPECT_EQ(v.GetZoomY(), 92);
    // Each screen pixel of the drawn picture is the picture pixel the view's coordinates put under it.
    int32_t x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    v.GetRenderRectangles(x, y, w, h, sx, sy, sw, sh);
    w = std::min(w, v.GetClientWidth() - x);
    h = std::min(h, v.GetClientHeight() - y);
    EXPECT_EQ(
        Settled(x, y, w, h,
                [&](int32_t cx, int32_t cy) {
                    return &inverted.Rows[static_cast<size_t>(v.YScr2Bmp(cy))][3 * static_cast<size_t>(v.XScr2Bmp(cx))];
                }),
        "")
        << "after the wheel";
}

} // namespace
