// The thumbnail view's video files: every frame of an AVI or media file as an image with the frame's time, the
// view's images written as an AVI file that GStreamer reads back, and the old file kept by a save that is stopped.
#include "mio_test_support.h"
#include "platform/devices/media/media_graph_frames.h"
#include "tests/io/avi/avi_test_support.h"
#include "tests/io/media/media_test_support.h"
#include "tests/support/ffmpeg_frames.h"
#include "tests/support/file_size_limit.h"

#include "io/formats/format_registry.h"
#include "io/media/media_reader.h"
#include "platform/ui/windows/modal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// What gst-discoverer-1.0 says of a file.
std::string Discovered(const std::string& Path)
{
    return ToolText("gst-discoverer-1.0 " + Quoted(Path), "gstreamer1.0-plugins-base-apps");
}

// The file's bytes with the video stream header's rate and scale replaced.
TBytes WithRateAndScale(TBytes Avi, uint32_t Rate, uint32_t Scale)
{
    const std::string bytes(Avi.begin(), Avi.end());
    const size_t strh = bytes.find("strh");
    EXPECT_NE(strh, std::string::npos);
    // After the chunk's code and size: type, handler, flags, priority and language, initial frames, then scale
    // and rate.
    const size_t scale = strh + 8 + 20;
    for (int i = 0; i < 4; ++i) {
        Avi[scale + static_cast<size_t>(i)] = static_cast<uint8_t>(Scale >> (8 * i));
        Avi[scale + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(Rate >> (8 * i));
    }
    return Avi;
}

// The file's bytes with the main header's and the video stream header's frame counts replaced.
TBytes WithFrameCount(TBytes Avi, uint32_t Count)
{
    const std::string bytes(Avi.begin(), Avi.end());
    const size_t avih = bytes.find("avih");
    const size_t strh = bytes.find("strh");
    EXPECT_NE(avih, std::string::npos);
    EXPECT_NE(strh, std::string::npos);
    // The main header's total frames follow the frame time, the data rate, the padding and the flags; the stream
    // header's length follows its type, handler, flags, priority and language, initial frames, scale, rate and start.
    for (const size_t at : {avih + 8 + 16, strh + 8 + 32})
        for (int i = 0; i < 4; ++i)
            Avi[at + static_cast<size_t>(i)] = static_cast<uint8_t>(Count >> (8 * i));
    return Avi;
}

// How many files the folder of Path holds.
int32_t FilesBeside(const std::string& Path)
{
    int32_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(Path).parent_path()))
        ++files;
    return files;
}

// Count images of one size, told apart by their colour.
void AddFrames(TMioView& V, int32_t Count)
{
    for (int32_t i = 0; i < Count; ++i) {
        V.View->InsertImageEx(i);
        TCVBitmap picture(16, 12, cv24RGB);
        picture.Fill(TRGB2TColor(TRGB{static_cast<uint8_t>(20 * i), 100, static_cast<uint8_t>(250 - 20 * i)}));
        V.View->SetCVBitmapEx(i, &picture);
    }
}

// A 25 frames-a-second AVI of 10 frames gives 10 images of 40 ms at the selected image's place, each the frame
// ffmpeg decodes.
TEST(CorvaneMIOVideo, AnAVIGivesAnImageForEveryFrameWithTheFramesTime)
{
    TMioView v;
    v.AddImages(2);
    v.View->SetSelectedItem(1);
    v.MIO->LoadFromFile(MioFixture("clip25.avi"));
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    ASSERT_EQ(v.View->GetImageCount(), 12);
    EXPECT_EQ(v.IDs().front(), 100);
    EXPECT_EQ(v.IDs().back(), 101) << "the frames went before the selected image";
    ASSERT_EQ(v.MIO->GetParamsCount(), 12);
    const std::vector<uint8_t> frames = FfmpegFramesBGR(MioFixture("clip25.avi"));
    for (int32_t i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.View->GetImageDelayTime(i), 40);
        const TIOParamsVals& params = *v.MIO->GetParams(i);
        EXPECT_EQ(params.FileType, 15);
        EXPECT_EQ(params.GIF_DelayTime, 40);
        EXPECT_EQ(params.GetImageIndex(), i);
        EXPECT_EQ(params.Width, 64);
        EXPECT_EQ(params.Height, 48);
        EXPECT_EQ(params.BitsPerSample * params.SamplesPerPixel, 24);
        EXPECT_EQ(params.FileName, MioFixture("clip25.avi"));
        auto picture = v.Picture(i);
        picture->ConvertToPixelFormat(cv24RGB);
        EXPECT_EQ(DifferenceFromFrames(frames, *picture, i - 1), 0);
    }
    EXPECT_EQ(v.Progress.front(), 0);
    EXPECT_EQ(v.Progress.back(), 100);
}

