// The Windows metafile records: 16-bit coordinates and object table slots filled lowest first. Their window is
// mapped onto the destination whatever mapping mode they choose, as the system plays a picture it scales.
#include "platform/gfx/metafile_player.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace qm::metafile {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
// Eighteen bytes are the nine 16-bit words that LayoutOf checks for in the header's own size
// field.
constexpr size_t kHeaderSize = 18;
// This is also the least size a record can have: ForEachRecord refuses anything shorter, which
// keeps its walk moving forward.
constexpr size_t kParams = 6; // parameters start after the size (32 bits) and the function (16 bits)

// The records this player draws or follows, by function number.
enum : uint16_t
{
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_CREATEPALETTE = 0x00F7,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};

// Where the records start, and the placeable header's box when there is one.
struct TLayout
{
    size_t RecordsAt = 0;
    // How many object slots the header asks for. It is read from a 16-bit field, so it cannot
    // exceed kMaxObjects when it sizes the player's table.
    size_t Objects = 0;
    bool Placeable = false;
    // The box and Inch are filled only when Placeable is true; otherwise they stay 0 and InfoOf
    // looks for a window record instead.
    int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint16_t Inch = 0;
};

// Finds the standard header, at byte 0 or straight after a placeable header, and gives nothing
// unless its type and size fields fit. Both public entry points go through here, so a file that
// fails these checks has neither a picture size nor a playback.
std::optional<TLayout> LayoutOf(std::span<const uint8_t> bytes)
{
    const TRecord file(bytes);
    TLayout layout;
    size_t at = 0;
    // U32 gives 0 on a file shorter than four bytes, so the key test needs no length check before
    // it. A file with the key but fewer than 22 bytes leaves at as 0, and is then refused because
    // the key's low word, 0xCDD7, is neither type 1 nor 2.
    if (file.U32(0) == kPlaceableKey && file.Has(0, kPlaceableSize)) {
        layout.Placeable = true;
        layout.Left = file.I16(6);
        layout.Top = file.I16(8);
        layout.Right = file.I16(10);
        layout.Bottom = file.I16(12);
        layout.Inch = file.U16(14);
        at = kPlaceableSize;
    }
    // The header: type 1 (memory) or 2 (disk), nine words long.
    if (!file.Has(at, kHeaderSize) || (file.U16(at) != 1 && file.U16(at) != 2) || file.U16(at + 2) != 9)
        return std::nullopt;
    layout.Objects = file.U16(at + 10);
    // With a placeable header the records start at 22 + 18 = 40, without one at 18.
    layout.RecordsAt = at + kHeaderSize;
    return layout;
}

// Calls Visit(function, record) for each whole record until the end record, a damaged size or Visit's false.
template <class F>
void ForEachRecord(std::span<const uint8_t> bytes, size_t at, F&& visit)
{
    // The loop keeps at within the data: a record is accepted only if it ends at or before the
    // last byte, so the subspan below is always in range.
    while (at < bytes.size()) {
        const TRecord head(bytes.subspan(at));
        if (!head.Has(0, kParams))
            return;
        // The size field counts 16-bit words. The doubling is done in 64 bits because a damaged
        // count such as 0x80000001 would wrap to 2 in 32 bits.
        const uint64_t size = uint64_t{head.U32(0)} * 2;
        if (size < kParams || size > bytes.size() - at)
            return; // a record that does not fit ends the playback here
        const uint16_t function = head.U16(4);
        if (function == META_EOF)
            return;
        // The visitor gets the record with its size and function still in front, so offsets in the
        // visitors count from the record's start and the first parameter is at 6.
        if (!visit(function, TRecord(bytes.subspan(at, static_cast<size_t>(size)))))
            return;
        at += static_cast<size_t>(size);
    }
}

