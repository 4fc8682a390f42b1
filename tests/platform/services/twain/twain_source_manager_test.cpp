// Our TWAIN source manager over SANE's test backend: identities in scanimage's order, every triplet in its states
// and outside them, capability containers of the published sizes holding the device's values, the image layout,
// and buffered, native and file transfers of the same page scanimage scans.
#include "platform/base/movable_blocks.h"
#include "platform/base/records.h"
#include "platform/services/twain/scanner_source.h"
#include "platform/services/twain/source_list.h"
#include "platform/services/twain/source_manager.h"
#include "platform/services/twain/twain_dialogs.h"
#include "platform/services/twain/twain_records.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/messages.h"
#include "platform/ui/windows/modal.h"
#include "support/sane_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <unistd.h>

namespace qm::twain_source_manager_test {

using namespace qm::twain;

namespace {

using qm::TBlockHandle;

// An application of the protocol: its identity, the source it opened and a window for the source's events.
class TClient
{
public:
    // Only the origin record is prepared here. No triplet is sent, so a new client starts in state
    // 2 with the manager closed, and Source stays zeroed until something fills it.
    TClient() : FWindow(MakeComponent<TWinControl>(nullptr))
    {
        qm::test::KeepTestBackendLoaded();
        TIdentity app;
        app.ProtocolMajor = 1;
        app.ProtocolMinor = 9;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        app.ProductName = "manager tests";
        WriteIdentity(app, App);
    }
    // Clears what outlives a client, so a test that stopped at a failed assertion leaves no open
    // session to the next one. The modal answer, the source manager and the scanners are shut down
    // in this body, before the members go, so the window still exists while the manager is reset.
    ~TClient()
    {
        qm::SetModalAnswer(nullptr);
        ResetSourceManager();
        qm::scanner::ShutdownScanners();
        // The error code overload is used because most tests never write the file, and a
        // destructor must not throw.
        std::error_code ignored;
        std::filesystem::remove(FFile, ignored);
    }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    // The empty destination addresses the manager itself. Data is both input and output, so a
    // caller that reuses a record sends whatever the last call left in it.
    uint16_t Mgr(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
    {
        return DSM_Entry(App, {}, DG, DAT, MSG, Data);
    }
    // The destination is the Source record as it stands, so Reach(4) or the test itself must have
    // filled it before the call.
    uint16_t DS(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
    {
        return DSM_Entry(App, Source, DG, DAT, MSG, Data);
    }
    // The condition of the last call: the source's when one is open, else the manager's.
    uint16_t Condition(bool OfSource)
    {
        std::array<uint8_t, kStatusSize> status{};
        const uint16_t rc = DSM_Entry(App, OfSource ? std::span<const uint8_t>(Source) : std::span<const uint8_t>(),
                                      DG_CONTROL, DAT_STATUS, MSG_GET, status);
        EXPECT_EQ(rc, TWRC_SUCCESS);
        // An unreadable status becomes 0xFFFF, which equals none of the conditions the tests
        // expect, so it fails the comparison instead of passing for success.
        return ReadStatus(status).value_or(0xFFFF);
    }
    HWND Window() const { return FWindow->GetHandle(); }

    // Brings the session to a state: 2 closed, 3 manager open, 4 source open, 5 enabled, 6 transfer ready,
    // 7 transferring (a native transfer done).
    void Reach(int32_t State, const std::string& Device = "test:0")
    {
        // The steps add up from state 2: Reach(6) opens the manager, opens the source, enables it
        // and processes its event. It is therefore meant to be called once on a new client, since
        // opening the manager a second time is a sequence error. An assertion that fails here
        // returns from Reach alone, and the calling test goes on.
        std::array<uint8_t, kHandleSize> parent{};
        WriteHandle(Window(), parent);
        if (State >= 3) {
            ASSERT_EQ(Mgr(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, parent), TWRC_SUCCESS);
        }
        if (State >= 4) {
            // Only the name is given. The manager overwrites Source with the identity it opened,
            // and DS sends that record from then on.
            TIdentity wanted;
            wanted.ProductName = Device;
            WriteIdentity(wanted, Source);
            ASSERT_EQ(Mgr(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Source), TWRC_SUCCESS);
        }
        if (State >= 5) {
            // Enable only peeks at the posted message. It stays in the queue, which keeps the
            // session in state 5 until the next step processes it.
            ASSERT_EQ(Enable(false), MSG_XFERREADY);
        }
        if (State >= 6) {
            ASSERT_EQ(ProcessPostedEvent(), MSG_XFERREADY);
        }
        if (State >= 7) {
            // The bitmap's block belongs to the application once the transfer is done, so it is
            // freed here. The session stays in state 7, because no MSG_ENDXFER follows.
            std::array<uint8_t, kHandleSize> handle{};
            ASSERT_EQ(DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, handle), TWRC_XFERDONE);
            qm::FreeBlock(*ReadHandle(handle));
        }
    }

    // Enables the source and gives the event it posted (nothing taken from the queue yet).
    uint16_t Enable(bool ShowUI)
    {
        // With ShowUI the source runs its dialog inside this call, so a test has to set the modal
        // answer before it gets here.
        std::array<uint8_t, kUserInterfaceSize> ui{};
        WriteUserInterface({static_cast<uint16_t>(ShowUI ? 0xFFFF : 0), 0xFFFF, Window()}, ui);
        EXPECT_EQ(DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, ui), TWRC_SUCCESS);
        TMsg posted;
        // The message is left in the queue because the source has to see it through
        // ProcessPostedEvent before a transfer may start.
        EXPECT_TRUE(PeekMessage(posted, Window(), PM_NOREMOVE));
        // The source puts its TWAIN message in lParam of the window message.
        return static_cast<uint16_t>(posted.lParam);
    }

    // Takes the window's next message and hands it to the source, as an application's loop does.
    uint16_t ProcessPostedEvent(uint16_t* ReturnCode = nullptr)
    {
        // Together with Enable this takes the source from state 5 to 6: the posted message only
        // counts once it has come back to the source as an event.
        TMsg msg;
        // An empty queue gives 0xFFFF, so that it cannot be taken for MSG_NULL, the answer for a
        // message that is not the source's. ReturnCode is left untouched in that case.
        if (!PeekMessage(msg, Window(), PM_REMOVE))
            return 0xFFFF;
        TWindowMessage m{msg.hwnd, msg.message, static_cast<uint32_t>(msg.wParam), static_cast<int32_t>(msg.lParam)};
        // The event record refers to the message by a block handle, not by a pointer, so the
        // message is first copied into a block of its own.
        const TBlockHandle block = qm::AllocateBlock(kWindowMessageSize);
        WriteWindowMessage(m, qm::TLockedBlock(block).Bytes());
        std::array<uint8_t, kEventSize> event{};
        WriteEvent({block, 0}, event);
        const uint16_t rc = DS(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, event);
        // The block stays the caller's. It is freed as soon as the source has answered, since the
        // result is read from the event record and not from the message.
        qm::FreeBlock(block);
        if (ReturnCode != nullptr)
            *ReturnCode = rc;
        return ReadEvent(event)->TWMessage;
    }

