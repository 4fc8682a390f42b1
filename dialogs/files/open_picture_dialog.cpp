// The picture file dialogs: the modal run of a file dialog window and its events, and the open dialog with its
// registry-built filter, its filter-index rules and the chosen file names (its preview panel is in
// open_picture_preview.cpp).
#include "dialogs/files/open_picture_dialog.h"

#include "core/words/words_locale.h"
#include "dialogs/files/preview_decode.h"
#include "io/formats/format_registry.h"
#include "platform/base/files.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/dialogs/qt_words.h"
#include "platform/ui/windows/messages.h"
#include "platform/ui/windows/modal.h"
#include "platform/ui/windows/window.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

QString ToQt(std::string_view Text)
{
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

std::string FromQt(const QString& Text)
{
    return Text.toStdString();
}

std::vector<std::string> FromQt(const QStringList& List)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(List.size()));
    for (const QString& s : List)
        out.push_back(FromQt(s));
    return out;
}

// The texts between the separators, in order (an empty text gives one empty part).
std::vector<std::string> Split(std::string_view Text, char Separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = Text.find(Separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(Text.substr(start));
            return parts;
        }
        parts.emplace_back(Text.substr(start, at - start));
        start = at + 1;
    }
}

// A filter's descriptions and pattern lists, in order.
std::vector<std::string> SplitBars(std::string_view Text)
{
    return Split(Text, '|');
}

// The extension the window adds to a typed name: one leading dot dropped; none when it holds a wildcard.
QString SuffixOf(std::string_view Extension)
{
    if (!Extension.empty() && Extension.front() == '.')
        Extension.remove_prefix(1);
    if (Extension.find_first_of("*?") != std::string_view::npos)
        return {};
    return ToQt(Extension);
}

// Fires a notification when a handler is assigned.
void Fire(const TNotifyEvent& Event, TObject* Sender)
{
    if (Event)
        Event(Sender);
}

// The top-level window of the dialog's owner (the first windowed control up its owners), once it is on screen;
// nullptr otherwise.
QWindow* OwnerWindow(const TComponent& Dialog)
{
    const TPlatformWindow* window = FindPlatformWindow(CVFindHandle(&Dialog));
    const QWidget* frame = window != nullptr ? window->FrameWidget() : nullptr;
    return frame != nullptr ? frame->window()->windowHandle() : nullptr;
}

// The window stays above its owner and is placed over it by the window system. It becomes the owner's transient
// window only: a Qt parent would delete the window with the owner's widgets, while the dialog holds it itself.
void GiveOwner(QDialog& Window, QWindow* Owner)
{
    if (Owner == nullptr)
        return;
    Window.winId(); // the native window, made before it is shown so that it can carry its owner
    Window.windowHandle()->setTransientParent(Owner);
}

// Keeps the window's list of the shown folder in the order its detailed view is sorted by. The window's model
// lists a file it is asked for by its path (a typed name's completion, a selected file) at once, at the end of the
// folder's rows, when its reader has not reported the file yet; the reader's later report of the same file changes
// nothing, so no sort follows and the file stays out of place for good. Rows that arrive in the shown folder are
// put in order once the events that brought them are handled, unless the model has sorted since on its own. The
// model sorts only when the column or the order changes, so it is sorted by another column first.
class TSortedFolder : public QObject
{
public:
    TSortedFolder(QFileDialog& Window, QFileSystemModel& Files, const QHeaderView& Header)
        : QObject(&Window), FFiles(Files), FHeader(Header)
    {
        connect(&Files, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& Parent) {
            if (Parent.isValid() && FFiles.filePath(Parent) == FFiles.rootPath())
                SortLater();
        });
        connect(&Files, &QAbstractItemModel::layoutChanged, this, [this] { FSortPending = false; });
    }

private:
    void SortLater()
    {
        if (FSortPending)
            return;
        FSortPending = true;
        QMetaObject::invokeMethod(
            this, [this] { SortNow(); }, Qt::QueuedConnection);
    }

    void SortNow()
    {
        if (!FSortPending)
            return;
        const int column = std::max(FHeader.sortIndicatorSection(), 0);
        const Qt::SortOrder order = FHeader.sortIndicatorOrder();
        FFiles.sort(column == 0 ? 1 : 0, order);
        FFiles.sort(column, order);
        FSortPending = false;
    }

    QFileSystemModel& FFiles;
    const QHeaderView& FHeader;
    // Rows arrived in the shown folder and the model has not sorted since.
    bool FSortPending = false;
};

