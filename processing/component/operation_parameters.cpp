// The parameter table of TCorvaneProc's operations. A row gives the range of each numeric argument; for an
// operation whose work follows its arguments or the picture's shape rather than its pixels, the work they ask for;
// and for one that makes a picture larger than the picture, the largest it makes. Values are read as doubles:
// every 32-bit integer is exact there, and a NaN or an infinity fails every range.
#include "processing/component/operation_parameters.h"

#include "core/bitmap/picture_limit.h"
#include "processing/analysis/skew.h"
#include "processing/filters/fourier.h"
#include "processing/tone/auto_enhance.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using qm::TCVPictureExtent;

constinit std::atomic<double> gWorkBudget{qm::kOperationWorkBudget};

// The closed range of one argument.
struct TParamRange
{
    double Min;
    double Max;
};

// Any finite value: for arguments that every routine clamps or reads as it comes.
constexpr TParamRange kAnyFinite{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
// Integers that routines scale by small factors (percent to levels, standard deviations) in 32-bit arithmetic.
constexpr TParamRange kScaledInteger{-(1 << 24), 1 << 24};
// Positions, offsets and sizes in pixels: their sums and differences stay within 32 bits.
constexpr TParamRange kPixelCoordinate{-(1 << 29), 1 << 29};
// Square and rectangular windows, whose areas are counted in 32 bits.
constexpr TParamRange kWindowSide{0, 32767};
// Shares and factors from 0 to 1.
constexpr TParamRange kUnitInterval{0, 1};
// Angles in degrees: a thousand turns either way, far past any use, and still exact to a small fraction of a
// degree.
constexpr TParamRange kAngle{-360000, 360000};

using TWorkOf = double (*)(const TCVPictureExtent& Picture, std::span<const double> Values);
using TMadeOf = TCVPictureExtent (*)(const TCVPictureExtent& Picture, std::span<const double> Values);

struct TOperationRow
{
    std::string_view Operation;
    std::vector<TParamRange> Ranges;
    TWorkOf Work = nullptr; // nil: the work follows the picture alone
    TMadeOf Made = nullptr; // the largest picture the call makes; nil: none larger than the picture
};

double PicturePixels(const TCVPictureExtent& Picture)
{
    return static_cast<double>(std::max<int64_t>(Picture.Width, 0)) *
           static_cast<double>(std::max<int64_t>(Picture.Height, 0));
}

double Positive(double Value)
{
    return std::max(Value, 0.0);
}

// A side in pixels from a real number: none below 0, and far past any limit (but still an integer) above.
int64_t SideOf(double Value)
{
    return static_cast<int64_t>(std::clamp(Value, 0.0, 1e18));
}

// A turned picture ------------------------------------------------------------------------------------------------

// The most a turned copy of the fine search's work picture may hold, in multiples of the work picture: a page
// turned by 45 degrees holds about twice its pixels, a panorama four times as wide as high three times.
constexpr double kFineSkewMostGrowth = 16;

// Each pixel of a turned copy is visited by three shears, their fills and what reads the copy afterwards.
constexpr double kTurnedPixelVisits = 8;

// The picture turned by Degrees, and the shear rotator's widest buffer: the angle brought into -45 .. 45 by
// quarter turns, then sheared across the turned picture's rows.
TCVPictureExtent TurnedAt(const TCVPictureExtent& Picture, double Degrees)
{
    const auto w = static_cast<double>(Picture.Width);
    const auto h = static_cast<double>(Picture.Height);
    const double theta = Degrees * std::numbers::pi / 180;
    const double c = std::abs(std::cos(theta));
    const double s = std::abs(std::sin(theta));
    const double turnedWidth = w * c + h * s + 2;
    const double turnedHeight = w * s + h * c + 2;
    double reduced = std::fmod(Degrees, 360);
    bool quarter = false;
    while (reduced > 45 || reduced < -45) {
        reduced += reduced > 0 ? -90 : 90;
        quarter = !quarter;
    }
    const double across = quarter ? h : w;
    const double along = quarter ? w : h;
    const double shearWidth = across + along * std::abs(std::tan(reduced * std::numbers::pi / 360)) + 1;
    return {SideOf(std::ceil(std::max(turnedWidth, shearWidth))), SideOf(std::ceil(std::max(turnedHeight, along))),
            Picture.BitsPerPixel};
}

// Whether Degrees + 180 k lies within From .. To for some k.
bool HalfTurnsReach(double Degrees, double From, double To)
{
    return std::floor((To - Degrees) / 180) >= std::ceil((From - Degrees) / 180);
}

// The largest picture a turn by an angle within From .. To makes: the bounding box's sides grow until the angle
// of the picture's diagonal, so where the range reaches one the diagonal bounds them.
TCVPictureExtent LargestTurnedExtent(const TCVPictureExtent& Picture, double From, double To)
{
    TCVPictureExtent largest = TurnedAt(Picture, From);
    const TCVPictureExtent last = TurnedAt(Picture, To);
    largest.Width = std::max(largest.Width, last.Width);
    largest.Height = std::max(largest.Height, last.Height);
    const double diagonalAngle =
        std::atan2(static_cast<double>(Picture.Height), static_cast<double>(Picture.Width)) * 180 / std::numbers::pi;
    for (const double critical : {diagonalAngle, -diagonalAngle, 90 - diagonalAngle, diagonalAngle - 90})
        if (HalfTurnsReach(critical, From, To)) {
            const TCVPictureExtent widest = TurnedAt(Picture, critical);
            largest.Width = std::max(largest.Width, widest.Width);
            largest.Height = std::max(largest.Height, widest.Height);
        }
    return largest;
}

// Work of the rows ------------------------------------------------------------------------------------------------

// A square window of Side around every pixel, read pixel by pixel, as much of it as lies in the picture.
double WindowAreaWork(const TCVPictureExtent& Picture, double Side)
{
    return PicturePixels(Picture) * std::min(Positive(Side), static_cast<double>(Picture.Width)) *
           std::min(Positive(Side), static_cast<double>(Picture.Height));
}

// The two corner curves: per unit of the two widths a point, and the block from the picture's corner to it
// cleared, as large as the widths or the picture.
double RoundImageWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double block = std::min(Positive(v[0]), static_cast<double>(Picture.Width)) *
                         std::min(Positive(v[1]), static_cast<double>(Picture.Height));
    return 2 * (Positive(v[0]) + Positive(v[1])) * (block + 1);
}

