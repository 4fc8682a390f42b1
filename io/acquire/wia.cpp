/*
 * Drives image acquisition from scanners and cameras through a device manager: it lists the
 * devices, holds the connected one as a tree of items under FRoot, reads and writes item
 * properties, and transfers pages into TargetBitmap. Calls that need a device connect to the first
 * one by themselves when no root is held. A transfer picks an item, may have the device take a
 * picture first, and hands the arriving bytes to GetPage, which decodes them and passes the result
 * on. Device events come in beside this through RecentEvent, which the wait for a new picture
 * watches. Changes to the item tree go through ChangeItems, because a filled tree view holds plain
 * pointers to the items.
 */
#include "io/acquire/wia.h"

#include "codecs/bmp/bmp.h"
#include "codecs/common/codec_guard.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/guid.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "io/component/corvane_io.h"
#include "platform/base/exceptions.h"
#include "platform/base/temp_file.h"
#include "platform/devices/scanner/sane_library.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/tree_nodes.h"
#include "platform/ui/windows/messages.h"

#include <atomic>
#include <cstring>

bool CVOleInitialized = false;

void CVInitialize_cvwia()
{
    CVOleInitialized = false;
}

// The scanner layer is left with the unit; the next use starts it again.
void CVFinalize_cvwia()
{
    CVOleInitialized = false;
    qm::scanner::ShutdownScanners();
}

namespace {

std::string IdentifierText(const qm::TVariantIdentifier& Id)
{
    // The bytes are copied rather than the storage reinterpreted, so neither alignment nor
    // aliasing matters. IdentifierOf does the same the other way, and the two must keep the same
    // byte order for a value to survive a read followed by a write.
    TGUID g{};
    std::memcpy(&g, Id.Bytes.data(), sizeof g);
    return CVConvertGUIDToString(g);
}

qm::TVariantIdentifier IdentifierOf(const TGUID& G)
{
    qm::TVariantIdentifier id;
    std::memcpy(id.Bytes.data(), &G, sizeof G);
    return id;
}

// A text in the braced identifier form becomes an identifier; anything else passes unchanged.
qm::TVariant PropertyValue(const qm::TVariant& Value)
{
    const auto* text = std::get_if<std::string>(&Value);
    // The length is tested first so that the fixed positions after it are inside the text: braces
    // at 0 and 37, dashes at 9, 14, 19 and 24. A text that has this shape but does not convert is
    // still passed on as text.
    if (text == nullptr || text->size() < 38 || (*text)[0] != '{' || (*text)[9] != '-' || (*text)[14] != '-' ||
        (*text)[19] != '-' || (*text)[24] != '-' || (*text)[37] != '}')
        return Value;
    TGUID g{};
    if (!CVConvertAStringToGUID(std::string_view(*text).substr(0, 38), g))
        return Value;
    return IdentifierOf(g);
}

// Copies what a page tells about itself into Dest: everything after a JPEG, the resolution and the layout
// otherwise.
void CopyPageParams(TIOParamsVals& Dest, const TIOParamsVals& Page, bool Whole)
{
    if (Whole) {
        Dest.Assign(&Page);
        return;
    }
    // Fields not named here keep what Dest held before, so settings that the page says nothing
    // about survive the transfer.
    Dest.SetDpiX(Page.GetDpiX());
    Dest.SetDpiY(Page.GetDpiY());
    Dest.BitsPerSample = Page.BitsPerSample;
    Dest.SamplesPerPixel = Page.SamplesPerPixel;
    Dest.Width = Page.Width;
    Dest.Height = Page.Height;
}

// A property value as a node's text: a text as it is, a number in decimal, anything else nothing.
std::string VariantText(const qm::TVariant& Value)
{
    if (const auto* text = std::get_if<std::string>(&Value))
        return *text;
    if (const auto* i = std::get_if<int32_t>(&Value))
        return std::to_string(*i);
    // std::to_string writes a double with six decimals, so 1.5 becomes "1.500000".
    if (const auto* d = std::get_if<double>(&Value))
        return std::to_string(*d);
    return {};
}

} // namespace