// The list sorted whatever the order the window's model learns of the files in.
void KeepSorted(QFileDialog& Window)
{
    const auto* details = Window.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = details != nullptr ? qobject_cast<QFileSystemModel*>(details->model()) : nullptr;
    if (files != nullptr)
        new TSortedFolder(Window, *files, *details->header());
}

} // namespace

// Typing into the name field makes the dialog the active window with the field focused, when the window system
// has not done so yet. The file dialog follows typed text with its selection only while the field has the focus;
// without it each folder of a typed path stays selected beside the file chosen before, and the first of them
// decides, so "Open" stays greyed and Return does nothing. The window system delivers keys to a window it has
// not told Qt is active when its focus went back to the root after the last dialog closed.
class TFocusOnTyping : public QObject
{
public:
    TFocusOnTyping(QWidget& Window, QLineEdit& Field) : FWindow(Window), FField(Field)
    {
        Field.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const QEvent::Type type = Event->type();
        if (Watched == &FField && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
            !FField.hasFocus()) {
            QApplication::setActiveWindow(&FWindow);
            FField.setFocus(Qt::ActiveWindowFocusReason);
        }
        return false;
    }

private:
    QWidget& FWindow;
    QLineEdit& FField;
};

// The dialog window: a file dialog of Qt's own widgets (not the desktop's), so that the dialog's own controls can
// be placed in it, which asks the dialog before it closes with a chosen file.
class TPictureFileWindow : public QFileDialog
{
public:
    explicit TPictureFileWindow(TOpenCorvaneDialog& Dialog) : QFileDialog(nullptr), FDialog(Dialog)
    {
        setOption(QFileDialog::DontUseNativeDialog, true);
        connect(this, &QFileDialog::currentChanged, &FHooks, [this](const QString&) { SelectionChangeLater(); });
        connect(this, &QFileDialog::directoryEntered, &FHooks,
                [this](const QString&) { qm::RunAtBoundary([this] { FDialog.DoFolderChange(); }); });
        connect(this, &QFileDialog::filterSelected, &FHooks, [this](const QString& Filter) {
            const auto at = static_cast<int32_t>(nameFilters().indexOf(Filter));
            qm::RunAtBoundary([this, at] { FDialog.TypeChanged(at); });
        });
        connect(this, &QFileDialog::filesSelected, &FHooks,
                [this](const QStringList& Files) { FChosen = FromQt(Files); });
        if (QLineEdit* field = TOpenCorvaneDialog::FileNameBox(this))
            FFocusOnTyping = std::make_unique<TFocusOnTyping>(*this, *field);
    }

    // Whether saving over a file that exists asks the user first.
    void SetConfirmReplace(bool Value) { FConfirmReplace = Value; }

    // The files the window closed with; empty while it runs or after a cancel.
    const std::vector<std::string>& GetChosen() const { return FChosen; }

    // Whether a chosen file must exist: the window then refuses a missing one with a message.
    void SetFileMustExist(bool Value) { FFileMustExist = Value; }

    // The files chosen now. Opening, a name typed without extension is taken as typed where such a file exists,
    // else with the default extension; saving, it always gets the default extension.
    QStringList ChosenNow()
    {
        QStringList files = selectedFiles();
        if (acceptMode() == QFileDialog::AcceptSave)
            return files;
        const QStringList typed = TypedNames();
        for (qsizetype i = 0; i < files.size() && i < typed.size(); ++i)
            if (QFileInfo::exists(typed[i]))
                files[i] = typed[i];
        return files;
    }

