#include "io/acquire/twain_session.h"

#include "core/base/progress.h"
#include "io/acquire/twain_log.h"
#include "platform/base/flag_scope.h"
#include "platform/base/movable_blocks.h"
#include "platform/services/twain/source_manager.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/hidden_window.h"
#include "platform/ui/windows/window.h"

#include <cstdio>

using qm::AllocateBlock;
using qm::FreeBlock;
using qm::TBlockHandle;
using qm::TLockedBlock;

namespace qm::twain_session {

using namespace qm::twain;

namespace {

// More sources than any machine has installed: a manager still answering after this many keeps repeating itself.
constexpr int32_t kMaxSourcesWalked = 1024;

std::string Hex4(uint32_t Value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", Value & 0xFFFF);
    return text;
}

// The step's closing line: its name, then whether it reached its state.
bool LogOutcome(const char* Step, bool Reached)
{
    CVTW_Log(std::string("  ") + Step + (Reached ? " : Ok" : " : FAILED!"));
    return Reached;
}

TIdentity DefaultAppIdentity()
{
    // Built whole rather than assigned field by field: GCC 12 warns falsely on assigning a literal to a string
    // member here once the function is inlined.
    return TIdentity{.Id = 0,
                     .MajorNum = 1,
                     .MinorNum = 0,
                     .Language = TWLG_USA,
                     .Country = TWCY_USA,
                     .Info = " ",
                     .ProtocolMajor = 1,
                     .ProtocolMinor = 9,
                     .SupportedGroups = DG_CONTROL | DG_IMAGE,
                     .Manufacturer = " ",
                     .ProductFamily = " ",
                     .ProductName = " "};
}

std::string ReturnCodeName(uint16_t Code)
{
    switch (Code) {
    case TWRC_CANCEL:
        return "TWRC_CANCEL";
    case TWRC_DSEVENT:
        return "TWRC_DSEVENT";
    case TWRC_NOTDSEVENT:
        return "TWRC_NOTDSEVENT";
    case TWRC_XFERDONE:
        return "TWRC_XFERDONE";
    case TWRC_ENDOFLIST:
        return "TWRC_ENDOFLIST";
    default:
        return "Unknown return code " + std::to_string(Code);
    }
}

} // namespace
} // namespace qm::twain_session

TCVTWainSession::TCVTWainSession() : PreviousActiveWindow(GetActiveWindow())
{
    qm::twain::WriteIdentity(qm::twain_session::DefaultAppIdentity(), AppIdentity);
}

// What went wrong: after a failure, the condition the manager (or the source) reports when asked at once; any
// other code names itself, since asking after a call that worked would only answer that it worked.
std::string TCVTWainSession::ResultText(std::span<const uint8_t> Destination, uint16_t Code)
{
    if (Code != qm::twain::TWRC_FAILURE && Code != qm::twain::TWRC_CHECKSTATUS)
        return qm::twain_session::ReturnCodeName(Code);
    std::array<uint8_t, qm::twain::kStatusSize> status{};
    uint16_t rc = qm::twain::TWRC_FAILURE;
    try {
        rc = Entry(AppIdentity, Destination, qm::twain::DG_CONTROL, qm::twain::DAT_STATUS, qm::twain::MSG_GET, status);
    } catch (...) {
        rc = qm::twain::TWRC_FAILURE;
    }
    const std::optional<uint16_t> condition =
        rc == qm::twain::TWRC_SUCCESS ? qm::twain::ReadStatus(status) : std::nullopt;
    return condition ? CVTW_ConditionText(*condition) : "Status not available";
}

bool TCVTWainSession::Call(const char* Name, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
                           uint16_t MSG, std::span<uint8_t> Data)
{
    ReturnCode = qm::twain::TWRC_FAILURE;
    if (Entry != nullptr) {
        // The manager and the sources are a device's code: whatever they throw ends the call as a failure.
        try {
            ReturnCode = Entry(AppIdentity, Destination, DG, DAT, MSG, Data);
        } catch (...) {
        }
    }
    if (ReturnCode != qm::twain::TWRC_SUCCESS && Params != nullptr) {
        const std::string text = Entry != nullptr ? ResultText(Destination, ReturnCode) : "No source manager";
        Params->LastResultCode = ReturnCode;
        Params->LastResultText = text;
        CVTW_Log(std::string(Name) + " : " + text);
    }
    return ReturnCode == qm::twain::TWRC_SUCCESS;
}

void TCVTWainSession::EnableRecordedWindows()
{
    if (!DisabledWindows)
        return;
    qm::EnableTaskWindows(*DisabledWindows);
    DisabledWindows.reset();
}

