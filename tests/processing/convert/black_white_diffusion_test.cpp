// Floyd-Steinberg error diffusion and the local adaptive threshold against scalar references, and the four
// black-and-white methods of the processing component in their frame.
#include "processing/convert/black_white.h"

#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using qm::test::BitRows;
using qm::test::FillGreys;
using qm::test::TReportLog;

// Error diffusion as written: serpentine rows, 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below.
std::vector<std::string> ReferenceDither(const std::vector<uint8_t>& grey, int32_t w)
{
    // The height follows from the number of levels, so the vector must hold whole rows of width w.
    const auto h = static_cast<int32_t>(grey.size()) / w;
    // cur holds the error that reaches the present row, nxt collects the error for the row below.
    // Doubles keep the fractions, so rounding happens only in the black or white decision.
    std::vector<double> cur(static_cast<size_t>(w));
    std::vector<double> nxt(static_cast<size_t>(w));
    std::vector<std::string> rows;
    int32_t d = 1;
    for (int32_t y = 0; y < h; ++y) {
        // After the swap nxt still holds the errors of a row already done, so it is cleared before
        // new shares are added.
        std::fill(nxt.begin(), nxt.end(), 0.0);
        std::string row(static_cast<size_t>(w), '0');
        for (int32_t i = 0; i < w; ++i) {
            // On rows with d = -1 the count runs from the right: with w = 7, i = 0 gives x = 6 and
            // i = 6 gives x = 0.
            const int32_t x = d > 0 ? i : w - 1 - i;
            const double v = grey[static_cast<size_t>(y * w + x)] + cur[static_cast<size_t>(x)];
            // Rounds half upwards before comparing, so 127.5 counts as 128 and turns white while
            // 127.4 stays black.
            const bool white = std::floor(v + 0.5) >= 128;
            row[static_cast<size_t>(x)] = white ? '1' : '0';
            const double e = v - (white ? 255 : 0);
            nxt[static_cast<size_t>(x)] += e * 5 / 16;
            // Shares that would land outside the row are dropped and not given to other
            // neighbours. At the last pixel of a row only the shares below and behind below
            // remain.
            if (x + d >= 0 && x + d < w) {
                cur[static_cast<size_t>(x + d)] += e * 7 / 16;
                nxt[static_cast<size_t>(x + d)] += e / 16;
            }
            if (x - d >= 0 && x - d < w)
                nxt[static_cast<size_t>(x - d)] += e * 3 / 16;
        }
        rows.push_back(row);
        // Flipping d reverses the next row. Ahead and behind are both expressed through d, so the
        // weights mirror with it.
        d = -d;
        std::swap(cur, nxt);
    }
    return rows;
}

// Gives varied but repeatable levels that wrap at 256. Ramp(72, 37, 5) starts 5, 42, 79, and its
// eighth value is 5 + 7 x 37 = 264, which becomes 8.
std::vector<uint8_t> Ramp(int32_t count, int32_t step, int32_t start)
{
    std::vector<uint8_t> v;
    for (int32_t i = 0; i < count; ++i)
        v.push_back(static_cast<uint8_t>((start + i * step) % 256));
    return v;
}

// Runs the real routine in place on a grey picture, without progress event or sender, and returns
// its rows as strings of 0 and 1 in the form the reference uses.
std::vector<std::string> Dither(int32_t w, const std::vector<uint8_t>& levels)
{
    TCVBitmap b;
    FillGreys(b, w, levels);
    _CVfsdither(b, nullptr, nullptr);
    EXPECT_EQ(b.GetPixelFormat(), cv1g);
    return BitRows(b);
}

// Levels 0 and 255 equal the output exactly, so no error arises and no pixel can tip over.
TEST(FloydSteinberg, UniformBlackAndWhiteStayUniform)
{
    EXPECT_EQ(Dither(5, std::vector<uint8_t>(15, 0)), (std::vector<std::string>{"00000", "00000", "00000"}));
    EXPECT_EQ(Dither(5, std::vector<uint8_t>(15, 255)), (std::vector<std::string>{"11111", "11111", "11111"}));
}

