// TCorvaneMView, the thumbnail view: an ordered list of pictures, whole or reduced, with their captions, file
// names and IDs, kept in two stores of images; the current image and the multiple selection.
#pragma once

#include "codecs/common/codec_guard.h"
#include "codecs/common/page_walks.h"
#include "core/base/defs.h"
#include "core/base/scroll_params.h"
#include "core/base/soft_shadow.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/virtual_image_list.h"
#include "platform/base/component.h"
#include "platform/base/streams.h"
#include "platform/base/types.h"
#include "platform/ui/windows/timer.h"
#include "view/common/background.h"
#include "view/common/view_base.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_text.h"
#include "view/transitions/transition_engine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TCorvaneIO;
class TIOParamsVals;
class TCorvaneMIO;
class TCVMultiIOLink;
class TCorvaneProc;
class TCorvaneMView;
class TCVStarter;
class TCorvaneVect;
struct TCVLoaderJob;

// The largest cell side and caption gap, in pixels: wider than a 4K screen. Cells are painted whole, so a larger
// one would only cost time and memory; the setters bound to it, and a snapshot beyond it is damaged.
inline constexpr int32_t kMaxThumbSize = 4096;

// Whether pictures are stored whole or reduced to the cell.
enum TCVStoreType : uint8_t
{
    cvtNormal,
    cvtThumb
};
// 3-D framed cells, or flat ones.
enum TCVMStyle : uint8_t
{
    cvmsACD,
    cvmsFlat
};

// The grid of cells, or one frame at a time.
enum TCVMDisplayMode : uint8_t
{
    mdGrid,
    mdSingle
};
// A selected cell is shown by its colours, or by a frame around it.
enum TCVSelectionStyle : uint8_t
{
    cvssACD,
    cvssAround
};

using TCVImageDrawEvent = std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TCanvas* Canvas)>;
using TCVImageDrawEventEx =
    std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TBitmap* Dest, TRect& ThumbRect)>;
using TCVImageDraw2Event =
    std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TRect ImageRect, TCanvas* Canvas)>;
using TCVMViewChangeEvent = std::function<void(TObject* Sender, int32_t Change)>;
using TCVDrawProgressEvent = std::function<void(TObject* Sender, int32_t per, int32_t idx)>;
using TCVPlayFrameEvent = std::function<void(TObject* Sender, int32_t frameIndex)>;
using TCVImageSelectEvent = std::function<void(TObject* Sender, int32_t idx)>;
// The application's picture for an image that carries the number ID; nil supplies none (asked again next time).
// The application keeps what it returns.
using TCVImageIDRequestEvent = std::function<void(TObject* Sender, int32_t ID, TBitmap*& Bitmap)>;
using TCVImageIDRequestExEvent = std::function<void(TObject* Sender, int32_t ID, TCVBitmap*& Bitmap)>;

// Keyboard steps of the selection.
enum TCVSeek : uint8_t
{
    iskLeft,
    iskRight,
    iskUp,
    iskDown,
    iskFirst,
    iskLast,
    iskPagDown,
    iskPagUp
};
// What dragging and clicking with the mouse do.
enum TCVMMouseInteractItem : uint8_t
{
    mmiScroll,
    mmiSelect
};
QM_SET_ORDINALS(TCVMMouseInteractItem, 2)
using TCVMMouseInteractItems = TSet<TCVMMouseInteractItem>;
enum TCVMKeyInteractItem : uint8_t
{
    mkiMoveSelected
};
QM_SET_ORDINALS(TCVMKeyInteractItem, 1)
using TCVMKeyInteractItems = TSet<TCVMKeyInteractItem>;
enum TCVMultiSelectionOption : uint8_t
{
    cvmoRegion,
    cvmoSelectOnMouseUp
};
QM_SET_ORDINALS(TCVMultiSelectionOption, 2)
using TCVMultiSelectionOptions = TSet<TCVMultiSelectionOption>;
// Fills OutBitmap (allocated at the cell size, 24-bit) for a picture that could not be read; Handled true
// keeps the view's own placeholder away.
using TCVWrongImageEvent = std::function<void(TObject* Sender, TCVBitmap* OutBitmap, int32_t idx, bool& Handled)>;

// Sorting: how two images (by index) compare, negative, zero or positive; as a plain function or bound to an object.
using TCVCorvaneMViewSortCompare = int32_t (*)(int32_t Item1, int32_t Item2);
using TCVCorvaneMViewSortCompareEx = std::function<int32_t(int32_t Item1, int32_t Item2)>;

// One image of the view, owned by it.
struct TCVImageInfo
{
    TCorvaneMView* Parent = nullptr;
    // The picture in the full-image store, when loaded.
    TCVVirtualImageInfo* FullImage = nullptr;
    // The thumbnail as last drawn, in the thumbnail cache.
    TCVVirtualImageInfo* CachedThumb = nullptr;
    // The cell's top-left in grid pixels, and its grid row and column (set by the layout).
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Row = 0;
    int32_t Col = 0;
    TColor Background = 0;
    // Where the picture comes from (UTF-8); none when it is supplied otherwise. "name::n" names frame n of a
    // file of many frames.
    std::optional<std::string> FileName;
    // The picture the application supplies under this number; -1 none.
    int32_t ID = -1;
    // Milliseconds a frame shows during playback.
    int32_t DelayTime = 0;
    std::unique_ptr<TCVMText> TopText;
    std::unique_ptr<TCVMText> BottomText;
    std::unique_ptr<TCVMText> InfoText;
    // Where the picture lies inside its drawn thumbnail.
    TRect ImageRect{};
};
using PCVImageInfo = TCVImageInfo*;

class TCorvaneMView : public TCVView
{
public:
    // The stores' temporary files are named after these.
    static constexpr const char* kImageStoreName = "ILIST";
    static constexpr const char* kThumbCacheName = "ICACHE";

    explicit TCorvaneMView(TComponent* AOwner);
    ~TCorvaneMView() override;
    void BeforeDestruction() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Copies nothing: a thumbnail view takes no state from another object.
    void Assign(TObject* Source);

