// The ruler control: properties, the scale and grips drawn into the back buffer, and the mouse.
#include "dialogs/controls/ruler_box.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "platform/base/lists.h"
#include "platform/base/strings.h"
#include "platform/gfx/font.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/timer.h"
#include "render/cv_canvas.h"
#include "render/interface_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <utility>

namespace {

// A grip pixel farther out than this is off the control whatever its size; holding pixels here keeps the polygon
// arithmetic in range for positions far outside the view.
constexpr int32_t kFarPixel = 1 << 24;
// Ticks closer than a sixteenth of a pixel only draw over one another: the count stops there, so that a tiny
// frequency cannot stall a repaint.
constexpr int64_t kTicksPerPixel = 16;
// The pace of automatic scrolling: one pixel's worth of units per tick.
constexpr uint32_t kScrollInterval = 10;

// Guards the divisors: zero, negative, infinite and NaN values all fail, so a caller can divide by
// what passes.
bool IsPositive(double Value)
{
    return std::isfinite(Value) && Value > 0;
}

// The number of ticks, Step units apart, that a length of Length pixels at DotPerUnit counts: two more than fit,
// none when a divisor is not positive, and never more than the length can show apart.
int64_t TickCount(int32_t Length, double DotPerUnit, double Step)
{
    if (!IsPositive(DotPerUnit) || !IsPositive(Step))
        return 0;
    // For 300 pixels at 2 dots per unit and a step of 10, 15 steps fit and 17 ticks are counted;
    // the limit there is 16 * 300 + 2 = 4802.
    const double fit = std::trunc(Length / DotPerUnit / Step);
    const int64_t limit = kTicksPerPixel * std::max(Length, 0) + 2;
    // A quotient that overflowed to infinity, or a NaN, takes the limit here, so the cast below
    // gets only values that an int64_t can hold.
    if (!(fit < static_cast<double>(limit)))
        return limit;
    return std::min<int64_t>(static_cast<int64_t>(fit) + 2, limit);
}

// Text written with the font turned by a quarter, its cell's top-left corner (in the text's own frame) at (X, Y):
// clockwise the text runs down with its top to the right, counter-clockwise it runs up with its top to the left.
// The cell is filled with the brush when it is not clear, as upright text is.
void TextOutTurned(TCanvas& Canvas, TBitmap& Target, const TFont& Font, int32_t X, int32_t Y, const std::string& Text,
                   bool Clockwise)
{
    const TSize extent = qm::TextExtent(Font, Text);
    if (extent.cx <= 0 || extent.cy <= 0)
        return;
    // Canvas lends only its brush; the pixels go straight into Target's rows, which must therefore
    // be 24-bit, as the back buffer is.
    const bool opaque = Canvas.GetBrush()->GetStyle() != bsClear;
    const TRGB ink = TColor2TRGB(Font.GetColor());
    // The upright text on a scratch; its glyph pixels are the font's colour exactly (text is not smoothed).
    TBitmap scratch;
    scratch.SetPixelFormat(pf24bit);
    scratch.SetSize(extent.cx, extent.cy);
    TCanvas& s = *scratch.GetCanvas();
    s.GetBrush()->SetStyle(bsSolid);
    // With a clear brush the scratch ground is the ink's complement (white under black text), so
    // no ground pixel can pass for ink in the comparison below.
    s.GetBrush()->SetColor(opaque ? Canvas.GetBrush()->GetColor() : Font.GetColor() ^ 0xFFFFFF);
    s.FillRect(Rect(0, 0, extent.cx, extent.cy));
    s.GetBrush()->SetStyle(bsClear);
    qm::TextOut(s, Font, 0, 0, Text);
    const int32_t w = Target.GetWidth(), h = Target.GetHeight();
    for (int32_t v = 0; v < extent.cy; ++v) {
        const uint8_t* row = scratch.ScanLine(v);
        for (int32_t u = 0; u < extent.cx; ++u) {
            const uint8_t* p = row + 3 * u;
            if (!opaque && !(p[0] == ink.b && p[1] == ink.g && p[2] == ink.r))
                continue;
            // Row v of the upright text becomes a column and column u a row. With Y = 10, the
            // text's first pixel lands at (39, 10) clockwise from X = 40, and at (0, 9)
            // counter-clockwise from X = 0. The 64-bit sums cannot overflow for positions far
            // outside the buffer.
            const int64_t x = Clockwise ? int64_t{X} - 1 - v : int64_t{X} + v;
            const int64_t y = Clockwise ? int64_t{Y} + u : int64_t{Y} - 1 - u;
            // Writing through ScanLine bypasses the canvas, so the clipping to the buffer has to
            // be done here, pixel by pixel.
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            std::copy_n(p, 3, Target.ScanLine(static_cast<int32_t>(y)) + 3 * x);
        }
    }
}

} // namespace

