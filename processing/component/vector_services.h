// What the image library uses of a vector-object view: its objects, and its layers with its objects, as streams
// for undo; each object's settings and the drawing of all objects into a picture for the imaging annotations.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/font.h"
#include "platform/gfx/pen_brush.h"
#include "processing/component/vector_kinds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TCVBitmap;
class TCVViewServices;

// The vector view implements this; the processing component reaches it through the view it is attached to.
class TCVVectorServices
{
public:
    // Writes every vector object at the stream's position.
    virtual void SaveToStreamCVV(TStream* Stream) = 0;
    // Replaces the objects with those read from the stream's position, and repaints. False, with the objects as
    // they were, when the stream holds no objects or they could not be read to their end.
    virtual bool LoadFromStreamCVV(TStream* Stream) = 0;
    // Writes the layers (their pictures stored as Compression says: -1 raw and deflated, else a file type code)
    // and then all objects.
    virtual void SaveToStreamAll(TStream* Stream, int32_t Compression) = 0;
    // Reads what SaveToStreamAll wrote, replacing layers and objects; false, with neither changed, unless both
    // parts were read.
    virtual bool LoadFromStreamAll(TStream* Stream) = 0;
    // (0, 0, R, B): one past the largest x and y of any object; empty without objects.
    virtual TRect GetObjectsExtents() const { return {}; }

    // Objects by handle. A new object is made from the view's new-object template; the handle of the object at a
    // drawing position (0 .. count - 1), -1 outside.
    virtual int32_t AddNewObject() = 0;
    virtual int32_t ObjectsCount() const = 0;
    virtual int32_t GetObjFromIndex(int32_t I) const = 0;
    virtual TCVVObjectKind GetObjKind(int32_t H) = 0;
    virtual void SetObjKind(int32_t H, TCVVObjectKind Value) = 0;
    // In bitmap coordinates as stored: for a line its two end points, not normalised.
    virtual TRect GetObjRect(int32_t H) = 0;
    virtual void SetObjRect(int32_t H, const TRect& Value) = 0;

    virtual TColor GetObjPenColor(int32_t H) = 0;
    virtual void SetObjPenColor(int32_t H, TColor Value) = 0;
    virtual void SetObjPenStyle(int32_t H, TPenStyle Value) = 0;
    virtual int32_t GetObjPenWidth(int32_t H) = 0;
    virtual void SetObjPenWidth(int32_t H, int32_t Value) = 0;
    virtual TColor GetObjBrushColor(int32_t H) = 0;
    virtual void SetObjBrushColor(int32_t H, TColor Value) = 0;
    virtual TBrushStyle GetObjBrushStyle(int32_t H) = 0;
    virtual void SetObjBrushStyle(int32_t H, TBrushStyle Value) = 0;
    virtual void SetObjMemoCharsBrushStyle(int32_t H, TBrushStyle Value) = 0;
    virtual void SetObjMemoBorderStyle(int32_t H, TPenStyle Value) = 0;
    // 0 (invisible) .. 255 (opaque).
    virtual int32_t GetObjTransparency(int32_t H) = 0;
    virtual void SetObjTransparency(int32_t H, int32_t Value) = 0;
    virtual bool GetObjBoxHighLight(int32_t H) = 0;
    virtual void SetObjBoxHighLight(int32_t H, bool Value) = 0;
    virtual void SetObjBeginShape(int32_t H, TCVShape Value) = 0;
    virtual void SetObjEndShape(int32_t H, TCVShape Value) = 0;

    // The object's picture, owned by the view (nil without one); the setter stores a copy.
    virtual TCVBitmap* GetObjBitmap(int32_t H) = 0;
    virtual void SetObjBitmap(int32_t H, TCVBitmap* Bitmap) = 0;

    // A polyline's points in bitmap coordinates; the getter is false for an index outside them.
    virtual int32_t GetObjPolylinePointsCount(int32_t H) = 0;
    virtual bool GetObjPolylinePoints(int32_t H, int32_t I, TPoint& Point) = 0;
    virtual void SetObjPolylinePoints(int32_t H, const std::vector<TPoint>& Points) = 0;

    // Texts and memos: the font height in pixels (negative for the character height), its face and styles, the
    // alignment, whether the font is locked, and the text (lines separated by line feeds).
    virtual int32_t GetObjFontHeight(int32_t H) = 0;
    virtual void SetObjFontHeight(int32_t H, int32_t Value) = 0;
    virtual std::string GetObjFontName(int32_t H) = 0;
    virtual void SetObjFontName(int32_t H, const std::string& Value) = 0;
    virtual TFontStyles GetObjFontStyles(int32_t H) = 0;
    virtual void SetObjFontStyles(int32_t H, TFontStyles Value) = 0;
    virtual void SetObjTextAlign(int32_t H, TCVAlignment Value) = 0;
    virtual void SetObjFontLocked(int32_t H, bool Value) = 0;
    virtual std::string GetObjText(int32_t H) = 0;
    virtual void SetObjText(int32_t H, const std::string& Value) = 0;

    // High-quality off-screen composition of the objects, and painting them all into Bitmap; false when nothing
    // could be drawn.
    virtual void SetObjGraphicRender(bool Value) = 0;
    virtual bool DrawObjectsToBitmap(TCVBitmap& Bitmap, bool Antialias) = 0;

protected:
    TCVVectorServices() = default;
    TCVVectorServices(const TCVVectorServices&) = default;
    TCVVectorServices& operator=(const TCVVectorServices&) = default;
    ~TCVVectorServices() = default;
};

// Frees the view component behind the services it holds.
struct TCVViewServicesFree
{
    void operator()(TCVViewServices* Services) const;
};
// A view held through its services by whoever made it.
using TCVViewServicesPtr = std::unique_ptr<TCVViewServices, TCVViewServicesFree>;

namespace qm {

// A vector view made by the hook table's VectorView slot: without owner and without a window, held by the caller;
// its GetVectorView() answers its vector services. Nil when the slot is empty or made no view.
TCVViewServicesPtr MakeVectorView();

} // namespace qm
