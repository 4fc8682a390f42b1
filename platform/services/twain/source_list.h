// The sources a source manager lists: one per scanner device, each an identity (whose names hold 33 characters)
// with the device's full name beside it, which is what opens the device. Each source keeps an Id of its own for the
// session, so that devices whose names agree in their first 33 characters are still told apart.
#pragma once

#include "platform/devices/scanner/sane_library.h"
#include "platform/services/twain/twain_records.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qm::twain {

struct TListedSource
{
    TIdentity Identity;
    std::string Device; // the SANE name, whole
};

class TSourceList
{
public:
    // Lists the devices, in their order: a device listed before keeps its Id, a new one takes NextId (counted on).
    const std::vector<TListedSource>& Update(const std::vector<qm::scanner::TScannerDeviceInfo>& Devices,
                                             uint32_t& NextId);
    const std::vector<TListedSource>& Sources() const { return FSources; }
    // The source an identity asks for: the one of its Id when it carries a listed Id, else the first of its name.
    const TListedSource* Find(const TIdentity& Asked) const;
    const TListedSource* FindDevice(const std::string& Device) const;
    void Clear();

private:
    std::vector<TListedSource> FSources;
    std::vector<std::pair<std::string, uint32_t>> FIds; // every device listed this session, with its Id
};

} // namespace qm::twain
