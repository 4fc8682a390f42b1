// The rich-text control's layout and drawing: lines wrapped at spaces, aligned and justified, each character in
// its own format, at any zoom; the caches and caret position the caret movement reads; the control's own paint.
#include "core/base/numeric.h"
#include "platform/base/strings.h"
#include "platform/base/system_colours.h"
#include "render/cv_canvas.h"
#include "vector/text/text_control.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr uint8_t kLineBreak = 10;
constexpr uint8_t kSpace = 32;

// What a character is measured and drawn as: control characters as a space.
std::string GlyphOf(uint8_t C)
{
    if (C <= 30 || C == 127)
        return " ";
    return Win1252ToUtf8(std::string(1, static_cast<char>(C)));
}

TColor Inverted(TColor Colour)
{
    return ColorToRGB(Colour) ^ 0xFFFFFF;
}

// One laid-out line: characters [Start, End) are its own, Next begins the line after (past a skipped space).
struct TLine
{
    int32_t Start = 0;
    int32_t End = 0;
    int32_t Next = 0;
    int32_t Top = 0;
    int32_t Height = 0;
    int32_t Leading = 0;
    int32_t Descent = 0;
};

// A character drawn after the layout, at a zoom other than 1: where it went at zoom 1.
struct TDeferredChar
{
    int32_t X = 0;
    int32_t Baseline = 0;
    int32_t Index = 0;
};

// The caret's place: top-left corner and height.
struct TPlace
{
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Height = 0;
};

} // namespace

void TCVTextControl::RestoreCharInfo(int32_t I, TCVCanvas& Canvas)
{
    TFont& font = *Canvas.GetFont();
    TCVBrush& brush = *Canvas.GetBrush();
    std::string name;
    int32_t height = 0;
    TFontStyles style;
    TColor fontColour = 0;
    TColor brushColour = 0;
    TBrushStyle brushStyle = bsSolid;
    if (FFontLocked || I < 0 || I >= Length()) {
        TFont& own = *GetFont();
        name = own.GetName();
        height = own.GetHeight();
        style = own.GetStyle();
        fontColour = own.GetColor();
        brushColour = FCharBrush.GetColor();
        brushStyle = FCharBrush.GetStyle();
    } else {
        const TCVCharInfo& format = FormatOf(I);
        name = Win1252ToUtf8(format.GetFontName());
        height = format.FontHeight;
        style = format.FontStyle;
        fontColour = format.FontColor;
        brushColour = format.BackColor;
        brushStyle = format.GetBrushStyle();
    }
    if (font.GetName() != name)
        font.SetName(name);
    if (font.GetHeight() != height)
        font.SetHeight(height);
    if (font.GetStyle() != style)
        font.SetStyle(style);
    if (brush.GetStyle() != brushStyle)
        brush.SetStyle(brushStyle);
    if (FDrawingAlpha)
        return;
    if (font.GetColor() != fontColour)
        font.SetColor(fontColour);
    if (brush.GetColor() != brushColour)
        brush.SetTColor(brushColour);
}

