// The print forms of one picture: both built in code, the activation, up-downs, print job and preview-and-print
// routine every print form shares, the tool bar of the forms previewing over the whole window, and each form of one
// picture's own buttons, menu and words.
#include "dialogs/print/print_forms.h"

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "dialogs/controls/preview_backdrop.h"
#include "dialogs/previews/previews_page_parts.h"
#include "dialogs/print/print_annotations.h"
#include "dialogs/print/print_glyphs.h"
#include "io/component/corvane_io.h"
#include "io/print/print_preview_params.h"
#include "platform/base/flag_scope.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/image_control.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/main_menu.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/controls/up_down.h"
#include "platform/ui/printing/printer.h"
#include "platform/ui/printing/printer_setup_dialog.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/application.h"
#include "render/interface_utils.h"
#include "vector/view/corvane_vect.h"
#include "view/picture/corvane_view.h"

#include <limits>

namespace {

using qm::previews::Place;
using qm::previews::PlaceOn;

// Lets the user lay out one picture on paper, see it and print it. The base form creates the
// layout controls and does the work in PrintPreview, which checks the margins, reads the layout,
// swaps in an annotated copy if asked, and then prints or previews depending on who sent the call.
// The derived forms place the controls and name the button that means printing. They must call
// MakeLayoutControls before placing any of its controls. FormActivate loads the stored parameters
// with previews held off, then draws the first one.
constexpr std::array<const char*, 4> kSizeItems{"Normal", "Fit to page", "Stretch to page", "Specified size"};
constexpr int32_t kUpDownRange = 10000;
constexpr double kLengthStep = 0.01;
constexpr double kGammaStep = 0.1;
// The reciprocal of kCmPerInch, so that switching units there and back returns to the same length:
// 1 inch becomes 2.54 cm, and 2.54 * 0.3937007874 is 1 again after rounding.
constexpr double kInchesPerCm = 0.3937007874;
constexpr double kCmPerInch = 2.54;
constexpr TColor kSilver = 0xC0C0C0;
// The margins are the first four of the form's edits, top, left, right, bottom; width, height and gamma follow.
constexpr size_t kMarginEdits = 4;
constexpr size_t kWidthEdit = 4;
constexpr size_t kHeightEdit = 5;
constexpr size_t kGammaEdit = 6;
// Below this size (either way) the first form has no room for a preview.
constexpr int32_t kLeastPreviewSide = 100;

std::string Word(TMsgLanguageWords Word, TMsgLanguage Language)
{
    return cvmsgUtf8(Word, Language);
}

// The printer's job for the life of the scope: the document is sent by End; a scope left any other way (a failed
// drawing, an exception) abandons the job instead of leaving it open for the next print.
class TPrintJob
{
public:
    explicit TPrintJob(TPrinter& Printer) : FPrinter(Printer) {}
    ~TPrintJob()
    {
        if (FOpen)
            FPrinter.Abort();
    }
    // Not copyable, since a copy's destructor could abort the same job a second time.
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    // The assignment is intended: FOpen records whether the document was really opened, so the
    // destructor doesn't abort a job that never began.
    bool Begin() { return FOpen = FPrinter.BeginDoc(); }
    bool End()
    {
        // Cleared before EndDoc is called, so that the destructor doesn't abort as well when
        // EndDoc fails or throws.
        FOpen = false;
        return FPrinter.EndDoc();
    }

private:
    TPrinter& FPrinter;
    bool FOpen = false;
};

// Centimetres may be fixed or just the default of a selectable unit. UnitWord gives inches for
// every other value.
bool IsCentimetres(TCVDialogsMeasureUnit Unit)
{
    return Unit == cvduCm || Unit == cvduSelectableDefCm;
}

// The word of the display unit.
std::string UnitWord(TCVDialogsMeasureUnit Unit, TMsgLanguage Language)
{
    return IsCentimetres(Unit) ? std::string("cm") : Word(CVMSG_INCHES, Language);
}

// The margin opposite margin Index (top, left, right, bottom) and whether the two share the paper's width.
constexpr size_t OppositeMargin(size_t Index)
{
    // Works because of the edits' order: 0 and 3 are top and bottom, 1 and 2 are left and right.
    // It holds only for indices 0 to 3.
    return 3 - Index;
}
constexpr bool AcrossTheWidth(size_t Index)
{
    return Index == 1 || Index == 2;
}

} // namespace

// TfcvPrnFormBase ----------------------------------------------------------------------------------------------------

TfcvPrnFormBase::TfcvPrnFormBase(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Print");
    SetPosition(poOwnerFormCenter);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    // Parameters are loaded when the form is shown, not when it is built, so the caller can set
    // the form's fields in between.
    OnShow = [this](TObject*) { FormActivate(); };
}

