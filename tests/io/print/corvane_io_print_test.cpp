// Printing one picture through the I/O component: laid out on the printer's page and written into a PDF file, at
// a position on any canvas, drawn small as a page preview; the print log's lines.
#include "print_test_support.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "platform/base/component.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

TEST(PrintImage, ANormalSizedPictureCentredOnALetterPageIntoAPdfFile)
{
    TPrinterToFile printer(300);
    // At 300 dpi the 600 x 300 picture measures 2 x 1 inches. That is the size cvsNORMAL has to
    // keep on paper.
    auto io = RedPictureIO(600, 300, 300);
    ASSERT_TRUE(Printer()->BeginDoc());
    // A null canvas stands for the printer's page, so the job must be open by now. With equal
    // one-inch margins, centring gives (8.5 - 2) / 2 = 3.25 inches from the left and (11 - 1) / 2
    // = 5 from the top.
    io->PrintImage(nullptr, 1, 1, 1, 1, cvvpCENTER, cvhpCENTER, cvsNORMAL, 0, 0, 1.0);
    // 2 x 1 inches at (3.25, 5.0): pixels 975 .. 1574 by 1500 .. 1799 of the 300 dpi page.
    TCanvas& page = *Printer()->GetCanvas();
    // Opposite corners are probed together with their neighbours just outside, so a shift or a
    // size error of a single pixel fails.
    EXPECT_EQ(page.GetPixel(975, 1500), kPictureRedColor);
    EXPECT_EQ(page.GetPixel(1574, 1799), kPictureRedColor);
    EXPECT_EQ(page.GetPixel(974, 1500), clWhite);
    EXPECT_EQ(page.GetPixel(1575, 1799), clWhite);
    EXPECT_EQ(page.GetPixel(975, 1800), clWhite);
    ASSERT_TRUE(Printer()->EndDoc());

    // The skip comes after the canvas checks and EndDoc, so those still count on a machine without
    // the PDF tools.
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "pdfinfo or pdftoppm is missing (scripts/install-deps.sh installs poppler-utils)";
    EXPECT_EQ(PdfPageCount(printer.File()), 1);
    const TNetpbm shown = PdfPageAt72(printer.File(), 1);
    // Letter paper in points: 8.5 x 72 = 612 and 11 x 72 = 792.
    ASSERT_EQ(shown.Width, 612);
    ASSERT_EQ(shown.Height, 792);
    // At 72 dpi the picture covers (234, 360) to (378, 432); a pixel's width apart from its edges.
    const TRgb8 red{200, 40, 30};
    const TRgb8 white{255, 255, 255};
    for (const auto& [x, y] : {std::pair{235, 361}, {376, 361}, {235, 430}, {376, 430}, {306, 396}})
        EXPECT_PRED2(Near, PixelAt(shown, x, y), red) << x << "," << y;
    for (const auto& [x, y] : {std::pair{232, 396}, {380, 396}, {306, 358}, {306, 434}, {10, 10}, {600, 780}})
        EXPECT_PRED2(Near, PixelAt(shown, x, y), white) << x << "," << y;
}

// Two separate ways of having nothing to do: first a picture but no open job, then a canvas but no
// picture. Neither may throw.
TEST(PrintImage, WithoutAPrintJobOrAPictureNothingIsPrinted)
{
    TPrintLog log;
    auto io = RedPictureIO(60, 30, 300);
    io->PrintImage(nullptr, 1, 1, 1, 1, cvvpCENTER, cvhpCENTER, cvsNORMAL, 0, 0, 1.0);
    // The whole log is compared, so PrintImage must give up straight after its first line, before
    // any layout step and without an "end" line.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"TCorvaneIO.PrintImage: begin"}) << "the printer has no page";

    auto page = WhitePage(100, 100, 100);
    io->SetCVBitmap(nullptr);
    io->PrintImagePos(page->GetCanvas(), 0, 0, 1, 1, 1.0);
    EXPECT_EQ(page->GetCanvas()->GetPixel(50, 50), clWhite);
}

