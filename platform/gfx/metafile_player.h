// What the Windows and enhanced metafile records share when they are played: the bounded reading of a record,
// the device context they change (mapping, objects, colours, clipping, saved states, the path) and the drawing
// through the platform canvas. The record families themselves are in metafile_wmf.cpp and metafile_emf.cpp.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/font.h"
#include "platform/gfx/region.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

class TCanvas;

namespace qm::metafile {

// One record's bytes. Every read names its offset and is checked against the record: a read past the end gives
// 0, and the caller that must know asks Has first.
class TRecord
{
public:
    explicit TRecord(std::span<const uint8_t> Bytes) : FBytes(Bytes) {}
    size_t Size() const { return FBytes.size(); }
    bool Has(size_t Offset, size_t Count) const { return Offset <= FBytes.size() && Count <= FBytes.size() - Offset; }
    uint8_t U8(size_t Offset) const { return Has(Offset, 1) ? FBytes[Offset] : 0; }
    uint16_t U16(size_t Offset) const
    {
        return Has(Offset, 2) ? static_cast<uint16_t>(FBytes[Offset] | (FBytes[Offset + 1] << 8)) : 0;
    }
    int16_t I16(size_t Offset) const { return static_cast<int16_t>(U16(Offset)); }
    uint32_t U32(size_t Offset) const
    {
        return Has(Offset, 4)
                   ? static_cast<uint32_t>(FBytes[Offset]) | (static_cast<uint32_t>(FBytes[Offset + 1]) << 8) |
                         (static_cast<uint32_t>(FBytes[Offset + 2]) << 16) |
                         (static_cast<uint32_t>(FBytes[Offset + 3]) << 24)
                   : 0;
    }
    int32_t I32(size_t Offset) const { return static_cast<int32_t>(U32(Offset)); }
    float F32(size_t Offset) const
    {
        const uint32_t bits = U32(Offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Count bytes from Offset; empty when they are not all inside the record.
    std::span<const uint8_t> Bytes(size_t Offset, size_t Count) const
    {
        return Has(Offset, Count) ? FBytes.subspan(Offset, Count) : std::span<const uint8_t>();
    }

private:
    std::span<const uint8_t> FBytes;
};

struct TPointD
{
    double X = 0;
    double Y = 0;
};

// A world transform: x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
struct TXForm
{
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    TPointD Apply(TPointD P) const { return {M11 * P.X + M21 * P.Y + Dx, M12 * P.X + M22 * P.Y + Dy}; }
    // This transform followed by Then.
    TXForm Then(const TXForm& Then) const;
    bool IsFinite() const;
};

// The logical objects, as the records create them. A pen width and a font height are in logical units.
struct TLogPen
{
    uint32_t Style = 0; // PS_SOLID
    double Width = 0;
    TColor Color = 0;
};
struct TLogBrush
{
    uint32_t Style = 0; // BS_SOLID
    TColor Color = 0xFFFFFF;
    uint32_t Hatch = 0;
};
struct TLogFont
{
    double Height = 0;
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::string Face = "Arial";
};
// A palette or region: it takes its slot in the object table, and selecting it changes nothing drawn.
struct TOtherObject
{
};
using TGdiObject = std::variant<std::monostate, TLogPen, TLogBrush, TLogFont, TOtherObject>;

// The mapping modes.
inline constexpr int32_t MM_TEXT = 1;
inline constexpr int32_t MM_LOMETRIC = 2;
inline constexpr int32_t MM_HIMETRIC = 3;
inline constexpr int32_t MM_LOENGLISH = 4;
inline constexpr int32_t MM_HIENGLISH = 5;
inline constexpr int32_t MM_TWIPS = 6;
inline constexpr int32_t MM_ISOTROPIC = 7;
inline constexpr int32_t MM_ANISOTROPIC = 8;

// Background modes and text-output options (the text-alignment flags are the canvas's own, in font.h).
inline constexpr int32_t TRANSPARENT = 1;
inline constexpr int32_t OPAQUE = 2;
inline constexpr uint32_t ETO_OPAQUE = 2;
inline constexpr uint32_t ETO_CLIPPED = 4;

// What the records change and saving a state keeps.
struct TDCState
{
    int32_t MapMode = MM_TEXT;
    TPointD WindowOrg{0, 0};
    TPointD WindowExt{1, 1};
    TPointD ViewportOrg{0, 0};
    TPointD ViewportExt{1, 1};
    TXForm World;
    TLogPen Pen;
    TLogBrush Brush;
    TLogFont Font;
    TColor TextColor = 0;
    TColor BkColor = 0xFFFFFF;
    int32_t BkMode = OPAQUE;
    int32_t FillMode = ALTERNATE;
    uint32_t TextAlign = 0;
    int32_t Rop2 = 13; // R2_COPYPEN
    TPointD Position;  // the current position, logical
    // The clip region in canvas pixels; none: the whole canvas. Shared between saved states until one changes it.
    std::shared_ptr<const TRegion> Clip;
};

// A path being recorded or recorded: figures of canvas points (transformed when recorded, as the system does).
struct TPath
{
    std::vector<std::vector<TPointD>> Figures;
    std::vector<bool> Closed;
    // The points of all figures, kept as they are added so that the limit costs nothing to check.
    size_t PointCount = 0;
    bool Recording = false;
    bool FigureOpen = false;
};

// The playback of one metafile onto one canvas. The record families set up the mapping to the canvas and call
// these; every coordinate is mapped and clamped before it reaches the canvas, and every object index is checked
// against the object table.
class TPlayer
{
public:
    // ObjectCount slots in the object table (bounded by the caller). Fixed: the last mapping step, from the page
    // space to canvas pixels.
    TPlayer(TCanvas& Canvas, size_t ObjectCount, const TXForm& Fixed);
    ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    TDCState& State() { return FState; }
    TPath& Path() { return FPath; }

    // The device-space step from the page space (before Fixed): Windows metafiles map their window onto the
    // destination whatever the mapping mode says, enhanced ones follow the mapping mode.
    void SetPageFollowsMapMode(bool Value) { FPageFollowsMapMode = Value; }
    // For the metric mapping modes: reference-device pixels per millimetre.
    void SetDeviceResolution(double PixelsPerMMX, double PixelsPerMMY)
    {
        FPixelsPerMMX = PixelsPerMMX;
        FPixelsPerMMY = PixelsPerMMY;
    }

    // Mapping. Logical points to canvas pixels (clamped far outside any canvas), lengths along each axis.
    TPointD ToDevice(TPointD Logical) const;
    TPoint ToPixel(TPointD Logical) const;
    double ScaleX() const;
    double ScaleY() const;
    // True when the mapping turns or shears: boxes are then drawn as polygons.
    bool IsTurned() const;
    // The current page step with the fixed one: what region records in reference pixels go through.
    TXForm FixedStep() const { return FFixed; }

    // Object table.
    bool PutObject(size_t Index, TGdiObject Object);
    // The lowest free slot (Windows metafiles fill it), or none when the table is full.
    std::optional<size_t> FreeSlot() const;
    void DeleteObject(size_t Index);
    void SelectObject(size_t Index);
    void SelectStockObject(uint32_t Stock);

    void SaveDC();
    // Relative < 0: back that many saved states; > 0: back to that saved state (1 the first).
    void RestoreDC(int32_t Relative);

    // Drawing, in logical coordinates (the path records them instead while one is being recorded).
    void MoveTo(TPointD P);
    void LineTo(TPointD P);
    void Polyline(std::span<const TPointD> Points);
    // Appends to the current figure from the current position (PolylineTo / PolyBezierTo).
    void PolylineTo(std::span<const TPointD> Points);
    void PolyBezierTo(std::span<const TPointD> Points);
    void PolyBezier(std::span<const TPointD> Points);
    void PolyPolygon(std::span<const TPointD> Points, std::span<const uint32_t> Counts);
    void PolyPolyline(std::span<const TPointD> Points, std::span<const uint32_t> Counts);
    void Rectangle(TPointD A, TPointD B);
    void RoundRect(TPointD A, TPointD B, TPointD Corner);
    void Ellipse(TPointD A, TPointD B);
    enum class TArcKind : uint8_t
    {
        Arc,
        Chord,
        Pie
    };
    void ArcShape(TArcKind Kind, TPointD A, TPointD B, TPointD Start, TPointD End);
    void SetPixel(TPointD P, TColor Color);
    // Text at a logical point with the current font, colours and alignment; Rect (logical) is filled with the
    // background colour under ETO_OPAQUE and limits the text under ETO_CLIPPED.
    void Text(TPointD At, const std::string& Utf8, uint32_t Options, const TPointD* RectA, const TPointD* RectB);
    // A packed DIB (header, colour table, bits) stretched into the logical rectangle.
    bool StretchDIB(std::span<const uint8_t> Header, std::span<const uint8_t> Bits, int32_t XSrc, int32_t YSrc,
                    int32_t SrcWidth, int32_t SrcHeight, TPointD DestA, TPointD DestB, uint32_t Rop);
    // A rectangle filled with the brush by a pattern raster operation (PATCOPY and its like); false for others.
    void PatBlt(TPointD A, TPointD B, uint32_t Rop);

    // Paths.
    void BeginPath();
    void EndPath() { FPath.Recording = false; }
    void AbortPath() { FPath = {}; }
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(int32_t Mode);

    // Clipping: logical rectangles, and regions in canvas pixels.
    void IntersectClipRect(TPointD A, TPointD B);
    void ExcludeClipRect(TPointD A, TPointD B);
    void CombineClip(const TRegion& Region, int32_t Mode);
    void OffsetClip(int32_t Dx, int32_t Dy);
    void ResetClip();
    // Clip regions are kept inside the canvas grown by its own size on every side: a region's rows cost memory,
    // and what lies farther out can never be drawn on.
    TRect ClipLimit() const;
    // The canvas rectangle between two device points, kept inside that limit.
    TRect LimitedRect(TPointD A, TPointD B) const;

private:
    void ApplyPen();
    void ApplyBrush();
    bool PenDraws() const;
    // Canvas points of device points.
    static TPoint Round(TPointD P);
    void DrawFigures(const std::vector<std::vector<TPointD>>& Figures, const std::vector<bool>& Closed, bool Fill,
                     bool Stroke);
    void AddFigure(std::vector<TPointD> DevicePoints, bool Closed);
    void AppendToFigure(std::span<const TPointD> DevicePoints);
    // How many curve points one record may still add after its start point: what the path has room for while
    // one is recorded, else the limit of one record.
    size_t CurveBudget() const;
    // A box shape through logical corners, as device polygons (when the mapping turns) or by the canvas's call.
    std::vector<TPointD> BoxOutline(TPointD A, TPointD B) const;
    std::vector<TPointD> EllipseOutline(TPointD A, TPointD B) const;
    std::vector<TPointD> ArcOutline(TPointD A, TPointD B, TPointD Start, TPointD End, TArcKind Kind) const;
    void SyncClip();
    TRegion CanvasRegion() const;

    TCanvas& FCanvas;
    std::vector<TGdiObject> FObjects;
    size_t FLowestFree = 0;
    TDCState FState;
    std::vector<TDCState> FSaved;
    TPath FPath;
    TXForm FFixed;
    bool FPageFollowsMapMode = true;
    double FPixelsPerMMX = 96 / 25.4;
    double FPixelsPerMMY = 96 / 25.4;
    bool FClipSynced = true;
};

// Bezier control points (start, c1, c2, end, ...) flattened into line points after the start, at most Budget of
// them: each curve becomes many points, and a record of many curves must not grow past what its caller can keep.
std::vector<TPointD> FlattenBeziers(TPointD Start, std::span<const TPointD> Controls, size_t Budget);

// Colour references: the low three bytes are red, green and blue, as TColor keeps them.
inline TColor ColorOf(uint32_t ColorRef)
{
    return static_cast<TColor>(ColorRef & 0xFFFFFF);
}

// Text of 8-bit bytes (Windows-1252) and of UTF-16 units as UTF-8.
std::string Utf8OfAnsi(std::span<const uint8_t> Bytes);
std::string Utf8OfUtf16(std::span<const uint8_t> LittleEndianUnits);

// The limits that keep a damaged file's values from making huge work: saved states, object slots, points of one
// record after flattening, points and figures of a path, and the row spans of a clip region (many thin rectangles
// or figures cost a span on every row they cross, and a record that would pass the limit changes no clip).
inline constexpr size_t kMaxSavedStates = 1024;
inline constexpr size_t kMaxObjects = 65535;
inline constexpr size_t kMaxPathPoints = size_t{1} << 22;
inline constexpr size_t kMaxPathFigures = size_t{1} << 16;
inline constexpr size_t kMaxClipSpans = size_t{1} << 22;

// The row spans a region keeps: what it costs in memory and in every combination.
size_t SpanCount(const TRegion& Region);

} // namespace qm::metafile

// The record families: what their headers say, and their playback. A header that is not the family's gives
// nothing, and then nothing is played.
namespace qm::metafile {

struct TPlayTarget
{
    TCanvas& Canvas;
    TRect Dest;
};

// A Windows metafile's picture: the placeable header's box (logical units, Inch of them to an inch), or without
// one the window its records set.
struct TWindowsMetafileInfo
{
    bool Placeable = false;
    TPointD Org;
    TPointD Ext;
    uint16_t Inch = 0;
};
std::optional<TWindowsMetafileInfo> WindowsMetafileInfo(std::span<const uint8_t> Bytes);
void PlayWindowsMetafile(std::span<const uint8_t> Bytes, const TPlayTarget& Target);

// An enhanced metafile's header: the bounds of what it draws (reference pixels, inclusive), the picture frame
// (hundredths of a millimetre, inclusive) and the reference device in pixels and millimetres.
struct TEnhancedMetafileInfo
{
    TRect Bounds;
    TRect Frame;
    TSize DevicePixels;
    TSize DeviceMillimeters;
    size_t Handles = 0;
};
std::optional<TEnhancedMetafileInfo> EnhancedMetafileInfo(std::span<const uint8_t> Bytes);
void PlayEnhancedMetafile(std::span<const uint8_t> Bytes, const TPlayTarget& Target);

} // namespace qm::metafile
