// The print forms of one picture: TfcvPrnForm2, a dialog of group boxes, and TfcvPrnForm1, a window over the whole
// screen with a menu, a tool bar and a large preview. Both lay the picture out on the printer's page, preview the
// page and print it through the I/O component that opened them.
#pragma once

#include "core/words/words.h"
#include "dialogs/print/print_layout_controls.h"
#include "io/io_settings.h"
#include "platform/ui/forms.h"
#include "platform/ui/speed_button_group.h"

#include <array>
#include <cstdint>
#include <string>

class TButton;
class TComboBox;
class TCorvaneIO;
class TCorvaneView;
class TEdit;
class TGroupBox;
class TImage;
class TIOPrintPreviewParams;
class TLabel;
class TMainMenu;
class TMenuItem;
class TPanel;
class TPrinterSetupDialog;
class TSpeedButton;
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

    // What the creator sets before showing.
    TCorvaneIO* fIO = nullptr;
    TCVDialogsMeasureUnit fMeasureUnit = cvduInches;
    std::string fTaskName;
    TIOPrintPreviewParams* fPrintParams = nullptr;
    bool fPrintAnnotations = false;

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
    // Previews the page, or prints it when Sender is the form's print control.
    void PrintPreview(TObject* Sender);

protected:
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
    // The form's part of activation, after the parameters were loaded.
    virtual void Activated() {}
    // The preview after the printer setup.
    void PrinterSetup();

    bool fLoading = false;
    TSpeedButtonGroup fPositions;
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

    TMsgLanguage fLanguage = msSystem;
};

class TfcvPrnForm1 : public TfcvPrnFormBase
{
public:
    explicit TfcvPrnForm1(TComponent* AOwner);

    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* Print1 = nullptr;
    TMenuItem* PrintSetup1 = nullptr;
    TMenuItem* Exit1 = nullptr;
    TPanel* Panel1 = nullptr;
    TSpeedButton* SpeedButton10 = nullptr;
    TSpeedButton* SpeedButton11 = nullptr;
    TSpeedButton* SpeedButton12 = nullptr;

    void SetLanguage(TMsgLanguage Language) override;
    void Print1Click();
    void Button3Click() { PrinterSetup(); }
    void SpeedButton10Click() { PrinterSetup(); }
    void SpeedButton11Click();
    void SpeedButton12Click();
    void Exit1Click();
    void FormResize() { PrintPreview(this); }

protected:
    TObject* PrintSender() const override;
    bool CanPreview() const override;
};
