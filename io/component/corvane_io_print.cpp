// Printing one picture: on a canvas at a position, laid out on a page, drawn small as a page preview; the
// print-preview forms and the print log's name.
#include "core/base/print_log.h"
#include "io/component/corvane_io.h"
#include "io/print/interface_windows.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/printing/printer.h"

#include <cstdio>
#include <new>

namespace {

// The page a canvas holds at DpiX x DpiY, in inches: none without a resolution.
qm::TPrintRect PageOf(TCanvas& Canvas, int32_t DpiX, int32_t DpiY)
{
    if (DpiX <= 0 || DpiY <= 0)
        return {};
    return {0, 0, static_cast<double>(GetDeviceCaps(Canvas, HORZRES)) / DpiX,
            static_cast<double>(GetDeviceCaps(Canvas, VERTRES)) / DpiY};
}

// A print that finds no memory (for a log line, the DIB, the resized picture) is a print that failed: false, and
// nothing leaves the call.
template <typename TPrint>
bool PrintedUnlessOutOfMemory(TPrint&& Print)
{
    try {
        return Print();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

bool TCorvaneIO::PrintAt(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, const qm::TPrintRect& Inches, bool HeldToPage,
                         double GammaCorrection)
{
    CVPrintLogWrite("TCorvaneIO.PrintImagePosEx: begin");
    if (Canvas == nullptr || !MakeConsistentBitmap({}))
        return false;
    if (HeldToPage) {
        const qm::TPrintRect page = PageOf(*Canvas, DpiX, DpiY);
        if (qm::RectFit(Inches, page.Width, page.Height) != qm::TMarginsFit::Fit)
            return false;
    }
    TCVBitmap& picture = *GetCVBitmap();
    const auto rect = qm::DeviceRectOf(DpiX, DpiY, Inches);
    if (!rect || rect->Width <= 0 || rect->Height <= 0)
        return false;
    TResampleFilter filter = rfNone;
    if (FPrintSubsamplingFilter != rfNone && static_cast<double>(rect->Width) / picture.GetWidth() < 1.0) {
        CVPrintLogWrite("TCorvaneIO.PrintImagePosEx: calling RenderToCanvas with subsampling filter");
        filter = FPrintSubsamplingFilter;
    } else {
        CVPrintLogWrite("TCorvaneIO.PrintImagePosEx: calling RenderToCanvas without subsampling filter");
    }
    // A picture that could not be rendered (no memory for its resized copy) is a print that failed.
    if (!picture.RenderToCanvas(*Canvas, rect->Left, rect->Top, rect->Width, rect->Height, filter, GammaCorrection))
        return false;
    CVPrintLogWrite("TCorvaneIO.PrintImagePosEx: end");
    return true;
}

void TCorvaneIO::PrintImagePosEx(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double X, double Y, double Width,
                                 double Height, double GammaCorrection)
{
    FAborting = !PrintedUnlessOutOfMemory([&] {
        return PrintAt(Canvas, DpiX, DpiY, {X, Y, Width, Height}, true, GammaCorrection);
    });
}

void TCorvaneIO::PrintImagePos(TCanvas* Canvas, double X, double Y, double Width, double Height, double GammaCorrection)
{
    if (Canvas == nullptr) {
        FAborting = true;
        return;
    }
    PrintImagePosEx(Canvas, GetDeviceCaps(*Canvas, LOGPIXELSX), GetDeviceCaps(*Canvas, LOGPIXELSY), X, Y, Width, Height,
                    GammaCorrection);
}

bool TCorvaneIO::PrintLaidOut(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, const qm::TPrintPageLayout& Page,
                              double PaperWidth, double PaperHeight, double GammaCorrection)
{
    CVPrintLogWrite("TCorvaneIO.PrintImageEx: begin");
    qm::TPrintPageLayout paper = Page;
    paper.PageWidth = PaperWidth;
    paper.PageHeight = PaperHeight;
    // Margins that leave no room would print a blank page, negative ones the picture cut off.
    if (qm::MarginsFit(paper) != qm::TMarginsFit::Fit || !MakeConsistentBitmap({}))
        return false;
    TCVBitmap& picture = *GetCVBitmap();
    qm::TPrintPicture source{
        picture.GetWidth(), picture.GetHeight(), Params().GetDpiX(), Params().GetDpiY(), DpiX, DpiY};
    if (TCVViewServices* view = GetAttachedCorvane()) {
        source.PictureDpiX = view->GetDPIX();
        source.PictureDpiY = view->GetDPIY();
    }
    if (GetAttachedTImage() != nullptr && picture.GetPixelFormat() != cv1g && picture.GetPixelFormat() != cv24RGB)
        picture.SetPixelFormat(cv24RGB);
    CVPrintLogWrite("TCorvaneIO.PrintImageEx: setting page sizes");
    // A picture larger than the room keeps its size: the canvas takes what reaches it, as it always has.
    const bool printed = PrintAt(Canvas, DpiX, DpiY, qm::PlaceOnPage(Page, source), false, GammaCorrection);
    CVPrintLogWrite("TCorvaneIO.PrintImageEx: end");
    return printed;
}

void TCorvaneIO::PrintImageEx(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double PageWidth, double PageHeight,
                              double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                              TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos, TCVSize Size,
                              double SpecWidth, double SpecHeight, double GammaCorrection)
{
    const qm::TPrintPageLayout page{PageWidth,   PageHeight,    MarginLeft, MarginTop, MarginRight, MarginBottom,
                                    VerticalPos, HorizontalPos, Size,       SpecWidth, SpecHeight};
    FAborting = !PrintedUnlessOutOfMemory(
        [&] { return PrintLaidOut(Canvas, DpiX, DpiY, page, PageWidth, PageHeight, GammaCorrection); });
}

void TCorvaneIO::PrintImage(TCanvas* Canvas, double MarginLeft, double MarginTop, double MarginRight,
                            double MarginBottom, TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos,
                            TCVSize Size, double SpecWidth, double SpecHeight, double GammaCorrection)
{
    FAborting = !PrintedUnlessOutOfMemory([&] {
        CVPrintLogWrite("TCorvaneIO.PrintImage: begin");
        if (Canvas == nullptr)
            Canvas = Printer()->GetCanvas();
        // Outside a print job the printer has no page to print on.
        if (Canvas == nullptr)
            return false;
        const int32_t dpiX = GetDeviceCaps(*Canvas, LOGPIXELSX);
        const int32_t dpiY = GetDeviceCaps(*Canvas, LOGPIXELSY);
        const double pageWidth = static_cast<double>(GetDeviceCaps(*Canvas, HORZRES)) / dpiX;
        const double pageHeight = static_cast<double>(GetDeviceCaps(*Canvas, VERTRES)) / dpiY;
        PrintImageEx(Canvas, dpiX, dpiY, pageWidth, pageHeight, MarginLeft, MarginTop, MarginRight, MarginBottom,
                     VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight, GammaCorrection);
        CVPrintLogWrite("TCorvaneIO.PrintImage: end");
        return !FAborting;
    });
}

void TCorvaneIO::PreviewPrintImage(TBitmap* Bitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight, TPrinter* Printer,
                                   double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                                   TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos, TCVSize Size,
                                   double SpecWidth, double SpecHeight, double GammaCorrection)
{
    FAborting = true;
    if (Bitmap == nullptr)
        return;
    if (Printer == nullptr)
        Printer = ::Printer();
    const int32_t resolution = Printer->GetResolution();
    const auto preview = qm::PreviewPageOf(MaxBitmapWidth, MaxBitmapHeight, Printer->GetPageWidth(),
                                           Printer->GetPageHeight(), resolution, resolution);
    if (!preview)
        return;
    const int32_t w = preview->Width;
    const int32_t h = preview->Height;
    Bitmap->SetSize(1, 1);
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(w, h);
    TCanvas& canvas = *Bitmap->GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, w, h));
    // The page drawn small is truncated to whole pixels and pixels per inch: the margins are judged on the paper
    // itself, so that the preview prints what the printer would.
    const qm::TPrintPageLayout page{static_cast<double>(w) / preview->DpiX,
                                    static_cast<double>(h) / preview->DpiY,
                                    MarginLeft,
                                    MarginTop,
                                    MarginRight,
                                    MarginBottom,
                                    VerticalPos,
                                    HorizontalPos,
                                    Size,
                                    SpecWidth,
                                    SpecHeight};
    qm::TPrintPageLayout paper = page;
    paper.PageWidth = static_cast<double>(Printer->GetPageWidth()) / resolution;
    paper.PageHeight = static_cast<double>(Printer->GetPageHeight()) / resolution;
    // Margins that would print nothing leave the page blank, as the print would be; a picture too small for a
    // pixel of the preview still leaves the margins drawn.
    if (qm::MarginsFit(paper) != qm::TMarginsFit::Fit)
        return;
    FAborting =
        !PrintLaidOut(&canvas, preview->DpiX, preview->DpiY, page, paper.PageWidth, paper.PageHeight, GammaCorrection);

    const auto left = qm::PixelsOf(MarginLeft, preview->DpiX);
    const auto top = qm::PixelsOf(MarginTop, preview->DpiY);
    const auto right = qm::PixelsOf(w - MarginRight * preview->DpiX, 1);
    const auto bottom = qm::PixelsOf(h - MarginBottom * preview->DpiY, 1);
    if (!left || !top || !right || !bottom)
        return;
    canvas.GetBrush()->SetStyle(bsClear);
    TPen& pen = *canvas.GetPen();
    pen.SetColor(clBlack);
    pen.SetStyle(psDash);
    pen.SetWidth(1);
    pen.SetMode(pmNot);
    canvas.Rectangle(*left, *top, *right, *bottom);
}

bool TCorvaneIO::DoPrintPreviewDialog(TCVDialogType DialogType, const std::string& TaskName, bool PrintAnnotations,
                                      const std::string& Caption)
{
    if (FAutoResetPrinter)
        CVResetPrinter();
    if (!MakeConsistentBitmap({}) || (GetCVBitmap()->GetWidth() <= 1 && GetCVBitmap()->GetHeight() <= 1))
        return false;
    const auto form =
        qm::MakePrintForm(DialogType == cvdtMaxi ? TCVPrintFormKind::Menu : TCVPrintFormKind::Grouped, *this);
    if (!form)
        return false;
    if (DialogType == cvdtMaxi)
        form->SetPosition(0, 0);
    form->IO = this;
    form->MeasureUnit = FDialogsMeasureUnit;
    form->SetLanguage(FMsgLanguage);
    form->SetFont(FPreviewFont);
    form->TaskName = TaskName;
    form->PrintPreviewParams = &FPrintPreviewParams;
    form->PrintAnnotations = PrintAnnotations;
    form->Caption = Caption;
    if (OnIOPreview)
        OnIOPreview(this, form.get());
    return form->ShowModal() == mrOk;
}

std::string TCorvaneIO::GetPrintLogFile() const
{
    return cvgPrintLogFileName;
}

void TCorvaneIO::SetPrintLogFile(const std::string& Value)
{
    if (!Value.empty()) {
        // Each line opens the file again to append; here it is only created, or emptied. A name whose file
        // cannot be created is not kept, so the log stays where it was.
        std::FILE* file = std::fopen(Value.c_str(), "wb");
        if (file == nullptr)
            throw EInOutError("Unable to create " + Value);
        std::fclose(file);
    }
    cvgPrintLogFileName = Value;
}
