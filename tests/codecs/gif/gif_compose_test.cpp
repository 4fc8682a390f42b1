// Frame compositing of animated GIFs: every composed frame equals ImageMagick's coalesced frame.
#include "codecs/gif/gif_compose.h"

#include "core/base/pixel_routines.h"
#include "gif_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::test {
namespace {

// Everything that one compose call leaves behind: the picture and parameters it fills, the frame
// count it returns, and a record of its callbacks.
struct TComposed
{
    TCVBitmap Bitmap;
    std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
    int32_t Count = 0;
    bool Aborted = false;
    int32_t DpiChecks = 0;
    std::vector<int32_t> Steps;
};

std::unique_ptr<TComposed> Compose(const TBytes& bytes, int32_t index)
{
    auto c = std::make_unique<TComposed>();
    c->Params->SetImageIndex(index);
    TMemoryStream stream;
    FillStream(stream, bytes);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    // The composer reports failure through this flag. The flag is local to the helper, so its
    // value is copied into the result after the call.
    progress.AbortFlag = &aborting;
    progress.OnProgress = [&](TObject*, int32_t percent) { c->Steps.push_back(percent); };
    c->Count = CVComposeGIFFrames(&stream, c->Bitmap, *c->Params, progress, [&] { ++c->DpiChecks; });
    c->Aborted = aborting.load();
    return c;
}

struct TComposeCase
{
    const char* File;
    int32_t Frames;
};

// Joining the fixture with the parameter interface lets TEST_P and TEST_F share it. Only the
// TEST_P tests may call GetParam.
class GifCompose : public GifTest, public testing::WithParamInterface<TComposeCase>
{
};

TEST_P(GifCompose, EveryFrameIsTheScreenImageMagickComposes)
{
    const std::string path = GifPath(GetParam().File);
    const TBytes bytes = ReadFileBytes(path);
    for (int32_t n = 0; n < GetParam().Frames; ++n) {
        const auto c = Compose(bytes, n);
        EXPECT_FALSE(c->Aborted);
        // The count is that of the whole file, whichever frame was asked for.
        EXPECT_EQ(c->Count, GetParam().Frames);
        EXPECT_EQ(c->Bitmap.GetPixelFormat(), cv24RGB);
        EXPECT_TRUE(SameRgba(RgbaOf(c->Bitmap, nullptr), MagickComposed(path, n, 16, 12))) << "frame " << n;
        EXPECT_EQ(c->Params->GIF_ImageIndex, n);
        // A composed frame covers the whole screen, so its parameters describe that picture and
        // not the stored frame's own offset and disposal.
        EXPECT_EQ(c->Params->GIF_Disposal, ioGIF_DrawBackground);
        EXPECT_EQ(c->Params->GIF_XPos, 0);
        // Frame n is built from all the frames before it and the callback runs once for each:
        // asking for frame 2 gives 3 calls.
        EXPECT_EQ(c->DpiChecks, n + 1);
    }
}

// disposal.gif: disposals 0, 1, 2 (background), 3 (previous), 0 and transparent frames; gifsicle_anim.gif:
// one global table, disposals 2 and 3.
const TComposeCase kComposeCases[] = {{"disposal.gif", 5}, {"gifsicle_anim.gif", 4}};

INSTANTIATE_TEST_SUITE_P(Files, GifCompose, testing::ValuesIn(kComposeCases),
                         [](const testing::TestParamInfo<TComposeCase>& info) {
                             std::string name = info.param.File;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "disposal.gif" becomes "disposal".
                             return name.substr(0, name.find('.'));
                         });

TEST_F(GifCompose, ASingleFrameKeepsItsOwnFormatAndTransparency)
{
    // A file of one frame is not painted onto a 24-bit screen, so the bilevel picture stays cv1g.
    const auto bilevel = Compose(ReadFileBytes(GifPath("bilevel9.gif")), 0);
    EXPECT_EQ(bilevel->Count, 1);
    EXPECT_EQ(bilevel->Bitmap.GetPixelFormat(), cv1g);
    EXPECT_EQ(bilevel->Bitmap.GetWidth(), 9);

    const auto transparent = Compose(ReadFileBytes(GifPath("transparent.gif")), 0);
    EXPECT_EQ(transparent->Bitmap.GetPixelFormat(), cv24RGB);
    ASSERT_TRUE(transparent->Bitmap.GetHasAlphaChannel());
    EXPECT_TRUE(SameRgba(RgbaOf(transparent->Bitmap, nullptr), MagickFrame(GifPath("transparent.gif"), 0, 9, 7)));
}

TEST_F(GifCompose, ProgressIsPerFrameExceptForTheFirstFrame)
{
    const TBytes bytes = ReadFileBytes(GifPath("disposal.gif"));
    // Each step is the frame's index as a share of the five frames: 3 * 100 / 5 = 60 for the last.
    EXPECT_EQ(Compose(bytes, 3)->Steps, (std::vector<int32_t>{0, 20, 40, 60}));
    // Frame 0: the reader reports to the caller, then the frame step.
    EXPECT_EQ(Compose(bytes, 0)->Steps, (std::vector<int32_t>{0, 30, 70, 100, 0}));
}

TEST_F(GifCompose, AFrameThatFailsLeavesTheLastFrameCompleted)
{
    const TBytes good = ReadFileBytes(GifPath("disposal.gif"));
    TBytes bytes = good;
    bytes[CodeSizeOffsets(good).at(2)] = 12; // frame 2's data cannot be read
    // Frame 4 is asked for but frame 2 fails, so the picture stays as it was after frame 1, while
    // the index in the parameters remains 4.
    const auto c = Compose(bytes, 4);
    EXPECT_TRUE(c->Aborted);
    EXPECT_EQ(c->Params->GIF_ImageIndex, 4);
    EXPECT_TRUE(SameRgba(RgbaOf(c->Bitmap, nullptr), MagickComposed(GifPath("disposal.gif"), 1, 16, 12)));
}

TEST_F(GifCompose, AScreenPastThePictureLimitIsRefused)
{
    TBytes bytes = ReadFileBytes(GifPath("disposal.gif"));
    // Bytes 6 to 9 hold the screen's width and height, two bytes each.
    bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0xFF; // a 65535 x 65535 screen: 12 GB of work picture
    const auto c = Compose(bytes, 1);
    EXPECT_TRUE(c->Aborted);
    EXPECT_TRUE(c->Bitmap.IsEmpty());
}

TEST_F(GifCompose, AFrameBeyondTheCountStopsAtTheLastFrame)
{
    const std::string path = GifPath("gifsicle_anim.gif");
    // The file's frames run from 0 to 3, so asking for 9 gives frame 3. The index in the
    // parameters is not clamped and stays 9.
    const auto c = Compose(ReadFileBytes(path), 9);
    EXPECT_EQ(c->Count, 4);
    EXPECT_TRUE(SameRgba(RgbaOf(c->Bitmap, nullptr), MagickComposed(path, 3, 16, 12)));
    EXPECT_EQ(c->Params->GIF_ImageIndex, 9);
}

// A file cut inside its frame's data is composed with the rows it has, and the abort flag says so.
TEST_F(GifCompose, ACutFrameIsShownWithTheRowsItHas)
{
    const auto whole = Compose(ReadFileBytes(GifPath("transparent.gif")), 0);
    const auto cut = Compose(ReadFileBytes(GifPath("cut_data.gif")), 0);
    ASSERT_FALSE(whole->Aborted);
    EXPECT_TRUE(cut->Aborted);
    ASSERT_EQ(cut->Bitmap.GetWidth(), whole->Bitmap.GetWidth());
    ASSERT_EQ(cut->Bitmap.GetHeight(), whole->Bitmap.GetHeight());
    // Only the top row is compared, since rows after the cut may be missing.
    for (int32_t x = 0; x < whole->Bitmap.GetWidth(); ++x)
        EXPECT_TRUE(EqualRGB(cut->Bitmap.GetPixels(x, 0), whole->Bitmap.GetPixels(x, 0))) << x;
}

} // namespace
} // namespace qm::test
