// The print forms: for one picture TfcvPrnForm2, a dialog of group boxes, and TfcvPrnForm1, a window over the
// whole screen with a menu, a tool bar and a large preview; for the pictures of a thumbnail view TfcvPrnForm3, the
// same tool bar over a strip of the pictures and the page of the one selected, printing them one a page. Each lays
// a picture out on the printer's page, previews the page and prints through the I/O component that opened it.
#pragma once

#include "core/words/words.h"
#include "dialogs/print/print_layout_controls.h"
#include "io/component/io_settings.h"
#include "platform/base/component.h"
#include "platform/ui/controls/speed_button_group.h"
#include "platform/ui/windows/forms.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TButton;
class TCanvas;
class TComboBox;
class TCorvaneIO;
class TCorvaneMIO;
class TCorvaneMView;
class TCorvaneVect;
class TCorvaneView;
class TEdit;
class TGroupBox;
class TImage;
class TIOPrintPreviewParams;
class TLabel;
class TMainMenu;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TPrinter;
class TPrinterSetupDialog;
class TSpeedButton;
class TSplitter;
class TUpDown;

// What both forms hold and do: the layout's controls, the preview view, and the preview-and-print routine.
class TfcvPrnFormBase : public TForm
{
public:
    explicit TfcvPrnFormBase(TComponent* AOwner);

    // Margins top, left, right, bottom; width, height; gamma.
    std::array<TEdit*, 7> Edits{};
    std::array<TUpDown*, 7> UpDowns{};
    // The nine position buttons, row by row from the top left.
    std::array<TSpeedButton*, 9> PositionButtons{};
    TComboBox* ComboBox1 = nullptr;
    TCorvaneView* CorvaneView1 = nullptr;
    TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
    // Why a margin typed was held, or why the page cannot be printed; hidden while there is nothing to say.
    TLabel* ReasonLabel = nullptr;

    // What the creator sets before showing.
    TCorvaneIO* fIO = nullptr;
    TCVDialogsMeasureUnit fMeasureUnit = cvduInches;
    std::string fTaskName;
    TIOPrintPreviewParams* fPrintParams = nullptr;
    bool fPrintAnnotations = false;
    // Set by the print control since the form was shown: the forms that stay open to print answer OK on closing
    // only then (and the form of many pictures keeps the layout only then).
    bool fPrinted = false;

    virtual void SetLanguage(TMsgLanguage Language) = 0;

    // Handlers, public so that a test acts as a user would.
    void FormActivate();
    void ComboBox1Change();
    // The margin, width and height up-downs (1 .. 6) step by 0.01, the gamma one (7) by 0.1.
    void UpDownClick(int32_t Number, TUDBtnType Button);
    void UpDown1Click(TUDBtnType Button) { UpDownClick(1, Button); }
    void UpDown2Click(TUDBtnType Button) { UpDownClick(2, Button); }
    void UpDown3Click(TUDBtnType Button) { UpDownClick(3, Button); }
    void UpDown4Click(TUDBtnType Button) { UpDownClick(4, Button); }
    void UpDown5Click(TUDBtnType Button) { UpDownClick(5, Button); }
    void UpDown6Click(TUDBtnType Button) { UpDownClick(6, Button); }
    void UpDown7Click(TUDBtnType Button) { UpDownClick(7, Button); }

