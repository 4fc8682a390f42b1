// TCVTWainParams: the defaults, copying, the source list and the capability values kept, and the reads of them
// from the source manager, each a query session (twain_query.h).
#include "io/acquire/twain_params.h"

#include "io/acquire/twain_query.h"
#include "io/component/io_unit.h"
#include "io/component/multi_io_link.h"
#include "platform/base/strings.h"
#include "platform/services/twain/twain_records.h"
#include "platform/ui/controls/controls.h"

#include <fstream>

namespace {

// Lengths count the chars of the std::string, so a 40-char ASCII name keeps its first 32.
constexpr size_t kAppStringLength = 32;

} // namespace

// The pointers lead into C and hold only while C lives. Callers pair entries by position: Assign
// matches two records this way, and CVTW_GetCapabilities saves and restores change flags by index,
// so the order must be the same on each call.
std::array<TCVList*, 12> SourceCapsLists(TCVTWSourceCaps& C)
{
    return {&C.XResolution, &C.YResolution, &C.XScaling,   &C.YScaling,     &C.PixelType, &C.BitDepth,
            &C.Orientation, &C.Contrast,    &C.Brightness, &C.StandardSize, &C.Threshold, &C.Rotation};
}

TCVTWainParams::TCVTWainParams(TComponent* Owner) : FOwner(Owner)
{
    // Reads FOwner, which the initializer list has already set.
    SetDefaultParams();
}

HWND TCVTWainParams::OwnerWindow() const
{
    return FOwner == nullptr ? 0 : CVFindHandle(FOwner);
}

void TCVTWainParams::SetDefaultParams()
{
    // A null owner casts to null and gets the single-image defaults. So does an owner whose
    // TCVMultiIOLink part is not constructed yet, because the cast sees only what exists at that
    // moment.
    const bool multiImage = dynamic_cast<const TCVMultiIOLink*>(FOwner) != nullptr;
    ShowSourceUI = true;
    SkipNegotiation = false;
    // Set directly, because SetSelectedSource would open a session to read the source.
    FSelectedSource = 0;
    FSourceList.clear();
    FSourceListValid = false;
    // The next getter that goes through Filled reads the source, and unless SkipNegotiation is set
    // that replaces values given below, FeederEnabled among them.
    FCapabilitiesValid = false;
    TCVTWSourceCaps& c = SourceCaps;
    for (TCVList* list : SourceCapsLists(c))
        list->Clear();
    c.Gamma = 2.2;
    c.PhysicalHeight = 0;
    c.PhysicalWidth = 0;
    c.FeederEnabled = c.DuplexEnabled = c.AutoFeed = multiImage;
    c.AutoDeskew = c.AutoBorderDetection = c.AutoBright = c.AutoRotate = false;
    c.Filter = cvtwUndefined;
    c.Highlight = -1;
    c.Shadow = -1;
    c.AcquireFrameEnabled = false;
    c.Indicators = true;
    c.AcquireFrame = {};
    c.BufferedTransfer = true;
    c.UseMemoryHandle = true;
    c.FileTransfer = false;
    c.UndefinedImageSize = false;
    FAppVersionInfo.clear();
    FAppManufacturer.clear();
    FAppProductFamily.clear();
    FAppProductName.clear();
    LastResultCode = 0;
    LastResultText.clear();
}