void TfcvPrnFormBase::MakeLayoutControls()
{
    // In the order of Edits: four margins, then width, height and gamma. These values stay when
    // there are no print parameters to load.
    constexpr std::array<const char*, 7> kDesignTexts{"1", "1", "1", "1", "6", "4", "1"};
    for (size_t i = 0; i < Edits.size(); ++i) {
        TEdit* edit = TComponent::Create<TEdit>(this);
        edit->SetText(kDesignTexts[i]);
        // The edit passes itself as sender. As it isn't the form's print sender, a change can only
        // redraw the preview and never print.
        edit->OnChange = [this, edit](TObject*) { PrintPreview(edit); };
        // A margin's limit depends on the paper and on the opposite margin, so LeaveMargin works
        // it out when the edit is left. The other edits are held to a fixed test, one for gamma
        // and one for lengths.
        if (i < kMarginEdits)
            edit->SetLeaveRule([this, i](const std::string& Text) { return LeaveMargin(i, Text); });
        else
            qm::print::KeepPrintable(*edit, i == kGammaEdit ? qm::IsPrintableGamma : qm::IsPrintableLength);
        Edits[i] = edit;
        // The up-downs only step the edits: they are not associated, so their own position never shows.
        TUpDown* upDown = TComponent::Create<TUpDown>(this);
        // Bounds the up-down's own position and not the number in the edit, which StepEdit
        // changes.
        upDown->SetMin(-kUpDownRange);
        upDown->SetMax(kUpDownRange);
        // UpDownClick counts from 1, so the first edit is number 1 and gamma, at index 6, is
        // number 7.
        const auto number = static_cast<int32_t>(i + 1);
        upDown->OnClick = [this, number](TObject*, TUDBtnType Button) { UpDownClick(number, Button); };
        UpDowns[i] = upDown;
        // Up and Down in the edit step it as the arrows beside it do.
        edit->SetStepper([this, number](bool Up) { UpDownClick(number, Up ? btNext : btPrev); });
    }
    ComboBox1 = TComponent::Create<TComboBox>(this);
    ComboBox1->SetStyle(csDropDownList);
    // The items' order is their meaning: SetSizeWords later replaces the texts by index and keeps
    // the selected index.
    for (const char* item : kSizeItems)
        ComboBox1->GetItems()->Add(item);
    ComboBox1->OnChange = [this](TObject*) { ComboBox1Change(); };
    for (size_t i = 0; i < PositionButtons.size(); ++i) {
        PositionButtons[i] = TComponent::Create<TSpeedButton>(this);
        qm::print::GivePositionGlyph(*PositionButtons[i], static_cast<int32_t>(i));
        fPositions.Add(PositionButtons[i]);
    }
    // The centre is the position used when no parameters are loaded.
    fPositions.Select(PositionButtons[ppCenter]);
    fPositions.OnClick = [this](TSpeedButton* Button) { PrintPreview(Button); };
    // Three rows of three: the arrows move the position as they would on the page.
    fPositions.TakeArrows(3);
    // Hides only the edits and up-downs. ShowSizeControls would also reach the derived form's
    // labels, which TfcvPrnForm2 creates after this method has run.
    ShowSizeEdits(false);
    CorvaneView1 = TComponent::Create<TCorvaneView>(this);
    CorvaneView1->SetCursor(crArrow);
    CorvaneView1->SetBackgroundStyle(cvbsSoftShadow);
    PrinterSetupDialog1 = TComponent::Create<TPrinterSetupDialog>(this);
}

qm::print::TLayoutControls TfcvPrnFormBase::LayoutControls() const
{
    // Bundles pointers to the live controls, so functions given the bundle can read and also
    // change them. That is why the const method has to cast away const from the position group.
    qm::print::TLayoutControls c;
    c.Margins = {Edits[0], Edits[1], Edits[2], Edits[3]};
    c.Positions = const_cast<TSpeedButtonGroup*>(&fPositions);
    c.Size = ComboBox1;
    c.Width = Edits[kWidthEdit];
    c.Height = Edits[kHeightEdit];
    c.Gamma = Edits[kGammaEdit];
    return c;
}

double TfcvPrnFormBase::XMult() const
{
    // The factor from inches to the unit on display. PaperLayout works in inches, and its callers
    // multiply by this before showing or comparing a length.
    return qm::print::XMult(fMeasureUnit);
}

qm::print::TPageChoice TfcvPrnFormBase::Layout() const
{
    return qm::print::LayoutOf(LayoutControls(), XMult(), ZeroLength());
}

qm::TPrintPageLayout TfcvPrnFormBase::PaperLayout() const
{
    qm::TPrintPageLayout page = Layout().Page;
    TPrinter& printer = *Printer();
    // The printer reports its page in pixels, so dividing by the resolution gives inches: 4800
    // pixels at 600 per inch are 8 inches. With no resolution the division is skipped and the page
    // keeps the size that Layout gave it.
    if (const int32_t resolution = printer.GetResolution(); resolution > 0) {
        page.PageWidth = static_cast<double>(printer.GetPageWidth()) / resolution;
        page.PageHeight = static_cast<double>(printer.GetPageHeight()) / resolution;
    }
    return page;
}

qm::TMarginsFit TfcvPrnFormBase::ShowReason()
{
    const qm::TPrintPageLayout page = PaperLayout();
    const bool paper = page.PageWidth > 0 && page.PageHeight > 0;
    // Without a known paper size the margins count as fitting, so an unknown paper doesn't block
    // printing.
    const qm::TMarginsFit fit = paper ? qm::MarginsFit(page) : qm::TMarginsFit::Fit;
    std::string reason;
    if (fit == qm::TMarginsFit::NoRoom) {
        // The paper's size tells how much the margins must give up.
        reason = Word(CVMSG_NOROOMONPAPER, fLanguage);
        reason += " (";
        reason += qm::print::FormatNumber(page.PageWidth * XMult());
        reason += " x ";
        reason += qm::print::FormatNumber(page.PageHeight * XMult());
        reason += ' ';
        reason += UnitWord(fMeasureUnit, fLanguage);
        reason += ')';
    } else if (fit == qm::TMarginsFit::Negative || fMarginHeld) {
        reason = Word(CVMSG_MARGINSHELD, fLanguage);
    }
    // The label and its box are made by the derived forms, so either may still be null here. The
    // box is what gets shown or hidden; it may be the label itself or a strip around it.
    if (ReasonLabel != nullptr && fReasonBox != nullptr) {
        ReasonLabel->SetCaption(reason);
        fReasonBox->SetVisible(!reason.empty());
    }
    // Only the fit is returned. A margin that was held to its limit shows its message through
    // fMarginHeld, but doesn't stop a print by itself.
    return fit;
}

