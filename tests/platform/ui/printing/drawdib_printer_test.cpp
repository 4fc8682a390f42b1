// The DrawDib service's handles and plain stretch, and print jobs written into PDF files.
#include "platform/gfx/drawdib.h"
#include "platform/ui/printing/print_document.h"

#include "support/file_text.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A 24-bit top-down DIB of 2 x 1: red, blue.
struct TwoPixels
{
    TBitmapInfoHeader Header;
    // Each pixel is stored blue, green, red, so 0, 0, 255 is red and 255, 0, 0 is blue. The row's
    // six bytes are padded to eight because DIB rows end on a four-byte boundary.
    std::array<uint8_t, 8> Bits = {0, 0, 255, 255, 0, 0, 0, 0};

    TwoPixels()
    {
        Header.biWidth = 2;
        Header.biHeight = -1;
        Header.biBitCount = 24;
    }
};

// Page objects of a PDF file ("/Type /Page", not "/Type /Pages").
int32_t PageCount(const std::string& pdf)
{
    int32_t count = 0;
    // The search text is also the start of "/Type /Pages", so each match is compared over 12
    // characters, and the page tree nodes add nothing to the count.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        count += pdf.compare(at, 12, "/Type /Pages") != 0;
    return count;
}

} // namespace

TEST(DrawDib, HandlesAreDistinctAndCloseOnce)
{
    // The counts are shared by the whole process, so the test checks how far they move from here,
    // not their absolute values. Closing lowers Open but leaves Opened, which counts every handle
    // ever opened.
    const qm::TDrawDibCounts before = qm::DrawDibCounts();
    const HDRAWDIB a = DrawDibOpen();
    const HDRAWDIB b = DrawDibOpen();
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(qm::DrawDibCounts().Open, before.Open + 2);
    EXPECT_TRUE(DrawDibClose(a));
    EXPECT_FALSE(DrawDibClose(a));
    EXPECT_TRUE(DrawDibClose(b));
    EXPECT_FALSE(DrawDibClose(0));
    EXPECT_EQ(qm::DrawDibCounts().Open, before.Open);
    EXPECT_EQ(qm::DrawDibCounts().Opened, before.Opened + 2);
}

TEST(DrawDib, DrawsOneSourcePixelPerDestinationPixelWhateverTheCanvasMode)
{
    TwoPixels dib;
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(4, 1);
    TCanvas& canvas = *target.GetCanvas();
    // HALFTONE would blend neighbouring pixels, so a draw that followed the canvas's mode would
    // give mixed colours below.
    SetStretchBltMode(canvas, HALFTONE);
    const HDRAWDIB handle = DrawDibOpen();
    EXPECT_EQ(DrawDibRealize(handle, canvas, false), 0u);
    // Two source pixels across four: columns 0 and 1 show red, 2 and 3 blue. Colours read back
    // with red in the low byte, so red is 0x0000FF.
    EXPECT_TRUE(DrawDibDraw(handle, canvas, 0, 0, 4, 1, dib.Header, {}, dib.Bits.data(), 0, 0, 2, 1, 0));
    EXPECT_EQ(canvas.GetPixel(0, 0), 0x0000FF);
    EXPECT_EQ(canvas.GetPixel(1, 0), 0x0000FF);
    EXPECT_EQ(canvas.GetPixel(2, 0), 0xFF0000);
    EXPECT_EQ(canvas.GetStretchBltMode(), HALFTONE) << "the canvas keeps its own mode";

    // Shrunk, the first source pixel of each pair is shown, not their mean. The pixel is cleared first, so that a
    // draw that did nothing fails too.
    canvas.SetPixel(0, 0, 0x00FF00);
    // A mean of red and blue would come out purple, so pure red proves that one source pixel was
    // picked.
    EXPECT_TRUE(DrawDibDraw(handle, canvas, 0, 0, 1, 1, dib.Header, {}, dib.Bits.data(), 0, 0, 2, 1, 0));
    EXPECT_EQ(canvas.GetPixel(0, 0), 0x0000FF);
    EXPECT_TRUE(DrawDibClose(handle));
    EXPECT_FALSE(DrawDibDraw(handle, canvas, 0, 0, 4, 1, dib.Header, {}, dib.Bits.data(), 0, 0, 2, 1, 0))
        << "a closed handle draws nothing";
}

TEST(PrintDocument, WritesEachPageIntoThePdfFile)
{
    qm::test::TScratchFolder folder;
    const auto file = folder.Path() / "job.pdf";
    qm::TPrintDocument job;
    job.SetOutputFileName(file.string());
    // At 72 dpi one pixel is one point, which lets the page size be compared with the paper's size
    // in points.
    job.SetResolution(72);
    job.SetTitle("Test job");
    EXPECT_EQ(job.GetCanvas(), nullptr);
    ASSERT_TRUE(job.BeginDoc());
    EXPECT_TRUE(job.GetPrinting());
    EXPECT_FALSE(job.BeginDoc()) << "one document at a time";
    // A4 at 72 dpi is 595 x 842 points; the printable area lies inside it.
    EXPECT_GT(job.GetPageWidth(), 400);
    EXPECT_LE(job.GetPageWidth(), 595);
    EXPECT_GT(job.GetPageHeight(), job.GetPageWidth());
    // The canvas exists only while a document is open: it was null before BeginDoc, so it is
    // fetched here.
    TCanvas& canvas = *job.GetCanvas();
    EXPECT_EQ(canvas.GetPixel(10, 10), 0xFFFFFF) << "pages start white";
    canvas.GetBrush()->SetColor(0x0000FF);
    canvas.FillRect(Rect(10, 10, 60, 40));
    EXPECT_EQ(canvas.GetPixel(10, 10), 0x0000FF);
    job.NewPage();
    EXPECT_EQ(job.GetPageNumber(), 2);
    // The canvas is asked for again after NewPage. White at a point painted red on page one shows
    // that nothing carries over.
    EXPECT_EQ(job.GetCanvas()->GetPixel(10, 10), 0xFFFFFF);
    EXPECT_TRUE(job.EndDoc());
    EXPECT_FALSE(job.GetPrinting());
    EXPECT_FALSE(job.EndDoc());

    // The file is read only after EndDoc, when the job has been completed.
    const std::string pdf = qm::test::FileText(file);
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_EQ(PageCount(pdf), 2);
}

TEST(PrintDocument, RefusesAnOutputItCannotOpen)
{
    qm::test::TScratchFolder folder;
    qm::TPrintDocument job;
    // The "missing" folder is never created, so the file cannot be opened. The failed start must
    // leave the job idle and without a canvas.
    job.SetOutputFileName((folder.Path() / "missing" / "job.pdf").string());
    job.SetResolution(72);
    EXPECT_FALSE(job.BeginDoc());
    EXPECT_FALSE(job.GetPrinting());
    EXPECT_EQ(job.GetCanvas(), nullptr);
}
