// The printer's print job into PDF files: the device mode's paper and orientation, the page and its resolution
// answered before a document opens, and a file replaced only by a job that succeeded.
#include "platform/base/exceptions.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/printing/printer.h"

#include "support/command_output.h"
#include "support/file_text.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <QPageSize>
#include <QSizeF>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The program's printer set to print into File, put back as it was afterwards.
class PrinterJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSavedMode = Printer()->DeviceMode();
        FSavedResolution = Printer()->GetResolution();
        Printer()->SetOutputFileName(File().string());
        // Small pages keep the tests quick.
        Printer()->SetResolution(72);
    }
    void TearDown() override
    {
        Printer()->Abort();
        Printer()->SetOutputFileName("");
        Printer()->SetResolution(FSavedResolution);
        Printer()->DeviceMode() = FSavedMode;
    }
    std::filesystem::path File() const { return FFolder.Path() / "job.pdf"; }

private:
    qm::test::TScratchFolder FFolder;
    TDeviceMode FSavedMode;
    int32_t FSavedResolution = 300;
};

TEST_F(PrinterJob, APdfPageIsTheWholePaperAtTheJobsResolution)
{
    struct Case
    {
        int32_t Paper;
        TPrinterOrientation Orientation;
        int32_t Resolution;
        int32_t Width, Height;
    };
    // Letter is 8.5 x 11 inches, A4 595 x 842 points.
    Printer()->DeviceMode().PaperSize = DMPAPER_LETTER;
    Printer()->SetResolution(300);
    EXPECT_EQ(Printer()->GetPageWidth(), 2550);
    EXPECT_EQ(Printer()->GetPageHeight(), 3300);
    for (const Case c :
         {Case{DMPAPER_LETTER, poPortrait, 100, 850, 1100}, Case{DMPAPER_LETTER, poLandscape, 100, 1100, 850},
          Case{DMPAPER_A4, poPortrait, 72, 595, 842}}) {
        SCOPED_TRACE(testing::Message() << c.Paper << " " << int{c.Orientation} << " " << c.Resolution);
        Printer()->DeviceMode().PaperSize = c.Paper;
        Printer()->SetOrientation(c.Orientation);
        Printer()->SetResolution(c.Resolution);
        EXPECT_EQ(Printer()->GetPageWidth(), c.Width) << "answered before the document opens";
        EXPECT_EQ(Printer()->GetPageHeight(), c.Height);
        ASSERT_TRUE(Printer()->BeginDoc());
        TCanvas& canvas = *Printer()->GetCanvas();
        EXPECT_EQ(GetDeviceCaps(canvas, HORZRES), c.Width);
        EXPECT_EQ(GetDeviceCaps(canvas, VERTRES), c.Height);
        EXPECT_EQ(GetDeviceCaps(canvas, LOGPIXELSX), c.Resolution);
        EXPECT_EQ(GetDeviceCaps(canvas, LOGPIXELSY), c.Resolution);
        Printer()->NewPage();
        EXPECT_EQ(GetDeviceCaps(*Printer()->GetCanvas(), LOGPIXELSX), c.Resolution) << "every page";
        EXPECT_EQ(Printer()->GetPageNumber(), 2);
        ASSERT_TRUE(Printer()->EndDoc());
        const std::string pdf = qm::test::FileText(File());
        EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    }
}

// Every page size of the toolkit, the ones the printer setup offers, reaches the page: by its number where it has
// one of its own, else as a user paper with its size (ISO B5 is 176 x 250 mm, 499 x 709 points).
TEST_F(PrinterJob, EveryPageSizeReachesThePage)
{
    const qm::TPaper b5 = qm::PaperOfPageSize(QPageSize(QPageSize::B5));
    Printer()->DeviceMode().SetPaper(b5);
    EXPECT_EQ(Printer()->GetPageWidth(), 499);
    EXPECT_EQ(Printer()->GetPageHeight(), 709);
    int32_t users = 0;
    for (int id = 0; id < QPageSize::LastPageSize; ++id) {
        const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
        // The custom entry names no size of its own.
        if (!size.isValid())
            continue;
        const qm::TPaper paper = qm::PaperOfPageSize(size);
        users += paper.Size == DMPAPER_USER ? 1 : 0;
        const QSizeF chosen = size.size(QPageSize::Point);
        const QSizeF printed = qm::PageSizeOfPaper(paper).size(QPageSize::Point);
        // A user paper keeps tenths of a millimetre: within a third of a point.
        EXPECT_NEAR(printed.width(), chosen.width(), 0.3) << size.name().toStdString();
        EXPECT_NEAR(printed.height(), chosen.height(), 0.3) << size.name().toStdString();
    }
    EXPECT_GT(users, 0) << "some sizes have no number of their own";
    // A custom size, wider than high, turned by the orientation.
    const qm::TPaper wide = qm::PaperOfPageSize(QPageSize(QSizeF(300, 100), QPageSize::Millimeter));
    EXPECT_EQ(wide, (qm::TPaper{DMPAPER_USER, 3000, 1000}));
    Printer()->DeviceMode().SetPaper(wide);
    Printer()->SetOrientation(poLandscape);
    ASSERT_TRUE(Printer()->BeginDoc());
    EXPECT_EQ(GetDeviceCaps(*Printer()->GetCanvas(), HORZRES), 283); // 100 mm at 72 dpi
    EXPECT_EQ(GetDeviceCaps(*Printer()->GetCanvas(), VERTRES), 850);
    ASSERT_TRUE(Printer()->EndDoc());
}

