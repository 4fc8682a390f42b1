// Standard controls: the panel with its bevels, the push button, the multi-line text memo, the label and the
// check box.
#pragma once

#include "platform/base/lists.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/modal.h"

#include <cstdint>
#include <string>

enum TPanelBevel : uint8_t
{
    bvNone,
    bvLowered,
    bvRaised,
    bvSpace
};

// A container that paints its colour, its bevels and its centred caption; its children are aligned inside the
// bevels.
class TPanel : public TCustomControl
{
public:
    explicit TPanel(TComponent* AOwner);

    TPanelBevel GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    TPanelBevel GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    int32_t GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int32_t Value);

protected:
    void AdjustClientRect(TRect& Rect) const override;
    void Paint() override;

private:
    int32_t BevelInset() const;

    TPanelBevel FBevelOuter = bvRaised;
    TPanelBevel FBevelInner = bvNone;
    int32_t FBevelWidth = 1;
};

// A push button: a click (mouse, or the keyboard on the focused button) calls Click, which fires OnClick and, on a
// form, sets the form's modal result to the button's.
class TButton : public TWinControl
{
public:
    explicit TButton(TComponent* AOwner);

    void SetCaption(const std::string& Value) override;
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    // Clicks the button as the user would.
    void Click() override;
    // The default button is drawn as such and clicked by Enter pressed anywhere in its form, unless another button
    // has the focus (Enter clicks that one) or the focused control takes Enter itself (a memo). The cancel button
    // is clicked by Escape pressed anywhere in the form. Neither acts while it is hidden or disabled.
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool Value);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }

    void WndProc(TMessage& Message) override;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;

private:
    // Whether Enter in the form is this button's: it has the focus, or it is the default and no other button has.
    bool TakesEnter() const;

    TModalResult FModalResult = mrNone;
    bool FDefault = false;
    bool FCancel = false;
};

class TMemo;

// The memo's lines, kept by the memo whether or not it has a window; the window shows them and the user's edits
// come back into them.
class TMemoLines
{
public:
    explicit TMemoLines(TMemo& Memo) : FMemo(Memo) {}

    int32_t GetCount() const { return FLines.GetCount(); }
    // Raises EListError for a bad index.
    std::string GetStrings(int32_t Index) const { return FLines.GetStrings(Index); }
    void SetStrings(int32_t Index, const std::string& Value);
    int32_t Add(const std::string& Value);
    void Clear();
    // Each line followed by CRLF; setting splits at CR, LF or CRLF.
    std::string GetText() const { return FLines.GetText(); }
    void SetText(const std::string& Value);

private:
    friend class TMemo;
    void Changed();

    TMemo& FMemo;
    TStringList FLines;
};

// A multi-line text editor; with ReadOnly the user cannot change it. Repaint shows the lines at once, without
// handling any message.
class TMemo : public TWinControl
{
public:
    explicit TMemo(TComponent* AOwner);

    TMemoLines* GetLines() { return &FLines; }
    std::string GetText() const { return FLines.GetText(); }
    void SetText(const std::string& Value) { FLines.SetText(Value); }
    void Clear() { FLines.Clear(); }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    void SetColor(TColor Value) override;
    void Repaint() override;
    // Enter starts a new line: the memo takes it before the form's default button. Tab indents, and Ctrl+Tab
    // (Ctrl+Shift+Tab) moves the focus on (back) as Tab does elsewhere.
    void WndProc(TMessage& Message) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

    TNotifyEvent OnChange;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;

private:
    friend class TMemoLines;
    // The lines were changed by the program: the window shows them.
    void LinesChanged();
    // The user edited the window's text.
    void WidgetEdited();

    TMemoLines FLines{*this};
    bool FReadOnly = false;
    TBorderStyle FBorderStyle = bsSingle;
    bool FSyncing = false;
};

// A line of text in the font's colour, painted over the label's colour unless it is transparent (then what lies
// under it, the parent's colour, shows around the letters). With AutoSize (the default) the label takes the size
// of its text whenever the caption is set.
class TLabel : public TGraphicControl
{
public:
    explicit TLabel(TComponent* AOwner);

    void SetCaption(const std::string& Value) override;
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

protected:
    void Paint() override;
    void WndProc(TMessage& Message) override;

private:
    void AdjustSize();

    bool FTransparent = false;
    bool FAutoSize = true;
};

// A box the user ticks or clears with a click. The control keeps the state; setting it by program fires OnClick
// as a click does, when it changes.
class TCheckBox : public TWinControl
{
public:
    explicit TCheckBox(TComponent* AOwner);

    bool GetChecked() const { return FChecked; }
    void SetChecked(bool Value);
    void SetCaption(const std::string& Value) override;
    // Toggles the box as the user's click would.
    void Click() override;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void CreateWnd() override;

private:
    void ShowState();

    bool FChecked = false;
    bool FSyncing = false;
};
