// Lossless JPEG transforms against jpegtran's results for the same files, the whole-iMCU crop rule, and the
// inputs a transform refuses.
#include "codecs/jpeg/jpeg_transform.h"

#include "core/base/streams.h"
#include "platform/base/streams.h"
#include "support/byte_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

using qm::test::JpegToolsFixture;
using qm::test::TBytes;

struct TResult
{
    TBytes Bytes;
    bool Aborted = false;
};

TResult Transform(const TBytes& Input, TCVJpegTransform T, bool Grey = false, TCVJpegCopyMarkers Copy = jcCopyNone,
                  TRect Cut = {})
{
    TCVMemStream in(Input.data(), static_cast<int32_t>(Input.size()));
    TMemoryStream out;
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    CVJpegLosslessTransform(&in, &out, progress, T, Grey, Copy, Cut);
    return {TBytes(out.GetMemory(), out.GetMemory() + out.GetSize()), aborting.load()};
}

// Width and height from the frame header.
std::pair<int, int> FrameSize(const TBytes& Jpeg)
{
    for (size_t p = 2; p + 9 < Jpeg.size();) {
        if (Jpeg[p] != 0xFF)
            return {0, 0};
        const uint8_t code = Jpeg[p + 1];
        if (code >= 0xC0 && code <= 0xC2)
            return {(Jpeg[p + 7] << 8) | Jpeg[p + 8], (Jpeg[p + 5] << 8) | Jpeg[p + 6]};
        p += 2 + ((Jpeg[p + 2] << 8) | Jpeg[p + 3]);
    }
    return {0, 0};
}

// The first offset at which two byte strings differ, for a readable failure.
std::string FirstDifference(const TBytes& A, const TBytes& B)
{
    size_t i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i])
        ++i;
    return "sizes " + std::to_string(A.size()) + " and " + std::to_string(B.size()) + ", first difference at " +
           std::to_string(i);
}

struct TReferenceCase
{
    const char* Input;
    TCVJpegTransform Transform;
    bool Grey;
    TCVJpegCopyMarkers Copy;
    const char* Expected; // jpegtran's result
};

class JpegTransformMatchesJpegtran : public testing::TestWithParam<TReferenceCase>
{
};

TEST_P(JpegTransformMatchesJpegtran, ByteForByte)
{
    const TReferenceCase& c = GetParam();
    const TResult result = Transform(JpegToolsFixture(c.Input), c.Transform, c.Grey, c.Copy);
    ASSERT_FALSE(result.Aborted);
    const TBytes expected = JpegToolsFixture(c.Expected);
    EXPECT_TRUE(result.Bytes == expected) << c.Expected << ": " << FirstDifference(result.Bytes, expected);
}

