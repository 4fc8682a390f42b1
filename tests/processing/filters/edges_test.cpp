// Edge detection and deinterlacing: the Shen-Castan edge map and its iterative tracing, the Sobel magnitude, and
// the component methods with their undo entries, finish steps and beeps.
#include "processing/filters/edges.h"

#include "core/bitmap_test_util.h"
#include "platform/gfx/beep.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using qm::test::BitRows;
using qm::test::TViewDouble;
using qm::test::TViewKind;

// A cv24RGB picture that is white except for a black rectangle x0 <= x < x1, y0 <= y < y1.
void BlackRectOnWhite(TCVBitmap& b, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // One level per pixel, row after row. The width is multiplied as size_t, and the far sides of
    // the rectangle are exclusive.
    std::vector<uint8_t> levels(static_cast<size_t>(w) * h, 255);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            levels[static_cast<size_t>(y) * w + x] = 0;
    qm::test::FillGreys(b, w, levels);
}

int32_t CountBlack(TCVBitmap& b)
{
    int32_t n = 0;
    for (const std::string& row : BitRows(b))
        for (const char c : row)
            n += c == '0';
    return n;
}

// An empty record has no progress handler, for calls whose reports do not matter.
TProgressRec Silent()
{
    return {};
}

// Shen-Castan --------------------------------------------------------------------------------------------------

TEST(ShenCastan, UniformPictureGivesAnAllWhiteMap)
{
    TCVBitmap b;
    qm::test::FillGreys(b, 12, std::vector<uint8_t>(12 * 9, 128));
    TProgressRec progress = Silent();
    // Source and destination are the same object, so the one-bit map replaces the 24-bit picture
    // it was computed from.
    _CVEdgeDetect_ShenCastan(b, b, 0.9, 0.9, 7, 0, true, progress);
    ASSERT_EQ(b.GetPixelFormat(), cv1g);
    ASSERT_EQ(b.GetWidth(), 12);
    ASSERT_EQ(b.GetHeight(), 9);
    EXPECT_EQ(CountBlack(b), 0);
}

TEST(ShenCastan, FindsTheOutlineOfASquareAndKeepsColumnZeroAndTheLastRowWhite)
{
    TCVBitmap source;
    BlackRectOnWhite(source, 40, 30, 10, 8, 30, 22);
    TCVBitmap dest;
    qm::test::TReportLog log;
    TProgressRec progress = log.Record(nullptr);
    _CVEdgeDetect_ShenCastan(source, dest, 0.9, 0.8, 7, 0, true, progress);
    // Six steps, step n reporting n x 100 / 6 truncated: 16, 33, 50, 66, 83, 100.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{16, 33, 50, 66, 83, 100}));
    ASSERT_EQ(dest.GetPixelFormat(), cv1g);
    EXPECT_EQ(source.GetPixelFormat(), cv24RGB); // a separate Dest leaves Source alone
    const std::vector<std::string> rows = BitRows(dest);
    // An empty map would pass the position checks below, so some edge pixels are required first.
    EXPECT_GT(CountBlack(dest), 20);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '1')
                continue;
            // Every edge lies within two pixels of the square's outline.
            const bool nearColumn = (std::abs(x - 10) <= 2 || std::abs(x - 30) <= 2) && y >= 6 && y <= 24;
            // The square covers columns 10 to 29 and rows 8 to 21, so its outline lies around 10
            // and 30, 8 and 22. The other coordinate is held to the square's span widened by the
            // same two pixels, which keeps stray lines beyond the corners from passing.
            const bool nearRow = (std::abs(y - 8) <= 2 || std::abs(y - 22) <= 2) && x >= 8 && x <= 32;
            EXPECT_TRUE(nearColumn || nearRow) << x << "," << y;
        }
    for (int32_t y = 0; y < 30; ++y)
        EXPECT_EQ(rows[static_cast<size_t>(y)][0], '1');
    EXPECT_EQ(rows.back(), std::string(40, '1'));

    // A black square touching column 0 and the last row still leaves them white.
    BlackRectOnWhite(source, 20, 16, 0, 6, 12, 16);
    // This run works in place on a new 20 x 16 picture, so the source must be filled again before
    // any further use.
    _CVEdgeDetect_ShenCastan(source, source, 0.9, 0.8, 7, 0, true, progress);
    const std::vector<std::string> touching = BitRows(source);
    for (const std::string& row : touching)
        EXPECT_EQ(row[0], '1');
    EXPECT_EQ(touching.back(), std::string(20, '1'));
}