void TCVTextControl::PaintTo(TCVCanvas& Canvas, int32_t X, int32_t Y, int32_t W, int32_t H)
{
    if (W < 2 || H < 2)
        return;
    // The layout adds margins, line heights and glyph widths to the box's corner in 32 bits. A box reaching past
    // what any canvas shows is laid out as one that reaches past it by less: what shows is the same.
    constexpr int32_t kReach = 1 << 28;
    X = std::clamp(X, -kReach, kReach);
    Y = std::clamp(Y, -kReach, kReach);
    W = std::min(W, kReach);
    H = std::min(H, kReach);
    FFormattedText.clear();
    const double z = FZoom;
    const bool zoomed = z != 1.0;
    std::vector<TDeferredChar> deferred;
    TCanvas& dc = *Canvas.GetHandle();

    // The frame and background.
    TCVPen& pen = *Canvas.GetPen();
    TCVBrush& brush = *Canvas.GetBrush();
    pen.SetWidth(1);
    pen.SetTColor(GetFont()->GetColor());
    Canvas.GetFont()->SetColor(GetFont()->GetColor());
    pen.SetStyle(FBorderPen.GetStyle());
    if (!FDrawingAlpha)
        pen.SetTColor(FBorderPen.GetColor());
    pen.SetMode(pmCopy);
    brush.SetTColor(FBackgroundBrush.GetColor());
    brush.SetStyle(FBackgroundBrush.GetStyle());
    Canvas.Rectangle(X, Y, qm::ClampToInt32(X + qm::RoundToInt64(W * z)),
                     qm::ClampToInt32(Y + qm::RoundToInt64(H * z)));
    pen.SetStyle(psSolid);

    // The usable area inside the margins, relative to the box.
    const int32_t usableW = qm::TruncToInt32(W - W * FMarginRight / 100 - W * FMarginLeft / 100) - 2;
    const int32_t usableH = qm::TruncToInt32(H - H * FMarginBottom / 100 - H * FMarginTop / 100) - 2;
    const int32_t left = qm::TruncToInt32(W * FMarginLeft / 100) + 1;
    const int32_t top = qm::TruncToInt32(H * FMarginTop / 100) + 1;
    const uint32_t savedAlign = dc.GetTextAlign();
    dc.SetTextAlign(TA_BASELINE);

    const int32_t length = Length();
    const auto charAt = [this](int32_t i) { return static_cast<uint8_t>(FText[static_cast<size_t>(i)]); };
    const auto width = [this](int32_t i) { return FCaches.Width[static_cast<size_t>(i)]; };
    const auto measure = [&](int32_t i) {
        RestoreCharInfo(i, Canvas);
        const auto k = static_cast<size_t>(i);
        if (FCaches.Width[k] == 0)
            FCaches.Width[k] = Canvas.TextWidth(GlyphOf(charAt(i)));
        if (FCaches.LineHeight[k] != 0)
            return;
        if (FFixedHeight != 0) {
            FCaches.LineHeight[k] = FFixedHeight;
            FCaches.InternalLeading[k] = 0;
            FCaches.Descent[k] = 0;
        } else {
            const TTextMetric metric = qm::GetTextMetrics(*Canvas.GetFont());
            FCaches.LineHeight[k] = metric.tmHeight;
            FCaches.InternalLeading[k] = metric.tmInternalLeading;
            FCaches.Descent[k] = metric.tmDescent;
        }
    };
    const auto selectionColours = [&](int32_t i) {
        if (i < FSelStart || i >= FSelEnd)
            return;
        Canvas.GetFont()->SetColor(Inverted(Canvas.GetFont()->GetColor()));
        brush.SetTColor(Inverted(brush.GetColor()));
        brush.SetStyle(bsSolid);
    };

    std::vector<TLine> lines;
    std::vector<int32_t> lineOf(static_cast<size_t>(length), -1);
    std::vector<int32_t> lineX(static_cast<size_t>(length) + 1, 0);
    int32_t lineTop = 0;
    bool stopped = false;
    for (int32_t s = 0; s < length && !stopped;) {
        // Measuring pass: the characters up to a line feed, the end, or the first one that does not fit.
        TLine line;
        line.Start = s;
        line.Top = lineTop;
        int32_t x = 0;
        int32_t j = s;
        bool overflow = false;
        for (; j < length; ++j) {
            measure(j);
            lineX[static_cast<size_t>(j)] = x;
            if (charAt(j) == kLineBreak) {
                ++j;
                break;
            }
            // The first character of a line always stays on it, however wide.
            if (j > s && x + width(j) + 2 >= usableW) {
                overflow = true;
                break;
            }
            x += width(j);
        }
        line.End = line.Next = j;
        if (overflow) {
            int32_t space = j - 1;
            while (space >= s && charAt(space) != kSpace)
                --space;
            // Cut after the last space, which neither line draws; a line without one is cut inside its word.
            if (space >= s) {
                line.End = space;
                line.Next = space + 1;
            }
        }
        for (int32_t i = s; i < std::max(line.End, s + 1); ++i) {
            const auto k = static_cast<size_t>(i);
            line.Height = std::max(line.Height, FCaches.LineHeight[k]);
            line.Leading = std::max(line.Leading, FCaches.InternalLeading[k]);
            line.Descent = std::max(line.Descent, FCaches.Descent[k]);
        }

        // Alignment from the line's last character, past a trailing line feed and one trailing space.
        int32_t last = line.End - 1;
        if (last >= s && charAt(last) == kLineBreak)
            --last;
        if (last >= s && charAt(last) == kSpace)
            --last;
        double offset = 0.0;
        double factor = 1.0;
        if (last >= s) {
            const TCVAlignment align = FFontLocked ? FAlignment : FormatOf(last).GetAlign();
            const int32_t extent = lineX[static_cast<size_t>(last)] + width(last);
            const bool paragraphEnd =
                line.End >= length || charAt(line.End - 1) == kLineBreak || charAt(line.End) == kLineBreak;
            if (align == cvjRight)
                offset = usableW - extent - 1;
            else if (align == cvjCenter)
                offset = (usableW - extent) / 2;
            else if (align == cvjJustify && !paragraphEnd)
                factor = static_cast<double>(usableW) / (extent + 1);
        }

        // Drawing pass.
        const int32_t baseline = Y + top + lineTop + line.Height - line.Leading;
        const bool fitsBelow = baseline + line.Descent < Y + top + usableH;
        if (!fitsBelow && FAutoSize && ShowsItself()) {
            RequestHeight(qm::TruncToInt32((baseline + line.Descent + line.Height) * z));
            stopped = true;
            break;
        }
        int32_t previousRight = X + left;
        for (int32_t i = s; i < line.Next; ++i) {
            const auto k = static_cast<size_t>(i);
            const int32_t cellX = qm::TruncToInt32((offset + lineX[k]) * factor);
            FCaches.X[k] = left + cellX;
            FCaches.Y[k] = top + lineTop;
            lineOf[k] = static_cast<int32_t>(lines.size());
            const int32_t px = X + left + cellX;
            if (i >= line.End || charAt(i) == kLineBreak || !fitsBelow || px + width(i) >= X + left + usableW) {
                previousRight = px + width(i);
                continue;
            }
            RestoreCharInfo(i, Canvas);
            selectionColours(i);
            if (zoomed) {
                deferred.push_back({px, baseline, i});
            } else {
                // Where justifying leaves a gap, spaces in this character's format cover it.
                for (int32_t gx = previousRight; i > s && brush.GetStyle() != bsClear && gx < px; ++gx)
                    Canvas.TextOut(gx, baseline, " ");
                Canvas.TextOut(px, baseline, GlyphOf(charAt(i)));
            }
            if (FRecordFormattedText)
                FFormattedText += static_cast<char>(charAt(i));
            previousRight = px + width(i);
        }
        lines.push_back(line);
        if (FRecordFormattedText && line.Next < length)
            FFormattedText += static_cast<char>(kLineBreak);
        lineTop += line.Height + FLineSpace;
        s = line.Next;
    }

    // The caret's place: the cell of its character, else just after the character before it on its line, or the
    // next line's start after a line feed.
    // A position left from an earlier paint does not count: only the lines this paint laid out (auto-size may stop
    // it before the last) place the caret.
    const auto placeOf = [&](int32_t i) -> std::optional<TPlace> {
        if (i < length && lineOf[static_cast<size_t>(i)] >= 0)
            return TPlace{FCaches.X[static_cast<size_t>(i)], FCaches.Y[static_cast<size_t>(i)],
                          lines[static_cast<size_t>(lineOf[static_cast<size_t>(i)])].Height};
        if (i == 0 || lineOf[static_cast<size_t>(i - 1)] < 0)
            return std::nullopt;
        const auto p = static_cast<size_t>(i - 1);
        const TLine& line = lines[static_cast<size_t>(lineOf[p])];
        if (charAt(i - 1) == kLineBreak)
            return TPlace{left, top + line.Top + line.Height + FLineSpace, line.Height};
        return TPlace{FCaches.X[p] + FCaches.Width[p], FCaches.Y[p], line.Height};
    };
    const auto caretAt = std::clamp(FCaret, 0, length);
    bool caretPlaced = length == 0;
    if (length == 0) {
        FCaretX = left;
        FCaretY = top;
        FCaretHeight = qm::GetTextMetrics(*Canvas.GetFont()).tmHeight;
    } else if (const std::optional<TPlace> caret = placeOf(caretAt)) {
        FCaretX = caret->X;
        FCaretY = caret->Y;
        FCaretHeight = caret->Height;
        caretPlaced = true;
    }
    // The point after the text is a place the caret can be moved to.
    const std::optional<TPlace> end = placeOf(length);
    if (end) {
        FCaches.X[static_cast<size_t>(length)] = end->X;
        FCaches.Y[static_cast<size_t>(length)] = end->Y;
    }

    if (!stopped && FAutoSize && ShowsItself() && qm::TruncToInt32(H * z) < FCaretY + FCaretHeight)
        RequestHeight(FCaretY + FCaretHeight + (lines.empty() ? 0 : lines.back().Descent));

    if (zoomed) {
        for (size_t e = 0; e < deferred.size(); ++e) {
            const TDeferredChar& c = deferred[e];
            RestoreCharInfo(c.Index, Canvas);
            TFont& font = *Canvas.GetFont();
            font.SetHeight(qm::TruncToInt32(font.GetHeight() * z));
            selectionColours(c.Index);
            const int32_t px = X + qm::TruncToInt32((c.X - X) * z);
            const int32_t py = Y + qm::TruncToInt32((c.Baseline - Y) * z);
            const std::string glyph = GlyphOf(charAt(c.Index));
            Canvas.TextOut(px, py, glyph);
            if (e + 1 < deferred.size() && deferred[e + 1].Baseline == c.Baseline) {
                const int32_t nextX = X + qm::TruncToInt32((deferred[e + 1].X - X) * z);
                const int32_t step = std::max(1, Canvas.TextWidth(" "));
                for (int32_t gx = px + Canvas.TextWidth(glyph); gx < nextX; gx += step)
                    Canvas.TextOut(gx, py, " ");
            }
        }
        // Only what this paint placed is at zoom 1; anything older was scaled by the paint that placed it.
        for (size_t k = 0; k < FCaches.X.size(); ++k) {
            if (k < lineOf.size() ? lineOf[k] < 0 : !end)
                continue;
            FCaches.X[k] = qm::TruncToInt32(FCaches.X[k] * z);
            FCaches.Y[k] = qm::TruncToInt32(FCaches.Y[k] * z);
        }
        if (caretPlaced) {
            FCaretX = qm::TruncToInt32(FCaretX * z);
            FCaretY = qm::TruncToInt32(FCaretY * z);
            FCaretHeight = qm::TruncToInt32(FCaretHeight * z);
        }
    }
    if (caretPlaced && length > 0) {
        FCaches.X[static_cast<size_t>(caretAt)] = FCaretX;
        FCaches.Y[static_cast<size_t>(caretAt)] = FCaretY;
    }
    dc.SetTextAlign(savedAlign);
}

