// The application object: the main form, the loop over the platform message queue, and the exception box.
#include "platform/ui/windows/application.h"

#include "platform/gfx/beep.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <exception>

namespace {

constinit TApplication* gApplication = nullptr;

// Returned by reference so that SetExceptionBox can replace it; never deleted, so it is still
// usable during shutdown.
qm::TExceptionBox& ExceptionBox()
{
    static qm::TExceptionBox* const box = new qm::TExceptionBox;
    return *box;
}

} // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    if (QCoreApplication::instance() != nullptr)
        FTitle = QCoreApplication::applicationName().toStdString();
    // The library's beep sounds only where there is a display to sound it; offscreen it is just counted.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        SetBeepSound([] { QApplication::beep(); });
}

// Forgets the main form when it is removed, so that Run does not show a form that is gone.
void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm)
        FMainForm = nullptr;
}

// Takes at most one message. True means that one was taken, WM_QUIT included, which sets
// FTerminated and is not dispatched.
bool TApplication::ProcessMessage()
{
    TMsg msg;
    if (!PeekMessage(msg, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT)
        FTerminated = true;
    else
        DispatchMessage(msg);
    return true;
}

void TApplication::HandleMessage()
{
    if (!ProcessMessage())
        WaitMessage();
}

// Stops only at an empty queue: messages behind a WM_QUIT are still dispatched.
void TApplication::ProcessMessages()
{
    while (ProcessMessage()) {
    }
}

void TApplication::Run()
{
    if (FMainForm != nullptr)
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

// Only posts the request; Run ends once ProcessMessage has taken the WM_QUIT.
void TApplication::Terminate()
{
    PostQuitMessage(0);
}

// To be called from within a catch block: elsewhere there is no current exception and nothing
// happens.
void TApplication::HandleException(TObject* Sender)
{
    const std::exception_ptr error = std::current_exception();
    if (!error)
        return;
    const auto report = [&](const Exception& e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    };
    // Thrown again to recover its type. Anything other than an Exception is reported with an empty
    // message.
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        report(e);
    } catch (...) {
        report(Exception(""));
    }
}

void TApplication::ShowException(const Exception& E)
{
    // "File not found" gains a full stop; "Done." and "(none)" stay, as a closing bracket sorts
    // below it.
    std::string text = E.Message();
    // Only a message ending in a letter, digit or other character above the full stop gets one.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    // Works on a copy, so a box that calls SetExceptionBox does not replace itself while running.
    const qm::TExceptionBox box = ExceptionBox();
    if (box) {
        box(FTitle, text);
        return;
    }
    QMessageBox::critical(nullptr, QString::fromStdString(FTitle), QString::fromStdString(text));
}

TApplication* Application()
{
    if (gApplication == nullptr)
        gApplication = TComponent::Create<TApplication>(nullptr);
    return gApplication;
}

namespace qm {

// The pointer is cleared first: a second call finds nothing to free, and a later Application()
// makes a new object.
void FreeApplication()
{
    TApplication* app = gApplication;
    gApplication = nullptr;
    if (app != nullptr)
        app->Free();
}

// An empty Box brings back the Qt message box.
void SetExceptionBox(TExceptionBox Box)
{
    ExceptionBox() = std::move(Box);
}

} // namespace qm
