// The thumbnail view's I/O component: the pages of a TWAIN or WIA scan, a document feeder's too, inserted into the
// view one after another from the place of its selected image.
#include "io/multi/corvane_mio.h"

#include "io/acquire/twain_acquire.h"
#include "io/acquire/twain_modeless.h"
#include "io/acquire/twain_query.h"
#include "io/acquire/wia.h"
#include "io/component/resolution_adjust.h"
#include "platform/services/wia/wia_service.h"
#include "platform/ui/controls/controls.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The delay of a scanned page, in milliseconds.
constexpr int32_t kPageDelay = 100;

TWinControl* OwnerControl(const TComponent& Component)
{
    return dynamic_cast<TWinControl*>(Component.GetOwner());
}

HWND OwnerWindow(const TComponent& Component)
{
    TWinControl* owner = OwnerControl(Component);
    return owner != nullptr ? owner->GetHandle() : 0;
}

// The page a WIA transfer writes into, set as the object's target while it lives: the object stays for the next
// acquisition, the page ends with this one however it ends.
class TWiaPage
{
public:
    explicit TWiaPage(TCVWia& Wia) : FWia(Wia) { FWia.TargetBitmap = &FPage; }
    ~TWiaPage() { FWia.TargetBitmap = nullptr; }
    TWiaPage(const TWiaPage&) = delete;
    TWiaPage& operator=(const TWiaPage&) = delete;

private:
    TCVWia& FWia;
    TCVBitmap FPage;
};

} // namespace

bool TCorvaneMIO::Acquire(TCVAcquireApi Api)
{
    if (FModeless != nullptr)
        return true;
    FAborting = false;
    FAcquirePosition = InsertionIndex();
    try {
        const bool acquired = Api == cvaWIA ? AcquireWIA() : AcquireTWAIN();
        Update();
        return acquired;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCorvaneMIO::AcquireWIA()
{
    TCVWia& wia = *GetWIAParams();
    const TWiaPage page(wia);
    wia.PageCallBack = [this](TCVBitmap& Bitmap, TIOParamsVals*& Parameters) { TWMultiCallBack(Bitmap, Parameters); };
    // Every page of the feeder.
    wia.SetDeviceProperty(qm::wia::kDpsDocumentHandlingSelect, qm::wia::kFeeder);
    wia.SetDeviceProperty(qm::wia::kDpsPages, 0);
    return wia.Transfer(nullptr, true);
}

bool TCorvaneMIO::AcquireTWAIN()
{
    TProgressRec progress = MakeProgressRec();
    const bool acquired = CVTW_Acquire(
        nullptr, true, [this](TCVBitmap& Bitmap, TIOParamsVals*& Parameters) { TWMultiCallBack(Bitmap, Parameters); },
        *FTWainParams, nullptr, &progress, FTWainParams->SharedSession, OwnerWindow(*this), FNativePixelFormat);
    if (TWinControl* owner = OwnerControl(*this); owner != nullptr && owner->CanFocus())
        owner->SetFocus();
    return acquired;
}

void TCorvaneMIO::TWMultiCallBack(TCVBitmap& Bitmap, TIOParamsVals*& Parameters)
{
    bool handled = false;
    if (OnAcquireBitmap)
        OnAcquireBitmap(this, &Bitmap, handled);
    TCorvaneMView* view = MView();
    if (handled || view == nullptr) {
        // A page kept out of the view describes no image: the parameters of the page before stay as they are.
        Parameters = nullptr;
        return;
    }
    FAcquirePosition = std::clamp(FAcquirePosition, 0, view->GetImageCount());
    const int32_t index = FAcquirePosition;
    view->InsertImageEx(index);
    Parameters = GetParams(index);
    std::unique_ptr<TCVBitmap> adjusted;
    if (FAutoAdjustDPI && Parameters != nullptr)
        adjusted = CVAdjustDPI(Bitmap, *Parameters, FFilteredAdjustDPI);
    view->SetCVBitmapEx(index, adjusted ? adjusted.get() : &Bitmap);
    view->SetImageDelayTime(index, kPageDelay);
    ++FAcquirePosition;
    // Last, through a copy: the handler may close the acquisition or free the component.
    if (const auto after = OnAfterAcquireBitmap)
        after(this, index);
}

bool TCorvaneMIO::AcquireOpen()
{
    if (FModeless != nullptr || MView() == nullptr)
        return false;
    FAcquirePosition = InsertionIndex();
    FAborting = false;
    FTWainParams->FreeResources();
    // Each page's parameters are the image's it becomes, handed back by the page callback: the session needs no
    // parameters object of its own.
    FModeless = CVTWAINAcquireOpen(
        [this] { TWCloseCallBack(); },
        [this](TCVBitmap& Bitmap, TIOParamsVals*& Parameters) { TWMultiCallBack(Bitmap, Parameters); }, *FTWainParams,
        FTWainParams->SharedSession, nullptr, dynamic_cast<TWinControl*>(FAttachedMView), FNativePixelFormat,
        &FAborting);
    return FModeless != nullptr;
}

void TCorvaneMIO::AcquireClose()
{
    TCVTWainSession* session = std::exchange(FModeless, nullptr);
    if (session == nullptr)
        return;
    // Closed from a page, the session ends only once that page is handled, perhaps after this component has gone:
    // no later page, no close call and nothing of the component's state may be reached from it.
    session->PageCallBack = nullptr;
    CVTWAINAcquireDetach(*session);
    CVTWAINAcquireClose(session);
}

void TCorvaneMIO::TWCloseCallBack()
{
    FModeless = nullptr;
}

bool TCorvaneMIO::SelectAcquireSource(TCVAcquireApi Api)
{
    if (Api == cvaWIA)
        return GetWIAParams()->ConnectToUsingDialog();
    std::string name;
    const bool chosen = CVTW_SelectImageSource(name, FTWainParams->SharedSession, OwnerWindow(*this));
    if (chosen)
        FTWainParams->SelectSourceByName(name);
    return chosen;
}

TCVWia* TCorvaneMIO::GetWIAParams()
{
    if (!FWIAParams) {
        FWIAParams = std::make_unique<TCVWia>(this);
        FWIAParams->ProgressHandler = [this](int32_t Percentage) { return WiaOnProgress(Percentage); };
    }
    return FWIAParams.get();
}

bool TCorvaneMIO::WiaOnProgress(int32_t Percentage)
{
    if (OnProgress)
        OnProgress(this, Percentage);
    return !FAborting;
}
