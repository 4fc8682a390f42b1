// The TIFF load front ends: the page count as the result, the page ImageIndex names, and stream loads framed by a
// "TIFF" stream header.
#include "tests/io/io_test_support.h"

#include "tests/codecs/tiff/tiff_builder.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "io/formats/stream_header.h"
#include "platform/base/streams.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Checks that TIFF loads return the number of pages, decode the page that was asked for and work
// from a position inside a larger stream. The file test uses a stored multi-page sample, and the
// stream tests use a tiny page from GreyPage or a picture the component has just saved. Each load
// runs on a new component, with its header setting and the stream position set beforehand. A
// failed load shows both as a count of 0 and through GetAborting.
const std::string kPages = TestDataDir() + "/tiff/pages.tif";

TEST(TiffFrontEnd, FileLoadsReturnThePageCountAndReadTheNamedPage)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    // The index counts from zero and must be set before the load: 2 names the last of the three
    // pages, the one 70 pixels wide.
    io->Params().SetImageIndex(2);
    // The result is the number of pages in the file, although a single page is decoded.
    EXPECT_EQ(io->LoadFromFileTIFF(kPages), 3);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->Params().FileType, ioTIFF);
    EXPECT_EQ(io->Params().TIFF_Compression, ioTIFF_DEFLATE);
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 70);
    EXPECT_EQ(io->Params().GetImageCount(), 3);
}

// A 4 x 2 grey page whose offsets count from Base bytes before its header.
std::vector<uint8_t> GreyPage(uint32_t Base)
{
    // Two rows of four: pixel 1, 0 is 40, and pixel 3, 1 is entry 1 * 4 + 3 = 7, which is 255. The
    // stream test checks these two.
    const std::vector<uint8_t> pixels = {0, 40, 80, 120, 160, 200, 240, 255};
    // Tags 256 and 257 give width and height, 258 the bits per sample, 262 with value 1 makes zero
    // black, and 279 is the strip's byte count, 4 * 2 = 8.
    return TTiffBuilder(true, Base)
        .Build({{Entry(256, 3, {4}), Entry(257, 3, {2}), Entry(258, 3, {8}), Entry(262, 3, {1}), Strip(pixels),
                 Entry(279, 4, {8})}});
}