TEST(PrintImagePos, TakesTheCanvasResolutionAndTheLogTellsTheFilter)
{
    TPrintLog log;
    auto page = WhitePage(300, 200, 100);
    auto io = RedPictureIO(200, 100, 300);
    // 1 x 0.5 inches at (0.5, 0.25) of a 100 dpi canvas: 100 x 50 pixels from (50, 25), half the picture's width.
    io->PrintImagePos(page->GetCanvas(), 0.5, 0.25, 1, 0.5, 1.0);
    // The half-inch offset is 50 pixels at the canvas's 100 dpi. Taking the picture's own 300 dpi
    // instead would put the corner at 150.
    TCanvas& canvas = *page->GetCanvas();
    EXPECT_EQ(canvas.GetPixel(50, 25), kPictureRedColor);
    EXPECT_EQ(canvas.GetPixel(149, 74), kPictureRedColor);
    EXPECT_EQ(canvas.GetPixel(49, 25), clWhite);
    EXPECT_EQ(canvas.GetPixel(150, 74), clWhite);
    EXPECT_EQ(canvas.GetPixel(149, 75), clWhite);
    const std::vector<std::string> reduced = log.Messages();
    // Guards the fixed indexes below. The closing line is taken with back(), because the number of
    // lines the drawing itself writes in between is left open.
    ASSERT_GE(reduced.size(), 3u);
    EXPECT_EQ(reduced[0], "TCorvaneIO.PrintImagePosEx: begin");
    EXPECT_EQ(reduced[1], "TCorvaneIO.PrintImagePosEx: calling RenderToCanvas with subsampling filter");
    EXPECT_EQ(reduced.back(), "TCorvaneIO.PrintImagePosEx: end");

    // Each case removes one condition for filtering. Two inches at 100 dpi are 200 pixels, the
    // picture's full width, so nothing is reduced; one inch does halve it, but rfNone asks for no
    // filter.
    for (const auto& [filter, width, expected] :
         {std::tuple{rfFastLinear, 2.0, "without"}, std::tuple{rfNone, 1.0, "without"}}) {
        // Emptied before each case, so that index 1 is the second line of this call and not of an
        // earlier one.
        std::ofstream(log.File(), std::ios::trunc).close();
        io->SetPrintSubsamplingFilter(filter);
        io->PrintImagePos(page->GetCanvas(), 0, 0, width, 0.5, 1.0);
        EXPECT_EQ(log.Messages().at(1), std::string("TCorvaneIO.PrintImagePosEx: calling RenderToCanvas ") + expected +
                                            " subsampling filter");
    }
}

