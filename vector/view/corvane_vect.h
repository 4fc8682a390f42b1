// The vector view TCorvaneVect: the picture view with a layer of vector objects over the picture, kept in bitmap
// coordinates and addressed by handles, with their drawing order, selection, shared bitmap table and template.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "platform/ui/pictures/picture.h"
#include "platform/ui/windows/timer.h"
#include "processing/component/vector_services.h"
#include "vector/geometry/measure.h"
#include "vector/objects/extended_object.h"
#include "vector/objects/vector_object.h"
#include "vector/text/text_control.h"
#include "vector/view/inplace_edit.h"
#include "vector/view/measure_hint.h"
#include "view/picture/corvane_view.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm {
struct TCVVContents;
} // namespace qm

// Handles every operation reads through GetObj.
inline constexpr int32_t kTemplateObject = -1; // the new-object template
inline constexpr int32_t kLastObject = -2;     // the record added last
inline constexpr int32_t kNoObject = -3;       // none; all objects to iterating operations
inline constexpr int32_t kNoObject2 = -4;      // none

enum TCVMouseInteractVtItems : uint8_t
{
    miArea,
    miLineLen,
    miPutLine,
    miPutBox,
    miPutEllipse,
    miPutBitmap,
    miPutText,
    miObjectSelect,
    miDragLen,
    miPutRuler,
    miPutPolyLine,
    miPutAngle,
    miPutMemo,
    miPutLineLabel,
    miEditPolyline,
    miUnStampMode,
    miPutExtendedObject,
};
using TCVMouseInteractVt = TSet<TCVMouseInteractVtItems, 32>;

// How a polyline drawn with the mouse ends: on a double click, only by the program, or when the button comes up
// (drawn freehand while it is held).
enum TCVPolylineEndingMode : uint8_t
{
    cvemDoubleClick,
    cvemManual,
    cvemMouseUp,
};

enum TCVVUndoMode : uint8_t
{
    cvumSeparated,
    cvumShared,
};

// The grip being dragged.
enum TCVVGripping : uint8_t
{
    cvgrNone,
    cvgrTopLeft,
    cvgrBottomRight,
    cvgrTranslation,
    cvgrTopRight,
    cvgrBottomLeft,
    cvgrLeft,
    cvgrRight,
    cvgrUpper,
    cvgrBottom,
    cvgrAngle0,
    cvgrAngle1,
    cvgrAngle2,
};

using TCVUserSelectObject = std::function<void(TObject* Sender, int32_t HObj)>;
using TCVVNewObject = std::function<void(TObject* Sender, int32_t HObj)>;
using TCVVObjectClickEvent = std::function<void(TObject* Sender, int32_t HObj)>;
using TCVVDragLenEndEvent = std::function<void(TObject* Sender, double Value)>;
// The measure hint's text for Value, which the handler may change.
using TCVVMeasureHintEvent = std::function<void(TObject* Sender, std::string& Text, double Value)>;
// Before or after an object is drawn into Dest; a handler that draws the object itself sets Handled.
using TCVDrawObjectEvent = std::function<void(TObject* Sender, int32_t HObj, TBitmap* Dest, const TRect& DestRect,
                                              bool DrawingAlpha, bool& Handled)>;
using TCVVObjectMoveResizeEvent =
    std::function<void(TObject* Sender, int32_t HObj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY)>;

// An entry of the bitmap table: objects refer to it by index and count their references.
struct TCVVBitmap
{
    std::unique_ptr<TCVBitmap> Bitmap;
    int32_t RefCount = 0;
};

// The centre objects turn about: each object's own box centre, or the picture's, so that objects follow the
// picture turned by a quarter or half turn.
enum TCVRotateCenter : uint8_t
{
    cvrObject,
    cvrImage,
};

class TCorvaneVect : public TCorvaneView, public TCVVectorServices
{
public:
    explicit TCorvaneVect(TComponent* AOwner);
    ~TCorvaneVect() override;

    // Overrides of the view -------------------------------------------------------------------------------------
    // The view's own copy first; another vector view's objects and scale replace this one's; nil removes them.
    void Assign(TObject* Source) override;
    TCVVectorServices* GetVectorView() override { return this; }

    // Object files, the clipboard and DXF drawings (vector/files/) ------------------------------------------------
    // The CVV stream of every object (packs the bitmap table first). A load reads the whole stream before anything
    // changes: false, with the objects as they were, for another format, an unknown version or damaged data; else
    // the objects (renumbered 0 .. n-1 in drawing order), their pictures and the scale are replaced, without an
    // undo step, and the template keeps its picture.
    void SaveToStreamCVV(TStream* Stream) override;
    bool LoadFromStreamCVV(TStream* Stream) override;
    // An empty name does nothing (false); a file that cannot be created or opened raises.
    void SaveToFileCVV(const std::string& FileName);
    bool LoadFromFileCVV(const std::string& FileName);
    // The record of HObj, or (kNoObject, kNoObject2) of every object in drawing order; objects of kind none are
    // not written.
    void SaveObj(TStream* Stream, int32_t HObj);
    // Reads one record of Version and adds its object (a group record: its children); the new handle, or
    // kNoObject2 for a group. Raises EReadError for damaged data.
    int32_t ReadObj(TStream* Stream, char Version, bool KeepBitmapIndices);
    // An int32 offset, the layers stream, then the CVV stream at that absolute offset. A load changes neither
    // layers nor objects unless both parts read.
    void SaveToStreamAll(TStream* Stream, int32_t Compression) override;
    bool LoadFromStreamAll(TStream* Stream) override;
    void SaveToFileAll(const std::string& FileName, int32_t Compression);
    bool LoadFromFileAll(const std::string& FileName);
    // The CVV stream as the bytes of the private tag cvgObjectsTIFFTag in page PageIndex of a TIFF file, which is
    // written back; false when the file or page is missing. Loading from a page without the tag changes nothing
    // (false).
    bool SaveObjectsToTIFF(const std::string& FileName, int32_t PageIndex);
    bool LoadObjectsFromTIFF(const std::string& FileName, int32_t PageIndex);
    // The selected objects under CVVECTCLIPFORMAT. Paste reads the block whole first; only a block read to its
    // end replaces the selection, its objects moved by (Dx, Dy) and selected. Nothing happens while the clipboard
    // cannot be opened; cut removes only what it copied.
    void ObjCopyToClipboard();
    void ObjCutToClipboard();
    void ObjPasteFromClipboard(int32_t Dx, int32_t Dy);
    // Lines, circles and arcs of a DXF text file, scaled to the picture; true when the file was read to its end
    // (objects added before a failure stay). No selection, event or undo step.
    bool ImportDXF(const std::string& FileName);