    // View base ------------------------------------------------------------------------------------------------
    void SetBackGround(TColor Value) override;
    // The current image's bitmap, lent out once and kept until the selection changes or the image is replaced.
    TCVBitmap* GetCVBitmap() override;
    TBitmap* GetFBitmap() override;
    // The thumbnail view keeps no alpha channel of its own.
    TCVBitmap* GetAlphaChannel() override { return nullptr; }
    bool GetHasAlphaChannel() override { return false; }
    void RemoveAlphaChannel(bool Merge) override { (void)Merge; }
    bool IsMultiView() override { return true; }
    void LockPaint() override;
    int32_t UnLockPaint() override;
    int32_t NPUnLockPaint() override;
    // The callbacks, then LastOp back to none: a listener reads the kind of change during its callback.
    void CallBitmapChangeEvents() override;
    // The full refresh, with the thumbnail cache cleared.
    void Update() override;
    // The refresh of the grid; ClearCache also forgets the drawn thumbnails.
    void UpdateEx(bool ClearCache);
    // Stops frame playback.
    void Stop();
    bool GetPlaying() const { return FPlaying; }

    // Companions -----------------------------------------------------------------------------------------------
    // The multi-image I/O component: made on first call through the hook table's creator, owned by and attached
    // to the view; nil when none is made.
    virtual TCorvaneMIO* GetCorvaneMIO();
    // The processing component: made on first call, owned by and attached to the view; it selects image 0
    // first when no image is current, so that processing has a picture.
    virtual TCorvaneProc* GetCorvaneProc();
    virtual void SetOnProgress(TCVProgressEvent Value);
    virtual const TCVProgressEvent& GetOnProgress() const { return FOnProgress; }
    virtual void SetOnFinishWork(TNotifyEvent Value);
    virtual const TNotifyEvent& GetOnFinishWork() const { return FOnFinishWork; }

    // Adding images (thumbnail_store.cpp) ------------------------------------------------------------------------
    // A new image at idx (appended when idx is not below the count), made current; LastOp 1 with its index.
    void InsertImage(int32_t idx);
    // The same without selecting; LastOpIdx is idx as given.
    void InsertImageEx(int32_t idx);
    int32_t AppendImage();
    // Appends, then loads the file (UTF-8 name) or the stream into the new image; returns its index.
    int32_t AppendImage(const std::string& FileName);
    int32_t AppendImage(TStream* Stream);
    // Appends an image holding a new Width x Height picture of PixelFormat.
    int32_t AppendImage2(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat);

