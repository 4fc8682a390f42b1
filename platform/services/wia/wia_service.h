// The acquisition service the WIA side of the I/O component talks to: a device manager whose devices are the
// scanner core's, per device a root item and one image item (the scan), property storage mapped from the scanner's
// options with attributes and valid values, and the banded transfer of pages as memory bitmaps. Identifiers and
// numbers are the published ones, so the component above is written as against the real service.
#pragma once

#include "platform/base/types.h"
#include "platform/base/variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm::wia {

// Results, as the service's callers test them.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kFalse = 1;
inline constexpr int32_t kFail = static_cast<int32_t>(0x80004005);
inline constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057);
inline constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001);
inline constexpr int32_t kGeneralError = static_cast<int32_t>(0x80210001);
inline constexpr int32_t kPaperJam = static_cast<int32_t>(0x80210002);
inline constexpr int32_t kPaperEmpty = static_cast<int32_t>(0x80210003);
inline constexpr int32_t kNoDevice = static_cast<int32_t>(0x80210015);

// Property identifiers.
inline constexpr int32_t kDipDevId = 2;
inline constexpr int32_t kDipVendDesc = 3;
inline constexpr int32_t kDipDevName = 7;
inline constexpr int32_t kDipServerName = 10;
inline constexpr int32_t kDpsDocumentHandlingSelect = 3088;
inline constexpr int32_t kDpsPages = 3096;
inline constexpr int32_t kIpaItemName = 4098;
inline constexpr int32_t kIpaDatatype = 4103;
inline constexpr int32_t kIpaDepth = 4104;
inline constexpr int32_t kIpaFormat = 4106;
inline constexpr int32_t kIpaTymed = 4108;
inline constexpr int32_t kIpcThumbnail = 5122;
inline constexpr int32_t kIpcThumbWidth = 5123;
inline constexpr int32_t kIpcThumbHeight = 5124;
inline constexpr int32_t kIpsXres = 6147;
inline constexpr int32_t kIpsYres = 6148;
inline constexpr int32_t kIpsXpos = 6149;
inline constexpr int32_t kIpsYpos = 6150;
inline constexpr int32_t kIpsXextent = 6151;
inline constexpr int32_t kIpsYextent = 6152;

// Values of those properties.
inline constexpr int32_t kDatatypeThreshold = 0; // black and white
inline constexpr int32_t kDatatypeGrayscale = 2;
inline constexpr int32_t kDatatypeColor = 3;
inline constexpr int32_t kFeeder = 1;
inline constexpr int32_t kFlatbed = 2;
inline constexpr int32_t kTymedCallback = 128;
inline constexpr int32_t kTymedMultipageCallback = 512;

// Property attribute flags.
inline constexpr int32_t kPropRead = 0x1;
inline constexpr int32_t kPropWrite = 0x2;
inline constexpr int32_t kPropSyncRequired = 0x4;
inline constexpr int32_t kPropNone = 0x8;
inline constexpr int32_t kPropRange = 0x10;
inline constexpr int32_t kPropList = 0x20;
inline constexpr int32_t kPropFlag = 0x40;
inline constexpr int32_t kPropCacheable = 0x10000;

// Item type flags.
inline constexpr int32_t kItemImage = 0x1;
inline constexpr int32_t kItemFile = 0x2;
inline constexpr int32_t kItemFolder = 0x4;
inline constexpr int32_t kItemRoot = 0x8;
inline constexpr int32_t kItemDevice = 0x40;
inline constexpr int32_t kItemDeleted = 0x80;
inline constexpr int32_t kItemTransfer = 0x2000;

// Device types: the kind in the upper 16 bits.
inline constexpr int32_t kDeviceTypeScanner = 1 << 16;
inline constexpr int32_t kDeviceTypeCamera = 2 << 16;

// Messages of the banded transfer.
inline constexpr int32_t kMsgDataHeader = 1;
inline constexpr int32_t kMsgData = 2;
inline constexpr int32_t kMsgStatus = 3;
inline constexpr int32_t kMsgTermination = 4;
inline constexpr int32_t kMsgNewPage = 5;

// Identifiers from their text form ("{b96b3caa-0728-11d3-9d7b-0000f81ef32e}"): GUID bytes as stored in memory.
// An ill-formed text gives the all-zero identifier.
TVariantIdentifier IdentifierFromText(const char* Text);

const TVariantIdentifier& FormatMemoryBmp();
const TVariantIdentifier& FormatBmp();
const TVariantIdentifier& FormatJpeg();
const TVariantIdentifier& CommandTakePicture();
const TVariantIdentifier& CommandSynchronize();
const TVariantIdentifier& EventItemCreated();
const TVariantIdentifier& EventItemDeleted();
const TVariantIdentifier& EventTreeUpdated();

// The header that opens each page of a banded transfer: 28 bytes.
struct TDataCallbackHeader
{
    int32_t Size = 28;
    TVariantIdentifier Format;
    int32_t BufferSize = 0; // bytes of the page when known, 0 otherwise
    int32_t PageCount = 0;
};
static_assert(sizeof(TDataCallbackHeader) == 28);

// The receiver of a banded transfer. Answers kOk to go on, kFalse to stop.
class IDataCallback
{
public:
    virtual ~IDataCallback() = default;
    virtual int32_t BandedDataCallback(int32_t Message, int32_t Status, int32_t PercentComplete, int32_t Offset,
                                       int32_t Length, const uint8_t* Buffer) = 0;
};

// Hands one page over as a device does: its header, then its bytes in bands of BandBytes with the percentage sent
// so far. False when the receiver asked to stop, or for bands of 0 bytes.
bool SendPage(IDataCallback& Callback, const std::vector<uint8_t>& Bitmap, const TVariantIdentifier& Format,
              int32_t PageIndex, size_t BandBytes = 65536);