    void LoadParameters();
    void SaveParameters();
    // The display unit over inches.
    double XMult() const;
    // The layout as the controls give it, lengths in inches.
    qm::print::TPageChoice Layout() const;
    // Previews the page, or prints it when Sender is the form's print control, under the hourglass cursor; true
    // only when a page was printed.
    virtual bool PrintPreview(TObject* Sender);

protected:
    // The size box's items in the language, the choice kept.
    void SetSizeWords(TMsgLanguage Language);
    // Makes the layout controls; the forms place them.
    void MakeLayoutControls();
    qm::print::TLayoutControls LayoutControls() const;
    // The print control: the routine prints when it is the sender.
    virtual TObject* PrintSender() const = 0;
    // Whether the form is large enough to preview.
    virtual bool CanPreview() const { return true; }
    // The controls shown only with a specified size, besides the width and height edits and up-downs.
    virtual void ShowSpecifiedSize(bool Show) { static_cast<void>(Show); }
    // The width and height edits and up-downs, and the form's own specified-size controls, enabled and shown.
    void ShowSizeControls(bool Show);
    void ShowSizeEdits(bool Show);
    // The picture whose own size the width and height edits show when no size is stored; none leaves them as
    // they are.
    virtual std::optional<qm::print::TLayoutPicture> LayoutPicture() const;
    // What a width or height of 0 in the layout becomes.
    virtual qm::print::TZeroLength ZeroLength() const { return qm::print::TZeroLength::Least; }
    // The form's part of activation, after the parameters were loaded.
    virtual void Activated() {}
    // The layout on the printer's paper, lengths in inches; a paper of no size when the printer tells none.
    qm::TPrintPageLayout PaperLayout() const;
    // Shows why a margin typed was held or why the margins leave the page no room, or hides the reason when there
    // is none; how the margins fit the paper (a paper of no size is taken to fit: only the printer can tell).
    qm::TMarginsFit ShowReason();
    // The margins' rule once the user leaves one (Index 0 .. 3: top, left, right, bottom): held to 0 .. what leaves
    // room on the paper beside the opposite margin, the reason shown.
    std::optional<std::string> LeaveMargin(size_t Index, const std::string& Text);
    // The preview after the printer setup.
    void PrinterSetup();
    // One print job titled with the task name, its pages drawn by Pages; false when it did not start or failed.
    bool PrintDocument(const std::function<void(TPrinter& Printer)>& Pages);
    // The picture of IO laid out on the canvas (nil: the printer's), or previewed in the preview view.
    static void PrintPage(TCorvaneIO& IO, TCanvas* Canvas, const qm::print::TPageChoice& Choice);
    void PreviewPage(TCorvaneIO& IO, const qm::print::TPageChoice& Choice);

    bool fLoading = false;
    TSpeedButtonGroup fPositions;
    // The language of the form's words.
    TMsgLanguage fLanguage = msSystem;
    // What shows and hides with the reason: the label itself, or the strip that holds it.
    TControl* fReasonBox = nullptr;
    // Whether the margin the user last left was held.
    bool fMarginHeld = false;
};

class TfcvPrnForm2 : public TfcvPrnFormBase
{
public:
    explicit TfcvPrnForm2(TComponent* AOwner);

    TImage* Image1 = nullptr;
    TGroupBox* MarginsGroup = nullptr;
    TGroupBox* PositionGroup = nullptr;
    TGroupBox* SizeGroup = nullptr;
    TGroupBox* GammaGroup = nullptr;
    TGroupBox* UnitsGroup = nullptr;
    TGroupBox* PreviewGroup = nullptr;
    // Top, left, right, bottom.
    std::array<TLabel*, 4> MarginLabels{};
    TLabel* WidthLabel = nullptr;
    TLabel* HeightLabel = nullptr;
    TLabel* WidthUnitLabel = nullptr;
    TLabel* HeightUnitLabel = nullptr;
    TLabel* GammaLabel = nullptr;
    TLabel* UnitsLabel = nullptr;
    TComboBox* ComboBox2 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button4 = nullptr;

    void SetLanguage(TMsgLanguage Language) override;
    void SetLanguage_units();
    void Button1Click();
    void Button4Click() { PrinterSetup(); }
    void ComboBox2Change();

protected:
    TObject* PrintSender() const override;
    void ShowSpecifiedSize(bool Show) override;
    void Activated() override;

private:
    void FormCreate();
};

// The tool bar of the forms that preview over the whole window: the layout's edits with their up-downs, the size
// box, the position buttons, printer setup, print and close. As in every dialog, Return (that no focused button
// takes) prints and closes, and Escape closes.
class TfcvPrnToolBarForm : public TfcvPrnFormBase
{
public:
    explicit TfcvPrnToolBarForm(TComponent* AOwner) : TfcvPrnFormBase(AOwner) {}

    TSpeedButton* SpeedButton10 = nullptr;
    TSpeedButton* SpeedButton11 = nullptr;
    TSpeedButton* SpeedButton12 = nullptr;

