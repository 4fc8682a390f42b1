// The drawings of the objects that carry text or measurements: single-line texts (turned, aligned, or along a
// curve), memos through the rich-text control, line labels, rulers with ticks or a quoted length, and angles.
#include "vector/view/corvane_vect.h"

#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "core/words/words.h"
#include "platform/base/strings.h"
#include "platform/gfx/logical_font.h"
#include "render/cv_canvas.h"
#include "render/interface_utils.h"
#include "vector/view/object_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

using qm::TRealPoint;

constexpr double kPi = std::numbers::pi;

// The escapement a curve character gets from its direction.
constexpr int32_t kAutomaticCharRotation = -10;

// Ticks denser than this per window pixel are not drawn: they would only merge into the line, and a fine unit
// would count billions of them.
constexpr double kMostTicksPerPixel = 100.0;

// The ticks k = First .. Last of a ruler from (X1, Y1), tick k at (X1 + k Dx, Y1 + k Dy), that fall near the
// canvas (within a margin that holds a tick and its label). Only they can show: a ruler as long as the
// coordinates allow costs no more ticks than one across the canvas.
struct TTickRange
{
    int64_t First = 0;
    int64_t Last = 0;
};
TTickRange TicksNearCanvas(const qm::TPixelSurface& Surface, int32_t X1, int32_t Y1, double Dx, double Dy)
{
    constexpr double kMargin = 4096.0;
    double lo = 0.0, hi = std::numeric_limits<double>::max();
    const auto within = [&](double Start, double Step, double Size) {
        const double from = -kMargin - Start, to = Size + kMargin - Start;
        if (Step == 0.0) {
            if (from > 0.0 || to < 0.0)
                hi = -1.0;
            return;
        }
        lo = std::max(lo, std::min(from / Step, to / Step));
        hi = std::min(hi, std::max(from / Step, to / Step));
    };
    within(X1, Dx, Surface.Width);
    within(Y1, Dy, Surface.Height);
    if (!(lo <= hi))
        return {0, -1};
    constexpr double kLargest = 1e15; // far past any tick a 32-bit ruler holds
    return {static_cast<int64_t>(std::floor(std::min(lo, kLargest))),
            static_cast<int64_t>(std::ceil(std::min(hi, kLargest)))};
}

// Selects a font made from an object's record into the canvas for the life of the value, and puts the canvas's
// previous font back afterwards. The record's quality byte follows the object's font quality; its height is
// Height for the made font only.
class TObjectFont
{
public:
    TObjectFont(TCVCanvas& Canvas, TCVVObject& Obj, int32_t Height) : FCanvas(*Canvas.GetFont()), FSaved(FCanvas)
    {
        LOGFONTA& record = *Obj.LogFont;
        record.lfQuality = CVFontQualityByte(Obj.FontQuality);
        LOGFONTA made = record;
        made.lfHeight = Height;
        qm::AssignLogFont(made, FCanvas);
        FCanvas.SetColor(Obj.PenColor);
    }
    ~TObjectFont() { FCanvas = FSaved; }
    TObjectFont(const TObjectFont&) = delete;
    TObjectFont& operator=(const TObjectFont&) = delete;

private:
    TFont& FCanvas;
    TFont FSaved;
};

// The height of a text object's font: the stored one at the zoom, or the box's when none is stored.
int32_t TextFontHeight(const LOGFONTA& Font, double Zy, int32_t BoxHeight)
{
    return Font.lfHeight == 0 ? BoxHeight : qm::TruncToInt32(Font.lfHeight * Zy);
}

// Where a text starts in its box of width BoxWidth: its left edge, or its centre or right end, by the alignment,
// for a font turned by G radians.
int32_t AlignedOffset(TCVAlignment Align, int32_t BoxWidth, double G, int32_t Tw, int32_t Th, int32_t PenRoom)
{
    switch (Align) {
    case cvjRight:
        return qm::ShiftedCoordinate(qm::TruncToInt32(BoxWidth - std::cos(G) * Tw), -PenRoom);
    case cvjCenter:
    case cvjJustify:
        return qm::TruncToInt32(BoxWidth - std::cos(G) * Tw - std::sin(G) * Th) / 2;
    default:
        return qm::ShiftedCoordinate(std::abs(qm::TruncToInt32(std::sin(G) * Th)), PenRoom);
    }
}