    // The source's container for a capability, or nothing when the get fails.
    std::optional<TContainer> GetCap(uint16_t Cap, size_t* BlockBytes = nullptr)
    {
        // The request names no container type and carries no block. The source chooses the type,
        // allocates the block and leaves it to the caller to free.
        std::array<uint8_t, kCapabilitySize> cap{};
        WriteCapability({Cap, TWON_DONTCARE16, 0}, cap);
        if (DS(DG_CONTROL, DAT_CAPABILITY, MSG_GET, cap) != TWRC_SUCCESS)
            return std::nullopt;
        const TCapability got = *ReadCapability(cap);
        // The size has to be taken while the block is alive. When the get fails, BlockBytes keeps
        // the value of an earlier call.
        if (BlockBytes != nullptr)
            *BlockBytes = qm::BlockSize(got.hContainer);
        // The items are copied out of the block here, so the returned container remains valid
        // after the block is freed.
        auto container = ReadContainer(got.hContainer, got.ConType);
        qm::FreeBlock(got.hContainer);
        return container;
    }
    uint16_t SetCap(uint16_t Cap, const TContainer& Value)
    {
        // The container type in the capability record must agree with the layout written into the
        // block, so both come from Value. The block is freed whether or not the source accepts the
        // value.
        const TBlockHandle block = WriteContainer(Value);
        std::array<uint8_t, kCapabilitySize> cap{};
        WriteCapability({Cap, Value.ConType, block}, cap);
        const uint16_t rc = DS(DG_CONTROL, DAT_CAPABILITY, MSG_SET, cap);
        qm::FreeBlock(block);
        return rc;
    }
    uint16_t SetOne(uint16_t Cap, uint16_t ItemType, uint32_t Value)
    {
        // The container keeps its default type, a single value. Value is the raw 32-bit item, so a
        // resolution has to go through Fix32FromDouble first.
        TContainer c;
        c.ItemType = ItemType;
        c.Items = {Value};
        return SetCap(Cap, c);
    }

    // The origin record sent with each call of Mgr, DS and Condition.
    std::array<uint8_t, kIdentitySize> App{};
    // The destination record of DS. It is public because some tests write an identity into it and
    // open the source themselves.
    std::array<uint8_t, kIdentitySize> Source{};
    // The name is the same for every client, so a file left by one would be seen by the next; the
    // destructor removes it.
    std::string FFile = (std::filesystem::temp_directory_path() / "quillmere_twain_test.bmp").string();

private:
    // Both the parent of the session and the receiver of the source's posted messages. Being a
    // member, it is destroyed after the destructor's body has reset the manager.
    TComponentPtr<TWinControl> FWindow;
};

// Walks the manager's list, then the default source, the selection dialog and opening by name. The
// manager stays in state 3 until a source is opened near the end.
TEST(TwainSourceManager, IdentitiesFollowScanimagesOrderAndTheUsersChoice)
{
    TClient c;
    c.Reach(3);
    // Name, vendor and model of each device, as scanimage lists them.
    const std::vector<uint8_t> listed = qm::test::CommandOutput("scanimage -f '%d|%v|%m%n'", "sane-utils");
    // Built in the very format given to scanimage, so one string comparison covers the order, the
    // number and the names of the devices.
    std::string devices;
    std::array<uint8_t, kIdentitySize> id{};
    // The first turn asks for the first identity and later turns for the next, until the manager
    // answers something other than success.
    for (uint16_t msg = MSG_GETFIRST; c.Mgr(DG_CONTROL, DAT_IDENTITY, msg, id) == TWRC_SUCCESS; msg = MSG_GETNEXT) {
        const TIdentity i = *ReadIdentity(id);
        devices += i.ProductName + "|" + i.Manufacturer + "|" + i.ProductFamily + "\n";
        // Protocol 1.9 gives 1 * 10 + 9 = 19.
        EXPECT_EQ(i.ProtocolMajor * 10 + i.ProtocolMinor, 19);
        EXPECT_EQ(i.SupportedGroups, DG_CONTROL | DG_IMAGE);
    }
    EXPECT_EQ(devices, std::string(listed.begin(), listed.end()));
    // Seven characters are the name and its separator, so test:0 has to be the first device and
    // not merely one of them. Later tests open it by that name.
    EXPECT_EQ(devices.substr(0, 7), "test:0|");
    // Asking again after the end gives the end of the list again, not the first device.
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, id), TWRC_ENDOFLIST);

    ASSERT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, id), TWRC_SUCCESS);
    EXPECT_EQ(ReadIdentity(id)->ProductName, "test:0");
    // The user's choice in the selection dialog becomes the default; a cancel changes nothing.
    qm::SetModalAnswer([](TObject& w) {
        // The index counts from 0, so 1 picks test:1. The cast to a reference throws if a
        // different window is shown, which fails the test.
        dynamic_cast<TTwainSelectSourceDialog&>(w).Chosen = 1;
        return mrOk;
    });
    ASSERT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, id), TWRC_SUCCESS);
    EXPECT_EQ(ReadIdentity(id)->ProductName, "test:1");
    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, id), TWRC_CANCEL);
    // The default is read afresh, because the cancelled call gives no sign of whether the earlier
    // choice was kept.
    ASSERT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, id), TWRC_SUCCESS);
    EXPECT_EQ(ReadIdentity(id)->ProductName, "test:1");
    // An identity without a name opens the default source, and comes back with the source's name and an Id.
    WriteIdentity({}, c.Source);
    ASSERT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, c.Source), TWRC_SUCCESS);
    EXPECT_EQ(ReadIdentity(c.Source)->ProductName, "test:1");
    EXPECT_NE(ReadIdentity(c.Source)->Id, 0u);
    TIdentity unknown;
    unknown.ProductName = "test:9";
    WriteIdentity(unknown, id);
    // The failure came from the manager, so it is the manager's condition that is read next.
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, id), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(false), TWCC_NODS);
}

// A whole session in its regular order, with each step down undoing the step up that matches it.
TEST(TwainSourceManager, WalksTheStatesUpAndDown)
{
    TClient c;
    c.Reach(6);
    std::array<uint8_t, kImageInfoSize> info{};
    ASSERT_EQ(c.DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info), TWRC_SUCCESS);
    // Asking for the condition after a call that succeeded gives success, so no condition lingers
    // from earlier.
    EXPECT_EQ(c.Condition(true), TWCC_SUCCESS);
    std::array<uint8_t, kHandleSize> handle{};
    ASSERT_EQ(c.DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, handle), TWRC_XFERDONE);
    // The native transfer hands over a live block, and the application has to free it.
    EXPECT_TRUE(qm::FreeBlock(*ReadHandle(handle)));
    std::array<uint8_t, kPendingXfersSize> pending{};
    // With no page pending, ending the transfer goes from state 7 straight to 5. That is why the
    // source can be disabled next, which state 6 would refuse.
    ASSERT_EQ(c.DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending), TWRC_SUCCESS);
    EXPECT_EQ(ReadPendingXfers(pending)->Count, 0) << "the flatbed holds one page";
    std::array<uint8_t, kUserInterfaceSize> ui{};
    EXPECT_EQ(c.DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, ui), TWRC_SUCCESS);
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, c.Source), TWRC_SUCCESS);
    std::array<uint8_t, kHandleSize> parent{};
    WriteHandle(c.Window(), parent);
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, parent), TWRC_SUCCESS);
    // The status can still be asked for after the manager is closed, which the check of the second
    // close below depends on.
    EXPECT_EQ(c.Condition(false), TWCC_SUCCESS);
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, parent), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(false), TWCC_SEQERROR);
}