    // Published settings ----------------------------------------------------------------------------------------
    TCVUnits GetMUnit() const { return FMUnit; }
    // The template's ruler unit follows.
    void SetMUnit(TCVUnits Value);
    int32_t GetFloatDigits() const { return FFloatDigits; }
    void SetFloatDigits(int32_t Value);
    int32_t GetFloatPrecision() const { return FFloatPrecision; }
    void SetFloatPrecision(int32_t Value);
    bool GetShareBitmaps() const { return FShareBitmaps; }
    void SetShareBitmaps(bool Value) { FShareBitmaps = Value; }
    bool GetZoomObjectsWidth() const { return FZoomObjectsWidth; }
    void SetZoomObjectsWidth(bool Value);
    TResampleFilter GetBitmapResampleFilter() const { return FBitmapResampleFilter; }
    void SetBitmapResampleFilter(TResampleFilter Value);
    int32_t GetObjUndoLimit() const { return FObjUndoLimit; }
    void SetObjUndoLimit(int32_t Value) { FObjUndoLimit = Value; }
    bool GetObjAutoUndo() const { return FObjAutoUndo; }
    void SetObjAutoUndo(bool Value) { FObjAutoUndo = Value; }
    TCVVUndoMode GetObjUndoMode() const { return FObjUndoMode; }
    void SetObjUndoMode(TCVVUndoMode Value) { FObjUndoMode = Value; }
    bool GetObjAntialias() const { return FObjAntialias; }
    // Repaints only on a change.
    void SetObjAntialias(bool Value);
    bool GetSelectOnMouseDown() const { return FSelectOnMouseDown; }
    void SetSelectOnMouseDown(bool Value) { FSelectOnMouseDown = Value; }
    TPicture* GetObjGripImage() { return &FObjGripImage; }
    // Copies the picture; one with a graphic sets the grip half-size to half its larger side.
    void SetObjGripImage(const TPicture* Value);
    int32_t GetGripSize() const { return FGripSize; }
    bool GetObjRulerQuoteHorizon() const { return FObjRulerQuoteHorizon; }
    void SetObjRulerQuoteHorizon(bool Value);
    bool GetObjAngleShowSmall() const { return FObjAngleShowSmall; }
    void SetObjAngleShowSmall(bool Value);
    bool GetAllObjectsHidden() const { return FAllObjectsHidden; }
    // Repaints only on a change.
    void SetAllObjectsHidden(bool Value);
    void ObjLockPaint() { ++FObjPaintLock; }
    void ObjUnLockPaint() { --FObjPaintLock; }
    int32_t GetObjPaintLock() const { return FObjPaintLock; }
    TCVMouseInteractVt GetMouseInteractVt() const { return FMouseInteractVt; }
    // Keeps one insertion mode at a time: the first newly added one in the modes' priority order (mouse_edit.cpp).
    void SetMouseInteractVt(TCVMouseInteractVt Value);
    // The user factor applied to every measurement (0 makes every measure 0).
    double GetScale() const { return FScale; }
    void SetScale(double Value);
    // Off-screen composition of every object (supersampled twice when antialiasing is asked for), used where the
    // vector-drawing service is not enabled; repaints.
    void SetObjGraphicRender(bool Value) override;
    bool GetObjGraphicRender() const { return FObjGraphicRender; }
    TCVEdit* GetTextEdit() const { return FTextEdit; }
    TCVTextControl* GetMemoEdit() const { return FMemoEdit; }
    // Grip appearance, read by the grip drawing.
    const TPen& GetGripPen() const { return FGripPen; }
    const TBrush& GetGripBrush() const { return FGripBrush; }
    TCVGripShape GetGripShape() const { return FGripShape; }
    // True while a text is edited in place.
    bool IsEditMode() const { return FEditingObject >= 0; }
    // The 50 ms resting-mouse timer, created disabled.
    TTimer* GetMouseStableTimer() const { return FMouseStableTimer.get(); }
    // Set while a paint found the left button held: objects are then drawn the fast way (no antialiasing, no
    // off-screen composition) until the timer sees the button released.
    bool GetMouseMoving() const { return FMouseMoving; }
    // Above 0 while objects are moved or resized with the mouse: bitmap objects are then stretched unfiltered.
    int32_t GetDragCount() const { return FDragCount; }
    void SetDragCount(int32_t Value) { FDragCount = Value; }

    // Frees the template's user-class instance and gives it a new instance of the class registered under Name,
    // initialised with this view; with a name that is not registered the template keeps no instance, and an
    // object inserted from it draws nothing.
    void SetExtendedObjectToPut(const std::string& Name);
    const std::string& GetExtendedObjectToPut() const { return FExtendedObjectToPut; }

    // Records ------------------------------------------------------------------------------------------------------
    // The record of a handle: -1 the template, -2 the last record, a record (a removed object's stays, empty); nil
    // for -3, -4 and a handle outside the record array.
    TCVVObject* GetObj(int32_t HObj);
    // The record count, removed objects' records included.
    int32_t GetRecordCount() const { return static_cast<int32_t>(FRecords.size()); }
    // Whether the handle names an object in the drawing order (-2 the last record).
    bool IsLiveObject(int32_t HObj) const;
    int32_t ObjectsCount() const override { return static_cast<int32_t>(FZOrder.size()); }
    // The handle at drawing position I (-1 outside), and the drawing position of a handle (-1 when absent).
    int32_t GetObjFromIndex(int32_t I) const override;
    int32_t GetObjPos(int32_t HObj) const;
    // The topmost object of that name (case-sensitive) or number; -1 when none.
    int32_t GetObjFromName(const std::string& Name) const;
    int32_t GetObjFromID(int32_t ID) const;

    // Adding, removing, ordering ---------------------------------------------------------------------------------
    // A copy of the template; repaints.
    int32_t AddNewObject() override;
    int32_t AddNewObject(TCVVObjectKind Kind, const TRect& Rect, TColor PenColor);
    // The one way a record enters the store: a copy that owns its data (user data never carried); no event, no
    // repaint.
    int32_t AddVObject(const TCVVObject& Source);
    void RemoveObject(int32_t HObj);
    void RemoveAllObjects();
    // Takes HObj out of the drawing order and puts it directly above (FrontOf) or below (BackTo) Ref; a negative
    // Ref means on top of (below) all. For FrontOf a Ref outside the drawing order puts HObj at the bottom.
    void SetObjFrontOf(int32_t HObj, int32_t Ref);
    void SetObjBackTo(int32_t HObj, int32_t Ref);
    // (0, 0, R, B): one past the largest x and y of any object.
    TRect GetObjectsExtents() const override;
    // False while all objects are hidden or the object is not visible; else whether its box meets the picture's
    // part of the window.
    bool ObjIsVisible(int32_t HObj);

