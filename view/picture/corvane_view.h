// The single-picture view TCorvaneView: its picture as layer 0 (in a class-library bitmap or the library's own
// storage), its processing and I/O companions made on first use, the messages worker threads reach it by, the
// operations that replace, clear or move its picture, its zoom and origin, scroll bars and wheel, its painting
// through a back buffer, its cursors and its background settings.
#pragma once

#include "core/base/defs.h"
#include "core/base/scroll_params.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/layer.h"
#include "core/bitmap/mask.h"
#include "io/component/corvane_io.h"
#include "io/component/io_view_link.h"
#include "platform/base/streams.h"
#include "platform/gfx/drawdib.h"
#include "platform/gfx/palette.h"
#include "platform/ui/pictures/picture.h"
#include "platform/ui/windows/timer.h"
#include "processing/component/undo.h"
#include "processing/component/view_services.h"
#include "processing/geometry/interpolating_rotator.h"
#include "view/common/background.h"
#include "view/common/view_base.h"
#include "view/picture/coord_tables.h"
#include "view/picture/cursors.h"
#include "view/picture/selection.h"
#include "view/transitions/transition_engine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum TCVMouseInteractItems : uint8_t
{
    miZoom,
    miScroll,
    miSelect,
    miSelectPolygon,
    miSelectCircle,
    miSelectZoom,
    miSelectMagicWand,
    miSelectLasso,
    miMoveLayers,
    miResizeLayers,
    miRotateLayers,
    miMovingScroll,
};
using TCVMouseInteract = TSet<TCVMouseInteractItems, 16>;

// Layer events, in the order their numbers say.
enum TCVLayerEvent : uint8_t
{
    cvlSelected,
    cvlMoved,
    cvlResized,
    cvlMoving,
    cvlResizing,
    cvlRotating,
    cvlRotated
};
// Layer grips are squares or circles.
enum TCVGripShape : uint8_t
{
    cvgsBox,
    cvgsCircle
};

using TCVLayerNotify = std::function<void(TObject* Sender, int32_t Layer, TCVLayerEvent Event)>;
using TCVDrawLayerBoxEvent = std::function<void(TObject* Sender, TBitmap* ABitmap, int32_t Layer)>;
using TCVDrawLayerGrip =
    std::function<void(TObject* Sender, TBitmap* ABitmap, int32_t Layer, int32_t Grip, TRect Rect)>;

// How layer content outside the picture is shown.
enum TCVSoftCropMode : uint8_t
{
    cvsfNone,
    cvsfAlphaBlend,
    cvsfGrid,
    cvsfAdd
};

// How the back buffer reaches the window: a plain copy, a halftoning copy of the same size, or DrawDib.
enum TCVScreenCopy : uint8_t
{
    cvscNone,
    cvscBitBlt,
    cvscHalftone,
    cvscDrawDib
};

class TCVDirectShow;
class TCVPostFramesTarget;
class TCorvaneProc;

using TViewChangeEvent = std::function<void(TObject* Sender, int32_t Change)>;
using TCVZoomEvent = std::function<void(TObject* Sender, double& NewZoom)>;
using TCVOnDrawPolygon =
    std::function<void(TObject* Sender, int32_t Polygon, int32_t Point, TCanvas* Canvas, int32_t X, int32_t Y)>;
using TCVMouseInResizingGripEvent = std::function<void(TObject* Sender, TCVGrip Grip)>;
using TCVSpecialKeyEvent = std::function<void(TObject* Sender, uint16_t CharCode, TShiftState Shift, bool& Handled)>;
using TCVOnDrawBackground = std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool& Handled)>;
using TCVOnDrawCanvas = std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect)>;

namespace qm {

// The copy a screen of Bits bits per pixel gets (remote sessions always a plain copy).
TCVScreenCopy ChooseScreenCopy(int32_t Bits, bool Remote, bool UseDrawDib);

} // namespace qm

// The gradient's second colour at first: blue.
inline constexpr TColor kDefaultGradientEndColor = 0xFF0000;

class TCorvaneView : public TCVView, public TCVPictureViewServices, public TCVLayerOwner
{
public:
    explicit TCorvaneView(TComponent* AOwner);
    ~TCorvaneView() override;

    // The picture ------------------------------------------------------------------------------------------------
    // The current layer's bitmap: what scripts, the processing and the I/O components work on.
    TCVBitmap* GetCVBitmap() override;
    // The class-library bitmap behind it in legacy mode, else nil.
    TBitmap* GetFBitmap() override;
    bool GetLegacyBitmap() const { return FLegacyBitmap; }
    virtual void SetLegacyBitmap(bool Value);
    // Shows the caller's bitmap in the current layer without owning it (nil gives the layer a new empty bitmap of
    // its own). The caller's bitmap must outlive its use by the view.
    void SetExternalBitmap(TCVBitmap* Bitmap);
    // The 1 x 1 24-bit bitmap single pixels are drawn through, made once.
    void SetupDrawPixelBitmap();
    TBitmap* GetDrawPixelBitmap() const { return FDrawPixelBitmap.get(); }
    // Fills the picture with the background colour, without alpha channel, and updates.
    void Clear();
    // A 1 x 1 picture of the background colour.
    void Blank();
    // True when the picture is narrower than 2 and lower than 2 pixels.
    virtual bool GetIsEmpty();
    void ImageChange() override;
    // nil clears; a picture view gives its picture, background and resolution; a class-library bitmap its pixels
    // (kept 1-bit or 24-bit, anything else made 24-bit). Other sources change nothing.
    virtual void Assign(TObject* Source);
    // Hands the layers and the picture to Target; this view keeps a new empty picture.
    void MoveContentTo(TCorvaneView* Target);
    // Resamples the picture to Dpi dots per inch (its size in inches kept) with Filter.
    void ChangeResolution(int32_t Dpi, TResampleFilter Filter);

    TCVBitmap* GetAlphaChannel() override;
    bool GetHasAlphaChannel() override;
    void RemoveAlphaChannel(bool Merge) override;
    bool GetEnableAlphaChannel() const { return FEnableAlphaChannel; }
    void SetEnableAlphaChannel(bool Value);

    // Copies the polygon's area of Bitmap to Position in the legacy class-library bitmap (then updates), or the
    // area at Position of that bitmap into Bitmap's polygon area; nothing outside legacy mode.
    void CopyFromPolygon(TBitmap& Bitmap, const TPoint* Points, int32_t Count, TPoint Position);
    void CopyToPolygon(TBitmap& Bitmap, const TPoint* Points, int32_t Count, TPoint Position);

    // Companions -------------------------------------------------------------------------------------------------
    // The I/O component, made on first call, owned by and attached to the view.
    TCorvaneIO* GetCorvaneIO() override;
    // The processing component, made on first call, owned by and attached to the view.
    TCorvaneProc* GetCorvaneProc();
    virtual void SetOnProgress(TCVProgressEvent Value);
    virtual void SetOnFinishWork(TNotifyEvent Value);
    virtual const TCVProgressEvent& GetOnProgress() const { return FOnProgress; }
    virtual const TNotifyEvent& GetOnFinishWork() const { return FOnFinishWork; }
    void SetOnSaveUndo(TCVSaveUndoEvent Value);
    const TCVSaveUndoEvent& GetOnSaveUndo() const { return FOnSaveUndo; }

