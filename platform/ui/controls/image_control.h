// The image control: a picture drawn at the control's top left, such as a form's background texture.
#pragma once

#include "platform/ui/controls/controls.h"
#include "platform/ui/pictures/picture.h"

// Where the picture is smaller than the control, the control's colour shows; where it is larger, it is cut.
class TImage : public TGraphicControl
{
public:
    explicit TImage(TComponent* AOwner);

    TPicture* GetPicture() { return &FPicture; }

protected:
    void Paint() override;

private:
    TPicture FPicture;
};
