// The hue-saturation-value colour picker: the colour's state, the square, the hue bar and the inverted markers in
// the back buffer, and picking with the mouse.
#include "dialogs/controls/hsv_box.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/colour/hsv.h"

#include <algorithm>

namespace {

// Writes one colour into a 24-bit row.
void PutPixel(uint8_t* Row, int32_t X, const TRGB& Colour)
{
    uint8_t* p = Row + 3 * X;
    p[0] = Colour.b;
    p[1] = Colour.g;
    p[2] = Colour.r;
}

} // namespace

THSVBox::THSVBox(TComponent* AOwner) : TBackBufferedControl(AOwner)
{
    TControlStyle style = GetControlStyle();
    style.Include(csAcceptsControls);
    SetControlStyle(style);
    SetBounds(GetLeft(), GetTop(), 105, 105);
}

THSVBox::~THSVBox() = default;

int32_t THSVBox::SquareWidth() const
{
    return FBackBuffer.GetWidth() - FBarsDistance - FHueBarWidth;
}

// The colour ----------------------------------------------------------------------------------------------------

void THSVBox::ComputeColor()
{
    TRGB rgb{};
    HSV2RGB(rgb, FHue, FSat, FVal);
    FRed = rgb.r;
    FGreen = rgb.g;
    FBlue = rgb.b;
    FColor = TRGB2TColor(rgb);
}

void THSVBox::TakeRGB(const TRGB& Rgb, TColor Color)
{
    DrawGrips();
    FRed = Rgb.r;
    FGreen = Rgb.g;
    FBlue = Rgb.b;
    RGB2HSV(Rgb, FHue, FSat, FVal);
    FColor = Color;
    DrawValSat();
    DrawGrips();
    Paint();
}

void THSVBox::SetHue(int32_t Value)
{
    DrawGrips();
    FHue = std::clamp(Value, 0, 359);
    ComputeColor();
    DrawValSat();
    DrawGrips();
    Paint();
}

void THSVBox::SetSat(int32_t Value)
{
    DrawGrips();
    FSat = std::clamp(Value, 0, 99);
    ComputeColor();
    DrawGrips();
    Paint();
}

void THSVBox::SetVal(int32_t Value)
{
    DrawGrips();
    FVal = std::clamp(Value, 0, 99);
    ComputeColor();
    DrawGrips();
    Paint();
}

void THSVBox::SetRGB(uint8_t Red, uint8_t Green, uint8_t Blue)
{
    const TRGB rgb = CreateRGB(Red, Green, Blue);
    TakeRGB(rgb, TRGB2TColor(rgb));
}

void THSVBox::SetColor(TColor Value)
{
    TakeRGB(TColor2TRGB(Value), Value);
}

// Layout ----------------------------------------------------------------------------------------------------------

void THSVBox::Redraw()
{
    DrawHue();
    DrawValSat();
    DrawGrips();
    Invalidate();
}

void THSVBox::SetBackground(TColor Value)
{
    FBackground = Value;
    Redraw();
}

void THSVBox::SetHueBarWidth(int32_t Value)
{
    if (Value >= 0)
        FHueBarWidth = Value;
    Redraw();
}

void THSVBox::SetBarsDistance(int32_t Value)
{
    if (Value >= 0)
        FBarsDistance = Value;
    Redraw();
}

// Drawing ---------------------------------------------------------------------------------------------------------

// Rows count from the bottom: row r is the buffer's line H - 1 - r. The factors are single precision, and the
// products with them are taken in double, so that the ramps come out as they always have.
void THSVBox::DrawValSat()
{
    const int32_t s = SquareWidth(), h = FBackBuffer.GetHeight();
    if (s < 1 || h < 1)
        return;
    const float fs = 100.0f / static_cast<float>(s);
    const float fv = 100.0f / static_cast<float>(h);
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = FBackBuffer.ScanLine(h - 1 - r);
        const int32_t value = qm::TruncToInt32(r * static_cast<double>(fv));
        for (int32_t c = 0; c < s; ++c) {
            TRGB rgb{};
            HSV2RGB(rgb, FHue, qm::TruncToInt32(c * static_cast<double>(fs)), value);
            PutPixel(row, c, rgb);
        }
    }
}

