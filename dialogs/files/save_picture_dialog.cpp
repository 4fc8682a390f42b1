// The save picture dialog: the component whose parameters it edits, the Advanced button that follows the chosen
// name, the extension rewritten on a type change, and the parameters put back after a cancel.
#include "dialogs/files/save_picture_dialog.h"

#include "codecs/params/io_params.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/files.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/timer.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_view.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QString>

namespace {

constexpr uint32_t kWatchInterval = 100;
// Left edge of the Advanced button, with and without the places bar; Execute picks one on each
// run.
constexpr int32_t kAdvancedLeftWithPlaces = 474;
constexpr int32_t kAdvancedLeft = 333;

// The multi-image component the dialog saves for: the attached one, or a thumbnail view's own.
TCorvaneMIO* MultiImageComponent(TComponent* Attached)
{
    // A cast of a null pointer gives null, so with nothing attached both tests fail and the caller
    // gets nullptr.
    if (auto* mio = dynamic_cast<TCorvaneMIO*>(Attached))
        return mio;
    if (auto* view = dynamic_cast<TCorvaneMView*>(Attached))
        return view->GetCorvaneMIO();
    return nullptr;
}

// The single-picture component the dialog saves for: the attached one, or a picture view's own.
TCorvaneIO* SinglePictureComponent(TComponent* Attached)
{
    if (auto* io = dynamic_cast<TCorvaneIO*>(Attached))
        return io;
    if (auto* view = dynamic_cast<TCorvaneView*>(Attached))
        return view->GetCorvaneIO();
    return nullptr;
}

} // namespace

std::string TSaveCorvaneDialog::FixedFilter()
{
    // GIF is offered only while its registry entry has a write function.
    const TCVFileFormatInfo* gif = CVFileFormatGetInfo(ioGIF);
    const bool gifWrites = gif != nullptr && gif->WriteFunction != nullptr;
    // Descriptions and patterns alternate between bars. The GIF piece brings its own leading bar,
    // so the string is well formed with or without it, but later entries move: TIFF is third with
    // GIF and second without.
    return std::string("JPEG Bitmap (JPG)|*.jpg") + (gifWrites ? "|CompuServe Bitmap (GIF)|*.gif" : "") +
           "|TIFF Bitmap (TIF)|*.tif|PaintBrush (PCX)|*.pcx|Portable Network Graphics (PNG)|*.png"
           "|Windows Bitmap (BMP)|*.bmp|OS/2 Bitmap (BMP)|*.bmp|Targa Bitmap (TGA)|*.tga"
           "|Portable PixMap (PXM)|*.pxm|Portable PixMap (PPM)|*.ppm|Portable GreyMap (PGM)|*.pgm"
           "|Portable Bitmap (PBM)|*.pbm|JPEG2000 (JP2)|*.jp2|JPEG2000 Code Stream (J2K)|*.j2k"
           "|Multipage PCX (DCX)|*.dcx";
}

TSaveCorvaneDialog::TSaveCorvaneDialog(TComponent* AOwner)
    : TOpenCorvaneDialog(AOwner), FSavedParams(std::make_unique<TIOParamsVals>(nullptr))
{
    FWatchTimer = TComponent::Create<TTimer>(this);
    // Stays off until InitDone, so nothing is polled before the window is there.
    FWatchTimer->SetEnabled(false);
    FWatchTimer->SetInterval(kWatchInterval);
    FWatchTimer->SetOnTimer([this](TObject* Sender) { OnWatchTimer(Sender); });
    SetPreviewEnabled(true);
}

void TSaveCorvaneDialog::AfterConstruction()
{
    TOpenCorvaneDialog::AfterConstruction();
    // After the open dialog's registry filter, which it builds once the object is whole.
    CVUpdateGIFStatus();
    // FixedFilter reads the GIF entry as it stands at this moment, hence the status update before
    // it.
    SetFilter(FixedFilter());
}

TSaveCorvaneDialog::~TSaveCorvaneDialog() = default;

void TSaveCorvaneDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TOpenCorvaneDialog::Notification(AComponent, Operation);
    // Clearing the pointer when the attached component goes lets later lookups find null instead
    // of a freed object.
    if (Operation == opRemove && AComponent == FAttachedCorvaneIO)
        FAttachedCorvaneIO = nullptr;
}

void TSaveCorvaneDialog::SetAttachedCorvaneIO(TComponent* Value)
{
    auto* io = dynamic_cast<TCorvaneIO*>(Value);
    auto* mio = dynamic_cast<TCorvaneMIO*>(Value);
    if (io == nullptr && mio == nullptr && dynamic_cast<TCorvaneMView*>(Value) == nullptr &&
        dynamic_cast<TCorvaneView*>(Value) == nullptr)
        return;
    // The former component's notification is dropped only when another takes its place; attaching
    // the same one again skips this.
    if (FAttachedCorvaneIO != nullptr && FAttachedCorvaneIO != Value)
        FAttachedCorvaneIO->RemoveFreeNotification(this);
    FAttachedCorvaneIO = Value;
    Value->FreeNotification(this);
    // For the two views both casts are null, so the dialog keeps the language it had.
    if (io != nullptr)
        SetMsgLanguage(io->GetMsgLanguage());
    if (mio != nullptr)
        SetMsgLanguage(mio->GetMsgLanguage());
}