void TCVTextControl::ClearBitmap()
{
    const int32_t w = FBackBuffer.GetWidth();
    const int32_t h = FBackBuffer.GetHeight();
    TCanvas& canvas = *FBackBuffer.GetCanvas();
    const TBrushStyle style = FBackgroundBrush.GetStyle();
    if (style != bsSolid && FBackgroundPicture != nullptr)
        canvas.CopyRect(Rect(0, 0, w, h), *FBackgroundPicture->GetCanvas(), GetBoundsRect());
    if (style == bsClear)
        return;
    canvas.GetBrush()->SetColor(FBackgroundBrush.GetColor());
    canvas.GetBrush()->SetStyle(style);
    canvas.FillRect(Rect(0, 0, w, h));
}

void TCVTextControl::Paint()
{
    if (!ShowsItself())
        return;
    const TRect client = GetClientRect();
    FBackBuffer.SetPixelFormat(pf24bit);
    FBackBuffer.SetSize(client.Right, client.Bottom);
    ClearBitmap();
    {
        TCVCanvas canvas(FBackBuffer.GetCanvas(), false, true);
        PaintTo(canvas, 0, 0, qm::TruncToInt32(client.Right / FZoom), qm::TruncToInt32(client.Bottom / FZoom));
    }
    TCanvas& surface = *GetCanvas();
    surface.Draw(0, 0, FBackBuffer);
    // The control's own caret: the pixels of a one-pixel column inverted while the control has the focus.
    FFocusCaret = Focused();
    if (!FFocusCaret)
        return;
    for (int32_t y = FCaretY; y < FCaretY + FCaretHeight; ++y)
        if (const TColor c = surface.GetPixel(FCaretX, y); c >= 0)
            surface.SetPixel(FCaretX, y, c ^ 0xFFFFFF);
}
