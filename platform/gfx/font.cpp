// Fonts and text on Qt: face mapping, cell metrics, and glyphs drawn into a scratch and stored pixel by pixel.
#include "platform/gfx/font.h"

#include "platform/gfx/coverage_store.h"
#include "platform/gfx/qt_colour.h"
#include "platform/gfx/qt_font.h"
#include "platform/gfx/text_caching.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// What Qt reports of a font's lines.
struct TFontFacts
{
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t LineHeight = 0;
    int32_t PixelSize = 0;
};

// The alpha of a text's glyphs drawn on a transparent scratch, row after row.
struct TCoverage
{
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Alpha;
};

TCoverage CoverageOf(const QImage& image)
{
    TCoverage c{image.width(), image.height(), {}};
    c.Alpha.resize(static_cast<size_t>(c.Width) * static_cast<size_t>(c.Height));
    for (int y = 0; y < c.Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = c.Alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(c.Width);
        for (int x = 0; x < c.Width; ++x)
            out[x] = static_cast<uint8_t>(qAlpha(line[x]));
    }
    return c;
}

// The box of the pixels of Glyphs whose coverage is at least Least; empty when none is.
QRect InkBox(const TCoverage& Glyphs, uint8_t Least)
{
    int32_t left = Glyphs.Width;
    int32_t top = Glyphs.Height;
    int32_t right = -1;
    int32_t bottom = -1;
    for (int32_t y = 0; y < Glyphs.Height; ++y) {
        const uint8_t* row = Glyphs.Alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(Glyphs.Width);
        for (int32_t x = 0; x < Glyphs.Width; ++x)
            if (row[x] >= Least) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Read by every thread that draws text; only tests switch it.
constinit std::atomic<bool> gTextCaching{true};

// Unturned cells up to this many pixels keep their glyphs; a larger text draws only what of it can show.
constexpr int64_t kLargestCachedCell = 1 << 18;
// Beyond these the caches start again empty: a view redraws the same few fonts and texts over and over.
constexpr size_t kMostCachedFonts = 64;
constexpr size_t kMostCachedExtents = 4096;
constexpr size_t kMostCachedGlyphBytes = size_t{16} << 20;

// Everything of a font that decides the Qt font it becomes (see QtFontOf): face, pixel height, styles, smoothing;
// written over Key, whose room is kept.
void SetFontKey(std::string& key, const TFont& font)
{
    const std::string& name = font.GetName();
    const auto size = static_cast<uint32_t>(name.size());
    const int32_t height = font.PixelHeight();
    const TFontStyles style = font.GetStyle();
    const char flags = static_cast<char>((style.Contains(fsBold) ? 1 : 0) | (style.Contains(fsItalic) ? 2 : 0) |
                                         (style.Contains(fsUnderline) ? 4 : 0) | (style.Contains(fsStrikeOut) ? 8 : 0) |
                                         (Smoothed(font) ? 16 : 0));
    key.assign(reinterpret_cast<const char*>(&size), sizeof size);
    key += name;
    key.append(reinterpret_cast<const char*>(&height), sizeof height);
    key += flags;
}

TFontFacts MeasureFont(const TFont& font)
{
    const QFont qfont = qm::QtFontOf(font);
    const QFontMetrics metrics(qfont);
    return {metrics.ascent(), metrics.descent(), metrics.height(), qfont.pixelSize()};
}

// The cell of a text: its advance and the font's line height.
TSize MeasureText(const TFont& font, const std::string& text)
{
    const QFontMetrics metrics(qm::QtFontOf(font));
    return {static_cast<int32_t>(metrics.horizontalAdvance(QString::fromStdString(text))),
            static_cast<int32_t>(metrics.height())};
}

// The ink of a text whose cell's top-left corner is at (0, 0) and whose baseline lies Ascent below it, with the
// cell: the glyphs of Arabic letters (dots, tails), accents and an italic's overhang reach past the advances and the
// font's line. Tight, for a box that holds the text's pixels.
QRect InkWithCell(const QFontMetrics& metrics, const QString& text, int32_t ascent, TSize extent)
{
    return QRect(0, 0, extent.cx, extent.cy) | metrics.tightBoundingRect(text).translated(0, ascent);
}

// Where a text's glyphs are drawn, relative to its cell's top-left corner: its ink with the cell and Qt's own bounds
// of the glyphs, and a quarter of a line more all round for what hinting and the edges' smoothing add to the
// outlines' bounds, so that no glyph is cut at its cell.
QRect GlyphArea(const TFont& font, const std::string& text, int32_t ascent, TSize extent)
{
    const QFontMetrics metrics(qm::QtFontOf(font));
    const QString shown = QString::fromStdString(text);
    const int32_t slack = metrics.height() / 4 + 1;
    return (InkWithCell(metrics, shown, ascent, extent) | metrics.boundingRect(shown).translated(0, ascent))
        .adjusted(-slack, -slack, slack, slack);
}

// What is kept of one text in one font: its cell, the font's ascent that places it, where its glyphs are drawn
// relative to the cell, and the glyphs of the unturned text once they have been drawn.
struct TKeptText
{
    TSize Extent;
    int32_t Ascent = 0;
    QRect Glyphs;
    bool HasGlyphs = false;
    TCoverage GlyphCoverage;
};

// A view redraws the same texts at every paint, and Qt measures and shapes a text anew at each call (a text
// object asked for its width, its height and then drawn shapes it four times). Measurements are kept per font,
// and per font and text the cell and the glyphs of unturned texts, so a repaint only stores pixels: a text drawn
// or measured again costs one look-up, whose key is written into room kept for it. Per thread: pictures may be
// drawn on worker threads. Only plain values are kept, nothing that holds on to Qt's font engines.
class TTextCache
{
public:
    static TTextCache& Get()
    {
        thread_local TTextCache cache;
        return cache;
    }

    TFontFacts Font(const TFont& Font)
    {
        SetFontKey(FKey, Font);
        if (const auto it = FFonts.find(FKey); it != FFonts.end())
            return it->second;
        const TFontFacts facts = MeasureFont(Font);
        if (FFonts.size() >= kMostCachedFonts)
            FFonts.clear();
        FFonts.emplace(FKey, facts);
        return facts;
    }

    // The kept text, measured at its first use; it stays until the next call.
    TKeptText& Text(const TFont& Font, const std::string& Text)
    {
        SetTextKey(Font, Text);
        if (const auto it = FTexts.find(FKey); it != FTexts.end())
            return it->second;
        const TSize extent = MeasureText(Font, Text);
        const int32_t ascent = this->Font(Font).Ascent;
        TKeptText kept{extent, ascent, GlyphArea(Font, Text, ascent, extent), false, {}};
        if (FTexts.size() >= kMostCachedExtents) {
            FTexts.clear();
            FGlyphBytes = 0;
        }
        SetTextKey(Font, Text);
        return FTexts.emplace(FKey, std::move(kept)).first->second;
    }

    // Keeps the glyphs of a kept text; past their budget, those of every other text go first.
    const TCoverage& KeepGlyphs(TKeptText& Kept, TCoverage Glyphs)
    {
        if (FGlyphBytes + Glyphs.Alpha.size() > kMostCachedGlyphBytes) {
            for (auto& [key, text] : FTexts) {
                text.HasGlyphs = false;
                text.GlyphCoverage = {};
            }
            FGlyphBytes = 0;
        }
        FGlyphBytes += Glyphs.Alpha.size();
        Kept.GlyphCoverage = std::move(Glyphs);
        Kept.HasGlyphs = true;
        return Kept.GlyphCoverage;
    }

private:
    void SetTextKey(const TFont& Font, const std::string& Text)
    {
        SetFontKey(FKey, Font);
        FKey += Text;
    }

    std::unordered_map<std::string, TFontFacts> FFonts;
    std::unordered_map<std::string, TKeptText> FTexts;
    size_t FGlyphBytes = 0;
    std::string FKey;
};

bool Caching()
{
    return gTextCaching.load(std::memory_order_relaxed);
}

TFontFacts FactsOf(const TFont& font)
{
    return Caching() ? TTextCache::Get().Font(font) : MeasureFont(font);
}

TSize ExtentOf(const TFont& font, const std::string& text)
{
    return Caching() ? TTextCache::Get().Text(font, text).Extent : MeasureText(font, text);
}

// The text's cell relative to the reference point, before turning: Align says which point of the cell the
// reference point is.
QRect CellOf(int32_t ascent, TSize extent, uint32_t align)
{
    int32_t left = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        left = -(extent.cx / 2);
    else if ((align & TA_RIGHT) != 0)
        left = -extent.cx;
    int32_t top = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = -ascent;
    else if ((align & TA_BOTTOM) != 0)
        top = -extent.cy;
    return {left, top, extent.cx, extent.cy};
}

// The direction a text is laid out in: its own, from its first letter of a script that has one, never the
// application's layout, which Qt turns while its words are in a right-to-left language. A caption in Farsi reads
// from the right with its colon at its end; arrows and numbers, which have no direction of their own, stay as
// written ("<<" keeps pointing left).
Qt::LayoutDirection DirectionOf(const QString& Text)
{
    return Text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// The glyphs of a whole unturned text over Area (relative to the cell's top-left corner), the text's start on the
// baseline Ascent below the cell's top. Glyphs sit on whole pixels, so these are the glyphs a scratch anywhere else
// would show, shifted; CellGlyphs keeps them with the text.
TCoverage DrawGlyphs(const TFont& font, const std::string& text, int32_t ascent, const QRect& area)
{
    QImage image(area.width(), area.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        const bool smooth = Smoothed(font);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        painter.setRenderHint(QPainter::TextAntialiasing, smooth);
        const QString shown = QString::fromStdString(text);
        painter.setLayoutDirection(DirectionOf(shown));
        painter.setFont(qm::QtFontOf(font));
        painter.setPen(Qt::black);
        painter.drawText(-area.left(), ascent - area.top(), shown);
    }
    return CoverageOf(image);
}

const TCoverage& CellGlyphs(TKeptText& kept, const TFont& font, const std::string& text)
{
    if (kept.HasGlyphs)
        return kept.GlyphCoverage;
    return TTextCache::Get().KeepGlyphs(kept, DrawGlyphs(font, text, kept.Ascent, kept.Glyphs));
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

// Stores the ink of a coverage at (OriginX, OriginY) within Limit: smoothed coverage blends the colour into the
// pixel below, unsmoothed coverage sets the pixels at least half covered.
void StoreCoverage(const qm::TPixelSurface& surface, const TCoverage& coverage, int64_t originX, int64_t originY,
                   TArea limit, TColor colour, bool smooth)
{
    const int64_t left = std::max({originX, limit.Left, int64_t{0}});
    const int64_t right = std::min({originX + coverage.Width, limit.Right, int64_t{surface.Width}});
    const int64_t top = std::max({originY, limit.Top, int64_t{0}});
    const int64_t bottom = std::min({originY + coverage.Height, limit.Bottom, int64_t{surface.Height}});
    if (left >= right || top >= bottom)
        return;
    const TRGBQuad ink = qm::QuadOf(colour);
    const auto line = [&](int64_t sy) { return coverage.Alpha.data() + (sy - originY) * coverage.Width; };
    // 24 and 32-bit rows are read and written in place, the common case; other formats go through their codec.
    const int bytes = surface.Format == pf24bit ? 3 : surface.Format == pf32bit || surface.Format == pfDevice ? 4 : 0;
    if (bytes != 0) {
        const qm::TCoverageStore store(ink, bytes, smooth);
        for (int64_t sy = top; sy < bottom; ++sy)
            store.Row(surface.Row(static_cast<int32_t>(sy)) + bytes * left, line(sy) + (left - originX), right - left);
        return;
    }
    const auto over = [&ink](TRGBQuad below, unsigned alpha) {
        return TRGBQuad{qm::MixCoverage(below.rgbBlue, ink.rgbBlue, alpha),
                        qm::MixCoverage(below.rgbGreen, ink.rgbGreen, alpha),
                        qm::MixCoverage(below.rgbRed, ink.rgbRed, alpha), 0};
    };
    for (int64_t sy = top; sy < bottom; ++sy) {
        const uint8_t* alphas = line(sy);
        uint8_t* row = surface.Row(static_cast<int32_t>(sy));
        for (int64_t sx = left; sx < right; ++sx) {
            const int alpha = alphas[sx - originX];
            if (alpha == 0 || (!smooth && alpha < 128))
                continue;
            const auto px = static_cast<int32_t>(sx);
            const TRGBQuad out = smooth && alpha < 255
                                     ? over(qm::DecodeTBitmapPixel(row, px, surface.Format, surface.Colors.data()),
                                            static_cast<unsigned>(alpha))
                                     : ink;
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

TFont& TFont::operator=(const TFont& Other)
{
    if (this == &Other)
        return *this;
    TObject::operator=(Other);
    CopyAttributes(Other);
    Changed();
    return *this;
}

void TFont::CopyAttributes(const TFont& Other)
{
    FName = Other.FName;
    FSize = Other.FSize;
    FPixelHeight = Other.FPixelHeight;
    FOrientation = Other.FOrientation;
    FQuality = Other.FQuality;
    FColor = Other.FColor;
    FStyle = Other.FStyle;
    FCharset = Other.FCharset;
    FPitch = Other.FPitch;
}

void TFont::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TFont::SetSize(int32_t Value)
{
    if (Value == FSize && FPixelHeight < 0)
        return;
    FSize = Value;
    FPixelHeight = -1;
    Changed();
}

void TFont::SetHeight(int32_t Value)
{
    // Pixels to points at 96 per inch (pixels * 72 / 96), halves away from zero: a size read back from its
    // height is the size that gave it.
    const int64_t pixels = Value < 0 ? -static_cast<int64_t>(Value) : Value;
    // The largest size whose pixel height still fits in 32 bits.
    constexpr int64_t kLargestSize = (int64_t{INT32_MAX} * 3 - 1) / 4;
    const int32_t size = static_cast<int32_t>(std::min<int64_t>((pixels * 3 + 2) / 4, kLargestSize));
    const int32_t pixelHeight = static_cast<int32_t>(std::min<int64_t>(pixels, INT32_MAX));
    if (size == FSize && pixelHeight == FPixelHeight)
        return;
    FSize = size;
    FPixelHeight = pixelHeight;
    Changed();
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
    const TFontFacts facts = FactsOf(Font);
    TTextMetric m;
    m.tmAscent = facts.Ascent;
    m.tmDescent = facts.Descent;
    m.tmHeight = m.tmAscent + m.tmDescent;
    // The character height is the pixel size the face was asked for; what the cell holds above it is leading.
    m.tmInternalLeading = std::max(0, m.tmHeight - facts.PixelSize);
    return m;
}

TSize TextExtent(const TFont& Font, const std::string& Text)
{
    return ExtentOf(Font, Text);
}

int32_t DrawnTextWidth(const TFont& Font, const std::string& Text, TAccessKeys Keys)
{
    const QFont qfont = QtFontOf(Font);
    const QFontMetrics metrics(qfont);
    const QString text = QString::fromStdString(Text);
    const int flags = Keys == TAccessKeys::Marked ? Qt::TextShowMnemonic : 0;
    const int32_t advance = metrics.size(flags, text).width();
    if (advance <= 0 || advance >= kWidestInkMeasured)
        return std::max(advance, 0);
    // A ground with room on every side for ink beyond the advances, the words drawn in its middle.
    const int32_t room = 2 * metrics.height();
    QImage ground(advance + 2 * room, metrics.height() + 2 * room, QImage::Format_ARGB32);
    int32_t widest = advance;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ground.fill(Qt::transparent);
        {
            QPainter painter(&ground);
            painter.setFont(qfont);
            painter.setLayoutDirection(direction);
            painter.setPen(Qt::black);
            painter.drawText(ground.rect(), Qt::AlignCenter | flags, text);
        }
        widest = std::max(widest, InkBox(CoverageOf(ground), 1).width());
    }
    return widest;
}

TRect TextInkBox(const TFont& Font, const std::string& Text)
{
    const TSize extent = ExtentOf(Font, Text);
    if (extent.cx >= kWidestInkMeasured)
        return Rect(0, 0, extent.cx, extent.cy);
    const int32_t ascent = FactsOf(Font).Ascent;
    const QRect area = GlyphArea(Font, Text, ascent, extent);
    // Read from the glyphs as TextOut stores them: a font's own bounds of its glyphs miss the pixels its hinting or
    // unsmoothed drawing adds (an Arabic letter's dots a row lower).
    const TCoverage glyphs = DrawGlyphs(Font, Text, ascent, area);
    const QRect ink =
        QRect(0, 0, extent.cx, extent.cy) | InkBox(glyphs, Smoothed(Font) ? 1 : 128).translated(area.topLeft());
    return Rect(ink.left(), ink.top(), ink.left() + ink.width(), ink.top() + ink.height());
}

void SetTextCaching(bool On)
{
    gTextCaching.store(On, std::memory_order_relaxed);
}

void TextOut(TCanvas& Canvas, const TFont& Font, int32_t X, int32_t Y, const std::string& Text, const TRect* Clip,
             uint32_t Align)
{
    // Kept, the text's cell and ascent come in one look-up; afresh, they are measured.
    TKeptText* kept = Caching() ? &TTextCache::Get().Text(Font, Text) : nullptr;
    const TSize extent = kept != nullptr ? kept->Extent : MeasureText(Font, Text);
    if (extent.cx <= 0 || extent.cy <= 0)
        return;
    const int32_t ascent = kept != nullptr ? kept->Ascent : MeasureFont(Font).Ascent;
    const QRect cell = CellOf(ascent, extent, Align);
    // The glyphs are drawn whole where they reach past the cell; only the cell takes the background.
    const QRect glyphArea =
        (kept != nullptr ? kept->Glyphs : GlyphArea(Font, Text, ascent, extent)).translated(cell.topLeft());
    // Turned counter-clockwise on screen by the orientation; the painter turns clockwise for positive angles.
    QTransform turn;
    turn.rotate(-(Font.GetOrientation() / 10.0));
    const bool turned = Font.GetOrientation() % 3600 != 0;
    const TPixelSurface surface = Canvas.GetSurface();
    const TRect whole = Rect(0, 0, surface.Width, surface.Height);
    // What of an area relative to the reference point, turned with the text, lies within the clip and the surface.
    const auto limitOf = [&](const QRect& area) {
        const QRect bounds = turned ? turn.mapRect(QRectF(area)).toAlignedRect() : area;
        const TArea placed{int64_t{X} + bounds.left(), int64_t{Y} + bounds.top(),
                           int64_t{X} + bounds.left() + bounds.width(), int64_t{Y} + bounds.top() + bounds.height()};
        return Intersect(Intersect(placed, Clip), &whole);
    };
    const TArea cellLimit = limitOf(cell);
    const TArea glyphLimit = limitOf(glyphArea);
    if (surface.IsEmpty() || glyphLimit.Empty())
        return;

    // The cell and the glyphs, drawn turned into scratches that cover only their limit (within the surface, so its
    // sides fit in an int): a large turned text costs no more than what of it can show.
    const auto scratch = [&](const TArea& limit, const std::function<void(QPainter&)>& draw) {
        QImage image(static_cast<int>(limit.Right - limit.Left), static_cast<int>(limit.Bottom - limit.Top),
                     QImage::Format_ARGB32);
        if (image.isNull())
            return TCoverage{};
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(static_cast<qreal>(X - limit.Left), static_cast<qreal>(Y - limit.Top));
            painter.setTransform(turn, true);
            draw(painter);
        }
        return CoverageOf(image);
    };
    if (Canvas.GetBrush()->GetStyle() != bsClear && !cellLimit.Empty()) {
        if (!turned) {
            Canvas.FillRect(Rect(Clamped(cellLimit.Left), Clamped(cellLimit.Top), Clamped(cellLimit.Right),
                                 Clamped(cellLimit.Bottom)));
        } else {
            const TCoverage background = scratch(cellLimit, [&](QPainter& p) { p.fillRect(cell, Qt::black); });
            StoreCoverage(surface, background, cellLimit.Left, cellLimit.Top, cellLimit, Canvas.GetBrush()->GetColor(),
                          false);
        }
    }
    const bool smooth = Smoothed(Font);
    // An orientation of a whole turn still turns the painter by a rounded angle: only no turn at all is shifted.
    if (kept != nullptr && Font.GetOrientation() == 0 &&
        int64_t{glyphArea.width()} * glyphArea.height() <= kLargestCachedCell) {
        const TCoverage& glyphs = CellGlyphs(*kept, Font, Text);
        StoreCoverage(surface, glyphs, int64_t{X} + glyphArea.left(), int64_t{Y} + glyphArea.top(), glyphLimit,
                      Font.GetColor(), smooth);
        return;
    }
    const QFont qfont = QtFontOf(Font);
    const QString text = QString::fromStdString(Text);
    const TCoverage glyphs = scratch(glyphLimit, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setRenderHint(QPainter::TextAntialiasing, smooth);
        p.setLayoutDirection(DirectionOf(text));
        p.setFont(qfont);
        p.setPen(Qt::black);
        p.drawText(cell.left(), cell.top() + ascent, text);
    });
    StoreCoverage(surface, glyphs, glyphLimit.Left, glyphLimit.Top, glyphLimit, Font.GetColor(), smooth);
}

TSize GlyphBlackBox(const TFont& Font, const std::string& Character)
{
    const QRect ink = QFontMetrics(QtFontOf(Font)).tightBoundingRect(QString::fromStdString(Character));
    if (ink.width() <= 0 || ink.height() <= 0)
        return {1, 1};
    return {ink.width(), ink.height()};
}

} // namespace qm