    void accept() override
    {
        const QStringList files = ChosenNow();
        // A folder is opened by the window; nothing is chosen yet.
        if (files.isEmpty() || ChoosesFolder(files)) {
            QFileDialog::accept();
            return;
        }
        if (RefusesMissingFile(files))
            return;
        // A handler that raises keeps the window open: its exception is shown, and the user goes on.
        bool canClose = false;
        qm::RunAtBoundary([&] { canClose = FDialog.CanClose(); });
        if (!canClose)
            return;
        if (acceptMode() == QFileDialog::AcceptSave) {
            if (!AsksBeforeReplacing(files.front()))
                AcceptSaving();
            return;
        }
        // Opening closes with the names as found above: the window's own check would add the default extension
        // to a file that exists without one.
        emit filesSelected(files);
        QDialog::accept();
    }

private:
    // The window's own checks of the name, then its close (it never asks about replacing: see below). A name it
    // refuses keeps the window open with the keys back in the name field.
    void AcceptSaving()
    {
        QFileDialog::accept();
        if (isVisible())
            TakeKeysBack();
    }

    // A file that exists is replaced only after the user said so: the window's own question in its own words,
    // asked here rather than by the window, so that it waits beside the window (modal to it alone, as the message
    // of a missing file does) and a test's modal answer can give the reply. True when the question was asked and
    // the window is not closed now; after "Yes" the window closes, after "No" the user names another file.
    bool AsksBeforeReplacing(const QString& File)
    {
        const QFileInfo info(File);
        if (!FConfirmReplace || !info.exists() || info.isDir())
            return false;
        const QString text =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                .arg(info.fileName());
        TReplaceFileQuestion question(text.toStdString());
        if (const std::optional<TModalResult> answer = qm::AnswerModally(question))
            return *answer != mrOk;
        // The window keeps the question until it asks the next one or goes itself: whoever looks at the question
        // after its answer still finds it.
        delete FReplaceQuestion;
        auto* message =
            new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
        FReplaceQuestion = message;
        message->setDefaultButton(QMessageBox::No);
        message->setEscapeButton(QMessageBox::No);
        connect(message, &QMessageBox::finished, this, [this, message] {
            if (message->clickedButton() == message->button(QMessageBox::Yes))
                AcceptSaving();
            else
                TakeKeysBack();
        });
        message->open();
        message->activateWindow();
        return true;
    }

    // After a question the window asked, the window is active again with the keys in its name field: without a
    // window manager nothing else would give them back.
    void TakeKeysBack()
    {
        activateWindow();
        if (QLineEdit* field = TOpenCorvaneDialog::FileNameBox(this))
            field->setFocus(Qt::ActiveWindowFocusReason);
    }

    // The names chosen now, without the default extension the window adds to a name typed without one.
    QStringList TypedNames()
    {
        const QString suffix = defaultSuffix();
        setDefaultSuffix({});
        const QStringList typed = selectedFiles();
        setDefaultSuffix(suffix);
        return typed;
    }

    // The list tells of a new current file when a click presses on it, before the click has selected it (a key
    // selects first, then tells): the dialog hears of the change once the click is done, and reads the selection
    // then. Changes that come quicker than that are heard once.
    void SelectionChangeLater()
    {
        if (FSelectionChangePending)
            return;
        FSelectionChangePending = true;
        QMetaObject::invokeMethod(
            &FHooks,
            [this] {
                FSelectionChangePending = false;
                qm::RunAtBoundary([this] { FDialog.DoSelectionChange(); });
            },
            Qt::QueuedConnection);
    }

    static bool ChoosesFolder(const QStringList& Files)
    {
        return Files.size() == 1 && QFileInfo(Files.front()).isDir();
    }

    // A file that must exist and does not is named to the user as typed, in the window's own words, and the
    // window stays open for another name. The message waits beside the window (modal to it alone) instead of in a
    // loop of its own, so that nothing is held up until the user answers it.
    bool RefusesMissingFile(const QStringList& Files)
    {
        if (!FFileMustExist && fileMode() != QFileDialog::ExistingFiles)
            return false;
        const QStringList typed = TypedNames();
        for (qsizetype i = 0; i < Files.size(); ++i) {
            if (QFileInfo::exists(Files[i]))
                continue;
            const QString name = QFileInfo(i < typed.size() ? typed[i] : Files[i]).fileName();
            auto* message = new QMessageBox(
                QMessageBox::Warning, windowTitle(),
                QCoreApplication::translate("QFileDialog",
                                            "%1\nFile not found.\nPlease verify the correct file name was given.")
                    .arg(name),
                QMessageBox::Ok, this);
            message->setAttribute(Qt::WA_DeleteOnClose);
            // Answered, it gives the keys back to the name field for the corrected name.
            connect(message, &QDialog::finished, this, [this] { TakeKeysBack(); });
            message->open();
            // The keys go to the message at once, with or without a window manager to hand them over.
            message->activateWindow();
            return true;
        }
        return false;
    }

