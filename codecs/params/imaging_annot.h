// The imaging annotations of a TIFF page (lines, freehand strokes, rectangles, texts, notes and embedded images):
// the marks, the annotation block that carries them in the page's tag, their conversion to and from the objects of
// a vector view, and drawing them into a picture.
#pragma once

#include "core/base/copy_on_write.h"
#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCVBitmap;
class TCVViewServices;
class TIOParamsVals;

// The mark types of the attribute block's first field.
enum TCVImagingMarkType : int32_t
{
    cvmImage = 1,
    cvmLine = 3,
    cvmFreehand = 4,
    cvmHollowRect = 5,
    cvmFilledRect = 6,
    cvmTypedText = 7,
    cvmTextFromFile = 8,
    cvmTextStamp = 9,
    cvmNote = 10,
};

namespace qm::annot {

// The mark attribute block: 164 little-endian bytes, 32-bit values at these offsets.
inline constexpr size_t kAttributesSize = 164;
inline constexpr size_t kType = 0;
inline constexpr size_t kBounds = 4;   // left, top, right, bottom
inline constexpr size_t kColour1 = 20; // blue, green, red, 0
inline constexpr size_t kColour2 = 24;
inline constexpr size_t kHighlighting = 28;
inline constexpr size_t kLineSize = 36;
inline constexpr size_t kFont = 48; // a logical font record, 60 bytes
inline constexpr size_t kFontHeight = 48;
inline constexpr size_t kFontWeight = 64;
inline constexpr size_t kFontItalic = 68;
inline constexpr size_t kFontUnderline = 69;
inline constexpr size_t kFontStrikeOut = 70;
inline constexpr size_t kFontFaceName = 76; // 32 bytes, zero-terminated
inline constexpr size_t kFontFaceNameSize = 32;
inline constexpr size_t kVisible = 116;
inline constexpr size_t kPermissions = 120;
// What marks made here carry as permissions.
inline constexpr int32_t kAllPermissions = 0x000FF83F;

// The screen's pixels per inch (at least 1), at which font heights and image data are stored and converted.
int32_t ScreenResolution();

} // namespace qm::annot

using TCVMarkAttributes = std::array<uint8_t, qm::annot::kAttributesSize>;

// One mark: its attribute block exactly as stored (fields not used here travel unchanged), and by type its points
// (relative to the bounds' left and top), its text or its picture.
class TCVImagingObject : public TObject
{
public:
    TCVImagingObject() = default;
    // A deep copy: attribute block, points, text and picture.
    TCVImagingObject(const TCVImagingObject& Source);
    TCVImagingObject& operator=(const TCVImagingObject&) = delete;
    ~TCVImagingObject() override;

    TCVMarkAttributes Attributes{};
    std::vector<TPoint> Points;
    // 8-bit text without its ending zero; empty when the mark has none.
    std::optional<std::string> Text;
    std::unique_ptr<TCVBitmap> Image;

    int32_t GetPointCount() const { return static_cast<int32_t>(Points.size()); }

    // A 32-bit field of the attribute block.
    int32_t Field(size_t Offset) const;
    void SetField(size_t Offset, int32_t Value);
    int32_t GetType() const { return Field(qm::annot::kType); }
    // Left, top, right, bottom as stored.
    TRect GetBounds() const;
    void SetBounds(const TRect& Value);
    // Colour 1 or 2 (Index 1 or 2) as a colour value, from the block's blue, green and red bytes.
    TColor GetColour(int32_t Index) const;
    void SetColour(int32_t Index, TColor Value);
    bool GetHighlighting() const { return Field(qm::annot::kHighlighting) != 0; }
    // Written as -1 or 0, as booleans are stored in the block.
    void SetFlag(size_t Offset, bool Value) { SetField(Offset, Value ? -1 : 0); }
    // The font's face name: up to its first zero byte, 32 bytes at most.
    std::string GetFaceName() const;
};

class TCVImagingAnnot : public TObject
{
public:
    // Parent: the parameters object that owns the annotations, or nil.
    explicit TCVImagingAnnot(TIOParamsVals* Parent);
    ~TCVImagingAnnot() override;

    TIOParamsVals* GetParent() const { return FParent; }

    void Clear();
    int32_t GetObjectsCount() const { return static_cast<int32_t>(FObjects->Items.size()); }
    // The mark at I in file order; nil outside.
    TCVImagingObject* GetObject(int32_t I) const;
    // Appends a mark, which the annotations own from now on.
    TCVImagingObject* AddObject(std::unique_ptr<TCVImagingObject> Mark);

    // Replaces the marks by Source's, held once by both until either changes or hands a mark out; the parent
    // stays. Nil is ignored.
    void Assign(const TCVImagingAnnot* Source);
    // Two annotations hold one set of marks exactly when their identities are equal.
    const void* Identity() const { return FObjects.Identity(); }
    std::shared_ptr<const void> KeepAlive() const { return FObjects.KeepAlive(); }

    // Appends the marks of an annotation block (Length bytes at Buffer); Length 0 or a nil buffer does nothing.
    // Every size, length and count is checked against what remains of the block: a record that does not fit ends
    // the reading, and the marks finished before it stay.
    void LoadFromStandardBuffer(const uint8_t* Buffer, int32_t Length);
    // The annotation block of the marks; empty when there are none.
    std::vector<uint8_t> SaveToStandardBuffer() const;

    // Adds one object per mark to a vector view. Nil takes the view the parent's I/O component is attached to, and
    // does nothing when there is none; a view without vector objects raises EInvalidCast.
    void CopyToTCorvaneVect(TCVViewServices* Vect) const;
    // Replaces the marks by marks made from the view's objects (same rule for nil); kinds without a mark type
    // are skipped.
    void CopyFromTCorvaneVect(TCVViewServices* Vect);
    // Draws the marks into Bitmap through a vector view of its own; nothing is drawn while no vector view can be
    // made.
    void DrawToBitmap(TCVBitmap& Bitmap, bool Antialias) const;

private:
    TCVViewServices* ViewOrAttached(TCVViewServices* Vect) const;

    TIOParamsVals* FParent;
    // The marks, copied deep when a holder that shares them changes them.
    struct TMarks
    {
        TMarks() = default;
        TMarks(const TMarks& Source);
        TMarks& operator=(const TMarks&) = delete;
        std::vector<std::unique_ptr<TCVImagingObject>> Items;
    };
    // GetObject hands out a mark the caller may change, so it takes marks of its own even though it reads.
    mutable qm::TCopyOnWrite<TMarks> FObjects;
    // A mark of the holder's own marks was handed out (GetObject, AddObject): they are shared with no one.
    mutable bool FHandedOut = false;
};
