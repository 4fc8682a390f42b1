// The class library's canvas over a bitmap or DIB section: pen and brush drawing, pixels, and raster-operation copies.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dib.h"
#include "platform/gfx/pen_brush.h"
#include "platform/gfx/region.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

class QPainter;
class QRegion;

class TCanvas;
class TFont;

namespace qm {
class TPaintSession;
class TSessionPainter;
// The smooth painter's way onto a canvas's pixels (platform/gfx/surface_paint.h).
void PaintOnCanvas(TCanvas& Canvas, const TRect& Bounds, const std::function<void(QPainter&)>& Draw);
} // namespace qm

// Raster operations of copies, under the system's names and values: how source S and destination D combine.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;     // S
inline constexpr uint32_t SRCPAINT = 0x00EE0086;    // S or D
inline constexpr uint32_t SRCAND = 0x008800C6;      // S and D
inline constexpr uint32_t SRCINVERT = 0x00660046;   // S xor D
inline constexpr uint32_t SRCERASE = 0x00440328;    // S and not D
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;  // not S
inline constexpr uint32_t NOTSRCERASE = 0x001100A6; // not (S or D)
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;  // not S or D
inline constexpr uint32_t DSTINVERT = 0x00550009;   // not D
inline constexpr uint32_t BLACKNESS = 0x00000042;   // 0
inline constexpr uint32_t WHITENESS = 0x00FF0062;   // 1

// The canvas's copy mode takes the same values.
using TCopyMode = int32_t;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmSrcPaint = SRCPAINT;
inline constexpr TCopyMode cmSrcAnd = SRCAND;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmSrcErase = SRCERASE;
inline constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
inline constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
inline constexpr TCopyMode cmMergePaint = MERGEPAINT;
inline constexpr TCopyMode cmDstInvert = DSTINVERT;
inline constexpr TCopyMode cmBlackness = BLACKNESS;
inline constexpr TCopyMode cmWhiteness = WHITENESS;

// Stretch modes: how stretched copies pick their pixels. HALFTONE averages the source pixels each destination
// pixel covers where a copy shrinks; the other modes pick one source pixel.
inline constexpr int32_t BLACKONWHITE = 1;
inline constexpr int32_t WHITEONBLACK = 2;
inline constexpr int32_t COLORONCOLOR = 3;
inline constexpr int32_t HALFTONE = 4;

// A canvas draws on the pixels of a class-library bitmap (as they are at each call, so it follows size and format
// changes) or on a DIB section's memory selected into it; with neither it draws nothing. Rules shared by every call:
// - Right and bottom edges are excluded: a line never draws its far end, FillRect (0, 0, 2, 2) fills 2 x 2 pixels.
// - Pixels are set or combined by the pen's mode (shapes), the copy mode (copies) or the given raster operation,
//   without smoothing; outside the surface nothing is drawn.
// - On bitmaps of 16 bits or fewer the result of each call is computed in 24-bit colour and every pixel it changed
//   is stored as the nearest entry of the colour table (indexed formats) or by dropping the low bits (15, 16 bits).
// - Stretched copies take for destination pixel i of a width dw the source pixel floor(i * sw / dw) of a width sw
//   (rows alike); under HALFTONE a shrinking copy averages source pixels floor(i * sw / dw) up to (not including)
//   floor((i + 1) * sw / dw). Destination pixels whose source lies outside the source are left as they are.
//   A negative destination extent mirrors: width -n from X covers X - n + 1 .. X and shows the copy of width n
//   reversed (heights alike); negative source extents draw nothing.
// - A clip region, when selected, limits the copies (Draw, StretchDraw, CopyRect, StretchDIBits) and the lines and
//   shapes to its pixels; text is not limited by it.
class TCanvas : public TObject
{
public:
    TCanvas();
    explicit TCanvas(TBitmap& Bitmap);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Draws on Surface from now on (a DIB section's memory, which must outlive the selection).
    void SelectSurface(const qm::TPixelSurface& Surface);

    TPen* GetPen() { return &FPen; }
    TBrush* GetBrush() { return &FBrush; }
    TCopyMode GetCopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
    TPoint GetPenPos() const { return FPenPos; }
    void SetPenPos(TPoint Value) { FPenPos = Value; }

    // The colour of a pixel, -1 outside the surface; setting one stores the colour (nearest colour rule), whatever
    // the pen's mode.
    TColor GetPixel(int32_t X, int32_t Y);
    void SetPixel(int32_t X, int32_t Y, TColor Color);

    void MoveTo(int32_t X, int32_t Y);
    // A line from the pen position to (X, Y), which is not drawn and becomes the pen position. One-pixel pens
    // (width 0 or 1) draw the dashed styles, their gaps in the brush colour when the brush is solid.
    void LineTo(int32_t X, int32_t Y);
    // Outlines (X1, Y1)-(X2 - 1, Y2 - 1) with the pen and fills the inside with the brush (corners are put in
    // order first). Without a pen (psClear) the filled area is one pixel narrower and lower: X1 .. X2 - 2.
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    // Fills Left .. Right - 1 by Top .. Bottom - 1 with the brush, always copying (the pen mode does not apply).
    void FillRect(const TRect& Rect);
    // A closed polygon: the inside by the alternate rule (pixel centres inside) with the brush, the edges with the pen.
    void Polygon(const TPoint* Points, int32_t Count);
    // Connected lines through the points with the pen; the last point is not drawn.
    void Polyline(const TPoint* Points, int32_t Count);
    // Curves in the box (X1, Y1)-(X2, Y2), corners in any order: the outline runs through the first and last
    // pixels inside it (X1 .. X2 - 1), the brush fills what it encloses (without a pen, up to X2 - 2, as
    // Rectangle). Curved outlines draw every style but psClear solid. Ellipse: the ellipse the box holds.
    // RoundRect: a rectangle whose corners are quarters of an X3 x Y3 ellipse. Arc: the outline only,
    // counter-clockwise from the ray through (X3, Y3) to the ray through (X4, Y4) from the box's centre; the
    // whole ellipse when both rays coincide.
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
    void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
    // The arc of Arc closed and filled: by the line between its ends (Chord), or by the lines from its ends to the
    // box's centre (Pie).
    void Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
    void Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
    // Polygons filled together by FillMode (ALTERNATE or WINDING, platform/gfx/region.h), so that overlaps and
    // holes follow the rule, each outlined with the pen. Counts holds Polygons vertex counts, the points follow
    // one another in Points; a count below 2 draws nothing at all.
    void PolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Polygons, int32_t FillMode);

