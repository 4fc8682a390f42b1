// The image control's painting.
#include "platform/ui/controls/image_control.h"

#include "platform/base/system_colours.h"
#include "platform/ui/pictures/picture_drawing.h"

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 105, 105);
    SetColor(clBtnFace);
}

void TImage::Paint()
{
    TCanvas& canvas = *GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(ColorToRGB(GetColor()));
    canvas.FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    if (FPicture.HasGraphic())
        DrawPictureAt(canvas, FPicture, 0, 0);
}
