// The print job on Qt's paged devices: the page bitmap is drawn onto a PDF writer's or a printer's page at the
// job's resolution.
#include "platform/ui/printing/print_document.h"

#include "platform/base/temp_file.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dib.h"

#include <QIODevice>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

namespace qm {

namespace {

// The PDF writer's bytes into a stream of ours, so that the file is replaced only once the job succeeded.
class TStreamDevice : public QIODevice
{
public:
    explicit TStreamDevice(TStream& Stream) : FStream(Stream) {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* Data, qint64 Length) override
    {
        qint64 written = 0;
        try {
            while (written < Length) {
                const auto chunk = static_cast<int32_t>(std::min<qint64>(Length - written, INT_MAX));
                const int32_t n = FStream.Write(Data + written, chunk);
                if (n <= 0)
                    break;
                written += n;
            }
        } catch (const std::exception&) {
            FFailed = true;
            return -1;
        }
        if (written < Length)
            FFailed = true;
        return written;
    }

public:
    bool Failed() const { return FFailed; }

private:
    TStream& FStream;
    bool FFailed = false;
};

QPageLayout::Orientation OrientationOf(TPrinterOrientation orientation)
{
    return orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QMarginsF MarginsOf(const TPageMargins& margins)
{
    return {margins.Left, margins.Top, margins.Right, margins.Bottom};
}

// A PDF page keeps the margins chosen, else none: no device keeps a margin there.
QPageLayout PdfLayout(const TPaper& paper, TPrinterOrientation orientation, const std::optional<TPageMargins>& margins)
{
    return QPageLayout(qm::PageSizeOfPaper(paper), OrientationOf(orientation),
                       MarginsOf(margins.value_or(TPageMargins{})), QPageLayout::Millimeter);
}

void ConfigurePrinter(QPrinter& printer, const std::string& name, const TPaper& paper, TPrinterOrientation orientation,
                      const std::optional<TPageMargins>& margins, int32_t resolution)
{
    if (!name.empty())
        printer.setPrinterName(QString::fromStdString(name));
    printer.setPageSize(qm::PageSizeOfPaper(paper));
    printer.setPageOrientation(OrientationOf(orientation));
    if (margins)
        printer.setPageMargins(MarginsOf(*margins), QPageLayout::Millimeter);
    printer.setResolution(resolution);
}

} // namespace

QPageSize PageSizeOfPaper(const TPaper& Paper)
{
    // Tenths of a millimetre, as the device mode counts a user paper's size.
    constexpr double kTenthsPerMillimetre = 10;
    if (Paper.Size == DMPAPER_USER && Paper.Width > 0 && Paper.Length > 0)
        return QPageSize(QSizeF(Paper.Width / kTenthsPerMillimetre, Paper.Length / kTenthsPerMillimetre),
                         QPageSize::Millimeter);
    const QPageSize::PageSizeId id = QPageSize::id(Paper.Size);
    return QPageSize(id == QPageSize::Custom ? QPageSize::A4 : id);
}

TPaper PaperOfPageSize(const QPageSize& Size)
{
    // A number only where it names this very size: the toolkit gives some sizes the number of a near one.
    if (const int32_t number = Size.windowsId();
        number > 0 && number != DMPAPER_USER && Size.id() != QPageSize::Custom && QPageSize::id(number) == Size.id())
        return {.Size = number};
    const QSizeF size = Size.size(QPageSize::Millimeter);
    return {.Size = DMPAPER_USER,
            .Width = static_cast<int32_t>(std::lround(size.width() * 10)),
            .Length = static_cast<int32_t>(std::lround(size.height() * 10))};
}

bool MarginsFitPaper(const TPageMargins& Margins, const TPaper& Paper, TPrinterOrientation Orientation)
{
    const QSizeF portrait = PageSizeOfPaper(Paper).size(QPageSize::Millimeter);
    const QSizeF paper = Orientation == poLandscape ? portrait.transposed() : portrait;
    const auto fits = [](double Before, double After, double Length) {
        return std::isfinite(Before) && std::isfinite(After) && Before >= 0 && After >= 0 && Before + After < Length;
    };
    return fits(Margins.Left, Margins.Right, paper.width()) && fits(Margins.Top, Margins.Bottom, paper.height());
}

struct TPrintDocument::TJob
{
    // Destroyed in reverse order: the painter lets go of the device before the device and its file go.
    std::unique_ptr<TReplacingFileStream> File;
    std::unique_ptr<TStreamDevice> Device;
    std::unique_ptr<QPagedPaintDevice> Output;
    QPrinter* Printer = nullptr; // Output, when it is a printer
    QPainter Painter;
    TBitmap Page;
    // A page that could not be sent or started: the document is incomplete, so EndDoc fails and keeps no file.
    bool Failed = false;
};

TPrintDocument::TPrintDocument() = default;

TPrintDocument::~TPrintDocument()
{
    Abort();
}

void TPrintDocument::SetPaper(const TPaper& Paper, TPrinterOrientation Orientation)
{
    FPaper = Paper;
    FOrientation = Orientation;
}

bool TPrintDocument::GetPrinting() const
{
    return FJob != nullptr;
}

TCanvas* TPrintDocument::GetCanvas()
{
    return FJob ? FJob->Page.GetCanvas() : nullptr;
}

TPrintDocument::TPageSize TPrintDocument::SettingsPageSize() const
{
    if (!FOutputFileName.empty()) {
        const QSize size = PdfLayout(FPaper, FOrientation, FMargins).paintRectPixels(FResolution).size();
        return {size.width(), size.height()};
    }
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(printer, FPrinterName, FPaper, FOrientation, FMargins, FResolution);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    return {page.width(), page.height()};
}

TPageMargins TPrintDocument::GetMargins() const
{
    if (FMargins || !FOutputFileName.empty())
        return FMargins.value_or(TPageMargins{});
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(printer, FPrinterName, FPaper, FOrientation, FMargins, FResolution);
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
    return {m.left(), m.top(), m.right(), m.bottom()};
}

int32_t TPrintDocument::GetPageWidth() const
{
    return FJob ? FJob->Page.GetWidth() : SettingsPageSize().Width;
}

int32_t TPrintDocument::GetPageHeight() const
{
    return FJob ? FJob->Page.GetHeight() : SettingsPageSize().Height;
}

// A white page of the output's page area, its canvas at the job's resolution.
bool TPrintDocument::StartPage()
{
    TBitmap& page = FJob->Page;
    try {
        page.SetPixelFormat(pf24bit);
        page.SetSize(FJob->Output->width(), FJob->Output->height());
    } catch (const std::exception&) {
        return false;
    }
    for (int32_t y = 0; y < page.GetHeight(); ++y)
        std::memset(page.ScanLine(y), 0xFF, static_cast<size_t>(page.GetWidth()) * 3);
    page.GetCanvas()->SetPixelsPerInch(FResolution, FResolution);
    return true;
}

bool TPrintDocument::BeginDoc()
{
    // Margins that leave no page would print blank pages and report them printed.
    if (FJob || (FMargins && !MarginsFitPaper(*FMargins, FPaper, FOrientation)))
        return false;
    std::unique_ptr<TJob> job(new (std::nothrow) TJob);
    if (!job)
        return false;
    if (!FOutputFileName.empty()) {
        try {
            // A printer's device is a target a job may name: its pages go straight to it.
            job->File = std::make_unique<TReplacingFileStream>(FOutputFileName, TNonRegularTarget::WrittenDirectly);
        } catch (const std::exception&) {
            return false;
        }
        job->Device = std::make_unique<TStreamDevice>(*job->File);
        job->Device->open(QIODevice::WriteOnly);
        auto writer = std::make_unique<QPdfWriter>(job->Device.get());
        writer->setResolution(FResolution);
        writer->setPageLayout(PdfLayout(FPaper, FOrientation, FMargins));
        writer->setTitle(QString::fromStdString(FTitle));
        job->Output = std::move(writer);
    } else {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        ConfigurePrinter(*printer, FPrinterName, FPaper, FOrientation, FMargins, FResolution);
        printer->setDocName(QString::fromStdString(FTitle));
        job->Printer = printer.get();
        job->Output = std::move(printer);
    }
    FJob = std::move(job);
    if (!StartPage() || !FJob->Painter.begin(FJob->Output.get())) {
        FJob.reset();
        return false;
    }
    // A print keeps every pixel of its pages: a PDF file holds them without lossy compression.
    FJob->Painter.setRenderHint(QPainter::LosslessImageRendering);
    FPageNumber = 1;
    return true;
}

bool TPrintDocument::SendPage()
{
    const TPixelSurface page = SurfaceOf(FJob->Page);
    if (page.IsEmpty())
        return true;
    const QImage image(page.Bits, page.Width, page.Height, static_cast<qsizetype>(page.Stride), QImage::Format_BGR888);
    FJob->Painter.drawImage(0, 0, image);
    return FJob->Painter.isActive();
}

void TPrintDocument::NewPage()
{
    if (!FJob)
        return;
    if (!SendPage() || !FJob->Output->newPage() || !StartPage())
        FJob->Failed = true;
    ++FPageNumber;
}

bool TPrintDocument::EndDoc()
{
    if (!FJob)
        return false;
    const bool sent = SendPage() && !FJob->Failed;
    bool ended = FJob->Painter.end();
    // The job ends here whatever is raised.
    const std::unique_ptr<TJob> job = std::move(FJob);
    if (job->File) {
        ended = ended && !job->Device->Failed();
        job->Device->close();
        // A write the system refused raises with its reason.
        ended = job->File->Complete(ended && sent);
    }
    return sent && ended;
}

void TPrintDocument::Abort()
{
    if (!FJob)
        return;
    if (FJob->Printer != nullptr)
        FJob->Printer->abort();
    FJob->Painter.end();
    // A hidden file goes with the stream, uncommitted: a file of the output's name that could be replaced keeps
    // its bytes.
    FJob.reset();
}

} // namespace qm
