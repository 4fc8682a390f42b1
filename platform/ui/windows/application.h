// The application object: the main form, the message loop, termination, and the exception box that shows what
// escaped a handler.
#pragma once

#include "platform/base/component.h"
#include "platform/base/exceptions.h"
#include "platform/base/types.h"

#include <functional>
#include <string>

class TCustomForm;

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent
{
public:
    explicit TApplication(TComponent* AOwner);

    // Makes a form owned by the application; the first one made becomes the main form.
    template <typename T, typename... Args>
    T* CreateForm(Args&&... args)
    {
        T* form = TComponent::Create<T>(this, std::forward<Args>(args)...);
        if (FMainForm == nullptr)
            FMainForm = form;
        return form;
    }
    TCustomForm* GetMainForm() const { return FMainForm; }

    // Shows the main form and handles messages until the application terminates (WM_QUIT, or the main form closes).
    void Run();
    // Ends Run: a WM_QUIT is posted.
    void Terminate();
    bool GetTerminated() const { return FTerminated; }
    // Handles every message queued now, and what Qt has waiting, then returns.
    void ProcessMessages();
    // Handles one message, or waits for the next when none is queued.
    void HandleMessage();

    // Called inside a catch block (or with the exception a boundary caught pending): hands the exception to
    // OnException when assigned, else shows it in the exception box. An exception of the class library's class
    // shows its message; any other thrown object an empty one.
    void HandleException(TObject* Sender);
    // The exception box: the title and the message, a full stop added when its last character sorts after one.
    void ShowException(const Exception& E);

    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }

    TExceptionEvent OnException;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool ProcessMessage();

    TCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    std::string FTitle;
};

// The program's application object, made on first use.
TApplication* Application();

namespace qm {

// Frees the application object and the forms it owns (the program's end; tests that used it).
void FreeApplication();

// Shows the exception box's title and text in place of the box (tests); empty shows the box again.
using TExceptionBox = std::function<void(const std::string& Title, const std::string& Text)>;
void SetExceptionBox(TExceptionBox Box);

} // namespace qm
