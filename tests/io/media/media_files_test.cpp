// Media files frame by frame: the I/O component's open, load and close, the frame count of the format registry,
// the media reader, and files that are cut, damaged, without video or no media at all.
#include "tests/io/media/media_test_support.h"

#include "io/component/corvane_io.h"
#include "io/formats/format_registry.h"
#include "io/media/media_reader.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace qm::test {
namespace {

TEST(MediaFiles, AFileOf250FramesAt25AFrameOpensWithItsCountAndDelay)
{
    const std::string file = MediaFixture("clip250.webm");
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_EQ(io->OpenMediaFile(file), 250);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_TRUE(io->IsOpenMediaFile());
    const TIOParamsVals& params = io->Params();
    EXPECT_EQ(params.MEDIAFILE_FrameCount, 250);
    EXPECT_EQ(params.FileType, 0);
    EXPECT_EQ(params.FileName, file);
    EXPECT_EQ(params.Width, 32);
    EXPECT_EQ(params.OriginalHeight, 24);

    const std::vector<uint8_t> frames = FfmpegFramesBGR(file);
    for (const int32_t index : {10, 11, 2}) {
        SCOPED_TRACE(index);
        io->LoadFromMediaFile(index);
        EXPECT_EQ(io->Params().GetImageIndex(), index);
        EXPECT_EQ(io->Params().MEDIAFILE_FrameDelayTime, 40);
        TCVBitmap& picture = *io->GetCVBitmap();
        ASSERT_EQ(picture.GetWidth(), 32);
        EXPECT_LE(DifferenceFromFfmpegFrame(picture, frames, index), 8);
        EXPECT_GT(DifferenceFromFfmpegFrame(picture, frames, index - 1), 8);
    }

    // A frame the file does not have is refused, and the picture keeps the frame loaded before.
    for (const int32_t index : {-1, 250}) {
        SCOPED_TRACE(index);
        io->LoadFromMediaFile(index);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(io->Params().GetImageIndex(), 2);
        EXPECT_LE(DifferenceFromFfmpegFrame(*io->GetCVBitmap(), frames, 2), 8) << "the picture is as it was";
    }
    io->LoadFromMediaFile(3);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_LE(DifferenceFromFfmpegFrame(*io->GetCVBitmap(), frames, 3), 8);
    io->CloseMediaFile();
    EXPECT_FALSE(io->IsOpenMediaFile());
}

// A file that does not open on a component that had one open leaves nothing of the file before to load.
TEST(MediaFiles, AFailedReopenLeavesNoFramesOfTheFileBefore)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_EQ(io->OpenMediaFile(MediaFixture("clip250.webm")), 250);
    io->LoadFromMediaFile(2);
    ASSERT_FALSE(io->GetAborting());
    EXPECT_EQ(io->OpenMediaFile(MediaFixture("tone.wav")), 0);
    EXPECT_EQ(io->Params().MEDIAFILE_FrameCount, 0);
    io->LoadFromMediaFile(5);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(io->Params().GetImageIndex(), 2);
}

// A busy machine may take its time over the preroll: the open waits for the graph to settle, not for a fixed time.
TEST(MediaFiles, AFileWhosePrerollIsSlowStillOpens)
{
    TMediaTestBackend backend;
    backend.DelayPreroll(6000); // longer than a fixed wait of a few seconds would allow
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_EQ(io->OpenMediaFile(MediaFixture("clip250.webm")), 250);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->Params().Width, 32);
    io->LoadFromMediaFile(4);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 32);
}

// The registry (through the component) and the reader count the same frames.
TEST(MediaFiles, TheRegistryAndTheReaderCountTheFramesOfMediaFiles)
{
    struct TCase
    {
        const char* File;
        int32_t Frames;
    };
    for (const TCase& k : {TCase{"clip250.webm", 250}, TCase{"clip20.avi", 20}, TCase{"tone.wav", 0},
                           TCase{"norate.webm", 0}, TCase{"streamed100.webm", 100}}) {
        SCOPED_TRACE(k.File);
        EXPECT_EQ(CVGetFileFramesCount(MediaFixture(k.File)), k.Frames);
        EXPECT_EQ(TCVMediaReader(MediaFixture(k.File)).TotalFrames, k.Frames);
    }
}

