// The kernel resampler byte for byte and report for report against its two-pass form kept in
// resample_kernel_reference.cpp, on heights that span several chunks of destination rows (reducing, enlarging,
// single rows), every kernel and layout, on one thread and on several.
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "processing/parallel/row_bands.h"
#include "processing/resample/resample_kernel.h"
#include "processing/resample/row_window.h"
#include "processing/size_cases.h"
#include "resample_kernel_reference.h"
#include "resample_test_support.h"

namespace {

using qm::test::kRingSettings;
using qm::test::PixelBytes;
using qm::test::RandomPicture;
using qm::test::TResize;
using qm::test::TRingSetting;

// Band-sized and larger destinations: windows that overlap between bands, reach both mirrored edges, and
// outgrow the rows a thread holds; a 1-row source and destination; an enlargement across many bands.
const TResize kKernelResizes[] = {
    {5, 300, 3, 130}, {7, 200, 4, 150}, {3, 70, 2, 200}, {2, 300, 2, 64},  {40, 260, 17, 65},
    {9, 2, 4, 129},   {6, 1, 13, 1},    {1, 150, 1, 7},  {4, 129, 5, 128},
};

struct TLayouts
{
    TCVPixelFormat SourceFormat, DestFormat;
    qm::TKernelLayout Source, Dest;
};

const TLayouts kLayouts[] = {
    {cv24RGB, cv24RGB, qm::TKernelLayout::Rgb24, qm::TKernelLayout::Rgb24},
    {cv8g, cv8g, qm::TKernelLayout::Grey8, qm::TKernelLayout::Grey8},
    {cv1g, cv24RGB, qm::TKernelLayout::Bits1, qm::TKernelLayout::GreyAsRgb24},
};

// Threads, and the ring of horizontal-pass rows: the default (one chunk for these sizes), the fewest rows a
// destination row needs (a chunk for nearly every row), and a few dozen rows (chunks sharing rows).
using TResampler = void (*)(TCVBaseBitmap&, qm::TKernelLayout, TCVBaseBitmap&, qm::TKernelLayout,
                            const qm::TResampleKernel&, const TCVProgressEvent&, TObject*);

std::pair<std::vector<uint8_t>, std::vector<int32_t>> RunOn(TCVBitmap& source, const TResize& s, const TLayouts& l,
                                                            const qm::TResampleKernel& kernel, TResampler resampler)
{
    TCVBitmap dest(s.W2, s.H2, l.DestFormat);
    qm::test::ProgressLog log;
    resampler(source, l.Source, dest, l.Dest, kernel, log.Event(), &log.Sender);
    return {PixelBytes(dest), log.Values};
}

TEST(KernelResamplerCompare, SameBytesAndProgressAsTheWholeIntermediate)
{
    uint32_t seed = 3;
    for (const TLayouts& l : kLayouts)
        for (int32_t filter = rfTriangle; filter <= rfLinear; ++filter)
            for (const TResize& s : kKernelResizes) {
                const qm::TResampleKernel& kernel = *qm::ResampleKernelOf(static_cast<TResampleFilter>(filter));
                const auto source = RandomPicture(s.W, s.H, l.SourceFormat, seed++);
                qm::SetProcessingThreadCount(1);
                const auto before = RunOn(*source, s, l, kernel, &qm::test::reference::KernelResample);
                for (const TRingSetting& setting : kRingSettings) {
                    SCOPED_TRACE(testing::Message() << "threads " << setting.Threads << " ring " << setting.RingBytes
                                                    << " format " << l.SourceFormat << " filter " << filter << " "
                                                    << s.W << "x" << s.H << " -> " << s.W2 << "x" << s.H2);
                    qm::SetProcessingThreadCount(setting.Threads);
                    qm::SetSeparableRingBytes(setting.RingBytes);
                    const auto now = RunOn(*source, s, l, kernel, &qm::KernelResample);
                    EXPECT_EQ(now.first, before.first);
                    EXPECT_EQ(now.second, before.second);
                }
                qm::SetProcessingThreadCount(0);
                qm::SetSeparableRingBytes(0);
            }
}

} // namespace
