// The picture file dialogs: TCVCommonDialog, which runs a file dialog window modally and turns what happens in
// it into the dialog's events, and TOpenCorvaneDialog, the open dialog with its filter built from the format
// registry and its preview panel.
#pragma once

#include "core/base/defs.h"
#include "core/words/words.h"
#include "platform/base/component.h"
#include "platform/base/lists.h"
#include "platform/ui/controls/native_line_edit.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/modal.h"
#include "view/common/background.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TPictureFileWindow;
struct TPreviewDecode;
class TCorvaneVect;
class TCorvaneMView;
class TIOParamsVals;
class TPanel;
class TLabel;
class TButton;
class TCheckBox;
class TComboBox;
class TProgressBar;
class TSpeedButton;
class TPanelPlacing;

// How the preview shows the picture's edges: on the plain background with a border, or cut out on the
// background with no border (with a hard or a soft shadow).
enum TCVDBorderStyle : uint8_t
{
    cvpsDefault,
    cvpsCropped,
    cvpsCropShadow,
    cvpsSoftShadow
};

// Replaces the preview's own load: Viewer is the preview view or the frames view that is to show the file; with
// ParamsOnly only the file's parameters are wanted.
using TCVFileDlgPreviewEvent =
    std::function<void(TObject* Sender, TObject* Viewer, const std::string& FileName, bool ParamsOnly)>;

// The extensions, without dots and separated by commas, of media files: the preview shows them as frames.
extern std::string cvgMediaFileExtensions;
// The background of the preview's views.
extern TColor cvgPreviewBackground;
extern TCVBackgroundStyle cvgPreviewBackgroundStyle;

// The options of the file dialogs, in the class library's order.
enum TOpenOption : uint8_t
{
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden,
};
QM_SET_ORDINALS(TOpenOption, 22)
using TOpenOptions = TSet<TOpenOption>;

// The question a save dialog asks before it replaces a file that exists, as a test's modal answer gets it (on
// screen it is a message box beside the dialog window): mrOk replaces the file, anything else keeps the window open
// for another name.
class TReplaceFileQuestion : public TObject
{
public:
    explicit TReplaceFileQuestion(std::string Text) : FText(std::move(Text)) {}
    const std::string& GetText() const { return FText; }

private:
    std::string FText;
};

// A component that runs a file dialog window modally. The window exists only while TaskModalDialog runs; what
// happens in it arrives as the dynamic operations below. An exception raised by a handler goes to the
// application's exception handling and does not end the dialog.
class TCVCommonDialog : public TComponent
{
public:
    explicit TCVCommonDialog(TComponent* AOwner);

    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    // Stored only.
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value) { FCtl3D = Value; }
    // Stored only: there is no help system to open a topic in.
    int32_t GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int32_t Value) { FHelpContext = Value; }
    // The file dialog window has no places bar, so this is stored only.
    bool GetShowPlacesBar() const { return FShowPlacesBar; }
    void SetShowPlacesBar(bool Value) { FShowPlacesBar = Value; }
    bool GetExtendedDialog() const { return FExtendedDialog; }
    void SetExtendedDialog(bool Value) { FExtendedDialog = Value; }
    // The name of the layout the dialog's own controls are placed by; empty for none.
    const std::string& GetTemplateName() const { return FTemplateName; }

    // Runs the dialog; true when the user chose something.
    virtual bool Execute() = 0;
    // True while the dialog window exists.
    bool GetDialogOpen() const { return FDialogWindow != nullptr; }

    TNotifyEvent OnClose;
    TNotifyEvent OnShow;

protected:
    void SetTemplateName(std::string Value) { FTemplateName = std::move(Value); }
    // Runs Window modally: the application's other windows are disabled, the window's events reach this object,
    // and afterwards the windows are enabled again and the window that was active is activated (also when a
    // handler raises). A test's modal answer (qm::SetModalAnswer) takes the user's place: it gets this dialog
    // while the window exists, may act on the window, and answers mrOk to accept it or anything else to cancel.
    // True when the window was accepted.
    bool TaskModalDialog(qm::TNativeDialog& Window);
    // Runs Call as a handler of the dialog window's events: an exception goes to the application.
    static void AtBoundary(const std::function<void()>& Call);

    // The window is made and ready: the dialog is shown.
    virtual void InitDone() { DoShow(); }
    // The window is being destroyed.
    virtual void WMDestroy() { DoClose(); }
    virtual void DoClose();
    virtual void DoShow();

