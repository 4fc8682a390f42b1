// The print form of many pictures: the tool bar of the single-picture window over a strip of the creator's pictures
// and the page of the selected one; the pictures printed one a page, all or the selected ones in selection order.
#include "dialogs/print/print_forms.h"

#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "dialogs/previews/previews_page_parts.h"
#include "dialogs/print/print_annotations.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/splitter.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/printing/printer.h"
#include "platform/ui/screen/screen.h"
#include "vector/view/corvane_vect.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_text.h"
#include "view/thumbnails/thumbnail_view.h"

namespace {

using qm::previews::Place;
using qm::previews::PlaceOn;

constexpr TColor kGreen = 0x008000;
constexpr TColor kGrey = 0x808080;
constexpr int32_t kZoomInStep = 50;
constexpr int32_t kZoomOutStep = -10;
// The print range's items.
constexpr int32_t kAllPictures = 0;
constexpr int32_t kSelectedPictures = 1;

} // namespace

TfcvPrnForm3::TfcvPrnForm3(TComponent* AOwner) : TfcvPrnToolBarForm(AOwner)
{
    // First: the controls made below may already ask for a preview, which draws the page.
    FormCreate();
    // Wide enough for the whole tool bar and the print range after it.
    SetClientSize(1040, 640);
    MakeLayoutControls();
    Panel2 = PlaceOn<TPanel>(*this, this, 0, 0, GetClientWidth(), 41);
    Panel2->SetAlign(alTop);
    const int32_t right = MakeToolBar(Panel2);
    ComboBox2 = PlaceOn<TComboBox>(*this, Panel2, right + 8, 10, 121, 21);
    ComboBox2->SetStyle(csDropDownList);
    // The print range follows the bar's width, which follows the form's.
    OnResize = [this](TObject*) {
        PlaceRange();
        FormResize();
    };

    Panel3 = PlaceOn<TPanel>(*this, this, 0, 41, 185, GetClientHeight() - 41);
    Panel3->SetAlign(alLeft);
    CorvaneMView1 = PlaceOn<TCorvaneMView>(*this, Panel3, 0, 0, Panel3->GetClientWidth(), Panel3->GetClientHeight());
    CorvaneMView1->SetAlign(alClient);
    CorvaneMView1->SetStoreType(cvtThumb);
    CorvaneMView1->SetThumbWidth(150);
    CorvaneMView1->SetThumbHeight(190);
    CorvaneMView1->SetBottomGap(5);
    CorvaneMView1->SetGridWidth(-1);
    CorvaneMView1->SetSelectionWidth(3);
    CorvaneMView1->SetSelectionColor(kGreen);
    CorvaneMView1->SetStyle(cvmsFlat);
    CorvaneMView1->SetEnableMultiSelect(true);
    CorvaneMView1->SetThumbnailsBorderWidth(1);
    CorvaneMView1->SetThumbnailsBorderColor(kGrey);
    CorvaneMView1->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
        CorvaneMView1MouseUp(Button, Shift, X, Y);
    };
    // A selection by the keyboard shows its page too.
    CorvaneMView1->OnImageSelect = [this](TObject*, int32_t) { ShowSelectedPage(); };

    PopupMenu1 = TComponent::Create<TPopupMenu>(this);
    Add1 = TComponent::Create<TMenuItem>(this);
    Add1->SetCaption("Zoom In");
    Add1->OnClick = [this](TObject*) { Add1Click(); };
    Delete1 = TComponent::Create<TMenuItem>(this);
    Delete1->SetCaption("Zoom Out");
    Delete1->OnClick = [this](TObject*) { Delete1Click(); };
    PopupMenu1->GetItems()->Add(Add1);
    PopupMenu1->GetItems()->Add(Delete1);

    Splitter1 = PlaceOn<TSplitter>(*this, this, 185, 41, 3, GetClientHeight() - 41);
    Splitter1->SetAlign(alLeft);

    Place(CorvaneView1, this, 188, 41, GetClientWidth() - 188, GetClientHeight() - 41);
    CorvaneView1->SetAlign(alClient);
    CorvaneView1->SetBorderStyle(bsNone);
    CorvaneView1->SetMouseInteract({miZoom, miScroll});
    OnClose = [this](TObject*, TCloseAction& Action) { FormClose(Action); };
}

void TfcvPrnForm3::FormCreate()
{
    fPageVect = MakeComponent<TCorvaneVect>(nullptr);
}

std::optional<qm::print::TLayoutPicture> TfcvPrnForm3::LayoutPicture() const
{
    // The pictures differ in size: a width or height not stored leaves the edit's text as it is.
    return std::nullopt;
}

