// The single-picture view TCorvaneView: its picture as layer 0 (in a class-library bitmap or the library's own
// storage), its processing and I/O companions made on first use, the messages worker threads reach it by, the
// operations that replace, clear or move its picture, its cursors and its background settings.
#pragma once

#include "core/bitmap.h"
#include "core/defs.h"
#include "core/mask.h"
#include "core/scroll_params.h"
#include "io/corvane_io.h"
#include "io/io_view_link.h"
#include "platform/gfx/drawdib.h"
#include "platform/ui/picture.h"
#include "processing/corvane_proc.h"
#include "processing/undo.h"
#include "view/background.h"
#include "view/cursors.h"
#include "view/layers.h"
#include "view/selection.h"
#include "view/view_base.h"

#include <cstdint>
#include <memory>
#include <string>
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

// The gradient's second colour at first: blue.
inline constexpr TColor kDefaultGradientEndColor = 0xFF0000;

class TCorvaneView : public TCVView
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
    void Assign(TObject* Source);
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
    TCorvaneIO* GetCorvaneIO();
    // The processing component, made on first call, owned by and attached to the view.
    TCorvaneProc* GetCorvaneProc();
    virtual void SetOnProgress(TCVProgressEvent Value);
    virtual void SetOnFinishWork(TNotifyEvent Value);
    virtual const TCVProgressEvent& GetOnProgress() const { return FOnProgress; }
    virtual const TNotifyEvent& GetOnFinishWork() const { return FOnFinishWork; }
    void SetOnSaveUndo(TCVSaveUndoEvent Value);
    const TCVSaveUndoEvent& GetOnSaveUndo() const { return FOnSaveUndo; }

    // Layers and selection, as far as the structure holds them -----------------------------------------------------
    int32_t GetLayersCount() const { return static_cast<int32_t>(FLayers.size()); }
    // Raises EListError for an index outside the list.
    TCVLayer* GetLayer(int32_t Index) const;
    int32_t GetLayersCurrent() const { return FLayersCurrent; }
    TCVLayer* GetCurrentLayer() const { return GetLayer(FLayersCurrent); }
    // The current layer takes the view's current bitmap; the cached picture size is layer 0's.
    void SyncLayers();
    TCVMask* GetSelectionMask() { return &FSelectionMask; }
    bool GetSelected() const { return FSelected; }
    const TCVAnimPolygon& GetSelectionPolygon() const { return FPolygons.front(); }
    TCVSelectionOptions GetSelectionOptions() const { return FSelectionOptions; }
    TCVSelectionBase GetSelectionBase() const { return FSelectionBase; }

    // Geometry as the structure starts it -------------------------------------------------------------------------
    double GetZoomX() const { return FZoomX; }
    double GetZoomY() const { return FZoomY; }
    int32_t GetViewX() const { return FViewX; }
    int32_t GetViewY() const { return FViewY; }
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    bool GetAutoFit() const { return FAutoFit; }
    bool GetAutoStretch() const { return FAutoStretch; }
    bool GetAutoShrink() const { return FAutoShrink; }
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    bool GetFlatScrollBars() const { return FFlatScrollBars; }
    TCVScrollBarParams* GetVScrollBarParams() { return &FVScrollBarParams; }
    TCVScrollBarParams* GetHScrollBarParams() { return &FHScrollBarParams; }
    TCVMouseWheelParams* GetMouseWheelParams() { return &FMouseWheelParams; }
    int32_t GetSmoothScrollValue() const { return FSmoothScrollValue; }
    // The update lock: Update does nothing while it is above 0; UnLockUpdate runs Update when it reaches 0.
    void LockUpdate() { ++FUpdateLock; }
    void UnLockUpdate();
    void UnLockUpdateEx();
    // Refreshes the view from its picture: the layers and the picture size they give, the selection mask's and the
    // alpha channel's size, and a repaint. Nothing while the update lock is held, nor while the view is being
    // loaded, read, written, designed or destroyed.
    void Update() override;
    // While loading, reading or designing, the picture takes the control's size and is cleared.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

    // Painting as the structure starts it ------------------------------------------------------------------------
    void LockPaint() override { ++FPaintLock; }
    int32_t UnLockPaint() override;
    int32_t NPUnLockPaint() override;
    int32_t GetPaintLock() const { return FPaintLock; }
    TCVBitmap* GetBackBuffer() const { return FBackBuffer.get(); }
    TResampleFilter GetZoomFilter() const { return FZoomFilter; }
    bool GetDelayZoomFilter() const { return FDelayZoomFilter; }
    bool GetDoubleBuffer() const { return FDoubleBuffer; }
    // Stored only: the view always paints through its back buffer.
    void SetDoubleBuffer(bool Value) { FDoubleBuffer = Value; }
    bool GetDrawVersion() const { return FDrawVersion; }
    bool GetUseDrawDib() const { return FUseDrawDib; }
    bool GetDisplayGrid() const { return FDisplayGrid; }
    TPoint GetHighlightedPixel() const { return FHighlightedPixel; }
    TCVMouseInteract GetMouseInteract() const { return FMouseInteract; }
    bool GetEnableInteractionHints() const { return FEnableInteractionHints; }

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
    TNotifyEvent OnDShowNewFrame;
    TNotifyEvent OnDShowEvent;

