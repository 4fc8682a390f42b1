// The picture behind a preview form's controls.
#include "dialogs/controls/preview_backdrop.h"

#include "platform/base/system_colours.h"

TPreviewsBackdrop::TPreviewsBackdrop(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetColor(clBtnFace);
}

void TPreviewsBackdrop::Paint()
{
    TCanvas& canvas = *GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(ColorToRGB(GetColor()));
    canvas.FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    if (FBitmap.GetWidth() > 0 && FBitmap.GetHeight() > 0)
        canvas.Draw(0, 0, FBitmap);
}
