// The main window driven as a user would: its layout, "Load image" through the open dialog, "Execute" with the
// console's lines, and "Undo".
#include "app/main_window.h"
#include "app/user_locale.h"
#include "platform/base/datetime.h"
#include "platform/base/strings.h"
#include "platform/base/system_colours.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/windows/modal.h"
#include "script/script_worker.h"
#include "support/bmp_picture.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TPicture = qm::test::TRowPicture;
using qm::test::Inverted;
using qm::test::WriteBmp;

TPicture MakePicture(int32_t Width, int32_t Height)
{
    return qm::test::MakeRowPicture(Width, Height);
}

// Scripts as a user pastes them.
constexpr const char* kInvert = R"(local src = TLuaImageWrap(inputImage)
local dst = TLuaImageWrap(outputImage)
local w, h = src:GetImageSize()
for y = 0, h - 1 do
  for x = 0, w - 1 do
    local b, g, r = src:GetImageBGR(x, y)
    dst:SetImageBGR(x, y, 255 - b, 255 - g, 255 - r)
  end
end)";

class MainWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        FSavedTimeFormat = FormatSettings.LongTimeFormat;
        FormatSettings.LongTimeFormat = "hh:nn:ss";
        // The clock stands still: a run starts a process of its own, which on a loaded machine may take a second,
        // and the console's running time would then depend on the machine.
        qm::SetNowSource([] { return TDateTime(46000.5); });
        // A desktop the stored window fits on, whatever screen the tests run with.
        qm::SetWorkArea(TRect{0, 0, 1920, 1080});
        Form = TComponent::Create<TForm1>(nullptr);
        Form->Show();
    }

    void TearDown() override
    {
        qm::SetModalAnswer(nullptr);
        Form->Free();
        qm::SetWorkArea(std::nullopt);
        qm::SetNowSource(nullptr);
        FormatSettings.LongTimeFormat = FSavedTimeFormat;
    }

    // Writes the picture into a file and loads it with "Load image", choosing it in the open dialog.
    void Load(const TPicture& Picture, const std::string& Name = "picture.bmp")
    {
        const fs::path path = FDir.Path() / Name;
        WriteBmp(path, Picture);
        LoadFile(path);
    }

    void LoadFile(const fs::path& Path)
    {
        qm::SetModalAnswer([Path](TObject& Window) {
            auto* dialog = dynamic_cast<TOpenCorvaneDialog*>(&Window);
            if (dialog == nullptr || dialog->GetDialogWindow() == nullptr)
                return mrCancel;
            dialog->GetDialogWindow()->selectFile(QString::fromStdString(Path.string()));
            return mrOk;
        });
        Form->Button1->Click();
        qm::SetModalAnswer(nullptr);
    }

    // The window shows what it holds, as it does by the time a user clicks, and "Execute" is clicked: the run
    // then paints only what changes while it runs.
    void Execute(const std::string& Script)
    {
        Form->memoLua->SetText(Script);
        QCoreApplication::processEvents();
        Form->Button2->Click();
    }

    void Undo() { Form->Button3->Click(); }

    std::vector<std::string> Console() const
    {
        std::vector<std::string> lines;
        TMemoLines& memo = *Form->memoLuaConsole->GetLines();
        for (int32_t i = 0; i < memo.GetCount(); ++i)
            lines.push_back(memo.GetStrings(i));
        return lines;
    }

    // The view's picture as 24-bit rows, top first.
    TPicture Shown() const { return PictureOf(*Form->cvnView); }

    static TPicture PictureOf(TCorvaneView& View)
    {
        TCVBitmap& b = *View.GetCVBitmap();
        TPicture p{b.GetWidth(), b.GetHeight(), {}};
        EXPECT_EQ(b.GetPixelFormat(), cv24RGB);
        for (int32_t y = 0; y < b.GetHeight(); ++y) {
            const uint8_t* row = b.GetScanLine(y);
            p.Rows.emplace_back(row, row + 3 * static_cast<size_t>(b.GetWidth()));
        }
        return p;
    }

    TForm1* Form = nullptr;

private:
    qm::test::TScratchFolder FDir;
    std::string FSavedTimeFormat;
};

const std::vector<std::string> kFinished{"Running...00:00:00", "Processing...0%", "Finished."};

