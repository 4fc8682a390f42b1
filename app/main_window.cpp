// The main window: its layout built in code as its stored description gives it, and the handlers of its three
// buttons with the console's progress lines.
#include "app/main_window.h"

#include "platform/base/datetime.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/gfx/pen_brush.h"
#include "platform/gfx/system_metrics.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>

namespace {

// How often a running script lets the window system's events in.
constexpr std::chrono::milliseconds kRunPollInterval{50};

// While it exists, the user's input to every window of the program is dropped: what is typed or clicked while a
// script runs is not acted on, neither during the run nor after it.
class TInputDrop : public QObject
{
public:
    TInputDrop() { QCoreApplication::instance()->installEventFilter(this); }
    ~TInputDrop() override { QCoreApplication::instance()->removeEventFilter(this); }
    TInputDrop(const TInputDrop&) = delete;
    TInputDrop& operator=(const TInputDrop&) = delete;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        (void)Watched;
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {}

TForm1::~TForm1() = default;

void TForm1::AfterConstruction()
{
    TForm::AfterConstruction();
    ReadDescription();
    startTime = 0;
    scripter = std::make_unique<TLuaScripter>();
}

template <class T>
T* TForm1::ReadControl(const char* Name, TWinControl* Parent, TAlign Align, TBounds Bounds)
{
    T* control = Read<T>(this);
    control->SetName(Name);
    control->SetParent(Parent);
    control->SetAlign(Align);
    control->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height);
    return control;
}

TButton* TForm1::ReadButton(const char* Name, TBounds Bounds, const char* Caption, int32_t TabOrder,
                            void (TForm1::*Handler)(TObject*))
{
    TButton* button = ReadControl<TButton>(Name, Panel2, alNone, Bounds);
    button->SetCaption(Caption);
    button->SetTabOrder(TabOrder);
    button->OnClick = [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
    return button;
}

void TForm1::ReadDescription()
{
    BeginRead();
    SetName("Form1");
    SetBounds(246, 169, 1305, 675);
    SetCaption("Quillmere");
    SetColor(clBtnFace);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetSize(8); // a character height of 11 pixels at 96 pixels per inch
    SetPixelsPerInch(96);
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };

    Panel1 = ReadControl<TPanel>("Panel1", this, alClient, {0, 0, 1289, 576});
    Panel1->SetCaption("Panel1");
    Panel1->SetTabOrder(0);

    Splitter1 = ReadControl<TSplitter>("Splitter1", Panel1, alRight, {873, 1, 7, 574});
    Splitter1->SetCursor(crHSplit);
    Splitter1->SetParentColor(false);
    Splitter1->SetColor(clActiveCaption);

    Panel3 = ReadControl<TPanel>("Panel3", Panel1, alRight, {880, 1, 408, 574});
    Panel3->SetCaption("Panel3");
    Panel3->SetTabOrder(0);

    memoLua = ReadControl<TMemo>("memoLua", Panel3, alClient, {1, 1, 406, 415});
    memoLua->GetLines()->Add("--Paste lua code here--");
    memoLua->SetTabOrder(0);

    memoLuaConsole = ReadControl<TMemo>("memoLuaConsole", Panel3, alBottom, {1, 416, 406, 157});
    memoLuaConsole->SetColor(clMoneyGreen);
    memoLuaConsole->GetLines()->Add("processing output (read only)");
    memoLuaConsole->SetReadOnly(true);
    memoLuaConsole->SetTabOrder(1);

    cvnView = ReadControl<TCorvaneView>("cvnView", Panel1, alClient, {1, 1, 872, 574});
    cvnView->SetParentCtl3D(false);
    cvnView->SetLegacyBitmap(false);
    cvnView->SetTabOrder(1);

    Panel2 = ReadControl<TPanel>("Panel2", this, alBottom, {0, 576, 1289, 61});
    Panel2->SetTabOrder(1);

    Button1 = ReadButton("Button1", {192, 21, 75, 25}, "Load image", 0, &TForm1::Button1Click);
    Button2 = ReadButton("Button2", {1024, 21, 75, 25}, "Execute", 1, &TForm1::Button2Click);
    Button2->SetAnchors({akRight, akBottom});
    Button3 = ReadButton("Button3", {336, 21, 75, 25}, "Undo", 2, &TForm1::Button3Click);

    // The dialog's stored filter is replaced by the registry's at each run (AutoSetFilter stays on).
    openDialog = Read<TOpenCorvaneDialog>(this);
    openDialog->SetName("openDialog");

    CvnProc = Read<TCorvaneProc>(this);
    CvnProc->SetName("CvnProc");
    CvnProc->SetAttachedCorvane(cvnView);
    CvnProc->SetReBackground(clBtnFace);
    CvnProc->SetPRPreviewParams({prppShowResetButton, prppHardReset});
    EndRead();
    FitToScreen();
}

void TForm1::FitToScreen()
{
    // Narrower than this, "Execute" (anchored right) would slide under "Undo"; lower, the editor would vanish
    // under the console.
    SetMinSize(700, 400);
    const TRect area = qm::WorkArea();
    if (area.Right > area.Left && area.Bottom > area.Top)
        SetBoundsRect(qm::FitWithin(GetBoundsRect(), area));
}

void TForm1::FormDestroy(TObject* Sender)
{
    (void)Sender;
    scripter.reset();
}

void TForm1::Button1Click(TObject* Sender)
{
    (void)Sender;
    if (!openDialog->Execute())
        return;
    TCorvaneIO* io = cvnView->GetCorvaneIO();
    io->LoadFromFile(openDialog->GetFileName());
    // A failed load shows no message: the view shows what the component left in the picture.
    if (TCVBitmap* picture = io->GetCVBitmap())
        picture->SetPixelFormat(cv24RGB);
    cvnView->Update();
}

void TForm1::Button2Click(TObject* Sender)
{
    (void)Sender;
    startTime = Time();
    TMemoLines& console = *memoLuaConsole->GetLines();
    console.Clear();
    console.Add("Running...00:00:00");
    console.Add("Processing...0%");
    memoLuaConsole->Repaint();

    TCVBitmap input;
    input.SetPixelFormat(cv24RGB);
    TCVBitmap& output = *cvnView->GetCVBitmap();
    input.AssignImage(output);
    // The component keeps one entry, and a picture smaller than 2 x 2 gets none: an entry left from an earlier
    // run would then bring back a picture the user has since replaced. So "Undo" after this run restores this
    // run's picture or nothing.
    CvnProc->ClearAllUndo();
    CvnProc->SaveUndo(cvuImage);

    const std::string script = memoLua->GetText();
    bool failed = false;
    {
        const TInputDrop dropInput;
        const qm::TFlagScope runningScope(running);
        polled = false;
        nextPoll = std::chrono::steady_clock::now() + kRunPollInterval;
        scripter->StopQuery = [this] { return RunShouldStop(); };
        failed = scripter->Run(
            input, output, [this](int32_t Position, int32_t Total) { ScriptProgress(Position, Total); }, script);
        scripter->StopQuery = nullptr;
        // Input that came since the last look is dropped as well. A run too short to have looked at all handled
        // nothing while it ran, and leaves what came to the loop after it, as any handler does.
        if (polled)
            QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    }
    // A failed run keeps what the script wrote before it failed: the view shows that too, so that what the user
    // sees is what "Undo" takes back.
    cvnView->Update();
    if (failed) {
        console.Add("Failed! Reason: ");
        console.Add(scripter->ErrorText);
    } else {
        console.Add("Finished.");
    }
    if (closeRequested) {
        closeRequested = false;
        Close();
    }
}

bool TForm1::RunShouldStop()
{
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextPoll) {
        // Timers wait for the run's end: only the window system's events and what was posted come in.
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
        polled = true;
        nextPoll = std::chrono::steady_clock::now() + kRunPollInterval;
    }
    return closeRequested;
}

bool TForm1::FrameCloseRequested()
{
    if (!running)
        return TForm::FrameCloseRequested();
    closeRequested = true;
    return false;
}

void TForm1::ScriptProgress(int32_t Position, int32_t Total)
{
    // A total of 0 has no percentage; the console shows none done rather than a division by zero.
    const double percentage = Total != 0 ? static_cast<double>(Position) / Total * 100 : 0.0;
    TMemoLines& console = *memoLuaConsole->GetLines();
    console.SetStrings(0, "Running..." + TimeToStr(qm::ElapsedTimeOfDay(startTime, Time())));
    console.SetStrings(1, "Processing..." + FloatToStrF(percentage, ffFixed, 5, 1) + "%");
    memoLuaConsole->Repaint();
}

void TForm1::Button3Click(TObject* Sender)
{
    (void)Sender;
    CvnProc->Undo(false);
}

namespace qm {

TDateTime ElapsedTimeOfDay(TDateTime Start, TDateTime Now)
{
    const TDateTime elapsed = Now - Start;
    return elapsed < 0 ? elapsed + 1 : elapsed;
}

} // namespace qm
