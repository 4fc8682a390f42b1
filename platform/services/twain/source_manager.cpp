/*
 * Routes each triplet that enters through DSM_Entry either to the one process-wide manager or to
 * an open source. MSG_OPENDSM has to succeed before sources can be listed, chosen, opened or
 * addressed, while status and parent requests are answered before that. A triplet with a
 * destination goes to the open source of that Id, and the source's condition is copied back so
 * that a later DAT_STATUS can report it. Sources have to be closed before the manager will close.
 */
#include "platform/services/twain/source_manager.h"

#include "platform/devices/scanner/sane_library.h"
#include "platform/services/twain/scanner_source.h"
#include "platform/services/twain/source_list.h"
#include "platform/services/twain/twain_dialogs.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qm::twain {

namespace {

class TManager
{
public:
    uint16_t Entry(std::span<uint8_t> Origin, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
                   uint16_t MSG, std::span<uint8_t> Data);
    // Drops open sources whatever state they are in. FNextId is left counting, so Ids given out
    // before a reset are not given out again after it.
    void Reset()
    {
        FSources.clear();
        FOpen = false;
        FCondition = TWCC_SUCCESS;
        FListed.Clear();
        FWalk.clear();
        FNext = 0;
        FDefaultDevice.clear();
    }
    bool Installed = true;

    uint16_t Fail(uint16_t Condition)
    {
        FCondition = Condition;
        return TWRC_FAILURE;
    }

private:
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
    // Every call lists the devices anew and so ends the life of TListedSource pointers taken
    // earlier. Sources and the application draw their Ids from the same counter, which keeps them
    // distinct.
    const std::vector<TListedSource>& ListSources() { return FListed.Update(qm::scanner::ListScanners(), FNextId); }
    const TListedSource* DefaultSource() const;
    uint16_t OpenSource(std::span<uint8_t> Data);
    uint16_t CloseSource(std::span<uint8_t> Data);
    uint16_t UserSelect(std::span<uint8_t> Data);