// Bit k of the flags, for k from 0 to 17, becomes the member with ordinal k + 1, so flags of 5
// (bits 0 and 2) include the members 1 and 3. The order of TCVWiaItemTypeMember is therefore tied
// to the flag bits and must not be changed alone. Bit 31 lies outside that run and is mapped by
// name.
TCVWiaItemType CVWiaItemTypeFromFlags(int32_t Flags)
{
    TCVWiaItemType type;
    const auto bits = static_cast<uint32_t>(Flags);
    for (int k = 0; k <= 17; ++k)
        if ((bits >> k) & 1u)
            type.Include(static_cast<TCVWiaItemTypeMember>(k + 1));
    if ((bits >> 31) & 1u)
        type.Include(witRemoved);
    // The mask covers exactly the bits handled above, 0 to 17 and 31, so witMask is present
    // whenever one of them is set and absent when only other bits are.
    if ((bits & 0x8003ffffu) != 0)
        type.Include(witMask);
    return type;
}

// The index is checked against both the count and the storage, so a ValueCount that differs from
// the size of FValues cannot lead to a read past the end. An index out of range gives an empty
// variant.
qm::TVariant TCVWiaValues::GetValues(int32_t Index) const
{
    if (Index < 0 || Index >= ValueCount || static_cast<size_t>(Index) >= FValues.size())
        return {};
    return FValues[static_cast<size_t>(Index)];
}

// Sizing also clears: each slot becomes an empty variant, so this has to come before the SetValue
// calls. A negative count is taken as 0.
void TCVWiaValues::SetValueCount(int32_t Count)
{
    ValueCount = std::max(Count, 0);
    FValues.assign(static_cast<size_t>(ValueCount), qm::TVariant{});
}

// An index outside the current size is dropped without notice; the storage does not grow to fit
// it.
void TCVWiaValues::SetValue(int32_t Index, qm::TVariant Value)
{
    if (Index >= 0 && static_cast<size_t>(Index) < FValues.size())
        FValues[static_cast<size_t>(Index)] = std::move(Value);
}

// No device is opened here; the connection waits for the first call that needs one. The
// registrations are kept in a member, and the events arrive at FEventCallBack for as long as they
// stand.
TCVWia::TCVWia(TComponent* Owner) : FDeviceManager(std::make_unique<qm::wia::TDeviceManager>()), FOwner(Owner)
{
    CVOleInitialized = true;
    for (const qm::TVariantIdentifier& event :
         {qm::wia::EventItemCreated(), qm::wia::EventItemDeleted(), qm::wia::EventTreeUpdated()})
        FEventRegistrations.push_back(FDeviceManager->RegisterEventCallbackInterface(event, FEventCallBack));
}

TCVWia::~TCVWia() = default;

// Rebuilds the list from scratch, so pointers handed out earlier by GetDevicesInfo or
// ConnectedInfo no longer hold afterwards.
void TCVWia::FillDevices()
{
    if (!FDeviceManager)
        return;
    EmptyDeviceInfo();
    for (const qm::wia::TDeviceInfo& d : FDeviceManager->EnumDeviceInfo()) {
        TCVWiaDeviceInfo info;
        info.DeviceName = d.DeviceName;
        info.DeviceID = d.DeviceID;
        // The kind sits in the upper 16 bits of the device type. A type of 0x00020001 gives 2,
        // stored as DeviceKind 1, which the transfer code treats as a camera; 3 is stored as 2 and
        // other values as 0.
        const int32_t kind = d.DeviceType >> 16;
        info.DeviceKind = kind == 2 ? 1 : kind == 3 ? 2 : 0;
        info.DriverVersion = d.DriverVersion;
        info.PortName = d.PortName;
        info.ServerName = d.ServerName;
        info.VendorDescription = d.VendorDescription;
        FDevicesInfo.push_back(std::move(info));
    }
}

void TCVWia::EmptyDeviceInfo()
{
    FDevicesInfo.clear();
}

// The list is filled on first use and then reused. While it is empty, each call asks the device
// manager again. The pointer returned points into the list and lasts only until that is refilled
// or emptied.
const TCVWiaDeviceInfo* TCVWia::GetDevicesInfo(int32_t Index)
{
    if (FDevicesInfo.empty())
        FillDevices();
    if (Index < 0 || static_cast<size_t>(Index) >= FDevicesInfo.size())
        return nullptr;
    return &FDevicesInfo[static_cast<size_t>(Index)];
}

int32_t TCVWia::GetDevicesInfoCount()
{
    ConnectToDefault();
    if (FDevicesInfo.empty())
        FillDevices();
    return static_cast<int32_t>(FDevicesInfo.size());
}

