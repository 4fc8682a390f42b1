// The processing component's tone adjustments: each runs its routine in the operation frame.
#include "processing/component/corvane_proc.h"
#include "processing/tone/tone.h"

#include "core/base/numeric.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// "Name a,b,c": the undo caption of the methods that record their three arguments.
std::string CaptionWith(const char* Name, int32_t A, int32_t B, int32_t C)
{
    // The commas carry no spaces and a negative number keeps its sign, so HSLvar with 10, -5 and 0
    // is captioned "HSLvar 10,-5,0".
    return std::string(Name) + " " + std::to_string(A) + "," + std::to_string(B) + "," + std::to_string(C);
}

// The 256-based factor of a percentage: trunc((percent / 100 + 1) x 256).
int32_t PercentFactor256(int32_t Percent)
{
    // Dividing by 100.0 keeps the fraction that an integer division would drop: 33 gives 340.48
    // and so 340. 0 gives 256, a factor of one, -100 gives 0, and anything lower gives a negative
    // factor.
    return qm::TruncToInt32((Percent / 100.0 + 1) * 256);
}

} // namespace

// The caption is built before RunInFrame is entered; the routine works from its own copies of the
// three amounts and receives the area's rectangle along with the bitmap.
void TCorvaneProc::HSLvar(int32_t Hue, int32_t Saturation, int32_t Luminosity)
{
    AsOneCall([&] {
        RunInFrame(kToneRGBFormats, CaptionWith("HSLvar", Hue, Saturation, Luminosity), [=](TCVFrameArea& Area) {
            _HSLvar(Area.Bitmap, Hue, Saturation, Luminosity, Area.X1, Area.Y1, Area.X2, Area.Y2,
                    Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::HSVvar(int32_t Hue, int32_t Saturation, int32_t Value)
{
    AsOneCall([&] {
        RunInFrame(kToneRGBFormats, CaptionWith("HSVvar", Hue, Saturation, Value), [=](TCVFrameArea& Area) {
            _HSVvar(Area.Bitmap, Hue, Saturation, Value, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress,
                    Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::Contrast(int32_t Contrast)
{
    AsOneCall([&] {
        RunInFrame(kToneRGBFormats, "Contrast " + std::to_string(Contrast), [this, Contrast](TCVFrameArea& Area) {
            int32_t red = 0;
            int32_t green = 0;
            int32_t blue = 0;
            // The three channel values come from the component's own bitmap, not from Area.Bitmap,
            // which is why the lambda captures this. They are read when the frame runs the
            // routine, so they reflect the bitmap at that moment.
            _GetMediaContrastRGB(*GetCVBitmap(), red, green, blue);
            _ContrastRGB(Area.Bitmap, Contrast, red, green, blue, Area.X1, Area.Y1, Area.X2, Area.Y2,
                         Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::ConvertToGray()
{
    AsOneCall([&] {
        // The format list is empty here, as in Negative, where the methods that change colour by
        // amounts pass a named list.
        RunInFrame({}, "ConvertToGray", [](TCVFrameArea& Area) {
            _ConvertToGray(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress,
                           Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::IntensityRGBall(int32_t Red, int32_t Green, int32_t Blue)
{
    AsOneCall([&] {
        RunInFrame(kToneRGBFormats, CaptionWith("IntensityRGBall", Red, Green, Blue), [=](TCVFrameArea& Area) {
            _IntensityRGBall(Area.Bitmap, Red, Green, Blue, Area.X1, Area.Y1, Area.X2, Area.Y2,
                             Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::Negative()
{
    AsOneCall([&] {
        RunInFrame({}, "Negative", [](TCVFrameArea& Area) {
            _Negative(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::GammaCorrect(double Gamma, TCVChannels Channels)
{
    AsOneCall([&] {
        // The check stands before RunInFrame, so a refused exponent starts no frame. The return
        // leaves just the lambda handed to AsOneCall.
        if (!ParametersFit("GammaCorrect", Gamma))
            return;
        RunInFrame(kGammaFormats, "GammaCorrect", [=](TCVFrameArea& Area) {
            // 48-bit pictures have a routine of their own; every other format that reaches this
            // point takes the 8-bit one. Both work from the bitmap and the channel set, without
            // the area's rectangle.
            if (Area.Bitmap.GetPixelFormat() == cv48RGB)
                _CVGammaCorrect_RGB48(Area.Bitmap, Gamma, Channels, Area.Progress.OnProgress, Area.Progress.Sender);
            else
                _CVGammaCorrect_RGB8(Area.Bitmap, Gamma, Channels, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::AdjustBrightnessContrastSaturation(int32_t Brightness, int32_t Contrast, int32_t Saturation)
{
    AsOneCall([&] {
        RunInFrame(kToneRGBFormats, "AdjustBrightnessContrastSaturation", [=](TCVFrameArea& Area) {
            // Brightness and saturation are turned into 256-based factors, while contrast goes
            // through as given: brightness 20 becomes 307 and saturation -50 becomes 128.
            CVAdjustBrightnessContrastSaturation(Area.Bitmap, PercentFactor256(Brightness), Contrast,
                                                 PercentFactor256(Saturation), Area.Progress.OnProgress,
                                                 Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::Contrast2(double Exponent)
{
    AsOneCall([&] {
        if (!ParametersFit("Contrast2", Exponent))
            return;
        RunInFrame(kToneRGBFormats, "Contrast2", [=](TCVFrameArea& Area) {
            // The exponent is checked as a double and narrowed to single precision just for the
            // routine.
            CVContrast2(Area.Bitmap, qm::ToSingle(Exponent), Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::AdjustSaturation(int32_t Amount)
{
    AsOneCall([&] {
        RunInFrame(kToneRGBFormats, "AdjustSaturation", [Amount](TCVFrameArea& Area) {
            TProgressRec progress;
            progress.OnProgress = Area.Progress.OnProgress;
            progress.Sender = Area.Progress.Sender;
            progress.Passes = 0;
            progress.PercentFactor = 1.0;
            // The routine takes a percentage where 100 stands for an Amount of 0, so -30 becomes
            // 70. The sum is formed in 64 bits and limited at the top, since an Amount near the
            // int32_t maximum would overflow; adding 100 cannot pass the lower end.
            const auto percentage =
                static_cast<int32_t>(std::min<int64_t>(int64_t{Amount} + 100, std::numeric_limits<int32_t>::max()));
            CVAdjustSaturation(Area.Bitmap, percentage, progress);
        });
    });
}

void TCorvaneProc::Intensity(int32_t Lowest, int32_t Highest, int32_t Amount, bool Luminosity, bool Red, bool Green,
                             bool Blue)
{
    AsOneCall([&] {
        RunInFrame(kToneRGBFormats, "Intensity", [=](TCVFrameArea& Area) {
            // The four flags are passed separately and in the order of the parameters; being plain
            // bools, they could be swapped without the compiler noticing.
            qm::IntensityTent(Area.Bitmap, Lowest, Highest, Amount, Luminosity, Red, Green, Blue,
                              Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::Contrast3(int32_t Amount, int32_t Midpoint, bool Red, bool Green, bool Blue)
{
    AsOneCall([&] {
        RunInFrame(kToneRGBFormats, "Contrast3", [=](TCVFrameArea& Area) {
            qm::PivotedContrast(Area.Bitmap, Amount, Midpoint, Red, Green, Blue, Area.Progress.OnProgress,
                                Area.Progress.Sender);
        });
    });
}