private:
    TMsgLanguage FMsgLanguage = msSystem;
    bool FCtl3D = true;
    int32_t FHelpContext = 0;
    qm::TNativeDialog* FDialogWindow = nullptr;
    std::string FTemplateName;
    bool FShowPlacesBar = true;
    bool FExtendedDialog = true;
};

// The open picture dialog. Its filter lists the formats the registry can read, with a first entry of every
// extension they are read from; "|" separates descriptions and pattern lists.
class TOpenCorvaneDialog : public TCVCommonDialog
{
public:
    explicit TOpenCorvaneDialog(TComponent* AOwner);
    ~TOpenCorvaneDialog() override;
    // The filter from the registry.
    void AfterConstruction() override;

    bool Execute() override;

    // The chosen file: while the window exists, the file the user has chosen in it now; else the stored name.
    std::string GetFileName() const;
    void SetFileName(const std::string& Value) { FFileName = Value; }
    // The chosen file's name without its folder while the window exists; else the stored name.
    std::string GetFileName2() const;
    // While the window exists, the folder of GetFileName followed by the text of the file-name box.
    std::string GetLongFileName() const;
    // Every name chosen (several with ofAllowMultiSelect).
    TStringList* GetFiles() { return &FFiles; }

    const std::string& GetFilter() const { return FFilter; }
    void SetFilter(const std::string& Value) { FFilter = Value; }
    // The 1-based filter entry: the one chosen now while the window exists, else the stored one.
    int32_t GetFilterIndex() const;
    void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
    const std::string& GetInitialDir() const { return FInitialDir; }
    // Stores the folder without one trailing path delimiter, unless the delimiter is a root's (after a drive
    // colon, or the whole name).
    void SetInitialDir(const std::string& Value);
    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    const std::string& GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
    TOpenOptions GetOptions() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }

    bool GetAutoSetFilter() const { return FAutoSetFilter; }
    void SetAutoSetFilter(bool Value) { FAutoSetFilter = Value; }
    bool GetAlwaysAnimate() const { return FAlwaysAnimate; }
    // True also sets ShowAllFrames; false releases the play button.
    void SetAlwaysAnimate(bool Value);
    TCVDBorderStyle GetPreviewBorderStyle() const { return FPreviewBorderStyle; }
    void SetPreviewBorderStyle(TCVDBorderStyle Value);
    bool GetAutoAdjustDPI() const { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }
    // The preview view's.
    TResampleFilter GetZoomFilter() const;
    void SetZoomFilter(TResampleFilter Value);
    bool GetShowAllFrames() const { return FShowAllFrames; }
    void SetShowAllFrames(bool Value) { FShowAllFrames = Value; }
    bool GetShowVideoFormats() const { return FShowVideoFormats; }
    void SetShowVideoFormats(bool Value) { FShowVideoFormats = Value; }
    const std::string& GetExtraFilter() const { return FExtraFilter; }
    void SetExtraFilter(const std::string& Value) { FExtraFilter = Value; }
    int32_t GetSelectedFrame() const { return FSelectedFrame; }
    bool GetPreviewEnabled() const { return FPreviewEnabled; }
    void SetPreviewEnabled(bool Value) { FPreviewEnabled = Value; }
    // Copies the list into the dialog's history list.
    void SetHistoryList(const TStringList& Value);
    const TStringList& GetHistoryList() const { return FHistoryList; }
    int32_t GetCurrentFilterIndex() const { return FCurrentFilterIndex; }
    const std::string& GetCurrentFilterPattern() const { return FCurrentFilterPattern; }

    // The filter entry (1-based) whose text first holds the name's extension; 1 when there is none.
    int32_t FileName2FilterIndex(std::string_view Name) const;
    // The filter of the formats the registry can read (or write, for the save dialog), with the common entry.
    std::string BuildStrFilter() const;
    // The pattern list of the 1-based filter entry; empty past the end.
    std::string FilterPatternAt(int32_t Index) const;

    // The file dialog window while it exists, else nil: a test acts on it as the user would.
    qm::TNativeFileDialog* GetDialogWindow() const;

    // The preview panel (open_picture_preview.cpp). ----------------------------------------------------------------
    int64_t GetPreviewFileSize() const { return FPreviewFileSize; }
    int32_t GetPreviewFrameCount() const { return FPreviewFrameCount; }
    TCorvaneVect* GetPreviewView() const { return FPreviewView; }
    TCorvaneMView* GetFramesView() const { return FFramesView; }
    TPanel* GetPicturePanel() const { return FPicturePanel; }
    TPanel* GetInfoPanel() const { return FInfoPanel; }
    // 1 to 3: size and frames; colours and bits; resolution.
    TLabel* GetPicLabel(int32_t Index) const;
    // 1 and 2: the format's name; file and memory sizes.
    TLabel* GetInfoLabel(int32_t Index) const;
    TSpeedButton* GetPreviewButton() const { return FPreviewButton; }
    TSpeedButton* GetPlayButton() const { return FPlayButton; }
    TComboBox* GetZoomCombo() const { return FZoomCombo; }
    TProgressBar* GetProgressBar() const { return FProgressBar; }
    TButton* GetAdvancedButton() const { return FAdvancedButton; }
    TCheckBox* GetPreviewCheck() const { return FPreviewCheck; }

    // The five labels from the parameters; nil empties them.
    void ShowIOParams(TIOParamsVals* Params);
    // The zoom list's choice on the preview view: a percentage, or the automatic fit.
    void SetZoom();
    void ZoomComboChange(TObject* Sender);
    // The play button went down or up: the frames play while it is down.
    void PlayClick(TObject* Sender);
    // Opens the previewed picture in a window of its own, modally.
    void PreviewClick(TObject* Sender);
    void PreviewKeyPress(TObject* Sender, char16_t& Key);
    void DoCheckPreview(TObject* Sender);
    void OnMViewSelect(TObject* Sender, int32_t Index);
    void DoAllDisplayed(TObject* Sender);
    void CorvaneIOProgress(TObject* Sender, int32_t Percentage);
    // The words of the panel in the dialog's language.
    void SetLang();
    // The rectangle of the window's own controls in its client coordinates; empty without a window.
    TRect GetStaticRect() const;

    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnFolderChange;
    TNotifyEvent OnTypeChange;
    TCloseQueryEvent OnCanClose;
    TNotifyEvent OnCreateCustomControls;
    TNotifyEvent OnDestroyCustomControls;
    TCVFileDlgPreviewEvent OnPreviewFile;

