// Printing the thumbnail view's images: one image through a temporary I/O component, and many to a page as a grid
// of cells with captions, frames and shadows, written into a PDF file.
#include "../print/print_test_support.h"
#include "mio_test_support.h"

#include "core/base/pixel_routines.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Seven colours to tell the images apart, as TColor.
TColor ImageColour(int32_t i)
{
    return TRGB2TColor(TRGB{static_cast<uint8_t>(30 * i), static_cast<uint8_t>(200 - 20 * i), 60});
}

TRgb8 Rgb8Of(TColor c)
{
    return {static_cast<int32_t>(c & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF), static_cast<int32_t>(c >> 16)};
}

// A view of Count square pictures of 100 x 100 pixels in the colours above; Empty leaves one image without pixels.
void AddSquares(TMioView& V, int32_t Count, int32_t Empty = -1)
{
    for (int32_t i = 0; i < Count; ++i) {
        V.View->InsertImageEx(i);
        if (i == Empty)
            continue;
        TCVBitmap picture(100, 100, cv24RGB);
        picture.Fill(ImageColour(i));
        V.View->SetCVBitmapEx(i, &picture);
    }
}

// The device rectangle of the picture in cell (column, row) of the letter grid below at 72 dpi: squares as large
// as the cell is high, centred across it.
struct TCellPixels
{
    int32_t CellLeft, CellTop, CellRight, CellBottom; // the cell's frame
    int32_t Left, Top, Size;                          // the picture
};

TCellPixels CellAt72(int32_t Column, int32_t Row)
{
    const qm::TPrintGrid grid{8.5, 11, 2, 3, 0.25, 0.25, 0.5, 0.5, 0.5, 0.5};
    const qm::TPrintRect cell = grid.Cell(Column, Row);
    const qm::TPrintRect picture = qm::PlaceInCell(cell, {}, 100, 100, 72, 72);
    const auto r = *qm::DeviceRectOf(72, 72, picture);
    return {static_cast<int32_t>(cell.X * 72),
            static_cast<int32_t>(cell.Y * 72),
            static_cast<int32_t>((cell.X + cell.Width) * 72),
            static_cast<int32_t>((cell.Y + cell.Height) * 72),
            r.Left,
            r.Top,
            r.Width};
}

void PrintGrid(TMioView& V, bool Decorated)
{
    V.MIO->PrintImages(2, 3, 0.25, 0.25, false, 0.5, 0.5, 0.5, 0.5, Decorated, Decorated, Decorated);
}

TEST(PrintImages, SevenImagesInTwoByThreeCellsFillTwoPagesEachCentredInItsCell)
{
    TPrinterToFile printer(72);
    TMioView v;
    AddSquares(v, 7);
    ASSERT_TRUE(Printer()->BeginDoc());
    PrintGrid(v, false);
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.Progress, (std::vector<int32_t>{14, 28, 42, 57, 71, 85, 100, 100})) << "then the finish step's";
    EXPECT_EQ(v.Finishes, 1);
    EXPECT_EQ(Printer()->GetPageNumber(), 2) << "the seventh image starts a second page";
    {
        // The second page, still open: the seventh image in the first cell, the others empty.
        TCanvas& page = *Printer()->GetCanvas();
        const TCellPixels c = CellAt72(0, 0);
        EXPECT_EQ(page.GetPixel(c.Left + c.Size / 2, c.Top + c.Size / 2), ImageColour(6));
        EXPECT_EQ(page.GetPixel(c.Left - 1, c.Top + c.Size / 2), clWhite);
        const TCellPixels next = CellAt72(1, 0);
        EXPECT_EQ(page.GetPixel(next.Left + next.Size / 2, next.Top + next.Size / 2), clWhite);
    }
    ASSERT_TRUE(Printer()->EndDoc());

    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing (scripts/install-deps.sh installs poppler-utils)";
    EXPECT_EQ(PdfPageCount(printer.File()), 2);
    const TNetpbm first = PdfPageAt72(printer.File(), 1);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TCellPixels c = CellAt72(i % 2, i / 2);
        const int32_t middleY = c.Top + c.Size / 2;
        EXPECT_PRED2(Near, PixelAt(first, c.Left + 2, middleY), Rgb8Of(ImageColour(i)));
        EXPECT_PRED2(Near, PixelAt(first, c.Left + c.Size - 3, middleY), Rgb8Of(ImageColour(i)));
        // Centred across the cell: as much white on either side.
        EXPECT_NEAR(c.Left - c.CellLeft, c.CellRight - (c.Left + c.Size), 2) << "truncation moves each edge";
        EXPECT_PRED2(Near, PixelAt(first, c.Left - 2, middleY), (TRgb8{255, 255, 255}));
        EXPECT_PRED2(Near, PixelAt(first, c.Left + c.Size + 1, middleY), (TRgb8{255, 255, 255}));
    }
}

