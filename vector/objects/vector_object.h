// The record of one vector object: its kinds and settings, the data it owns, and the new-object template's values.
#pragma once

#include "core/base/soft_shadow.h"
#include "platform/base/types.h"
#include "platform/gfx/font.h"
#include "platform/gfx/pen_brush.h"
#include "processing/component/vector_kinds.h"
#include "vector/text/char_info.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCVExtendedObject;

enum TCVLabelPos : uint8_t
{
    cvlBegin,
    cvlEnd,
};

enum TCVLabelBorder : uint8_t
{
    cvlNone,
    cvlRectangle,
    cvlRoundRect,
    cvlEllipse,
};

enum TCVFontQuality : uint8_t
{
    cvfqAntialiased,
    cvfqClearType,
    cvfqClearTypeNatural,
    cvfqDefault,
    cvfqDraft,
    cvfqNonAntialiased,
    cvfqProof,
};

enum TCVUnits : uint8_t
{
    cvuPIXELS,
    cvuINCHES,
    cvuKM,
    cvuMETERS,
    cvuCENTIMETERS,
    cvuMILLIMETERS,
    cvuMICRONS,
    cvuNANOMETERS,
};

enum TCVVRulerType : uint8_t
{
    cvrtRULER,
    cvrtQUOTEBEGIN,
    cvrtQUOTECENTER,
    cvrtQUOTEEND,
};

enum TCVVStyleItem : uint8_t
{
    cvvsSelectable,
    cvvsMoveable,
    cvvsSizeable,
    cvvsVisible,
};
QM_SET_ORDINALS(TCVVStyleItem, 4)
using TCVVStyle = TSet<TCVVStyleItem>;

// Shapes a text can follow.
enum TCVTextCurve : uint8_t
{
    cvcNone,
    cvcEllipse,
    cvcArc,
    cvcCosine,
    cvcVertical,
    cvcHorizontal,
};

// A point of a text curve, each coordinate 0..1 of the object's box.
struct TDPoint
{
    double X = 0.0;
    double Y = 0.0;
    friend constexpr bool operator==(const TDPoint&, const TDPoint&) = default;
};

// An unset angle point has this x.
inline constexpr int32_t kUnsetAnglePoint = -1000000;

// The record's plain fields: copied as they stand when a record is copied.
struct TCVVObjectFields
{
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    TCVVObjectKind Kind = cvkNONE;
    int32_t Transparency = 255;
    // Owned (freed with std::free on removal) when UserDataLength > 0; never carried into a copy.
    void* UserData = nullptr;
    int32_t UserDataLength = 0;
    bool AspectRatio = false;
    TCVShape BeginShape = cvsNONE;
    TCVShape EndShape = cvsNONE;
    int32_t ShapeWidth = 0, ShapeHeight = 0;
    TColor LabelBrushColor = 0;
    TBrushStyle LabelBrushStyle = bsSolid;
    TCVLabelPos LabelPos = cvlBegin;
    TCVLabelBorder LabelBorder = cvlNone;
    TRect LabelRect;
    TColor PenColor = 0;
    TPenStyle PenStyle = psSolid;
    int32_t PenWidth = 0;
    TColor BrushColor = 0;
    TBrushStyle BrushStyle = bsSolid;
    bool BoxHighLight = false;
    double ArcStartingAngle = 0.0, ArcEndingAngle = 0.0;
    int32_t BitmapIndex = -1;
    bool BitmapBorder = false;
    TCVFontQuality FontQuality = cvfqAntialiased;
    TCVAlignment TextAlign = cvjLeft;
    bool TextAutoSize = false;
    bool FontLocked = false;
    int32_t CurveCharRot = 0;
    bool TextEditable = false;
    int32_t MemoLineSpace = 0;
    TColor MemoBorderColor = 0;
    TPenStyle MemoBorderStyle = psSolid;
    int32_t MemoFixedHeight = 0;
    bool MemoHasBitmap = false;
    double MemoMarginLeft = 0.0, MemoMarginTop = 0.0, MemoMarginRight = 0.0, MemoMarginBottom = 0.0;
    TBrushStyle MemoCharsBrushStyle = bsSolid;
    int32_t ID = 0;
    TCVVStyle Style;
    TCVUnits RulerUnit = cvuPIXELS;
    TCVVRulerType RulerType = cvrtRULER;
    TRect PolylineBaseBox;
    bool PolylineClosed = false;
    std::array<TPoint, 3> AnglePoints{};
    TRect DragStartBox;
    TRect PaintedRect;
    int32_t PaintedPenWidth = 0;
};

// One object. Whatever it owns is freed with it (or with FreeOwnedData); a moved-from record owns nothing.
struct TCVVObject : TCVVObjectFields
{
    TCVVObject();
    ~TCVVObject();
    TCVVObject(TCVVObject&&) noexcept;
    TCVVObject& operator=(TCVVObject&&) noexcept;
    TCVVObject(const TCVVObject&) = delete;
    TCVVObject& operator=(const TCVVObject&) = delete;

    // nil (no text) differs from an empty text.
    std::optional<std::string> Text;
    std::unique_ptr<LOGFONTA> LogFont;
    std::vector<TDPoint> CurvePoints;
    // Per memo character, the index of its format in MemoCharInfo.
    std::vector<int32_t> MemoCharIndex;
    TCVCharFormats MemoCharInfo;
    std::optional<std::string> Name;
    // Vertices in PolylineBaseBox coordinates.
    std::vector<TPoint> PolylinePoints;
    // Vertices in window pixels as last drawn.
    std::vector<TPoint> PolylineScreenPoints;
    // Every live record has its own.
    std::unique_ptr<TCVVSoftShadow> SoftShadow;
    std::unique_ptr<TCVExtendedObject> ExtendedObject;

    // Frees the text, font, memo data, name, points, shadow, extended instance and owned user data; the bitmap
    // reference belongs to the component's table and is released there.
    void FreeOwnedData();
};

namespace qm {

// The new-object template's values, as a component sets them at construction (its bitmap and font aside).
void SetTemplateDefaults(TCVVObject& Template, TCVUnits Unit);

// The kinds whose two points keep their drawing order (a line's direction matters); every other kind keeps its
// box ordered.
bool KeepsPointOrder(TCVVObjectKind Kind);

// x1 <= x2 and y1 <= y2.
void OrderBox(TCVVObjectFields& Object);

// The box with its corners in order, whatever the kind keeps.
TRect OrderedBox(const TCVVObjectFields& Object);

// Kinds whose records carry a text, a font or curve points.
bool HasTextAndCurve(TCVVObjectKind Kind);

// Whether every double of the record (arc angles, memo margins, the shadow's radius, curve points) is a finite
// number. One that is not cannot be drawn, measured or turned: the readers take it for damage and the setters do
// not store it. Integers need no such rule: every use of them is computed where any value fits.
bool HasOnlyFiniteNumbers(const TCVVObject& Object);

} // namespace qm