// Decimal labels are rounded to three places, half to even: 0.1234567 gives 0.123. Hexadecimal
// ones drop the fraction and carry the sign in front: -26.7 gives -1A.
std::string RulerLabelText(double Value, bool HexLabels)
{
    if (!HexLabels)
        return FloatToStr(qm::RoundHalfEven(Value * 1000) / 1000);
    // The cap of 9.2e18 lies just below the largest int64_t, so the cast on the next line stays
    // defined for huge and infinite values; NaN passes through min and is turned into 0 there.
    const double whole = std::min(std::trunc(std::fabs(Value)), 9.2e18);
    const std::string digits = IntToHex(static_cast<int64_t>(std::isnan(whole) ? 0 : whole), 1);
    return Value < 0 ? "-" + digits : digits;
}

TRulerBox::TRulerBox(TComponent* AOwner) : TBackBufferedControl(AOwner)
{
    // This sizes the back buffer through BoundsChanged but draws nothing yet: the first drawing
    // comes from AfterConstruction, when the timer and the first grip exist.
    SetBounds(GetLeft(), GetTop(), 300, 40);
    FScrollTimer = new TTimer(this);
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetInterval(kScrollInterval);
    FScrollTimer->SetOnTimer([this](TObject* Sender) { ScrollTick(Sender); });
    FGrips.push_back(TGrip{0, FBackground, gkTriangle, FViewMin, FViewMax});
}

TRulerBox::~TRulerBox() = default;

// Properties ------------------------------------------------------------------------------------------------------

void TRulerBox::SetBackground(TColor Value)
{
    FBackground = Value;
    Update();
}

void TRulerBox::SetGripBaseDim(int32_t Value)
{
    FGripBaseDim = Value;
    Update();
}

void TRulerBox::SetGripsDir(TGripsDir Value)
{
    FGripsDir = Value;
    Update();
}

void TRulerBox::SetRuler(bool Value)
{
    FRuler = Value;
    Update();
}

void TRulerBox::SetViewPos(double Value)
{
    FViewPos = Value;
    // The position is limited before Update, so that the buffer is drawn for the final view.
    // Update only invalidates; the Paint after it shows the result at once.
    AdjustViewLimits();
    Update();
    Paint();
}

void TRulerBox::SetDPU(double Value)
{
    // While FFitInView is set and the view's limits differ, Update works the scale out again from
    // the limits, and the value given here does not last.
    FDotPerUnit = Value;
    Update();
    Paint();
}

void TRulerBox::SetFrequency(double Value)
{
    FFrequency = Value;
    Update();
    Paint();
}

void TRulerBox::SetLabelFreq(double Value)
{
    FLabelFreq = Value;
    Update();
    Paint();
}

void TRulerBox::SetRulerColor(TColor Value)
{
    FRulerColor = Value;
    Update();
}

void TRulerBox::SetRulerDir(TRulerDir Value)
{
    FRulerDir = Value;
    Update();
}

void TRulerBox::SetViewMin(double Value)
{
    FViewMin = Value;
    AdjustViewLimits();
    // Replaces the lower limit of each grip, including those set through SetGripsMin, so
    // individual limits have to be set after the view's. The grips' positions are not moved here.
    // SetViewMax does the same for the upper limits.
    for (TGrip& g : FGrips)
        g.Min = Value;
    Update();
}

void TRulerBox::SetViewMax(double Value)
{
    FViewMax = Value;
    AdjustViewLimits();
    for (TGrip& g : FGrips)
        g.Max = Value;
    Update();
}

void TRulerBox::SetFitInView(bool Value)
{
    // Switching this off leaves FDotPerUnit at the last fitted scale.
    FFitInView = Value;
    Update();
}

