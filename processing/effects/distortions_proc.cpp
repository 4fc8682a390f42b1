// The processing component's distortions and red-eye removal: each runs its routine in the operation frame.
#include "processing/component/corvane_proc.h"
#include "processing/effects/distortions.h"

// Connects the component's distortion calls to the free routines. Each method enters AsOneCall and
// hands RunInFrame the formats its routine takes, a caption and a lambda, which runs the routine
// on the bitmap and progress record of the frame's area. Only the red-eye removal passes on the
// area's rectangle; the others give their routine the bitmap alone.
bool TCorvaneProc::Wave(int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflect)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kWaveFormats, "Wave", [=](TCVFrameArea& Area) {
            _wave(Area.Bitmap, Amplitude, WaveLength, Phase, Reflect, Area.Progress);
        });
    });
}

bool TCorvaneProc::RadialStretch(double ra, double rb, double rc, double rd, double ga, double gb, double gc, double gd,
                                 double ba, double bb, double bc, double bd)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // Tested before RunInFrame, so refused coefficients end the call with false and the
        // routine never runs.
        if (!ParametersFit("RadialStretch", ra, rb, rc, rd, ga, gb, gc, gd, ba, bb, bc, bd))
            return false;
        return RunInFrame(kRadialStretchFormats, "RadialStretch", [=](TCVFrameArea& Area) {
            _CVRadialStretch(Area.Bitmap, ra, rb, rc, rd, ga, gb, gc, gd, ba, bb, bc, bd, Area.Progress.OnProgress,
                             Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::RoundImage(int32_t RoundWidth, int32_t RoundHeight)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("RoundImage", RoundWidth, RoundHeight))
            return false;
        // The empty format set lets a picture of any format in, which suits a routine that only
        // works through the alpha channel.
        return RunInFrame(kRoundImageFormats, "RoundImage", [=](TCVFrameArea& Area) {
            _CVRoundImage(Area.Bitmap, RoundWidth, RoundHeight, Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::RemoveRedEyes()
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kRemoveRedEyesFormats, "RemoveRedEyes", [](TCVFrameArea& Area) {
            _CVRemoveRedEyes(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress,
                             Area.Progress.Sender);
        });
    });
}