void TfcvPrnForm3::Activated()
{
    CorvaneMView1->SetFillThumbnail(false);
    CorvaneMView1->GetThumbShadow().Enabled = true;
    CorvaneMView1->SetGradientEndColor(kGrey);
    FillStrip();
    CorvaneMView1->SetSelectedItem(0);
    ComboBox2->SetItemIndex(kAllPictures);
    // The activation previews the page once the loading state is left.
    LoadSelectedPage();
}

void TfcvPrnForm3::FillStrip()
{
    fSourceView = fMIO != nullptr ? fMIO->GetAttachedMView() : nullptr;
    CorvaneMView1->Clear();
    if (fSourceView == nullptr)
        return;
    TCorvaneMIO* stripIO = fPrintAnnotations ? CorvaneMView1->GetCorvaneMIO() : nullptr;
    for (int32_t i = 0; i < fSourceView->GetImageCount(); ++i) {
        const int32_t thumbnail = CorvaneMView1->AppendImage();
        {
            // The strip may alter what it stores (a reduced picture's transparent pixels): it gets a copy, taken
            // without lending the source's picture, whose return would write it back and drop its thumbnail.
            TCVBitmap copy;
            fSourceView->CopyToCVBitmap(i, &copy);
            if (!copy.IsEmpty())
                CorvaneMView1->SetCVBitmap(thumbnail, &copy);
        }
        CorvaneMView1->GetImageTopText(thumbnail)->SetCaption(Utf8ToUtf16("Image " + std::to_string(i + 1)));
        if (stripIO != nullptr) {
            TIOParamsVals* source = fMIO->GetParams(i);
            TIOParamsVals* target = stripIO->GetParams(thumbnail);
            if (source != nullptr && target != nullptr)
                target->Assign(source);
        }
    }
}

bool TfcvPrnForm3::GetPage(int32_t Index)
{
    if (fSourceView == nullptr || Index < 0 || Index >= fSourceView->GetImageCount())
        return false;
    TCorvaneVect& page = *fPageVect;
    // An image with nothing stored leaves no picture, rather than the page before it, to print.
    TCVBitmap picture;
    fSourceView->CopyToCVBitmap(Index, &picture);
    fPageIndex = Index;
    if (picture.IsEmpty()) {
        page.GetCVBitmap()->FreeImage(true);
        page.Update();
        return false;
    }
    page.GetCVBitmap()->Assign(&picture);
    // The page prints at its picture's resolution, so that a normal size is the picture's own.
    const TIOParamsVals* params = fMIO->GetParams(Index);
    if (params != nullptr) {
        page.GetCorvaneIO()->Params().SetDpiX(params->GetDpiX());
        page.GetCorvaneIO()->Params().SetDpiY(params->GetDpiY());
        if (fPrintAnnotations && qm::print::AddImagingAnnotations(*params, page))
            qm::print::BurnInObjects(page);
    }
    page.Update();
    return true;
}

void TfcvPrnForm3::LoadSelectedPage()
{
    const int32_t selected = CorvaneMView1->GetSelectedItem();
    if (selected >= 0)
        GetPage(selected);
}

void TfcvPrnForm3::ImageSelect()
{
    LoadSelectedPage();
    PrintPreview(this);
}

void TfcvPrnForm3::ShowSelectedPage()
{
    // A click reports itself twice: by its release, and by the selection it makes on the press or, on a picture of
    // a multiple selection, after the release. The page follows the selection once, whichever comes first.
    if (CorvaneMView1->GetSelectedItem() != fPageIndex)
        ImageSelect();
}

std::vector<int32_t> TfcvPrnForm3::PagesToPrint() const
{
    std::vector<int32_t> pages;
    if (ComboBox2->GetItemIndex() == kSelectedPictures) {
        for (int32_t i = 0; i < CorvaneMView1->GetMultiSelectedImagesCount(); ++i)
            pages.push_back(CorvaneMView1->GetMultiSelectedImages(i));
    } else if (fSourceView != nullptr) {
        for (int32_t i = 0; i < fSourceView->GetImageCount(); ++i)
            pages.push_back(i);
    }
    return pages;
}