    void SpeedButton10Click() { PrinterSetup(); }
    virtual void SpeedButton11Click() = 0;
    virtual void SpeedButton12Click() = 0;
    void FormResize() { PrintPreview(this); }
    // Return: the print, then, when it printed, the close button.
    void ReturnPressed();
    // Escape: the form closed as its window's close box closes it.
    virtual void EscapePressed() { SpeedButton12Click(); }

protected:
    void WndProc(TMessage& Message) override;
    // Places the layout controls (made first) and the three buttons on Bar, left to right; returns the right
    // edge of the last button.
    int32_t MakeToolBar(TPanel* Bar);
    // The hints of the tool bar and the close button's caption.
    void SetToolBarLanguage(TMsgLanguage Language);
    // The strip under the preview that shows the reason.
    void MakeReasonStrip();
    TObject* PrintSender() const override;
    bool CanPreview() const override;
};

class TfcvPrnForm1 : public TfcvPrnToolBarForm
{
public:
    explicit TfcvPrnForm1(TComponent* AOwner);

    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* Print1 = nullptr;
    TMenuItem* PrintSetup1 = nullptr;
    TMenuItem* Exit1 = nullptr;
    TPanel* Panel1 = nullptr;

    void SetLanguage(TMsgLanguage Language) override;
    void Print1Click();
    void Button3Click() { PrinterSetup(); }
    void SpeedButton11Click() override;
    void SpeedButton12Click() override;
    void Exit1Click();
    // Closes without keeping the layout, as the menu's Close does.
    void EscapePressed() override { Exit1Click(); }

private:
    void CloseWithOk();
};

// The pictures of the creator's thumbnail view, all of them or the selected ones in the order they were selected,
// printed one a page with one layout. The strip holds copies of the pictures; the page being previewed or printed
// is a copy too, held by a vector view of the form's own so that annotations can be burnt into it.
class TfcvPrnForm3 : public TfcvPrnToolBarForm
{
public:
    explicit TfcvPrnForm3(TComponent* AOwner);

    TPanel* Panel2 = nullptr;
    TPanel* Panel3 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TCorvaneMView* CorvaneMView1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Add1 = nullptr;
    TMenuItem* Delete1 = nullptr;
    // The print range: all pictures, or the selected ones.
    TComboBox* ComboBox2 = nullptr;

    // What the creator sets before showing.
    TCorvaneMIO* fMIO = nullptr;
    // The creator's thumbnail view, found at activation.
    TCorvaneMView* fSourceView = nullptr;

    void SetLanguage(TMsgLanguage Language) override;
    // Prints a page for each picture of the print range, reporting each through the creator's progress event and
    // stopping after the page printing when its abort flag is set; then the finish step.
    bool PrintPreview(TObject* Sender) override;
    // The source's picture Index as the page, with its annotations burnt in when they are asked for; false (and
    // no picture) when the source holds none there.
    bool GetPage(int32_t Index);
    // The page of the selected thumbnail, previewed.
    void ImageSelect();
    void SpeedButton11Click() override;
    void SpeedButton12Click() override;
    void FormClose(TCloseAction& Action);
    void CorvaneMView1MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    // Zoom In: thumbnails 50 pixels wider and higher; Zoom Out: 10 pixels narrower and lower.
    void Add1Click();
    void Delete1Click();
    TCorvaneVect* PageVect() const { return fPageVect.get(); }

protected:
    std::optional<qm::print::TLayoutPicture> LayoutPicture() const override;
    // A width or height of 0 goes to the printing component as it is.
    qm::print::TZeroLength ZeroLength() const override { return qm::print::TZeroLength::Kept; }
    void Activated() override;
    bool FrameCloseRequested() override;

private:
    void FormCreate();
    // The print range box after the tool bar's last button where the bar has room for it, else on a second row of
    // the bar, so that a narrow screen shows it whole.
    void PlaceRange();
    // The strip filled with copies of the source's pictures, captioned by their number.
    void FillStrip();
    void LoadSelectedPage();
    // ImageSelect, when the selected thumbnail is not the page's picture already.
    void ShowSelectedPage();
    void ZoomThumbnails(int32_t Delta);
    // The modal result of closing: OK with the layout saved when the form printed, else Cancel.
    void Closing();
    // The pictures to print, by index, in the order of printing.
    std::vector<int32_t> PagesToPrint() const;

    TComponentPtr<TCorvaneVect> fPageVect;
    // The source's picture the page was last made of; -1 before the first.
    int32_t fPageIndex = -1;
};
