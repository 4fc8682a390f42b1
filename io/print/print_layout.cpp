// The page arithmetic of printing.
#include "io/print/print_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qm {

namespace {

std::optional<int32_t> Truncated(double Value)
{
    // NaN fails both comparisons.
    if (!(Value > std::numeric_limits<int32_t>::min() - 1.0 && Value < std::numeric_limits<int32_t>::max() + 1.0))
        return std::nullopt;
    return static_cast<int32_t>(std::trunc(Value));
}

bool FitsInt32(int64_t Value)
{
    return Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max();
}

// The offset of an extent Used inside Area: at its start, centred, or at its end.
double Offset(int32_t Place, double Area, double Used)
{
    switch (Place) {
    case 0:
        return 0;
    case 1:
        return (Area - Used) / 2;
    default:
        return Area - Used;
    }
}

// Lengths shown in decimals leave the least room, or reach a page's edge, only to within the error of their sums
// (11 - (1 + 9.9) is a hair below 0.1); far less than a pixel of any device.
constexpr double kSlack = 1e-9;

bool HasRoom(double Length, double Least)
{
    return Length >= Least - kSlack;
}

// Margins on a page of PageWidth x PageHeight: each at least 0, and at least Least left between them both ways.
TMarginsFit FitOf(double PageWidth, double PageHeight, const std::array<double, 4>& Margins, double Least)
{
    // NaN fails the comparison too.
    if (!std::ranges::all_of(Margins, [](double Margin) { return Margin >= 0; }))
        return TMarginsFit::Negative;
    const auto [left, top, right, bottom] = Margins;
    return HasRoom(PageWidth - (left + right), Least) && HasRoom(PageHeight - (top + bottom), Least)
               ? TMarginsFit::Fit
               : TMarginsFit::NoRoom;
}

// A margin a rectangle leaves to a page's edge, taken as 0 where the rectangle reaches the edge to within rounding.
double OnEdge(double Margin)
{
    return Margin < 0 && Margin >= -kSlack ? 0 : Margin;
}

} // namespace

TMarginsFit MarginsFit(const TPrintPageLayout& Page)
{
    return FitOf(Page.PageWidth, Page.PageHeight,
                 {Page.MarginLeft, Page.MarginTop, Page.MarginRight, Page.MarginBottom}, kLeastPrintRoom);
}

TMarginsFit RectFit(const TPrintRect& Rect, double PageWidth, double PageHeight)
{
    const std::array<double, 4> margins = {OnEdge(Rect.X), OnEdge(Rect.Y), OnEdge(PageWidth - (Rect.X + Rect.Width)),
                                           OnEdge(PageHeight - (Rect.Y + Rect.Height))};
    if (const TMarginsFit fit = FitOf(PageWidth, PageHeight, margins, 0); fit != TMarginsFit::Fit)
        return fit;
    // Reaching the page's edges is room enough; an extent of none is not.
    return Rect.Width > 0 && Rect.Height > 0 ? TMarginsFit::Fit : TMarginsFit::NoRoom;
}

TMarginsFit GridFit(const TPrintGrid& Grid)
{
    const TMarginsFit margins =
        FitOf(Grid.PageWidth, Grid.PageHeight, {Grid.MarginLeft, Grid.MarginTop, Grid.MarginRight, Grid.MarginBottom},
              kLeastPrintRoom);
    if (margins != TMarginsFit::Fit)
        return margins;
    // NaN fails the comparison too.
    if (!(Grid.HorizontalSpacing >= 0 && Grid.VerticalSpacing >= 0))
        return TMarginsFit::Negative;
    if (Grid.Columns < 1 || Grid.Rows < 1)
        return TMarginsFit::NoRoom;
    return HasRoom(Grid.CellWidth(), kLeastPrintRoom) && HasRoom(Grid.CellHeight(), kLeastPrintRoom)
               ? TMarginsFit::Fit
               : TMarginsFit::NoRoom;
}

