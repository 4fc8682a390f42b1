// The picture effects scripts call: tint rotation, bump map lighting, a glass lens and a channel shift.
#include "processing/effects/effects.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "processing/component/operation_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Arguments come from scripts: positions are computed in 64 bits and brought back into the picture here.
int32_t ClampIndex(int64_t v, int32_t extent)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, int64_t{extent} - 1));
}

int32_t Rnd(double v)
{
    return qm::RoundToInt32(v);
}

TRGB* PixelsOf(TCVBitmap& Bitmap, int32_t Row)
{
    return reinterpret_cast<TRGB*>(Bitmap.GetScanLine(Row));
}

// Tint ----------------------------------------------------------------------------------------------------------

// The rotation of the colour-difference plane, kept in single precision as the effect has always used it.
struct TTintRotation
{
    float C;
    float S;
};

TTintRotation TintRotation(int32_t Amount)
{
    // 3.14159 rather than pi: the stored angle must give the same pixels as pictures tinted before.
    const float theta = static_cast<float>(Amount * 3.14159 / 180.0);
    const double angle = theta;
    return {static_cast<float>(std::cos(angle) * 256.0), static_cast<float>(std::sin(angle) * 256.0)};
}

void TintPixel(TRGB& p, const TTintRotation& t)
{
    const int32_t y = Rnd((30 * p.r + 59 * p.g + 11 * p.b) / 100.0);
    const int32_t cr = Rnd((70 * p.r - 59 * p.g - 11 * p.b) / 100.0);
    const int32_t cb = Rnd((-30 * p.r - 59 * p.g + 89 * p.b) / 100.0);
    const double c = t.C;
    const double s = t.S;
    const int32_t crTurned = Rnd((cb * s + cr * c) / 256.0);
    const int32_t cbTurned = Rnd((cb * c - cr * s) / 256.0);
    p.r = blimit(y + crTurned);
    p.g = blimit(y + Rnd((-51 * crTurned - 19 * cbTurned) / 100.0));
    p.b = blimit(y + cbTurned);
}

// Bump map ------------------------------------------------------------------------------------------------------

// Brightness of a round light over a 256 x 256 grid of surface slopes: 256 x (1 - distance from the centre),
// dark beyond the radius.
using TLightMap = std::array<std::array<uint8_t, 256>, 256>;

TLightMap BuildLightMap()
{
    TLightMap map{};
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t j = 0; j < 256; ++j) {
            const double di = (i - 128) / 128.0;
            const double dj = (j - 128) / 128.0;
            const double v = std::max(0.0, 1.0 - std::sqrt(di * di + dj * dj));
            // 256 only at the centre, which is replaced below.
            map[static_cast<size_t>(i)][static_cast<size_t>(j)] = static_cast<uint8_t>(std::min(255.0, v * 256.0));
        }
    map[128][128] = static_cast<uint8_t>((map[129][129] + map[127][127]) / 2);
    return map;
}

const TLightMap& LightMap()
{
    static const TLightMap map = BuildLightMap();
    return map;
}

// How far from the light a pixel is, in light-map steps: trunc((v - Centre) / Radius x 128).
int32_t LightOffset(int32_t v, int32_t Centre, int32_t Radius)
{
    return qm::TruncToInt32((static_cast<double>(v) - Centre) / Radius * 128.0);
}

// A light-map index: the slope plus 128 minus the offset from the light, limited to the map.
size_t LightIndex(int32_t Slope, int32_t Offset)
{
    return static_cast<size_t>(std::clamp<int64_t>(int64_t{Slope} + 128 - Offset, 0, 255));
}

uint8_t Lit(uint8_t Value, double PictureShare, double Light)
{
    return blimit(Rnd(Value * PictureShare + Light));
}

// Lens ----------------------------------------------------------------------------------------------------------

