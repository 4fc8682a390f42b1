// The drawing canvas: semi-transparent, antialiased pens, brushes and shapes, and the drawing service's load count.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/smooth_painter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

enum TCVCanvasSmoothingMode : uint8_t
{
    cvsmInvalid,
    cvsmDefault,
    cvsmBestPerformance,
    cvsmBestRenderingQuality,
    cvsmNone,
    cvsmAntialias,
};

enum TCVCanvasPenLineJoin : uint8_t
{
    cvljMiter,
    cvljBevel,
    cvljRound,
    cvljMiterClipped,
};

// The vector-drawing service may be used; an application may clear it before any view loads the service.
extern constinit bool cvgUseGDIPlus;

// Counts one more user of the service and, when it is allowed and not loaded yet, loads it.
void CVGDIPLoadLibrary();
// Counts one user less; the last one unloads the service. A call without a matching load changes nothing.
void CVGDIPUnLoadLibrary();
// The service is loaded.
bool CVGDIPAvailable();
// The service is loaded and allowed.
bool CVGDIPEnabled();

// The unit's initialiser (not loaded, no users; cvgUseGDIPlus starts true and is left as it is) and finaliser
// (nothing).
void CVInitialize_cvgdiplus();
void CVFinalize_cvgdiplus();

namespace qm {

// Calls of CVGDIPLoadLibrary not yet matched by CVGDIPUnLoadLibrary.
int32_t GDIPLoadCount();

// The box the vector-drawing service draws an ellipse in, from the call's box (Left, Top, Right, Bottom) and the
// pen's width: boxes too small for a thick pen are widened by about half its width.
TRect GDIPEllipseBox(const TRect& Box, float PenWidth);

// The vector-drawing service's arc for the canvas's Arc call: start and sweep in degrees, clockwise on screen.
struct TGDIPArc
{
    double StartAngle = 0;
    double SweepAngle = 0;
};
TGDIPArc GDIPArcAngles(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);

} // namespace qm

// A pen over the canvas's pen: colour, opacity, fractional width, style, mode and line join. The canvas's own pen
// follows colour, width (truncated), style and mode.
class TCVPen : public TObject
{
public:
    explicit TCVPen(TPen* Pen);
    ~TCVPen() override;
    TCVPen(const TCVPen&) = delete;
    TCVPen& operator=(const TCVPen&) = delete;

    // The colour with its opacity for the service: alpha 0 for psClear, else Transparency (limited to 0..255).
    qm::TArgb GetRGBAColor() const;
    // Makes the service's pen afresh (only while the service is enabled).
    void ReCreatePen();

    TColor GetColor() const { return FColor; }
    void SetTColor(TColor Value);
    int32_t GetTransparency() const { return FTransparency; }
    void SetTransparency(int32_t Value);
    float GetWidth() const { return FWidth; }
    void SetWidth(float Value);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode GetMode() const { return FMode; }
    // The canvas's pen only: the service draws every pen by its opacity.
    void SetMode(TPenMode Value);
    TCVCanvasPenLineJoin GetLineJoin() const { return FLineJoin; }
    void SetLineJoin(TCVCanvasPenLineJoin Value);

    TPen* GetPen() const { return FPen; }
    // The service's pen; empty until it is made while the service is enabled.
    const std::optional<qm::TSmoothPen>& GetGPPen() const { return FGPPen; }

private:
    std::optional<qm::TSmoothPen> FGPPen;
    TPen* FPen;
    TColor FColor;
    int32_t FTransparency = 255;
    float FWidth;
    TPenStyle FStyle;
    TPenMode FMode;
    TCVCanvasPenLineJoin FLineJoin = cvljRound;
};

// A brush over the canvas's brush: colour and style (shared with it), opacity, and the background of hatches.
class TCVBrush : public TObject
{
public:
    explicit TCVBrush(TBrush* Brush);
    ~TCVBrush() override;
    TCVBrush(const TCVBrush&) = delete;
    TCVBrush& operator=(const TCVBrush&) = delete;