// Windows metafiles store most parameters last argument first, so a point's y usually comes before
// its x. The arguments follow that order: Pt(r, 6, 8) takes y from 6 and x from 8. A read past the
// record gives 0, so callers check the length first.
TPointD Pt(const TRecord& r, size_t yAt, size_t xAt)
{
    return {static_cast<double>(r.I16(xAt)), static_cast<double>(r.I16(yAt))};
}

// Count points of (x, y) 16-bit pairs from At; empty when they do not fit.
std::optional<std::vector<TPointD>> Points(const TRecord& r, size_t at, size_t count)
{
    // The length is checked before the vector is made, so a false count cannot cause an allocation
    // larger than the record's own bytes justify.
    if (!r.Has(at, count * 4))
        return std::nullopt;
    std::vector<TPointD> out(count);
    // Point arrays hold x before y, unlike the single points that Pt reads.
    for (size_t i = 0; i < count; ++i)
        out[i] = {static_cast<double>(r.I16(at + 4 * i)), static_cast<double>(r.I16(at + 4 * i + 2))};
    return out;
}

// A DIB of a record from At: the header with its colour table, and the bits after them.
bool PlayWmfDIB(TPlayer& player, const TRecord& r, size_t at, int32_t xSrc, int32_t ySrc, int32_t srcW, int32_t srcH,
                TPointD a, TPointD b, uint32_t rop)
{
    // 40 bytes is the size of a BITMAPINFOHEADER; the depth at 14 and the colour count at 32 are
    // read only once that much is known to be there.
    if (!r.Has(at, 40))
        return false;
    const uint32_t headerSize = r.U32(at);
    const uint16_t depth = r.U16(at + 14);
    const uint32_t used = r.U32(at + 32);
    // A colour count of 0 stands for the full table of the depth. At 4 bits per pixel that is 16
    // entries of 4 bytes, so a 40-byte header gives headerLen 40 + 64 = 104.
    const uint64_t table = depth <= 8 ? (used != 0 ? used : (uint64_t{1} << depth)) : 0;
    // The sum is kept in 64 bits, since both the header size and the colour count come from the
    // file and could overflow 32 bits together.
    const uint64_t headerLen = uint64_t{headerSize} + 4 * table;
    if (headerSize < 40 || table > 256 || !r.Has(at, static_cast<size_t>(headerLen)))
        return false;
    const std::span<const uint8_t> header = r.Bytes(at, static_cast<size_t>(headerLen));
    // The Has check above guarantees that at + headerLen is not past the record's end, so this
    // subtraction cannot wrap. The bits run to the end of the record, including any padding.
    const std::span<const uint8_t> bits = r.Bytes(at + static_cast<size_t>(headerLen), r.Size() - at - headerLen);
    // PlayRecord returns this result as its own, so a bitmap that StretchDIB refuses ends the
    // playback just as a short record does.
    return player.StretchDIB(header, bits, xSrc, ySrc, srcW, srcH, a, b, rop);
}

void CreateObject(TPlayer& player, TGdiObject object)
{
    // The system gives a new object the lowest free slot; with none free the creation fails.
    if (const std::optional<size_t> slot = player.FreeSlot())
        player.PutObject(*slot, std::move(object));
}

std::string FaceOf(const TRecord& r, size_t at)
{
    std::string face;
    // The name ends at the first zero byte, after 32 bytes or at the end of the record, so it need
    // not be terminated.
    for (size_t i = 0; i < 32 && r.Has(at + i, 1) && r.U8(at + i) != 0; ++i)
        face.push_back(static_cast<char>(r.U8(at + i)));
    return Utf8OfAnsi(std::span(reinterpret_cast<const uint8_t*>(face.data()), face.size()));
}