// A stream header without a rate or a scale: the frames, stored uncompressed, are found by their place in the file;
// only their time is unknown.
TEST(CorvaneMIOVideo, AnAVIWithoutARateOrAScaleGivesItsFramesWithNoDelay)
{
    TTempFolder folder;
    const TBytes clip = ReadFileBytes(MioFixture("clip25.avi"));
    const std::vector<uint8_t> frames = FfmpegFramesBGR(MioFixture("clip25.avi"));
    for (const auto& [name, bytes] : {std::pair{"no rate.avi", WithRateAndScale(clip, 0, 1)},
                                      std::pair{"no scale.avi", WithRateAndScale(clip, 25, 0)}}) {
        SCOPED_TRACE(name);
        TMioView v;
        v.AddImages(1);
        v.View->SetSelectedItem(0);
        v.MIO->LoadFromFileAVI(folder.Write(name, bytes));
        EXPECT_FALSE(v.MIO->GetAborting());
        EXPECT_EQ(v.Finishes, 1);
        ASSERT_EQ(v.View->GetImageCount(), 11);
        for (int32_t i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(v.View->GetImageDelayTime(i), 0);
            auto picture = v.Picture(i);
            picture->ConvertToPixelFormat(cv24RGB);
            EXPECT_EQ(DifferenceFromFrames(frames, *picture, i), 0);
        }
    }
}

// Every way an AVI load fails ends with one finish step and leaves the view as it was.
TEST(CorvaneMIOVideo, AVIsThatCannotBeReadFinishOnce)
{
    TTempFolder folder;
    const TBytes clip = ReadFileBytes(MioFixture("clip25.avi"));
    struct TCase
    {
        const char* Name;
        TBytes Bytes;
    };
    const TCase cases[] = {
        {"not an avi.avi", TBytes(200, 'x')},
        {"cut.avi", TBytes(clip.begin(), clip.begin() + 100)},
        // Handed to the media graph, which finds no video either.
        {"sound only.avi", AudioOnlyAvi()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMioView v;
        v.AddImages(1);
        v.MIO->LoadFromFileAVI(folder.Write(c.Name, c.Bytes));
        EXPECT_TRUE(v.MIO->GetAborting());
        EXPECT_EQ(v.Finishes, 1);
        EXPECT_EQ(v.View->GetImageCount(), 1);
        EXPECT_EQ(v.MIO->GetParamsCount(), 1);
    }
    {
        auto mio = MakeComponent<TCorvaneMIO>(nullptr);
        int finishes = 0;
        mio->OnFinishWork = [&finishes](TObject*) { ++finishes; };
        mio->SetAborting(true);
        mio->LoadFromFileAVI(MioFixture("clip25.avi"));
        EXPECT_EQ(finishes, 1) << "without a view only the finish step runs";
        EXPECT_FALSE(mio->GetAborting());
    }
}

// A header that claims far more frames than the file holds: the frames that are there are read, and the view's store
// makes room for about those, not for every frame claimed.
TEST(CorvaneMIOVideo, AnAVIClaimingMoreFramesThanItHoldsReservesOnlyForThoseRead)
{
    TTempFolder folder;
    // A claim the disk can hold (46 MB of frames), so that reserving all of it would succeed rather than be refused.
    const std::string path = folder.Write("claims.avi", WithFrameCount(ReadFileBytes(MioFixture("clip25.avi")), 5000));
    TMioView v;
    v.MIO->LoadFromFileAVI(path);
    EXPECT_EQ(v.Finishes, 1);
    ASSERT_EQ(v.View->GetImageCount(), 10);
    const int64_t frameBytes = 64 * 48 * 3;
    EXPECT_LE(v.View->GetImageStore().GetFileSize(), TCVVirtualImageList::kInitialFileSize + 2 * 10 * frameBytes);
}

// A 2-second media file of 50 frames gives 50 images of 40 ms; a name the component knows no format of is read as
// media.
TEST(CorvaneMIOVideo, AMediaFileGivesAnImageForEveryFrame)
{
    TMioView v;
    v.MIO->LoadFromFile(MioFixture("clip2s.ogv"));
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    ASSERT_EQ(v.View->GetImageCount(), 50);
    const std::vector<uint8_t> frames = FfmpegFramesBGR(MioFixture("clip2s.ogv"));
    for (int32_t i : {0, 17, 49}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.View->GetImageDelayTime(i), 40);
        EXPECT_EQ(v.MIO->GetParams(i)->FileType, 0);
        EXPECT_EQ(v.MIO->GetParams(i)->GetImageIndex(), i);
        EXPECT_EQ(v.MIO->GetParams(i)->FileName, MioFixture("clip2s.ogv"));
        auto picture = v.Picture(i);
        ASSERT_EQ(picture->GetWidth(), 64);
        picture->ConvertToPixelFormat(cv24RGB);
        // Both decoders convert Theora's colours to RGB by their own rounding.
        EXPECT_LE(DifferenceFromFrames(frames, *picture, i), 8);
    }
}