protected:
    void WndProc(TMessage& Message) override;
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // A new empty picture: wrapping a new 24-bit class-library bitmap in legacy mode, in the library's own
    // storage otherwise. The view owns neither until a layer takes them.
    void NewCurrentBitmap();
    // Layer 0 over the current bitmap: its box hidden, locked, current.
    void SetSingleLayer();
    // The layers (and their bitmaps) go.
    void FreeLayers();
    void FireBitmapChange();

    // The picture.
    TCVBitmap* FCVBitmap = nullptr;
    TBitmap* FBitmap = nullptr;
    // A picture the layer has not taken yet (SetExternalBitmap (nil), a new picture before its layer exists).
    std::unique_ptr<TCVBitmap> FPendingBitmap;
    std::unique_ptr<TBitmap> FPendingWrapped;
    bool FLegacyBitmap = true;
    std::vector<std::unique_ptr<TCVLayer>> FLayers;
    int32_t FLayersCurrent = 0;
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
    int32_t FViewX = 0;
    int32_t FViewY = 0;
    bool FCenter = true;
    bool FAutoFit = false;
    bool FAutoStretch = false;
    bool FAutoShrink = false;
    TScrollStyle FScrollBars = ssBoth;
    bool FFlatScrollBars = false;
    int32_t FUpdateLock = 0;
    bool FInUpdate = false;
    TCVScrollBarParams FVScrollBarParams;
    TCVScrollBarParams FHScrollBarParams;
    TCVMouseWheelParams FMouseWheelParams;
    int32_t FSmoothScrollValue = 8;

    // Painting.
    std::unique_ptr<TCVBitmap> FBackBuffer;
    int32_t FPaintLock = 0;
    bool FBackBufferDirty = true;
    bool FFullRepaint = true;
    HDRAWDIB FDrawDib = 0;
    bool FUseDrawDib = false;
    bool FGdiPlusLoaded = false;
    TResampleFilter FZoomFilter = rfNone;
    bool FDelayZoomFilter = false;
    int32_t FFilterDelay = 0;
    int32_t FOutlinePause = 0;
    int32_t FFilterDelayReload = 4;
    int32_t FOutlinePauseReload = 2;
    bool FDoubleBuffer = true;
    bool FDrawVersion = false;
    bool FEnableAlphaChannel = true;
    bool FDisplayGrid = false;
    TPoint FHighlightedPixel{-1, -1};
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
    TCVMouseInteract FMouseInteract;
    bool FEnableInteractionHints = true;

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
