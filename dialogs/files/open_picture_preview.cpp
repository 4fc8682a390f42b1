// The open dialog's preview panel: the picture panel beside the file list (a picture view, or a strip of frames
// for a file with several), the information panel below it, and the window that shows the picture at full size.
#include "codecs/params/io_params.h"
#include "core/base/text_utils.h"
#include "dialogs/controls/button_glyphs.h"
#include "dialogs/files/open_picture_dialog.h"
#include "dialogs/files/preview_decode.h"
#include "dialogs/previews/previews_page_parts.h"
#include "io/component/corvane_io.h"
#include "io/files/page_files.h"
#include "io/formats/format_detection.h"
#include "io/formats/format_registry.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/files.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/window.h"
#include "vector/view/corvane_vect.h"
#include "view/thumbnails/thumbnail_view.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QLayout>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

std::string cvgMediaFileExtensions = "mpg,mpeg,wmv,avi";
TColor cvgPreviewBackground = clBtnFace;
TCVBackgroundStyle cvgPreviewBackgroundStyle = cvbsChessboard;

namespace {

// Colours of the 16-colour palette (0x00BBGGRR).
constexpr TColor kGlyphGlass = 0xFFFF00;
constexpr TColor kGlyphPlay = 0x00FF00;

// The room the panels need beside and below the window's own controls: the views with their margins and the
// three picture labels under them; the two information lines with the check box.
constexpr int32_t kPictureRoomWidth = 251;
constexpr int32_t kPictureRoomHeight = 335;
constexpr int32_t kInfoRoomHeight = 58;
constexpr const char* kPictureRoomName = "qmPreviewRoom";
constexpr const char* kInfoRoomName = "qmInfoRoom";

constexpr int32_t kThumbWidth = 175;
constexpr int32_t kThumbHeight = 189;
constexpr int32_t kThumbBorder = 4;
constexpr char16_t kEscape = 27;

// A panel that lives in the file dialog window rather than in a control: it is a child window there, shown while
// it is placed in the window.
class TDialogPanel : public TPanel
{
public:
    using TPanel::TPanel;

    // The panel's window becomes a child of Host; nil takes it out again (the window is destroyed).
    void PlaceIn(QWidget* Host)
    {
        if (Host == nullptr) {
            FPlaced = false;
            DestroyHandle();
            return;
        }
        SetVisible(false); // made hidden, so that it never shows as a window of its own
        HandleNeeded();
        GetWindow()->FrameWidget()->setParent(Host);
        FPlaced = true;
        SetVisible(true);
    }

