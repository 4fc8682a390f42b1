// The processing component's effect methods for scripts: each runs its routine in the operation frame.
#include "processing/component/corvane_proc.h"
#include "processing/effects/effects.h"

// Wraps each picture effect as a method returning bool. AsOneCall gets false and a body that hands
// RunInFrame the formats the effect accepts, its name and a lambda. The lambda receives the frame
// area and passes its bitmap and progress on to the effect routine.
bool TCorvaneProc::AdjustTint(int32_t Amount)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kAdjustTintFormats, "AdjustTint", [Amount](TCVFrameArea& Area) {
            CVAdjustTint(Area.Bitmap, Amount, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::BumpMapping(int32_t Left, int32_t Top, int32_t Width, int32_t Height, int32_t Src, TRGB Col)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // The rectangle to light comes from the frame area, while Left, Top, Width and Height only
        // place and size the light.
        return RunInFrame(kBumpMappingFormats, "BumpMapping", [=](TCVFrameArea& Area) {
            _BumpMapping(Area.Bitmap, Left, Top, Width, Height, Src, Col, Area.X1, Area.Y1, Area.X2, Area.Y2,
                         Area.Progress);
        });
    });
}

bool TCorvaneProc::Lens(int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Ref)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // Tested before RunInFrame, so parameters that do not fit return false without the frame
        // being entered.
        if (!ParametersFit("Lens", Left, Top, Width, Height, Ref))
            return false;
        return RunInFrame(kLensFormats, "Lens", [=](TCVFrameArea& Area) {
            _lens(Area.Bitmap, Left, Top, Width, Height, Ref, Area.Progress);
        });
    });
}

bool TCorvaneProc::ShiftChannel(int32_t dx, int32_t dy, int32_t Channel, int32_t Fill)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kShiftChannelFormats, "ShiftChannel", [=](TCVFrameArea& Area) {
            CVShift(Area.Bitmap, dx, dy, Channel, Fill, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}