double EscapementRadians(const TFont& Font)
{
    return Font.GetOrientation() / 10.0 * kPi / 180.0;
}

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Characters(std::string_view Text)
{
    std::vector<std::string> chars;
    for (size_t i = 0; i < Text.size();) {
        size_t n = 1;
        while (i + n < Text.size() && (static_cast<uint8_t>(Text[i + n]) & 0xC0) == 0x80)
            ++n;
        chars.emplace_back(Text.substr(i, n));
        i += n;
    }
    return chars;
}

double Distance(TRealPoint A, TRealPoint B)
{
    return std::hypot(B.X - A.X, B.Y - A.Y);
}

// The escapement of a curve character drawn from Old toward New.
int32_t CurveCharRotation(int32_t Fixed, TRealPoint Old, TRealPoint New)
{
    if (Fixed != kAutomaticCharRotation)
        return Fixed;
    const double dx = New.X - Old.X;
    const double dy = New.Y - Old.Y;
    if (std::fabs(dx) < 0.01)
        return dy > 0 ? 2700 : 900;
    double a = std::atan(-dy / dx);
    if (Old.X > New.X)
        a += kPi;
    return qm::TruncToInt32(a * 1800 / kPi + 0.5);
}

// The pen of rulers and angles.
void SetMeasurePen(TCVCanvas& Canvas, TColor Colour, int32_t PenWidth)
{
    TCVPen& pen = *Canvas.GetPen();
    pen.SetMode(pmCopy);
    pen.SetWidth(static_cast<float>(PenWidth));
    pen.SetStyle(psSolid);
    pen.SetTColor(Colour);
}

// The font of rulers and angles: the record's face at its height in points at the zoom, in the colour, and in the
// Greek character set on a Greek system.
void SetMeasureFont(TCVCanvas& Canvas, const LOGFONTA* Font, TColor Colour, double D2)
{
    TFont& font = *Canvas.GetFont();
    if (Font != nullptr) {
        font.SetName(qm::LogFontFace(*Font));
        font.SetSize(std::max(3, qm::TruncToInt32(std::fabs(static_cast<double>(Font->lfHeight)) / D2)));
    }
    font.SetColor(Colour);
    if (qm::SystemMsgLanguage() == msGreek)
        font.SetCharset(GREEK_CHARSET);
}

void Grow(TRect& Extent, int32_t X, int32_t Y)
{
    CVSetplim(Extent, X, Y);
}

// V + D held to the 32-bit range: points drawn around a far corner may lie past it.
int32_t Shifted(int32_t V, int64_t D)
{
    return qm::ClampToInt32(int64_t{V} + D);
}

void GrowAround(TRect& Extent, int32_t X, int32_t Y, int32_t Margin)
{
    Grow(Extent, Shifted(X, -int64_t{Margin}), Shifted(Y, -int64_t{Margin}));
    Grow(Extent, Shifted(X, Margin), Shifted(Y, Margin));
}

} // namespace

int32_t TCorvaneVect::VXBmp2Scr(int32_t Value, bool UseView, int32_t M)
{
    return qm::ClampToInt32(int64_t{UseView ? XBmp2Scr(Value) : Value} * M);
}

int32_t TCorvaneVect::VYBmp2Scr(int32_t Value, bool UseView, int32_t M)
{
    return qm::ClampToInt32(int64_t{UseView ? YBmp2Scr(Value) : Value} * M);
}

// Texts and memos ---------------------------------------------------------------------------------------------------