void TRulerBox::SetHexLabels(bool Value)
{
    FHexLabels = Value;
    Update();
}

void TRulerBox::SetInverted(bool Value)
{
    FInverted = Value;
    Update();
}

void TRulerBox::SetGripsCount(int32_t Value)
{
    // A negative count means no grips. Grips that remain keep their settings, and new ones start
    // at 0 with the view's present limits. FPickedGrip is not adjusted, which is why MouseMove and
    // ScrollTick compare it with the count before using it.
    const size_t count = static_cast<size_t>(std::max(Value, 0));
    if (count == FGrips.size())
        return;
    if (count < FGrips.size())
        FGrips.resize(count);
    while (FGrips.size() < count)
        FGrips.push_back(TGrip{0, FBackground, gkTriangle, FViewMin, FViewMax});
    Update();
}

// Grips -----------------------------------------------------------------------------------------------------------

TRulerBox::TGrip* TRulerBox::GripAt(int32_t Index)
{
    // The lookup is written once, in the const overload; casting the const away is valid because
    // this overload is called on a non-const object.
    return const_cast<TGrip*>(std::as_const(*this).GripAt(Index));
}

const TRulerBox::TGrip* TRulerBox::GripAt(int32_t Index) const
{
    // An index past the last grip gives null, which the getters turn into 0 or gkTriangle and the
    // setters take as nothing to change. A negative index goes on to CheckListIndex instead.
    if (Index >= GetGripsCount())
        return nullptr;
    qm::CheckListIndex(Index, GetGripsCount());
    return &FGrips[Index];
}

double TRulerBox::GetGripsPos(int32_t Index) const
{
    const TGrip* grip = GripAt(Index);
    return grip != nullptr ? grip->Pos : 0;
}

void TRulerBox::SetGripsPos(int32_t Index, double Value)
{
    TGrip* grip = GripAt(Index);
    if (grip == nullptr)
        return;
    grip->Pos = Value;
    // A position outside the limits comes back into SetGripsPos with the limit as its value. With
    // limits 0 and 100, a value of 120 is stored, then replaced by 100 in the nested call, which
    // fires the event and paints before this call does the same; both events see 100. The grip
    // pointer is not used after this line, since a handler that changes the number of grips can
    // invalidate it.
    AdjustGripLimits(Index);
    if (OnRulerPosChange)
        OnRulerPosChange(this, Index);
    Update();
    Paint();
}

double TRulerBox::GetGripsMin(int32_t Index) const
{
    const TGrip* grip = GripAt(Index);
    return grip != nullptr ? grip->Min : 0;
}

void TRulerBox::SetGripsMin(int32_t Index, double Value)
{
    TGrip* grip = GripAt(Index);
    if (grip == nullptr)
        return;
    grip->Min = Value;
    // Each grip found outside its limits is moved through SetGripsPos, so OnRulerPosChange reports
    // the move.
    for (int32_t i = 0; i < GetGripsCount(); ++i)
        AdjustGripLimits(i);
    Update();
}

double TRulerBox::GetGripsMax(int32_t Index) const
{
    const TGrip* grip = GripAt(Index);
    return grip != nullptr ? grip->Max : 0;
}

void TRulerBox::SetGripsMax(int32_t Index, double Value)
{
    TGrip* grip = GripAt(Index);
    if (grip == nullptr)
        return;
    grip->Max = Value;
    for (int32_t i = 0; i < GetGripsCount(); ++i)
        AdjustGripLimits(i);
    Update();
}

TColor TRulerBox::GetGripsCol(int32_t Index) const
{
    const TGrip* grip = GripAt(Index);
    return grip != nullptr ? grip->Color : 0;
}

void TRulerBox::SetGripsCol(int32_t Index, TColor Value)
{
    if (TGrip* grip = GripAt(Index))
        grip->Color = Value;
    Update();
}

TGripKind TRulerBox::GetGripsKind(int32_t Index) const
{
    const TGrip* grip = GripAt(Index);
    return grip != nullptr ? grip->Kind : gkTriangle;
}

void TRulerBox::SetGripsKind(int32_t Index, TGripKind Value)
{
    if (TGrip* grip = GripAt(Index))
        grip->Kind = Value;
    Update();
}