// The square root of a quantity that is never negative in exact arithmetic; rounding may make it slightly so.
double Root(double v)
{
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

double ArcCos(double x)
{
    return std::atan2(Root(1.0 - x * x), x);
}

double ArcSin(double x)
{
    return std::atan2(x, Root(1.0 - x * x));
}

// Where a ray at offset d from the lens axis, meeting the glass at height z, appears after refraction by n.
double Refract(double d, double z, double n)
{
    const double length = std::sqrt(d * d + z * z);
    if (length == 0.0)
        return d; // on the axis at the rim: the ray passes straight
    const double theta1 = std::numbers::pi / 2 - ArcCos(d / length);
    const double theta2 = ArcSin(std::sin(theta1) / n);
    return d - std::tan(theta1 - theta2) * z;
}

struct TLensShape
{
    double A; // half width
    double B; // half height
    double R; // the smaller half axis
    double N; // refraction index
    bool Concave;
};

// The picture coordinate the lens shows at an offset from the area's origin: the offset is limited to the
// picture, and so is the sum, which a concave lens near the right or bottom edge would carry past it.
int32_t LensSource(int32_t Origin, double Offset, int32_t Extent)
{
    const int32_t inside = ClampIndex(qm::TruncToInt32(Offset), Extent);
    return ClampIndex(int64_t{Origin} + inside, Extent);
}

void LensColumn(TCVBitmap& Bitmap, TCVBitmap& Result, const TLensShape& s, int32_t x1, int32_t y1, int32_t i)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const double dx = i - s.A + 0.5;
    const double aa = s.A * s.A;
    const double bb = s.B * s.B;
    for (int32_t j = 0; j < Result.GetHeight(); ++j) {
        const double dy = s.B - j - 0.5;
        int32_t column = x1 + i;
        int32_t row = y1 + j;
        if (bb - bb * (dx * dx) / aa > dy * dy) {
            double z = Root((1.0 - dx * dx / aa - dy * dy / bb) * (s.R * s.R));
            if (s.Concave)
                z = -z;
            column = LensSource(x1, s.A + Refract(dx, z, s.N), width);
            row = LensSource(y1, s.B - Refract(dy, z, s.N), height);
        }
        PixelsOf(Result, j)[i] = PixelsOf(Bitmap, row)[column];
    }
}

// Channel shift -------------------------------------------------------------------------------------------------

// Sample is uint8_t for cv24RGB and uint16_t for cv48RGB rows: three samples a pixel either way.
template <typename Sample>
void ShiftSamples(TCVBitmap& Bitmap, int32_t dx, int32_t dy, int32_t Channel, int32_t Fill, TProgressRec& Progress)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    // The channel as it was, so that the shift can be written straight into the picture's own rows.
    TCVBitmap plane;
    if (!plane.Allocate(width, height, sizeof(Sample) == 1 ? cv8g : cv16g) || plane.IsEmpty())
        return;
    const auto channel = static_cast<size_t>(Channel);
    for (int32_t y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const Sample*>(Bitmap.GetScanLine(y));
        auto* to = reinterpret_cast<Sample*>(plane.GetScanLine(y));
        for (size_t x = 0; x < static_cast<size_t>(width); ++x)
            to[x] = from[3 * x + channel];
    }
    const bool repeatEdge = Fill < 0;
    const auto fill = static_cast<Sample>(Fill); // the low 8 or 16 bits
    for (int32_t y = 0; y < height; ++y) {
        int64_t sy = int64_t{y} - dy;
        if (repeatEdge)
            sy = ClampIndex(sy, height);
        const bool rowInside = sy >= 0 && sy < height;
        const auto* from =
            rowInside ? reinterpret_cast<const Sample*>(plane.GetScanLine(static_cast<int32_t>(sy))) : nullptr;
        auto* to = reinterpret_cast<Sample*>(Bitmap.GetScanLine(y));
        for (int32_t x = 0; x < width; ++x) {
            int64_t sx = int64_t{x} - dx;
            if (repeatEdge)
                sx = ClampIndex(sx, width);
            const bool inside = rowInside && sx >= 0 && sx < width;
            to[3 * static_cast<size_t>(x) + channel] = inside ? from[sx] : fill;
        }
        qm::ReportPictureRowDone(Progress, y, height);
    }
}

TProgressRec ProgressTo(const TCVProgressEvent& OnProgress, TObject* Sender)
{
    TProgressRec progress;
    progress.OnProgress = OnProgress;
    progress.Sender = Sender;
    return progress;
}

} // namespace

void CVAdjustTint(TCVBitmap& Bitmap, int32_t Amount, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB)
        return;
    const TTintRotation rotation = TintRotation(Amount);
    TProgressRec progress = ProgressTo(OnProgress, Sender);
    const int32_t height = Bitmap.GetHeight();
    const int32_t width = Bitmap.GetWidth();
    for (int32_t y = 0; y < height; ++y) {
        TRGB* row = PixelsOf(Bitmap, y);
        for (int32_t x = 0; x < width; ++x)
            TintPixel(row[x], rotation);
        qm::ReportPictureRowDone(progress, y, height);
    }
}

