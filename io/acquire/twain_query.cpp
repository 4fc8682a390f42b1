#include "io/acquire/twain_query.h"

#include "io/acquire/twain_modeless.h"
#include "io/acquire/twain_negotiation.h"
#include "io/acquire/twain_session.h"
#include "platform/base/movable_blocks.h"
#include "platform/base/strings.h"
#include "platform/services/twain/twain_records.h"
#include "platform/ui/windows/window_enabling.h"

#include <functional>
#include <optional>
#include <utility>

namespace qm::twain_query {

using namespace qm::twain;

namespace {

// Asks one thing of the source manager: loads it when it is not kept yet, opens it over the kept proxy window,
// runs Ask, and closes it again, keeping the manager and the window for the next session.
void RunQuery(TCVTWainShared& Shared, HWND Owner, TCVTWainParams* Params,
              const std::function<void(TCVTWainSession&)>& Ask)
{
    TCVTWainSession s;
    s.OwnerWindow = Owner;
    s.Shared = &Shared;
    s.Params = Params;
    const HWND proxy = s.CreateProxyWindow();
    if (s.CVTW_LoadSourceManager() && s.CVTW_OpenSourceManager(proxy)) {
        Ask(s);
        s.CVTW_CloseSourceManager(proxy);
        s.CVTW_UnloadSourceManager(false);
    }
    s.DestroyProxyWindow(false);
    SetActiveWindow(s.PreviousActiveWindow);
}

// The product name the manager answers an identity request with; none when the call failed (or was cancelled),
// whatever the manager left in the record.
std::optional<std::string> AskIdentity(TCVTWainSession& S, uint16_t MSG)
{
    TCVTWainIdentity id{};
    if (!S.CVTW_Mgr(DG_CONTROL, DAT_IDENTITY, MSG, id))
        return std::nullopt;
    return ReadProductName(id);
}

double Fix32Or(TCVTWainSession& S, uint16_t Cap, double Fallback)
{
    double v = Fallback;
    return CVTW_GetOneFix32AsDouble(S, Cap, v) ? v : Fallback;
}

bool BoolOr(TCVTWainSession& S, uint16_t Cap, bool Fallback)
{
    bool v = Fallback;
    return CVTW_GetBoolCapability(S, Cap, v) ? v : Fallback;
}

// TWAIN's filters run from red (0) to black, each one below its value here; the low byte names the filter.
TCVTWFilter FilterOf(TCVTWainSession& S)
{
    uint16_t v = 0;
    if (!CVTW_GetOneUINT16(S, ICAP_FILTER, v) || (v & 0xFF) >= cvtwBlack)
        return cvtwUndefined;
    return static_cast<TCVTWFilter>((v & 0xFF) + 1);
}

void ReadAll(TCVTWainSession& S, TCVTWSourceCaps& C, bool SkipNegotiation)
{
    CVTW_GetFix32AsDouble(S, ICAP_XRESOLUTION, C.XResolution);
    CVTW_GetFix32AsDouble(S, ICAP_YRESOLUTION, C.YResolution);
    if (SkipNegotiation)
        return;
    for (auto [cap, list] : {std::pair{ICAP_XSCALING, &C.XScaling}, std::pair{ICAP_YSCALING, &C.YScaling}})
        if (!CVTW_GetFix32AsDouble(S, cap, *list))
            list->Add(1.0);
    CVTW_GetFix32AsDouble(S, ICAP_CONTRAST, C.Contrast);
    CVTW_GetFix32AsDouble(S, ICAP_BRIGHTNESS, C.Brightness);
    CVTW_GetFix32AsDouble(S, ICAP_THRESHOLD, C.Threshold);
    CVTW_GetFix32AsDouble(S, ICAP_ROTATION, C.Rotation);
    CVTW_GetUINT16AsInteger(S, ICAP_PIXELTYPE, C.PixelType);
    CVTW_GetUINT16AsInteger(S, ICAP_BITDEPTH, C.BitDepth);
    C.Gamma = Fix32Or(S, ICAP_GAMMA, 2.2);
    C.PhysicalHeight = Fix32Or(S, ICAP_PHYSICALHEIGHT, 0);
    C.PhysicalWidth = Fix32Or(S, ICAP_PHYSICALWIDTH, 0);
    C.FeederEnabled = BoolOr(S, CAP_FEEDERENABLED, false);
    C.AutoFeed = BoolOr(S, CAP_AUTOFEED, false);
    C.AutoDeskew = BoolOr(S, ICAP_AUTOMATICDESKEW, false);
    C.AutoBorderDetection = BoolOr(S, ICAP_AUTOMATICBORDERDETECTION, false);
    C.AutoBright = BoolOr(S, ICAP_AUTOBRIGHT, false);
    C.AutoRotate = BoolOr(S, ICAP_AUTOMATICROTATE, false);
    C.Filter = FilterOf(S);
    C.Highlight = Fix32Or(S, ICAP_HIGHLIGHT, -1);
    C.Shadow = Fix32Or(S, ICAP_SHADOW, -1);
    C.FeederLoaded = BoolOr(S, CAP_FEEDERLOADED, false);
    C.PaperDetectable = BoolOr(S, CAP_PAPERDETECTABLE, false);
    C.DuplexEnabled = BoolOr(S, CAP_DUPLEXENABLED, false);
    C.DuplexSupported = BoolOr(S, CAP_DUPLEX, false);
    if (!CVTW_GetUINT16AsInteger(S, ICAP_ORIENTATION, C.Orientation))
        C.Orientation.Add(0);
    CVTW_GetUINT16AsInteger(S, ICAP_SUPPORTEDSIZES, C.StandardSize);
    C.Indicators = BoolOr(S, CAP_INDICATORS, true);
}

} // namespace
} // namespace qm::twain_query

