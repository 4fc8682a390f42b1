// The TWAIN settings an I/O component keeps for its acquisitions: the sources the source manager lists and the
// one chosen, whether the source shows its own dialog, how images are transferred, the capability values asked
// for and those the source reported, the application identity announced, the last call's result, and the source
// manager kept between acquisitions. The source list and the capability values are read from the source manager
// the first time they are asked for.
#pragma once

#include "core/base/containers.h"
#include "platform/base/types.h"
#include "platform/services/twain/source_manager.h"
#include "platform/services/twain/twain_protocol.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TComponent;
class TCVProxyWin;

// The colour filter a scanner applies: every value but the first is the TWAIN filter value plus 1.
enum TCVTWFilter : uint8_t
{
    cvtwUndefined,
    cvtwRed,
    cvtwGreen,
    cvtwBlue,
    cvtwNone,
    cvtwWhite,
    cvtwCyan,
    cvtwMagenta,
    cvtwYellow,
    cvtwBlack,
};

// An area in inches: left, top, right, bottom.
struct TCVDRect
{
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// The capability values a session sends to and reads from the source (units: inches and dots per inch). The lists
// carry what the source offers and the current value; their change flags mark what the user asked for, and only
// lists with a flag are sent.
struct TCVTWSourceCaps
{
    TCVDoubleList XResolution;
    TCVDoubleList YResolution;
    TCVDoubleList XScaling;
    TCVDoubleList YScaling;
    TCVIntegerList PixelType;  // TWPT_ values
    TCVIntegerList BitDepth;   // bits per pixel offered for the current pixel type
    double Gamma = 2.2;        // read only
    double PhysicalHeight = 0; // read only
    double PhysicalWidth = 0;  // read only
    bool FeederEnabled = false;
    TCVIntegerList Orientation;
    bool Indicators = true;
    TCVDRect AcquireFrame;
    bool BufferedTransfer = true;
    bool UseMemoryHandle = true;
    bool FileTransfer = false;
    bool DuplexEnabled = false;
    bool AcquireFrameEnabled = false;
    bool FeederLoaded = false;    // read only; kept by SetDefaultParams
    bool DuplexSupported = false; // read only; kept by SetDefaultParams
    bool PaperDetectable = false; // read only; kept by SetDefaultParams
    TCVDoubleList Contrast;
    TCVDoubleList Brightness;
    TCVDoubleList Threshold;
    TCVDoubleList Rotation;
    bool UndefinedImageSize = false;
    TCVIntegerList StandardSize;
    bool AutoFeed = false;
    bool AutoDeskew = false;
    bool AutoBorderDetection = false;
    bool AutoBright = false;
    bool AutoRotate = false;
    TCVTWFilter Filter = cvtwUndefined;
    double Highlight = -1; // -1: not requested
    double Shadow = -1;    // -1: not requested
};

// The twelve lists of the capability values, in the order the parameters create them.
std::array<TCVList*, 12> SourceCapsLists(TCVTWSourceCaps& Caps);

// The source manager kept from the first acquisition until the resources are freed: whether it is loaded, its
// entry point, and the proxy window the sessions give it.
struct TCVTWainShared
{
    bool Library = false;
    decltype(&qm::twain::DSM_Entry) Entry = nullptr;
    HWND Proxy = 0;
    // The window of the open modeless session: it uses these parameters until it closes, so freeing the
    // resources closes it first.
    TCVProxyWin* Modeless = nullptr;
};

// One source as the source manager lists it: its identity record.
using TCVTWainIdentity = std::array<uint8_t, qm::twain::kIdentitySize>;

class TCVTWainParams : public TObject
{
public:
    // Owner: the component whose window owns the TWAIN calls. A multi-image I/O component as owner scans from the
    // feeder and both sides by default.
    explicit TCVTWainParams(TComponent* Owner);
    // Releases the kept source manager and proxy window, which a proxy without an owner window would outlive.
    ~TCVTWainParams() override;
    TCVTWainParams(const TCVTWainParams&) = delete;
    TCVTWainParams& operator=(const TCVTWainParams&) = delete;

    // Back to the defaults: the source list and the capabilities are to be read again; the read-only paper and
    // duplex flags and the kept source manager stay.
    void SetDefaultParams();
    // Copies the settings, the source list and the lists' contents; not the owner, the read state of the
    // capabilities, what only the source reports, the kept source manager or the last result.
    void Assign(const TCVTWainParams& Source);
    // Releases the kept source manager and proxy window.
    void FreeResources();

    TComponent* GetOwner() const { return FOwner; }

    // The source list, read once.
    void FillSourceListData();
    const std::vector<TCVTWainIdentity>& GetSourceList();
    bool GetSourceListValid() const { return FSourceListValid; }
    int32_t GetSourceCount();
    // The product name of a source; empty for an index past the list.
    std::string GetSourceName(int32_t Index);
    // The first source whose name begins with Name, whatever the letter case, becomes the selected one; false
    // when none does. An empty name matches the first source.
    bool SelectSourceByName(const std::string& Name);
    // The index of the source manager's default source; 0 when it is not in the list.
    int32_t GetDefaultSource();
    int32_t GetSelectedSource() const { return FSelectedSource; }
    // Another source: its capabilities are read at once.
    void SetSelectedSource(int32_t Index);

    // The capabilities, read once per selected source (also when the reading fails).
    void FillCapabilities();
    bool GetCapabilitiesValid() const { return FCapabilitiesValid; }
    // Reads the capabilities again, asking for nothing.
    bool GetFromScanner();
    // Sends the requested values and reads back what the source took; the requests stay marked.
    bool Update();