bool TCVTWainSession::ParentCall(uint16_t MSG, HWND Window)
{
    std::array<uint8_t, qm::twain::kHandleSize> parent{};
    qm::twain::WriteHandle(Window, parent);
    return CVTW_Mgr(qm::twain::DG_CONTROL, qm::twain::DAT_PARENT, MSG, parent);
}

bool TCVTWainSession::UserInterfaceCall(uint16_t MSG)
{
    std::array<uint8_t, qm::twain::kUserInterfaceSize> record{};
    qm::twain::WriteUserInterface(UserInterface, record);
    return CVTW_DS(qm::twain::DG_CONTROL, qm::twain::DAT_USERINTERFACE, MSG, record);
}

bool TCVTWainSession::PendingXfersCall(uint16_t MSG)
{
    std::array<uint8_t, qm::twain::kPendingXfersSize> record{};
    const bool ok = CVTW_DS(qm::twain::DG_CONTROL, qm::twain::DAT_PENDINGXFERS, MSG, record);
    if (ok)
        PendingXfers = qm::twain::ReadPendingXfers(record).value_or(qm::twain::TPendingXfers{});
    return ok;
}

void TCVTWainSession::CVTW_SetAppIdentity()
{
    if (Params == nullptr)
        return;
    qm::twain::TIdentity app = *qm::twain::ReadIdentity(AppIdentity);
    app.Info = Params->GetAppVersionInfo();
    app.Manufacturer = Params->GetAppManufacturer();
    app.ProductFamily = Params->GetAppProductFamily();
    app.ProductName = Params->GetAppProductName();
    qm::twain::WriteIdentity(app, AppIdentity);
}