namespace {

// A text along its curve, whose points are fractions of the box: the characters spread evenly over the curve's
// length, each drawn centred on its baseline at its place and turned toward the next.
void DrawTextOnCurve(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVVObject& Obj, double Zy,
                     TRect& Extent)
{
    const std::vector<std::string> chars = Characters(*Obj.Text);
    if (chars.empty())
        return;
    const double w = std::fabs(static_cast<double>(X2) - X1);
    const double h = std::fabs(static_cast<double>(Y2) - Y1);
    TCanvas& dc = *Canvas.GetHandle();
    const uint32_t savedAlign = dc.GetTextAlign();
    dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    {
        const TObjectFont font(Canvas, Obj, TextFontHeight(*Obj.LogFont, Zy, qm::SpanBetween(Y1, Y2)));
        const auto scaled = [&](const TDPoint& p) { return TRealPoint{w * p.X, h * p.Y}; };
        double total = 0;
        for (size_t i = 1; i < Obj.CurvePoints.size(); ++i)
            total += Distance(scaled(Obj.CurvePoints[i - 1]), scaled(Obj.CurvePoints[i]));
        const double step = std::trunc(total / static_cast<double>(chars.size()));
        TRealPoint p = scaled(Obj.CurvePoints.front());
        TRealPoint segmentStart = p;
        double rem = 0;
        size_t next = 0;
        TFont& canvasFont = *Canvas.GetFont();
        for (size_t i = 1; i < Obj.CurvePoints.size() && next < chars.size(); ++i) {
            const TRealPoint q = scaled(Obj.CurvePoints[i]);
            rem += Distance(segmentStart, q);
            for (; rem >= step && next < chars.size(); ++next) {
                const TRealPoint old = p;
                if (rem != 0) {
                    p.X += (q.X - p.X) * step / rem;
                    p.Y += (q.Y - p.Y) * step / rem;
                    canvasFont.SetOrientation(CurveCharRotation(Obj.CurveCharRot, old, p));
                    const int32_t x = qm::ShiftedCoordinate(X1, qm::TruncToInt32(old.X));
                    const int32_t y = qm::ShiftedCoordinate(Y1, qm::TruncToInt32(old.Y));
                    Canvas.TextOut(x, y, chars[next]);
                    const TSize box = qm::GlyphBlackBox(canvasFont, chars[next]);
                    Grow(Extent, x, y);
                    Grow(Extent, qm::ShiftedCoordinate(x, -box.cx), qm::ShiftedCoordinate(y, -box.cy));
                    Grow(Extent, qm::ShiftedCoordinate(x, box.cx), qm::ShiftedCoordinate(y, box.cy));
                }
                rem -= step;
            }
            segmentStart = q;
        }
    }
    dc.SetTextAlign(savedAlign);
}

} // namespace

void TCorvaneVect::DrawObjectText(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVVObject& Obj,
                                  int32_t HObj, double Zx, double Zy, bool DrawingAlpha, TRect& Extent)
{
    if (!Obj.Text)
        return;
    const bool editedInPlace = HObj >= 0 && HObj == FEditingObject;
    if (Obj.Kind == cvkMEMO) {
        if (!editedInPlace)
            DrawMemo(Canvas, X1, Y1, X2, Y2, Obj, HObj, Zy, DrawingAlpha);
        return;
    }
    if (editedInPlace) {
        // The editor shows the text: only a frame around it.
        Canvas.GetBrush()->SetStyle(bsClear);
        Canvas.Rectangle(qm::ShiftedCoordinate(X1, -1), qm::ShiftedCoordinate(Y1, -1), qm::ShiftedCoordinate(X2, 1),
                         qm::ShiftedCoordinate(Y2, 1));
        return;
    }
    if (Obj.LogFont == nullptr)
        return;
    if (!Obj.CurvePoints.empty()) {
        DrawTextOnCurve(Canvas, X1, Y1, X2, Y2, Obj, Zy, Extent);
        return;
    }
    const TObjectFont font(Canvas, Obj, TextFontHeight(*Obj.LogFont, Zy, qm::SpanBetween(Y1, Y2)));
    const std::string& text = *Obj.Text;
    const double g = EscapementRadians(*Canvas.GetFont());
    const int32_t tw = Canvas.TextWidth(text);
    const int32_t th = Canvas.TextHeight(text);
    const int32_t dy = qm::TruncToInt32(std::sin(g) * tw + (static_cast<double>(Y2) - Y1) - std::cos(g) * th) / 2;
    const int32_t penRoom =
        Obj.PenStyle != psClear ? std::max(qm::TruncToInt32(qm::RoundHalfEven(Zx * (Obj.PenWidth + 1.0))), 0) : 0;
    const int32_t dx = AlignedOffset(Obj.TextAlign, qm::SpanBetween(X1, X2), g, tw, th, penRoom);
    Canvas.Rectangle(X1, Y1, qm::ShiftedCoordinate(X2, 1), qm::ShiftedCoordinate(Y2, 1));
    Canvas.GetBrush()->SetStyle(bsClear);
    Canvas.TextRect(Rect(X1, Y1, X2, Y2), qm::ShiftedCoordinate(X1, dx), qm::ShiftedCoordinate(Y1, dy), text);
}