    // Selection --------------------------------------------------------------------------------------------------
    void AddSelObject(int32_t HObj);
    void AddSelObjectEx(int32_t HObj);
    void AddSelObjectNS(int32_t HObj);
    bool IsSelObject(int32_t HObj) const;
    void UnSelObject(int32_t HObj);
    void UnSelAllObjects();
    void UnSelAllObjectsNU();
    void SelAllObjects();
    void SelInRect(int32_t HObj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    int32_t SelObjectsCount() const { return static_cast<int32_t>(FSelection.size()); }
    // The I-th selected handle; 0 when I is outside the list.
    int32_t GetSelObjects(int32_t I) const;
    TRect GetSelectedObjectsRect();

    // Copies to another vector view: each repaints the target and gives the new handle (CopyObjectTo).
    int32_t CopyObjectTo(int32_t HObj, TCorvaneVect& Target);
    void CopyAllObjectsTo(TCorvaneVect& Target);
    void CopySelectedObjectsTo(TCorvaneVect& Target);

    // Bitmap table -------------------------------------------------------------------------------------------------
    int32_t GetBitmapTableCount() const { return static_cast<int32_t>(FBitmaps.size()); }
    // Entry I's bitmap and reference count (nil and 0 for an index outside the table).
    TCVBitmap* GetBitmap(int32_t I);
    TCVBitmap* GetBitmapAlpha(int32_t I);
    int32_t GetBitmapRefCount(int32_t I) const;
    // The last entry whose bitmap equals Bitmap pixel for pixel; -1 when none.
    int32_t FindBitmap(TCVBitmap& Bitmap);
    // Keeps only the entries that hold a bitmap, numbered in table order, and renumbers every reference.
    void PackBMP();
    void SetObjBitmapNU(int32_t HObj, TCVBitmap* Bitmap);
    void SetObjBitmapIdxNU(int32_t HObj, int32_t Index);
    void SetObjBitmap(int32_t HObj, TCVBitmap* Bitmap) override;
    void ObjSetTBitmap(int32_t HObj, TBitmap* Bitmap);
    // A new Width x Height 24-bit picture with a stock icon drawn over white; another number than a stock icon's
    // gives the white picture alone.
    void SetObjBitmapICO(int32_t HObj, int32_t Icon, int32_t Width, int32_t Height);
    // Loads through a temporary I/O component; false, with the object unchanged, when the load failed.
    bool SetObjBitmapFromFile(int32_t HObj, const std::string& FileName);
    bool SetObjBitmapFromStream(int32_t HObj, TStream* Stream, int32_t FileType);
    TCVBitmap* GetObjBitmap(int32_t HObj) override;
    TCVBitmap* GetObjBitmapAlpha(int32_t HObj);
    void SetObjBitmapAlpha(int32_t HObj, TCVBitmap* Alpha);

    // Object properties --------------------------------------------------------------------------------------------
    // Every setter repaints unless HObj is the template; a refused handle reads the type's neutral value and
    // changes nothing.
    TCVVObjectKind GetObjKind(int32_t H) override { return Field(H, &TCVVObjectFields::Kind); }
    void SetObjKind(int32_t H, TCVVObjectKind Value) override;
    TRect GetObjRect(int32_t H) override;
    void SetObjRect(int32_t H, const TRect& Value) override;
    int32_t GetObjLeft(int32_t H) { return Field(H, &TCVVObjectFields::x1); }
    int32_t GetObjTop(int32_t H) { return Field(H, &TCVVObjectFields::y1); }
    void SetObjLeft(int32_t H, int32_t Value);
    void SetObjTop(int32_t H, int32_t Value);
    int32_t GetObjWidth(int32_t H);
    int32_t GetObjHeight(int32_t H);
    void SetObjWidth(int32_t H, int32_t Value);
    void SetObjHeight(int32_t H, int32_t Value);

    // Plain fields.
    TColor GetObjPenColor(int32_t H) override { return Field(H, &TCVVObjectFields::PenColor); }
    void SetObjPenColor(int32_t H, TColor Value) override { SetField(H, &TCVVObjectFields::PenColor, Value); }
    TPenStyle GetObjPenStyle(int32_t H) { return Field(H, &TCVVObjectFields::PenStyle); }
    void SetObjPenStyle(int32_t H, TPenStyle Value) override { SetField(H, &TCVVObjectFields::PenStyle, Value); }
    int32_t GetObjPenWidth(int32_t H) override { return Field(H, &TCVVObjectFields::PenWidth); }
    void SetObjPenWidth(int32_t H, int32_t Value) override { SetField(H, &TCVVObjectFields::PenWidth, Value); }
    TColor GetObjBrushColor(int32_t H) override { return Field(H, &TCVVObjectFields::BrushColor); }
    void SetObjBrushColor(int32_t H, TColor Value) override { SetField(H, &TCVVObjectFields::BrushColor, Value); }
    TBrushStyle GetObjBrushStyle(int32_t H) override { return Field(H, &TCVVObjectFields::BrushStyle); }
    void SetObjBrushStyle(int32_t H, TBrushStyle Value) override { SetField(H, &TCVVObjectFields::BrushStyle, Value); }
    bool GetObjBoxHighLight(int32_t H) override { return Field(H, &TCVVObjectFields::BoxHighLight); }
    void SetObjBoxHighLight(int32_t H, bool Value) override { SetField(H, &TCVVObjectFields::BoxHighLight, Value); }
    int32_t GetObjTransparency(int32_t H) override { return Field(H, &TCVVObjectFields::Transparency); }
    void SetObjTransparency(int32_t H, int32_t Value) override { SetField(H, &TCVVObjectFields::Transparency, Value); }
    bool GetObjAspectRatio(int32_t H) { return Field(H, &TCVVObjectFields::AspectRatio); }
    void SetObjAspectRatio(int32_t H, bool Value) { SetField(H, &TCVVObjectFields::AspectRatio, Value); }
    void* GetObjUserData(int32_t H) { return Field(H, &TCVVObjectFields::UserData); }
    // User data with a length is owned by the object: a removed object's record takes none.
    void SetObjUserData(int32_t H, void* Value) { SetField(H, &TCVVObjectFields::UserData, Value, OwnedData); }
    int32_t GetObjUserDataLength(int32_t H) { return Field(H, &TCVVObjectFields::UserDataLength); }
    void SetObjUserDataLength(int32_t H, int32_t Value)
    {
        SetField(H, &TCVVObjectFields::UserDataLength, Value, OwnedData);
    }
    TCVShape GetObjBeginShape(int32_t H) { return Field(H, &TCVVObjectFields::BeginShape); }
    void SetObjBeginShape(int32_t H, TCVShape Value) override { SetField(H, &TCVVObjectFields::BeginShape, Value); }
    TCVShape GetObjEndShape(int32_t H) { return Field(H, &TCVVObjectFields::EndShape); }
    void SetObjEndShape(int32_t H, TCVShape Value) override { SetField(H, &TCVVObjectFields::EndShape, Value); }
    int32_t GetObjShapeWidth(int32_t H) { return Field(H, &TCVVObjectFields::ShapeWidth); }
    void SetObjShapeWidth(int32_t H, int32_t Value) { SetField(H, &TCVVObjectFields::ShapeWidth, Value); }
    int32_t GetObjShapeHeight(int32_t H) { return Field(H, &TCVVObjectFields::ShapeHeight); }
    void SetObjShapeHeight(int32_t H, int32_t Value) { SetField(H, &TCVVObjectFields::ShapeHeight, Value); }
    TColor GetObjLabelBrushColor(int32_t H) { return Field(H, &TCVVObjectFields::LabelBrushColor); }
    void SetObjLabelBrushColor(int32_t H, TColor Value) { SetField(H, &TCVVObjectFields::LabelBrushColor, Value); }
    TBrushStyle GetObjLabelBrushStyle(int32_t H) { return Field(H, &TCVVObjectFields::LabelBrushStyle); }
    void SetObjLabelBrushStyle(int32_t H, TBrushStyle Value) { SetField(H, &TCVVObjectFields::LabelBrushStyle, Value); }
    TCVLabelPos GetObjLabelPos(int32_t H) { return Field(H, &TCVVObjectFields::LabelPos); }
    void SetObjLabelPos(int32_t H, TCVLabelPos Value) { SetField(H, &TCVVObjectFields::LabelPos, Value); }
    TCVLabelBorder GetObjLabelBorder(int32_t H) { return Field(H, &TCVVObjectFields::LabelBorder); }
    void SetObjLabelBorder(int32_t H, TCVLabelBorder Value) { SetField(H, &TCVVObjectFields::LabelBorder, Value); }
    double GetObjArcStartingAngle(int32_t H) { return Field(H, &TCVVObjectFields::ArcStartingAngle); }
    void SetObjArcStartingAngle(int32_t H, double Value)
    {
        SetFiniteField(H, &TCVVObjectFields::ArcStartingAngle, Value);
    }
    double GetObjArcEndingAngle(int32_t H) { return Field(H, &TCVVObjectFields::ArcEndingAngle); }
    void SetObjArcEndingAngle(int32_t H, double Value) { SetFiniteField(H, &TCVVObjectFields::ArcEndingAngle, Value); }
    bool GetObjBitmapBorder(int32_t H) { return Field(H, &TCVVObjectFields::BitmapBorder); }
    void SetObjBitmapBorder(int32_t H, bool Value) { SetField(H, &TCVVObjectFields::BitmapBorder, Value); }
    TCVFontQuality GetObjFontQuality(int32_t H) { return Field(H, &TCVVObjectFields::FontQuality); }
    void SetObjFontQuality(int32_t H, TCVFontQuality Value) { SetField(H, &TCVVObjectFields::FontQuality, Value); }
    bool GetObjFontLocked(int32_t H) { return Field(H, &TCVVObjectFields::FontLocked); }
    void SetObjFontLocked(int32_t H, bool Value) override { SetField(H, &TCVVObjectFields::FontLocked, Value); }
    TCVAlignment GetObjTextAlign(int32_t H) { return Field(H, &TCVVObjectFields::TextAlign); }
    void SetObjTextAlign(int32_t H, TCVAlignment Value) override { SetField(H, &TCVVObjectFields::TextAlign, Value); }
    bool GetObjTextAutoSize(int32_t H) { return Field(H, &TCVVObjectFields::TextAutoSize); }
    void SetObjTextAutoSize(int32_t H, bool Value) { SetField(H, &TCVVObjectFields::TextAutoSize, Value); }
    bool GetObjTextEditable(int32_t H) { return Field(H, &TCVVObjectFields::TextEditable); }
    void SetObjTextEditable(int32_t H, bool Value) { SetField(H, &TCVVObjectFields::TextEditable, Value); }
    int32_t GetObjMemoLineSpace(int32_t H) { return Field(H, &TCVVObjectFields::MemoLineSpace); }
    void SetObjMemoLineSpace(int32_t H, int32_t Value) { SetField(H, &TCVVObjectFields::MemoLineSpace, Value); }
    TColor GetObjMemoBorderColor(int32_t H) { return Field(H, &TCVVObjectFields::MemoBorderColor); }
    void SetObjMemoBorderColor(int32_t H, TColor Value) { SetField(H, &TCVVObjectFields::MemoBorderColor, Value); }
    TPenStyle GetObjMemoBorderStyle(int32_t H) { return Field(H, &TCVVObjectFields::MemoBorderStyle); }
    void SetObjMemoBorderStyle(int32_t H, TPenStyle Value) override
    {
        SetField(H, &TCVVObjectFields::MemoBorderStyle, Value);
    }
    bool GetObjMemoHasBitmap(int32_t H) { return Field(H, &TCVVObjectFields::MemoHasBitmap); }
    void SetObjMemoHasBitmap(int32_t H, bool Value) { SetField(H, &TCVVObjectFields::MemoHasBitmap, Value); }
    double GetObjMemoMarginLeft(int32_t H) { return Field(H, &TCVVObjectFields::MemoMarginLeft); }
    void SetObjMemoMarginLeft(int32_t H, double Value) { SetFiniteField(H, &TCVVObjectFields::MemoMarginLeft, Value); }
    double GetObjMemoMarginTop(int32_t H) { return Field(H, &TCVVObjectFields::MemoMarginTop); }
    void SetObjMemoMarginTop(int32_t H, double Value) { SetFiniteField(H, &TCVVObjectFields::MemoMarginTop, Value); }
    double GetObjMemoMarginRight(int32_t H) { return Field(H, &TCVVObjectFields::MemoMarginRight); }
    void SetObjMemoMarginRight(int32_t H, double Value)
    {
        SetFiniteField(H, &TCVVObjectFields::MemoMarginRight, Value);
    }
    double GetObjMemoMarginBottom(int32_t H) { return Field(H, &TCVVObjectFields::MemoMarginBottom); }
    void SetObjMemoMarginBottom(int32_t H, double Value)
    {
        SetFiniteField(H, &TCVVObjectFields::MemoMarginBottom, Value);
    }
    TBrushStyle GetObjMemoCharsBrushStyle(int32_t H) { return Field(H, &TCVVObjectFields::MemoCharsBrushStyle); }
    void SetObjMemoCharsBrushStyle(int32_t H, TBrushStyle Value) override
    {
        SetField(H, &TCVVObjectFields::MemoCharsBrushStyle, Value);
    }
    TCVUnits GetObjRulerUnit(int32_t H) { return Field(H, &TCVVObjectFields::RulerUnit); }
    void SetObjRulerUnit(int32_t H, TCVUnits Value) { SetField(H, &TCVVObjectFields::RulerUnit, Value); }
    TCVVRulerType GetObjRulerType(int32_t H) { return Field(H, &TCVVObjectFields::RulerType); }
    void SetObjRulerType(int32_t H, TCVVRulerType Value) { SetField(H, &TCVVObjectFields::RulerType, Value); }
    bool GetObjPolylineClosed(int32_t H) { return Field(H, &TCVVObjectFields::PolylineClosed); }
    void SetObjPolylineClosed(int32_t H, bool Value) { SetField(H, &TCVVObjectFields::PolylineClosed, Value); }
    int32_t GetObjID(int32_t H) { return Field(H, &TCVVObjectFields::ID); }
    void SetObjID(int32_t H, int32_t Value) { SetField(H, &TCVVObjectFields::ID, Value); }
    // Stored without a repaint.
    int32_t GetObjMemoFixedHeight(int32_t H) { return Field(H, &TCVVObjectFields::MemoFixedHeight); }
    void SetObjMemoFixedHeight(int32_t H, int32_t Value);
    TCVVStyle GetObjStyle(int32_t H) { return Field(H, &TCVVObjectFields::Style); }
    // A style without cvvsSelectable first takes every selection entry of the object (one event).
    void SetObjStyle(int32_t H, TCVVStyle Value);
    std::string GetObjName(int32_t H);
    void SetObjName(int32_t H, const std::string& Value);
    std::string GetObjText(int32_t H) override;
    // Drops the memo's character formats and every carriage return.
    void SetObjText(int32_t H, const std::string& Value) override;
    // The font's record (allocated when the object has none); the pen takes the font's colour.
    void SetObjFont(int32_t H, const TFont& Font);
    // 0 / empty / no styles without a record font; setting then does nothing.
    int32_t GetObjFontHeight(int32_t H) override;
    void SetObjFontHeight(int32_t H, int32_t Value) override;
    double GetObjFontAngle(int32_t H);
    void SetObjFontAngle(int32_t H, double Value);
    std::string GetObjFontName(int32_t H) override;
    // At most 31 characters are kept.
    void SetObjFontName(int32_t H, const std::string& Value) override;
    TFontStyles GetObjFontStyles(int32_t H) override;
    void SetObjFontStyles(int32_t H, TFontStyles Value) override;
    double GetObjTextCurveCharRot(int32_t H);
    void SetObjTextCurveCharRot(int32_t H, double Value);
    TCVVSoftShadow* GetObjSoftShadow(int32_t H);
    TCVExtendedObject* GetObjExtendedObject(int32_t H);

    // Polylines and text curves ------------------------------------------------------------------------------------
    void AddPolyLinePoint(int32_t H, int32_t X, int32_t Y);
    void SetObjPolylinePoints(int32_t H, const std::vector<TPoint>& Points) override;
    // Vertex I mapped from the base box to the current box; false for I outside the vertices.
    bool GetObjPolylinePoints(int32_t H, int32_t I, TPoint& Point) override;
    int32_t GetObjPolylinePointsCount(int32_t H) override;
    void SetObjTextCurve(int32_t H, double X, double Y);
    void SetObjTextCurveShape(int32_t H, TCVTextCurve Shape, double Phase, bool Inverted);
    void SetObjTextCurveFromPolyline(int32_t H, int32_t HPoly);

    // Measurement (vect_measure.cpp) ------------------------------------------------------------------------------
    // Units per bitmap pixel horizontally and vertically in Unit at the view's resolution and scale.
    void CalcCoef(double& CX, double& CY, TCVUnits Unit);
    // The view's setters, then the coefficients follow.
    void SetDPIX(int32_t Value) override;
    void SetDPIY(int32_t Value) override;
    // Afterwards a horizontal distance of Pixels bitmap pixels measures Value; a pixel count or scale of 0 leaves
    // the scale as it is.
    void SetScaleFromPixels(int32_t Pixels, double Value);
    // The same with the rounded length, in pixels, of the view's selection.
    void SetScaleFromSelectionLen(double Value);
    // The view's selection polygon (with the rubber band to the mouse while it is being drawn), or its mask.
    double GetSelectionLen();
    double GetSelectionArea();
    // Bitmap pixels, whatever the unit.
    TPoint GetSelectionCentroid();
    // Polylines only (0 for other kinds), through the mapping from the base box to the box.
    double GetPolylineLen(int32_t HObj);
    double GetPolylineArea(int32_t HObj);
    TPoint GetPolylineCentroid(int32_t HObj);
    // The diagonal of the object's box, both corners' pixels included.
    double GetObjDiagLen(int32_t HObj);
    // Degrees from 0 up to 360 between an angle object's three points; 0 until all three are set.
    double GetAngleValue(int32_t HObj);

    // Texts, memos, line labels, rulers and angles (object_text_draw.cpp) -------------------------------------------
    // Each draws with the canvas's pen and brush as the object drawing set them, at destination corners (X1, Y1),
    // (X2, Y2) with zoom factors Zx, Zy, and grows Extent by what it paints beyond the corners.
    // A text object (turned by its font's escapement, aligned in its box, or along its curve) or a memo (through a
    // rich-text control); nothing for an object without text.
    void DrawObjectText(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVVObject& Obj,
                        int32_t HObj, double Zx, double Zy, bool DrawingAlpha, TRect& Extent);
    // The label of a line label at its begin (or end) point, on the side away from the line; sets LabelRect.
    void DrawObjectLineLabel(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVVObject& Obj,
                             double Zx, double Zy, TRect& Extent);
    // A ruler from (X1, Y1) to (X2, Y2) with ticks every tenth of Unit, or with its length quoted; Length in Unit,
    // or -1 to measure it from the points. D1 = 1 / Zx, D2 = 1 / Zy. The canvas keeps the ruler's font.
    void DrawRuler(TCVCanvas& Canvas, double Length, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVUnits Unit,
                   TColor Colour, int32_t PenWidth, TCVVRulerType RulerType, double D1, double D2, TRect& Extent,
                   const LOGFONTA* Font);
    // The legs of an angle through its points (bitmap pixels), its value at the vertex and its arc; nothing while
    // the first point is unset.
    void DrawAngle(TCVCanvas& Canvas, std::span<const TPoint, 3> Points, TColor Colour, int32_t PenWidth, TRect& Extent,
                   bool UseView, int32_t M, double D1, double D2, const LOGFONTA* Font);
    // A memo's lines as they are laid out in its box at zoom 1, a line feed between lines; empty for a handle that
    // is not a memo with text.
    std::string GetMemoFormattedString(int32_t HObj);
    // A bitmap coordinate in destination pixels: through the view's zoom and scroll (UseView) or 1:1, times the
    // supersampling factor M.
    int32_t VXBmp2Scr(int32_t Value, bool UseView, int32_t M);
    int32_t VYBmp2Scr(int32_t Value, bool UseView, int32_t M);

    // Object rendering (object_render.cpp, object_draw.cpp) -------------------------------------------------------
    // The view's picture, then the objects over it unless the object paint lock is held; either flag draws the
    // objects even when there are none (their overlays still paint).
    void PaintToEx(TCVBitmap& Target, uint8_t** ScanLine, const TRect* UpdRect, bool DrawBackground,
                   bool DrawGadgets) override;
    // The objects in window coordinates onto Bitmap, then the overlays of the selection.
    void VPaintTo(TBitmap& Bitmap);
    // Every object in drawing order (HObj -1) or the one object HObj (nothing when it is not in the drawing order):
    // in window coordinates clipped to the shown picture, or (ToBitmap) in bitmap coordinates at zoom 1.
    void DrawObjects(bool ToBitmap, TBitmap& Dest, bool Antialias, int32_t HObj);
    // One object at supersampling factor M, into Dest directly or (Offscreen) into the composition bitmap whose
    // class-library bitmap Dest is; DrawingAlpha draws its coverage into an alpha channel. False when the object
    // was skipped (hidden, or clipped away).
    bool DrawObject(TCVVObject& Obj, int32_t HObj, TBitmap& Dest, bool Clip, bool UseView, TCVBitmap* Offscreen,
                    int32_t M, bool DrawingAlpha);
    // A line-end shape at (X1, Y1) of the line to (X2, Y2), W wide and H long; its corners grow Extent.
    void DrawLineShape(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVShape Shape, int32_t W,
                       int32_t H, TRect& Extent);
    void DrawBitmapObject(TBitmap& Dest, TCVVObject& Obj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                          TCVBitmap* Offscreen, int32_t PenWidth);
    // Red vertex markers of the one selected polyline, at its last drawn window points.
    void DrawPolylinePoints(TCanvas& Canvas);
    // The pen width in destination pixels; with pens following the zoom a bitmap object's far corner becomes the
    // next pixel's position less one, so that the picture covers its last pixel whole.
    // The object's corners in destination pixels (UseView, M as VXBmp2Scr), adjusted by AdjustCoords at zoom
    // factors Zx, Zy; the pen width it answers.
    int32_t DestCorners(const TCVVObject& Obj, bool UseView, int32_t M, double Zx, double Zy, TRect& Corners);
    int32_t AdjustCoords(const TCVVObject& Obj, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2, int32_t X2Next,
                         int32_t Y2Next, double Zx, double Zy);
    // Burn objects into a picture at its own resolution, whatever its pixel format; the objects stay. The Back
    // forms burn into the view's picture and repaint it.
    // False, with the picture left as it was (and no repaint), when no 24-bit copy of it could be had or the copy
    // could not be converted back.
    bool CopyObjectsToBack(bool Antialias);
    bool CopyObjectToBack(int32_t HObj, bool Antialias);
    bool DrawObjectsToBitmap(TCVBitmap& Bitmap, bool Antialias) override;
    bool DrawOneObjectToBitmap(int32_t HObj, TCVBitmap& Bitmap, bool Antialias);
    bool DrawObjectsToBitmapEx(TCVBitmap& Bitmap, bool Antialias, int32_t HObj);
    // The composition bitmap (nil until an object needed it), for tests of what the alpha pass wrote.
    TCVBitmap* GetObjBitmap() const { return FObjBitmap.get(); }

    // Polygon geometry (vect_polygons.cpp) ------------------------------------------------------------------------
    // The factors from a polyline's base box to its box, 1 along a side of the base box without extent.
    static void CalcZxZyPolyline(const TCVVObject& Obj, double& Zx, double& Zy);
    // The box becomes the extent of the mapped vertices, the base box that of the stored ones.
    void RecalcPolylineBox(TCVVObject& Obj);
    // A closed polyline along the outline of the colour region under window point (X, Y); -1 when there is none.
    int32_t CreatePolygonFromEdge(int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance);
    // One polyline per outline of the selection mask (outlines of fewer than 3 vertices make none); the count.
    int32_t CreatePolygonsFromSelection();
    // A bitmap object holding the selected pixels, its alpha fading in over Feather pixels from the selection's
    // edge and, with Smooth, averaged once more; -1 without a selection.
    int32_t CreateImageFromSelectedArea(int32_t Feather, bool Smooth);
    // Fewer vertices by growing tolerance until at most MaxPoints remain (never fewer than the first and last).
    void SimplifyPolygon(int32_t HObj, int32_t MaxPoints);
    // Replaces a pixel-staircase outline by its straight pieces; true when the polyline was replaced.
    bool RemovePolygonJaggedEdges(int32_t HObj);
    // Angles in degrees, counter-clockwise on screen. An image-centred turn other than 90, 180 or 270 degrees has
    // no centre: CalcRotateValues then answers false and nothing turns.
    void RotateObject(int32_t HObj, double Angle, TCVRotateCenter Center);
    void RotateAllObjects(double Angle, TCVRotateCenter Center);
    bool CalcRotateValues(const TCVVObject& Obj, double Angle, TCVRotateCenter Center, double& Cos, double& Sin,
                          int32_t& CX, int32_t& CY);
    void RotateObjectEx(TCVVObject& Obj, double Angle, double Sin, double Cos, int32_t CX, int32_t CY);

    // Mouse editing (mouse_edit.cpp) ----------------------------------------------------------------------------------
    bool GetObjRubberBandSelect() const { return FObjRubberBandSelect; }
    void SetObjRubberBandSelect(bool Value) { FObjRubberBandSelect = Value; }
    bool GetObjMoveOutsideImage() const { return FObjMoveOutsideImage; }
    void SetObjMoveOutsideImage(bool Value) { FObjMoveOutsideImage = Value; }
    bool GetCenterNewObjects() const { return FCenterNewObjects; }
    void SetCenterNewObjects(bool Value) { FCenterNewObjects = Value; }
    bool GetObjEditNewText() const { return FObjEditNewText; }
    void SetObjEditNewText(bool Value) { FObjEditNewText = Value; }
    TCVPolylineEndingMode GetPolylineEndingMode() const { return FPolylineEndingMode; }
    void SetPolylineEndingMode(TCVPolylineEndingMode Value) { FPolylineEndingMode = Value; }
    bool GetPolylinePointsOutside() const { return FPolylinePointsOutside; }
    void SetPolylinePointsOutside(bool Value) { FPolylinePointsOutside = Value; }
    // A non-empty view mode set leaves only the measuring and unstamp vector modes.
    void SetMouseInteract(TCVMouseInteract Value) override;
    // Drops the kind being inserted, the grip and the object under the mouse, and ends text editing; a polyline
    // or angle under construction stays in the store as it is.
    void CancelInteracts();
    // Moves the box edges by the offsets; KeepAspect keeps the DragStartBox's proportions for the corner grips.
    void ChangeObjectCoor(int32_t HObj, int32_t Dx1, int32_t Dy1, int32_t Dx2, int32_t Dy2, bool KeepAspect,
                          TCVVGripping Grip);
    // The box, and an angle's set points, move by (Dx, Dy).
    void TraslateObject(int32_t HObj, int32_t Dx, int32_t Dy);
    // With exactly one selected polyline: the vertex within 3 window pixels of window point (X, Y), or the segment
    // nearer than 1.5 window pixels (the closing one last); -1 when none.
    int32_t FindPolylinePoint(int32_t X, int32_t Y);
    int32_t FindPolylineIntraPoint(int32_t X, int32_t Y);
    // Rubber-band previews in window pixels with the inverting pen: drawn twice they vanish.
    void DrawLineInserting(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void DrawBoxInserting(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void DrawEllipseInserting(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void DrawRulerInserting(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void DrawAngleInserting(int32_t X, int32_t Y);
    // The automatic scroll moved the picture by (DX, DY): the points kept in window pixels follow.
    void SubMouseMoveScroll(int32_t DX, int32_t DY) override;
    // The kind a press recorded for insertion (none while idle), the polyline or angle under construction (-1
    // none), and the grip held.
    TCVVObjectKind GetInsertKind() const { return FInsertKind; }
    int32_t GetInsertHandle() const { return FInsertHandle; }
    TCVVGripping GetGripping() const { return FGripping; }

    // In-place text editing and the keyboard (inplace_edit.cpp) ---------------------------------------------------
    // The view's refresh, then the editor follows the edited object.
    void Update() override;
    void ViewChange(int32_t Change) override;
    // The edited handle (-1 none). Setting another handle ends any editing, selects that object alone and opens
    // its editor.
    int32_t GetObjTextEditMode() const { return FEditingObject; }
    void SetObjTextEditMode(int32_t HObj);
    // Opens the editor of the edited handle over its object: nothing (and no edited handle) for an object whose
    // text is not editable or that is not a text or memo.
    void ActivateTextEdit();
    // Lays the open editor over the edited object in window pixels, with its look at the view's zoom.
    virtual void UpdateTextEdit();
    // Ends editing: clears the edited handle, gives the editor's text (and a memo's formats) back to the edited
    // object and hides the editor, then tells the handlers. Whether editing was on.
    bool RemoveTextEdit();
    // The single-line editor's change and key events, and the memo editor's key event.
    void TextEditOnChange(TObject* Sender);
    void TextEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void MemoEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    // The current character format of the memo being edited (defaults when none is), and changing it.
    std::unique_ptr<TCVMemoEditCharInfo> MemoEditingGetCharInfo();
    void MemoEditingSetCharInfo(const TCVMemoEditCharInfo& Info);
    // The memo editor's event for a moved caret.
    const TNotifyEvent& GetOnTextEditCursorMoved() const { return FMemoEdit->OnCursorMoved; }
    void SetOnTextEditCursorMoved(TNotifyEvent Value) { FMemoEdit->OnCursorMoved = std::move(Value); }

    // The measure hint (measure_hint.cpp) -------------------------------------------------------------------------
    // Shows the measure of the current mode at window point (X, Y) while the hint is on; kHintLastPosition for
    // either coordinate shows it where it was.
    void HintShow(int32_t X, int32_t Y);
    // Puts back what the hint covered.
    void HintRestore();
    void UpdateHint(int32_t X, int32_t Y)
    {
        HintRestore();
        HintShow(X, Y);
    }
    bool GetMeasureHintOn() const { return FHint.GetOn(); }
    // The window area the hint box covers now (empty when it is not on the surface).
    TRect GetMeasureHintBox() const { return FHint.GetBox(); }
    const TFont& GetMeasureHintFont() const { return FHint.GetFont(); }
    static constexpr int32_t kHintLastPosition = -1000000;

    // Hit testing, selection by click and grips (hit_test.cpp) ----------------------------------------------------
    void SetGripShape(TCVGripShape Value) { FGripShape = Value; }
    // The grip half-size in window pixels (a grip picture sets it to half its larger side).
    void SetGripSize(int32_t Value) { FGripSize = Value; }
    TPen& GetGripPen() { return FGripPen; }
    TBrush& GetGripBrush() { return FGripBrush; }
    // Selected objects show a diamond grip at their centre, and only that grip moves them.
    bool GetObjCenterGrip() const { return FObjCenterGrip; }
    void SetObjCenterGrip(bool Value) { FObjCenterGrip = Value; }
    // In window pixels; a hit farther away finds nothing; -1 = no limit.
    int32_t GetMaxSelectionDistance() const { return FMaxSelectionDistance; }
    void SetMaxSelectionDistance(int32_t Value) { FMaxSelectionDistance = Value; }
    // An unfilled box is hit inside too, not only on its outline.
    bool GetObjBoxInnerSelectable() const { return FObjBoxInnerSelectable; }
    void SetObjBoxInnerSelectable(bool Value) { FObjBoxInnerSelectable = Value; }
    // Set when a press landed on an already selected object and left the selection change to the release.
    bool GetSelectionDeferred() const { return FSelectionDeferred; }
    void ClearSelectionDeferred() { FSelectionDeferred = false; }
    // The distance in bitmap pixels from bitmap point (X, Y) to the object; -1 for kind none and unknown kinds.
    double CalcDistPtObj(const TCVVObject& Obj, int32_t X, int32_t Y);
    // The visible object nearest to bitmap point (X, Y) among those whose box meets the shown part of the picture
    // (the topmost of equal distances), or kNoObject; Distance gets the best distance found.
    int32_t FindNearObj(int32_t X, int32_t Y, bool SelectableOnly, double& Distance);
    // FindNearObj at window point (X, Y), selectable or not.
    int32_t FindObjectAt(int32_t X, int32_t Y, double& Distance);
    // Selection by a click at window point (X, Y), with the user events; AtPress on the press, false on the release.
    void MouseSelect(bool Shift, int32_t X, int32_t Y, bool AtPress);
    // The position in the selection list of the first selected object with a grip at window point (X, Y), and the
    // grip; kNoObject2 when none.
    int32_t FindSelGrip(int32_t X, int32_t Y, TCVVGripping& Grip);
    // Whether window point (X, Y) lies in the grip centred on (GX, GY): left and top edges in, right and bottom out.
    bool InGrip(int32_t GX, int32_t GY, int32_t X, int32_t Y) const;
    // Kind 0 the square or round grip, kind 1 the centre diamond; the grip picture, when there is one, for both.
    void DrawGrip(TCanvas& Canvas, TCVCanvas& DrawCanvas, int32_t X, int32_t Y, int32_t Kind);
    void DrawObjectGrips(TCanvas& Canvas, const TCVVObject& Obj);
    // The grips of every selected object.
    void DrawSelGrips(TCanvas& Canvas);

    // Object undo (object_undo.cpp) -------------------------------------------------------------------------------
    // Records a step when ObjAutoUndo is on: an own snapshot, or a cvuObject entry of the processing component in
    // the shared mode. Marks whether a step was saved, for DropObjUndoStep.
    void DoObjSaveUndo();
    // A snapshot of every object in the own list, whatever the mode (nothing while ObjUndoLimit is 0).
    void ObjSaveUndo();
    // Restores the I-th newest own snapshot (0 the newest), which stays in the list; false without one.
    bool ObjUndoAt(int32_t I);
    bool ObjUndo() { return ObjUndoAt(0); }
    // Drops the newest own snapshot, or all of them.
    void ObjClearUndo();
    void ObjClearAllUndo();
    bool GetObjCanUndo() const { return !FObjUndoList.empty(); }
    int32_t GetObjUndoCount() const { return static_cast<int32_t>(FObjUndoList.size()); }
    // Whether the last DoObjSaveUndo recorded a step; a mouse press clears it.
    bool GetObjUndoSaved() const { return FObjUndoSaved; }
    void ClearObjUndoSaved() { FObjUndoSaved = false; }
    // For a mouse action that changed nothing: drops the step DoObjSaveUndo saved at its press (the newest own
    // snapshot, or the newest cvuObject entry of the processing component).
    void DropObjUndoStep();

    // Event hooks ------------------------------------------------------------------------------------------------
    virtual void DoVectorialChanged();
    virtual void DoObjectMoveResize(int32_t HObj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY);
    virtual void DoObjectClick(int32_t HObj);
    virtual void DoObjectDblClick(int32_t HObj);
    virtual void DoObjectOver(int32_t HObj);
    virtual void DoBeforeVectorialChange();
    virtual void DoNewObject(int32_t HObj);
    virtual void DoUserSelectObject(int32_t HObj);
    virtual void DoUserDeselectObject(int32_t HObj);
    // Objects changed since the last change event.
    bool GetObjectsChanged() const { return FObjectsChanged; }

    TNotifyEvent OnSelectObject;
    TCVUserSelectObject OnUserSelectObject;
    TCVUserSelectObject OnUserDeselectObject;
    TNotifyEvent OnVectorialChanged;
    TNotifyEvent OnBeforeVectorialChanged;
    TCVVDragLenEndEvent OnDragLenEnd;
    TCVVNewObject OnNewObject;
    TCVVObjectMoveResizeEvent OnObjectMoveResize;
    TCVVObjectClickEvent OnObjectClick;
    TCVVObjectClickEvent OnObjectDblClick;
    TCVVObjectClickEvent OnObjectOver;
    TKeyEvent OnTextKeyDown;
    TNotifyEvent OnActivateTextEdit;
    TNotifyEvent OnDeactivateTextEdit;
    TCVVMeasureHintEvent OnMeasureHint;
    TCVDrawObjectEvent OnBeforeDrawObject;
    TCVDrawObjectEvent OnAfterDrawObject;

protected:
    // Mouse editing of objects, after the view's own handling (mouse_edit.cpp).
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    // Enters the dragging state while the left button is held, then paints the view and the measure hint.
    void Paint() override;
    // Escape ends editing and F2 opens the editor of the first selected text or memo (inplace_edit.cpp).
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    // Keys for a selected user object, the arrows kept from the form, focus handed to the open editor, and editing
    // ended by a resize (inplace_edit.cpp).
    void WndProc(TMessage& Message) override;

public:
    // Ends editing while the editors still live: they go with the view's child controls.
    void BeforeDestruction() override;

protected:
    // The resting-mouse tick: once the button is up, the dragging state ends and the view repaints at full quality.
    void MouseStableTimerEvent(TObject* Sender);

private:
    // A plain field of a record, or its neutral value for a refused handle.
    template <typename T>
    T Field(int32_t HObj, T TCVVObjectFields::*Member)
    {
        const TCVVObject* o = GetObj(HObj);
        return o != nullptr ? o->*Member : T{};
    }
    // Whether a field makes the record own something (then a removed object's record refuses it).
    enum TFieldKind : uint8_t
    {
        PlainData,
        OwnedData,
    };
    template <typename T>
    void SetField(int32_t HObj, T TCVVObjectFields::*Member, T Value, TFieldKind Kind = PlainData)
    {
        if (TCVVObject* o = Kind == OwnedData ? OwningObj(HObj) : GetObj(HObj)) {
            o->*Member = Value;
            RepaintUnlessTemplate(HObj);
        }
    }
    // A double that is no number is not stored: nothing could draw, measure or turn the object with it.
    void SetFiniteField(int32_t HObj, double TCVVObjectFields::*Member, double Value)
    {
        if (std::isfinite(Value))
            SetField(HObj, Member, Value);
    }
    void RepaintUnlessTemplate(int32_t HObj);
    // The record of a live object (-2 the last), else nil; and the handle it has.
    TCVVObject* LiveObj(int32_t HObj, int32_t& Handle);
    // The record a setter of owned data or bitmaps may write: the template or a live object. A removed object's
    // record answers getters but takes nothing it would have to free, as nothing releases or renumbers it.
    TCVVObject* OwningObj(int32_t HObj);
    int32_t ResolveHandle(int32_t HObj) const;
    // The record font, or nil (the handle refused or the object without one).
    LOGFONTA* ObjLogFont(int32_t HObj);

    // The measure of the first measuring mode set, at window point (X, Y) for a dragged length, and the unit's
    // text after it.
    double HintValue(int32_t X, int32_t Y, std::string& Suffix);
    // Draws the hint again where it was, over what a paint has just drawn.
    void ShowHintAfterPaint();
    // The coefficients of the current unit again, and the hint's values with them.
    void MeasuringChanged();
    // A polyline's vertices mapped into its box, unrounded.
    static std::vector<qm::TRealPoint> MappedVertices(const TCVVObject& Obj);
    // RotateObjectEx without turning the object's picture (RotateAllObjects turns each shared picture once).
    void RotateObjectGeometry(TCVVObject& Obj, double Angle, double Sin, double Cos, int32_t CX, int32_t CY);
    void RotateTableBitmap(int32_t Index, double Angle);

    // The memo's margins, font, brushes, alignment, layout settings and border on a rich-text control (zoom and
    // buffers aside), as drawing and in-place editing both need them.
    static void ApplyMemoLook(TCVTextControl& Control, const TCVVObject& Obj);
    // A memo through a rich-text control that borrows its buffers; W x H of the box come from the record (bitmap
    // pixels), the control's zoom is Zy.
    void DrawMemo(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVVObject& Obj, int32_t HObj,
                  double Zy, bool DrawingAlpha);
    // A ruler's ticks every tenth of its unit, W and H tenths per window pixel in each axis, the labels at whole
    // units; and a ruler's end bars and quoted length.
    void DrawRulerTicks(TCVCanvas& Canvas, double Length, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double W,
                        double H, double D2, TRect& Extent);
    void DrawRulerQuote(TCVCanvas& Canvas, double Length, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVUnits Unit,
                        TCVVRulerType RulerType, double D1, double D2, TRect& Extent);

    // Mouse editing steps (mouse_edit.cpp).
    void AnglePress(TShiftState Shift, TPoint At);
    void PolylinePress(TShiftState Shift, TPoint At);
    void SelectPress(TShiftState Shift, int32_t X, int32_t Y);
    void InsertDrag(TShiftState Shift, TPoint Raw, TPoint Clamped);
    void GripDrag(TShiftState Shift, TPoint Clamped);
    void VertexDrag(TPoint Clamped);
    void RubberBandDrag(TShiftState Shift, TPoint Clamped);
    void HoverMove(TShiftState Shift, TPoint Raw);
    void FinishInsert();
    void FinishPolyline();
    void ReleaseEdit(TShiftState Shift, int32_t X, int32_t Y);
    // The preview of the kind being inserted between the press and the current point (drawn twice it vanishes).
    void DrawInsertPreview();
    // The bitmap-pixel offset of the current point from the press point, and the step since the last one.
    TPoint DragStep(TPoint Clamped);
    // A window point limited to the part of the window that shows the picture.
    TPoint ClampToPicture(TPoint P);
    TPoint PolylinePoint(TPoint P) { return FPolylinePointsOutside ? P : ClampToPicture(P); }
    // The extended object with an instance exactly under window point (X, Y), or nil.
    TCVExtendedObject* ExtendedAt(int32_t X, int32_t Y, int32_t& HObj);
    void UpdateObjectUnder(TShiftState Shift, int32_t X, int32_t Y);
    // Puts back what the hint covered, then switches it.
    void SwitchMeasureHint(bool On)
    {
        HintRestore();
        FHint.SetOn(On);
    }
    // Makes HObj the edited object and opens its editor, ending the editing of another object first.
    void EditObjectText(int32_t HObj);
    // The editor's font at the view's zoom, from the edited text object.
    void StyleTextEditor(const TCVVObject& Obj);
    void StyleMemoEditor(const TCVVObject& Obj);
    // The width of Text in the single-line editor's font.
    int32_t EditorTextWidth(const std::string& Text);
    // Gives the focus to a control that can take it now; the view's own window must exist.
    void FocusIfPossible(TWinControl& Control);

    // The window corners of the object's grips (its box as drawn, corners in the stored order); false when its
    // window rectangle does not meet the shown picture.
    bool GripCorners(const TCVVObject& Obj, TRect& Corners);
    // The grip of the object at window point (X, Y), cvgrNone when none.
    TCVVGripping ObjectGripAt(const TCVVObject& Obj, int32_t X, int32_t Y);
    // Whether window point (X, Y) moves the object: its centre grip, or the object itself when there is none.
    bool TranslationHit(const TCVVObject& Obj, const TRect& Corners, int32_t X, int32_t Y);

    // Object files: the view's objects become those read (the table's entries taken as they stand); a read
    // object enters the store (its bitmap index kept or dropped) and hands its user data over.
    void ReplaceObjects(qm::TCVVContents&& Contents);
    int32_t AddReadObject(TCVVObject& Object, bool KeepBitmapIndex);
    void RemoveSelectedObjects();
    // Whether the selection's block reached the clipboard.
    bool CopySelectionToClipboard();

    // Takes every selection entry of the handle, without an event; whether there was one.
    bool TakeFromSelection(int32_t Handle);
    void FireSelectObject();
    // The source instance's Clone, initialised under this view.
    std::unique_ptr<TCVExtendedObject> CloneForThisView(TCVExtendedObject& Source);
    // AddVObject's copy; without TakeBitmap the copy refers to no bitmap entry.
    int32_t AddRecordCopy(const TCVVObject& Source, bool TakeBitmap);
    int32_t CopyObjectNoRepaint(int32_t HObj, TCorvaneVect& Target);
    // Releases the bitmap reference and leaves the record empty: a removed object's.
    void FreeObjectData(TCVVObject& Object);
    int32_t AllocBitmap();
    void FreeBitmap(int32_t I);
    // A new entry with count 1 holding Bitmap (or a copy of Source); its index.
    int32_t AddBitmapEntry(std::unique_ptr<TCVBitmap> Bitmap);
    int32_t AddBitmapCopy(TCVBitmap* Source);
    // Releases the object's entry, then refers it to Copy in a new entry or, without one, to Shared (an entry whose
    // count the caller raised, or a negative index).
    void ReplaceBitmapReference(TCVVObject& Object, int32_t Shared, std::unique_ptr<TCVBitmap> Copy);
    // The object's picture becomes Bitmap: an equal shared entry when sharing finds one, else Owned when given
    // (a picture made for the object, taken over without a copy), else a copy.
    void AttachBitmap(int32_t HObj, TCVBitmap* Bitmap, std::unique_ptr<TCVBitmap> Owned);
    void AttachOwnBitmap(int32_t HObj, std::unique_ptr<TCVBitmap> Bitmap);
    // Refers the copy to the source's bitmap entry by this view's sharing rule.
    void MakeTemplate();
    void ReleaseTemplateBitmap();
    void MoveInZOrder(int32_t HObj, int32_t Ref, bool Front);

    std::vector<std::unique_ptr<TCVVObject>> FRecords;
    // 1 for a record in the drawing order, 0 for a removed object's.
    std::vector<uint8_t> FLive;
    std::vector<int32_t> FZOrder;
    std::vector<int32_t> FSelection;
    std::vector<TCVVBitmap> FBitmaps;
    TCVVObject FTemplate;
    std::string FExtendedObjectToPut;

    TCVUnits FMUnit = cvuPIXELS;
    int32_t FFloatDigits = 2;
    int32_t FFloatPrecision = 15;
    bool FShareBitmaps = true;
    bool FZoomObjectsWidth = true;
    TResampleFilter FBitmapResampleFilter = rfNone;
    int32_t FObjUndoLimit = 1;
    bool FObjAutoUndo = false;
    TCVVUndoMode FObjUndoMode = cvumSeparated;
    bool FObjAntialias = true;
    bool FSelectOnMouseDown = true;
    TPicture FObjGripImage;
    int32_t FGripSize = 5;
    bool FObjRulerQuoteHorizon = true;
    bool FObjAngleShowSmall = false;
    bool FAllObjectsHidden = false;
    int32_t FObjPaintLock = 0;
    TCVMouseInteractVt FMouseInteractVt;
    double FScale = 1.0;
    // Units per bitmap pixel in MUnit at the resolution and scale.
    double FCoefX = 1.0;
    double FCoefY = 1.0;
    // The last mouse position over the window, for the selection's rubber band.
    TPoint FMousePos;
    int32_t FEditingObject = -1;
    // Set while the view is being freed: editing then ends without resizing, focusing or events.
    bool FEndingForGood = false;
    qm::TMeasureHint FHint;
    // The window point the hint was last asked to show at (the box itself may sit elsewhere to stay inside).
    TPoint FHintPoint{0, 0};
    // The memo whose drawing records its laid-out text (kNoObject: none), and the text the last memo drawing
    // recorded.
    int32_t FMemoToFormat = kNoObject;
    std::string FMemoFormattedText;
    // Owned by the view (it frees them), created hidden before anything else.
    TCVEdit* FTextEdit = nullptr;
    TCVTextControl* FMemoEdit = nullptr;
    TPen FGripPen;
    TBrush FGripBrush;
    TCVGripShape FGripShape = cvgsCircle;
    bool FObjCenterGrip = false;
    int32_t FMaxSelectionDistance = -1;
    bool FObjBoxInnerSelectable = false;
    bool FSelectionDeferred = false;
    // Own undo snapshots, oldest first, each a whole CVV stream.
    std::vector<std::unique_ptr<TMemoryStream>> FObjUndoList;
    bool FObjUndoSaved = false;
    // Mouse insertion and grip dragging, kept for mouse editing, which comes later: the kind being inserted (none),
    // the polyline or angle under construction, the last polyline click, the grip dragged, the polyline vertex
    // dragged and the segment that gets a new vertex (-1 = none).
    TCVVObjectKind FInsertKind = cvkNONE;
    int32_t FInsertHandle = -1;
    TPoint FLastPolylineClick;
    TCVVGripping FGripping = cvgrNone;
    int32_t FDragVertex = -1;
    int32_t FNewVertexSegment = -1;
    bool FObjectsChanged = false;
    bool FBeforeChangeSent = false;
    TComponentPtr<TTimer> FMouseStableTimer;
    // Mouse editing settings and state (window coordinates unless named otherwise).
    bool FObjRubberBandSelect = true;
    bool FObjMoveOutsideImage = true;
    bool FCenterNewObjects = false;
    bool FObjEditNewText = true;
    TCVPolylineEndingMode FPolylineEndingMode = cvemDoubleClick;
    bool FPolylinePointsOutside = false;
    bool FCaptured = false;
    bool FDoubleClick = false;
    bool FRubberDrawn = false;
    bool FPreviewShown = false;
    bool FEditChanged = false;
    bool FGripMoved = false;
    TPoint FPress, FPressRaw, FCurrent, FRawLast;
    TPoint FDragOffset;
    int32_t FObjectUnder = -1;
    double FLastMeasured = 0.0;

    // Object rendering.
    // The normal way: each object straight onto Dest, or composed off-screen when it needs transparency, a
    // shadow or the marker effect.
    void DrawObjectsDirect(bool ToBitmap, TBitmap& Dest, std::span<const int32_t> Handles);
    // Every object composed off-screen at supersampling factor M and rendered down.
    void DrawObjectsRendered(bool ToBitmap, TBitmap& Dest, int32_t M, std::span<const int32_t> Handles);
    // The composition bitmap (with its alpha channel) at Width x Height, rebuilt only when the size differs.
    TCVBitmap& ObjBitmapSized(int32_t Width, int32_t Height);
    // One object drawn into the composition bitmap (at M, sized by ObjBitmapSized before), its alpha pass, the
    // blend onto Dest; the alpha it writes stays until the next object clears it.
    void ComposeObject(TCVVObject& Obj, int32_t HObj, TBitmap& Dest, bool ToBitmap, int32_t M);
    // The destination pixels under a marker box copied into the composition bitmap at the same place (scaled by M).
    void CopyUnderHighlight(const TCVVObject& Obj, TBitmap& Dest, bool UseView, int32_t M);
    // The alpha pass: the object drawn once more into the alpha channel in the grey of its transparency.
    void DrawObjectAlpha(TCVVObject& Obj, int32_t HObj, bool UseView, int32_t M);
    // Blends the composed object (its painted rectangle, the shadow added) onto Dest, shrinking by M; nothing for
    // an object that painted nothing. Answers the rectangle of the composition bitmap it may have written.
    TRect ComposeOnto(TCVVObject& Obj, TBitmap& Dest, int32_t M);
    // The part of the window that shows the picture (right and bottom excluded).
    TRect DrawnArea();
    // The kinds' drawings.
    void DrawLineObject(TCVCanvas& Canvas, TCVVObject& Obj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                        int32_t PenWidth, double Zx, double Zy);
    void DrawPolylineObject(TCVCanvas& Canvas, TCVVObject& Obj, bool UseView, int32_t M);

    std::unique_ptr<TCVBitmap> FObjBitmap;
    // The part of its alpha channel that the last composed object may have written (inverted: none).
    TRect FObjBitmapDirty{0, 0, -1, -1};
    // The drawn area while DrawObjects runs in window coordinates: the same for all its objects.
    std::optional<TRect> FDrawnArea;
    bool FObjGraphicRender = false;
    bool FMouseMoving = false;
    int32_t FDragCount = 0;
};