TEST(PrintLog, PrintImageWritesItsStepsOnlyWhileANameIsSet)
{
    TScratchFolder folder;
    const std::string name = folder.Prefix() + "steps.log";
    // Old content is needed here: on a new file the size check below would pass even if setting
    // the name did not empty it.
    std::ofstream(name) << "old lines\r\n";
    auto io = RedPictureIO(60, 30, 300);
    auto page = WhitePage(100, 100, 100);
    io->SetPrintLogFile(name);
    EXPECT_EQ(io->GetPrintLogFile(), name);
    EXPECT_EQ(std::filesystem::file_size(name), 0u) << "setting the name empties the file";
    io->PrintImage(page->GetCanvas(), 0, 0, 0, 0, cvvpTOP, cvhpLEFT, cvsNORMAL, 0, 0, 1.0);
    std::vector<std::string> lines;
    {
        std::ifstream in(name, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find(" : ") + 3, line.size() - line.find(" : ") - 4)); // without \r
    }
    // Four opening lines, three closing ones and at least the RenderToCanvas line between them
    // make eight. With fewer, the iterator ranges below would overlap or leave the vector.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 4),
        (std::vector<std::string>{"TCorvaneIO.PrintImage: begin", "TCorvaneIO.PrintImageEx: begin",
                                  "TCorvaneIO.PrintImageEx: setting page sizes", "TCorvaneIO.PrintImagePosEx: begin"}));
    // The calls nest, so their "end" lines come in the reverse order of the "begin" lines.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"TCorvaneIO.PrintImagePosEx: end", "TCorvaneIO.PrintImageEx: end",
                                        "TCorvaneIO.PrintImage: end"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TCVBitmap.RenderToCanvas: end"), lines.end());

    io->SetPrintLogFile("");
    const auto size = std::filesystem::file_size(name);
    io->PrintImage(page->GetCanvas(), 0, 0, 0, 0, cvvpTOP, cvhpLEFT, cvsNORMAL, 0, 0, 1.0);
    EXPECT_EQ(std::filesystem::file_size(name), size) << "no name, no lines";
    // The log is still the folder's only entry, so printing without a name made no other file
    // there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    io->SetPrintLogFile(name);
    // The parent folders do not exist, so the file cannot be created. The setter has to fail
    // before it replaces the name it holds.
    EXPECT_THROW(io->SetPrintLogFile(folder.Prefix() + "no/such/folder.log"), EInOutError);
    EXPECT_EQ(io->GetPrintLogFile(), name) << "a name whose file cannot be made is not kept";
    io->SetPrintLogFile("");
}

TEST(PreviewPrintImage, DrawsThePageSmallWithTheMarginsDashedOverIt)
{
    // BeginDoc is not called in this test: a preview takes its page size from the printer without
    // an open job.
    TPrinterToFile printer(300);
    auto io = RedPictureIO(600, 300, 300);
    TBitmap preview;
    // Letter at 300 dpi into 260 x 335: a tenth, 255 x 330 pixels at 30 dpi.
    io->PreviewPrintImage(&preview, 260, 335, nullptr, 1, 1, 1, 1, cvvpCENTER, cvhpCENTER, cvsNORMAL, 0, 0, 1.0);
    // An exact fit would divide by 3300 / 335, about 9.85, and give a width near 259. The expected
    // size comes from the next whole divisor, 10.
    ASSERT_EQ(preview.GetWidth(), 255);
    ASSERT_EQ(preview.GetHeight(), 330);
    EXPECT_EQ(preview.GetPixelFormat(), pf24bit);
    // This reference is used again after the later previews, so the test relies on the bitmap
    // keeping the same canvas when it is redrawn.
    TCanvas& canvas = *preview.GetCanvas();
    // The picture: 60 x 30 pixels from (97, 150).
    EXPECT_EQ(canvas.GetPixel(97, 150), kPictureRedColor);
    // The page position scaled to 30 dpi: 3.25 x 30 = 97.5, cut to 97, and 5 x 30 = 150. The last
    // pixels are 97 + 59 = 156 and 150 + 29 = 179.
    EXPECT_EQ(canvas.GetPixel(156, 179), kPictureRedColor);
    EXPECT_EQ(canvas.GetPixel(96, 150), clWhite);
    EXPECT_EQ(canvas.GetPixel(157, 180), clWhite);
    EXPECT_EQ(canvas.GetPixel(10, 10), clWhite);
    // The margins: a dashed outline from (30, 30) to (224, 299), nothing inside it but the picture.
    const auto count = [&](auto pixelAt, int32_t from, int32_t to, TColor colour) {
        // Both ends are included, so 30 to 224 covers 195 pixels, which is why the total below is
        // last - 30 + 1.
        int32_t n = 0;
        for (int32_t i = from; i <= to; ++i)
            n += pixelAt(i) == colour ? 1 : 0;
        return n;
    };
    // Every lambda has its own type; wrapping them in std::function gives the four pairs one type,
    // as the list needs.
    for (const auto& [name, edge] :
         {std::pair{"top", std::function<TColor(int32_t)>([&](int32_t x) { return canvas.GetPixel(x, 30); })},
          std::pair{"bottom", std::function<TColor(int32_t)>([&](int32_t x) { return canvas.GetPixel(x, 299); })},
          std::pair{"left", std::function<TColor(int32_t)>([&](int32_t y) { return canvas.GetPixel(30, y); })},
          std::pair{"right", std::function<TColor(int32_t)>([&](int32_t y) { return canvas.GetPixel(224, y); })}}) {
        SCOPED_TRACE(name);
        const int32_t last = std::string(name) == "top" || std::string(name) == "bottom" ? 224 : 299;
        const int32_t black = count(edge, 30, last, clBlack);
        EXPECT_GT(black, (last - 30) / 3) << "dashes";
        // Black and white together must fill the edge, so no third colour, such as a blended grey,
        // gets through. The next check rules out a solid line.
        EXPECT_EQ(black + count(edge, 30, last, clWhite), last - 30 + 1) << "gaps left white";
        EXPECT_GT(count(edge, 30, last, clWhite), 0);
    }
    // The columns on either side of the left edge are white, so the outline is one pixel wide.
    EXPECT_EQ(canvas.GetPixel(29, 100), clWhite);
    EXPECT_EQ(canvas.GetPixel(31, 100), clWhite);

    // Stretched between the margins, the picture lies under the outline, which inverts it.
    io->PreviewPrintImage(&preview, 260, 335, nullptr, 1, 1, 1, 1, cvvpCENTER, cvhpCENTER, cvsFITTOPAGESTRETCH, 0, 0,
                          1.0);
    // The exclusive-or flips all 24 colour bits: 200, 40, 30 becomes 55, 215, 225.
    const TColor inverted = kPictureRedColor ^ 0xFFFFFF;
    int32_t onLine = 0;
    for (int32_t y = 30; y < 300; ++y)
        onLine += canvas.GetPixel(30, y) == inverted ? 1 : 0;
    // Only some pixels need be inverted, since the picture shows unchanged through the gaps
    // between dashes.
    EXPECT_GT(onLine, 0);
    EXPECT_EQ(canvas.GetPixel(31, 100), kPictureRedColor);

    // No room for a page: the bitmap stays as it was.
    io->PreviewPrintImage(&preview, 5, 5, nullptr, 1, 1, 1, 1, cvvpCENTER, cvhpCENTER, cvsNORMAL, 0, 0, 1.0);
    // Size and content are both checked: the stretched preview drawn before must survive the
    // refused call.
    EXPECT_EQ(preview.GetWidth(), 255);
    EXPECT_EQ(canvas.GetPixel(31, 100), kPictureRedColor);
}

