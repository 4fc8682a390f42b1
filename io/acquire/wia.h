// Acquisition through the WIA service: the devices, the connected device's item tree, item properties with their
// attributes and valid values, and the banded transfer that turns each received page into the target bitmap.
#pragma once

#include "io/acquire/wia_data_callback.h"
#include "platform/base/types.h"
#include "platform/base/variant.h"
#include "platform/services/wia/wia_service.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCVBitmap;
class TComponent;
class TIOParamsVals;
class TTreeNode;

enum TCVTransferFormat : uint8_t
{
    cvtfDefault,
    cvtfBitmap,
    cvtfJpeg
};
enum TCVWiaEvent : uint8_t
{
    cveNone,
    cveTreeUpdated,
    cveItemCreated,
    cveItemDeleted
};

enum TCVWiaItemTypeMember : uint8_t
{
    witFree,
    witImage,
    witFile,
    witFolder,
    witRoot,
    witAnalyze,
    witAudio,
    witDevice,
    witDeleted,
    witDisconnected,
    witHPanorama,
    witVPanorama,
    witBurst,
    witStorage,
    witTransfer,
    witGenerated,
    witHasAttachments,
    witVideo,
    witTwainCapabilityPassThrough,
    witRemoved,
    witMask,
};
using TCVWiaItemType = TSet<TCVWiaItemTypeMember, 21>;

enum TCVWiaAttribMember : uint8_t
{
    cvwaRead,
    cvwaWrite,
    cvwaSyncRequired,
    cvwaNone,
    cvwaRange,
    cvwaList,
    cvwaFlag,
    cvwaCacheable,
};
using TCVWiaAttrib = TSet<TCVWiaAttribMember, 8>;

// The item type set from the service's type flags: flag bit k (0 to 17) gives member k + 1, bit 31 witRemoved,
// any flag of the mask witMask; witFree never.
TCVWiaItemType CVWiaItemTypeFromFlags(int32_t Flags);

struct TCVWiaDeviceInfo
{
    std::string DeviceName;
    std::string DeviceID;
    uint8_t DeviceKind = 0; // 0 scanner, 1 camera, 2 video device
    std::string DriverVersion;
    std::string PortName;
    std::string ServerName;
    std::string VendorDescription;
};

struct TCVWiaItem
{
    std::shared_ptr<qm::wia::TItem> WiaItem;
    std::vector<std::unique_ptr<TCVWiaItem>> SubItems;
    TCVWiaItemType ItemType;
};

// The allowed values of one property. A new object holds 0 in the four single values and no list.
class TCVWiaValues
{
public:
    qm::TVariant GetValues(int32_t Index) const;
    void SetValueCount(int32_t Count);
    void SetValue(int32_t Index, qm::TVariant Value);

    qm::TVariant Max = int32_t{0};
    qm::TVariant Min = int32_t{0};
    int32_t ValueCount = 0;
    qm::TVariant Nominal = int32_t{0};
    qm::TVariant Step = int32_t{0};

private:
    std::vector<qm::TVariant> FValues;
};

struct TCVWProcessingInfo
{
    int32_t XRes = 0;
    int32_t YRes = 0;
};

using TCVWiaPageCallBack = std::function<void(TCVBitmap& Page, TIOParamsVals*& Parameters)>;

class TCVWia;
class TTreeNodes;

// Hears one device event for a TCVWia: the item-created, item-deleted and tree-updated events become its
// RecentEvent and fire its OnItemsTreeUpdated; any other event is ignored.
class TWiaEventCallBack final : public qm::wia::IEventCallback
{
public:
    explicit TWiaEventCallBack(TCVWia& Wia) : FWia(Wia) {}
    int32_t ImageEventCallback(const qm::TVariantIdentifier& Event, const std::string& DeviceID) override;

private:
    TCVWia& FWia;
};

class TCVWia : public TObject
{
public:
    explicit TCVWia(TComponent* Owner);
    ~TCVWia() override;
    TCVWia(const TCVWia&) = delete;
    TCVWia& operator=(const TCVWia&) = delete;

    void FillDevices();
    void EmptyDeviceInfo();
    const TCVWiaDeviceInfo* GetDevicesInfo(int32_t Index);
    int32_t GetDevicesInfoCount();

    bool ConnectTo(int32_t Index);
    void ConnectToDefault();
    bool ConnectToUsingDialog();
    // After the acquisition dialog the root's sub-items are the items the user chose.
    bool ShowAcquireDialog(bool SingleImage);
    TCVWiaItem* GetRoot() const { return FRoot.get(); }
    void UpdateItems();
    void FillItemChildren(TCVWiaItem& Item);
    bool GetDefaultItem(TCVWiaItem*& Item, bool Last);

