// The picture behind a preview form's controls.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/ui/controls/controls.h"

// The client-aligned picture behind the form's controls: the paper or metal texture, when the dialogs use one.
class TPreviewsBackdrop : public TGraphicControl
{
public:
    explicit TPreviewsBackdrop(TComponent* AOwner);
    TBitmap* GetBitmap() { return &FBitmap; }

protected:
    void Paint() override;

private:
    TBitmap FBitmap;
};