    // The colour with its opacity for the service: alpha 0 for bsClear, else Transparency (limited to 0..255).
    qm::TArgb GetRGBAColor() const;
    // Makes the service's brush afresh (only while the service is enabled): solid for bsSolid and bsClear, a
    // hatch over BackColor at BackTransparency for the hatched styles.
    void ReCreateBrush();

    TColor GetColor() const { return FColor; }
    void SetTColor(TColor Value);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    TColor GetBackColor() const { return FBackColor; }
    void SetBackTColor(TColor Value);
    int32_t GetTransparency() const { return FTransparency; }
    void SetTransparency(int32_t Value);
    int32_t GetBackTransparency() const { return FBackTransparency; }
    void SetBackTransparency(int32_t Value);
    // The canvas brush's pattern bitmap.
    TBitmap* GetBitmap() const { return FBrush->GetBitmap(); }
    void SetBitmap(TBitmap* Value) { FBrush->SetBitmap(Value); }

    TBrush* GetBrush() const { return FBrush; }
    const std::optional<qm::TSmoothBrush>& GetGPBrush() const { return FGPBrush; }

private:
    std::optional<qm::TSmoothBrush> FGPBrush;
    TBrush* FBrush;
    TColor FColor;
    int32_t FTransparency = 255;
    TColor FBackColor = clBlack;
    int32_t FBackTransparency = 0;
    TBrushStyle FStyle;
};

// Draws on a class-library canvas (not owned) with the same calls either way: through the vector-drawing service
// (antialiased on request, every colour at its opacity) when the service was enabled and asked for at
// construction, else through the canvas itself. Text always goes through the canvas.
//
// The two ways differ as the service draws: its rectangles fill Width - 1 x Height - 1 from the top-left corner,
// its ellipses fill the box less one pixel, its polygons are outlined first and then filled over the outline's
// inner half, and the pen mode does not apply to it.
class TCVCanvas : public TObject
{
public:
    // Raises Exception "Cannot create TCVCanvas. GdipCreateFromHDC failed." without a canvas.
    TCVCanvas(TCanvas* Canvas, bool AntiAlias, bool UseGDIPlus);
    ~TCVCanvas() override;
    TCVCanvas(const TCVCanvas&) = delete;
    TCVCanvas& operator=(const TCVCanvas&) = delete;

    // The device drawn on: the canvas.
    TCanvas* GetHandle() const { return FCanvas; }
    TCVPen* GetPen() const { return FPen.get(); }
    TCVBrush* GetBrush() const { return FBrush.get(); }
    bool GetUseGDIPlus() const { return FUseGDIPlus; }
    TFont* GetFont() const { return FCanvas->GetFont(); }

    void SetSmoothingMode(TCVCanvasSmoothingMode Mode);

    TPoint GetPenPos() const { return {FPenX, FPenY}; }
    void SetPenPos(TPoint Value);
    void MoveTo(int32_t X, int32_t Y);
    void LineTo(int32_t X, int32_t Y);
    // Without the service both ends are drawn and the canvas's pen position stays where it was.
    void DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void FillRect(const TRect& Rect);
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Ellipse(const TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    void Polygon(std::span<const TPoint> Points);
    void Polyline(std::span<const TPoint> Points);
    void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
    void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);

    void TextOut(int32_t X, int32_t Y, const std::string& Text) { FCanvas->TextOut(X, Y, Text); }
    void TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text)
    {
        FCanvas->TextRect(Rect, X, Y, Text);
    }
    int32_t TextWidth(const std::string& Text) { return FCanvas->TextWidth(Text); }
    int32_t TextHeight(const std::string& Text) { return FCanvas->TextHeight(Text); }
    TSize TextExtent(const std::string& Text) { return FCanvas->TextExtent(Text); }

private:
    // The service's pen and brush as they are now; empty when none has been made.
    const qm::TSmoothPen* GPPen() const;
    const qm::TSmoothBrush* GPBrush() const;

    std::unique_ptr<qm::TSmoothPainter> FGraphics;
    TCanvas* FCanvas;
    std::unique_ptr<TCVPen> FPen;
    int32_t FPenX = 0;
    int32_t FPenY = 0;
    std::unique_ptr<TCVBrush> FBrush;
    bool FUseGDIPlus = false;
};
