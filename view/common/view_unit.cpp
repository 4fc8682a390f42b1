// The view unit's start-up and shut-down and the values they keep.
#include "view/common/view_unit.h"

#include "core/base/numeric.h"
#include "core/base/view_globals.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/screen.h"
#include "render/interface_utils.h"

#include <memory>

namespace {

// Both globals are constant-initialised, so code running before start-up reads zeros and a null
// pen, whatever order the translation units are initialised in.
constinit qm::TViewUnitValues gValues{};
constinit std::unique_ptr<TPen> gGridPen;

} // namespace

namespace qm {

const TViewUnitValues& ViewUnit()
{
    return gValues;
}

// Overwrites just these two fields. A later start-up measures the screen and session again and
// replaces both.
void SetViewUnitScreen(int32_t BitsPerPixel, bool Remote)
{
    gValues.ScreenBitsPerPixel = BitsPerPixel;
    gValues.RemoteSession = Remote;
}

TPen* GridPen()
{
    return gGridPen.get();
}

} // namespace qm

void CVInitialize_corvaneview()
{
    gValues.ScreenBitsPerPixel = qm::ScreenBitsPerPixel();
    gValues.RemoteSession = CVIsRemoteSession();
    gValues.ScreenPixelsPerInchX = qm::ScreenPixelsPerInch();
    gValues.ScreenPixelsPerInchY = qm::ScreenPixelsPerInch();
    gDefaultDPIX = 300;
    gDefaultDPIY = 300;
    gMMX = CVMMXSupported();
    gValues.EdgeX = GetSystemMetrics(SM_CXEDGE);
    gValues.EdgeY = GetSystemMetrics(SM_CYEDGE);
    gValues.BorderX = GetSystemMetrics(SM_CXBORDER);
    gValues.BorderY = GetSystemMetrics(SM_CYBORDER);
    gValues.HScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    gValues.VScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    gValues.GradientLoaded = false;
    gValues.GridMinZoom = 400;
    // Running start-up again destroys the earlier pen here, so a pointer obtained from GridPen
    // must not be kept across it.
    gGridPen = std::make_unique<TPen>();
    gGridPen->SetMode(pmNot);
    gGridPen->SetStyle(psSolid);
    gGridPen->SetWidth(1);
}

void CVFinalize_corvaneview()
{
    // The pen is freed here and not left to static destruction. From this point GridPen returns
    // nullptr, and pointers handed out earlier dangle.
    gGridPen.reset();
    gValues = qm::TViewUnitValues{};
}
