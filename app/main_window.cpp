// The main window: its layout built in code as its stored description gives it, and the handlers of its three
// buttons with the console's progress lines.
#include "app/main_window.h"

#include "platform/base/datetime.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/gfx/pen_brush.h"
#include "platform/gfx/system_metrics.h"
#include "script/script_worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

// Runs Step from the event loop once the window's pending paints are on the screen. The view's repaint waits as a
// low-priority event that a zero-delay call would otherwise overtake: it is sent first, so that what the user is
// waiting to see is shown before the step makes or gives back picture blocks, or forks a process.
void AfterPendingPaints(QObject* Context, std::function<void()> Step)
{
    QTimer::singleShot(0, Context, [Step = std::move(Step)] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        Step();
    });
}

// The longest the window waits for news from a running script before it looks at the window system's events:
// what the user does is acted on within this time.
constexpr int32_t kRunWaitMs = 10;

// While it exists, the user's input to every window of the program is dropped: what is typed or clicked while a
// script runs is not acted on, neither during the run nor after it. Escape is the one key taken: it calls
// OnEscape.
class TInputDrop : public QObject
{
public:
    explicit TInputDrop(std::function<void()> OnEscape) : FOnEscape(std::move(OnEscape))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TInputDrop() override { QCoreApplication::instance()->removeEventFilter(this); }
    TInputDrop(const TInputDrop&) = delete;
    TInputDrop& operator=(const TInputDrop&) = delete;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        (void)Watched;
        switch (Event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape && FOnEscape)
                FOnEscape();
            return true;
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

private:
    std::function<void()> FOnEscape;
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
    // Started now, so that it is ready by the first "Execute".
    worker = std::make_unique<TScriptWorker>();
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
    // A name that names no file is refused in the dialog, where the user can correct it, rather than loaded.
    openDialog->SetOptions({ofHideReadOnly, ofFileMustExist});

    CvnProc = Read<TCorvaneProc>(this);
    CvnProc->SetName("CvnProc");
    CvnProc->SetAttachedCorvane(cvnView);
    CvnProc->SetReBackground(clBtnFace);
    CvnProc->SetPRPreviewParams({prppShowResetButton, prppHardReset});
    EndRead();
    // The window starts on "Load image", its first step: the editor keeps Tab for indenting, so keys that start in
    // it would change the script.
    SetActiveControl(Button1);
    FitToScreen();
}

void TForm1::FitToScreen()
{
    // Narrower than this, "Execute" (anchored right) would slide under "Undo"; lower, the editor would vanish
    // under the console.
    SetMinSize(700, 400);
    const TRect area = qm::WorkArea();
    // The view keeps the picture of its stored size that it starts with, which a script run before any load works
    // on: in a window made smaller for the screen, the view scrolls over it.
    if (area.Right > area.Left && area.Bottom > area.Top)
        SetBoundsRect(qm::FitWithin(GetBoundsRect(), area));
}

void TForm1::FormDestroy(TObject* Sender)
{
    (void)Sender;
    worker.reset();
    scripter.reset();
}

void TForm1::Button1Click(TObject* Sender)
{
    (void)Sender;
    if (openDialog->Execute())
        LoadPicture(openDialog->GetFileName());
}

void TForm1::LoadPicture(const std::string& FileName)
{
    ShowPictureAlone();
    TCorvaneIO* io = cvnView->GetCorvaneIO();
    io->LoadFromFile(FileName);
    // A failed load shows no message: the view shows what the component left in the picture.
    if (TCVBitmap* picture = io->GetCVBitmap())
        picture->SetPixelFormat(cv24RGB);
    cvnView->Update();
    // Once the picture is painted; a run started before then readies itself as it starts.
    AfterPendingPaints(GetClientWidget(), [this] {
        if (worker && !running)
            worker->Ready(*cvnView->GetCVBitmap());
    });
}

