// The processing component's neighbourhood filters: 3x3 kernels, Gaussian blur, sharpening, the median and the
// Wallis filter, each run in the operation frame.
#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"
#include "processing/filters/blur.h"
#include "processing/filters/convolution.h"
#include "processing/filters/neighbourhood_filters.h"

// Runs each neighbourhood filter as one AsOneCall body that hands RunInFrame the accepted formats,
// a caption and a lambda doing the pixel work on the frame's area. The methods that take plain
// numbers pass them through ParametersFit first and return false before the frame is entered if it
// refuses. ApplyFilter and _Sharpen work on the area's rectangle, while the blur, median and
// Wallis filters receive the area's bitmap without coordinates.
bool TCorvaneProc::ApplyFilter(const TGraphFilter& Filter)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        const TGraphFilter filter = Filter; // the caller's record may be the registry's or change in a handler
        // The lambda holds the local copy by reference, so it must not be kept beyond this call.
        // Progress goes in as the whole record, because the convolution reports its rows through
        // it.
        return RunInFrame(
            kApplyFilterFormats, "ApplyFilter",
            [&filter](TCVFrameArea& Area) {
                _ApplyFilter(Area.Bitmap, filter, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress);
            },
            TCVFrameFinish::NoFinish);
    });
}

bool TCorvaneProc::ApplyFilterPreset(int32_t Index)
{
    // An index outside the registry raises EListError before any filtering starts. The pointer
    // leads to the registry's own record, which ApplyFilter copies before it enters the frame.
    return AsOneCall<bool>(false, [&]() -> bool { return ApplyFilter(*CVGetFilter(Index)); });
}

bool TCorvaneProc::Blur(double Radius)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("Blur", Radius))
            return false;
        // The radius becomes part of the caption, so blurs of different strength can be told
        // apart. A radius of 0 or below that reaches _CVGBlur leaves the pixels unchanged.
        return RunInFrame(kBlurFormats, "Blur " + FloatToStr(Radius), [Radius](TCVFrameArea& Area) {
            _CVGBlur(Area.Bitmap, Radius, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::Sharpen(int32_t Intensity, int32_t Neighbourhood)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("Sharpen", Intensity, Neighbourhood))
            return false;
        return RunInFrame(kSharpenFormats, "Sharpen", [=](TCVFrameArea& Area) {
            _Sharpen(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Intensity, Neighbourhood,
                     Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::MedianFilter(int32_t WinWidth, int32_t WinHeight, int32_t Brightness, int32_t EdgeGain,
                                int32_t Sharpness, int32_t Threshold, TCVMedFilType FilterType)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // FilterType is not among the checked values and reaches _CVMedianFilter as the caller
        // gave it.
        if (!ParametersFit("MedianFilter", WinWidth, WinHeight, Brightness, EdgeGain, Sharpness, Threshold))
            return false;
        return RunInFrame(kMedianFilterFormats, "MedianFilter", [=](TCVFrameArea& Area) {
            _CVMedianFilter(Area.Bitmap, WinWidth, WinHeight, Brightness, EdgeGain, Sharpness, Threshold, FilterType,
                            Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::WallisFilter(int32_t WinWidth, int32_t WinHeight, int32_t TargetMean, int32_t TargetStdDev,
                                int32_t Gain, int32_t Forcing, int32_t MaxStdDev, bool Binarize)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // Only the integer settings are checked; Binarize is passed straight on to the filter.
        if (!ParametersFit("WallisFilter", WinWidth, WinHeight, TargetMean, TargetStdDev, Gain, Forcing, MaxStdDev))
            return false;
        return RunInFrame(kWallisFilterFormats, "WallisFilter", [=](TCVFrameArea& Area) {
            _CVWallisFilter(Area.Bitmap, WinWidth, WinHeight, TargetMean, TargetStdDev, Gain, Forcing, MaxStdDev,
                            Binarize, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}