void TCorvaneVect::DrawMemo(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVVObject& Obj,
                            int32_t HObj, double Zy, bool DrawingAlpha)
{
    auto control = MakeComponent<TCVTextControl>(nullptr);
    // The control works on the memo's own buffers, which it hands back after painting (it may have rebuilt them).
    control->SetText(std::move(*Obj.Text));
    control->SetCharIndex(std::move(Obj.MemoCharIndex));
    control->SetCharFormats(std::move(Obj.MemoCharInfo));
    control->SetZoom(Zy);
    ApplyMemoLook(*control, Obj);
    control->SetDrawingAlpha(DrawingAlpha);
    control->SetRecordFormattedText(FMemoToFormat != kNoObject && HObj == FMemoToFormat);
    control->SetBackgroundPicture(nullptr);
    control->Init();
    control->PaintTo(Canvas, std::min(X1, X2), std::min(Y1, Y2),
                     qm::ClampToInt32(std::llabs(int64_t{Obj.x2} - Obj.x1) + 1),
                     qm::ClampToInt32(std::llabs(int64_t{Obj.y2} - Obj.y1) + 1));
    Obj.Text = control->TakeText();
    Obj.MemoCharIndex = control->TakeCharIndex();
    Obj.MemoCharInfo = control->TakeCharFormats();
    FMemoFormattedText = control->GetFormattedText();
}

void TCorvaneVect::ApplyMemoLook(TCVTextControl& Control, const TCVVObject& Obj)
{
    Control.SetMarginLeft(Obj.MemoMarginLeft);
    Control.SetMarginTop(Obj.MemoMarginTop);
    Control.SetMarginRight(Obj.MemoMarginRight);
    Control.SetMarginBottom(Obj.MemoMarginBottom);
    TFont& font = *Control.GetFont();
    if (Obj.LogFont != nullptr) {
        font.SetName(qm::LogFontFace(*Obj.LogFont));
        font.SetHeight(Obj.LogFont->lfHeight);
    }
    font.SetStyle(CVExtractStylesFromLogFont(Obj.LogFont.get()));
    font.SetColor(Obj.PenColor);
    Control.GetCharBrush()->SetColor(Obj.BrushColor);
    Control.GetCharBrush()->SetStyle(Obj.MemoCharsBrushStyle);
    Control.GetBackgroundBrush()->SetColor(Obj.BrushColor);
    Control.GetBackgroundBrush()->SetStyle(Obj.BrushStyle);
    Control.SetAlignment(Obj.TextAlign);
    Control.SetFontLocked(Obj.FontLocked);
    Control.SetAutoSize(Obj.TextAutoSize);
    Control.SetLineSpace(Obj.MemoLineSpace);
    Control.GetBorderPen()->SetColor(Obj.MemoBorderColor);
    Control.GetBorderPen()->SetStyle(Obj.MemoBorderStyle);
    Control.SetFixedHeight(Obj.MemoFixedHeight);
}