// Margins of the device mode leave the page the paper inside them, and the printer reports them back; without them a
// PDF page keeps none.
TEST_F(PrinterJob, TheDeviceModesMarginsLeaveThePageInsideThem)
{
    Printer()->DeviceMode().PaperSize = DMPAPER_LETTER;
    Printer()->SetOrientation(poLandscape);
    Printer()->SetResolution(100);
    EXPECT_EQ(Printer()->GetPageMargins(), qm::TPageMargins{});
    const qm::TPageMargins inchAndHalf{25.4, 12.7, 0, 38.1};
    Printer()->DeviceMode().Margins = inchAndHalf;
    EXPECT_EQ(Printer()->GetPageMargins(), inchAndHalf);
    // 11 x 8.5 inches less 1 across and 2 down.
    EXPECT_EQ(Printer()->GetPageWidth(), 1000);
    EXPECT_EQ(Printer()->GetPageHeight(), 650);
    ASSERT_TRUE(Printer()->BeginDoc());
    EXPECT_EQ(GetDeviceCaps(*Printer()->GetCanvas(), HORZRES), 1000);
    EXPECT_EQ(GetDeviceCaps(*Printer()->GetCanvas(), VERTRES), 650);
    ASSERT_TRUE(Printer()->EndDoc());
}

// Margins set on the device mode past the setup that leave no page: no job starts, rather than one of blank pages
// that reports them printed, and the file keeps its bytes.
TEST_F(PrinterJob, MarginsThatLeaveNoPageStartNoJob)
{
    WriteFile(File(), "old bytes");
    Printer()->DeviceMode().PaperSize = DMPAPER_A4;
    for (const qm::TPageMargins margins : {qm::TPageMargins{1e308, 1e308, 1e308, 1e308},
                                           qm::TPageMargins{0, 0, 0, 1e308}, qm::TPageMargins{150, 10, 60, 10}}) {
        SCOPED_TRACE(margins.Left);
        Printer()->DeviceMode().Margins = margins;
        EXPECT_FALSE(Printer()->BeginDoc());
        EXPECT_FALSE(Printer()->GetPrinting());
        EXPECT_FALSE(Printer()->EndDoc());
        EXPECT_EQ(qm::test::FileText(File()), "old bytes");
    }
}

TEST_F(PrinterJob, AnExistingFileIsReplacedOnlyWhenTheJobEnds)
{
    WriteFile(File(), "old bytes");
    ASSERT_TRUE(Printer()->BeginDoc());
    Printer()->Abort();
    EXPECT_FALSE(Printer()->GetPrinting());
    EXPECT_EQ(qm::test::FileText(File()), "old bytes") << "an aborted job";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File().parent_path()), {}), 1)
        << "nothing left beside it";

    ASSERT_TRUE(Printer()->BeginDoc());
    EXPECT_EQ(qm::test::FileText(File()), "old bytes") << "while printing";
    ASSERT_TRUE(Printer()->EndDoc());
    EXPECT_EQ(qm::test::FileText(File()).compare(0, 5, "%PDF-"), 0);
}

// A device that takes no byte: pages sent into it are lost, so the job over several pages fails, naming the
// system's reason.
TEST_F(PrinterJob, AJobWhoseOutputFailsSaysWhy)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Printer()->SetOutputFileName("/dev/full");
    ASSERT_TRUE(Printer()->BeginDoc());
    Printer()->NewPage();
    Printer()->NewPage();
    try {
        Printer()->EndDoc();
        ADD_FAILURE() << "no error raised";
    } catch (const EWriteError& error) {
        EXPECT_NE(error.Message().find(std::strerror(ENOSPC)), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(Printer()->GetPrinting());
}

TEST_F(PrinterJob, TheJobTakesTheTitleAsItIsAtBeginDoc)
{
    const std::string saved = Printer()->GetTitle();
    Printer()->SetTitle("Holiday prints");
    ASSERT_TRUE(Printer()->BeginDoc());
    Printer()->SetTitle(saved);
    ASSERT_TRUE(Printer()->EndDoc());
    if (!qm::test::ToolInstalled("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is missing (scripts/install-deps.sh installs poppler-utils)";
    const std::vector<uint8_t> info = qm::test::CommandOutput("pdfinfo '" + File().string() + "'", "poppler-utils");
    EXPECT_NE(std::string(info.begin(), info.end()).find("Holiday prints"), std::string::npos);
}

TEST(CanvasResolution, ABitmapsCanvasAnswers96AndItsSizeUnlessSet)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(40, 30);
    TCanvas& canvas = *bitmap.GetCanvas();
    EXPECT_EQ(GetDeviceCaps(canvas, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(canvas, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(canvas, HORZRES), 40);
    EXPECT_EQ(GetDeviceCaps(canvas, VERTRES), 30);
    canvas.SetPixelsPerInch(150, 0);
    EXPECT_EQ(GetDeviceCaps(canvas, LOGPIXELSX), 150);
    EXPECT_EQ(GetDeviceCaps(canvas, LOGPIXELSY), 1) << "below 1 is taken as 1";
    bitmap.SetSize(7, 9);
    EXPECT_EQ(GetDeviceCaps(canvas, HORZRES), 7) << "follows the bitmap";
    EXPECT_EQ(GetDeviceCaps(canvas, 12345), 0);
}

} // namespace