// Each refused call must give both the failure code and the sequence condition, so that a refusal
// for a bad record does not pass for one about the state.
TEST(TwainSourceManager, TripletsOutsideTheirStatesAreSequenceErrors)
{
    // A triplet, the state it is tried in, and whether it goes to the source or to the manager.
    struct TCase
    {
        int32_t State;
        uint32_t DG;
        uint16_t DAT;
        uint16_t MSG;
        bool ToSource;
    };
    // The rows cover calls made too early as well as too late. The manager cannot close while a
    // source is open, for instance, settings cannot change once the source is enabled, and a
    // second transfer cannot start before the first is ended.
    const TCase cases[] = {
        {2, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, false},
        {2, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, false},
        {2, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, true},
        {3, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, false},
        {4, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, false},
        {4, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, true},
        {4, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, true},
        {4, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, true},
        {4, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, true},
        {4, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, true},
        {4, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, true},
        {4, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, true},
        {5, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, true},
        {5, DG_CONTROL, DAT_CAPABILITY, MSG_SET, true},
        {5, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, true},
        {5, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, false},
        {5, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, true},
        {6, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, true},
        {6, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, false},
        {7, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, true},
        {7, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, true},
        {7, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, true},
        {7, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, true},
        {7, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, true},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << k.State << " DAT " << k.DAT << " MSG " << k.MSG);
        // A new client for each row, so that a call wrongly accepted in one row cannot shift the
        // state of the next.
        TClient c;
        c.Reach(k.State);
        // Records large enough for every triplet, holding what they would in a right call.
        std::array<uint8_t, kSetupFileXferSize> data{};
        // The identity calls get the opened source's own record, so that MSG_CLOSEDS in states 5
        // and 6 names the right source and is refused for the state alone.
        if (k.DAT == DAT_IDENTITY)
            std::copy(c.Source.begin(), c.Source.end(), data.begin());
        if (k.DAT == DAT_PARENT)
            WriteHandle(c.Window(), data);
        // Below state 4 no source is open and the record is still zeroed. A well-formed identity
        // without a name is written so that the call does go to a source.
        if (k.ToSource && k.State < 4)
            WriteIdentity({}, c.Source);
        const uint16_t rc = k.ToSource ? c.DS(k.DG, k.DAT, k.MSG, data) : c.Mgr(k.DG, k.DAT, k.MSG, data);
        EXPECT_EQ(rc, TWRC_FAILURE);
        // The source is asked only when one is open. For the row that addresses a source in state
        // 2, the manager holds the condition.
        EXPECT_EQ(c.Condition(k.ToSource && k.State >= 4), TWCC_SEQERROR);
    }
}

// Confirming the source's dialog makes a transfer ready, and cancelling it asks the application to
// close the source. Either way the answer arrives as a posted message.
TEST(TwainSourceManager, EnableWithTheSourcesDialogPostsItsAnswer)
{
    for (const TModalResult answer : {mrOk, mrCancel}) {
        SCOPED_TRACE(answer);
        TClient c;
        c.Reach(4);
        // Stays empty if the dialog never appears, so the comparison with the device's name also
        // proves that it was shown.
        std::string shownFor;
        qm::SetModalAnswer([&](TObject& w) {
            shownFor = dynamic_cast<TTwainSourceDialog&>(w).SourceName;
            return answer;
        });
        // The same value is expected twice: in the posted message that Enable peeks at, and in the
        // event record once the source has processed it.
        const uint16_t expected = answer == mrOk ? MSG_XFERREADY : MSG_CLOSEDSREQ;
        EXPECT_EQ(c.Enable(true), expected);
        EXPECT_EQ(shownFor, "test:0");
        uint16_t rc = 0;
        EXPECT_EQ(c.ProcessPostedEvent(&rc), expected);
        EXPECT_EQ(rc, TWRC_DSEVENT);
        // The application's own messages are not the source's.
        PostMessage(c.Window(), WM_USER + 1, 0, 0);
        // The source's own message was removed just above, so the next one in the queue is the
        // message posted here.
        EXPECT_EQ(c.ProcessPostedEvent(&rc), MSG_NULL);
        EXPECT_EQ(rc, TWRC_NOTDSEVENT);
    }
    // A window that is not there cannot take the event: the source stays disabled.
    TClient c;
    // A fresh client in state 4, with no dialog asked for, so the window handle is the one thing
    // wrong with the call.
    c.Reach(4);
    std::array<uint8_t, kUserInterfaceSize> ui{};
    WriteUserInterface({0, 0, 0xFFFFFFF0u}, ui);
    EXPECT_EQ(c.DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, ui), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(true), TWCC_BADVALUE);
    // Closing is accepted in state 4 but is a sequence error in state 5, so this success shows
    // that the failed enable left the source disabled.
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, c.Source), TWRC_SUCCESS);
}

// Reads the depths from the option list scanimage prints, so that the expected values come from
// the installed backend and are not written into the test. A text such as "--depth 1|8|16" would
// give 1, 8 and 16, in that order.
std::vector<uint32_t> ScanimageDepths()
{
    const std::vector<uint8_t> out = qm::test::CommandOutput("scanimage -d test:0 -A", "sane-utils");
    const std::string text(out.begin(), out.end());
    std::smatch m;
    // EXPECT is used because ASSERT cannot return from a function with a result. Without a match
    // the group is empty, the loop finds no number and the list comes back empty.
    EXPECT_TRUE(std::regex_search(text, m, std::regex("--depth ([0-9|]+)")));
    std::vector<uint32_t> depths;
    // The group is copied into a named string because the regex iterators below point into it and
    // need it to stay alive.
    const std::string list = m[1];
    const std::regex number("[0-9]+");
    for (std::sregex_iterator it(list.begin(), list.end(), number), end; it != end; ++it)
        depths.push_back(static_cast<uint32_t>(std::stoul(it->str())));
    return depths;
}

// Checks for each capability the container type, the exact size of its block and the values. The
// steps depend on each other: the bit depths offered follow the pixel type set before them.
TEST(TwainSourceManager, CapabilitiesHoldTheDevicesValuesInContainersOfTheirSizes)
{
    TClient c;
    c.Reach(4);
    size_t bytes = 0;
    const auto resolution = c.GetCap(ICAP_XRESOLUTION, &bytes);
    ASSERT_TRUE(resolution.has_value());
    EXPECT_EQ(resolution->ConType, TWON_RANGE);
    // The block must have exactly the published size, since an application reads it by fixed
    // offsets.
    EXPECT_EQ(bytes, kRangeSize);
    EXPECT_EQ(resolution->ItemType, TWTY_FIX32);
    EXPECT_EQ(Fix32ToDouble(resolution->Min), 1.0);
    EXPECT_EQ(Fix32ToDouble(resolution->Max), 1200.0);
    EXPECT_EQ(Fix32ToDouble(resolution->Step), 1.0);
    EXPECT_EQ(Fix32ToDouble(resolution->Current), 75.0);

    const auto types = c.GetCap(ICAP_PIXELTYPE, &bytes);
    ASSERT_TRUE(types.has_value());
    EXPECT_EQ(types->ConType, TWON_ENUMERATION);
    // Three items of 2 bytes each follow the fixed part, which adds 6 bytes.
    EXPECT_EQ(bytes, kEnumerationFixedSize + 3 * 2);
    // The device has no line-art mode: black and white is offered as grey at one bit.
    EXPECT_EQ(types->Items, (std::vector<uint32_t>{TWPT_GRAY, TWPT_RGB, TWPT_BW}));
    // The current type is colour while the default is the first entry, grey, so the two indices
    // must be kept apart. The checked access throws if the index is past the items.
    EXPECT_EQ(types->Items.at(types->CurrentIndex), TWPT_RGB);
    EXPECT_EQ(types->DefaultIndex, 0u) << "the first mode the device lists";

    // Bit depths per pixel follow the pixel type: the device's depths in grey, three samples of them in colour.
    const std::vector<uint32_t> depths = ScanimageDepths();
    // Depths below 8 are left out in colour: 1 gives no entry, 8 gives 24 and 16 gives 48.
    std::vector<uint32_t> colour;
    for (const uint32_t d : depths)
        if (d >= 8)
            colour.push_back(3 * d);
    EXPECT_EQ(c.GetCap(ICAP_BITDEPTH)->Items, colour);
    // Changing the pixel type also changes which depths are offered, so the depths are fetched
    // again below. Grey stays selected for the rest of this test.
    ASSERT_EQ(c.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
    const auto grey = c.GetCap(ICAP_BITDEPTH, &bytes);
    EXPECT_EQ(grey->Items, depths);
    EXPECT_EQ(bytes, kEnumerationFixedSize + 2 * depths.size());
    EXPECT_EQ(grey->Items.at(grey->CurrentIndex), 8u);
    // The default is the first depth, not the current one: the list is not yet moved away when it is taken.
    ASSERT_NE(depths.front(), 8u);
    EXPECT_EQ(grey->DefaultIndex, 0u);

    // A capability whose complete list is fixed, with its items in the order they must be offered.
    struct TFixed
    {
        uint16_t Cap;
        std::vector<uint32_t> Items;
    };
    // The first item is the current one in each of these lists, so their order matters as much as
    // their content.
    for (const TFixed& f : {TFixed{ICAP_UNITS, {TWUN_INCHES}}, TFixed{ICAP_COMPRESSION, {TWCP_NONE}},
                            TFixed{ICAP_XFERMECH, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}},
                            TFixed{ICAP_PIXELFLAVOR, {TWPF_CHOCOLATE, TWPF_VANILLA}}}) {
        SCOPED_TRACE(f.Cap);
        const auto got = c.GetCap(f.Cap);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->Items, f.Items);
        EXPECT_EQ(got->CurrentIndex, 0u);
    }
    // A yes or no capability comes as a single value, not as a list. At the start the feeder is
    // off and the indicators are on.
    for (const uint16_t boolean : {CAP_FEEDERENABLED, CAP_INDICATORS}) {
        const auto got = c.GetCap(boolean, &bytes);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->ConType, TWON_ONEVALUE);
        EXPECT_EQ(bytes, kOneValueSize);
        EXPECT_EQ(got->Items[0], boolean == CAP_INDICATORS ? 1u : 0u);
    }
    // A set value is what the next get reports; values the device does not offer are refused.
    EXPECT_EQ(c.SetOne(ICAP_YRESOLUTION, TWTY_FIX32, Fix32FromDouble(50)), TWRC_SUCCESS);
    // The value set through the vertical resolution is read back through the horizontal one, as
    // the two share one setting.
    EXPECT_EQ(Fix32ToDouble(c.GetCap(ICAP_XRESOLUTION)->Current), 50.0);
    // 24 bits belong to colour, and grey was selected above, so this depth is no longer on offer.
    EXPECT_EQ(c.SetOne(ICAP_BITDEPTH, TWTY_UINT16, 24), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(true), TWCC_BADVALUE);
    EXPECT_EQ(c.SetOne(ICAP_UNITS, TWTY_UINT16, 1), TWRC_FAILURE);
    EXPECT_EQ(c.SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    EXPECT_EQ(c.GetCap(CAP_FEEDERENABLED)->Items[0], 1u);
    // A capability the source does not know has a condition of its own, different from a bad
    // value, for both the get and the set.
    for (const uint16_t unsupported : {ICAP_GAMMA, ICAP_CONTRAST, CAP_DUPLEX, ICAP_SUPPORTEDSIZES}) {
        EXPECT_FALSE(c.GetCap(unsupported).has_value()) << unsupported;
        EXPECT_EQ(c.Condition(true), TWCC_CAPUNSUPPORTED);
        EXPECT_EQ(c.SetOne(unsupported, TWTY_BOOL, 1), TWRC_FAILURE);
        EXPECT_EQ(c.Condition(true), TWCC_CAPUNSUPPORTED);
    }
}