// Results worked out by hand stand beside the comparison with the reference, so a mistake shared
// by routine and reference would still show. In the row of four, the black 72.4 passes on 31.7,
// which makes the third pixel 159.7 and white; that leaves -95.3, and the fourth becomes 86.3 and
// black.
TEST(FloydSteinberg, FollowsTheSerpentineReference)
{
    // Grey 128: the first pixel is white and leaves -127, 7/16 of which makes its neighbour 72.4, black.
    EXPECT_EQ(Dither(4, std::vector<uint8_t>(4, 128)), (std::vector<std::string>{"1010"}));
    const struct
    {
        int32_t Width;
        std::vector<uint8_t> Levels;
    } cases[] = {
        {7, std::vector<uint8_t>(42, 128)},
        {9, Ramp(72, 37, 5)},
        {1, std::vector<uint8_t>(9, 128)}, // one pixel wide: only the 5/16 below is spread
        {1, Ramp(11, 61, 90)},
        {13, Ramp(13 * 6, 11, 200)},
    };
    // The width is printed on failure, since the loop itself does not say which case went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(Dither(c.Width, c.Levels), ReferenceDither(c.Levels, c.Width)) << c.Width;
    // The column of 128: white, then 128 - 127 x 5/16 = 88.3 black, then 128 + 88.3 x 5/16 = 155.6 white.
    EXPECT_EQ(Dither(1, std::vector<uint8_t>(3, 128)), (std::vector<std::string>{"1", "0", "1"}));
}

// The routine takes only cv24RGB. Any other format must keep both its format and its bytes, and
// the second half checks what it reports for each row.
TEST(FloydSteinberg, OtherFormatsAreLeftAsTheyAreAndRowsAreReported)
{
    for (const TCVPixelFormat format : qm::test::kAllFormats) {
        if (format == cv24RGB)
            continue;
        TCVBitmap b(6, 4, format);
        qm::test::WritePattern(b, 3);
        _CVfsdither(b, nullptr, nullptr);
        EXPECT_EQ(b.GetPixelFormat(), format);
        EXPECT_TRUE(qm::test::HasPattern(b, 3)) << qm::test::FormatName(format);
    }
    TCVBitmap b;
    // Six levels at a width of 2 make three rows, hence three reports.
    FillGreys(b, 2, Ramp(6, 40, 0));
    TReportLog log;
    // Serves only as an address, to check that the sender given to the routine arrives at the
    // event.
    TObject sender;
    _CVfsdither(b, log.Event(), &sender);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 33, 66})); // trunc(100 / 3 x y), y from 0
    EXPECT_EQ(log.Senders.front(), &sender);
}

// The local threshold as written, on one grey level per pixel.
std::vector<std::string> ReferenceLocal(const std::vector<uint8_t>& grey, int32_t w, int32_t winsize,
                                        TCVThreshMode mode, int32_t offset)
{
    const auto h = static_cast<int32_t>(grey.size()) / w;
    // The window covers 2 x half pixels each way, from half - 1 before the pixel to half after it.
    // Size 7 gives half = 3 and thus 6 pixels, from x - 2 to x + 3; size 3 gives the same window
    // as size 2.
    const int32_t half = std::max(winsize, 2) / 2;
    std::vector<std::string> rows;
    for (int32_t y = 0; y < h; ++y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
            // Positions outside the picture are left out, so windows at the border hold fewer
            // values. As half is at least 1, the pixel itself is always inside and n is never 0 in
            // the division below.
            std::vector<int32_t> values;
            for (int32_t wy = y - half + 1; wy <= y + half; ++wy)
                for (int32_t wx = x - half + 1; wx <= x + half; ++wx)
                    if (wy >= 0 && wy < h && wx >= 0 && wx < w)
                        values.push_back(grey[static_cast<size_t>(wy * w + wx)]);
            // The median needs the order, and the ends of the sorted list serve as minimum and
            // maximum.
            std::sort(values.begin(), values.end());
            int32_t sum = 0;
            for (const int32_t v : values)
                sum += v;
            const int32_t n = static_cast<int32_t>(values.size());
            // The mean is cut to an integer. With an even count the median is the upper of the two
            // middle values: for four values it is the third. The offset is subtracted, so a
            // positive one makes more pixels white.
            const int32_t t = mode == cvtMean     ? sum / n - offset
                              : mode == cvtMedian ? values[static_cast<size_t>(n / 2)] - offset
                                                  : ((values.front() + values.back()) >> 1) - offset;
            // Only a grey strictly below the threshold is black; one equal to it is white.
            row += grey[static_cast<size_t>(y * w + x)] < t ? '0' : '1';
        }
        rows.push_back(row);
    }
    return rows;
}

