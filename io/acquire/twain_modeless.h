// A modeless TWAIN acquisition: the source's events reach a hidden child window of the caller's control while the
// program's own message loop runs, and every page goes to the page callback. The session lives in that window
// and ends when the window goes: closed by the caller, at the source's request, or with the parent control.
#pragma once

#include "io/acquire/twain_session.h"
#include "platform/ui/controls/controls.h"

#include <atomic>
#include <memory>

// The hidden window a modeless session lives in. Freeing it closes the session: the source is disabled and
// closed, the manager closed and unloaded, and the close callback runs.
class TCVProxyWin : public TWinControl
{
public:
    explicit TCVProxyWin(TComponent* AOwner);
    void BeforeDestruction() override;

    TCVTWainSession* GetSession() const { return FSession.get(); }
    void SetSession(std::unique_ptr<TCVTWainSession> Session) { FSession = std::move(Session); }

protected:
    void WndProc(TMessage& Message) override;

private:
    std::unique_ptr<TCVTWainSession> FSession;
};

// Starts a modeless acquisition under Parent; the session, or nullptr when a step fails (everything done is
// undone and the close callback has run). A page that cannot be taken sets Failure (the caller's Aborting; may be
// nullptr) and ends the session.
TCVTWainSession* CVTWAINAcquireOpen(std::function<void()> CloseCallBack, TCVTWainPageCallBack PageCallBack,
                                    TCVTWainParams& Params, TCVTWainShared& Shared, TIOParamsVals* IOParams,
                                    TWinControl* Parent, bool NativePixelFormat, std::atomic<bool>* Failure);
// Ends a modeless acquisition; Session is nullptr afterwards.
void CVTWAINAcquireClose(TCVTWainSession*& Session);
// Makes a session forget its caller before it is closed: no close callback, no I/O parameters, no failure flag (the
// caller is not told of an end it asked for), and, while it still handles a page (which it finishes after the
// close, perhaps after the caller and its parameters are gone), neither the acquisition parameters nor their shared
// manager, whose next session must not free this one.
void CVTWAINAcquireDetach(TCVTWainSession& Session);