// The old root is let go before the new device is opened, so a failed attempt leaves no
// connection, not the former one. It all runs inside ChangeItems so that tree nodes pointing at
// the old items are gone before the items are.
bool TCVWia::ConnectTo(int32_t Index)
{
    if (!FDeviceManager)
        return false;
    bool connected = false;
    ChangeItems([&] {
        FRoot.reset();
        // Set even when the connection then fails; ConnectedInfo checks the range, so an index
        // with no device yields null there.
        FConnectedDevice = Index;
        const TCVWiaDeviceInfo* info = GetDevicesInfo(Index);
        if (info == nullptr)
            return;
        auto root = std::make_unique<TCVWiaItem>();
        if (FDeviceManager->CreateDevice(info->DeviceID, root->WiaItem) != qm::wia::kOk)
            return;
        FRoot = std::move(root);
        // Each successful connection sets this anew from the device kind, so a caller who wants
        // another value must set it after connecting.
        TakePictureFirst = info->DeviceKind != 1;
        FillItemChildren(*FRoot);
        connected = true;
    });
    return connected;
}

// Does nothing while a root is held. Without one, each call tries the first device again, so a
// device that turns up later can still be found.
void TCVWia::ConnectToDefault()
{
    if (!FRoot)
        ConnectTo(0);
}

// The present connection is dropped before the dialog opens. If the user cancels, or the chosen ID
// is not in the device list, there is no root and the next call that needs one connects to device
// 0.
bool TCVWia::ConnectToUsingDialog()
{
    if (!FDeviceManager)
        return false;
    ChangeItems([this] { FRoot.reset(); });
    std::string chosen;
    if (FDeviceManager->SelectDeviceDlgID(CVFindHandle(FOwner), chosen) != qm::wia::kOk)
        return false;
    if (FDevicesInfo.empty())
        FillDevices();
    for (size_t i = 0; i < FDevicesInfo.size(); ++i)
        if (FDevicesInfo[i].DeviceID == chosen)
            return ConnectTo(static_cast<int32_t>(i));
    return false;
}

bool TCVWia::ShowAcquireDialog(bool SingleImage)
{
    if (!FDeviceManager)
        return false;
    ConnectToDefault();
    if (!FRoot)
        return false;
    bool chose = false;
    // The chosen items become the root's only children, so a later search for a default item picks
    // from the user's choice. UpdateItems brings back the device's full tree.
    ChangeItems([&] {
        FRoot->SubItems.clear();
        std::vector<std::shared_ptr<qm::wia::TItem>> chosen;
        if (FRoot->WiaItem->DeviceDlg(CVFindHandle(FOwner), SingleImage, chosen) != qm::wia::kOk)
            return;
        for (const std::shared_ptr<qm::wia::TItem>& item : chosen)
            AddSubItem(*FRoot, item);
        chose = true;
    });
    return chose;
}

// Appends to SubItems without clearing them, so a caller refilling an item has to empty the list
// first, as UpdateItems does. It and AddSubItem call each other until no folders are left.
void TCVWia::FillItemChildren(TCVWiaItem& Item)
{
    if (!Item.WiaItem)
        return;
    Item.ItemType = CVWiaItemTypeFromFlags(Item.WiaItem->GetItemType());
    for (const std::shared_ptr<qm::wia::TItem>& child : Item.WiaItem->EnumChildItems())
        AddSubItem(Item, child);
}

void TCVWia::AddSubItem(TCVWiaItem& Parent, const std::shared_ptr<qm::wia::TItem>& Child)
{
    auto sub = std::make_unique<TCVWiaItem>();
    sub->WiaItem = Child;
    sub->ItemType = CVWiaItemTypeFromFlags(Child->GetItemType());
    // Folders bring their children, depth first.
    if ((Child->GetItemType() & qm::wia::kItemFolder) != 0)
        FillItemChildren(*sub);
    Parent.SubItems.push_back(std::move(sub));
}

// The root object stays, but everything below it is destroyed and built again. TCVWiaItem pointers
// that a caller took from the tree before this call must not be used after it.
void TCVWia::UpdateItems()
{
    if (!FRoot)
        return;
    ChangeItems([this] {
        FRoot->SubItems.clear();
        FillItemChildren(*FRoot);
    });
}