// Runs the real threshold into a separate destination and also checks that the source keeps its
// format.
std::vector<std::string> Local(int32_t w, const std::vector<uint8_t>& levels, int32_t winsize, TCVThreshMode mode,
                               int32_t offset)
{
    TCVBitmap source;
    FillGreys(source, w, levels);
    TCVBitmap dest;
    CVLocalBinarize(source, dest, winsize, mode, offset, nullptr, nullptr);
    EXPECT_EQ(dest.GetPixelFormat(), cv1g);
    EXPECT_EQ(source.GetPixelFormat(), cv24RGB);
    return BitRows(dest);
}

// Runs 45 combinations on a 9 x 7 picture. Size 30 reaches beyond the picture on every side, so
// every pixel is judged by the whole of it; the odd sizes check the rounding of the half width.
TEST(LocalThreshold, EachModeFollowsTheWindowReference)
{
    const std::vector<uint8_t> levels = Ramp(9 * 7, 53, 17);
    for (const TCVThreshMode mode : {cvtMean, cvtMedian, cvtMeanMinMax})
        for (const int32_t winsize : {2, 3, 4, 7, 30})
            for (const int32_t offset : {0, 9, -12})
                EXPECT_EQ(Local(9, levels, winsize, mode, offset), ReferenceLocal(levels, 9, winsize, mode, offset))
                    << int{mode} << " " << winsize << " " << offset;
}

TEST(LocalThreshold, UniformMinMaxIsWhiteAndTinyWindowsHoldAPixel)
{
    // Minimum and maximum are both 77, so the threshold is 77 too. As 77 is not below 77, every
    // pixel is white.
    EXPECT_EQ(Local(4, std::vector<uint8_t>(8, 77), 5, cvtMeanMinMax, 0), (std::vector<std::string>{"1111", "1111"}));
    // A 1 x 1 picture: the window of size 2 holds the pixel itself.
    EXPECT_EQ(Local(1, {90}, 2, cvtMean, 1), (std::vector<std::string>{"1"}));
    // Subtracting -1 raises the threshold to 91, so 90 is black. With the offset of 1 above it is
    // 89, and 90 is white.
    EXPECT_EQ(Local(1, {90}, 2, cvtMean, -1), (std::vector<std::string>{"0"}));
    // Sizes below 2 would hold no pixel: they count as 2.
    const std::vector<uint8_t> levels = Ramp(5 * 4, 71, 3);
    for (const int32_t winsize : {1, 0, -6})
        EXPECT_EQ(Local(5, levels, winsize, cvtMean, 0), Local(5, levels, 2, cvtMean, 0)) << winsize;
}

// Every format is judged by its grey as the library's conversion to cv8g gives it; the source stays as it was.
class LocalThresholdFormats : public testing::TestWithParam<TCVPixelFormat>
{
};

