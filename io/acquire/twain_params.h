// The TWAIN settings an I/O component keeps for its acquisitions: source choice, the application identity
// announced to the source manager, the requested and reported capability values, and the last call's result.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

class TComponent;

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

// The capability values a session sends to and reads from the source (units: inches and dots per inch). Single
// values only: no capability is negotiated here, so the value lists of resolution, scaling, pixel types and the
// like are not kept.
struct TCVTWSourceCaps
{
    double Gamma = 2.2;        // read only
    double PhysicalHeight = 0; // read only
    double PhysicalWidth = 0;  // read only
    bool FeederEnabled = false;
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
    bool UndefinedImageSize = false;
    bool AutoFeed = false;
    bool AutoDeskew = false;
    bool AutoBorderDetection = false;
    bool AutoBright = false;
    bool AutoRotate = false;
    TCVTWFilter Filter = cvtwUndefined;
    double Highlight = -1; // -1: not requested
    double Shadow = -1;    // -1: not requested
};

class TCVTWainParams : public TObject
{
public:
    // Owner: the component whose window owns the TWAIN calls. A multi-image owner scans from the feeder and both
    // sides by default.
    TCVTWainParams(TComponent* Owner, bool MultiImageOwner);

    // Back to the defaults; the read-only paper and duplex flags stay.
    void SetDefaultParams();

    TComponent* GetOwner() const { return FOwner; }

    bool ShowSourceUI = true;
    int32_t SelectedSource = 0;
    TCVTWSourceCaps SourceCaps;
    // The identity announced to the source manager, at most 32 characters each.
    std::string AppVersionInfo;
    std::string AppManufacturer;
    std::string AppProductFamily;
    std::string AppProductName;
    // Send no capability and transfer through a file.
    bool SkipNegotiation = false;
    int32_t LastResultCode = 0;
    std::string LastResultText;

private:
    TComponent* FOwner;
    bool FMultiImageOwner;
};
