// The picture file dialogs: TCVCommonDialog, which runs a file dialog window modally and turns what happens in
// it into the dialog's events, and TOpenCorvaneDialog, the open dialog with its filter built from the format
// registry.
#pragma once

#include "core/base/defs.h"
#include "core/words/words.h"
#include "platform/base/component.h"
#include "platform/base/lists.h"
#include "platform/ui/forms.h"
#include "platform/ui/modal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TPictureFileWindow;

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
// built-in format's main extension; "|" separates descriptions and pattern lists.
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
    // True also sets ShowAllFrames.
    void SetAlwaysAnimate(bool Value);
    bool GetAutoAdjustDPI() const { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }
    TResampleFilter GetZoomFilter() const { return FZoomFilter; }
    void SetZoomFilter(TResampleFilter Value) { FZoomFilter = Value; }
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

    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnFolderChange;
    TNotifyEvent OnTypeChange;
    TCloseQueryEvent OnCanClose;
    TNotifyEvent OnCreateCustomControls;
    TNotifyEvent OnDestroyCustomControls;

protected:
    // The save dialog lists the formats that can be written, and no MPEG or Windows Media Video entry.
    virtual bool IsSaveDialog() const { return false; }
    // Runs the file dialog window; true when a file was chosen.
    bool DoExecute();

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
    // The extension the window adds to a typed name without one, from the chosen entry's first pattern.
    std::string DefaultExtensionFor(int32_t Index) const;
    // The window as the options, the filter with the entry at Index chosen, the folder, title and name say.
    void SetUpWindow(TPictureFileWindow& Window, const std::vector<std::string>& Filters, int32_t Index) const;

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
    TResampleFilter FZoomFilter = rfFastLinear;
    bool FShowAllFrames = true;
    bool FShowVideoFormats = true;
    std::string FExtraFilter;
    int32_t FSelectedFrame = 0;
    bool FPreviewEnabled = true;
    bool FInSelectionChange = false;
    qm::TNativeFileDialog* FWindow = nullptr;
};

namespace qm {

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
