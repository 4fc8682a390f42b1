// The Hough transform of dark pixels, coarse skew detection through it, and the row-profile fitness.
#include "processing/analysis/skew.h"

#include "core/base/numeric.h"
#include "core/base/pixel_bytes.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/picture_limit.h"
#include "core/bitmap/work_bitmap.h"
#include "processing/analysis/statistics.h"
#include "processing/component/rect_rows.h"
#include "processing/convert/colour_reduction.h"
#include "processing/filters/edges.h"
#include "processing/geometry/shear_rotator.h"
#include "processing/resample/resample.h"
#include "processing/resample/stretch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The angle tables hold sin and cos in 15.17 fixed point, for every bin 180 x k can reach (k at most 10).
constexpr int32_t kAngleEntries = 1800;
constexpr double kFixedOne = 131072.0;
// The degree in radians the angle bins are built on (slightly off pi / 180; the bins are defined by it).
constexpr double kDegree = 0.017453292519444445;

struct TAngleTables
{
    std::array<int32_t, kAngleEntries> Sin{};
    std::array<int32_t, kAngleEntries> Cos{};
};

TAngleTables AngleTables(double Step)
{
    TAngleTables t;
    double theta = 0; // grown by repeated addition, as the bins are defined
    for (size_t i = 0; i < kAngleEntries; ++i) {
        t.Sin[i] = static_cast<int32_t>(std::trunc(std::sin(theta) * kFixedOne));
        t.Cos[i] = static_cast<int32_t>(std::trunc(std::cos(theta) * kFixedOne));
        theta += Step;
    }
    return t;
}

// The edge detector's settings for skew detection.
void DetectEdges(TCVBitmap& Source, TCVBitmap& Dest)
{
    TProgressRec silent;
    _CVEdgeDetect_ShenCastan(Source, Dest, 0.99, 0.9, 7, 0, true, silent);
}

} // namespace

namespace qm {

int64_t RoundShift17(int64_t Value)
{
    const int64_t magnitude = (Value < 0 ? -Value : Value) + 65536;
    return Value < 0 ? -(magnitude >> 17) : magnitude >> 17;
}

int64_t SquaredSteps(const int32_t* Profile, int32_t Count)
{
    int64_t sum = 0;
    for (int32_t i = 0; i + 1 < Count; ++i) {
        const int64_t d = int64_t{Profile[i + 1]} - Profile[i];
        sum += d * d;
    }
    return sum;
}

TCVPictureExtent FineSkewWorkSize(int64_t Width, int64_t Height)
{
    if (Width <= 0 || Height <= 0)
        return {0, 0, 24};
    const int64_t width = std::max<int64_t>(Width / 8, 256);
    return {width,
            static_cast<int64_t>(
                std::trunc(static_cast<double>(Height) / static_cast<double>(Width) * static_cast<double>(width))),
            24};
}

} // namespace qm

double _cvhough(TCVBitmap& Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision)
{
    if (Bitmap.GetPixelFormat() != cv1g)
        return 0;
    const double p = std::trunc(Precision * 10) / 10;
    if (!(p >= 0.1 && p <= 1) || AngleRange < 0 || AngleRange > 180)
        return 0;
    const int32_t k = qm::RoundToInt32(1 / p);
    const double step = (1.0 / k) * kDegree;
    const int32_t bins = 180 * k;
    const int32_t half = bins / 2;
    const int32_t lo = AngleRange * k / 2;

    const int32_t w = Bitmap.GetWidth();
    const int32_t h = Bitmap.GetHeight();
    const int32_t cx = w / 2;
    const int32_t cy = h / 2;
    const double diagonal = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
    const auto r = static_cast<int32_t>(std::trunc(diagonal / 2));
    const int32_t distances = 2 * r + 1;
    TCVWorkBitmap votes(distances, bins, 32);
    if (votes.GetBuffer() == nullptr)
        return 0;
    const auto counters = [&](int32_t a) { return reinterpret_cast<uint32_t*>(votes.GetScanline(a)); };
    for (int32_t a = 0; a < bins; ++a)
        std::memset(counters(a), 0, static_cast<size_t>(distances) * sizeof(uint32_t));

    Progress.PercentFactor = h > 0 ? 100.0 / h : 0.0;
    const TAngleTables tables = AngleTables(step);
    const int32_t firstBin = half - lo;
    const int32_t endBin = half + lo;
    std::vector<int64_t> rowPart(static_cast<size_t>(std::max(endBin - firstBin, 0)));
    const int64_t rowLen = Bitmap.GetRowLen();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t a = firstBin; a < endBin; ++a)
            rowPart[static_cast<size_t>(a - firstBin)] =
                qm::RoundShift17(int64_t{tables.Sin[static_cast<size_t>(a)]} * (y - cy)) + r;
        const uint8_t* row = Bitmap.GetRow(y);
        for (int64_t byte = 0; byte < rowLen; ++byte) {
            if (row[byte] == 255)
                continue;
            for (int32_t bit = 0; bit < 8; ++bit) {
                const int64_t x = byte * 8 + bit;
                // The bits after the row's last pixel only pad it: they are not dark pixels.
                if (x >= w)
                    break;
                if (qm::GetBit(row, x))
                    continue;
                for (int32_t a = firstBin; a < endBin; ++a) {
                    const int64_t rho = rowPart[static_cast<size_t>(a - firstBin)] +
                                        qm::RoundShift17(int64_t{tables.Cos[static_cast<size_t>(a)]} * (x - cx));
                    // Rounding of both parts can reach one bin past the edge at the corners.
                    if (rho >= 0 && rho < distances)
                        ++counters(a)[rho];
                }
            }
        }
        Bitmap.FreeRow(y);
        if (Progress.OnProgress)
            qm::ReportProgress(Progress, y);
    }

    uint32_t best = 0;
    int32_t bestBin = 0;
    for (int32_t a = firstBin; a < endBin; ++a) {
        const uint32_t* c = counters(a);
        for (int32_t rho = 0; rho < distances; ++rho)
            if (c[rho] > best) {
                best = c[rho];
                bestBin = a;
            }
    }
    return static_cast<double>(bestBin) / k - 90;
}

