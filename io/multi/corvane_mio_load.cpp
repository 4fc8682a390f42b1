// The thumbnail view's I/O component: reading every frame or page of a multi-image file into the view, the
// dispatch by name, content and code, lists of files and addresses.
#include "io/multi/corvane_mio.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/page_walks.h"
#include "codecs/dicom/dicom.h"
#include "codecs/gif/gif_compose.h"
#include "codecs/ico/ico.h"
#include "codecs/pcx/pcx.h"
#include "codecs/tiff/tiff.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/temp_files.h"
#include "core/base/text_utils.h"
#include "core/bitmap/mask.h"
#include "io/component/resolution_adjust.h"
#include "io/formats/alpha_masks.h"
#include "io/formats/format_detection.h"
#include "io/formats/format_registry.h"
#include "io/multi/paint_lock.h"
#include "io/multi/pending_image.h"
#include "io/url/url_loader.h"
#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "view/thumbnails/thumbnail_text.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The delay of an image that is not a GIF frame, in milliseconds.
constexpr int32_t kDefaultDelay = 100;

// Sets a text for the duration of a scope.
class TScopedName
{
public:
    TScopedName(std::string& Target, const std::string& Value) : FTarget(Target) { FTarget = Value; }
    ~TScopedName() { FTarget.clear(); }
    TScopedName(const TScopedName&) = delete;
    TScopedName& operator=(const TScopedName&) = delete;

private:
    std::string& FTarget;
};

