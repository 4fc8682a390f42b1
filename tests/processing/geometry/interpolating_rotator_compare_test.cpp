// The bilinear and bicubic rotator byte for byte and report for report against its earlier form kept in
// interpolating_rotator_reference.cpp: angles on both sides of the quarter turns, odd sizes down to 1 x 1, each
// format it takes with and without an alpha channel, noisy and flat pictures, on one thread and on several.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "interpolating_rotator_reference.h"
#include "processing/geometry/interpolating_rotator.h"
#include "processing/parallel/row_bands.h"
#include "processing/resample/resample_test_support.h"
#include "processing/size_cases.h"

namespace {

using qm::test::PixelBytes;
using qm::test::RandomPicture;

using TSize = qm::test::TPictureSize;

const TSize kTurnSizes[] = {{1, 1}, {2, 3}, {1, 9}, {9, 1}, {7, 5}, {13, 11}, {40, 23}, {3, 50}};
const double kAngles[] = {30, -30, 0.5, 89.9, 90, 180, 270, 359.9, -12.5};

struct TTurnRun
{
    int32_t W = 0, H = 0;
    std::vector<uint8_t> Bytes;
    std::vector<uint8_t> Alpha;
    std::vector<int32_t> Progress;
};

// The picture, its alpha channel when it has one, and the reports of a rotation of a copy.
template <typename F>
TTurnRun RunOn(TCVBitmap& source, F rotate)
{
    TCVBitmap picture;
    picture.Assign(&source);
    TTurnRun run;
    rotate(picture, [&](TObject*, int32_t p) { run.Progress.push_back(p); });
    run.W = picture.GetWidth();
    run.H = picture.GetHeight();
    run.Bytes = PixelBytes(picture);
    if (picture.GetHasAlphaChannel())
        run.Alpha = PixelBytes(*picture.GetAlphaChannel());
    return run;
}

void ExpectSame(const TTurnRun& before, const TTurnRun& now)
{
    EXPECT_EQ(now.W, before.W);
    EXPECT_EQ(now.H, before.H);
    EXPECT_EQ(now.Bytes, before.Bytes);
    EXPECT_EQ(now.Alpha, before.Alpha);
    EXPECT_EQ(now.Progress, before.Progress);
}

// A noisy picture, or a flat one (every pixel the same, so the edges blend between two values only).
std::unique_ptr<TCVBitmap> Picture(const TSize& s, TCVPixelFormat format, bool flat, uint32_t seed)
{
    auto picture = RandomPicture(s.W, s.H, format, seed);
    if (flat)
        picture->Fill(static_cast<double>(seed % 256));
    return picture;
}

// The kinds of 24-bit picture: noise, noise with a noisy alpha channel, flat with an alpha channel.
enum class TTurnPicture
{
    Noise,
    NoiseAlpha,
    FlatAlpha,
};

TEST(InterpolatingRotatorCompare, TwentyFourBitSameBytesAlphaAndProgressAsBefore)
{
    uint32_t seed = 1;
    for (const TCVAntialiasMode mode : {cvrBilinear, cvrBicubic})
        for (const TTurnPicture kind : {TTurnPicture::Noise, TTurnPicture::NoiseAlpha, TTurnPicture::FlatAlpha})
            for (const double angle : kAngles)
                for (const TSize& s : kTurnSizes) {
                    const auto source = Picture(s, cv24RGB, kind == TTurnPicture::FlatAlpha, seed++);
                    if (kind != TTurnPicture::Noise)
                        source->SetAlphaChannel(RandomPicture(s.W, s.H, cv8g, seed++));
                    // A background whose three bytes differ, so a swapped pair shows.
                    const auto background = static_cast<TColor>(0x102030 + seed * 0x010305 % 0xEFCFDF);
                    qm::SetProcessingThreadCount(1);
                    const TTurnRun before = RunOn(*source, [&](TCVBitmap& b, const TCVProgressEvent& report) {
                        qm::test::reference::InterpolatingRotate(b, angle, background, mode, report);
                    });
                    for (const int32_t threads : {1, 2, 6}) {
                        SCOPED_TRACE(testing::Message()
                                     << "threads " << threads << " mode " << int{mode} << " kind "
                                     << static_cast<int>(kind) << " angle " << angle << " " << s.W << "x" << s.H);
                        qm::SetProcessingThreadCount(threads);
                        const TTurnRun now = RunOn(*source, [&](TCVBitmap& b, const TCVProgressEvent& report) {
                            _CVQRotate(b, angle, background, mode, report);
                        });
                        ExpectSame(before, now);
                    }
                    qm::SetProcessingThreadCount(0);
                }
}

TEST(InterpolatingRotatorCompare, EightBitSameBytesAsBefore)
{
    uint32_t seed = 7;
    for (const TCVPixelFormat format : {cv8g, cv8p})
        for (const TCVAntialiasMode mode : {cvrBilinear, cvrBicubic})
            for (const double angle : kAngles)
                for (const TSize& s : kTurnSizes) {
                    const auto source = Picture(s, format, false, seed++);
                    const auto level = static_cast<int32_t>(seed * 37 % 256);
                    qm::SetProcessingThreadCount(1);
                    const TTurnRun before = RunOn(*source, [&](TCVBitmap& b, const TCVProgressEvent&) {
                        qm::test::reference::InterpolatingRotate8(b, angle, level, mode);
                    });
                    for (const int32_t threads : {1, 2, 6}) {
                        SCOPED_TRACE(testing::Message() << "threads " << threads << " format " << format << " mode "
                                                        << int{mode} << " angle " << angle << " " << s.W << "x" << s.H);
                        qm::SetProcessingThreadCount(threads);
                        const TTurnRun now = RunOn(*source, [&](TCVBitmap& b, const TCVProgressEvent&) {
                            _CVQRotate8(b, angle, level, mode);
                        });
                        ExpectSame(before, now);
                    }
                    qm::SetProcessingThreadCount(0);
                }
}

} // namespace
