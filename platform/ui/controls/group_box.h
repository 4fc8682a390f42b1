// The group box: a frame with a caption in its top edge around the controls it holds.
#pragma once

#include "platform/ui/controls/controls.h"

#include <string>

// The caption is drawn as given (forms put a blank before and after it); the children are aligned inside the
// frame, below the caption's line.
class TGroupBox : public TCustomControl
{
public:
    explicit TGroupBox(TComponent* AOwner);

    void SetCaption(const std::string& Value) override;

protected:
    void AdjustClientRect(TRect& Rect) const override;
    void Paint() override;
};
