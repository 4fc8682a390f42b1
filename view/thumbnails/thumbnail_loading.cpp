// Reading thumbnails' pictures on demand: synchronously, by ID, frames of files of many frames, queueing for the
// loader thread, look-ahead, release of far pictures, cancelling; and the placeholder for unreadable pictures.
#include "view/thumbnails/thumbnail_view.h"

#include "codecs/common/page_walks.h"
#include "codecs/ico/icon_handles.h"
#include "core/base/text_utils.h"
#include "io/component/corvane_io.h"
#include "io/component/multi_io_link.h"
#include "io/formats/format_registry.h"
#include "platform/base/files.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/gfx/pen_brush.h"
#include "view/thumbnails/thumbnail_loader.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>

namespace {

// Above this cell size an embedded EXIF thumbnail is too small to serve.
constexpr int32_t kEmbeddedThumbLimit = 200;
constexpr TColor kQuestionShadow = 0x808080;
constexpr TColor kQuestionColor = 0xFF0000;
// The question mark's shadow lies this many pixels right and down.
constexpr int32_t kQuestionShadowOffset = 3;
// The longest clearing waits for cancelled loads to end.
constexpr std::chrono::seconds kClearWait{1};

// The private I/O component works on the bitmap for one load and lets go of it however the load ends.
class TAttachedForLoad
{
public:
    TAttachedForLoad(TCorvaneIO& IO, TCVBitmap& Bitmap) : FIO(IO) { FIO.SetAttachedCVBitmap(&Bitmap); }
    ~TAttachedForLoad() { FIO.SetAttachedCVBitmap(nullptr); }
    TAttachedForLoad(const TAttachedForLoad&) = delete;
    TAttachedForLoad& operator=(const TAttachedForLoad&) = delete;

private:
    TCorvaneIO& FIO;
};

} // namespace

// Both StartWaitingLoads and LoadIntoImageWith call this, so background and synchronous loads read
// with the same settings. It must run before the load, which takes its parameters from the
// component.
void TCorvaneMView::ApplyThumbnailLoadSettings(TIOParamsVals& Params)
{
    if (FStoreType == cvtThumb) {
        // Both sides must fit the limit: a 200 x 200 cell may use the embedded thumbnail, a 201 x
        // 100 cell may not.
        const bool embedded =
            FThumbWidth <= kEmbeddedThumbLimit && FThumbHeight <= kEmbeddedThumbLimit && FUseEmbeddedThumbs;
        Params.JPEG_Scale = ioJPEG_AUTOCALC;
        Params.SetJPEG_GetExifThumbnail(embedded);
        Params.JPEG_DCTMethod = ioJPEG_IFAST;
        Params.Width = FThumbWidth;
        Params.Height = FThumbHeight;
        Params.SetRAW_GetExifThumbnail(embedded);
    } else {
        Params.JPEG_Scale = ioJPEG_FULLSIZE;
    }
    Params.SetEnableAdjustOrientation(FAdjustOrientation);
}

// Holds the view lock for the whole load, unlike ThreadFinish, which gives it up while it reduces
// the picture. The index must be valid, as its record is used unchecked. A false result means that
// the placeholder was stored, not that nothing was.
bool TCorvaneMView::LoadIntoImageWith(TCorvaneIO& IO, int32_t idx, int32_t FrameIndex,
                                      const std::function<void(TCorvaneIO&)>& Load)
{
    const auto lock = LockView();
    TCVImageInfo* info = Record(idx);
    const TCVMultiIOLink* mio = MultiIO();
    TCVBitmap bitmap;
    bool read = true;
    {
        // The bitmap is declared outside this block, so it outlives the attachment and is stored
        // only after the component has let go of it.
        TAttachedForLoad attached(IO, bitmap);
        IO.SetReBackground(info->Background);
        IO.OnProgress = OnIOProgress;
        IO.SetAutoAdjustDPI(mio != nullptr && mio->GetAutoAdjustDPI());
        IO.Params().SetImageIndex(FrameIndex);
        ApplyThumbnailLoadSettings(IO.Params());
        try {
            Load(IO);
        } catch (const std::exception&) {
            // An exception is turned into the abort flag, so that the one test below covers loads
            // that threw and loads that were aborted.
            IO.SetAborting(true);
        }
        if (IO.GetAborting()) {
            DoWrongImage(&bitmap, idx);
            read = false;
        }
        if (TIOParamsVals* params = MultiIOParams(idx))
            params->Assign(&IO.Params());
        info->Background = IO.GetReBackground();
    }
    // Reached after a failed load too: the placeholder then becomes the image's picture.
    SetCVBitmapEx(idx, &bitmap);
    // The original size comes from the load's parameters, not from the bitmap, which may have been
    // read at a reduced scale.
    SetImageOriginalWidth(idx, IO.Params().OriginalWidth);
    SetImageOriginalHeight(idx, IO.Params().OriginalHeight);
    return read;
}