    // Storing pictures -------------------------------------------------------------------------------------------
    // The one way in to the full-image store: replaces the image's picture by Bitmap, reduced when the store
    // type says so, keeping Bitmap's size as the original size. Nil does nothing. Bitmap may be changed: a
    // reduced 24-bit picture with alpha has its transparent pixels painted grey first.
    void SetCVBitmapEx(int32_t idx, TCVBitmap* Bitmap);
    void SetCVBitmap(int32_t idx, TCVBitmap* Bitmap);
    void SetImageEx(int32_t idx, TBitmap* Bitmap);
    void SetImage(int32_t idx, TBitmap* Bitmap);
    // Stores the inclusive rectangle (x1, y1)-(x2, y2) of Bitmap as it is, without reduction.
    void SetImageRect(int32_t idx, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void SetImageRect(int32_t idx, TCVBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Reads a picture synchronously; false (with the placeholder stored) when it cannot be read.
    bool SetImageFromFile(int32_t idx, const std::string& FileName, int32_t FrameIndex);
    bool SetImageFromStream(int32_t idx, TStream* Stream, int32_t FrameIndex);

    // Reading pictures back ------------------------------------------------------------------------------------
    // These four take the index unchecked: outside the list they raise EListError.
    // Lends the stored picture (loading it first when it is not yet there); nil when nothing is stored. The
    // borrower's owner keeps the bitmap alive when the image is replaced, released or deleted meanwhile; it is
    // then no longer the image's, and giving it back stores nothing.
    std::shared_ptr<TCVBitmap> GetTCVBitmap(int32_t idx);
    // Gives the lent picture back, with its changes stored.
    void ReleaseBitmap(int32_t idx);
    // The class-library bitmap inside the lent picture, owned like it.
    std::shared_ptr<TBitmap> GetBitmap(int32_t idx);
    void CopyToCVBitmap(int32_t idx, TCVBitmap* Dest);
    // Saves the image with the parameters it was read with (UTF-8 name; the format by its extension); true when
    // the file was written. A save that fails leaves an existing file as it was; one that cannot create or replace
    // its file raises.
    bool GetImageToFile(int32_t idx, const std::string& FileName);
    void GetImageToStream(int32_t idx, TStream* Stream, int32_t FileType);

    // Removing -------------------------------------------------------------------------------------------------
    // False when idx is outside the list. The selection passes to the image that takes the deleted one's place.
    bool DeleteImageNU(int32_t idx);
    void DeleteImage(int32_t idx);
    // Deletes every selected image: those of the multiple selection and the current one.
    void DeleteSelectedImages();
    void Clear();

    // Per-image values (outside the list getters answer 0, -1, empty or nil and setters do nothing) --------------
    int32_t GetImageCount() const override { return static_cast<int32_t>(FImageInfo.size()); }
    int32_t GetImageWidth(int32_t idx);
    int32_t GetImageHeight(int32_t idx);
    int32_t GetImageOriginalWidth(int32_t idx);
    int32_t GetImageOriginalHeight(int32_t idx);
    void SetImageOriginalWidth(int32_t idx, int32_t Value);
    void SetImageOriginalHeight(int32_t idx, int32_t Value);
    int32_t GetImageBitCount(int32_t idx);
    int32_t GetImageX(int32_t idx) const;
    int32_t GetImageY(int32_t idx) const;
    int32_t GetImageRow(int32_t idx) const;
    int32_t GetImageCol(int32_t idx) const;
    void SetImageFileName(int32_t idx, const std::string& Value);
    std::string GetImageFileName(int32_t idx) const;
    void SetImageID(int32_t idx, int32_t Value);
    int32_t GetImageID(int32_t idx) const;
    void SetImageBackground(int32_t idx, TColor Value);
    TColor GetImageBackground(int32_t idx) const;
    void SetImageDelayTime(int32_t idx, int32_t Value);
    int32_t GetImageDelayTime(int32_t idx) const;
    TCVMText* GetImageTopText(int32_t idx) const;
    TCVMText* GetImageBottomText(int32_t idx) const;
    TCVMText* GetImageInfoText(int32_t idx) const;

    // Filling, moving, sorting and batch operations (thumbnail_editing.cpp) ----------------------------------------
    // Empties the view and adds one image per frame of the file, named "FileName::n"; nothing is read until the
    // frames are shown.
    void LoadFromFileOnDemand(const std::string& FileName);
    // Appends an image for every file in Directory that can be read (every file with AllowAll) and whose lower-case
    // extension is not among the comma-separated Exclusions, captioned with its name; at most Limit images when
    // Limit is 0 or more. Nothing is read until the images are shown.
    void FillFromDirectory(const std::string& Directory, int32_t Limit, bool AllowAll, const std::string& Exclusions);
    // Moves image idx to NewIdx (to the end when NewIdx is past the list); the selection follows its images.
    void MoveImage(int32_t idx, int32_t NewIdx);
    // Moves the selected images, in the order of selection, to stand one after another from idx.
    void MoveSelectedImagesTo(int32_t idx);
    // Exchanges two images (the indices unchecked: outside the list they raise EListError); no repaint.
    void SwapImages(int32_t a, int32_t b);
    // Orders the images by the compare function (or method; with both, the function is asked) through SwapImages,
    // so the listeners follow every exchange. The current index stays, not the current image.
    void Sort(TCVCorvaneMViewSortCompare CompareFunction);
    void Sort(TCVCorvaneMViewSortCompareEx CompareMethod);
    void Sort2(TCVCorvaneMViewSortCompare CompareFunction, TCVCorvaneMViewSortCompareEx CompareMethod);
    // Deletes blank images, those whose pixels differ from their dominant colour in less than the fraction
    // Tolerance, from the first image forwards or the last backwards: all of them with All, else only the run at
    // that end. Returns how many were deleted.
    int32_t RemoveBlankPages(double Tolerance, bool All, bool FromFirst);
    // Appends Source's picture, FramesCount in-between frames morphing it into Target's picture (their objects'
    // rectangles, top-left to bottom-right, pair up as feature lines) and Target's picture. Nothing unless both
    // views are vector views holding as many objects, at least one, over 24-bit pictures.
    void CreateMorphingSequence(TCorvaneView* Source, TCorvaneView* Target, int32_t FramesCount);

    // Snapshots (thumbnail_snapshot.cpp) ---------------------------------------------------------------------------
    // Writes the cell size, both stores (the thumbnail cache with SaveCache) and every image's record at the
    // stream's position; with Compressed everything after the head is one deflate stream.
    void SaveSnapshot(TStream* Stream, bool SaveCache, bool Compressed);
    void SaveSnapshot(const std::string& FileName, bool SaveCache, bool Compressed);
    // Replaces the view's images by a snapshot's. False, with the view as it was, when the stream holds no
    // snapshot; false with the view empty when the snapshot is damaged; a stream that ends early raises its read
    // error, again with the view empty. Nothing of the snapshot reaches the view before all of it was read.
    bool LoadSnapshot(TStream* Stream);
    bool LoadSnapshot(const std::string& FileName);

    // Preset frames (thumbnail_preset_frames.cpp) ------------------------------------------------------------------
    // Frames every cell with preset PresetIndex (cvgPresetImages), tinted towards UnSelectedColor, or
    // SelectedColor in selected cells; the cell takes the frame's size and the picture its opening. An index
    // outside the presets changes nothing.
    void SetPresetThumbnailFrame(int32_t PresetIndex, TColor UnSelectedColor, TColor SelectedColor);
    TBitmap* GetPresetFrame() const { return FPresetFrame.get(); }
    TBitmap* GetPresetFrameSelected() const { return FPresetFrameSelected.get(); }
    TRect GetPresetImageRect() const { return FPresetImageRect; }

    // Caches and stores ----------------------------------------------------------------------------------------
    void ClearImageCache(int32_t idx);
    void ClearCache();
    bool GetEnableImageCaching() const { return FEnableImageCaching; }
    void SetEnableImageCaching(bool Value);
    int32_t GetImageCacheSize() const { return FImageCacheSize; }
    void SetImageCacheSize(int32_t Value);
    void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t ImageCount);
    // An image read on demand from a file of many frames is read again when next shown.
    void ReloadImage(int32_t idx);
    // The change just made (kLastOp..., io/component/io_view_link.h), during the bitmap-change callbacks.
    int32_t GetLastOp() const override { return FLastOp; }
    int32_t GetLastOpIdx() const override { return FLastOpIdx; }
    int32_t GetLastOpP1() const override { return FLastOpP1; }
    TCVVirtualImageList& GetImageStore() { return *FImageList; }
    TCVVirtualImageList& GetThumbnailCache() { return *FCacheList; }

    // Loading (thumbnail_loading.cpp) --------------------------------------------------------------------------
    // Loads image idx now from its file name; false when it could not be read (the placeholder is stored).
    bool ObtainImageNow(int32_t idx);
    // Fills Bitmap with the placeholder for an unreadable picture: the application's (OnWrongImage), else the
    // icon of the file's type, else a "?" on white.
    virtual void DoWrongImage(TCVBitmap* Bitmap, int32_t idx);
    // The loads that run for image idx are stopped and its requests dropped.
    void AbortImageLoading(int32_t idx);
    virtual void ClearThreadsAndRequests();
    // The paint pass asks for image idx's picture when its cell is visible and it has neither picture nor cached
    // thumbnail; false only when a synchronous read failed.
    bool FetchImageForDrawing(int32_t idx);
    // After a paint pass: queue the images after the visible range and release pictures far from it.
    void LookAheadAndRelease(int32_t FirstVisible, int32_t LastVisible);

    // Loading on demand and the loader thread (thumbnail_loading.cpp, thumbnail_loader.cpp) ----------------------
    // The view lock: held while a loader stores into an image, while the loader lists change, and while one cell
    // is drawn. Re-entrant for the thread that holds it.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> LockView() const
    {
        return std::unique_lock<std::recursive_mutex>(FViewLock);
    }
    // True when the picture is there or will come from the loader thread; false when the caller must read it
    // with ObtainImageNow.
    bool ObtainImageThreaded(int32_t idx);
    // Whether the image's picture is read when it is shown: it has a file name, or an ID an event supplies.
    bool IsOnDemand(int32_t idx) const;
    // A file of many frames whose frames are read as they are shown: its I/O component, kept for the next frame,
    // and the budget its frames share, so that a table naming the same data for every frame fills no store. Each
    // frame's read is a load of the file with its own budget; the frames the view keeps are charged to the file's
    // explicitly, each its pixels and record (qm::KeptPictureCost). A frame read again is charged once; once a
    // frame was refused, the frames not read yet fail unread.
    // What the reads of its frames found on their way (the file's tables, a GIF's screen as the last frame read
    // left it) is kept for the next frame, so that showing n frames one after another costs time in proportion
    // to n.
    struct TOnDemandFile
    {
        explicit TOnDemandFile(const std::string& FileName);
        TComponentPtr<TCorvaneIO> IO;
        qm::TAllocationAccount Kept;
        std::set<int32_t> Charged;
        bool Spent = false;
        std::unique_ptr<qm::TPageWalks> Walks = std::make_unique<qm::TPageWalks>();
    };
    // The file of many frames named before the "::" of Name; Frame is the number after it (0 when not a number).
    TOnDemandFile& GetOnDemandFile(const std::string& Name, int32_t& Frame);
    TCorvaneIO* GetOnDemandIO(const std::string& Name, int32_t& Frame) { return GetOnDemandFile(Name, Frame).IO.get(); }
    // Reads frame Frame of the component's file into its attached bitmap; Delay is the frame's time in ms.
    void LoadMultiOnDemand(TCorvaneIO* IO, int32_t Frame, int32_t& Delay);
    void ClearOnDemandIOList();
    // The finish handler of every loader I/O component; runs on the load's worker thread.
    void ThreadFinish(TObject* Sender);
    // Frees finished loads and cancels running loads of images that are neither visible nor looked ahead.
    // Called under the view lock.
    void DropFinishedLoads();
    // Drops waiting requests for images that are neither visible nor looked ahead. Called under the view lock.
    void DropUnneededRequests();
    int32_t GetJobsRunning() const;
    int32_t GetJobsWaiting() const;
    int32_t GetThreadPoolSize() const { return FThreadPoolSize; }
    void SetThreadPoolSize(int32_t Value) { FThreadPoolSize = Value; }
    int32_t GetLookAheadCount() const { return FLookAheadCount; }
    void SetLookAheadCount(int32_t Value) { FLookAheadCount = Value; }
    int32_t GetKeepMargin() const { return FKeepMargin; }
    void SetKeepMargin(int32_t Value) { FKeepMargin = Value; }
    // The loader thread's longest pause between two passes while loads run (50 ms). A finished load or a new
    // request wakes it at once; the pause only catches what wakes nobody (a load scrolled out of sight, a worker
    // that raised). Tests lengthen it to show that every finished load wakes the thread.
    void SetLoaderPoll(std::chrono::milliseconds Value);

    TCVImageIDRequestEvent OnImageIDRequest;
    TCVImageIDRequestExEvent OnImageIDRequestEx;

    // Mouse and keys (thumbnail_mouse.cpp, thumbnail_keys.cpp) ---------------------------------------------------
    // The image whose cell holds the client point, -1 in the gaps and beyond the list.
    int32_t ImageAtPos(int32_t X, int32_t Y) const;
    int32_t ImageAtGridPos(int32_t Row, int32_t Col) const;
    // The index before which an image dropped at the client point goes.
    int32_t InsertingPoint(int32_t X, int32_t Y) const;
    // Selection by a click at the client point; Ctrl or Shift add to the selection, Shift a range.
    void SelectAtPos(int32_t X, int32_t Y, TShiftState Shift);
    void SelectSeek(TCVSeek Kind);
    // Starts dragging the selection; true when the drag runs now.
    bool CVBeginDrag(bool Immediate, int32_t Threshold = -1);
    void CVEndDrag();
    bool GetDragging() const { return FDragging; }
    TCVMMouseInteractItems GetMouseInteract() const { return FMouseInteract; }
    void SetMouseInteract(TCVMMouseInteractItems Value) { FMouseInteract = Value; }
    TCVMKeyInteractItems GetKeyInteract() const { return FKeyInteract; }
    void SetKeyInteract(TCVMKeyInteractItems Value) { FKeyInteract = Value; }
    TCVMultiSelectionOptions GetMultiSelectionOptions() const { return FMultiSelectionOptions; }
    void SetMultiSelectionOptions(TCVMultiSelectionOptions Value) { FMultiSelectionOptions = Value; }
    bool GetRangeSelected() const { return FRangeSelected; }

    // Selection (thumbnail_selection.cpp) -----------------------------------------------------------------------
    void SetSelectedItem(int32_t idx);
    void SetSelectedItemNU(int32_t idx);
    int32_t GetSelectedItem() const { return FSelectedIndex; }
    void Deselect();
    void DeselectNU();
    void UnSelectImage(int32_t idx);
    void SelectAll();
    void BeginSelectImages();
    void EndSelectImages();
    bool IsSelected(int32_t idx) const;
    // The i-th selected image in the order of selection; -1 outside the list.
    int32_t GetMultiSelectedImages(int32_t i) const;
    int32_t GetMultiSelectedImagesCount() const { return static_cast<int32_t>(FSelectionList.size()); }
    void MultiSelectSortList();
    virtual void DoImageSelect(int32_t idx);
    virtual void DoImageDeselect(int32_t idx);
    bool GetEnableMultiSelect() const { return FEnableMultiSelect; }
    void SetEnableMultiSelect(bool Value);
    bool GetAddToSelection() const { return FAddToSelection; }
    void SetAddToSelection(bool Value) { FAddToSelection = Value; }
    bool GetKeepToggled() const { return FKeepToggled; }
    void SetKeepToggled(bool Value) { FKeepToggled = Value; }
    bool GetSelectionChanged() const { return FSelectionChanged; }
    bool GetUserAction() const { return FUserAction; }
    // Set while a handler of the user's input runs: selections then raise the selection events.
    void SetUserAction(bool Value) { FUserAction = Value; }

    // Settings -------------------------------------------------------------------------------------------------
    TCVStoreType GetStoreType() const { return FStoreType; }
    // The store settings are read by the loaders' workers: they change under the view lock.
    void SetStoreType(TCVStoreType Value)
    {
        const auto lock = LockView();
        FStoreType = Value;
    }
    TResampleFilter GetStoreFilter() const { return FStoreFilter; }
    void SetStoreFilter(TResampleFilter Value)
    {
        const auto lock = LockView();
        FStoreFilter = Value;
    }
    int32_t GetThumbWidth() const { return FThumbWidth; }
    // The cell size: the cached thumbnails go and the grid is refreshed. Bounded to 0 .. kMaxThumbSize.
    void SetThumbWidth(int32_t Value);
    int32_t GetThumbHeight() const { return FThumbHeight; }
    void SetThumbHeight(int32_t Value);
    int32_t GetHorizBorder() const { return FHorizBorder; }
    int32_t GetVertBorder() const { return FVertBorder; }
    bool GetEnableResamplingOnMinor() const { return FEnableResamplingOnMinor; }
    void SetEnableResamplingOnMinor(bool Value);
    bool GetAdjustOrientation() const { return FAdjustOrientation; }
    void SetAdjustOrientation(bool Value) { FAdjustOrientation = Value; }
    bool GetUseEmbeddedThumbs() const { return FUseEmbeddedThumbs; }
    void SetUseEmbeddedThumbs(bool Value) { FUseEmbeddedThumbs = Value; }
    bool GetIconForWrongImages() const { return FIconForWrongImages; }
    void SetIconForWrongImages(bool Value) { FIconForWrongImages = Value; }
    TCVMStyle GetStyle() const { return FStyle; }
    void SetStyle(TCVMStyle Value);
    int32_t GetUpperGap() const { return FUpperGap; }
    int32_t GetBottomGap() const { return FBottomGap; }
    int32_t GetUserUpperGap() const { return FUserUpperGap; }
    int32_t GetUserBottomGap() const { return FUserBottomGap; }
    TCVVSoftShadow& GetThumbShadow() { return FThumbShadow; }
    int32_t GetPaintLocks() const { return FPaintLocks; }
    bool GetDestroying() const { return FDestroying.load(); }

    // Grid layout and scrolling (thumbnail_layout.cpp) ----------------------------------------------------------
    // Places every image on the grid (or at 0, 0 in single-frame display) and sets the grid's extent.
    void UpdateCoords();
    void GetMaxViewXY(int32_t& X, int32_t& Y);
    int32_t GetMaximumViewX();
    int32_t GetMaximumViewY();
    int32_t GetViewX() const { return FViewX; }
    int32_t GetViewY() const { return FViewY; }
    // The scroll position, kept within the grid; the window is invalidated and the bar follows.
    void SetViewX(int32_t Value);
    void SetViewY(int32_t Value);
    void SetViewXY(int32_t X, int32_t Y);
    int32_t GetGridExtentX() const { return FGridExtentX; }
    int32_t GetGridExtentY() const { return FGridExtentY; }
    double GetHScrollScale() const { return FHScrollScale; }
    double GetVScrollScale() const { return FVScrollScale; }
    // Whether any part of the cell of image idx lies on the control.
    bool IsVisible(int32_t idx);
    // 0 outside the client area (or the list), 1 partly inside, 2 wholly inside.
    int32_t GetImageVisibility(int32_t idx);
    // Draws the cell of image idx again, from its picture.
    void UpdateImage(int32_t idx);
    void CenterSelected();
    void CenterFrame();
    // Calls OnViewChange while the user acts (UserAction).
    virtual void ViewChange(int32_t Change);
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    virtual void SetScrollBars(TScrollStyle Value);
    bool GetFlatScrollBars() const { return FFlatScrollBars; }
    void SetFlatScrollBars(bool Value);
    bool GetScrollBarsAlwaysVisible() const { return FScrollBarsAlwaysVisible; }
    void SetScrollBarsAlwaysVisible(bool Value);
    TCVScrollBarParams* GetVScrollBarParams() { return &FVScrollBarParams; }
    TCVScrollBarParams* GetHScrollBarParams() { return &FHScrollBarParams; }
    void SetHorizBorder(int32_t Value);
    void SetVertBorder(int32_t Value);
    int32_t GetGridWidth() const { return FGridWidth; }
    // Columns: 0 puts every image in one row, -1 as many as fit the client width.
    void SetGridWidth(int32_t Value);
    TCVMDisplayMode GetDisplayMode() const { return FDisplayMode; }
    // During playback the mode is kept for when playback stops.
    void SetDisplayMode(TCVMDisplayMode Value);
    // How many refresh passes the last refresh took to settle the scroll bars.
    int32_t GetLastRefreshPasses() const { return FLastRefreshPasses; }

    // Painting (thumbnail_paint.cpp) ---------------------------------------------------------------------------
    // Paints the client area (background, wallpaper, the visible cells) into Bitmap.
    virtual void PaintTo(TBitmap& Bitmap);
    // The 24-bit picture of the client area the last paint made.
    TBitmap* GetBackBuffer() const { return FBackBuffer.get(); }
    TCVScreenCopy GetLastScreenCopy() const { return FLastScreenCopy; }
    bool GetAllDisplayed() const { return FAllDisplayed; }
    TCVBackgroundStyle GetBackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(TCVBackgroundStyle Value);
    // Takes effect at the next refresh.
    void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle);
    int32_t GetChessboardSize() const { return FChessboardSize; }
    TBrushStyle GetChessboardBrushStyle() const { return FChessboardBrushStyle; }
    TColor GetGradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);
    TPicture* GetWallPaper() const { return FWallPaper.get(); }
    // Copies the picture.
    void SetWallPaper(TPicture* Value);
    TCVWallPaperStyle GetWallPaperStyle() const { return FWallPaperStyle; }
    void SetWallPaperStyle(TCVWallPaperStyle Value);
    bool GetRemoveCorrupted() const { return FRemoveCorrupted; }
    void SetRemoveCorrupted(bool Value);

    // Drawing one cell (thumbnail_cell.cpp) --------------------------------------------------------------------
    // Draws image idx's cell on Bitmap at its place on the client.
    void DrawImage(TBitmap& Bitmap, TCVImageInfo& Info, int32_t idx, bool Selected);
    TRect GetImageRect(int32_t idx) const;
    bool GetShowText() const { return FShowText; }
    void SetShowText(bool Value);
    void SetUpperGap(int32_t Value);
    void SetBottomGap(int32_t Value);
    bool GetFillThumbnail() const { return FFillThumbnail; }
    void SetFillThumbnail(bool Value);
    TColor GetThumbnailsBackground() const { return FThumbnailsBackground; }
    void SetThumbnailsBackground(TColor Value);
    TCVBackgroundStyle GetThumbnailsBackgroundStyle() const { return FThumbnailsBackgroundStyle; }
    void SetThumbnailsBackgroundStyle(TCVBackgroundStyle Value);
    bool GetDrawImageBackground() const { return FDrawImageBackground; }
    void SetDrawImageBackground(bool Value);
    TResampleFilter GetDrawFilter() const { return FDrawFilter; }
    void SetDrawFilter(TResampleFilter Value) { FDrawFilter = Value; }
    int32_t GetCornerRounding() const { return FCornerRounding; }
    void SetCornerRounding(int32_t Value) { FCornerRounding = Value; }
    bool GetEnableAlphaChannel() const { return FEnableAlphaChannel; }
    void SetEnableAlphaChannel(bool Value);
    bool GetThumbnailsInternalBorder() const { return FThumbnailsInternalBorder; }
    void SetThumbnailsInternalBorder(bool Value);
    TColor GetThumbnailsInternalBorderColor() const { return FThumbnailsInternalBorderColor; }
    void SetThumbnailsInternalBorderColor(TColor Value);
    int32_t GetThumbnailsBorderWidth() const { return FThumbnailsBorderWidth; }
    void SetThumbnailsBorderWidth(int32_t Value);
    TColor GetThumbnailsBorderColor() const { return FThumbnailsBorderColor; }
    void SetThumbnailsBorderColor(TColor Value);
    TCVSelectionStyle GetSelectionStyle() const { return FSelectionStyle; }
    void SetSelectionStyle(TCVSelectionStyle Value);
    TColor GetSelectedBackColor() const { return FSelectedBackColor; }
    void SetSelectedBackColor(TColor Value) { FSelectedBackColor = Value; }
    TColor GetSelectedTextColor() const { return FSelectedTextColor; }
    void SetSelectedTextColor(TColor Value) { FSelectedTextColor = Value; }
    bool GetVisibleSelection() const { return FVisibleSelection; }
    void SetVisibleSelection(bool Value);
    int32_t GetSelectionWidth() const { return FSelectionWidth; }
    void SetSelectionWidth(int32_t Value);
    int32_t GetSelectionWidthNoFocus() const { return FSelectionWidthNoFocus; }
    void SetSelectionWidthNoFocus(int32_t Value);
    TColor GetSelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor Value);
    bool GetSelectionAntialiased() const { return FSelectionAntialiased; }
    void SetSelectionAntialiased(bool Value);

    // Playback and transitions (thumbnail_playback.cpp) ---------------------------------------------------------
    int32_t GetVisibleFrame() const { return FVisibleFrame; }
    // Shows frame idx in single-frame display, through the transition when one is chosen.
    void SetVisibleFrame(int32_t idx);
    void SetPlaying(bool Value);
    // Shows the next frame and starts the timer for the one after (also the timer's handler).
    void PlayFrame();
    bool GetPlayLoop() const { return FPlayLoop; }
    void SetPlayLoop(bool Value) { FPlayLoop = Value; }
    // The playback timer's identifier while it runs (1), else 0.
    int32_t GetPlayTimer() const { return FPlayTimer; }
    // The control's window timer 1 that steps playback.
    TTimer* GetPlaybackTimer() const { return FPlaybackTimer.get(); }
    bool GetTransitionRunning() const;
    TCVTransitionEffects* GetTransitionEffects() const { return FTransitionEffects.get(); }
    TCVTransitionType GetTransitionEffect() const { return FTransitionEffect; }
    void SetTransitionEffect(TCVTransitionType Value) { FTransitionEffect = Value; }
    int32_t GetTransitionDuration() const { return FTransitionDuration; }
    void SetTransitionDuration(int32_t Value) { FTransitionDuration = Value; }

    TCVMViewChangeEvent OnViewChange;
    TCVDrawProgressEvent OnDrawProgress;
    TNotifyEvent OnAllDisplayed;
    TCVPlayFrameEvent OnPlayFrame;
    TCVImageDrawEvent OnBeforeImageDraw;
    TCVImageDrawEvent OnImageDraw;
    TCVImageDrawEventEx OnBeforeImageDrawEx;
    TCVImageDraw2Event OnImageDraw2;

    TCVWrongImageEvent OnWrongImage;
    TCVProgressEvent OnIOProgress;
    TCVImageSelectEvent OnImageSelect;
    TCVImageSelectEvent OnImageDeselect;