std::optional<std::string> TfcvPrnFormBase::LeaveMargin(size_t Index, const std::string& Text)
{
    const qm::TPrintPageLayout page = PaperLayout();
    // Left and right are measured against the paper's width, top and bottom against its height, in
    // the unit on display. Paper 8.5 inches wide is 21.59 when the form shows centimetres.
    const double paper = (AcrossTheWidth(Index) ? page.PageWidth : page.PageHeight) * XMult();
    // Without a paper's size there is nothing to hold a margin to but 0.
    const double largest =
        paper > 0 ? qm::print::LargestMargin(paper, qm::print::EditNumber(*Edits[OppositeMargin(Index)], 0), XMult())
                  : std::numeric_limits<double>::infinity();
    const std::optional<qm::print::THeldMargin> margin = qm::print::HoldMargin(Text, largest);
    // With no held margin there is nothing to put in the edit, and the message and preview are
    // left alone.
    if (!margin)
        return std::nullopt;
    // Has to be set before ShowReason, which reads it to choose the message.
    fMarginHeld = margin->Held;
    ShowReason();
    // The page again in the room the reason leaves it: the tool bar forms show the reason in a strip under the page.
    PrintPreview(this);
    return margin->Text;
}

std::optional<qm::print::TLayoutPicture> TfcvPrnFormBase::LayoutPicture() const
{
    // Size and resolution are filled separately: an I/O component without a bitmap still gives its
    // resolution, while width and height keep their defaults.
    qm::print::TLayoutPicture picture;
    if (fIO != nullptr) {
        if (TCVBitmap* bitmap = fIO->GetCVBitmap()) {
            picture.Width = bitmap->GetWidth();
            picture.Height = bitmap->GetHeight();
        }
        picture.DpiX = fIO->Params().GetDpiX();
        picture.DpiY = fIO->Params().GetDpiY();
    }
    return picture;
}

void TfcvPrnFormBase::LoadParameters()
{
    if (fPrintParams == nullptr)
        return;
    qm::print::LoadParameters(LayoutControls(), *fPrintParams, LayoutPicture(), XMult());
    // MakeLayoutControls leaves the size edits hidden, so a stored specified size has to bring
    // them out here.
    if (qm::print::SpecifiedSizeChosen(LayoutControls()))
        ShowSizeControls(true);
}

void TfcvPrnFormBase::SaveParameters()
{
    if (fPrintParams != nullptr)
        qm::print::SaveParameters(LayoutControls(), *fPrintParams);
}

void TfcvPrnFormBase::FormActivate()
{
    // Handles waiting messages first, painting among them, since loading and drawing the first
    // preview can take a while.
    Application()->ProcessMessages();
    // Reset at every showing, so a page printed the last time doesn't count for this one.
    fPrinted = false;
    {
        // While this scope holds fLoading, PrintPreview returns at once. Otherwise each edit
        // filled by LoadParameters could draw a preview of a half-loaded layout; the one call at
        // the end of this method replaces them all.
        const qm::TFlagScope loading(fLoading);
        LoadParameters();
        // An index of -1 means the parameters chose no size, so the picture is fitted to the page.
        if (ComboBox1->GetItemIndex() < 0)
            ComboBox1->SetItemIndex(psFitToPage);
        Activated();
    }
    // The form opens on its first value, selected, so that what is typed replaces it.
    SetActiveControl(Edits[0]);
    Edits[0]->SelectAll();
    // Comes after the loading scope has closed, or it would be ignored. The form itself as sender
    // means a preview and not a print.
    PrintPreview(this);
}

void TfcvPrnFormBase::ComboBox1Change()
{
    ShowSizeControls(qm::print::SpecifiedSizeChosen(LayoutControls()));
    PrintPreview(ComboBox1);
}

void TfcvPrnFormBase::ShowSizeEdits(bool Show)
{
    for (size_t i : {kWidthEdit, kHeightEdit}) {
        // Hidden and disabled together, for the edit and for its up-down.
        for (TControl* control : {static_cast<TControl*>(Edits[i]), static_cast<TControl*>(UpDowns[i])}) {
            control->SetEnabled(Show);
            control->SetVisible(Show);
        }
    }
}

void TfcvPrnFormBase::ShowSizeControls(bool Show)
{
    // The base form looks after the edits and up-downs, and ShowSpecifiedSize lets the derived
    // form treat its own labels alike.
    ShowSizeEdits(Show);
    ShowSpecifiedSize(Show);
}

void TfcvPrnFormBase::UpDownClick(int32_t Number, TUDBtnType Button)
{
    if (Number < 1 || Number > static_cast<int32_t>(Edits.size()))
        return;
    // Turns the number counted from 1 into an index. Gamma moves by 0.1 a step, the lengths by
    // 0.01 of the unit on display.
    const auto at = static_cast<size_t>(Number - 1);
    qm::print::StepEdit(*Edits[at], Button, at == kGammaEdit ? kGammaStep : kLengthStep);
}

