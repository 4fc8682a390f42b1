// The picture behind a preview form's controls, and the dialogs' paper or metal texture it shows.
#include "dialogs/controls/preview_backdrop.h"

#include "core/base/defs.h"
#include "platform/base/system_colours.h"
#include "render/interface_utils.h"

// Draws the chosen dialog texture into a bitmap and shows it behind a form: ShowDialogsTexture has
// CVDrawDialogsTexture fill FBitmap at the control's current size, and Paint lays that bitmap over
// a ground of the control's own colour.
bool CVDrawDialogsTexture(TBitmap& Texture, int32_t Width, int32_t Height)
{
    switch (cvgDialogsBackground) {
    case cvdbPaper:
        CVCreateOSXBackgroundPaper(Texture, Width, Height);
        return true;
    case cvdbMetal:
        CVCreateOSXBackgroundMetal(Texture, Width, Height);
        return true;
    default:
        return false;
    }
}

TPreviewsBackdrop::TPreviewsBackdrop(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetColor(clBtnFace);
}

void TPreviewsBackdrop::Paint()
{
    TCanvas& canvas = *GetCanvas();
    FillGround(canvas, Rect(0, 0, GetWidth(), GetHeight()), GetColor());
    // An empty bitmap, as before the first texture, leaves just the plain ground.
    if (FBitmap.GetWidth() > 0 && FBitmap.GetHeight() > 0)
        canvas.Draw(0, 0, FBitmap);
}

void TPreviewsBackdrop::ShowDialogsTexture()
{
    if (CVDrawDialogsTexture(FBitmap, GetWidth(), GetHeight()))
        Invalidate();
}
