// The page arithmetic of printing: a picture placed on a page by size mode and alignment, cells of a grid and a
// picture fitted into one, device pixels, and the page drawn small.
#include "io/print/print_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using qm::TPrintPageLayout;
using qm::TPrintPicture;
using qm::TPrintRect;

// Letter paper with margins 1: an area of 6.5 x 9 inches from (1, 1).
TPrintPageLayout Letter(TCVSize Size, TCVHorizontalPos Horizontal = cvhpCENTER, TCVVerticalPos Vertical = cvvpCENTER)
{
    TPrintPageLayout page;
    page.PageWidth = 8.5;
    page.PageHeight = 11;
    page.MarginLeft = page.MarginTop = page.MarginRight = page.MarginBottom = 1;
    page.Size = Size;
    page.Horizontal = Horizontal;
    page.Vertical = Vertical;
    page.SpecifiedWidth = 3;
    page.SpecifiedHeight = 4;
    return page;
}

TEST(PlaceOnPage, SizeModesAndAlignments)
{
    struct Case
    {
        const char* Name;
        TPrintPageLayout Page;
        TPrintPicture Picture;
        TPrintRect Expected;
    };
    const TPrintPicture at300{600, 300, 300, 300, 300, 300};
    const Case cases[] = {
        {"normal, centred: its own 2 x 1 inches", Letter(cvsNORMAL), at300, {3.25, 5.0, 2, 1}},
        {"fitted to the page", Letter(cvsFITTOPAGE), at300, {1.0, 3.875, 6.5, 3.25}},
        {"without resolution: the printer's", Letter(cvsNORMAL), {600, 300, 1, 0, 150, 100}, {2.25, 4, 4, 3}},
        {"its own resolution, not the canvas's", Letter(cvsNORMAL), {600, 300, 200, 100, 72, 72}, {2.75, 4, 3, 3}},
        {"fitted, measured at the canvas's resolution",
         Letter(cvsFITTOPAGE),
         {100, 400, 72, 72, 100, 200},
         {2, 1, 4.5, 9}},
        {"fitting enlarges", Letter(cvsFITTOPAGE), {2, 1, 300, 300, 300, 300}, {1.0, 3.875, 6.5, 3.25}},
        {"stretched", Letter(cvsFITTOPAGESTRETCH), at300, {1, 1, 6.5, 9}},
        {"specified", Letter(cvsSPECIFIEDSIZE), at300, {2.75, 3.5, 3, 4}},
        {"top left", Letter(cvsNORMAL, cvhpLEFT, cvvpTOP), at300, {1, 1, 2, 1}},
        {"bottom right", Letter(cvsNORMAL, cvhpRIGHT, cvvpBOTTOM), at300, {5.5, 9, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPrintRect r = qm::PlaceOnPage(c.Page, c.Picture);
        EXPECT_DOUBLE_EQ(r.X, c.Expected.X);
        EXPECT_DOUBLE_EQ(r.Y, c.Expected.Y);
        EXPECT_DOUBLE_EQ(r.Width, c.Expected.Width);
        EXPECT_DOUBLE_EQ(r.Height, c.Expected.Height);
    }
}

// Margins fit when each is at least 0 and they leave the least room both ways; the sums of decimals that leave
// exactly that room fit too.
TEST(MarginsFit, EachMarginAtLeastZeroAndTheLeastRoomLeftBothWays)
{
    struct Case
    {
        const char* Name;
        double Left, Top, Right, Bottom;
        qm::TMarginsFit Expected;
    };
    const Case cases[] = {
        {"the form's own margins", 1, 1, 1, 1, qm::TMarginsFit::Fit},
        {"none", 0, 0, 0, 0, qm::TMarginsFit::Fit},
        {"exactly the least room down the page", 1, 1, 1, 9.9, qm::TMarginsFit::Fit},
        {"exactly the least room across", 0.4, 1, 8, 1, qm::TMarginsFit::Fit},
        {"a hundredth less room", 1, 1, 1, 9.91, qm::TMarginsFit::NoRoom},
        {"wider than the paper", 5, 1, 5, 1, qm::TMarginsFit::NoRoom},
        {"larger than the paper", 1, 12, 1, 1, qm::TMarginsFit::NoRoom},
        {"huge", 1e300, 1, 1, 1, qm::TMarginsFit::NoRoom},
        {"negative", -0.01, 1, 1, 1, qm::TMarginsFit::Negative},
        {"negative and too large", 1, 1, 1, -20, qm::TMarginsFit::Negative},
        {"not a number", 1, std::numeric_limits<double>::quiet_NaN(), 1, 1, qm::TMarginsFit::Negative},
    };
    for (const Case& c : cases) {
        TPrintPageLayout page = Letter(cvsFITTOPAGE);
        page.MarginLeft = c.Left;
        page.MarginTop = c.Top;
        page.MarginRight = c.Right;
        page.MarginBottom = c.Bottom;
        EXPECT_EQ(qm::MarginsFit(page), c.Expected) << c.Name;
    }
    // The A10 paper (26 x 37 mm) has no room inside the form's own margins of an inch.
    TPrintPageLayout a10 = Letter(cvsFITTOPAGE);
    a10.PageWidth = 26 / 25.4;
    a10.PageHeight = 37 / 25.4;
    EXPECT_EQ(qm::MarginsFit(a10), qm::TMarginsFit::NoRoom);
}

TEST(DeviceRectOf, TruncatesAndRefusesWhatDoesNotFit)
{
    const auto r = qm::DeviceRectOf(300, 150, {3.25, 5.0, 2.0009, -0.0099});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Left, 975);
    EXPECT_EQ(r->Top, 750);
    EXPECT_EQ(r->Width, 600) << "600.27 truncated";
    EXPECT_EQ(r->Height, -1) << "toward zero";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const TPrintRect bad :
         {TPrintRect{nan, 0, 1, 1}, TPrintRect{0, 0, inf, 1}, TPrintRect{0, 0, 1, 1e7}, TPrintRect{7e6, 0, 1e6, 1}})
        EXPECT_FALSE(qm::DeviceRectOf(300, 300, bad)) << bad.X << " " << bad.Y << " " << bad.Width << " " << bad.Height;
}