void TCVTWainParams::Assign(const TCVTWainParams& Source)
{
    if (&Source == this)
        return;
    ShowSourceUI = Source.ShowSourceUI;
    SkipNegotiation = Source.SkipNegotiation;
    // The index means something only together with the list copied below. FCapabilitiesValid stays
    // the target's own: if it is false, the first getter reads the source over the copied values.
    FSelectedSource = Source.FSelectedSource;
    FSourceListValid = Source.FSourceListValid;
    FSourceList = Source.FSourceList;
    TCVTWSourceCaps& to = SourceCaps;
    const TCVTWSourceCaps& from = Source.SourceCaps;
    const auto targets = SourceCapsLists(to);
    // The cast is needed because SourceCapsLists takes a non-const reference; these pointers serve
    // only as the sources of the copy.
    const auto sources = SourceCapsLists(const_cast<TCVTWSourceCaps&>(from));
    // A list added to SourceCapsLists is copied here without further work, while a new plain field
    // needs its own line below.
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i]->Assign(sources[i]);
    to.Gamma = from.Gamma;
    to.PhysicalHeight = from.PhysicalHeight;
    to.PhysicalWidth = from.PhysicalWidth;
    to.FeederEnabled = from.FeederEnabled;
    to.AutoFeed = from.AutoFeed;
    to.AutoDeskew = from.AutoDeskew;
    to.AutoBorderDetection = from.AutoBorderDetection;
    to.AutoBright = from.AutoBright;
    to.AutoRotate = from.AutoRotate;
    to.Filter = from.Filter;
    to.Highlight = from.Highlight;
    to.Shadow = from.Shadow;
    to.DuplexEnabled = from.DuplexEnabled;
    to.AcquireFrameEnabled = from.AcquireFrameEnabled;
    to.Indicators = from.Indicators;
    to.AcquireFrame = from.AcquireFrame;
    to.BufferedTransfer = from.BufferedTransfer;
    to.UseMemoryHandle = from.UseMemoryHandle;
    to.FileTransfer = from.FileTransfer;
    to.UndefinedImageSize = from.UndefinedImageSize;
    FAppVersionInfo = Source.FAppVersionInfo;
    FAppManufacturer = Source.FAppManufacturer;
    FAppProductFamily = Source.FAppProductFamily;
    FAppProductName = Source.FAppProductName;
}

const std::vector<TCVTWainIdentity>& TCVTWainParams::GetSourceList()
{
    // The caller gets a reference to the member, so SetDefaultParams or Assign changes what it
    // sees.
    FillSourceListData();
    return FSourceList;
}

int32_t TCVTWainParams::GetSourceCount()
{
    FillSourceListData();
    return static_cast<int32_t>(FSourceList.size());
}

std::string TCVTWainParams::GetSourceName(int32_t Index)
{
    FillSourceListData();
    if (Index < 0 || Index >= static_cast<int32_t>(FSourceList.size()))
        return {};
    return qm::twain::ReadProductName(FSourceList[static_cast<size_t>(Index)]);
}

bool TCVTWainParams::SelectSourceByName(const std::string& Name)
{
    FillSourceListData();
    // List order decides between several matches: "scan 2" picks "Scan 20" if that stands before
    // "Scan 2".
    for (size_t i = 0; i < FSourceList.size(); ++i)
        if (LowerCase(qm::twain::ReadProductName(FSourceList[i])).starts_with(LowerCase(Name))) {
            // The result tells only that a name matched, not that the source's capabilities could
            // be read.
            SetSelectedSource(static_cast<int32_t>(i));
            return true;
        }
    return false;
}

void TCVTWainParams::SetSelectedSource(int32_t Index)
{
    // Choosing the same source again reads nothing; GetFromScanner does that.
    if (Index == FSelectedSource)
        return;
    FSelectedSource = Index;
    // FillCapabilities returns at once while this flag is set, so it must be dropped first.
    FCapabilitiesValid = false;
    FillCapabilities();
}

void TCVTWainParams::SetAppVersionInfo(const std::string& V)
{
    FAppVersionInfo = V.substr(0, kAppStringLength);
}

void TCVTWainParams::SetAppManufacturer(const std::string& V)
{
    FAppManufacturer = V.substr(0, kAppStringLength);
}

void TCVTWainParams::SetAppProductFamily(const std::string& V)
{
    FAppProductFamily = V.substr(0, kAppStringLength);
}

void TCVTWainParams::SetAppProductName(const std::string& V)
{
    FAppProductName = V.substr(0, kAppStringLength);
}