void TRulerBox::AdjustGripLimits(int32_t Index)
{
    const TGrip& g = FGrips[Index];
    // Equal or reversed limits, or a NaN among them, mean that the grip is not limited. Where
    // limits apply, either one lies inside the range, so the nested SetGripsPos call ends after
    // one level.
    if (!(g.Max > g.Min))
        return;
    if (g.Pos < g.Min)
        SetGripsPos(Index, g.Min);
    else if (g.Pos > g.Max)
        SetGripsPos(Index, g.Max);
}

void TRulerBox::AdjustViewLimits()
{
    if (!(FViewMin < FViewMax))
        return;
    // The position at which the view's far end meets FViewMax: with a maximum of 500 and 300
    // pixels at 1 dot per unit it is 200, so a position of 250 is drawn back to 200.
    const double last = FViewMax - Length() / FDotPerUnit;
    if (FViewPos < FViewMin)
        FViewPos = FViewMin;
    else if (FViewPos > last)
        FViewPos = std::max(last, 0.0);
}

// Geometry --------------------------------------------------------------------------------------------------------

int32_t TRulerBox::Length() const
{
    // The geometry is taken from the buffer rather than the control, so that it matches the
    // surface being drawn on. Length runs along the scale, Thickness across it.
    return FRulerDir == rdHorizontal ? FBackBuffer.GetWidth() : FBackBuffer.GetHeight();
}

int32_t TRulerBox::Thickness() const
{
    return FRulerDir == rdHorizontal ? FBackBuffer.GetHeight() : FBackBuffer.GetWidth();
}

int32_t TRulerBox::PixelOf(double Value) const
{
    // With the view at 10 and 2 dots per unit, the value 25 lies at pixel 30, or at 270 on an
    // inverted ruler 300 pixels long.
    const int32_t p = std::clamp(qm::RoundToInt32((Value - FViewPos) * FDotPerUnit), -kFarPixel, kFarPixel);
    return FInverted ? Length() - p : p;
}

double TRulerBox::ValueAt(int32_t Pixel, double ViewPos) const
{
    // The inverse of PixelOf, apart from its rounding and clamping: pixel 270 of that inverted
    // ruler gives 30 / 2 + 10 = 25. The view position is a parameter so that ScrollStep can work
    // with one it has not stored yet.
    const int32_t p = FInverted ? Length() - Pixel : Pixel;
    return p / FDotPerUnit + ViewPos;
}

int32_t TRulerBox::GetRulerHeight()
{
    if (!FRuler)
        return 0;
    // A font height of -11 gives 11 * 1.7 = 18.7, cut to 18, plus 3: a band of 21 pixels. A
    // vertical ruler instead takes what the grips' MaxGripHeight leaves of the width.
    if (FRulerDir == rdHorizontal)
        return qm::TruncToInt32(std::abs(GetFont()->GetHeight()) * 1.7) + 3;
    return FBackBuffer.GetWidth() - MaxGripHeight;
}

double TRulerBox::GetWidthInUnit() const
{
    return Length() / FDotPerUnit;
}

int32_t TRulerBox::GetXGripPos(int32_t Index) const
{
    return PixelOf(GetGripsPos(Index));
}

int32_t TRulerBox::GetGripPoly(int32_t Index, TPoint (&Points)[7])
{
    // The shape is worked out along and across the scale: x is the grip's pixel, b the base at the
    // control's outer edge and a the tip at the band. At thickness 40 with a band of 21, gdUp
    // gives b = 39 and a = 21, gdDown b = 0 and a = 18.
    const int32_t x = GetXGripPos(Index);
    const int32_t h = FGripBaseDim / 2, q = FGripBaseDim / 4;
    const int32_t rh = GetRulerHeight(), t = Thickness();
    const bool up = FGripsDir == gdUp;
    const int32_t b = up ? t - 1 : 0;
    const int32_t a = up ? rh : t - 1 - rh;
    int32_t count = 0;
    const auto add = [&](int32_t Along, int32_t Across) {
        // The one place where the orientation matters: a vertical ruler swaps the two coordinates.
        Points[count++] = FRulerDir == rdHorizontal ? TPoint{Along, Across} : TPoint{Across, Along};
    };
    switch (GetGripsKind(Index)) {
    default: // a kind cast from an unknown value draws as the plain triangle
    case gkTriangle:
        add(x - h, b), add(x + h, b), add(x, a);
        break;
    case gkLeftTriangle:
        add(x - h, b), add(x, b), add(x, a);
        break;
    case gkRightTriangle:
        add(x, b), add(x + h, b), add(x, a);
        break;
    case gkArrow: {
        // The head takes the third nearest the tip in both directions: with the numbers above m is
        // 27 for gdUp (tip at 21) and 12 for gdDown (tip at 18).
        const int32_t m = up ? a + (b - a) / 3 : b + ((a - b) / 3) * 2;
        add(x - q, b), add(x + q, b), add(x + q, m), add(x + h, m), add(x, a), add(x - h, m), add(x - q, m);
        break;
    }
    case gkArrow2: {
        const int32_t m = up ? a + (b - a) / 2 : b + (a - b) / 2;
        add(x - h, b), add(x + h, b), add(x + h, m), add(x, a), add(x - h, m);
        break;
    }
    }
    return count;
}