// Every scale blurs each colour plane once, and keeps a scale in memory.
double RetinexWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return Positive(v[0]) * (3 * PicturePixels(Picture) + 1);
}

// The coarse search's work picture: the picture resampled ResampleWidth wide and as tall as its proportions make
// it, else the picture itself.
TCVPictureExtent SkewWorkPicture(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double width = Positive(v[0]);
    if (width <= 0 || Picture.Width <= 0)
        return {Picture.Width, Picture.Height, 24};
    return {SideOf(width), SideOf(width * static_cast<double>(Picture.Height) / static_cast<double>(Picture.Width)),
            24};
}

// The Hough transform's counters, a 32-bit picture: a row per angle bin (180 per degree step, at most ten steps a
// degree) and a column per distance from the centre, across the work picture's diagonal. None when the precision
// is one the transform refuses.
TCVPictureExtent HoughCounters(const TCVPictureExtent& Work, double Precision)
{
    const double precision = std::trunc(Precision * 10) / 10;
    if (!(precision >= 0.1 && precision <= 1))
        return {};
    const double diagonal = std::hypot(static_cast<double>(Work.Width), static_cast<double>(Work.Height));
    return {2 * SideOf(diagonal / 2) + 1, 180 * SideOf(std::round(1 / precision)), 32};
}

// The larger of the work picture and the transform's counters.
TCVPictureExtent SkewDetectionMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const TCVPictureExtent work = SkewWorkPicture(Picture, v);
    const TCVPictureExtent counters = HoughCounters(work, v[2]);
    const auto bytes = [](const TCVPictureExtent& e) {
        return static_cast<double>(e.Width) * static_cast<double>(e.Height) * e.BitsPerPixel;
    };
    return bytes(counters) > bytes(work) ? counters : work;
}

// The edge detector's window of 7 around every pixel of the work picture. A strip too thin to show a line has no
// skew to measure, and resampling it to the width asked for only stretches it into a tall, empty work picture: it
// asks for more than any budget.
double SkewDetectionWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    if (std::min(Picture.Width, Picture.Height) < qm::kFineSkewMinSide)
        return std::numeric_limits<double>::infinity();
    return WindowAreaWork(SkewWorkPicture(Picture, v), 7);
}

// The fine search's work picture: the picture itself, or the size the search resamples it to.
TCVPictureExtent FineSkewWorkPicture(const TCVPictureExtent& Picture, std::span<const double> v)
{
    if (v[3] != 0)
        return Picture;
    const TCVPictureExtent work = qm::FineSkewWorkSize(Picture.Width, Picture.Height);
    return {work.Width, work.Height, 24};
}

// The largest of the turned copies: the angles tried lie within half the range of the base angle.
TCVPictureExtent SkewDetectionFineMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const TCVPictureExtent work = FineSkewWorkPicture(Picture, v);
    const double half = Positive(v[2]) / 2;
    return LargestTurnedExtent(work, v[0] - half, v[0] + half);
}