    // Layers ---------------------------------------------------------------------------------------------------------
    // Layer 0 is the picture; the current layer's bitmap is the view's current bitmap.
    int32_t GetLayersCount() override { return static_cast<int32_t>(FLayers.size()); }
    // Raises EListError for an index outside the list.
    TCVLayer* GetLayer(int32_t Index) const override;
    int32_t GetLayersCurrent() override { return FLayersCurrent; }
    TCVLayer* GetCurrentLayer() const { return GetLayer(FLayersCurrent); }
    // Makes layer Index current (stepping down past layers that are not selectable while LayersHonourSelectable
    // is set), carrying the selection over; an index outside the list or the current one changes nothing.
    virtual void SetLayersCurrent(int32_t Index);
    // A cleared layer made like the current bitmap, appended and made current; the result is its index.
    int32_t LayersAdd() override;
    // A layer made like the current bitmap (not cleared) at Index, below the layer that owns a mask at Index;
    // raises EListError for an index outside the list.
    void LayersInsert(int32_t Index);
    // Removes layer Index and its mask; never the last layer; an index outside the list changes nothing.
    void LayersRemove(int32_t Index);
    // Removes every layer above layer 0, resets layer 0's settings (not when it is alone) and clears the picture.
    void LayersClear() override;
    // Moves layer Index (and its mask) to NewIndex; the current layer stays current. An index outside the list,
    // or a move that would place the layer or its mask above the top, changes nothing.
    void LayersMove(int32_t Index, int32_t NewIndex);
    // The current layer takes the view's current bitmap; the cached picture size is layer 0's. With LayersSync
    // every layer is brought to the largest size, anchored at its top-left.
    void DoLayersSync();
    void SyncLayers() { DoLayersSync(); }
    bool GetLayersSync() const { return FLayersSync; }
    void SetLayersSync(bool Value);
    bool GetLayersDrawBox() const { return FLayersDrawBox; }
    void SetLayersDrawBox(bool Value);
    bool LayersHonourSelectable = true;
    bool LayersRotationAntialias = false;
    TCVAntialiasMode LayersRotationAntialiasMode = cvrFast;
    // The top visible layer at client (X, Y), or -1; a transparent pixel does not hit unless cvsoSelectTranspLayers.
    int32_t FindLayerAt(int32_t X, int32_t Y, bool SelectableOnly);
    bool IsPointInsideLayer(int32_t X, int32_t Y, int32_t Index);
    // Merges layers Index1 and Index2 (with the mask above the upper one) into Dest. False, with nothing drawn, when
    // the merge's extent is more than LayersExtentFits allows.
    bool LayersMergeTo(int32_t Index1, int32_t Index2, TCVBitmap& Dest);
    // Replaces the lower of the two layers with their merge, removing the upper one (and its mask) on request.
    // False, with the layers as they were, when the merge cannot be made.
    bool LayersMerge(int32_t Index1, int32_t Index2, bool RemoveUpper);
    // Every layer drawn into one 24-bit picture that becomes the only layer. False, with the layers as they were,
    // when their extent is more than LayersExtentFits allows or memory runs out.
    bool LayersMergeAll();
    // Draws every layer into Dest, which takes the extent of all layers (outside layer 0 in the background).
    // False, with Dest untouched, when that extent is more than LayersExtentFits allows.
    bool LayersDrawTo(TCVBitmap& Dest) override;
    // The size LayersDrawTo gives Dest and where layer 0 lands in it. In 64 bits: a file may place a layer anywhere.
    struct TLayersExtent
    {
        int64_t Width = 0;
        int64_t Height = 0;
        int64_t OffsetX = 0;
        int64_t OffsetY = 0;
    };
    TLayersExtent LayersExtent();
    // Whether a picture of the layers' extent may be made. The layers' positions come from files and scripts, so
    // the extent is weighed as a decoded picture is: against the codec guard's limit, and against what the layers'
    // own pixels can stand for (placed layers describe large areas in few bytes, hence the ratio of packed data).
    bool LayersExtentFits(const TLayersExtent& Extent);
    // A new layer holding the selected pixels (or a copy of the current bitmap), made current; its index.
    int32_t LayersCreateFromSelection();
    // A new layer holding the clipboard's picture, made current; its index.
    int32_t LayersCreateFromClipboard();
    // Index -1: every layer. Resampling to the display size, cutting transparent borders, applying the rotation.
    void LayersFixSizes(int32_t Index);
    void LayersFixBorders(int32_t Index);
    void LayersFixRotations(int32_t Index);
    // The nine grip rectangles of layer Index in client pixels, in TCVGrip order (the ninth the rotation centre).
    void CalcLayerGripCoords(int32_t Index, std::array<TRect, 9>& Rects);
    // The current layer's grip under client (X, Y) (1 to 9), 0 for none.
    int32_t FindLayerGrip(int32_t X, int32_t Y);
    // The current layer's grip whose centre is nearest to client (X, Y), and that distance.
    int32_t FindLayerGripDist(int32_t X, int32_t Y, double& Dist);
    void DrawLayerGrips(TBitmap& Bitmap, int32_t Index);
    void DrawLayerRotationCenter(TBitmap& Bitmap, int32_t Index);
    void DrawLayerBox(TBitmap& Bitmap, int32_t Index);
    // Shades every other pixel of a 24-bit Bitmap outside the layer's box.
    void DrawLayerOuter(TBitmap& Bitmap, int32_t Index);
    void SetLayersGripStyle(TColor PenColor, TColor BrushColor, TBrushStyle BrushStyle, int32_t Size,
                            TCVGripShape Shape);
    TColor GetLayersGripPenColor() const { return FLayersGripPenColor; }
    TColor GetLayersGripBrushColor() const { return FLayersGripBrushColor; }
    TBrushStyle GetLayersGripBrushStyle() const { return FLayersGripBrushStyle; }
    int32_t GetLayersGripSize() const { return FLayersGripSize; }
    TCVGripShape GetLayersGripShape() const { return FLayersGripShape; }
    virtual void DoLayerNotify(int32_t Layer, TCVLayerEvent Event);
    TCVLayerNotify OnLayerNotify;
    TCVDrawLayerBoxEvent OnDrawLayerBox;
    TCVDrawLayerGrip OnDrawLayerGrip;

    // The layers file: every layer's settings and picture, raw and deflated (Compression -1) or in the format of
    // that file type code (1 is written as 8).
    void LayersSaveToFile(const std::string& FileName, int32_t Compression);
    void LayersSaveToStream(TStream* Stream, int32_t Compression);
    // False, with the view as it was, for a stream that is not a layers file or is damaged.
    bool LayersLoadFromFile(const std::string& FileName);
    bool LayersLoadFromStream(TStream* Stream) override;

    TCVBitmap* GetLayerBitmap(int32_t Index) override { return GetLayer(Index)->Bitmap; }
    TGUID GetLayerGUID(int32_t Index) override { return GetLayer(Index)->GUID; }
    void SaveLayerInfo(int32_t Index, TStream* Stream, bool WithBitmap) override;
    void LoadLayerInfo(int32_t Index, TStream* Stream) override;
    // The current layer's client-to-bitmap conversions: its position and display size taken into account.
    int32_t ConvXScr2Bmp(int32_t X) { return GetCurrentLayer()->ConvXScr2Bmp(X); }
    int32_t ConvYScr2Bmp(int32_t Y) { return GetCurrentLayer()->ConvYScr2Bmp(Y); }
    TCVPictureViewServices* GetPictureView() override { return this; }