double _CVSkewDetection(TCVBitmap& Bitmap, int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect,
                        const TCVProgressEvent& OnProgress, TObject* Sender)
{
    TProgressRec hough = qm::ProgressPair(OnProgress, Sender);
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    const int32_t w = Bitmap.GetWidth();
    TCVBitmap work; // stays empty, and is refused by the Hough step, when its memory cannot be had
    TCVBitmap* subject = &work;
    if (ResampleWidth > 0 && ResampleWidth != w && w > 0) {
        const auto height = static_cast<int32_t>(int64_t{Bitmap.GetHeight()} * ResampleWidth / w);
        if (format == cv1g && EdgeDetect) {
            if (work.Allocate(ResampleWidth, height, cv24RGB))
                _Resample1bitEx(Bitmap, work, rfFastLinear);
        } else if (format == cv1g) {
            if (work.Allocate(ResampleWidth, height, cv1g))
                _CVBmpStretchEx(Bitmap, work);
        } else if (work.Allocate(ResampleWidth, height, format)) {
            _ResampleEx(Bitmap, work, rfFastLinear);
        }
        if (EdgeDetect && !work.IsEmpty())
            DetectEdges(work, work);
    } else if (format == cv1g && EdgeDetect) {
        TProgressRec silent;
        _Conv1to24Ex(Bitmap, work, silent);
        DetectEdges(work, work);
    } else if (format == cv1g) {
        subject = &Bitmap;
    } else {
        DetectEdges(Bitmap, work);
    }
    return _cvhough(*subject, hough, AngleRange, Precision);
}

int64_t _CVCalcVertOrientationFitness(TCVBitmap& Bitmap)
{
    const int32_t w = Bitmap.GetWidth();
    const int32_t h = Bitmap.GetHeight();
    if (w <= 0 || h <= 0)
        return 0;
    std::vector<int32_t> rows(static_cast<size_t>(h));
    std::vector<int32_t> columns(static_cast<size_t>(w));
    _CalcDensityHistogram(Bitmap, 0, 0, w, h, {}, nullptr, rows.data(), columns.data(), 1000, 1000);
    return qm::SquaredSteps(rows.data(), h);
}

namespace {

// The turns the fine detection tries, in order: 0, -Step, -2 Step, ..., then Step, 2 Step, ..., all within half the
// range. Multiples of the step, so no error piles up along the way.
std::vector<double> FineOffsets(double Step, int32_t Range)
{
    std::vector<double> offsets;
    const double half = Range / 2.0;
    if (!(0 < half))
        return offsets;
    offsets.push_back(0);
    // A step that is not positive would never leave the base angle: the base angle alone is tried.
    if (!(Step > 0))
        return offsets;
    for (int64_t i = 1; std::abs(static_cast<double>(i) * Step) < half; ++i)
        offsets.push_back(-static_cast<double>(i) * Step);
    for (int64_t i = 1; std::abs(static_cast<double>(i) * Step) < half; ++i)
        offsets.push_back(static_cast<double>(i) * Step);
    return offsets;
}

} // namespace

double _CVSkewDetectionFine(TCVBitmap& Bitmap, double BaseAngle, double Step, int32_t Range, bool KeepSize)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    const int32_t w = Bitmap.GetWidth();
    const int32_t h = Bitmap.GetHeight();
    if (!kSkewFormats.Contains(format) || w <= 0 || h <= 0)
        return BaseAngle;
    const qm::TCVPictureExtent size =
        KeepSize ? qm::TCVPictureExtent{w, h, Bitmap.GetBitCount()} : qm::FineSkewWorkSize(w, h);
    // A strip too thin to measure, or one whose work picture passes the picture limit, keeps the base angle.
    const int64_t bytes = qm::PictureBytes(size.Width, size.Height, size.BitsPerPixel);
    if (std::min(w, h) < qm::kFineSkewMinSide || bytes < 0 || bytes > qm::GetPictureLimit())
        return BaseAngle;
    TCVBitmap working;
    if (KeepSize) {
        working.Assign(&Bitmap);
    } else {
        if (!working.Allocate(static_cast<int32_t>(size.Width), static_cast<int32_t>(size.Height), cv24RGB))
            return BaseAngle;
        if (format == cv1g)
            _Resample1bitEx(Bitmap, working, rfFastLinear);
        else
            _ResampleEx(Bitmap, working, rfFastLinear);
    }
    int64_t best = 0;
    double kept = 0;
    for (double offset : FineOffsets(Step, Range)) {
        TCVBitmap turned;
        turned.Assign(&working);
        _RotateEx(turned, BaseAngle + offset, false, TRGB{0, 0, 0});
        const int64_t fitness = _CVCalcVertOrientationFitness(turned);
        if (fitness > best) {
            best = fitness;
            kept = offset;
        }
    }
    return BaseAngle + kept;
}
