// The hue-saturation-value colour picker: a square of saturation (left to right) by value (bottom to top) for the
// current hue, a bar of every hue on the right, and an inverted outline marking the choice on each.
#pragma once

#include "core/base/defs.h"
#include "dialogs/controls/back_buffered_control.h"

#include <cstdint>

// Hue 0..359, saturation and value 0..99, as the colour conversions count them. Programs set the colour through
// the setters, which fire no OnChange; each pick by the mouse fires it once.
class THSVBox : public TBackBufferedControl
{
public:
    explicit THSVBox(TComponent* AOwner);
    ~THSVBox() override;

    int32_t GetHue() const { return FHue; }
    int32_t GetSat() const { return FSat; }
    int32_t GetVal() const { return FVal; }
    // Each clamps into its range, then redraws the markers (the square too when the hue changes).
    void SetHue(int32_t Value);
    void SetSat(int32_t Value);
    void SetVal(int32_t Value);
    uint8_t GetRed() const { return FRed; }
    uint8_t GetGreen() const { return FGreen; }
    uint8_t GetBlue() const { return FBlue; }
    // The red, green and blue bytes become primary; hue, saturation and value follow from them.
    void SetRGB(uint8_t Red, uint8_t Green, uint8_t Blue);
    TColor GetColor() const { return FColor; }
    // As SetRGB with the colour's bytes (system colours resolved); Color keeps the value passed in.
    void SetColor(TColor Value) override;

    TColor GetBackground() const { return FBackground; }
    void SetBackground(TColor Value);
    int32_t GetHueBarWidth() const { return FHueBarWidth; }
    // A negative width or distance is ignored.
    void SetHueBarWidth(int32_t Value);
    int32_t GetBarsDistance() const { return FBarsDistance; }
    void SetBarsDistance(int32_t Value);

    // The colour a press at (X, Y) in the square would choose; the current colour right of the square, with a
    // square narrower than 2 columns or a control lower than 2 rows.
    TColor GetColorAt(int32_t X, int32_t Y);
    // A pick at a client point: in the square it sets saturation and value, in the hue bar the hue, in the gap
    // nothing; OnChange fires in every case. Nothing at all with a square narrower than 2 columns or a control
    // lower than 2 rows.
    void XMouseMove(int32_t X, int32_t Y);

    // Repaint the hue bar and the gap, the square, and invert the two marker outlines (a second call erases them).
    void DrawHue();
    void DrawValSat();
    void DrawGrips();

    TNotifyEvent OnChange;

protected:
    // Bar, square and markers afresh, after a change of layout, background or size.
    void Redraw() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    enum TDragZone : uint8_t
    {
        dzNone,
        dzSquare,
        dzHueBar
    };

    // The square's width: the buffer less the gap and the bar.
    int32_t SquareWidth() const;
    // Red, green, blue and Color from hue, saturation and value.
    void ComputeColor();
    // Red, green, blue primary: hue, saturation, value and Color follow.
    void TakeRGB(const TRGB& Rgb, TColor Color);

    int32_t FHue = 0;
    int32_t FSat = 0;
    int32_t FVal = 0;
    uint8_t FRed = 0;
    uint8_t FGreen = 0;
    uint8_t FBlue = 0;
    TColor FBackground = clBtnFace;
    TDragZone FDragZone = dzNone;
    TColor FColor = 0;
    int32_t FHueBarWidth = 20;
    int32_t FBarsDistance = 5;
};
