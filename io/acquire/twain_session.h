// One TWAIN session from the application's side: its state, the protocol's states it walks, the calls into the
// source manager, and the steps that load, open, enable, disable and close the manager and the source, with the
// message handling that carries the source's events. Every step writes its lines to the TWAIN log. Sessions run
// on the user-interface thread.
//
// The session's parts are written over this class and it knows none of them: the capability negotiation
// (twain_negotiation.h), the transfers (twain_transfer.h, reached through the ready handler an acquisition sets),
// the modal acquisition (twain_acquire.h), the modeless one in its proxy window (twain_modeless.h) and the
// sessions that only ask something (twain_query.h).
#pragma once

#include "io/acquire/twain_params.h"
#include "platform/services/twain/twain_records.h"
#include "platform/ui/windows/messages.h"
#include "platform/ui/windows/window_enabling.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class TCVBitmap;
class TIOParamsVals;
class TCVProxyWin;
struct TProgressRec;

// Called once per page of a multi-page acquisition; the callee may point Parameters at the page's own parameters.
using TCVTWainPageCallBack = std::function<void(TCVBitmap& Page, TIOParamsVals*& Parameters)>;

class TCVTWainSession
{
public:
    // A fresh session in state 1: the window active now is made active again at its end, and the program
    // announces its default identity.
    TCVTWainSession();
    TCVTWainSession(const TCVTWainSession&) = delete;
    TCVTWainSession& operator=(const TCVTWainSession&) = delete;

    // The identity the parameters give the program (modal and modeless acquisitions only).
    void CVTW_SetAppIdentity();

    // A call to the manager itself, and one to the session's source; true when it returned TWRC_SUCCESS. No
    // exception leaves them. Any other code is recorded in the parameters and logged.
    bool CVTW_Mgr(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data);
    bool CVTW_DS(uint32_t DG, uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data);

    // The steps; each that changes the state answers whether it reached the state it aims at.
    bool CVTW_LoadSourceManager();
    bool CVTW_UnloadSourceManager(bool Forced);
    HWND CreateProxyWindow();
    void DestroyProxyWindow(bool Forced);
    bool CVTW_OpenSourceManager(HWND Window);
    bool CVTW_CloseSourceManager(HWND Window);
    bool CVTW_OpenSource();
    bool CVTW_CloseSource();
    bool CVTW_EnableSource(HWND Window);
    bool CVTW_DisableSource();
    bool CVTW_AbortAllPendingXfers();
    // The acquisition failed: the caller learns it through its progress record or its failure flag.
    void CVTW_ReportFailure();

    // Hands a message to the enabled source; true when it was the source's. The source's events are acted on
    // here: a page ready goes to the ready handler, a close request disables the source. A modeless session whose
    // source is disabled, by its request or after a transfer that ended the acquisition, asks to be released.
    bool CVTW_MessageHook(const TMsg& Msg);
    // Handles every message queued for the thread now; a WM_QUIT ends it and is queued again.
    void CVTW_EmptyMessageQueue();
    // Handles messages while the source is enabled, until a page is transferred, the session is stopped or a
    // WM_QUIT arrives.
    void CVTW_ModalEventLoop();

    // Walks the installed sources, each into a fresh zero-filled identity, while Visit answers true. The walk ends
    // at the end of the list and at the first call that fails, and a manager that never ends its list is not
    // followed further than any real one lists.
    void CVTW_ForEachSource(const std::function<bool(const TCVTWainIdentity&)>& Visit);

    // 1 before the session, 2 manager loaded, 3 manager open, 4 source open, 5 enabled, 6 transfer ready,
    // 7 transferring.
    int32_t State = 1;
    bool Library = false;
    decltype(&qm::twain::DSM_Entry) Entry = nullptr; // none: no call can be made
    HWND ParentWindow = 0;                           // given at open and again at close of the manager
    uint16_t ReturnCode = 0;                         // of the last call
    TCVTWainIdentity AppIdentity{};
    TCVTWainIdentity SourceIdentity{};
    qm::twain::TUserInterface UserInterface;
    bool HideDialog = false;
    qm::twain::TPendingXfers PendingXfers; // the answer of the last end of transfer
    // What a page the source reports ready starts: the acquisition's transfer (one page, or every pending page
    // through the page callback). None in a session that only asks something.
    void (*XferReady)(TCVTWainSession& S) = nullptr;
    TCVTWainPageCallBack PageCallBack;
    bool CloseSourceRequested = false; // disable the source once the current transfer is handled
    TCVTWainParams* Params = nullptr;
    TIOParamsVals* IOParams = nullptr;
    bool NativePixelFormat = false;
    uint8_t TransferMode = 0; // 0 native, 1 buffered memory, 2 file
    bool Transferred = false;
    bool Stop = false;
    TCVBitmap* TargetBitmap = nullptr;
    TProgressRec* Progress = nullptr;
    // A modeless session's caller has no progress record: a page that cannot be taken sets this flag of its
    // instead. Only ever set here, never read: the caller's flag may be raised by its other work meanwhile.
    std::atomic<bool>* FailureFlag = nullptr;
    bool Failed = false; // reported: no later page is asked for
    TCVTWainShared* Shared = nullptr;
    HWND PreviousActiveWindow = 0;
    HWND OwnerWindow = 0;
    HWND ProxyHandle = 0;
    bool Invert1Bit = false;
    TCVProxyWin* ProxyObject = nullptr; // a modeless session's proxy window, which owns the session
    bool Modal = false;
    bool Busy = false; // a transfer is being handled
    std::function<void()> CloseCallBack;
    // A modeless session's source asked to be closed: the proxy window frees itself (and the session) once the
    // message that asked is handled, never while a step of the session is still running.
    bool ReleaseRequested = false;
    std::optional<qm::TTaskWindowList> DisabledWindows;

private:
    bool Call(const char* Name, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT, uint16_t MSG,
              std::span<uint8_t> Data);
    std::string ResultText(std::span<const uint8_t> Destination, uint16_t Code);
    void EnableRecordedWindows();
    bool ParentCall(uint16_t MSG, HWND Window);
    bool UserInterfaceCall(uint16_t MSG);
    bool PendingXfersCall(uint16_t MSG);
};