// A recorder's streamed WebM states neither its length nor cues: its frames are counted to the end of the file,
// and every one of them is read, through the component and the reader, as ffmpeg reads it.
TEST(MediaFiles, AStreamedFileWithoutALengthCountsAndReadsEveryFrame)
{
    const std::string file = MediaFixture("streamed100.webm");
    const std::vector<uint8_t> frames = FfmpegFramesBGR(file);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_EQ(io->OpenMediaFile(file), 100);
    EXPECT_EQ(io->Params().MEDIAFILE_FrameCount, 100);
    TCVMediaReader reader(file);
    EXPECT_EQ(reader.TotalFrames, 100);
    EXPECT_EQ(reader.StreamSeconds, 4);
    for (const int32_t index : {40, 99, 3}) {
        SCOPED_TRACE(index);
        io->LoadFromMediaFile(index);
        ASSERT_FALSE(io->GetAborting());
        EXPECT_LE(DifferenceFromFfmpegFrame(*io->GetCVBitmap(), frames, index), 8);
        EXPECT_GT(DifferenceFromFfmpegFrame(*io->GetCVBitmap(), frames, index - 1), 8);
        TCVBitmap picture;
        reader.GetSample(index, picture);
        ASSERT_EQ(picture.GetWidth(), 64);
        EXPECT_LE(DifferenceFromFfmpegFrame(picture, frames, index), 8);
    }
    io->LoadFromMediaFile(100);
    EXPECT_TRUE(io->GetAborting());
}

TEST(MediaFiles, TheReaderTakesFramesByNumber)
{
    TCVMediaReader reader(MediaFixture("clip250.webm"));
    EXPECT_EQ(reader.FramesPerSecond, 25);
    EXPECT_EQ(reader.StreamSeconds, 10);
    EXPECT_EQ(reader.TotalFrames, 250);
    EXPECT_EQ(reader.VideoWidth, 32);
    EXPECT_EQ(reader.VideoHeight, 24);
    TCVBitmap picture;
    reader.GetSample(120, picture);
    ASSERT_EQ(picture.GetWidth(), 32);
    EXPECT_LE(DifferenceFromFfmpegFrame(picture, FfmpegFramesBGR(MediaFixture("clip250.webm")), 120), 8);

    // A frame the file does not have leaves the picture as it was.
    for (const int64_t index : {int64_t{-1}, int64_t{250}, int64_t{1} << 40}) {
        SCOPED_TRACE(index);
        TCVBitmap untouched(3, 2, cv8g);
        reader.GetSample(index, untouched);
        EXPECT_EQ(untouched.GetWidth(), 3);
        EXPECT_EQ(untouched.GetPixelFormat(), cv8g);
    }
}

// Frames read on one after another, past a few frames, across keyframes and back: each is the frame a seek gives,
// whether the graph stepped on to it or sought it, through the reader and the I/O component alike.
TEST(MediaFiles, FramesReadInAnyOrderAreTheFramesSoughtTo)
{
    const std::string file = MediaFixture("ball_sound.ogv");
    // Read from the last frame back, every frame is sought.
    TCVMediaReader backwards(file);
    ASSERT_EQ(backwards.TotalFrames, 30);
    std::vector<TCVBitmap> sought(30);
    for (int64_t i = 29; i >= 0; --i)
        backwards.GetSample(i, sought[static_cast<size_t>(i)]);

    TCVMediaReader reader(file);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_EQ(io->OpenMediaFile(file), 30);
    TCVBitmap picture;
    for (const int32_t index : {0, 1, 2, 3, 7, 8, 9, 21, 20, 4, 16, 29, 28, 0, 12}) {
        SCOPED_TRACE(index);
        TCVBitmap& expected = sought[static_cast<size_t>(index)];
        reader.GetSample(index, picture);
        EXPECT_TRUE(SameFrame(picture, expected));
        io->LoadFromMediaFile(index);
        EXPECT_FALSE(io->GetAborting());
        EXPECT_TRUE(SameFrame(*io->GetCVBitmap(), expected));
        if (index > 0) {
            EXPECT_FALSE(SameFrame(picture, sought[static_cast<size_t>(index - 1)])) << "the frames tell apart";
        }
    }
}

// At 30000/1001 frames a second, where Ogg and WebM store rounded frame starts, the component loads every frame by
// its number, stepped on to from the frame before and sought back from the last, as ffmpeg's in-order decode gives
// it: no frame twice, none left out.
TEST(MediaFiles, EveryFrameAt30000Over1001IsTheFrameOfItsNumber)
{
    for (const char* name : {"ball_2997.ogv", "ball_2997.webm"}) {
        SCOPED_TRACE(name);
        const std::string file = MediaFixture(name);
        const std::vector<uint8_t> frames = FfmpegFramesBGR(file);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        ASSERT_EQ(io->OpenMediaFile(file), 30);
        for (int32_t read = 0; read < 60; ++read) {
            const int32_t index = read < 30 ? read : 59 - read; // 0 to 29, then 29 back to 0
            SCOPED_TRACE(index);
            io->LoadFromMediaFile(index);
            ASSERT_FALSE(io->GetAborting());
            EXPECT_EQ(io->Params().MEDIAFILE_FrameDelayTime, 33);
            TCVBitmap& picture = *io->GetCVBitmap();
            ASSERT_EQ(picture.GetWidth(), 64);
            EXPECT_LE(DifferenceFromFfmpegFrame(picture, frames, index), 8);
            for (const int32_t neighbour : {index - 1, index + 1})
                if (neighbour >= 0 && neighbour < 30) {
                    EXPECT_GT(DifferenceFromFfmpegFrame(picture, frames, neighbour), 8) << neighbour;
                }
        }
    }
}