TEST_F(MainWindow, IsLaidOutAsItsDescriptionAt96PixelsPerInch)
{
    EXPECT_EQ(Form->GetCaption(), "Quillmere");
    EXPECT_EQ(Form->GetBoundsRect(), (TRect{246, 169, 246 + 1305, 169 + 675}));
    EXPECT_EQ(Form->GetClientRect(), (TRect{0, 0, 1289, 637}));
    struct TPlace
    {
        const char* Name;
        TControl* Control;
        TRect Bounds;
        TWinControl* Parent;
    };
    const TPlace places[] = {
        {"Panel1", Form->Panel1, {0, 0, 1289, 576}, Form},
        {"Splitter1", Form->Splitter1, {873, 1, 880, 575}, Form->Panel1},
        {"Panel3", Form->Panel3, {880, 1, 1288, 575}, Form->Panel1},
        {"cvnView", Form->cvnView, {1, 1, 873, 575}, Form->Panel1},
        {"memoLua", Form->memoLua, {1, 1, 407, 416}, Form->Panel3},
        {"memoLuaConsole", Form->memoLuaConsole, {1, 416, 407, 573}, Form->Panel3},
        {"Panel2", Form->Panel2, {0, 576, 1289, 637}, Form},
        {"Button1", Form->Button1, {192, 21, 267, 46}, Form->Panel2},
        {"Button2", Form->Button2, {1024, 21, 1099, 46}, Form->Panel2},
        {"Button3", Form->Button3, {336, 21, 411, 46}, Form->Panel2},
    };
    for (const TPlace& p : places) {
        EXPECT_EQ(p.Control->GetBoundsRect(), p.Bounds) << p.Name;
        EXPECT_EQ(p.Control->GetParent(), p.Parent) << p.Name;
        EXPECT_EQ(p.Control->GetName(), p.Name);
    }
    EXPECT_EQ(Form->Button1->GetCaption(), "Load image");
    EXPECT_EQ(Form->Button2->GetCaption(), "Execute");
    EXPECT_EQ(Form->Button3->GetCaption(), "Undo");
    EXPECT_EQ(Form->Button2->GetAnchors(), (TAnchors{akRight, akBottom}));
    EXPECT_EQ(Form->memoLua->GetText(), "--Paste lua code here--\r\n");
    EXPECT_EQ(Form->memoLuaConsole->GetText(), "processing output (read only)\r\n");
    EXPECT_TRUE(Form->memoLuaConsole->GetReadOnly());
    EXPECT_FALSE(Form->memoLua->GetReadOnly());
    EXPECT_EQ(Form->memoLuaConsole->GetColor(), clMoneyGreen);
    EXPECT_EQ(Form->Splitter1->GetColor(), clActiveCaption);
    EXPECT_FALSE(Form->cvnView->GetLegacyBitmap());
    EXPECT_EQ(Form->CvnProc->GetAttachedCorvane(), Form->cvnView);
    EXPECT_EQ(Form->CvnProc->GetUndoLimit(), 1);
    EXPECT_TRUE(Form->openDialog->GetAutoSetFilter());
    EXPECT_NE(Form->GetScripter(), nullptr);
    EXPECT_EQ(Form->GetStartTime(), 0.0);
}

TEST_F(MainWindow, OpensWithinTheScreensWorkAreaAtItsStoredSizeWhereThatFits)
{
    struct TCase
    {
        const char* What;
        TRect Area;
        TRect Bounds;
    };
    const TCase cases[] = {
        {"room enough: the stored place", {0, 0, 1920, 1080}, {246, 169, 1551, 844}},
        {"1400 x 800: moved in, same size", {0, 0, 1400, 800}, {95, 125, 1400, 800}},
        {"a panel above and at the left", {60, 40, 1400, 800}, {95, 125, 1400, 800}},
        {"a panel below", {0, 0, 1400, 700}, {95, 25, 1400, 700}},
        {"smaller than the window: shrunk to the area", {0, 0, 1024, 600}, {0, 0, 1024, 600}},
        {"smaller than the smallest window: the smallest", {0, 0, 640, 360}, {0, 0, 700, 400}},
    };
    for (const TCase& c : cases) {
        qm::SetWorkArea(c.Area);
        TComponentPtr<TForm1> form = MakeComponent<TForm1>(nullptr);
        form->Show();
        EXPECT_EQ(form->GetBoundsRect(), c.Bounds) << c.What;
        // The buttons lie inside the window, so inside the area wherever the window is.
        const TRect bar = form->Panel2->GetBoundsRect();
        EXPECT_LE(bar.Bottom, form->GetClientRect().Bottom) << c.What;
    }
}

