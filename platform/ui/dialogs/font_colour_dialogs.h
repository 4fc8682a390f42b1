// The font and colour common dialogs: a component holds the choice, a window shows it only while Execute runs.
#pragma once

#include "platform/base/component.h"
#include "platform/base/types.h"
#include "platform/gfx/font.h"

// Execute shows the dialog modally (or asks the test's modal answer) and is true when the user accepted.
class TFontDialog : public TComponent
{
public:
    using TComponent::TComponent;

    TFont* GetFont() { return &FFont; }
    void SetFont(const TFont& Value) { FFont = Value; }
    bool Execute();

private:
    TFont FFont;
};

class TColorDialog : public TComponent
{
public:
    using TComponent::TComponent;

    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    bool Execute();

private:
    TColor FColor = clBlack;
};