TEST(ShenCastan, RefusedInputLeavesDestUnchanged)
{
    TCVBitmap grey(16, 16, cv8g);
    grey.Fill(10);
    TCVBitmap source;
    BlackRectOnWhite(source, 16, 16, 4, 4, 12, 12);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct
    {
        // Each case breaks one condition: a picture that is not cv24RGB, a ratio that is not
        // finite, or a smoothing value that is not a number or is negative.
        TCVBitmap* Source;
        double Ratio;
        double Smoothing;
    } const cases[] = {
        {&grey, 0.9, 0.8}, {&source, kNaN, 0.8}, {&source, kInf, 0.8}, {&source, 0.9, kNaN}, {&source, 0.9, -1.0},
    };
    for (const auto& c : cases) {
        // Size, format and content differ from what a detection on the 16 x 16 source would
        // produce, so a reallocation or a write before the refusal would show.
        TCVBitmap dest(3, 2, cv8g);
        dest.Fill(7);
        TProgressRec progress = Silent();
        _CVEdgeDetect_ShenCastan(*c.Source, dest, c.Ratio, c.Smoothing, 7, 0, true, progress);
        EXPECT_EQ(dest.GetPixelFormat(), cv8g);
        EXPECT_EQ(qm::test::PixelBytesOf(dest), std::vector<uint8_t>(6, 7));
    }

    // Extreme but finite values and a window wider than the padding run to a result.
    for (const double ratio : {-1e300, 1e300}) {
        TCVBitmap dest;
        TProgressRec progress = Silent();
        // Only format and size are checked here: with such ratios the point is that the call ends
        // with a map, not where its edges lie.
        _CVEdgeDetect_ShenCastan(source, dest, ratio, 0.8, 99, 2, false, progress);
        EXPECT_EQ(dest.GetPixelFormat(), cv1g);
        EXPECT_EQ(dest.GetWidth(), 16);
    }
}

TEST(ShenCastan, TracesOneLongChainWithoutExhaustingTheStack)
{
    // A black snake over a 4000 x 3000 picture: stripes 10 rows high joined alternately at the right and left,
    // so that its outline is one chain of about a million pixels.
    constexpr int32_t w = 4000;
    constexpr int32_t h = 3000;
    TCVBitmap b(w, h, cv24RGB);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* const row = b.GetScanLine(y);
        // Bands are 10 rows high. Even bands are long stripes from column 20 to 3979. Odd bands
        // are joints 10 pixels wide, at the right when the band number leaves 1 modulo 4 and at
        // the left when it leaves 3, so the path turns back at alternate ends.
        const int32_t band = y / 10;
        std::memset(row, 255, static_cast<size_t>(w) * 3);
        // The two outermost bands at the top and bottom stay white, so the snake keeps clear of
        // the picture's border.
        if (y < 20 || y >= h - 20)
            continue;
        if (band % 2 == 0)
            std::memset(row + 3 * 20, 0, static_cast<size_t>(w - 40) * 3);
        else if (band % 4 == 1)
            std::memset(row + 3 * (w - 30), 0, 10 * 3);
        else
            std::memset(row + 3 * 20, 0, 10 * 3);
    }
    TProgressRec progress = Silent();
    // A trace that used one nested call per pixel could go about a million calls deep on this
    // outline.
    _CVEdgeDetect_ShenCastan(b, b, 0.9, 0.9, 5, 0, true, progress);
    ASSERT_EQ(b.GetPixelFormat(), cv1g);
    int64_t black = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            black += b.GetPixels_cv1g(x, y) ? 0 : 1;
    // Bands 2 to 296 hold 148 stripes, each with two long sides of 3960 pixels, about 1.17 million
    // in all, less the gaps at the joints. A trace that stopped early would fall below the limit.
    EXPECT_GT(black, 1000000);
}

// The recursive tracing, as a reference for the iterative one.
struct RecursiveTrace
{
    // Held by reference, so the caller's vector must outlive this object. It must also stay
    // declared before the marks, whose default initialiser reads its size.
    const std::vector<float>& Gradient;
    int32_t Height;
    int32_t Width;
    double Low;
    int32_t Thinning;
    // 0 means not visited, 1 an edge, and 255 visited but not an edge. Being last and having a
    // default, it can be left out when the object is set up from a list.
    std::vector<uint8_t> Marks = std::vector<uint8_t>(Gradient.size(), 0);