    TOpenCorvaneDialog& FDialog;
    std::vector<std::string> FChosen;
    std::unique_ptr<TFocusOnTyping> FFocusOnTyping;
    bool FSelectionChangePending = false;
    bool FFileMustExist = false;
    bool FConfirmReplace = false;
    QPointer<QMessageBox> FReplaceQuestion;
    // The context of the window's connections to the dialog: it goes before the window's own parts, so that
    // nothing the window does while it is destroyed reaches the dialog.
    QObject FHooks;
};

// TCVCommonDialog -----------------------------------------------------------------------------------------------

TCVCommonDialog::TCVCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TCVCommonDialog::AtBoundary(const std::function<void()>& Call)
{
    qm::RunAtBoundary(Call);
}

void TCVCommonDialog::DoClose()
{
    Fire(OnClose, this);
}

void TCVCommonDialog::DoShow()
{
    Fire(OnShow, this);
}

bool TCVCommonDialog::TaskModalDialog(QDialog& Window)
{
    // Undone whatever happens while the window runs: the window is destroyed (its close handler runs and it is
    // forgotten) and the window that was active before is active again.
    struct TRestore
    {
        TCVCommonDialog& Dialog;
        QDialog& Window;
        QPointer<QWidget> Active;
        QMetaObject::Connection Finished;
        ~TRestore()
        {
            QObject::disconnect(Finished);
            Window.setWindowModality(Qt::NonModal);
            Window.hide();
            AtBoundary([this] { Dialog.WMDestroy(); });
            Dialog.FDialogWindow = nullptr;
            if (Active)
                Active->activateWindow();
        }
    };

    std::optional<int> finished;
    GiveOwner(Window, OwnerWindow(*this));
    FDialogWindow = &Window;
    const auto onFinished = [&finished](int Result) { finished = Result; };
    const TRestore restore{*this, Window, QApplication::activeWindow(),
                           QObject::connect(&Window, &QDialog::finished, onFinished)};
    AtBoundary([this] { InitDone(); });

    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this)) {
        if (*answer == mrOk)
            Window.accept();
        // An answer the window did not take (a refused close) leaves no user to go on: the dialog is cancelled.
        if (!finished)
            Window.reject();
    } else {
        qm::RunModalDialog(Window);
    }
    return finished == QDialog::Accepted;
}

// TOpenCorvaneDialog --------------------------------------------------------------------------------------------

TOpenCorvaneDialog::TOpenCorvaneDialog(TComponent* AOwner) : TCVCommonDialog(AOwner)
{
    CreatePreviewControls();
}

void TOpenCorvaneDialog::AfterConstruction()
{
    TCVCommonDialog::AfterConstruction();
    // Built once the object is whole, so that a derived dialog's choice of formats counts.
    FFilter = BuildStrFilter();
}

TOpenCorvaneDialog::~TOpenCorvaneDialog() = default;

void TOpenCorvaneDialog::SetAlwaysAnimate(bool Value)
{
    FAlwaysAnimate = Value;
    if (Value)
        FShowAllFrames = true;
}

void TOpenCorvaneDialog::SetHistoryList(const TStringList& Value)
{
    FHistoryList.Assign(Value);
}

void TOpenCorvaneDialog::SetInitialDir(const std::string& Value)
{
    std::string dir = Value;
    const size_t n = dir.size();
    // A root keeps its delimiter: without it "C:\" would name the drive's current folder and "/" no folder.
    const bool root = n == 1 || (n >= 2 && dir[n - 2] == ':');
    if (n > 0 && IsPathDelimiter(dir.back()) && !root)
        dir.pop_back();
    FInitialDir = dir;
}