// The device measures in millimetres and TWAIN's layout in inches, so both directions of the
// conversion are checked.
TEST(TwainSourceManager, LayoutIsTheScanAreaInInches)
{
    TClient c;
    c.Reach(4);
    std::array<uint8_t, kImageLayoutSize> layout{};
    ASSERT_EQ(c.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, layout), TWRC_SUCCESS);
    // tests/data/sane/test.conf: 80 by 100 mm from the corner.
    const TFrame f = ReadImageLayout(layout)->Frame;
    EXPECT_EQ(f.Left, 0);
    EXPECT_EQ(f.Top, 0);
    // 80 mm / 25.4 is about 3.1496 inches, and 100 mm is about 3.9370.
    EXPECT_NEAR(f.Right, 80 / 25.4, 1e-4);
    EXPECT_NEAR(f.Bottom, 100 / 25.4, 1e-4);
    TImageLayout wanted;
    wanted.Frame = {0.5, 0.25, 1.5, 2};
    WriteImageLayout(wanted, layout);
    // Any answer but a failure will do, since the device may settle on values near those asked
    // for. The get that follows shows what it took.
    ASSERT_NE(c.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, layout), TWRC_FAILURE);
    ASSERT_EQ(c.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, layout), TWRC_SUCCESS);
    const TFrame g = ReadImageLayout(layout)->Frame;
    // The tolerance is one millimetre, 1 / 25.4 or about 0.039 inch.
    EXPECT_NEAR(g.Left, 0.5, 1.0 / 25.4);
    EXPECT_NEAR(g.Top, 0.25, 1.0 / 25.4);
    EXPECT_NEAR(g.Right, 1.5, 1.0 / 25.4);
    EXPECT_NEAR(g.Bottom, 2, 1.0 / 25.4);
}

// Sets pixel type, depth and resolution through the capabilities.
void Choose(TClient& C, uint16_t PixelType, uint32_t BitDepth, double Dpi)
{
    // The pixel type has to come first, because it decides which depths are accepted: 24 would be
    // refused while grey is selected. A failed assertion ends this helper but not the test that
    // called it.
    ASSERT_EQ(C.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, PixelType), TWRC_SUCCESS);
    ASSERT_EQ(C.SetOne(ICAP_BITDEPTH, TWTY_UINT16, BitDepth), TWRC_SUCCESS);
    ASSERT_EQ(C.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32FromDouble(Dpi)), TWRC_SUCCESS);
}

// Puts a page together from memory transfers through a deliberately small buffer and compares it
// byte for byte with scanimage's output for the same settings.
TEST(TwainSourceManager, BufferedStripsTogetherAreScanimagesPage)
{
    struct TCase
    {
        // The depth counts bits per pixel while scanimage's argument counts bits per sample, so 24
        // here goes with --depth 8 in colour.
        uint16_t PixelType;
        uint32_t BitDepth;
        const char* Args;
    };
    // Three samples a pixel, one byte a pixel, and eight pixels packed in a byte.
    for (const TCase& k : {TCase{TWPT_RGB, 24, "--mode Color --depth 8 --resolution 30"},
                           TCase{TWPT_GRAY, 8, "--mode Gray --depth 8 --resolution 30"},
                           TCase{TWPT_GRAY, 1, "--mode Gray --depth 1 --resolution 30"}}) {
        SCOPED_TRACE(k.Args);
        TClient c;
        c.Reach(4);
        Choose(c, k.PixelType, k.BitDepth, 30);
        ASSERT_EQ(c.Enable(false), MSG_XFERREADY);
        ASSERT_EQ(c.ProcessPostedEvent(), MSG_XFERREADY);
        std::array<uint8_t, kImageInfoSize> infoBytes{};
        ASSERT_EQ(c.DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, infoBytes), TWRC_SUCCESS);
        const TImageInfo info = *ReadImageInfo(infoBytes);
        EXPECT_EQ(info.BitsPerPixel, static_cast<int16_t>(k.BitDepth));
        EXPECT_EQ(info.XResolution, 30.0);
        std::array<uint8_t, kSetupMemXferSize> setupBytes{};
        ASSERT_EQ(c.DS(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, setupBytes), TWRC_SUCCESS);
        // A small buffer of three rows and a bit, so that the page comes in several strips.
        const uint32_t buffer = ReadSetupMemXfer(setupBytes)->MinBufSize * 3 + 1;
        // One block serves for all strips, so each strip's bytes are copied out before the next
        // call overwrites them.
        const TBlockHandle mem = qm::AllocateBlock(buffer);
        std::vector<uint8_t> page;
        uint32_t nextRow = 0;
        uint16_t rc = TWRC_SUCCESS;
        std::array<uint8_t, kImageMemXferSize> strip{};
        // Success means that more strips follow, and TWRC_XFERDONE comes with the last one. Its
        // bytes are still collected before the loop ends.
        while (rc == TWRC_SUCCESS) {
            // The record is filled anew on each turn because the source writes its results over
            // it. The don't-care values mark the fields the source has to supply.
            TImageMemXfer s;
            s.Compression = TWON_DONTCARE16;
            s.BytesPerRow = s.Columns = s.Rows = s.XOffset = s.YOffset = s.BytesWritten = TWON_DONTCARE32;
            // The application owns the memory, and TheMem holds a block handle, not an address.
            s.Flags = TWMF_APPOWNS | TWMF_HANDLE;
            s.Length = buffer;
            s.TheMem = mem;
            WriteImageMemXfer(s, strip);
            rc = c.DS(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, strip);
            ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
            const TImageMemXfer got = *ReadImageMemXfer(strip);
            // Each strip must start where the last one ended. With strips of three rows, the
            // offsets would run 0, 3, 6 and so on.
            EXPECT_EQ(got.YOffset, nextRow);
            EXPECT_EQ(got.Columns, static_cast<uint32_t>(info.ImageWidth));
            // This has to be an assertion that stops the test, because the copy below reads
            // BytesWritten bytes from a block of this size.
            ASSERT_LE(got.BytesWritten, buffer);
            nextRow += got.Rows;
            // The lock lasts until the end of this turn, so the block is unlocked again when the
            // source writes the next strip.
            const qm::TLockedBlock bytes(mem);
            page.insert(page.end(), bytes.Bytes().begin(), bytes.Bytes().begin() + got.BytesWritten);
        }
        qm::FreeBlock(mem);
        // The rows of all strips must add up to the height announced before the transfer, so
        // neither a missing nor a repeated strip gets by.
        EXPECT_EQ(nextRow, static_cast<uint32_t>(info.ImageLength));
        const qm::test::TNetpbm expected = qm::test::ScanimagePage(k.Args);
        ASSERT_EQ(info.ImageWidth, expected.Width);
        // The expected rows are joined without gaps, so the comparison also requires strips
        // without padding between their rows, unlike the native bitmap with its 4-byte alignment.
        std::vector<uint8_t> rows;
        for (const auto& r : expected.Rows)
            rows.insert(rows.end(), r.begin(), r.end());
        // The bitmap is chocolate (0 black) where the PBM has 1 black.
        if (k.BitDepth == 1)
            for (uint8_t& b : rows)
                b = static_cast<uint8_t>(~b);
        EXPECT_EQ(page, rows);
        std::array<uint8_t, kPendingXfersSize> pending{};
        EXPECT_EQ(c.DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending), TWRC_SUCCESS);
    }
}