// Runs Change with the tree view's nodes for the old items taken out, then adds nodes for the
// items that now exist. If Change leaves no root, nothing is put back.
void TCVWia::ChangeItems(const std::function<void()>& Change)
{
    TTreeNodes* nodes = FTreeNodesLifetime.expired() ? nullptr : FTreeNodes;
    // The root's node holds the nodes of every other item; only its address is compared, the item may go.
    std::vector<TTreeNode*> shown;
    for (int32_t i = 0; nodes != nullptr && FRoot && i < nodes->GetCount(); ++i)
        if (TTreeNode* node = nodes->GetItem(i); node->GetParent() == nullptr && node->GetData() == FRoot.get())
            shown.push_back(node);
    // The nodes are collected first and deleted afterwards, since deleting while counting would
    // shift the indexes. A tree filled twice has two root nodes; both are removed here and two are
    // added again below.
    for (TTreeNode* node : shown)
        nodes->Delete(node);
    Change();
    // The dereference of nodes is reached only when shown has entries, and those can exist only if
    // nodes was not null.
    if (FRoot)
        for (size_t i = 0; i < shown.size(); ++i)
            AddTreeNodes(*nodes, *FRoot, nullptr, FTreeShowsTypes);
}

namespace {

// Searches depth first, testing an item before its children and entering only folders. With Last
// set, children are visited from the end, for three in the order 2, 1, 0, so the result is the
// last image of the last folder that has one.
TCVWiaItem* FirstImageItem(TCVWiaItem& Item, bool Last)
{
    if (Item.ItemType.Contains(witImage))
        return &Item;
    if (!Item.ItemType.Contains(witFolder))
        return nullptr;
    const size_t n = Item.SubItems.size();
    for (size_t i = 0; i < n; ++i)
        if (TCVWiaItem* found = FirstImageItem(*Item.SubItems[Last ? n - 1 - i : i], Last))
            return found;
    return nullptr;
}

} // namespace

// An item passed in is kept as it is and counts as success, even if it has no WiaItem; only a null
// one is looked up. This does not connect, so the caller must do that first.
bool TCVWia::GetDefaultItem(TCVWiaItem*& Item, bool Last)
{
    if (Item != nullptr)
        return true;
    Item = FRoot ? FirstImageItem(*FRoot, Last) : nullptr;
    return Item != nullptr;
}

TCVWiaItem* TCVWia::ItemOrDefault(TCVWiaItem* Item)
{
    if (Item == nullptr) {
        ConnectToDefault();
        GetDefaultItem(Item, false);
    }
    // An item without a device item behind it is turned into null, which lets the property methods
    // use WiaItem after a single null test.
    return Item != nullptr && Item->WiaItem ? Item : nullptr;
}

qm::TVariant TCVWia::GetItemProperty(int32_t PropId, TCVWiaItem* Item)
{
    Item = ItemOrDefault(Item);
    qm::TVariant value;
    if (Item == nullptr || Item->WiaItem->ReadProperty(PropId, value) != qm::wia::kOk)
        return {};
    // Identifiers leave as text and SetItemPropertyVariant turns such text back, so a value read
    // here can be written again unchanged.
    if (const auto* id = std::get_if<qm::TVariantIdentifier>(&value))
        return IdentifierText(*id);
    return value;
}

bool TCVWia::SetItemPropertyVariant(int32_t PropId, const qm::TVariant& Value, TCVWiaItem* Item)
{
    Item = ItemOrDefault(Item);
    return Item != nullptr && Item->WiaItem->WriteProperty(PropId, PropertyValue(Value)) == qm::wia::kOk;
}

bool TCVWia::SetItemProperty(int32_t PropId, int32_t Value, TCVWiaItem* Item)
{
    return SetItemPropertyVariant(PropId, Value, Item);
}

