// The JPEG front end of the I/O component: saves and loads by name and by stream, the "JFIF" stream header, and
// the metadata a save prepares from the parameters.
#include "tests/io/io_test_support.h"

#include "io/component/corvane_io.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qm::test {
namespace {

// Round-trips a small colour gradient through TCorvaneIO and checks the result, the written bytes
// and the stream position. Picture builds the source and Writer attaches it to a component set for
// the least loss. A test saves, detaches the source, then loads with a separate reader, so no
// state carries over from the writer. ExpectNearPixels closes most of the round trips. Stream
// tests must set the position before loading, because a load begins wherever the stream stands.
std::unique_ptr<TCVBitmap> Picture()
{
    auto b = std::make_unique<TCVBitmap>(24, 16, cv24RGB);
    // Red grows by 10 per column and green by 15 per row, so swapped axes or channels show up. The
    // largest values, 230 and 225, still fit a byte.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            b->SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 15), 120});
    return b;
}

// Every channel of every pixel within Tolerance of the source's (a JPEG at quality 100 is near, not exact).
void ExpectNearPixels(TCVBitmap& Source, TCVBitmap& Loaded, int Tolerance)
{
    // The size checks come first so the loop cannot read outside Loaded. A failed ASSERT leaves
    // this helper but not the test that called it.
    ASSERT_EQ(Loaded.GetWidth(), Source.GetWidth());
    ASSERT_EQ(Loaded.GetHeight(), Source.GetHeight());
    ASSERT_EQ(Loaded.GetPixelFormat(), cv24RGB);
    for (int32_t y = 0; y < Source.GetHeight(); ++y)
        for (int32_t x = 0; x < Source.GetWidth(); ++x) {
            const TRGB p = Source.GetPixels_cv24RGB(x, y), q = Loaded.GetPixels_cv24RGB(x, y);
            // The limit applies to the sum of the three differences: with a tolerance of 9, 3 + 3
            // + 3 passes and 4 + 4 + 2 fails.
            EXPECT_LE(std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b), Tolerance) << x << "," << y;
        }
}

// The source is attached by pointer and stays the caller's, so it must live until the caller
// attaches nullptr again.
TComponentPtr<TCorvaneIO> Writer(TCVBitmap& Source)
{
    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    writer->SetAttachedCVBitmap(&Source);
    // Quality 100 and unreduced chroma go together: averaging chroma over neighbouring columns
    // would blur the red steps and use up the tolerance.
    writer->Params().JPEG_Quality = 100;
    writer->Params().JPEG_CromaSubsampling = ioJPEG_NONE;
    return writer;
}

TEST(JpegFrontEnd, AFileSavedAndLoadedByNameKeepsItsPicture)
{
    TTempFolder folder;
    auto source = Picture();
    auto writer = Writer(*source);
    writer->SaveToFile(folder.File("picture.jpg"));
    writer->SetAttachedCVBitmap(nullptr);
    ASSERT_FALSE(writer->GetAborting());
    // No format was passed to the save, so this shows that the name's extension selected JPEG.
    EXPECT_EQ(writer->Params().FileType, ioJPEG);
    const std::vector<uint8_t> bytes = TTempFolder::Read(folder.File("picture.jpg"));
    ASSERT_GE(bytes.size(), 3u);
    // FF D8 is the marker that opens JPEG data.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);

    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->LoadFromFile(folder.File("picture.jpg"));
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioJPEG);
    EXPECT_EQ(reader->Params().FileName, folder.File("picture.jpg"));
    ExpectNearPixels(*source, *reader->GetCVBitmap(), 9);
}

TEST(JpegFrontEnd, TheStreamHeaderIsWrittenWhenAskedAndReadPastWheneverPresent)
{
    auto source = Picture();
    auto writer = Writer(*source);
    writer->SetStreamHeaders(true);
    TMemoryStream stream;
    writer->SaveToStreamJpeg(&stream);
    writer->SetAttachedCVBitmap(nullptr);
    ASSERT_FALSE(writer->GetAborting());
    const auto* head = stream.GetMemory();
    // The header takes 12 bytes, 8 of tag and 4 of length, so head[12] below is the first JPEG
    // byte.
    ASSERT_GT(stream.GetSize(), 12);
    EXPECT_EQ(std::memcmp(head, "JFIF\0\0\0\0", 8), 0);
    // The length is stored low byte first: 10 02 00 00 in hex would give 528. It is taken before
    // the trailer is appended and so counts the JPEG data alone.
    const int32_t length = head[8] | head[9] << 8 | head[10] << 16 | head[11] << 24;
    EXPECT_EQ(length, stream.GetSize() - 12);
    EXPECT_EQ(head[12], 0xFF);
    // Bytes after the JPEG data: the load ends where the header says the data ends, not where reading stopped.
    stream.WriteBuffer("trailer", 7);

    // Even with the setting off, a header that is present must be recognised and skipped.
    for (const bool headers : {true, false}) {
        auto reader = MakeComponent<TCorvaneIO>(nullptr);
        reader->SetStreamHeaders(headers);
        stream.SetPosition(0);
        reader->LoadFromStreamJpeg(&stream);
        ASSERT_FALSE(reader->GetAborting()) << headers;
        EXPECT_EQ(stream.GetPosition(), 12 + length) << headers;
        EXPECT_EQ(reader->Params().FileName, "");
        ExpectNearPixels(*source, *reader->GetCVBitmap(), 9);
    }
}

TEST(JpegFrontEnd, AStreamWithoutHeaderIsReadFromItsPosition)
{
    auto source = Picture();
    auto writer = Writer(*source);
    TMemoryStream stream;
    stream.WriteBuffer("prefix", 6);
    writer->SaveToStreamJpeg(&stream);
    writer->SetAttachedCVBitmap(nullptr);
    ASSERT_FALSE(writer->GetAborting());
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    // The reader has headers switched on while the stream holds none, and the load must still
    // succeed.
    reader->SetStreamHeaders(true);
    stream.SetPosition(6);
    reader->LoadFromStreamJpeg(&stream);
    ASSERT_FALSE(reader->GetAborting());
    ExpectNearPixels(*source, *reader->GetCVBitmap(), 9);
}

TEST(JpegFrontEnd, ASaveWritesTheParametersMetadata)
{
    auto source = Picture();
    auto writer = Writer(*source);
    writer->Params().XMP_Info = "<x:xmpmeta>front end</x:xmpmeta>";
    TMemoryStream stream;
    writer->SaveToStream(&stream, ioJPEG);
    writer->SetAttachedCVBitmap(nullptr);
    ASSERT_FALSE(writer->GetAborting());
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    stream.SetPosition(0);
    // No format is given here, so the type checked below comes from the content.
    reader->LoadFromStream(&stream);
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioJPEG);
    EXPECT_EQ(reader->Params().XMP_Info, "<x:xmpmeta>front end</x:xmpmeta>");
}

TEST(JpegFrontEnd, DamagedDataFailsThroughAborting)
{
    TMemoryStream stream;
    // The count is passed explicitly because the data contain a zero byte: 6 leading bytes plus 16
    // of text make 22.
    stream.WriteBuffer("\xFF\xD8\xFF\xE0\x00\x02garbage-and-more", 22);
    stream.SetPosition(0);
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->LoadFromStreamJpeg(&stream);
    EXPECT_TRUE(reader->GetAborting());
}

} // namespace
} // namespace qm::test