// Scans the same page twice, first into memory and then into a file. The memory copy is checked
// against scanimage, and the file against the memory copy.
TEST(TwainSourceManager, NativeAndFileTransfersHoldTheSamePackedBitmap)
{
    TClient c;
    c.Reach(4);
    Choose(c, TWPT_RGB, 24, 20);
    std::array<uint8_t, kSetupFileXferSize> setup{};
    WriteSetupFileXfer({c.FFile, TWFF_BMP, 0}, setup);
    ASSERT_EQ(c.DS(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, setup), TWRC_SUCCESS);
    // The refused format must leave the earlier setup in force, as the file transfer below relies
    // on that name and on the bitmap format.
    WriteSetupFileXfer({c.FFile, 4 /* JFIF */, 0}, setup);
    EXPECT_EQ(c.DS(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, setup), TWRC_FAILURE) << "bitmap files only";

    std::vector<uint8_t> native;
    std::vector<uint8_t> file;
    // Each turn goes from state 4 up to 7 and back down to 4, so both transfers start from the
    // same settings.
    for (const bool toFile : {false, true}) {
        if (c.Enable(false) != MSG_XFERREADY || c.ProcessPostedEvent() != MSG_XFERREADY)
            FAIL();
        if (toFile) {
            // A file transfer carries no record. The file name comes from the setup made before
            // the source was enabled.
            ASSERT_EQ(c.DS(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, {}), TWRC_XFERDONE);
            std::ifstream in(c.FFile, std::ios::binary);
            // The default-made iterator stands for the end of the stream, so the whole file is
            // read.
            file.assign(std::istreambuf_iterator<char>(in), {});
        } else {
            std::array<uint8_t, kHandleSize> handle{};
            ASSERT_EQ(c.DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, handle), TWRC_XFERDONE);
            const TBlockHandle dib = *ReadHandle(handle);
            const qm::TLockedBlock bytes(dib);
            // Copied out because the block is released within this turn, while the pixels are
            // compared after the loop.
            native.assign(bytes.Bytes().begin(), bytes.Bytes().end());
            qm::FreeBlock(dib);
        }
        std::array<uint8_t, kPendingXfersSize> pending{};
        ASSERT_EQ(c.DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending), TWRC_SUCCESS);
        std::array<uint8_t, kUserInterfaceSize> ui{};
        ASSERT_EQ(c.DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, ui), TWRC_SUCCESS);
    }
    // The packed bitmap: a 40-byte header, then bottom-up rows of blue, green, red padded to 4 bytes.
    qm::RecordReader header(native);
    ASSERT_EQ(header.ReadU32(), 40u);
    const int32_t width = header.ReadI32();
    const int32_t height = header.ReadI32();
    // The number of planes is read past, so that the reader stands at the bits per pixel.
    header.ReadU16();
    ASSERT_EQ(header.ReadU16(), 24);
    const qm::test::TNetpbm expected = qm::test::ScanimagePage("--mode Color --depth 8 --resolution 20");
    ASSERT_EQ(width, expected.Width);
    ASSERT_EQ(height, expected.Height);
    // Rounds a row up to a multiple of 4: 63 pixels take 189 bytes, and (189 + 3) / 4 * 4 gives
    // 192.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(native.size(), 40 + stride * static_cast<size_t>(height));
    // One flag for the whole page, so that a mismatch gives a single failure and not one for each
    // sample.
    bool same = true;
    // Row y counted from the top lies at height - 1 - y in the bitmap, and sample ch there matches
    // 2 - ch in the expected page, because blue and red change places.
    for (int32_t y = 0; y < height && same; ++y)
        for (int32_t x = 0; x < width && same; ++x)
            for (int32_t ch = 0; ch < 3; ++ch)
                same = same && native[40 + static_cast<size_t>(height - 1 - y) * stride + size_t(x) * 3 + size_t(ch)] ==
                                   expected.Rows[size_t(y)][size_t(x) * 3 + size_t(2 - ch)];
    EXPECT_TRUE(same);
    // The file is the same bitmap behind a 14-byte file header.
    ASSERT_EQ(file.size(), native.size() + 14);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The size check above stops the test on a mismatch, so this comparison stays within both
    // buffers.
    EXPECT_TRUE(std::equal(native.begin(), native.end(), file.begin() + 14));
}

// The source is enabled once for the whole stack. As long as pages are pending, ending one
// transfer makes the next one ready without another enable.
TEST(TwainSourceManager, FeederPagesArePendingUntilItIsEmpty)
{
    TClient c;
    c.Reach(4);
    Choose(c, TWPT_GRAY, 8, 10);
    // The feeder has to be chosen in state 4, since capabilities can no longer be set once the
    // source is enabled.
    ASSERT_EQ(c.SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    ASSERT_EQ(c.Enable(false), MSG_XFERREADY);
    ASSERT_EQ(c.ProcessPostedEvent(), MSG_XFERREADY);
    int pages = 0;
    std::array<uint8_t, kPendingXfersSize> pending{};
    // The count is looked at after the page is taken, so at least one page is transferred. The
    // limit of 20 ends the loop if the count never reaches zero.
    do {
        std::array<uint8_t, kHandleSize> handle{};
        ASSERT_EQ(c.DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, handle), TWRC_XFERDONE);
        qm::FreeBlock(*ReadHandle(handle));
        ++pages;
        ASSERT_EQ(c.DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending), TWRC_SUCCESS);
    } while (ReadPendingXfers(pending)->Count != 0 && pages < 20);
    // The test backend's feeder is empty after 10 pages.
    EXPECT_EQ(pages, 10);
    std::array<uint8_t, kUserInterfaceSize> ui{};
    // The last end of transfer found nothing pending and went back to state 5, where disabling is
    // allowed.
    EXPECT_EQ(c.DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, ui), TWRC_SUCCESS);
}

