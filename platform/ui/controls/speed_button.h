// The speed button: a flat-faced button without a window that shows a glyph, a caption or both, and may stay
// down.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/ui/controls/controls.h"

#include <cstdint>
#include <functional>
#include <string>

class QShortcut;

// Where Tab stops on a speed button: never (the button of a tool bar with another keyboard way), always (a tool
// bar's command), or only while it is down (one of a group that stands for one choice, as radio buttons do).
enum class TSpeedButtonStop : uint8_t
{
    Never,
    Always,
    WhileDown
};

// The glyph is drawn with its bottom-left pixel's colour left out, so that the button's face shows there; a
// caption lies to the glyph's right, the two centred together. A caption's "&" marks its access key: the letter is
// drawn underlined, and Alt with it presses the button.
class TSpeedButton : public TGraphicControl
{
public:
    explicit TSpeedButton(TComponent* AOwner);

    // The button keeps its own copy of the glyph; an empty bitmap removes it.
    TBitmap* GetGlyph() { return &FGlyph; }
    void SetGlyph(TBitmap& Value);
    void SetCaption(const std::string& Value) override;
    // A button that is down is drawn sunk.
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    // Clicks the button as the user would.
    using TGraphicControl::Click;

    // Focused, the button shows a dotted frame: Space presses it, and Return too when Tab always stops on it.
    TSpeedButtonStop GetTabStop() const { return FTabStop; }
    void SetTabStop(TSpeedButtonStop Value);
    bool InTabChain() const override { return FTabStop != TSpeedButtonStop::Never; }
    bool Focused() const;
    void SetFocus();
    // An arrow key while the button has the focus; the handler moves a group's choice. Without one the form
    // takes the arrows.
    std::function<void(TSpeedButton& Button, uint16_t Key)> OnArrowKey;

    void ParentHandleCreated() override;
    void ParentHandleDestroying() override;

protected:
    void Paint() override;
    void WndProc(TMessage& Message) override;

private:
    void DrawGlyph(TCanvas& Canvas, int32_t X, int32_t Y);
    void DrawFocusFrame(TCanvas& Canvas);
    // The widget's focus as the stop says, and the access key's shortcut as the caption says.
    void ApplyKeyboard();

    TBitmap FGlyph;
    bool FDown = false;
    TSpeedButtonStop FTabStop = TSpeedButtonStop::Never;
    QShortcut* FShortcut = nullptr;
};
