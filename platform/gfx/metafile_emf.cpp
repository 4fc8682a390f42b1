// The enhanced metafile records: 32-bit (and 16-bit) coordinates mapped by the mapping mode and the world
// transform onto the reference device, whose picture frame is stretched onto the destination. Comments (EMF+
// among them) are passed over: such files are drawn through their EMF records.
#include "platform/gfx/metafile_player.h"

#include "platform/gfx/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace qm::metafile {

namespace {

// Turns the bytes of an enhanced metafile into drawing calls on a TPlayer. EnhancedMetafileInfo
// checks the header and reads it; PlayEnhancedMetafile works out from it the fixed step from
// reference-device pixels to the destination and builds the player with it. ForEachRecord then
// cuts the bytes into records and hands them to PlayRecord, which checks a record's length,
// decodes its fields at fixed offsets and calls the player or changes its drawing state. That
// state and the object table live in the player, so records must be played in file order. A false
// from PlayRecord or its helpers means a damaged record and stops the loop.
constexpr uint32_t kSignature = 0x464D4520; // " EMF"
// The header must reach past the device size in millimetres, the last field read from it: offset
// 80 plus two int32 makes 88.
constexpr size_t kMinHeaderSize = 88;

// The values are the type numbers stored in a record's first four bytes. IsSmall depends on 85 to
// 91 being one unbroken run of 16-bit types.
enum : uint32_t
{
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_CREATEPALETTE = 49,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

// Set in the index of a select record, this bit names a stock object; the remaining bits are then
// the stock object's number instead of a slot in the table.
constexpr uint32_t kStockBit = 0x80000000;

// Reads two signed 32-bit values as doubles, so that sums such as origin plus size cannot overflow
// an int32. The caller has to check first that the eight bytes lie in the record.
TPointD Pt(const TRecord& r, size_t at)
{
    return {static_cast<double>(r.I32(at)), static_cast<double>(r.I32(at + 4))};
}

// Count points from At, of 32-bit or 16-bit pairs; empty when they do not fit.
std::optional<std::vector<TPointD>> Points(const TRecord& r, size_t at, uint64_t count, bool small)
{
    // Comparing the count with the record size divided by the pair size comes before the
    // multiplication and the allocation. A count of 0xFFFFFFFF in a 100-byte record with 8-byte
    // pairs is refused against 12, with no product to wrap and no huge vector made.
    const uint64_t size = small ? 4 : 8;
    if (count > r.Size() / size || !r.Has(at, static_cast<size_t>(count * size)))
        return std::nullopt;
    std::vector<TPointD> out(static_cast<size_t>(count));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = small ? TPointD{static_cast<double>(r.I16(at + 4 * i)), static_cast<double>(r.I16(at + 4 * i + 2))}
                       : Pt(r, at + 8 * i);
    return out;
}

// A range test on the type number: it holds for 85 to 91, whose points are 16-bit pairs of 4 bytes
// instead of 8.
bool IsSmall(uint32_t type)
{
    return type >= EMR_POLYBEZIER16 && type <= EMR_POLYPOLYGON16;
}

// A DIB named by offsets and sizes inside the record.
bool PlayDIB(TPlayer& p, const TRecord& r, size_t fieldsAt, int32_t xSrc, int32_t ySrc, int32_t srcW, int32_t srcH,
             TPointD a, TPointD b, uint32_t rop)
{
    // Four consecutive fields from fieldsAt: offset and size of the bitmap header, then offset and
    // size of the pixels. The offsets count from the start of the record, and the caller has
    // already checked that the 16 bytes are there.
    const uint32_t offBmi = r.U32(fieldsAt), cbBmi = r.U32(fieldsAt + 4);
    const uint32_t offBits = r.U32(fieldsAt + 8), cbBits = r.U32(fieldsAt + 12);
    if (cbBmi == 0)
        return true; // no bitmap: a pattern operation this player does not draw
    // Both ranges come from the file, so they are checked against the record before a span is
    // taken of either.
    if (!r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
        return false;
    return p.StretchDIB(r.Bytes(offBmi, cbBmi), r.Bytes(offBits, cbBits), xSrc, ySrc, srcW, srcH, a, b, rop);
}

// Six floats, 24 bytes, in the order M11, M12, M21, M22, Dx, Dy. Nothing is validated here;
// PlayRecord tests the combined transform before it takes effect.
TXForm XFormAt(const TRecord& r, size_t at)
{
    TXForm x;
    x.M11 = r.F32(at);
    x.M12 = r.F32(at + 4);
    x.M21 = r.F32(at + 8);
    x.M22 = r.F32(at + 12);
    x.Dx = r.F32(at + 16);
    x.Dy = r.F32(at + 20);
    return x;
}

// Shared by the create records, which hold the slot number right after the type and size, at
// offset 8.
void Put(TPlayer& p, const TRecord& r, TGdiObject object)
{
    p.PutObject(r.U32(8), std::move(object)); // an index past the table creates nothing
}

// Both text records have the same layout: reference point at 36, character count at 44, string
// offset at 48, options at 52, rectangle at 56. The string may lie elsewhere in the record, so its
// range is checked separately from the fixed part.
bool PlayText(TPlayer& p, const TRecord& r, bool wide)
{
    if (!r.Has(0, 76))
        return false;
    const uint32_t chars = r.U32(44), offString = r.U32(48), options = r.U32(52);
    // Widened to 64 bits because 0x80000000 characters of two bytes would wrap to 0 in 32 bits and
    // pass the check below.
    const uint64_t bytes = uint64_t{chars} * (wide ? 2 : 1);
    if (bytes > r.Size() || !r.Has(offString, static_cast<size_t>(bytes)))
        return false;
    const std::span<const uint8_t> text = r.Bytes(offString, static_cast<size_t>(bytes));
    const TPointD a = Pt(r, 56), b = Pt(r, 64);
    // The rectangle counts when the options ask for filling or clipping and it has a positive
    // area; otherwise the player gets null pointers and draws the text without one.
    const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0 && a.X < b.X && a.Y < b.Y;
    p.Text(Pt(r, 36), wide ? Utf8OfUtf16(text) : Utf8OfAnsi(text), options, hasRect ? &a : nullptr,
           hasRect ? &b : nullptr);
    return true;
}

// The layout is the number of polygons at 24, their point counts from 32, then the points of them
// all in one run. The points needed are summed from the counts themselves, so the list and the
// counts handed to the player agree.
bool PlayPolyPoly(TPlayer& p, const TRecord& r, uint32_t type)
{
    if (!r.Has(0, 32))
        return false;
    const uint32_t polygons = r.U32(24);
    // This also bounds the vector below: there can be no more counts than four-byte words in the
    // record.
    if (polygons > r.Size() / 4 || !r.Has(32, size_t{polygons} * 4))
        return false;
    std::vector<uint32_t> counts(polygons);
    // Kept in 64 bits because two counts of 0x80000000 would add up to 0 in 32 bits, and Points
    // would accept an empty list for them.
    uint64_t total = 0;
    for (size_t i = 0; i < polygons; ++i)
        total += counts[i] = r.U32(32 + 4 * i);
    // The points start right after the counts: with three polygons at 32 + 12 = 44.
    const auto points = Points(r, 32 + 4 * size_t{polygons}, total, IsSmall(type));
    if (!points)
        return false;
    if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16)
        p.PolyPolygon(*points, counts);
    else
        p.PolyPolyline(*points, counts);
    return true;
}

// The ten single-figure types share one layout, the point count at 24 and the points from 28, and
// differ in the player call they end in.
bool PlayPoly(TPlayer& p, const TRecord& r, uint32_t type)
{
    if (!r.Has(0, 28))
        return false;
    const auto points = Points(r, 28, r.U32(24), IsSmall(type));
    if (!points)
        return false;
    switch (type) {
    case EMR_POLYGON:
    case EMR_POLYGON16: {
        // A lone polygon goes through PolyPolygon with a single count covering its points, so both
        // kinds share one drawing path.
        const std::array<uint32_t, 1> count = {static_cast<uint32_t>(points->size())};
        p.PolyPolygon(*points, count);
        break;
    }
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
        p.Polyline(*points);
        break;
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
        p.PolyBezier(*points);
        break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
        p.PolyBezierTo(*points);
        break;
    // What remains is EMR_POLYLINETO and its 16-bit form, since PlayRecord sends no other types
    // here.
    default:
        p.PolylineTo(*points);
        break;
    }
    return true;
}

// The region data starts at 16 with a 32-byte header of its own, which holds the rectangle count
// at 24; the rectangles follow from 48. False is returned for sizes that do not fit, true when the
// region is merely not applied.
bool PlayClipRegion(TPlayer& p, const TRecord& r)
{
    if (!r.Has(0, 16))
        return false;
    const uint32_t size = r.U32(8), mode = r.U32(12);
    // Without region data, the copy mode removes the clipping and the other modes leave it as it
    // is.
    if (size == 0) {
        if (mode == RGN_COPY)
            p.ResetClip(); // no region: the whole canvas again
        return true;
    }
    if (size < 32 || !r.Has(16, size))
        return false;
    const uint32_t count = r.U32(24);
    // Keeps the reads below inside the region data: a size of 64 leaves room for (64 - 32) / 16 =
    // 2 rectangles. The subtraction cannot wrap, as sizes under 32 are refused above.
    if (count > (size - 32) / 16)
        return false;
    // The rectangles are in reference-device pixels: only the fixed step maps them.
    const TXForm fixed = p.FixedStep();
    TRegion region;
    // Each rectangle adds at most a span to each of its rows: a region past the span limit is left unbuilt.
    size_t spans = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 48 + 16 * i;
        const TRect rect = p.LimitedRect(fixed.Apply(Pt(r, at)), fixed.Apply(Pt(r, at + 8)));
        // Adds the rectangle's height in canvas rows, an upper estimate: two rectangles of 100
        // rows count as 200 even where they overlap. Going past the limit leaves the clip
        // unchanged and playback goes on.
        spans += static_cast<size_t>(std::max(0, rect.Bottom - rect.Top));
        if (spans > kMaxClipSpans)
            return true;
        region.AddRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    }
    p.CombineClip(region, static_cast<int32_t>(mode));
    return true;
}

// Plays one record; false when it is damaged, which ends the playback.
bool PlayRecord(TPlayer& p, uint32_t type, const TRecord& r)
{
    // A reference, not a copy: what is written through it is the state that later records draw
    // with.
    TDCState& s = p.State();
    // The size counts from the record's start, including the 8 bytes of type and size, so need(12)
    // asks for one 32-bit field. It has to come before the fields are read.
    const auto need = [&](size_t size) { return r.Has(0, size); };
    switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        return PlayPoly(p, r, type);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        return PlayPolyPoly(p, r, type);
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_OFFSETCLIPRGN: {
        if (!need(16))
            return false;
        // These records share one layout, a single pair at 8; the type decides whether it is an
        // extent, an origin, a position or an offset.
        const TPointD v = Pt(r, 8);
        if (type == EMR_SETWINDOWEXTEX)
            s.WindowExt = v;
        else if (type == EMR_SETWINDOWORGEX)
            s.WindowOrg = v;
        else if (type == EMR_SETVIEWPORTEXTEX)
            s.ViewportExt = v;
        else if (type == EMR_SETVIEWPORTORGEX)
            s.ViewportOrg = v;
        else if (type == EMR_MOVETOEX)
            p.MoveTo(v);
        else if (type == EMR_LINETO)
            p.LineTo(v);
        else
            p.OffsetClip(static_cast<int32_t>(v.X), static_cast<int32_t>(v.Y));
        return true;
    }
    case EMR_SETPIXELV:
        if (!need(20))
            return false;
        p.SetPixel(Pt(r, 8), ColorOf(r.U32(16)));
        return true;
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_RESTOREDC:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SELECTCLIPPATH: {
        if (!need(12))
            return false;
        // One 32-bit value at 8 serves this whole group. Signed settings, such as the number
        // RestoreDC takes, are cast back from it.
        const uint32_t v = r.U32(8);
        if (type == EMR_SETMAPMODE)
            s.MapMode = static_cast<int32_t>(v);
        else if (type == EMR_SETBKMODE)
            s.BkMode = static_cast<int32_t>(v);
        else if (type == EMR_SETPOLYFILLMODE)
            s.FillMode = v == WINDING ? WINDING : ALTERNATE;
        else if (type == EMR_SETROP2)
            s.Rop2 = static_cast<int32_t>(v);
        else if (type == EMR_SETTEXTALIGN)
            s.TextAlign = v;
        else if (type == EMR_SETTEXTCOLOR)
            s.TextColor = ColorOf(v);
        else if (type == EMR_SETBKCOLOR)
            s.BkColor = ColorOf(v);
        else if (type == EMR_RESTOREDC)
            p.RestoreDC(static_cast<int32_t>(v));
        else if (type == EMR_SELECTOBJECT)
            (v & kStockBit) != 0 ? p.SelectStockObject(v & ~kStockBit) : p.SelectObject(v);
        else if (type == EMR_DELETEOBJECT)
            p.DeleteObject(v);
        else
            p.SelectClipPath(static_cast<int32_t>(v));
        return true;
    }
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT:
    case EMR_ELLIPSE:
    case EMR_RECTANGLE: {
        if (!need(24))
            return false;
        const TPointD a = Pt(r, 8), b = Pt(r, 16);
        if (type == EMR_EXCLUDECLIPRECT)
            p.ExcludeClipRect(a, b);
        else if (type == EMR_INTERSECTCLIPRECT)
            p.IntersectClipRect(a, b);
        else if (type == EMR_ELLIPSE)
            p.Ellipse(a, b);
        else
            p.Rectangle(a, b);
        return true;
    }
    case EMR_ROUNDRECT:
        if (!need(32))
            return false;
        p.RoundRect(Pt(r, 8), Pt(r, 16), Pt(r, 24));
        return true;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
        if (!need(40))
            return false;
        const auto kind = type == EMR_CHORD ? TPlayer::TArcKind::Chord
                          : type == EMR_PIE ? TPlayer::TArcKind::Pie
                                            : TPlayer::TArcKind::Arc;
        // The first two points are the corners of the ellipse's box; the other two give the
        // directions at which the arc starts and ends.
        p.ArcShape(kind, Pt(r, 8), Pt(r, 16), Pt(r, 24), Pt(r, 32));
        return true;
    }
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        if (!need(24))
            return false;
        // Read as doubles so that the products cannot overflow and fractions are kept: an extent
        // of 1000 scaled by 3/2 becomes 1500. A zero denominator on either axis leaves both
        // extents as they were.
        const double xNum = r.I32(8), xDen = r.I32(12), yNum = r.I32(16), yDen = r.I32(20);
        TPointD& ext = type == EMR_SCALEVIEWPORTEXTEX ? s.ViewportExt : s.WindowExt;
        if (xDen != 0 && yDen != 0)
            ext = {ext.X * xNum / xDen, ext.Y * yNum / yDen};
        return true;
    }
    case EMR_SAVEDC:
        p.SaveDC();
        return true;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
        // The transform takes 24 bytes after the first 8; the modifying record adds its mode at
        // 32, hence 36.
        if (!need(type == EMR_SETWORLDTRANSFORM ? 32 : 36))
            return false;
        const TXForm x = XFormAt(r, 8);
        // Setting is treated as modifying with mode 4, which replaces the transform, so both
        // records pass the same check below.
        const uint32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U32(32);
        // Starts from the current transform, so an unknown mode changes nothing. Modes 2 and 3
        // differ in order: with a world that doubles and a new transform that moves by 10, the
        // coordinate 1 becomes 22 under mode 2 (move, then double) and 12 under mode 3.
        TXForm next = s.World;
        if (mode == 1)
            next = TXForm{};
        else if (mode == 2)
            next = x.Then(s.World);
        else if (mode == 3)
            next = s.World.Then(x);
        else if (mode == 4)
            next = x;
        // A transform that cannot be inverted or is not finite is refused, as the system refuses it.
        if (next.IsFinite() && next.M11 * next.M22 - next.M12 * next.M21 != 0)
            s.World = next;
        return true;
    }
    case EMR_CREATEPEN:
        if (!need(28))
            return false;
        // The width is stored as a pair, of which the x part at 16 is the pen's width; the colour
        // follows the pair at 24.
        Put(p, r, TLogPen{r.U32(12), static_cast<double>(r.I32(16)), ColorOf(r.U32(24))});
        return true;
    case EMR_EXTCREATEPEN: {
        if (!need(48))
            return false;
        // The pen's own fields start at 28, behind the offsets and sizes of a pattern bitmap:
        // style, width at 32, brush style at 36, colour at 40.
        const uint32_t brushStyle = r.U32(36);
        // A pen whose brush is hollow draws nothing; its pattern brushes draw in the pen's colour.
        const uint32_t style = brushStyle == 1 ? 5 : r.U32(28);
        // A cosmetic pen is one pixel wide whatever width it names.
        const double width = (style & 0x10000) != 0 ? r.U32(32) : 0;
        Put(p, r, TLogPen{style, width, ColorOf(r.U32(40))});
        return true;
    }
    case EMR_CREATEBRUSHINDIRECT:
        if (!need(24))
            return false;
        Put(p, r, TLogBrush{r.U32(12), ColorOf(r.U32(16)), r.U32(20)});
        return true;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
        if (!need(12))
            return false;
        Put(p, r, TLogBrush{5, 0, 0}); // pattern brushes are drawn hollow here
        return true;
    case EMR_CREATEPALETTE:
        if (!need(12))
            return false;
        // A palette has no effect on the drawing here, but it still takes its slot, so a later
        // select or delete of that index refers to this object and not to an older one.
        Put(p, r, TOtherObject{});
        return true;
    case EMR_EXTCREATEFONTINDIRECTW: {
        // The font record starts at 12, after the slot number, and its face name at 40. Having 40
        // bytes also keeps the subtraction for the face's length from wrapping.
        if (!need(40))
            return false;
        TLogFont font;
        font.Height = r.I32(12);
        font.Weight = r.I32(28);
        font.Italic = r.U8(32) != 0;
        font.Underline = r.U8(33) != 0;
        font.StrikeOut = r.U8(34) != 0;
        // The face name has room for 32 UTF-16 units, 64 bytes, but a shorter record is accepted
        // with what it holds: one of 60 bytes gives 20 bytes, or 10 units.
        font.Face = Utf8OfUtf16(r.Bytes(40, std::min<size_t>(64, r.Size() - 40)));
        Put(p, r, font);
        return true;
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        return PlayText(p, r, type == EMR_EXTTEXTOUTW);
    // The path records carry no fields, so there is no length to check. The player holds the path
    // between them.
    case EMR_BEGINPATH:
        p.BeginPath();
        return true;
    case EMR_ENDPATH:
        p.EndPath();
        return true;
    case EMR_CLOSEFIGURE:
        p.CloseFigure();
        return true;
    case EMR_FILLPATH:
        p.FillPath();
        return true;
    case EMR_STROKEPATH:
        p.StrokePath();
        return true;
    case EMR_STROKEANDFILLPATH:
        p.StrokeAndFillPath();
        return true;
    case EMR_ABORTPATH:
        p.AbortPath();
        return true;
    case EMR_EXTSELECTCLIPRGN:
        return PlayClipRegion(p, r);
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        // The stretching record has the same fields plus the source width and height at 100 and
        // 104.
        if (!need(type == EMR_BITBLT ? 100 : 108))
            return false;
        // The second pair is a width and height, not a corner, so the far corner is formed by
        // adding it to the first.
        const TPointD at = Pt(r, 24), size = Pt(r, 32);
        const TPointD end{at.X + size.X, at.Y + size.Y};
        // Offset 88 is the size of the bitmap header, the second of the four fields PlayDIB reads
        // from 84. It is tested here because a record without a bitmap still has to fill its
        // rectangle.
        if (r.U32(88) == 0) {
            p.PatBlt(at, end, r.U32(40)); // no source bitmap: a fill with the brush
            return true;
        }
        // A plain block transfer stores no source size: it copies without scaling, so the
        // destination's width and height are used for the source too.
        const int32_t srcW = type == EMR_BITBLT ? r.I32(32) : r.I32(100);
        const int32_t srcH = type == EMR_BITBLT ? r.I32(36) : r.I32(104);
        return PlayDIB(p, r, 84, r.I32(44), r.I32(48), srcW, srcH, at, end, r.U32(40));
    }
    case EMR_SETDIBITSTODEVICE: {
        if (!need(76))
            return false;
        const TPointD at = Pt(r, 24);
        const int32_t w = r.I32(40), h = r.I32(44);
        // This record names neither a destination size nor a raster operation: the source size
        // serves as both sizes, and the pixels are copied plainly.
        return PlayDIB(p, r, 48, r.I32(32), r.I32(36), w, h, at, {at.X + w, at.Y + h}, SRCCOPY);
    }
    case EMR_STRETCHDIBITS: {
        if (!need(80))
            return false;
        // The destination size stands at the end of the fixed part, at 72, after the raster
        // operation at 68, which is why 80 bytes are needed.
        const TPointD at = Pt(r, 24), size = Pt(r, 72);
        return PlayDIB(p, r, 48, r.I32(32), r.I32(36), r.I32(40), r.I32(44), at, {at.X + size.X, at.Y + size.Y},
                       r.U32(68));
    }
    // Returning true matters here: an unhandled type is skipped by its size and playback
    // continues.
    default:
        return true; // comments, palettes and the records this player does not draw
    }
}

