// Printing the thumbnail view's images: one at a time through a temporary I/O component, or many to a page as a
// grid of cells with captions, frames and shadows.
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "io/multi/lent_image.h"
#include "io/print/interface_windows.h"
#include "io/print/print_forms.h"
#include "platform/base/strings.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/gdi_rules.h"
#include "platform/ui/printing/printer.h"
#include "processing/component/corvane_proc.h"
#include "view/thumbnails/thumbnail_text.h"
#include "view/thumbnails/thumbnail_view.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using qm::TLentImage;

// Lends image Index of the view to a temporary I/O component for Print, and takes it back: true when Print
// printed (the component's Aborting stayed clear).
bool WithImage(TCorvaneMView* View, int32_t Index, const std::function<void(TCorvaneIO&)>& Print)
{
    if (View == nullptr || Index < 0 || Index >= View->GetImageCount())
        return false;
    const TLentImage image(*View, Index);
    if (image.Get() == nullptr)
        return false;
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(image.Get());
    Print(*io);
    return !io->GetAborting();
}

// The caption's font on a canvas of DpiY pixels per inch: a size in points keeps its physical size there.
void SelectCaptionFont(TCanvas& Canvas, const TFont& Font, int32_t DpiY)
{
    TFont& font = *Canvas.GetFont();
    font = Font;
    if (DpiY != 96)
        font.SetHeight(-MulDiv(font.PixelHeight(), DpiY, 96));
}

// One caption of the cell: its height in inches, drawn centred across the cell at the row Top gives for that
// height (0 and nothing drawn for an empty caption).
double DrawCaption(TCanvas& Canvas, TCVMText* Text, const qm::TPrintRect& Cell, int32_t DpiX, int32_t DpiY,
                   const std::function<double(double Height)>& Top)
{
    if (Text == nullptr || Text->GetCaption().empty())
        return 0;
    const std::string caption = Utf16ToUtf8(Text->GetCaption());
    SelectCaptionFont(Canvas, Text->GetFont(), DpiY);
    const TSize extent = Canvas.TextExtent(caption);
    const double height = static_cast<double>(extent.cy) / DpiY;
    const auto x = qm::PixelsOf((Cell.Width - static_cast<double>(extent.cx) / DpiX) / 2 + Cell.X, DpiX);
    const auto y = qm::PixelsOf(Top(height), DpiY);
    if (x && y) {
        Canvas.GetBrush()->SetStyle(bsClear);
        Canvas.TextOut(*x, *y, caption);
    }
    return height;
}

void DrawCellFrame(TCanvas& Canvas, const qm::TPrintRect& Cell, int32_t DpiX, int32_t DpiY)
{
    const auto box = qm::DeviceRectOf(DpiX, DpiY, Cell);
    const auto right = qm::PixelsOf(Cell.X + Cell.Width, DpiX);
    const auto bottom = qm::PixelsOf(Cell.Y + Cell.Height, DpiY);
    if (!box || !right || !bottom)
        return;
    TPen& pen = *Canvas.GetPen();
    pen.SetColor(clBlack);
    pen.SetStyle(psSolid);
    pen.SetMode(pmCopy);
    Canvas.GetBrush()->SetStyle(bsClear);
    Canvas.Rectangle(box->Left, box->Top, *right, *bottom);
}

} // namespace

void TCorvaneMIO::PrintImagePos(int32_t Index, TCanvas* Canvas, double X, double Y, double Width, double Height,
                                double GammaCorrection)
{
    FAborting = !WithImage(MView(), Index,
                           [&](TCorvaneIO& io) { io.PrintImagePos(Canvas, X, Y, Width, Height, GammaCorrection); });
}

void TCorvaneMIO::PrintImage(int32_t Index, TCanvas* Canvas, double MarginLeft, double MarginTop, double MarginRight,
                             double MarginBottom, TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos,
                             TCVSize Size, double SpecWidth, double SpecHeight, double GammaCorrection)
{
    FAborting = !WithImage(MView(), Index, [&](TCorvaneIO& io) {
        io.PrintImage(Canvas, MarginLeft, MarginTop, MarginRight, MarginBottom, VerticalPos, HorizontalPos, Size,
                      SpecWidth, SpecHeight, GammaCorrection);
    });
}

