// Shadow bands, the blurred rectangle shadow, 3D frames and hint boxes.
#include "render/interface_utils.h"

#include "render/cv_canvas.h"

#include "core/base/numeric.h"
#include "core/colour/blend.h"
#include "platform/base/system_colours.h"
#include "processing/filters/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Corners in 64 bits, so that sizes and offsets of any 32-bit rectangle are exact.
struct TBand
{
    int64_t x1, y1, x2, y2;
    int64_t Width() const { return x2 - x1 + 1; }
    int64_t Height() const { return y2 - y1 + 1; }
};

TColor GreyColour(int32_t g)
{
    return static_cast<TColor>(g | (g << 8) | (g << 16));
}

// Where a shadow band reads and writes its pixels: the rows of a 24-bit bitmap for the pixels it holds, the
// canvas for all others. Clip() bounds every pixel either can hold, so loops can skip what nothing shows.
class TShadowTarget
{
public:
    TShadowTarget(TCanvas& canvas, TBitmap* bitmap) : FCanvas(canvas)
    {
        if (bitmap != nullptr && bitmap->GetPixelFormat() == pf24bit && bitmap->GetWidth() > 0 &&
            bitmap->GetHeight() > 0)
            FBitmap = bitmap;
        const qm::TPixelSurface surface = canvas.GetSurface();
        FLimitX = std::max(surface.Width, FBitmap != nullptr ? FBitmap->GetWidth() : 0);
        FLimitY = std::max(surface.Height, FBitmap != nullptr ? FBitmap->GetHeight() : 0);
    }

    // The part of Band that a pixel can be drawn in; empty (x1 > x2) when there is none.
    TBand Clip(const TBand& band) const
    {
        return {std::max<int64_t>(band.x1, 0), std::max<int64_t>(band.y1, 0), std::min<int64_t>(band.x2, FLimitX - 1),
                std::min<int64_t>(band.y2, FLimitY - 1)};
    }

    // Multiplies each channel by Factor, truncating.
    void Darken(int64_t x, int64_t y, double factor)
    {
        const auto scale = [factor](uint8_t c) { return static_cast<uint8_t>(qm::TruncToInt32(c * factor)); };
        if (InBitmap(x, y)) {
            uint8_t* p = FBitmap->ScanLine(static_cast<int32_t>(y)) + 3 * x;
            p[0] = scale(p[0]);
            p[1] = scale(p[1]);
            p[2] = scale(p[2]);
            return;
        }
        const TColor c = FCanvas.GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
        if (c < 0)
            return;
        const auto r = scale(static_cast<uint8_t>(c & 0xFF));
        const auto g = scale(static_cast<uint8_t>((c >> 8) & 0xFF));
        const auto b = scale(static_cast<uint8_t>((c >> 16) & 0xFF));
        FCanvas.SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), r | (g << 8) | (b << 16));
    }

    void SetGrey(int64_t x, int64_t y, int32_t grey)
    {
        FCanvas.SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), GreyColour(grey));
    }

private:
    bool InBitmap(int64_t x, int64_t y) const
    {
        return FBitmap != nullptr && x < FBitmap->GetWidth() && y < FBitmap->GetHeight();
    }

    TCanvas& FCanvas;
    TBitmap* FBitmap = nullptr;
    int32_t FLimitX = 0;
    int32_t FLimitY = 0;
};

// The darkening factor of a smooth band at distance k of n from the box: about 0.20 next to it, near 0.9 at the
// far side.
double SmoothFactor(int64_t n, int64_t k)
{
    const double t = static_cast<double>(n - k) / (static_cast<double>(n) / 3.0);
    return std::exp(-0.1 - t * t / 6.0);
}

// The greys of a smooth-2 band: LineGrey of line i of n along it, GradientGrey at j of m across it.
int32_t LineGrey(int64_t n, int64_t i)
{
    const double v = 255.0 * std::exp(static_cast<double>(n - 3 * i) / static_cast<double>(n) - 1.0);
    return std::clamp(qm::TruncToInt32(v), 0, 255);
}