TPrintRect PlaceOnPage(const TPrintPageLayout& Page, const TPrintPicture& Picture)
{
    const double dpiX = Picture.PictureDpiX <= 1 ? Picture.DpiX : Picture.PictureDpiX;
    const double dpiY = Picture.PictureDpiY <= 1 ? Picture.DpiY : Picture.PictureDpiY;
    const double areaWidth = Page.PageWidth - (Page.MarginLeft + Page.MarginRight);
    const double areaHeight = Page.PageHeight - (Page.MarginTop + Page.MarginBottom);
    TPrintRect r;
    switch (Page.Size) {
    case cvsNORMAL:
        r.Width = Picture.Width / dpiX;
        r.Height = Picture.Height / dpiY;
        break;
    case cvsFITTOPAGE: {
        const double a = static_cast<double>(Picture.Width) / Picture.DpiX;
        const double b = static_cast<double>(Picture.Height) / Picture.DpiY;
        const double f = std::min(areaWidth / a, areaHeight / b);
        r.Width = a * f;
        r.Height = b * f;
        break;
    }
    case cvsFITTOPAGESTRETCH:
        r.Width = areaWidth;
        r.Height = areaHeight;
        break;
    case cvsSPECIFIEDSIZE:
        r.Width = Page.SpecifiedWidth;
        r.Height = Page.SpecifiedHeight;
        break;
    }
    r.X = Page.MarginLeft + Offset(Page.Horizontal, areaWidth, r.Width);
    r.Y = Page.MarginTop + Offset(Page.Vertical, areaHeight, r.Height);
    return r;
}

std::optional<int32_t> PixelsOf(double Inches, int32_t Dpi)
{
    return Truncated(Dpi * Inches);
}

std::optional<TPrintDeviceRect> DeviceRectOf(int32_t DpiX, int32_t DpiY, const TPrintRect& Inches)
{
    const auto left = PixelsOf(Inches.X, DpiX);
    const auto top = PixelsOf(Inches.Y, DpiY);
    const auto width = PixelsOf(Inches.Width, DpiX);
    const auto height = PixelsOf(Inches.Height, DpiY);
    if (!left || !top || !width || !height)
        return std::nullopt;
    // The canvas adds the extent to the origin.
    if (!FitsInt32(int64_t{*left} + *width) || !FitsInt32(int64_t{*top} + *height))
        return std::nullopt;
    return TPrintDeviceRect{*left, *top, *width, *height};
}

double TPrintGrid::CellWidth() const
{
    return (PageWidth - (MarginLeft + MarginRight + (Columns - 1) * HorizontalSpacing)) / Columns;
}

double TPrintGrid::CellHeight() const
{
    return (PageHeight - (MarginTop + MarginBottom + (Rows - 1) * VerticalSpacing)) / Rows;
}

TPrintRect TPrintGrid::Cell(int32_t Column, int32_t Row) const
{
    const double width = CellWidth();
    const double height = CellHeight();
    return {(width + HorizontalSpacing) * Column + MarginLeft, (height + VerticalSpacing) * Row + MarginTop, width,
            height};
}

TPrintRect PlaceInCell(const TPrintRect& Cell, const TCaptionHeights& Captions, int32_t Width, int32_t Height,
                       int32_t DpiX, int32_t DpiY)
{
    const double pictureWidth = static_cast<double>(Width) / DpiX;
    const double pictureHeight = static_cast<double>(Height) / DpiY;
    const double k = std::min((Cell.Height - Captions.Total()) / pictureHeight, Cell.Width / pictureWidth);
    TPrintRect r;
    r.Width = pictureWidth * k;
    r.Height = pictureHeight * k;
    r.X = (Cell.Width - r.Width) / 2 + Cell.X;
    r.Y = Captions.Top + (Cell.Height - r.Height - Captions.Total()) / 2 + Cell.Y;
    return r;
}

std::optional<TPreviewPage> PreviewPageOf(int32_t MaxWidth, int32_t MaxHeight, int32_t PageWidth, int32_t PageHeight,
                                          int32_t PrinterDpiX, int32_t PrinterDpiY)
{
    if (PageWidth <= 0 || PageHeight <= 0)
        return std::nullopt;
    // Never more pixels than the printed page itself: the maxima are the room of a control, and a large room
    // must not make a preview larger than what it previews.
    const double s = std::min({(MaxWidth - 5.0) / PageWidth, (MaxHeight - 5.0) / PageHeight, 1.0});
    const auto width = Truncated(PageWidth * s);
    const auto height = Truncated(PageHeight * s);
    const auto dpiX = Truncated(PrinterDpiX * s);
    const auto dpiY = Truncated(PrinterDpiY * s);
    if (!width || !height || !dpiX || !dpiY || *width < 1 || *height < 1 || *dpiX < 1 || *dpiY < 1)
        return std::nullopt;
    return TPreviewPage{*width, *height, *dpiX, *dpiY};
}

} // namespace qm