// At 30000/1001 frames a second, where Ogg and WebM store rounded frame starts, image i of the load is frame i of
// ffmpeg's in-order decode: no frame twice, none left out.
TEST(CorvaneMIOVideo, AMediaFileAt30000Over1001GivesEachFrameOnce)
{
    for (const std::string& file : {MediaFixture("ball_2997.ogv"), MediaFixture("ball_2997.webm")}) {
        SCOPED_TRACE(file);
        TMioView v;
        v.MIO->LoadFromMediaFile(file);
        EXPECT_FALSE(v.MIO->GetAborting());
        ASSERT_EQ(v.View->GetImageCount(), 30);
        const std::vector<uint8_t> frames = FfmpegFramesBGR(file);
        for (int32_t i = 0; i < 30; ++i) {
            SCOPED_TRACE(i);
            auto picture = v.Picture(i);
            ASSERT_EQ(picture->GetWidth(), 64);
            picture->ConvertToPixelFormat(cv24RGB);
            EXPECT_LE(DifferenceFromFrames(frames, *picture, i), 8);
            if (i > 0) {
                EXPECT_GT(DifferenceFromFrames(frames, *picture, i - 1), 8);
            }
        }
    }
}

// Every image of a media file's load, Ogg or AVI, is byte for byte the frame a seek to it gives, though the load
// reads the frames one after another.
TEST(CorvaneMIOVideo, EveryLoadedFrameIsTheFrameSoughtTo)
{
    for (const std::string& file : {MioFixture("clip2s.ogv"), MediaFixture("ball_sound.ogv"), MioFixture("clip25.avi"),
                                    MediaFixture("clip20.avi")}) {
        SCOPED_TRACE(file);
        TMioView v;
        v.MIO->LoadFromMediaFile(file);
        EXPECT_FALSE(v.MIO->GetAborting());
        TCVMediaReader reader(file);
        ASSERT_GT(reader.TotalFrames, 0);
        ASSERT_EQ(v.View->GetImageCount(), reader.TotalFrames);
        // Sought from the last frame back, no frame is reached by decoding on from the one before.
        const std::vector<std::vector<uint8_t>> sought = SoughtBackwards(file, 0, reader.TotalFrames - 1);
        for (int32_t i = 0; i < v.View->GetImageCount(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(sought[static_cast<size_t>(i)].empty());
            EXPECT_TRUE(PictureEqualsFrame(*v.Picture(i), sought[static_cast<size_t>(i)], reader.VideoWidth,
                                           reader.VideoHeight));
        }
    }
}

// A stream that states no frame rate has no frames to place; without a view nothing happens at all.
TEST(CorvaneMIOVideo, MediaFilesWithoutFramesOrViewLoadNothing)
{
    TMioView v;
    v.MIO->LoadFromMediaFile(TestDataDir() + "/media/norate.webm");
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    EXPECT_EQ(v.View->GetImageCount(), 0);

    auto mio = MakeComponent<TCorvaneMIO>(nullptr);
    int finishes = 0;
    mio->OnFinishWork = [&finishes](TObject*) { ++finishes; };
    mio->LoadFromMediaFile(MioFixture("clip2s.ogv"));
    EXPECT_EQ(finishes, 0);
}

// Ten images whose first delay is 40 ms become a 25 frames-a-second AVI of ten frames, which reads back as the
// same pictures; the save runs no finish step, and the view keeps its pictures as they were.
TEST(CorvaneMIOVideo, SavedImagesBecomeAnAVIAtTheFirstImagesRate)
{
    TTempFolder folder;
    TMioView v;
    AddFrames(v, 10);
    for (int32_t i = 0; i < 10; ++i)
        v.View->SetImageDelayTime(i, i == 0 ? 40 : 500);
    TCVBitmap grey(16, 12, cv8g);
    grey.Fill(TRGB2TColor(TRGB{90, 90, 90}));
    v.View->SetCVBitmapEx(3, &grey);
    const std::string path = folder.File("saved.avi");
    v.MIO->SaveToFileAVI(path, "DIB ");
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 0);
    EXPECT_EQ(v.Progress.back(), 90);
    EXPECT_EQ(v.Picture(3)->GetPixelFormat(), cv8g) << "the writer's conversion stays off the view's picture";

    const std::string discovered = Discovered(path);
    EXPECT_NE(discovered.find("Frame rate: 25/1"), std::string::npos) << discovered;
    EXPECT_NE(discovered.find("Duration: 0:00:00.400000000"), std::string::npos) << discovered;
    TMioView back;
    back.MIO->LoadFromFileAVI(path);
    ASSERT_EQ(back.View->GetImageCount(), 10);
    for (int32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto saved = v.Picture(i);
        saved->ConvertToPixelFormat(cv24RGB);
        auto loaded = back.Picture(i);
        loaded->ConvertToPixelFormat(cv24RGB);
        ExpectSamePicture(*loaded, *saved);
    }
}

