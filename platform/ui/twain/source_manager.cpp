/*
 * Plays the TWAIN source manager over the scanners listed through SANE. DSM_Entry passes a call to
 * one process-wide TManager, whose Entry either answers it or hands it to the open TScannerSource
 * that the destination names. An application opens the manager, lists or picks a source, opens it,
 * and from then on addresses it by the id written back into its identity record; the sources are
 * closed before the manager is. Failures are explained by a condition code, kept for the status
 * call that follows.
 */
#include "platform/ui/twain/source_manager.h"

#include "platform/devices/scanner/sane_library.h"
#include "platform/ui/twain/scanner_source.h"
#include "platform/ui/twain/twain_dialogs.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qm::twain {

namespace {

// The identity of one scanner device: names cut to the 33 characters an identity holds.
TIdentity DeviceIdentity(const qm::scanner::TScannerDeviceInfo& Device)
{
    TIdentity i;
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
    // Searches by ProductName compare with names that callers hand back in cut form, so an uncut
    // one kept here would never match a long device name. The buffer has exactly the record's
    // size, which is why the result is dereferenced without a test.
    WriteIdentity(i, bytes);
    return *ReadIdentity(bytes);
}

std::vector<TIdentity> ListSources()
{
    std::vector<TIdentity> sources;
    for (const qm::scanner::TScannerDeviceInfo& d : qm::scanner::ListScanners())
        sources.push_back(DeviceIdentity(d));
    return sources;
}

class TManager
{
public:
    uint16_t Entry(std::span<uint8_t> Origin, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
                   uint16_t MSG, std::span<uint8_t> Data);
    // Destroys open sources whatever their state and forgets the user's choice. Installed and
    // FNextId stay as they are, so an id handed out before a reset does not come back after it.
    void Reset()
    {
        FSources.clear();
        FOpen = false;
        FCondition = TWCC_SUCCESS;
        FListed.clear();
        FNext = 0;
        FDefaultName.clear();
    }
    bool Installed = true;

private:
    uint16_t Fail(uint16_t Condition)
    {
        FCondition = Condition;
        return TWRC_FAILURE;
    }
    // The source stays owned by FSources: the pointer holds until CloseSource or Reset removes it.
    TScannerSource* FindSource(uint32_t Id) const
    {
        for (const auto& s : FSources)
            if (s->Identity().Id == Id)
                return s.get();
        return nullptr;
    }
    uint16_t ToSource(std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT, uint16_t MSG,
                      std::span<uint8_t> Data);
    uint16_t Parent(std::span<uint8_t> Origin, uint16_t MSG, std::span<uint8_t> Data);
    uint16_t Identity(uint16_t MSG, std::span<uint8_t> Data);
    uint16_t Answer(const TIdentity& Identity, std::span<uint8_t> Data)
    {
        return WriteIdentity(Identity, Data) ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
    }
    std::optional<TIdentity> DefaultSource(const std::vector<TIdentity>& Sources) const;
    uint16_t OpenSource(std::span<uint8_t> Data);
    uint16_t CloseSource(std::span<uint8_t> Data);
    uint16_t UserSelect(std::span<uint8_t> Data);

