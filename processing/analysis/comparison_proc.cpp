// The processing component's comparisons: error statistics and grey similarity of the picture and another one.
// Neither records an undo entry.
#include "processing/analysis/comparison.h"
#include "processing/component/corvane_proc.h"

bool TCorvaneProc::ComputeImageEquality(TCVBitmap* Other, double& MinPSNR, double& MaxPSNR, double& MinMSE,
                                        double& MaxMSE, double& MinRMSE, double& MaxRMSE, double& MinPeak,
                                        double& MaxPeak, double& MinMAE, double& MaxMAE)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (Other == nullptr || !MakeConsistentBitmap({}))
            return false;
        TCVBitmap& picture = *GetCVBitmap();
        // _CVComputeDiff makes the same checks, but making them here refuses such a pair before
        // the finish step. The ten figures then keep the caller's values, and the false returned
        // does not tell a refusal from a real difference.
        if (picture.GetPixelFormat() != cv24RGB || Other->GetPixelFormat() != cv24RGB ||
            picture.GetWidth() != Other->GetWidth() || picture.GetHeight() != Other->GetHeight())
            return false;
        bool equal = false;
        _CVComputeDiff(picture, *Other, MinPSNR, MaxPSNR, MinMSE, MaxMSE, MinRMSE, MaxRMSE, MinPeak, MaxPeak, MinMAE,
                       MaxMAE, equal);
        DoFinishWork();
        return equal;
    });
}

// Formats are left to CVCompareImages, so a picture other than cv24RGB gives 0 and the finish step
// still runs. Sizes may differ, since only the shared area counts; a mean grey difference of 51
// gives 1 - 51 / 255 = 0.8.
double TCorvaneProc::CompareWith(TCVBitmap* Other, TCVBitmap* DiffMap)
{
    return AsOneCall<double>(0.0, [&]() -> double {
        if (Other == nullptr || !MakeConsistentBitmap({}))
            return 0;
        const double similarity = CVCompareImages(*GetCVBitmap(), *Other, DiffMap);
        DoFinishWork();
        return similarity;
    });
}
