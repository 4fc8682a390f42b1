// The print job on Qt's printer: the page bitmap is drawn onto the printer's page at the job's resolution.
#include "platform/ui/print_document.h"

#include "platform/gfx/bitmap.h"
#include "platform/gfx/dib.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <cstring>
#include <new>

namespace qm {

// What one document needs from BeginDoc until EndDoc or Abort; a non-null FJob is what marks
// printing. Members are destroyed in reverse order, so Painter goes before the Printer it paints
// on.
struct TPrintDocument::TJob
{
    QPrinter Printer{QPrinter::HighResolution};
    QPainter Painter;
    TBitmap Page;
};

namespace {

// A white page of the printer's printable area.
bool StartPage(TBitmap& page, const QPrinter& printer)
{
    try {
        page.SetPixelFormat(pf24bit);
        page.SetSize(printer.width(), printer.height());
    } catch (const std::exception&) {
        return false;
    }
    // Three bytes of 0xFF make a white pixel, so a row 100 pixels wide gets 300 bytes; going
    // through ScanLine leaves the layout of the rows to the bitmap.
    for (int32_t y = 0; y < page.GetHeight(); ++y)
        std::memset(page.ScanLine(y), 0xFF, static_cast<size_t>(page.GetWidth()) * 3);
    return true;
}

} // namespace

TPrintDocument::TPrintDocument() = default;

TPrintDocument::~TPrintDocument()
{
    Abort();
}

bool TPrintDocument::GetPrinting() const
{
    return FJob != nullptr;
}

TCanvas* TPrintDocument::GetCanvas()
{
    return FJob ? FJob->Page.GetCanvas() : nullptr;
}

int32_t TPrintDocument::GetPageWidth() const
{
    return FJob ? FJob->Page.GetWidth() : 0;
}

int32_t TPrintDocument::GetPageHeight() const
{
    return FJob ? FJob->Page.GetHeight() : 0;
}

bool TPrintDocument::BeginDoc()
{
    if (FJob)
        return false;
    std::unique_ptr<TJob> job(new (std::nothrow) TJob);
    if (!job)
        return false;
    QPrinter& printer = job->Printer;
    if (!FOutputFileName.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(FOutputFileName));
    } else if (!FPrinterName.empty()) {
        printer.setPrinterName(QString::fromStdString(FPrinterName));
    }
    printer.setDocName(QString::fromStdString(FTitle));
    // Set before StartPage, which sizes the bitmap from the printer's width and height in pixels
    // at this resolution.
    printer.setResolution(FResolution);
    if (!StartPage(job->Page, printer) || !job->Painter.begin(&printer))
        return false;
    // FJob is set only once the page and the painter are ready; on an earlier return the local job
    // is destroyed and no document is open.
    FJob = std::move(job);
    FPageNumber = 1;
    return true;
}

// Needs an open job, which NewPage and EndDoc check first.
bool TPrintDocument::SendPage()
{
    const TPixelSurface page = SurfaceOf(FJob->Page);
    if (page.IsEmpty())
        return true;
    // The image borrows the bitmap's memory instead of copying it, so it must be drawn before the
    // page is resized, cleared or freed.
    const QImage image(page.Bits, page.Width, page.Height, static_cast<qsizetype>(page.Stride), QImage::Format_BGR888);
    FJob->Painter.drawImage(0, 0, image);
    return FJob->Painter.isActive();
}

void TPrintDocument::NewPage()
{
    if (!FJob)
        return;
    SendPage();
    FJob->Printer.newPage();
    StartPage(FJob->Page, FJob->Printer);
    ++FPageNumber;
}

bool TPrintDocument::EndDoc()
{
    if (!FJob)
        return false;
    // Kept in a variable so that the painter is ended and the job released even when sending
    // failed.
    const bool sent = SendPage();
    const bool ended = FJob->Painter.end();
    FJob.reset();
    return sent && ended;
}

void TPrintDocument::Abort()
{
    if (!FJob)
        return;
    FJob->Printer.abort();
    FJob->Painter.end();
    FJob.reset();
}

} // namespace qm
