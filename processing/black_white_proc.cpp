// The processing component's black-and-white conversions: each converts the whole picture to cv1g.
#include "platform/base/strings.h"
#include "processing/black_white.h"
#include "processing/corvane_proc.h"

#include <functional>

namespace {

// The four conversions below share this path, so they all pass the same kConvertToBWFormats and
// differ only in caption and routine.
void ConvertWholePicture(TCorvaneProc& Proc, const std::string& Caption,
                         const std::function<void(TCVBitmap&, TProgressRec&)>& Routine)
{
    Proc.RunOnWholePicture(kConvertToBWFormats, Caption, Routine);
}

} // namespace

void TCorvaneProc::ConvertToBWOrdered()
{
    ConvertWholePicture(*this, "ConvertToBWOrdered",
                        [](TCVBitmap& Bitmap, TProgressRec& Progress) { _ConvertToBWOrdered(Bitmap, Progress); });
}

void TCorvaneProc::ConvertToBWThreshold(int32_t Threshold)
{
    // The threshold becomes part of the caption, so 128 gives "ConvertToBWThreshold 128".
    ConvertWholePicture(*this, "ConvertToBWThreshold " + IntToStr(Threshold),
                        [Threshold](TCVBitmap& Bitmap, TProgressRec& Progress) {
                            _ConvertToBWThreshold(Bitmap, Threshold, Progress);
                        });
}

void TCorvaneProc::ConvertToBW_FloydSteinberg()
{
    // The caption's spelling is the one undo lists have always shown.
    ConvertWholePicture(*this, "ConvertToBW_FloyedSteinberg", [](TCVBitmap& Bitmap, TProgressRec& Progress) {
        // This routine takes the progress event and its sender as separate arguments, so the
        // record is unpacked here.
        _CVfsdither(Bitmap, Progress.OnProgress, Progress.Sender);
    });
}

void TCorvaneProc::ConvertToBWLocalThreshold(int32_t WinSize, TCVThreshMode Mode, int32_t Offset)
{
    // The settings are captured by value, so the routine holds its own copies; unlike the
    // threshold above, they do not appear in the caption.
    ConvertWholePicture(*this, "ConvertToBWLocalThreshold", [=](TCVBitmap& Bitmap, TProgressRec& Progress) {
        // The same bitmap is passed twice, so the result replaces the picture it is computed from.
        CVLocalBinarize(Bitmap, Bitmap, WinSize, Mode, Offset, Progress.OnProgress, Progress.Sender);
    });
}
