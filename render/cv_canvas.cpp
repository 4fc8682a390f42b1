// The drawing canvas: the service's load count, the pen and brush with opacity, and the canvas's two ways of drawing.
#include "render/cv_canvas.h"

#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "platform/base/exceptions.h"

#include <algorithm>
#include <numbers>

// Draws lines, shapes and paths either on the plain canvas or through a smooth painter that
// honours opacity. A process-wide flag and load count tell whether the painter may be used; the
// canvas wrapper reads this once, when it is built, so the service must be loaded beforehand. The
// pen and brush wrappers keep the settings, build the painter's objects from them and pass what
// the canvas's own pen and brush can hold on to those. Each shape call first follows the chosen
// way, then draws with whichever painter objects exist.
constinit bool cvgUseGDIPlus = true;

namespace {

// The service is process-wide and changes only on the user-interface thread.
constinit bool gGDIPLoaded = false;
// Loads are counted even while the service is not allowed, so this can be above zero with
// gGDIPLoaded false.
constinit int32_t gGDIPLoadCount = 0;

uint8_t AlphaOf(int32_t transparency)
{
    // Limiting comes before the cast, which would otherwise wrap: 300 gives 255 instead of 44, and
    // -5 gives 0.
    return static_cast<uint8_t>(std::clamp(transparency, 0, 255));
}

qm::TArgb ArgbOf(TColor color, uint8_t alpha)
{
    const TRGBA c = TColor2TRGBA(color, alpha);
    return qm::MakeArgb(c.a, c.r, c.g, c.b);
}

// The service's dash styles follow the pen styles' order; a clear or inside-frame pen is solid.
qm::TDashStyle DashOf(TPenStyle style)
{
    // The cast needs both enumerations to keep the same order up to psDashDotDot. A clear pen may
    // be solid here because GetRGBAColor gives it alpha 0.
    return style <= psDashDotDot ? static_cast<qm::TDashStyle>(style) : qm::dsSolid;
}

bool IsHatch(TBrushStyle style)
{
    // Relies on the hatched styles lying side by side in the enumeration; ReCreateBrush also
    // subtracts bsHorizontal to number them from 0.
    return style >= bsHorizontal && style <= bsDiagCross;
}

// One edge pair of the ellipse box: the first three steps for thick pens.
void WidenEdges(int64_t& lo, int64_t& hi, int64_t e)
{
    if (lo > hi)
        lo += e;
    // A span of at most e + 1 becomes exactly e: with e = 5, edges 10 and 12 become 10 and 15.
    if (hi >= lo && e >= hi - lo - 1)
        hi = lo + e;
    // Sees lo as already raised by the first step, so the order matters: edges 11 and 10 with e =
    // 5 become 16 and 10, then 16 and 11.
    if (lo > hi && e >= lo - hi - 1)
        hi = lo - e;
}

float F(int64_t v)
{
    return static_cast<float>(v);
}

} // namespace

void CVGDIPLoadLibrary()
{
    ++gGDIPLoadCount;
    // The flag is tested on each load, so a load made after cvgUseGDIPlus is set again can still
    // start the service although earlier ones were counted without it.
    if (cvgUseGDIPlus && !gGDIPLoaded)
        gGDIPLoaded = true; // the service is built in: loading and starting it always succeed
}

void CVGDIPUnLoadLibrary()
{
    if (gGDIPLoadCount <= 0)
        return;
    --gGDIPLoadCount;
    // Two loads followed by one unload leave a count of 1 and the service loaded; the flag drops
    // when the count reaches zero.
    if (gGDIPLoaded && gGDIPLoadCount == 0)
        gGDIPLoaded = false;
}

bool CVGDIPAvailable()
{
    return gGDIPLoaded;
}

bool CVGDIPEnabled()
{
    // Both values are read afresh, so clearing cvgUseGDIPlus turns the service off for new objects
    // at once, without touching the count.
    return cvgUseGDIPlus && gGDIPLoaded;
}

