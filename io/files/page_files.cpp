// Deleting, counting, extracting and merging pages of multi-page files and writing icon files from pictures (thin
// shells that open the files and hand them to the codecs' page routines), and animated GIFs rebuilt with each
// frame cut to what changed.
#include "io/files/page_files.h"

#include "codecs/gif/gif.h"
#include "codecs/gif/gif_compose.h"
#include "codecs/ico/ico.h"
#include "codecs/pcx/pcx.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/base/defs.h"
#include "core/base/streams.h"
#include "io/component/corvane_io.h"
#include "io/component/io_view_link.h"
#include "platform/base/component.h"
#include "platform/base/replacing_file.h"
#include "platform/base/streams.h"
#include "platform/base/temp_file.h"
#include "processing/component/corvane_proc.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace {

template <class Routine>
auto WithFile(const std::string& FileName, uint16_t Mode, Routine&& Run)
{
    TCVWideFileStream file(FileName, Mode);
    return Run(&file);
}

// Writes a new file through Write beside any file of the name; it takes that file's place only when Write
// reports success, so that a failure leaves neither an empty file nor a damaged one, and a destination that is
// also a source is read whole before it is replaced. A write the system refused raises with its reason.
bool WriteReplacing(const std::string& FileName, const std::function<bool(TStream*)>& Write)
{
    qm::TReplacingFileStream file(FileName);
    return file.Complete(Write(&file));
}

} // namespace

// Deletions ------------------------------------------------------------------------------------------------------

int32_t DeleteGIFIm(const std::string& FileName, int32_t Index)
{
    // A GIF keeps its last frame, as a TIFF keeps its last page: a GIF without one is a file no reader shows.
    const int32_t frames = _DeleteGIFIm(FileName, -1, false);
    if (frames == 1 && Index == 0)
        return frames;
    return _DeleteGIFIm(FileName, Index, true);
}

namespace {

// Deletes the pages at Indexes from the TIFF in memory; a deletion that would leave no page is refused, since a
// TIFF without a page is a file no reader opens. The pages left, or the pages there are when nothing changed.
int32_t DeleteTIFFPages(const std::string& FileName, std::span<const int32_t> Indexes)
{
    int32_t left = 0;
    qm::EditFileWhole(FileName, [&left, Indexes](TMemoryStream& file) {
        const int32_t pages = _EnumTIFFImStream(&file);
        file.SetPosition(0);
        const auto deleted = std::count_if(Indexes.begin(), Indexes.end(),
                                           [pages](int32_t index) { return index >= 0 && index < pages; });
        if (pages > 0 && deleted >= pages) {
            // Only walked, to tell the pages there are from a damaged file (0); nothing is written.
            left = _DeleteTIFFImStreamGroup(&file, {});
            return false;
        }
        left = _DeleteTIFFImStreamGroup(&file, Indexes);
        return left > 0;
    });
    return left;
}

} // namespace

int32_t DeleteTIFFIm(const std::string& FileName, int32_t Index)
{
    return DeleteTIFFPages(FileName, std::span<const int32_t>(&Index, 1));
}