TIOParamsVals* TSaveCorvaneDialog::AttachedParams() const
{
    // A multi-image component is represented by image 0's parameters; SnapshotParams and
    // RestoreParams deal with the other images themselves.
    if (TCorvaneMIO* mio = MultiImageComponent(FAttachedCorvaneIO))
        return mio->GetParams(0);
    if (TCorvaneIO* io = SinglePictureComponent(FAttachedCorvaneIO))
        return &io->Params();
    return nullptr;
}

void TSaveCorvaneDialog::SnapshotParams(TIOParamsVals& Params)
{
    // Image 0, or the single picture, is saved whole, the other images by compression only. Image
    // i lands at index i - 1, so three images leave two entries; clearing first drops those of an
    // earlier run.
    FSavedParams->Assign(&Params);
    FSavedOthers.clear();
    if (TCorvaneMIO* mio = MultiImageComponent(FAttachedCorvaneIO)) {
        for (int32_t i = 1; i < mio->GetParamsCount(); ++i) {
            auto& saved = FSavedOthers.emplace_back(std::make_unique<TIOParamsVals>(nullptr));
            saved->AssignCompressionInfo(mio->GetParams(i));
        }
    }
}

void TSaveCorvaneDialog::RestoreParams(TIOParamsVals& Params)
{
    // The main parameters go back before the length check, so they are restored even when the list
    // has changed. A single-picture component has no list and ends at that check.
    Params.Assign(FSavedParams.get());
    TCorvaneMIO* mio = MultiImageComponent(FAttachedCorvaneIO);
    // Only a list of the same length is the one the snapshot was taken of.
    if (mio == nullptr || mio->GetParamsCount() != static_cast<int32_t>(FSavedOthers.size()) + 1)
        return;
    for (int32_t i = 1; i < mio->GetParamsCount(); ++i)
        mio->GetParams(i)->AssignCompressionInfo(FSavedOthers[static_cast<size_t>(i - 1)].get());
}

bool TSaveCorvaneDialog::Execute()
{
    if (FAttachedCorvaneIO == nullptr)
        return false;
    if (OnCreateCustomControls)
        OnCreateCustomControls(this);
    // The custom controls' end is announced on every way out, the early one included.
    struct TDestroyControls
    {
        TSaveCorvaneDialog& Dialog;
        ~TDestroyControls()
        {
            if (Dialog.OnDestroyCustomControls)
                Dialog.OnDestroyCustomControls(&Dialog);
        }
    } destroyControls{*this};

    // Settled before the template name, which depends on whether the preview is on.
    SetPreviewEnabled(FExOptions.Contains(sdShowPreview));
    SetTemplateName(GetPreviewEnabled() ? "IDD_CVTEMPLATE" : "IDD_CVTEMPLATE1");
    // The registry's filter replaces the fixed one on each run while AutoSetFilter is set.
    if (GetAutoSetFilter())
        SetFilter(BuildStrFilter());
    TButton& advanced = *GetAdvancedButton();
    advanced.OnClick = [this](TObject* Sender) { DoAdvanced(Sender); };
    advanced.SetVisible(FExOptions.Contains(sdShowAdvanced));
    SetLang();
    advanced.SetBounds(GetShowPlacesBar() ? kAdvancedLeftWithPlaces : kAdvancedLeft, 0, advanced.GetWidth(),
                       advanced.GetHeight());
    GetPreviewCheck()->SetVisible(FExOptions.Contains(sdShowPreview));

    TIOParamsVals* params = AttachedParams();
    if (params == nullptr)
        return false;
    // The snapshot must come before EnableDisableAdvanced, which already writes a file type into
    // an attached TCorvaneIO; taken later, it would hold that type and not the caller's.
    SnapshotParams(*params);
    EnableDisableAdvanced();
    const bool chosen = DoExecute();
    if (!chosen) {
        // Looked up again: the component may have gone while the dialog ran.
        if (TIOParamsVals* now = AttachedParams())
            RestoreParams(*now);
    }
    // A name typed without extension gets the chosen entry's, after a cancel too; an empty name stays empty.
    const std::string name = GetFileName();
    // With "*.jpg" chosen, "photo" becomes "photo.jpg", while "photo.png" keeps the extension it
    // has.
    if (!name.empty() && ExtractFileExt(name).empty())
        SetFileName(name + qm::FirstPatternExtension(GetCurrentFilterPattern()));
    return chosen;
}