// Values is a new object on every path, so the caller may read it even after a failure. Attributes
// is replaced only once the device has answered; before that it keeps what the caller passed in.
void TCVWia::GetItemPropertyAttrib(int32_t PropId, TCVWiaItem* Item, TCVWiaAttrib& Attributes,
                                   std::unique_ptr<TCVWiaValues>& Values)
{
    Values = std::make_unique<TCVWiaValues>();
    Item = ItemOrDefault(Item);
    int32_t flags = 0;
    qm::wia::TValidValues valid;
    if (Item == nullptr || Item->WiaItem->GetPropertyAttributes(PropId, flags, valid) != qm::wia::kOk)
        return;
    static constexpr std::pair<int32_t, TCVWiaAttribMember> kFlags[] = {{qm::wia::kPropRead, cvwaRead},
                                                                        {qm::wia::kPropWrite, cvwaWrite},
                                                                        {qm::wia::kPropSyncRequired, cvwaSyncRequired},
                                                                        {qm::wia::kPropNone, cvwaNone},
                                                                        {qm::wia::kPropRange, cvwaRange},
                                                                        {qm::wia::kPropList, cvwaList},
                                                                        {qm::wia::kPropFlag, cvwaFlag},
                                                                        {qm::wia::kPropCacheable, cvwaCacheable}};
    Attributes = {};
    for (const auto& [flag, member] : kFlags)
        if ((flags & flag) != 0)
            Attributes.Include(member);
    const std::vector<int32_t>& v = valid.Integers;
    const size_t n = v.size();
    // A range is laid out as minimum, nominal, maximum and step. Each is taken only if the array
    // reaches that far.
    if (Attributes.Contains(cvwaRange) && !valid.IsIdentifiers) {
        if (n > 0)
            Values->Min = v[0];
        if (n > 1)
            Values->Nominal = v[1];
        if (n > 2)
            Values->Max = v[2];
        if (n > 3)
            Values->Step = v[3];
    } else if (Attributes.Contains(cvwaList) && !valid.IsIdentifiers) {
        // The count the list claims, but no more values than it holds.
        const int32_t count = n > 0 ? std::min<int32_t>(v[0], static_cast<int32_t>(n) - 2) : 0;
        // The array holds the count, the nominal value, then the values. {3, 300, 150, 300, 600}
        // gives min(3, 5 - 2) = 3 values from index 2 on, with 300 as nominal. {9, 300, 150}
        // claims nine but gives one, and an array of a single number comes to -1 and is raised to
        // 0.
        Values->SetValueCount(std::max(count, 0));
        if (n > 1)
            Values->Nominal = v[1];
        for (int32_t i = 0; i < Values->ValueCount; ++i)
            Values->SetValue(i, v[static_cast<size_t>(i) + 2]);
    } else if (Attributes.Contains(cvwaList)) {
        // A list of identifiers has no count or nominal in front, so its own size is the count and
        // the nominal is set to 0.
        Values->SetValueCount(static_cast<int32_t>(valid.Identifiers.size()));
        Values->Nominal = int32_t{0};
        for (int32_t i = 0; i < Values->ValueCount; ++i)
            Values->SetValue(i, IdentifierText(valid.Identifiers[static_cast<size_t>(i)]));
    } else if (Attributes.Contains(cvwaFlag) && !valid.IsIdentifiers && n > 0) {
        Values->Nominal = v[0];
    }
}

qm::TVariant TCVWia::GetDeviceProperty(int32_t PropId)
{
    ConnectToDefault();
    // The root is tested here because a null item would make GetItemProperty fall back to the
    // default image item instead of the device.
    return FRoot ? GetItemProperty(PropId, FRoot.get()) : qm::TVariant{};
}

bool TCVWia::SetDeviceProperty(int32_t PropId, int32_t Value)
{
    return SetDevicePropertyVariant(PropId, Value);
}

bool TCVWia::SetDevicePropertyVariant(int32_t PropId, const qm::TVariant& Value)
{
    ConnectToDefault();
    return FRoot && SetItemPropertyVariant(PropId, Value, FRoot.get());
}

// Null when nothing was connected, when the index had no device, or after the list was emptied.
const TCVWiaDeviceInfo* TCVWia::ConnectedInfo() const
{
    if (FConnectedDevice < 0 || static_cast<size_t>(FConnectedDevice) >= FDevicesInfo.size())
        return nullptr;
    return &FDevicesInfo[static_cast<size_t>(FConnectedDevice)];
}