// Plays one record; false when it is damaged, which ends the playback.
bool PlayRecord(TPlayer& p, uint16_t function, const TRecord& r)
{
    // This refers to the player's live state, so plain settings are written straight into it,
    // while drawing, objects and saved states go through the player's methods.
    TDCState& s = p.State();
    // Checks for that many parameter bytes after the 6-byte prefix: need(4) makes offsets 6 to 9
    // readable. Each case asks before it reads, because a short read would give 0 and look like a
    // real value.
    const auto need = [&](size_t params) { return r.Has(kParams, params); };
    switch (function) {
    case META_SETBKCOLOR:
        if (!need(4))
            return false;
        s.BkColor = ColorOf(r.U32(6));
        return true;
    case META_SETTEXTCOLOR:
        if (!need(4))
            return false;
        s.TextColor = ColorOf(r.U32(6));
        return true;
    case META_SETBKMODE:
    case META_SETMAPMODE:
    case META_SETROP2:
    case META_SETPOLYFILLMODE:
    case META_SETTEXTALIGN:
    case META_RESTOREDC:
    case META_SELECTOBJECT:
    case META_DELETEOBJECT: {
        if (!need(2))
            return false;
        const uint16_t v = r.U16(6);
        // The mapping mode is only stored here: PlayWindowsMetafile turns off following it, so it
        // does not change how the window is mapped.
        if (function == META_SETBKMODE)
            s.BkMode = v;
        else if (function == META_SETMAPMODE)
            s.MapMode = v;
        else if (function == META_SETROP2)
            s.Rop2 = v;
        else if (function == META_SETPOLYFILLMODE)
            s.FillMode = v == WINDING ? WINDING : ALTERNATE;
        else if (function == META_SETTEXTALIGN)
            s.TextAlign = v;
        else if (function == META_RESTOREDC)
            p.RestoreDC(static_cast<int16_t>(v));
        else if (function == META_SELECTOBJECT)
            p.SelectObject(v);
        else
            p.DeleteObject(v);
        // All eight records carry a single 16-bit value. RestoreDC alone takes it as signed, so
        // 0xFFFF becomes -1, which goes back one saved state.
        return true;
    }
    case META_SAVEDC:
        p.SaveDC();
        return true;
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_OFFSETWINDOWORG:
    case META_MOVETO:
    case META_LINETO:
    case META_OFFSETCLIPRGN: {
        if (!need(4))
            return false;
        const TPointD v = Pt(r, 6, 8);
        if (function == META_SETWINDOWORG)
            s.WindowOrg = v;
        else if (function == META_SETWINDOWEXT)
            s.WindowExt = v;
        else if (function == META_OFFSETWINDOWORG)
            s.WindowOrg = {s.WindowOrg.X + v.X, s.WindowOrg.Y + v.Y};
        else if (function == META_MOVETO)
            p.MoveTo(v);
        else if (function == META_LINETO)
            p.LineTo(v);
        else
            p.OffsetClip(static_cast<int32_t>(v.X), static_cast<int32_t>(v.Y));
        return true;
    }
    case META_SCALEWINDOWEXT: {
        if (!need(8))
            return false;
        const double yDen = r.I16(6), yNum = r.I16(8), xDen = r.I16(10), xNum = r.I16(12);
        // A zero denominator leaves the window as it was and the playback goes on. The arithmetic
        // is in doubles, so an extent of 25 scaled by 1/2 becomes 12.5 and repeated scaling loses
        // no whole units.
        if (xDen != 0 && yDen != 0)
            s.WindowExt = {s.WindowExt.X * xNum / xDen, s.WindowExt.Y * yNum / yDen};
        return true;
    }
    case META_EXCLUDECLIPRECT:
    case META_INTERSECTCLIPRECT:
    case META_ELLIPSE:
    case META_RECTANGLE: {
        if (!need(8))
            return false;
        // Reading the later pair first makes a the left top corner and b the right bottom one.
        const TPointD a = Pt(r, 10, 12), b = Pt(r, 6, 8); // bottom, right, top, left
        if (function == META_EXCLUDECLIPRECT)
            p.ExcludeClipRect(a, b);
        else if (function == META_INTERSECTCLIPRECT)
            p.IntersectClipRect(a, b);
        else if (function == META_ELLIPSE)
            p.Ellipse(a, b);
        else
            p.Rectangle(a, b);
        return true;
    }
    case META_ROUNDRECT:
        if (!need(12))
            return false;
        // In argument order these are left top, right bottom and the corner's width and height, so
        // the record is read from its end backwards.
        p.RoundRect(Pt(r, 14, 16), Pt(r, 10, 12), Pt(r, 6, 8));
        return true;
    case META_ARC:
    case META_CHORD:
    case META_PIE: {
        if (!need(16))
            return false;
        const auto kind = function == META_ARC     ? TPlayer::TArcKind::Arc
                          : function == META_CHORD ? TPlayer::TArcKind::Chord
                                                   : TPlayer::TArcKind::Pie;
        // The box corners come first, then the start and end points of the arc; the end point is
        // the one stored nearest the record's front.
        p.ArcShape(kind, Pt(r, 18, 20), Pt(r, 14, 16), Pt(r, 10, 12), Pt(r, 6, 8));
        return true;
    }
    case META_SETPIXEL:
        if (!need(8))
            return false;
        p.SetPixel(Pt(r, 10, 12), ColorOf(r.U32(6)));
        return true;
    case META_PATBLT: {
        if (!need(12))
            return false;
        const TPointD at = Pt(r, 14, 16), size = Pt(r, 10, 12);
        // The record gives a position and a size, while PatBlt wants two corners. Adding in
        // doubles cannot overflow as 16-bit values would.
        p.PatBlt(at, {at.X + size.X, at.Y + size.Y}, r.U32(6));
        return true;
    }
    case META_POLYGON:
    case META_POLYLINE: {
        if (!need(2))
            return false;
        const auto points = Points(r, 8, r.U16(6));
        if (!points)
            return false;
        if (function == META_POLYLINE) {
            p.Polyline(*points);
        } else {
            // A single polygon goes through PolyPolygon as a list of one, so both records share
            // the same filling and outlining.
            const std::array<uint32_t, 1> count = {static_cast<uint32_t>(points->size())};
            p.PolyPolygon(*points, count);
        }
        return true;
    }
    case META_POLYPOLYGON: {
        if (!need(2))
            return false;
        // The layout is the number of polygons at 6, one 16-bit point count for each from 8, then
        // all the points in one run. With two polygons of 3 and 4 points, the points start at 12
        // and there are 7 of them.
        const size_t polygons = r.U16(6);
        if (!r.Has(8, polygons * 2))
            return false;
        std::vector<uint32_t> counts(polygons);
        size_t total = 0;
        for (size_t i = 0; i < polygons; ++i)
            total += counts[i] = r.U16(8 + 2 * i);
        const auto points = Points(r, 8 + 2 * polygons, total);
        if (!points)
            return false;
        p.PolyPolygon(*points, counts);
        return true;
    }
    case META_TEXTOUT: {
        if (!need(2))
            return false;
        const int16_t length = r.I16(6);
        // The string is padded to a whole number of words and the position follows it: a length of
        // 5 gives 6, so y is at 14 and x at 16. A negative length is raised to 0 first, because as
        // a size_t it would become huge; the next test then refuses it.
        const size_t padded = (static_cast<size_t>(std::max<int16_t>(length, 0)) + 1) & ~size_t{1};
        if (length < 0 || !r.Has(8, padded + 4))
            return false;
        p.Text(Pt(r, 8 + padded, 10 + padded), Utf8OfAnsi(r.Bytes(8, static_cast<size_t>(length))), 0, nullptr,
               nullptr);
        return true;
    }
    case META_EXTTEXTOUT: {
        if (!need(8))
            return false;
        const int16_t length = r.I16(10);
        const uint16_t options = r.U16(12);
        const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        // The rectangle is in the record only when one of these options is set. It takes 8 bytes,
        // which moves the text from 14 to 22.
        const size_t textAt = hasRect ? 22 : 14;
        if (length < 0 || !r.Has(textAt, static_cast<size_t>(length)))
            return false;
        // The rectangle is stored left, top, right, bottom, so Pt's order does not apply. Without
        // a rectangle these reads fall on other bytes, and the values are dropped by passing null
        // below.
        const TPointD a = {static_cast<double>(r.I16(14)), static_cast<double>(r.I16(16))};
        const TPointD b = {static_cast<double>(r.I16(18)), static_cast<double>(r.I16(20))};
        p.Text(Pt(r, 6, 8), Utf8OfAnsi(r.Bytes(textAt, static_cast<size_t>(length))), options, hasRect ? &a : nullptr,
               hasRect ? &b : nullptr);
        return true;
    }
    case META_STRETCHDIB: {
        if (!need(22))
            return false;
        const TPointD at = Pt(r, 24, 26), size = Pt(r, 20, 22);
        // The source arguments are x, y, width and height, stored in the opposite order from 12 to
        // 18. The word at 10, before them, is not used.
        return PlayWmfDIB(p, r, 28, r.I16(18), r.I16(16), r.I16(14), r.I16(12), at, {at.X + size.X, at.Y + size.Y},
                          r.U32(6));
    }
    case META_DIBSTRETCHBLT: {
        if (!need(20))
            return false;
        if (r.Size() <= 28 + 2)
            return true; // the form without a bitmap fills with the brush, which this player leaves out
        const TPointD at = Pt(r, 22, 24), size = Pt(r, 18, 20);
        // This record has no extra word after the raster operation, so every field and the bitmap
        // sit two bytes earlier than in META_STRETCHDIB.
        return PlayWmfDIB(p, r, 26, r.I16(16), r.I16(14), r.I16(12), r.I16(10), at, {at.X + size.X, at.Y + size.Y},
                          r.U32(6));
    }
    case META_DIBBITBLT: {
        if (!need(16))
            return false;
        // A record this short has no room for a bitmap. It is passed over and the playback goes
        // on, where PlayWmfDIB would have returned false and ended it.
        if (r.Size() <= 24 + 2)
            return true;
        const TPointD at = Pt(r, 18, 20), size = Pt(r, 14, 16);
        // Nothing is scaled here: the record has one width and height, at 16 and 14, used for both
        // the source and the destination.
        return PlayWmfDIB(p, r, 22, r.I16(12), r.I16(10), r.I16(16), r.I16(14), at, {at.X + size.X, at.Y + size.Y},
                          r.U32(6));
    }
    case META_CREATEPENINDIRECT:
        if (!need(10))
            return false;
        // The width is stored as a point, of which only x at 8 is used; the colour therefore
        // starts at 12.
        CreateObject(p, TLogPen{r.U16(6), static_cast<double>(r.I16(8)), ColorOf(r.U32(12))});
        return true;
    case META_CREATEBRUSHINDIRECT:
        if (!need(8))
            return false;
        CreateObject(p, TLogBrush{r.U16(6), ColorOf(r.U32(8)), r.U16(12)});
        return true;
    case META_CREATEFONTINDIRECT: {
        if (!need(18))
            return false;
        TLogFont font;
        font.Height = r.I16(6);
        font.Weight = r.I16(14);
        font.Italic = r.U8(16) != 0;
        font.Underline = r.U8(17) != 0;
        font.StrikeOut = r.U8(18) != 0;
        // The length check covers only the fields before the name, so a record that stops at 24 is
        // accepted and gives an empty name.
        font.Face = FaceOf(r, 24);
        CreateObject(p, font);
        return true;
    }
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
        // The brush must still take a slot. Later records name objects by slot number, so leaving
        // one out would shift the objects created after it.
        CreateObject(p, TLogBrush{5, 0, 0}); // a pattern brush: drawn hollow here
        return true;
    case META_CREATEPALETTE:
    case META_CREATEREGION:
        CreateObject(p, TOtherObject{});
        return true;
    default:
        return true; // records this player does not draw are passed over
    }
}

} // namespace