    // The application identity, at most 32 characters each.
    const std::string& GetAppVersionInfo() const { return FAppVersionInfo; }
    const std::string& GetAppManufacturer() const { return FAppManufacturer; }
    const std::string& GetAppProductFamily() const { return FAppProductFamily; }
    const std::string& GetAppProductName() const { return FAppProductName; }
    void SetAppVersionInfo(const std::string& V);
    void SetAppManufacturer(const std::string& V);
    void SetAppProductFamily(const std::string& V);
    void SetAppProductName(const std::string& V);

    // The log file of every TWAIN session of the program. Setting a name creates the file empty.
    std::string GetLogFile() const;
    void SetLogFile(const std::string& Name);

    // Capability values: the getters read the capabilities first.
    TCVDoubleList& GetXResolution() { return Filled().XResolution; }
    TCVDoubleList& GetYResolution() { return Filled().YResolution; }
    TCVDoubleList& GetXScaling() { return Filled().XScaling; }
    TCVDoubleList& GetYScaling() { return Filled().YScaling; }
    TCVDoubleList& GetContrast() { return Filled().Contrast; }
    TCVDoubleList& GetBrightness() { return Filled().Brightness; }
    TCVDoubleList& GetThreshold() { return Filled().Threshold; }
    TCVDoubleList& GetRotation() { return Filled().Rotation; }
    TCVIntegerList& GetPixelType() { return Filled().PixelType; }
    TCVIntegerList& GetBitDepth() { return Filled().BitDepth; }
    TCVIntegerList& GetOrientation() { return Filled().Orientation; }
    TCVIntegerList& GetStandardSize() { return Filled().StandardSize; }
    double GetGamma() { return Filled().Gamma; }
    double GetPhysicalHeight() { return Filled().PhysicalHeight; }
    double GetPhysicalWidth() { return Filled().PhysicalWidth; }
    bool GetFeederLoaded() { return Filled().FeederLoaded; }
    bool GetPaperDetectable() { return Filled().PaperDetectable; }
    bool GetDuplexSupported() { return Filled().DuplexSupported; }
    bool GetFeederEnabled() { return Filled().FeederEnabled; }
    bool GetAutoFeed() { return Filled().AutoFeed; }
    bool GetAutoDeskew() { return Filled().AutoDeskew; }
    bool GetAutoBorderDetection() { return Filled().AutoBorderDetection; }
    bool GetAutoBright() { return Filled().AutoBright; }
    bool GetAutoRotate() { return Filled().AutoRotate; }
    bool GetDuplexEnabled() { return Filled().DuplexEnabled; }
    bool GetAcquireFrameEnabled() { return Filled().AcquireFrameEnabled; }
    bool GetIndicators() { return Filled().Indicators; }
    TCVTWFilter GetFilter() { return Filled().Filter; }
    double GetHighlight() { return Filled().Highlight; }
    double GetShadow() { return Filled().Shadow; }
    void SetFeederEnabled(bool V) { SourceCaps.FeederEnabled = V; }
    void SetAutoFeed(bool V) { SourceCaps.AutoFeed = V; }
    void SetAutoDeskew(bool V) { SourceCaps.AutoDeskew = V; }
    void SetAutoBorderDetection(bool V) { SourceCaps.AutoBorderDetection = V; }
    void SetAutoBright(bool V) { SourceCaps.AutoBright = V; }
    void SetAutoRotate(bool V) { SourceCaps.AutoRotate = V; }
    void SetDuplexEnabled(bool V) { SourceCaps.DuplexEnabled = V; }
    void SetAcquireFrameEnabled(bool V) { SourceCaps.AcquireFrameEnabled = V; }
    void SetIndicators(bool V) { SourceCaps.Indicators = V; }
    void SetFilter(TCVTWFilter V) { SourceCaps.Filter = V; }
    void SetHighlight(double V) { SourceCaps.Highlight = V; }
    void SetShadow(double V) { SourceCaps.Shadow = V; }
    // Index 0 left, 1 top, 2 right, 3 bottom; another index reads 0 and is not stored.
    double GetAcquireFrame(int32_t Index);
    void SetAcquireFrame(int32_t Index, double V);
    // Transfer choices: no capability is read for them.
    bool GetUndefinedImageSize() const { return SourceCaps.UndefinedImageSize; }
    bool GetBufferedTransfer() const { return SourceCaps.BufferedTransfer; }
    bool GetUseMemoryHandle() const { return SourceCaps.UseMemoryHandle; }
    bool GetFileTransfer() const { return SourceCaps.FileTransfer; }
    void SetUndefinedImageSize(bool V) { SourceCaps.UndefinedImageSize = V; }
    void SetBufferedTransfer(bool V) { SourceCaps.BufferedTransfer = V; }
    void SetUseMemoryHandle(bool V) { SourceCaps.UseMemoryHandle = V; }
    void SetFileTransfer(bool V) { SourceCaps.FileTransfer = V; }

    bool ShowSourceUI = true;
    // Send no capability and transfer through a file.
    bool SkipNegotiation = false;
    TCVTWSourceCaps SourceCaps;
    TCVTWainShared SharedSession;
    int32_t LastResultCode = 0;
    std::string LastResultText;

private:
    HWND OwnerWindow() const;
    TCVTWSourceCaps& Filled()
    {
        FillCapabilities();
        return SourceCaps;
    }

    TComponent* FOwner;
    std::vector<TCVTWainIdentity> FSourceList;
    int32_t FSelectedSource = 0;
    bool FSourceListValid = false;
    bool FCapabilitiesValid = false;
    std::string FAppVersionInfo;
    std::string FAppManufacturer;
    std::string FAppProductFamily;
    std::string FAppProductName;
};
