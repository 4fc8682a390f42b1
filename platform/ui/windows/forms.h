// Forms: top-level windows with a caption and the window system's frame, shown, closed or run modally, and built
// from their stored description in code (the loading state a stored form gives its components).
#pragma once

#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/modal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TCloseAction : uint8_t
{
    caNone,
    caHide,
    caFree,
    caMinimize
};
enum TPosition : uint8_t
{
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// The window system's frame around a form's client area, the same on every machine: 8 pixels on the sides and
// below, 30 above (border and caption). A form of 1305 x 675 has a client area of 1289 x 637.
inline constexpr TRect kFormFrame{8, 30, 8, 8};

class TCustomForm : public TCustomControl
{
public:
    explicit TCustomForm(TComponent* AOwner);
    // OnDestroy, while the form is still whole.
    void BeforeDestruction() override;

    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    int32_t GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }
    void SetCaption(const std::string& Value) override;

    // Showing: Show makes the window and shows it; Close asks OnCloseQuery, then OnClose, and hides the form (the
    // main form ends the application). A modal form's Close only sets its modal result.
    void Show();
    void Hide();
    void Close();
    bool CloseQuery();
    bool GetShowing() const override { return FShown; }
    // Shows the form and handles messages until the modal result is set; the answer a test set (qm::SetModalAnswer)
    // is taken instead without showing anything.
    TModalResult ShowModal();
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

    // The smallest outer size the form takes, from SetBounds and from the user's resizing alike (0: none).
    void SetMinSize(int32_t Width, int32_t Height);
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

    TWinControl* GetActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);

    // Building from the stored description: between BeginRead and EndRead the form and every component made with
    // Read are loading and reading (csLoading, csReading), alignment waits, and EndRead calls Loaded on each of them
    // in the order they were made, then aligns.
    void BeginRead();
    template <typename T, typename... Args>
    T* Read(Args&&... args)
    {
        T* component = TComponent::Create<T>(std::forward<Args>(args)...);
        component->Loading();
        component->SetReading(true);
        FRead.push_back(component);
        return component;
    }
    void EndRead();

    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    bool IsTopLevel() const override { return GetParent() == nullptr; }
    TRect NonClientInsets() const override;
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool FrameCloseRequested() override;
    virtual void DoClose(TCloseAction& Action);
    void CreateWnd() override;

private:
    TFormBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDesigned;
    int32_t FPixelsPerInch = 96;
    bool FShown = false;
    bool FModal = false;
    TModalResult FModalResult = mrNone;
    TWinControl* FActiveControl = nullptr;
    std::vector<TComponent*> FRead;
    int32_t FMinWidth = 0;
    int32_t FMinHeight = 0;

    // The window system is told the smallest client area, so that the user cannot drag the frame below it.
    void ApplyMinSize();
    // The first form up the owners; nullptr when none.
    TCustomForm* OwnerForm() const;
    // Where a centring position puts the form as it is shown: over the screen's work area, the main form, or (for
    // the owner's centre) the window it opens over, else its owner's form; kept within the work area.
    void PlaceByPosition();
};

namespace qm {

// Bounds moved into Area, keeping their size where it fits and shrunk to Area where it does not.
TRect FitWithin(const TRect& Bounds, const TRect& Area);

} // namespace qm

class TForm : public TCustomForm
{
public:
    using TCustomForm::TCustomForm;
};