bool TfcvPrnForm3::PrintPreview(TObject* Sender)
{
    if (fLoading || !CanPreview())
        return false;
    const bool printing = Sender != nullptr && Sender == PrintSender();
    // Pages whose margins leave no room would print blank: the reason shows instead.
    if (ShowReason() != qm::TMarginsFit::Fit && printing)
        return false;
    const qm::print::TPageChoice c = Layout();
    const qm::TScreenCursorScope hourglass;
    TCorvaneIO& io = *fPageVect->GetCorvaneIO();
    if (printing) {
        const std::vector<int32_t> pages = PagesToPrint();
        const auto count = static_cast<int32_t>(pages.size());
        if (fMIO != nullptr)
            fMIO->SetAborting(false);
        const bool printed = PrintDocument([&](TPrinter& Printer) {
            // The creator's progress event hears of each page printed, and its abort flag stops the pages after
            // the one printing.
            for (int32_t done = 0; done < count; ++done) {
                if (done > 0)
                    Printer.NewPage();
                if (GetPage(pages[static_cast<size_t>(done)]))
                    PrintPage(io, Printer.GetCanvas(), c);
                if (fMIO == nullptr)
                    continue;
                fMIO->ReportImage(done + 1, count);
                if (fMIO->GetAborting())
                    break;
            }
        });
        if (fMIO != nullptr)
            fMIO->DoFinishWork();
        ImageSelect();
        return printed;
    }
    PreviewPage(io, c);
    return false;
}

void TfcvPrnForm3::SpeedButton11Click()
{
    // Margins that leave no room print nothing, so closing keeps the layout the creator had.
    if (ShowReason() != qm::TMarginsFit::Fit)
        return;
    fPrinted = true;
    PrintPreview(SpeedButton11);
}

void TfcvPrnForm3::Closing()
{
    if (fPrinted) {
        SaveParameters();
        SetModalResult(mrOk);
    } else {
        SetModalResult(mrCancel);
    }
}

void TfcvPrnForm3::SpeedButton12Click()
{
    Closing();
}

void TfcvPrnForm3::FormClose(TCloseAction& Action)
{
    static_cast<void>(Action);
    Closing();
}

bool TfcvPrnForm3::FrameCloseRequested()
{
    // A modal form's own Close would answer Cancel even after a print.
    TCloseAction action = caHide;
    FormClose(action);
    Hide();
    return false;
}

void TfcvPrnForm3::CorvaneMView1MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    static_cast<void>(Shift);
    ShowSelectedPage();
    if (Button == mbRight) {
        const TPoint at = CorvaneMView1->ClientToScreen(TPoint{X, Y});
        PopupMenu1->Popup(at.X, at.Y);
    }
}

void TfcvPrnForm3::ZoomThumbnails(int32_t Delta)
{
    CorvaneMView1->SetThumbWidth(CorvaneMView1->GetThumbWidth() + Delta);
    CorvaneMView1->SetThumbHeight(CorvaneMView1->GetThumbHeight() + Delta);
}

void TfcvPrnForm3::Add1Click()
{
    ZoomThumbnails(kZoomInStep);
}

void TfcvPrnForm3::Delete1Click()
{
    ZoomThumbnails(kZoomOutStep);
}

void TfcvPrnForm3::PlaceRange()
{
    // The bar's rows: the controls 10 pixels below a row's top, a row 41 pixels high, and the box as far from the
    // last button and the bar's edges as the first control is from the left edge.
    constexpr int32_t kRowHeight = 41;
    constexpr int32_t kRowTop = 10;
    constexpr int32_t kGap = 8;
    const int32_t after = SpeedButton12->GetLeft() + SpeedButton12->GetWidth() + kGap;
    const bool fits = after + ComboBox2->GetWidth() + kGap <= Panel2->GetClientWidth();
    ComboBox2->SetBounds(fits ? after : kGap, fits ? kRowTop : kRowHeight, ComboBox2->GetWidth(),
                         ComboBox2->GetHeight());
    Panel2->SetHeight(fits ? kRowHeight : kRowHeight + ComboBox2->GetHeight() + kRowTop);
}

void TfcvPrnForm3::SetLanguage(TMsgLanguage Language)
{
    const qm::previews::TAccessKeysScope keys(*this);
    SetCaption(cvmsgUtf8(CVMSG_PRINT, Language));
    SetToolBarLanguage(Language);
    // Filled anew, so that a second language replaces the words of the first instead of adding to them.
    const int32_t range = ComboBox2->GetItemIndex();
    ComboBox2->GetItems()->Clear();
    ComboBox2->GetItems()->Add(cvmsgUtf8(CVMSG_PRINTALL, Language));
    ComboBox2->GetItems()->Add(cvmsgUtf8(CVMSG_PRINTSELECTED, Language));
    ComboBox2->SetItemIndex(range);
    qm::previews::WidenToItems(*ComboBox2);
    PlaceRange();
}
