// Chain codes, the outline tracer over a magnified grid, and object separation through the traced outlines.
#include "processing/analysis/vectorize.h"

#include "core/base/geometry.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "processing/analysis/statistics.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

struct TDirection
{
    char Code;
    int32_t Dx;
    int32_t Dy;
};

// The neighbours in the order the tracer tries them: the four sides (east, north, west, south), then the
// diagonals (north-east, north-west, south-west, south-east). y grows downwards.
constexpr std::array<TDirection, 8> kSearchOrder{{
    {'0', 1, 0},
    {'2', 0, -1},
    {'4', -1, 0},
    {'6', 0, 1},
    {'1', 1, -1},
    {'3', -1, -1},
    {'5', -1, 1},
    {'7', 1, 1},
}};

// The step a code names; codes are '0'..'7', east first, counter-clockwise.
TDirection DirectionOf(char Code)
{
    constexpr std::array<TDirection, 8> kByCode{{
        {'0', 1, 0},
        {'1', 1, -1},
        {'2', 0, -1},
        {'3', -1, -1},
        {'4', -1, 0},
        {'5', -1, 1},
        {'6', 0, 1},
        {'7', 1, 1},
    }};
    const int32_t i = Code - '0';
    return i >= 0 && i < 8 ? kByCode[static_cast<size_t>(i)] : TDirection{Code, 0, 0};
}

// Cell values of the tracing grid.
enum TCell : uint8_t
{
    kObject = 0,
    kBackground = 1,
    kBoundary = 2,
    kVisited = 3,
};

// The magnified grid: each mask pixel of the rectangle covers n x n cells, with a margin of two background cells.
class TTraceGrid
{
public:
    bool Allocate(int64_t Width, int64_t Height)
    {
        // A grid whose index would not fit, or whose memory cannot be had, is not made.
        if (Width <= 0 || Height <= 0 || Width > INT32_MAX || Height > INT32_MAX / Width)
            return false;
        FCells.reset(new (std::nothrow) uint8_t[static_cast<size_t>(Width * Height)]);
        if (!FCells)
            return false;
        FWidth = static_cast<int32_t>(Width);
        FHeight = static_cast<int32_t>(Height);
        std::fill_n(FCells.get(), static_cast<size_t>(Width * Height), kBackground);
        return true;
    }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    uint8_t& At(int32_t x, int32_t y) { return FCells[static_cast<size_t>(y) * FWidth + x]; }

    // Every object cell with a background cell directly east, west, south or north of it becomes a boundary
    // cell. The margin keeps object cells away from the grid's edge.
    void MarkBoundary()
    {
        for (int32_t y = 1; y < FHeight - 1; ++y)
            for (int32_t x = 1; x < FWidth - 1; ++x)
                if (At(x, y) != kBackground && (At(x + 1, y) == kBackground || At(x - 1, y) == kBackground ||
                                                At(x, y + 1) == kBackground || At(x, y - 1) == kBackground))
                    At(x, y) = kBoundary;
    }

private:
    std::unique_ptr<uint8_t[]> FCells;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

// Follows unvisited boundary cells from the start cell, marking them visited, and returns their codes.
TCVChainCode Walk(TTraceGrid& Grid, int32_t x, int32_t y, int32_t Step)
{
    TCVChainCode chain(Step);
    const int32_t startX = x;
    const int32_t startY = y;
    const auto take = [&](const TDirection& d) {
        x += d.Dx;
        y += d.Dy;
        Grid.At(x, y) = kVisited;
        chain.AddCode(d.Code);
    };
    size_t preferred = 4; // north-east
    for (;;) {
        const TDirection& ahead = kSearchOrder[preferred];
        if (Grid.At(x + ahead.Dx, y + ahead.Dy) == kBoundary)
            take(ahead);
        bool found = false;
        for (size_t i = 0; i < kSearchOrder.size() && !found; ++i)
            if (Grid.At(x + kSearchOrder[i].Dx, y + kSearchOrder[i].Dy) == kBoundary) {
                take(kSearchOrder[i]);
                preferred = i;
                found = true;
            }
        if (!found)
            break;
    }
    // Back to the start when it lies next to the last cell, so the outline closes.
    for (const TDirection& d : kSearchOrder)
        if (x + d.Dx == startX && y + d.Dy == startY)
            chain.AddCode(d.Code);
    return chain;
}

// A vertex where the outline starts, where it ends and wherever its direction changes.
void AddVertices(const TCVChainCode& Chain, TPoint Position, std::vector<TPoint>& Vertices)
{
    const std::string_view codes = Chain.GetCodes();
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i == 0 || i + 1 == codes.size() || codes[i] != codes[i - 1])
            Vertices.push_back(Position);
        const TDirection d = DirectionOf(codes[i]);
        Position.X += d.Dx;
        Position.Y += d.Dy;
    }
}