void TfcvPrnFormBase::PrinterSetup()
{
    PrinterSetupDialog1->Execute();
    // Runs whether or not the dialog was confirmed. The paper size isn't kept anywhere:
    // PrintPreview reads it from the printer again through ShowReason, so a change of paper or
    // orientation takes effect here.
    PrintPreview(this);
}

bool TfcvPrnFormBase::PrintDocument(const std::function<void(TPrinter& Printer)>& Pages)
{
    TPrinter& printer = *Printer();
    // Set before the job begins, because the print system takes the document's name when the
    // document is opened.
    printer.SetTitle(fTaskName);
    TPrintJob job(printer);
    if (!job.Begin())
        return false;
    // If the drawing throws, End isn't reached and the job's destructor abandons the document.
    // True is returned only when the document was both opened and ended successfully.
    Pages(printer);
    return job.End();
}

void TfcvPrnFormBase::PrintPage(TCorvaneIO& IO, TCanvas* Canvas, const qm::print::TPageChoice& Choice)
{
    const qm::TPrintPageLayout& p = Choice.Page;
    IO.PrintImage(Canvas, p.MarginLeft, p.MarginTop, p.MarginRight, p.MarginBottom, p.Vertical, p.Horizontal, p.Size,
                  p.SpecifiedWidth, p.SpecifiedHeight, Choice.Gamma);
}

void TfcvPrnFormBase::PreviewPage(TCorvaneIO& IO, const qm::print::TPageChoice& Choice)
{
    const qm::TPrintPageLayout& p = Choice.Page;
    // Draws straight into the view's bitmap, for an area the size of the control, with the same
    // margins, position, size and gamma that PrintPage passes for the real page.
    IO.PreviewPrintImage(CorvaneView1->GetFBitmap(), CorvaneView1->GetWidth(), CorvaneView1->GetHeight(), Printer(),
                         p.MarginLeft, p.MarginTop, p.MarginRight, p.MarginBottom, p.Vertical, p.Horizontal, p.Size,
                         p.SpecifiedWidth, p.SpecifiedHeight, Choice.Gamma);
    // The view takes up the new bitmap before Fit adapts the zoom to it.
    CorvaneView1->Update();
    CorvaneView1->Fit();
}

bool TfcvPrnFormBase::PrintPreview(TObject* Sender)
{
    // These conditions come before the sender is looked at, so they hold back a print as well as a
    // preview.
    if (fLoading || fIO == nullptr || !CanPreview())
        return false;
    // Testing Sender for null keeps a call without sender from counting as a print when
    // PrintSender is null too. ShowReason then runs for previews as well, so the message keeps up
    // with the layout, but a bad fit only stops a print.
    const bool printing = Sender != nullptr && Sender == PrintSender();
    // A page whose margins leave no room would print blank: the reason shows instead.
    if (ShowReason() != qm::TMarginsFit::Fit && printing)
        return false;
    const qm::print::TPageChoice c = Layout();
    const qm::TScreenCursorScope hourglass;
    TCorvaneIO* io = fIO;
    // Declared outside the block below because io may point into this copy, which has to live
    // until the page is printed or previewed.
    TComponentPtr<TCorvaneVect> annotated;
    if (fPrintAnnotations) {
        annotated = qm::print::MakeAnnotatedCopy(
            *fIO, [this](TCorvaneVect& View) { qm::print::AddImagingAnnotations(*fIO, View); });
        // Without a picture there is no copy, and io stays with the form's own component.
        if (annotated)
            io = annotated->GetCorvaneIO();
    }
    if (printing)
        return PrintDocument([&](TPrinter& Printer) { PrintPage(*io, Printer.GetCanvas(), c); });
    PreviewPage(*io, c);
    // True is kept for a document that was printed; callers use it to decide whether the form may
    // close as OK.
    return false;
}

// TfcvPrnForm2 -------------------------------------------------------------------------------------------------------

