/*
 * Turns the scanner devices of a listing into protocol identities and finds them again by identity
 * or by full device name. Update rebuilds the listed sources each time but keeps the pairs of name
 * and Id, so a lookup sees just the last listing while Ids hold until Clear. The pointers the
 * lookups return lead into that list and are good only until the next Update or Clear.
 */
#include "platform/services/twain/source_list.h"

#include <algorithm>

namespace qm::twain {

namespace {

// The identity of one scanner device: names cut to the 33 characters an identity holds.
TIdentity DeviceIdentity(const qm::scanner::TScannerDeviceInfo& Device, uint32_t Id)
{
    TIdentity i;
    i.Id = Id;
    i.MajorNum = 1;
    i.Language = TWLG_USA;
    i.Country = TWCY_USA;
    i.Info = Device.Type;
    i.ProtocolMajor = 1;
    i.ProtocolMinor = 9;
    i.SupportedGroups = DG_CONTROL | DG_IMAGE;
    i.Manufacturer = Device.Vendor;
    i.ProductFamily = Device.Model;
    i.ProductName = Device.Name;
    // Round through the record so that what is kept is what a caller reads back.
    uint8_t bytes[kIdentitySize];
    WriteIdentity(i, bytes);
    return *ReadIdentity(bytes);
}

} // namespace

const std::vector<TListedSource>& TSourceList::Update(const std::vector<qm::scanner::TScannerDeviceInfo>& Devices,
                                                      uint32_t& NextId)
{
    FSources.clear();
    for (const qm::scanner::TScannerDeviceInfo& d : Devices) {
        auto known = std::find_if(FIds.begin(), FIds.end(), [&](const auto& k) { return k.first == d.Name; });
        // Matched on the full name, not the cut one. With NextId at 4 a new device gets 4 and
        // leaves 5; if it drops out of one listing and returns, its pair is still here and it gets
        // 4 again.
        if (known == FIds.end())
            known = FIds.emplace(FIds.end(), d.Name, NextId++);
        FSources.push_back({DeviceIdentity(d, known->second), d.Name});
    }
    return FSources;
}

const TListedSource* TSourceList::Find(const TIdentity& Asked) const
{
    const auto byId = std::find_if(FSources.begin(), FSources.end(),
                                   [&](const TListedSource& s) { return s.Identity.Id == Asked.Id; });
    if (Asked.Id != 0 && byId != FSources.end())
        return &*byId;
    // Reached for Id 0 and for an Id not in the last listing.
    const auto byName = std::find_if(FSources.begin(), FSources.end(), [&](const TListedSource& s) {
        return s.Identity.ProductName == Asked.ProductName;
    });
    return byName == FSources.end() ? nullptr : &*byName;
}

const TListedSource* TSourceList::FindDevice(const std::string& Device) const
{
    const auto it =
        std::find_if(FSources.begin(), FSources.end(), [&](const TListedSource& s) { return s.Device == Device; });
    return it == FSources.end() ? nullptr : &*it;
}

void TSourceList::Clear()
{
    FSources.clear();
    FIds.clear();
}

} // namespace qm::twain
