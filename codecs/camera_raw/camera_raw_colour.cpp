// White balance, interpolation, conversion to RGB and output of the camera RAW reader.
#include "codecs/camera_raw/camera_raw_colour.h"

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace qm::camera_raw {

namespace {

// A real value bounded for an unsigned sample: unusable parameters (a negative brightness, a NaN scale) can make
// it negative or NaN, and both become 0.
double Bounded(double Value, double High)
{
    // The comparison comes first because it is false for NaN. Callers cast the result to an
    // unsigned sample, and that cast is only defined for values within the sample's range.
    return Value > 0 ? std::min(Value, High) : 0.0;
}

// Means per channel of the counted samples; a channel without a count has a mean of 0.
struct TChannelMeans
{
    std::array<double, 4> Sum{};
    std::array<int64_t, 4> Count{};

    double Mean(int32_t C) const { return Count[C] > 0 ? Sum[C] / static_cast<double>(Count[C]) : 0.0; }
};

// Multipliers that bring every channel's mean up to the largest; a channel whose mean is 0 keeps its own.
void BalanceToLargestMean(TCVRawState& State, const TChannelMeans& Means)
{
    // Means of 100, 200 and 50 give multipliers of 2, 1 and 4. No multiplier set here falls below
    // 1, so channels are only raised towards the strongest one.
    double largest = 0;
    for (int32_t c = 0; c < State.Colors; ++c)
        largest = std::max(largest, Means.Mean(c));
    for (int32_t c = 0; c < State.Colors; ++c)
        if (Means.Mean(c) > 0)
            State.Multipliers[c] = static_cast<float>(largest / Means.Mean(c));
}

// Measures the picture itself. It expects WhiteLevel to be relative to black already, because it
// compares samples with black subtracted against it.
void AutomaticBalance(TCVRawState& State)
{
    TChannelMeans means;
    const size_t pixels = static_cast<size_t>(State.Height) * static_cast<size_t>(State.Width);
    const uint16_t* pixel = State.Image.data();
    for (size_t i = 0; i < pixels; ++i, pixel += 4)
        for (int32_t c = 0; c < State.Colors; ++c) {
            // A zero marks a channel this pixel's filter did not measure. Counting it would drag
            // that channel's mean down.
            if (pixel[c] == 0)
                continue;
            const int32_t value = pixel[c] - State.BlackLevel;
            if (value > State.WhiteLevel - 100)
                continue; // saturated samples say nothing about the light's colour
            // A sample below black adds nothing to the sum but is still counted, so dark noise
            // lowers the mean instead of dropping out of it.
            means.Sum[c] += std::max(value, 0);
            ++means.Count[c];
        }
    BalanceToLargestMean(State, means);
}

// Averages the 8 by 8 WhiteSamples patch by filter colour. If a channel has no positive mean, the
// stored red and blue factors are used instead, and if either of those is 0 the multipliers stay
// as they were.
void CameraBalance(TCVRawState& State)
{
    TChannelMeans means;
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t col = 0; col < 8; ++col) {
            const int32_t c = FilterColor(State, row, col);
            const int32_t value = State.WhiteSamples[row][col] - State.BlackLevel;
            if (value > 0)
                means.Sum[c] += value;
            ++means.Count[c];
        }
    // The smallest mean decides whether the patch is usable: one channel with a mean of 0 is
    // enough to reject it, since it could not be balanced against the others.
    double smallest = means.Mean(0);
    for (int32_t c = 1; c < State.Colors; ++c)
        smallest = std::min(smallest, means.Mean(c));
    if (smallest > 0)
        BalanceToLargestMean(State, means);
    else if (State.CameraRed != 0 && State.CameraBlue != 0)
        State.Multipliers = {State.CameraRed, 1, State.CameraBlue, 1};
}

} // namespace

