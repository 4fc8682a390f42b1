// The object record's owned data and the template's values.
#include "vector/objects/vector_object.h"

#include "vector/objects/extended_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

// Manages what an object record owns, and supplies template values and small queries on records.
// FreeOwnedData is the single place where owned data is released: the destructor, move assignment
// and the template reset all go through it. User data is a raw block released with std::free, so
// its pointer and length have to move and be cleared together. The functions in qm order box
// corners, tell kinds apart and check numbers for being finite.
TCVVObject::TCVVObject() = default;

TCVVObject::~TCVVObject()
{
    FreeOwnedData();
}

TCVVObject::TCVVObject(TCVVObject&& Other) noexcept
{
    *this = std::move(Other);
}

TCVVObject& TCVVObject::operator=(TCVVObject&& Other) noexcept
{
    // Moving a record onto itself would otherwise free its data before taking it.
    if (this == &Other)
        return *this;
    FreeOwnedData();
    // Copies the plain values in one go, the user data pointer and length included, so for a
    // moment both records refer to the same block.
    static_cast<TCVVObjectFields&>(*this) = Other;
    Text = std::move(Other.Text);
    LogFont = std::move(Other.LogFont);
    CurvePoints = std::move(Other.CurvePoints);
    MemoCharIndex = std::move(Other.MemoCharIndex);
    MemoCharInfo = std::move(Other.MemoCharInfo);
    Name = std::move(Other.Name);
    PolylinePoints = std::move(Other.PolylinePoints);
    PolylineScreenPoints = std::move(Other.PolylineScreenPoints);
    SoftShadow = std::move(Other.SoftShadow);
    ExtendedObject = std::move(Other.ExtendedObject);
    // The user data now belongs to this record alone.
    Other.UserData = nullptr;
    // With a length of 0, Other's FreeOwnedData leaves the block alone; otherwise it would be
    // freed twice.
    Other.UserDataLength = 0;
    // Other then reads as having no text and no name, whatever the moves left in them.
    Other.Text.reset();
    Other.Name.reset();
    return *this;
}

void TCVVObject::FreeOwnedData()
{
    Text.reset();
    LogFont.reset();
    CurvePoints = {};
    MemoCharIndex = {};
    MemoCharInfo = {};
    Name.reset();
    PolylinePoints = {};
    PolylineScreenPoints = {};
    SoftShadow.reset();
    ExtendedObject.reset();
    // The length decides whether there is a block to free, so a nonzero length needs a pointer
    // that std::free accepts.
    if (UserDataLength > 0)
        std::free(UserData);
    UserData = nullptr;
    UserDataLength = 0;
}

namespace qm {

void SetTemplateDefaults(TCVVObject& T, TCVUnits Unit)
{
    // Has to precede the field reset, which overwrites the user data pointer and length and would
    // leak the block.
    T.FreeOwnedData();
    // Fields not listed below take their member defaults, so nothing of the earlier template
    // survives.
    static_cast<TCVVObjectFields&>(T) = TCVVObjectFields{};
    T.x1 = 0;
    T.y1 = 0;
    T.x2 = 63;
    T.y2 = 63;
    T.Transparency = 255;
    T.ShapeWidth = 10;
    T.ShapeHeight = 20;
    T.LabelBrushColor = clWhite;
    T.LabelBrushStyle = bsSolid;
    T.LabelPos = cvlEnd;
    T.LabelBorder = cvlRectangle;
    T.PenColor = clWhite;
    T.PenStyle = psSolid;
    T.PenWidth = 1;
    T.BrushColor = clWhite;
    T.BrushStyle = bsClear;
    T.ArcStartingAngle = 0.0;
    T.ArcEndingAngle = 2.0 * std::numbers::pi;
    T.FontQuality = cvfqAntialiased;
    T.TextAlign = cvjLeft;
    T.FontLocked = true;
    T.CurveCharRot = -10;
    T.TextEditable = true;
    T.MemoBorderColor = clWhite;
    T.MemoBorderStyle = psSolid;
    T.MemoCharsBrushStyle = bsSolid;
    T.Style = TCVVStyle{cvvsSelectable, cvvsMoveable, cvvsSizeable, cvvsVisible};
    T.RulerUnit = Unit;
    T.RulerType = cvrtQUOTECENTER;
    // Two legs of length 50 that meet at a right angle in (50, 0).
    T.AnglePoints = {TPoint{0, 0}, TPoint{50, 0}, TPoint{50, 50}};
    T.SoftShadow = std::make_unique<TCVVSoftShadow>();
    T.SoftShadow->Enabled = false;
    T.SoftShadow->Radius = 3.0;
    T.SoftShadow->Intensity = 100;
    T.SoftShadow->ShadowColor = TRGB{0, 0, 0};
}

bool KeepsPointOrder(TCVVObjectKind Kind)
{
    // For these kinds the order of the two corners carries the direction. OrderBox does not check
    // the kind, so ask here first.
    return Kind == cvkLINE || Kind == cvkRULER || Kind == cvkPOLYLINE || Kind == cvkLINELABEL;
}

void OrderBox(TCVVObjectFields& Object)
{
    // Each axis is swapped on its own. A line from (10, 0) to (0, 10) would become (0, 0) to (10,
    // 10), the other diagonal.
    if (Object.x1 > Object.x2)
        std::swap(Object.x1, Object.x2);
    if (Object.y1 > Object.y2)
        std::swap(Object.y1, Object.y2);
}

TRect OrderedBox(const TCVVObjectFields& Object)
{
    // Leaves the record untouched, so it also suits kinds that must keep their point order.
    return TRect{std::min(Object.x1, Object.x2), std::min(Object.y1, Object.y2), std::max(Object.x1, Object.x2),
                 std::max(Object.y1, Object.y2)};
}

bool HasOnlyFiniteNumbers(const TCVVObject& Object)
{
    const bool plain = std::isfinite(Object.ArcStartingAngle) && std::isfinite(Object.ArcEndingAngle) &&
                       std::isfinite(Object.MemoMarginLeft) && std::isfinite(Object.MemoMarginTop) &&
                       std::isfinite(Object.MemoMarginRight) && std::isfinite(Object.MemoMarginBottom);
    // A record without a shadow passes, and so does one without curve points, since all_of is true
    // for an empty range.
    const bool shadow = Object.SoftShadow == nullptr || std::isfinite(Object.SoftShadow->Radius);
    const bool curve = std::all_of(Object.CurvePoints.begin(), Object.CurvePoints.end(),
                                   [](const TDPoint& P) { return std::isfinite(P.X) && std::isfinite(P.Y); });
    return plain && shadow && curve;
}

bool HasTextAndCurve(TCVVObjectKind Kind)
{
    return Kind == cvkTEXT || Kind == cvkLINELABEL || Kind == cvkEXTENDED;
}

} // namespace qm