// Sends records that are cut short, contradict themselves or name dead blocks. Each must be
// refused by its own check and leave the session usable, because later steps go on with the same
// client.
TEST(TwainSourceManager, BadRecordsAreRefusedWithoutBeingReadPast)
{
    TClient c;
    c.Reach(4);
    // A short origin identity.
    std::array<uint8_t, kStatusSize> status{};
    EXPECT_EQ(DSM_Entry(std::span<uint8_t>(c.App).first(100), {}, DG_CONTROL, DAT_STATUS, MSG_GET, status),
              TWRC_FAILURE);
    std::array<uint8_t, 100> shortIdentity{};
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, shortIdentity), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(false), TWCC_BADVALUE);

    // Containers that are short, of an unknown type, count past their block, or are no block at all.
    const auto setRaw = [&](uint16_t ConType, std::vector<uint8_t> Bytes, bool Live = true) {
        // Writes the raw bytes into a block of exactly their size, so that anything read beyond
        // them lies outside the block.
        const TBlockHandle block = qm::AllocateBlock(Bytes.size());
        std::copy(Bytes.begin(), Bytes.end(), qm::TLockedBlock(block).Bytes().begin());
        // Freed before the call, so the capability record carries a handle that no longer names a
        // block.
        if (!Live)
            qm::FreeBlock(block);
        std::array<uint8_t, kCapabilitySize> cap{};
        WriteCapability({ICAP_XFERMECH, ConType, block}, cap);
        const uint16_t rc = c.DS(DG_CONTROL, DAT_CAPABILITY, MSG_SET, cap);
        qm::FreeBlock(block);
        return rc;
    };
    // What is wrong with the container, its declared type, its bytes, and whether its block is
    // still allocated when the source sees it.
    struct TBad
    {
        const char* What;
        uint16_t ConType;
        std::vector<uint8_t> Bytes;
        bool Live;
    };
    // Numbers are stored low byte first. The counting enumeration claims 0x03E8 = 1000 items but
    // has 4 bytes of them, which is two. The array claims five and has one. The enumeration with
    // the bad index holds one item and calls number 4 the current one.
    const TBad bad[] = {
        {"short one value", TWON_ONEVALUE, {TWTY_UINT16, 0, 2, 0}, true},
        {"short range", TWON_RANGE, {TWTY_UINT16, 0, 0, 0, 0, 0, 2, 0}, true},
        {"unknown container", 9, {TWTY_UINT16, 0, 2, 0, 0, 0}, true},
        {"unknown item type", TWON_ONEVALUE, {0x77, 0, 2, 0, 0, 0}, true},
        {"enumeration counting past its block",
         TWON_ENUMERATION,
         {TWTY_UINT16, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0},
         true},
        {"array counting past its block", TWON_ARRAY, {TWTY_UINT16, 0, 5, 0, 0, 0, 2, 0}, true},
        {"enumeration whose current index is past its items",
         TWON_ENUMERATION,
         {TWTY_UINT16, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0},
         true},
        {"freed block", TWON_ONEVALUE, {TWTY_UINT16, 0, 2, 0, 0, 0}, false},
    };
    for (const TBad& b : bad) {
        EXPECT_EQ(setRaw(b.ConType, b.Bytes, b.Live), TWRC_FAILURE) << b.What;
        EXPECT_EQ(c.Condition(true), TWCC_BADVALUE) << b.What;
    }
    // The same bytes as the freed case, this time in a live block. Its success shows that the
    // refusals above came from the containers and not from the capability or the state.
    EXPECT_EQ(setRaw(TWON_ONEVALUE, {TWTY_UINT16, 0, 2, 0, 0, 0}), TWRC_SUCCESS) << "the good one";

    // Short capability, layout and user-interface records.
    std::array<uint8_t, 7> shortCap{};
    EXPECT_EQ(c.DS(DG_CONTROL, DAT_CAPABILITY, MSG_GET, shortCap), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(true), TWCC_BADVALUE);
    // One byte short of the record, the closest length that must still be refused.
    std::array<uint8_t, kImageLayoutSize - 1> shortLayout{};
    EXPECT_EQ(c.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, shortLayout), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(true), TWCC_BADVALUE);
    EXPECT_EQ(c.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, shortLayout), TWRC_FAILURE);
    std::array<uint8_t, kUserInterfaceSize - 1> shortUi{};
    EXPECT_EQ(c.DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, shortUi), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(true), TWCC_BADVALUE);

    // In a transfer: an event or a buffer that is not a live block.
    ASSERT_EQ(c.Enable(false), MSG_XFERREADY);
    // The message posted by the enable stays in the queue meanwhile, so the good event below can
    // still bring the session to state 6.
    std::array<uint8_t, kEventSize> event{};
    WriteEvent({0xFFFFFFF0u, 0}, event);
    EXPECT_EQ(c.DS(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, event), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(true), TWCC_BADVALUE);
    ASSERT_EQ(c.ProcessPostedEvent(), MSG_XFERREADY);
    std::array<uint8_t, kImageMemXferSize> strip{};
    // The same record is written again for each attempt. The refused transfers must not start the
    // page, or the good one at the end would not begin with its first row.
    TImageMemXfer s;
    s.Flags = TWMF_APPOWNS | TWMF_HANDLE;
    s.Length = 1 << 16;
    s.TheMem = 0xFFFFFFF0u;
    WriteImageMemXfer(s, strip);
    EXPECT_EQ(c.DS(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, strip), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(true), TWCC_BADVALUE);
    // A buffer shorter than one row holds nothing.
    s.TheMem = qm::AllocateBlock(2);
    // Here the length agrees with the block. It is refused because not even one row fits.
    s.Length = 2;
    WriteImageMemXfer(s, strip);
    EXPECT_EQ(c.DS(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, strip), TWRC_FAILURE);
    EXPECT_EQ(c.Condition(true), TWCC_BADVALUE);
    qm::FreeBlock(s.TheMem);
    // A length claiming more than the block holds: one row is written, and nothing past the block.
    std::array<uint8_t, kSetupMemXferSize> setup{};
    ASSERT_EQ(c.DS(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, setup), TWRC_SUCCESS);
    // The least buffer size is one row, so it measures both the block and the expected result.
    const uint32_t row = ReadSetupMemXfer(setup)->MinBufSize;
    s.TheMem = qm::AllocateBlock(row);
    s.Length = 1 << 16;
    // Without this the claimed length might not exceed the block, and the case would prove
    // nothing.
    ASSERT_LT(row, s.Length);
    WriteImageMemXfer(s, strip);
    // Success and not TWRC_XFERDONE, since one row does not finish the page.
    EXPECT_EQ(c.DS(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, strip), TWRC_SUCCESS);
    EXPECT_EQ(ReadImageMemXfer(strip)->Rows, 1u);
    EXPECT_EQ(ReadImageMemXfer(strip)->BytesWritten, row);
    qm::FreeBlock(s.TheMem);
}

// The switch is shared by the whole process, so it has to be turned on again before the test ends.
// The check in between is an EXPECT, so a failure there cannot skip that.
TEST(TwainSourceManager, NotInstalledAnswersNothing)
{
    TClient c;
    qm::twain::SetSourceManagerInstalled(false);
    std::array<uint8_t, kHandleSize> parent{};
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, parent), TWRC_FAILURE);
    qm::twain::SetSourceManagerInstalled(true);
    EXPECT_TRUE(qm::twain::SourceManagerInstalled());
    // The same record is accepted once the manager is installed, so the switch alone caused the
    // refusal.
    EXPECT_EQ(c.Mgr(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, parent), TWRC_SUCCESS);
}