    bool GetShowing() const override { return GetVisible() && FPlaced; }

protected:
    bool IsTopLevel() const override { return false; }

private:
    bool FPlaced = false;
};

// The zoom list's items after "Fit", in percent.
constexpr std::array<int32_t, 10> kZoomSteps{25, 50, 75, 100, 125, 150, 175, 200, 300, 400};

using qm::DrawButtonGlyph;

// "IDB_PREVIEW": a magnifying glass.
void DrawPreviewGlyph(TSpeedButton& Button)
{
    DrawButtonGlyph(Button,
                    {"................", "....#####.......", "...#ooooo#......", "..#ooooooo#.....", "..#ooooooo#.....",
                     "..#ooooooo#.....", "..#ooooooo#.....", "..#ooooooo#.....", "...#ooooo#......", "....#####.#.....",
                     "..........###...", "...........###..", "............###.", ".............##.", "................",
                     "................"},
                    kGlyphGlass);
}

// "IDB_PLAY": a triangle pointing right.
void DrawPlayGlyph(TSpeedButton& Button)
{
    DrawButtonGlyph(Button,
                    {"................", "................", ".....#..........", ".....##.........", ".....#o#........",
                     ".....#oo#.......", ".....#ooo#......", ".....#oooo#.....", ".....#oooo#.....", ".....#ooo#......",
                     ".....#oo#.......", ".....#o#........", ".....##.........", ".....#..........", "................",
                     "................"},
                    kGlyphPlay);
}

template <typename T>
T* NewControl(TComponent* Owner, TWinControl* Parent, const char* Name, TRect Bounds)
{
    T* control = TComponent::Create<T>(Owner);
    control->SetName(Name);
    if (Parent != nullptr)
        control->SetParent(Parent);
    control->SetBounds(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
    return control;
}

TLabel* NewLabel(TComponent* Owner, TWinControl* Parent, int32_t Top)
{
    auto* label = NewControl<TLabel>(Owner, Parent, "", {6, Top, 157, 23});
    label->SetCaption("");
    label->SetAutoSize(true);
    return label;
}

TPanel* NewPanel(TComponent* Owner, const char* Name)
{
    TPanel* panel = NewControl<TDialogPanel>(Owner, nullptr, Name, {204, 5, 169, 200});
    panel->SetCaption("");
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    panel->SetCtl3D(true);
    return panel;
}

// Whether the comma-separated list holds the word (any case).
bool InCommaList(std::string_view List, const std::string& Word)
{
    TStringList words;
    words.SetCommaText(std::string(List));
    for (int32_t i = 0; i < words.GetCount(); ++i)
        if (SameText(Trim(words.GetStrings(i)), Word))
            return true;
    return false;
}

bool GIFCanRead()
{
    const TCVFileFormatInfo* gif = CVFileFormatGetInfo(ioGIF);
    return gif != nullptr && gif->ReadFunction != nullptr;
}

} // namespace

// Building the panel --------------------------------------------------------------------------------------------

void TOpenCorvaneDialog::CreatePreviewControls()
{
    FInfoPanel = NewPanel(this, "InfoPanel");
    FInfoLabels[0] = NewLabel(this, FInfoPanel, 6);
    FInfoLabels[1] = NewLabel(this, FInfoPanel, 29);
    FAdvancedButton =
        NewControl<TButton>(this, FInfoPanel, "AdvancedButton", {GetShowPlacesBar() ? 474 : 333, 0, 75, 23});
    FAdvancedButton->SetVisible(false);
    FPreviewCheck = NewControl<TCheckBox>(this, FInfoPanel, "PreviewCheck", {195, 24, 130, 23});
    FPreviewCheck->SetChecked(true);
    FPreviewCheck->SetVisible(false);
    FPreviewCheck->OnClick = [this](TObject* Sender) { DoCheckPreview(Sender); };

    FPicturePanel = NewPanel(this, "PicturePanel");
    FPicLabels[0] = NewLabel(this, FPicturePanel, 260);
    FPicLabels[1] = NewLabel(this, FPicturePanel, 283);
    FPicLabels[2] = NewLabel(this, FPicturePanel, 306);

    FZoomCombo = NewControl<TComboBox>(this, FPicturePanel, "ZoomCombo", {6, 5, 70, 21});
    FZoomCombo->SetStyle(csDropDownList);
    FZoomCombo->SetHint("Zoom");
    FZoomCombo->SetShowHint(true);
    FZoomCombo->OnChange = [this](TObject* Sender) { ZoomComboChange(Sender); };

    FPreviewButton = NewControl<TSpeedButton>(this, FPicturePanel, "PreviewButton", {110, 5, 23, 22});
    FPreviewButton->SetEnabled(false);
    DrawPreviewGlyph(*FPreviewButton);
    FPreviewButton->SetShowHint(true);
    FPreviewButton->OnClick = [this](TObject* Sender) { PreviewClick(Sender); };

    FPlayButton = NewControl<TSpeedButton>(this, FPicturePanel, "PlayButton", {85, 5, 23, 22});
    FPlayButton->SetEnabled(false);
    DrawPlayGlyph(*FPlayButton);
    FPlayButton->SetShowHint(true);
    // The button stays down until clicked again, alone in its group.
    FPlayButton->OnClick = [this](TObject* Sender) {
        FPlayButton->SetDown(!FPlayButton->GetDown());
        PlayClick(Sender);
    };

    FPreviewView = NewControl<TCorvaneVect>(this, FPicturePanel, "CorvaneView", {6, 36, 233, 217});
    FPreviewView->SetLegacyBitmap(false);
    FPreviewView->SetTabOrder(0);
    FPreviewView->SetCursor(crDefault);
    FPreviewView->SetCtl3D(true);
    FPreviewView->SetBorderStyle(bsSingle);
    FPreviewView->SetCenter(true);
    FPreviewView->SetMouseInteract(TCVMouseInteract{miScroll});
    FPreviewView->SetBackGround(cvgPreviewBackground);
    FPreviewView->SetBackgroundStyle(cvgPreviewBackgroundStyle);
    FPreviewView->SetZoomFilter(rfFastLinear);
    FPreviewView->SetDelayZoomFilter(false);
    FPreviewView->SetEnableAlphaChannel(true);
    FPreviewView->SetChessboardStyle(12, bsSolid);
    FPreviewView->OnDblClick = [this](TObject* Sender) { PreviewClick(Sender); };
    FPreviewView->SetOnProgress([this](TObject* Sender, int32_t Per) { CorvaneIOProgress(Sender, Per); });
    // The preview shows the file's own colours: no conversion to an output profile while it loads.
    FPreviewView->GetCorvaneIO()->Params().GetOutputICC()->Clear();

    FFramesView = NewControl<TCorvaneMView>(this, FPicturePanel, "CorvaneMView", {6, 36, 233, 217});
    FFramesView->SetTabOrder(0);
    FFramesView->SetCursor(crDefault);
    FFramesView->SetBorderStyle(bsSingle);
    FFramesView->SetCtl3D(true);
    FFramesView->SetMouseInteract({mmiScroll, mmiSelect});
    FFramesView->SetScrollBars(ssHorizontal);
    FFramesView->SetKeyInteract({mkiMoveSelected});
    FFramesView->SetThumbWidth(kThumbWidth);
    FFramesView->SetThumbHeight(kThumbHeight);
    FFramesView->SetHorizBorder(kThumbBorder);
    FFramesView->SetVertBorder(kThumbBorder);
    FFramesView->SetVisible(false);
    FFramesView->SetBackGround(cvgPreviewBackground);
    FFramesView->SetEnableAlphaChannel(true);
    FFramesView->SetBackgroundStyle(cvgPreviewBackgroundStyle);
    FFramesView->SetFillThumbnail(false);
    FFramesView->SetStyle(cvmsFlat);
    FFramesView->SetChessboardStyle(12, bsSolid);
    FFramesView->GetThumbShadow().Enabled = true;
    FFramesView->OnImageSelect = [this](TObject* Sender, int32_t Index) { OnMViewSelect(Sender, Index); };
    FFramesView->SetOnProgress([this](TObject* Sender, int32_t Per) { CorvaneIOProgress(Sender, Per); });
    FFramesView->OnAllDisplayed = [this](TObject* Sender) { DoAllDisplayed(Sender); };

    FProgressBar = NewControl<TProgressBar>(this, FPicturePanel, "ProgressBar", {0, 90, 227, 19});
    FProgressBar->SetRange(0, 100);
    FProgressBar->SetVisible(false);
}

TLabel* TOpenCorvaneDialog::GetPicLabel(int32_t Index) const
{
    return Index >= 1 && Index <= 3 ? FPicLabels[Index - 1] : nullptr;
}

TLabel* TOpenCorvaneDialog::GetInfoLabel(int32_t Index) const
{
    return Index >= 1 && Index <= 2 ? FInfoLabels[Index - 1] : nullptr;
}

TResampleFilter TOpenCorvaneDialog::GetZoomFilter() const
{
    return FPreviewView->GetZoomFilter();
}

void TOpenCorvaneDialog::SetZoomFilter(TResampleFilter Value)
{
    FPreviewView->SetZoomFilter(Value);
}

void TOpenCorvaneDialog::SetLang()
{
    const TMsgLanguage language = GetMsgLanguage();
    FPreviewButton->SetHint(cvmsgUtf8(CVMSG_PREVIEW, language));
    FPreviewCheck->SetCaption(cvmsgUtf8(CVMSG_PREVIEW, language));
    FAdvancedButton->SetCaption(cvmsgUtf8(CVMSG_ADVANCED, language) + "...");
    // The button is as wide as its words in the language, never narrower than built.
    qm::previews::WidenToCaption(*FAdvancedButton);
    FPlayButton->SetHint(cvmsgUtf8(CVMSG_ANIMATE, language));
}

void TOpenCorvaneDialog::SetPreviewBorderStyle(TCVDBorderStyle Value)
{
    FPreviewBorderStyle = Value;
    switch (Value) {
    case cvpsDefault:
        FPreviewView->SetBackgroundStyle(cvbsSolid);
        FPreviewView->SetBorderStyle(bsSingle);
        return;
    case cvpsCropped:
        FPreviewView->SetBackgroundStyle(cvbsCropped);
        break;
    case cvpsCropShadow:
        FPreviewView->SetBackgroundStyle(cvbsCropShadow);
        break;
    case cvpsSoftShadow:
        FPreviewView->SetBackgroundStyle(cvbsSoftShadow);
        break;
    }
    FPreviewView->SetBorderStyle(bsNone);
}

// Placing the panels in the window -------------------------------------------------------------------------------

TRect TOpenCorvaneDialog::GetStaticRect() const
{
    if (FWindow == nullptr || FWindow->layout() == nullptr)
        return {};
    // The rectangle the window's own controls fill: every item of its layout but the room kept for the panels.
    QLayout& layout = *FWindow->layout();
    QRect area;
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        const QWidget* widget = item->widget();
        const bool room =
            widget != nullptr && (widget->objectName() == kPictureRoomName || widget->objectName() == kInfoRoomName);
        if (!room && !item->isEmpty())
            area = area.united(item->geometry());
    }
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

namespace {

// Keeps room in the window's grid for the panels: a column at the right for the picture panel and a row at the
// bottom for the information panel, each an empty widget of the size the panel needs.
void MakeRoom(QWidget& Window, bool Picture, bool Info)
{
    auto* grid = qobject_cast<QGridLayout*>(Window.layout());
    if (grid == nullptr)
        return;
    const int rows = grid->rowCount();
    const int columns = grid->columnCount();
    if (Picture) {
        auto* room = new QWidget(&Window);
        room->setObjectName(kPictureRoomName);
        room->setMinimumSize(kPictureRoomWidth, kPictureRoomHeight);
        grid->addWidget(room, 0, columns, rows, 1);
    }
    if (Info) {
        auto* room = new QWidget(&Window);
        room->setObjectName(kInfoRoomName);
        room->setMinimumHeight(kInfoRoomHeight);
        grid->addWidget(room, rows, 0, 1, columns + (Picture ? 1 : 0));
    }
    Window.resize(Window.size().expandedTo(Window.minimumSizeHint()));
    grid->activate();
    grid->setGeometry(Window.rect());
}

} // namespace

// Places the panels again whenever the window changes size, once its own layout has followed.
class TPanelPlacing : public QObject
{
public:
    TPanelPlacing(QWidget& Window, std::function<void()> Place) : QObject(&Window), FPlace(std::move(Place))
    {
        Window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == parent() && Event->type() == QEvent::Resize)
            QMetaObject::invokeMethod(
                this, [this] { qm::RunAtBoundary(FPlace); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> FPlace;
};

void TOpenCorvaneDialog::PlacePanels()
{
    if (FWindow == nullptr)
        return;
    const TRect s = GetStaticRect();
    const QRect c = FWindow->rect();
    // A language written from right to left (Qt's words for it turn the window's layout) keeps the picture's room
    // at the left, and the rooms are placed as the layout shows them.
    if (FWindow->layoutDirection() == Qt::RightToLeft) {
        if (FPreviewEnabled)
            FPicturePanel->SetBounds(0, s.Top, s.Left, s.Bottom - s.Top);
        if (GetExtendedDialog())
            FInfoPanel->SetBounds(0, s.Bottom, s.Right, c.height() - s.Bottom);
        return;
    }
    if (FPreviewEnabled)
        FPicturePanel->SetBounds(s.Right, s.Top, c.width() - s.Right, s.Bottom - s.Top);
    if (GetExtendedDialog())
        FInfoPanel->SetBounds(s.Left, s.Bottom, c.width() - s.Left, c.height() - s.Bottom);
}

void TOpenCorvaneDialog::DoShow()
{
    if (FWindow != nullptr) {
        MakeRoom(*FWindow, FPreviewEnabled, GetExtendedDialog());
        if (FPreviewEnabled) {
            static_cast<TDialogPanel*>(FPicturePanel)->PlaceIn(FWindow);
            FPreviewView->SetParent(FPicturePanel);
            FFramesView->SetParent(FPicturePanel);
            // The views paint and take their loaders' messages only inside a form or a parent window; the file
            // window is neither, so the panel's own window stands for it.
            const HWND host = FPicturePanel->GetHandle();
            FPreviewView->SetParentWindow(host);
            FFramesView->SetParentWindow(host);
            TListItems& items = *FZoomCombo->GetItems();
            items.Clear();
            FZoomValues.clear();
            items.Add(cvmsgUtf8(CVMSG_FIT, GetMsgLanguage()));
            FZoomValues.push_back(0);
            for (const int32_t step : kZoomSteps) {
                items.Add(IntToStr(step) + "%");
                FZoomValues.push_back(step);
            }
            FZoomCombo->SetItemIndex(0);
            // "Fit" in the language may be longer than the percentages.
            qm::previews::WidenToItems(*FZoomCombo);
            FPreviewView->SetBackGround(cvgPreviewBackground);
            FPreviewView->SetCenter(true);
            FPlayButton->SetDown(false);
            FPlayButton->SetEnabled(false);
            FFramesView->Stop();
        }
        if (GetExtendedDialog()) {
            static_cast<TDialogPanel*>(FInfoPanel)->PlaceIn(FWindow);
        } else {
            for (TLabel* label : FPicLabels)
                label->SetVisible(false);
            FZoomCombo->SetVisible(false);
        }
        PlacePanels();
        FWindowWatch = new TPanelPlacing(*FWindow, [this] { PlacePanels(); });
    }
    TCVCommonDialog::DoShow();
}

void TOpenCorvaneDialog::ClosePanels()
{
    delete FWindowWatch;
    FWindowWatch = nullptr;
    FPreviewView->SetParentWindow(0);
    FFramesView->SetParentWindow(0);
    static_cast<TDialogPanel*>(FPicturePanel)->PlaceIn(nullptr);
    static_cast<TDialogPanel*>(FInfoPanel)->PlaceIn(nullptr);
}

void TOpenCorvaneDialog::DoClose()
{
    // The panels leave the window whatever the handlers do: the window is destroyed next.
    struct TLeave
    {
        TOpenCorvaneDialog& Dialog;
        ~TLeave() { Dialog.ClosePanels(); }
    } leave{*this};
    TCVCommonDialog::DoClose();
    FFramesView->Stop();
    FFramesView->Clear();
    FPreviewView->Blank();
}

// The preview of the selected file ---------------------------------------------------------------------------

void TOpenCorvaneDialog::DoSelectionChange()
{
    // A change heard while a slow preview lets events in is not dropped: the preview runs again once it is done,
    // so that what it shows last is the file selected last.
    if (FInSelectionChange) {
        FSelectionChangedAgain = true;
        return;
    }
    const qm::TFlagScope guard(FInSelectionChange);
    do {
        FSelectionChangedAgain = false;
        if (FPreviewEnabled)
            PreviewSelection();
        if (OnSelectionChange)
            OnSelectionChange(this);
    } while (FSelectionChangedAgain && FWindow != nullptr);
}

std::string TOpenCorvaneDialog::PreviewFileName() const
{
    const std::string name = GetFileName();
    if (!GetOptions().Contains(ofAllowMultiSelect))
        return name;
    const std::string typed = GetLongFileName();
    const std::string folder = ExtractFilePath(typed);
    const std::string part = typed.substr(folder.size());
    if (part.empty() || part.front() != '"')
        return name;
    // The first quoted name: up to the first blank outside quotes, the quotes removed.
    std::string first;
    bool quoted = false;
    for (const char c : part) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ' ' && !quoted)
            break;
        else
            first += c;
    }
    return first.empty() ? name : folder + first;
}

void TOpenCorvaneDialog::PreviewSelection()
{
    const std::string name = PreviewFileName();
    if (!name.empty() && FileExists(name)) {
        try {
            FPreviewFileSize = CVGetFileSize(name);
            if (FPreviewFileSize < 0)
                throw std::runtime_error("unreadable");
            TCorvaneIO& io = *FPreviewView->GetCorvaneIO();
            if (!FPreviewCheck->GetChecked()) {
                if (OnPreviewFile)
                    OnPreviewFile(this, FPreviewView, name, true);
                else
                    io.ParamsFromFile(name);
                FPreviewFrameCount = 1;
                ShowIOParams(io.Params().FileType != ioUnknown ? &io.Params() : nullptr);
                return;
            }
            {
                const qm::TScreenCursorScope busy;
                FPreviewView->SetBackGround(cvgPreviewBackground);
                FPreviewView->Blank();
                FPreviewView->Repaint();
                FFramesView->SetBackGround(cvgPreviewBackground);
                FFramesView->Clear();
                FFramesView->Repaint();
                FPlayButton->SetDown(false);
                const TIOFileTypeCode code = FindFileFormat(name, false);
                if (FShowAllFrames && HasSeveralFrames(name, code))
                    PreviewFrames(name, FAlwaysAnimate);
                else
                    PreviewSingle(name);
            }
            FProgressBar->SetVisible(false);
            SetZoom();
            return;
        } catch (...) {
            // Whatever went wrong, the user goes on browsing: the panel shows nothing for this file.
            FProgressBar->SetVisible(false);
        }
    }
    EmptyPreview();
}

bool TOpenCorvaneDialog::HasSeveralFrames(const std::string& FileName, int32_t FormatCode) const
{
    const std::string extension = LowerCase(ExtractFileExt(FileName));
    return FormatCode == ioAVI || (FormatCode == ioGIF && GIFCanRead() && EnumGIFIm(FileName) > 1) ||
           (FormatCode == ioTIFF && EnumTIFFIm(FileName) > 1) || FormatCode == ioDCX ||
           (extension.size() > 1 && InCommaList(cvgMediaFileExtensions, extension.substr(1))) ||
           (FormatCode == ioDICOM && CVGetFileFramesCount(FileName) > 1);
}

void TOpenCorvaneDialog::StartProgress(TWinControl* View)
{
    FProgressBar->SetParent(View);
    FProgressBar->SetPosition(0);
    FProgressBar->SetVisible(true);
    FProgressBar->Repaint();
}

void TOpenCorvaneDialog::PreviewFrames(const std::string& FileName, bool Animate)
{
    FFramesView->SetThumbWidth(kThumbWidth);
    FFramesView->SetThumbHeight(kThumbHeight);
    FFramesView->SetHorizBorder(kThumbBorder);
    FFramesView->SetVertBorder(kThumbBorder);
    FPlayButton->SetEnabled(true);
    FZoomCombo->SetEnabled(false);
    FFramesView->SetVisible(true);
    FPreviewView->SetVisible(false);
    StartProgress(FFramesView);
    TCorvaneMIO& mio = *FFramesView->GetCorvaneMIO();
    mio.SetAutoAdjustDPI(FAutoAdjustDPI);
    mio.SetFilteredAdjustDPI(FFilteredAdjustDPI);
    if (OnPreviewFile)
        OnPreviewFile(this, FFramesView, FileName, false);
    else
        FFramesView->LoadFromFileOnDemand(FileName);
    FPreviewFrameCount = mio.GetParamsCount();
    FFramesView->SelectSeek(iskFirst);
    FPreviewButton->SetEnabled(true);
    FZoomCombo->SetEnabled(false);
    if (FPreviewFrameCount > 0)
        ShowIOParams(mio.GetParams(0));
    const std::string extension = LowerCase(ExtractFileExt(FileName));
    if (Animate && (extension == ".avi" || (extension == ".gif" && GIFCanRead()))) {
        FPlayButton->SetDown(true);
        PlayClick(FPlayButton);
    }
}

void TOpenCorvaneDialog::PreviewSingle(const std::string& FileName)
{
    FPlayButton->SetEnabled(false);
    FZoomCombo->SetEnabled(true);
    FPreviewView->SetVisible(true);
    FFramesView->SetVisible(false);
    StartProgress(FPreviewView);
    TCorvaneIO& io = *FPreviewView->GetCorvaneIO();
    TIOParamsVals& params = io.Params();
    // JPEG and camera RAW files load reduced to the view, or from the thumbnail they carry.
    params.Width = FPreviewView->GetWidth();
    params.Height = FPreviewView->GetHeight();
    params.JPEG_Scale = ioJPEG_AUTOCALC;
    params.RAW_HalfSize = true;
    params.SetRAW_GetExifThumbnail(true);
    params.SetJPEG_GetExifThumbnail(true);
    io.SetAutoAdjustDPI(FAutoAdjustDPI);
    io.SetFilteredAdjustDPI(FFilteredAdjustDPI);
    FPreviewView->RemoveAllObjects();
    FPreviewView->LayersClear();
    const TIOFileTypeCode code = FindFileFormat(FileName, false);
    if (OnPreviewFile) {
        OnPreviewFile(this, FPreviewView, FileName, false);
    } else if (TCorvaneIO::IsViewerFileType(code)) {
        // The view's own files are read through the view itself.
        io.SetAborting(false);
        io.LoadFromFileAuto(FileName);
        // A file the loaders could not read is previewed as one that is missing.
        if (io.GetAborting())
            throw std::runtime_error("unreadable");
    } else {
        const TAsideDecode decoded = DecodePreviewAside(FileName);
        // The file selected since is previewed next.
        if (decoded == TAsideDecode::Superseded)
            return;
        if (decoded == TAsideDecode::Failed)
            throw std::runtime_error("unreadable");
    }
    FPreviewFrameCount = SingleFrameCount(FileName);
    ShowIOParams(&params);
    FPreviewButton->SetEnabled(true);
    FZoomCombo->SetEnabled(true);
}

TOpenCorvaneDialog::TAsideDecode TOpenCorvaneDialog::DecodePreviewAside(const std::string& FileName)
{
    std::erase_if(FStoppedDecodes, [](const std::unique_ptr<TPreviewDecode>& Decode) { return !Decode->Running(); });
    TCorvaneIO& shown = *FPreviewView->GetCorvaneIO();
    auto decode = std::make_unique<TPreviewDecode>();
    TCorvaneIO& loader = *decode->Loader;
    loader.Params().Assign(&shown.Params());
    loader.SetAutoAdjustDPI(FAutoAdjustDPI);
    loader.SetFilteredAdjustDPI(FFilteredAdjustDPI);
    bool closed = false;
    QObject watch;
    if (FWindow != nullptr)
        QObject::connect(FWindow, &QDialog::finished, &watch, [&closed] { closed = true; });
    try {
        loader.LoadFromFileAuto(FileName);
    } catch (...) {
        loader.SetAborting(true);
    }
    // The dialog takes input meanwhile. A new selection (heard now, previewed once this one returns) or the
    // window's close stops the decode: its worker ends at its next look at the abort flag, without anyone waiting.
    while (decode->Running()) {
        if (FSelectionChangedAgain || closed) {
            loader.SetAborting(true);
            FStoppedDecodes.push_back(std::move(decode));
            return TAsideDecode::Superseded;
        }
        FProgressBar->SetPosition(decode->Percent.load());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (FSelectionChangedAgain || closed)
        return TAsideDecode::Superseded;
    if (loader.GetAborting())
        return TAsideDecode::Failed;
    shown.GetCVBitmap()->Assign(&decode->Picture);
    shown.Params().Assign(&loader.Params());
    shown.Update();
    return TAsideDecode::Shown;
}

int32_t TOpenCorvaneDialog::SingleFrameCount(const std::string& FileName) const
{
    const TIOParamsVals& params = FPreviewView->GetCorvaneIO()->Params();
    switch (params.FileType) {
    case ioAVI:
        return params.AVI_FrameCount;
    case ioGIF:
        return EnumGIFIm(FileName);
    case ioTIFF:
        return EnumTIFFIm(FileName);
    case ioICO:
        return EnumICOIm(FileName);
    case ioDCX:
        return EnumDCXIm(FileName);
    case ioDICOM:
        return CVGetFileFramesCount(FileName);
    default:
        return 1;
    }
}

void TOpenCorvaneDialog::EmptyPreview()
{
    ShowIOParams(nullptr);
    FPreviewButton->SetEnabled(false);
    FZoomCombo->SetEnabled(false);
    FPreviewView->Blank();
    FFramesView->Clear();
    FPlayButton->SetEnabled(false);
}

// The information lines -------------------------------------------------------------------------------------------

void TOpenCorvaneDialog::ShowIOParams(TIOParamsVals* Params)
{
    if (Params == nullptr) {
        for (TLabel* label : FPicLabels)
            label->SetCaption("");
        for (TLabel* label : FInfoLabels)
            label->SetCaption("");
        return;
    }
    const TMsgLanguage language = GetMsgLanguage();
    const TIOParamsVals& p = *Params;
    std::string size;
    if (p.OriginalWidth > 0 && p.OriginalHeight > 0)
        size = IntToStr(p.OriginalWidth) + " x " + IntToStr(p.OriginalHeight) + " " + cvmsgUtf8(CVMSG_PIXEL, language);
    if (FPreviewFrameCount > 1)
        size += "   " + IntToStr(FPreviewFrameCount) + " " + cvmsgUtf8(CVMSG_FRAMES, language);
    FPicLabels[0]->SetCaption(Trim(size));
    FPicLabels[2]->SetCaption(IntToStr(p.GetDpiX()) + " x " + IntToStr(p.GetDpiY()) + " " +
                              cvmsgUtf8(CVMSG_DPI, language));
    const int64_t bits = int64_t{p.SamplesPerPixel} * p.BitsPerSample;
    FPicLabels[1]->SetCaption(qm::PreviewColourCount(p.SamplesPerPixel, p.BitsPerSample) + " " +
                              cvmsgUtf8(CVMSG_COLORS, language) + " (" + IntToStr(bits) + " " +
                              cvmsgUtf8(CVMSG_BIT, language) + ")");
    const int64_t memory = qm::PreviewMemorySize(p.OriginalWidth, p.OriginalHeight, p.SamplesPerPixel, p.BitsPerSample);
    FInfoLabels[1]->SetCaption(
        cvmsgUtf8(CVMSG_FILE, language) + ": " +
        qm::PreviewSizeText(static_cast<uint64_t>(std::max<int64_t>(FPreviewFileSize, 0)), language) + "   " +
        cvmsgUtf8(CVMSG_MEM, language) + ": " + qm::PreviewSizeText(memory, language));
    FInfoLabels[0]->SetCaption(GetFileTypeStr(p));
}

// The buttons and lists -----------------------------------------------------------------------------------------

void TOpenCorvaneDialog::SetZoom()
{
    const int32_t index = FZoomCombo->GetItemIndex();
    if (index < 0 || index >= static_cast<int32_t>(FZoomValues.size()))
        return;
    const int32_t percent = FZoomValues[static_cast<size_t>(index)];
    if (percent > 0) {
        FPreviewView->SetAutoFit(false);
        FPreviewView->SetZoom(percent);
    } else {
        FPreviewView->SetAutoFit(true);
        FPreviewView->Update();
    }
}

void TOpenCorvaneDialog::ZoomComboChange(TObject* Sender)
{
    (void)Sender;
    SetZoom();
}

void TOpenCorvaneDialog::PlayClick(TObject* Sender)
{
    (void)Sender;
    const bool down = FPlayButton->GetDown();
    FFramesView->SetPlaying(down);
    FPreviewButton->SetEnabled(!down);
    if (FFramesView->GetPlaying()) {
        // One frame fills the view while the frames play.
        FFramesView->SetThumbWidth(FFramesView->GetWidth() - 2 * GetSystemMetrics(SM_CXEDGE));
        FFramesView->SetThumbHeight(FFramesView->GetHeight() - 2 * GetSystemMetrics(SM_CYEDGE));
        FFramesView->SetHorizBorder(0);
        FFramesView->SetVertBorder(0);
    }
}

void TOpenCorvaneDialog::PreviewKeyPress(TObject* Sender, char16_t& Key)
{
    if (Key != kEscape)
        return;
    for (auto* control = dynamic_cast<TControl*>(Sender); control != nullptr; control = control->GetParent()) {
        if (auto* form = dynamic_cast<TCustomForm*>(control)) {
            form->Close();
            return;
        }
    }
}

namespace {

// While the full-size window runs over the file window: it belongs to that window (the window system keeps it
// above it), lies over its middle within the screen's work area, and closes when the file window does.
class TOverFileWindow
{
public:
    TOverFileWindow(TForm& Form, QFileDialog* Window)
    {
        if (Window == nullptr)
            return;
        Form.HandleNeeded();
        QWidget* frame = Form.GetClientWidget()->window();
        frame->winId(); // the native window, so that it can carry its owner before it shows
        frame->windowHandle()->setTransientParent(Window->windowHandle());
        // The form's bounds hold the frame the window system draws around its client area: the client area's
        // middle is put on the file window's.
        const QPoint middle = Window->frameGeometry().center();
        const TPoint origin = Form.ClientOrigin();
        const int32_t left = middle.x() - Form.GetClientWidth() / 2 - origin.X;
        const int32_t top = middle.y() - Form.GetClientHeight() / 2 - origin.Y;
        Form.SetBoundsRect(qm::FitWithin({left, top, left + Form.GetWidth(), top + Form.GetHeight()}, qm::WorkArea()));
        FClose = QObject::connect(Window, &QDialog::finished, frame, [&Form] { Form.Close(); });
    }
    ~TOverFileWindow() { QObject::disconnect(FClose); }
    TOverFileWindow(const TOverFileWindow&) = delete;
    TOverFileWindow& operator=(const TOverFileWindow&) = delete;

private:
    QMetaObject::Connection FClose;
};

} // namespace

void TOpenCorvaneDialog::PreviewClick(TObject* Sender)
{
    (void)Sender;
    const std::unique_ptr<TForm, void (*)(TForm*)> form(TComponent::Create<TForm>(this), [](TForm* f) { f->Free(); });
    form->SetName("PreviewForm");
    form->SetCaption(GetFileName());
    form->SetBorderStyle(bsSizeToolWin);
    // Placed over the file window below rather than by a position rule: the window it belongs to is no form.
    form->SetPosition(poDesigned);
    form->OnKeyPress = [this](TObject* S, char16_t& Key) { PreviewKeyPress(S, Key); };

    auto* view = TComponent::Create<TCorvaneVect>(form.get());
    view->SetName("CorvaneView");
    view->SetParent(form.get());
    view->SetAlign(alClient);
    view->SetCursor(crDefault);
    view->SetMouseInteract(TCVMouseInteract{miZoom, miScroll});
    // No border: a client the picture's size then shows all of it, without scroll bars.
    view->SetBorderStyle(bsNone);
    view->OnKeyPress = [this](TObject* S, char16_t& Key) { PreviewKeyPress(S, Key); };
    if (FPreviewView->GetVisible()) {
        view->GetCVBitmap()->Assign(FPreviewView->GetCVBitmap());
    } else if (const int32_t selected = FFramesView->GetSelectedItem();
               selected >= 0 && selected < FFramesView->GetImageCount()) {
        FFramesView->CopyToCVBitmap(selected, view->GetCVBitmap());
    }
    view->SetBackGround(cvgPreviewBackground);
    view->SetEnableAlphaChannel(true);
    view->SetCenter(true);
    view->SetScrollBars(ssBoth);
    view->Update();
    const int32_t width = view->GetCVBitmap()->GetWidth();
    const int32_t height = view->GetCVBitmap()->GetHeight();
    form->SetClientSize(qm::PreviewWindowExtent(width, Screen()->GetWidth()),
                        qm::PreviewWindowExtent(height, Screen()->GetHeight()));
    form->SetActiveControl(view);
    const TOverFileWindow over(*form, FWindow);
    form->ShowModal();
}

void TOpenCorvaneDialog::DoCheckPreview(TObject* Sender)
{
    (void)Sender;
    if (FPreviewCheck->GetChecked()) {
        DoSelectionChange();
        return;
    }
    ShowIOParams(nullptr);
    FPreviewView->SetBackGround(cvgPreviewBackground);
    FPreviewView->SetZoom(100);
    FPreviewView->Blank();
    FFramesView->Clear();
    FFramesView->SetVisible(false);
    FPreviewButton->SetEnabled(false);
    FZoomCombo->SetEnabled(false);
}

void TOpenCorvaneDialog::OnMViewSelect(TObject* Sender, int32_t Index)
{
    (void)Sender;
    FSelectedFrame = Index < 0 ? 0 : Index;
    TCorvaneMIO& mio = *FFramesView->GetCorvaneMIO();
    if (Index >= 0 && Index < mio.GetParamsCount())
        ShowIOParams(mio.GetParams(Index));
}

void TOpenCorvaneDialog::DoAllDisplayed(TObject* Sender)
{
    (void)Sender;
    const int32_t selected = FFramesView->GetSelectedItem();
    TCorvaneMIO& mio = *FFramesView->GetCorvaneMIO();
    if (selected >= 0 && selected < mio.GetParamsCount())
        ShowIOParams(mio.GetParams(selected));
}

void TOpenCorvaneDialog::CorvaneIOProgress(TObject* Sender, int32_t Percentage)
{
    (void)Sender;
    FProgressBar->SetPosition(Percentage);
}

namespace qm {

std::string PreviewColourCount(int32_t Samples, int32_t Bits)
{
    if (Samples == 4 && Bits == 8)
        return "16777216";
    const int64_t total = int64_t{Samples} * Bits;
    if (total >= 0 && total < 32)
        return IntToStr(int64_t{1} << total);
    return "2^" + IntToStr(total);
}

uint64_t PreviewMemorySize(int32_t Width, int32_t Height, int32_t Samples, int32_t Bits)
{
    if (Width <= 0 || Height <= 0)
        return 0;
    // Unsigned 64 bits hold even the largest sizes: below 2^31 x 2^31 x 3 bytes.
    const uint64_t depth = Samples == 1 && Bits == 1 ? 1 : 24;
    const uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(Width)} * depth + 31) / 32 * 4;
    return uint64_t{static_cast<uint32_t>(Height)} * rowBytes;
}

std::string PreviewSizeText(uint64_t Bytes, TMsgLanguage Language)
{
    if (Bytes >= 1024)
        return IntToStr(static_cast<int64_t>(Bytes / 1024)) + " " + cvmsgUtf8(CVMSG_KB, Language);
    return IntToStr(static_cast<int64_t>(Bytes)) + " " + cvmsgUtf8(CVMSG_BYTE, Language);
}

int32_t PreviewWindowExtent(int32_t Picture, int32_t Screen)
{
    if (Picture <= 100)
        return 100;
    return Picture < Screen ? Picture : Screen;
}

} // namespace qm