namespace {

// The picture of a metafile whose header has been read.
TWindowsMetafileInfo InfoOf(std::span<const uint8_t> Bytes, const TLayout& Layout)
{
    // Org and Ext start at zero and stay so when no window record is found.
    TWindowsMetafileInfo info;
    info.Placeable = Layout.Placeable;
    if (Layout.Placeable) {
        info.Org = {static_cast<double>(Layout.Left), static_cast<double>(Layout.Top)};
        // The edges are widened to double before subtracting, so a box from -32768 to 32767 gives
        // 65535. The extent is negative when the right or bottom edge is the smaller one.
        info.Ext = {static_cast<double>(Layout.Right) - Layout.Left, static_cast<double>(Layout.Bottom) - Layout.Top};
        info.Inch = Layout.Inch;
        return info;
    }
    // Without the placeable header the picture is its window, as its first records set it.
    // Records before the window (the mapping mode, a saved state) are passed over; a window record too short for
    // its point is damaged and ends the search, as it ends the playback.
    ForEachRecord(Bytes, Layout.RecordsAt, [&](uint16_t function, const TRecord& r) {
        if ((function == META_SETWINDOWORG || function == META_SETWINDOWEXT) && !r.Has(kParams, 4))
            return false;
        if (function == META_SETWINDOWORG)
            info.Org = Pt(r, 6, 8);
        else if (function == META_SETWINDOWEXT)
            info.Ext = Pt(r, 6, 8);
        // The search goes on until both extents are non-zero. An origin therefore counts only if
        // it comes before that point; a later one takes effect during playback.
        return info.Ext.X == 0 || info.Ext.Y == 0;
    });
    return info;
}

} // namespace