// A temporary file removed when the scope ends, whatever ends it.
class TRemovedFile
{
public:
    explicit TRemovedFile(std::string Name) : FName(std::move(Name)) {}
    ~TRemovedFile() { std::remove(FName.c_str()); }
    TRemovedFile(const TRemovedFile&) = delete;
    TRemovedFile& operator=(const TRemovedFile&) = delete;
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// The extension a server reported, when it is one a file name can carry safely: letters and digits only, at
// most 8 of them. Anything else ("../x", an empty text) gives no extension at all.
std::string PlainExtension(const std::string& Reported)
{
    const bool plain =
        !Reported.empty() && Reported.size() <= 8 && std::all_of(Reported.begin(), Reported.end(), [](unsigned char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
    return plain ? "." + Reported : std::string();
}

bool WriteToFile(TStream& Stream, const std::string& FileName)
{
    try {
        TFileStream file(FileName, fmCreate);
        Stream.SetPosition(0);
        return file.CopyFrom(&Stream, 0) == Stream.GetSize();
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

// How one multi-image format reads a frame: its file-type code, whether its resolution is checked, and the read
// of frame Params.ImageIndex into the bitmap (with its transparency as the alpha channel), which answers the
// file's frame count. Count, when set, counts the frames instead (after the first read, so that a file whose count
// cannot be read still gets its reader's verdict on the first frame).
struct TCorvaneMIO::TFrameLoad
{
    int32_t FileType = 0;
    bool CheckDPI = false;
    bool IsTIFF = false;
    int32_t (*Read)(TStream*, TCVBitmap&, TIOParamsVals&, TProgressRec&) = nullptr;
    int32_t (*Count)(TStream*) = nullptr;
};

namespace {

int32_t ReadTIFFFrame(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    std::unique_ptr<TCVMask> mask;
    int32_t pages = 0;
    TIFFReadStream(&Bitmap, Stream, pages, &Params, Progress, false, mask, true, false, false);
    qm::TakeMaskAsAlpha(Bitmap, mask);
    return pages;
}

int32_t ReadICOFrame(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    std::unique_ptr<TCVMask> mask;
    ICOReadStream(Stream, Bitmap, Params, false, Progress, mask, false);
    qm::TakeMaskAsAlpha(Bitmap, mask);
    return 0;
}

int32_t ReadDCXFrame(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    CVDCXReadStream(Stream, Bitmap, Params, Progress, false);
    return 0;
}

int32_t ReadDICOMFrame(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    CVDICOMRead(Stream, &Params, &Bitmap, Progress, false);
    return 0;
}

int32_t CountDICOM(TStream* Stream)
{
    return CVDICOMImageCount(Stream);
}

constexpr TCorvaneMIO::TFrameLoad kTIFFLoad{ioTIFF, true, true, ReadTIFFFrame, nullptr};
constexpr TCorvaneMIO::TFrameLoad kICOLoad{ioICO, false, false, ReadICOFrame, _EnumICOImStream};
constexpr TCorvaneMIO::TFrameLoad kDCXLoad{ioDCX, true, false, ReadDCXFrame, CVDCXCountStream};
constexpr TCorvaneMIO::TFrameLoad kDICOMLoad{ioDICOM, true, false, ReadDICOMFrame, CountDICOM};

} // namespace

// Dispatch -------------------------------------------------------------------------------------------------------

void TCorvaneMIO::LoadFromFile(const std::string& FileName)
{
    const std::string name = CVTrim(FileName);
    if (name.empty()) {
        FAborting = true;
        return;
    }
    if (CVGetURLTypeA(name) != cvurlUNKNOWN) {
        LoadFromURL(name);
        return;
    }
    FAborting = false;
    const std::string extension = CVExtractFileExtS(name, true);
    if (extension == ".gif")
        LoadFromFileGIF(FileName);
    else if (extension == ".tif" || extension == ".tiff" || extension == ".fax" || extension == ".g3f" ||
             extension == ".g3n" || extension == ".xif")
        LoadFromFileTIFF(FileName);
    else if (extension == ".avi")
        LoadFromFileAVI(FileName);
    else if (extension == ".ico")
        LoadFromFileICO(FileName);
    else if (extension == ".dcx")
        LoadFromFileDCX(FileName);
    else if (extension == ".dicom" || extension == ".dcm" || extension == ".dic")
        LoadFromFileDICOM(FileName);
    else if (MView() != nullptr && IsKnownFormat(FileName))
        LoadIntoOneImage(
            [&FileName](TCorvaneMView& View, int32_t Index) { return View.SetImageFromFile(Index, FileName, 0); });
    else
        LoadFromMediaFile(FileName);
}

void TCorvaneMIO::LoadFromFileAuto(const std::string& FileName)
{
    const TIOFileTypeCode found = FindFileFormat(FileName, false);
    if (found != ioUnknown)
        LoadFromFileFormat(FileName, found);
    else
        LoadFromFile(FileName);
}

namespace {

// The formats whose files the component reads page by page or frame by frame, and the loader of each.
struct TPagedLoad
{
    TIOFileTypeCode FileType;
    void (TCorvaneMIO::*Load)(const std::string&);
};
constexpr TPagedLoad kPagedLoads[] = {
    {ioTIFF, &TCorvaneMIO::LoadFromFileTIFF}, {ioGIF, &TCorvaneMIO::LoadFromFileGIF},
    {ioICO, &TCorvaneMIO::LoadFromFileICO},   {ioAVI, &TCorvaneMIO::LoadFromFileAVI},
    {ioDCX, &TCorvaneMIO::LoadFromFileDCX},   {ioDICOM, &TCorvaneMIO::LoadFromFileDICOM},
};

const TPagedLoad* PagedLoadOf(int32_t FileType)
{
    const auto found = std::ranges::find(kPagedLoads, FileType, &TPagedLoad::FileType);
    return found != std::end(kPagedLoads) ? found : nullptr;
}

} // namespace

bool TCorvaneMIO::LoadsPagesOf(int32_t FileType)
{
    return PagedLoadOf(FileType) != nullptr;
}

void TCorvaneMIO::LoadFromFileFormat(const std::string& FileName, int32_t FileType)
{
    if (const TPagedLoad* paged = PagedLoadOf(FileType))
        (this->*paged->Load)(FileName);
    else
        LoadFromFile(FileName);
}

void TCorvaneMIO::LoadFromStream(TStream* Stream)
{
    LoadFromStreamFormat(Stream, FindStreamFormat(Stream));
}

void TCorvaneMIO::LoadFromStreamFormat(TStream* Stream, int32_t FileType)
{
    switch (FileType) {
    case ioTIFF:
        LoadFromStreamTIFF(Stream);
        break;
    case ioGIF:
        LoadFromStreamGIF(Stream);
        break;
    case ioICO:
        LoadFromStreamICO(Stream);
        break;
    case ioDCX:
        LoadFromStreamDCX(Stream);
        break;
    case ioDICOM:
        LoadFromStreamDICOM(Stream);
        break;
    default:
        if (FileType != ioUnknown && MView() != nullptr)
            LoadIntoOneImage(
                [Stream](TCorvaneMView& View, int32_t Index) { return View.SetImageFromStream(Index, Stream, 0); });
        break;
    }
}

void TCorvaneMIO::LoadIntoOneImage(const std::function<bool(TCorvaneMView&, int32_t)>& Load)
{
    TCorvaneMView* view = MView();
    FAborting = false;
    const int32_t index = InsertionIndex();
    view->InsertImageEx(index);
    // The view stores its placeholder for a picture it cannot read: that is this load's failure, and the image
    // made for it goes again, so that a failed load leaves the view as it was.
    try {
        if (!Load(*view, index)) {
            FAborting = true;
            view->DeleteImage(index);
        }
    } catch (...) {
        FAborting = true;
        view->DeleteImage(index);
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

// File front ends ------------------------------------------------------------------------------------------------

void TCorvaneMIO::LoadFileWith(const std::string& FileName, void (TCorvaneMIO::*StreamLoader)(TStream*))
{
    FAborting = false;
    // Others may read the file meanwhile, but not change it under the reader.
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const TScopedName current(FCurrentFileName, FileName);
    (this->*StreamLoader)(&file);
}

void TCorvaneMIO::LoadFromFileGIF(const std::string& FileName)
{
    LoadFileWith(FileName, &TCorvaneMIO::LoadFromStreamGIF);
}

void TCorvaneMIO::LoadFromFileTIFF(const std::string& FileName)
{
    LoadFileWith(FileName, &TCorvaneMIO::LoadFromStreamTIFF);
}

void TCorvaneMIO::LoadFromFileICO(const std::string& FileName)
{
    LoadFileWith(FileName, &TCorvaneMIO::LoadFromStreamICO);
}

void TCorvaneMIO::LoadFromFileDCX(const std::string& FileName)
{
    LoadFileWith(FileName, &TCorvaneMIO::LoadFromStreamDCX);
}

void TCorvaneMIO::LoadFromFileDICOM(const std::string& FileName)
{
    LoadFileWith(FileName, &TCorvaneMIO::LoadFromStreamDICOM);
}

// Stream loaders -------------------------------------------------------------------------------------------------

void TCorvaneMIO::LoadFromStreamGIF(TStream* Stream)
{
    LoadGIFFrames(Stream);
}

void TCorvaneMIO::LoadFromStreamTIFF(TStream* Stream)
{
    LoadFrames(Stream, kTIFFLoad);
}

void TCorvaneMIO::LoadFromStreamICO(TStream* Stream)
{
    LoadFrames(Stream, kICOLoad);
}

void TCorvaneMIO::LoadFromStreamDCX(TStream* Stream)
{
    LoadFrames(Stream, kDCXLoad);
}

void TCorvaneMIO::LoadFromStreamDICOM(TStream* Stream)
{
    LoadFrames(Stream, kDICOMLoad);
}

void TCorvaneMIO::KeepFrame(TCorvaneMView& View, int32_t Index, TCVBitmap& Bitmap, TIOParamsVals& Params,
                            int32_t FileType, bool CheckResolution, int32_t Delay)
{
    if (CheckResolution)
        CheckDPI(Params);
    std::unique_ptr<TCVBitmap> adjusted;
    if (FAutoAdjustDPI)
        adjusted = CVAdjustDPI(Bitmap, Params, FFilteredAdjustDPI);
    Params.SetImageIndex(Index);
    Params.FileType = FileType;
    Params.FileName = FCurrentFileName;
    View.SetCVBitmapEx(Index, adjusted ? adjusted.get() : &Bitmap);
    View.SetImageDelayTime(Index, Delay);
}

// Runs a stream load in its frame: nothing without a view; painting locked; whatever the load allocates charged to
// the file's budget, which once spent stops it with the images made before kept; the view refreshed and the finish
// step run at the end, also when the load raises.
void TCorvaneMIO::RunLoad(int64_t FileBytes, const std::function<void(TCorvaneMView&, qm::TLoadBudget&)>& Load)
{
    FAborting = false;
    TCorvaneMView* view = MView();
    if (view == nullptr)
        return;
    {
        const TPaintLock paintLock(view);
        try {
            if (qm::RunWithinBudget(FileBytes, [&](qm::TLoadBudget& Budget) { Load(*view, Budget); }))
                FAborting = true;
            Update();
        } catch (...) {
            FAborting = true;
            DoFinishWork();
            throw;
        }
    }
    DoFinishWork();
}

void TCorvaneMIO::LoadFrames(TStream* Stream, const TFrameLoad& Format)
{
    RunLoad(qm::StreamBytesLeft(*Stream), [&](TCorvaneMView& View, qm::TLoadBudget& Budget) {
        TProgressRec quiet = MakeQuietProgressRec();
        // Each page's read finds its page in what the reads before it found: the file is walked once.
        const qm::TPageWalkScope walks(Stream);
        const int64_t start = Stream->GetPosition();
        const int32_t first = InsertionIndex();
        int32_t count = 1;
        for (int32_t n = 0; n < count; ++n) {
            const int32_t index = first + n;
            TPendingImage image(View, index);
            TIOParamsVals* params = GetParams(index);
            TCVBitmap bitmap;
            Stream->SetPosition(start);
            params->SetImageIndex(n);
            const int32_t reported = Format.Read(Stream, bitmap, *params, quiet);
            if (n == 0 && Format.Count != nullptr) {
                Stream->SetPosition(start);
                count = Format.Count(Stream);
            } else if (n == 0) {
                count = reported;
            }
            // With IgnoreTIFFPageErrors a damaged page keeps its image (with what could be read of it) and the
            // next page is read.
            const bool damageIgnored = FAborting && Format.IsTIFF && FIgnoreTIFFPageErrors && n < count;
            if (damageIgnored)
                FAborting = false;
            // A file whose pages cannot be counted has failed too, even where its first page read; so has one
            // whose pages together ask for more than its bytes can stand for.
            if (FAborting || count < 1 || !Budget.Charge(bitmap)) {
                FAborting = true;
                break;
            }
            if (!damageIgnored || !bitmap.IsEmpty())
                KeepFrame(View, index, bitmap, *params, Format.FileType, Format.CheckDPI, kDefaultDelay);
            // A view that could not take the page within the budget (its store refused to grow) has failed it.
            if (Budget.Spent())
                break;
            image.Keep();
            ReportImage(n, count);
            if (FAborting)
                break;
        }
    });
}

// The frames of an animation are composed on one canvas in one pass, so frame n never reads the frames before
// it again.
void TCorvaneMIO::LoadGIFFrames(TStream* Stream)
{
    RunLoad(qm::StreamBytesLeft(*Stream), [&](TCorvaneMView& View, qm::TLoadBudget& Budget) {
        // The frame reader walks the file's blocks from its start for every frame, to count them: in memory
        // that walk is cheap, on a file it costs system calls for every block of every frame before.
        TMemoryStream inMemory;
        TStream* source = Stream;
        if (dynamic_cast<TCustomMemoryStream*>(Stream) == nullptr) {
            const int64_t rest = Stream->GetSize() - Stream->GetPosition();
            if (rest > 0)
                inMemory.CopyFrom(Stream, rest);
            inMemory.SetPosition(0);
            source = &inMemory;
        }
        TProgressRec progress = MakeProgressRec();
        const int32_t first = InsertionIndex();
        TIOParamsVals read(nullptr);
        if (const TIOParamsVals* neighbour = GetParams(std::min(first, GetParamsCount() - 1)))
            read.AssignCompressionInfo(neighbour);
        int32_t delay = kDefaultDelay;
        CVComposeEachGIFFrame(source, read, progress, [&](int32_t Frame, TCVBitmap& Picture) {
            // A frame cut short is not kept: the images before it stay, and the flag tells the load failed.
            if (FAborting || !Budget.Charge(Picture)) {
                FAborting = true;
                return false;
            }
            const int32_t index = first + Frame;
            TPendingImage image(View, index);
            TIOParamsVals* params = GetParams(index);
            params->Assign(&read);
            if (read.GIF_DelayTime * 10 >= 1)
                delay = read.GIF_DelayTime * 10;
            View.SetImageBackground(index, TRGB2TColor(read.GIF_Background));
            KeepFrame(View, index, Picture, *params, ioGIF, false, delay);
            if (Budget.Spent())
                return false;
            image.Keep();
            return true;
        });
    });
}

// Addresses and lists ----------------------------------------------------------------------------------------------

void TCorvaneMIO::LoadFromURL(const std::string& URL)
{
    // The download is this load's reader: a flag left set by an earlier load must not stop it.
    FAborting = false;
    TMemoryStream stream;
    std::string extension;
    if (!CVGetFromURL(Utf8ToUtf16(URL), &stream, FProxyAddress, FProxyUser, FProxyPassword, OnProgress, this,
                      &FAborting, extension)) {
        FAborting = true;
        DoFinishWork();
        return;
    }
    const TScopedName current(FCurrentFileName, URL);
    stream.SetPosition(0);
    if (FAborting)
        return;
    const TIOFileTypeCode found = FindStreamFormat(&stream);
    if (found == ioTIFF || found == ioGIF || found == ioICO || found == ioDCX || found == ioDICOM) {
        LoadFromStreamFormat(&stream, found);
        return;
    }
    // Other content is read from a file of its own, named so that the view's loader knows the format; the file
    // is gone when the load ends. The bytes name the format, as the single-picture component reads them: a
    // server's content type may be missing, odd or wrong. Only bytes no format claims fall back on it.
    const std::string named = found != ioUnknown ? CVFileFormatGetExt(found, 0) : extension;
    const TRemovedFile file(CVGetTempFileName2() + PlainExtension(named));
    if (!WriteToFile(stream, file.Name())) {
        FAborting = true;
        DoFinishWork();
        return;
    }
    LoadFromFile(file.Name());
}

void TCorvaneMIO::LoadFromFiles(const std::string& FileNames, bool AutoDetect, bool OnDemand)
{
    std::vector<std::string> names;
    size_t from = 0;
    for (;;) {
        const size_t bar = FileNames.find('|', from);
        names.push_back(CVTrim(std::string_view(FileNames).substr(from, bar - from)));
        if (bar == std::string::npos)
            break;
        from = bar + 1;
    }
    if (!names.empty() && names.back().empty())
        names.pop_back();
    TCorvaneMView* view = MView();
    const TPaintLock paintLock(view);
    for (const std::string& name : names) {
        int32_t index = InsertionIndex();
        const int32_t before = view != nullptr ? view->GetImageCount() : 0;
        if (AutoDetect) {
            LoadFromFileAuto(name);
        } else if (OnDemand && view != nullptr) {
            // Appended without becoming current, so the next name still goes where this one went; the view
            // reads it when it is first shown.
            index = view->GetImageCount();
            view->InsertImageEx(index);
            view->SetImageFileName(index, name + "::0");
        } else {
            LoadFromFile(name);
        }
        // Only a name that added an image is captioned: otherwise the image at the index is one already there.
        if (view != nullptr && view->GetImageCount() > before)
            if (TCVMText* caption = view->GetImageBottomText(index))
                caption->SetCaption(Utf8ToUtf16(ExtractFileName(name)));
    }
}