void apply_white_balance(TCVRawState& State)
{
    // From here on WhiteLevel is the range above black, which the balance functions and the later
    // RGB conversion rely on. A second call on the same state would subtract black again.
    State.WhiteLevel -= State.BlackLevel;
    // A CameraRed of -1 turns a request for the camera's balance into an automatic one. With
    // neither kind requested, the multipliers already in State are used.
    const bool cameraFallsBack = State.UseCameraWB && State.CameraRed == -1;
    if (State.UseAutoWB || cameraFallsBack)
        AutomaticBalance(State);
    else if (State.UseCameraWB)
        CameraBalance(State);
    // With a matrix the channels need not be red, green and blue yet, so the red and blue scales
    // are applied only without one.
    if (!State.UseMatrix) {
        State.Multipliers[0] *= State.RedScale;
        State.Multipliers[2] *= State.BlueScale;
    }
    const size_t pixels = static_cast<size_t>(State.Height) * static_cast<size_t>(State.Width);
    uint16_t* pixel = State.Image.data();
    // A white level below black would make the upper bound negative, and a negative bound must not
    // reach the unsigned cast.
    const double white = std::max(State.WhiteLevel, 0);
    for (size_t i = 0; i < pixels; ++i, pixel += 4)
        for (int32_t c = 0; c < State.Colors; ++c) {
            if (pixel[c] == 0)
                continue;
            // A sample of 612 with a black level of 100 and a multiplier of 1.5 becomes 768.
            // Samples below black become 0, and results above the white level are cut to it.
            const double value = std::trunc((pixel[c] - State.BlackLevel) * static_cast<double>(State.Multipliers[c]));
            pixel[c] = static_cast<uint16_t>(Bounded(value, white));
        }
}

// ---- Interpolation of filtered sensors ----

namespace {

// One neighbour of a pattern position: where its sample lies relative to the pixel, how far its weight is
// shifted, and its colour.
struct TNeighbour
{
    // Counted in 16-bit samples, four to a pixel, with the colour's own channel included.
    ptrdiff_t Offset = 0;
    int32_t Shift = 0;
    int32_t Color = 0;
};

// A colour the pixel's own filter does not measure, with the summed weight of the neighbours that
// carry it, which is the divisor of its average.
struct TMissing
{
    int32_t Color = 0;
    uint32_t Total = 0;
};

struct TPositionCode
{
    std::array<TNeighbour, 8> Neighbours{};
    std::array<TMissing, 3> Missing{};
    int32_t MissingCount = 0;
};

// The codes of the 16 pattern positions: the filter repeats every 8 rows and 2 columns.
std::array<TPositionCode, 16> InterpolationCodes(const TCVRawState& State)
{
    std::array<TPositionCode, 16> codes{};
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t col = 0; col < 2; ++col) {
            TPositionCode& code = codes[static_cast<size_t>(row * 2 + col)];
            std::array<uint32_t, 4> total{};
            size_t n = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if (dy == 0 && dx == 0)
                        continue;
                    const int32_t color = FilterColor(State, row + dy, col + dx);
                    // Neighbours sharing an edge weigh 2 and diagonal ones 1. At a red site of a
                    // plain red, green and blue mosaic, green totals 8 from four edges and blue
                    // totals 4 from four corners.
                    const int32_t shift = dy == 0 || dx == 0 ? 1 : 0;
                    // With a width of 100, the neighbour up and to the right with colour 2 lies at
                    // (-100 + 1) * 4 + 2 = -394 samples.
                    code.Neighbours[n++] = {(static_cast<ptrdiff_t>(State.Width) * dy + dx) * 4 + color, shift, color};
                    total[static_cast<size_t>(color)] += 1u << shift;
                }
            const int32_t own = FilterColor(State, row, col);
            for (int32_t c = 0; c < State.Colors; ++c)
                if (c != own && code.MissingCount < 3)
                    code.Missing[static_cast<size_t>(code.MissingCount++)] = {c, total[static_cast<size_t>(c)]};
        }
    return codes;
}

} // namespace

