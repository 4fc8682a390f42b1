// Reading a thumbnail's picture synchronously, and the placeholder for a picture that cannot be read.
#include "view/thumbnail_view.h"

#include "codecs/icon_handles.h"
#include "io/corvane_io.h"
#include "io/corvane_mio.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/gfx/pen_brush.h"

#include <exception>

namespace {

// Above this cell size an embedded EXIF thumbnail is too small to serve.
constexpr int32_t kEmbeddedThumbLimit = 200;
constexpr TColor kQuestionShadow = 0x808080;
constexpr TColor kQuestionColor = 0xFF0000;
// The question mark's shadow lies this many pixels right and down.
constexpr int32_t kQuestionShadowOffset = 3;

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

void TCorvaneMView::ApplyThumbnailLoadSettings(TIOParamsVals& Params)
{
    if (FStoreType == cvtThumb) {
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

bool TCorvaneMView::LoadIntoImage(int32_t idx, int32_t FrameIndex, const std::function<void(TCorvaneIO&)>& Load)
{
    TCVImageInfo* info = Record(idx);
    TCorvaneMIO* mio = GetCorvaneMIO();
    TCVBitmap bitmap;
    bool read = true;
    {
        TAttachedForLoad attached(*FIO, bitmap);
        FIO->SetReBackground(info->Background);
        FIO->OnProgress = OnIOProgress;
        FIO->SetAutoAdjustDPI(mio->GetAutoAdjustDPI());
        FIO->Params().SetImageIndex(FrameIndex);
        ApplyThumbnailLoadSettings(FIO->Params());
        try {
            Load(*FIO);
        } catch (const std::exception&) {
            FIO->SetAborting(true);
        }
        if (FIO->GetAborting()) {
            DoWrongImage(&bitmap, idx);
            read = false;
        }
        if (TIOParamsVals* params = mio->GetParams(idx))
            params->Assign(&FIO->Params());
        info->Background = FIO->GetReBackground();
    }
    SetCVBitmapEx(idx, &bitmap);
    SetImageOriginalWidth(idx, FIO->Params().OriginalWidth);
    SetImageOriginalHeight(idx, FIO->Params().OriginalHeight);
    return read;
}

bool TCorvaneMView::ObtainImageNow(int32_t idx)
{
    const TCVImageInfo* info = Record(idx);
    // Pictures supplied by ID and frames of files of many frames ("name::n") are not read here yet.
    if (info->ID >= 0 || !info->FileName || info->FileName->find("::") != std::string::npos)
        return true;
    const std::string name = *info->FileName;
    return LoadIntoImage(idx, 0, [&](TCorvaneIO& IO) { IO.LoadFromFileAuto(name); });
}

void TCorvaneMView::DoWrongImage(TCVBitmap* Bitmap, int32_t idx)
{
    if (Bitmap == nullptr)
        return;
    bool handled = false;
    if (OnWrongImage) {
        Bitmap->Allocate(FThumbWidth, FThumbHeight, cv24RGB);
        OnWrongImage(this, Bitmap, idx, handled);
    }
    if (handled)
        return;
    if (FIconForWrongImages)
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
    canvas.GetBrush()->SetStyle(bsClear);
    TFont font;
    font.SetName("Arial");
    font.SetSize(FThumbHeight);
    font.SetStyle(TFontStyles{fsBold});
    const TSize text = qm::TextExtent(font, "?");
    const int32_t x = (FThumbWidth - text.cx) / 2;
    const int32_t y = (FThumbHeight - text.cy) / 2;
    font.SetColor(kQuestionShadow);
    qm::TextOut(canvas, font, x + kQuestionShadowOffset, y + kQuestionShadowOffset, "?");
    font.SetColor(kQuestionColor);
    qm::TextOut(canvas, font, x, y, "?");
    Bitmap.Assign(&dib);
}

// Pictures are read on the user-interface thread only, so there is no load of another thread to stop.
void TCorvaneMView::AbortImageLoading(int32_t idx)
{
    (void)idx;
}

void TCorvaneMView::ClearThreadsAndRequests() {}

// Every picture is read on the user-interface thread for now, so drawing reads it on the spot.
bool TCorvaneMView::FetchImageForDrawing(int32_t idx)
{
    return ObtainImageNow(idx);
}

// With synchronous reading there is nothing to queue ahead, and pictures are kept once read.
void TCorvaneMView::LookAheadAndRelease(int32_t FirstVisible, int32_t LastVisible)
{
    (void)FirstVisible;
    (void)LastVisible;
}
