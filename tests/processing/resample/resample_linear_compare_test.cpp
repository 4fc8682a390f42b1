// The 24-bit and 8-bit fast linear resampler byte for byte and report for report against its two-pass form kept
// in resample_linear_reference.cpp: reductions whose windows run from 1 to well past 8 pixels, enlargements,
// each axis on its own and mixed, same-width and same-height, single rows and columns, heights across several
// chunks of destination rows, on one thread and on several, with and without the vector loops.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "processing/parallel/row_bands.h"
#include "processing/reference_compare.h"
#include "processing/resample/resample_linear.h"
#include "processing/resample/row_window.h"
#include "processing/size_cases.h"
#include "resample_linear_reference.h"
#include "resample_test_support.h"

namespace {

using qm::test::kRingSettings;
using qm::test::PixelBytes;
using qm::test::RandomPicture;
using qm::test::TResize;
using qm::test::TRingSetting;

// The last dozen: whole steps 2 .. 8 over rows long enough for the four-window loop, its tail and the irregular
// last column, steps past what the vector loop takes, and sizes one off a multiple; then one-byte rows whose
// steps of 5 and 6 take the four-window loop to the end of the result row.
const TResize kLinearResizes[] = {
    {1, 1, 3, 2},      {5, 1, 2, 1},     {1, 7, 1, 3},      {24, 16, 6, 4},   {100, 9, 7, 3},   {9, 100, 3, 7},
    {13, 11, 5, 3},    {7, 5, 13, 11},   {13, 5, 5, 11},    {5, 13, 11, 5},   {17, 19, 17, 5},  {17, 19, 4, 19},
    {31, 300, 9, 130}, {8, 70, 20, 200}, {37, 600, 30, 65}, {64, 48, 16, 12}, {27, 27, 10, 10}, {10, 10, 27, 27},
    {200, 9, 100, 3},  {90, 12, 30, 4},  {120, 20, 30, 5},  {101, 21, 25, 5}, {60, 8, 12, 2},   {175, 9, 25, 3},
    {96, 8, 12, 2},    {160, 17, 16, 2}, {121, 40, 30, 10}, {16, 16, 4, 4},   {19, 4, 4, 1},    {4001, 3, 1000, 1},
    {120, 4, 24, 1},   {144, 4, 24, 1},
};

// Threads, and the ring of horizontal-pass rows: the default (one chunk for these sizes), the fewest rows a
// destination row needs (a chunk for nearly every row), and a few dozen rows (chunks sharing rows).
using TRun = qm::test::TFilterRun;

template <typename F>
TRun RunOn(TCVBitmap& source, const TResize& s, F resample)
{
    TCVBitmap dest(s.W2, s.H2, source.GetPixelFormat());
    TRun run;
    resample(source, dest, [&](TObject*, int32_t p) { run.Progress.push_back(p); });
    run.Bytes = PixelBytes(dest);
    return run;
}

// Noise of only 0 and 255 as well as plain noise: windows of all 255 reach the largest sums the quotients take.
std::unique_ptr<TCVBitmap> SourceOf(const TResize& s, TCVPixelFormat format, uint32_t seed)
{
    auto source = RandomPicture(s.W, s.H, format, seed);
    if (seed % 2 == 0)
        for (int32_t y = 0; y < s.H; ++y)
            for (int64_t i = 0; i < source->GetRowLen(); ++i)
                source->GetScanLine(y)[i] = source->GetScanLine(y)[i] < 64 ? 0 : 255;
    return source;
}

TEST(ResampleLinearCompare, SameBytesAndProgressAsTheWholeIntermediate)
{
    uint32_t seed = 11;
    for (const bool vectors : {true, false})
        for (const TCVPixelFormat format : {cv24RGB, cv8g})
            for (const TResize& s : kLinearResizes) {
                const auto source = SourceOf(s, format, seed++);
                qm::AllowVectorLinearReduction(vectors);
                qm::SetProcessingThreadCount(1);
                const TRun before = RunOn(*source, s, [&](TCVBitmap& from, TCVBitmap& to, const TCVProgressEvent& p) {
                    if (format == cv24RGB)
                        qm::test::reference::ResampleLinear(from, to, p);
                    else
                        qm::test::reference::ResampleLinearAlpha(from, to, p);
                });
                for (const TRingSetting& setting : kRingSettings) {
                    SCOPED_TRACE(testing::Message() << "vectors " << vectors << " threads " << setting.Threads
                                                    << " ring " << setting.RingBytes << " format " << format << " "
                                                    << s.W << "x" << s.H << " -> " << s.W2 << "x" << s.H2);
                    qm::SetProcessingThreadCount(setting.Threads);
                    qm::SetSeparableRingBytes(setting.RingBytes);
                    const TRun now = RunOn(*source, s, [&](TCVBitmap& from, TCVBitmap& to, const TCVProgressEvent& p) {
                        if (format == cv24RGB)
                            _ResampleLinearEx(from, to, p);
                        else
                            _ResampleLinearAlpha(from, to, p);
                    });
                    EXPECT_EQ(now.Bytes, before.Bytes);
                    EXPECT_EQ(now.Progress, before.Progress);
                }
                qm::SetProcessingThreadCount(0);
                qm::SetSeparableRingBytes(0);
            }
    qm::AllowVectorLinearReduction(true);
}

} // namespace
