// Skew and orientation of pages: the Hough transform's refusals and edge cases, coarse skew of text pages made by
// ImageMagick, the row-profile fitness and the orientation of a turned page.
#include "processing/analysis/skew.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "support/byte_fixtures.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using qm::test::TReportLog;

// A binary PBM file (1 = black) as a cv1g picture (a set bit is white).
void LoadPbm(const std::string& name, TCVBitmap& b)
{
    const std::vector<uint8_t> file = qm::test::ReadFileBytes(qm::test::TestDataDir() + "/skew/" + name);
    ASSERT_GT(file.size(), 2u);
    ASSERT_EQ(file[0], 'P');
    ASSERT_EQ(file[1], '4');
    size_t pos = 2;
    const auto number = [&]() {
        while (pos < file.size() && (std::isspace(file[pos]) || file[pos] == '#')) {
            if (file[pos] == '#')
                while (pos < file.size() && file[pos] != '\n')
                    ++pos;
            ++pos;
        }
        int32_t v = 0;
        while (pos < file.size() && std::isdigit(file[pos]))
            v = v * 10 + (file[pos++] - '0');
        return v;
    };
    const int32_t w = number();
    const int32_t h = number();
    ++pos; // the single whitespace before the bits
    const size_t rowBytes = (static_cast<size_t>(w) + 7) / 8;
    ASSERT_EQ(file.size(), pos + rowBytes * static_cast<size_t>(h)) << name;
    ASSERT_TRUE(b.Allocate(w, h, cv1g));
    for (int32_t y = 0; y < h; ++y) {
        std::memset(b.GetScanLine(y), 0, static_cast<size_t>(b.GetRowLen()));
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t byte = file[pos + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8];
            b.SetPixels_cv1g(x, y, (byte & (0x80 >> (x % 8))) == 0);
        }
    }
}

// A white cv1g picture whose padding bits after each row's last pixel are clear.
void WhiteWithClearPadding(TCVBitmap& b, int32_t w, int32_t h)
{
    ASSERT_TRUE(b.Allocate(w, h, cv1g));
    for (int32_t y = 0; y < h; ++y) {
        std::memset(b.GetScanLine(y), 0, static_cast<size_t>(b.GetRowLen()));
        for (int32_t x = 0; x < w; ++x)
            b.SetPixels_cv1g(x, y, true);
    }
}

TEST(Hough, RefusesOrFindsNothingAsTheRulesSay)
{
    // One level line, long enough that a tenth of a degree moves its ends into other distance bins.
    TCVBitmap line;
    WhiteWithClearPadding(line, 640, 20);
    for (int32_t x = 0; x < 640; ++x)
        line.SetPixels_cv1g(x, 3, false);
    struct TCase
    {
        int32_t Range;
        double Precision;
        double Expected;
    };
    const TCase cases[] = {
        {20, 0.05, 0}, // truncated to 0.0: refused
        {20, 1.5, 0},  // coarser than a degree: refused
        {181, 1, 0},   // range past 180: refused
        {-1, 1, 0},    // negative range: refused
        {0, 1, -90},   // no angle bin searched
        {20, 1, 0},    // a level line
        {20, 0.19, 0}, // truncated to 0.1
        {180, 0.5, 0}, // the whole half turn
    };
    for (const TCase& c : cases) {
        TProgressRec progress;
        EXPECT_DOUBLE_EQ(_cvhough(line, progress, c.Range, c.Precision), c.Expected) << c.Range << " " << c.Precision;
    }
    TCVBitmap grey(640, 20, cv8g);
    TProgressRec progress;
    EXPECT_EQ(_cvhough(grey, progress, 20, 1), 0) << "only cv1g pictures are measured";
}

TEST(Hough, AnAllWhitePageCastsNoVoteEvenWithClearPaddingBits)
{
    // 9 columns leave 23 clear padding bits in every row; counted as dark pixels they would vote for lines.
    TCVBitmap page;
    WhiteWithClearPadding(page, 9, 30);
    TReportLog log;
    TProgressRec progress = log.Record(&page);
    EXPECT_EQ(_cvhough(page, progress, 40, 1), -90);
    ASSERT_EQ(log.Values.size(), 30u);
    for (size_t y = 0; y < log.Values.size(); ++y)
        EXPECT_EQ(log.Values[y], static_cast<int32_t>(static_cast<double>(y) * (100.0 / 30))) << y;
}

TEST(Hough, RoundsFixedPointHalvesAwayFromZero)
{
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 0}, {65535, 0}, {65536, 1}, {-65535, 0}, {-65536, -1}, {196608, 2}, {-196608, -2}, {131072 * 5, 5},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(qm::RoundShift17(value), expected) << value;
}