// A turned copy of the work picture per angle tried: the angles within half the range, Step apart. A strip too
// thin to show a line has no skew to measure, and turning it only makes a large empty picture per angle: it asks
// for more than any budget. So does a longer strip whose turned copies would be mostly background: a strip turned
// grows with the square of its length, and a page at any angle to no more than a few times its pixels.
double SkewDetectionFineWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    if (std::min(Picture.Width, Picture.Height) < qm::kFineSkewMinSide)
        return std::numeric_limits<double>::infinity();
    const double step = v[1];
    const double half = v[2] / 2;
    double turns = half > 0 ? 1 : 0;
    if (half > 0 && step > 0)
        turns += 2 * std::floor(half / step);
    if (turns == 0)
        return 0;
    const double turned = PicturePixels(SkewDetectionFineMade(Picture, v));
    if (turned > kFineSkewMostGrowth * PicturePixels(FineSkewWorkPicture(Picture, v)))
        return std::numeric_limits<double>::infinity();
    return turns * kTurnedPixelVisits * turned;
}

// The pen's rings: about 4 pi c points on the ring of radius c, for c up to half the size.
double PenMarkerWork(const TCVPictureExtent&, std::span<const double> v)
{
    const double rings = Positive(v[2]) / 2;
    return 13 * rings * (rings + 1);
}

// A square window slid over the picture: each pixel reads a line of it, which reaches no further than the
// picture's longer side.
double WindowWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double side = static_cast<double>(std::max(Picture.Width, Picture.Height));
    return PicturePixels(Picture) * std::min(Positive(v[0]), side);
}

// The median's window slides along each row: every step takes out one column of it and adds another.
double MedianWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return 2 * PicturePixels(Picture) * std::min(Positive(v[1]), static_cast<double>(Picture.Height));
}

double LocalThresholdWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return WindowAreaWork(Picture, v[0]);
}

// The gradient's window (WinSize, the third argument) around every pixel.
double ShenCastanWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return WindowAreaWork(Picture, v[2]);
}

// The contrast step compares every pixel of the reduced copy with every other; the tone curves then read 3 rows
// of 2 LUTRadius + 1 reduced pixels for every pixel.
double AceWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    if (!(v[0] > 0))
        return 0;
    const qm::TAceReduction reduced = qm::AceReduction(
        Picture.Width, Picture.Height, SideOf(std::min(v[0], double{std::numeric_limits<int32_t>::max()})));
    const double pixels = static_cast<double>(reduced.Width) * static_cast<double>(reduced.Height);
    const double reach = std::min(2 * Positive(v[3]) + 1, static_cast<double>(reduced.Width));
    return pixels * pixels + 9 * PicturePixels(Picture) * reach;
}

// The grid the outlines are traced on: a byte per pixel of the picture magnified, with a border of two.
TCVPictureExtent MagnifiedMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double m = Positive(v[0]);
    return {SideOf(m * static_cast<double>(Picture.Width) + 4), SideOf(m * static_cast<double>(Picture.Height) + 4), 8};
}

// A picture of the given sides in the picture's depth; a side that is not positive makes nothing.
TCVPictureExtent SidesOf(const TCVPictureExtent& Picture, double Width, double Height)
{
    return {SideOf(Width), SideOf(Height), Picture.BitsPerPixel};
}

// The inclusive rectangle x1, y1, x2, y2 as a picture.
TCVPictureExtent CropMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return SidesOf(Picture, v[2] - v[0] + 1, v[3] - v[1] + 1);
}

TCVPictureExtent ImageResizeMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return SidesOf(Picture, v[0], v[1]);
}

// The picture repeated Columns x Rows times.
TCVPictureExtent MakeTileMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return SidesOf(Picture, static_cast<double>(Picture.Width) * v[0], static_cast<double>(Picture.Height) * v[1]);
}

// A resampled picture: a side of -1 keeps the proportions, 0 the picture's side, any other its absolute value.
TCVPictureExtent ResampledMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const auto side = [](double Value, double Current) { return Value == 0 ? Current : std::abs(Value); };
    const double w = static_cast<double>(Picture.Width);
    const double h = static_cast<double>(Picture.Height);
    double width = side(v[0], w);
    double height = side(v[1], h);
    if (v[0] == -1 && h > 0)
        width = height * w / h;
    if (v[1] == -1 && w > 0)
        height = width * h / w;
    TCVPictureExtent made = SidesOf(Picture, std::max(width, 1.0), std::max(height, 1.0));
    // A picture of fewer bits is made in colour: a 1-bit one through the kernel filters, a palette one through a
    // colour working copy (a grey one is weighed so too).
    if (made.BitsPerPixel < 16)
        made.BitsPerPixel = 24;
    return made;
}