TEST(TwainRecords, IdentityStringsAreCutTo33CharactersAndFix32Rounds)
{
    TIdentity i;
    // Longer than the field on purpose: of 40 characters 33 are kept, which leaves room for the
    // closing zero.
    i.ProductName = std::string(40, 'n');
    i.Manufacturer = "Vendor";
    std::array<uint8_t, kIdentitySize> bytes{};
    ASSERT_TRUE(WriteIdentity(i, bytes));
    // The product name is the record's last field, so the last byte is its closing zero even when
    // the text was cut.
    EXPECT_EQ(bytes[kIdentitySize - 1], 0);
    EXPECT_EQ(ReadIdentity(bytes)->ProductName, std::string(33, 'n'));
    EXPECT_EQ(ReadIdentity(bytes)->Manufacturer, "Vendor");
    // A span shorter than the record is refused whole, for writing as well as reading, and is not
    // filled in part.
    EXPECT_FALSE(WriteIdentity(i, std::span<uint8_t>(bytes).first(155)));
    EXPECT_FALSE(ReadIdentity(std::span<uint8_t>(bytes).first(155)));

    // A value such as 2.2 has no exact form in 16 binary places, so a difference of up to one
    // step, 1 / 65536, is accepted.
    for (const double v : {0.0, 1.0, 75.0, -1.0, 2.2, -0.5, 1200.0})
        EXPECT_NEAR(Fix32ToDouble(Fix32FromDouble(v)), v, 1.0 / 65536) << v;
    EXPECT_EQ(Fix32FromDouble(-1.0), 0x0000FFFFu) << "whole part -1, no fraction";
    // The whole part sits in the low half and the fraction in the high half: 2 gives 0x0002, and
    // 0.5 * 65536 = 32768 gives 0x8000.
    EXPECT_EQ(Fix32FromDouble(2.5), 0x80000002u);
    // The largest value the format holds: 32767 in the whole part and 65535 in the fraction.
    EXPECT_EQ(Fix32ToDouble(Fix32FromDouble(1e9)), 32767 + 65535 / 65536.0) << "clamped";
    // Not a number has no counterpart in the format and becomes zero.
    EXPECT_EQ(Fix32FromDouble(std::nan("")), 0u);
}

// Tests the reader alone, without a source, so it shows which containers are refused for their
// layout and which are left to the caller to judge.
TEST(TwainRecords, ContainersAreReadWithinTheirBlock)
{
    // The last field says whether the reader must give a container or nothing.
    struct TCase
    {
        const char* What;
        uint16_t ConType;
        std::vector<uint8_t> Bytes;
        bool Read;
    };
    // A count of 0xFFFFFFFF also tests the arithmetic. With 2-byte items and a 6-byte head, the
    // size in 32 bits would wrap round to 4 and seem to fit the 8-byte block.
    const TCase cases[] = {
        {"array of all counts in a short block", TWON_ARRAY, {TWTY_UINT16, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0}, false},
        {"enumeration of all counts in a short block",
         TWON_ENUMERATION,
         {TWTY_UINT16, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
         false},
        {"array of two items with one there", TWON_ARRAY, {TWTY_UINT16, 0, 2, 0, 0, 0, 7, 0}, false},
        {"array of one item", TWON_ARRAY, {TWTY_UINT16, 0, 1, 0, 0, 0, 7, 0}, true},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        const TBlockHandle block = qm::AllocateBlock(k.Bytes.size());
        std::copy(k.Bytes.begin(), k.Bytes.end(), qm::TLockedBlock(block).Bytes().begin());
        const auto got = ReadContainer(block, k.ConType);
        // Freed before the assertions, which leave the test at once when they fail. The container
        // holds its own copy of the items.
        qm::FreeBlock(block);
        ASSERT_EQ(got.has_value(), k.Read);
        if (got) {
            EXPECT_EQ(got->Items, std::vector<uint32_t>{7});
        }
    }
    // An enumeration whose current index is past its items reads as it is, for its user to refuse; its items
    // start right after the two indices.
    const std::vector<uint8_t> past = {TWTY_UINT16, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 9, 0};
    const TBlockHandle block = qm::AllocateBlock(past.size());
    std::copy(past.begin(), past.end(), qm::TLockedBlock(block).Bytes().begin());
    const auto got = ReadContainer(block, TWON_ENUMERATION);
    qm::FreeBlock(block);
    ASSERT_TRUE(got.has_value());
    // The index is passed on although there is a single item, so a user of the container has to
    // check it before using it. Setting a capability with such a container is refused.
    EXPECT_EQ(got->CurrentIndex, 4u);
    // The item begins at byte 14: 2 for the type, 4 for the count and 4 for each index.
    EXPECT_EQ(got->Items, std::vector<uint32_t>{9});
}

// Devices whose names agree in the 33 characters an identity holds.
TEST(TwainSourceList, DevicesAlikeInTheirFirstCharactersAreTwoSources)
{
    // Exactly as long as the field, so the parts that tell the devices apart are cut off in both
    // names.
    const std::string common(33, 'd');
    const std::vector<qm::scanner::TScannerDeviceInfo> devices = {
        {common + ":first", "Vendor", "Model", "flatbed scanner"},
        {common + ":second", "Vendor", "Model", "flatbed scanner"},
    };
    TSourceList list;
    // The counter is the caller's, and the list moves it on for each device it has not met before:
    // two new devices take it from 10 to 12.
    uint32_t nextId = 10;
    const std::vector<TListedSource> sources = list.Update(devices, nextId);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].Identity.ProductName, common);
    EXPECT_EQ(sources[1].Identity.ProductName, common);
    EXPECT_NE(sources[0].Identity.Id, sources[1].Identity.Id);
    EXPECT_EQ(nextId, 12u);
    // Each identity finds its own device; a name alone finds the first.
    for (const TListedSource& s : sources) {
        // The names are equal, so the Id has to decide which of the two is meant.
        const TListedSource* found = list.Find(s.Identity);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Device, s.Device);
    }
    // No Id is set, which leaves the name as the one thing to search by.
    TIdentity byName;
    byName.ProductName = common;
    EXPECT_EQ(list.Find(byName)->Device, devices[0].Name);
    // Listed again, in another order and with a device gone, each keeps its Id.
    const std::vector<TListedSource> again = list.Update({devices[1]}, nextId);
    ASSERT_EQ(again.size(), 1u);
    // This device was second before and is now alone in the list. Its Id must follow the device,
    // not the position or the shortened name.
    EXPECT_EQ(again[0].Identity.Id, sources[1].Identity.Id);
    // A device already known takes no new Id, so the counter stands still.
    EXPECT_EQ(nextId, 12u);
    EXPECT_EQ(list.Find(sources[0].Identity), list.Find(byName)) << "its Id gone, the name is what is left";
}

// The transfer's default file, when the temporary folder the environment names is not there.
TEST(TwainSourceManager, ABadTemporaryFolderStillGivesAFileOfThisProcess)
{
    // The client has to be made before the variable is changed, because its own file name is built
    // from the temporary folder, and asking for that folder throws when it does not exist.
    TClient c;
    // Put back as it was whatever the test does, for the tests after it.
    struct TBadTmpdir
    {
        // Used later only to tell whether the variable was set at all. The text behind the pointer
        // may not survive setenv.
        const char* Before = std::getenv("TMPDIR");
        // A copy of the old value, made before the constructor's body overwrites the variable.
        const std::string Kept = Before != nullptr ? Before : "";
        TBadTmpdir() { setenv("TMPDIR", "/nonexistent/quillmere", 1); }
        // A variable that was not set is removed again, not left behind as an empty one.
        ~TBadTmpdir() { Before != nullptr ? setenv("TMPDIR", Kept.c_str(), 1) : unsetenv("TMPDIR"); }
    };
    {
        // The bad folder is in force just while the source is opened, since that is when the
        // default file name is chosen.
        const TBadTmpdir bad;
        c.Reach(4); // the source is made here
    }
    std::array<uint8_t, kSetupFileXferSize> setup{};
    ASSERT_EQ(c.DS(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, setup), TWRC_SUCCESS);
    const std::filesystem::path file = ReadSetupFileXfer(setup)->FileName;
    // The name need not exist as a file yet, but its folder must, or the transfer could not create
    // it.
    EXPECT_TRUE(std::filesystem::is_directory(file.parent_path())) << file;
    // The process number keeps two programs that fall back on the same folder from writing to one
    // file.
    EXPECT_NE(file.filename().string().find(std::to_string(getpid())), std::string::npos) << file;
}