std::string TCorvaneVect::GetMemoFormattedString(int32_t HObj)
{
    TCVVObject* obj = GetObj(HObj);
    if (obj == nullptr || obj->Kind != cvkMEMO || !obj->Text)
        return {};
    const int32_t handle = ResolveHandle(HObj);
    FMemoToFormat = handle;
    FMemoFormattedText.clear();
    // The layout does not depend on where it is drawn: a one-pixel scratch takes the paint.
    TBitmap scratch;
    scratch.SetPixelFormat(pf24bit);
    scratch.SetSize(1, 1);
    {
        TCVCanvas canvas(scratch.GetCanvas(), false, true);
        DrawMemo(canvas, obj->x1, obj->y1, obj->x2, obj->y2, *obj, handle, 1.0, false);
    }
    FMemoToFormat = kNoObject;
    return FMemoFormattedText;
}

// Line labels -------------------------------------------------------------------------------------------------------

void TCorvaneVect::DrawObjectLineLabel(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                       TCVVObject& Obj, double Zx, double Zy, TRect& Extent)
{
    (void)Zx;
    if (!Obj.Text || Obj.LogFont == nullptr)
        return;
    // The label always sits at (X1, Y1).
    if (Obj.LabelPos == cvlEnd) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
    // A label far off the canvas is laid out nearer, still off it, so that its box's sums stay in range.
    constexpr int32_t kReach = 1 << 28;
    for (int32_t* v : {&X1, &Y1, &X2, &Y2})
        *v = std::clamp(*v, -kReach, kReach);
    const TObjectFont font(Canvas, Obj, qm::TruncToInt32(Obj.LogFont->lfHeight * Zy));
    const std::string& text = *Obj.Text;
    const double g = EscapementRadians(*Canvas.GetFont());
    const int32_t tw = Canvas.TextWidth(text);
    const int32_t th = Canvas.TextHeight(text);
    // The box lies on the side away from the line.
    const int32_t left = X1 < X2 ? X1 - tw : X1;
    const int32_t top = Y1 < Y2 ? Y1 - th : Y1;
    const int32_t right = left + tw;
    const int32_t bottom = top + th;
    const int32_t dy = qm::TruncToInt32(std::sin(g) * tw + th - std::cos(g) * th) / 2;
    const int32_t dx = AlignedOffset(Obj.TextAlign, tw, g, tw, th, 0);

    TCVBrush& brush = *Canvas.GetBrush();
    TCVPen& pen = *Canvas.GetPen();
    brush.SetTColor(Obj.LabelBrushColor);
    brush.SetStyle(Obj.LabelBrushStyle);
    pen.SetStyle(Obj.LabelBorder != cvlNone ? psSolid : psClear);
    pen.SetTColor(Obj.PenColor);
    switch (Obj.LabelBorder) {
    case cvlRoundRect:
        Canvas.RoundRect(left, top, right + 1, bottom + 1, 10, 10);
        break;
    case cvlEllipse:
        Canvas.Ellipse(left, top - th, right + 1, bottom + th + 1);
        Grow(Extent, left, top - th);
        Grow(Extent, right, bottom + th);
        break;
    default:
        Canvas.Rectangle(left, top, right + 1, bottom + 1);
        break;
    }
    Grow(Extent, left, top);
    Grow(Extent, right + 1, bottom + 1);
    brush.SetStyle(bsClear);
    Canvas.TextRect(Rect(left, top, right, bottom), left + dx, top + dy, text);
    Obj.LabelRect = Rect(XScr2Bmp(left), YScr2Bmp(top), XScr2Bmp(right), YScr2Bmp(bottom));
}

// Rulers ------------------------------------------------------------------------------------------------------------