// Whether box B belongs with the listed box A.
bool Related(const TRect& A, const TRect& B, bool MergeIntersecting)
{
    if (MergeIntersecting)
        return _RectXRect(A.Left, A.Top, A.Right, A.Bottom, B.Left, B.Top, B.Right, B.Bottom);
    return _RectPRect(A.Left, A.Top, A.Right, A.Bottom, B.Left, B.Top, B.Right, B.Bottom) == 2;
}

void Unite(TRect& A, const TRect& B)
{
    A = TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
              std::max(A.Bottom, B.Bottom)};
}

// 0 where the picture's pixel belongs to an object, 255 elsewhere, with a border of 255 around the picture.
bool ObjectMask(TCVBitmap& Bitmap, bool UseColorRange, TRGB Lower, TRGB Upper, TCVMask& Mask)
{
    const int32_t w = Bitmap.GetWidth();
    const int32_t h = Bitmap.GetHeight();
    if (!Mask.AllocateBits(w + 2, h + 2, 8))
        return false;
    Mask.Fill(255);
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    int32_t meanGrey = 0;
    if (format == cv24RGB && !UseColorRange) {
        int32_t r = 0;
        int32_t g = 0;
        int32_t b = 0;
        _GetMediaContrastRGB(Bitmap, r, g, b);
        meanGrey = qm::LibraryGrey(r, g, b);
    }
    const auto within = [](uint8_t v, uint8_t lo, uint8_t hi) { return v >= lo && v <= hi; };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* maskRow = Mask.GetScanLine(y + 1) + 1;
        for (int32_t x = 0; x < w; ++x) {
            bool object = false;
            if (format == cv1g) {
                object = !Bitmap.GetPixels_cv1g(x, y);
            } else if (format == cv24RGB) {
                const TRGB c = Bitmap.GetPixels_cv24RGB(x, y);
                object = UseColorRange ? within(c.r, Lower.r, Upper.r) && within(c.g, Lower.g, Upper.g) &&
                                             within(c.b, Lower.b, Upper.b)
                                       : qm::LibraryGrey(c) < meanGrey;
            } else {
                object = qm::LibraryGrey(Bitmap.GetPixels(x, y)) < 200;
            }
            if (object)
                maskRow[x] = 0;
        }
    }
    return true;
}

} // namespace

TCVChainCode::TCVChainCode(int32_t Step) : FStep(Step)
{
    FCodes.reserve(512);
}

void TCVChainCode::AddCode(char Code)
{
    FCodes.push_back(Code);
}

std::unique_ptr<TCVChainCode> TCVChainCode::Simplify() const
{
    auto result = std::make_unique<TCVChainCode>(FStep);
    // A step below 1 keeps every code; it would otherwise never advance.
    const size_t n = static_cast<size_t>(std::max(FStep, 1));
    const std::string_view c = FCodes;
    const auto allEqual = [&](size_t p, size_t count) {
        return std::all_of(c.begin() + static_cast<ptrdiff_t>(p), c.begin() + static_cast<ptrdiff_t>(p + count),
                           [&](char code) { return code == c[p]; });
    };
    size_t p = 0;
    while (p < c.size()) {
        if (p + n - 1 < c.size() && allEqual(p, n)) {
            result->AddCode(c[p]);
            p += n;
        } else if (n > 1 && p + n - 2 < c.size() && allEqual(p, n - 1)) {
            p += n - 1;
        } else {
            result->AddCode(c[p]);
            ++p;
        }
    }
    return result;
}

