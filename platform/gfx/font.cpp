// Fonts and text on Qt: face mapping, cell metrics, and glyphs drawn into a scratch and stored pixel by pixel.
#include "platform/gfx/font.h"

#include "platform/gfx/qt_colour.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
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

QFont QtFontOf(const TFont& font)
{
    QFont q = qm::QtFontStyled(font, FaceOf(font.GetName()));
    // Glyph pixels are either drawn or not, so that they store alike in every pixel format.
    q.setStyleStrategy(QFont::NoAntialias);
    return q;
}

// The cell of a text: its advance and the font's line height.
TSize ExtentOf(const QFontMetrics& metrics, const QString& text)
{
    return {static_cast<int32_t>(metrics.horizontalAdvance(text)), static_cast<int32_t>(metrics.height())};
}

} // namespace

int32_t TFont::PixelHeight() const
{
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
    const int64_t cellTop =
        (Align & TA_BASELINE) == TA_BASELINE ? std::max<int64_t>(int64_t{Y} - metrics.ascent(), INT32_MIN) : Y;
    const int64_t right = static_cast<int64_t>(X) + extent.cx;
    const int64_t bottom = cellTop + extent.cy;
    // The area drawn on: the cell, within the clip.
    const int64_t left = Clip != nullptr ? std::max<int64_t>(X, Clip->Left) : X;
    const int64_t top = Clip != nullptr ? std::max<int64_t>(cellTop, Clip->Top) : cellTop;
    const int64_t limitX = Clip != nullptr ? std::min<int64_t>(right, Clip->Right) : right;
    const int64_t limitY = Clip != nullptr ? std::min<int64_t>(bottom, Clip->Bottom) : bottom;
    if (left >= limitX || top >= limitY)
        return;
    if (Canvas.GetBrush()->GetStyle() != bsClear)
        Canvas.FillRect(Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                             static_cast<int32_t>(std::min<int64_t>(limitX, INT32_MAX)),
                             static_cast<int32_t>(std::min<int64_t>(limitY, INT32_MAX))));

    const TPixelSurface surface = Canvas.GetSurface();
    if (surface.IsEmpty())
        return;
    QImage glyphs(extent.cx, extent.cy, QImage::Format_ARGB32);
    if (glyphs.isNull())
        return;
    glyphs.fill(Qt::transparent);
    {
        QPainter painter(&glyphs);
        painter.setFont(qfont);
        painter.setPen(Qt::black);
        painter.drawText(0, metrics.ascent(), text);
    }
    const TRGBQuad colour = qm::QuadOf(Font.GetColor());
    for (int y = 0; y < glyphs.height(); ++y) {
        const int64_t sy = cellTop + y;
        if (sy < 0 || sy >= surface.Height || sy < top || sy >= limitY)
            continue;
        const auto* line = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y));
        uint8_t* row = surface.Row(static_cast<int32_t>(sy));
        for (int x = 0; x < glyphs.width(); ++x) {
            const int64_t sx = static_cast<int64_t>(X) + x;
            if (sx >= 0 && sx < surface.Width && sx >= left && sx < limitX && qAlpha(line[x]) >= 128)
                EncodeTBitmapPixel(row, static_cast<int32_t>(sx), surface.Format, surface.Colors.data(),
                                   surface.ColorCount, colour);
        }
    }
}

} // namespace qm