// Calls Visit(type, record) for each whole record after the header until the end record or a damaged size.
template <class F>
void ForEachRecord(std::span<const uint8_t> bytes, F&& visit)
{
    size_t at = 0;
    while (at < bytes.size()) {
        // This view runs to the end of the file because the record's size is not known yet. The
        // visitor gets one cut to that size, so a record's field checks cannot reach into the next
        // record.
        const TRecord head(bytes.subspan(at));
        if (!head.Has(0, 8))
            return;
        const uint32_t type = head.U32(0), size = head.U32(4);
        // A size of at least 8 guarantees that the loop advances, and comparing it with the bytes
        // left avoids an overflowing sum.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at || type == EMR_EOF)
            return;
        // The header is not visited, but its stored size is still stepped over, so longer headers
        // work: one of 108 bytes puts the first record at 108.
        if (type != EMR_HEADER && !visit(type, TRecord(bytes.subspan(at, size))))
            return;
        at += size;
    }
}

} // namespace

// Recognises an enhanced metafile by its first record's type, the signature at 40 and a header
// size from 88 bytes up to the length of the file. TMetafile::LoadFromBytes tries the Windows
// format when this gives nothing. The length test must come first, since the others read fields.
std::optional<TEnhancedMetafileInfo> EnhancedMetafileInfo(std::span<const uint8_t> Bytes)
{
    const TRecord h(Bytes);
    if (!h.Has(0, kMinHeaderSize) || h.U32(0) != EMR_HEADER || h.U32(40) != kSignature || h.U32(4) < kMinHeaderSize ||
        h.U32(4) > Bytes.size())
        return std::nullopt;
    TEnhancedMetafileInfo info;
    // The two rectangles have different units: the bounds are in reference-device pixels, the
    // frame in hundredths of a millimetre.
    info.Bounds = {h.I32(8), h.I32(12), h.I32(16), h.I32(20)};
    info.Frame = {h.I32(24), h.I32(28), h.I32(32), h.I32(36)};
    info.Handles = h.U16(56);
    info.DevicePixels = {h.I32(72), h.I32(76)};
    info.DeviceMillimeters = {h.I32(80), h.I32(84)};
    return info;
}