std::string TCVTWainParams::GetLogFile() const
{
    return cvgTWainLogName;
}

void TCVTWainParams::SetLogFile(const std::string& Name)
{
    // Each log line opens and closes the file, so none is held open to close here.
    cvgTWainLogName = Name;
    // The temporary stream closes at the end of the statement, leaving an empty file; earlier
    // contents under that name are lost. A failed open is not reported.
    if (!Name.empty())
        std::ofstream(Name, std::ios::trunc);
}

double TCVTWainParams::GetAcquireFrame(int32_t Index)
{
    // Reading the source replaces the frame only if AcquireFrameEnabled is set and SkipNegotiation
    // is not; otherwise the stored frame is returned.
    const TCVDRect& f = Filled().AcquireFrame;
    switch (Index) {
    case 0:
        return f.Left;
    case 1:
        return f.Top;
    case 2:
        return f.Right;
    case 3:
        return f.Bottom;
    default:
        return 0;
    }
}

void TCVTWainParams::SetAcquireFrame(int32_t Index, double V)
{
    TCVDRect& f = SourceCaps.AcquireFrame;
    switch (Index) {
    case 0:
        f.Left = V;
        break;
    case 1:
        f.Top = V;
        break;
    case 2:
        f.Right = V;
        break;
    case 3:
        f.Bottom = V;
        break;
    default:
        break;
    }
}

// The parameters' reads, each run as a query session over their kept source manager.

TCVTWainParams::~TCVTWainParams()
{
    // Not through the owner: it may be half destroyed by now, and a proxy it owned went with its window.
    CVTW_FreeResources(SharedSession, 0);
}

void TCVTWainParams::FreeResources()
{
    CVTW_FreeResources(SharedSession, OwnerWindow());
    // Forgets the library state, entry point and window handles just released, so the next query
    // starts from nothing kept.
    SharedSession = {};
}

void TCVTWainParams::FillSourceListData()
{
    if (FSourceListValid)
        return;
    FSourceList.clear();
    CVTW_GetSourceList(FSourceList, SharedSession, OwnerWindow());
    // Set even when the manager gave no sources, so an empty list is kept too until
    // SetDefaultParams or Assign changes the flag.
    FSourceListValid = true;
}

int32_t TCVTWainParams::GetDefaultSource()
{
    // Asked anew on each call. A failed request gives an empty name, which matches nothing since
    // unnamed sources are not listed, so 0 may also mean failure or an empty list.
    const std::string name = CVTW_GetDefaultSource(SharedSession, OwnerWindow());
    FillSourceListData();
    for (size_t i = 0; i < FSourceList.size(); ++i)
        if (SameText(qm::twain::ReadProductName(FSourceList[i]), name))
            return static_cast<int32_t>(i);
    return 0;
}

void TCVTWainParams::FillCapabilities()
{
    if (FCapabilitiesValid)
        return;
    // The flag is still false during this call, so code run by the session must use SourceCaps
    // directly: a getter going through Filled would start another session inside this one.
    CVTW_GetCapabilities(*this, SourceCaps, false, SharedSession, OwnerWindow());
    // Read once whatever the outcome: an absent source is not asked again at every getter.
    FCapabilitiesValid = true;
}

bool TCVTWainParams::GetFromScanner()
{
    // Ignores the valid flag. If the source cannot be opened, the values stay as they were; after
    // a negotiated read the lists' change flags are replaced, so requests not yet sent by Update
    // are dropped.
    const bool ok = CVTW_GetCapabilities(*this, SourceCaps, false, SharedSession, OwnerWindow());
    FCapabilitiesValid = true;
    return ok;
}

bool TCVTWainParams::Update()
{
    // True means the source was opened and read back, not that it took each value; compare the
    // values read to see what was refused.
    const bool ok = CVTW_GetCapabilities(*this, SourceCaps, true, SharedSession, OwnerWindow());
    FCapabilitiesValid = true;
    return ok;
}
