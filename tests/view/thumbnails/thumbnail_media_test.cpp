// Frames of video files in the thumbnail view: names with "::" and a frame number read through one kept component
// per file, with the media frame delay, and a video file filled in frame by frame.
#include "thumbnail_test_support.h"

#include "io/component/corvane_io.h"
#include "support/ffmpeg_frames.h"
#include "support/media_test_backend.h"

#include <gtest/gtest.h>

namespace {

using qm::test::MediaFixture;

// Two images name frames of the same clip with another clip's frame between them, and the later
// one asks for an earlier frame. A kept component must therefore be found again by file name and
// be able to step back from frame 12 to frame 3.
TEST(ThumbnailMedia, VideoFramesAreReadThroughOneComponentPerFile)
{
    const std::string avi = MediaFixture("clip20.avi");
    const std::string webm = MediaFixture("clip250.webm");
    auto view = qm::test::MakeThumbnailView();
    view->SetImageFileName(view->AppendImage(), avi + "::12");
    view->SetImageFileName(view->AppendImage(), webm + "::10");
    view->SetImageFileName(view->AppendImage(), avi + "::3");
    view->Deselect();
    EXPECT_FALSE(view->ObtainImageThreaded(0)) << "frames are never queued to the loader";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(view->FetchImageForDrawing(i)) << i;
    int32_t frame = -1;
    // Asking for the component splits the name into file and frame number but reads nothing: frame
    // comes back as 5, while the image index is still 3, the last frame fetched from this clip.
    TCorvaneIO* kept = view->GetOnDemandIO(avi + "::5", frame);
    EXPECT_EQ(frame, 5);
    EXPECT_TRUE(kept->IsOpenMediaFile()) << "the file stays open for its next frame";
    EXPECT_EQ(kept->Params().FileName, avi);
    EXPECT_EQ(kept->Params().GetImageIndex(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(view->GetImageDelayTime(i), 400) << "40 ms a frame, x 10";

    const std::vector<uint8_t> frames = qm::test::FfmpegFramesBGR(avi);
    // Each pair is an image in the view and the clip frame it should show.
    for (const auto& [idx, index] : {std::pair{0, 12}, std::pair{2, 3}}) {
        TCVBitmap picture;
        view->CopyToCVBitmap(idx, &picture);
        ASSERT_EQ(picture.GetWidth(), 32);
        const auto difference = [&](int Index) {
            return qm::test::MaxDifference(frames, 32, 24, Index, [&](int Y) { return picture.GetScanLine(Y); });
        };
        EXPECT_EQ(difference(index), 0) << idx;
        // The next frame must differ, otherwise a clip of identical frames would let a read that
        // is one off pass the check above. Frames 13 and 4 both exist in this 20 frame clip.
        EXPECT_GT(difference(index + 1), 0) << idx;
    }
}

// One image is made for each frame, and numbering starts at 0, so the last of the 20 is named with
// 19.
TEST(ThumbnailMedia, AVideoFileIsFilledInFrameByFrame)
{
    auto view = qm::test::MakeThumbnailView();
    view->LoadFromFileOnDemand(MediaFixture("clip20.avi"));
    ASSERT_EQ(view->GetImageCount(), 20);
    EXPECT_EQ(view->GetImageFileName(19), MediaFixture("clip20.avi") + "::19");
}

} // namespace