// Reads the picture's size without a canvas or a player, by the same InfoOf that the playback
// uses, so both start from the same window.
std::optional<TWindowsMetafileInfo> WindowsMetafileInfo(std::span<const uint8_t> Bytes)
{
    const std::optional<TLayout> layout = LayoutOf(Bytes);
    if (!layout)
        return std::nullopt;
    return InfoOf(Bytes, *layout);
}

// Sets up the mapping before any record runs, then plays the records in order until the end record
// or a damaged one. What was drawn before a damaged record stays on the canvas.
void PlayWindowsMetafile(std::span<const uint8_t> Bytes, const TPlayTarget& Target)
{
    const std::optional<TLayout> layout = LayoutOf(Bytes);
    if (!layout)
        return;
    const TWindowsMetafileInfo info = InfoOf(Bytes, *layout);
    TXForm fixed;
    // The fixed step only moves the picture to the destination's corner; the scaling comes from
    // the window and viewport extents. For a window of 1000 by 500 at the origin and a destination
    // from (10, 20) to (210, 120), the logical point (500, 250) becomes (100, 50) and then (110,
    // 70).
    fixed.Dx = Target.Dest.Left;
    fixed.Dy = Target.Dest.Top;
    TPlayer player(Target.Canvas, layout->Objects, fixed);
    player.SetPageFollowsMapMode(false);
    TDCState& s = player.State();
    // The window is set before the first record, so that a placeable file that sets none is still
    // scaled, and drawing ahead of a window record already uses the picture's size. Window records
    // met during playback replace these values.
    s.WindowOrg = info.Org;
    s.WindowExt = info.Ext;
    s.ViewportExt = {static_cast<double>(Target.Dest.Right) - Target.Dest.Left,
                     static_cast<double>(Target.Dest.Bottom) - Target.Dest.Top};
    ForEachRecord(Bytes, layout->RecordsAt,
                  [&](uint16_t function, const TRecord& r) { return PlayRecord(player, function, r); });
}

} // namespace qm::metafile