void CVInitialize_cvgdiplus()
{
    // cvgUseGDIPlus keeps its value: an application may have cleared it before starting the library.
    gGDIPLoaded = false;
    // Loads still outstanding are forgotten, and their later unloads then find a count of zero and
    // do nothing.
    gGDIPLoadCount = 0;
}

void CVFinalize_cvgdiplus() {}

namespace qm {

int32_t GDIPLoadCount()
{
    return gGDIPLoadCount;
}

TRect GDIPEllipseBox(const TRect& Box, float PenWidth)
{
    if (PenWidth == 1)
        return Box;
    // The edges are held in 64 bits so that widening near the int32_t limits cannot overflow; the
    // result is limited on return.
    int64_t l = Box.Left, t = Box.Top, r = Box.Right, b = Box.Bottom;
    const int64_t e = RoundToInt32(PenWidth / 2.0);
    WidenEdges(l, r, e);
    WidenEdges(t, b, e);
    // A span of exactly e, as WidenEdges leaves for small boxes, also grows to the left: with a
    // pen of 10, edges 10 and 12 became 10 and 15 and now become 5 and 15.
    if (l == r - e)
        l -= e;
    if (t == b - e)
        t -= e;
    // Equal edges remain when e is 0, as with a pen of width 0.5; both then move together, so 10
    // and 10 become 9 and 9.
    if (l == r) {
        l -= e + 1;
        r -= e + 1;
    }
    if (t == b) {
        t -= e + 1;
        b -= e + 1;
    }
    // For a box still reversed, this takes back the first step's shift of the left edge and moves
    // the right one out: with a pen of 4, edges 30 and 10 became 32 and 10 and end as 30 and 9.
    if (l > r) {
        l -= e;
        r -= e - 1;
    }
    return Rect(qm::ClampToInt32(l), qm::ClampToInt32(t), qm::ClampToInt32(r), qm::ClampToInt32(b));
}

TGDIPArc GDIPArcAngles(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4)
{
    // The sum is formed in 64 bits because two large coordinates could overflow; halving truncates
    // toward zero, so 0 and 5 give 2.
    const auto cx = qm::ClampToInt32((static_cast<int64_t>(X1) + X2) / 2);
    const auto cy = qm::ClampToInt32((static_cast<int64_t>(Y1) + Y2) / 2);
    constexpr double degrees = 180.0 / std::numbers::pi;
    // The arc starts at the (X4, Y4) end, as the canvas runs anticlockwise from the third point to
    // the fourth while the service measures clockwise.
    return {-CVAngle2(cx, cy, X4, Y4) * degrees, CVAngle3(X3, Y3, cx, cy, X4, Y4) * degrees};
}

} // namespace qm

// ---- TCVPen ----------------------------------------------------------------------------------------------------

TCVPen::TCVPen(TPen* Pen)
    : FPen(Pen), FColor(Pen->GetColor()), FWidth(static_cast<float>(Pen->GetWidth())), FStyle(Pen->GetStyle()),
      FMode(Pen->GetMode())
{
    ReCreatePen();
}

TCVPen::~TCVPen() = default;

qm::TArgb TCVPen::GetRGBAColor() const
{
    return ArgbOf(FColor, FStyle == psClear ? 0 : AlphaOf(FTransparency));
}

void TCVPen::ReCreatePen()
{
    // The old pen goes before the check, so a disabled service leaves none behind rather than an
    // outdated one.
    FGPPen.reset();
    if (!CVGDIPEnabled())
        return;
    // The pen must exist before the two setters run, as they write dash style and line join only
    // into an existing one.
    FGPPen = qm::TSmoothPen{GetRGBAColor(), FWidth};
    SetStyle(FStyle);
    SetLineJoin(FLineJoin);
}

void TCVPen::SetTColor(TColor Value)
{
    FColor = Value;
    if (FGPPen && CVGDIPEnabled())
        FGPPen->Color = GetRGBAColor();
    FPen->SetColor(Value);
}