std::vector<TPoint> CVVectorize(const TCVMask& Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t Magnification)
{
    std::vector<TPoint> vertices;
    const int32_t n = Magnification;
    const int64_t columns = int64_t{x2} - x1 + 1;
    const int64_t rows = int64_t{y2} - y1 + 1;
    TTraceGrid grid;
    if (n < 1 || columns <= 0 || rows <= 0 || !grid.Allocate(n * columns + 4, n * rows + 4)) {
        vertices.push_back(kCVPolygonSeparator);
        return vertices;
    }
    for (int32_t my = 0; my < rows; ++my)
        for (int32_t mx = 0; mx < columns; ++mx)
            if (Mask.GetPixel(x1 + mx, y1 + my) != 0)
                for (int32_t cy = 0; cy < n; ++cy)
                    std::fill_n(&grid.At(n * mx + 2, n * my + 2 + cy), n, kObject);
    grid.MarkBoundary();

    // The next outline starts at the first boundary cell not yet walked, in reading order. A walk only marks
    // boundary cells visited, so the search goes on from the last start instead of from the row's beginning: a
    // strip one object high with thousands of objects would otherwise be read again from its left end for each.
    int32_t row = 0;
    int32_t from = 1;
    for (;;) {
        int32_t column = -1;
        for (; row < grid.Height() && column < 0; ++row, from = 1)
            for (int32_t x = from; x < grid.Width(); ++x)
                if (grid.At(x, row) == kBoundary) {
                    column = x;
                    break;
                }
        if (column < 0)
            break;
        --row; // the next search starts at the row of this start, past its column
        from = column + 1;
        grid.At(column, row) = kVisited;
        const TPoint start{(column - 2) / n + x1, (row - 2) / n + y1};
        const TCVChainCode chain = Walk(grid, column, row, n);
        const std::unique_ptr<TCVChainCode> simple = chain.Simplify();
        vertices.push_back(kCVPolygonSeparator);
        AddVertices(*simple, start, vertices);
    }
    vertices.push_back(kCVPolygonSeparator);
    return vertices;
}

std::vector<TRect> CVSeparateObjects(TCVBitmap& Bitmap, bool MergeIntersecting, int32_t Magnification,
                                     bool UseColorRange, TRGB Lower, TRGB Upper)
{
    std::vector<TRect> boxes;
    TCVMask mask;
    if (Magnification < 1 || !ObjectMask(Bitmap, UseColorRange, Lower, Upper, mask))
        return boxes;
    const int32_t maskRight = Bitmap.GetWidth() + 1;
    const int32_t maskBottom = Bitmap.GetHeight() + 1;
    // The outlines are those of the background: every object shows as the outline of a hole, and the frame as
    // one outline around everything, which is not an object.
    const std::vector<TPoint> vertices = CVVectorize(mask, 0, 0, maskRight, maskBottom, Magnification);
    for (size_t i = 0; i < vertices.size();) {
        size_t end = i + 1;
        while (end < vertices.size() && vertices[end] != kCVPolygonSeparator)
            ++end;
        if (end - i - 1 > 3) {
            TRect box{vertices[i + 1].X, vertices[i + 1].Y, vertices[i + 1].X, vertices[i + 1].Y};
            for (size_t v = i + 2; v < end; ++v)
                Unite(box, TRect{vertices[v].X, vertices[v].Y, vertices[v].X, vertices[v].Y});
            if (box != TRect{0, 0, maskRight, maskBottom}) {
                const auto listed = std::find_if(boxes.begin(), boxes.end(), [&](const TRect& other) {
                    return Related(other, box, MergeIntersecting);
                });
                if (listed != boxes.end())
                    Unite(*listed, box);
                else
                    boxes.push_back(box);
            }
        }
        i = end;
    }

    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t k = i + 1; k < boxes.size();) {
            if (Related(boxes[i], boxes[k], MergeIntersecting)) {
                Unite(boxes[i], boxes[k]);
                boxes.erase(boxes.begin() + static_cast<ptrdiff_t>(k));
                k = i + 1; // box i grew: the later boxes are tested against it again
            } else {
                ++k;
            }
        }
    std::erase_if(boxes, [](const TRect& b) { return b.Left >= b.Right - 1 || b.Top >= b.Bottom - 1; });
    // Mask coordinates of the outline around an object, one pixel out and shifted by the border: the object's own
    // inclusive bounds.
    for (TRect& b : boxes) {
        b.Right -= 2;
        b.Bottom -= 2;
    }
    return boxes;
}
