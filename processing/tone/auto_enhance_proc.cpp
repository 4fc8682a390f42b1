// The processing component's automatic enhancements: each runs its routine in the operation frame.
#include "core/base/numeric.h"
#include "processing/component/corvane_proc.h"
#include "processing/tone/auto_enhance.h"

// Runs the automatic enhancement routines on the component's picture. Each method checks its
// numeric arguments with ParametersFit and returns false if they do not fit; otherwise RunInFrame
// gets the accepted formats, the method's name and a lambda that calls the routine on the frame's
// bitmap with the frame's progress handler and sender. The routines return nothing, so the result
// comes from RunInFrame alone and does not tell whether a routine left the picture unchanged.
bool TCorvaneProc::AutoZeruzIrhance1(int32_t WorkWidth, int32_t SlopeAngle, int32_t Limit, int32_t LUTRadius)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("AutoZeruzIrhance1", WorkWidth, SlopeAngle, Limit, LUTRadius))
            return false;
        return RunInFrame(kAutoEnhanceFormats, "AutoZeruzIrhance1", [=](TCVFrameArea& Area) {
            CVACE(Area.Bitmap, WorkWidth, SlopeAngle, Limit, LUTRadius, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::AutoSharp(int32_t Intensity, double Rate)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("AutoSharp", Intensity, Rate))
            return false;
        // The lambda captures by value, so it carries its own copies of the arguments.
        return RunInFrame(kAutoEnhanceFormats, "AutoSharp", [=](TCVFrameArea& Area) {
            CVAutoSharp(Area.Bitmap, Intensity, Rate, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::AutoZeruzIrhance2(int32_t ScalesCount, int32_t ScaleMode, double Dynamic, int32_t MaxScale,
                                     bool LuminanceOnly)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // LuminanceOnly is not among the checked arguments.
        if (!ParametersFit("AutoZeruzIrhance2", ScalesCount, ScaleMode, Dynamic, MaxScale))
            return false;
        return RunInFrame(kAutoEnhanceFormats, "AutoZeruzIrhance2", [=](TCVFrameArea& Area) {
            // Dynamic is checked as a double and narrowed to the routine's float only here.
            CVRetinex(Area.Bitmap, ScalesCount, ScaleMode, qm::ToSingle(Dynamic), MaxScale, LuminanceOnly,
                      Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::AutoZeruzIrhance3(double Gamma, int32_t Saturation)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("AutoZeruzIrhance3", Gamma, Saturation))
            return false;
        return RunInFrame(kAutoEnhanceFormats, "AutoZeruzIrhance3", [=](TCVFrameArea& Area) {
            CVLuminanceEnhancement(Area.Bitmap, Gamma, Saturation, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}