// Whether any two of Parent's child controls overlap, or one is empty or reaches outside Parent's client area.
std::string Crowding(TWinControl& Parent)
{
    const TRect client = Parent.GetClientRect();
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
        const TControl& a = *Parent.GetControls(i);
        const TRect r = a.GetBoundsRect();
        if (r.Right <= r.Left || r.Bottom <= r.Top || r.Left < client.Left || r.Top < client.Top ||
            r.Right > client.Right || r.Bottom > client.Bottom)
            return a.GetName() + " is empty or outside " + Parent.GetName();
        for (int32_t j = i + 1; j < Parent.GetControlCount(); ++j) {
            const TControl& b = *Parent.GetControls(j);
            const TRect s = b.GetBoundsRect();
            if (r.Left < s.Right && s.Left < r.Right && r.Top < s.Bottom && s.Top < r.Bottom)
                return a.GetName() + " and " + b.GetName() + " overlap";
        }
    }
    return {};
}

TEST_F(MainWindow, ShrinksNoFurtherThanWhereOneControlWouldCoverAnother)
{
    for (const TRect asked : {TRect{10, 10, 110, 110}, TRect{10, 10, 700, 900}, TRect{10, 10, 1000, 300}}) {
        Form->SetBoundsRect(asked);
        EXPECT_GE(Form->GetWidth(), 700);
        EXPECT_GE(Form->GetHeight(), 400);
        for (TWinControl* parent : std::initializer_list<TWinControl*>{Form, Form->Panel1, Form->Panel2, Form->Panel3})
            EXPECT_EQ(Crowding(*parent), "") << Form->GetWidth() << " x " << Form->GetHeight();
        // "Execute" keeps a gap from "Undo".
        EXPECT_GE(Form->Button2->GetLeft(), Form->Button3->GetLeft() + Form->Button3->GetWidth() + 8);
    }
}

// Whether every pixel of the picture is the button face's colour; the first that is not, described.
std::string AllButtonFace(const TPicture& Picture)
{
    const TColor face = ColorToRGB(clBtnFace);
    const std::vector<uint8_t> pixel{static_cast<uint8_t>(face >> 16), static_cast<uint8_t>(face >> 8),
                                     static_cast<uint8_t>(face)};
    for (size_t y = 0; y < Picture.Rows.size(); ++y)
        for (size_t x = 0; x < Picture.Rows[y].size(); x += 3)
            if (!std::equal(pixel.begin(), pixel.end(), Picture.Rows[y].begin() + static_cast<std::ptrdiff_t>(x)))
                return "pixel (" + std::to_string(x / 3) + ", " + std::to_string(y) + ") is not the button face";
    return {};
}

TEST_F(MainWindow, StartsWithAPictureOfTheViewsSizeInTheBackgroundColour)
{
    const TPicture shown = Shown();
    ASSERT_EQ(shown.Width, 872);
    ASSERT_EQ(shown.Height, 574);
    EXPECT_EQ(AllButtonFace(shown), "");

    // The editor's first text is a comment: the run ends at once and leaves the picture as it was.
    Form->Button2->Click();
    EXPECT_EQ(Console(), kFinished);
    EXPECT_EQ(Shown(), shown);

    // A window made smaller for a small screen has a smaller view over the same picture, which it scrolls.
    qm::SetWorkArea(TRect{0, 0, 1024, 700});
    TComponentPtr<TForm1> small = MakeComponent<TForm1>(nullptr);
    small->Show();
    TCorvaneView& view = *small->cvnView;
    ASSERT_LT(view.GetWidth(), 872);
    EXPECT_EQ(view.GetCVBitmap()->GetWidth(), 872);
    EXPECT_EQ(view.GetCVBitmap()->GetHeight(), 574);
    EXPECT_TRUE(view.RequiresScrollBars());
    EXPECT_EQ(AllButtonFace(PictureOf(view)), "");
}