// Chooses the device item to read, taking a picture first if asked. Taken tells the caller whether
// the result is a picture made by this call, which decides whether it may be deleted from the
// camera later.
std::shared_ptr<qm::wia::TItem> TCVWia::ItemToTransfer(TCVWiaItem* Item, bool& Taken)
{
    Taken = false;
    // A shared pointer is copied out of Item because UpdateItems below destroys the tree that Item
    // may belong to.
    std::shared_ptr<qm::wia::TItem> transferred = Item != nullptr ? Item->WiaItem : nullptr;
    if (!TakePictureFirst || !FRoot)
        return transferred;
    // Events still queued from before (the delete that ended the last transfer) must not pass for news of the
    // picture about to be taken.
    if (qm::IsUserInterfaceThread())
        qm::wia::WaitForDeviceEvents(0, [] { return true; });
    // Cleared after the old events are drained and before the command is sent. Clearing it later
    // could wipe out the event for the new picture, and the wait would then run to its end.
    RecentEvent = cveNone;
    // A scanner refuses the command; the transfer goes on with the item it has.
    std::shared_ptr<qm::wia::TItem> taken;
    FRoot->WiaItem->DeviceCommand(qm::wia::CommandTakePicture(), taken);
    const TCVWiaDeviceInfo* info = ConnectedInfo();
    if (info != nullptr && info->DeviceKind == 1) {
        // A camera stores the picture in its own time: ask it to catch up until it tells that its tree changed,
        // for 5 seconds at most.
        constexpr int kSynchronizeTries = 50;
        constexpr uint32_t kSynchronizeWait = 100;
        const auto heard = [this] { return RecentEvent != cveNone; };
        // The wait ends at the first event of whatever kind, either before another try or within
        // the wait itself. A deletion ends it too, but does not count as a new picture further
        // down.
        for (int i = 0; i < kSynchronizeTries && !heard(); ++i) {
            std::shared_ptr<qm::wia::TItem> none;
            FRoot->WiaItem->DeviceCommand(qm::wia::CommandSynchronize(), none);
            qm::wia::WaitForDeviceEvents(kSynchronizeWait, heard);
        }
        // The new picture can only be found once the tree is read again. The search then runs from
        // the end.
        UpdateItems();
        TCVWiaItem* last = nullptr;
        if (GetDefaultItem(last, true))
            transferred = last->WiaItem;
        // Only a camera that told of a new picture has it as its last one; otherwise the last is an older picture.
        Taken = RecentEvent == cveItemCreated || RecentEvent == cveTreeUpdated;
    }
    // An item handed back by the command itself is surely the new picture, so it takes precedence
    // over what the tree search found.
    if (taken)
        Taken = true;
    return taken ? taken : transferred;
}

// Succeeds only if the device reports success and no page failed. The transfer type is set on the
// item first, then the item to read is settled, then the format is written to that one.
bool TCVWia::Transfer(TCVWiaItem* Item, bool MultiPage)
{
    if (!FDeviceManager)
        return false;
    ConnectToDefault();
    GetDefaultItem(Item, false);
    // Having no item is acceptable when a picture is to be taken first, as with a camera that
    // holds no pictures yet: the command may supply one.
    if ((Item == nullptr || !Item->WiaItem) && !(TakePictureFirst && FRoot))
        return false;
    // The multi-page type is tried first when asked for. If the device refuses it, or a single
    // page is wanted, the single-page type is set instead.
    if (Item != nullptr && (!MultiPage || !SetItemProperty(qm::wia::kIpaTymed, qm::wia::kTymedMultipageCallback, Item)))
        SetItemProperty(qm::wia::kIpaTymed, qm::wia::kTymedCallback, Item);
    bool taken = false;
    // From here on Item may point to a destroyed object, since taking a picture can rebuild the
    // tree. Only transferred is used below.
    const std::shared_ptr<qm::wia::TItem> transferred = ItemToTransfer(Item, taken);
    if (!transferred)
        return false;
    // With any other TransferFormat nothing is written and the item keeps the format it has.
    if (TransferFormat == cvtfBitmap)
        transferred->WriteProperty(qm::wia::kIpaFormat, qm::wia::FormatMemoryBmp());
    else if (TransferFormat == cvtfJpeg)
        transferred->WriteProperty(qm::wia::kIpaFormat, qm::wia::FormatJpeg());
    TWiaDataCallBack callback([this](const qm::wia::TDataCallbackHeader& Header, const uint8_t* Data,
                                     int32_t Length) { return GetPage(Header, Data, Length); },
                              ProgressHandler);
    const int32_t result = transferred->GetBandedData(callback);
    LastDeviceError = transferred->LastErrorText();
    const bool ok = result == qm::wia::kOk && callback.FailedPages() == 0;
    // The camera's copy goes only once ours is whole, and only when it is the picture just taken: a picture the
    // camera already held is the user's, not ours to remove.
    const TCVWiaDeviceInfo* info = ConnectedInfo();
    if (ok && taken && TakePictureFirst && RemoveTakenPicture && info != nullptr && info->DeviceKind == 1)
        transferred->DeleteItem();
    return ok;
}