void TCorvaneMIO::PrintImages(int32_t Columns, int32_t Rows, double HorizontalSpacing, double VerticalSpacing,
                              bool SelectedOnly, double MarginLeft, double MarginTop, double MarginRight,
                              double MarginBottom, bool DrawBox, bool DrawText, bool DrawShadow)
{
    FAborting = false;
    struct TFinish
    {
        TCorvaneMIO& MIO;
        ~TFinish() { MIO.DoFinishWork(); }
    } finish{*this};

    TCorvaneMView* view = MView();
    TPrinter& printer = *Printer();
    TCanvas* canvas = printer.GetCanvas();
    // The pages need a print job.
    if (view == nullptr || canvas == nullptr) {
        FAborting = true;
        return;
    }
    const int32_t dpiX = GetDeviceCaps(*canvas, LOGPIXELSX);
    const int32_t dpiY = GetDeviceCaps(*canvas, LOGPIXELSY);
    const qm::TPrintGrid grid{static_cast<double>(GetDeviceCaps(*canvas, HORZRES)) / dpiX,
                              static_cast<double>(GetDeviceCaps(*canvas, VERTRES)) / dpiY,
                              Columns,
                              Rows,
                              HorizontalSpacing,
                              VerticalSpacing,
                              MarginLeft,
                              MarginTop,
                              MarginRight,
                              MarginBottom};
    // A grid without a cell, or with margins or spacing that would print blank or cut-off pages, prints nothing.
    if (qm::GridFit(grid) != qm::TMarginsFit::Fit) {
        FAborting = true;
        return;
    }
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    TCVBitmap work;
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&work);
    proc->SetAutoUndo(false);

    std::vector<int32_t> images;
    if (SelectedOnly) {
        for (int32_t i = 0; i < view->GetMultiSelectedImagesCount(); ++i)
            images.push_back(view->GetMultiSelectedImages(i));
    } else {
        for (int32_t i = 0; i < view->GetImageCount(); ++i)
            images.push_back(i);
    }
    const auto count = static_cast<int32_t>(images.size());
    int32_t column = 0;
    int32_t row = 0;
    for (int32_t done = 0; done < count; ++done) {
        const int32_t index = images[static_cast<size_t>(done)];
        const qm::TPrintRect cell = grid.Cell(column, row);
        {
            const TLentImage image(*view, index);
            TCVBitmap* printed = image.Get();
            if (printed != nullptr && DrawShadow) {
                work.Assign(printed);
                work.SetPixelFormat(cv24RGB);
                const TCVVSoftShadow& shadow = view->GetThumbShadow();
                proc->AddSoftShadow(shadow.Radius, shadow.OffsetX, shadow.OffsetY, true, clBlack, shadow.Intensity);
                work.RemoveAlphaChannel(true, clWhite);
                printed = &work;
            }
            qm::TCaptionHeights captions;
            if (DrawText) {
                captions.Top = DrawCaption(*canvas, view->GetImageTopText(index), cell, dpiX, dpiY,
                                           [&](double) { return cell.Y; });
                captions.Info = DrawCaption(*canvas, view->GetImageInfoText(index), cell, dpiX, dpiY,
                                            [&](double h) { return cell.Y + cell.Height - 2 * h; });
                captions.Bottom = DrawCaption(*canvas, view->GetImageBottomText(index), cell, dpiX, dpiY,
                                              [&](double h) { return cell.Y + cell.Height - h; });
            }
            // A picture without pixels has no size to fit.
            if (printed != nullptr && printed->GetWidth() > 0 && printed->GetHeight() > 0) {
                const qm::TPrintRect placed =
                    qm::PlaceInCell(cell, captions, printed->GetWidth(), printed->GetHeight(), dpiX, dpiY);
                io->SetAttachedCVBitmap(printed);
                io->PrintImagePos(canvas, placed.X, placed.Y, placed.Width, placed.Height, 1.0);
                // The lent bitmap goes back to the view below.
                io->SetAttachedCVBitmap(nullptr);
            }
            if (DrawBox)
                DrawCellFrame(*canvas, cell, dpiX, dpiY);
        }
        // A stop asked for while this image printed ends the print here, before a page it would leave blank.
        ReportImage(done + 1, count);
        if (FAborting)
            break;
        if (++column == Columns) {
            column = 0;
            if (++row == Rows) {
                row = 0;
                if (done + 1 < count) {
                    printer.NewPage();
                    canvas = printer.GetCanvas();
                }
            }
        }
    }
}

bool TCorvaneMIO::DoPrintPreviewDialog(const std::string& TaskName, bool PrintAnnotations, const std::string& Caption)
{
    if (FAutoResetPrinter)
        CVResetPrinter();
    const auto form = qm::MakePrintForm(TCVPrintFormKind::MultiImage, *this);
    if (!form)
        return false;
    form->MIO = this;
    form->SetLanguage(FMsgLanguage);
    form->SetFont(FPreviewFont);
    form->TaskName = TaskName;
    form->MeasureUnit = FDialogsMeasureUnit;
    form->PrintPreviewParams = &FPrintPreviewParams;
    form->PrintAnnotations = PrintAnnotations;
    form->Caption = Caption;
    return form->ShowModal() == mrOk;
}