TfcvPrnForm2::TfcvPrnForm2(TComponent* AOwner) : TfcvPrnFormBase(AOwner)
{
    SetBorderStyle(bsDialog);
    SetClientSize(662, 354);
    // Fills the whole form and is placed before the other controls, as it is the background they
    // stand on.
    Image1 = PlaceOn<TImage>(*this, this, 0, 0, 662, 354);
    Image1->SetAlign(alClient);
    // Creates the edits, buttons and view that the Place calls below put into their groups, so it
    // has to come first.
    MakeLayoutControls();

    MarginsGroup = PlaceOn<TGroupBox>(*this, this, 8, 8, 185, 129);
    constexpr std::array<const char*, 4> kMarginCaptions{"Top", "Left", "Right", "Bottom"};
    for (size_t i = 0; i < MarginLabels.size(); ++i) {
        // Rows are 26 pixels apart: the fourth margin starts at 20 + 3 * 26 = 98 and ends at 119,
        // within the group's height of 129.
        const auto top = static_cast<int32_t>(20 + 26 * i);
        MarginLabels[i] = PlaceOn<TLabel>(*this, MarginsGroup, 12, top + 4, 40, 13);
        MarginLabels[i]->SetCaption(kMarginCaptions[i]);
        Place(Edits[i], MarginsGroup, 72, top, 81, 21);
        Place(UpDowns[i], MarginsGroup, 153, top, 16, 21);
    }

    PositionGroup = PlaceOn<TGroupBox>(*this, this, 8, 144, 185, 121);
    for (size_t i = 0; i < PositionButtons.size(); ++i) {
        // Fills the grid row by row, in the order of the position values. Button 5 is in column 2
        // and row 1, at left 36 + 80 = 116 and top 20 + 32 = 52.
        const auto column = static_cast<int32_t>(i % 3);
        const auto row = static_cast<int32_t>(i / 3);
        Place(PositionButtons[i], PositionGroup, 36 + 40 * column, 20 + 32 * row, 33, 28);
    }

    SizeGroup = PlaceOn<TGroupBox>(*this, this, 200, 8, 201, 129);
    Place(ComboBox1, SizeGroup, 12, 20, 177, 21);
    // A row of the specified size: its label, edit, up-down and unit.
    const auto sizeRow = [this](size_t Edit, int32_t Top, const char* Caption, TLabel*& Label, TLabel*& Unit) {
        // Label and Unit are references to the form's members, so each call also stores the two
        // labels it creates.
        Label = PlaceOn<TLabel>(*this, SizeGroup, 12, Top + 4, 40, 13);
        Label->SetCaption(Caption);
        Place(Edits[Edit], SizeGroup, 64, Top, 65, 21);
        Place(UpDowns[Edit], SizeGroup, 129, Top, 16, 21);
        Unit = PlaceOn<TLabel>(*this, SizeGroup, 150, Top + 4, 40, 13);
        Unit->SetCaption("inches");
    };
    sizeRow(kWidthEdit, 52, "Width", WidthLabel, WidthUnitLabel);
    sizeRow(kHeightEdit, 84, "Height", HeightLabel, HeightUnitLabel);
    // Only now do the four size labels exist, so they can be hidden to match the edits that
    // MakeLayoutControls hid.
    ShowSpecifiedSize(false);

    GammaGroup = PlaceOn<TGroupBox>(*this, this, 200, 144, 201, 57);
    GammaLabel = PlaceOn<TLabel>(*this, GammaGroup, 12, 26, 40, 13);
    GammaLabel->SetCaption("Value");
    Place(Edits[kGammaEdit], GammaGroup, 64, 22, 65, 21);
    Place(UpDowns[kGammaEdit], GammaGroup, 129, 22, 16, 21);

    UnitsGroup = PlaceOn<TGroupBox>(*this, this, 200, 208, 201, 57);
    UnitsLabel = PlaceOn<TLabel>(*this, UnitsGroup, 12, 26, 40, 13);
    UnitsLabel->SetCaption("Units");
    ComboBox2 = PlaceOn<TComboBox>(*this, UnitsGroup, 64, 22, 97, 21);
    ComboBox2->SetStyle(csDropDownList);
    ComboBox2->GetItems()->Add("Inches");
    ComboBox2->GetItems()->Add("cm");
    ComboBox2->OnChange = [this](TObject*) { ComboBox2Change(); };

    // The reason, under the groups of the layout.
    ReasonLabel = PlaceOn<TLabel>(*this, this, 8, 276, 393, 13);
    ReasonLabel->SetTransparent(true);
    ReasonLabel->SetVisible(false);
    // Here the label is its own box, so ShowReason shows and hides only the text.
    fReasonBox = ReasonLabel;

    PreviewGroup = PlaceOn<TGroupBox>(*this, this, 408, 8, 246, 305);
    Place(CorvaneView1, PreviewGroup, 0, 0, 242, 285);
    CorvaneView1->SetAlign(alClient);

    Button1 = PlaceOn<TButton>(*this, this, 408, 321, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetModalResult(mrOk);
    Button1->SetDefault(true);
    // The handler runs in addition to the button's modal result and replaces that result according
    // to whether the page was printed.
    Button1->OnClick = [this](TObject*) { Button1Click(); };
    Button2 = PlaceOn<TButton>(*this, this, 491, 321, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->SetModalResult(mrCancel);
    Button2->SetCancel(true);
    Button4 = PlaceOn<TButton>(*this, this, 8, 321, 105, 25);
    Button4->SetCaption("Printer Setup");
    Button4->OnClick = [this](TObject*) { Button4Click(); };

    MarginsGroup->SetCaption(" Margins (inches) ");
    PositionGroup->SetCaption(" Position ");
    SizeGroup->SetCaption(" Size ");
    GammaGroup->SetCaption(" Gamma correction ");
    UnitsGroup->SetCaption(" Measure units ");
    PreviewGroup->SetCaption(" Preview ");
    // Comes last, since it needs the image and the view to exist.
    FormCreate();
}

void TfcvPrnForm2::FormCreate()
{
    // Other backgrounds keep the form's plain look, with no texture and the view's own background
    // colour.
    if (cvgDialogsBackground != cvdbPaper && cvgDialogsBackground != cvdbMetal)
        return;
    const bool paper = cvgDialogsBackground == cvdbPaper;
    CorvaneView1->SetBackGround(paper ? clWhite : kSilver);
    CVDrawDialogsTexture(*Image1->GetPicture()->GetBitmap(), Image1->GetWidth(), Image1->GetHeight());
    Image1->Invalidate();
}

TObject* TfcvPrnForm2::PrintSender() const
{
    return Button1;
}

void TfcvPrnForm2::ShowSpecifiedSize(bool Show)
{
    for (TLabel* label : {WidthLabel, HeightLabel, WidthUnitLabel, HeightUnitLabel}) {
        label->SetEnabled(Show);
        label->SetVisible(Show);
    }
}

void TfcvPrnForm2::Activated()
{
    // Runs under FormActivate's loading scope. The box is set to the unit already in force, so
    // even if its change handler runs, it finds no difference and converts no number.
    const bool selectable = fMeasureUnit == cvduSelectableDefInches || fMeasureUnit == cvduSelectableDefCm;
    UnitsGroup->SetVisible(selectable);
    if (fMeasureUnit == cvduSelectableDefInches)
        ComboBox2->SetItemIndex(0);
    else if (fMeasureUnit == cvduSelectableDefCm)
        ComboBox2->SetItemIndex(1);
}

void TfcvPrnForm2::Button1Click()
{
    // The layout is saved before printing, so it is kept even when the print fails.
    SaveParameters();
    // The button's own result has already closed the form as OK: a print that did not go out keeps it open.
    SetModalResult(PrintPreview(Button1) ? mrOk : mrNone);
}

void TfcvPrnForm2::ComboBox2Change()
{
    // Index 1 is centimetres; the other item, or no selection, counts as inches.
    const TCVDialogsMeasureUnit unit = ComboBox2->GetItemIndex() == 1 ? cvduSelectableDefCm : cvduSelectableDefInches;
    // Converts only on a real change of unit, since choosing the same item again would otherwise
    // multiply every length once more.
    if (unit != fMeasureUnit) {
        const double factor = unit == cvduSelectableDefCm ? kCmPerInch : kInchesPerCm;
        // Set before the edits are rewritten, because each new text can start a preview, and that
        // reads the lengths through XMult for the current unit.
        fMeasureUnit = unit;
        // Covers the four margins, width and height, indices 0 to 5. Gamma at index 6 is not a
        // length and keeps its number.
        for (size_t i = 0; i <= kHeightEdit; ++i)
            Edits[i]->SetText(qm::print::FormatNumber(qm::print::EditNumber(*Edits[i], 0) * factor));
    }
    SetLanguage_units();
}

void TfcvPrnForm2::SetLanguage_units()
{
    const std::string unit = UnitWord(fMeasureUnit, fLanguage);
    // Appended in place: GCC 12 warns of a false overlap in a chain of concatenations.
    std::string margins = " ";
    margins += Word(CVMSG_MARGINS, fLanguage);
    margins += " (";
    margins += unit;
    margins += ") ";
    MarginsGroup->SetCaption(margins);
    WidthUnitLabel->SetCaption(unit);
    HeightUnitLabel->SetCaption(unit);
}

void TfcvPrnForm2::SetLanguage(TMsgLanguage Language)
{
    const qm::previews::TAccessKeysScope keys(*this);
    // Stored before the captions are set, as SetLanguage_units and ShowReason take the language
    // from this field.
    fLanguage = Language;
    const auto word = [Language](TMsgLanguageWords W) { return Word(W, Language); };
    // Appended in place: GCC 12 warns of a false overlap in a chain of concatenations.
    const auto group = [&](TMsgLanguageWords W) {
        std::string caption = " ";
        caption += word(W);
        caption += ' ';
        return caption;
    };
    SetCaption(word(CVMSG_PRINT));
    constexpr std::array<TMsgLanguageWords, 4> kMarginWords{CVMSG_TOP, CVMSG_LEFT, CVMSG_RIGHT, CVMSG_BOTTOM};
    for (size_t i = 0; i < MarginLabels.size(); ++i)
        MarginLabels[i]->SetCaption(word(kMarginWords[i]));
    PositionGroup->SetCaption(group(CVMSG_POSITION));
    PreviewGroup->SetCaption(group(CVMSG_PREVIEW));
    SizeGroup->SetCaption(group(CVMSG_SIZE));
    GammaGroup->SetCaption(group(CVMSG_GAMMACORRECTION));
    SetSizeWords(Language);
    WidthLabel->SetCaption(word(CVMSG_WIDTH));
    HeightLabel->SetCaption(word(CVMSG_HEIGHT));
    GammaLabel->SetCaption(word(CVMSG_VALUE2));
    UnitsLabel->SetCaption(word(CVMSG_UNITS));
    Button1->SetCaption(word(CVMSG_OK));
    Button2->SetCaption(word(CVMSG_CANCEL));
    Button4->SetCaption(word(CVMSG_PRINTSETUP) + "...");
    qm::previews::WidenToCaption(*Button4);
    UnitsGroup->SetCaption(word(CVMSG_MEASUREUNITS));
    // Replacing an item's text can lose the selection, so the index is kept and put back. Only the
    // item for inches is translated, as "cm" reads the same in every language here.
    const int32_t unit = ComboBox2->GetItemIndex();
    ComboBox2->GetItems()->SetStrings(0, word(CVMSG_INCHES));
    ComboBox2->SetItemIndex(unit);
    SetLanguage_units();
    static_cast<void>(qm::previews::ClearWords(*this));
}

void TfcvPrnFormBase::SetSizeWords(TMsgLanguage Language)
{
    // The chosen size is remembered across the replacement of the texts, so changing the language
    // doesn't change the layout.
    const int32_t size = ComboBox1->GetItemIndex();
    constexpr std::array<TMsgLanguageWords, 4> kSizeWords{CVMSG_NORMAL, CVMSG_FITTOPAGE, CVMSG_STRETCHTOPAGE,
                                                          CVMSG_SPECIFIEDSIZE};
    for (size_t i = 0; i < kSizeWords.size(); ++i)
        ComboBox1->GetItems()->SetStrings(static_cast<int32_t>(i), Word(kSizeWords[i], Language));
    ComboBox1->SetItemIndex(size);
}

// TfcvPrnToolBarForm -------------------------------------------------------------------------------------------------

int32_t TfcvPrnToolBarForm::MakeToolBar(TPanel* Bar)
{
    constexpr std::array<const char*, 4> kMarginHints{"Top Margin", "Left Margin", "Right Margin", "Bottom Margin"};
    // The left edge of the next control. Each placement moves it on, so widening one control
    // shifts those after it; the margins alone take it from 8 to 8 + 4 * 63 = 260.
    int32_t left = 8;
    const auto placeEdit = [&](size_t Index, int32_t Width, const std::string& Hint) {
        Place(Edits[Index], Bar, left, 10, Width, 21);
        Place(UpDowns[Index], Bar, left + Width, 10, 16, 21);
        Edits[Index]->SetHint(Hint);
        Edits[Index]->SetShowHint(true);
        // Besides the edit's own width this covers 16 pixels of up-down and a gap of 6.
        left += Width + 22;
    };
    for (size_t i = 0; i < kMarginHints.size(); ++i)
        placeEdit(i, 41, kMarginHints[i]);
    Place(ComboBox1, Bar, left, 10, 105, 21);
    ComboBox1->SetHint("Location/size");
    ComboBox1->SetShowHint(true);
    left += 111;
    placeEdit(kWidthEdit, 41, "Width");
    placeEdit(kHeightEdit, 41, "Height");
    constexpr std::array<const char*, 9> kPositionHints{"Top Left",    "Top Center",    "Top Right",
                                                        "Center Left", "Center",        "Center Right",
                                                        "Bottom Left", "Bottom Center", "Bottom Right"};
    for (size_t i = 0; i < PositionButtons.size(); ++i) {
        Place(PositionButtons[i], Bar, left, 9, 23, 22);
        PositionButtons[i]->SetHint(kPositionHints[i]);
        PositionButtons[i]->SetShowHint(true);
        left += 23;
    }
    left += 8;
    placeEdit(kGammaEdit, 41, "Gamma Correction");
    SpeedButton10 = PlaceOn<TSpeedButton>(*this, Bar, left, 9, 23, 22);
    SpeedButton10->SetHint("Print Setup");
    qm::print::GivePrintSetupGlyph(*SpeedButton10);
    SpeedButton10->OnClick = [this](TObject*) { SpeedButton10Click(); };
    SpeedButton11 = PlaceOn<TSpeedButton>(*this, Bar, left + 23, 9, 23, 22);
    SpeedButton11->SetHint("Print");
    qm::print::GivePrintGlyph(*SpeedButton11);
    SpeedButton11->OnClick = [this](TObject*) { SpeedButton11Click(); };
    SpeedButton12 = PlaceOn<TSpeedButton>(*this, Bar, left + 54, 9, 60, 22);
    SpeedButton12->SetCaption("&Close");
    SpeedButton12->OnClick = [this](TObject*) { SpeedButton12Click(); };
    for (TSpeedButton* button : {SpeedButton10, SpeedButton11})
        button->SetShowHint(true);
    // The commands are reached with Tab as the other dialogs' buttons are; Close has its access key as well.
    for (TSpeedButton* button : {SpeedButton10, SpeedButton11, SpeedButton12})
        button->SetTabStop(TSpeedButtonStop::Always);
    OnResize = [this](TObject*) { FormResize(); };
    MakeReasonStrip();
    // The right edge of the Close button, which starts 54 further on and is 60 wide. With the
    // widths used here left is 775 at this point, so the result is 889.
    return left + 114;
}

void TfcvPrnToolBarForm::MakeReasonStrip()
{
    constexpr int32_t kStripHeight = 21;
    // Aligned to the bottom and hidden until there is a reason, so an aligned page view gets that
    // room back whenever the strip is hidden.
    TPanel* strip = PlaceOn<TPanel>(*this, this, 0, GetClientHeight() - kStripHeight, GetClientWidth(), kStripHeight);
    strip->SetAlign(alBottom);
    strip->SetBevelOuter(bvNone);
    ReasonLabel = PlaceOn<TLabel>(*this, strip, 8, 4, strip->GetWidth() - 16, 13);
    strip->SetVisible(false);
    // The strip is the box here, not the label, so that no empty band stays behind when the
    // message goes.
    fReasonBox = strip;
}

void TfcvPrnToolBarForm::SetToolBarLanguage(TMsgLanguage Language)
{
    fLanguage = Language;
    const auto word = [Language](TMsgLanguageWords W) { return Word(W, Language); };
    constexpr std::array<TMsgLanguageWords, 4> kMarginWords{CVMSG_TOPMARGIN, CVMSG_LEFTMARGIN, CVMSG_RIGHTMARGIN,
                                                            CVMSG_BOTTOMMARGIN};
    for (size_t i = 0; i < kMarginWords.size(); ++i)
        Edits[i]->SetHint(word(kMarginWords[i]));
    ComboBox1->SetHint(word(CVMSG_LOCATIONSIZE));
    // The size items in the language, as the grouped dialog shows them, in a box as wide as they need.
    SetSizeWords(Language);
    qm::previews::WidenToItems(*ComboBox1);
    Edits[kWidthEdit]->SetHint(word(CVMSG_WIDTH));
    Edits[kHeightEdit]->SetHint(word(CVMSG_HEIGHT));
    constexpr std::array<TMsgLanguageWords, 9> kPositionWords{CVMSG_TOPLEFT,    CVMSG_TOPCENTER,    CVMSG_TOPRIGHT,
                                                              CVMSG_CENTERLEFT, CVMSG_CENTER,       CVMSG_CENTERRIGHT,
                                                              CVMSG_BOTTOMLEFT, CVMSG_BOTTOMCENTER, CVMSG_BOTTOMRIGHT};
    for (size_t i = 0; i < kPositionWords.size(); ++i)
        PositionButtons[i]->SetHint(word(kPositionWords[i]));
    Edits[kGammaEdit]->SetHint(word(CVMSG_GAMMACORRECTION));
    SpeedButton10->SetHint(word(CVMSG_PRINTSETUP));
    SpeedButton11->SetHint(word(CVMSG_PRINT));
    SpeedButton12->SetCaption(word(CVMSG_CLOSE2));
}

void TfcvPrnToolBarForm::ReturnPressed()
{
    // Prints first and closes only once a page has been printed, so a print held back by its
    // margins leaves the form open for changes.
    SpeedButton11Click();
    if (fPrinted)
        SpeedButton12Click();
}

void TfcvPrnToolBarForm::WndProc(TMessage& Message)
{
    // The form's controls first: a focused button takes Return for itself.
    TfcvPrnFormBase::WndProc(Message);
    // A result other than 0 means that a control has already used the key, and it must not act a
    // second time.
    if (Message.Msg != CM_DIALOGKEY || Message.Result != 0)
        return;
    if (Message.WParam == VK_RETURN)
        ReturnPressed();
    else if (Message.WParam == VK_ESCAPE)
        EscapePressed();
    else
        return;
    // Reports the key as handled. Other keys have returned above with the result still 0.
    Message.Result = 1;
}

TObject* TfcvPrnToolBarForm::PrintSender() const
{
    return SpeedButton11;
}

bool TfcvPrnToolBarForm::CanPreview() const
{
    return GetWidth() >= kLeastPreviewSide && GetHeight() >= kLeastPreviewSide;
}

// TfcvPrnForm1 -------------------------------------------------------------------------------------------------------

TfcvPrnForm1::TfcvPrnForm1(TComponent* AOwner) : TfcvPrnToolBarForm(AOwner)
{
    // Maximised: the whole screen.
    SetBounds(0, 0, Screen()->GetWidth(), Screen()->GetHeight());
    MainMenu1 = TComponent::Create<TMainMenu>(this);
    File1 = TComponent::Create<TMenuItem>(this);
    File1->SetCaption("&File");
    MainMenu1->GetItems()->Add(File1);
    Print1 = TComponent::Create<TMenuItem>(this);
    Print1->SetCaption("&Print...");
    Print1->OnClick = [this](TObject*) { Print1Click(); };
    PrintSetup1 = TComponent::Create<TMenuItem>(this);
    PrintSetup1->SetCaption("P&rint Setup...");
    PrintSetup1->OnClick = [this](TObject*) { Button3Click(); };
    TMenuItem* separator = TComponent::Create<TMenuItem>(this);
    separator->SetCaption("-");
    Exit1 = TComponent::Create<TMenuItem>(this);
    Exit1->SetCaption("&Close");
    Exit1->OnClick = [this](TObject*) { Exit1Click(); };
    for (TMenuItem* item : {Print1, PrintSetup1, separator, Exit1})
        File1->Add(item);

    // Has to precede MakeToolBar and the placing of the view, which both use the controls it
    // creates.
    MakeLayoutControls();
    Panel1 = PlaceOn<TPanel>(*this, this, 0, 0, GetClientWidth(), 41);
    Panel1->SetAlign(alTop);
    MakeToolBar(Panel1);

    Place(CorvaneView1, this, 0, 41, GetClientWidth(), GetClientHeight() - 41);
    CorvaneView1->SetAlign(alClient);
    CorvaneView1->SetBorderStyle(bsNone);
    CorvaneView1->SetMouseInteract({miZoom, miScroll});
}

void TfcvPrnForm1::Print1Click()
{
    // Goes through the button's handler, because PrintPreview only prints when the sender is
    // SpeedButton11; the menu item as sender would just redraw the page.
    SpeedButton11Click();
}

void TfcvPrnForm1::SpeedButton11Click()
{
    // Only ever set to true here, so one page printed during this showing is enough for OK, even
    // if a later print fails.
    if (PrintPreview(SpeedButton11))
        fPrinted = true;
}

void TfcvPrnForm1::SpeedButton12Click()
{
    // Closing with the button keeps the layout for the next time.
    SaveParameters();
    CloseWithOk();
}

void TfcvPrnForm1::Exit1Click()
{
    // Leaves without saving the layout, unlike the Close button on the tool bar.
    CloseWithOk();
}

void TfcvPrnForm1::CloseWithOk()
{
    // A modal form's Close answers Cancel: the answer is given after it. The caller reads OK as printed, so a form
    // closed without a page printed answers Cancel.
    Close();
    SetModalResult(fPrinted ? mrOk : mrCancel);
}

void TfcvPrnForm1::SetLanguage(TMsgLanguage Language)
{
    const qm::previews::TAccessKeysScope keys(*this);
    const auto word = [Language](TMsgLanguageWords W) { return Word(W, Language); };
    SetCaption(word(CVMSG_PRINT));
    Print1->SetCaption(word(CVMSG_PRINT));
    PrintSetup1->SetCaption(word(CVMSG_PRINTSETUP) + "...");
    Exit1->SetCaption(word(CVMSG_CLOSE2));
    // Sets fLanguage too, which the margin messages read, so it is needed for more than the hints.
    SetToolBarLanguage(Language);
}
