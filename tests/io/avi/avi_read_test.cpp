// Reading AVI files through the I/O component: every frame of files made by ffmpeg and gst-launch against
// ffmpeg's own decode, the stream's frame count and delay in the parameters, the ".avi" load, and damaged files.
#include "tests/io/avi/avi_test_support.h"

#include "io/component/corvane_io.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

struct TReadCase
{
    const char* File;
    int32_t Delay;         // 1000 / (rate / scale), truncated
    int32_t BitsPerSample; // the stored frame's depth: 8-bit frames keep theirs
    int32_t SamplesPerPixel;
    // Uncompressed frames are exact. Two JPEG decoders' inverse transforms round apart: libjpeg-turbo and
    // ffmpeg's decoder differ by up to 3 levels in a few samples of these frames (djpeg shows the same).
    int Tolerance;
};

const TReadCase kReadCases[] = {
    {"raw.avi", 40, 8, 3, 0},   // 24-bit rows stored top-down
    {"ntsc.avi", 33, 8, 3, 0},  // 30000 / 1001
    {"pal8.avi", 40, 8, 1, 0},  // 8-bit with a colour table
    {"gst.avi", 33, 8, 3, 0},   // 32-bit from avimux, at 30 frames a second
    {"mjpeg.avi", 40, 8, 3, 3}, // motion JPEG, 4:4:4
};

TEST(AviRead, EveryFrameEqualsFfmpegsDecode)
{
    for (const TReadCase& c : kReadCases) {
        SCOPED_TRACE(c.File);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        TEventLog events(*io);
        ASSERT_EQ(io->OpenAVIFile(AviFixture(c.File)), 10);
        EXPECT_TRUE(io->IsOpenAVI());
        EXPECT_EQ(io->Params().AVI_FrameCount, 10);
        EXPECT_EQ(io->Params().AVI_FrameDelayTime, 0); // known once a frame is read
        const std::vector<uint8_t> frames = FfmpegFramesBGR(AviFixture(c.File));
        for (int32_t i = 0; i < 10; ++i) {
            io->LoadFromAVI(i);
            ASSERT_FALSE(io->GetAborting()) << "frame " << i;
            TCVBitmap& picture = *io->GetCVBitmap();
            ASSERT_EQ(picture.GetPixelFormat(), cv24RGB);
            ASSERT_EQ(picture.GetWidth(), 64);
            ASSERT_EQ(picture.GetHeight(), 48);
            EXPECT_LE(DifferenceFromFrames(frames, picture, i), c.Tolerance) << "frame " << i;
        }
        EXPECT_EQ(events.FinishCount(), 10);
        const TIOParamsVals& p = io->Params();
        EXPECT_EQ(p.AVI_FrameDelayTime, c.Delay);
        EXPECT_EQ(p.AVI_FrameCount, 10);
        EXPECT_EQ(p.BitsPerSample, c.BitsPerSample);
        EXPECT_EQ(p.SamplesPerPixel, c.SamplesPerPixel);
        EXPECT_EQ(p.Width, 64);
        EXPECT_EQ(p.OriginalHeight, 48);
        io->CloseAVIFile();
        EXPECT_FALSE(io->IsOpenAVI());
    }
}

TEST(AviRead, AnIndexOutOfRangeOrNoOpenFileOnlyFinishes)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    TEventLog events(*io);
    io->LoadFromAVI(0);
    ASSERT_EQ(io->OpenAVIFile(AviFixture("raw.avi")), 10);
    io->LoadFromAVI(10);
    io->LoadFromAVI(-1);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(events.FinishCount(), 3);
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 0);
}

TEST(AviRead, LoadFromFileTakesFrameImageIndex)
{
    const std::vector<uint8_t> frames = FfmpegFramesBGR(AviFixture("raw.avi"));
    TTempFolder folder;
    // By extension, and by code for a file whose name says nothing.
    const std::string renamed = folder.Write("clip.bin", TTempFolder::Read(AviFixture("raw.avi")));
    for (const bool byCode : {false, true}) {
        SCOPED_TRACE(byCode);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        TEventLog events(*io);
        io->Params().SetImageIndex(6);
        const std::string name = byCode ? renamed : AviFixture("raw.avi");
        if (byCode)
            io->LoadFromFileFormat(name, ioAVI);
        else
            io->LoadFromFile(name);
        EXPECT_FALSE(io->GetAborting());
        EXPECT_EQ(events.FinishCount(), 1);
        EXPECT_EQ(io->Params().FileType, ioAVI);
        EXPECT_EQ(io->Params().FileName, name);
        EXPECT_FALSE(io->IsOpenAVI()); // the load closes the file again
        EXPECT_EQ(DifferenceFromFrames(frames, *io->GetCVBitmap(), 6), 0);
    }
}