void TRulerBox::GetGripRect(int32_t Index, TRect& Rect)
{
    TPoint points[7];
    const int32_t count = GetGripPoly(Index, points);
    Rect = {points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (int32_t i = 0; i < count; ++i) {
        Rect.Left = std::min(Rect.Left, points[i].X);
        Rect.Top = std::min(Rect.Top, points[i].Y);
        Rect.Right = std::max(Rect.Right, points[i].X);
        Rect.Bottom = std::max(Rect.Bottom, points[i].Y);
    }
    // The right and bottom edges become exclusive, as the hit test in GetClickedGrip expects:
    // points from 45 to 55 give Left 45 and Right 56.
    ++Rect.Right;
    ++Rect.Bottom;
}

int32_t TRulerBox::GetClickedGrip(int32_t X, int32_t Y)
{
    // Runs backwards because RepaintGrips paints later grips over earlier ones: the topmost grip
    // gets the press. The bounding rectangle counts, so a press beside a triangle's tip still
    // hits.
    for (int32_t i = GetGripsCount() - 1; i >= 0; --i) {
        TRect r;
        GetGripRect(i, r);
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
            return i;
    }
    return -1;
}

// Drawing ---------------------------------------------------------------------------------------------------------

void TRulerBox::WndProc(TMessage& Message)
{
    TBackBufferedControl::WndProc(Message);
    // The font sets the height of a horizontal band, the labels and the colour of the ticks, so
    // the buffer has to be drawn afresh.
    if (Message.Msg == CM_FONTCHANGED)
        Update();
}

void TRulerBox::Update()
{
    // Fitting spreads the whole range over the length: 0 to 100 on 300 pixels gives 3 dots per
    // unit. Equal limits would divide by zero and leave the scale alone. This has to come before
    // the drawing, which reads FDotPerUnit and FViewPos throughout.
    if (FFitInView && FViewMax != FViewMin) {
        FDotPerUnit = Length() / (FViewMax - FViewMin);
        AdjustViewLimits();
    }
    RepaintGrips();
    RepaintRuler();
    Invalidate();
}

void TRulerBox::RepaintGrips()
{
    const int32_t w = FBackBuffer.GetWidth(), h = FBackBuffer.GetHeight(), rh = GetRulerHeight();
    TCanvas& canvas = *FBackBuffer.GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(FBackground);
    const bool up = FGripsDir == gdUp;
    // Fills everything outside the band, and RepaintRuler fills the band, so that together they
    // renew the whole buffer. Without a ruler the band's height is 0 and this fill covers it all.
    if (FRulerDir == rdHorizontal)
        canvas.FillRect(up ? Rect(0, rh, w, h) : Rect(0, 0, w, h - rh));
    else
        canvas.FillRect(up ? Rect(rh, 0, w, h) : Rect(0, 0, w - rh, h));
    TCVCanvas smooth(&canvas, true, true);
    smooth.GetPen()->SetTColor(clBlack);
    for (int32_t i = 0; i < GetGripsCount(); ++i) {
        TPoint points[7];
        const int32_t count = GetGripPoly(i, points);
        smooth.GetBrush()->SetTColor(FGrips[i].Color);
        // Only the first count points have been set; a plain triangle uses 3 of the 7.
        smooth.Polygon(std::span<const TPoint>(points, count));
    }
}

void TRulerBox::RepaintRuler()
{
    if (!FRuler)
        return;
    const int32_t w = FBackBuffer.GetWidth(), h = FBackBuffer.GetHeight(), rh = GetRulerHeight();
    TCanvas& canvas = *FBackBuffer.GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(FRulerColor);
    const bool up = FGripsDir == gdUp;
    if (FRulerDir == rdHorizontal)
        canvas.FillRect(up ? Rect(0, 0, w, rh + 1) : Rect(0, h - rh, w, h));
    else
        canvas.FillRect(up ? Rect(0, 0, rh, h) : Rect(w - rh, 0, w, h));
    canvas.GetPen()->SetColor(GetFont()->GetColor());
    canvas.GetPen()->SetStyle(psSolid);
    canvas.GetPen()->SetMode(pmCopy);
    canvas.GetPen()->SetWidth(1);
    // Fine ticks come first, so that the longer labelled ones and their text lie over them. In a
    // band of 21 pixels they are 5 and 10 long.
    DrawTicks(canvas, FFrequency, rh / 4, false);
    DrawTicks(canvas, FLabelFreq, rh / 2, true);
}

void TRulerBox::DrawTicks(TCanvas& Canvas, double Step, int32_t TickLength, bool Labelled)
{
    const int64_t count = TickCount(Length(), FDotPerUnit, Step);
    if (count == 0)
        return;
    const int32_t w = FBackBuffer.GetWidth(), h = FBackBuffer.GetHeight(), rh = GetRulerHeight();
    const bool up = FGripsDir == gdUp;
    // The first tick is the multiple of Step that cutting ViewPos / Step toward zero gives.
    const double f = FViewPos / Step;
    // The view's distance past its first tick: at view position 25 with a step of 10, f is 2.5 and
    // r is 5, so the ticks start at 20, just before the visible part, and a label reaching into
    // view is still drawn. At -25 they start at -20.
    const double r = Step * (f - std::trunc(f));
    for (int64_t k = 0; k < count; ++k) {
        // Worked out from k each time rather than by adding up steps, so that rounding errors do
        // not accumulate along the scale.
        const double value = static_cast<double>(k) * Step + FViewPos - r;
        const int32_t p = PixelOf(value);
        if (FRulerDir == rdHorizontal) {
            // Ticks start at the band's edge next to the grips and run into the band.
            const int32_t edge = up ? rh : h - rh;
            Canvas.MoveTo(p, edge);
            Canvas.LineTo(p, up ? edge - TickLength : edge + TickLength);
        } else {
            const int32_t edge = up ? rh : w - rh;
            Canvas.MoveTo(edge, p);
            Canvas.LineTo(up ? edge - TickLength : edge + TickLength, p);
        }
        if (Labelled)
            DrawLabel(Canvas, p, RulerLabelText(value, FHexLabels));
    }
}

void TRulerBox::DrawLabel(TCanvas& Canvas, int32_t Pixel, const std::string& Text)
{
    const TFont& font = *GetFont();
    const TSize extent = qm::TextExtent(font, Text);
    if (FRulerDir == rdHorizontal) {
        // The label sits at the band's side away from the grips, opposite the edge where the ticks
        // start.
        const int32_t y = FGripsDir == gdUp ? 0 : FBackBuffer.GetHeight() - std::abs(font.GetHeight());
        qm::TextOut(Canvas, font, Pixel - extent.cx / 2, y, Text);
    } else if (FGripsDir == gdDown) {
        TextOutTurned(Canvas, FBackBuffer, font, FBackBuffer.GetWidth(), Pixel - extent.cx / 2, Text, true);
    } else {
        TextOutTurned(Canvas, FBackBuffer, font, 0, Pixel - extent.cy / 2, Text, false);
    }
}

// Mouse -----------------------------------------------------------------------------------------------------------

void TRulerBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    // Ends any scrolling left from an earlier drag before a new grip is picked.
    StopScrolling();
    FLeftDown = true;
    FPickedGrip = GetClickedGrip(X, Y);
    FPressX = X;
    FPressY = Y;
    if (FPickedGrip >= 0) {
        if (Shift.Contains(ssDouble) && OnRulerGripDblClick)
            OnRulerGripDblClick(this, FPickedGrip);
        // Read after the double-click handler, so that a grip moved by it is dragged from its new
        // place.
        FPickedPixel = GetXGripPos(FPickedGrip);
    } else if (OnRulerClick) {
        OnRulerClick(this, ValueAt(FRulerDir == rdHorizontal ? X : Y, FViewPos));
    }
}

void TRulerBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    // Without a positive scale no pixel maps back to a value.
    if (!FLeftDown || !Shift.Contains(ssLeft) || FPickedGrip < 0 || FPickedGrip >= GetGripsCount() ||
        !IsPositive(FDotPerUnit))
        return;
    const int32_t c = FRulerDir == rdHorizontal ? X : Y;
    // Keeps the distance between the press and the grip's own pixel: a grip at 100 pressed at 103
    // gives -3, so dragging to 150 puts it at 147 and it does not jump to the pointer.
    const int32_t d = FPickedPixel - (FRulerDir == rdHorizontal ? FPressX : FPressY);
    const int32_t length = Length();
    if (c >= 0 && c < length) {
        StopScrolling();
        SetGripsPos(FPickedGrip, ValueAt(c + d, FViewPos));
        return;
    }
    // Past an end the view scrolls: a step now, then the timer's steps while the pointer stays past that end.
    if (FScrollTimer->GetEnabled() && FScrollBefore == (c < 0))
        return;
    FScrollBefore = c < 0;
    FScrollEdge = FScrollBefore ? 0 : length - 1;
    ScrollStep();
    FScrollTimer->SetEnabled(true);
}

void TRulerBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    StopScrolling();
    FLeftDown = false;
    // A click is a release at exactly the point of the press, even if the grip was dragged away
    // and back in between.
    if (FPickedGrip >= 0 && X == FPressX && Y == FPressY && OnRulerGripClick)
        OnRulerGripClick(this, FPickedGrip);
}