protected:
    void Paint() override;
    // Mouse and keys ---------------------------------------------------------------------------------------------
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void DblClick() override;
    // A drag that ends by the mouse or by Escape ends the view's Dragging too, as CVEndDrag does.
    void DoEndDrag(TObject* Target, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void WndProc(TMessage& Message) override;
    // Copies the size for the loader thread's visibility checks.
    void BoundsChanged(bool SizeChanged) override;

private:
    friend class TCVMText;   // a caption widens the caption strips directly
    friend class TCVStarter; // the loader thread runs the view's loader passes

    TCVImageInfo* Record(int32_t idx) const;
    // The multi-image component as the view uses it (io/multi ranks above the view), made on first call; nil
    // when the hook table makes none.
    TCVMultiIOLink* MultiIO();
    // Its parameters of image idx; nil without the component or outside its list.
    TIOParamsVals* MultiIOParams(int32_t idx);
    // Nil outside the list.
    TCVImageInfo* RecordOrNil(int32_t idx) const;
    std::unique_ptr<TCVImageInfo> NewRecord();
    // Inserts a new record at idx (appended when idx is not below the count); returns its index.
    int32_t InsertRecord(int32_t idx);
    void SetLastOp(int32_t Op, int32_t Idx, int32_t P1 = 0);
    // What reducing a picture for the store depends on, taken at one moment: a loader's worker copies it under
    // the view lock and reduces outside it.
    struct TStoreReduction
    {
        TCVStoreType Type = cvtNormal;
        int32_t Width = 0;
        int32_t Height = 0;
        bool OnMinor = true;
        TResampleFilter Filter = rfFastLinear;
    };
    TStoreReduction GetStoreReduction() const;
    // The picture the store gets for Bitmap: Bitmap itself (nil), or a reduced copy the caller frees.
    static std::unique_ptr<TCVBitmap> ReducedForStore(TCVBitmap& Bitmap, const TStoreReduction& How);
    // Replaces image idx's picture by Bitmap, reduced by the store type, in the full-image store; nothing outside
    // the list. The current image's lent bitmap and listeners are left to the caller.
    void StorePicture(int32_t idx, TCVBitmap& Bitmap);
    // The store step of StorePicture for a picture already reduced (Stored), taken from one of OriginalWidth x
    // OriginalHeight pixels; the loaders reduce on their workers before they take the view lock.
    void StoreReducedPicture(int32_t idx, TCVBitmap& Stored, int32_t OriginalWidth, int32_t OriginalHeight);
    // What happens when the current image's picture changes: the lent bitmap is forgotten, listeners told.
    void CurrentPictureChanged(int32_t idx);
    // The settings for reading a thumbnail's picture.
    void ApplyThumbnailLoadSettings(TIOParamsVals& Params);
    // One synchronous load into image idx through the private I/O component: Load reads into it. False when the
    // picture could not be read (the placeholder is stored).
    bool LoadIntoImage(int32_t idx, int32_t FrameIndex, const std::function<void(TCorvaneIO&)>& Load);
    // Gives the current image's lent bitmap back to the store, with its changes.
    void GiveBackHandedOut();
    void DrawQuestionMark(TCVBitmap& Bitmap);
    // Loading on demand ------------------------------------------------------------------------------------------
    // One synchronous load into image idx through IO.
    bool LoadIntoImageWith(TCorvaneIO& IO, int32_t idx, int32_t FrameIndex,
                           const std::function<void(TCorvaneIO&)>& Load);
    // Whether the application supplies the image's picture by its ID.
    bool SuppliedByID(const TCVImageInfo& Info) const;
    // The picture the application supplies for an image with an ID (nothing when it supplies none).
    void ObtainImageByID(int32_t idx, const TCVImageInfo& Info);
    // Wakes the loader thread; called under the view lock.
    void ResumeStarter();
    // On the interface thread: when a loader stored the current image's picture since the last call, the lent
    // bitmap is forgotten and the listeners are told, here rather than on the loader's worker.
    void TakeLoaderStores();
    // The loader thread's pass: starts waiting requests while fewer than ThreadPoolSize loads run. Under the
    // view lock.
    void StartWaitingLoads();
    // Whether the loader thread has nothing to wait for. Under the view lock.
    bool LoaderIdle() const;
    // Cancels a running load: its result will not be stored. Under the view lock.
    static void CancelLoad(TCorvaneIO& IO);
    // The selection's indices when an image is inserted at idx.
    void ShiftSelectionForInsert(int32_t idx);
    // The loader lists' indices after the records were reordered: image i now stands at NewIndexOf(i). Called
    // under the view lock.
    void RemapLoaderIndices(const std::function<int32_t(int32_t)>& NewIndexOf);
    // The compare step of the sorts: the stored function when set, else the stored method.
    int32_t SortCompareFunction(int32_t a, int32_t b) const;
    void SortWith(TCVCorvaneMViewSortCompare CompareFunction, TCVCorvaneMViewSortCompareEx CompareMethod);
    // Snapshots: everything after the head, read into new stores and records before the view takes any of it.
    struct TSnapshotContent;
    void WriteSnapshotBody(TStream* Stream, bool SaveCache);
    bool ReadSnapshotBody(TStream* Stream, uint8_t Version, TSnapshotContent& Content);
    // Index bookkeeping of the loader lists when images are inserted (Delta 1) or deleted (Delta -1) at idx.
    void ShiftLoaderIndices(int32_t idx, int32_t Delta);
    bool IsLookedAhead(int32_t idx) const;
    // Stops the loader thread and frees the loads still running; the destructor's last step for loading.
    void ShutDownLoader();
    // Mouse and keys ---------------------------------------------------------------------------------------------
    // Selects from the anchor to the image under the point, replacing the selection.
    void SelectRange(int32_t Anchor, int32_t X, int32_t Y);
    // The column count of the grid: GridWidth, or with -1 as many cells as fit the client width.
    int32_t GridColumns() const;
    // The grid row and column under the client point; false when cells take no room.
    bool GridPos(int32_t X, int32_t Y, int32_t& Row, int32_t& Col) const;
    // Answers the form's question whether the view takes a navigation key itself.
    void WantSpecialKey(TMessage& Message);
    void ScrollUpTo(const TCVImageInfo& Info);
    void ScrollDownTo(const TCVImageInfo& Info);

    std::unique_ptr<TCVVirtualImageList> FImageList;
    std::unique_ptr<TCVVirtualImageList> FCacheList;
    TCVStoreType FStoreType = cvtNormal;
    int32_t FThumbWidth = 100;
    int32_t FThumbHeight = 100;
    int32_t FHorizBorder = 4;
    int32_t FVertBorder = 4;
    int32_t FBottomGap = 0;
    int32_t FUpperGap = 0;
    TComponentPtr<TCorvaneIO> FIO;
    int32_t FPaintLocks = 0;
    TResampleFilter FStoreFilter = rfFastLinear;
    // Read by loader workers.
    std::atomic<bool> FDestroying{false};
    TCVMStyle FStyle = cvmsACD;
    bool FEnableResamplingOnMinor = true;
    bool FAdjustOrientation = false;
    bool FUseEmbeddedThumbs = true;
    int32_t FSelectedIndex = -1;
    std::shared_ptr<TCVBitmap> FHandedOutBitmap;
    int32_t FImageCacheSize = 10;
    bool FAddToSelection = false;
    bool FEnableMultiSelect = false;
    bool FKeepToggled = false;
    bool FSelectionBatch = false;
    bool FSelectionChanged = false;
    bool FPlaying = false;
    int32_t FLastOp = kLastOpNone;
    int32_t FLastOpIdx = 0;
    int32_t FLastOpP1 = 0;
    TCVProgressEvent FOnProgress;
    bool FEnableImageCaching = true;
    TCVVSoftShadow FThumbShadow;
    int32_t FUserUpperGap = 0;
    int32_t FUserBottomGap = 0;
    bool FUserAction = false;
    TNotifyEvent FOnFinishWork;
    bool FIconForWrongImages = true;
    TCVMultiIOLink* FMIO = nullptr;
    TCorvaneProc* FProc = nullptr;
    // What the last sort compared with.
    TCVCorvaneMViewSortCompare FSortCompareFunction = nullptr;
    TCVCorvaneMViewSortCompareEx FSortCompareMethod;
    std::vector<int32_t> FSelectionList;
    std::vector<std::unique_ptr<TCVImageInfo>> FImageInfo;
    // Loading on demand ------------------------------------------------------------------------------------------
    mutable std::recursive_mutex FViewLock;
    int32_t FThreadPoolSize = 5;
    int32_t FLookAheadCount = 0;
    int32_t FKeepMargin = 15;
    // Guarded by the view lock.
    std::chrono::milliseconds FLoaderPoll{50};
    std::vector<std::unique_ptr<TCVLoaderJob>> FRunningIOs;
    // Told when loads leave FRunningIOs.
    std::condition_variable_any FLoadsChanged;
    std::vector<int32_t> FWaitingRequests;
    std::vector<int32_t> FLookAheadRequests;
    // Images a loader stored a picture into whose news the interface thread has not taken yet.
    std::vector<int32_t> FLoaderStores;
    std::vector<std::unique_ptr<TOnDemandFile>> FOnDemandFiles;
    std::unique_ptr<TCVStarter> FStarterThread;
    // Mouse and keys ---------------------------------------------------------------------------------------------
    TCVMultiSelectionOptions FMultiSelectionOptions;
    TCVMMouseInteractItems FMouseInteract{mmiSelect};
    TCVMKeyInteractItems FKeyInteract{mkiMoveSelected};
    bool FRangeSelected = false;
    bool FMouseDownPending = false;
    bool FDoubleClicked = false;
    bool FDragging = false;
    int32_t FDownX = 0;
    int32_t FDownY = 0;
    int32_t FDownViewX = 0;
    int32_t FDownViewY = 0;
    int32_t FDownImage = 0;
    int32_t FLastImageUnderMouse = 0;
    int32_t FAnchorImage = 0;

    // Grid layout, scrolling, painting, cells and playback ----------------------------------------------------
    // The refresh's scroll-bar passes; each compares the client size before and after.
    void UpdateScrollBarsPasses();
    void UpdateScrollBar(int32_t Bar, int32_t Max, int32_t Client, int32_t View, double& Scale);
    void HandleScroll(const TMessage& Message);
    void HandleWheel(const TMessage& Message);
    void PaletteChanged();
    // The paint pass over the images; false when it removed an image and must start again. Previous: whether
    // every visible thumbnail was shown before; it turns false when one had to be fetched.
    bool DrawingPass(TBitmap& Bitmap, bool& Previous);
    // Whether the image has a picture or a cached thumbnail to draw.
    bool HasSomethingToDraw(const TCVImageInfo& Info) const;
    void CopyBackBufferToWindow();
    // Where a cell's parts go: the cell (after a preset frame or OnBeforeImageDrawEx shrank it), its caption
    // strips, the height of the picture area and the cell's fill colour.
    struct TCellPicture
    {
        bool Drawn = false;
        int32_t X = 0, Y = 0, W = 0, H = 0;
    };
    struct TCellLayout
    {
        int32_t X = 0, Y = 0, W = 0, H = 0;
        int32_t Upper = 0, Bottom = 0, InfoHeight = 0, Area = 0;
        bool AcdSelected = false;
        TColor Fill = 0;
        void ShrinkTo(const TRect& Inner);
        // The picture's place: centred across the cell and down the picture area.
        void Centre(TCellPicture& Picture) const;
    };
    TCellPicture DrawFittedPicture(TCVImageInfo& Info, const TCellLayout& Cell);
    TCellPicture DrawCachedPicture(TCVImageInfo& Info, const TCellLayout& Cell);
    // The internal border around the picture and the cell's fill around it.
    void FramePicture(TCanvas& Canvas, const TCVImageInfo& Info, const TCellLayout& Cell, const TCellPicture& Picture);
    // The captions; the result is the bottom caption's strip height (0 without one).
    int32_t DrawCaptions(TCanvas& Canvas, const TCVImageInfo& Info, const TCellLayout& Cell);
    void DrawCellBorder(TCanvas& Canvas, const TCellLayout& Cell);
    void DrawSelectionFrame(TCanvas& Canvas, const TCellLayout& Cell);
    void StopPlaybackTimer();
    void StartPlaybackTimer(uint32_t Interval);
    // Sets a value and refreshes, only when it changed.
    template <class T>
    void StoreAndUpdate(T& Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Update();
    }

    int32_t FGridWidth = 0;
    // The control's size as IsVisible sees it: the loader thread asks, so it changes under the view lock.
    int32_t FVisibleWidth = 0;
    int32_t FVisibleHeight = 0;
    TCVMDisplayMode FDisplayMode = mdGrid;
    int32_t FViewX = 0;
    int32_t FViewY = 0;
    int32_t FGridExtentX = 0;
    int32_t FGridExtentY = 0;
    double FHScrollScale = 1.0;
    double FVScrollScale = 1.0;
    TScrollStyle FScrollBars = ssBoth;
    bool FScrollBarsAlwaysVisible = false;
    bool FFlatScrollBars = false;
    TCVScrollBarParams FVScrollBarParams;
    TCVScrollBarParams FHScrollBarParams;
    bool FUpdating = false;
    int32_t FLastRefreshPasses = 0;
    std::unique_ptr<TBitmap> FBackBuffer;
    TCVScreenCopy FLastScreenCopy = cvscNone;
    TCVBackgroundStyle FBackgroundStyle = cvbsSolid;
    int32_t FChessboardSize = 16;
    TBrushStyle FChessboardBrushStyle = bsSolid;
    TColor FGradientEndColor = 0xFF0000;
    std::unique_ptr<TPicture> FWallPaper;
    TCVWallPaperStyle FWallPaperStyle = cvwoNormal;
    bool FRemoveCorrupted = false;
    bool FAllDisplayed = false;
    bool FShowText = true;
    bool FFillThumbnail = true;
    TColor FThumbnailsBackground;
    TCVBackgroundStyle FThumbnailsBackgroundStyle = cvbsSolid;
    bool FDrawImageBackground = false;
    TResampleFilter FDrawFilter = rfNone;
    int32_t FCornerRounding = 0;
    bool FEnableAlphaChannel = true;
    bool FThumbnailsInternalBorder = false;
    TColor FThumbnailsInternalBorderColor = 0;
    int32_t FThumbnailsBorderWidth = 0;
    TColor FThumbnailsBorderColor;
    TCVSelectionStyle FSelectionStyle = cvssAround;
    TColor FSelectedBackColor;
    TColor FSelectedTextColor;
    bool FVisibleSelection = true;
    int32_t FSelectionWidth = 2;
    int32_t FSelectionWidthNoFocus = 1;
    TColor FSelectionColor = 16752800;
    bool FSelectionAntialiased = true;
    // The preset cell frame and the picture's place inside it; none until preset frames are chosen.
    std::unique_ptr<TBitmap> FPresetFrame;
    std::unique_ptr<TBitmap> FPresetFrameSelected;
    TRect FPresetImageRect{};
    int32_t FVisibleFrame = 0;
    bool FPlayLoop = true;
    int32_t FPlayTimer = 0;
    bool FPlayFrameBusy = false;
    TCVMDisplayMode FSavedDisplayMode = mdGrid;
    int32_t FSavedSelectedIndex = -1;
    TComponentPtr<TTimer> FPlaybackTimer;
    std::unique_ptr<TCVTransitionEffects> FTransitionEffects;
    // Kept between cells: the paint target seen as a TCVBitmap, and a cached thumbnail and its alpha wrapped.
    std::unique_ptr<TCVBitmap> FDrawTarget = std::make_unique<TCVBitmap>();
    std::unique_ptr<TCVBitmap> FCachedThumbView = std::make_unique<TCVBitmap>();
    std::unique_ptr<TCVBitmap> FCachedThumbAlpha;
    TCVTransitionType FTransitionEffect = cvttNone;
    int32_t FTransitionDuration = 1000;
};
