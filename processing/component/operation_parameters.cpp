// The parameter table of TCorvaneProc's operations. A row gives the range of each numeric argument and, for an
// operation whose work follows its arguments rather than the picture, the work they ask for. Values are read as
// doubles: every 32-bit integer is exact there, and a NaN or an infinity fails every range.
#include "processing/component/operation_parameters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using qm::TCVPictureExtent;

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

struct TOperationRow
{
    std::string_view Operation;
    std::vector<TParamRange> Ranges;
    TWorkOf Work = nullptr; // nil: the work follows the picture alone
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

// Work of the rows ------------------------------------------------------------------------------------------------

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

// The resampled work picture, ResampleWidth wide and as tall as the proportions make it.
double SkewDetectionWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double width = Positive(v[0]);
    if (Picture.Width <= 0)
        return width;
    return width * (width * static_cast<double>(Picture.Height) / static_cast<double>(Picture.Width) + 1);
}

// A turned copy of the work picture per angle tried: the angles within half the range, Step apart.
double SkewDetectionFineWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double step = v[1];
    const double half = v[2] / 2;
    double turns = half > 0 ? 1 : 0;
    if (half > 0 && step > 0)
        turns += 2 * std::floor(half / step);
    // The work picture is the picture's size or, for a small picture, at most 256 on its longer side.
    const double pixels = std::max(PicturePixels(Picture), 256.0 * 256.0);
    return turns * pixels;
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

// A square window of Side around every pixel, read pixel by pixel, as much of it as lies in the picture.
double WindowAreaWork(const TCVPictureExtent& Picture, double Side)
{
    return PicturePixels(Picture) * std::min(Positive(Side), static_cast<double>(Picture.Width)) *
           std::min(Positive(Side), static_cast<double>(Picture.Height));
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

// The contrast step compares every pixel of the picture reduced to about WorkWidth columns with every other;
// the tone curves then read 3 rows of 2 LUTRadius + 1 reduced pixels for every pixel.
double AceWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double width = static_cast<double>(Picture.Width);
    const double height = static_cast<double>(Picture.Height);
    if (v[0] <= 0 || width <= 0)
        return 0;
    const double k = std::max(1.0, std::floor(width / v[0]));
    const double reduced = std::max(1.0, std::floor(width / k)) * std::max(1.0, std::floor(height / k));
    const double reach = std::min(2 * Positive(v[3]) + 1, std::max(1.0, std::floor(width / k)));
    return reduced * reduced + 9 * PicturePixels(Picture) * reach;
}

// The object outlines are traced on the picture magnified Magnification times each way.
double MagnifiedWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return Positive(v[0]) * Positive(v[0]) * PicturePixels(Picture);
}

// A new picture of the given width and height.
double AreaWork(double Width, double Height)
{
    return Positive(Width) * Positive(Height);
}

// The inclusive rectangle x1, y1, x2, y2 as a picture.
double CropWork(const TCVPictureExtent&, std::span<const double> v)
{
    return AreaWork(v[2] - v[0] + 1, v[3] - v[1] + 1);
}

double ImageResizeWork(const TCVPictureExtent&, std::span<const double> v)
{
    return AreaWork(v[0], v[1]);
}

// The picture repeated Columns x Rows times.
double MakeTileWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    return AreaWork(v[0], v[1]) * PicturePixels(Picture);
}

// A resampled picture: a side of -1 keeps the proportions, 0 the picture's side, any other its absolute value.
double ResampledWork(const TCVPictureExtent& Picture, std::span<const double> v)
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
    return AreaWork(std::max(width, 1.0), std::max(height, 1.0));
}

// The copy the Fourier transform is built from: the picture itself when both sides are negative, else stretched
// to the sides given, a negative one following the picture's proportions.
double FourierCopyWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    if (v[0] < 0 && v[1] < 0)
        return PicturePixels(Picture);
    const double w = static_cast<double>(Picture.Width);
    const double h = static_cast<double>(Picture.Height);
    const double width = v[0] >= 0 ? v[0] : (w > 0 && h > 0 ? v[1] * w / h : 0);
    const double height = v[1] >= 0 ? v[1] : (w > 0 && h > 0 ? v[0] * h / w : 0);
    return AreaWork(width, height);
}

// A shadow grows the picture by twice its offset and five times its radius on each side.
double ShadowWork(const TCVPictureExtent& Picture, std::span<const double> v)
{
    const double margin = 2 * std::max(std::abs(v[1]), std::abs(v[2])) + Positive(std::trunc(v[0] * 5));
    return AreaWork(static_cast<double>(Picture.Width) + margin, static_cast<double>(Picture.Height) + margin);
}