bool TCorvaneMView::LoadIntoImage(int32_t idx, int32_t FrameIndex, const std::function<void(TCorvaneIO&)>& Load)
{
    return LoadIntoImageWith(*FIO, idx, FrameIndex, Load);
}

// ID 0 is valid and a negative one means none. An image with an ID but no handler falls back to
// its file name.
bool TCorvaneMView::SuppliedByID(const TCVImageInfo& Info) const
{
    return Info.ID >= 0 && (OnImageIDRequest || OnImageIDRequestEx);
}

// Call it only when SuppliedByID holds: the second branch calls its handler without testing it.
// When both handlers are set, OnImageIDRequest wins. A handler that leaves the pointer alone
// passes on null.
void TCorvaneMView::ObtainImageByID(int32_t idx, const TCVImageInfo& Info)
{
    if (OnImageIDRequest) {
        TBitmap* bitmap = nullptr;
        OnImageIDRequest(this, Info.ID, bitmap);
        SetImageEx(idx, bitmap);
    } else {
        TCVBitmap* bitmap = nullptr;
        OnImageIDRequestEx(this, Info.ID, bitmap);
        SetCVBitmapEx(idx, bitmap);
    }
}

// Tries the ID handlers first, then a frame of a file of many frames, then a plain file. An image
// with neither ID handler nor file name has nothing to read and counts as success, so false is
// left for failed file reads.
bool TCorvaneMView::ObtainImageNow(int32_t idx)
{
    const auto lock = LockView();
    const TCVImageInfo* info = Record(idx);
    if (SuppliedByID(*info)) {
        ObtainImageByID(idx, *info);
        return true;
    }
    if (!info->FileName)
        return true;
    const std::string name = *info->FileName;
    if (name.find("::") != std::string::npos) {
        int32_t frame = 0;
        TOnDemandFile& file = GetOnDemandFile(name, frame);
        int32_t delay = 0;
        const bool read = LoadIntoImageWith(*file.IO, idx, frame, [&](TCorvaneIO& IO) {
            // A frame past what the file can stand for is a frame that failed.
            const bool charged = file.Charged.contains(frame);
            // Once the file's budget is spent, new frames fail without being read, while frames
            // charged earlier can still be read again, for example after their picture was
            // released.
            if (file.Spent && !charged) {
                IO.SetAborting(true);
                return;
            }
            {
                const qm::TPageWalkScope walks(*file.Walks, IO.Params().FileName);
                LoadMultiOnDemand(&IO, frame, delay);
            }
            // A failed read costs nothing, and a frame read again is not charged twice.
            if (IO.GetAborting() || charged)
                return;
            // A negative cost is treated like one the account refuses: either marks the whole file
            // as spent.
            const int64_t cost = qm::KeptPictureCost(*IO.GetCVBitmap());
            if (cost >= 0 && file.Kept.Charge(cost))
                file.Charged.insert(frame);
            else
                file.Spent = true;
            // The frame that exceeds the budget is itself given up, so LoadIntoImageWith replaces
            // it with the placeholder.
            IO.SetAborting(file.Spent);
        });
        Record(idx)->DelayTime = delay;
        return read;
    }
    return LoadIntoImage(idx, 0, [&](TCorvaneIO& IO) {
        if (IsMetafileName(name))
            IO.ImportMetafile(name, FThumbWidth, -1, true);
        else
            IO.LoadFromFileAuto(name);
    });
}

// Splits the name at its first "::" and returns the one entry kept for that file, creating it when
// needed. "a.tif::12" gives file "a.tif" and frame 12.
TCorvaneMView::TOnDemandFile& TCorvaneMView::GetOnDemandFile(const std::string& Name, int32_t& Frame)
{
    const size_t p = Name.find("::");
    const std::string file = Name.substr(0, p);
    Frame = 0;
    if (p != std::string::npos) {
        const std::string number = Name.substr(p + 2);
        int32_t value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole rest must be a number that fits: "a.tif::2x" parses 2 but leaves the x over,
        // so the frame stays 0, as it does for "a.tif::" and for an overflowing number.
        if (error == std::errc() && end == number.data() + number.size())
            Frame = value;
    }
    // Entries are found by the file name in their component's parameters, which is why
    // LoadMultiOnDemand puts that name back after reading.
    for (const auto& kept : FOnDemandFiles)
        if (kept->IO->Params().FileName == file)
            return *kept;
    // Entries are held by pointer, so a returned reference survives growth of the list; it ends
    // with ClearOnDemandIOList.
    FOnDemandFiles.push_back(std::make_unique<TOnDemandFile>(file));
    return *FOnDemandFiles.back();
}

