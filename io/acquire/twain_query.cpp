#include "io/acquire/twain_query.h"

#include "platform/base/movable_blocks.h"
#include "platform/ui/twain/twain_records.h"

#include <optional>

using namespace qm::twain;

namespace {

// A session from loading the source manager to opening it, closed again on the way out.
class TQuerySession
{
public:
    TQuerySession(TCVTWainShared& Shared, HWND Owner)
    {
        // Loading: a source manager that is not installed leaves the shared record empty, to be tried again next
        // time.
        if (!Shared.Library && SourceManagerInstalled()) {
            Shared.Library = true;
            Shared.Entry = &DSM_Entry;
        }
        FEntry = Shared.Entry;
        // The application identity of a session that asks only: version 1.0, protocol 1.9, names of one space.
        TIdentity app;
        app.MajorNum = 1;
        app.Language = TWLG_USA;
        app.Country = TWCY_USA;
        app.Info = " ";
        app.ProtocolMajor = 1;
        app.ProtocolMinor = 9;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        app.Manufacturer = app.ProductFamily = app.ProductName = " ";
        WriteIdentity(app, FApp);
        WriteHandle(Owner, FParent);
        FOpen = Mgr(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, FParent) == TWRC_SUCCESS;
    }
    ~TQuerySession()
    {
        if (FSourceOpen)
            Mgr(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, FSource);
        if (FOpen)
            Mgr(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, FParent);
    }
    TQuerySession(const TQuerySession&) = delete;
    TQuerySession& operator=(const TQuerySession&) = delete;

    bool Open() const { return FOpen; }

    uint16_t Mgr(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
    {
        return FEntry == nullptr ? TWRC_FAILURE : FEntry(FApp, {}, DG, DAT, MSG, Data);
    }
    uint16_t DS(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
    {
        return FEntry == nullptr ? TWRC_FAILURE : FEntry(FApp, FSource, DG, DAT, MSG, Data);
    }

    // Walks the installed sources, each into a fresh zero-filled identity, until the end of the list (or a call
    // that fails).
    template <typename F>
    void ForEachSource(F Visit)
    {
        for (uint16_t msg = MSG_GETFIRST;; msg = MSG_GETNEXT) {
            TCVTWainIdentity id{};
            if (Mgr(DG_CONTROL, DAT_IDENTITY, msg, id) != TWRC_SUCCESS)
                return;
            if (!Visit(id))
                return;
        }
    }

    // Opens the source of that exact name, or the default source when the name is empty or not installed.
    bool OpenSource(const std::string& Name)
    {
        FSource = {};
        if (!Name.empty())
            ForEachSource([&](const TCVTWainIdentity& id) {
                if (ReadIdentity(id)->ProductName != Name)
                    return true;
                FSource = id;
                return false;
            });
        FSourceOpen = Mgr(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, FSource) == TWRC_SUCCESS;
        return FSourceOpen;
    }

    // The source's container of a capability, freed here.
    std::optional<TContainer> GetCapability(uint16_t Cap)
    {
        std::array<uint8_t, kCapabilitySize> record{};
        WriteCapability({Cap, TWON_DONTCARE16, 0}, record);
        if (DS(DG_CONTROL, DAT_CAPABILITY, MSG_GET, record) != TWRC_SUCCESS)
            return std::nullopt;
        const TCapability got = *ReadCapability(record);
        std::optional<TContainer> container = ReadContainer(got.hContainer, got.ConType);
        qm::FreeBlock(got.hContainer);
        return container;
    }

private:
    decltype(&DSM_Entry) FEntry = nullptr;
    TCVTWainIdentity FApp{};
    TCVTWainIdentity FSource{};
    std::array<uint8_t, kHandleSize> FParent{};
    bool FOpen = false;
    bool FSourceOpen = false;
};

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

bool ReadDoubles(TQuerySession& S, uint16_t Cap, TCVDoubleList& List)
{
    const std::optional<TContainer> c = S.GetCapability(Cap);
    const bool resolution = Cap == ICAP_XRESOLUTION || Cap == ICAP_YRESOLUTION;
    // A source reporting a negative resolution as its one value means none in particular: 300 stands for it.
    const bool ok = ReadList(c, List, [&](uint32_t Item) {
        const double v = Fix32ToDouble(Item);
        return resolution && c->ConType == TWON_ONEVALUE && !(v >= 0) ? 300.0 : v;
    });
    return ok;
}

bool ReadIntegers(TQuerySession& S, uint16_t Cap, TCVIntegerList& List)
{
    const std::optional<TContainer> c = S.GetCapability(Cap);
    // Items are 16-bit; a range's fields are taken whole.
    const bool range = c && c->ConType == TWON_RANGE;
    return ReadList(c, List, [&](uint32_t Item) {
        return range ? static_cast<int32_t>(Item) : static_cast<int32_t>(Item & 0xFFFF);
    });
}

std::optional<uint32_t> ReadOne(TQuerySession& S, uint16_t Cap)
{
    const std::optional<TContainer> c = S.GetCapability(Cap);
    if (!c || c->ConType != TWON_ONEVALUE)
        return std::nullopt;
    return c->Items.at(0);
}

double ReadFix32Or(TQuerySession& S, uint16_t Cap, double Fallback)
{
    const auto v = ReadOne(S, Cap);
    return v ? Fix32ToDouble(*v) : Fallback;
}

bool ReadBoolOr(TQuerySession& S, uint16_t Cap, bool Fallback)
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

void ReadAll(TQuerySession& S, TCVTWSourceCaps& C, bool SkipNegotiation)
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
        if (S.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, layout) == TWRC_SUCCESS) {
            const TFrame f = ReadImageLayout(layout)->Frame;
            C.AcquireFrame = {f.Left, f.Top, f.Right, f.Bottom};
        }
    }
}

} // namespace

void CVTW_GetSourceList(std::vector<TCVTWainIdentity>& List, TCVTWainShared& Shared, HWND Owner)
{
    List.clear();
    TQuerySession s(Shared, Owner);
    if (!s.Open())
        return;
    s.ForEachSource([&](const TCVTWainIdentity& id) {
        if (!ReadIdentity(id)->ProductName.empty())
            List.push_back(id);
        return true;
    });
}

std::string CVTW_GetDefaultSource(TCVTWainShared& Shared, HWND Owner)
{
    TQuerySession s(Shared, Owner);
    TCVTWainIdentity id{};
    if (!s.Open() || s.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, id) != TWRC_SUCCESS)
        return {};
    return ReadIdentity(id)->ProductName;
}

void CVTW_FreeResources(TCVTWainShared& Shared, HWND)
{
    // Nothing of the in-process source manager outlives the record: forgetting it is releasing it.
    Shared = {};
}

bool CVTW_GetCapabilities(TCVTWainParams& Params, TCVTWSourceCaps& Caps, bool Negotiate, TCVTWainShared& Shared,
                          HWND Owner)
{
    if (Negotiate)
        return false;
    if (Params.SkipNegotiation)
        Params.SetFileTransfer(true);
    const std::string name = Params.GetSourceName(Params.GetSelectedSource());
    TQuerySession s(Shared, Owner);
    if (!s.Open() || !s.OpenSource(name))
        return false;
    ReadAll(s, Caps, Params.SkipNegotiation);
    if (!Params.SkipNegotiation)
        for (TCVList* list : SourceCapsLists(Caps))
            list->SetChanged({});
    return true;
}
