// The multi-image I/O component (io/multi) as the folders below it see it. It ranks above the thumbnail view it
// fills: the view makes its own through the hook table (TComponentHooks::MultiIO) and reaches it only through
// this class, for each image's parameters, the resolution setting its loads follow and the events it passes on;
// the TWAIN settings tell a multi-image owner by it.
#pragma once

#include "core/base/defs.h"
#include "platform/base/component.h"
#include "platform/base/types.h"

#include <cstdint>

class TCorvaneMIO;
class TIOParamsVals;

class TCVMultiIOLink : public TComponent
{
public:
    // The component as its own class, for the view to hand out (TCorvaneMView::GetCorvaneMIO) without looking
    // inside it.
    virtual TCorvaneMIO* AsCorvaneMIO() = 0;
    // The parameters of image Index of the attached view; nil outside the list.
    virtual TIOParamsVals* GetParams(int32_t Index) const = 0;
    // Whether a load makes the picture's pixels square from its resolution.
    virtual bool GetAutoAdjustDPI() const = 0;
    virtual void SetOnProgress(TCVProgressEvent Value) = 0;
    virtual void SetOnFinishWork(TNotifyEvent Value) = 0;

protected:
    explicit TCVMultiIOLink(TComponent* AOwner) : TComponent(AOwner) {}
};
