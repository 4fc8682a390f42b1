// The processing component's thresholds and equalisation: each runs its routine in the operation frame over the
// frame's rectangle.
#include "processing/component/corvane_proc.h"
#include "processing/tone/thresholds.h"

// Passes each level operation to its free routine through two nested lambdas: the outer one runs
// under AsOneCall, and the inner one gets its bitmap, rectangle and progress listener from
// RunInFrame. Limits and colours are forwarded unchecked, so clamping and ordering rest with the
// routines.
void TCorvaneProc::CastColorRange(TRGB Lower, TRGB Upper, TRGB NewColor)
{
    AsOneCall([&] {
        // Captured by value, so the callback holds its own copies of the colours rather than
        // references to the parameters.
        RunInFrame(kThresholdFormats, "CastColorRange", [=](TCVFrameArea& Area) {
            _CastColorRange(Area.Bitmap, Lower, Upper, NewColor, Area.X1, Area.Y1, Area.X2, Area.Y2,
                            Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::Threshold(TRGB LowLimit, TRGB HighLimit, TRGB LowValue, TRGB HighValue)
{
    AsOneCall([&] {
        // The high limit is tested on the low step's result: with limits 100 and 200 and values
        // 220 and 255, level 50 becomes 220, then 255.
        RunInFrame(kThresholdFormats, "Threshold", [=](TCVFrameArea& Area) {
            _Threshold(Area.Bitmap, LowLimit, HighLimit, LowValue, HighValue, Area.X1, Area.Y1, Area.X2, Area.Y2,
                       Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::Threshold2(int32_t First, int32_t Second, bool Red, bool Green, bool Blue)
{
    AsOneCall([&] {
        RunInFrame(kThresholdFormats, "Threshold2", [=](TCVFrameArea& Area) {
            _Threshold2(Area.Bitmap, First, Second, Red, Green, Blue, Area.X1, Area.Y1, Area.X2, Area.Y2,
                        Area.Progress.OnProgress, Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::HistEqualize(TRGB Low, TRGB High)
{
    AsOneCall([&] {
        RunInFrame(kThresholdFormats, "HistEqualize", [=](TCVFrameArea& Area) {
            _HistEqualize(Area.Bitmap, Low, High, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress,
                          Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::HistAutoEqualize()
{
    AsOneCall([&] {
        // The area bounds only the pixels changed; the histogram still covers the whole picture,
        // so pixels outside the area influence the result.
        RunInFrame(kThresholdFormats, "HistAutoEqualize", [](TCVFrameArea& Area) {
            _HistAutoEqualize(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress,
                              Area.Progress.Sender);
        });
    });
}