TEST_F(MainWindow, LoadImageShowsTheChosenFileAndCancellingChangesNothing)
{
    const TPicture picture = MakePicture(8, 6);
    Load(picture);
    EXPECT_EQ(Shown(), picture);
    EXPECT_EQ(Console(), std::vector<std::string>{"processing output (read only)"});

    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    Form->Button1->Click();
    EXPECT_EQ(Shown(), picture);
    EXPECT_EQ(Console(), std::vector<std::string>{"processing output (read only)"});
}

TEST_F(MainWindow, ExecuteRunsTheScriptOverTheShownPicture)
{
    const TPicture picture = MakePicture(8, 6);
    Load(picture);
    Execute(kInvert);
    EXPECT_EQ(Console(), kFinished);
    EXPECT_EQ(Shown(), Inverted(picture));
}

TEST_F(MainWindow, AFailedScriptShowsTheReasonOnTwoLinesAndKeepsWhatItWrote)
{
    const TPicture picture = MakePicture(4, 3);
    Load(picture);
    Execute("x = = 1");
    EXPECT_EQ(Console(), (std::vector<std::string>{"Running...00:00:00", "Processing...0%", "Failed! Reason: ",
                                                   "[string \"x = = 1...\"]:1: unexpected symbol near '='"}));
    EXPECT_EQ(Shown(), picture);

    // A run error after some pixels were written: they stay, and "Undo" brings back the picture from before.
    Execute("local dst = TLuaImageWrap(outputImage)\ndst:SetImageBGR(0, 2, 9, 8, 7)\nerror('stop')");
    EXPECT_EQ(Console(), (std::vector<std::string>{"Running...00:00:00", "Processing...0%", "Failed! Reason: ",
                                                   "[string \"local dst = TLuaImageWrap(outputImage)...\"]:3: stop"}));
    TPicture written = picture;
    written.Rows[0][0] = 9; // picture row 2 counted from the bottom is the top row
    written.Rows[0][1] = 8;
    written.Rows[0][2] = 7;
    EXPECT_EQ(Shown(), written);
    Undo();
    EXPECT_EQ(Shown(), picture);
}

TEST_F(MainWindow, ProgressLinesShowTheElapsedTimeAndThePercentage)
{
    struct TCase
    {
        int32_t Position;
        int32_t Total;
        const char* Line;
    };
    const TCase cases[] = {
        {50, 200, "Processing...25.0%"}, {1, 3, "Processing...33.3%"},
        {3, 3, "Processing...100.0%"},   {3, 0, "Processing...0.0%"}, // no total: nothing to divide by
        {-1, 4, "Processing...-25.0%"},
    };
    for (const TCase& c : cases) {
        Execute("TLuaProcessWrap(procObj):ShowProgress(" + std::to_string(c.Position) + ", " + std::to_string(c.Total) +
                ")");
        EXPECT_EQ(Console(), (std::vector<std::string>{"Running...00:00:00", c.Line, "Finished."})) << c.Line;
    }
}

// While a script runs the window goes on handling its events: a timer that comes due runs during the run.
TEST_F(MainWindow, TheWindowHandlesItsEventsWhileAScriptRuns)
{
    int32_t linesSeen = 0;
    QTimer::singleShot(50, [&] { linesSeen = Form->memoLuaConsole->GetLines()->GetCount(); });
    Execute("local t = os.clock() while os.clock() - t < 1 do end");
    EXPECT_EQ(Console().back(), "Finished.");
    EXPECT_EQ(linesSeen, 2) << "the timer ran while the console showed the running script's two lines";
}

// Posts Events to their receivers once the running script's console shows Line as its progress line, looking
// again at each turn of the event loop until then.
class TPostWhenProgressShows : public QObject
{
public:
    TPostWhenProgressShows(TForm1& Form, std::string Line, std::vector<std::pair<QObject*, QEvent*>> Events)
        : FForm(Form), FLine(std::move(Line)), FEvents(std::move(Events))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    ~TPostWhenProgressShows() override
    {
        for (const auto& [receiver, event] : FEvents)
            delete event;
    }

protected:
    void customEvent(QEvent* Event) override
    {
        (void)Event;
        // A running script's console has its two lines only.
        TMemoLines& console = *FForm.memoLuaConsole->GetLines();
        if (console.GetCount() != 2 || console.GetStrings(1) != FLine) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            return;
        }
        for (const auto& [receiver, event] : FEvents)
            QCoreApplication::postEvent(receiver, event);
        FEvents.clear();
    }