// Works in place: it reads only the channel each neighbour's own filter measured and writes only
// channels the current pixel's filter did not, so computed values never feed later ones.
void bilinear_interpolate(TCVRawState& State)
{
    const std::array<TPositionCode, 16> codes = InterpolationCodes(State);
    // The outermost rows and columns are skipped because their neighbours would lie outside the
    // image; they keep only their measured channel.
    for (int32_t row = 1; row < State.Height - 1; ++row)
        for (int32_t col = 1; col < State.Width - 1; ++col) {
            uint16_t* pixel = WorkingPixel(State, row, col);
            const TPositionCode& code = codes[static_cast<size_t>((row & 7) * 2 + (col & 1))];
            std::array<uint32_t, 4> sum{};
            // Green edge neighbours of 100, 110, 120 and 130 sum to 920 at weight 2, and dividing
            // by 8 gives 115.
            for (const TNeighbour& n : code.Neighbours)
                sum[static_cast<size_t>(n.Color)] += static_cast<uint32_t>(pixel[n.Offset]) << n.Shift;
            for (int32_t m = 0; m < code.MissingCount; ++m) {
                const TMissing& missing = code.Missing[static_cast<size_t>(m)];
                // A colour that no neighbour carries (possible in odd four-colour patterns) stays unmeasured.
                if (missing.Total != 0)
                    pixel[missing.Color] =
                        static_cast<uint16_t>(sum[static_cast<size_t>(missing.Color)] / missing.Total);
            }
        }
}

// ---- Conversion to RGB ----

void to_rgb_with_matrix(TCVRawState& State)
{
    State.Histogram.fill(0);
    const double white = std::max(State.WhiteLevel, 0);
    for (int32_t row = State.Trim; row < State.Height - State.Trim; ++row)
        for (int32_t col = State.Trim; col < State.Width - State.Trim; ++col) {
            uint16_t* pixel = WorkingPixel(State, row, col);
            // The fourth channel must be merged into the second here, because channel 3 is
            // overwritten with the brightness below.
            if (State.Colors == 4 && !State.UseMatrix)
                pixel[1] = static_cast<uint16_t>((pixel[1] + pixel[3]) >> 1);
            if (State.Colors == 1 || State.UseMatrix) {
                // The three results are gathered before any is stored, since the matrix still
                // needs the original channels while later rows are computed.
                std::array<double, 3> rgb{};
                for (size_t r = 0; r < 3; ++r) {
                    if (State.Colors == 1) {
                        rgb[r] = pixel[0];
                        continue;
                    }
                    for (int32_t g = 0; g < State.Colors; ++g)
                        rgb[r] += pixel[g] * static_cast<double>(State.Matrix[r][static_cast<size_t>(g)]);
                }
                for (size_t r = 0; r < 3; ++r)
                    pixel[r] = static_cast<uint16_t>(Bounded(rgb[r], white));
            }
            const double r = pixel[0], g = pixel[1], b = pixel[2];
            // Halving keeps the length within 16 bits: three samples of 65535 give 56754.
            // WriteOutput later uses this value as its index into the curve.
            const double brightness = std::min(65535.0, std::sqrt(r * r + g * g + b * b) / 2);
            pixel[3] = static_cast<uint16_t>(brightness);
            ++State.Histogram[static_cast<size_t>(pixel[3] >> 3)];
        }
}

// ---- Output ----