// A page's offsets count from the page's own start, with a stream header before it or without, wherever the
// page stands in its stream.
TEST(TiffFrontEnd, StreamLoadsWithStreamHeaders)
{
    // With a base of 0 the offsets inside the page stay the same wherever it is put, so the loader
    // has to add the page's own start to them.
    const std::vector<uint8_t> page = GreyPage(0);
    const std::vector<uint8_t> trailer(7, 0xEE);
    const std::vector<uint8_t> before(13, 0x5A);
    TMemoryStream framed;
    qm::WriteStreamHeader(&framed, "TIFF", static_cast<int32_t>(page.size()));
    framed.Write(page.data(), static_cast<int32_t>(page.size()));
    framed.Write(trailer.data(), static_cast<int32_t>(trailer.size()));
    // The page behind this header is intact, so the tag alone makes the load fail.
    TMemoryStream wrong;
    qm::WriteStreamHeader(&wrong, "JFIF", static_cast<int32_t>(page.size()));
    wrong.Write(page.data(), static_cast<int32_t>(page.size()));
    TMemoryStream bare;
    bare.Write(page.data(), static_cast<int32_t>(page.size()));
    // Here the header starts at byte 13 and the page follows it, so neither stands at the start of
    // the stream.
    TMemoryStream framedLater;
    framedLater.Write(before.data(), static_cast<int32_t>(before.size()));
    qm::WriteStreamHeader(&framedLater, "TIFF", static_cast<int32_t>(page.size()));
    framedLater.Write(page.data(), static_cast<int32_t>(page.size()));
    TMemoryStream bareLater;
    bareLater.Write(before.data(), static_cast<int32_t>(before.size()));
    bareLater.Write(page.data(), static_cast<int32_t>(page.size()));

    const struct
    {
        const char* Name;
        TMemoryStream* Stream;
        bool Headers;
        int32_t Pages;  // 0: the load fails
        int64_t EndsAt; // -1: not checked
        // Cases that leave this out start at 0.
        int64_t StartsAt = 0;
    } cases[] = {
        {"TIFF header", &framed, true, 1, int64_t(qm::kStreamHeaderSize + page.size())},
        {"another tag", &wrong, true, 0, -1},
        {"no header, headers off", &bare, false, 1, -1},
        {"TIFF header after other data", &framedLater, true, 1,
         int64_t(before.size() + qm::kStreamHeaderSize + page.size()), int64_t(before.size())},
        {"no header after other data", &bareLater, false, 1, -1, int64_t(before.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetStreamHeaders(c.Headers);
        // Writing left the position at the end of the stream, so it has to be set before the load.
        c.Stream->SetPosition(c.StartsAt);
        EXPECT_EQ(io->LoadFromStreamTIFF(c.Stream), c.Pages);
        EXPECT_EQ(io->GetAborting(), c.Pages == 0);
        // A failed load leaves the new component's bitmap at width 0. The assertion also guards
        // the pixel reads below.
        ASSERT_EQ(io->GetCVBitmap()->GetWidth(), c.Pages == 0 ? 0 : 4);
        if (c.Pages != 0) {
            // Grey is expanded to equal colour channels, so any one of them shows the stored
            // value.
            EXPECT_EQ(io->GetCVBitmap()->GetPixels_cv24RGB(3, 1).r, 255);
            EXPECT_EQ(io->GetCVBitmap()->GetPixels_cv24RGB(1, 0).g, 40);
        }
        // The end is known where a header gives the data length; in the first case the load must
        // stop before the 7 trailer bytes.
        if (c.EndsAt >= 0) {
            EXPECT_EQ(c.Stream->GetPosition(), c.EndsAt);
        }
    }
}

// A picture saved into a stream behind other data, with a stream header or without, loads back from there.
TEST(TiffFrontEnd, StreamSavesBehindOtherDataLoadBack)
{
    TCVBitmap picture(5, 3, cv24RGB);
    // The largest values are 40 * 4 = 160 and 70 * 2 = 140, so the casts lose nothing.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            picture.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(70 * y), 9});
    const std::vector<uint8_t> before(21, 0x33);
    for (const bool headers : {false, true}) {
        SCOPED_TRACE(headers ? "with stream headers" : "without");
        TMemoryStream stream;
        stream.Write(before.data(), static_cast<int32_t>(before.size()));
        auto writer = MakeComponent<TCorvaneIO>(nullptr);
        writer->SetAttachedCVBitmap(&picture);
        writer->SetStreamHeaders(headers);
        // The save starts at the current position, right behind the 21 bytes already written.
        writer->SaveToStreamTIFF(&stream);
        ASSERT_FALSE(writer->GetAborting());
        writer->SetAttachedCVBitmap(nullptr);
        auto reader = MakeComponent<TCorvaneIO>(nullptr);
        // The reader gets the writer's setting, so it expects a header exactly when one was
        // written.
        reader->SetStreamHeaders(headers);
        // Back to the start of the saved data, which is the stream header in the second pass, and
        // not to the start of the stream.
        stream.SetPosition(static_cast<int64_t>(before.size()));
        EXPECT_EQ(reader->LoadFromStreamTIFF(&stream), 1);
        ASSERT_FALSE(reader->GetAborting());
        TCVBitmap& back = *reader->GetCVBitmap();
        ASSERT_EQ(back.GetWidth(), 5);
        // The comparison is exact, with no tolerance, so the default TIFF save has to be lossless
        // for this picture.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                ASSERT_TRUE(EqualRGB(back.GetPixels_cv24RGB(x, y), picture.GetPixels_cv24RGB(x, y))) << x << "," << y;
    }
}

} // namespace
} // namespace qm::test