// Stopped from OnProgress once the sixth image filled the first page: the print ends there, without starting a
// blank page for the seventh.
TEST(PrintImages, AStopAtAFullPageStartsNoBlankPage)
{
    TPrinterToFile printer(72);
    TMioView v;
    AddSquares(v, 7);
    ASSERT_TRUE(Printer()->BeginDoc());
    v.AbortAfter = 6;
    PrintGrid(v, false);
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    EXPECT_EQ(Printer()->GetPageNumber(), 1);
    ASSERT_TRUE(Printer()->EndDoc());
    if (PdfToolsInstalled()) {
        EXPECT_EQ(PdfPageCount(printer.File()), 1);
    }
}

TEST(PrintImages, CaptionsFramesAndShadows)
{
    TPrinterToFile printer(72);
    TMioView v;
    AddSquares(v, 1);
    v.View->GetImageTopText(0)->SetCaption(u"TOP CAPTION");
    v.View->GetImageBottomText(0)->SetCaption(u"BOTTOM CAPTION");
    v.View->GetThumbShadow().Radius = 3;
    v.View->GetThumbShadow().OffsetX = 6;
    v.View->GetThumbShadow().OffsetY = 6;
    v.View->GetThumbShadow().Intensity = 100;
    ASSERT_TRUE(Printer()->BeginDoc());
    PrintGrid(v, true);
    TCanvas& page = *Printer()->GetCanvas();
    const TCellPixels c = CellAt72(0, 0);
    // The frame round the cell, in black.
    for (const auto& [x, y] :
         {std::pair{c.CellLeft, 100}, {c.CellRight - 1, 100}, {100, c.CellTop}, {100, c.CellBottom - 1}})
        EXPECT_EQ(page.GetPixel(x, y), clBlack) << x << "," << y;
    EXPECT_EQ(page.GetPixel(c.CellLeft + 1, 100), clWhite);

    // The captions: dark pixels in a band at the cell's top and at its bottom, centred across it; the picture
    // between them, smaller than without captions.
    const auto darkIn = [&](int32_t top, int32_t bottom) {
        int32_t dark = 0, left = c.CellRight, right = c.CellLeft;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = c.CellLeft + 2; x < c.CellRight - 2; ++x)
                if ((page.GetPixel(x, y) & 0xFF) < 128) {
                    ++dark;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GT(dark, 10) << top << ".." << bottom;
        EXPECT_NEAR(left - c.CellLeft, c.CellRight - 1 - right, 4) << "centred";
    };
    darkIn(c.CellTop + 1, c.CellTop + 12);
    darkIn(c.CellBottom - 12, c.CellBottom - 1);

    // The picture with its shadow: the square's colour in the middle, grey below and right of it.
    int32_t colour = 0, grey = 0;
    for (int32_t y = c.CellTop + 12; y < c.CellBottom - 12; ++y)
        for (int32_t x = c.CellLeft + 1; x < c.CellRight - 1; ++x) {
            const TColor p = page.GetPixel(x, y);
            colour += p == ImageColour(0) ? 1 : 0;
            const TRgb8 q = Rgb8Of(p);
            grey += q.R == q.G && q.G == q.B && q.R > 0 && q.R < 250 ? 1 : 0;
        }
    EXPECT_GT(colour, 150 * 150);
    EXPECT_LT(colour, c.Size * c.Size) << "the captions and the shadow take room";
    EXPECT_GT(grey, 100) << "the shadow";
    ASSERT_TRUE(Printer()->EndDoc());
}