    bool FOpen = false;
    uint32_t FAppId = 0;
    // Shared by applications and sources and only counted up. The first application gets 1 and its
    // first source 2; that source closed and opened again gets 3, so the old id 2 finds nothing.
    uint32_t FNextId = 1;
    uint16_t FCondition = TWCC_SUCCESS;
    std::vector<TIdentity> FListed; // the walk of MSG_GETFIRST and MSG_GETNEXT
    size_t FNext = 0;
    std::string FDefaultName; // the user's last choice
    std::vector<std::unique_ptr<TScannerSource>> FSources;
};

TManager& Manager()
{
    static TManager manager;
    return manager;
}

uint16_t TManager::Entry(std::span<uint8_t> Origin, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
                         uint16_t MSG, std::span<uint8_t> Data)
{
    if (!Installed)
        return TWRC_FAILURE;
    if (!ReadIdentity(Origin))
        return Fail(TWCC_BADVALUE);
    // Answered before the condition is cleared, so that asking for it does not wipe it, and before
    // the test of FOpen, so that a failed MSG_OPENDSM can be explained too.
    if (DG == DG_CONTROL && DAT == DAT_STATUS && MSG == MSG_GET) {
        uint16_t condition = FCondition;
        if (!Destination.empty()) {
            const auto dest = ReadIdentity(Destination);
            const TScannerSource* source = dest ? FindSource(dest->Id) : nullptr;
            if (source == nullptr)
                return Fail(TWCC_BADDEST);
            condition = source->Condition();
        }
        return WriteStatus(condition, Data) ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
    }
    // The previous call's condition ends here. TWRC_ENDOFLIST and TWRC_CANCEL from the manager set
    // none, so a status call after them reads TWCC_SUCCESS.
    FCondition = TWCC_SUCCESS;
    // Comes before the test of FOpen because MSG_OPENDSM arrives while the manager is still
    // closed.
    if (DG == DG_CONTROL && DAT == DAT_PARENT)
        return Parent(Origin, MSG, Data);
    if (!FOpen)
        return Fail(TWCC_SEQERROR);
    if (!Destination.empty())
        return ToSource(Destination, DG, DAT, MSG, Data);
    if (DG == DG_CONTROL && DAT == DAT_IDENTITY)
        return Identity(MSG, Data);
    return Fail(TWCC_BADPROTOCOL);
}

uint16_t TManager::ToSource(std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT, uint16_t MSG,
                            std::span<uint8_t> Data)
{
    const auto dest = ReadIdentity(Destination);
    if (!dest)
        return Fail(TWCC_BADVALUE);
    TScannerSource* source = FindSource(dest->Id);
    if (source == nullptr)
        return Fail(TWCC_BADDEST);
    const uint16_t rc = source->Entry(DG, DAT, MSG, Data);
    // Copied on success as well as failure, so that a status call without a destination also tells
    // how the source's last operation went; one with a destination asks the source itself.
    FCondition = source->Condition();
    return rc;
}

uint16_t TManager::Parent(std::span<uint8_t> Origin, uint16_t MSG, std::span<uint8_t> Data)
{
    if (MSG == MSG_OPENDSM) {
        if (FOpen)
            return Fail(TWCC_SEQERROR);
        if (!ReadHandle(Data))
            return Fail(TWCC_BADVALUE);
        FAppId = FNextId++;
        // Entry has already read this Origin, so the dereference holds. The caller's own record is
        // changed in place: it receives the application's id.
        auto app = *ReadIdentity(Origin);
        app.Id = FAppId;
        WriteIdentity(app, Origin);
        FOpen = true;
        return TWRC_SUCCESS;
    }
    if (MSG == MSG_CLOSEDSM) {
        // Open sources must be closed first.
        if (!FOpen || !FSources.empty())
            return Fail(TWCC_SEQERROR);
        FOpen = false;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

// Falls back to the first source when the user has chosen none or the chosen device is no longer
// listed; empty only when there are no sources.
std::optional<TIdentity> TManager::DefaultSource(const std::vector<TIdentity>& Sources) const
{
    const auto chosen =
        std::find_if(Sources.begin(), Sources.end(), [&](const TIdentity& s) { return s.ProductName == FDefaultName; });
    if (chosen != Sources.end())
        return *chosen;
    if (Sources.empty())
        return std::nullopt;
    return Sources.front();
}

uint16_t TManager::Identity(uint16_t MSG, std::span<uint8_t> Data)
{
    // One test for the whole switch: each message handled below reads or writes one identity
    // record in Data.
    if (Data.size() < kIdentitySize)
        return Fail(TWCC_BADVALUE);
    switch (MSG) {
    case MSG_GETFIRST:
        // The list is taken once for a walk, so a device plugged in midway shifts nothing. With
        // two devices MSG_GETFIRST returns entry 0 and MSG_GETNEXT entry 1; the next call finds
        // FNext at 2, the list's size, and returns TWRC_ENDOFLIST.
        FListed = ListSources();
        FNext = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (FNext >= FListed.size())
            return TWRC_ENDOFLIST;
        return Answer(FListed[FNext++], Data);
    case MSG_GETDEFAULT: {
        const auto source = DefaultSource(ListSources());
        return source ? Answer(*source, Data) : Fail(TWCC_NODS);
    }
    case MSG_USERSELECT:
        return UserSelect(Data);
    case MSG_OPENDS:
        return OpenSource(Data);
    case MSG_CLOSEDS:
        return CloseSource(Data);
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

// Data and FSources are touched only once the scanner is open, so a failed attempt leaves both as
// they were and uses up no id.
uint16_t TManager::OpenSource(std::span<uint8_t> Data)
{
    const auto asked = ReadIdentity(Data);
    if (!asked)
        return Fail(TWCC_BADVALUE);
    const std::vector<TIdentity> sources = ListSources();
    std::optional<TIdentity> found;
    // No name opens the default source.
    if (asked->ProductName.empty()) {
        found = DefaultSource(sources);
    } else {
        const auto it = std::find_if(sources.begin(), sources.end(),
                                     [&](const TIdentity& s) { return s.ProductName == asked->ProductName; });
        if (it != sources.end())
            found = *it;
    }
    if (!found)
        return Fail(TWCC_NODS);
    for (const auto& s : FSources)
        if (s->Identity().ProductName == found->ProductName)
            return Fail(TWCC_SEQERROR); // a source is opened once at a time
    // The device is opened by the name SANE lists, which the identity may hold cut.
    std::string device;
    // The cut made by DeviceIdentity is repeated for the comparison, while d.Name still has its
    // full length for TScanner::Open.
    for (const qm::scanner::TScannerDeviceInfo& d : qm::scanner::ListScanners())
        if (DeviceIdentity(d).ProductName == found->ProductName) {
            device = d.Name;
            break;
        }
    std::unique_ptr<qm::scanner::TScanner> scanner = qm::scanner::TScanner::Open(device);
    if (!scanner)
        return Fail(TWCC_OPERATIONERROR);
    found->Id = FNextId++;
    // The caller gets the whole identity back, even if it asked with an empty name. Its id is what
    // later calls need as destination and what MSG_CLOSEDS looks for.
    WriteIdentity(*found, Data);
    FSources.push_back(std::make_unique<TScannerSource>(*found, std::move(scanner)));
    return TWRC_SUCCESS;
}

uint16_t TManager::CloseSource(std::span<uint8_t> Data)
{
    const auto asked = ReadIdentity(Data);
    if (!asked)
        return Fail(TWCC_BADVALUE);
    const auto it =
        std::find_if(FSources.begin(), FSources.end(), [&](const auto& s) { return s->Identity().Id == asked->Id; });
    if (it == FSources.end())
        return Fail(TWCC_NODS);
    // In any other state the source stays open and in the list, which in turn keeps MSG_CLOSEDSM
    // from succeeding.
    if ((*it)->State() != 4)
        return Fail(TWCC_SEQERROR);
    FSources.erase(it);
    return TWRC_SUCCESS;
}

// Records a choice without opening anything: MSG_GETDEFAULT and a MSG_OPENDS without a name use it
// afterwards.
uint16_t TManager::UserSelect(std::span<uint8_t> Data)
{
    const std::vector<TIdentity> sources = ListSources();
    if (sources.empty())
        return Fail(TWCC_NODS);
    const TComponentPtr<TTwainSelectSourceDialog> dialog = MakeComponent<TTwainSelectSourceDialog>(nullptr);
    for (const TIdentity& s : sources)
        dialog->Sources.push_back(s.ProductName);
    // Has a value, since sources is not empty, and comes from this same list, so the search below
    // ends on a valid row.
    const auto current = DefaultSource(sources);
    dialog->Chosen =
        static_cast<int32_t>(std::find_if(sources.begin(), sources.end(),
                                          [&](const TIdentity& s) { return s.ProductName == current->ProductName; }) -
                             sources.begin());
    if (!dialog->Execute())
        return TWRC_CANCEL;
    // Execute returns true only with Chosen inside the dialog's Sources, which were filled in the
    // order of sources, so the index fits here.
    const TIdentity& chosen = sources[static_cast<size_t>(dialog->Chosen)];
    FDefaultName = chosen.ProductName;
    return Answer(chosen, Data);
}

} // namespace

uint16_t DSM_Entry(std::span<uint8_t> Origin, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
                   uint16_t MSG, std::span<uint8_t> Data)
{
    return Manager().Entry(Origin, Destination, DG, DAT, MSG, Data);
}

bool SourceManagerInstalled()
{
    return Manager().Installed;
}

// While this is false, Entry fails at once and changes nothing: open sources and the last
// condition are still there when it is set back to true.
void SetSourceManagerInstalled(bool Installed)
{
    Manager().Installed = Installed;
}

void ResetSourceManager()
{
    Manager().Reset();
}

} // namespace qm::twain
