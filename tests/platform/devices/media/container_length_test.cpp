// Whether a media file states its length, read from its container's header: Matroska and WebM files with and
// without a duration (made by ffmpeg and gst-launch, tests/data/media/MAKE.txt), other containers, and cut and
// damaged headers.
#include "platform/devices/media/container_length.h"
#include "support/byte_fixtures.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

using qm::media::StatedLengthOf;
using qm::media::StatedLengthOfFile;
using qm::media::TStatedLength;

std::string MediaData(const std::string& Name)
{
    return qm::test::TestDataDir() + "/media/" + Name;
}

TEST(ContainerLength, OnlyAMatroskaSegmentWithoutADurationStatesNoLength)
{
    const struct
    {
        const char* File;
        TStatedLength Length;
    } cases[] = {
        {"clip250.webm", TStatedLength::Stated},        // ffmpeg: duration after the writing application
        {"ball_2997.webm", TStatedLength::Stated},      // GStreamer: a segment of known size, a seek head first
        {"mjpeg.mkv", TStatedLength::Stated},           // "matroska", not "webm"
        {"streamed100.webm", TStatedLength::NotStated}, // a segment of unknown size, no duration, no cues
        {"clip20.avi", TStatedLength::Container},       {"ball_sound.ogv", TStatedLength::Container},
        {"MAKE.txt", TStatedLength::Container},         {"no such file", TStatedLength::Container},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatedLengthOfFile(MediaData(c.File)), c.Length) << c.File;
}

// A header cut short is read as far as it goes: the duration counts once its element's ID and size are in.
TEST(ContainerLength, ACutHeaderStatesALengthOnlyWhereItsDurationIsWhole)
{
    const qm::test::TBytes file = qm::test::ReadFileBytes(MediaData("clip250.webm"));
    constexpr size_t kDurationHeaderEnd = 0x100; // 44 89 88 at 0xFD (xxd)
    ASSERT_GT(file.size(), kDurationHeaderEnd);
    for (size_t cut = 0; cut <= kDurationHeaderEnd + 8; ++cut) {
        const TStatedLength expected = cut < 0x30 ? TStatedLength::Container // the segment's ID and size not whole
                                       : cut < kDurationHeaderEnd ? TStatedLength::NotStated
                                                                  : TStatedLength::Stated;
        // A copy of its own size, so that the sanitizer sees any read past the cut.
        const std::vector<uint8_t> start(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(StatedLengthOf(start.data(), start.size()), expected) << cut;
    }
}

// Sizes that run past the file, a length marker missing and a document type of no Matroska kind end the walk.
TEST(ContainerLength, DamagedSizesEndTheWalkWithoutReadingPastTheBytes)
{
    const qm::test::TBytes file = qm::test::ReadFileBytes(MediaData("streamed100.webm"));
    const std::vector<uint8_t> header(file.begin(), file.begin() + 0x24); // the EBML header
    const auto with = [&](std::vector<uint8_t> Tail) {
        std::vector<uint8_t> bytes = header;
        bytes.insert(bytes.end(), Tail.begin(), Tail.end());
        return StatedLengthOf(bytes.data(), bytes.size());
    };
    // A segment of unknown size holding an information element that claims 2^56 - 2 bytes, then a duration.
    EXPECT_EQ(with({0x18, 0x53, 0x80, 0x67, 0xFF, 0x15, 0x49, 0xA9, 0x66, 0x01, 0xFF,
                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x44, 0x89, 0x81, 0x00}),
              TStatedLength::Stated);
    // An element ID whose first byte is 0 names no length.
    EXPECT_EQ(with({0x18, 0x53, 0x80, 0x67, 0xFF, 0x00, 0x44, 0x89, 0x81, 0x00}), TStatedLength::NotStated);
    // A child that claims more than the segment holds ends the walk before the duration behind it.
    EXPECT_EQ(with({0x18, 0x53, 0x80, 0x67, 0x88, 0xEC, 0x90, 0x15, 0x49, 0xA9, 0x66, 0x83, 0x44, 0x89, 0x80}),
              TStatedLength::NotStated);
    std::vector<uint8_t> other = file;
    other[0x18] = 'x'; // "webm" becomes "xebm"
    EXPECT_EQ(StatedLengthOf(other.data(), other.size()), TStatedLength::Container);
}

} // namespace