    bool FOpen = false;
    uint32_t FAppId = 0;
    HWND FParent = 0; // the application's window given at MSG_OPENDSM, which the manager's dialog is shown over
    uint32_t FNextId = 1;
    uint16_t FCondition = TWCC_SUCCESS;
    TSourceList FListed;
    std::vector<TIdentity> FWalk; // the walk of MSG_GETFIRST and MSG_GETNEXT
    size_t FNext = 0;
    std::string FDefaultDevice; // the user's last choice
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
    // Returns without going through Fail, so the condition kept from before stays as it was.
    if (!Installed)
        return TWRC_FAILURE;
    if (!ReadIdentity(Origin))
        return Fail(TWCC_BADVALUE);
    // Answered before the condition is cleared and before the open check, so asking does not wipe
    // the code asked for, and a refused MSG_OPENDSM can still be explained.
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
    FCondition = TWCC_SUCCESS;
    // Has to precede the open check, since MSG_OPENDSM is what sets FOpen.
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
    // Lets a status request without a destination report the source's result too; Entry had reset
    // the manager's condition before the call.
    FCondition = source->Condition();
    return rc;
}

uint16_t TManager::Parent(std::span<uint8_t> Origin, uint16_t MSG, std::span<uint8_t> Data)
{
    if (MSG == MSG_OPENDSM) {
        if (FOpen)
            return Fail(TWCC_SEQERROR);
        const auto parent = ReadHandle(Data);
        if (!parent)
            return Fail(TWCC_BADVALUE);
        FParent = *parent;
        // On a first open the application gets 1 and the first device listed afterwards gets 2.
        // The handle was checked before this, so a refused open changes nothing.
        FAppId = FNextId++;
        // Entry has already refused an Origin that cannot be read, which is what this dereference
        // relies on.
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
        // The listed Ids and the user's choice are kept, so both still hold when the manager is
        // opened again.
        FOpen = false;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

// Of the sources last listed: the user's choice while it is there, else the first.
const TListedSource* TManager::DefaultSource() const
{
    // A choice missing from the present listing is passed over but not forgotten: it becomes the
    // default again once its device is back.
    if (const TListedSource* chosen = FListed.FindDevice(FDefaultDevice))
        return chosen;
    return FListed.Sources().empty() ? nullptr : &FListed.Sources().front();
}

uint16_t TManager::Identity(uint16_t MSG, std::span<uint8_t> Data)
{
    // Checked ahead of the switch so that a short buffer is refused before the walk moves on.
    if (Data.size() < kIdentitySize)
        return Fail(TWCC_BADVALUE);
    switch (MSG) {
    case MSG_GETFIRST:
        // The walk holds copies of the identities, so a listing made by another message between
        // two MSG_GETNEXT calls does not disturb it.
        FWalk.clear();
        for (const TListedSource& s : ListSources())
            FWalk.push_back(s.Identity);
        FNext = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        // With two sources, MSG_GETFIRST answers index 0, MSG_GETNEXT index 1, and the next call
        // finds 2 >= 2 and ends the list. With no devices MSG_GETFIRST itself ends it.
        if (FNext >= FWalk.size())
            return TWRC_ENDOFLIST;
        return Answer(FWalk[FNext++], Data);
    case MSG_GETDEFAULT: {
        ListSources();
        const TListedSource* source = DefaultSource();
        return source ? Answer(source->Identity, Data) : Fail(TWCC_NODS);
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

uint16_t TManager::OpenSource(std::span<uint8_t> Data)
{
    const auto asked = ReadIdentity(Data);
    if (!asked)
        return Fail(TWCC_BADVALUE);
    // The result found below points into this listing, so nothing may list again before its last
    // use at the end of this method.
    ListSources();
    // No name (and no listed Id) opens the default source.
    const TListedSource* found = asked->Id == 0 && asked->ProductName.empty() ? DefaultSource() : FListed.Find(*asked);
    if (found == nullptr)
        return Fail(TWCC_NODS);
    if (FindSource(found->Identity.Id) != nullptr)
        return Fail(TWCC_SEQERROR); // a source is opened once at a time
    std::unique_ptr<qm::scanner::TScanner> scanner = qm::scanner::TScanner::Open(found->Device);
    if (!scanner)
        return Fail(TWCC_OPERATIONERROR);
    // Hands back the complete identity, so a caller that asked by name, or for the default, learns
    // the Id it must use as destination.
    WriteIdentity(found->Identity, Data);
    FSources.push_back(std::make_unique<TScannerSource>(found->Identity, std::move(scanner)));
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
    // An enabled source has to be brought back to state 4 first; erasing it destroys the scanner
    // it owns.
    if ((*it)->State() != 4)
        return Fail(TWCC_SEQERROR);
    FSources.erase(it);
    return TWRC_SUCCESS;
}

uint16_t TManager::UserSelect(std::span<uint8_t> Data)
{
    const std::vector<TListedSource>& sources = ListSources();
    if (sources.empty())
        return Fail(TWCC_NODS);
    const TComponentPtr<TTwainSelectSourceDialog> dialog = MakeComponent<TTwainSelectSourceDialog>(nullptr);
    dialog->Owner = FParent;
    for (const TListedSource& s : sources)
        dialog->Sources.push_back(s.Identity.ProductName);
    // DefaultSource points into the same vector as sources, so the difference is an index: 2 when
    // the default is the third. The empty case has returned already, so the pointer is not null.
    dialog->Chosen = static_cast<int32_t>(DefaultSource() - sources.data());
    // Cancelling leaves both the earlier choice and the caller's record untouched.
    if (!dialog->Execute())
        return TWRC_CANCEL;
    const TListedSource& chosen = sources[static_cast<size_t>(dialog->Chosen)];
    // The full device name is kept because product names may agree after being cut. Choosing does
    // not open the source.
    FDefaultDevice = chosen.Device;
    return Answer(chosen.Identity, Data);
}

} // namespace

uint16_t DSM_Entry(std::span<uint8_t> Origin, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
                   uint16_t MSG, std::span<uint8_t> Data)
{
    // The caller is across the protocol's entry, which has no way to pass an exception on.
    try {
        return Manager().Entry(Origin, Destination, DG, DAT, MSG, Data);
    } catch (...) {
        // Whatever the manager changed before the exception stays changed; only the condition is
        // set here.
        return Manager().Fail(TWCC_BUMMER);
    }
}

bool SourceManagerInstalled()
{
    return Manager().Installed;
}

// Turning this off makes Entry refuse every triplet but closes nothing: open sources and the
// manager's state are there again when it is turned back on.
void SetSourceManagerInstalled(bool Installed)
{
    Manager().Installed = Installed;
}

void ResetSourceManager()
{
    Manager().Reset();
}

} // namespace qm::twain