protected:
    // The save dialog lists the formats that can be written, and no MPEG or Windows Media Video entry; its
    // window asks for a name to save under.
    virtual bool IsSaveDialog() const { return false; }
    // Runs the file dialog window; true when a file was chosen.
    bool DoExecute();
    // The box the user types the file name in; nil without a window.
    static qm::TNativeLineEdit* FileNameBox(const qm::TNativeFileDialog* Window);

    void InitDone() override;
    void DoClose() override;
    void DoShow() override;
    virtual void DoCanClose(bool& CanClose);
    virtual void DoSelectionChange();
    virtual void DoFolderChange();
    virtual void DoTypeChange();

private:
    friend class TPictureFileWindow;

    // The window asks whether it may close with the files chosen now.
    bool CanClose();
    // The user chose another filter entry (0-based in the window's list).
    void TypeChanged(int32_t Index);
    // The files chosen in the window into FileName and Files.
    void GetFileNames();
    // The full names of the files chosen in the window now; none without a window.
    std::vector<std::string> ChosenNow() const;
    // The extension the window adds to a typed name without one: the entry's first pattern's.
    std::string DefaultExtensionFor(int32_t Index) const;
    // The window as the options, the filter with the entry at Index chosen, the folder, title and name say.
    void SetUpWindow(TPictureFileWindow& Window, const std::vector<std::string>& Filters, int32_t Index) const;

    // The preview panel (open_picture_preview.cpp).
    void CreatePreviewControls();
    // Places the panels beside and below the window's own controls, making room for them.
    void PlacePanels();
    void ClosePanels();
    // The name the preview shows: with multiple selection, the first quoted name typed.
    std::string PreviewFileName() const;
    void PreviewSelection();
    void PreviewFrames(const std::string& FileName, bool Animate);
    void PreviewSingle(const std::string& FileName);
    // How a preview decoded off the interface thread ended.
    enum class TAsideDecode : uint8_t
    {
        Shown,
        Failed,
        Superseded
    };
    // Decodes the file for the preview view on a worker thread while the dialog goes on taking input; a new
    // selection or the window's close stops the decode at once (the abort flag), and nothing is shown.
    TAsideDecode DecodePreviewAside(const std::string& FileName);
    // Whether the file goes to the frames view (before ShowAllFrames counts).
    bool HasSeveralFrames(const std::string& FileName, int32_t FormatCode) const;
    // The frame count of a file loaded into the preview view, by the loaded parameters' type.
    int32_t SingleFrameCount(const std::string& FileName) const;
    // The panel of a file that is missing or could not be previewed.
    void EmptyPreview();
    // The progress bar shown at 0 at the top of the view that loads.
    void StartProgress(TWinControl* View);

    std::string FFileName;
    TStringList FFiles;
    TStringList FHistoryList;
    std::string FFilter;
    int32_t FFilterIndex = 1;
    int32_t FCurrentFilterIndex = 0;
    std::string FCurrentFilterPattern;
    std::string FInitialDir;
    std::string FTitle;
    std::string FDefaultExt;
    TOpenOptions FOptions{ofHideReadOnly};
    bool FAutoSetFilter = true;
    bool FAlwaysAnimate = false;
    bool FAutoAdjustDPI = false;
    bool FFilteredAdjustDPI = false;
    bool FShowAllFrames = true;
    bool FShowVideoFormats = true;
    std::string FExtraFilter;
    int32_t FSelectedFrame = 0;
    bool FPreviewEnabled = true;
    bool FInSelectionChange = false;
    // The selection changed while its change was being handled.
    bool FSelectionChangedAgain = false;
    // Preview decodes stopped before their end, kept until their workers have seen the abort flag, so that no
    // selection waits for the decode it replaced.
    std::vector<std::unique_ptr<TPreviewDecode>> FStoppedDecodes;
    // Always the dialog's own TPictureFileWindow while it runs.
    qm::TNativeFileDialog* FWindow = nullptr;

    TCVDBorderStyle FPreviewBorderStyle = cvpsDefault;
    int64_t FPreviewFileSize = 0;
    int32_t FPreviewFrameCount = 0;
    TCorvaneVect* FPreviewView = nullptr;
    TCorvaneMView* FFramesView = nullptr;
    TPanel* FPicturePanel = nullptr;
    TPanel* FInfoPanel = nullptr;
    TLabel* FPicLabels[3] = {};
    TLabel* FInfoLabels[2] = {};
    TSpeedButton* FPreviewButton = nullptr;
    TSpeedButton* FPlayButton = nullptr;
    TComboBox* FZoomCombo = nullptr;
    // The percentage of each zoom list item; 0 for the automatic fit.
    std::vector<int32_t> FZoomValues;
    TProgressBar* FProgressBar = nullptr;
    TButton* FAdvancedButton = nullptr;
    TCheckBox* FPreviewCheck = nullptr;
    // Follows the window's size with the panels while it is open.
    TPanelPlacing* FWindowWatch = nullptr;
};

