// The processing component's morphology and noise removal: grey-level morphology on 24-bit pictures, two-level
// morphology with black as the foreground on 1-bit pictures, isolated pixels and kFill.
#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"
#include "processing/filters/morphology.h"

namespace {

// Runs the 1-bit or the 24-bit form of a morphology method; pictures of other formats stay as they are.
bool RunMorphology(TCorvaneProc& Proc, const char* Name, int32_t WinSize, int32_t Iterations, int32_t Op1Bit,
                   int32_t OpGrey)
{
    return Proc.RunInFrame(TCVPixelFormatSet{}, std::string(Name) + " " + IntToStr(WinSize), [=](TCVFrameArea& Area) {
        const TCVPixelFormat format = Area.Bitmap.GetPixelFormat();
        if (format == cv1g)
            CVmorph1bit(Area.Bitmap, Iterations, Op1Bit, WinSize, true, Area.Progress.OnProgress, Area.Progress.Sender);
        else if (format == cv24RGB)
            _MorphFilter(Area.Bitmap, WinSize, OpGrey, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress,
                         Area.Progress.Sender);
    });
}

} // namespace

bool TCorvaneProc::Maximum(int32_t WinSize)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("Maximum", WinSize))
            return false;
        return RunMorphology(*this, "Maximum", WinSize, 1, 1, 0);
    });
}

bool TCorvaneProc::Minimum(int32_t WinSize)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("Minimum", WinSize))
            return false;
        return RunMorphology(*this, "Minimum", WinSize, 1, 2, 1);
    });
}

bool TCorvaneProc::Opening(int32_t WinSize)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("Opening", WinSize))
            return false;
        return RunMorphology(*this, "Opening", WinSize, 2, 4, 2);
    });
}

bool TCorvaneProc::Closing(int32_t WinSize)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("Closing", WinSize))
            return false;
        return RunMorphology(*this, "Closing", WinSize, 2, 3, 3);
    });
}

bool TCorvaneProc::RemoveIsolatedPixels(int32_t Color, int32_t MaxCount)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (MaxCount == 0)
            return false;
        return RunInFrame(kMorph1BitFormats, "RemoveIsolatedPixels", [=](TCVFrameArea& Area) {
            _CVRemoveIsolatedPixels1Bit(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Color, MaxCount);
        });
    });
}

bool TCorvaneProc::RemoveNoise(int32_t Iterations, bool Invert)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        // The format comes first and the undo entry after it, so undoing keeps the 1-bit picture.
        if (!MakeConsistentBitmap(kRemoveNoiseFormats) || Iterations == 0)
            return false;
        return RunInFrame(kRemoveNoiseFormats, "RemoveNoise",
                          [=](TCVFrameArea& Area) { _kf_kfill(Area.Bitmap, true, true, Iterations, 3, Invert); });
    });
}