    // Selection model ------------------------------------------------------------------------------------------------
    // Coordinates are client pixels or bitmap pixels of the current layer, as SelectionBase says.
    TCVMask* GetSelectionMask() override { return &FSelectionMask; }
    bool GetSelected() override { return FSelected; }
    const TCVAnimPolygon& GetSelectionPolygon() const { return FPolygons.front(); }
    TCVSelectionOptions GetSelectionOptions() const { return FSelectionOptions; }
    void SetSelectionOptions(TCVSelectionOptions Value);
    TCVSelectionBase GetSelectionBase() const { return FSelectionBase; }
    bool GetSelectionInClientArea() override { return FSelectionBase == cvsbClientArea; }
    void SetSelectionBase(TCVSelectionBase Value) { FSelectionBase = Value; }
    // Exchanges SelectionBase and the saved selection base (the application's while a mouse handler runs).
    void SwapSelectionBase() { std::swap(FSelectionBase, FSavedSelectionBase); }
    TCVSelectionInteraction& GetSelectionInteraction() { return FInteraction; }

    virtual void Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVSelOp Op);
    void SelectEx(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVSelOp Op, bool Square, bool KeepInside);
    void SelectEllipse(int32_t CX, int32_t CY, int32_t Width, int32_t Height, TCVSelOp Op);
    void SelectRoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t RoundWidth, int32_t RoundHeight,
                         TCVSelOp Op);
    void SelectMagicWand(int32_t X, int32_t Y, TCVSelOp Op);
    void SelectColors(TRGB MinColor, TRGB MaxColor, TCVSelOp Op);
    void SelectColors(TRGB Color, TCVSelOp Op);
    // Palette index of a cv8p picture; other formats select nothing.
    void SelectColors(int32_t Index, TCVSelOp Op);
    // The application has written the mask itself.
    void SelectCustom();
    virtual void AddSelPoint(int32_t X, int32_t Y);
    void AddSelPointEx(int32_t X, int32_t Y);
    void AddSelBreak();
    void AddSelBreakEx() { AddSelBreak(); }
    // Draws the polygon into the mask; an empty result removes the selection.
    virtual void EndSelect();
    void DeSelect();
    // Bitmap pixels.
    void MoveSelection(int32_t DX, int32_t DY);
    int32_t SelectMoveEx(int32_t State, int32_t DX, int32_t DY, bool Cut);
    // X and Y are client pixels; the result is the grip after any flip.
    TCVGrip SelectResizeEx(TCVGrip Grip, int32_t X, int32_t Y, bool KeepAspect);
    void InvertSelection();
    void MakeSelectionFeather(double Radius);
    int32_t GetSelectionMaskDepth() const { return FSelectionMask.GetBitsPerPixel(); }
    void SetSelectionMaskDepth(int32_t Value);
    int32_t GetSelectionIntensity() const { return FSelectionIntensity; }
    void SetSelectionIntensity(int32_t Value);
    double GetSelectionAspectRatio() const { return FSelectionAspectRatio; }
    void SetSelectionAspectRatio(double Value);
    int32_t GetSelectionFixedWidth() const { return FSelectionFixedWidth; }
    int32_t GetSelectionFixedHeight() const { return FSelectionFixedHeight; }
    void SetSelectionFixedWidth(int32_t Value) { FSelectionFixedWidth = Value; }
    void SetSelectionFixedHeight(int32_t Value) { FSelectionFixedHeight = Value; }
    TColor GetSelColor1() const { return FSelColor1; }
    TColor GetSelColor2() const { return FSelColor2; }
    void SetSelColor1(TColor Value);
    void SetSelColor2(TColor Value);
    TCVMagicWandMode MagicWandMode = cvwInclusive;
    int32_t MagicWandTolerance = 15;
    bool MagicWandMaxFilter = false;
    bool AllowMultiSelection = true;
    bool ForceAltKey = false;
    void ShowSelectionEx(bool Repaint);
    void HideSelectionEx(bool Repaint);
    bool GetVisibleSelection() const { return FVisibleSelection; }
    void SetVisibleSelection(bool Value);
    const TPoint* GetPolySelArray() override { return FPolygons.front().Points.data(); }
    int32_t GetPolySelCount() override { return FPolygons.front().PointCount(); }
    // (0, 0) for an index outside the polygon.
    TPoint GetPolySel(int32_t Index) const;
    // The selection box, inclusive, in bitmap pixels: the polygon's while a shape is under way, else the mask's.
    int32_t GetSelX1();
    int32_t GetSelY1();
    int32_t GetSelX2();
    int32_t GetSelY2();
    bool IsPointInsideSelection(int32_t X, int32_t Y);
    void DoBeforeSelectionChange();
    void DoSelectionChanging();
    void DoSelectionChange();
    TNotifyEvent OnBeforeSelectionChange;
    TNotifyEvent OnSelectionChanging;
    TNotifyEvent OnSelectionChange;

    // Animated polygons, named by handle; a zero or unknown handle is ignored.
    int32_t AnimPolygonNew(TColor Color1, TColor Color2, bool Animated, bool Sizeable);
    void AnimPolygonDel(int32_t Handle);
    void AnimPolygonClear(int32_t Handle);
    void AnimPolygonAddPtEx(int32_t Handle, int32_t X, int32_t Y);
    void AnimPolygonAddPt(int32_t Handle, int32_t X, int32_t Y);
    void AnimPolygonAddBreak(int32_t Handle);
    void AnimPolygonRemoveLast(int32_t Handle);
    void AnimPolygonRemoveLastPoint(int32_t Handle);
    void AnimPolygonMove(int32_t Handle, int32_t DX, int32_t DY, int32_t Width, int32_t Height, bool Cut);
    void AnimPolygonEnabled(int32_t Handle, bool Value);
    // The polygon of a handle, or nil.
    const TCVAnimPolygon* FindAnimPolygon(int32_t Handle) const;
    int32_t GetAnimPolygonCount() const { return static_cast<int32_t>(FPolygons.size()); }

    // Selection streams, files and the saved-selection stack -----------------------------------------------------
    void SaveSelectionToStream(TStream* Stream) override;
    // False, with the selection left as it was, for a short or damaged stream.
    bool LoadSelectionFromStream(TStream* Stream, TCVRSOptions Options) override;
    bool MergeSelectionFromStream(TStream* Stream);
    void SaveSelectionToFile(const std::string& FileName);
    bool LoadSelectionFromFile(const std::string& FileName, TCVRSOptions Options);
    bool MergeSelectionFromFile(const std::string& FileName);
    // Pushes the current selection; the result is its index.
    int32_t SaveSelection();
    bool RestoreSelection(bool Pop, TCVRSOptions Options);
    bool DiscardSavedSelection();
    int32_t GetSavedSelectionsCount() const { return static_cast<int32_t>(FSavedSelections.size()); }

    // Selected pixels ------------------------------------------------------------------------------------------------
    void CopySelectionToCVBitmap(TCVBitmap& Dest, bool FillBackground);
    void CopySelectionToBitmap(TBitmap& Dest);
    void AssignSelTo(TObject* Target);
    void CopyToBitmapWithAlpha(TBitmap& Dest, int32_t X, int32_t Y);
    void SetSelectedPixelsColor(TRGB Color);
    void SetAlphaRangePixelsColor(int32_t Min, int32_t Max, TRGB Color);
    void SetSelectedAreaAlpha(int32_t Value);

    // Geometry: zoom, origin and coordinates ---------------------------------------------------------------------
    // The client size the geometry works with: the control's with a parent window and a window handle, else 50 x 50.
    virtual int32_t GetClientWidth();
    virtual int32_t GetClientHeight();
    double GetZoomX() const override { return FZoomX; }
    double GetZoomY() const override { return FZoomY; }
    // The zoom the picture-view services report (the horizontal one; SetZoom sets both).
    double GetZoom() override { return FZoomX; }
    // Both zooms, keeping the picture point under the client centre; nothing for z <= 0, a zoom that is not a
    // finite number, or an unchanged zoom.
    void SetZoom(double Value);
    void SetZoomX(double Value);
    void SetZoomY(double Value);
    virtual void SetZoomNoUpdate(double Value);
    virtual void SetZoomXNoUpdate(double Value);
    virtual void SetZoomYNoUpdate(double Value);
    // Zooms so that the picture point under client (x, y) stays there, or comes to the centre with Centre.
    void ZoomAt(int32_t X, int32_t Y, double Zoom, bool Centre);
    void Fit();
    void Stretch();
    void FitToWidth();
    void FitToHeight();
    // 100 for an empty picture.
    double GetFitValue();
    void GetFitValueXY(double& FitX, double& FitY);
    double GetIdealZoom();
    double GetOptimalZoom(int32_t W, int32_t H, int32_t AvailWidth, int32_t AvailHeight, bool Stretch, bool Shrink);
    void CalcEdges(int32_t& EX, int32_t& EY, bool BorderX, bool BorderY);
    void ZoomSelection(bool Fit) { ZoomSelectionEx(Fit, false); }
    void ZoomSelectionEx(bool Fit, bool FireZoomEvent);
    // Shows the rectangle of picture pixels, widened to the client's proportions, filling the client's height.
    void DisplayImageRect(const TRect& Rect);
    // The smallest rectangle with the client's proportions that holds Rect clipped to the picture, centred on it.
    TRect AdjustRectToAspectRatio(const TRect& Rect);
    // Transitions: capture the view's look, change the picture, then play the change
    // (view/picture/view_transitions.cpp).
    void PrepareTransition();
    // A duration of 0 or less plays for 1 ms.
    void RunTransition(TCVTransitionType Transition, int32_t Duration);
    void PrepareTransitionBitmap(TBitmap& FromBitmap, TBitmap& ToBitmap, TCVTransitionType Transition);
    void CreateTransitionBitmapFrame(int32_t Step, TBitmap& Destination);
    void AbortTransition();
    bool GetTransitionRunning() const;
    TNotifyEvent GetOnTransitionStop() const;
    void SetOnTransitionStop(TNotifyEvent Value);
    TCVTransitionStepEvent GetOnTransitionStep() const;
    void SetOnTransitionStep(TCVTransitionStepEvent Value);
    TCVTransitionTiming GetTransitionTiming();
    void SetTransitionTiming(TCVTransitionTiming Value);
    // Pan-zoom rectangles in picture pixels, widened to the client's proportions while the aspect flag is on.
    TRect GetTransitionStartRect();
    TRect GetTransitionEndRect();
    void SetTransitionStartRect(const TRect& Value);
    void SetTransitionEndRect(const TRect& Value);
    bool GetTransitionRectMaintainAspectRatio() const { return FTransitionRectMaintainAspectRatio; }
    void SetTransitionRectMaintainAspectRatio(bool Value);
    // The engine (created on first use).
    TCVTransitionEffects& GetTransitionEffects();

    // Delayed replay: Target shows this view's picture Delay ms late, one frame every Interval ms.
    void BeginPostFrames(TCorvaneView* Target, int32_t Delay, int32_t Interval);
    void EndPostFrames(TCorvaneView* Target);
    void RemovePostFrames(int32_t Index);
    int32_t GetPostFramesCount() const { return static_cast<int32_t>(FPostFrames.size()); }
    TCVPostFramesTarget* GetPostFrames(int32_t Index) const { return FPostFrames.at(static_cast<size_t>(Index)).get(); }

    // The navigator: a second view that shows the whole picture and selects the part this view shows.
    TCorvaneView* GetNavigator() const { return FNavigator; }
    void SetNavigator(TCorvaneView* Navigator);
    void SetNavigatorRect();
    void NavigatorSelectionChanging(TObject* Sender);

    // Fire OnZoomIn / OnZoomOut with the selection base swapped for the duration of the event.
    void DoZoomIn(double& Zoom);
    void DoZoomOut(double& Zoom);

    int32_t GetViewX() const { return FViewX; }
    int32_t GetViewY() const { return FViewY; }
    void SetViewXY(int32_t X, int32_t Y);
    void SetViewX(int32_t X);
    void SetViewY(int32_t Y);
    void GetMaxViewXY(int32_t& MaxX, int32_t& MaxY);
    bool RequiresScrollBars();
    void CenterImage();
    // Change 0 after scrolling, 1 after zooming.
    virtual void ViewChange(int32_t Change);

    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    bool GetAutoFit() const { return FAutoFit; }
    void SetAutoFit(bool Value);
    bool GetAutoStretch() const { return FAutoStretch; }
    void SetAutoStretch(bool Value);
    bool GetAutoShrink() const { return FAutoShrink; }
    void SetAutoShrink(bool Value);

    // The update lock: Update does nothing while it is above 0; UnLockUpdate runs Update when it reaches 0.
    void LockUpdate() { ++FUpdateLock; }
    void UnLockUpdate();
    void UnLockUpdateEx();
    // Refreshes the view from its picture: the layers and the picture size they give, the automatic zoom, the
    // selection mask's and the alpha channel's size, the origin's limits, the scroll bars and a repaint. Nothing
    // while the update lock is held, nor while the view is being loaded, read, written, designed or destroyed.
    void Update() override;
    // Update without invalidating the control.
    void UpdateNoPaint();
    virtual void UpdateLimits();
    virtual void CalcPaintCoords();
    void CalcPaintCoordsEx(int32_t OriginX, int32_t OriginY, int32_t& SX, int32_t& SY, int32_t& SW, int32_t& SH,
                           int32_t& DDW, int32_t& DDH);
    virtual void CreateCoordConvLUT();
    int32_t QuantizeViewX(int32_t V);
    int32_t QuantizeViewY(int32_t V);
    // Syncs the layers and the paint coordinates; the drawn rectangle on screen and the source in picture pixels.
    void GetRenderRectangles(int32_t& XDst, int32_t& YDst, int32_t& DXDst, int32_t& DYDst, int32_t& XSrc, int32_t& YSrc,
                             int32_t& DXSrc, int32_t& DYSrc);
    // Client to picture and back.
    int32_t XScr2Bmp(int32_t X) override;
    int32_t YScr2Bmp(int32_t Y) override;
    int32_t XBmp2Scr(int32_t X) override;
    int32_t YBmp2Scr(int32_t Y) override;
    int32_t GetIdealComponentWidth();
    int32_t GetIdealComponentHeight();
    // While loading, reading or designing, the picture takes the control's size and is cleared.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

    // Scroll bars, wheel and smooth scrolling ----------------------------------------------------------------------
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    virtual void SetScrollBars(TScrollStyle Value);
    bool GetScrollBarsAlwaysVisible() const { return FScrollBarsAlwaysVisible; }
    void SetScrollBarsAlwaysVisible(bool Value);
    bool GetFlatScrollBars() const { return FFlatScrollBars; }
    void SetFlatScrollBars(bool Value);
    void HideHorizScrollBar();
    void HideVertScrollBar();
    // Kind: 0 to Position, 1 to the end, 2 to the start, 3 / 4 a line forward / back, 5 / 6 a page forward / back.
    void DoHorizScroll(int32_t Kind, int32_t Position);
    void DoVertScroll(int32_t Kind, int32_t Position);
    void DoMouseWheelScroll(int32_t Delta, int32_t X, int32_t Y, bool Ctrl);
    void SetViewXYSmooth(int32_t X, int32_t Y);
    int32_t GetSmoothScrollValue() const { return FSmoothScrollValue; }
    void SetSmoothScrollValue(int32_t Value) { FSmoothScrollValue = Value; }
    // The running smooth scroll's timer (nullptr when none runs).
    TTimer* GetSmoothScrollTimer() const { return FSmoothTimer.get(); }
    TCVScrollBarParams* GetVScrollBarParams() { return &FVScrollBarParams; }
    TCVScrollBarParams* GetHScrollBarParams() { return &FHScrollBarParams; }
    TCVMouseWheelParams* GetMouseWheelParams() { return &FMouseWheelParams; }

    // Painting -----------------------------------------------------------------------------------------------------
    void LockPaint() override { ++FPaintLock; }
    int32_t UnLockPaint() override;
    int32_t NPUnLockPaint() override;
    int32_t GetPaintLock() const { return FPaintLock; }
    // Renders into the back buffer what is dirty inside R and copies R to the window.
    void PaintRect(const TRect& R);
    // Renders background, layers, soft crop, selection and grid into Target (24 bits) through its row table,
    // limited to UpdRect when given.
    virtual void PaintToEx(TCVBitmap& Target, uint8_t** ScanLine, const TRect* UpdRect, bool DrawBackground,
                           bool DrawGadgets);
    // Marks the back buffer dirty and R for repainting.
    void UpdateRect(const TRect& R) override;
    // Copies the drawn part of the back buffer to (0, 0) of Canvas.
    void DrawTo(TCanvas& Canvas);
    // The back buffer's class-library bitmap (nil at design time).
    TBitmap* GetBackBuffer() const { return FBackBuffer ? FBackBuffer->GetVclBitmap() : nullptr; }
    TResampleFilter GetZoomFilter() const { return FZoomFilter; }
    void SetZoomFilter(TResampleFilter Value);
    bool GetDelayZoomFilter() const { return FDelayZoomFilter; }
    void SetDelayZoomFilter(bool Value) { FDelayZoomFilter = Value; }
    // The countdowns zooming and scrolling start: the zoom filter waits for the first, the outline for the second.
    int32_t GetFilterDelay() const { return FFilterDelay; }
    int32_t GetOutlinePause() const { return FOutlinePause; }
    bool GetDoubleBuffer() const { return FDoubleBuffer; }
    // Stored only: the view always paints through its back buffer.
    void SetDoubleBuffer(bool Value) { FDoubleBuffer = Value; }
    bool GetDrawVersion() const { return FDrawVersion; }
    void SetDrawVersion(bool Value);
    bool GetUseDrawDib() const { return FUseDrawDib; }
    void SetUseDrawDib(bool Value) { FUseDrawDib = Value; }
    bool GetDisplayGrid() const { return FDisplayGrid; }
    void SetDisplayGrid(bool Value);
    TPoint GetHighlightedPixel() const { return FHighlightedPixel; }
    void SetHighlightedPixel(TPoint Value);
    TCVSoftCropMode GetSoftCrop() const { return FSoftCrop; }
    void SetSoftCrop(TCVSoftCropMode Value);
    int32_t GetSoftCropValue() const { return FSoftCropValue; }
    void SetSoftCropValue(int32_t Value);
    // How the last copy to the window was made.
    TCVScreenCopy GetLastScreenCopy() const { return FLastScreenCopy; }
    // The selection outline's step: run at every paint and every tick of the outline timer.
    void AniPolyFunc(TObject* Sender, bool HonourCanvasLock);
    // The outline timer (nullptr until first needed).
    TTimer* GetOutlineTimer() const { return FOutlineTimer.get(); }
    int32_t GetDelayTimer() const { return FDelayTimer; }
    void SetDelayTimer(int32_t Value);
    // Realises the DrawDib palette and invalidates when it changed; true: the message is handled.
    bool PaletteChanged();
    // A 256-colour palette of the picture.
    HPALETTE _CreatePalette();
    // Draws the selection into the back buffer: its pixels inverted (cvsoFilled), everything outside shaded
    // (cvsoMarkOuter).
    void PaintSelection(TBitmap& Bitmap);
    int32_t GetOutlinePhase() const { return FOutlinePhase; }
    void SetSelectionGripStyle(TColor PenColor, TColor BrushColor, TBrushStyle BrushStyle, int32_t Size, bool SideGrips,
                               TCVGripShape Shape);
    TColor GetSelectionGripPenColor() const { return FSelectionGripPenColor; }
    TColor GetSelectionGripBrushColor() const { return FSelectionGripBrushColor; }
    TBrushStyle GetSelectionGripBrushStyle() const { return FSelectionGripBrushStyle; }
    int32_t GetSelectionGripSize() const { return FSelectionGripSize; }
    bool GetSelectionSideGrips() const { return FSelectionSideGrips; }
    TCVGripShape GetSelectionGripShape() const { return FSelectionGripShape; }
    void DoOnDrawPolygon(int32_t Polygon, int32_t Point, TCanvas& Canvas, int32_t X, int32_t Y);
    // Called after each edge of an animated polygon is drawn, with its first point in client pixels.
    TCVOnDrawPolygon OnDrawPolygon;

    // Mouse and keyboard ---------------------------------------------------------------------------------------------
    TCVMouseInteract GetMouseInteract() const { return FMouseInteract; }
    // Adding one interaction drops those it excludes; leaving layer rotation fixes the rotations into the pixels.
    virtual void SetMouseInteract(TCVMouseInteract Value);
    bool GetEnableInteractionHints() const { return FEnableInteractionHints; }
    void SetEnableInteractionHints(bool Value) { FEnableInteractionHints = Value; }
    // The selection grip under client (X, Y), cvNone when none; GetResizingGrip gives none while Shift is held.
    TCVGrip GetGripAt(int32_t X, int32_t Y);
    TCVGrip GetResizingGrip(int32_t X, int32_t Y, TShiftState Shift);
    // 0 when a press at client (X, Y) would drag the selection, else -1.
    int32_t GetMovingGrip(int32_t X, int32_t Y, TShiftState Shift);
    // The rectangle or ellipse of a drag from the start point to client (X, Y).
    void MouseSelectRectangle(int32_t X, int32_t Y, TShiftState Shift);
    void MouseSelectCircle(int32_t X, int32_t Y, TShiftState Shift);
    // Resizes the current layer by its grip being dragged to client (X, Y).
    void MouseResizeLayer(int32_t X, int32_t Y, bool KeepAspect);
    // Scrolls while the mouse pointer lies outside the drawn picture; true when the view moved.
    bool MouseMoveScroll();
    virtual void SubMouseMoveScroll(int32_t DX, int32_t DY);
    // The inverted rubber line of an open polygon: drawn twice it disappears.
    void PolyDraw1();
    void DoDoubleClickEx(bool Shift);
    void SetInteractionHint(const std::string& Text, int32_t X, int32_t Y, const std::string& Template);
    const std::string& GetInteractionHintText() const { return FHintText; }
    void DoMouseInResizingGrip(TCVGrip Grip);
    void DoMouseInSel();
    double MouseScrollRate = 1.0;
    bool SelectZoomKeepAspect = true;
    int32_t LayersRotationStep = 45;
    bool LayersAutoFixBorders = true;
    bool LayersAutoUndo = false;
    TCVMouseInResizingGripEvent OnMouseInResizingGrip;
    TNotifyEvent OnMouseInSel;
    TCVSpecialKeyEvent OnSpecialKey;

    // Background -------------------------------------------------------------------------------------------------
    void SetBackGround(TColor Value) override;
    TCVBackgroundStyle GetBackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(TCVBackgroundStyle Value);
    // The wallpaper, made (empty) on first use.
    TPicture* GetWallPaper();
    void SetWallPaper(const TPicture* Value);
    TCVWallPaperStyle GetWallPaperStyle() const { return FWallPaperStyle; }
    void SetWallPaperStyle(TCVWallPaperStyle Value);
    TColor GetGradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);
    int32_t GetChessboardSize() const { return FChessboardSize; }
    TBrushStyle GetChessboardBrushStyle() const { return FChessboardBrushStyle; }
    void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle);
    // The background over the whole control, with no picture in it.
    void DrawBackgroundToCanvas(TCanvas& Canvas);

    // Cursors ----------------------------------------------------------------------------------------------------
    // Remembers the cursor for RestoreCursor, shows it over the control and sets the system cursor at once.
    void SetCursor(TCursor Value) override;
    // The same without remembering it, for a view that has an owner.
    void SetTempCursor(TCursor Value);
    void RestoreCursor();
    TCursor GetShownCursor() const { return FShownCursor; }

    std::string GetCorvaneVersion() const { return std::string(CVMAINVERSION); }
    // Writing the version has no effect.
    void SetCorvaneVersion(const std::string& Value) { (void)Value; }

    // The I/O component's worker threads set the picture's resolution through this, under the update lock.
    void SetViewerDPI(int32_t DpiX, int32_t DpiY) override;

    TNotifyEvent OnImageChange;
    TViewChangeEvent OnViewChange;
    TCVZoomEvent OnZoomIn;
    TCVZoomEvent OnZoomOut;
    TNotifyEvent OnPaint;
    TNotifyEvent OnDrawBackBuffer;
    TCVOnDrawBackground OnDrawBackground;
    TCVOnDrawCanvas OnDrawCanvas;
    TNotifyEvent OnDShowNewFrame;
    TNotifyEvent OnDShowEvent;