void _BumpMapping(TCVBitmap& Bitmap, int32_t Left, int32_t Top, int32_t Width, int32_t Height, int32_t Src, TRGB Col,
                  int32_t x1, int32_t y1, int32_t x2, int32_t y2, TProgressRec& Progress)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Width == 0 || Height == 0)
        return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, Bitmap.GetWidth());
    y2 = std::min(y2, Bitmap.GetHeight());
    if (x1 >= x2 || y1 >= y2)
        return;
    // Inclusive from here on.
    --x2;
    --y2;
    qm::BeginRowProgress(Progress, y1, y2);

    // The relief: the grey level of the area before it is lit, addressed from (x1, y1).
    TCVBitmap relief;
    if (!relief.Allocate(x2 - x1 + 1, y2 - y1 + 1, cv8g) || relief.IsEmpty())
        return;
    for (int32_t y = y1; y <= y2; ++y) {
        const TRGB* from = PixelsOf(Bitmap, y);
        uint8_t* to = relief.GetScanLine(y - y1);
        for (int32_t x = x1; x <= x2; ++x)
            to[x - x1] = blimit(qm::LibraryGrey(from[x]));
    }

    const TLightMap& light = LightMap();
    const double pictureShare = Src / 100.0;
    const double lightShare = (100.0 - Src) / 100.0;
    const double red = Col.r / 255.0;
    const double green = Col.g / 255.0;
    const double blue = Col.b / 255.0;
    for (int32_t y = y1; y <= y2; ++y) {
        const uint8_t* here = relief.GetScanLine(y - y1);
        const uint8_t* above = relief.GetScanLine(std::max(y - 1, y1) - y1);
        const uint8_t* below = relief.GetScanLine(std::min(y + 1, y2) - y1);
        const int32_t ly = LightOffset(y, Top, Height);
        TRGB* row = PixelsOf(Bitmap, y);
        for (int32_t x = x1; x <= x2; ++x) {
            const int32_t nx = here[std::min(x + 1, x2) - x1] - here[std::max(x - 1, x1) - x1];
            const int32_t ny = below[x - x1] - above[x - x1];
            const size_t i = LightIndex(nx, LightOffset(x, Left, Width));
            const size_t j = LightIndex(ny, ly);
            const double l = light[i][j] * lightShare;
            TRGB& p = row[x];
            p.r = Lit(p.r, pictureShare, l * red);
            p.g = Lit(p.g, pictureShare, l * green);
            p.b = Lit(p.b, pictureShare, l * blue);
        }
        qm::ReportRowDone(Progress, y, y1);
    }
}

void _lens(TCVBitmap& Bitmap, int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Ref,
           TProgressRec& Progress)
{
    // A NaN index fails both tests.
    if (Bitmap.GetPixelFormat() != cv24RGB || !(Ref >= 1.0 || Ref <= -1.0))
        return;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    if (width <= 0 || height <= 0)
        return;
    const int32_t x1 = ClampIndex(int64_t{Left} - Width / 2, width);
    const int32_t y1 = ClampIndex(int64_t{Top} - Height / 2, height);
    const int32_t x2 = ClampIndex(int64_t{Left} + Width / 2, width);
    const int32_t y2 = ClampIndex(int64_t{Top} + Height / 2, height);
    const int32_t w = x2 - x1;
    const int32_t h = y2 - y1;
    if (w <= 0 || h <= 0)
        return;
    TCVBitmap result;
    if (!result.Allocate(w, h, cv24RGB) || result.IsEmpty())
        return;
    TLensShape shape{w / 2.0, h / 2.0, 0.0, std::fabs(Ref), Ref < 0.0};
    shape.R = dmin(shape.A, shape.B);
    // Column by column, reading the picture itself: nothing is written to it before the whole area is done.
    for (int32_t i = 0; i < w; ++i) {
        LensColumn(Bitmap, result, shape, x1, y1, i);
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender, qm::TruncToInt32((i + 1.0) * 100.0 / (w + 0.5)));
    }
    result.CopyRectTo(Bitmap, 0, 0, x1, y1, w, h);
}

void CVShift(TCVBitmap& Bitmap, int32_t dx, int32_t dy, int32_t Channel, int32_t Fill,
             const TCVProgressEvent& OnProgress, TObject* Sender)
{
    // The channel comes from scripts: any other index would address the next pixel's samples.
    if (Channel < 0 || Channel > 2)
        return;
    TProgressRec progress = ProgressTo(OnProgress, Sender);
    switch (Bitmap.GetPixelFormat()) {
    case cv24RGB:
        ShiftSamples<uint8_t>(Bitmap, dx, dy, Channel, Fill, progress);
        break;
    case cv48RGB:
        ShiftSamples<uint16_t>(Bitmap, dx, dy, Channel, Fill, progress);
        break;
    default:
        break;
    }
}