void TCVPen::SetTransparency(int32_t Value)
{
    // The value is kept as given and limited when the colour is built, so GetTransparency can
    // return 300 while the alpha used is 255.
    FTransparency = Value;
    if (FGPPen && CVGDIPEnabled())
        FGPPen->Color = GetRGBAColor();
}

void TCVPen::SetWidth(float Value)
{
    FWidth = Value;
    if (FGPPen && CVGDIPEnabled())
        FGPPen->Width = Value;
    // The canvas's pen takes whole widths: 2.7 becomes 2 there and 0.5 becomes 0, while the
    // service's pen keeps the fraction.
    FPen->SetWidth(qm::TruncToInt32(Value));
}

void TCVPen::SetStyle(TPenStyle Value)
{
    FStyle = Value;
    if (FGPPen && CVGDIPEnabled()) {
        // The colour is renewed along with the style because changing to or from psClear changes
        // its alpha.
        FGPPen->Color = GetRGBAColor();
        FGPPen->DashStyle = DashOf(Value);
    }
    FPen->SetStyle(Value);
}

void TCVPen::SetMode(TPenMode Value)
{
    FMode = Value;
    FPen->SetMode(Value);
}

void TCVPen::SetLineJoin(TCVCanvasPenLineJoin Value)
{
    FLineJoin = Value;
    if (FGPPen && CVGDIPEnabled())
        FGPPen->LineJoin = static_cast<qm::TLineJoin>(Value);
}

// ---- TCVBrush --------------------------------------------------------------------------------------------------

TCVBrush::TCVBrush(TBrush* Brush) : FBrush(Brush), FColor(Brush->GetColor()), FStyle(Brush->GetStyle())
{
    ReCreateBrush();
}

TCVBrush::~TCVBrush() = default;

qm::TArgb TCVBrush::GetRGBAColor() const
{
    return ArgbOf(FColor, FStyle == bsClear ? 0 : AlphaOf(FTransparency));
}

void TCVBrush::ReCreateBrush()
{
    FGPBrush.reset();
    if (!CVGDIPEnabled())
        return;
    // bsClear gets a real brush with alpha 0. A style that is neither this, solid nor hatched
    // leaves the brush empty, and the shape calls then skip the fill.
    if (FStyle == bsSolid || FStyle == bsClear) {
        FGPBrush = qm::TSmoothBrush{GetRGBAColor()};
    } else if (IsHatch(FStyle)) {
        FGPBrush = qm::TSmoothBrush{GetRGBAColor(), true, static_cast<qm::THatchStyle>(FStyle - bsHorizontal),
                                    ArgbOf(FBackColor, AlphaOf(FBackTransparency))};
    }
}

void TCVBrush::SetTColor(TColor Value)
{
    FColor = Value;
    ReCreateBrush();
    FBrush->SetColor(Value);
}

void TCVBrush::SetStyle(TBrushStyle Value)
{
    FStyle = Value;
    // The brush is rebuilt whole, since a new style may need a hatch where there was a solid brush
    // or the reverse.
    ReCreateBrush();
    FBrush->SetStyle(Value);
}

void TCVBrush::SetBackTColor(TColor Value)
{
    FBackColor = Value;
    ReCreateBrush();
}

void TCVBrush::SetTransparency(int32_t Value)
{
    FTransparency = Value;
    ReCreateBrush();
}

void TCVBrush::SetBackTransparency(int32_t Value)
{
    FBackTransparency = Value;
    ReCreateBrush();
}

// ---- TCVCanvas -------------------------------------------------------------------------------------------------

TCVCanvas::TCVCanvas(TCanvas* Canvas, bool AntiAlias, bool UseGDIPlus) : FCanvas(Canvas)
{
    // This must precede the pen and brush wrappers, which reach through the canvas.
    if (Canvas == nullptr)
        throw Exception("Cannot create TCVCanvas. GdipCreateFromHDC failed.");
    FPen = std::make_unique<TCVPen>(Canvas->GetPen());
    FBrush = std::make_unique<TCVBrush>(Canvas->GetBrush());
    // The choice holds for the canvas's lifetime; unloading the service later does not send its
    // drawing back to the plain canvas.
    FUseGDIPlus = UseGDIPlus && CVGDIPEnabled();
    if (FUseGDIPlus) {
        FGraphics = std::make_unique<qm::TSmoothPainter>(*Canvas);
        SetSmoothingMode(AntiAlias ? cvsmAntialias : cvsmBestPerformance);
    }
}