// Damaged files, made here from the fixtures, and an index no frame has. Each load ends with Aborting set and one
// finish step.
struct TDamage
{
    const char* Name;
    const char* Fixture;
    int32_t ImageIndex;
    std::function<void(std::vector<uint8_t>&)> Damage;
};

void Put32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + static_cast<size_t>(i)] = static_cast<uint8_t>(Value >> (8 * i));
}

// Where the first stream header's fields begin in the fixtures ffmpeg wrote ("strh" at 0x64).
constexpr size_t kStreamHeader = 0x6C;

const TDamage kDamages[] = {
    {"cut in the headers", "raw.avi", 0, [](auto& b) { b.resize(100); }},
    {"cut before the frame", "raw.avi", 9, [](auto& b) { b.resize(b.size() / 2); }},
    {"cut JPEG frames", "mjpeg.avi", 9, [](auto& b) { b.resize(b.size() / 2); }},
    {"cut 8-bit frames", "pal8.avi", 9, [](auto& b) { b.resize(b.size() / 2); }},
    {"no header list", "raw.avi", 0, [](auto& b) { b[0x14] ^= 0xFF; }},
    {"stream type flipped: no video stream", "raw.avi", 0, [](auto& b) { b[kStreamHeader] ^= 0x20; }},
    {"frame width 2^31 - 1", "raw.avi", 0, [](auto& b) { Put32(b, kStreamHeader + 0x44, 0x7FFFFFFF); }},
    {"frame width 2^31 - 1, 8-bit", "pal8.avi", 0, [](auto& b) { Put32(b, kStreamHeader + 0x44, 0x7FFFFFFF); }},
    {"image index past the last frame", "raw.avi", 10, [](auto&) {}},
    {"8-bit frame chunks renamed", "pal8.avi", 0,
     [](auto& b) {
         for (size_t i = 0x100; i + 4 <= b.size(); ++i)
             if (std::memcmp(b.data() + i, "00dc", 4) == 0)
                 b[i + 2] = 'x';
     }},
};

TEST(AviRead, DamagedFilesSetAbortingAndFinishOnce)
{
    TTempFolder folder;
    for (const TDamage& d : kDamages) {
        SCOPED_TRACE(d.Name);
        std::vector<uint8_t> bytes = TTempFolder::Read(AviFixture(d.Fixture));
        d.Damage(bytes);
        const std::string name = folder.Write("damaged.avi", bytes);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        TEventLog events(*io);
        io->Params().SetImageIndex(d.ImageIndex);
        io->LoadFromFile(name);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(events.FinishCount(), 1);
        EXPECT_EQ(io->Params().FileType, ioAVI);
    }
}

TEST(AviRead, AStreamWithoutARateGivesItsStoredFramesWithNoDelay)
{
    // Frames stored uncompressed or as JPEG are found by their place in the movie list; only their time is
    // unknown.
    const struct
    {
        const char* Fixture;
        size_t Field; // the rate or the scale, set to 0
        int Tolerance;
    } cases[] = {
        {"raw.avi", kStreamHeader + 24, 0},
        {"ntsc.avi", kStreamHeader + 20, 0},
        {"pal8.avi", kStreamHeader + 24, 0},
        {"mjpeg.avi", kStreamHeader + 24, 3},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        std::vector<uint8_t> bytes = TTempFolder::Read(AviFixture(c.Fixture));
        Put32(bytes, c.Field, 0);
        const std::string name = folder.Write("untimed.avi", bytes);
        const std::vector<uint8_t> frames = FfmpegFramesBGR(AviFixture(c.Fixture));
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        ASSERT_EQ(io->OpenAVIFile(name), 10);
        for (const int32_t i : {0, 9, 4, 5}) {
            io->Params().AVI_FrameDelayTime = 99;
            io->LoadFromAVI(i);
            ASSERT_FALSE(io->GetAborting()) << i;
            EXPECT_EQ(io->Params().AVI_FrameDelayTime, 0);
            EXPECT_LE(DifferenceFromFrames(frames, *io->GetCVBitmap(), i), c.Tolerance) << i;
        }
    }
}

