// The save-parameters dialog: a source view with the picture to save, a result view showing the picture as the
// chosen options bring it out, the labels of its size before and after compression, and one page of options per
// format. OK and Apply write the options into the caller's parameters; nothing is saved to a file here.
#pragma once

#include "core/base/defs.h"
#include "core/words/words.h"
#include "dialogs/save_params/io_previews_values.h"
#include "io/formats/format_registry.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/controls/track_bar.h"
#include "platform/ui/controls/up_down.h"
#include "platform/ui/dialogs/font_colour_dialogs.h"
#include "platform/ui/windows/forms.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TCorvaneView;
class TPreviewsBackdrop;
class TIOParamsVals;

class TfIOPreviews : public TForm
{
public:
    // The design's client area at 96 pixels per inch.
    static constexpr int32_t kDesignClientWidth = 527;
    static constexpr int32_t kDesignClientHeight = 425;
    // The designed width of the buttons in the right column; longer words widen them and the form.
    static constexpr int32_t kDesignButtonWidth = 75;
    static constexpr const char* kResultFailedCaption = "Result can not be shown but parameters may be entered";

    explicit TfIOPreviews(TComponent* AOwner);
    ~TfIOPreviews() override;

    // The frame's controls, by their design names.
    TPreviewsBackdrop* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TCorvaneView* Corvane1 = nullptr;
    TCorvaneView* Corvane2 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TButton* Button1 = nullptr; // OK
    TButton* Button2 = nullptr; // Cancel
    TButton* Button3 = nullptr; // Preview
    TButton* Button4 = nullptr; // Apply
    TCheckBox* chkLockPreview = nullptr;
    TPageControl* PageControl1 = nullptr;
    TColorDialog* ColorDialog1 = nullptr;

    // The pages, by TIOPreviewsPage.
    std::array<TTabSheet*, kIOPreviewsPageCount> Pages{};

    // JPEG, full and simplified.
    TEdit* Edit22 = nullptr;
    TTrackBar* TrackBar13 = nullptr;
    TGroupBox* GroupBoxJPEG = nullptr;
    TComboBox* ComboBox1 = nullptr; // DCT method
    TEdit* Edit23 = nullptr;        // smoothing
    TUpDown* UpDown11 = nullptr;
    TComboBox* ComboBox13 = nullptr; // photometric
    TCheckBox* CheckBox2 = nullptr;  // optimal Huffman
    TCheckBox* CheckBox3 = nullptr;  // progressive
    TEdit* Edit16 = nullptr;
    TTrackBar* TrackBar2 = nullptr;
    // TIFF, full and simplified.
    TComboBox* ComboBox2 = nullptr; // compression
    TEdit* Edit1 = nullptr;         // image index
    TUpDown* UpDown1 = nullptr;
    TComboBox* ComboBox3 = nullptr; // photometric
    TComboBox* ComboBox4 = nullptr; // colours
    TGroupBox* GroupBoxTIFF = nullptr;
    TEdit* Edit4 = nullptr; // document name
    TEdit* Edit5 = nullptr; // description
    TEdit* Edit6 = nullptr; // page name
    TEdit* Edit7 = nullptr; // page number
    TEdit* Edit8 = nullptr; // page count
    TEdit* Edit2 = nullptr; // horizontal position
    TEdit* Edit3 = nullptr; // vertical position
    TComboBox* ComboBox16 = nullptr;
    TComboBox* ComboBox17 = nullptr;
    // GIF, full and simplified.
    TComboBox* ComboBox5 = nullptr;
    TEdit* Edit9 = nullptr; // image index
    TUpDown* UpDown2 = nullptr;
    TCheckBox* CheckBox4 = nullptr; // transparent
    TLabel* LabelTransparentColour = nullptr;
    TPanel* Panel3 = nullptr;       // transparent colour
    TCheckBox* CheckBox5 = nullptr; // interlaced
    TPanel* Panel4 = nullptr;       // background
    TGroupBox* GroupBoxGIF = nullptr;
    TEdit* Edit10 = nullptr; // horizontal position
    TEdit* Edit11 = nullptr; // vertical position
    TEdit* Edit12 = nullptr; // delay
    TComboBox* ComboBox18 = nullptr;
    // BMP, PCX.
    TComboBox* ComboBox6 = nullptr;
    TComboBox* ComboBox7 = nullptr;
    TComboBox* ComboBox8 = nullptr;
    TComboBox* ComboBox9 = nullptr;
    // PNG.
    TComboBox* ComboBox10 = nullptr;
    TLabel* LabelPNGBackground = nullptr;
    TPanel* Panel1 = nullptr;
    TGroupBox* GroupBoxPNG = nullptr;
    TComboBox* ComboBox11 = nullptr; // filter
    TComboBox* ComboBox12 = nullptr; // compression
    TCheckBox* CheckBox6 = nullptr;  // interlaced
    // Targa.
    TComboBox* ComboBox14 = nullptr;
    TLabel* LabelTGABackground = nullptr;
    TPanel* Panel5 = nullptr;
    TCheckBox* CheckBox1 = nullptr; // compression
    TLabel* LabelTGAName = nullptr;
    TEdit* Edit13 = nullptr;
    TLabel* LabelTGADescription = nullptr;
    TEdit* Edit14 = nullptr;
    // JPEG 2000.
    TEdit* Edit15 = nullptr;
    TTrackBar* TrackBar1 = nullptr;
    TLabel* LabelJ2000Photometric = nullptr;
    TComboBox* ComboBox15 = nullptr;

