// The image control's painting.
#include "platform/ui/controls/image_control.h"

#include "platform/base/system_colours.h"
#include "platform/ui/pictures/picture_drawing.h"

// Fills the control with its colour, then draws the picture over it from the top left corner;
// without a graphic only the colour shows.
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 105, 105);
    SetColor(clBtnFace);
}

void TImage::Paint()
{
    TCanvas& canvas = *GetCanvas();
    FillGround(canvas, Rect(0, 0, GetWidth(), GetHeight()), GetColor());
    if (FPicture.HasGraphic())
        DrawPictureAt(canvas, FPicture, 0, 0);
}