private:
    TForm1& FForm;
    std::string FLine;
    std::vector<std::pair<QObject*, QEvent*>> FEvents;
};

// A close request or Escape while the script runs stops it; the close request then closes the window. What the
// script wrote before it stopped stays, for "Undo" to take back, and other keys typed meanwhile are dropped.
TEST_F(MainWindow, ACloseRequestOrEscapeStopsTheRunningScript)
{
    const TPicture picture = MakePicture(4, 3);
    QWindow* window = Form->GetClientWidget()->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QWidget* editor = Form->memoLua->GetClientWidget();
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close request" : "Escape");
        Load(picture);
        const std::string script = "local dst = TLuaImageWrap(outputImage)\ndst:SetImageBGR(0, 2, 9, 8, 7)\n"
                                   "TLuaProcessWrap(procObj):ShowProgress(1, 2)\nwhile true do end";
        Form->memoLua->SetText(script);
        const std::string typed = Form->memoLua->GetText();
        // What the window system delivers once the script has written its pixel: the stop, and a key typed into
        // the editor.
        QEvent* stop = close ? static_cast<QEvent*>(new QCloseEvent)
                             : new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QObject* stopReceiver = close ? static_cast<QObject*>(window) : editor;
        const TPostWhenProgressShows poster(
            *Form, "Processing...50.0%",
            {{stopReceiver, stop}, {editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x")}});
        QCoreApplication::processEvents();
        Form->Button2->Click();

        EXPECT_EQ(Console(), (std::vector<std::string>{"Running...00:00:00", "Processing...50.0%",
                                                       "Failed! Reason: ", TLuaScripter::kStoppedText}));
        EXPECT_EQ(Form->GetShowing(), !close) << "the window closes once the script has stopped";
        TPicture written = picture;
        written.Rows[0][0] = 9;
        written.Rows[0][1] = 8;
        written.Rows[0][2] = 7;
        EXPECT_EQ(Shown(), written) << "what the script wrote before it stopped stays";
        QCoreApplication::processEvents();
        EXPECT_EQ(Form->memoLua->GetText(), typed) << "the key typed during the run was dropped";
        Undo();
        EXPECT_EQ(Shown(), picture);
        Form->Show();
    }
}

// A script that brings its process down ends the run as a failure that says so; the window goes on.
TEST_F(MainWindow, AScriptThatEndsItsProcessFailsTheRun)
{
    Load(MakePicture(4, 3));
    Execute("os.execute('kill -ABRT $PPID') while true do end");
    EXPECT_EQ(Console(), (std::vector<std::string>{"Running...00:00:00", "Processing...0%", "Failed! Reason: ",
                                                   std::string(TScriptWorker::kCrashedText) + "Aborted"}));
    Execute(kInvert);
    EXPECT_EQ(Console(), kFinished);
}

// A script that recurses through the libraries' C functions, or keeps memory until it runs out of the runner's
// budget (a small one here), fails the run with the script's error, and the next press runs as any.
TEST_F(MainWindow, AScriptPastTheRunsBoundsFailsWithItsErrorAndTheNextRunWorks)
{
    Load(MakePicture(4, 3));
    Form->GetScripter()->MemoryBudget = size_t{16} << 20;
    Execute("local function f()\n  string.gsub('a', 'a', f)\nend\nf()");
    EXPECT_EQ(Console(), (std::vector<std::string>{"Running...00:00:00", "Processing...0%", "Failed! Reason: ",
                                                   "[string \"local function f()...\"]:2: C stack overflow"}));
    Execute("local t = {}\nfor i = 1, 1e6 do t[i] = string.rep('x', 2^20) .. i end");
    EXPECT_EQ(Console(), (std::vector<std::string>{"Running...00:00:00", "Processing...0%",
                                                   "Failed! Reason: ", "not enough memory"}));
    Execute(kInvert);
    EXPECT_EQ(Console(), kFinished);
}

TEST_F(MainWindow, TheElapsedTimeFollowsTheLongTimeFormat)
{
    FormatSettings.LongTimeFormat = "h:nn:ss AM/PM";
    Execute("TLuaProcessWrap(procObj):ShowProgress(1, 2)");
    EXPECT_EQ(Console().at(0), "Running...12:00:00 AM");
    EXPECT_EQ(Console().at(1), "Processing...50.0%");
}

TEST_F(MainWindow, UndoRestoresThePictureFromWhenExecuteWasLastPressed)
{
    const TPicture picture = MakePicture(8, 6);
    Load(picture);

    Undo(); // nothing saved yet
    EXPECT_EQ(Shown(), picture);

    Execute(kInvert);
    Undo();
    EXPECT_EQ(Shown(), picture);
    Undo(); // the entry stays: the same picture again
    EXPECT_EQ(Shown(), picture);

    Execute(kInvert);
    Execute(kInvert); // the second run replaces the only entry
    EXPECT_EQ(Shown(), picture);
    Undo();
    EXPECT_EQ(Shown(), Inverted(picture));
    Undo();
    EXPECT_EQ(Shown(), Inverted(picture));
}

TEST_F(MainWindow, UndoAfterARunOnATinyPictureDoesNotBringBackAnEarlierOne)
{
    Load(MakePicture(8, 6));
    Execute(kInvert);

    const TPicture tiny = MakePicture(1, 1);
    Load(tiny, "tiny.bmp");
    Execute(kInvert);
    EXPECT_EQ(Console(), kFinished);
    EXPECT_EQ(Shown(), Inverted(tiny));
    Undo();
    EXPECT_EQ(Shown(), Inverted(tiny)) << "a picture smaller than 2 x 2 has no undo entry";
    EXPECT_EQ(Form->CvnProc->GetUndoCount(), 0);
}

TEST_F(MainWindow, AFailedLoadShowsNoMessageAndLeavesA24BitPicture)
{
    const fs::path broken = fs::path(qm::test::TestDataDir()) / "bmp" / "cut-pixels.bmp";
    LoadFile(broken);
    EXPECT_EQ(Console(), std::vector<std::string>{"processing output (read only)"});
    EXPECT_EQ(Form->cvnView->GetCVBitmap()->GetPixelFormat(), cv24RGB);
}

TEST(ElapsedTime, ARunPastMidnightCountsOnInsteadOfBack)
{
    struct TCase
    {
        TDateTime Start;
        TDateTime Now;
        const char* Shown;
    };
    const double second = 1.0 / 86400;
    const TCase cases[] = {
        {0.5, 0.5, "00:00:00"},
        {0.5, 0.5 + 75 * second, "00:01:15"},
        {1 - 10 * second, 20 * second, "00:00:30"}, // started at 23:59:50, now 00:00:20
        {0.0, 1 - second, "23:59:59"},
    };
    const std::string saved = FormatSettings.LongTimeFormat;
    FormatSettings.LongTimeFormat = "hh:nn:ss";
    for (const TCase& c : cases)
        EXPECT_EQ(TimeToStr(qm::ElapsedTimeOfDay(c.Start, c.Now)), c.Shown) << c.Shown;
    FormatSettings.LongTimeFormat = saved;
}

TEST(UserTimeFormat, QtTimePatternsBecomeClassLibraryPatterns)
{
    struct TCase
    {
        const char* Qt;
        const char* Expected;
    };
    const TCase cases[] = {
        {"HH:mm:ss t", "hh:nn:ss"},        // the "C" locale: the time zone goes
        {"h:mm:ss AP t", "h:nn:ss AM/PM"}, // English (United States)
        {"H.mm.ss", "h.nn.ss"},
        {"hh:mm:ss ap", "hh:nn:ss am/pm"},
        {"HH 'h' mm", "hh \"h\" nn"}, // quoted text stays text
        {"HH''mm", "hh\"'\"nn"},      // a doubled quote is one quote
        {"HH:mm:ss.zzz", "hh:nn:ss.zzz"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(qm::ClassLibraryTimePattern(c.Qt), c.Expected) << c.Qt;
}

} // namespace
