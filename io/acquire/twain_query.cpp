#include "io/acquire/twain_query.h"

#include "io/acquire/twain_modeless.h"
#include "io/acquire/twain_session.h"
#include "platform/base/movable_blocks.h"
#include "platform/ui/twain/twain_records.h"
#include "platform/ui/window_enabling.h"

#include <functional>
#include <optional>
#include <utility>

using namespace qm::twain;

namespace {

// Asks one thing of the source manager: loads it when it is not kept yet, opens it over the kept proxy window,
// runs Ask, and closes it again, keeping the manager and the window for the next session.
void RunQuery(TCVTWainShared& Shared, HWND Owner, TCVTWainParams* Params,
              const std::function<void(TCVTWainSession&)>& Ask)
{
    TCVTWainSession s;
    CVTW_InitSession(s);
    s.OwnerWindow = Owner;
    s.Shared = &Shared;
    s.Params = Params;
    const HWND proxy = CreateProxyWindow(s);
    if (CVTW_LoadSourceManager(s) && CVTW_OpenSourceManager(s, proxy)) {
        Ask(s);
        CVTW_CloseSourceManager(s, proxy);
        CVTW_UnloadSourceManager(s, false);
    }
    DestroyProxyWindow(s, false);
    SetActiveWindow(s.PreviousActiveWindow);
}

// The source's container of a capability, freed here.
std::optional<TContainer> GetCapability(TCVTWainSession& S, uint16_t Cap)
{
    std::array<uint8_t, kCapabilitySize> record{};
    WriteCapability({Cap, TWON_DONTCARE16, 0}, record);
    if (!CVTW_DS(S, DG_CONTROL, DAT_CAPABILITY, MSG_GET, record))
        return std::nullopt;
    const TCapability got = *ReadCapability(record);
    std::optional<TContainer> container = ReadContainer(got.hContainer, got.ConType);
    qm::FreeBlock(got.hContainer);
    return container;
}

std::string ProductNameOf(const TCVTWainIdentity& Identity)
{
    const std::optional<TIdentity> id = ReadIdentity(Identity);
    return id ? id->ProductName : std::string();
}

// The product name the manager answers an identity request with; none when the call failed (or was cancelled),
// whatever the manager left in the record.
std::optional<std::string> AskIdentity(TCVTWainSession& S, uint16_t MSG)
{
    TCVTWainIdentity id{};
    if (!CVTW_Mgr(S, DG_CONTROL, DAT_IDENTITY, MSG, id))
        return std::nullopt;
    return ProductNameOf(id);
}

// A list from a container: an array's items, an enumeration's items and current value, a one value as the one
// item and current value, a range's bounds, step and current value. Value converts an item.
template <typename T, typename F>
bool ReadList(const std::optional<TContainer>& C, TCVValueList<T>& List, F Value)
{
    List.Clear();
    if (!C)
        return false;
    switch (C->ConType) {
    case TWON_ARRAY:
    case TWON_ENUMERATION:
        if (C->ConType == TWON_ENUMERATION && C->Items.empty())
            return false;
        for (const uint32_t item : C->Items)
            List.Add(Value(item));
        if (C->ConType == TWON_ENUMERATION && C->CurrentIndex < C->Items.size())
            List.SetCurrentValue(Value(C->Items[C->CurrentIndex]));
        return true;
    case TWON_ONEVALUE:
        List.Add(Value(C->Items.at(0)));
        List.SetCurrentValue(Value(C->Items[0]));
        return true;
    case TWON_RANGE:
        List.SetRangeMin(Value(C->Min));
        List.SetRangeMax(Value(C->Max));
        List.SetRangeStep(Value(C->Step));
        List.SetCurrentValue(Value(C->Current));
        return true;
    default:
        return false;
    }
}

bool ReadDoubles(TCVTWainSession& S, uint16_t Cap, TCVDoubleList& List)
{
    const std::optional<TContainer> c = GetCapability(S, Cap);
    const bool resolution = Cap == ICAP_XRESOLUTION || Cap == ICAP_YRESOLUTION;
    // A source reporting a negative resolution as its one value means none in particular: 300 stands for it.
    const bool ok = ReadList(c, List, [&](uint32_t Item) {
        const double v = Fix32ToDouble(Item);
        return resolution && c->ConType == TWON_ONEVALUE && !(v >= 0) ? 300.0 : v;
    });
    return ok;
}

bool ReadIntegers(TCVTWainSession& S, uint16_t Cap, TCVIntegerList& List)
{
    const std::optional<TContainer> c = GetCapability(S, Cap);
    // Items are 16-bit; a range's fields are taken whole.
    const bool range = c && c->ConType == TWON_RANGE;
    return ReadList(c, List, [&](uint32_t Item) {
        return range ? static_cast<int32_t>(Item) : static_cast<int32_t>(Item & 0xFFFF);
    });
}

std::optional<uint32_t> ReadOne(TCVTWainSession& S, uint16_t Cap)
{
    const std::optional<TContainer> c = GetCapability(S, Cap);
    if (!c || c->ConType != TWON_ONEVALUE)
        return std::nullopt;
    return c->Items.at(0);
}

double ReadFix32Or(TCVTWainSession& S, uint16_t Cap, double Fallback)
{
    const auto v = ReadOne(S, Cap);
    return v ? Fix32ToDouble(*v) : Fallback;
}

bool ReadBoolOr(TCVTWainSession& S, uint16_t Cap, bool Fallback)
{
    const auto v = ReadOne(S, Cap);
    return v ? (*v & 0xFFFF) != 0 : Fallback;
}

// TWAIN's filters run from red (0) to black, each one below its value here; any other value names none of them.
TCVTWFilter FilterOf(std::optional<uint32_t> Value)
{
    if (!Value || *Value >= cvtwBlack)
        return cvtwUndefined;
    return static_cast<TCVTWFilter>(*Value + 1);
}

void ReadAll(TCVTWainSession& S, TCVTWSourceCaps& C, bool SkipNegotiation)
{
    ReadDoubles(S, ICAP_XRESOLUTION, C.XResolution);
    ReadDoubles(S, ICAP_YRESOLUTION, C.YResolution);
    if (SkipNegotiation)
        return;
    for (auto [cap, list] : {std::pair{ICAP_XSCALING, &C.XScaling}, std::pair{ICAP_YSCALING, &C.YScaling}})
        if (!ReadDoubles(S, cap, *list))
            list->Add(1.0);
    ReadDoubles(S, ICAP_CONTRAST, C.Contrast);
    ReadDoubles(S, ICAP_BRIGHTNESS, C.Brightness);
    ReadDoubles(S, ICAP_THRESHOLD, C.Threshold);
    ReadDoubles(S, ICAP_ROTATION, C.Rotation);
    ReadIntegers(S, ICAP_PIXELTYPE, C.PixelType);
    ReadIntegers(S, ICAP_BITDEPTH, C.BitDepth);
    C.Gamma = ReadFix32Or(S, ICAP_GAMMA, 2.2);
    C.PhysicalHeight = ReadFix32Or(S, ICAP_PHYSICALHEIGHT, 0);
    C.PhysicalWidth = ReadFix32Or(S, ICAP_PHYSICALWIDTH, 0);
    C.FeederEnabled = ReadBoolOr(S, CAP_FEEDERENABLED, false);
    C.AutoFeed = ReadBoolOr(S, CAP_AUTOFEED, false);
    C.AutoDeskew = ReadBoolOr(S, ICAP_AUTOMATICDESKEW, false);
    C.AutoBorderDetection = ReadBoolOr(S, ICAP_AUTOMATICBORDERDETECTION, false);
    C.AutoBright = ReadBoolOr(S, ICAP_AUTOBRIGHT, false);
    C.AutoRotate = ReadBoolOr(S, ICAP_AUTOMATICROTATE, false);
    C.Filter = FilterOf(ReadOne(S, ICAP_FILTER));
    C.Highlight = ReadFix32Or(S, ICAP_HIGHLIGHT, -1);
    C.Shadow = ReadFix32Or(S, ICAP_SHADOW, -1);
    C.FeederLoaded = ReadBoolOr(S, CAP_FEEDERLOADED, false);
    C.PaperDetectable = ReadBoolOr(S, CAP_PAPERDETECTABLE, false);
    C.DuplexEnabled = ReadBoolOr(S, CAP_DUPLEXENABLED, false);
    C.DuplexSupported = ReadBoolOr(S, CAP_DUPLEX, false);
    if (!ReadIntegers(S, ICAP_ORIENTATION, C.Orientation))
        C.Orientation.Add(0);
    ReadIntegers(S, ICAP_SUPPORTEDSIZES, C.StandardSize);
    C.Indicators = ReadBoolOr(S, CAP_INDICATORS, true);
    if (C.AcquireFrameEnabled) {
        std::array<uint8_t, kImageLayoutSize> layout{};
        if (CVTW_DS(S, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, layout)) {
            const TFrame f = ReadImageLayout(layout)->Frame;
            C.AcquireFrame = {f.Left, f.Top, f.Right, f.Bottom};
        }
    }
}

} // namespace