// The budget is derived from the file's size once, when the entry is made, and is shared by the
// file's frames for as long as the entry lives.
TCorvaneMView::TOnDemandFile::TOnDemandFile(const std::string& FileName)
    : IO(MakeComponent<TCorvaneIO>(nullptr)), Kept(qm::LoadBudgetBytes(FileSizeOf(FileName)))
{
    IO->Params().FileName = FileName;
}

void TCorvaneMView::LoadMultiOnDemand(TCorvaneIO* IO, int32_t Frame, int32_t& Delay)
{
    // Loading replaces the file name the component is known by; it must stay that of its file.
    const std::string file = IO->Params().FileName;
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(CVExtractFileExtS(file, true));
    Delay = 0;
    // The format is chosen by extension alone. Files without a registry entry, of unknown type or
    // AVI take the media path.
    if (entry != nullptr && entry->FileType != ioUnknown && entry->FileType != ioAVI) {
        IO->Params().SetImageIndex(Frame);
        IO->LoadFromFileAuto(file);
        // GIF files store delays in hundredths of a second, so a value of 7 becomes 70
        // milliseconds. Other formats on this path keep a delay of 0.
        if (entry->FileType == ioGIF)
            Delay = IO->Params().GIF_DelayTime * 10;
    } else {
        // A media file stays open on its component, so its next frame is read without opening it again.
        if (!IO->IsOpenMediaFile())
            IO->OpenMediaFile(file);
        IO->LoadFromMediaFile(Frame);
        Delay = IO->Params().MEDIAFILE_FrameDelayTime * 10;
    }
    IO->Params().FileName = file;
}

// Drops the budgets and the sets of charged frames together with the components, so a file asked
// for again starts a new account.
void TCorvaneMView::ClearOnDemandIOList()
{
    FOnDemandFiles.clear();
}

// Tells whether a picture can be obtained again, which LookAheadAndRelease requires before freeing
// one. An index outside the list gives false.
bool TCorvaneMView::IsOnDemand(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr && (info->FileName || SuppliedByID(*info));
}

// False tells the caller to load the picture synchronously. True means that it is present, queued
// or being loaded, not that it can be drawn yet.
bool TCorvaneMView::ObtainImageThreaded(int32_t idx)
{
    TCVImageInfo* info = Record(idx);
    // Frames of files of many frames are read synchronously on their file's own component.
    if (info->FileName && info->FileName->find("::") != std::string::npos)
        return false;
    // The loader thread stores the picture together with the companion's parameters; the companion is made here,
    // on the user-interface thread.
    MultiIO();
    const auto lock = LockView();
    bool result = true;
    if (info->FullImage == nullptr) {
        DropUnneededRequests();
        const bool queued = std::find(FWaitingRequests.begin(), FWaitingRequests.end(), idx) != FWaitingRequests.end();
        // A cancelled load carries kLoadCancelled instead of its index, so it doesn't count as
        // running and the image can be queued anew.
        const bool running = std::any_of(FRunningIOs.begin(), FRunningIOs.end(),
                                         [idx](const auto& job) { return job->IO->GetTag() == idx; });
        if (!queued && !running) {
            DropFinishedLoads();
            // Pictures supplied by ID come from event handlers, which this path leaves to the
            // synchronous ObtainImageNow.
            if (SuppliedByID(*info) || !info->FileName)
                result = false;
            else
                FWaitingRequests.push_back(idx);
        }
    }
    // Still under the view lock, as Resume requires.
    ResumeStarter();
    return result;
}

// Tries the event first, then the file's icon, then the question mark. ThreadFinish calls this
// under the view lock, possibly on a loader's worker, so an OnWrongImage handler can't count on
// the user-interface thread.
void TCorvaneMView::DoWrongImage(TCVBitmap* Bitmap, int32_t idx)
{
    if (Bitmap == nullptr)
        return;
    bool handled = false;
    if (OnWrongImage) {
        // The handler gets a bitmap already at cell size. What it draws is replaced below unless
        // it reports the image as handled.
        Bitmap->Allocate(FThumbWidth, FThumbHeight, cv24RGB);
        OnWrongImage(this, Bitmap, idx, handled);
    }
    if (handled)
        return;
    // A cancelled load has no image of its own (its index is outside the list), so no file to take an icon from.
    if (FIconForWrongImages && RecordOrNil(idx) != nullptr)
        CVGetFileIcon(GetImageFileName(idx), *Bitmap);
    else
        DrawQuestionMark(*Bitmap);
}