    // Text in the canvas's font (platform/gfx/font.h). TextOut fills the text's cell with a brush that is not
    // clear; TextRect fills Rect instead and keeps the text inside it. Y is the cell's top, or the baseline while
    // the text alignment is TA_BASELINE.
    TFont* GetFont() { return FFont.get(); }
    uint32_t GetTextAlign() const { return FTextAlign; }
    void SetTextAlign(uint32_t Value) { FTextAlign = Value; }
    void TextOut(int32_t X, int32_t Y, const std::string& Text);
    void TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text);
    TSize TextExtent(const std::string& Text);
    int32_t TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    int32_t TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

    // The stretch mode of stretched copies (BLACKONWHITE at first).
    int32_t GetStretchBltMode() const { return FStretchBltMode; }
    void SetStretchBltMode(int32_t Value) { FStretchBltMode = Value; }

    // Copies with the copy mode: a bitmap at (X, Y), a bitmap stretched into Rect, and a rectangle of another
    // canvas (or this one) stretched into Dest.
    void Draw(int32_t X, int32_t Y, TBitmap& Graphic);
    void StretchDraw(const TRect& Rect, TBitmap& Graphic);
    void CopyRect(const TRect& Dest, TCanvas& Canvas, const TRect& Source);

    // The clip region of copies (a copy of Region), or none (nullptr).
    void SetClipRegion(const qm::TRegion* Region);
    const qm::TRegion* GetClipRegion() const { return FClip ? &*FClip : nullptr; }

    // The pixels drawn on now (empty when there are none).
    qm::TPixelSurface GetSurface();

    // Pixels per inch of the device drawn on: 96 for a screen bitmap unless the canvas's owner (a print job's
    // page) sets its own. Values below 1 are taken as 1.
    int32_t GetPixelsPerInchX() const { return FPixelsPerInchX; }
    int32_t GetPixelsPerInchY() const { return FPixelsPerInchY; }
    void SetPixelsPerInch(int32_t X, int32_t Y);