namespace {

// The brightness that becomes full scale: the level above which 1% of the pixels lie (0.5% for Fuji sensors,
// whose highlights carry more), at least 1.
int32_t WhitePoint(const TCVRawState& State)
{
    const double share = TextOf(State.Make) == "FUJIFILM" ? 0.005 : 0.01;
    // A picture of 1000 by 1000 allows 10000 pixels above white, or 5000 at the Fuji share. Bins
    // are summed from the brightest down until that count is exceeded.
    const int64_t allowed =
        static_cast<int64_t>(share * static_cast<double>(State.Width) * static_cast<double>(State.Height));
    int64_t total = 0;
    int32_t white = 0;
    for (int32_t bin = static_cast<int32_t>(State.Histogram.size()) - 1; bin >= 0; --bin) {
        total += State.Histogram[static_cast<size_t>(bin)];
        if (total > allowed) {
            // A bin spans 8 brightness steps and brightness is half the vector length, so
            // multiplying by 16 returns to the full length.
            white = bin * 16;
            break;
        }
    }
    return std::max(white, 1);
}

// The exponent is Gamma - 1 because the entry is multiplied by the sample itself. For a grey of
// 1000 the brightness is 866; with a white of 1728 and Gamma and Bright at 1, the factor is about
// 0.2558, giving 255.
void FillCurve(const TCVRawState& State, TOutputCurve Curve, double Scale)
{
    const double white = WhitePoint(State);
    // Set apart because a Gamma below 1 would raise 0 to a negative power and give infinity.
    Curve[0] = 0;
    for (size_t i = 1; i < Curve.size(); ++i)
        Curve[i] = std::pow(2.0 * static_cast<double>(i) / white, static_cast<double>(State.Gamma) - 1.0) *
                   static_cast<double>(State.Bright) * 442.0 / white * Scale;
}

template <typename TPixel, int32_t Limit>
void WriteOutput(TCVRawState& State, TCVBitmap& Bitmap, TOutputCurve Curve, TCVPixelFormat Format,
                 std::string_view Stage)
{
    // The curve is built for 8-bit output; the 16-bit form stretches it by 257.
    FillCurve(State, Curve, Limit == 65535 ? 65535.0 / 255.0 : 1.0);
    // The same margin was left out of the RGB conversion, so pixels inside it hold no brightness
    // and must not be written.
    const int32_t width = State.Width - 2 * State.Trim, height = State.Height - 2 * State.Trim;
    if (!Bitmap.Allocate(width * State.XMag, height * State.YMag, Format))
        check_alloc(nullptr, Stage);
    using TSample = decltype(TPixel{}.r);
    const auto scaled = [](uint16_t Value, double Factor) {
        return static_cast<TSample>(Bounded(std::trunc(Value * Factor), Limit));
    };
    for (int32_t row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<TPixel*>(Bitmap.GetScanLine(row * State.YMag));
        for (int32_t col = 0; col < width; ++col) {
            const uint16_t* pixel = WorkingPixel(State, row + State.Trim, col + State.Trim);
            const double factor = Curve[pixel[3]];
            TPixel value{};
            value.r = scaled(pixel[0], factor);
            value.g = scaled(pixel[1], factor);
            value.b = scaled(pixel[2], factor);
            std::fill_n(out + static_cast<ptrdiff_t>(col) * State.XMag, State.XMag, value);
        }
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(State.XMag) * sizeof(TPixel);
        // Magnified rows are copied from the finished one, already widened by XMag.
        for (int32_t copy = 1; copy < State.YMag; ++copy)
            std::memcpy(Bitmap.GetScanLine(row * State.YMag + copy), out, bytes);
    }
    // Swapping with an empty vector releases the sample memory, which clear() would not. The state
    // cannot be written out a second time.
    std::vector<uint16_t>().swap(State.Image);
}

} // namespace

void write_ppm16(TCVRawState& State, TCVBitmap& Bitmap, TOutputCurve Curve)
{
    WriteOutput<TRGB48, 65535>(State, Bitmap, Curve, cv48RGB, "write_ppm16");
}

void write_ppm(TCVRawState& State, TCVBitmap& Bitmap, TOutputCurve Curve)
{
    WriteOutput<TRGB, 255>(State, Bitmap, Curve, cv24RGB, "write_ppm");
}

// ---- Upright turn of 45-degree pictures ----