// Motion JPEG decodes through the JPEG reader whatever holds it: the graph's frames of a 4:4:4 AVI file and of the
// same frames copied into Matroska and QuickTime are the AVI reader's, and ffmpeg's within a decoder's rounding.
TEST(MediaFiles, MotionJpegOfEveryContainerDecodesAsTheAviReaderDoes)
{
    const std::string aviFile = TestDataDir() + "/avi/mjpeg.avi";
    auto avi = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_EQ(avi->OpenAVIFile(aviFile), 10);
    const std::vector<uint8_t> frames = FfmpegFramesBGR(aviFile);
    for (const std::string& file : {aviFile, MediaFixture("mjpeg.mkv"), MediaFixture("mjpeg.mov")}) {
        SCOPED_TRACE(file);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        ASSERT_EQ(io->OpenMediaFile(file), 10);
        for (const int32_t index : {0, 1, 7, 3}) {
            SCOPED_TRACE(index);
            io->LoadFromMediaFile(index);
            ASSERT_FALSE(io->GetAborting());
            avi->LoadFromAVI(index);
            EXPECT_TRUE(SameFrame(*io->GetCVBitmap(), *avi->GetCVBitmap()));
            EXPECT_LE(DifferenceFromFfmpegFrame(*io->GetCVBitmap(), frames, index), 3);
        }
    }
}

// A motion-JPEG frame the reader cannot decode is no success: its load fails, and the picture is not a broken one.
TEST(MediaFiles, AnUndecodableMotionJpegFrameFailsItsLoad)
{
    const TScratchFolder folder;
    TBytes clip = ReadFileBytes(MediaFixture("mjpeg.mkv"));
    // The sixth frame loses its start of image: what is left is no JPEG picture.
    const uint8_t start[] = {0xFF, 0xD8, 0xFF};
    auto at = clip.begin();
    for (int32_t frame = 0; frame <= 5; ++frame) {
        at = std::search(frame == 0 ? at : at + 1, clip.end(), std::begin(start), std::end(start));
        ASSERT_NE(at, clip.end());
    }
    at[0] = at[1] = 0;
    const std::string file = folder.Prefix() + "damaged.mkv";
    WriteFileBytes(file, clip);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_EQ(io->OpenMediaFile(file), 10);
    io->LoadFromMediaFile(1);
    ASSERT_FALSE(io->GetAborting());
    TCVBitmap before;
    before.Assign(io->GetCVBitmap());
    io->LoadFromMediaFile(5);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_TRUE(SameFrame(*io->GetCVBitmap(), before)) << "the picture is as it was";
}

// A stream that states no frame rate cannot be read frame by frame: its duration in time units is no frame count.
TEST(MediaFiles, AStreamWithoutARateOpensToNothing)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    EXPECT_EQ(io->OpenMediaFile(MediaFixture("norate.webm")), 0);
    EXPECT_TRUE(io->GetAborting());
}

// Every one of these opens to nothing, and the reader of it leaves a picture as it was.
TEST(MediaFiles, BadFilesOpenToNothing)
{
    const TScratchFolder folder;
    TBytes clip = ReadFileBytes(MediaFixture("clip250.webm"));
    TBytes cut(clip.begin(), clip.begin() + 300);
    WriteFileBytes(folder.Prefix() + "cut.webm", cut);
    for (size_t i = 40; i < 6000 && i < clip.size(); ++i)
        clip[i] = static_cast<uint8_t>(i * 37);
    WriteFileBytes(folder.Prefix() + "damaged.webm", clip);
    WriteFileBytes(folder.Prefix() + "notes.txt", Text("no media in here\n"));
    const std::string files[] = {folder.Prefix() + "cut.webm", folder.Prefix() + "damaged.webm",
                                 MediaFixture("tone.wav"), folder.Prefix() + "notes.txt",
                                 folder.Prefix() + "missing.webm"};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->GetCVBitmap()->Allocate(3, 2, cv8g);
        EXPECT_EQ(io->OpenMediaFile(file), 0);
        EXPECT_TRUE(io->GetAborting());
        io->LoadFromMediaFile(0);
        EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 3) << "nothing was grabbed";

        TCVMediaReader reader(file);
        EXPECT_EQ(reader.TotalFrames, 0);
        EXPECT_EQ(reader.FramesPerSecond, 0);
        TCVBitmap picture(3, 2, cv8g);
        reader.GetSample(0, picture);
        EXPECT_EQ(picture.GetWidth(), 3);
        EXPECT_EQ(picture.GetPixelFormat(), cv8g);
    }
}

} // namespace
} // namespace qm::test