QFileDialog* TOpenCorvaneDialog::GetDialogWindow() const
{
    return FWindow;
}

std::vector<std::string> TOpenCorvaneDialog::ChosenNow() const
{
    return FWindow != nullptr ? FromQt(static_cast<TPictureFileWindow*>(FWindow)->ChosenNow())
                              : std::vector<std::string>();
}

QLineEdit* TOpenCorvaneDialog::FileNameBox(const QFileDialog* Window)
{
    return Window != nullptr ? Window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}

std::string TOpenCorvaneDialog::GetFileName() const
{
    if (FWindow == nullptr)
        return FFileName;
    const std::vector<std::string> files = ChosenNow();
    return files.empty() ? std::string() : files.front();
}

std::string TOpenCorvaneDialog::GetFileName2() const
{
    if (FWindow == nullptr)
        return FFileName;
    return ExtractFileName(GetFileName());
}

std::string TOpenCorvaneDialog::GetLongFileName() const
{
    if (FWindow == nullptr)
        return FFileName;
    const QLineEdit* edit = FileNameBox(FWindow);
    return ExtractFilePath(GetFileName()) + (edit != nullptr ? FromQt(edit->text()) : std::string());
}

int32_t TOpenCorvaneDialog::GetFilterIndex() const
{
    return FWindow != nullptr ? FCurrentFilterIndex : FFilterIndex;
}

std::string TOpenCorvaneDialog::FilterPatternAt(int32_t Index) const
{
    const std::vector<std::string> parts = SplitBars(FFilter);
    const int64_t at = 2 * int64_t{Index} - 1;
    return Index >= 1 && at < static_cast<int64_t>(parts.size()) ? parts[static_cast<size_t>(at)] : std::string();
}

