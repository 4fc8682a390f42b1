#include "io/acquire/twain_session.h"

#include "io/acquire/twain_log.h"
#include "io/acquire/twain_transfer.h"
#include "platform/base/flag_scope.h"
#include "platform/base/movable_blocks.h"
#include "platform/services/twain/source_manager.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/hidden_window.h"
#include "platform/ui/windows/window.h"

#include <cstdio>

using namespace qm::twain;
using qm::AllocateBlock;
using qm::FreeBlock;
using qm::TBlockHandle;
using qm::TLockedBlock;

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

// What went wrong: after a failure, the condition the manager (or the source) reports when asked at once; any
// other code names itself, since asking after a call that worked would only answer that it worked.
std::string ResultText(TCVTWainSession& S, std::span<const uint8_t> Destination, uint16_t Code)
{
    if (Code != TWRC_FAILURE && Code != TWRC_CHECKSTATUS)
        return ReturnCodeName(Code);
    std::array<uint8_t, kStatusSize> status{};
    uint16_t rc = TWRC_FAILURE;
    try {
        rc = S.Entry(S.AppIdentity, Destination, DG_CONTROL, DAT_STATUS, MSG_GET, status);
    } catch (...) {
        rc = TWRC_FAILURE;
    }
    const std::optional<uint16_t> condition = rc == TWRC_SUCCESS ? ReadStatus(status) : std::nullopt;
    return condition ? CVTW_ConditionText(*condition) : "Status not available";
}

bool Call(TCVTWainSession& S, const char* Name, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
          uint16_t MSG, std::span<uint8_t> Data)
{
    S.ReturnCode = TWRC_FAILURE;
    if (S.Entry != nullptr) {
        // The manager and the sources are a device's code: whatever they throw ends the call as a failure.
        try {
            S.ReturnCode = S.Entry(S.AppIdentity, Destination, DG, DAT, MSG, Data);
        } catch (...) {
        }
    }
    if (S.ReturnCode != TWRC_SUCCESS && S.Params != nullptr) {
        const std::string text = S.Entry != nullptr ? ResultText(S, Destination, S.ReturnCode) : "No source manager";
        S.Params->LastResultCode = S.ReturnCode;
        S.Params->LastResultText = text;
        CVTW_Log(std::string(Name) + " : " + text);
    }
    return S.ReturnCode == TWRC_SUCCESS;
}

void EnableRecordedWindows(TCVTWainSession& S)
{
    if (!S.DisabledWindows)
        return;
    qm::EnableTaskWindows(*S.DisabledWindows);
    S.DisabledWindows.reset();
}

bool ParentCall(TCVTWainSession& S, uint16_t MSG, HWND Window)
{
    std::array<uint8_t, kHandleSize> parent{};
    WriteHandle(Window, parent);
    return CVTW_Mgr(S, DG_CONTROL, DAT_PARENT, MSG, parent);
}

bool UserInterfaceCall(TCVTWainSession& S, uint16_t MSG)
{
    std::array<uint8_t, kUserInterfaceSize> record{};
    WriteUserInterface(S.UserInterface, record);
    return CVTW_DS(S, DG_CONTROL, DAT_USERINTERFACE, MSG, record);
}

bool PendingXfersCall(TCVTWainSession& S, uint16_t MSG)
{
    std::array<uint8_t, kPendingXfersSize> record{};
    const bool ok = CVTW_DS(S, DG_CONTROL, DAT_PENDINGXFERS, MSG, record);
    if (ok)
        S.PendingXfers = ReadPendingXfers(record).value_or(TPendingXfers{});
    return ok;
}

std::string ProductNameOf(const TCVTWainIdentity& Identity)
{
    const std::optional<TIdentity> id = ReadIdentity(Identity);
    return id ? id->ProductName : std::string();
}

} // namespace

void CVTW_InitSession(TCVTWainSession& S)
{
    S.State = 1;
    S.PreviousActiveWindow = GetActiveWindow();
    S.CloseSourceRequested = false;
    S.Invert1Bit = false;
    S.Busy = false;
    S.NativePixelFormat = false;
    S.Params = nullptr;
    S.DisabledWindows.reset();
    S.AppIdentity.fill(0);
    WriteIdentity(DefaultAppIdentity(), S.AppIdentity);
}