int32_t GradientGrey(int64_t m, int64_t j)
{
    return qm::TruncToInt32(255.0 * std::exp(static_cast<double>(j) / static_cast<double>(m) - 1.0));
}

// The two bands differ only in which axis runs beside the box. Along: the axis beside the box (rows for the
// right band); across: the other. Offsets count from the band's top-left corner.
struct TBandAxes
{
    bool Right;
    TBand Band;
    int64_t AcrossSize() const { return Right ? Band.Width() : Band.Height(); }
    int64_t AlongSize() const { return Right ? Band.Height() : Band.Width(); }
    int64_t X(int64_t along, int64_t across) const { return Band.x1 + (Right ? across : along); }
    int64_t Y(int64_t along, int64_t across) const { return Band.y1 + (Right ? along : across); }
};

// The offsets of a drawable part of the band (from TShadowTarget::Clip), inclusive; empty when lo > hi.
struct TOffsets
{
    int64_t AlongLo, AlongHi, AcrossLo, AcrossHi;
};

TOffsets OffsetsOf(const TBandAxes& axes, const TBand& drawable)
{
    const int64_t x1 = drawable.x1 - axes.Band.x1, x2 = drawable.x2 - axes.Band.x1;
    const int64_t y1 = drawable.y1 - axes.Band.y1, y2 = drawable.y2 - axes.Band.y1;
    return axes.Right ? TOffsets{y1, y2, x1, x2} : TOffsets{x1, x2, y1, y2};
}

// Smooth 1: line k across the band (k = 0 .. n - 1, n its size across) is darkened from n along to the far end
// moved by k, so that the band's end is cut on the slant. EndReach: how far past the band's end the slant of the
// line next to the box starts; that part is not drawn.
void DrawSmooth1(TShadowTarget& target, const TBandAxes& axes, int64_t endReach)
{
    const int64_t n = axes.AcrossSize();
    const TOffsets o = OffsetsOf(axes, target.Clip(axes.Band));
    for (int64_t k = std::max<int64_t>(0, o.AcrossLo); k <= std::min(n - 1, o.AcrossHi); ++k) {
        const double f = SmoothFactor(n, k);
        const int64_t last = std::min(o.AlongHi, axes.AlongSize() - 1 - n + k + endReach);
        for (int64_t a = std::max(n, o.AlongLo); a <= last; ++a)
            target.Darken(axes.X(a, k), axes.Y(a, k), f);
    }
}

// Smooth 2: line i along the band (i = 0 .. n, n its size along) gets grey levels across from a start that moves
// one step per line over the last lines, so that the band's end is cut on the slant. Line n and column m lie just
// outside the band and are not drawn.
void DrawSmooth2(TShadowTarget& target, const TBandAxes& axes)
{
    const int64_t n = axes.AlongSize(), m = axes.AcrossSize();
    const int64_t slantFrom = std::max<int64_t>(n - m + 1, -1);
    const TOffsets o = OffsetsOf(axes, target.Clip(axes.Band));
    for (int64_t i = std::max<int64_t>(0, o.AlongLo); i <= std::min(n, o.AlongHi); ++i) {
        const int32_t g = LineGrey(n, i);
        const int64_t first = std::max({int64_t{0}, i - slantFrom, o.AcrossLo});
        for (int64_t j = first; j <= std::min(m, o.AcrossHi); ++j)
            target.SetGrey(axes.X(i, j), axes.Y(i, j), std::max(GradientGrey(m, j), g));
    }
}