void TCorvaneMView::DrawQuestionMark(TCVBitmap& Bitmap)
{
    TBitmap dib;
    dib.SetPixelFormat(pf24bit);
    dib.SetSize(FThumbWidth, FThumbHeight);
    TCanvas& canvas = *dib.GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(TRect{0, 0, FThumbWidth, FThumbHeight});
    // With a clear brush the second text leaves the shadow visible around it instead of filling
    // its own box.
    canvas.GetBrush()->SetStyle(bsClear);
    TFont font;
    font.SetName("Arial");
    font.SetSize(FThumbHeight);
    font.SetStyle(TFontStyles{fsBold});
    const TSize text = qm::TextExtent(font, "?");
    // Centred: a mark 60 wide in a cell of 100 starts at 20. A mark larger than the cell gets a
    // negative start and is cut equally on both sides.
    const int32_t x = (FThumbWidth - text.cx) / 2;
    const int32_t y = (FThumbHeight - text.cy) / 2;
    font.SetColor(kQuestionShadow);
    qm::TextOut(canvas, font, x + kQuestionShadowOffset, y + kQuestionShadowOffset, "?");
    font.SetColor(kQuestionColor);
    qm::TextOut(canvas, font, x, y, "?");
    Bitmap.Assign(&dib);
}

void TCorvaneMView::AbortImageLoading(int32_t idx)
{
    const auto lock = LockView();
    std::erase(FWaitingRequests, idx);
    // The look-ahead entry must go too, because DropUnneededRequests keeps requests whose index is
    // listed there.
    std::erase(FLookAheadRequests, idx);
    for (const auto& job : FRunningIOs)
        if (job->IO->GetTag() == idx) {
            // One match is enough, since ObtainImageThreaded doesn't queue an index that is
            // already running. The job stays in the list until DropFinishedLoads removes it.
            CancelLoad(*job->IO);
            break;
        }
}

void TCorvaneMView::ClearThreadsAndRequests()
{
    {
        const auto lock = LockView();
        FLookAheadRequests.clear();
        FWaitingRequests.clear();
        // Tags below 0 are left alone: overwriting kLoadFinished would hide from DropFinishedLoads
        // that the job can be freed.
        for (const auto& job : FRunningIOs)
            if (job->IO->GetTag() >= 0)
                CancelLoad(*job->IO);
    }
    // Cancelled loads stop at their reader's next progress check; a load that outlasts the wait finishes later
    // and finds itself cancelled.
    auto lock = LockView();
    // The wait releases the view lock, which the workers need to finish and the loader thread
    // needs to remove their jobs. It can time out with jobs left, so callers can't assume an empty
    // list; ShutDownLoader takes over the rest.
    FLoadsChanged.wait_for(lock, kClearWait, [this] { return FRunningIOs.empty(); });
}

bool TCorvaneMView::FetchImageForDrawing(int32_t idx)
{
    // The selected image is read at once, as is every image when the pool size is 0.
    // ObtainImageThreaded comes last because it queues the request as a side effect.
    if (idx == FSelectedIndex || FThreadPoolSize == 0 || !ObtainImageThreaded(idx))
        return ObtainImageNow(idx);
    return true;
}

void TCorvaneMView::LookAheadAndRelease(int32_t FirstVisible, int32_t LastVisible)
{
    const int32_t last = GetImageCount() - 1;
    if (FLookAheadCount > 0 && FThreadPoolSize > 0 && LastVisible < last) {
        std::vector<int32_t> ahead;
        {
            const auto lock = LockView();
            FLookAheadRequests.clear();
            // With 12 images, 9 the last visible and a look-ahead of 5, this covers 10 and 11.
            for (int32_t i = LastVisible + 1; i <= std::min(LastVisible + FLookAheadCount, last); ++i) {
                const TCVImageInfo* info = Record(i);
                if (info->FullImage == nullptr && info->CachedThumb == nullptr) {
                    // The whole list is filled before anything is queued, because
                    // ObtainImageThreaded drops requests that are neither visible nor listed here.
                    FLookAheadRequests.push_back(i);
                    ahead.push_back(i);
                }
            }
        }
        // Walks the local copy, as the lock is free here and the shared list may change meanwhile.
        for (const int32_t i : ahead)
            ObtainImageThreaded(i);
    }
    if (FKeepMargin < 0)
        return;
    // The margin is at least the look-ahead count, otherwise pictures just read ahead would be
    // freed again. With images 20 to 29 visible and a margin of 10, pictures 10 to 39 stay.
    const int32_t margin = std::max(FLookAheadCount, FKeepMargin);
    const auto lock = LockView();
    for (int32_t i = 0; i <= last; ++i) {
        TCVImageInfo* info = Record(i);
        if ((i >= FirstVisible - margin && i <= LastVisible + margin) || info->FullImage == nullptr || !IsOnDemand(i))
            continue;
        // A picture lent out as the current image's bitmap stays until it is given back.
        if (i == FSelectedIndex && FHandedOutBitmap != nullptr)
            continue;
        FImageList->Delete(info->FullImage);
        // A null picture is what makes ObtainImageThreaded load the image again when it is next
        // needed.
        info->FullImage = nullptr;
    }
}
