// The page arithmetic of printing: where a picture goes on a page or in a cell of a grid, in inches, and how that
// becomes device pixels; the geometry of a page drawn small for a preview.
#pragma once

#include <cstdint>
#include <optional>

enum TCVVerticalPos : uint8_t
{
    cvvpTOP,
    cvvpCENTER,
    cvvpBOTTOM
};

enum TCVHorizontalPos : uint8_t
{
    cvhpLEFT,
    cvhpCENTER,
    cvhpRIGHT
};

// The picture's own size, as large as fits keeping its aspect (enlarged as well as reduced), the whole area
// between the margins, or the size given.
enum TCVSize : uint8_t
{
    cvsNORMAL,
    cvsFITTOPAGE,
    cvsFITTOPAGESTRETCH,
    cvsSPECIFIEDSIZE
};

namespace qm {

// A rectangle in inches.
struct TPrintRect
{
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
};

// A rectangle in device pixels.
struct TPrintDeviceRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// A page: its size, margins, alignment and size mode, lengths in inches.
struct TPrintPageLayout
{
    double PageWidth = 0;
    double PageHeight = 0;
    double MarginLeft = 0;
    double MarginTop = 0;
    double MarginRight = 0;
    double MarginBottom = 0;
    TCVVerticalPos Vertical = cvvpCENTER;
    TCVHorizontalPos Horizontal = cvhpCENTER;
    TCVSize Size = cvsFITTOPAGE;
    double SpecifiedWidth = 0;
    double SpecifiedHeight = 0;
};

// The least room a page's margins leave between them, each way, in inches: a narrower strip prints no picture a
// user would want, and a blank page without a word is worse than being told.
inline constexpr double kLeastPrintRoom = 0.1;

// How a page's margins sit on its paper: each at least 0 and kLeastPrintRoom left between them both ways, a margin
// below 0 (the picture would lie off the paper), or no room left.
enum class TMarginsFit : uint8_t
{
    Fit,
    Negative,
    NoRoom
};

TMarginsFit MarginsFit(const TPrintPageLayout& Page);

// A rectangle judged on a page of PageWidth x PageHeight by the margins it leaves to the page's edges, as
// MarginsFit judges margins but with no least room (a picture placed by position may be small): Negative when
// some of it lies off the page (or a value is not a number), NoRoom when it has no width or height. A rectangle
// that reaches an edge to within rounding lies on the page.
TMarginsFit RectFit(const TPrintRect& Rect, double PageWidth, double PageHeight);

// A picture of Width x Height pixels at PictureDpiX x PictureDpiY on a canvas of DpiX x DpiY pixels per inch. A
// picture resolution of 1 or less is taken to be the canvas's.
struct TPrintPicture
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PictureDpiX = 0;
    int32_t PictureDpiY = 0;
    int32_t DpiX = 0;
    int32_t DpiY = 0;
};

// Where the picture lies on the page, in inches.
TPrintRect PlaceOnPage(const TPrintPageLayout& Page, const TPrintPicture& Picture);

// The rectangle in pixels of a canvas of DpiX x DpiY pixels per inch, each value truncated toward zero; none
// when a value is not finite or the rectangle does not fit in 32-bit coordinates.
std::optional<TPrintDeviceRect> DeviceRectOf(int32_t DpiX, int32_t DpiY, const TPrintRect& Inches);

// Inches truncated to pixels; none when not finite or outside 32 bits.
std::optional<int32_t> PixelsOf(double Inches, int32_t Dpi);

// A page of Columns x Rows cells, lengths in inches.
struct TPrintGrid
{
    double PageWidth = 0;
    double PageHeight = 0;
    int32_t Columns = 1;
    int32_t Rows = 1;
    double HorizontalSpacing = 0;
    double VerticalSpacing = 0;
    double MarginLeft = 0;
    double MarginTop = 0;
    double MarginRight = 0;
    double MarginBottom = 0;

    double CellWidth() const;
    double CellHeight() const;
    // The cell of column Column and row Row (from 0).
    TPrintRect Cell(int32_t Column, int32_t Row) const;
};

// A grid judged on its paper: its margins as MarginsFit judges them, a spacing below 0 (or not a number) as a
// negative margin, and cells narrower or lower than kLeastPrintRoom (or fewer than one column or row) as no room.
TMarginsFit GridFit(const TPrintGrid& Grid);

// The caption heights of a cell in inches: above the picture, and the info and bottom captions below it.
struct TCaptionHeights
{
    double Top = 0;
    double Info = 0;
    double Bottom = 0;

    double Total() const { return Top + Info + Bottom; }
};

// A picture of Width x Height pixels as large as fits in what Captions leave of the cell, centred, aspect kept;
// pixels are measured at the canvas's DpiX x DpiY.
TPrintRect PlaceInCell(const TPrintRect& Cell, const TCaptionHeights& Captions, int32_t Width, int32_t Height,
                       int32_t DpiX, int32_t DpiY);

// A page drawn small: a bitmap of Width x Height pixels standing for the page at DpiX x DpiY pixels per inch.
struct TPreviewPage
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t DpiX = 0;
    int32_t DpiY = 0;
};

// A printer page of PageWidth x PageHeight pixels at PrinterDpiX x PrinterDpiY, scaled to fit MaxWidth - 5 by
// MaxHeight - 5, and never scaled up: at most the page's own pixels. None when the page has no size or the preview
// would have no pixel or no pixel per inch.
std::optional<TPreviewPage> PreviewPageOf(int32_t MaxWidth, int32_t MaxHeight, int32_t PageWidth, int32_t PageHeight,
                                          int32_t PrinterDpiX, int32_t PrinterDpiY);

} // namespace qm
