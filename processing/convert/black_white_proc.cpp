// The processing component's black-and-white conversions: each converts the whole picture to cv1g.
#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"
#include "processing/convert/black_white.h"

// Applies the black-and-white routines to the component's picture. Each method opens AsOneCall
// and, inside it, hands RunOnWholePicture the accepted formats, a caption and a lambda that calls
// the routine on the bitmap it receives. The routines leave their result in that same bitmap, so
// nothing is returned.
void TCorvaneProc::ConvertToBWOrdered()
{
    AsOneCall([&] {
        RunOnWholePicture(kConvertToBWFormats, "ConvertToBWOrdered",
                          [](TCVBitmap& Bitmap, TProgressRec& Progress) { _ConvertToBWOrdered(Bitmap, Progress); });
    });
}

void TCorvaneProc::ConvertToBWThreshold(int32_t Threshold)
{
    AsOneCall([&] {
        // The caption carries the number as passed: 128 gives "ConvertToBWThreshold 128", and the
        // mean-colour choice shows as -1.
        RunOnWholePicture(kConvertToBWFormats, "ConvertToBWThreshold " + IntToStr(Threshold),
                          [Threshold](TCVBitmap& Bitmap, TProgressRec& Progress) {
                              _ConvertToBWThreshold(Bitmap, Threshold, Progress);
                          });
    });
}

void TCorvaneProc::ConvertToBW_FloydSteinberg()
{
    AsOneCall([&] {
        // The caption's spelling is the one undo lists have always shown.
        RunOnWholePicture(kConvertToBWFormats, "ConvertToBW_FloyedSteinberg",
                          [](TCVBitmap& Bitmap, TProgressRec& Progress) {
                              _CVfsdither(Bitmap, Progress.OnProgress, Progress.Sender);
                          });
    });
}

void TCorvaneProc::ConvertToBWLocalThreshold(int32_t WinSize, TCVThreshMode Mode, int32_t Offset)
{
    AsOneCall([&] {
        // Tested before RunOnWholePicture, so parameters that do not fit end the call with no
        // conversion started.
        if (!ParametersFit("ConvertToBWLocalThreshold", WinSize, Offset))
            return;
        RunOnWholePicture(
            kConvertToBWFormats, "ConvertToBWLocalThreshold", [=](TCVBitmap& Bitmap, TProgressRec& Progress) {
                // Bitmap is both source and destination, which CVLocalBinarize allows.
                CVLocalBinarize(Bitmap, Bitmap, WinSize, Mode, Offset, Progress.OnProgress, Progress.Sender);
            });
    });
}