void CVTW_GetSourceList(std::vector<TCVTWainIdentity>& List, TCVTWainShared& Shared, HWND Owner)
{
    List.clear();
    RunQuery(Shared, Owner, nullptr, [&](TCVTWainSession& S) {
        CVTW_ForEachSource(S, [&](const TCVTWainIdentity& Id) {
            if (!ProductNameOf(Id).empty())
                List.push_back(Id);
            return true;
        });
    });
}

std::string CVTW_GetDefaultSource(TCVTWainShared& Shared, HWND Owner)
{
    std::string name;
    RunQuery(Shared, Owner, nullptr,
             [&](TCVTWainSession& S) { name = AskIdentity(S, MSG_GETDEFAULT).value_or(std::string()); });
    return name;
}

bool CVTW_SelectImageSource(std::string& Name, TCVTWainShared& Shared, HWND Owner)
{
    bool chosen = false;
    Name.clear();
    RunQuery(Shared, Owner, nullptr, [&](TCVTWainSession& S) {
        const std::optional<std::string> product = AskIdentity(S, MSG_USERSELECT);
        chosen = product.has_value();
        Name = product.value_or(std::string());
    });
    return chosen;
}

void CVTW_FreeResources(TCVTWainShared& Shared, HWND Owner)
{
    TCVTWainSession s;
    CVTW_InitSession(s);
    s.OwnerWindow = Owner;
    s.Shared = &Shared;
    if (Shared.Modeless != nullptr)
        Shared.Modeless->Free();
    if (Shared.Proxy != 0)
        DestroyProxyWindow(s, true);
    if (Shared.Library)
        CVTW_UnloadSourceManager(s, true);
}

bool CVTW_GetCapabilities(TCVTWainParams& Params, TCVTWSourceCaps& Caps, bool Negotiate, TCVTWainShared& Shared,
                          HWND Owner)
{
    if (Negotiate)
        return false;
    if (Params.SkipNegotiation)
        Params.SetFileTransfer(true);
    // The source is opened by its name in the source list, which is read by a session of its own: not while this
    // one holds the manager open.
    Params.FillSourceListData();
    bool ok = false;
    RunQuery(Shared, Owner, &Params, [&](TCVTWainSession& S) {
        if (!CVTW_OpenSource(S))
            return;
        ReadAll(S, Caps, Params.SkipNegotiation);
        CVTW_CloseSource(S);
        ok = true;
    });
    if (ok && !Params.SkipNegotiation)
        for (TCVList* list : SourceCapsLists(Caps))
            list->SetChanged({});
    return ok;
}