namespace {

template <typename TPixel>
bool IsBlack(const TPixel& P)
{
    return P.r == 0 && P.g == 0 && P.b == 0;
}

template <typename TPixel>
TPixel MeanOfFour(const TPixel& A, const TPixel& B, const TPixel& C, const TPixel& D)
{
    using TSample = decltype(TPixel{}.r);
    TPixel mean{};
    mean.r = static_cast<TSample>((uint32_t{A.r} + B.r + C.r + D.r) / 4);
    mean.g = static_cast<TSample>((uint32_t{A.g} + B.g + C.g + D.g) / 4);
    mean.b = static_cast<TSample>((uint32_t{A.b} + B.b + C.b + D.b) / 4);
    return mean;
}

template <typename TPixel>
void Unrotate(TCVBitmap& Bitmap)
{
    // The geometry is read from the first row alone: its leading black pixels set the new height
    // and its last lit pixel the width. A first row without usable light leaves the bitmap
    // unchanged.
    const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
    if (w <= 0 || h <= 0)
        return;
    const auto* first = reinterpret_cast<const TPixel*>(Bitmap.GetScanLine(0));
    int32_t lead = 0;
    while (lead < w && IsBlack(first[lead]))
        ++lead;
    int32_t last = w - 1;
    while (last >= 0 && IsBlack(first[last]))
        --last;
    const int32_t b = std::max(last + 1, 1); // 1 + the index of the last pixel lit, 1 when none is
    const int32_t count = b - 1;
    const int32_t rows = 2 * w - 2 * lead - 4;
    if (count <= 0 || rows <= 1)
        return;
    // The sensor's rows run along the diagonals: sample (j, k) lies on diagonal j + k and across it at k - j.
    std::vector<TPixel> grid;
    try {
        grid.resize(static_cast<size_t>(count) * static_cast<size_t>(rows));
    } catch (const std::bad_alloc&) {
        check_alloc(nullptr, "unrotate_diagonal");
    }
    for (int32_t j = 0; j < h; ++j) {
        const auto* source = reinterpret_cast<const TPixel*>(Bitmap.GetScanLine(j));
        for (int32_t k = 0; k < w; ++k) {
            // If the last lit pixel of row 0 is at 100, then b is 101 and count is 100. That pixel
            // gets d = 5 and across = 199, so it lands in the last grid column, 99. One step down
            // and left stays on diagonal 5 and lowers across by 2, hence the halving.
            const int32_t d = j + k - b + 6;
            const int32_t across = k + count - j - 1;
            if (d < 0 || d >= rows || across < 0 || across / 2 >= count)
                continue;
            grid[static_cast<size_t>(d) * static_cast<size_t>(count) + static_cast<size_t>(across / 2)] = source[k];
        }
    }
    const auto at = [&](int32_t Row, int32_t Col) -> const TPixel& {
        return grid[static_cast<size_t>(Row) * static_cast<size_t>(count) + static_cast<size_t>(Col)];
    };
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    // Allocating replaces the source pixels, so the grid must be filled and the format read before
    // this.
    if (!Bitmap.Allocate(2 * count, rows, format))
        check_alloc(nullptr, "unrotate_diagonal");
    // One row buffer for every row: a pixel neither rule reaches keeps what the row above had.
    std::vector<TPixel> line(static_cast<size_t>(2 * count));
    for (int32_t k = 1; k < rows; ++k) {
        for (int32_t m = 1; m < 2 * count; ++m) {
            // Grid samples fill the output like a checkerboard. The positions between them take
            // the mean of the samples above, below, left and right.
            if ((k + m) % 2 == 0) {
                line[static_cast<size_t>(m)] = at(k, m / 2);
            } else if (k - 1 < rows - 2 && m - 1 < 2 * count - 2) {
                // For k = 3 and m = 4, left is 1, so the side samples are grid columns 1 and 2 of
                // row 3, while rows 2 and 4 supply column 2.
                const int32_t left = m / 2 - (k & 1);
                line[static_cast<size_t>(m)] =
                    MeanOfFour(at(k - 1, m / 2), at(k + 1, m / 2), at(k, left), at(k, left + 1));
            }
        }
        // Grid row 0 serves only as an upper neighbour, so the output moves up by one row, and the
        // last row, which nothing fills, is cleared after the loop.
        std::memcpy(Bitmap.GetScanLine(k - 1), line.data(), line.size() * sizeof(TPixel));
    }
    std::memset(Bitmap.GetScanLine(rows - 1), 0, line.size() * sizeof(TPixel));
}

} // namespace

// The pixel format selects the sample type; bitmaps in other formats are left as they are. The
// turned bitmap generally has new dimensions, so callers must read them again.
void unrotate_diagonal(TCVBitmap& Bitmap)
{
    if (Bitmap.GetPixelFormat() == cv48RGB)
        Unrotate<TRGB48>(Bitmap);
    else if (Bitmap.GetPixelFormat() == cv24RGB)
        Unrotate<TRGB>(Bitmap);
}

} // namespace qm::camera_raw