TEST(PrintImages, SelectedOnlyAndTheFaultsItSurvives)
{
    TPrinterToFile printer(72);
    TMioView v;
    AddSquares(v, 3, 1);
    ASSERT_TRUE(Printer()->BeginDoc());
    TCanvas& page = *Printer()->GetCanvas();

    // Fewer than one column or row: nothing printed, Aborting set, the finish step run.
    for (const auto& [columns, rows] : {std::pair{0, 3}, {2, 0}, {-1, -1}}) {
        v.ClearEvents();
        v.MIO->PrintImages(columns, rows, 0, 0, false, 0.5, 0.5, 0.5, 0.5, true, true, false);
        EXPECT_TRUE(v.MIO->GetAborting());
        EXPECT_EQ(v.Finishes, 1);
        EXPECT_EQ(v.Progress, std::vector<int32_t>{100}) << "the finish step's only";
    }
    EXPECT_EQ(page.GetPixel(36, 36), clWhite);

    // An image without pixels leaves its cell without a picture; the next image takes the next cell.
    v.ClearEvents();
    v.MIO->PrintImages(3, 1, 0, 0, false, 0, 0, 0, 0, false, false, false);
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.Progress, (std::vector<int32_t>{33, 66, 100, 100}));
    const int32_t cellWidth = 612 / 3;
    EXPECT_EQ(page.GetPixel(cellWidth / 2, 396), ImageColour(0));
    EXPECT_EQ(page.GetPixel(cellWidth + cellWidth / 2, 396), clWhite);
    EXPECT_EQ(page.GetPixel(2 * cellWidth + cellWidth / 2, 396), ImageColour(2));

    // Selected only, in the order of selection; stopped from OnProgress after the first.
    Printer()->NewPage();
    v.View->SetEnableMultiSelect(true);
    v.View->SetSelectedItem(2);
    v.View->SetAddToSelection(true);
    v.View->SetSelectedItem(0);
    v.ClearEvents();
    v.AbortAfter = 1;
    v.MIO->PrintImages(3, 1, 0, 0, true, 0, 0, 0, 0, false, false, false);
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Progress, (std::vector<int32_t>{50, 100}));
    EXPECT_EQ(v.Finishes, 1);
    TCanvas& second = *Printer()->GetCanvas();
    EXPECT_EQ(second.GetPixel(cellWidth / 2, 396), ImageColour(2)) << "the first selected";
    EXPECT_EQ(second.GetPixel(cellWidth + cellWidth / 2, 396), clWhite) << "stopped";
}

TEST(PrintImages, WithoutAPrintJobNothingIsPrinted)
{
    TMioView v;
    AddSquares(v, 2);
    v.MIO->PrintImages(2, 2, 0, 0, false, 0, 0, 0, 0, false, false, false);
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
}

TEST(PrintImageOfTheView, PrintsOneImageThroughATemporaryComponent)
{
    TMioView v;
    AddSquares(v, 3);
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.SetSize(200, 200);
    TCanvas& canvas = *page.GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 200, 200));
    canvas.SetPixelsPerInch(100, 100);
    v.MIO->PrintImage(1, &canvas, 0.5, 0.5, 0.5, 0.5, cvvpTOP, cvhpLEFT, cvsFITTOPAGE, 0, 0, 1.0);
    EXPECT_EQ(canvas.GetPixel(50, 50), ImageColour(1));
    EXPECT_EQ(canvas.GetPixel(149, 149), ImageColour(1));
    EXPECT_EQ(canvas.GetPixel(150, 150), clWhite);
    v.MIO->PrintImagePos(2, &canvas, 0, 0, 0.4, 0.4, 1.0);
    EXPECT_EQ(canvas.GetPixel(20, 20), ImageColour(2));
    v.MIO->PrintImagePos(3, &canvas, 0, 0, 2, 2, 1.0);
    EXPECT_EQ(canvas.GetPixel(180, 180), clWhite) << "no such image";
    EXPECT_TRUE(v.MIO->GetAborting()) << "no such image";
}

} // namespace
} // namespace qm::test