namespace {

// A ruler's direction and the unit normal on the side of its ticks' labels (up, or right of a vertical ruler
// running down).
struct TRulerFrame
{
    double Cos = 1;
    double Sin = 0;
    TRealPoint Normal;
    // Running right and down, or left and up: the labels go on the other side of their tick.
    bool Reversed = false;
};

TRulerFrame RulerFrame(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    TRulerFrame f;
    const double theta = std::atan2(static_cast<double>(Y2) - Y1, static_cast<double>(X2) - X1);
    f.Cos = std::cos(theta);
    f.Sin = std::sin(theta);
    if (X1 == X2)
        f.Normal = Y2 > Y1 ? TRealPoint{1, 0} : TRealPoint{-1, 0};
    else if (Y1 == Y2)
        f.Normal = {0, -1};
    else
        f.Normal = X1 <= X2 ? TRealPoint{f.Sin, -f.Cos} : TRealPoint{-f.Sin, f.Cos};
    f.Reversed = (X1 < X2 && Y1 < Y2) || (X1 > X2 && Y1 > Y2);
    return f;
}

} // namespace

void TCorvaneVect::DrawRuler(TCVCanvas& Canvas, double Length, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                             TCVUnits Unit, TColor Colour, int32_t PenWidth, TCVVRulerType RulerType, double D1,
                             double D2, TRect& Extent, const LOGFONTA* Font)
{
    if (X1 == X2 && Y1 == Y2)
        return;
    SetMeasurePen(Canvas, Colour, PenWidth);
    SetMeasureFont(Canvas, Font, Colour, D2);
    Canvas.GetBrush()->SetStyle(bsClear);
    const double length = std::hypot(static_cast<double>(X2) - X1, static_cast<double>(Y2) - Y1);
    Canvas.DrawLine(X1, Y1, X2, Y2);
    Grow(Extent, X1, Y1);
    Grow(Extent, X2, Y2);
    double cx = 0, cy = 0;
    CalcCoef(cx, cy, Unit);
    if (RulerType == cvrtRULER)
        DrawRulerTicks(Canvas, length, X1, Y1, X2, Y2, cx * D1 * 10, cy * D2 * 10, D2, Extent);
    else
        DrawRulerQuote(Canvas, Length, X1, Y1, X2, Y2, Unit, RulerType, D1, D2, Extent);
}

