// The area resampler (bilinear and bicubic, bytes and words) byte for byte and report for report against its
// earlier form kept in resample_area_reference.cpp, on sizes that reach every walk mode and edge.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "processing/parallel/row_bands.h"
#include "processing/reference_compare.h"
#include "processing/resample/resample.h"
#include "processing/resample/resample_area.h"
#include "processing/size_cases.h"
#include "resample_area_reference.h"
#include "resample_test_support.h"

namespace {

using qm::test::PixelBytes;
using qm::test::RandomPicture;
using qm::test::TResize;

// 1 x 1, single rows and columns, odd up- and down-scales on each axis and mixed, identity and large ratios.
const TResize kAreaResizes[] = {
    {1, 1, 1, 1},     {1, 1, 5, 3},    {1, 9, 1, 4},     {1, 4, 1, 11},    {9, 1, 4, 1},   {4, 1, 11, 1},
    {1, 7, 3, 5},     {7, 1, 5, 3},    {5, 5, 1, 1},     {7, 5, 7, 5},     {13, 11, 5, 3}, {5, 3, 13, 11},
    {13, 5, 5, 11},   {5, 13, 11, 5},  {37, 29, 12, 10}, {12, 10, 37, 29}, {3, 2, 31, 23}, {31, 23, 3, 2},
    {17, 19, 16, 20}, {100, 7, 33, 7}, {64, 48, 16, 12}, {16, 12, 64, 48}, {2, 2, 3, 3},   {3, 3, 2, 2},
};

using TRun = qm::test::TFilterRun;

using TAreaResampler = void (*)(TCVBaseBitmap&, TCVBaseBitmap&, int32_t, const TCVProgressEvent&, TObject*);

TRun RunOn(TCVBitmap& source, const TResize& s, TCVPixelFormat format, int32_t bicubic, TAreaResampler resampler)
{
    TCVBitmap dest(s.W2, s.H2, format);
    TRun run;
    resampler(
        source, dest, bicubic, [&](TObject*, int32_t p) { run.Progress.push_back(p); }, nullptr);
    run.Bytes = PixelBytes(dest);
    return run;
}

TAreaResampler Current(TCVPixelFormat format)
{
    return format == cv16g || format == cv48RGB ? &_CVQResampleWords : &_CVQResampleBytes;
}

TAreaResampler Reference(TCVPixelFormat format)
{
    return format == cv16g || format == cv48RGB ? &qm::test::reference::ResampleWords
                                                : &qm::test::reference::ResampleBytes;
}

// Every accepted format, both filters, every size, on one thread and on several, with and without the wide
// vector loops: the same bytes and reports.
TEST(ResampleAreaCompare, SameBytesAndProgressAsBefore)
{
    uint32_t seed = 1;
    for (const bool wide : {true, false})
        for (const int32_t threads : {1, 4})
            for (const TCVPixelFormat format : {cv8g, cv24RGB, cv16g, cv48RGB})
                for (const int32_t bicubic : {0, 1})
                    for (const TResize& s : kAreaResizes) {
                        SCOPED_TRACE(testing::Message() << "format " << format << " bicubic " << bicubic << " threads "
                                                        << threads << (wide ? " wide" : " baseline") << " " << s.W
                                                        << "x" << s.H << " -> " << s.W2 << "x" << s.H2);
                        qm::SetProcessingThreadCount(threads);
                        qm::AllowWideVectorsInAreaResampling(wide);
                        const auto source = RandomPicture(s.W, s.H, format, seed++);
                        const TRun before = RunOn(*source, s, format, bicubic, Reference(format));
                        const TRun now = RunOn(*source, s, format, bicubic, Current(format));
                        qm::SetProcessingThreadCount(0);
                        qm::AllowWideVectorsInAreaResampling(true);
                        EXPECT_EQ(now.Bytes, before.Bytes);
                        EXPECT_EQ(now.Progress, before.Progress);
                    }
}

// Extreme values and flat areas: the cubic's clamping at 0 and the top, and sums landing on exact halves.
TEST(ResampleAreaCompare, ClampedAndFlatPictures)
{
    for (const TCVPixelFormat format : {cv8g, cv24RGB, cv16g, cv48RGB})
        for (const int32_t bicubic : {0, 1})
            for (const TResize& s : {TResize{9, 7, 23, 17}, TResize{23, 17, 9, 7}, TResize{6, 6, 9, 4}}) {
                SCOPED_TRACE(testing::Message() << "format " << format << " bicubic " << bicubic << " " << s.W << "x"
                                                << s.H << " -> " << s.W2 << "x" << s.H2);
                TCVBitmap source(s.W, s.H, format);
                for (int32_t y = 0; y < s.H; ++y) {
                    uint8_t* row = source.GetScanLine(y);
                    for (int64_t i = 0; i < source.GetRowLen(); ++i)
                        row[i] = ((i / 3 + y) % 4) < 2 ? 0 : 255; // hard edges overshoot under the cubic
                }
                EXPECT_EQ(RunOn(source, s, format, bicubic, Current(format)).Bytes,
                          RunOn(source, s, format, bicubic, Reference(format)).Bytes);
            }
}

// A 24-bit picture with an alpha channel through the dispatcher: the colours (grey under transparent pixels)
// as the earlier resampler gives them, the alpha channel resampled beside them.
TEST(ResampleAreaCompare, WithAlphaChannel)
{
    for (const TResampleFilter filter : {rfBilinear, rfBicubic})
        for (const TResize& s :
             {TResize{13, 11, 5, 3}, TResize{5, 3, 13, 11}, TResize{1, 1, 4, 4}, TResize{7, 1, 3, 2}}) {
            SCOPED_TRACE(testing::Message()
                         << "filter " << filter << " " << s.W << "x" << s.H << " -> " << s.W2 << "x" << s.H2);
            const auto source = RandomPicture(s.W, s.H, cv24RGB, 7);
            const auto alpha = RandomPicture(s.W, s.H, cv8g, 8);
            for (int32_t y = 0; y < s.H; ++y)
                for (int32_t x = 0; x < s.W; ++x)
                    source->SetAlpha(x, y, x % 2 == 0 ? 0 : alpha->GetScanLine(y)[x]);

            TCVBitmap painted;
            painted.Assign(source.get());
            _CVSetAlpha0Color(painted, TRGB{128, 128, 128});
            TCVBitmap expected(s.W2, s.H2, cv24RGB);
            qm::test::reference::ResampleBytes(painted, expected, filter == rfBicubic ? 1 : 0);

            TCVBitmap dest(s.W2, s.H2, cv24RGB);
            dest.GetAlphaChannel();
            _CVResampleCVBitmap(*source, dest, filter);
            EXPECT_EQ(PixelBytes(dest), PixelBytes(expected));
            ASSERT_TRUE(dest.GetHasAlphaChannel());
            EXPECT_EQ(dest.GetAlphaChannel()->GetWidth(), s.W2);
        }
}

} // namespace
