// The media layer's AVI reading: the stream headers, frames against ffmpeg's decode of the same files (made by
// ffmpeg and gst-launch, tests/data/avi/MAKE.txt), exact frames by index in any order, and sizes in damaged
// headers.
#include "platform/devices/media/avi_frame_reader.h"
#include "platform/devices/media/compressors.h"
#include "platform/devices/media/media_runtime.h"
#include "support/byte_fixtures.h"
#include "support/ffmpeg_frames.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using qm::media::TAviFrameReader;
using qm::media::TMediaFrame;

std::string AviFixture(const std::string& Name)
{
    return qm::test::TestDataDir() + "/avi/" + Name;
}

// The difference of a layer frame from ffmpeg's frame Index.
int DifferenceFromFfmpeg(const std::vector<uint8_t>& Frames, const TMediaFrame& Dib, int Index)
{
    const auto rowLength = static_cast<size_t>(qm::media::DibRowLength(static_cast<uint32_t>(Dib.Width), 24));
    const uint8_t* rows = Dib.Bytes.data() + qm::media::kDibHeaderSize;
    return qm::test::MaxDifference(Frames, Dib.Width, Dib.Height, Index, [&](int Y) {
        return rows + static_cast<size_t>(Dib.Height - 1 - Y) * rowLength; // the DIB's rows lie bottom-up
    });
}

struct TReadCase
{
    const char* File;
    uint32_t Rate;
    uint32_t Scale;
    TMediaFrame::TKind Kind;
    uint16_t BitCount; // of the DIB frames
};

const TReadCase kReadCases[] = {
    {"raw.avi", 25, 1, TMediaFrame::Dib, 24},        // 24-bit rows stored top-down (negative height)
    {"ntsc.avi", 30000, 1001, TMediaFrame::Dib, 24}, // a rate that is no whole number
    {"gst.avi", 30, 1, TMediaFrame::Dib, 24},        // 32-bit, written by avimux
    {"pal8.avi", 25, 1, TMediaFrame::Dib, 8},        // 8-bit with a colour table: read by the layer
    {"mjpeg.avi", 25, 1, TMediaFrame::Jpeg, 0},      // motion JPEG: the stored frames
    {"rgb555.avi", 25, 1, TMediaFrame::Dib, 16},     // 16-bit, which the demuxer has no caps for: read by the layer
};

TEST(MediaAviReader, StreamHeadersAndFrameKinds)
{
    for (const TReadCase& c : kReadCases) {
        SCOPED_TRACE(c.File);
        auto reader = TAviFrameReader::Open(AviFixture(c.File));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->Info().dwRate, c.Rate);
        EXPECT_EQ(reader->Info().dwScale, c.Scale);
        EXPECT_EQ(reader->Info().dwLength, 10u);
        for (const uint32_t i : {0u, 9u}) {
            const std::optional<TMediaFrame> frame = reader->Frame(i);
            ASSERT_TRUE(frame.has_value()) << "frame " << i;
            EXPECT_EQ(frame->Kind, c.Kind);
            EXPECT_EQ(frame->Width, 64);
            EXPECT_EQ(std::abs(frame->Height), 48);
            if (c.Kind == TMediaFrame::Dib)
                EXPECT_EQ(frame->Bytes[14], c.BitCount);
            else
                EXPECT_EQ(frame->Bytes[0] << 8 | frame->Bytes[1], 0xFFD8); // a JPEG's start marker
        }
        EXPECT_FALSE(reader->Frame(10).has_value());
    }
}

TEST(MediaAviReader, DecodedFramesEqualFfmpegsInAnyOrder)
{
    // testsrc draws a different picture every frame, so a frame off by one shows; the order reads on, seeks back
    // and forth, and seeks to the last frame twice.
    for (const char* file : {"raw.avi", "ntsc.avi", "gst.avi"}) {
        SCOPED_TRACE(file);
        auto reader = TAviFrameReader::Open(AviFixture(file));
        ASSERT_NE(reader, nullptr);
        const std::vector<uint8_t> frames = qm::test::FfmpegFramesBGR(AviFixture(file));
        for (const uint32_t i : {0u, 1u, 7u, 2u, 3u, 9u, 9u, 5u, 6u}) {
            const std::optional<TMediaFrame> dib = reader->Frame(i);
            ASSERT_TRUE(dib.has_value()) << "frame " << i;
            EXPECT_EQ(DifferenceFromFfmpeg(frames, *dib, static_cast<int>(i)), 0) << "frame " << i;
        }
    }
}

