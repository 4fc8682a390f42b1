// The media layer's own AVI writer read back by its reader: frames whose rows cannot be held are refused before
// anything is written, and 8-bit frames keep their own colour tables whatever order they are read in.
#include "platform/devices/media/avi_frame_reader.h"
#include "platform/devices/media/avi_writer.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::media::TAviFrameFormat;
using qm::media::TMediaFrame;

std::unique_ptr<qm::media::TAviWriter> CreateUncompressed(const std::string& Name)
{
    qm::media::TAviStreamSetup setup;
    setup.Rate = 25;
    setup.Width = 4;
    setup.Height = 2;
    return qm::media::CreateAviWriter(Name, qm::media::TMediaCompressor{qm::media::kUncompressedCode, "", ""}, setup);
}

// A 4 x 2 8-bit frame: every pixel Index, the colour table's entry Index set to Colour.
TAviFrameFormat EightBitFormat(uint8_t Index, uint32_t Colour)
{
    TAviFrameFormat format{4, 2, 8, std::vector<uint32_t>(256, 0)};
    format.ColourTable[Index] = Colour;
    return format;
}

TEST(MediaAviWriter, FramesWhoseRowsCannotBeHeldAreRefusedAndWriteNothing)
{
    // Rows of 2^29, 2^32 + 4 and 2^31 bytes, which wrapped to 0, 4 and 0 in 32 bits: short buffers held them.
    const struct
    {
        int32_t Width;
        uint16_t BitCount;
    } cases[] = {{1 << 27, 32}, {0x0AAAAAAB, 24}, {0x7FFFFFFF, 8}};
    qm::test::TScratchFolder folder;
    const std::string name = folder.Prefix() + "clip.avi";
    auto writer = CreateUncompressed(name);
    ASSERT_NE(writer, nullptr);
    const std::vector<uint8_t> rows(64, 0x11);
    for (const auto& c : cases)
        EXPECT_FALSE(writer->WriteFrame({c.Width, 1, c.BitCount, {}}, rows)) << c.Width;
    // Nothing of them was kept: the first frame the file holds is the next one, which sets the stream's size.
    ASSERT_TRUE(writer->WriteFrame(EightBitFormat(1, 0x123456), rows));
    ASSERT_TRUE(writer->Close());
    auto reader = qm::media::TAviFrameReader::Open(name);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Info().dwLength, 1u);
    EXPECT_EQ(reader->Layout().VideoFormat->biWidth, 4);
    EXPECT_TRUE(reader->Frame(0).has_value());
}

TEST(MediaAviWriter, EightBitFramesKeepTheirColourTablesInAnyReadingOrder)
{
    // Each frame's pixels are one entry, set in its own table only: the palette changes before frames 1 and 2
    // set theirs and clear the others, so a table carried over from another frame shows.
    const uint32_t colours[] = {0x102030, 0x405060, 0x708090};
    qm::test::TScratchFolder folder;
    const std::string name = folder.Prefix() + "tables.avi";
    {
        auto writer = CreateUncompressed(name);
        ASSERT_NE(writer, nullptr);
        for (uint8_t i = 0; i < 3; ++i)
            ASSERT_TRUE(writer->WriteFrame(EightBitFormat(i, colours[i]), std::vector<uint8_t>(8, i)));
    }
    auto reader = qm::media::TAviFrameReader::Open(name);
    ASSERT_NE(reader, nullptr);
    for (const uint32_t i : {2u, 0u, 1u, 1u, 2u, 0u, 2u}) {
        const std::optional<TMediaFrame> frame = reader->Frame(i);
        ASSERT_TRUE(frame.has_value()) << i;
        // The 40-byte header, 256 table entries, then the rows.
        ASSERT_EQ(frame->Bytes.size(), 40u + 4 * 256 + 8) << i;
        const auto entry = [&](uint32_t Entry) {
            const uint8_t* e = frame->Bytes.data() + 40 + 4 * Entry;
            return static_cast<uint32_t>(e[0] | e[1] << 8 | e[2] << 16);
        };
        for (uint32_t other = 0; other < 3; ++other)
            EXPECT_EQ(entry(other), other == i ? colours[i] : 0u) << "frame " << i << " entry " << other;
        EXPECT_EQ(frame->Bytes.back(), i) << "the frame's own pixels";
    }
}

} // namespace