// Automatic scrolling ---------------------------------------------------------------------------------------------

int32_t TRulerBox::PointerAlong() const
{
    // A timer tick carries no mouse position, so the pointer is asked for and turned into client
    // coordinates.
    const TPoint p = ScreenToClient(qm::GetCursorPos());
    return FRulerDir == rdHorizontal ? p.X : p.Y;
}

void TRulerBox::ScrollStep()
{
    const int32_t grip = FPickedGrip;
    const int32_t d = FPickedPixel - (FRulerDir == rdHorizontal ? FPressX : FPressY);
    const double s = FScrollStep / FDotPerUnit;
    // The view moves toward the values beyond the crossed end: down at the end showing the smaller values.
    const bool lowEnd = FScrollBefore != FInverted;
    const double viewPos = lowEnd ? FViewPos - s : FViewPos + s;
    // Uses the new view position, so that the grip stays at the crossed edge while the scale moves
    // beneath it. Pos is written directly, leaving the drawing and the event until the view has
    // moved too; only a grip outside its limits goes through SetGripsPos, by way of
    // AdjustGripLimits.
    FGrips[grip].Pos = ValueAt(FScrollEdge + d, viewPos);
    AdjustGripLimits(grip);
    FViewPos = viewPos;
    AdjustViewLimits();
    RepaintGrips();
    RepaintRuler();
    Paint();
    // Fired last, when grip and view both hold their new positions.
    if (OnRulerPosChange)
        OnRulerPosChange(this, grip);
}

void TRulerBox::ScrollTick(TObject* Sender)
{
    (void)Sender;
    const int32_t c = PointerAlong();
    // Coming back onto the ruler, or jumping past the other end, stops the timer; the next
    // MouseMove decides how the drag goes on.
    const bool pastSameEnd = FScrollBefore ? c < 0 : c >= Length();
    // Button, grip and scale are tested on each tick, because a handler may have changed the grips
    // or the scale since the last one.
    if (!pastSameEnd || !CVIsLeftMouseButtonPressed() || FPickedGrip < 0 || FPickedGrip >= GetGripsCount() ||
        !IsPositive(FDotPerUnit)) {
        StopScrolling();
        return;
    }
    ScrollStep();
}

void TRulerBox::StopScrolling()
{
    // Also called when nothing is scrolling, as on every left press and on each drag move within
    // the ruler.
    FScrollTimer->SetEnabled(false);
    FScrollEdge = -1;
}