    qm::TVariant GetItemProperty(int32_t PropId, TCVWiaItem* Item);
    bool SetItemProperty(int32_t PropId, int32_t Value, TCVWiaItem* Item);
    bool SetItemPropertyVariant(int32_t PropId, const qm::TVariant& Value, TCVWiaItem* Item);
    // Values is always a new object; Attributes stay as they were when the item has no such property.
    void GetItemPropertyAttrib(int32_t PropId, TCVWiaItem* Item, TCVWiaAttrib& Attributes,
                               std::unique_ptr<TCVWiaValues>& Values);
    qm::TVariant GetDeviceProperty(int32_t PropId);
    bool SetDeviceProperty(int32_t PropId, int32_t Value);
    bool SetDevicePropertyVariant(int32_t PropId, const qm::TVariant& Value);

    // False when the device refused the transfer, the progress handler stopped it, or any page failed; the
    // pages that arrived whole have been delivered.
    bool Transfer(TCVWiaItem* Item, bool MultiPage);
    // Decodes one received page into TargetBitmap; false when it is not a picture of a known format.
    bool GetPage(const qm::wia::TDataCallbackHeader& Header, const uint8_t* Data, int32_t Length);

    // One node per item of the connected device's tree that is not deleted, each node's data its item; with
    // ShowTypes the text names the item's types after its name. While Nodes exist, every later change of the
    // item tree (reading it again, the acquisition dialog, another device) replaces the nodes filled from it, so
    // no node keeps an item that was freed.
    void FillTreeView(TTreeNodes& Nodes, bool ShowTypes);
    bool GetItemThumbnail(TCVWiaItem* Item, TCVBitmap& Bitmap);
    void DeleteItem(TCVWiaItem& Item);
    bool IsItemDeleted(const TCVWiaItem& Item) const;
    // Fires OnItemsTreeUpdated.
    void DoItemsTreeUpdated();

    TCVWiaPageCallBack PageCallBack;
    TCVWiaOnProgress ProgressHandler;
    bool TakePictureFirst = true;
    bool RemoveTakenPicture = false;
    std::string TransferBufferFileName;
    TCVTransferFormat TransferFormat = cvtfDefault;
    // The last device event heard. Events arrive on the user-interface thread, also while a transfer runs on
    // another one.
    std::atomic<TCVWiaEvent> RecentEvent = cveNone;
    // Fired when a device event tells that the item tree changed; the sender is this object.
    TNotifyEvent OnItemsTreeUpdated;
    TCVBitmap* TargetBitmap = nullptr;
    TCVWProcessingInfo PageResolution;
    // SANE's text of what ended the last transfer that the device failed.
    std::string LastDeviceError;

private:
    TCVWiaItem* ItemOrDefault(TCVWiaItem* Item);
    void AddSubItem(TCVWiaItem& Parent, const std::shared_ptr<qm::wia::TItem>& Child);
    const TCVWiaDeviceInfo* ConnectedInfo() const;
    // The item a transfer takes: the default item, or on a device asked to take a picture first the picture
    // taken. Nullptr when there is none. Taken tells whether it is known to be the picture just taken.
    std::shared_ptr<qm::wia::TItem> ItemToTransfer(TCVWiaItem* Item, bool& Taken);
    void AddTreeNodes(TTreeNodes& Nodes, TCVWiaItem& Item, TTreeNode* Parent, bool ShowTypes);
    // Runs Change, which may free any item of the tree, and fills again the nodes that showed the tree.
    void ChangeItems(const std::function<void()>& Change);

    std::unique_ptr<qm::wia::TDeviceManager> FDeviceManager;
    std::vector<TCVWiaDeviceInfo> FDevicesInfo;
    std::unique_ptr<TCVWiaItem> FRoot;
    TComponent* FOwner;
    int32_t FConnectedDevice = 0;
    // One hearer for the three events: what it does depends on the event it is told.
    TWiaEventCallBack FEventCallBack{*this};
    std::vector<std::unique_ptr<qm::wia::TEventRegistration>> FEventRegistrations;
    // The nodes last filled from the item tree, while they exist.
    TTreeNodes* FTreeNodes = nullptr;
    std::weak_ptr<const void> FTreeNodesLifetime;
    bool FTreeShowsTypes = false;
};

// Set by the first WIA object; kept as a flag only, since the service needs no start-up of its own.
extern bool CVOleInitialized;
void CVInitialize_cvwia();
void CVFinalize_cvwia();