// Enables a source without its dialog and hands it the message it posted: the transfer is then ready (state 6).
void EnableWithoutDialog(TScannerSource& Source, TWinControl& Window)
{
    // The counterpart of TClient's Enable and ProcessPostedEvent for a source used without the
    // manager. The assertions here only leave this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    std::array<uint8_t, kUserInterfaceSize> ui{};
    WriteUserInterface({0, 0, Window.GetHandle()}, ui);
    ASSERT_EQ(Source.Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, ui), TWRC_SUCCESS);
    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, Window.GetHandle(), PM_REMOVE));
    const TBlockHandle message = qm::AllocateBlock(kWindowMessageSize);
    WriteWindowMessage({msg.hwnd, msg.message, static_cast<uint32_t>(msg.wParam), static_cast<int32_t>(msg.lParam)},
                       qm::TLockedBlock(message).Bytes());
    std::array<uint8_t, kEventSize> event{};
    WriteEvent({message, 0}, event);
    ASSERT_EQ(Source.Entry(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, event), TWRC_DSEVENT);
    qm::FreeBlock(message);
    // Confirms that the event was taken in, so that a transfer in the calling test does not fail
    // for the state.
    ASSERT_EQ(Source.State(), 6);
}

// Leaves SANE on the way out (after the source), so that the next test or case starts from the device's defaults.
struct TLeaveSane
{
    ~TLeaveSane() { qm::scanner::ShutdownScanners(); }
};

// A colour page scanned in three passes, one colour each, is still three samples a pixel: the buffer sizes offered
// before the scan hold a whole row, and a buffer of that least size takes one.
TEST(TwainScannerSource, ThreePassColourBuffersHoldAWholeRow)
{
    qm::test::KeepTestBackendLoaded();
    // Declared before the scanner and the source, because locals are destroyed in reverse order
    // and SANE may only be left when the device is closed.
    const TLeaveSane leaveSane;
    std::unique_ptr<qm::scanner::TScanner> scanner = qm::scanner::TScanner::Open("test:0");
    ASSERT_NE(scanner, nullptr);
    // The source takes over the scanner below. The object itself does not move, so this reference
    // stays valid as long as the source lives.
    qm::scanner::TScanner& options = *scanner;
    qm::test::ApplySaneSettings(options,
                                {{"mode", "Color"}, {"depth", "8"}, {"three-pass", "1"}, {"resolution", "10"}});
    const auto params = options.Parameters();
    ASSERT_TRUE(params);
    ASSERT_EQ(params->Frame, qm::scanner::TFrameKind::Red) << "the first of three frames";
    // The device reports one colour per pass, but a row handed to the application holds all three:
    // 31 pixels would need 93 bytes.
    const uint32_t row = static_cast<uint32_t>(params->PixelsPerLine) * 3;
    const TComponentPtr<TWinControl> window = MakeComponent<TWinControl>(nullptr);
    TIdentity identity;
    identity.Id = 7;
    TScannerSource source(identity, std::move(scanner));
    std::array<uint8_t, kSetupMemXferSize> setup{};
    // Asked before the source is enabled, so the sizes must come from the settings and not from a
    // scan under way.
    ASSERT_EQ(source.Entry(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, setup), TWRC_SUCCESS);
    EXPECT_EQ(ReadSetupMemXfer(setup)->MinBufSize, row);
    // A buffer of the preferred size holds whole rows with nothing left over.
    EXPECT_EQ(ReadSetupMemXfer(setup)->Preferred % row, 0u);

    ASSERT_NO_FATAL_FAILURE(EnableWithoutDialog(source, *window));
    const TBlockHandle mem = qm::AllocateBlock(ReadSetupMemXfer(setup)->MinBufSize);
    TImageMemXfer s;
    s.Compression = TWON_DONTCARE16;
    s.BytesPerRow = s.Columns = s.Rows = s.XOffset = s.YOffset = s.BytesWritten = TWON_DONTCARE32;
    s.Flags = TWMF_APPOWNS | TWMF_HANDLE;
    // Exactly the least size offered. If that counted a single colour, the row would not fit and
    // the transfer would be refused.
    s.Length = ReadSetupMemXfer(setup)->MinBufSize;
    s.TheMem = mem;
    std::array<uint8_t, kImageMemXferSize> strip{};
    WriteImageMemXfer(s, strip);
    EXPECT_EQ(source.Entry(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, strip), TWRC_SUCCESS) << source.Condition();
    EXPECT_EQ(ReadImageMemXfer(strip)->Rows, 1u);
    EXPECT_EQ(ReadImageMemXfer(strip)->BytesPerRow, row);
    qm::FreeBlock(mem);
}

// A jam while the feeder's next page is read ends the batch, but is no empty feeder: the caller is told.
TEST(TwainScannerSource, AJamAtTheNextPageIsReportedWithTheEndOfTheTransfer)
{
    // The status the backend is told to return, and the answer and condition expected at the end
    // of the transfer.
    struct TCase
    {
        const char* Status; // of the next page's read
        uint16_t ReturnCode;
        uint16_t Condition;
    };
    // The two cases differ in the status alone. An empty feeder is the normal end of a batch and
    // gives success, whereas a jam needs the user's attention.
    for (const TCase& k : {TCase{"SANE_STATUS_JAMMED", TWRC_CHECKSTATUS, TWCC_PAPERJAM},
                           TCase{"SANE_STATUS_NO_DOCS", TWRC_SUCCESS, TWCC_SUCCESS}}) {
        SCOPED_TRACE(k.Status);
        qm::test::KeepTestBackendLoaded();
        const TLeaveSane leaveSane;
        std::unique_ptr<qm::scanner::TScanner> scanner = qm::scanner::TScanner::Open("test:0");
        ASSERT_NE(scanner, nullptr);
        // Kept so that the backend's options can still be changed after the source has taken over
        // the scanner.
        qm::scanner::TScanner& options = *scanner;
        const TComponentPtr<TWinControl> window = MakeComponent<TWinControl>(nullptr);
        TIdentity identity;
        identity.Id = 7;
        TScannerSource source(identity, std::move(scanner));
        // The feeder is switched on through the capability, as an application would do it, because
        // it is the source that has to know about further pages.
        std::array<uint8_t, kCapabilitySize> cap{};
        TContainer on;
        on.ItemType = TWTY_BOOL;
        on.Items = {1};
        const TBlockHandle value = WriteContainer(on);
        WriteCapability({CAP_FEEDERENABLED, TWON_ONEVALUE, value}, cap);
        ASSERT_EQ(source.Entry(DG_CONTROL, DAT_CAPABILITY, MSG_SET, cap), TWRC_SUCCESS);
        qm::FreeBlock(value);
        // Pages far smaller than a pipe's buffer: the backend's reader has ended by the time a failure cancels it.
        qm::test::ApplySaneSettings(options, {{"mode", "Gray"}, {"resolution", "10"}});
        ASSERT_NO_FATAL_FAILURE(EnableWithoutDialog(source, *window));
        std::array<uint8_t, kHandleSize> handle{};
        // The first page must succeed, so the failing status is set only after it.
        ASSERT_EQ(source.Entry(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, handle), TWRC_XFERDONE);
        qm::FreeBlock(*ReadHandle(handle));
        qm::test::ApplySaneSettings(options, {{"read-return-value", k.Status}});
        std::array<uint8_t, kPendingXfersSize> pending{};
        // Ending the transfer is what makes the source try the next page, so a failure of that
        // read shows up in this call's return code.
        EXPECT_EQ(source.Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending), k.ReturnCode);
        EXPECT_EQ(source.Condition(), k.Condition);
        // No page is pending in either case, so the count cannot tell a jam from an empty feeder.
        // Only the return code and the condition do.
        EXPECT_EQ(ReadPendingXfers(pending)->Count, 0);
        // The batch is over after a jam as well, and the source can be disabled from here in the
        // normal way.
        EXPECT_EQ(source.State(), 5);
    }
}

} // namespace
} // namespace qm::twain_source_manager_test
