// Reading AVI files through the I/O component: every frame of files made by ffmpeg and gst-launch against
// ffmpeg's own decode, the stream's frame count and delay in the parameters, the ".avi" load, and damaged files.
#include "tests/io/avi/avi_test_support.h"

#include "io/corvane_io.h"

#include <gtest/gtest.h>

using namespace qm::test;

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

// Damaged files, made here from the fixtures. Each load ends with Aborting set and one finish step.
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
    {"rate 0", "raw.avi", 0, [](auto& b) { Put32(b, kStreamHeader + 24, 0); }},
    {"scale 0", "ntsc.avi", 0, [](auto& b) { Put32(b, kStreamHeader + 20, 0); }},
    {"rate 0, 8-bit", "pal8.avi", 0, [](auto& b) { Put32(b, kStreamHeader + 24, 0); }},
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

TEST(AviRead, AStreamWithoutARateHasNoFrameDelay)
{
    TTempFolder folder;
    std::vector<uint8_t> bytes = TTempFolder::Read(AviFixture("raw.avi"));
    Put32(bytes, kStreamHeader + 24, 0);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_EQ(io->OpenAVIFile(folder.Write("norate.avi", bytes)), 10);
    io->Params().AVI_FrameDelayTime = 99;
    io->LoadFromAVI(0);
    EXPECT_EQ(io->Params().AVI_FrameDelayTime, 0);
    EXPECT_TRUE(io->GetAborting());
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