void DrawShadowBand(TCanvas& canvas, TBitmap* bitmap, const TBand& band, bool right, TCVShadowType type)
{
    if (band.Width() <= 0 || band.Height() <= 0)
        return;
    const TBandAxes axes{right, band};
    switch (type) {
    case cvstSolid:
        // The fill leaves the far column of the right band and the far row of the bottom band.
        if (right)
            canvas.FillRect(Rect(qm::ClampToInt32(band.x1), qm::ClampToInt32(band.y1 + band.Width()),
                                 qm::ClampToInt32(band.x2), qm::ClampToInt32(band.y2 + 1)));
        else
            canvas.FillRect(Rect(qm::ClampToInt32(band.x1 + band.Height()), qm::ClampToInt32(band.y1),
                                 qm::ClampToInt32(band.x2 + 1), qm::ClampToInt32(band.y2)));
        break;
    case cvstSmooth1: {
        TShadowTarget target(canvas, bitmap);
        // The right band's slanted end reaches two lines further than the bottom band's.
        DrawSmooth1(target, axes, right ? 3 : 1);
        break;
    }
    case cvstSmooth2: {
        TShadowTarget target(canvas, bitmap);
        DrawSmooth2(target, axes);
        break;
    }
    default:
        break;
    }
}

} // namespace

void CVRightShadow(TCanvas& Canvas, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   TCVShadowType ShadowType, TColor /*Color*/)
{
    DrawShadowBand(Canvas, Bitmap, {x1, y1, x2, y2}, true, ShadowType);
}

void CVBottomShadow(TCanvas& Canvas, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    TCVShadowType ShadowType, TColor /*Color*/)
{
    DrawShadowBand(Canvas, Bitmap, {x1, y1, x2, y2}, false, ShadowType);
}

namespace {

// The rectangle shadow's mask: Size samples across one axis, 255 from 5 to Size - 4 (the rectangle widened by 2
// pixels on its far side), 0 elsewhere. Blurring such a line sums the weights of the taps that land on 255,
// each tap beyond an end reading the end sample.
class TShadowMaskAxis
{
public:
    TShadowMaskAxis(const qm::TGaussianKernel& kernel, int64_t size) : FKernel(kernel), FSize(size) {}

    // The sum of the weights of the taps around Index that read 255.
    uint32_t CoveredWeight(int64_t index) const
    {
        uint32_t sum = 0;
        for (int64_t d = -FKernel.Reach; d <= FKernel.Reach; ++d) {
            const int64_t at = std::clamp<int64_t>(index + d, 0, FSize - 1);
            if (at >= 5 && at <= FSize - 4)
                sum += FKernel.At(d);
        }
        return sum;
    }

private:
    const qm::TGaussianKernel& FKernel;
    int64_t FSize;
};

// One blurred sample, as the blur stores it: (sum of weight x value + 32768) shr 16, as a byte.
uint8_t BlurredSample(uint32_t weight, uint32_t value)
{
    return static_cast<uint8_t>((weight * value + 32768u) >> 16);
}

} // namespace

void CVRectShadow(TBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor /*Color*/)
{
    if (Bitmap.GetPixelFormat() != pf24bit || Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0)
        return;
    const TBand box{x1, y1, x2, y2};
    if (box.Width() <= 0 || box.Height() <= 0)
        return;
    // The mask is (w + 10) x (h + 10), the box at (5, 5), blurred across its rows and then down its columns at
    // radius 2.5. Every row of the block holds the same values after the first pass, so each blurred sample is
    // the row pass's value for its column weighted by the column pass's covered weight for its row: the same
    // bytes as blurring the whole mask, without holding it.
    const qm::TGaussianKernel kernel = qm::GaussianKernel(2.5);
    const TShadowMaskAxis across(kernel, box.Width() + 10);
    const TShadowMaskAxis down(kernel, box.Height() + 10);
    const int64_t left = std::max<int64_t>(box.x1 - 5, 0), right = std::min<int64_t>(box.x2 + 5, Bitmap.GetWidth() - 1);
    const int64_t top = std::max<int64_t>(box.y1 - 5, 0),
                  bottom = std::min<int64_t>(box.y2 + 5, Bitmap.GetHeight() - 1);
    if (left > right || top > bottom)
        return;
    std::vector<uint8_t> rowPass(static_cast<size_t>(right - left + 1));
    for (int64_t x = left; x <= right; ++x)
        rowPass[static_cast<size_t>(x - left)] = BlurredSample(across.CoveredWeight(x - box.x1 + 5), 255);
    for (int64_t y = top; y <= bottom; ++y) {
        const uint32_t columnWeight = down.CoveredWeight(y - box.y1 + 5);
        uint8_t* row = Bitmap.ScanLine(static_cast<int32_t>(y));
        for (int64_t x = left; x <= right; ++x) {
            if (x >= box.x1 && x < box.x2 && y >= box.y1 && y < box.y2)
                continue;
            const uint32_t m = BlurredSample(columnWeight, rowPass[static_cast<size_t>(x - left)]);
            uint8_t* p = row + 3 * x;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(p[c] * (255u - m) / 255u);
        }
    }
}