std::vector<TReferenceCase> ReferenceCases()
{
    struct TNamed
    {
        TCVJpegTransform Transform;
        const char* Suffix;
    };
    const TNamed transforms[] = {{jtHorizFlip, "hflip"},       {jtVertFlip, "vflip"}, {jtTranspose, "transpose"},
                                 {jtTransverse, "transverse"}, {jtRotate90, "rot90"}, {jtRotate180, "rot180"},
                                 {jtRotate270, "rot270"}};
    // 4:2:0, 4:2:2 with partial iMCUs both ways, progressive 4:2:0, and grey.
    static const std::vector<std::string> inputs = {"c420-100x60", "c422-75x45", "prog-61x47", "grey-70x50"};
    static std::deque<std::string> names; // the cases keep pointers into it: a deque never moves its strings
    std::vector<TReferenceCase> cases;
    for (const std::string& input : inputs)
        for (const TNamed& t : transforms) {
            names.push_back(input + ".jpg");
            const char* in = names.back().c_str();
            names.push_back(input + ".jpegtran-" + t.Suffix + ".jpg");
            cases.push_back({in, t.Transform, false, jcCopyNone, names.back().c_str()});
        }
    cases.push_back({"c420-100x60.jpg", jtNone, false, jcCopyNone, "c420-100x60.jpegtran-none.jpg"});
    cases.push_back({"c420-100x60.jpg", jtRotate90, true, jcCopyNone, "c420-100x60.jpegtran-grayscale-rot90.jpg"});
    // The kept markers follow the output's own JFIF header; -copy comments keeps only the comment.
    cases.push_back({"markers-75x45.jpg", jtRotate180, false, jcCopyAll, "markers-75x45.jpegtran-copy-all-rot180.jpg"});
    cases.push_back(
        {"markers-75x45.jpg", jtHorizFlip, false, jcCopyComments, "markers-75x45.jpegtran-copy-comments-hflip.jpg"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegTransformMatchesJpegtran, testing::ValuesIn(ReferenceCases()));

TEST(JpegTransform, Rotate90OfA420PictureCutsOnlyTheNewWidthToWholeIMcus)
{
    const TResult result = Transform(JpegToolsFixture("c420-100x60.jpg"), jtRotate90);
    ASSERT_FALSE(result.Aborted);
    EXPECT_EQ(FrameSize(result.Bytes), std::make_pair(48, 100));
}

TEST(JpegTransform, HorizontalFlipOfA444PictureOfWholeBlocksIsReversible)
{
    const TBytes original = JpegToolsFixture("c444-128x64.jpg");
    const TResult once = Transform(original, jtHorizFlip);
    const TResult twice = Transform(once.Bytes, jtHorizFlip);
    ASSERT_FALSE(once.Aborted || twice.Aborted);
    EXPECT_NE(once.Bytes, original);
    EXPECT_EQ(twice.Bytes, Transform(original, jtNone).Bytes);
}

struct TCropCase
{
    TRect Cut;
    int Width;
    int Height;
    const char* Expected; // jpegtran's crop of the same whole iMCUs
};

TEST(JpegTransform, CropKeepsTheWholeIMcusTheRectangleTouches)
{
    const TCropCase cases[] = {
        // Starts at the iMCU (16, 16) that holds the corner (20, 20); 80 x 40 pixels need 6 x 3 iMCUs.
        {{20, 20, 99, 59}, 96, 48, "c420-160x120.jpegtran-crop-96x48+16+16.jpg"},
        // Clipped to the picture: the last iMCU row reaches past the bottom edge, and the output stops there.
        {{150, 110, 400, 400}, 16, 24, "c420-160x120.jpegtran-crop-16x24+144+96.jpg"},
        // Corners before the picture's start are clipped as well.
        {{-40, -8, 99, 59}, 112, 64, nullptr},
    };
    const TBytes input = JpegToolsFixture("c420-160x120.jpg");
    for (const TCropCase& c : cases) {
        const TResult result = Transform(input, jtCut, false, jcCopyNone, c.Cut);
        ASSERT_FALSE(result.Aborted) << c.Width;
        EXPECT_EQ(FrameSize(result.Bytes), std::make_pair(c.Width, c.Height));
        if (c.Expected != nullptr) {
            EXPECT_EQ(result.Bytes, JpegToolsFixture(c.Expected)) << c.Expected;
        }
    }
}

TEST(JpegTransform, ASmallFileMayHoldAPictureOfManyCoefficients)
{
    // 4.7 KB standing for 3 MB of coefficients and their rotated copy: well within what JPEG data can code.
    const TResult result = Transform(JpegToolsFixture("flat-512x512.jpg"), jtRotate90);
    ASSERT_FALSE(result.Aborted);
    EXPECT_EQ(FrameSize(result.Bytes), std::make_pair(512, 512));
}

TEST(JpegTransform, FindsTheJpegAfterOtherData)
{
    TBytes input(20, 0x55);
    const TBytes jpeg = JpegToolsFixture("c420-100x60.jpg");
    input.insert(input.end(), jpeg.begin(), jpeg.end());
    const TResult result = Transform(input, jtNone);
    ASSERT_FALSE(result.Aborted);
    EXPECT_EQ(result.Bytes, Transform(jpeg, jtNone).Bytes);
}

TEST(JpegTransform, RefusedInputsSetTheAbortFlag)
{
    const TBytes good = JpegToolsFixture("c420-160x120.jpg");
    TBytes truncatedHeader(good.begin(), good.begin() + 200);
    TBytes badFrame = good;
    // The frame header's component count becomes 0.
    for (size_t p = 2; p + 9 < badFrame.size(); p += 2 + ((badFrame[p + 2] << 8) | badFrame[p + 3])) {
        if (badFrame[p + 1] == 0xC0) {
            badFrame[p + 9] = 0;
            break;
        }
    }
    struct TCase
    {
        const char* Name;
        TBytes Input;
        TCVJpegTransform Transform;
        bool Grey;
        TRect Cut;
    };
    const TCase cases[] = {
        {"no JPEG start", TBytes(300, 0x11), jtRotate90, false, {}},
        {"empty stream", TBytes(), jtNone, false, {}},
        {"grey from CMYK", JpegToolsFixture("cmyk-32x24.jpg"), jtNone, true, {}},
        {"crop right of the picture", good, jtCut, false, {160, 0, 200, 50}},
        {"crop with its corners swapped", good, jtCut, false, {50, 50, 10, 10}},
        {"cut inside the header", truncatedHeader, jtRotate180, false, {}},
        {"frame without components", badFrame, jtTranspose, false, {}},
    };
    for (const TCase& c : cases)
        EXPECT_TRUE(Transform(c.Input, c.Transform, c.Grey, jcCopyNone, c.Cut).Aborted) << c.Name;
}

TEST(JpegTransform, CutEntropyDataStillGivesAWholePicture)
{
    // The library completes a cut scan with its own fill: the transform succeeds with the picture's size.
    const TBytes good = JpegToolsFixture("c420-160x120.jpg");
    const TBytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const TResult result = Transform(cut, jtRotate270);
    EXPECT_FALSE(result.Aborted);
    EXPECT_EQ(FrameSize(result.Bytes), std::make_pair(120, 160));
}

// Takes nothing: every write is short.
class TJpegTransformFullStream : public TStream
{
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

TEST(JpegTransform, AShortWriteSetsTheAbortFlag)
{
    const TBytes input = JpegToolsFixture("c420-100x60.jpg");
    TCVMemStream in(input.data(), static_cast<int32_t>(input.size()));
    TJpegTransformFullStream out;
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    CVJpegLosslessTransform(&in, &out, progress, jtRotate90, false, jcCopyAll, {});
    EXPECT_TRUE(aborting);
}

} // namespace
