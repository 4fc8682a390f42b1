// The ruler control: a scale of real values with small and numbered ticks, horizontal or vertical, plain or
// mirrored, and draggable grips that each hold a position on it; dragging a grip past an end scrolls the scale.
#pragma once

#include "dialogs/controls/back_buffered_control.h"
#include "platform/base/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTimer;

enum TGripKind : uint8_t
{
    gkTriangle,
    gkLeftTriangle,
    gkRightTriangle,
    gkArrow,
    gkArrow2
};

// gdUp: the grips point up to a scale above them (left to a scale on their left); gdDown the other way.
enum TGripsDir : uint8_t
{
    gdUp,
    gdDown
};

enum TRulerDir : uint8_t
{
    rdHorizontal,
    rdVertical
};

using TRulerPosChangeEvent = std::function<void(TObject* Sender, int32_t Grip)>;
using TRulerGripClickEvent = std::function<void(TObject* Sender, int32_t Grip)>;
using TRulerGripDblClickEvent = std::function<void(TObject* Sender, int32_t Grip)>;
using TRulerClickEvent = std::function<void(TObject* Sender, double ps)>;

// A numbered tick's label: the hexadecimal digits of trunc(|Value|) without leading zeros ("-" before a negative
// value, so -0.5 reads "-0"), or the value rounded to three decimals in the general format.
std::string RulerLabelText(double Value, bool HexLabels);

// Every property change redraws the whole back buffer (Update); Paint only copies it to the control.
class TRulerBox : public TBackBufferedControl
{
public:
    explicit TRulerBox(TComponent* AOwner);
    ~TRulerBox() override;

    TColor GetBackground() const { return FBackground; }
    void SetBackground(TColor Value);
    int32_t GetGripBaseDim() const { return FGripBaseDim; }
    void SetGripBaseDim(int32_t Value);
    TGripsDir GetGripsDir() const { return FGripsDir; }
    void SetGripsDir(TGripsDir Value);
    bool GetRuler() const { return FRuler; }
    void SetRuler(bool Value);
    double GetViewPos() const { return FViewPos; }
    void SetViewPos(double Value);
    double GetDotPerUnit() const { return FDotPerUnit; }
    void SetDPU(double Value);
    double GetFrequency() const { return FFrequency; }
    void SetFrequency(double Value);
    double GetLabelFreq() const { return FLabelFreq; }
    void SetLabelFreq(double Value);
    TColor GetRulerColor() const { return FRulerColor; }
    void SetRulerColor(TColor Value);
    TRulerDir GetRulerDir() const { return FRulerDir; }
    void SetRulerDir(TRulerDir Value);
    double GetViewMin() const { return FViewMin; }
    void SetViewMin(double Value);
    double GetViewMax() const { return FViewMax; }
    void SetViewMax(double Value);
    bool GetFitInView() const { return FFitInView; }
    void SetFitInView(bool Value);
    bool GetHexLabels() const { return FHexLabels; }
    void SetHexLabels(bool Value);
    bool GetInverted() const { return FInverted; }
    void SetInverted(bool Value);
    // A plain field: changing it redraws nothing by itself.
    int32_t MaxGripHeight = 15;

    int32_t GetGripsCount() const { return static_cast<int32_t>(FGrips.size()); }
    // Drops grips from the end or appends new ones (position 0, today's Background, a triangle, the view's range
    // as limits); a negative count counts as 0.
    void SetGripsCount(int32_t Value);

    // Per grip. Setters ignore an index at or beyond GripsCount and getters read it as 0; a negative index raises
    // EListError.
    double GetGripsPos(int32_t Index) const;
    // Stores, holds the grip in its limits, fires OnRulerPosChange and redraws: when the limits move the value the
    // event fires twice, both times with the final position stored.
    void SetGripsPos(int32_t Index, double Value);
    double GetGripsMin(int32_t Index) const;
    void SetGripsMin(int32_t Index, double Value);
    double GetGripsMax(int32_t Index) const;
    void SetGripsMax(int32_t Index, double Value);
    TColor GetGripsCol(int32_t Index) const;
    void SetGripsCol(int32_t Index, TColor Value);
    TGripKind GetGripsKind(int32_t Index) const;
    void SetGripsKind(int32_t Index, TGripKind Value);