// ffmpeg's decode of a 16-bit file's stored frames, read as raw rows of the pixel format named (top row first, as
// ffmpeg stores them).
std::vector<uint8_t> FfmpegFramesOfRawRows(const std::string& File, const char* PixelFormat)
{
    return CommandOutput("ffmpeg -v error -i '" + File +
                             "' -map 0:v -c copy -f rawvideo - | ffmpeg -v error -f "
                             "rawvideo -pix_fmt " +
                             PixelFormat + " -s 64x48 -i - -f rawvideo -pix_fmt bgr24 -",
                         "Debian package ffmpeg");
}

TEST(AviRead, SixteenBitFramesInEitherRowOrderWithOrWithoutMasks)
{
    // ffmpeg writes 16-bit frames as RGB555 without masks, top row first (rgb555.avi). rgb565.avi holds RGB565
    // rows, which ffmpeg labels RGB555: they are given their bit-field masks here, the 12 bytes taken from the
    // padding chunk after the format. A positive height turns either file bottom-up. Five-bit values come out as
    // value x 8, where ffmpeg repeats their top bits below them: up to 7 levels apart.
    constexpr size_t kFormat = 0xAC; // the stream format's bitmap header ("strf" at 0xA4)
    const auto giveMasks = [&](std::vector<uint8_t>& b) {
        ASSERT_EQ(std::memcmp(b.data() + kFormat + 40, "JUNK", 4), 0);
        const uint32_t padding = b[kFormat + 44] | b[kFormat + 45] << 8 | b[kFormat + 46] << 16 | b[kFormat + 47] << 24;
        Put32(b, kFormat - 4, 52);
        Put32(b, kFormat + 16, 3); // bit fields
        Put32(b, kFormat + 40, 0xF800);
        Put32(b, kFormat + 44, 0x07E0);
        Put32(b, kFormat + 48, 0x001F);
        std::memcpy(b.data() + kFormat + 52, "JUNK", 4);
        Put32(b, kFormat + 56, padding - 12);
    };
    const struct
    {
        const char* Fixture;
        const char* PixelFormat;
        bool BottomUp;
    } cases[] = {
        {"rgb555.avi", "rgb555le", false},
        {"rgb555.avi", "rgb555le", true},
        {"rgb565.avi", "rgb565le", false},
        {"rgb565.avi", "rgb565le", true},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + (c.BottomUp ? " bottom-up" : " top-down"));
        const std::vector<uint8_t> frames = FfmpegFramesOfRawRows(AviFixture(c.Fixture), c.PixelFormat);
        std::vector<uint8_t> bytes = TTempFolder::Read(AviFixture(c.Fixture));
        if (std::string(c.PixelFormat) == "rgb565le")
            giveMasks(bytes);
        if (c.BottomUp)
            Put32(bytes, kFormat + 8, 48);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        ASSERT_EQ(io->OpenAVIFile(folder.Write("sixteen.avi", bytes)), 10);
        for (const int32_t i : {0, 7, 3}) {
            io->LoadFromAVI(i);
            ASSERT_FALSE(io->GetAborting()) << i;
            TCVBitmap& picture = *io->GetCVBitmap();
            ASSERT_EQ(picture.GetWidth(), 64);
            ASSERT_EQ(picture.GetHeight(), 48);
            EXPECT_EQ(io->Params().BitsPerSample, 8);
            EXPECT_EQ(io->Params().SamplesPerPixel, 3);
            const int difference = MaxDifference(frames, 64, 48, i, [&](int Y) {
                return static_cast<const uint8_t*>(picture.GetScanLine(c.BottomUp ? 47 - Y : Y));
            });
            EXPECT_LE(difference, 7) << i;
            EXPECT_GE(difference, 0) << i;
        }
    }
}

TEST(AviRead, AFileWithoutAVideoStreamDoesNotOpen)
{
    TTempFolder folder;
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    TEventLog events(*io);
    EXPECT_EQ(io->OpenAVIFile(folder.Write("audio.avi", AudioOnlyAvi())), 0);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_FALSE(io->IsOpenAVI());
    EXPECT_EQ(events.FinishCount(), 0);
    EXPECT_EQ(io->OpenAVIFile(folder.File("none.avi")), 0);
    EXPECT_TRUE(io->GetAborting());
}

} // namespace
} // namespace qm::test