namespace {

// The page's bytes written beside the named file, which they replace only once whole: a write that fails leaves
// the file before it. The copy is the user's to look at, not the page: a name that cannot be written loses no page.
void KeepTransferBytes(const std::string& FileName, const uint8_t* Data, int32_t Length)
{
    // Each page of a multi-page transfer goes to the same name, so the file ends up with the last
    // page that could be written.
    try {
        qm::TReplacingFileStream file(FileName);
        file.WriteBuffer(Data, Length);
        file.Commit();
    } catch (const Exception&) {
    }
}

} // namespace

// Called once for each page delivered. False marks the page as not taken over; up to the switch
// into TargetBitmap, a failure leaves that bitmap and the stored resolution unchanged.
bool TCVWia::GetPage(const qm::wia::TDataCallbackHeader& Header, const uint8_t* Data, int32_t Length)
{
    if (Length <= 0 || Data == nullptr)
        return false;
    // The raw bytes are kept whatever they hold: a page that does not decode is the one worth looking at.
    if (!TransferBufferFileName.empty())
        KeepTransferBytes(TransferBufferFileName, Data, Length);
    if (TargetBitmap == nullptr)
        return false;
    TCVMemStream stream(Data, Length);
    TIOParamsVals params(nullptr);
    std::atomic<bool> abort{false};
    TProgressRec progress;
    progress.AbortFlag = &abort;
    // Decoded beside the target, whose storage it takes over only when whole (no copy of the pixels): a page that
    // fails to decode, or a format no reader takes, leaves the target as it was.
    TCVBitmap page;
    const bool bitmap = Header.Format == qm::wia::FormatMemoryBmp() || Header.Format == qm::wia::FormatBmp();
    const bool whole = Header.Format == qm::wia::FormatJpeg();
    if (!bitmap && !whole)
        return false;
    // The page's decoding is its load: whatever it allocates may cost what the page's bytes stand for.
    const bool spent = qm::RunWithinBudget(Length, [&](qm::TLoadBudget&) {
        if (bitmap) {
            std::unique_ptr<TCVMask> alpha;
            BMPReadStream(&stream, page, Length, params, progress, false, Header.Format == qm::wia::FormatMemoryBmp(),
                          alpha, true);
        } else {
            ReadJPegStream(&stream, nullptr, page, params, progress, {});
        }
    });
    // Running out of budget, an abort raised during decoding and an empty result are all treated
    // alike, as a page that failed.
    if (spent || abort || page.GetWidth() <= 0 || page.GetHeight() <= 0)
        return false;
    // The target's own location is saved and put back, because the switch exchanges the bitmap's
    // storage and the target must stay where its owner had it.
    const TCVLocation location = TargetBitmap->GetLocation();
    page.SwitchTo(*TargetBitmap);
    TargetBitmap->SetLocation(location);
    // Every page of a transfer lands in the same TargetBitmap, so the callback has to use or copy
    // the pixels before it returns. It may set target to receive this page's parameters; leaving
    // it null skips that copy.
    if (PageCallBack) {
        TIOParamsVals* target = nullptr;
        PageCallBack(*TargetBitmap, target);
        if (target != nullptr)
            CopyPageParams(*target, params, whole);
    }
    PageResolution = {params.GetDpiX(), params.GetDpiY()};
    if (auto* io = dynamic_cast<TCorvaneIO*>(FOwner))
        CopyPageParams(io->Params(), params, whole);
    return true;
}

// A size property that cannot be read leaves its 0 in place, and the thumbnail is then refused.
bool TCVWia::GetItemThumbnail(TCVWiaItem* Item, TCVBitmap& Bitmap)
{
    const qm::TVariant thumbnail = GetItemProperty(qm::wia::kIpcThumbnail, Item);
    int32_t width = 0;
    int32_t height = 0;
    qm::VariantToInt(GetItemProperty(qm::wia::kIpcThumbWidth, Item), width);
    qm::VariantToInt(GetItemProperty(qm::wia::kIpcThumbHeight, Item), height);
    const auto* bytes = std::get_if<std::vector<uint8_t>>(&thumbnail);
    if (bytes == nullptr || width <= 0 || height <= 0)
        return false;
    // Rows padded to 4 bytes, bottom row first; an array too short for them is refused whole.
    const int64_t stride = qm::AlignedRowLen(width, 24);
    // A width of 5 needs 15 bytes, padded to 16, so 4 rows need at least 64 bytes. The 64-bit
    // stride keeps the product from overflowing.
    if (static_cast<int64_t>(bytes->size()) < stride * height)
        return false;
    if (!Bitmap.Allocate(width, height, cv24RGB))
        return false;
    // The first row of the array goes to scan line height - 1. Only width * 3 bytes are copied,
    // leaving out the source row's padding.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(Bitmap.GetScanLine(height - 1 - y), bytes->data() + stride * y, static_cast<size_t>(width) * 3);
    return true;
}