TEST(MediaAviReader, FilesWithoutAPlayableVideoStreamDoNotOpen)
{
    EXPECT_EQ(TAviFrameReader::Open(AviFixture("missing.avi")), nullptr);
    EXPECT_EQ(TAviFrameReader::Open(AviFixture("MAKE.txt")), nullptr);
}

// A fixture with bytes changed, written into the folder.
std::string ChangedFixture(const qm::test::TScratchFolder& Folder, const char* Fixture,
                           const std::function<void(std::vector<uint8_t>&)>& Change)
{
    std::vector<uint8_t> bytes = qm::test::ReadFileBytes(AviFixture(Fixture));
    Change(bytes);
    const std::string name = Folder.Prefix() + "changed.avi";
    qm::test::WriteFileBytes(name, bytes);
    return name;
}

void Put32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value)
{
    for (size_t i = 0; i < 4; ++i)
        Bytes[At + i] = static_cast<uint8_t>(Value >> (8 * i));
}

TEST(MediaAviReader, AChunkOfTheLargestSizeCoversTheRestOfTheFile)
{
    // A chunk before the header list: of 4 bytes it is stepped over; of 0xFFFFFFFF bytes (padded to 2^32) it
    // holds everything after it, the header list included, which must not be read as the next chunks.
    const struct
    {
        uint32_t Size;
        size_t Payload; // the bytes inserted after the chunk's size
        bool Opens;
    } cases[] = {{4, 4, true}, {0xFFFFFFFF, 0, false}};
    qm::test::TScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        const std::string name = ChangedFixture(folder, "raw.avi", [&](std::vector<uint8_t>& b) {
            std::vector<uint8_t> junk{'J', 'U', 'N', 'K', 0, 0, 0, 0};
            Put32(junk, 4, c.Size);
            junk.resize(junk.size() + c.Payload, 0);
            b.insert(b.begin() + 12, junk.begin(), junk.end());
        });
        EXPECT_EQ(qm::media::ReadAviLayout(name).has_value(), c.Opens);
    }
}

TEST(MediaAviReader, StoredFramesWiderThanTheirChunksAreRefused)
{
    // 8-bit rows of these widths are 2^31 and 2^29 + 4 bytes long; in 32 bits they wrapped to 0 and 4, which the
    // 3072-byte chunks held, and the frame came with a header its bytes did not match.
    qm::test::TScratchFolder folder;
    for (const uint32_t width : {0x7FFFFFFFu, 0x20000001u}) {
        SCOPED_TRACE(width);
        // The stream format's width, in the fixture made by ffmpeg.
        const std::string name = ChangedFixture(folder, "pal8.avi", [&](auto& b) { Put32(b, 0xB0, width); });
        auto reader = TAviFrameReader::Open(name);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->Layout().VideoFormat->biWidth, static_cast<int32_t>(width));
        EXPECT_FALSE(reader->Frame(0).has_value());
    }
}

TEST(MediaCompressors, UncompressedFramesComeFirstAndJpegIsMjpg)
{
    const std::vector<qm::media::TMediaCompressor> list = qm::media::ListCompressors();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().Code, "DIB ");
    EXPECT_TRUE(list.front().Factory.empty());
    const std::optional<qm::media::TMediaCompressor> mjpg = qm::media::FindCompressor("MJPG");
    ASSERT_TRUE(mjpg.has_value());
    EXPECT_EQ(mjpg->Factory, "jpegenc");
    EXPECT_FALSE(mjpg->Description.empty());
    for (const auto& compressor : list)
        EXPECT_EQ(compressor.Code.size(), 4u) << compressor.Factory;
    EXPECT_FALSE(qm::media::FindCompressor("none").has_value());
    // avimux's pad template: 16 to 4096 pixels a side for JPEG; the layer's own writer takes any size.
    EXPECT_FALSE(qm::media::AviMuxTakes(*mjpg, 15, 48));
    EXPECT_FALSE(qm::media::AviMuxTakes(*mjpg, 64, 4097));
    EXPECT_TRUE(qm::media::AviMuxTakes(*mjpg, 16, 16));
    EXPECT_TRUE(qm::media::AviMuxTakes(list.front(), 1, 1));
    // The release drops the kept list only: it is listed again, the same.
    qm::media::ReleaseMediaState();
    EXPECT_EQ(qm::media::ListCompressors().size(), list.size());
    EXPECT_TRUE(qm::media::MediaRuntimeStarted());
}

} // namespace
