// Fonts and text on Qt: face mapping, cell metrics, and glyphs drawn into a scratch and stored pixel by pixel.
#include "platform/gfx/font.h"

#include "platform/gfx/qt_colour.h"
#include "platform/gfx/qt_font.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace {

// Faces the library names that are not installed here, and the installed face that stands in for each.
struct TFaceMapping
{
    std::string_view Requested;
    const char* Installed;
};
constexpr std::array<TFaceMapping, 2> kFaceMappings = {{
    {"MS Sans Serif", "DejaVu Sans"},
    {"Arial", "DejaVu Sans"},
}};

QString FaceOf(const std::string& name)
{
    for (const TFaceMapping& m : kFaceMappings)
        if (m.Requested == name)
            return QString::fromLatin1(m.Installed);
    return QString::fromStdString(name);
}

bool Smoothed(const TFont& font)
{
    const uint8_t q = font.GetQuality();
    return q == ANTIALIASED_QUALITY || q == CLEARTYPE_QUALITY || q == CLEARTYPE_NATURAL_QUALITY;
}

// The cell of a text: its advance and the font's line height.
TSize ExtentOf(const QFontMetrics& metrics, const QString& text)
{
    return {static_cast<int32_t>(metrics.horizontalAdvance(text)), static_cast<int32_t>(metrics.height())};
}

// The text's cell relative to the reference point, before turning: Align says which point of the cell the
// reference point is.
QRect CellOf(const QFontMetrics& metrics, TSize extent, uint32_t align)
{
    int32_t left = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        left = -(extent.cx / 2);
    else if ((align & TA_RIGHT) != 0)
        left = -extent.cx;
    int32_t top = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = -metrics.ascent();
    else if ((align & TA_BOTTOM) != 0)
        top = -extent.cy;
    return {left, top, extent.cx, extent.cy};
}

// The cell's place on the surface, and the clip as a half-open rectangle of 64-bit bounds.
struct TArea
{
    int64_t Left, Top, Right, Bottom;
    bool Empty() const { return Left >= Right || Top >= Bottom; }
};

int32_t Clamped(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

TArea Intersect(TArea a, const TRect* clip)
{
    if (clip != nullptr)
        a = {std::max<int64_t>(a.Left, clip->Left), std::max<int64_t>(a.Top, clip->Top),
             std::min<int64_t>(a.Right, clip->Right), std::min<int64_t>(a.Bottom, clip->Bottom)};
    return a;
}

// Stores the ink of a coverage image at (OriginX, OriginY) within Limit: smoothed coverage blends the colour into
// the pixel below, unsmoothed coverage sets the pixels at least half covered.
void StoreCoverage(const qm::TPixelSurface& surface, const QImage& coverage, int64_t originX, int64_t originY,
                   TArea limit, TColor colour, bool smooth)
{
    const TRGBQuad ink = qm::QuadOf(colour);
    for (int y = 0; y < coverage.height(); ++y) {
        const int64_t sy = originY + y;
        if (sy < 0 || sy >= surface.Height || sy < limit.Top || sy >= limit.Bottom)
            continue;
        const auto* line = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        uint8_t* row = surface.Row(static_cast<int32_t>(sy));
        for (int x = 0; x < coverage.width(); ++x) {
            const int64_t sx = originX + x;
            const int alpha = qAlpha(line[x]);
            if (sx < 0 || sx >= surface.Width || sx < limit.Left || sx >= limit.Right || alpha == 0)
                continue;
            const auto px = static_cast<int32_t>(sx);
            TRGBQuad out = ink;
            if (!smooth) {
                if (alpha < 128)
                    continue;
            } else if (alpha < 255) {
                const TRGBQuad below = qm::DecodeTBitmapPixel(row, px, surface.Format, surface.Colors.data());
                const auto mix = [alpha](uint8_t a, uint8_t b) {
                    return static_cast<uint8_t>((a * (255 - alpha) + b * alpha + 127) / 255);
                };
                out.rgbBlue = mix(below.rgbBlue, ink.rgbBlue);
                out.rgbGreen = mix(below.rgbGreen, ink.rgbGreen);
                out.rgbRed = mix(below.rgbRed, ink.rgbRed);
            }
            qm::EncodeTBitmapPixel(row, px, surface.Format, surface.Colors.data(), surface.ColorCount, out);
        }
    }
}

} // namespace

int32_t TFont::PixelHeight() const
{
    if (FPixelHeight >= 0)
        return FPixelHeight;
    // Points to pixels at 96 per inch (size * 96 / 72), halves away from zero.
    const int64_t scaled = static_cast<int64_t>(FSize) * 4;
    return static_cast<int32_t>(scaled >= 0 ? (scaled + 1) / 3 : (scaled - 1) / 3);
}