// Room far beyond the page (100000 x 100000 for Letter at 300 dpi) gives a preview of the page's own size, drawn
// as the page prints, rather than a bitmap of thousands of millions of pixels.
TEST(PreviewPrintImage, AHugeRoomGivesAPreviewNoLargerThanThePage)
{
    TPrinterToFile printer(300);
    auto io = RedPictureIO(600, 300, 300);
    TBitmap preview;
    io->PreviewPrintImage(&preview, 100000, 100000, nullptr, 1, 1, 1, 1, cvvpCENTER, cvhpCENTER, cvsNORMAL, 0, 0, 1.0);
    // One preview pixel per printer pixel: 8.5 x 300 = 2550 and 11 x 300 = 3300.
    ASSERT_EQ(preview.GetWidth(), 2550);
    ASSERT_EQ(preview.GetHeight(), 3300);
    // The picture: 600 x 300 pixels in the middle of the page.
    TCanvas& canvas = *preview.GetCanvas();
    // These are the coordinates the first test finds on the printed page, so at full size preview
    // and print agree.
    EXPECT_EQ(canvas.GetPixel(975, 1500), kPictureRedColor);
    EXPECT_EQ(canvas.GetPixel(1574, 1799), kPictureRedColor);
    EXPECT_EQ(canvas.GetPixel(974, 1500), clWhite);
}

} // namespace
} // namespace qm::test