int32_t DeleteTIFFImGroup(const std::string& FileName, std::span<const int32_t> Indexes)
{
    // The editor takes its indexes in ascending order, each once.
    std::vector<int32_t> sorted(Indexes.begin(), Indexes.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return DeleteTIFFPages(FileName, sorted);
}

bool DeleteDCXIm(const std::string& FileName, int32_t Index)
{
    return qm::EditFileWhole(FileName, [Index](TMemoryStream& file) {
        // A DCX keeps its last page, as a TIFF does: a DCX without one is a file no reader opens.
        if (CVDCXTryStream(&file) && CVDCXCountStream(&file) < 2)
            return false;
        file.SetPosition(0);
        return CVDCXDeleteStream(&file, Index);
    });
}

// Counts ---------------------------------------------------------------------------------------------------------

int32_t EnumGIFIm(const std::string& FileName)
{
    // The open dialog asks for any file the user selects: whatever goes wrong means no frames.
    try {
        return _DeleteGIFIm(FileName, -1, false);
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t EnumTIFFIm(const std::string& FileName)
{
    return WithFile(FileName, qm::kOpenReadDenyWrite, &_EnumTIFFImStream);
}

int32_t EnumTIFFStream(TStream* Stream)
{
    return _EnumTIFFImStream(Stream);
}

// The DCX and icon counters take the count from the file's header as it stands; a file that fails the format's
// signature test (another format, or offsets past its end) has no pages to show.
int32_t EnumDCXIm(const std::string& FileName)
{
    return WithFile(FileName, qm::kOpenReadDenyWrite,
                    [](TStream* file) { return CVDCXTryStream(file) ? CVDCXCountStream(file) : 0; });
}

int32_t EnumICOIm(const std::string& FileName)
{
    return WithFile(FileName, qm::kOpenReadDenyWrite,
                    [](TStream* file) { return ICOTryStream(file) ? _EnumICOImStream(file) : 0; });
}

bool CheckAniGIF(const std::string& FileName)
{
    try {
        return _CheckGIFAnimate(FileName);
    } catch (const std::exception&) {
        return false;
    }
}

// TIFF pages between files ---------------------------------------------------------------------------------------

void ExtractTIFFImageStream(TStream* Source, TStream* Destination, int32_t Index)
{
    _ExtractTIFFImStream(Source, Index, Destination);
}

bool ExtractTIFFImageFile(const std::string& SourceFile, const std::string& DestinationFile, int32_t Index)
{
    const auto extract = [Index](TStream& Source, TStream& Destination) {
        return _ExtractTIFFImStream(&Source, Index, &Destination);
    };
    // A page extracted over its own file is an edit of it, held against other edits.
    if (qm::NameTheSameFile(SourceFile, DestinationFile))
        return qm::EditFileInto(DestinationFile, extract);
    TCVWideFileStream source(SourceFile, qm::kOpenReadDenyWrite);
    return WriteReplacing(DestinationFile, [&source, &extract](TStream* file) { return extract(source, *file); });
}

void InsertTIFFImageStream(TStream* Source, TStream* Inserted, TStream* Destination, int32_t Index)
{
    _InsertTIFFImStream(Source, Inserted, Index, Destination);
}

bool InsertTIFFImageFile(const std::string& SourceFile, const std::string& InsertedFile,
                         const std::string& DestinationFile, int32_t Index)
{
    TCVWideFileStream inserted(InsertedFile, qm::kOpenReadDenyWrite);
    const auto insert = [&inserted, Index](TStream& Source, TStream& Destination) {
        return _InsertTIFFImStream(&Source, &inserted, Index, &Destination) > 0;
    };
    // Pages inserted into the file itself are an edit of it, held against other edits.
    if (qm::NameTheSameFile(SourceFile, DestinationFile))
        return qm::EditFileInto(DestinationFile, insert);
    TCVWideFileStream source(SourceFile, qm::kOpenReadDenyWrite);
    return WriteReplacing(DestinationFile, [&source, &insert](TStream* file) { return insert(source, *file); });
}

// Icon files -----------------------------------------------------------------------------------------------------

bool CVWriteICOImages(const std::string& FileName, std::span<TCVIOViewLink* const> Pictures)
{
    std::vector<TICOPicture> pictures;
    pictures.reserve(Pictures.size());
    for (TCVIOViewLink* view : Pictures) {
        // Only a picture view has an I/O component, and with it a picture and its depth; anything else leaves
        // the file as it was rather than writing an icon without that image.
        TCorvaneIO* io = view != nullptr ? view->GetCorvaneIO() : nullptr;
        if (io == nullptr)
            return false;
        pictures.push_back({io->GetCVBitmap(), &io->Params()});
    }
    // Nobody watches the writer: it reports to no one and stops only by itself.
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    return WriteReplacing(FileName, [&](TStream* file) {
        ICOWriteStream2(file, pictures, progress);
        return !aborting.load();
    });
}

// Animated GIFs cut to their changes ----------------------------------------------------------------------------

namespace {

// The rectangle of changed pixels, corners inclusive. Its start values mark it as empty; so does a right or
// bottom edge of 0, which is why a change confined to column or row 0 counts as no rectangle.
struct TChangedArea
{
    static constexpr int32_t kUnset = 1000000;

    int32_t Left = kUnset;
    int32_t Top = kUnset;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool IsValid() const { return Left < kUnset && Top < kUnset && Right != 0 && Bottom != 0; }
    void Widen(int32_t X1, int32_t X2, int32_t Y)
    {
        Left = std::min(Left, X1);
        Right = std::max(Right, X2);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
    }
};

// Row Y of the picture's colours as blue, green, red bytes: the picture's own row when it is cv24RGB, else
// Scratch filled pixel by pixel.
const uint8_t* ColourRow(TCVBitmap& Picture, int32_t Y, int32_t Width, std::vector<TRGB>& Scratch)
{
    if (Picture.GetPixelFormat() == cv24RGB)
        return Picture.GetScanLine(Y);
    Scratch.resize(static_cast<size_t>(Width));
    for (int32_t x = 0; x < Width; ++x)
        Scratch[static_cast<size_t>(x)] = Picture.GetPixels(x, Y);
    return reinterpret_cast<const uint8_t*>(Scratch.data());
}

// True when a pixel of the row is transparent in the frame but opaque in the previous one: drawing the frame
// over the previous one could not make it transparent again.
bool TurnsTransparent(TCVBitmap* FrameAlpha, TCVBitmap* PreviousAlpha, int32_t Y, int32_t Width)
{
    if (FrameAlpha == nullptr)
        return false;
    const uint8_t* frame = FrameAlpha->GetScanLine(Y);
    const uint8_t* previous = PreviousAlpha != nullptr ? PreviousAlpha->GetScanLine(Y) : nullptr;
    for (int32_t x = 0; x < Width; ++x)
        if (frame[x] == 0 && (previous == nullptr || previous[x] == 255))
            return true;
    return false;
}

// Compares the two pictures over their common size. A frame that cannot be drawn over the previous one gives an
// empty area.
TChangedArea FindChangedArea(TCVBitmap& Frame, TCVBitmap& Previous)
{
    static_assert(sizeof(TRGB) == 3);
    const int32_t width = std::min(Frame.GetWidth(), Previous.GetWidth());
    const int32_t height = std::min(Frame.GetHeight(), Previous.GetHeight());
    TCVBitmap* frameAlpha = Frame.GetHasAlphaChannel() ? Frame.GetAlphaChannel() : nullptr;
    TCVBitmap* previousAlpha = Previous.GetHasAlphaChannel() ? Previous.GetAlphaChannel() : nullptr;
    std::vector<TRGB> frameScratch;
    std::vector<TRGB> previousScratch;
    TChangedArea area;
    for (int32_t y = 0; y < height; ++y) {
        if (TurnsTransparent(frameAlpha, previousAlpha, y, width))
            return {};
        const uint8_t* a = ColourRow(Frame, y, width, frameScratch);
        const uint8_t* b = ColourRow(Previous, y, width, previousScratch);
        const size_t bytes = static_cast<size_t>(width) * 3;
        if (std::memcmp(a, b, bytes) == 0)
            continue;
        // Only the outermost changed pixels of a row can widen the rectangle.
        const auto differs = [a, b](int32_t x) { return std::memcmp(a + x * 3, b + x * 3, 3) != 0; };
        int32_t first = 0;
        while (!differs(first))
            ++first;
        int32_t last = width - 1;
        while (!differs(last))
            --last;
        area.Widen(first, last, y);
    }
    return area;
}

// One frame of the animation being rebuilt: its picture, with the I/O component that keeps its parameters and
// saves it and the processing component that cuts it, both working on that picture. The components are held by
// the frame and go before the picture they point at.
class TScratchFrame
{
public:
    TScratchFrame() : FIO(MakeComponent<TCorvaneIO>(nullptr)), FProc(MakeComponent<TCorvaneProc>(nullptr))
    {
        FIO->SetAttachedCVBitmap(&FPicture);
        FProc->SetAttachedCVBitmap(&FPicture);
        // A scratch picture: a crop needs no way back.
        FProc->SetAutoUndo(false);
    }
    TScratchFrame(const TScratchFrame&) = delete;
    TScratchFrame& operator=(const TScratchFrame&) = delete;

    TCVBitmap& Picture() { return FPicture; }
    TCorvaneIO& IO() { return *FIO; }
    TCorvaneProc& Proc() { return *FProc; }

private:
    TCVBitmap FPicture;
    TComponentPtr<TCorvaneIO> FIO;
    TComponentPtr<TCorvaneProc> FProc;
};

// Cuts the frame's picture to Area and places it there on a screen of the full frame's size.
void CutToArea(TScratchFrame& Frame, const TChangedArea& Area)
{
    TIOParamsVals& params = Frame.IO().Params();
    const int32_t width = Frame.Picture().GetWidth();
    const int32_t height = Frame.Picture().GetHeight();
    Frame.Proc().Crop(Area.Left, Area.Top, Area.Right, Area.Bottom);
    params.GIF_XPos = Area.Left;
    params.GIF_YPos = Area.Top;
    params.GIF_WinWidth = width;
    params.GIF_WinHeight = height;
}

// The frame's picture as a one-frame GIF at the start of Animation, as saving it to a file would write it.
bool SaveFirstFrame(TCorvaneIO& IO, TMemoryStream& Animation)
{
    IO.SaveToStreamGIF(&Animation);
    return !IO.GetAborting();
}

// The frame's picture appended to the animation as inserting it into a file would: the logical screen grows to
// hold it where it is placed, and the file becomes an endlessly looping animation of that screen.
bool AppendFrame(TCorvaneIO& IO, TMemoryStream& Animation)
{
    TIOParamsVals& params = IO.Params();
    TCVBitmap& picture = *IO.GetCVBitmap();
    params.GIF_WinWidth = std::max(params.GIF_WinWidth, picture.GetWidth() + params.GIF_XPos);
    params.GIF_WinHeight = std::max(params.GIF_WinHeight, picture.GetHeight() + params.GIF_YPos);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    Animation.SetPosition(0);
    if (_InsertGIFImStream(&Animation, picture, params, progress) == 0)
        return false;
    Animation.SetPosition(0);
    _GIFMakeAnimateStream(&Animation, 0, params.GIF_WinWidth, params.GIF_WinHeight);
    return true;
}

// The optimised animation of the GIF in Input (at its start) put together in Animation, empty at the start: false
// when the file yields no frame or a frame cannot be written.
bool OptimizeGIFInto(TStream& Input, TMemoryStream& Animation)
{
    std::vector<std::unique_ptr<TScratchFrame>> frames;
    std::vector<TCVGIFAction> disposals;
    TCVBitmap previous;
    // The frames are composed in one pass; each goes to a scratch frame of its own, as a load of that frame would
    // leave a picture and its parameters.
    TIOParamsVals composing(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    CVComposeEachGIFFrame(&Input, composing, progress, [&](int32_t Index, TCVBitmap& Picture) {
        TScratchFrame& scratch = *frames.emplace_back(std::make_unique<TScratchFrame>());
        TCorvaneIO& io = scratch.IO();
        io.Params().Assign(&composing);
        io.CheckDPI();
        TCVBitmap& frame = scratch.Picture();
        frame.Assign(&Picture);
        if (Index == 0) {
            disposals.push_back(ioGIF_DontRemove);
            previous.Assign(&frame);
            return true;
        }
        const TChangedArea area = FindChangedArea(frame, previous);
        previous.Assign(&frame);
        if (area.IsValid())
            CutToArea(scratch, area);
        disposals.push_back(area.IsValid() ? ioGIF_DontRemove : ioGIF_DrawBackground);
        return true;
    });
    // What a frame leaves on screen is what the next one needs: the screen kept under a changed rectangle,
    // cleared under a whole frame. The last frame keeps its own.
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t from = i + 1 < frames.size() ? i + 1 : i;
        frames[i]->IO().Params().GIF_Disposal = disposals[from];
    }
    // The animation is put together in memory and the file written once: a frame at a time through the file
    // would rewrite the whole file twice per frame.
    if (frames.empty())
        return false;
    for (size_t i = 0; i < frames.size(); ++i) {
        TCorvaneIO& io = frames[i]->IO();
        const bool added = i == 0 ? SaveFirstFrame(io, Animation) : AppendFrame(io, Animation);
        frames[i].reset();
        if (!added)
            return false;
    }
    return true;
}

} // namespace

bool CVOptimizeGIF(const std::string& InputFile, const std::string& OutputFile)
{
    // A GIF optimised over itself is an edit of it, held against other edits.
    if (qm::NameTheSameFile(InputFile, OutputFile))
        return qm::EditFileInto(OutputFile, OptimizeGIFInto);
    TMemoryStream input;
    {
        TCVWideFileStream file(InputFile, qm::kOpenReadDenyWrite);
        input.LoadFromStream(&file);
    }
    TMemoryStream animation;
    if (!OptimizeGIFInto(input, animation))
        return false;
    return WriteReplacing(OutputFile, [&animation](TStream* file) {
        file->WriteBuffer(animation.GetMemory(), static_cast<int32_t>(animation.GetSize()));
        return true;
    });
}