private:
    friend class qm::TPaintSession;
    // A bitmap ends the session's painter before its pixels move.
    friend class TBitmap;
    friend void qm::PaintOnCanvas(TCanvas&, const TRect&, const std::function<void(QPainter&)>&);
    friend int32_t StretchDIBits(TCanvas&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 const void*, const TBitmapInfoHeader&, std::span<const TRGBQuad>, uint32_t, uint32_t);

    // Ends the painter a session holds over the pixels drawn on so far (the session stays open): they are about
    // to move or another surface is selected.
    void SurfaceChanging();
    void ClosedArc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4,
                   bool ToCentre);
    // Copies a stretched rectangle of Source (top-down coordinates) into Dest with a raster operation.
    void Transfer(const qm::TPixelSurface& Source, const TRect& SourceRect, const TRect& Dest, uint32_t Rop);

    std::variant<std::monostate, TBitmap*, qm::TPixelSurface> FTarget;
    TPen FPen;
    TBrush FBrush;
    TCopyMode FCopyMode = cmSrcCopy;
    TPoint FPenPos;
    int32_t FStretchBltMode = BLACKONWHITE;
    std::unique_ptr<TFont> FFont;
    std::optional<qm::TRegion> FClip;
    // FClip as the painter takes it, built when the clip is set: the shapes are many and the clip changes seldom.
    std::shared_ptr<const QRegion> FPainterClip;
    uint32_t FTextAlign = 0;
    int32_t FPixelsPerInchX = 96;
    int32_t FPixelsPerInchY = 96;
    // The painter of the paint sessions open on the canvas; empty while none is.
    std::unique_ptr<qm::TSessionPainter> FSession;
    int32_t FSessionDepth = 0;
};

namespace qm {

// One painter held over a canvas's pixels from the session's start to its end, for the canvas's drawing calls in
// between and the smooth painter's on that canvas: a repaint of many shapes sets Qt up once rather than once a
// shape. Sessions nest, the outermost one ends the painter, and none may outlive its canvas. Each call works on
// the painter's state saved before it and restored after it, so the pixels are the ones drawn without a session.
// Qt's raster engine has written a call's pixels when the call returns and touches them only while a call draws,
// so rows written or read directly between calls (the row writers' shapes, text, copies, GetPixel) meet the
// painter's work in order. The painter ends before the canvas's bitmap changes its size or format and when another
// surface is selected; a call that finds other pixels under the canvas than the painter's (a canvas over a bitmap
// that is not the bitmap's own) ends it and begins one on them. Surfaces Qt does not paint where they lie
// (bottom-up rows, formats other than 24 and 32 bits) keep a scratch for each call.
class TPaintSession
{
public:
    explicit TPaintSession(TCanvas& Canvas);
    ~TPaintSession();
    TPaintSession(const TPaintSession&) = delete;
    TPaintSession& operator=(const TPaintSession&) = delete;

private:
    TCanvas& FCanvas;
};

} // namespace qm

// Stretches the rectangle (XSrc, YSrc, SrcWidth, SrcHeight) of a packed DIB (1 or 24 bits, uncompressed) onto
// the canvas at (XDest, YDest, DestWidth, DestHeight) with raster operation Rop. YSrc counts from the DIB's first
// stored row, which for a bottom-up DIB (positive height) is its bottom row. Usage must be DIB_RGB_COLORS. The
// result is SrcHeight when the call is carried out (clipping may leave nothing to draw), 0 when it is refused
// (another layout, usage or operation).
int32_t StretchDIBits(TCanvas& Canvas, int32_t XDest, int32_t YDest, int32_t DestWidth, int32_t DestHeight,
                      int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, const void* Bits,
                      const TBitmapInfo& BitsInfo, uint32_t Usage, uint32_t Rop);
// The same for a header followed by a colour table of any length (the system's header with its table): also 4
// and 8 bits, whose colours come from Colors (see qm::SurfaceOf).
int32_t StretchDIBits(TCanvas& Canvas, int32_t XDest, int32_t YDest, int32_t DestWidth, int32_t DestHeight,
                      int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, const void* Bits,
                      const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, uint32_t Usage, uint32_t Rop);

// Device capabilities under the system's indices: the size of the surface in device pixels and the canvas's
// pixels per inch.
inline constexpr int32_t HORZRES = 8;
inline constexpr int32_t VERTRES = 10;
inline constexpr int32_t LOGPIXELSX = 88;
inline constexpr int32_t LOGPIXELSY = 90;
// The capability Index of the canvas; 0 for an index not listed above.
int32_t GetDeviceCaps(TCanvas& Canvas, int32_t Index);

// Sets the canvas's stretch mode and returns the one it had.
int32_t SetStretchBltMode(TCanvas& Canvas, int32_t Mode);

// Selects a copy of Region as the canvas's clip region, or removes it (nullptr); returns the region's kind
// (NULLREGION, SIMPLEREGION or COMPLEXREGION; SIMPLEREGION after removing, the whole surface).
int32_t SelectClipRgn(TCanvas& Canvas, const qm::TRegion* Region);