TEST(CoarseSkew, TextPagesGiveTheAngleThatLevelsThem)
{
    struct TCase
    {
        const char* File;
        double Angle;
    };
    // ImageMagick turns clockwise for positive angles; the angle that levels the page is counted the other way.
    const TCase pages[] = {{"level.pbm", 0}, {"rot+3.pbm", 3}, {"rot-7.pbm", -7}};
    for (const TCase& page : pages) {
        TCVBitmap b;
        LoadPbm(page.File, b);
        for (double precision : {1.0, 0.5, 0.2}) {
            const double angle = _CVSkewDetection(b, 0, 30, precision, false);
            EXPECT_NEAR(angle, page.Angle, precision) << page.File << " at " << precision;
        }
    }
}

TEST(CoarseSkew, ResampledAndEdgeDetectedPagesKeepTheAngle)
{
    TCVBitmap b;
    LoadPbm("rot-7.pbm", b);
    TCVBitmap before;
    before.Assign(&b);
    EXPECT_NEAR(_CVSkewDetection(b, 600, 30, 0.5, false), -7, 0.5);
    EXPECT_NEAR(_CVSkewDetection(b, 600, 30, 0.5, true), -7, 0.5);
    EXPECT_NEAR(_CVSkewDetection(b, 0, 30, 0.5, true), -7, 0.5);
    EXPECT_EQ(qm::test::PixelBytesOf(b), qm::test::PixelBytesOf(before)) << "the page itself is not changed";

    // A colour page is always edge-detected; resampled without edges it is not 1-bit and gives 0.
    TCVBitmap colour;
    ASSERT_TRUE(colour.Allocate(b.GetWidth(), b.GetHeight(), cv24RGB));
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            colour.SetPixels_cv24RGB(x, y, b.GetPixels_cv1g(x, y) ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
    EXPECT_NEAR(_CVSkewDetection(colour, 0, 30, 0.5, false), -7, 0.5);
    EXPECT_EQ(_CVSkewDetection(colour, 600, 30, 0.5, false), 0);
}

TEST(CoarseSkew, TheComponentMeasuresThePictureAndFinishes)
{
    TCVBitmap b;
    LoadPbm("rot+3.pbm", b);
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TReportLog log;
    log.Listen(*proc);
    proc->SetAttachedCVBitmap(&b);
    EXPECT_NEAR(proc->SkewDetection(0, 20, 0.5, false), 3, 0.5);
    EXPECT_EQ(log.Finished, 1);
    ASSERT_FALSE(log.Values.empty());
    EXPECT_EQ(log.Values.back(), 100);
    EXPECT_EQ(proc->GetUndoCount(), 0);

    TCVBitmap cmyk(8, 8, cvCMYK);
    proc->SetAttachedCVBitmap(&cmyk);
    proc->SetAutoConvertFormat(false);
    EXPECT_EQ(proc->SkewDetection(0, 20, 0.5, false), 0);
    EXPECT_EQ(log.Finished, 1) << "a refused frame makes no finish step";
    proc->SetAttachedCVBitmap(nullptr);
}

TEST(FineSkew, TurnsTheEstimateUntilTheRowsAreSharpest)
{
    struct TCase
    {
        const char* File;
        double Base;
        double Angle;
    };
    // A base a degree or more off: the fine search finds the angle within its step.
    const TCase pages[] = {{"rot+3.pbm", 2, 3}, {"rot-7.pbm", -5.5, -7}, {"level.pbm", 1, 0}};
    for (const TCase& page : pages) {
        TCVBitmap b;
        LoadPbm(page.File, b);
        EXPECT_NEAR(_CVSkewDetectionFine(b, page.Base, 0.25, 4, false), page.Angle, 0.25) << page.File;
    }
    TCVBitmap b;
    LoadPbm("rot-7.pbm", b);
    EXPECT_NEAR(_CVSkewDetectionFine(b, -7.6, 0.2, 2, true), -7, 0.2) << "at the page's own size";
}

TEST(FineSkew, DegenerateStepsAndRangesGiveTheBaseAngle)
{
    TCVBitmap b;
    LoadPbm("rot+3.pbm", b);
    struct TCase
    {
        double Step;
        int32_t Range;
    };
    // Half the range or more tries the base angle only; range 0 tries none; a step of 0 or below would never move.
    const TCase cases[] = {{2, 4}, {5, 4}, {0.1, 0}, {0, 4}, {-0.5, 4}, {std::nan(""), 4}};
    for (const TCase& c : cases)
        EXPECT_EQ(_CVSkewDetectionFine(b, 1.5, c.Step, c.Range, false), 1.5) << c.Step << " " << c.Range;
    TCVBitmap grey(300, 40, cv8g);
    EXPECT_EQ(_CVSkewDetectionFine(grey, 2, 0.5, 4, false), 2) << "a format without a profile";

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TReportLog log;
    log.Listen(*proc);
    proc->SetAttachedCVBitmap(&b);
    EXPECT_NEAR(proc->SkewDetectionFine(2, 0.25, 4, false), 3, 0.25);
    EXPECT_EQ(log.Finished, 1);
    TCVBitmap cmyk(8, 8, cvCMYK);
    proc->SetAttachedCVBitmap(&cmyk);
    proc->SetAutoConvertFormat(false);
    EXPECT_EQ(proc->SkewDetectionFine(4.5, 0.25, 4, false), 4.5) << "the frame refuses";
    EXPECT_EQ(log.Finished, 1);
    proc->SetAttachedCVBitmap(nullptr);
}

TEST(FineSkew, TheWorkPictureIsAnEighthOfThePageAtLeast256Wide)
{
    struct TCase
    {
        int32_t Width;
        int32_t Height;
        int64_t WorkWidth;
        int64_t WorkHeight;
    };
    const TCase cases[] = {
        {2480, 3508, 310, 438}, // an eighth of a scanned page
        {1000, 1400, 256, 358}, // at least 256
        {16, 12, 256, 192},     // a small picture wider than high
        {100, 150, 256, 384},   // taller than wide: 256 wide as well, in proportion
        {100, 1000, 256, 2560},
    };
    for (const TCase& c : cases) {
        const qm::TCVPictureExtent work = qm::FineSkewWorkSize(c.Width, c.Height);
        EXPECT_EQ(work.Width, c.WorkWidth) << c.Width << " x " << c.Height;
        EXPECT_EQ(work.Height, c.WorkHeight) << c.Width << " x " << c.Height;
    }
}

// A strip too thin to show a line keeps the base angle at once, at its own size or the work picture's: a strip
// 256 wide would be 16 million rows high, and each angle tried would turn it again.
TEST(FineSkew, AStripTooThinToMeasureKeepsTheBaseAngle)
{
    for (const bool keepSize : {false, true})
        for (const TPoint size : {TPoint{1, 65535}, TPoint{65535, 1}, TPoint{7, 300}, TPoint{300, 7}}) {
            TCVBitmap strip(size.X, size.Y, cv24RGB);
            qm::test::WritePattern(strip, 5);
            EXPECT_EQ(_CVSkewDetectionFine(strip, 1.5, 0.5, 5, keepSize), 1.5) << size.X << " x " << size.Y;
        }
}

TEST(Orientation, ALevelPageIs0AndATurnedPage90)
{
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TReportLog log;
    log.Listen(*proc);
    TCVBitmap level;
    LoadPbm("level.pbm", level);
    proc->SetAttachedCVBitmap(&level);
    EXPECT_EQ(proc->CalcOrientation(), 0);
    TCVBitmap turned;
    LoadPbm("turned90.pbm", turned);
    proc->SetAttachedCVBitmap(&turned);
    EXPECT_EQ(proc->CalcOrientation(), 90);
    EXPECT_EQ(log.Finished, 2);

    // A format without density profiles has no orientation to tell.
    TCVBitmap grey(30, 10, cv8g);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 30; ++x)
            grey.SetPixels_cv8(x, y, static_cast<uint8_t>(x % 2 ? 0 : 255)); // columns alternate
    proc->SetAttachedCVBitmap(&grey);
    EXPECT_EQ(proc->CalcOrientation(), 0);
    proc->SetAttachedCVBitmap(nullptr);
}

TEST(Fitness, LevelTextScoresHigherThanSlantedText)
{
    TCVBitmap level;
    LoadPbm("level.pbm", level);
    TCVBitmap slanted;
    LoadPbm("rot+3.pbm", slanted);
    const int64_t levelFitness = _CVCalcVertOrientationFitness(level);
    EXPECT_GT(levelFitness, 2 * _CVCalcVertOrientationFitness(slanted));

    // Rows 0, 1000, 0, 1000 (after scaling): three steps of 1000.
    TCVBitmap stripes;
    ASSERT_TRUE(stripes.Allocate(4, 4, cv24RGB));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            stripes.SetPixels_cv24RGB(x, y, y % 2 ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
    EXPECT_EQ(_CVCalcVertOrientationFitness(stripes), 3'000'000);
    TCVBitmap grey(4, 4, cv8g);
    EXPECT_EQ(_CVCalcVertOrientationFitness(grey), 0);
}

} // namespace