void THSVBox::DrawHue()
{
    const int32_t s = SquareWidth(), w = FBackBuffer.GetWidth(), h = FBackBuffer.GetHeight();
    if (s < 1 || h < 1)
        return;
    const float fh = 360.0f / static_cast<float>(h);
    const TRGB gap = TColor2TRGB(FBackground);
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = FBackBuffer.ScanLine(h - 1 - r);
        for (int32_t x = s; x < s + FBarsDistance; ++x)
            PutPixel(row, x, gap);
        TRGB hue{};
        HSV2RGB(hue, qm::TruncToInt32(r * static_cast<double>(fh)), 99, 99);
        for (int32_t x = s + FBarsDistance; x < w; ++x)
            PutPixel(row, x, hue);
    }
}

void THSVBox::DrawGrips()
{
    const int32_t s = SquareWidth(), h = FBackBuffer.GetHeight();
    if (s <= 1 || h <= 1)
        return;
    TCanvas& canvas = *FBackBuffer.GetCanvas();
    canvas.GetPen()->SetStyle(psSolid);
    canvas.GetPen()->SetWidth(1);
    canvas.GetPen()->SetMode(pmNot);
    canvas.GetBrush()->SetStyle(bsClear);
    const int32_t hueY = qm::RoundToInt32((h - 1) * (359 - FHue) / 360.0);
    canvas.Rectangle(s + FBarsDistance, hueY - 2, GetWidth(), hueY + 2);
    const int32_t x = qm::RoundToInt32(FSat / 99.0 * (s - 1));
    const int32_t y = h - 1 - qm::RoundToInt32((h - 1) * FVal / 99.0);
    canvas.Rectangle(x - 3, y - 3, x + 3, y + 3);
    canvas.GetPen()->SetMode(pmCopy);
}

// Picking ---------------------------------------------------------------------------------------------------------

TColor THSVBox::GetColorAt(int32_t X, int32_t Y)
{
    const int32_t s = SquareWidth(), h = FBackBuffer.GetHeight();
    // A single row leaves no range to divide the height by.
    if (X >= s || s < 2 || h < 2)
        return FColor;
    TRGB rgb{};
    HSV2RGB(rgb, FHue, qm::RoundToInt32(X / static_cast<double>(s - 1) * 99),
            99 - qm::RoundToInt32(Y / static_cast<double>(h - 1) * 99));
    return TRGB2TColor(rgb);
}

void THSVBox::XMouseMove(int32_t X, int32_t Y)
{
    const int32_t s = SquareWidth(), h = FBackBuffer.GetHeight();
    // A single row leaves no range to divide the height by: such a pick changes nothing, as a narrow square's.
    if (s <= 1 || h < 2)
        return;
    // A program may pick at any point; the components stay in their ranges.
    const double down = Y / static_cast<double>(h - 1);
    const bool inSquare = X < s;
    const bool inBar = X >= s + FBarsDistance;
    if (inSquare) {
        DrawGrips();
        FSat = std::clamp(qm::RoundToInt32(X / static_cast<double>(s - 1) * 99), 0, 99);
        FVal = std::clamp(99 - qm::RoundToInt32(down * 99), 0, 99);
    } else if (inBar) {
        DrawGrips();
        FHue = std::clamp(359 - qm::RoundToInt32(down * 359), 0, 359);
        DrawValSat();
    }
    ComputeColor();
    if (OnChange)
        OnChange(this);
    if (inSquare || inBar) {
        DrawGrips();
        Paint();
    }
}

void THSVBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    const int32_t s = SquareWidth();
    if (Button != mbLeft || s <= 0)
        return;
    if (X < s) {
        FDragZone = dzSquare;
        XMouseMove(X, Y);
    } else if (X >= s + FBarsDistance) {
        FDragZone = dzHueBar;
        XMouseMove(X, Y);
    }
}

void THSVBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    const int32_t s = SquareWidth();
    // The zone lasts from a left press to any release, while the control has the mouse.
    if (FDragZone == dzNone || s <= 0)
        return;
    // A drag that leaves the control keeps following the edge of the area where it began.
    X = std::max(X, 0);
    Y = std::clamp(Y, 0, std::max(FBackBuffer.GetHeight() - 1, 0));
    if (FDragZone == dzSquare)
        X = std::min(X, s - 1);
    else
        X = std::clamp(X, s + FBarsDistance, std::max(FBackBuffer.GetWidth() - 1, s + FBarsDistance));
    XMouseMove(X, Y);
}

void THSVBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    FDragZone = dzNone;
}
