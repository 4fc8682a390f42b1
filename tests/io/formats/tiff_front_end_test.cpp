// The TIFF load front ends: the page count as the result, the page ImageIndex names, and stream loads framed by a
// "TIFF" stream header.
#include "tests/io/io_test_support.h"

#include "tests/codecs/tiff/tiff_builder.h"

#include "io/corvane_io.h"
#include "io/stream_header.h"
#include "platform/base/streams.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

using namespace qm::test;

namespace {

const std::string kPages = TestDataDir() + "/tiff/pages.tif";

TEST(TiffFrontEnd, FileLoadsReturnThePageCountAndReadTheNamedPage)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->Params().SetImageIndex(2);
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
    const std::vector<uint8_t> pixels = {0, 40, 80, 120, 160, 200, 240, 255};
    return TTiffBuilder(true, Base)
        .Build({{Entry(256, 3, {4}), Entry(257, 3, {2}), Entry(258, 3, {8}), Entry(262, 3, {1}), Strip(pixels),
                 Entry(279, 4, {8})}});
}

// With stream headers the page's offsets count from the stream's start, header included, as a save with
// headers writes them; without, from the page's own start.
TEST(TiffFrontEnd, StreamLoadsWithStreamHeaders)
{
    const std::vector<uint8_t> framedPage = GreyPage(qm::kStreamHeaderSize);
    const std::vector<uint8_t> barePage = GreyPage(0);
    const std::vector<uint8_t> trailer(7, 0xEE);
    TMemoryStream framed;
    qm::WriteStreamHeader(&framed, "TIFF", static_cast<int32_t>(framedPage.size()));
    framed.Write(framedPage.data(), static_cast<int32_t>(framedPage.size()));
    framed.Write(trailer.data(), static_cast<int32_t>(trailer.size()));
    TMemoryStream wrong;
    qm::WriteStreamHeader(&wrong, "JFIF", static_cast<int32_t>(framedPage.size()));
    wrong.Write(framedPage.data(), static_cast<int32_t>(framedPage.size()));
    TMemoryStream bare;
    bare.Write(barePage.data(), static_cast<int32_t>(barePage.size()));

    const struct
    {
        const char* Name;
        TMemoryStream* Stream;
        bool Headers;
        int32_t Pages;  // 0: the load fails
        int64_t EndsAt; // -1: not checked
    } cases[] = {
        {"TIFF header", &framed, true, 1, int64_t(qm::kStreamHeaderSize + framedPage.size())},
        {"another tag", &wrong, true, 0, -1},
        {"no header, headers off", &bare, false, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetStreamHeaders(c.Headers);
        c.Stream->SetPosition(0);
        EXPECT_EQ(io->LoadFromStreamTIFF(c.Stream), c.Pages);
        EXPECT_EQ(io->GetAborting(), c.Pages == 0);
        ASSERT_EQ(io->GetCVBitmap()->GetWidth(), c.Pages == 0 ? 0 : 4);
        if (c.Pages != 0) {
            EXPECT_EQ(io->GetCVBitmap()->GetPixels_cv24RGB(3, 1).r, 255);
            EXPECT_EQ(io->GetCVBitmap()->GetPixels_cv24RGB(1, 0).g, 40);
        }
        if (c.EndsAt >= 0) {
            EXPECT_EQ(c.Stream->GetPosition(), c.EndsAt);
        }
    }
}

} // namespace