void TForm1::ShowPictureAlone()
{
    // A layers file leaves its layers in the view, the last one current at its own place and size: a picture
    // loaded next would land in that layer and be shown where it lies. Every load starts from layer 0 alone, at
    // the origin.
    TCorvaneView& view = *cvnView;
    while (view.GetLayersCount() > 1)
        view.LayersRemove(view.GetLayersCount() - 1);
    view.GetLayer(0)->SetPictureDefaults();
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

    TCVBitmap& output = *cvnView->GetCVBitmap();
    // The component keeps one entry, and a picture smaller than 2 x 2 gets none: an entry left from an earlier
    // run would then bring back a picture the user has since replaced. So "Undo" after this run restores this
    // run's picture or nothing. (Cleared before the run starts: the blocks that entry holds serve this run.)
    CvnProc->ClearAllUndo();

    const std::string script = memoLua->GetText();
    bool failed = false;
    {
        const TInputDrop dropInput([this] { stopRequested = true; });
        const qm::TFlagScope runningScope(running);
        stopRequested = false;
        // The script runs in the worker's process while the window goes on handling its events (the user's input
        // dropped): it paints, shows the running time, and takes a close request or Escape as the order to stop.
        worker->Start(*scripter, output, script);
        // The undo entry is the picture as the run found it: the run's input itself where the run shares it,
        // else a copy.
        if (std::unique_ptr<TCVBitmap> before = worker->TakeStartPicture())
            CvnProc->SaveUndoPicture(std::move(before));
        else
            CvnProc->SaveUndo(cvuImage);
        const auto progress = [this](int32_t Position, int32_t Total) { ScriptProgress(Position, Total); };
        bool looked = false;
        while (!worker->Wait(kRunWaitMs, progress)) {
            QCoreApplication::processEvents();
            looked = true;
            if (stopRequested || closeRequested)
                worker->Stop();
            ShowRunningTime();
        }
        failed = worker->Failed();
        // Input that came since the last look is dropped as well. A run too short to have looked at all handled
        // nothing while it ran, and leaves what came to the loop after it, as any handler does.
        if (looked)
            QCoreApplication::processEvents();
    }
    // The end is on the screen at once: painted alone, the console does not wait for the window's next paint,
    // which also renders the whole picture again.
    if (failed) {
        console.Add("Failed! Reason: ");
        console.Add(scripter->ErrorText);
    } else {
        console.Add("Finished.");
    }
    memoLuaConsole->Repaint();
    // A failed or stopped run keeps what the script wrote before it ended: the view shows that too, so that what
    // the user sees is what "Undo" takes back.
    cvnView->Update();
    if (closeRequested) {
        closeRequested = false;
        Close();
    }
    // Once the window has shown the end, not before: the blocks no run needs any more are let go, and a run that
    // ended the worker's process (a stop, a crash) leaves it to be replaced. The fresh process readies the
    // picture's blocks as after a load.
    AfterPendingPaints(GetClientWidget(), [this] {
        if (!worker)
            return;
        worker->LetGoOfSpares();
        if (worker->Prepare())
            worker->Ready(*cvnView->GetCVBitmap());
    });
}

bool TForm1::FrameCloseRequested()
{
    if (!running)
        return TForm::FrameCloseRequested();
    closeRequested = true;
    return false;
}

std::string TForm1::RunningTimeLine() const
{
    return "Running..." + TimeToStr(qm::ElapsedTimeOfDay(startTime, Time()));
}

void TForm1::ShowRunningTime()
{
    const std::string line = RunningTimeLine();
    TMemoLines& console = *memoLuaConsole->GetLines();
    if (console.GetStrings(0) == line)
        return;
    console.SetStrings(0, line);
    memoLuaConsole->Repaint();
}

void TForm1::ScriptProgress(int32_t Position, int32_t Total)
{
    // A total of 0 has no percentage; the console shows none done rather than a division by zero.
    const double percentage = Total != 0 ? static_cast<double>(Position) / Total * 100 : 0.0;
    TMemoLines& console = *memoLuaConsole->GetLines();
    console.SetStrings(0, RunningTimeLine());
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
