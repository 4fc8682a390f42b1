// The processing component's page measurements: skew angles, text orientation and the separate objects of the
// picture. None records an undo entry; each ends with the finish step unless the frame refused.
#include "processing/analysis/skew.h"
#include "processing/analysis/statistics.h"
#include "processing/analysis/vectorize.h"
#include "processing/component/corvane_proc.h"

#include <vector>

// The angle is a whole multiple of the bin width that _cvhough derives from Precision. It cuts
// Precision to tenths, so 0.25 becomes 0.2 and gives 5 bins a degree; with AngleRange 30 the bins
// tried run from -15 to 14.8 degrees. A result of 0 can mean a level page or a refusal, and the
// caller cannot tell which.
double TCorvaneProc::SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect)
{
    return AsOneCall<double>(0.0, [&]() -> double {
        if (!ParametersFit("SkewDetection", ResampleWidth, AngleRange, Precision))
            return 0;
        double angle = 0;
        const bool measured = RunAnalysis(kSkewFormats, [&](TCVFrameArea& Area) {
            angle = _CVSkewDetection(Area.Bitmap, ResampleWidth, AngleRange, Precision, EdgeDetect,
                                     Area.Progress.OnProgress, Area.Progress.Sender);
        });
        if (!measured)
            return 0;
        DoFinishWork();
        return angle;
    });
}

double TCorvaneProc::SkewDetectionFine(double BaseAngle, double Step, int32_t Range, bool KeepSize)
{
    return AsOneCall<double>(BaseAngle, [&]() -> double {
        if (!ParametersFit("SkewDetectionFine", BaseAngle, Step, Range, KeepSize))
            return BaseAngle;
        double angle = BaseAngle;
        const bool measured = RunAnalysis(kSkewFormats, [&](TCVFrameArea& Area) {
            angle = _CVSkewDetectionFine(Area.Bitmap, BaseAngle, Step, Range, KeepSize);
        });
        if (!measured)
            return BaseAngle;
        DoFinishWork();
        return angle;
    });
}

// Lines of text alternate with gaps, so the profile across them has large steps while the one
// along them is nearly flat. Row values 0, 1000, 0 sum to 2000000 against 0 for an even column
// profile, which gives 0. Only strictly larger column steps give 90, so a tie gives 0.
int32_t TCorvaneProc::CalcOrientation()
{
    return AsOneCall<int32_t>(0, [&]() -> int32_t {
        if (!MakeConsistentBitmap({}))
            return 0;
        TCVBitmap& picture = *GetCVBitmap();
        const int32_t w = picture.GetWidth();
        const int32_t h = picture.GetHeight();
        // The max keeps a negative size from turning into a huge size_t; SquaredSteps answers 0
        // for such a profile.
        std::vector<int32_t> rows(static_cast<size_t>(std::max(h, 0)));
        std::vector<int32_t> columns(static_cast<size_t>(std::max(w, 0)));
        // Formats without profiles (other than cv1g and cv24RGB) get cleared profiles, and so orientation 0.
        _CalcDensityHistogram(picture, 0, 0, w, h, OnProgress, this, rows.data(), columns.data(), 1000, 1000);
        const int64_t columnSteps = qm::SquaredSteps(columns.data(), w);
        const int64_t rowSteps = qm::SquaredSteps(rows.data(), h);
        DoFinishWork();
        return columnSteps > rowSteps ? 90 : 0;
    });
}

namespace {

// Nullopt stands for a refusal, an empty list for a measurement that ran and found nothing, so
// callers must keep the two apart.
std::optional<std::vector<TRect>> SeparateInFrame(TCorvaneProc& Proc, int32_t Magnification, bool MergeIntersecting,
                                                  bool UseColorRange, TRGB Lower, TRGB Upper)
{
    if (!Proc.ParametersFit("SeparateObjects", Magnification))
        return std::nullopt;
    std::vector<TRect> objects;
    const bool ran = Proc.RunAnalysis({}, [&](TCVFrameArea& Area) {
        objects = CVSeparateObjects(Area.Bitmap, MergeIntersecting, Magnification, UseColorRange, Lower, Upper);
    });
    if (!ran)
        return std::nullopt;
    Proc.DoFinishWork();
    return objects;
}

} // namespace

std::optional<std::vector<TRect>> TCorvaneProc::SeparateObjects(int32_t Magnification, bool MergeIntersecting)
{
    return AsOneCall<std::optional<std::vector<TRect>>>(std::nullopt, [&]() -> std::optional<std::vector<TRect>> {
        return SeparateInFrame(*this, Magnification, MergeIntersecting, false, TRGB{}, TRGB{});
    });
}

std::optional<std::vector<TRect>> TCorvaneProc::SeparateObjects(int32_t Magnification, bool MergeIntersecting,
                                                                TRGB Lower, TRGB Upper)
{
    return AsOneCall<std::optional<std::vector<TRect>>>(std::nullopt, [&]() -> std::optional<std::vector<TRect>> {
        return SeparateInFrame(*this, Magnification, MergeIntersecting, true, Lower, Upper);
    });
}