namespace qm {

// The colour count as the preview writes it for samples of bits each: a power of two in decimal, with
// "16777216" for 4 x 8 and "2^" and the exponent for 32 bits or more.
std::string PreviewColourCount(int32_t Samples, int32_t Bits);
// The bytes of a device-independent picture of that size: 1 bit a pixel for 1 sample of 1 bit, else 24, rows
// padded to 4 bytes; 0 for a size that is not above 0 both ways.
uint64_t PreviewMemorySize(int32_t Width, int32_t Height, int32_t Samples, int32_t Bits);
// A size as the preview writes it: kilobytes from 1024 bytes on, else bytes.
std::string PreviewSizeText(uint64_t Bytes, TMsgLanguage Language);
// The client extent of the full-size window along one axis: 100 for a picture of at most 100 pixels, else the
// picture's while it is below the screen's, else the screen's.
int32_t PreviewWindowExtent(int32_t Picture, int32_t Screen);

} // namespace qm

namespace qm {

// The extension of a filter entry's first pattern, from its first "." up to the ";" that ends the pattern
// (".jpg" for "*.jpg;*.jpeg"); empty when that pattern has no "." or its extension holds a wildcard.
std::string FirstPatternExtension(std::string_view Patterns);

// A "|"-separated filter in the form the file dialog window takes: one entry per description and pattern list,
// the patterns separated by blanks in brackets after the description (which loses a bracketed list of its own).
std::vector<std::string> QtNameFilters(std::string_view Filter);

// What a file window shows at its start: the filter entries with the one at FilterIndex (from 1) chosen, and the
// folder, title and file name, each left to the window when empty; DefaultExt is added to a name typed without one.
struct TFileWindowStart
{
    std::vector<std::string> Filters;
    int32_t FilterIndex = 1;
    std::string InitialDir;
    std::string Title;
    std::string FileName;
    std::string DefaultExt;
};
void SetUpFileWindow(TNativeFileDialog& Window, const TFileWindowStart& Start);

} // namespace qm