void CVTW_GetSourceList(std::vector<TCVTWainIdentity>& List, TCVTWainShared& Shared, HWND Owner)
{
    List.clear();
    qm::twain_query::RunQuery(Shared, Owner, nullptr, [&](TCVTWainSession& S) {
        S.CVTW_ForEachSource([&](const TCVTWainIdentity& Id) {
            if (!qm::twain::ReadProductName(Id).empty())
                List.push_back(Id);
            return true;
        });
    });
}

std::string CVTW_GetDefaultSource(TCVTWainShared& Shared, HWND Owner)
{
    std::string name;
    qm::twain_query::RunQuery(Shared, Owner, nullptr, [&](TCVTWainSession& S) {
        name = qm::twain_query::AskIdentity(S, qm::twain::MSG_GETDEFAULT).value_or(std::string());
    });
    return name;
}

bool CVTW_SelectImageSource(std::string& Name, TCVTWainShared& Shared, HWND Owner)
{
    bool chosen = false;
    Name.clear();
    qm::twain_query::RunQuery(Shared, Owner, nullptr, [&](TCVTWainSession& S) {
        const std::optional<std::string> product = qm::twain_query::AskIdentity(S, qm::twain::MSG_USERSELECT);
        chosen = product.has_value();
        Name = product.value_or(std::string());
    });
    return chosen;
}

void CVTW_FreeResources(TCVTWainShared& Shared, HWND Owner)
{
    TCVTWainSession s;
    s.OwnerWindow = Owner;
    s.Shared = &Shared;
    if (Shared.Modeless != nullptr)
        Shared.Modeless->Free();
    if (Shared.Proxy != 0)
        s.DestroyProxyWindow(true);
    if (Shared.Library)
        s.CVTW_UnloadSourceManager(true);
}

bool CVTW_GetCapabilities(TCVTWainParams& Params, TCVTWSourceCaps& Caps, bool Negotiate, TCVTWainShared& Shared,
                          HWND Owner)
{
    if (Params.SkipNegotiation)
        Params.SetFileTransfer(true);
    // The source is opened by its name in the source list, which is read by a session of its own: not while this
    // one holds the manager open.
    Params.FillSourceListData();
    bool ok = false;
    qm::twain_query::RunQuery(Shared, Owner, &Params, [&](TCVTWainSession& S) {
        S.TransferMode = Params.GetFileTransfer() ? 2 : Params.GetBufferedTransfer() ? 1 : 0;
        if (!S.CVTW_OpenSource())
            return;
        if (Negotiate)
            CVTW_SetCapabilities(S);
        std::vector<TCVListChanges> requested;
        for (TCVList* list : SourceCapsLists(Caps))
            requested.push_back(list->GetChanged());
        if (!Params.SkipNegotiation)
            CVTW_UnitsToInches(S);
        qm::twain_query::ReadAll(S, Caps, Params.SkipNegotiation);
        if (!Params.SkipNegotiation) {
            if (Caps.AcquireFrameEnabled)
                CVTW_GetAcquireFrame(S, Caps.AcquireFrame);
            // Values read from the source are no requests; a negotiation keeps the user's requests marked.
            size_t i = 0;
            for (TCVList* list : SourceCapsLists(Caps))
                list->SetChanged(Negotiate ? requested[i++] : TCVListChanges{});
        }
        S.CVTW_CloseSource();
        ok = true;
    });
    return ok;
}