// A save stopped from OnProgress, refused by the compressor dialog, or with nothing to save leaves an existing
// file as it was and nothing beside it.
TEST(CorvaneMIOVideo, AnAVISaveThatDoesNotSucceedKeepsTheOldFile)
{
    TTempFolder folder;
    const TBytes old{'o', 'l', 'd'};
    const std::string path = folder.Write("kept.avi", old);
    TMioView stopped;
    AddFrames(stopped, 4);
    stopped.AbortAfter = 2;
    stopped.MIO->SaveToFileAVI(path, "DIB ");
    EXPECT_TRUE(stopped.MIO->GetAborting());
    EXPECT_EQ(stopped.Progress, (std::vector<int32_t>{0, 25}));

    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    stopped.MIO->SaveToFile(path);
    qm::SetModalAnswer({});
    EXPECT_TRUE(stopped.MIO->GetAborting());

    TMioView empty;
    empty.MIO->SaveToFileAVI(path, "DIB ");
    EXPECT_EQ(stopped.Finishes + empty.Finishes, 0);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FilesBeside(path), 1) << "nothing of the stopped saves stays beside the file";

    // The same save left to run replaces the file.
    TMioView whole;
    AddFrames(whole, 4);
    whole.MIO->SaveToFileAVI(path, "DIB ");
    EXPECT_FALSE(whole.MIO->GetAborting());
    EXPECT_NE(ReadFileBytes(path), old);
}

// A save whose file the disk cannot complete (its index and headers are written once the last frame is in) fails:
// Aborting is set, the system's reason raised, the old file stays, and nothing of the save stays beside it.
TEST(CorvaneMIOVideo, AnAVISaveTheDiskCannotCompleteFails)
{
    TTempFolder folder;
    const TBytes old{'o', 'l', 'd'};
    const std::string path = folder.Write("full.avi", old);
    TMioView v;
    AddFrames(v, 4);
    std::optional<TFileSizeLimit> full;
    v.MIO->OnProgress = [&full](TObject*, int32_t Percent) {
        if (Percent == 75)
            full.emplace(1);
    };
    EXPECT_TRUE(RaisesTheLimitsReason([&] { v.MIO->SaveToFileAVI(path, "DIB "); }));
    full.reset();
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FilesBeside(path), 1);
}

// The file's rate comes from the first delay in whole frames a second, between 1 and 1000: every such file loads back,
// its frames with the delay of that rate.
TEST(CorvaneMIOVideo, TheFirstDelayGivesARateTheFileLoadsBackWith)
{
    struct TCase
    {
        int32_t Delay;
        int32_t Loaded;
    };
    const TCase cases[] = {{1500, 1000}, {0, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Delay);
        TTempFolder folder;
        TMioView v;
        AddFrames(v, 2);
        v.View->SetImageDelayTime(0, c.Delay);
        const std::string path = folder.File("rate.avi");
        v.MIO->SaveToFileAVI(path, "DIB ");
        ASSERT_FALSE(v.MIO->GetAborting());
        TMioView back;
        back.MIO->LoadFromFileAVI(path);
        EXPECT_FALSE(back.MIO->GetAborting());
        ASSERT_EQ(back.View->GetImageCount(), 2);
        EXPECT_EQ(back.View->GetImageDelayTime(1), c.Loaded);
    }
}

} // namespace
} // namespace qm::test