TEST_P(LocalThresholdFormats, JudgesTheGreyOfEveryFormatAndLeavesTheSource)
{
    const TCVPixelFormat format = GetParam();
    TCVBitmap source(11, 6, format);
    qm::test::WritePattern(source, 41);
    // The three channels differ, so taking the palette index itself as the grey would give other
    // results than the colour behind it.
    if (format == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            source.SetPalette(
                i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
    const std::vector<uint8_t> before = qm::test::PixelBytesOf(source);

    // The reference reads the greys through a separate conversion of a copy.
    TCVBitmap copy;
    copy.Assign(&source);
    TCVBitmap grey(11, 6, cv8g);
    // A cv8g copy needs no conversion and is assigned directly. The comma expression then supplies
    // true, so both branches fit the assertion.
    ASSERT_TRUE(format == cv8g ? (grey.AssignImage(copy), true) : grey.CopyAndConvertFormat(copy));
    std::vector<uint8_t> levels;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 11; ++x)
            levels.push_back(grey.GetScanLine(y)[x]);

    TCVBitmap dest;
    CVLocalBinarize(source, dest, 4, cvtMedian, 2, nullptr, nullptr);
    EXPECT_EQ(BitRows(dest), ReferenceLocal(levels, 11, 4, cvtMedian, 2));
    EXPECT_EQ(source.GetPixelFormat(), format);
    EXPECT_EQ(qm::test::PixelBytesOf(source), before);

    // In place, the picture itself becomes the result.
    CVLocalBinarize(source, source, 4, cvtMedian, 2, nullptr, nullptr);
    EXPECT_EQ(source.GetPixelFormat(), cv1g);
    // The result must equal that of the separate destination. It would not if rows already written
    // were read again as neighbours of later pixels.
    EXPECT_EQ(BitRows(source), BitRows(dest));
}

INSTANTIATE_TEST_SUITE_P(All, LocalThresholdFormats, testing::ValuesIn(qm::test::kAllFormats),
                         [](const auto& info) { return qm::test::FormatName(info.param); });

TEST(LocalThreshold, ReportsEachRowByThePictureRule)
{
    TCVBitmap source;
    // Twelve levels at a width of 3 make four rows, so each row adds 100 / 4 = 25.
    FillGreys(source, 3, Ramp(12, 20, 0));
    TReportLog log;
    CVLocalBinarize(source, source, 3, cvtMean, 0, log.Event(), nullptr);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 25, 50, 75}));
}

// The methods ------------------------------------------------------------------------------------------------

struct MethodCase
{
    // Name becomes the last part of the test name. Method is the call on the processor, and
    // Routine is the bare conversion whose result it must match.
    const char* Name;
    // Compared exactly with the undo caption, including the argument in "ConvertToBWThreshold -1"
    // and the spelling in "ConvertToBW_FloyedSteinberg", which differs from the method's name.
    std::string Caption;
    std::function<void(TCorvaneProc&)> Method;
    std::function<void(TCVBitmap&)> Routine;
};