void TCorvaneVect::DrawRulerTicks(TCVCanvas& Canvas, double Length, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                  double W, double H, double D2, TRect& Extent)
{
    if (W == 0 || H == 0)
        return;
    const TRulerFrame f = RulerFrame(X1, Y1, X2, Y2);
    // Window pixels per tenth of the unit, along each axis and along the ruler.
    const double sx = 1 / W;
    const double sy = 1 / H;
    const double spacing = std::hypot(sx * f.Cos, sy * f.Sin);
    if (!std::isfinite(spacing) || !(spacing * kMostTicksPerPixel >= 1))
        return;
    const int32_t shortTick = qm::TruncToInt32(6 / D2);
    const int32_t halfTick = qm::TruncToInt32(8 / D2);
    const int32_t unitTick = qm::TruncToInt32(12 / D2);
    const TRect box = Rect(std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
    const TRealPoint n = f.Normal;
    const TTickRange ticks = TicksNearCanvas(Canvas.GetHandle()->GetSurface(), X1, Y1, sx * f.Cos, sy * f.Sin);
    int64_t previous = 0;
    for (int64_t k = ticks.First; previous < Length && k <= ticks.Last; ++k) {
        const TRealPoint o{static_cast<double>(k) * sx * f.Cos, static_cast<double>(k) * sy * f.Sin};
        previous = static_cast<int64_t>(std::trunc(std::hypot(o.X, o.Y)));
        const int32_t t = k % 10 == 0 ? unitTick : (k % 5 == 0 ? halfTick : shortTick);
        const int32_t px = qm::ShiftedCoordinate(X1, qm::TruncToInt32(o.X));
        const int32_t py = qm::ShiftedCoordinate(Y1, qm::TruncToInt32(o.Y));
        if (px < box.Left || px > box.Right || py < box.Top || py > box.Bottom)
            continue;
        const TPoint a{qm::ShiftedCoordinate(X1, qm::TruncToInt32(t * n.X + o.X)),
                       qm::ShiftedCoordinate(Y1, qm::TruncToInt32(t * n.Y + o.Y))};
        const TPoint b{qm::ShiftedCoordinate(X1, qm::TruncToInt32(-t * n.X + o.X)),
                       qm::ShiftedCoordinate(Y1, qm::TruncToInt32(-t * n.Y + o.Y))};
        Canvas.DrawLine(a.X, a.Y, b.X, b.Y);
        Grow(Extent, a.X, a.Y);
        Grow(Extent, b.X, b.Y);
        if (k % 10 != 0)
            continue;
        const std::string label = IntToStr(k / 10);
        const int32_t nn = 2 * Canvas.TextHeight(label) + 1;
        const int32_t m = Canvas.TextWidth(label) / 2;
        int32_t x = 0, y = 0;
        if (!f.Reversed) {
            x = qm::TruncToInt32(nn * n.X + a.X + m * n.Y);
            y = Shifted(qm::TruncToInt32(nn * n.Y + a.Y + m * n.X), 20);
        } else {
            x = qm::TruncToInt32(nn * n.X + a.X - 2 * m * n.X + m * n.Y);
            y = Shifted(qm::TruncToInt32(nn * n.Y + a.Y - m * n.X), 20);
        }
        Canvas.TextOut(x, y, label);
        GrowAround(Extent, x, y, 15);
    }
}

void TCorvaneVect::DrawRulerQuote(TCVCanvas& Canvas, double Length, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                  TCVUnits Unit, TCVVRulerType RulerType, double D1, double D2, TRect& Extent)
{
    const TRulerFrame f = RulerFrame(X1, Y1, X2, Y2);
    // The bars across both ends.
    const int32_t hx = qm::TruncToInt32(f.Normal.X * qm::TruncToInt32(9 / D1));
    const int32_t hy = qm::TruncToInt32(f.Normal.Y * qm::TruncToInt32(9 / D2));
    for (const TPoint p : {TPoint{X1, Y1}, TPoint{X2, Y2}}) {
        const TPoint a{Shifted(p.X, -int64_t{hx}), Shifted(p.Y, -int64_t{hy})};
        const TPoint b{Shifted(p.X, hx), Shifted(p.Y, hy)};
        Canvas.DrawLine(a.X, a.Y, b.X, b.Y);
        Grow(Extent, a.X, a.Y);
        Grow(Extent, b.X, b.Y);
    }
    // The text's direction, clockwise on screen; never upside down when the quotes keep to the horizon.
    const double angle = CVAngle2(X1, Y1, X2, Y2);
    double q = 2 * kPi - angle;
    if (FObjRulerQuoteHorizon && q > kPi / 2 && q <= 3 * kPi / 2)
        q -= kPi;
    TFont& font = *Canvas.GetFont();
    const TFont unturned = font;
    font.SetOrientation(qm::TruncToInt32(-q * 1800 / kPi));

    double cx = 0, cy = 0;
    CalcCoef(cx, cy, Unit);
    const double value = Length != -1 ? Length
                                      : std::hypot(D1 * std::abs(static_cast<double>(X2) - X1) * cx,
                                                   D2 * std::abs(static_cast<double>(Y2) - Y1) * cy);
    std::string suffix = " ";
    suffix += qm::strunits[Unit];
    std::string text = qm::MeasureText(value, FFloatPrecision, FFloatDigits, suffix);
    const int32_t m = Canvas.TextWidth(text);
    const int32_t nn = Canvas.TextHeight(text);
    const double length = std::hypot(static_cast<double>(X2) - X1, static_cast<double>(Y2) - Y1);
    const bool forward = !FObjRulerQuoteHorizon || angle < kPi / 2 - 0.000001 || angle > 3 * kPi / 2;
    const double c = std::cos(q);
    const double s = std::sin(q);
    const auto along = [&](TPoint from, double distance) {
        return TPoint{Shifted(from.X, qm::TruncToInt32(distance * c)), Shifted(from.Y, qm::TruncToInt32(distance * s))};
    };
    const TPoint p1{X1, Y1};
    const TPoint p2{X2, Y2};
    TPoint at;
    switch (RulerType) {
    case cvrtQUOTEBEGIN:
        at = forward ? p1 : p2;
        text = " " + text;
        break;
    case cvrtQUOTECENTER:
        at = forward ? along(p1, (length - m) / 2) : along(p1, -(m + length) / 2);
        break;
    default:
        at = along(forward ? p1 : p2, length - m);
        text += " ";
        break;
    }
    Canvas.TextOut(at.X, at.Y, text);
    const int32_t j = qm::TruncToInt32(c * m - s * nn);
    const int32_t k = qm::TruncToInt32(s * m + c * nn);
    Grow(Extent, at.X, at.Y);
    const TPoint end{Shifted(at.X, j), Shifted(at.Y, k)};
    Grow(Extent, end.X, end.Y);
    GrowAround(Extent, at.X, at.Y, 15);
    GrowAround(Extent, end.X, end.Y, 15);
    font = unturned;
}

// Angles ------------------------------------------------------------------------------------------------------------

void TCorvaneVect::DrawAngle(TCVCanvas& Canvas, std::span<const TPoint, 3> Points, TColor Colour, int32_t PenWidth,
                             TRect& Extent, bool UseView, int32_t M, double D1, double D2, const LOGFONTA* Font)
{
    (void)D1;
    if (Points[0].X == kUnsetAnglePoint)
        return;
    SetMeasurePen(Canvas, Colour, PenWidth);
    SetMeasureFont(Canvas, Font, Colour, D2);
    Canvas.GetBrush()->SetStyle(bsClear);
    const int32_t count = qm::CountAnglePoints(Points);
    std::array<TPoint, 3> v{};
    for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        v[k] = {VXBmp2Scr(Points[k].X, UseView, M), VYBmp2Scr(Points[k].Y, UseView, M)};
        if (i == 0)
            Canvas.MoveTo(v[k].X, v[k].Y);
        else
            Canvas.LineTo(v[k].X, v[k].Y);
        Grow(Extent, v[k].X, v[k].Y);
    }
    if (count < 3)
        return;
    const double degrees =
        CVAngle3(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y, Points[2].X, Points[2].Y) * 180 / kPi;
    const bool small = FObjAngleShowSmall && degrees >= 180;
    const std::string label = qm::MeasureText(small ? 360 - degrees : degrees, FFloatPrecision, FFloatDigits, "°");
    const TPoint vertex = v[1];
    Canvas.TextOut(vertex.X, vertex.Y, label);
    const TSize size = Canvas.TextExtent(label);
    Grow(Extent, vertex.X, vertex.Y);
    Grow(Extent, Shifted(vertex.X, size.cx), Shifted(vertex.Y, size.cy));
    const auto quarter = [&](TPoint p) {
        return qm::TruncToInt32(std::hypot(static_cast<double>(vertex.X) - p.X, static_cast<double>(vertex.Y) - p.Y)) /
               4;
    };
    const int32_t r = std::min(quarter(v[2]), quarter(v[0]));
    const TPoint from = small ? v[2] : v[0];
    const TPoint to = small ? v[0] : v[2];
    const TRect around{Shifted(vertex.X, -int64_t{r}), Shifted(vertex.Y, -int64_t{r}), Shifted(vertex.X, r),
                       Shifted(vertex.Y, r)};
    Canvas.Arc(around.Left, around.Top, around.Right, around.Bottom, from.X, from.Y, to.X, to.Y);
    Grow(Extent, around.Left, around.Top);
    Grow(Extent, around.Right, around.Bottom);
}