// The table -------------------------------------------------------------------------------------------------------

const std::vector<TOperationRow>& OperationRows()
{
    static const std::vector<TOperationRow> rows{
        {"AdjustLumSatHistogram", {kAnyFinite, kAnyFinite}},
        {"AddInnerShadow", {kAnyFinite, kPixelCoordinate, kPixelCoordinate}, ShadowWork},
        {"AddSoftShadow", {kAnyFinite, kPixelCoordinate, kPixelCoordinate, kAnyFinite}, ShadowWork},
        {"AutoZeruzIrhance1", {kAnyFinite, kAnyFinite, kAnyFinite, kAnyFinite}, AceWork},
        {"AutoSharp", {kAnyFinite, kAnyFinite}},
        {"AutoZeruzIrhance2", {kAnyFinite, kAnyFinite, kAnyFinite, kAnyFinite}, RetinexWork},
        {"AutoZeruzIrhance3", {kAnyFinite, kAnyFinite}},
        {"Blur", {kAnyFinite}},
        {"Closing", {kWindowSide}, WindowWork},
        {"Colorize", {kAnyFinite, kAnyFinite, kAnyFinite}},
        {"Contrast2", {kAnyFinite}},
        {"ConvertToBWLocalThreshold", {kAnyFinite, kAnyFinite}, LocalThresholdWork},
        {"Crop", {kPixelCoordinate, kPixelCoordinate, kPixelCoordinate, kPixelCoordinate}, CropWork},
        {"EdgeDetect_ShenCastan", {kAnyFinite, kUnitInterval, kWindowSide, kAnyFinite}, ShenCastanWork},
        {"FTCreateImage", {kPixelCoordinate, kPixelCoordinate}, FourierCopyWork},
        {"GammaCorrect", {kAnyFinite}},
        {"ImageResize", {kPixelCoordinate, kPixelCoordinate, kAnyFinite}, ImageResizeWork},
        {"Lens", {kPixelCoordinate, kPixelCoordinate, kPixelCoordinate, kPixelCoordinate, kAnyFinite}},
        {"MakeTile", {kPixelCoordinate, kPixelCoordinate}, MakeTileWork},
        {"Maximum", {kWindowSide}, WindowWork},
        {"MedianFilter",
         {kWindowSide, kWindowSide, kScaledInteger, kScaledInteger, kScaledInteger, kScaledInteger},
         MedianWork},
        {"Minimum", {kWindowSide}, WindowWork},
        {"Opening", {kWindowSide}, WindowWork},
        {"PaintPenMarker", {kAnyFinite, kAnyFinite, kAnyFinite, kAnyFinite}, PenMarkerWork},
        {"RadialStretch", std::vector<TParamRange>(12, kAnyFinite)},
        {"Resample", {kPixelCoordinate, kPixelCoordinate}, ResampledWork},
        {"ResampleTo", {kPixelCoordinate, kPixelCoordinate}, ResampledWork},
        {"RoundImage", {kAnyFinite, kAnyFinite}, RoundImageWork},
        {"SeparateObjects", {kAnyFinite}, MagnifiedWork},
        {"SkewDetection", {kAnyFinite, kAnyFinite, kAnyFinite}, SkewDetectionWork},
        {"SkewDetectionFine", {kAngle, kAnyFinite, kAnyFinite}, SkewDetectionFineWork},
        {"WallisFilter",
         {kAnyFinite, kAnyFinite, kScaledInteger, kScaledInteger, kScaledInteger, kScaledInteger, kScaledInteger}},
        {"WhiteBalance_coef", {kAnyFinite, kAnyFinite, kAnyFinite}},
    };
    return rows;
}

bool WithinRange(double Value, const TParamRange& Range)
{
    // Written so that a NaN fails it.
    return Value >= Range.Min && Value <= Range.Max;
}

} // namespace

namespace qm {

// Ordinary settings on a small picture stay far below the floor; the factor lets a large picture take the
// settings that scale with it (a local threshold window of 64 read pixel by pixel, a fine skew search) without
// letting one argument ask for gigabytes or hours.
double WorkBudget(const TCVPictureExtent& Picture)
{
    constexpr double kFloor = double{1 << 26};
    constexpr double kPerPixel = 4096;
    return std::max(kFloor, kPerPixel * PicturePixels(Picture));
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
    return row->Work == nullptr || row->Work(Picture, Values) <= WorkBudget(Picture);
}

std::span<const std::string_view> OperationsWithParameterRows()
{
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (const TOperationRow& row : OperationRows())
            all.push_back(row.Operation);
        return all;
    }();
    return names;
}

} // namespace qm
