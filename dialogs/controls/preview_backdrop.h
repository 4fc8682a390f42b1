// The picture behind a preview form's controls, and the dialogs' paper or metal texture it shows.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/ui/controls/controls.h"

#include <cstdint>

// Draws the texture the dialogs' background setting asks for into Texture at Width by Height: paper or metal.
// False, Texture untouched, for the default background, which has none.
bool CVDrawDialogsTexture(TBitmap& Texture, int32_t Width, int32_t Height);

// The client-aligned picture behind the form's controls: the paper or metal texture, when the dialogs use one.
class TPreviewsBackdrop : public TGraphicControl
{
public:
    explicit TPreviewsBackdrop(TComponent* AOwner);
    TBitmap* GetBitmap() { return &FBitmap; }
    // Takes the dialogs' texture at the backdrop's size and repaints; the default background changes nothing.
    void ShowDialogsTexture();

protected:
    void Paint() override;

private:
    TBitmap FBitmap;
};