// GoogleTest finds this by argument lookup and prints the name on failure instead of the raw bytes
// of the struct.
void PrintTo(const MethodCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Method and Routine of one entry must use the same arguments, such as 5, cvtMean and 3 for the
// local threshold. If only one is changed, the comparison fails without a fault in the code.
const MethodCase kMethods[] = {
    {"Ordered", "ConvertToBWOrdered", [](TCorvaneProc& p) { p.ConvertToBWOrdered(); },
     [](TCVBitmap& b) {
         TProgressRec none;
         _ConvertToBWOrdered(b, none);
     }},
    {"Threshold", "ConvertToBWThreshold -1", [](TCorvaneProc& p) { p.ConvertToBWThreshold(-1); },
     [](TCVBitmap& b) {
         TProgressRec none;
         _ConvertToBWThreshold(b, -1, none);
     }},
    {"FloydSteinberg", "ConvertToBW_FloyedSteinberg", [](TCorvaneProc& p) { p.ConvertToBW_FloydSteinberg(); },
     [](TCVBitmap& b) { _CVfsdither(b, nullptr, nullptr); }},
    {"LocalThreshold", "ConvertToBWLocalThreshold", [](TCorvaneProc& p) { p.ConvertToBWLocalThreshold(5, cvtMean, 3); },
     [](TCVBitmap& b) { CVLocalBinarize(b, b, 5, cvtMean, 3, nullptr, nullptr); }},
};

// Each test starts with a 10 x 8 grey cv24RGB picture in a view, with auto undo on, so a method
// call is expected to leave one undo entry.
class BWMethod : public qm::test::BitmapTest, public testing::WithParamInterface<MethodCase>
{
protected:
    BWMethod()
    {
        FillGreys(view->Picture(), 10, Ramp(10 * 8, 29, 6));
        proc->SetAttachedCorvane(view.get());
        proc->SetAutoUndo(true);
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<qm::test::TViewDouble> view = MakeComponent<qm::test::TViewDouble>(qm::test::TViewKind::Picture);
};

TEST_P(BWMethod, ConvertsTheWholePictureWithItsUndoEntryProgressAndFinish)
{
    const MethodCase& m = GetParam();
    // The expected picture comes from running the bare routine on a copy, made before the method
    // changes the original.
    TCVBitmap expected;
    expected.Assign(&view->Picture());
    m.Routine(expected);
    const std::vector<uint8_t> before = qm::test::PixelBytesOf(view->Picture());
    // A selection does not narrow the conversion.
    view->SelectMask(10, 8, 1);
    // A single selected pixel would leave almost the whole picture unconverted if the method
    // honoured the selection.
    view->Mask.SetPixel(2, 2, 1);
    view->Mask.SyncRect();
    TReportLog log;
    log.Listen(*proc);

    m.Method(*proc);
    ASSERT_EQ(view->Picture().GetPixelFormat(), cv1g);
    EXPECT_EQ(BitRows(view->Picture()), BitRows(expected));
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), m.Caption);
    EXPECT_EQ(log.Finished, 1);
    ASSERT_GE(log.Values.size(), 9u); // the rows, then the finish step's 100
    EXPECT_EQ(log.Values.back(), 100);
    for (TObject* sender : log.Senders)
        EXPECT_EQ(sender, proc.get());
    EXPECT_EQ(view->UpdateCount, 1);

    // The undo must restore both the format and the pixel bytes from before the one-bit
    // conversion.
    proc->Undo(false);
    EXPECT_EQ(view->Picture().GetPixelFormat(), cv24RGB);
    EXPECT_EQ(qm::test::PixelBytesOf(view->Picture()), before);
}

TEST_P(BWMethod, AGreyPictureIsConvertedFirstOrLeftWhenConversionIsOff)
{
    const MethodCase& m = GetParam();
    TCVBitmap& picture = view->Picture();
    picture.Allocate(6, 5, cv8g);
    // A white picture has to come out white from all four methods, so one expected row serves
    // every case.
    picture.Fill(255);
    // With conversion off, the method must do nothing to a cv8g picture and must not leave an undo
    // entry either.
    proc->SetAutoConvertFormat(false);
    m.Method(*proc);
    EXPECT_EQ(picture.GetPixelFormat(), cv8g);
    EXPECT_EQ(proc->GetUndoCount(), 0);

    proc->SetAutoConvertFormat(true);
    m.Method(*proc);
    ASSERT_EQ(picture.GetPixelFormat(), cv1g);
    EXPECT_EQ(BitRows(picture)[4], "111111");
    proc->Undo(false);
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB); // the entry is taken after the conversion
}

TEST_P(BWMethod, AFileBackedPictureGivesTheSameResult)
{
    const MethodCase& m = GetParam();
    TCVBitmap picture;
    qm::test::AllocateIn(picture, qm::test::TPlace::File, 10, 8, cv24RGB);
    // Without this check the test could pass on a picture that had ended up in memory, and would
    // then say nothing about file-backed ones.
    ASSERT_TRUE(qm::test::IsIn(picture, qm::test::TPlace::File));
    qm::test::WritePattern(picture, 77);
    TCVBitmap expected(10, 8, cv24RGB);
    qm::test::WritePattern(expected, 77);
    m.Routine(expected);
    // A separate processor attached straight to the bitmap, so this test also runs the methods
    // without a view.
    TComponentPtr<TCorvaneProc> own = MakeComponent<TCorvaneProc>(nullptr);
    own->SetAttachedCVBitmap(&picture);
    m.Method(*own);
    // Detached before the local picture is read and goes out of scope.
    own->SetAttachedCVBitmap(nullptr);
    EXPECT_EQ(BitRows(picture), BitRows(expected));
}

INSTANTIATE_TEST_SUITE_P(Methods, BWMethod, testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