int32_t TOpenCorvaneDialog::FileName2FilterIndex(std::string_view Name) const
{
    std::string name = LowerCase(Name);
    if (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    const std::string extension = ExtractFileExt(name);
    if (extension.empty())
        return 1;
    const size_t at = FFilter.find(extension);
    if (at == std::string::npos)
        return 1;
    const auto bars = std::count(FFilter.begin(), FFilter.begin() + static_cast<std::ptrdiff_t>(at), '|');
    return static_cast<int32_t>(bars / 2 + 1);
}

std::string TOpenCorvaneDialog::BuildStrFilter() const
{
    CVUpdateGIFStatus();
    const bool save = IsSaveDialog();
    const TMsgLanguage language = GetMsgLanguage();
    std::string filter;
    std::string common;
    const int32_t count = CVFileFormatCount();
    for (int32_t i = 0; i < count; ++i) {
        const TCVFileFormatInfo* entry = CVFileFormatAt(i);
        if (entry == nullptr || (save ? entry->WriteFunction == nullptr : entry->ReadFunction == nullptr))
            continue;
        std::string patterns;
        for (const std::string& extension : Split(entry->Extension, ';'))
            patterns += (patterns.empty() ? "*." : ";*.") + LowerCase(extension);
        filter += "|" + entry->FullName + " (" + patterns + ")|" + patterns;
        // Every extension a format is read from: a file of the format is picked from the common entry too.
        common += (common.empty() ? "" : ";") + patterns;
    }
    if (FShowVideoFormats) {
        common += ";*.avi";
        filter += '|';
        filter += cvmsgUtf8(CVMSG_VIDEOFORWINDOWS, language) + " (*.avi)|*.avi";
        if (!save) {
            common += ";*.mpeg;*.mpg;*.wmv";
            filter += "|Mpeg (*.mpeg;*.mpg)|*.mpeg;*.mpg|Windows Media Video (*.wmv)|*.wmv";
        }
    }
    const std::vector<std::string> extra = SplitBars(FExtraFilter);
    std::string extraText;
    std::string extraPatterns;
    for (size_t i = 0; i < extra.size(); ++i) {
        extraText += (i > 0 ? "|" : "") + extra[i];
        if (i % 2 == 1)
            extraPatterns += (extraPatterns.empty() ? "" : ";") + extra[i];
    }
    extraText = Trim(extraText);
    extraPatterns = Trim(extraPatterns);
    if (!extraText.empty())
        filter += "|" + extraText;
    if (!extraPatterns.empty())
        common += ";" + extraPatterns;
    if (save)
        return filter.empty() ? filter : filter.substr(1);
    const std::string commonEntry = cvmsgUtf8(CVMSG_COMMONGRAPHICFILES, language) + " (" + common + ")|" + common;
    const std::string allFiles = cvmsgUtf8(CVMSG_ALLFILES, language) + " (*.*)|*.*";
    return commonEntry + '|' + allFiles + filter;
}

bool TOpenCorvaneDialog::Execute()
{
    Fire(OnCreateCustomControls, this);
    SetTemplateName("IDD_CVTEMPLATE");
    SetLang();
    GetPreviewCheck()->SetVisible(true);
    if (FAutoSetFilter)
        FFilter = BuildStrFilter();
    const bool chosen = DoExecute();
    Fire(OnDestroyCustomControls, this);
    return chosen;
}

std::string TOpenCorvaneDialog::DefaultExtensionFor(int32_t Index) const
{
    return qm::FirstPatternExtension(FilterPatternAt(Index));
}

void TOpenCorvaneDialog::SetUpWindow(TPictureFileWindow& Window, const std::vector<std::string>& Filters,
                                     int32_t Index) const
{
    Window.setAcceptMode(IsSaveDialog() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The window asks before replacing a file only when the options say so; the question is the window's own,
    // asked beside it (the toolkit's would run a loop of its own, which no test's answer reaches).
    Window.setOption(QFileDialog::DontConfirmOverwrite, true);
    Window.SetConfirmReplace(FOptions.Contains(ofOverwritePrompt));
    // A single missing name is refused when the user asks for it, with a message (the window's own check for an
    // existing file would only grey its button).
    Window.setFileMode(FOptions.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    Window.SetFileMustExist(FOptions.Contains(ofFileMustExist));
    Window.setOption(QFileDialog::DontResolveSymlinks, FOptions.Contains(ofNoDereferenceLinks));
    if (FOptions.Contains(ofForceShowHidden))
        Window.setFilter(Window.filter() | QDir::Hidden);
    std::string defaultExt = FDefaultExt;
    if (defaultExt.empty() && FOptions.Contains(ofOldStyleDialog))
        defaultExt = ExtractFileExt(FFileName);
    if (defaultExt.empty())
        defaultExt = DefaultExtensionFor(Index);
    qm::SetUpFileWindow(Window, {Filters, Index, FInitialDir, FTitle, FFileName, defaultExt});
}

bool TOpenCorvaneDialog::DoExecute()
{
    GetPlayButton()->SetVisible(!FAlwaysAnimate);
    FSelectedFrame = 0;
    FFiles.Clear();
    const std::string fileNameBefore = FFileName;

    const std::vector<std::string> filters = qm::QtNameFilters(FFilter);
    int32_t index = FFilterIndex == 0 ? FileName2FilterIndex(FFileName) : FFilterIndex;
    if (index < 1 || index > static_cast<int32_t>(filters.size()))
        index = 1;
    FCurrentFilterIndex = index;

    // The window's own words (its buttons, labels, menus and messages) in the language of the dialog's words.
    const qm::TQtWordsScope qtWords(qm::MsgLanguageLocaleName(GetMsgLanguage()));
    TPictureFileWindow window(*this);
    SetUpWindow(window, filters, index);
    bool accepted = false;
    {
        // While the window exists, the file name and filter index are the window's.
        const qm::TValueScope<qm::TNativeFileDialog*> forget(FWindow, &window, nullptr);
        accepted = TaskModalDialog(window);
    }
    const std::vector<std::string>& chosen = window.GetChosen();
    if (!accepted || chosen.empty()) {
        FFileName = fileNameBefore;
        FFiles.Clear();
        return false;
    }
    FFiles.Clear();
    for (const std::string& name : chosen)
        FFiles.Add(name);
    FFileName = chosen.front();
    // An extension other than the one the window would have added is reported, as the system's dialog does.
    const std::string suffix = FromQt(window.defaultSuffix());
    const std::string typed = ExtractFileExt(FFileName);
    if (!suffix.empty() && !SameText(typed.empty() ? typed : typed.substr(1), suffix))
        FOptions.Include(ofExtensionDifferent);
    else
        FOptions.Exclude(ofExtensionDifferent);
    const auto chosenFilter = window.nameFilters().indexOf(window.selectedNameFilter());
    if (chosenFilter >= 0)
        FFilterIndex = static_cast<int32_t>(chosenFilter) + 1;
    return true;
}

void TOpenCorvaneDialog::GetFileNames()
{
    FFiles.Clear();
    if (FWindow == nullptr)
        return;
    const std::vector<std::string> names = ChosenNow();
    for (const std::string& name : names)
        FFiles.Add(name);
    if (!names.empty())
        FFileName = names.front();
}

bool TOpenCorvaneDialog::CanClose()
{
    GetFileNames();
    bool canClose = true;
    DoCanClose(canClose);
    FFiles.Clear();
    return canClose;
}

void TOpenCorvaneDialog::TypeChanged(int32_t Index)
{
    const int32_t entry = Index + 1;
    FCurrentFilterPattern = FilterPatternAt(entry);
    if (FWindow != nullptr)
        FWindow->setDefaultSuffix(SuffixOf(DefaultExtensionFor(entry)));
    if (entry != FCurrentFilterIndex) {
        FCurrentFilterIndex = entry;
        DoTypeChange();
    }
}

void TOpenCorvaneDialog::InitDone()
{
    FCurrentFilterPattern = FilterPatternAt(FCurrentFilterIndex);
    DoShow();
}

void TOpenCorvaneDialog::DoCanClose(bool& CanClose)
{
    if (OnCanClose)
        OnCanClose(this, CanClose);
}

void TOpenCorvaneDialog::DoFolderChange()
{
    Fire(OnFolderChange, this);
}

void TOpenCorvaneDialog::DoTypeChange()
{
    Fire(OnTypeChange, this);
}

namespace qm {

std::string FirstPatternExtension(std::string_view Patterns)
{
    const std::string_view first = Patterns.substr(0, Patterns.find(';'));
    const size_t dot = first.find('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string_view extension = first.substr(dot);
    // "*.*" and the like name no extension a file could carry.
    return extension.find_first_of("*?") == std::string_view::npos ? std::string(extension) : std::string();
}

std::vector<std::string> QtNameFilters(std::string_view Filter)
{
    const std::vector<std::string> parts = SplitBars(Filter);
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        const size_t open = description.rfind('(');
        if (open != std::string::npos && !description.empty() && description.back() == ')')
            description = TrimRight(description.substr(0, open));
        std::string patterns;
        for (const std::string& pattern : Split(parts[i + 1], ';'))
            if (const std::string one = Trim(pattern); !one.empty())
                patterns += (patterns.empty() ? "" : " ") + one;
        out.push_back(description + (description.empty() ? "(" : " (") + patterns + ")");
    }
    return out;
}

void SetUpFileWindow(TNativeFileDialog& Window, const TFileWindowStart& Start)
{
    if (!Start.Filters.empty()) {
        QStringList names;
        for (const std::string& f : Start.Filters)
            names.push_back(ToQt(f));
        Window.setNameFilters(names);
        if (Start.FilterIndex >= 1 && Start.FilterIndex <= names.size())
            Window.selectNameFilter(names[Start.FilterIndex - 1]);
    }
    KeepSorted(Window);
    if (!Start.InitialDir.empty())
        Window.setDirectory(ToQt(Start.InitialDir));
    if (!Start.Title.empty())
        Window.setWindowTitle(ToQt(Start.Title));
    if (!Start.FileName.empty())
        Window.selectFile(ToQt(Start.FileName));
    Window.setDefaultSuffix(SuffixOf(Start.DefaultExt));
    qm::FitQtWords(Window);
    // The places list at least as wide as its widest name: the toolkit's own width cuts the longer names of some
    // languages ("Компьютер").
    if (auto* places = Window.findChild<QListView*>(QStringLiteral("sidebar"))) {
        places->ensurePolished();
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth());
    }
}

} // namespace qm