// The copy the Fourier transform is built from: the picture itself when both sides are negative, else stretched
// to the sides given, a negative one following the picture's proportions.
TCVPictureExtent FourierCopyMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    if (v[0] < 0 && v[1] < 0)
        return Picture;
    const double w = static_cast<double>(Picture.Width);
    const double h = static_cast<double>(Picture.Height);
    const double width = v[0] >= 0 ? v[0] : (w > 0 && h > 0 ? v[1] * w / h : 0);
    const double height = v[1] >= 0 ? v[1] : (w > 0 && h > 0 ? v[0] * h / w : 0);
    return SidesOf(Picture, width, height);
}

// The transform's square, the copy's longer side rounded up to a power of two: three planes, each transformed
// along its rows and its columns. A copy past the transform's largest side is refused before it is made.
double FourierWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const TCVPictureExtent copy = FourierCopyMade(Picture, v);
    const int64_t side = std::max(copy.Width, copy.Height);
    if (side > TCVFtImage::kMaxSide)
        return std::numeric_limits<double>::infinity();
    const auto n = static_cast<double>(std::bit_ceil(static_cast<uint64_t>(std::max<int64_t>(side, 1))));
    return 6 * n * n * (std::log2(n) + 1);
}

// A shadow grows the picture by twice its offset and five times its radius on each side.
TCVPictureExtent ShadowMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double margin = 2 * std::max(std::abs(v[1]), std::abs(v[2])) + Positive(std::trunc(v[0] * 5));
    return SidesOf(Picture, static_cast<double>(Picture.Width) + margin, static_cast<double>(Picture.Height) + margin);
}

// The picture turned by the angle.
TCVPictureExtent RotateMade(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return LargestTurnedExtent(Picture, v[0], v[0]);
}

// A turn makes its picture whole, the corners it uncovers filled with the background: a page turned grows to at
// most twice its pixels, a panorama a few times, a line of text tens of times. A strip a few pixels thick and tens
// of thousands long turned by a few degrees grows thousands of times, to a gigabyte of background round a line.
// Past this growth the content is less than 0.4% of what is made, and past this size (a picture larger than any
// camera's) that background costs a second and more of making and filling pages: such a turn asks for more than
// any budget.
constexpr double kTurnMostGrowth = 256;
constexpr double kTurnMostBackground = 64.0 * 1024 * 1024;

// Every pixel of the turned picture is made: a strip turned grows to a picture as wide as it is long.
double RotateWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double turned = PicturePixels(RotateMade(Picture, v));
    if (turned > kTurnMostBackground && turned > kTurnMostGrowth * PicturePixels(Picture))
        return std::numeric_limits<double>::infinity();
    return kTurnedPixelVisits * turned;
}

// The table -------------------------------------------------------------------------------------------------------

