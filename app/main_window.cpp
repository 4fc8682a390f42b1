// The main window: its layout built in code as its stored description gives it, and the handlers of its three
// buttons with the console's progress lines.
#include "app/main_window.h"

#include "platform/base/datetime.h"
#include "platform/base/strings.h"
#include "platform/gfx/pen_brush.h"

namespace {

// A control's parent, alignment and bounds as the description gives them.
void Place(TControl& Control, TWinControl* Parent, TAlign Align, int32_t Left, int32_t Top, int32_t Width,
           int32_t Height)
{
    Control.SetParent(Parent);
    Control.SetAlign(Align);
    Control.SetBounds(Left, Top, Width, Height);
}

void SetCaptionedButton(TButton& Button, const char* Caption, int32_t TabOrder)
{
    Button.SetCaption(Caption);
    Button.SetTabOrder(TabOrder);
}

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

    Panel1 = Read<TPanel>(this);
    Panel1->SetName("Panel1");
    Place(*Panel1, this, alClient, 0, 0, 1289, 576);
    Panel1->SetCaption("Panel1");
    Panel1->SetTabOrder(0);

    Splitter1 = Read<TSplitter>(this);
    Splitter1->SetName("Splitter1");
    Place(*Splitter1, Panel1, alRight, 873, 1, 7, 574);
    Splitter1->SetCursor(crHSplit);
    Splitter1->SetParentColor(false);
    Splitter1->SetColor(clActiveCaption);

    Panel3 = Read<TPanel>(this);
    Panel3->SetName("Panel3");
    Place(*Panel3, Panel1, alRight, 880, 1, 408, 574);
    Panel3->SetCaption("Panel3");
    Panel3->SetTabOrder(0);

    memoLua = Read<TMemo>(this);
    memoLua->SetName("memoLua");
    Place(*memoLua, Panel3, alClient, 1, 1, 406, 415);
    memoLua->GetLines()->Add("--Paste lua code here--");
    memoLua->SetTabOrder(0);

    memoLuaConsole = Read<TMemo>(this);
    memoLuaConsole->SetName("memoLuaConsole");
    Place(*memoLuaConsole, Panel3, alBottom, 1, 416, 406, 157);
    memoLuaConsole->SetColor(clMoneyGreen);
    memoLuaConsole->GetLines()->Add("processing output (read only)");
    memoLuaConsole->SetReadOnly(true);
    memoLuaConsole->SetTabOrder(1);

    cvnView = Read<TCorvaneView>(this);
    cvnView->SetName("cvnView");
    Place(*cvnView, Panel1, alClient, 1, 1, 872, 574);
    cvnView->SetParentCtl3D(false);
    cvnView->SetLegacyBitmap(false);
    cvnView->SetTabOrder(1);

    Panel2 = Read<TPanel>(this);
    Panel2->SetName("Panel2");
    Place(*Panel2, this, alBottom, 0, 576, 1289, 61);
    Panel2->SetTabOrder(1);

    Button1 = Read<TButton>(this);
    Button1->SetName("Button1");
    Place(*Button1, Panel2, alNone, 192, 21, 75, 25);
    SetCaptionedButton(*Button1, "Load image", 0);
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

    Button2 = Read<TButton>(this);
    Button2->SetName("Button2");
    Place(*Button2, Panel2, alNone, 1024, 21, 75, 25);
    Button2->SetAnchors({akRight, akBottom});
    SetCaptionedButton(*Button2, "Execute", 1);
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };

    Button3 = Read<TButton>(this);
    Button3->SetName("Button3");
    Place(*Button3, Panel2, alNone, 336, 21, 75, 25);
    SetCaptionedButton(*Button3, "Undo", 2);
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };

    // The dialog's stored filter is replaced by the registry's at each run (AutoSetFilter stays on).
    openDialog = Read<TOpenCorvaneDialog>(this);
    openDialog->SetName("openDialog");

    CvnProc = Read<TCorvaneProc>(this);
    CvnProc->SetName("CvnProc");
    CvnProc->SetAttachedCorvane(cvnView);
    CvnProc->SetReBackground(clBtnFace);
    CvnProc->SetPRPreviewParams({prppShowResetButton, prppHardReset});
    EndRead();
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
    const bool failed = scripter->Run(input, output, [this](int32_t Position, int32_t Total) {
        ScriptProgress(Position, Total);
    }, script);
    if (failed) {
        console.Add("Failed! Reason: ");
        console.Add(scripter->ErrorText);
    } else {
        cvnView->Update();
        console.Add("Finished.");
    }
}

void TForm1::ScriptProgress(int32_t Position, int32_t Total)
{
    // A total of 0 has no percentage; the console shows none done rather than a division by zero.
    const double percentage = Total != 0 ? static_cast<double>(Position) / Total * 100 : 0.0;
    TMemoLines& console = *memoLuaConsole->GetLines();
    console.SetStrings(0, "Running..." + TimeToStr(Time() - startTime));
    console.SetStrings(1, "Processing..." + FloatToStrF(percentage, ffFixed, 5, 1) + "%");
    memoLuaConsole->Repaint();
}

void TForm1::Button3Click(TObject* Sender)
{
    (void)Sender;
    CvnProc->Undo(false);
}