void CVTW_SetAppIdentity(TCVTWainSession& S)
{
    if (S.Params == nullptr)
        return;
    TIdentity app = *ReadIdentity(S.AppIdentity);
    app.Info = S.Params->GetAppVersionInfo();
    app.Manufacturer = S.Params->GetAppManufacturer();
    app.ProductFamily = S.Params->GetAppProductFamily();
    app.ProductName = S.Params->GetAppProductName();
    WriteIdentity(app, S.AppIdentity);
}

bool CVTW_Mgr(TCVTWainSession& S, uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
{
    return Call(S, "CVTW_Mgr", {}, DG, DAT, MSG, Data);
}

bool CVTW_DS(TCVTWainSession& S, uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
{
    return Call(S, "CVTW_DS", S.SourceIdentity, DG, DAT, MSG, Data);
}

bool CVTW_LoadSourceManager(TCVTWainSession& S)
{
    CVTW_Log("CVTW_LoadSourceManager");
    if (S.State >= 2 || (S.Shared != nullptr && S.Shared->Library)) {
        if (S.State < 2) {
            S.Library = true;
            S.Entry = S.Shared->Entry;
            S.State = 2;
        }
        CVTW_Log("  CVTW_LoadSourceManager : already loaded");
        return true;
    }
    // Loading the manager is asking whether ours is installed: nothing is loaded when it is not, and the next
    // session asks again.
    if (!SourceManagerInstalled())
        return false;
    CVTW_Log("  CVTW_LoadSourceManager : Load OK");
    S.Library = true;
    S.Entry = &DSM_Entry;
    S.State = 2;
    if (S.Shared != nullptr) {
        S.Shared->Library = true;
        S.Shared->Entry = S.Entry;
    }
    return true;
}

bool CVTW_UnloadSourceManager(TCVTWainSession& S, bool Forced)
{
    CVTW_Log("CVTW_UnloadSourceManager");
    if (Forced && S.Shared != nullptr && S.Shared->Library) {
        S.Shared->Library = false;
        S.Shared->Entry = nullptr;
        S.Library = false;
        S.Entry = nullptr;
        S.State = 1;
        CVTW_Log("  CVTW_UnloadSourceManager : Unload OK");
    } else if (S.State == 2) {
        S.Library = false;
        S.Entry = nullptr;
        S.State = 1;
        CVTW_Log("  CVTW_UnloadSourceManager not Unloaded, for future uses");
    }
    return S.State == 1;
}

HWND CreateProxyWindow(TCVTWainSession& S)
{
    CVTW_Log("CreateProxyWindow");
    if (S.Shared != nullptr && IsWindow(S.Shared->Proxy)) {
        CVTW_Log("  CreateProxyWindow : already created");
        return S.Shared->Proxy;
    }
    const HWND proxy = CreateHiddenWindow("Acquire Proxy", S.OwnerWindow);
    Application()->ProcessMessages();
    if (S.Shared != nullptr)
        S.Shared->Proxy = proxy;
    CVTW_Log("  CreateProxyWindow : created");
    return proxy;
}

void DestroyProxyWindow(TCVTWainSession& S, bool Forced)
{
    CVTW_Log("DestroyProxyWindow");
    if (!Forced) {
        CVTW_Log("  DestroyProxyWindow : not destroyed, for future uses");
        return;
    }
    if (S.Shared != nullptr) {
        if (IsWindow(S.Shared->Proxy))
            DestroyHiddenWindow(S.Shared->Proxy);
        S.Shared->Proxy = 0;
    }
    CVTW_Log("  DestroyProxyWindow : destroyed");
}

bool CVTW_OpenSourceManager(TCVTWainSession& S, HWND Window)
{
    CVTW_Log("CVTW_OpenSourceManager");
    S.ParentWindow = Window;
    if (ParentCall(S, MSG_OPENDSM, Window))
        S.State = 3;
    return LogOutcome("CVTW_OpenSourceManager", S.State == 3);
}

bool CVTW_CloseSourceManager(TCVTWainSession& S, HWND Window)
{
    CVTW_Log("CVTW_CloseSourceManager");
    CVTW_EmptyMessageQueue(S);
    S.ReturnCode = TWRC_SUCCESS;
    if (S.State == 3 && ParentCall(S, MSG_CLOSEDSM, Window))
        S.State = 2;
    return LogOutcome("CVTW_CloseSourceManager", S.State <= 2);
}

void CVTW_ForEachSource(TCVTWainSession& S, const std::function<bool(const TCVTWainIdentity&)>& Visit)
{
    uint16_t msg = MSG_GETFIRST;
    for (int32_t i = 0; i < kMaxSourcesWalked; ++i, msg = MSG_GETNEXT) {
        TCVTWainIdentity id{};
        if (!CVTW_Mgr(S, DG_CONTROL, DAT_IDENTITY, msg, id) || !Visit(id))
            return;
    }
}

bool CVTW_OpenSource(TCVTWainSession& S)
{
    CVTW_Log("CVTW_OpenSource");
    if (S.State != 3) {
        CVTW_Log("  CVTW_OpenSource : already loaded");
        return false;
    }
    // The caller has read the source list: reading it now would need the manager this session holds open.
    const std::string name = S.Params != nullptr && S.Params->GetSourceListValid()
                                 ? S.Params->GetSourceName(S.Params->GetSelectedSource())
                                 : std::string();
    // No name, or a name no installed source carries any more: the zero-filled identity opens the default source.
    S.SourceIdentity.fill(0);
    if (!name.empty())
        CVTW_ForEachSource(S, [&](const TCVTWainIdentity& Id) {
            if (ProductNameOf(Id) != name)
                return true;
            S.SourceIdentity = Id;
            return false;
        });
    if (CVTW_Mgr(S, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, S.SourceIdentity))
        S.State = 4;
    return LogOutcome("CVTW_OpenSource", S.State == 4);
}

bool CVTW_CloseSource(TCVTWainSession& S)
{
    CVTW_Log("CVTW_CloseSource");
    S.Stop = true;
    S.ReturnCode = TWRC_SUCCESS;
    if (S.State == 5)
        CVTW_DisableSource(S);
    if (S.State == 4 && CVTW_Mgr(S, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, S.SourceIdentity))
        S.State = 3;
    return LogOutcome("CVTW_CloseSource", S.State <= 3);
}

bool CVTW_EnableSource(TCVTWainSession& S, HWND Window)
{
    CVTW_Log("CVTW_EnableSource");
    if (S.State != 4) {
        CVTW_Log("  CVTW_EnableSource : already enabled");
        return false;
    }
    S.UserInterface.ShowUI = S.HideDialog ? 0 : 0xFFFF;
    S.UserInterface.hParent = Window;
    S.UserInterface.ModalUI = S.Modal ? 0xFFFF : 0;
    CVTW_Log("  CVTW_EnableSource : ShowUI=" + std::to_string(static_cast<int16_t>(S.UserInterface.ShowUI)) +
             " hParent=" + std::to_string(static_cast<int32_t>(Window)) +
             " ModalUI=" + std::to_string(static_cast<int16_t>(S.UserInterface.ModalUI)));
    // The user works only with the source's dialog while the source is enabled.
    EnableRecordedWindows(S);
    S.DisabledWindows = qm::DisableTaskWindows(0);
    // A source may enable with a changed setting; any other answer, known or not, leaves it at 4.
    UserInterfaceCall(S, MSG_ENABLEDS);
    if (S.ReturnCode == TWRC_SUCCESS || S.ReturnCode == TWRC_CHECKSTATUS)
        S.State = 5;
    return LogOutcome("CVTW_EnableSource", S.State == 5);
}

bool CVTW_DisableSource(TCVTWainSession& S)
{
    CVTW_Log("CVTW_DisableSource");
    S.Stop = true;
    if (S.State == 5 && UserInterfaceCall(S, MSG_DISABLEDS))
        S.State = 4;
    EnableRecordedWindows(S);
    CVTW_EmptyMessageQueue(S);
    return LogOutcome("CVTW_DisableSource", S.State <= 4);
}

bool CVTW_AbortAllPendingXfers(TCVTWainSession& S)
{
    CVTW_Log("CVTW_AbortAllPendingXfers");
    S.Stop = true;
    if (S.State == 7 && PendingXfersCall(S, MSG_ENDXFER))
        S.State = S.PendingXfers.Count != 0 ? 6 : 5;
    if (S.State == 6 && PendingXfersCall(S, MSG_RESET))
        S.State = 5;
    CVTW_EmptyMessageQueue(S);
    return LogOutcome("CVTW_AbortAllPendingXfers", S.State <= 5);
}

bool CVTW_MessageHook(TCVTWainSession& S, const TMsg& Msg)
{
    CVTW_Log("CVTW_MessageHook");
    if (S.State < 5)
        return false;
    CVTW_Log("CVTW_MessageHook : state>=5");
    TWindowMessage message;
    message.hwnd = Msg.hwnd;
    message.message = Msg.message;
    message.wParam = static_cast<uint32_t>(Msg.wParam);
    message.lParam = static_cast<int32_t>(Msg.lParam);
    const TBlockHandle block = AllocateBlock(kWindowMessageSize);
    {
        const TLockedBlock locked(block);
        if (locked)
            WriteWindowMessage(message, locked.Bytes());
    }
    std::array<uint8_t, kEventSize> record{};
    WriteEvent({block, MSG_NULL}, record);
    CVTW_DS(S, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, record);
    FreeBlock(block);
    const uint16_t twMessage = ReadEvent(record).value_or(TEvent{}).TWMessage;
    CVTW_Log("CVTW_MessageHook : event.msg=$" + Hex4(twMessage));
    const bool sourceEvent = S.ReturnCode == TWRC_DSEVENT;
    switch (twMessage) {
    case MSG_NULL:
        CVTW_Log("  CVTW_MessageHook : MSG_NULL");
        break;
    case MSG_XFERREADY:
        // A second ready event while a transfer is handled starts nothing: the source already had its answer.
        if (S.Busy)
            break;
        {
            // Lowered however the transfer ends: a page callback that throws must not stop every later page.
            const qm::TFlagScope busy(S.Busy);
            S.State = 6;
            if (S.Multi)
                CVTW_XferReadyMulti(S);
            else
                CVTW_XferReady(S);
            if (S.CloseSourceRequested)
                CVTW_DisableSource(S);
        }
        CVTW_Log("  CVTW_MessageHook : processed MSG_XFERREADY");
        break;
    case MSG_CLOSEDSREQ:
        CVTW_Log("  CVTW_MessageHook : processed MSG_CLOSEDSREQ");
        CVTW_DisableSource(S);
        if (!S.Modal)
            S.ReleaseRequested = true;
        break;
    default:
        break;
    }
    if (S.Modal)
        CVTW_Log("CVTW_MessageHook : end");
    return sourceEvent;
}

void CVTW_EmptyMessageQueue(TCVTWainSession& S)
{
    CVTW_Log("CVTW_EmptyMessageQueue");
    TMsg msg;
    while (PeekMessage(msg, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Not ours to take: the loop it was meant for must still see it.
            PostQuitMessage(static_cast<int32_t>(msg.wParam));
            break;
        }
        if (!CVTW_MessageHook(S, msg))
            DispatchMessage(msg);
    }
    CVTW_Log("  CVTW_EmptyMessageQueue : end");
}

void CVTW_ModalEventLoop(TCVTWainSession& S)
{
    CVTW_Log("CVTW_ModalEventLoop");
    S.Stop = false;
    TMsg msg;
    while (S.State > 4 && !S.Transferred && !S.Stop) {
        if (!GetMessage(msg, 0))
            break;
        CVTW_Log("CVTW_ModalEventLoop : event.msg=$" + Hex4(msg.message));
        // The loop stands in for the application's: a handler's exception must not end the acquisition.
        try {
            if (!CVTW_MessageHook(S, msg))
                DispatchMessage(msg);
        } catch (...) {
        }
    }
    S.Stop = false;
    CVTW_Log("CVTW_ModalEventLoop : end");
}