TCVCanvas::~TCVCanvas() = default;

const qm::TSmoothPen* TCVCanvas::GPPen() const
{
    // The pointer leads into the pen wrapper's own object and ends with the next ReCreatePen, so
    // the drawing calls fetch it anew instead of keeping it.
    const std::optional<qm::TSmoothPen>& pen = FPen->GetGPPen();
    return pen ? &*pen : nullptr;
}

const qm::TSmoothBrush* TCVCanvas::GPBrush() const
{
    const std::optional<qm::TSmoothBrush>& brush = FBrush->GetGPBrush();
    return brush ? &*brush : nullptr;
}

void TCVCanvas::SetSmoothingMode(TCVCanvasSmoothingMode Mode)
{
    // The painter's modes are numbered one lower: cvsmInvalid becomes -1, cvsmDefault 0 and
    // cvsmAntialias 4. Without a painter the call does nothing.
    if (FGraphics)
        FGraphics->SetSmoothingMode(static_cast<qm::TSmoothingMode>(static_cast<int32_t>(Mode) - 1));
}

void TCVCanvas::SetPenPos(TPoint Value)
{
    MoveTo(Value.X, Value.Y);
}

void TCVCanvas::MoveTo(int32_t X, int32_t Y)
{
    FPenX = X;
    FPenY = Y;
    if (!FUseGDIPlus)
        FCanvas->MoveTo(X, Y);
}

void TCVCanvas::LineTo(int32_t X, int32_t Y)
{
    if (!FUseGDIPlus) {
        FCanvas->LineTo(X, Y);
        return;
    }
    if (const qm::TSmoothPen* pen = GPPen())
        FGraphics->DrawLine(*pen, F(FPenX), F(FPenY), F(X), F(Y));
    // The position moves on even when there is no pen to draw with, so the next LineTo starts from
    // here.
    FPenX = X;
    FPenY = Y;
}

void TCVCanvas::DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (!FUseGDIPlus) {
        // A two-point polygon runs back to its start and so paints both end pixels, where a LineTo
        // would leave out the last.
        const TPoint ends[2] = {{X1, Y1}, {X2, Y2}};
        FCanvas->Polygon(ends, 2);
        return;
    }
    if (const qm::TSmoothPen* pen = GPPen())
        FGraphics->DrawLine(*pen, F(X1), F(Y1), F(X2), F(Y2));
}

void TCVCanvas::FillRect(const TRect& Rect)
{
    if (!FUseGDIPlus) {
        FCanvas->FillRect(Rect);
        return;
    }
    int32_t x1 = Rect.Left, y1 = Rect.Top, x2 = Rect.Right, y2 = Rect.Bottom;
    OrdCor(x1, y1, x2, y2);
    if (const qm::TSmoothBrush* brush = GPBrush())
        FGraphics->FillRectangle(*brush, F(x1), F(y1), F(int64_t{x2} - x1 - 1), F(int64_t{y2} - y1 - 1));
}

void TCVCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (!FUseGDIPlus) {
        FCanvas->Rectangle(X1, Y1, X2, Y2);
        return;
    }
    OrdCor(X1, Y1, X2, Y2);
    const float w = F(int64_t{X2} - X1 - 1), h = F(int64_t{Y2} - Y1 - 1);
    // The fill comes first so that the outline stays on top of it.
    if (const qm::TSmoothBrush* brush = GPBrush())
        FGraphics->FillRectangle(*brush, F(X1), F(Y1), w, h);
    if (const qm::TSmoothPen* pen = GPPen())
        FGraphics->DrawRectangle(*pen, F(X1), F(Y1), w, h);
}

void TCVCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (!FUseGDIPlus) {
        FCanvas->Ellipse(X1, Y1, X2, Y2);
        return;
    }
    const TRect box = qm::GDIPEllipseBox(Rect(X1, Y1, X2, Y2), FPen->GetWidth());
    const float w = F(int64_t{box.Right} - box.Left - 1), h = F(int64_t{box.Bottom} - box.Top - 1);
    if (const qm::TSmoothBrush* brush = GPBrush())
        FGraphics->FillEllipse(*brush, F(box.Left), F(box.Top), w, h);
    if (const qm::TSmoothPen* pen = GPPen())
        FGraphics->DrawEllipse(*pen, F(box.Left), F(box.Top), w, h);
}

void TCVCanvas::Polygon(std::span<const TPoint> Points)
{
    if (!FUseGDIPlus) {
        FCanvas->Polygon(Points.data(), static_cast<int32_t>(std::min<size_t>(Points.size(), INT32_MAX)));
        return;
    }
    // Unlike in Rectangle, the outline comes before the fill; swapping the two would change how
    // thick or semi-transparent outlines look.
    if (const qm::TSmoothPen* pen = GPPen())
        FGraphics->DrawPolygon(*pen, Points);
    if (const qm::TSmoothBrush* brush = GPBrush())
        FGraphics->FillPolygon(*brush, Points);
}

void TCVCanvas::Polyline(std::span<const TPoint> Points)
{
    if (!FUseGDIPlus) {
        FCanvas->Polyline(Points.data(), static_cast<int32_t>(std::min<size_t>(Points.size(), INT32_MAX)));
        return;
    }
    if (const qm::TSmoothPen* pen = GPPen())
        FGraphics->DrawLines(*pen, Points);
}

void TCVCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4)
{
    if (!FUseGDIPlus) {
        FCanvas->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
        return;
    }
    const qm::TGDIPArc arc = qm::GDIPArcAngles(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    if (const qm::TSmoothPen* pen = GPPen())
        FGraphics->DrawArc(*pen, F(X1), F(Y1), F(int64_t{X2} - X1 + 1), F(int64_t{Y2} - Y1 + 1),
                           static_cast<float>(arc.StartAngle), static_cast<float>(arc.SweepAngle));
}

void TCVCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3)
{
    if (!FUseGDIPlus) {
        FCanvas->RoundRect(X1, Y1, X2, Y2, X3, Y3);
        return;
    }
    OrdCor(X1, Y1, X2, Y2);
    const float x1 = F(X1), y1 = F(Y1);
    const float w = F(int64_t{X2} - X1), h = F(int64_t{Y2} - Y1);
    // These are the corners' full widths and heights, not radii: X3 = 20 rounds with a radius of
    // 10, and X3 = 150 on a width of 100 is cut to 100. The clamps need w and h not to be
    // negative, hence the ordering above.
    const float cw = std::clamp(F(X3), 0.0f, w), ch = std::clamp(F(Y3), 0.0f, h);
    // Four corner arcs clockwise from the top left, then the left edge from where the last arc ends back up to
    // where the first one starts. (Starting that edge at the top of the last corner's box instead would, for
    // corners taller than two thirds of the height, draw a line up into the top left corner.)
    qm::TSmoothPath path;
    path.AddArc(x1, y1, cw, ch, 180, 90);
    path.AddArc(x1 + w - cw, y1, cw, ch, 270, 90);
    path.AddArc(x1 + w - cw, y1 + h - ch, cw, ch, 0, 90);
    path.AddArc(x1, y1 + h - ch, cw, ch, 90, 90);
    path.AddLine(x1, y1 + h - ch / 2, x1, y1 + ch / 2);
    if (const qm::TSmoothBrush* brush = GPBrush())
        FGraphics->FillPath(*brush, path);
    if (const qm::TSmoothPen* pen = GPPen())
        FGraphics->DrawPath(*pen, path);
}