    // Each page's size labels: uncompressed and compressed, with their captions.
    struct TSizeLabels
    {
        TLabel* OriginalCaption = nullptr;
        TLabel* Original = nullptr;
        TLabel* CompressedCaption = nullptr;
        TLabel* Compressed = nullptr;
    };
    std::array<TSizeLabels, kIOPreviewsPageCount> SizeLabels{};

    // What the creators fill before showing.
    TIOParamsVals* fIOParams = nullptr;
    bool fDefaultLock = false;
    bool fSimplified = false;
    TCVDitherMethod fDitherMethod = cvThreshold;
    // Stores the pages offered; false when only the automatic page was asked for and the parameters' file type
    // has none, and then the form is not to be shown.
    bool SetPreviewParams(TPreviewParams Params);
    TPreviewParams GetPreviewPages() const { return fPreviewPages; }
    void SetLanguage(TMsgLanguage Language);
    // A size in bytes in the language: its word for the unit where it has its own, else "bytes".
    std::string BytesText(int64_t Size) const;

    // The working copy of the options, and its caption for the palette picker.
    TIOPreviewsValues& Values() { return fValues; }
    const std::string& GetCancelCaption() const { return fCancelCaption; }
    bool GetReady() const { return fReady; }
    bool GetActivated() const { return fActivated; }
    // The page shown, pgNone while none is.
    TIOPreviewsPage ActivePage() const;

    // The life cycle and the frame's operations.
    void FormActivate();
    void FormResize();
    void ResetParameters();
    void ApplyParameters();
    void applyAct();
    void Button1Click();
    void Button4Click();
    void Button3Click();
    void SpeedButton1Click();
    void PageControl1Changing();
    void PageControl1Change();
    void Corvane1ViewChange();
    void Corvane1Progress(int32_t Percent);
    // The TIFF compression list as the form offers it now.
    int32_t CompToCombo(TIOTIFFCompression Compression) const { return ::CompToCombo(Compression, HasTIFFLZW()); }
    TIOTIFFCompression ComboToComp(int32_t Index) const { return ::ComboToComp(Index, HasTIFFLZW()); }

    // The pages' control handlers.
    void TrackBar13Change();
    void Edit22Change();
    void TrackBar2Change();
    void Edit16Change();
    void TrackBar1Change();
    void Edit15Change();
    void ComboBox2Click(TObject* Sender);
    void ComboBox16Change(TObject* Sender);
    void ComboBox5Click();
    void ComboBox18Change();
    void ComboBox6Change();
    void ComboBox8Change();
    void ComboBox10Change();
    void ComboBox14Click();
    void Panel1Click();
    void Panel3Click();
    void Panel4Click();
    void Panel5Click();

private:
    void CreateFrame();
    void CreatePages();
    void CreateJPEGPages();
    void CreateTIFFPages();
    void CreateGIFPages();
    void CreateOtherPages();
    void FormCreate();
    // The original and compressed sizes with their captions: the compressed Across right of the original and Down
    // below it.
    void PlaceSizeLabels(TIOPreviewsPage Page, int32_t Left, int32_t Top, int32_t Across = 150, int32_t Down = 0);
    // Widens the right column's buttons to the widest caption, and the form and its pages by what they gain.
    void FitButtons();
    void FillTIFFCompressionLists();
    // Gives a compression list's first item, no compression, the form's language's word and widens the list for it:
    // the other kinds are names, the same in every language.
    void NameNoCompression(TComboBox& Combo);
    void ShowPages();
    void LayOutSimplified();
    // Controls of the active page from the working copy.
    void ApplyJPEG();
    void ApplyTIFF();
    void ApplyTIFFSimple();
    void ApplyGIF();
    void ApplyOthers();
    // Refreshes the result after a change that affects the encoding, when the lock box is ticked.
    void EncodingChanged();
    // The TIFF pages' options that change the encoding, taken when any differs.
    void TakeTIFFEncoding(TIOTIFFCompression Compression, TIOTIFFPhotometInterpret Photometric, TIOColourDepth Depth);
    // The size labels of the format's pages; the compressed one on both pages of a format.
    void ShowCompressedSize(int64_t Size);
    // The result view takes a copy of the source with its parameters; false when the copy failed.
    bool CopySourceToResult();
    // The lossless formats' colour reduction on the result, from the bits and samples encoded.
    void SimulatePalette(int32_t Bits, int32_t Samples, bool GreyPhotometric, bool FullColourPhotometric);
    // Opens the palette picker on the result's palette (Count entries) or, without one, the colour dialog, for a
    // panel; the working colour follows the panel.
    TRGB PickColour(TPanel& Panel, int32_t Count, bool ColourDialogWithoutPalette);
    // A check box's state or an edit's number from a page's controls.
    void EnableApply();
    bool Locked() const;

    // A caption the interface words set: the word between the texts before and after it.
    struct TWordedCaption
    {
        TControl* Control;
        TMsgLanguageWords Word;
        const char* Before;
        const char* After;
    };
    // A label on Parent with its design caption, whose word SetLanguage puts in.
    TMsgLanguage fLanguage = msEnglish;
    TLabel* WordLabel(TWinControl* Parent, int32_t Left, int32_t Top, const char* Caption, TMsgLanguageWords Word,
                      const char* After = ":");
    void Worded(TControl* Control, TMsgLanguageWords Word, const char* Before, const char* After);

    std::vector<TWordedCaption> fWordedCaptions;
    TIOPreviewsValues fValues;
    TPreviewParams fPreviewPages;
    bool fReady = false;
    bool fActivated = false;
    std::string fCancelCaption = "&Cancel";
    int32_t fProgressBase = 0;
    int32_t fPhases = 1;
};