void TFont::SetHeight(int32_t Value)
{
    // Pixels to points at 96 per inch (pixels * 72 / 96), halves away from zero: a size read back from its
    // height is the size that gave it.
    const int64_t pixels = Value < 0 ? -static_cast<int64_t>(Value) : Value;
    // The largest size whose pixel height still fits in 32 bits.
    constexpr int64_t kLargestSize = (int64_t{INT32_MAX} * 3 - 1) / 4;
    FSize = static_cast<int32_t>(std::min<int64_t>((pixels * 3 + 2) / 4, kLargestSize));
    FPixelHeight = static_cast<int32_t>(std::min<int64_t>(pixels, INT32_MAX));
}

namespace qm {

QFont QtFontStyled(const TFont& Font, const QString& Family)
{
    QFont q(Family);
    q.setPixelSize(std::max(1, Font.PixelHeight()));
    const TFontStyles style = Font.GetStyle();
    q.setBold(style.Contains(fsBold));
    q.setItalic(style.Contains(fsItalic));
    q.setUnderline(style.Contains(fsUnderline));
    q.setStrikeOut(style.Contains(fsStrikeOut));
    return q;
}

QFont QtFontOf(const TFont& Font)
{
    QFont q = QtFontStyled(Font, FaceOf(Font.GetName()));
    // Unsmoothed glyph pixels are either drawn or not, so that they store alike in every pixel format.
    q.setStyleStrategy(Smoothed(Font) ? QFont::PreferAntialias : QFont::NoAntialias);
    return q;
}

TTextMetric GetTextMetrics(const TFont& Font)
{
    const QFont qfont = QtFontOf(Font);
    const QFontMetrics metrics(qfont);
    TTextMetric m;
    m.tmAscent = metrics.ascent();
    m.tmDescent = metrics.descent();
    m.tmHeight = m.tmAscent + m.tmDescent;
    // The character height is the pixel size the face was asked for; what the cell holds above it is leading.
    m.tmInternalLeading = std::max(0, m.tmHeight - qfont.pixelSize());
    return m;
}

TSize TextExtent(const TFont& Font, const std::string& Text)
{
    return ExtentOf(QFontMetrics(QtFontOf(Font)), QString::fromStdString(Text));
}

void TextOut(TCanvas& Canvas, const TFont& Font, int32_t X, int32_t Y, const std::string& Text, const TRect* Clip,
             uint32_t Align)
{
    const QFont qfont = QtFontOf(Font);
    const QFontMetrics metrics(qfont);
    const QString text = QString::fromStdString(Text);
    const TSize extent = ExtentOf(metrics, text);
    if (extent.cx <= 0 || extent.cy <= 0)
        return;
    const QRect cell = CellOf(metrics, extent, Align);
    // Turned counter-clockwise on screen by the orientation; the painter turns clockwise for positive angles.
    QTransform turn;
    turn.rotate(-Font.GetOrientation() / 10.0);
    const bool turned = Font.GetOrientation() % 3600 != 0;
    const QRect bounds = turned ? turn.mapRect(QRectF(cell)).toAlignedRect() : cell;
    const TArea placed{int64_t{X} + bounds.left(), int64_t{Y} + bounds.top(),
                       int64_t{X} + bounds.left() + bounds.width(), int64_t{Y} + bounds.top() + bounds.height()};
    const TPixelSurface surface = Canvas.GetSurface();
    const TRect whole = Rect(0, 0, surface.Width, surface.Height);
    const TArea limit = Intersect(Intersect(placed, Clip), &whole);
    if (surface.IsEmpty() || limit.Empty())
        return;

    // The cell and the glyphs, drawn turned into scratches that cover only the limit (within the surface, so its
    // sides fit in an int): a large turned text costs no more than what of it can show.
    const auto scratch = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(static_cast<int>(limit.Right - limit.Left), static_cast<int>(limit.Bottom - limit.Top),
                     QImage::Format_ARGB32);
        if (image.isNull())
            return image;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(static_cast<qreal>(X - limit.Left), static_cast<qreal>(Y - limit.Top));
        painter.setTransform(turn, true);
        draw(painter);
        return image;
    };
    if (Canvas.GetBrush()->GetStyle() != bsClear) {
        if (!turned) {
            Canvas.FillRect(Rect(Clamped(limit.Left), Clamped(limit.Top), Clamped(limit.Right), Clamped(limit.Bottom)));
        } else {
            const QImage background = scratch([&](QPainter& p) { p.fillRect(cell, Qt::black); });
            StoreCoverage(surface, background, limit.Left, limit.Top, limit, Canvas.GetBrush()->GetColor(), false);
        }
    }
    const bool smooth = Smoothed(Font);
    const QImage glyphs = scratch([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setRenderHint(QPainter::TextAntialiasing, smooth);
        p.setFont(qfont);
        p.setPen(Qt::black);
        p.drawText(cell.left(), cell.top() + metrics.ascent(), text);
    });
    StoreCoverage(surface, glyphs, limit.Left, limit.Top, limit, Font.GetColor(), smooth);
}

TSize GlyphBlackBox(const TFont& Font, const std::string& Character)
{
    const QRect ink = QFontMetrics(QtFontOf(Font)).tightBoundingRect(QString::fromStdString(Character));
    if (ink.width() <= 0 || ink.height() <= 0)
        return {1, 1};
    return {ink.width(), ink.height()};
}

} // namespace qm
