// The marks as the objects of a vector view, both ways, and drawn into a picture through a view of their own.
#include "codecs/params/imaging_annot.h"

#include "codecs/params/io_params.h"
#include "codecs/params/io_params_owner.h"
#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/exceptions.h"
#include "platform/base/system_colours.h"
#include "platform/gfx/font.h"
#include "processing/component/vector_services.h"
#include "processing/component/view_services.h"
#include "render/interface_utils.h"

#include <algorithm>
#include <cstring>

namespace qm::annot_vector {
namespace {

using namespace qm::annot;

// A highlighted line is drawn half transparent; a view's line counts as highlighted below this opacity.
constexpr int32_t kHighlightOpacity = 127;
// MarkOf compares a line's or polyline's opacity with this. The 127 written by SetStroke reads
// back as highlighted and 255 as not; a view object at 199 counts as highlighted, one at 200 does
// not.
constexpr int32_t kHighlightedBelow = 200;
// Bits from 0x80 upwards are dropped before a view object's kind is compared with the known kinds,
// so 0x85 is treated as 5.
constexpr size_t kLowKindBits = 0x7F;

// Raises instead of returning null, so callers can use the reference unchecked. Both copy methods
// call it before they change anything.
TCVVectorServices& VectorServicesOf(TCVViewServices& View)
{
    TCVVectorServices* services = View.GetVectorView();
    if (services == nullptr)
        throw EInvalidCast("the view holds no vector objects");
    return *services;
}

// Points and bounds come from the file: the sum is taken in 64 bits and held in the 32-bit range.
TPoint Offset(const TPoint& P, int64_t Dx, int64_t Dy)
{
    // Dx and Dy are 64-bit, which widens the sum before it is clamped: 2147483600 + 100 gives
    // 2147483647 instead of wrapping round.
    return TPoint{qm::ClampToInt32(P.X + Dx), qm::ClampToInt32(P.Y + Dy)};
}

// A line may run right to left or bottom to top, while a mark's bounds need their smaller
// coordinates first.
TRect Normalised(const TRect& R)
{
    return TRect{std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
                 std::max(R.Top, R.Bottom)};
}

LOGFONTA FontOf(const TCVImagingObject& Mark)
{
    LOGFONTA font;
    font.lfHeight = Mark.Field(kFontHeight);
    font.lfWeight = Mark.Field(kFontWeight);
    font.lfItalic = Mark.Attributes[kFontItalic];
    font.lfUnderline = Mark.Attributes[kFontUnderline];
    font.lfStrikeOut = Mark.Attributes[kFontStrikeOut];
    return font;
}

// Lines and freehand strokes: the pen of colour 1 and the line size, half transparent when highlighted.
void SetStroke(TCVVectorServices& V, int32_t H, const TCVImagingObject& Mark)
{
    V.SetObjPenColor(H, Mark.GetColour(1));
    V.SetObjPenStyle(H, psSolid);
    V.SetObjPenWidth(H, Mark.Field(kLineSize));
    V.SetObjTransparency(H, Mark.GetHighlighting() ? kHighlightOpacity : 255);
}

void SetBrush(TCVVectorServices& V, int32_t H, TBrushStyle Style)
{
    V.SetObjBrushStyle(H, Style);
    V.SetObjMemoCharsBrushStyle(H, Style);
}

// Shared by the four text types. A note has a solid brush in colour 1 and a pen in colour 2; the
// others have a clear brush and a pen in colour 1. MarkOf tells the two apart by that brush, so
// text from a file and text stamps come back as typed text.
void SetMemo(TCVVectorServices& V, int32_t H, const TCVImagingObject& Mark)
{
    V.SetObjRect(H, Mark.GetBounds());
    if (Mark.GetType() == cvmNote) {
        V.SetObjPenColor(H, Mark.GetColour(2));
        V.SetObjBrushColor(H, Mark.GetColour(1));
        SetBrush(V, H, bsSolid);
    } else {
        V.SetObjPenColor(H, Mark.GetColour(1));
        V.SetObjBrushColor(H, clWhite);
        SetBrush(V, H, bsClear);
    }
    V.SetObjMemoBorderStyle(H, psClear);
    // Converts with a change of sign: at 96 pixels per inch a stored -12 becomes 16, since 12 / 72
    // * 96 = 16. SetFont does the reverse.
    V.SetObjFontHeight(H, qm::RoundToInt32(-(Mark.Field(kFontHeight) / 72.0 * ScreenResolution())));
    V.SetObjFontName(H, Mark.GetFaceName());
    const LOGFONTA font = FontOf(Mark);
    V.SetObjFontStyles(H, CVExtractStylesFromLogFont(&font));
    V.SetObjTextAlign(H, cvjLeft);
    V.SetObjFontLocked(H, true);
    V.SetObjText(H, Mark.Text.value_or(std::string()));
}

// Adds the object of one mark; marks of other types make none.
void AddObjectOf(TCVVectorServices& V, const TCVImagingObject& Mark)
{
    const int32_t type = Mark.GetType();
    const TRect bounds = Mark.GetBounds();
    // Makes the object and sets its kind, then returns the handle through which each case fills in
    // the rest.
    const auto newObject = [&V](TCVVObjectKind Kind) {
        const int32_t h = V.AddNewObject();
        V.SetObjKind(h, Kind);
        return h;
    };
    switch (type) {
    case cvmImage: {
        const int32_t h = newObject(cvkBITMAP);
        V.SetObjRect(h, bounds);
        // A mark without a picture still gets its object and rectangle.
        if (Mark.Image != nullptr)
            V.SetObjBitmap(h, Mark.Image.get());
        break;
    }
    case cvmLine: {
        const int32_t h = newObject(cvkLINE);
        // A line without its two points keeps its bounds.
        TRect r = bounds;
        if (Mark.Points.size() >= 2) {
            const TPoint a = Offset(Mark.Points[0], bounds.Left, bounds.Top);
            const TPoint b = Offset(Mark.Points[1], bounds.Left, bounds.Top);
            // The corners are deliberately left unsorted: Right may be less than Left, and this is
            // what keeps the line's direction.
            r = TRect{a.X, a.Y, b.X, b.Y};
        }
        V.SetObjRect(h, r);
        SetStroke(V, h, Mark);
        V.SetObjBeginShape(h, cvsNONE);
        V.SetObjEndShape(h, cvsNONE);
        break;
    }
    case cvmFreehand: {
        const int32_t h = newObject(cvkPOLYLINE);
        // Stored points are relative to the bounds, so the bounds serve only as the origin here
        // and no rectangle is set.
        std::vector<TPoint> points;
        points.reserve(Mark.Points.size());
        for (const TPoint& p : Mark.Points)
            points.push_back(Offset(p, bounds.Left, bounds.Top));
        V.SetObjPolylinePoints(h, points);
        SetStroke(V, h, Mark);
        break;
    }
    case cvmHollowRect:
    case cvmFilledRect: {
        const int32_t h = newObject(cvkBOX);
        V.SetObjRect(h, bounds);
        // A hollow rectangle is all pen and a filled one all brush, so the line size matters only
        // for the hollow one. MarkOf relies on the clear brush to recognise the hollow form.
        if (type == cvmHollowRect) {
            V.SetObjPenColor(h, Mark.GetColour(1));
            V.SetObjPenWidth(h, Mark.Field(kLineSize));
            V.SetObjPenStyle(h, psSolid);
            SetBrush(V, h, bsClear);
        } else {
            V.SetObjBrushColor(h, Mark.GetColour(1));
            SetBrush(V, h, bsSolid);
            V.SetObjPenStyle(h, psClear);
        }
        V.SetObjBoxHighLight(h, Mark.GetHighlighting());
        break;
    }
    case cvmTypedText:
    case cvmTextFromFile:
    case cvmTextStamp:
    case cvmNote:
        SetMemo(V, newObject(cvkMEMO), Mark);
        break;
    default:
        break;
    }
}

// Puts a carriage return before every line feed, so "a\nb" becomes "a\r\nb". The result can be
// longer than the size reserved.
std::string WithCarriageReturns(const std::string& Text)
{
    std::string out;
    out.reserve(Text.size());
    for (const char c : Text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void SetFont(TCVImagingObject& Mark, TCVVectorServices& V, int32_t H)
{
    Mark.SetField(kFontHeight,
                  qm::RoundToInt32(-(V.GetObjFontHeight(H) / static_cast<double>(ScreenResolution()) * 72)));
    // At most 31 characters are taken. The block of a new mark is all zeros, so the byte after the
    // name ends it; SetFont therefore has to be given a fresh mark.
    const std::string name = V.GetObjFontName(H).substr(0, kFontFaceNameSize - 1);
    std::memcpy(Mark.Attributes.data() + kFontFaceName, name.data(), name.size());
    const TFontStyles styles = V.GetObjFontStyles(H);
    // The view knows only bold or not bold, so finer weights are reduced to 700 or 400.
    Mark.SetField(kFontWeight, styles.Contains(fsBold) ? FW_BOLD : FW_NORMAL);
    Mark.Attributes[kFontItalic] = styles.Contains(fsItalic) ? 1 : 0;
    Mark.Attributes[kFontUnderline] = styles.Contains(fsUnderline) ? 1 : 0;
    Mark.Attributes[kFontStrikeOut] = styles.Contains(fsStrikeOut) ? 1 : 0;
}

// The mark of one object, or nil for a kind without a mark type.
std::unique_ptr<TCVImagingObject> MarkOf(TCVVectorServices& V, int32_t H)
{
    // Starts from a zeroed block: attributes that the view has no counterpart for are not carried
    // over from an earlier mark.
    auto mark = std::make_unique<TCVImagingObject>();
    mark->SetField(kPermissions, kAllPermissions);
    mark->SetFlag(kVisible, true);
    const TRect rect = V.GetObjRect(H);
    const TRect bounds = Normalised(rect);
    mark->SetBounds(bounds);
    const auto kind = static_cast<TCVVObjectKind>(V.GetObjKind(H) & kLowKindBits);
    switch (kind) {
    case cvkLINE:
        mark->SetField(kType, cvmLine);
        // Resolves system colours to real ones first, because the block has room only for blue,
        // green and red bytes.
        mark->SetColour(1, ColorToRGB(V.GetObjPenColor(H)));
        mark->SetField(kLineSize, V.GetObjPenWidth(H));
        mark->SetFlag(kHighlighting, V.GetObjTransparency(H) < kHighlightedBelow);
        // Ends are stored relative to the sorted bounds but in their drawn order. A line from
        // (50,10) to (20,40) has bounds 20,10,50,40 and points (30,0) and (0,30); adding left and
        // top again restores both ends.
        mark->Points = {Offset(TPoint{rect.Left, rect.Top}, -int64_t{bounds.Left}, -int64_t{bounds.Top}),
                        Offset(TPoint{rect.Right, rect.Bottom}, -int64_t{bounds.Left}, -int64_t{bounds.Top})};
        break;
    case cvkBOX:
        // Any brush other than clear makes a filled rectangle, whose pen colour and width are then
        // not stored.
        if (V.GetObjBrushStyle(H) == bsClear) {
            mark->SetField(kType, cvmHollowRect);
            mark->SetColour(1, ColorToRGB(V.GetObjPenColor(H)));
            mark->SetField(kLineSize, V.GetObjPenWidth(H));
        } else {
            mark->SetField(kType, cvmFilledRect);
            mark->SetColour(1, ColorToRGB(V.GetObjBrushColor(H)));
        }
        mark->SetFlag(kHighlighting, V.GetObjBoxHighLight(H));
        break;
    case cvkBITMAP:
        mark->SetField(kType, cvmImage);
        if (TCVBitmap* image = V.GetObjBitmap(H); image != nullptr) {
            // The mark owns its picture, so it gets a bitmap of its own and does not take over the
            // view's pointer. Without a picture the mark is still made.
            mark->Image = std::make_unique<TCVBitmap>();
            mark->Image->Assign(image);
        }
        break;
    case cvkTEXT:
    case cvkMEMO:
        if (V.GetObjBrushStyle(H) == bsClear) {
            mark->SetField(kType, cvmTypedText);
            mark->SetColour(1, ColorToRGB(V.GetObjPenColor(H)));
        } else {
            mark->SetField(kType, cvmNote);
            mark->SetColour(1, ColorToRGB(V.GetObjBrushColor(H)));
            mark->SetColour(2, ColorToRGB(V.GetObjPenColor(H)));
        }
        SetFont(*mark, V, H);
        mark->Text = WithCarriageReturns(V.GetObjText(H));
        break;
    case cvkPOLYLINE: {
        mark->SetField(kType, cvmFreehand);
        mark->SetColour(1, ColorToRGB(V.GetObjPenColor(H)));
        mark->SetField(kLineSize, V.GetObjPenWidth(H));
        mark->SetFlag(kHighlighting, V.GetObjTransparency(H) < kHighlightedBelow);
        const int32_t count = V.GetObjPolylinePointsCount(H);
        for (int32_t i = 0; i < count; ++i) {
            TPoint p{};
            // A point the view does not deliver is left out, so the mark may hold fewer points
            // than the count.
            if (V.GetObjPolylinePoints(H, i, p))
                mark->Points.push_back(Offset(p, -int64_t{bounds.Left}, -int64_t{bounds.Top}));
        }
        break;
    }
    default:
        return nullptr;
    }
    return mark;
}

} // namespace
} // namespace qm::annot_vector

TCVViewServices* TCVImagingAnnot::ViewOrAttached(TCVViewServices* Vect) const
{
    // A view passed in always wins. The result may be nil, which callers must check.
    if (Vect != nullptr || FParent == nullptr || FParent->GetOwner() == nullptr)
        return Vect;
    return FParent->GetOwner()->GetAttachedCorvane();
}

void TCVImagingAnnot::CopyToTCorvaneVect(TCVViewServices* Vect) const
{
    using namespace qm::annot_vector;
    TCVViewServices* view = ViewOrAttached(Vect);
    if (view == nullptr)
        return;
    TCVVectorServices& v = VectorServicesOf(*view);
    // Reads the list directly, not through GetObject, which would make this holder take marks of
    // its own. Objects already in the view stay, so copying twice adds the marks twice.
    for (const auto& mark : FObjects->Items)
        AddObjectOf(v, *mark);
}

void TCVImagingAnnot::CopyFromTCorvaneVect(TCVViewServices* Vect)
{
    using namespace qm::annot_vector;
    TCVViewServices* view = ViewOrAttached(Vect);
    if (view == nullptr)
        return;
    TCVVectorServices& v = VectorServicesOf(*view);
    // Comes after the view has been found and checked, so a missing view or EInvalidCast leaves
    // the old marks in place.
    Clear();
    const int32_t count = v.ObjectsCount();
    for (int32_t i = 0; i < count; ++i) {
        // Handles, not indices, identify objects in the other calls, so the index is translated
        // first. A nil mark is skipped, and the order of the rest is kept.
        if (auto mark = MarkOf(v, v.GetObjFromIndex(i)))
            AddObject(std::move(mark));
    }
}

void TCVImagingAnnot::DrawToBitmap(TCVBitmap& Bitmap, bool Antialias) const
{
    const TCVViewServicesPtr view = qm::MakeVectorView();
    // Testing for the vector services here as well keeps CopyToTCorvaneVect from raising
    // EInvalidCast.
    if (view == nullptr || view->GetVectorView() == nullptr)
        return;
    // Passing the temporary view explicitly keeps the parent's attached view out of the drawing.
    CopyToTCorvaneVect(view.get());
    TCVVectorServices& v = *view->GetVectorView();
    v.SetObjGraphicRender(true);
    v.DrawObjectsToBitmap(Bitmap, Antialias);
}