// The node list, its lifetime token and the ShowTypes choice are remembered so that ChangeItems
// can rebuild the nodes later, or leave them alone once the list is gone. Nodes already present
// are not removed, so a second call adds a second root.
void TCVWia::FillTreeView(TTreeNodes& Nodes, bool ShowTypes)
{
    ConnectToDefault();
    FTreeNodes = &Nodes;
    FTreeNodesLifetime = Nodes.Lifetime();
    FTreeShowsTypes = ShowTypes;
    if (FRoot)
        AddTreeNodes(Nodes, *FRoot, nullptr, ShowTypes);
}

void TCVWia::AddTreeNodes(TTreeNodes& Nodes, TCVWiaItem& Item, TTreeNode* Parent, bool ShowTypes)
{
    std::string text = VariantText(GetItemProperty(qm::wia::kIpaItemName, &Item));
    if (ShowTypes) {
        static constexpr std::pair<TCVWiaItemTypeMember, const char*> kWords[] = {
            {witFree, " Free"},
            {witImage, " Image"},
            {witFile, " File"},
            {witFolder, " Folder"},
            {witRoot, " Root"},
            {witAnalyze, " Analyze"},
            {witAudio, " Audio"},
            {witDevice, " Device"},
            {witDeleted, " Deleted"},
            {witDisconnected, " Disconnected"},
            {witHPanorama, " HPanorama"},
            {witVPanorama, " VPanorama"},
            {witBurst, " Burst"},
            {witStorage, " Storage"},
            {witTransfer, " Transfer"},
            {witGenerated, " Generated"},
            {witHasAttachments, " HasAttachments"},
            {witVideo, " Video"},
            {witRemoved, " Removed"}};
        text += " ( ";
        // For an item that is both image and file this gives "name (  Image File )", as each word
        // brings its own leading space.
        for (const auto& [member, word] : kWords)
            if (Item.ItemType.Contains(member))
                text += word;
        text += " )";
    }
    // The root is added after the nodes already there; every other item under its parent's node.
    TTreeNode* node =
        Parent != nullptr ? Nodes.AddChildObject(Parent, text, &Item) : Nodes.AddObject(nullptr, text, &Item);
    // A deleted item is left out together with everything below it.
    for (const std::unique_ptr<TCVWiaItem>& sub : Item.SubItems)
        if (!IsItemDeleted(*sub))
            AddTreeNodes(Nodes, *sub, node, ShowTypes);
}

// Asks the device to delete; the item stays in SubItems until the tree is next rebuilt by
// UpdateItems.
void TCVWia::DeleteItem(TCVWiaItem& Item)
{
    if (Item.WiaItem)
        Item.WiaItem->DeleteItem();
}

// Asks the device item for its present flags instead of using ItemType, which was read when the
// tree was filled and may be out of date.
bool TCVWia::IsItemDeleted(const TCVWiaItem& Item) const
{
    return Item.WiaItem && (Item.WiaItem->GetItemType() & qm::wia::kItemDeleted) != 0;
}

void TCVWia::DoItemsTreeUpdated()
{
    if (OnItemsTreeUpdated)
        OnItemsTreeUpdated(this);
}

int32_t TWiaEventCallBack::ImageEventCallback(const qm::TVariantIdentifier& Event, const std::string& /*DeviceID*/)
{
    TCVWiaEvent event = cveNone;
    if (Event == qm::wia::EventTreeUpdated())
        event = cveTreeUpdated;
    else if (Event == qm::wia::EventItemCreated())
        event = cveItemCreated;
    else if (Event == qm::wia::EventItemDeleted())
        event = cveItemDeleted;
    if (event != cveNone) {
        // Stored before the handler runs, so the handler can read which event came, and the wait
        // in ItemToTransfer sees it too. The item tree itself is not rebuilt here; that takes a
        // call to UpdateItems.
        FWia.RecentEvent = event;
        FWia.DoItemsTreeUpdated();
    }
    return qm::wia::kOk;
}