bool TCVTWainSession::CVTW_Mgr(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
{
    return Call("CVTW_Mgr", {}, DG, DAT, MSG, Data);
}

bool TCVTWainSession::CVTW_DS(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
{
    return Call("CVTW_DS", SourceIdentity, DG, DAT, MSG, Data);
}

bool TCVTWainSession::CVTW_LoadSourceManager()
{
    CVTW_Log("CVTW_LoadSourceManager");
    if (State >= 2 || (Shared != nullptr && Shared->Library)) {
        if (State < 2) {
            Library = true;
            Entry = Shared->Entry;
            State = 2;
        }
        CVTW_Log("  CVTW_LoadSourceManager : already loaded");
        return true;
    }
    // Loading the manager is asking whether ours is installed: nothing is loaded when it is not, and the next
    // session asks again.
    if (!qm::twain::SourceManagerInstalled())
        return false;
    CVTW_Log("  CVTW_LoadSourceManager : Load OK");
    Library = true;
    Entry = &qm::twain::DSM_Entry;
    State = 2;
    if (Shared != nullptr) {
        Shared->Library = true;
        Shared->Entry = Entry;
    }
    return true;
}

bool TCVTWainSession::CVTW_UnloadSourceManager(bool Forced)
{
    CVTW_Log("CVTW_UnloadSourceManager");
    if (Forced && Shared != nullptr && Shared->Library) {
        Shared->Library = false;
        Shared->Entry = nullptr;
        Library = false;
        Entry = nullptr;
        State = 1;
        CVTW_Log("  CVTW_UnloadSourceManager : Unload OK");
    } else if (State == 2) {
        Library = false;
        Entry = nullptr;
        State = 1;
        CVTW_Log("  CVTW_UnloadSourceManager not Unloaded, for future uses");
    }
    return State == 1;
}

HWND TCVTWainSession::CreateProxyWindow()
{
    CVTW_Log("CreateProxyWindow");
    if (Shared != nullptr && IsWindow(Shared->Proxy)) {
        CVTW_Log("  CreateProxyWindow : already created");
        return Shared->Proxy;
    }
    const HWND proxy = CreateHiddenWindow("Acquire Proxy", OwnerWindow);
    Application()->ProcessMessages();
    if (Shared != nullptr)
        Shared->Proxy = proxy;
    CVTW_Log("  CreateProxyWindow : created");
    return proxy;
}

void TCVTWainSession::DestroyProxyWindow(bool Forced)
{
    CVTW_Log("DestroyProxyWindow");
    if (!Forced) {
        CVTW_Log("  DestroyProxyWindow : not destroyed, for future uses");
        return;
    }
    if (Shared != nullptr) {
        if (IsWindow(Shared->Proxy))
            DestroyHiddenWindow(Shared->Proxy);
        Shared->Proxy = 0;
    }
    CVTW_Log("  DestroyProxyWindow : destroyed");
}

bool TCVTWainSession::CVTW_OpenSourceManager(HWND Window)
{
    CVTW_Log("CVTW_OpenSourceManager");
    ParentWindow = Window;
    if (ParentCall(qm::twain::MSG_OPENDSM, Window))
        State = 3;
    return qm::twain_session::LogOutcome("CVTW_OpenSourceManager", State == 3);
}

bool TCVTWainSession::CVTW_CloseSourceManager(HWND Window)
{
    CVTW_Log("CVTW_CloseSourceManager");
    CVTW_EmptyMessageQueue();
    ReturnCode = qm::twain::TWRC_SUCCESS;
    if (State == 3 && ParentCall(qm::twain::MSG_CLOSEDSM, Window))
        State = 2;
    return qm::twain_session::LogOutcome("CVTW_CloseSourceManager", State <= 2);
}

void TCVTWainSession::CVTW_ForEachSource(const std::function<bool(const TCVTWainIdentity&)>& Visit)
{
    uint16_t msg = qm::twain::MSG_GETFIRST;
    for (int32_t i = 0; i < qm::twain_session::kMaxSourcesWalked; ++i, msg = qm::twain::MSG_GETNEXT) {
        TCVTWainIdentity id{};
        if (!CVTW_Mgr(qm::twain::DG_CONTROL, qm::twain::DAT_IDENTITY, msg, id) || !Visit(id))
            return;
    }
}

bool TCVTWainSession::CVTW_OpenSource()
{
    CVTW_Log("CVTW_OpenSource");
    if (State != 3) {
        CVTW_Log("  CVTW_OpenSource : already loaded");
        return false;
    }
    // The caller has read the source list: reading it now would need the manager this session holds open.
    const std::string name = Params != nullptr && Params->GetSourceListValid()
                                 ? Params->GetSourceName(Params->GetSelectedSource())
                                 : std::string();
    // No name, or a name no installed source carries any more: the zero-filled identity opens the default source.
    SourceIdentity.fill(0);
    if (!name.empty())
        CVTW_ForEachSource([&](const TCVTWainIdentity& Id) {
            if (qm::twain::ReadProductName(Id) != name)
                return true;
            SourceIdentity = Id;
            return false;
        });
    if (CVTW_Mgr(qm::twain::DG_CONTROL, qm::twain::DAT_IDENTITY, qm::twain::MSG_OPENDS, SourceIdentity))
        State = 4;
    return qm::twain_session::LogOutcome("CVTW_OpenSource", State == 4);
}

bool TCVTWainSession::CVTW_CloseSource()
{
    CVTW_Log("CVTW_CloseSource");
    Stop = true;
    ReturnCode = qm::twain::TWRC_SUCCESS;
    if (State == 5)
        CVTW_DisableSource();
    if (State == 4 && CVTW_Mgr(qm::twain::DG_CONTROL, qm::twain::DAT_IDENTITY, qm::twain::MSG_CLOSEDS, SourceIdentity))
        State = 3;
    return qm::twain_session::LogOutcome("CVTW_CloseSource", State <= 3);
}

bool TCVTWainSession::CVTW_EnableSource(HWND Window)
{
    CVTW_Log("CVTW_EnableSource");
    if (State != 4) {
        CVTW_Log("  CVTW_EnableSource : already enabled");
        return false;
    }
    UserInterface.ShowUI = HideDialog ? 0 : 0xFFFF;
    UserInterface.hParent = Window;
    UserInterface.ModalUI = Modal ? 0xFFFF : 0;
    CVTW_Log("  CVTW_EnableSource : ShowUI=" + std::to_string(static_cast<int16_t>(UserInterface.ShowUI)) +
             " hParent=" + std::to_string(static_cast<int32_t>(Window)) +
             " ModalUI=" + std::to_string(static_cast<int16_t>(UserInterface.ModalUI)));
    // The user works only with the source's dialog while the source is enabled.
    EnableRecordedWindows();
    DisabledWindows = qm::DisableTaskWindows(0);
    // A source may enable with a changed setting; any other answer, known or not, leaves it at 4.
    UserInterfaceCall(qm::twain::MSG_ENABLEDS);
    if (ReturnCode == qm::twain::TWRC_SUCCESS || ReturnCode == qm::twain::TWRC_CHECKSTATUS)
        State = 5;
    return qm::twain_session::LogOutcome("CVTW_EnableSource", State == 5);
}

bool TCVTWainSession::CVTW_DisableSource()
{
    CVTW_Log("CVTW_DisableSource");
    Stop = true;
    if (State == 5 && UserInterfaceCall(qm::twain::MSG_DISABLEDS))
        State = 4;
    EnableRecordedWindows();
    CVTW_EmptyMessageQueue();
    return qm::twain_session::LogOutcome("CVTW_DisableSource", State <= 4);
}

bool TCVTWainSession::CVTW_AbortAllPendingXfers()
{
    CVTW_Log("CVTW_AbortAllPendingXfers");
    Stop = true;
    if (State == 7 && PendingXfersCall(qm::twain::MSG_ENDXFER))
        State = PendingXfers.Count != 0 ? 6 : 5;
    if (State == 6 && PendingXfersCall(qm::twain::MSG_RESET))
        State = 5;
    CVTW_EmptyMessageQueue();
    return qm::twain_session::LogOutcome("CVTW_AbortAllPendingXfers", State <= 5);
}

void TCVTWainSession::CVTW_ReportFailure()
{
    Failed = true;
    if (Progress != nullptr)
        qm::SetAborted(*Progress);
    if (FailureFlag != nullptr)
        *FailureFlag = true;
}

bool TCVTWainSession::CVTW_MessageHook(const TMsg& Msg)
{
    CVTW_Log("CVTW_MessageHook");
    if (State < 5)
        return false;
    CVTW_Log("CVTW_MessageHook : state>=5");
    qm::twain::TWindowMessage message;
    message.hwnd = Msg.hwnd;
    message.message = Msg.message;
    message.wParam = static_cast<uint32_t>(Msg.wParam);
    message.lParam = static_cast<int32_t>(Msg.lParam);
    const TBlockHandle block = AllocateBlock(qm::twain::kWindowMessageSize);
    {
        const TLockedBlock locked(block);
        if (locked)
            qm::twain::WriteWindowMessage(message, locked.Bytes());
    }
    std::array<uint8_t, qm::twain::kEventSize> record{};
    qm::twain::WriteEvent({block, qm::twain::MSG_NULL}, record);
    CVTW_DS(qm::twain::DG_CONTROL, qm::twain::DAT_EVENT, qm::twain::MSG_PROCESSEVENT, record);
    FreeBlock(block);
    const uint16_t twMessage = qm::twain::ReadEvent(record).value_or(qm::twain::TEvent{}).TWMessage;
    CVTW_Log("CVTW_MessageHook : event.msg=$" + qm::twain_session::Hex4(twMessage));
    const bool sourceEvent = ReturnCode == qm::twain::TWRC_DSEVENT;
    switch (twMessage) {
    case qm::twain::MSG_NULL:
        CVTW_Log("  CVTW_MessageHook : MSG_NULL");
        break;
    case qm::twain::MSG_XFERREADY:
        // A second ready event while a transfer is handled starts nothing: the source already had its answer.
        if (Busy)
            break;
        {
            // Lowered however the transfer ends: a page callback that throws must not stop every later page.
            const qm::TFlagScope busy(Busy);
            State = 6;
            if (XferReady != nullptr)
                XferReady(*this);
            if (CloseSourceRequested) {
                CVTW_DisableSource();
                // Nothing enables the source again: a modeless session would stay open with nothing to do, its
                // caller never told that it ended, as a modal acquisition ends here.
                if (!Modal)
                    ReleaseRequested = true;
            }
        }
        CVTW_Log("  CVTW_MessageHook : processed MSG_XFERREADY");
        break;
    case qm::twain::MSG_CLOSEDSREQ:
        CVTW_Log("  CVTW_MessageHook : processed MSG_CLOSEDSREQ");
        CVTW_DisableSource();
        if (!Modal)
            ReleaseRequested = true;
        break;
    default:
        break;
    }
    if (Modal)
        CVTW_Log("CVTW_MessageHook : end");
    return sourceEvent;
}

void TCVTWainSession::CVTW_EmptyMessageQueue()
{
    CVTW_Log("CVTW_EmptyMessageQueue");
    TMsg msg;
    while (PeekMessage(msg, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Not ours to take: the loop it was meant for must still see it.
            PostQuitMessage(static_cast<int32_t>(msg.wParam));
            break;
        }
        if (!CVTW_MessageHook(msg))
            DispatchMessage(msg);
    }
    CVTW_Log("  CVTW_EmptyMessageQueue : end");
}

void TCVTWainSession::CVTW_ModalEventLoop()
{
    CVTW_Log("CVTW_ModalEventLoop");
    Stop = false;
    TMsg msg;
    while (State > 4 && !Transferred && !Stop) {
        if (!GetMessage(msg, 0))
            break;
        CVTW_Log("CVTW_ModalEventLoop : event.msg=$" + qm::twain_session::Hex4(msg.message));
        // The loop stands in for the application's: a handler's exception must not end the acquisition.
        try {
            if (!CVTW_MessageHook(msg))
                DispatchMessage(msg);
        } catch (...) {
        }
    }
    Stop = false;
    CVTW_Log("CVTW_ModalEventLoop : end");
}