// Checks the header again and draws nothing if it fails. The records' drawing tools may end up on
// the canvas, so TMetafile::Play saves and restores the caller's around this call.
void PlayEnhancedMetafile(std::span<const uint8_t> Bytes, const TPlayTarget& Target)
{
    const std::optional<TEnhancedMetafileInfo> info = EnhancedMetafileInfo(Bytes);
    if (!info)
        return;
    // Reference pixels per millimetre; a header without a device is taken at the platform's resolution.
    double ppmmX = 96 / 25.4, ppmmY = 96 / 25.4;
    // The four sizes must be positive together, or both axes keep the default. A device of 1920
    // pixels over 508 mm gives about 3.78 pixels per millimetre, the same as 96 / 25.4.
    if (info->DevicePixels.cx > 0 && info->DeviceMillimeters.cx > 0 && info->DevicePixels.cy > 0 &&
        info->DeviceMillimeters.cy > 0) {
        ppmmX = static_cast<double>(info->DevicePixels.cx) / info->DeviceMillimeters.cx;
        ppmmY = static_cast<double>(info->DevicePixels.cy) / info->DeviceMillimeters.cy;
    }
    // The frame (hundredths of a millimetre) onto the destination; a frame without area falls back to the bounds.
    const double destW = static_cast<double>(Target.Dest.Right) - Target.Dest.Left;
    const double destH = static_cast<double>(Target.Dest.Bottom) - Target.Dest.Top;
    TXForm fixed;
    const double frameW = static_cast<double>(info->Frame.Right) - info->Frame.Left;
    const double frameH = static_cast<double>(info->Frame.Bottom) - info->Frame.Top;
    if (frameW > 0 && frameH > 0) {
        // A reference pixel is 100 / ppmm hundredths of a millimetre, and destination over frame
        // scales those. With 4 pixels per millimetre, a frame 10000 wide and a destination of 200,
        // the factor is 25 * 200 / 10000 = 0.5: the frame's 400 pixels fill 200.
        fixed.M11 = 100 / ppmmX * destW / frameW;
        fixed.M22 = 100 / ppmmY * destH / frameH;
        // Moves the frame's corner onto the destination's. If that frame starts at 1000 and the
        // destination at 50, Dx is 50 - 20 = 30, and the frame's left edge, reference pixel 40,
        // lands on 40 * 0.5 + 30 = 50.
        fixed.Dx = Target.Dest.Left - info->Frame.Left * destW / frameW;
        fixed.Dy = Target.Dest.Top - info->Frame.Top * destH / frameH;
    } else {
        // The bounds include their last pixel, hence the 1: from 0 to 99 is 100 pixels wide.
        const double boundsW = static_cast<double>(info->Bounds.Right) - info->Bounds.Left + 1;
        const double boundsH = static_cast<double>(info->Bounds.Bottom) - info->Bounds.Top + 1;
        if (boundsW <= 0 || boundsH <= 0)
            return;
        fixed.M11 = destW / boundsW;
        fixed.M22 = destH / boundsH;
        // The bounds are already in reference pixels, so the scale applies to them directly, with
        // no step through millimetres.
        fixed.Dx = Target.Dest.Left - info->Bounds.Left * fixed.M11;
        fixed.Dy = Target.Dest.Top - info->Bounds.Top * fixed.M22;
    }
    // The object table is sized from the header's handle count, with at least one slot even when
    // the header says 0.
    TPlayer player(Target.Canvas, std::max<size_t>(info->Handles, 1), fixed);
    player.SetDeviceResolution(ppmmX, ppmmY);
    ForEachRecord(Bytes, [&](uint32_t type, const TRecord& r) { return PlayRecord(player, type, r); });
}

} // namespace qm::metafile