TEST(PrintGrid, CellsAndAPictureFittedBetweenItsCaptions)
{
    // Two columns and three rows on letter paper, margins 0.5 and spacings 0.25.
    const qm::TPrintGrid grid{8.5, 11, 2, 3, 0.25, 0.25, 0.5, 0.5, 0.5, 0.5};
    EXPECT_DOUBLE_EQ(grid.CellWidth(), 3.625);
    EXPECT_NEAR(grid.CellHeight(), 3.1667, 1e-4);
    const TPrintRect cell = grid.Cell(1, 2);
    EXPECT_DOUBLE_EQ(cell.X, 4.375);
    EXPECT_NEAR(cell.Y, 7.3333, 1e-4);

    // A 2:1 picture in a 4 x 3 cell: as wide as the cell, centred in what the captions leave.
    const TPrintRect box{1, 2, 4, 3};
    const TPrintRect plain = qm::PlaceInCell(box, {}, 200, 100, 100, 100);
    EXPECT_DOUBLE_EQ(plain.Width, 4);
    EXPECT_DOUBLE_EQ(plain.Height, 2);
    EXPECT_DOUBLE_EQ(plain.X, 1);
    EXPECT_DOUBLE_EQ(plain.Y, 2.5);
    const TPrintRect captioned = qm::PlaceInCell(box, {0.5, 0.25, 0.75}, 200, 100, 100, 100);
    EXPECT_DOUBLE_EQ(captioned.Height, 1.5) << "3 - 1.5 of captions";
    EXPECT_DOUBLE_EQ(captioned.Width, 3);
    EXPECT_DOUBLE_EQ(captioned.X, 1.5);
    EXPECT_DOUBLE_EQ(captioned.Y, 2.5) << "below the top caption";
}

// A grid fits when its margins do, its spacing is at least 0 and each cell keeps the least room both ways.
TEST(GridFit, TheMarginsAsOnAPageNoNegativeSpacingAndTheLeastRoomInEachCell)
{
    struct Case
    {
        const char* Name;
        int32_t Columns, Rows;
        double Spacing, MarginLeft;
        qm::TMarginsFit Expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"two by three", 2, 3, 0.25, 0.5, qm::TMarginsFit::Fit},
        {"cells of exactly the least room", 75, 1, 0, 0.5, qm::TMarginsFit::Fit},
        {"cells of a hair less", 76, 1, 0, 0.5, qm::TMarginsFit::NoRoom},
        {"spacing that leaves no cell", 2, 3, 8, 0.5, qm::TMarginsFit::NoRoom},
        {"no column", 0, 3, 0, 0.5, qm::TMarginsFit::NoRoom},
        {"negative spacing", 2, 3, -0.01, 0.5, qm::TMarginsFit::Negative},
        {"spacing not a number", 2, 3, nan, 0.5, qm::TMarginsFit::Negative},
        {"a negative margin", 2, 3, 0.25, -0.5, qm::TMarginsFit::Negative},
        {"margins past the paper", 2, 3, 0.25, 8.1, qm::TMarginsFit::NoRoom},
    };
    for (const Case& c : cases) {
        const qm::TPrintGrid grid{8.5, 11, c.Columns, c.Rows, c.Spacing, c.Spacing, c.MarginLeft, 0.5, 0.5, 0.5};
        EXPECT_EQ(qm::GridFit(grid), c.Expected) << c.Name;
    }
}

TEST(PreviewPageOf, ScalesThePageIntoTheBoxAndRefusesAPageWithoutSize)
{
    // Letter at 300 dpi into 260 x 335: s = min(255 / 2550, 330 / 3300) = 0.1.
    const auto page = qm::PreviewPageOf(260, 335, 2550, 3300, 300, 300);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Width, 255);
    EXPECT_EQ(page->Height, 330);
    EXPECT_EQ(page->DpiX, 30);
    EXPECT_EQ(page->DpiY, 30);

    EXPECT_FALSE(qm::PreviewPageOf(260, 300, 0, 3300, 300, 300));
    EXPECT_FALSE(qm::PreviewPageOf(260, 300, 2550, 0, 300, 300));
    EXPECT_FALSE(qm::PreviewPageOf(5, 300, 2550, 3300, 300, 300)) << "no room";
    EXPECT_FALSE(qm::PreviewPageOf(260, 300, 2550, 3300, 3, 3)) << "no pixel per inch";
}

} // namespace