std::string TSaveCorvaneDialog::TypedFileName() const
{
    if (GetDialogWindow() == nullptr)
        return GetFileName();
    // With nothing typed the window names its folder, whatever the folder is called: that is no name.
    const QLineEdit* box = FileNameBox(GetDialogWindow());
    return box != nullptr && !box->text().isEmpty() ? GetFileName() : std::string();
}

void TSaveCorvaneDialog::GetAdvancedType(TPreviewParams& Pages, TIOFileTypeCode& FileType) const
{
    // Both results are set on every call, to no pages and ioUnknown when the lookup fails, so a
    // second lookup leaves nothing over from the first.
    const auto lookUp = [&Pages, &FileType](std::string_view Extension) {
        const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(Extension);
        Pages = entry != nullptr ? entry->DialogPage : TPreviewParams{};
        FileType = entry != nullptr ? entry->FileType : ioUnknown;
    };
    const std::string extension = ExtractFileExt(TypedFileName());
    lookUp(extension.empty() ? GetDefaultExt() : extension);
    const std::string& pattern = GetCurrentFilterPattern();
    // The filter is asked only when the first lookup found neither pages nor type; a known format
    // without pages keeps its result. From "*.jpg;*.jpeg" the text after the last dot, "jpeg", is
    // looked up.
    if (Pages.IsEmpty() && FileType == ioUnknown && !pattern.empty()) {
        const size_t dot = pattern.rfind('.');
        lookUp(dot == std::string::npos ? pattern : pattern.substr(dot + 1));
    }
}

void TSaveCorvaneDialog::EnableDisableAdvanced()
{
    TPreviewParams pages;
    TIOFileTypeCode fileType = ioUnknown;
    GetAdvancedType(pages, fileType);
    // Only a directly attached TCorvaneIO gets the type here; for a picture view, DoAdvanced sets
    // it just before the parameters dialog opens.
    if (auto* io = dynamic_cast<TCorvaneIO*>(FAttachedCorvaneIO))
        io->Params().FileType = fileType;
    GetAdvancedButton()->SetEnabled(!pages.IsEmpty());
}

void TSaveCorvaneDialog::DoAdvanced(TObject* Sender)
{
    (void)Sender;
    TPreviewParams pages;
    TIOFileTypeCode fileType = ioUnknown;
    // Worked out afresh, since the name may have changed after the timer last set the button.
    GetAdvancedType(pages, fileType);
    if (pages.IsEmpty())
        return;
    // The multi-image case gets the pages alone; the file type is passed on only for a single
    // picture.
    if (TCorvaneMIO* mio = MultiImageComponent(FAttachedCorvaneIO)) {
        mio->DoPreviews(-1, pages);
    } else if (TCorvaneIO* io = SinglePictureComponent(FAttachedCorvaneIO)) {
        io->Params().FileType = fileType;
        io->DoPreviews(pages);
    }
}

void TSaveCorvaneDialog::SetFileNameExt()
{
    QLineEdit* box = FileNameBox(GetDialogWindow());
    // An empty box stays empty, so changing the type does not produce a name made of an extension
    // alone.
    const std::string typed = TypedFileName();
    if (box == nullptr || typed.empty())
        return;
    std::string name = ExtractFileName(typed);
    // The cut is at the first dot: "scan.v2.png" with "*.tif" chosen becomes "scan.tif". Without a
    // dot, find gives npos and the whole name is kept. Any folder typed in front was already
    // removed by ExtractFileName.
    name = name.substr(0, name.find('.')) + qm::FirstPatternExtension(GetCurrentFilterPattern());
    box->setText(QString::fromStdString(name));
}

void TSaveCorvaneDialog::DoTypeChange()
{
    // The name is rewritten first because GetAdvancedType goes by the typed extension before the
    // filter; the other way round, the button would be set for the old type.
    SetFileNameExt();
    EnableDisableAdvanced();
    TOpenCorvaneDialog::DoTypeChange();
}

void TSaveCorvaneDialog::InitDone()
{
    // Polling lasts from here to WMDestroy, the span in which there is a file-name box to follow.
    FWatchTimer->SetEnabled(true);
    TOpenCorvaneDialog::InitDone();
}

void TSaveCorvaneDialog::WMDestroy()
{
    // Stopped before the base class handles the destruction, so no tick is started for a window on
    // its way out.
    FWatchTimer->SetEnabled(false);
    TOpenCorvaneDialog::WMDestroy();
}

void TSaveCorvaneDialog::OnWatchTimer(TObject* Sender)
{
    (void)Sender;
    // Each tick repeats the whole lookup, so a typed extension reaches the button, and an attached
    // TCorvaneIO's file type, without a type change.
    EnableDisableAdvanced();
}