    // The fit, the view limits, the whole back buffer, then Invalidate.
    void Update() override;

    // The scale band's thickness across the ruler (0 without the scale).
    int32_t GetRulerHeight();
    // The visible length in units.
    double GetWidthInUnit() const;
    // The pixel along the ruler of a grip's position.
    int32_t GetXGripPos(int32_t Index) const;
    // The grip's polygon (3, 3, 3, 7 or 5 points by kind); returns the number of points.
    int32_t GetGripPoly(int32_t Index, TPoint (&Points)[7]);
    // The polygon's bounding rectangle, right and bottom one past the largest coordinates.
    void GetGripRect(int32_t Index, TRect& Rect);
    // The grip under a point, the highest index first (the one drawn last); -1 for none.
    int32_t GetClickedGrip(int32_t X, int32_t Y);

    // The timer that scrolls while a grip is dragged past an end (a test fires it).
    TTimer* GetScrollTimer() const { return FScrollTimer; }

    TRulerPosChangeEvent OnRulerPosChange;
    TRulerGripClickEvent OnRulerGripClick;
    TRulerGripDblClickEvent OnRulerGripDblClick;
    TRulerClickEvent OnRulerClick;

protected:
    void Redraw() override { Update(); }
    // A new font redraws the labels (and the scale band, whose thickness follows the font).
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    struct TGrip
    {
        double Pos = 0;
        TColor Color = 0;
        TGripKind Kind = gkTriangle;
        double Min = 0;
        double Max = 0;
    };

    // The grip at Index; nullptr at or beyond GripsCount, EListError for a negative index.
    TGrip* GripAt(int32_t Index);
    const TGrip* GripAt(int32_t Index) const;

    // Length along the ruler and thickness across it, in back-buffer pixels.
    int32_t Length() const;
    int32_t Thickness() const;
    // A value's pixel along the ruler and a pixel's value, under the view position ViewPos.
    int32_t PixelOf(double Value) const;
    double ValueAt(int32_t Pixel, double ViewPos) const;

    void AdjustGripLimits(int32_t Index);
    void AdjustViewLimits();
    void RepaintGrips();
    void RepaintRuler();
    // One series of ticks every Step units, of Length pixels, with labels when Labelled.
    void DrawTicks(TCanvas& Canvas, double Step, int32_t TickLength, bool Labelled);
    void DrawLabel(TCanvas& Canvas, int32_t Pixel, const std::string& Text);

    // Automatic scrolling while the dragged grip is held past an end: one step now, then one per timer tick
    // while the pointer stays past the same end and the left button is held.
    void ScrollStep();
    void ScrollTick(TObject* Sender);
    void StopScrolling();
    // The pointer's coordinate along the ruler, read from the cursor now.
    int32_t PointerAlong() const;

    TColor FBackground = clBtnFace;
    std::vector<TGrip> FGrips;
    int32_t FGripBaseDim = 12;
    int32_t FPickedGrip = -1;
    int32_t FPickedPixel = 0;
    int32_t FPressX = 0;
    int32_t FPressY = 0;
    bool FLeftDown = false;
    TGripsDir FGripsDir = gdUp;
    bool FRuler = true;
    double FViewPos = 0;
    double FDotPerUnit = 1;
    double FFrequency = 10;
    double FLabelFreq = 40;
    TColor FRulerColor = clBtnFace;
    TRulerDir FRulerDir = rdHorizontal;
    double FViewMin = 0;
    double FViewMax = 0;
    bool FFitInView = false;
    bool FHexLabels = false;
    bool FInverted = false;
    double FScrollStep = 1.0;
    // The edge pixel the pointer crossed while scrolling (-1 while not scrolling).
    int32_t FScrollEdge = -1;
    // Whether that edge is the start (the pointer at a negative coordinate) or the end.
    bool FScrollBefore = false;
    TTimer* FScrollTimer = nullptr;
};