protected:
    void WndProc(TMessage& Message) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // A new empty picture: wrapping a new 24-bit class-library bitmap in legacy mode, in the library's own
    // storage otherwise. The view owns neither until a layer takes them.
    void NewCurrentBitmap();
    // Layer 0 over the current bitmap: its box hidden, locked, current.
    void SetSingleLayer();
    // Layer helpers.
    // A new layer made like the current bitmap.
    std::unique_ptr<TCVLayer> NewLayerLikeCurrent();
    // Makes Index current without the checks of SetLayersCurrent: the view's bitmaps become the layer's.
    void TakeLayerBitmap(int32_t Index);
    bool IsMaskAt(int32_t Index) const;
    // Runs Fn for every layer that Index (or -1 for all) names, the current layer restored afterwards.
    void ForMatchingLayers(int32_t Index, const std::function<void(int32_t)>& Fn);
    // The layer's drawing: its own geometry (placement, rotation, magnifier, clipping), its combined mask alpha.
    void DrawPlacedLayer(TCVLayer& Layer, bool First, TResampleFilter Filter, TCVBitmap& Target, uint8_t** ScanLine,
                         const TRect* UpdRect);
    void DrawLayerGadgets(TCVBitmap& Target, int32_t Index);
    // The magnifier layer's bitmap filled from what lies under it.
    void FillMagnifier(TCVLayer& Layer, const TRect& Box, TResampleFilter Filter, TCVBitmap& Target);
    // Gives layer Index its combined mask alpha for one drawing (when a mask layer lies above it, or the soft crop
    // blends layers) and puts its own alpha channel back afterwards.
    class TLayerMaskScope
    {
    public:
        TLayerMaskScope(TCorvaneView& View, int32_t Index);
        ~TLayerMaskScope();
        TLayerMaskScope(const TLayerMaskScope&) = delete;
        TLayerMaskScope& operator=(const TLayerMaskScope&) = delete;

    private:
        TCVBitmap* FBitmap = nullptr;
        std::unique_ptr<TCVBitmap> FOwnAlpha;
        bool FActive = false;
    };
    // LayersDrawTo's fixed 100 % geometry: painting does not compute it from the client.
    bool FFixedPaintGeometry = false;
    TRect LayerDestination(int32_t PosX, int32_t PosY, int32_t Width, int32_t Height);
    // The layers (and their bitmaps) go.
    void FreeLayers();
    void FireBitmapChange();
    // The picture reallocated at Width x Height in its own format (24-bit when it has none) and cleared.
    void ClearToSize(int32_t Width, int32_t Height);

    // Geometry helpers.
    static constexpr bool ShowsHorizontal(TScrollStyle s) { return s == ssHorizontal || s == ssBoth; }
    static constexpr bool ShowsVertical(TScrollStyle s) { return s == ssVertical || s == ssBoth; }
    void SetFactors();
    // Stores Value in Field and updates: the settings that only change what Update computes.
    template <class T>
    void StoreAndUpdate(T& Field, T Value)
    {
        Field = Value;
        Update();
    }
    // The zoom of the chosen axes, keeping the client centre's picture point, the origin clamped to the maximum
    // at the old zoom.
    void ZoomAxesNoUpdate(double Value, bool AxisX, bool AxisY);
    // The steps SetZoom, SetZoomX and SetZoomY share once the zoom is known to change: the delays, the zoom
    // without update, two updates under the paint lock, the tables, the paint and the view change.
    void ApplyZoom(double Value, bool OldZoomDiffers, bool AxisX, bool AxisY);
    // FitToWidth (Horizontal) or FitToHeight: the zoom that fills the control, then the client it leaves.
    void FitToAxis(bool Horizontal);
    // Fires a zoom event with the selection base swapped, and swapped back however the handler ends.
    void FireZoomEvent(const TCVZoomEvent& Event, double& Zoom);
    // The paint coordinates: the drawn rectangle on screen and the source rectangle in picture pixels.
    void PaintCoords(int32_t& XDst, int32_t& YDst, int32_t& DXDst, int32_t& DYDst, int32_t& XSrc, int32_t& YSrc,
                     int32_t& DXSrc, int32_t& DYSrc) const;
    // Runs the steps of Update; Nested for the second pass after the scroll bars changed the client size.
    void RunUpdate(bool Nested);
    void AutoZoom();
    void UpdateScrollBars(int32_t MaxX, int32_t MaxY);
    // Loads the filter-delay counter when the zoom filter is to be postponed (OldZoomDiffers: the zoom before the
    // change was not 100), and the outline pause in any case.
    void LoadPaintDelays(bool OldZoomDiffers);
    // One axis of SetZoomNoUpdate: the new origin that keeps the client centre.
    int32_t KeptOrigin(int32_t Client, int32_t View, int32_t Offset, double OldInverse, double NewFactor) const;
    void SetScrollBarPositions();
    // The step of the smooth scroll timer.
    void SmoothScrollStep(TObject* Sender);
    // WM_HSCROLL and WM_VSCROLL; WM_MOUSEWHEEL after the inherited handling.
    bool HandleScrollMessage(const TMessage& Message);
    void HandleWheelMessage(const TMessage& Message);
    void FreeSmoothTimer();
    // Hides Bar (SB_HORZ or SB_VERT) when the view has shown it.
    void HideScrollBar(int32_t Bar, bool& Shown);

    // Painting helpers.
    void EnsureBackBuffer();
    void FillBitmapHeader();
    void CopyToWindow(TCanvas& Canvas, const TRect& R);
    // PaintRect, keeping the copy off the video's rectangle when ClipVideo holds.
    void PaintRect(const TRect& R, bool ClipVideo);
    // The I/O component's graph object while it shows video and is not stopped; nil otherwise.
    TCVDirectShow* RunningVideo();
    // Places Video over the current layer's drawn rectangle, scaled from the picture's pixels to the video's; in a
    // view without a picture, where a picture of the video's size would show.
    void PlaceVideo(TCVDirectShow& Video);
    // Asks for a paint of the place the video shows (the whole view before a paint has placed it).
    void InvalidateVideo(TCVDirectShow& Video);
    // Keeps the picture's copy off the video's rectangle (where PlaceVideo put it).
    void ExcludeVideoFromClip(TCanvas& Canvas);
    void DrawBackgroundTo(TCVBitmap& Target, const TRect* UpdRect);
    void DrawLayer(TCVLayer& Layer, bool First, TCVBitmap& Target, uint8_t** ScanLine, const TRect* UpdRect);
    void ApplySoftCrop(TCVBitmap& Target);
    void DrawGrid(TCVBitmap& Target);
    void DrawVersionText(TCanvas& Canvas);
    void EnsureOutlineTimer();
    // The outline pass's drawing of one polygon: its grips, then the mask's outline or its dashed edges.
    void DrawPolygonGrips(const TCVAnimPolygon& Polygon, TCanvas& Canvas);
    void DrawMaskOutline(TCanvas& Canvas);
    void DrawPolygonDashes(int32_t Index, TCVAnimPolygon& Polygon, TCanvas& Canvas);
    void DrawRectangleDashes(int32_t Index, TCVAnimPolygon& Polygon, TCanvas& Canvas);
    void DrawInteractionHint(TCanvas& Canvas);

    // Mouse helpers.
    // The selection base is the client area for its lifetime, the application's restored however it ends.
    class TClientBaseScope
    {
    public:
        explicit TClientBaseScope(TCorvaneView& View);
        ~TClientBaseScope();
        TClientBaseScope(const TClientBaseScope&) = delete;
        TClientBaseScope& operator=(const TClientBaseScope&) = delete;

    private:
        TCorvaneView& FView;
    };
    bool AltHeld(TShiftState Shift) const { return Shift.Contains(ssAlt) || ForceAltKey; }
    bool AddsToSelection(TShiftState Shift) const { return Shift.Contains(ssShift) && AllowMultiSelection; }
    // Client (X, Y) clamped to the current layer's drawn box widened by one pixel right and down.
    TPoint ClampToLayerBox(int32_t X, int32_t Y);
    // A client point snapped towards the selection polygon's last point (not a break) in client pixels.
    TPoint SnapToLastPoint(TPoint P);
    // The current layer's rotation centre in client pixels.
    TPoint LayerRotationCentre();
    void PressSelection(TShiftState Shift, int32_t X, int32_t Y);
    void PressLayers(int32_t X, int32_t Y);
    void HoverSelection(TShiftState Shift, int32_t X, int32_t Y);
    void HoverLayers(int32_t X, int32_t Y);
    void DragMove(TShiftState Shift, int32_t X, int32_t Y, TPoint P);
    // The layer drags of a mouse move; false when none is under way.
    bool DragLayer(TShiftState Shift, int32_t X, int32_t Y);
    void ZoomClick(TMouseButton Button, int32_t X, int32_t Y);
    // The release of the selection modes; true when the selection changed.
    bool ReleaseSelection(TShiftState Shift, int32_t X, int32_t Y, TPoint P);
    void ReleaseLayers(TPoint P);
    // The mask redrawn from the polygon: emptied first unless the shape adds to the selection.
    void FinishMouseShape(TShiftState Shift);
    // The undo entry the first change of a layer drag takes, when asked for.
    void TakeLayerUndo(TCVUndoSource Source);
    void ShowGripCursor(int32_t Grip);
    // The remembered cursor, or its adding variant while Shift adds to the selection.
    void ShowAddingCursor(TShiftState Shift);
    void HandleSpecialKey(TMessage& Message);

    // Selection helpers.
    TCVAnimPolygon* FindPolygon(int32_t Handle);
    TCVAnimPolygon& SelPolygon() { return FPolygons.front(); }
    // A coordinate or size in the selection base, made bitmap pixels of the current layer.
    int32_t SelX(int32_t X);
    int32_t SelY(int32_t Y);
    int32_t SelWidth(int32_t W);
    int32_t SelHeight(int32_t H);
    int32_t BitmapWidth() { return FCVBitmap->GetWidth(); }
    int32_t BitmapHeight() { return FCVBitmap->GetHeight(); }
    // The start of every shape: selected, then a break after what the polygon holds (Add) or a new polygon.
    void BeginShape(TCVSelOp Op);
    // The end of the ellipse, rounded-rectangle and wand shapes: a replacing shape empties the mask, the mask is
    // drawn, the view repainted and the selection shown.
    void FinishShape(TCVSelOp Op);
    // Appends a point clamped to the picture.
    void AddClampedPoint(int32_t X, int32_t Y);
    void AddRectanglePoints(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    // Repaints unless painting is locked.
    void RepaintUnlessLocked();
    // The colour selections: Match tells which pixel is selected.
    void SelectPixelsWhere(TCVSelOp Op, const std::function<bool(int32_t X, int32_t Y)>& Match);
    // Fires Event with the selection base exchanged around the call.
    void FireSwapped(const TNotifyEvent& Event);
    // Exchanges the selection base for its lifetime, so a handler sees the application's base however it ends.
    class TSwappedSelectionBase
    {
    public:
        explicit TSwappedSelectionBase(TCorvaneView& View) : FView(View) { FView.SwapSelectionBase(); }
        ~TSwappedSelectionBase() { FView.SwapSelectionBase(); }
        TSwappedSelectionBase(const TSwappedSelectionBase&) = delete;
        TSwappedSelectionBase& operator=(const TSwappedSelectionBase&) = delete;

    private:
        TCorvaneView& FView;
    };
    // Reads a selection stream into Polygon-free parts: points, boxes, mask. False for a short or damaged stream.
    struct TStoredSelection;
    bool ReadSelection(TStream& Stream, TStoredSelection& Stored);
    // The stored points, polygon box and Selected become the view's.
    void TakeStoredPolygon(TStoredSelection& Stored);

    // The picture.
    TCVBitmap* FCVBitmap = nullptr;
    TBitmap* FBitmap = nullptr;
    // A picture the layer has not taken yet (SetExternalBitmap (nil), a new picture before its layer exists).
    std::unique_ptr<TCVBitmap> FPendingBitmap;
    std::unique_ptr<TBitmap> FPendingWrapped;
    bool FLegacyBitmap = true;
    std::vector<std::unique_ptr<TCVLayer>> FLayers;
    int32_t FLayersCurrent = 0;
    bool FLayersSync = false;
    bool FLayersDrawBox = false;
    TColor FLayersGripPenColor = 0x000000;
    TColor FLayersGripBrushColor = 0xBAFFFF;
    TBrushStyle FLayersGripBrushStyle = bsSolid;
    int32_t FLayersGripSize = 5;
    TCVGripShape FLayersGripShape = cvgsCircle;
    // True while a layer grip is dragged: the magnifier then keeps its bitmap's size.
    bool FLayerGripDrag = false;
    int32_t FPictureWidth = 0;
    int32_t FPictureHeight = 0;
    int32_t FSeenWidth = -1;
    int32_t FSeenHeight = -1;

    // Companions.
    TCorvaneIO* FIO = nullptr;
    TCorvaneProc* FProc = nullptr;
    TCVProgressEvent FOnProgress;
    TNotifyEvent FOnFinishWork;
    TCVSaveUndoEvent FOnSaveUndo;

    // Geometry.
    double FZoomX = 100;
    double FZoomY = 100;
    double FFX = 1.0; // zoom factors
    double FFY = 1.0;
    double FIX = 1.0; // inverse factors
    double FIY = 1.0;
    int32_t FViewX = 0;
    int32_t FViewY = 0;
    int32_t FExtentW = 0; // zoomed picture size
    int32_t FExtentH = 0;
    int32_t FDrawnW = 0; // drawn size: the extent within the client
    int32_t FDrawnH = 0;
    int32_t FOffsetX = 0; // where the drawn picture starts in the client
    int32_t FOffsetY = 0;
    int32_t FSX = 0, FSY = 0, FSW = 0, FSH = 0; // source rectangle drawn, picture pixels
    int32_t FDDW = 0, FDDH = 0;                 // its size on screen
    qm::TCoordTables FTables;
    double FScrollScaleX = 1.0; // zoomed pixels per scroll-bar unit
    double FScrollScaleY = 1.0;
    bool FCenter = true;
    bool FAutoFit = false;
    bool FAutoStretch = false;
    bool FAutoShrink = false;
    int32_t FUpdateLock = 0;
    bool FInUpdate = false;
    bool FNoPaintUpdate = false;

    // Scroll bars, wheel and smooth scrolling.
    TScrollStyle FScrollBars = ssBoth;
    bool FScrollBarsAlwaysVisible = false;
    bool FFlatScrollBars = false;
    bool FHScrollShown = false;
    bool FVScrollShown = false;
    TCVScrollBarParams FVScrollBarParams;
    TCVScrollBarParams FHScrollBarParams;
    TCVMouseWheelParams FMouseWheelParams;
    int32_t FSmoothScrollValue = 8;
    TComponentPtr<TTimer> FSmoothTimer;
    int32_t FSmoothTargetX = 0;
    int32_t FSmoothTargetY = 0;

    // Painting.
    std::unique_ptr<TCVBitmap> FBackBuffer;
    std::vector<uint8_t*> FBackRows;
    int32_t FPaintLock = 0;
    bool FBackBufferDirty = true;
    bool FFullRepaint = true;
    HDRAWDIB FDrawDib = 0;
    TBitmapInfoHeader FBitmapHeader;
    bool FUseDrawDib = false;
    TCVScreenCopy FLastScreenCopy = cvscNone;
    HWND FLastHandle = 0;
    bool FGdiPlusLoaded = false;
    TResampleFilter FZoomFilter = rfNone;
    TResampleFilter FRestoreZoomFilter = rfNone;
    bool FDelayZoomFilter = false;
    int32_t FFilterDelay = 0;
    int32_t FOutlinePause = 0;
    int32_t FFilterDelayReload = 4;
    int32_t FOutlinePauseReload = 2;
    TComponentPtr<TTimer> FOutlineTimer;
    int32_t FDelayTimer = -20;
    bool FDoubleBuffer = true;
    bool FDrawVersion = false;
    bool FEnableAlphaChannel = true;
    bool FDisplayGrid = false;
    TPoint FHighlightedPixel{-1, -1};
    TCVSoftCropMode FSoftCrop = cvsfNone;
    int32_t FSoftCropValue = 60;
    std::unique_ptr<TBitmap> FDrawPixelBitmap;
    uint8_t* FDrawPixelRow = nullptr;

    // Background.
    TCVBackgroundStyle FBackgroundStyle = cvbsSolid;
    std::unique_ptr<TPicture> FWallPaper;
    TCVWallPaperStyle FWallPaperStyle = cvwoNormal;
    TColor FGradientEndColor = kDefaultGradientEndColor;
    int32_t FChessboardSize = 16;
    TBrushStyle FChessboardBrushStyle = bsSolid;

    // Selection and mouse.
    TCVMask FSelectionMask;
    bool FSelected = false;
    std::vector<TCVAnimPolygon> FPolygons;
    TCVSelectionOptions FSelectionOptions{cvsoAnimated, cvsoSizeable, cvsoMoveable, cvsoCanScroll};
    TCVSelectionBase FSelectionBase = cvsbClientArea;
    TCVSelectionBase FSavedSelectionBase = cvsbClientArea;
    TCVSelectionInteraction FInteraction;
    int32_t FSelectionIntensity = 1;
    double FSelectionAspectRatio = -1;
    int32_t FSelectionFixedWidth = 100;
    int32_t FSelectionFixedHeight = 100;
    TColor FSelColor1 = 0x000000;
    TColor FSelColor2 = 0xFFFFFF;
    bool FVisibleSelection = true;
    int32_t FNextPolygonHandle = 1;
    std::vector<std::unique_ptr<TMemoryStream>> FSavedSelections;
    TCVMouseInteract FMouseInteract;
    bool FEnableInteractionHints = true;
    int32_t FOutlinePhase = 0;
    TColor FSelectionGripPenColor = 0x000000;
    TColor FSelectionGripBrushColor = 0xBAFFFF;
    TBrushStyle FSelectionGripBrushStyle = bsSolid;
    int32_t FSelectionGripSize = 5;
    bool FSelectionSideGrips = true;
    TCVGripShape FSelectionGripShape = cvgsCircle;
    // What a mouse interaction keeps from the press to the release.
    struct TMouseState
    {
        // The left button went down on the view and has not come up.
        bool Captured = false;
        // A right press during a left drag: it and its release are ignored.
        bool RightIgnored = false;
        TCVGrip Grip = cvNone;
        int32_t MovingLayer = -1;
        int32_t RotatingLayer = -1;
        int32_t CentreLayer = -1;
        int32_t LayerGrip = 0;
        bool LayerMoved = false;
        bool UndoSaved = false;
        bool AutoScrolling = false;
        TPoint Down, Start, DrawnStart, Last, LastRaw, Rubber;
        int32_t OriginX = 0;
        int32_t OriginY = 0;
        int32_t CountAtPress = 0;
        TRect LayerBoxAtPress;
        std::array<TPoint, 4> CornersAtPress{};
        double RotationSum = 0;
        TResampleFilter SavedZoomFilter = rfNone;
    };
    TMouseState FMouse;
    std::string FHintText;
    std::string FHintTemplate;
    int32_t FHintX = 0;
    int32_t FHintY = 0;

    // Transitions, delayed replay and the navigator.
    std::unique_ptr<TCVTransitionEffects> FTransitionEffects;
    TCVTransitionType FTransitionType = cvttNone;
    int32_t FTransitionDuration = 1000;
    bool FTransitionRectMaintainAspectRatio = true;
    std::vector<std::unique_ptr<TCVPostFramesTarget>> FPostFrames;
    TCorvaneView* FNavigator = nullptr;
    bool FNavigatorBusy = false;

    // Cursors.
    TCursor FRememberedCursor = kDefaultViewCursor;
    TCursor FShownCursor = kDefaultViewCursor;
    bool FCursorAtFirstPaint = true;
};

// A picture view made with both companions.
class TCorvane : public TCorvaneView
{
public:
    explicit TCorvane(TComponent* AOwner);
};