// The valid values of a property: integers (a range: minimum, nominal, maximum, step; a list: count, nominal,
// then the values; a flag: nominal first) or, for identifier properties, the identifiers allowed.
struct TValidValues
{
    bool IsIdentifiers = false;
    std::vector<int32_t> Integers;
    std::vector<TVariantIdentifier> Identifiers;
};

// An item of a device's tree: the root, folders, pictures. Devices implement it; the component above holds items
// through it only.
class TItem
{
public:
    virtual ~TItem() = default;

    virtual int32_t GetItemType() const = 0;
    virtual std::vector<std::shared_ptr<TItem>> EnumChildItems() const = 0;
    // kOk with the value; an error for a property the item does not have.
    virtual int32_t ReadProperty(int32_t Id, TVariant& Value) const = 0;
    virtual int32_t WriteProperty(int32_t Id, const TVariant& Value) = 0;
    virtual int32_t GetPropertyAttributes(int32_t Id, int32_t& Flags, TValidValues& Values) const = 0;
    // The acquisition dialog of a root item, over the Parent window (0: none): the items the user chose. kOk when
    // accepted, kFalse when cancelled.
    virtual int32_t DeviceDlg(HWND Parent, bool SingleImage, std::vector<std::shared_ptr<TItem>>& Chosen) = 0;
    // Runs a command on the device; a command that makes an item (take-picture) hands it back in NewItem.
    virtual int32_t DeviceCommand(const TVariantIdentifier& Command, std::shared_ptr<TItem>& NewItem) = 0;
    virtual int32_t DeleteItem() = 0;
    // Hands the item's pages to Callback: header, data bands, new page between pages, termination.
    virtual int32_t GetBandedData(IDataCallback& Callback) = 0;
    // The device's text of what ended the last transfer that failed; empty after a good one.
    virtual std::string LastErrorText() const { return {}; }

protected:
    TItem() = default;
    TItem(const TItem&) = default;
    TItem& operator=(const TItem&) = default;
};

struct TDeviceInfo
{
    std::string DeviceID;
    std::string DeviceName;
    int32_t DeviceType = kDeviceTypeScanner;
    std::string DriverVersion;
    std::string PortName;
    std::string ServerName;
    std::string VendorDescription;
};

// Hears the device events it was registered for. Called on the user-interface thread.
class IEventCallback
{
public:
    virtual ~IEventCallback() = default;
    virtual int32_t ImageEventCallback(const TVariantIdentifier& Event, const std::string& DeviceID) = 0;
};

// One event registration: while it lives, its callback hears the event from every device.
class TEventRegistration
{
public:
    TEventRegistration(const TVariantIdentifier& Event, IEventCallback& Callback);
    ~TEventRegistration();
    TEventRegistration(const TEventRegistration&) = delete;
    TEventRegistration& operator=(const TEventRegistration&) = delete;

    const TVariantIdentifier& Event() const { return FEvent; }
    IEventCallback& Callback() const { return FCallback; }
    // Tells this registration from an earlier one that had the same address.
    uint64_t Serial() const { return FSerial; }

private:
    TVariantIdentifier FEvent;
    IEventCallback& FCallback;
    uint64_t FSerial = 0;
};

// What a device does when its item tree changed: the event goes to the registrations of that event through the
// platform message queue, so they hear it on the user-interface thread the next time it takes messages. Any
// thread. The scanners' trees never change, so only devices with items of their own post events.
void PostDeviceEvent(const TVariantIdentifier& Event, const std::string& DeviceID);

// Waits Milliseconds on the replaceable clock, ending early once Done answers true. On the user-interface thread
// the device events posted meanwhile are handed out while it waits (of the queue's messages only theirs; Qt
// goes on painting).
void WaitForDeviceEvents(uint32_t Milliseconds, const std::function<bool()>& Done);

// A device the manager lists after the scanners, with its root item made by Open: the seam through which tests
// bring devices SANE does not have (a camera). Registered while the object lives.
class TExtraDevice
{
public:
    TExtraDevice(TDeviceInfo Info, std::function<std::shared_ptr<TItem>()> Open);
    ~TExtraDevice();
    TExtraDevice(const TExtraDevice&) = delete;
    TExtraDevice& operator=(const TExtraDevice&) = delete;

    const TDeviceInfo& Info() const { return FInfo; }
    std::shared_ptr<TItem> Open() const { return FOpen(); }

private:
    TDeviceInfo FInfo;
    std::function<std::shared_ptr<TItem>()> FOpen;
};

class TDeviceManager
{
public:
    // The devices, in the order the scanner core lists them, then the extra devices.
    std::vector<TDeviceInfo> EnumDeviceInfo() const;
    // The root item of the device; kOk, or an error when it does not open. The device is open only while its items
    // use it (a property, a dialog, a transfer), so other programs and TWAIN can open it in between; a property
    // read or written while another program holds it answers kGeneralError.
    int32_t CreateDevice(const std::string& DeviceID, std::shared_ptr<TItem>& Root) const;
    // The device-selection dialog over the Parent window (0: none): kOk with the chosen device's identifier,
    // kFalse when cancelled, kNoDevice when there is none to choose.
    int32_t SelectDeviceDlgID(HWND Parent, std::string& DeviceID) const;
    // Registers Callback for Event from every device, until the registration is freed.
    std::unique_ptr<TEventRegistration> RegisterEventCallbackInterface(const TVariantIdentifier& Event,
                                                                       IEventCallback& Callback) const;
};

} // namespace qm::wia