namespace {

// The two L-shaped halves of a 3D frame with the canvas's pen as it is.
void SetPenColour(TPen& pen, TColor colour)
{
    pen.SetColor(colour);
}

void SetPenColour(TCVPen& pen, TColor colour)
{
    pen.SetTColor(colour);
}

// The light edges (left, top) in Color1 and the dark ones (bottom, right) in Color2, on either canvas; the pen's
// width is left as it is.
template <typename Canvas>
void Draw3DLines(Canvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color1, TColor color2)
{
    auto& pen = *canvas.GetPen();
    pen.SetMode(pmCopy);
    pen.SetStyle(psSolid);
    SetPenColour(pen, color1);
    canvas.MoveTo(x1, y2);
    canvas.LineTo(x1, y1);
    canvas.LineTo(x2, y1);
    SetPenColour(pen, color2);
    canvas.MoveTo(x1, y2);
    canvas.LineTo(x2, y2);
    canvas.LineTo(x2, y1);
}

// Raises V to 0, then lowers it to Limit.
int32_t KeepWithin(int32_t v, int64_t limit)
{
    return qm::ClampToInt32(std::min<int64_t>(std::max(v, 0), limit));
}

// Fills Rect with Colour at Alpha of 255 over what is there, as a half-transparent brush paints.
void BlendFillRect(TCanvas& canvas, const TRect& rect, TColor colour, uint32_t alpha)
{
    const qm::TPixelSurface s = canvas.GetSurface();
    if (s.IsEmpty())
        return;
    const auto rgb = static_cast<uint32_t>(ColorToRGB(colour));
    const std::array<uint32_t, 3> source{(rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu}; // b, g, r
    const auto mix = [alpha](uint32_t src, uint8_t dst) {
        return qm::MixByOpacity(static_cast<uint8_t>(src), dst, alpha);
    };
    for (int32_t y = std::max(rect.Top, 0); y < std::min(rect.Bottom, s.Height); ++y) {
        uint8_t* row = s.Row(y);
        for (int32_t x = std::max(rect.Left, 0); x < std::min(rect.Right, s.Width); ++x) {
            const TRGBQuad d = qm::DecodeTBitmapPixel(row, x, s.Format, s.Colors.data());
            const TRGBQuad out{mix(source[0], d.rgbBlue), mix(source[1], d.rgbGreen), mix(source[2], d.rgbRed), 0};
            qm::EncodeTBitmapPixel(row, x, s.Format, s.Colors.data(), s.ColorCount, out);
        }
    }
}

constexpr TColor kHintYellow = 0x60FFFF; // red 255, green 255, blue 96
constexpr TColor kHintGrey = 0x808080;
constexpr uint32_t kHintTransparency = 128;

} // namespace

void CVDraw3DRect(TCanvas& Canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor Color1, TColor Color2)
{
    Canvas.GetPen()->SetWidth(1);
    if (x1 >= x2 || y1 >= y2 || Canvas.GetBrush()->GetBitmap() != nullptr) {
        Draw3DLines(Canvas, x1, y1, x2, y2, Color1, Color2);
        return;
    }
    // The same pixels as the four one-pixel lines, filled as runs: views draw many of these frames per paint, and
    // a fill costs far less than a line. The pen is left as the lines leave it.
    TPen& pen = *Canvas.GetPen();
    pen.SetMode(pmCopy);
    pen.SetStyle(psSolid);
    TBrush& brush = *Canvas.GetBrush();
    const TColor brushColour = brush.GetColor();
    const TBrushStyle brushStyle = brush.GetStyle();
    brush.SetStyle(bsSolid);
    const auto run = [&](TColor colour, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        brush.SetColor(colour);
        Canvas.FillRect(TRect{left, top, right, bottom});
    };
    run(Color1, x1, y1, x1 + 1, y2);     // left, down to the row above the bottom
    run(Color1, x1, y1, x2, y1 + 1);     // top, up to the column before the right
    run(Color2, x1, y2, x2 + 1, y2 + 1); // bottom, both corners
    run(Color2, x2, y1 + 1, x2 + 1, y2); // right, below the top row
    pen.SetColor(Color2);
    Canvas.MoveTo(x2, y1);
    brush.SetColor(brushColour);
    brush.SetStyle(brushStyle);
}

void CVDraw3DRect2(TCVCanvas& Canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor Color1, TColor Color2)
{
    Draw3DLines(Canvas, x1, y1, x2, y2, Color1, Color2);
}

void CVDrawHint(TCanvas& Canvas, int32_t& X, int32_t& Y, const std::string& Text, const TFont& Font,
                const TBrush& Brush, std::unique_ptr<TBitmap>& Bitmap, int32_t Width, int32_t Height, TColor Color1,
                TColor Color2)
{
    Canvas.GetBrush()->SetColor(Brush.GetColor());
    Canvas.GetBrush()->SetStyle(Brush.GetStyle());
    const TSize text = qm::TextExtent(Font, Text);
    const int32_t tw = text.cx + 12, th = text.cy + 12;
    X = KeepWithin(X, static_cast<int64_t>(Width) - tw - 1);
    Y = KeepWithin(Y, static_cast<int64_t>(Height) - th - 1);

    if (!Bitmap)
        Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(tw, th);
    Bitmap->GetCanvas()->SetCopyMode(cmSrcCopy);
    Bitmap->GetCanvas()->CopyRect(Rect(0, 0, tw, th), Canvas, Rect(X, Y, X + tw, Y + th));

    Canvas.FillRect(Rect(X + 6, Y + 6, X + tw, Y + th));
    CVDraw3DRect(Canvas, X + 6, Y + 6, X + tw - 1, Y + th - 1, Color1, Color2);
    qm::TextOut(Canvas, Font, X + 9, Y + 9, Text);
}

void CVDrawHint2(TCanvas& Canvas, int32_t& X, int32_t& Y, const std::string& Text1, const std::string& Text2)
{
    TFont font;
    font.SetName("Arial");
    font.SetSize(9);
    font.SetColor(clBlack);
    const TSize first = qm::TextExtent(font, Text1);
    const int32_t width = std::max(first.cx, qm::TextExtent(font, Text2).cx) + 12;
    const int32_t height = first.cy + 12;
    X = std::max(X, 0);
    Y = std::max(Y, 0);
    const TRect box = Rect(X + 6, Y + 6, qm::ClampToInt32(int64_t{X} + width), qm::ClampToInt32(int64_t{Y} + height));
    BlendFillRect(Canvas, box, kHintYellow, kHintTransparency);
    Draw3DLines(Canvas, box.Left, box.Top, box.Right - 1, box.Bottom - 1, clWhite, kHintGrey);
    const TBrushStyle brushStyle = Canvas.GetBrush()->GetStyle();
    Canvas.GetBrush()->SetStyle(bsClear);
    qm::TextOut(Canvas, font, X + 9, Y + 9, Text1);
    Canvas.GetBrush()->SetStyle(brushStyle);
}