const std::vector<TOperationRow>& OperationRows()
{
    static const std::vector<TOperationRow> rows{
        {"AdjustLumSatHistogram", {kAnyFinite, kAnyFinite}},
        {"AddInnerShadow", {kAnyFinite, kPixelCoordinate, kPixelCoordinate}, nullptr, ShadowMade},
        {"AddSoftShadow", {kAnyFinite, kPixelCoordinate, kPixelCoordinate, kAnyFinite}, nullptr, ShadowMade},
        {"AutoZeruzIrhance1", {kAnyFinite, kAnyFinite, kAnyFinite, kAnyFinite}, AceWork},
        {"AutoSharp", {kAnyFinite, kAnyFinite}},
        {"AutoZeruzIrhance2", {kAnyFinite, kAnyFinite, kAnyFinite, kAnyFinite}, RetinexWork},
        {"AutoZeruzIrhance3", {kAnyFinite, kAnyFinite}},
        {"Blur", {kAnyFinite}},
        {"Closing", {kWindowSide}, WindowWork},
        {"Colorize", {kAnyFinite, kAnyFinite, kAnyFinite}},
        {"Contrast2", {kAnyFinite}},
        {"ConvertToBWLocalThreshold", {kAnyFinite, kAnyFinite}, LocalThresholdWork},
        {"Crop", {kPixelCoordinate, kPixelCoordinate, kPixelCoordinate, kPixelCoordinate}, nullptr, CropMade},
        {"EdgeDetect_ShenCastan", {kAnyFinite, kUnitInterval, kWindowSide, kAnyFinite}, ShenCastanWork},
        {"FTCreateImage", {kPixelCoordinate, kPixelCoordinate}, FourierWork, FourierCopyMade},
        {"GammaCorrect", {kAnyFinite}},
        {"ImageResize", {kPixelCoordinate, kPixelCoordinate, kAnyFinite}, nullptr, ImageResizeMade},
        {"Lens", {kPixelCoordinate, kPixelCoordinate, kPixelCoordinate, kPixelCoordinate, kAnyFinite}},
        {"MakeTile", {kPixelCoordinate, kPixelCoordinate}, nullptr, MakeTileMade},
        {"Maximum", {kWindowSide}, WindowWork},
        {"MedianFilter",
         {kWindowSide, kWindowSide, kScaledInteger, kScaledInteger, kScaledInteger, kScaledInteger},
         MedianWork},
        {"Minimum", {kWindowSide}, WindowWork},
        {"Opening", {kWindowSide}, WindowWork},
        {"PaintPenMarker", {kAnyFinite, kAnyFinite, kAnyFinite, kAnyFinite}, PenMarkerWork},
        {"RadialStretch", std::vector<TParamRange>(12, kAnyFinite)},
        {"Resample", {kPixelCoordinate, kPixelCoordinate}, nullptr, ResampledMade},
        {"ResampleTo", {kPixelCoordinate, kPixelCoordinate}, nullptr, ResampledMade},
        {"Rotate", {kAngle}, RotateWork, RotateMade},
        {"RotateAndCrop", {kAngle}, RotateWork, RotateMade},
        {"RoundImage", {kAnyFinite, kAnyFinite}, RoundImageWork},
        {"SeparateObjects", {kAnyFinite}, nullptr, MagnifiedMade},
        // The window's sums slide down the picture: the work follows the picture, whatever the neighbourhood.
        {"Sharpen", {kAnyFinite, kAnyFinite}},
        {"SkewDetection", {kAnyFinite, kAnyFinite, kAnyFinite}, SkewDetectionWork, SkewDetectionMade},
        {"SkewDetectionFine",
         {kAngle, kAnyFinite, kAnyFinite, kUnitInterval},
         SkewDetectionFineWork,
         SkewDetectionFineMade},
        {"WallisFilter",
         {kAnyFinite, kAnyFinite, kScaledInteger, kScaledInteger, kScaledInteger, kScaledInteger, kScaledInteger}},
        {"WhiteBalance_coef", {kAnyFinite, kAnyFinite, kAnyFinite}},
    };
    return rows;
}

// A picture with a side that is not positive makes nothing; any other is allocated within the limit.
bool FitsPictureLimit(const TCVPictureExtent& Made)
{
    if (Made.Width < 1 || Made.Height < 1)
        return true;
    const int64_t bytes = qm::PictureBytes(Made.Width, Made.Height, Made.BitsPerPixel);
    return bytes >= 0 && bytes <= qm::GetPictureLimit();
}

// The operations of the rows, or of those that weigh a picture the call makes.
std::vector<std::string_view> RowNames(bool MakingOnly)
{
    std::vector<std::string_view> names;
    for (const TOperationRow& row : OperationRows())
        if (!MakingOnly || row.Made != nullptr)
            names.push_back(row.Operation);
    return names;
}

bool WithinRange(double Value, const TParamRange& Range)
{
    // Written so that a NaN fails it.
    return Value >= Range.Min && Value <= Range.Max;
}

} // namespace

namespace qm {

double GetOperationWorkBudget()
{
    return gWorkBudget.load(std::memory_order_relaxed);
}

void SetOperationWorkBudget(double Visits)
{
    gWorkBudget.store(Visits, std::memory_order_relaxed);
}

bool OperationParametersFit(std::string_view Operation, std::span<const double> Values, const TCVPictureExtent& Picture)
{
    const std::vector<TOperationRow>& rows = OperationRows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [Operation](const TOperationRow& r) { return r.Operation == Operation; });
    if (row == rows.end() || row->Ranges.size() != Values.size())
        return false;
    for (size_t i = 0; i < Values.size(); ++i)
        if (!WithinRange(Values[i], row->Ranges[i]))
            return false;
    return (row->Made == nullptr || FitsPictureLimit(row->Made(Picture, Values))) &&
           (row->Work == nullptr || row->Work(Picture, Values) <= GetOperationWorkBudget());
}

std::span<const std::string_view> OperationsWithParameterRows()
{
    static const std::vector<std::string_view> names = RowNames(false);
    return names;
}

std::span<const std::string_view> OperationsMakingPictures()
{
    static const std::vector<std::string_view> names = RowNames(true);
    return names;
}

} // namespace qm
