// The processing component's colour balance and cast methods: thin shells over the operation frame.
#include "processing/component/corvane_proc.h"
#include "processing/tone/colour_balance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A caller's double as a single: held within the single range, not a number as 0.
float ToSingle(double v)
{
    // A NaN would pass through std::clamp unchanged, so it is handled first.
    if (std::isnan(v))
        return 0.0F;
    // Narrowing a double beyond the float range is undefined behaviour, so 1e300 is held at the
    // largest float, about 3.4e38.
    constexpr double kLargest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kLargest, kLargest));
}

// An alpha argument as the byte it is written as: its low byte.
uint8_t AlphaByte(int32_t Alpha)
{
    // Values outside 0..255 wrap rather than saturate: 256 becomes 0, 300 becomes 44 and -1
    // becomes 255.
    return static_cast<uint8_t>(Alpha & 0xFF);
}

} // namespace

bool TCorvaneProc::WhiteBalance_coef(double Red, double Green, double Blue)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // The check precedes RunInFrame, so refused arguments return false without the frame being
        // entered.
        if (!ParametersFit("WhiteBalance_coef", Red, Green, Blue))
            return false;
        return RunInFrame(kColourBalanceFormats, "WhiteBalance_coef", [=](TCVFrameArea& Area) {
            // The arguments arrive red first but the coefficients are indexed blue first, so the
            // order is reversed here; passing them straight through would swap the red and blue
            // gains.
            CVApplyCoefficients(Area.Bitmap, {Blue, Green, Red}, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

// The averages are taken inside the frame from Area.Bitmap, so the coefficients come from the same
// pixels they are applied to.
bool TCorvaneProc::WhiteBalance_GrayWorld()
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kColourBalanceFormats, "WhiteBalance_GrayWorld", [](TCVFrameArea& Area) {
            CVWhiteBalance_grayworld(Area.Bitmap, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

// X and Y are passed on unchecked and are read as coordinates of Area.Bitmap. A point outside it
// changes no pixel, and since CVWhiteBalance_3 returns nothing, the result here does not reveal
// that.
bool TCorvaneProc::WhiteBalance_WhiteAt(int32_t X, int32_t Y)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kColourBalanceFormats, "WhiteBalance_WhiteAt", [=](TCVFrameArea& Area) {
            CVWhiteBalance_3(Area.Bitmap, X, Y, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

// A picture without nearly white pixels goes through with coefficients of 1, and the result does
// not tell that case apart.
bool TCorvaneProc::WhiteBalance_AutoWhite()
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kColourBalanceFormats, "WhiteBalance_AutoWhite", [](TCVFrameArea& Area) {
            CVWhiteBalance_2(Area.Bitmap, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::AdjustGainOffset()
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // This is the one method here with a format set that adds cv48RGB, matching the two sample
        // types CVAdjustGainOffset can stretch.
        return RunInFrame(kAdjustGainOffsetFormats, "AdjustGainOffset", [](TCVFrameArea& Area) {
            CVAdjustGainOffset(Area.Bitmap, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

// X and Y are the seed of the region within Area.Bitmap; a seed outside it gives an empty region
// and paints nothing.
bool TCorvaneProc::CastColor(int32_t X, int32_t Y, TRGB Color, int32_t Tolerance)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kColourBalanceFormats, "CastColor", [=](TCVFrameArea& Area) {
            CVCastColor(Area.Bitmap, X, Y, Color, Tolerance, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::CastAlpha(int32_t X, int32_t Y, int32_t Tolerance, int32_t Alpha)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // The frame admits cv24RGB only, although CVCastAlpha itself accepts other formats. Alpha
        // is cut to its low byte on the way.
        return RunInFrame(kColourBalanceFormats, "CastAlpha", [=](TCVFrameArea& Area) {
            CVCastAlpha(Area.Bitmap, X, Y, Tolerance, AlphaByte(Alpha), Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::SetTransparentColors(TRGB Lower, TRGB Upper, int32_t Alpha)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kSetTransparentColorsFormats, "SetTransparentColors", [=](TCVFrameArea& Area) {
            // Unlike the other methods here, this one passes on the area's box, whose X2 and Y2
            // are exclusive. For a cv1g picture only the red of Lower matters, as it chooses
            // between set and clear pixels.
            _SetTransparentColors(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Lower, Upper, AlphaByte(Alpha),
                                  Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::Colorize(int32_t Hue, int32_t Saturation, double Luminosity)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("Colorize", Hue, Saturation, Luminosity))
            return false;
        return RunInFrame(kColourBalanceFormats, "Colorize", [=](TCVFrameArea& Area) {
            // Luminosity acts as a multiplier on each pixel's grey value, not as an absolute
            // level: 1 keeps the grey scale and 0.5 halves it.
            CVColorize(Area.Bitmap, Hue, Saturation, Luminosity, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::AdjustLumSatHistogram(double SaturationExponent, double BrightnessExponent)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("AdjustLumSatHistogram", SaturationExponent, BrightnessExponent))
            return false;
        return RunInFrame(kColourBalanceFormats, "AdjustLumSatHistogram", [=](TCVFrameArea& Area) {
            // The exponents are tested as doubles above and narrowed only here, because
            // CVAutoSBHist works in single precision.
            CVAutoSBHist(Area.Bitmap, ToSingle(SaturationExponent), ToSingle(BrightnessExponent),
                         Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

// Order is not validated here: a character other than B, G or R, in either case, leaves its byte
// as it was and does not make the call fail.
bool TCorvaneProc::DisposeChannels(const std::string& Order)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kColourBalanceFormats, "DisposeChannels", [=](TCVFrameArea& Area) {
            CVDisposeChannels(Area.Bitmap, Order, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}