    // Follows one chain from (r, c), where t is the number of steps from the starting pixel.
    // Returns true when the pixel was new and not zero, even if it was too weak to be an edge, so
    // a chain runs on through weak pixels and ends only at zeros, visited pixels or the border.
    bool Trace(int32_t r, int32_t c, int32_t t)
    {
        if (r < 0 || c < 0 || r >= Height || c >= Width)
            return false;
        const size_t i = static_cast<size_t>(r) * Width + c;
        if (Marks[i] != 0 || Gradient[i] == 0.0f)
            return false;
        // The mark is set before the neighbours are tried; otherwise two neighbours would call
        // each other without end.
        Marks[i] = Gradient[i] > Low ? 1 : 255;
        // Row and column steps: right, left, the row below from right to left, then the row above
        // from left to right. Only the first neighbour that leads on is followed, so another order
        // would give other chains and other marks.
        static constexpr std::array<std::array<int32_t, 2>, 8> kOrder{
            {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};
        bool led = false;
        for (const auto& n : kOrder)
            if (Trace(r + n[0], c + n[1], t + 1)) {
                led = true;
                // One branch per pixel: side branches stay unvisited until another start or a
                // later pixel reaches them.
                break;
            }
        // Thinning keeps every Thinning-th step. With 3, steps 1, 2, 4 and 5 are dropped while 0,
        // 3 and 6 keep their marks. The last pixel of a chain led nowhere and keeps its mark, and
        // a value of 1 drops nothing. Dropped pixels become 255 and not 0, so they still count as
        // visited.
        if (led && t > 0 && Thinning > 0 && t % Thinning != 0)
            Marks[i] = 255;
        return true;
    }
};

TEST(TraceEdges, GivesTheMarksOfTheRecursiveTrace)
{
    // The fixed seed gives the same maps in every run, so a failing round can be repeated.
    std::mt19937 random(30);
    for (int32_t round = 0; round < 40; ++round) {
        const int32_t h = 6 + round % 11;
        const int32_t w = 5 + round % 13;
        std::vector<float> gradient(static_cast<size_t>(w) * h);
        // Between one and four eighths of the pixels are set to zero. Zeros stop a trace, so this
        // varies the length of the chains.
        const int32_t zeroShare = round % 4; // from dense maps to sparse ones
        for (float& g : gradient)
            g = static_cast<int32_t>(random() % 8) < zeroShare + 1 ? 0.0f : static_cast<float>(random() % 100) / 10.0f;
        const double high = 6.0;
        // In odd rounds both limits are equal, so only pixels strong enough to start a chain can
        // be marked as edges.
        const double low = round % 2 == 0 ? 3.0 : high;
        const int32_t thinning = round % 5;
        // The margin limits where a chain may start. The trace itself checks only the picture's
        // bounds and may run into the margin.
        const int32_t margin = round % 3;
        RecursiveTrace reference{gradient, h, w, low, thinning};
        // Starts are tried row by row. The order matters, because pixels visited by an earlier
        // chain are closed to later ones.
        for (int32_t r = margin; r < h - margin; ++r)
            for (int32_t c = margin; c < w - margin; ++c)
                if (gradient[static_cast<size_t>(r) * w + c] > high)
                    reference.Trace(r, c, 0);
        // The function under test returns only edges and non-edges, so the reference's visited
        // mark 255 is turned into 0 before comparing.
        for (uint8_t& m : reference.Marks)
            m = m == 255 ? 0 : m;
        std::vector<uint8_t> marks;
        qm::TraceEdges(gradient, h, w, margin, high, low, thinning, marks);
        EXPECT_EQ(marks, reference.Marks) << "round " << round;
    }
}

// Sobel ----------------------------------------------------------------------------------------------------------

TEST(Sobel, UniformPictureIsBlackAndACornerReachesTheLimit)
{
    TCVBitmap b;
    qm::test::FillGreys(b, 6, std::vector<uint8_t>(36, 200));
    CVSobel(b);
    ASSERT_EQ(b.GetPixelFormat(), cv8g);
    EXPECT_EQ(qm::test::PixelBytesOf(b), std::vector<uint8_t>(36, 0));

    // White right of column 2, and from row 3 down right of column 1: at (2, 2) fx = 1020 and fy = 510, so the
    // magnitude is trunc(1140.4 / 4) = 285, limited to 255.
    std::vector<uint8_t> levels(36, 0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            if (x > 2 || (y > 2 && x >= 2))
                levels[static_cast<size_t>(y * 6 + x)] = 255;
    qm::test::FillGreys(b, 6, levels);
    qm::test::TReportLog log;
    CVSobel(b, log.Event(), nullptr);
    // Without the limit, 285 stored in a byte would wrap to 29.
    EXPECT_EQ(b.GetScanLine(2)[2], 255);
    // At (1, 2) the right column holds 0, 0, 255 and the bottom row 0, 0, 255: fx = fy = 255.
    EXPECT_EQ(b.GetScanLine(2)[1], static_cast<uint8_t>(std::sqrt(255.0 * 255 * 2) / 4));
    // The outermost rows and columns have no full 3x3 neighbourhood and are expected to be 0.
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(b.GetScanLine(0)[i], 0);
        EXPECT_EQ(b.GetScanLine(5)[i], 0);
        EXPECT_EQ(b.GetScanLine(i)[0], 0);
        EXPECT_EQ(b.GetScanLine(i)[5], 0);
    }
    // The four inner rows report y x 100 / 6 for y = 1 to 4, truncated. No report of 100 follows.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{16, 33, 50, 66}));
}

TEST(Sobel, AClassLibraryBitmapGetsTwentyFourBitGrey)
{
    TCVBitmap b;
    // The picture is stored in a class library bitmap, and the result must stay in that storage
    // and in 24 bits, unlike the cv8g result above.
    qm::test::AllocateIn(b, qm::test::TPlace::Wrapped, 5, 5, cv24RGB);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            std::memset(b.GetScanLine(y) + 3 * x, x >= 2 ? 255 : 0, 3);
    CVSobel(b);
    ASSERT_EQ(b.GetPixelFormat(), cv24RGB);
    ASSERT_EQ(b.GetLocation(), cvTBitmap);
    const uint8_t* const row = b.GetScanLine(2);
    // Columns 1 and 2 both have black on the left and white on the right, so each gives 4 x 255 /
    // 4 = 255. Column 3 has white on both sides and gives 0. The offsets differ on purpose, so
    // that all three channels are read.
    EXPECT_EQ(row[3 * 1], 255); // fx = 1020 at the edge
    EXPECT_EQ(row[3 * 1 + 1], 255);
    EXPECT_EQ(row[3 * 2 + 2], 255);
    EXPECT_EQ(row[3 * 3], 0);
}

// Component methods ----------------------------------------------------------------------------------------------

class EdgeMethod : public qm::test::BitmapTest
{
protected:
    // The component works on the view's picture. Automatic undo lets the tests count and name the
    // entries an operation makes, and the log records its progress and finish events.
    EdgeMethod()
    {
        proc->SetAttachedCorvane(view.get());
        proc->SetAutoUndo(true);
        proc->SetUndoLimit(10);
        log.Listen(*proc);
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    qm::test::TReportLog log;
};

TEST_F(EdgeMethod, ShenCastanConvertsTheWholePictureAndFinishes)
{
    TCVBitmap& picture = view->Picture();
    BlackRectOnWhite(picture, 24, 20, 6, 6, 18, 14);
    TCVBitmap expected;
    BlackRectOnWhite(expected, 24, 20, 6, 6, 18, 14);
    TProgressRec progress = Silent();
    // The expected map comes from the plain function with the same arguments on an equal picture,
    // so this test covers what the method adds around it.
    _CVEdgeDetect_ShenCastan(expected, expected, 0.9, 0.8, 7, 0, true, progress);

    ASSERT_TRUE(proc->EdgeDetect_ShenCastan(0.9, 0.8, 7, 0, true));
    EXPECT_EQ(BitRows(picture), BitRows(expected));
    EXPECT_EQ(proc->GetUndoCaptions(0), "EdgeDetect");
    // The six reports of the detection itself, then one more 100 that comes with the finish step.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{16, 33, 50, 66, 83, 100, 100}));
    EXPECT_EQ(log.Finished, 1);
}

TEST_F(EdgeMethod, SobelSavesItsEntryAndMakesNoFinishStep)
{
    TCVBitmap& picture = view->Picture();
    // Starting from cv1g shows that the method accepts a one-bit picture and leaves a cv8g result.
    picture.Allocate(4, 4, cv1g);
    picture.Fill(1);
    ASSERT_TRUE(proc->EdgeDetect_Sobel());
    EXPECT_EQ(picture.GetPixelFormat(), cv8g);
    EXPECT_EQ(qm::test::PixelBytesOf(picture), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(proc->GetUndoCaptions(0), "Sobel");
    EXPECT_EQ(log.Finished, 0);
}

// A cv24RGB picture whose rows have the given grey levels, top first.
void RowsOfGreys(TCVBitmap& b, const std::vector<uint8_t>& rows)
{
    // Each level is repeated three times because the picture is three pixels wide.
    std::vector<uint8_t> levels;
    for (const uint8_t level : rows)
        levels.insert(levels.end(), 3, level);
    qm::test::FillGreys(b, 3, levels);
}

std::vector<uint8_t> RowGreys(TCVBitmap& b)
{
    std::vector<uint8_t> rows;
    // The first byte stands for the whole row, since these pictures have the same grey across a
    // row.
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        rows.push_back(b.GetScanLine(y)[0]);
    return rows;
}

TEST_F(EdgeMethod, DiscardCopiesEachOddRowFromTheBottomOverTheRowAbove)
{
    // Going up from the last row n in steps of two while n > 1, row n is copied over row n - 1.
    // For 7 rows, row 6 goes to 5, 4 to 3 and 2 to 1. For 2 rows n starts at 1, so nothing is
    // copied.
    struct
    {
        std::vector<uint8_t> Before;
        std::vector<uint8_t> After;
    } const cases[] = {
        {{10, 11, 12, 13, 14, 15, 16}, {10, 12, 12, 14, 14, 16, 16}}, // odd height: rows 1, 3, 5 take 2, 4, 6
        {{10, 11, 12, 13, 14, 15}, {10, 11, 13, 13, 15, 15}},         // even height: rows 0 and 1 keep theirs
        {{10, 11}, {10, 11}},
    };
    for (const auto& c : cases) {
        RowsOfGreys(view->Picture(), c.Before);
        // The entries of the previous case are removed so that the count below is this call's
        // alone. The two-row picture gets its entry too, although none of its rows change.
        proc->ClearAllUndo();
        ASSERT_TRUE(proc->Deinterlace(cvdDiscard));
        EXPECT_EQ(RowGreys(view->Picture()), c.After);
        ASSERT_EQ(proc->GetUndoCount(), 1);
        EXPECT_EQ(proc->GetUndoCaptions(0), "Deinterlace");
    }
    EXPECT_EQ(log.Finished, 0);
}

TEST_F(EdgeMethod, IntelliMergeBeepsOnAlikeRowsAndDiscardsOnInterlacedOnes)
{
    // Both heights are needed because the copying starts at the last row, so the parity of the
    // height decides which rows are overwritten.
    for (const bool oddHeight : {false, true}) {
        // Neighbouring rows differ by 2 in the first picture and by 30 in the second. The extra
        // row for the odd height continues each pattern.
        std::vector<uint8_t> alike{50, 52, 54, 56, 58, 60};
        std::vector<uint8_t> interlaced{50, 80, 50, 80, 50, 80};
        if (oddHeight) {
            alike.push_back(62);
            interlaced.push_back(50);
        }

        RowsOfGreys(view->Picture(), alike);
        proc->ClearAllUndo();
        // The beep counter runs on across calls, so the test compares with its value before the
        // call.
        const int64_t beeps = BeepCount();
        ASSERT_TRUE(proc->Deinterlace(cvdIntelliMerge));
        EXPECT_EQ(BeepCount(), beeps + 1);
        EXPECT_EQ(RowGreys(view->Picture()), alike);
        // An entry is saved even though the picture stays as it was.
        EXPECT_EQ(proc->GetUndoCount(), 1);

        RowsOfGreys(view->Picture(), interlaced);
        proc->ClearAllUndo();
        ASSERT_TRUE(proc->Deinterlace(cvdIntelliMerge));
        EXPECT_EQ(BeepCount(), beeps + 1);
        // The discarding run leaves two undo entries, against one when the method only beeps.
        EXPECT_EQ(proc->GetUndoCount(), 2);
        TCVBitmap expected;
        RowsOfGreys(expected, interlaced);
        const std::vector<uint8_t> rows = RowGreys(view->Picture());
        // Visits just the rows that are overwritten. With 6 rows, row 4 must hold the 80 of row 5
        // in place of its own 50; with 7 rows, row 5 must hold the 50 of row 6 in place of its own
        // 80.
        for (int32_t n = static_cast<int32_t>(interlaced.size()) - 1; n > 1; n -= 2)
            EXPECT_EQ(rows[static_cast<size_t>(n - 1)], interlaced[static_cast<size_t>(n)]) << n;
    }
}

} // namespace
