// Built-in codecs through the I/O component: saved to a file and a stream, loaded back by name and by content.
#include "io/io_test_support.h"

#include "io/component/corvane_io.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

std::unique_ptr<TCVBitmap> Picture(int32_t Width, int32_t Height)
{
    auto b = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            b->SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 40), 200});
    return b;
}

void ExpectSamePixels(TCVBitmap& a, TCVBitmap& b)
{
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(b.GetPixelFormat(), cv24RGB);
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const TRGB p = a.GetPixels_cv24RGB(x, y), q = b.GetPixels_cv24RGB(x, y);
            EXPECT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b) << x << ", " << y;
        }
}

// Saves Source to a memory stream in the given format through one component and loads it back, by content,
// through another; the loading component is returned (null when the save failed).
TComponentPtr<TCorvaneIO> RoundTripThroughStream(TCVBitmap& Source, TIOFileTypeCode Format)
{
    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    writer->SetAttachedCVBitmap(&Source);
    TMemoryStream stream;
    writer->SaveToStream(&stream, Format);
    writer->SetAttachedCVBitmap(nullptr);
    if (writer->GetAborting())
        return nullptr;
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    stream.SetPosition(0);
    reader->LoadFromStream(&stream);
    return reader;
}

TEST(BMPFrontEnd, AFileSavedAndLoadedByNameKeepsItsPixels)
{
    TTempFolder folder;
    auto source = Picture(7, 5);
    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    writer->SetAttachedCVBitmap(source.get());
    writer->SaveToFile(folder.File("seven.bmp"));
    ASSERT_FALSE(writer->GetAborting());
    const std::vector<uint8_t> bytes = TTempFolder::Read(folder.File("seven.bmp"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');

    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->LoadFromFile(folder.File("seven.bmp"));
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioBMP);
    ExpectSamePixels(*source, *reader->GetCVBitmap());
    writer->SetAttachedCVBitmap(nullptr);
}

TEST(BMPFrontEnd, AStreamLoadFindsTheFormatByContent)
{
    auto source = Picture(4, 3);
    auto reader = RoundTripThroughStream(*source, ioBMP);
    ASSERT_TRUE(reader) << "the save failed";
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioBMP);
    ExpectSamePixels(*source, *reader->GetCVBitmap());
}

TEST(BMPFrontEnd, ABrokenFileIsAFailedLoad)
{
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->LoadFromFile(TestDataDir() + "/bmp/cut-header.bmp");
    EXPECT_TRUE(reader->GetAborting());
}

// With transparency on, a 32-bit file's alpha becomes the picture's alpha channel and its colours stay: one
// file for each header that ImageMagick's files come with (40, 56, 108 and 124 bytes), against its decode.
TEST(BMPFrontEnd, TransparencyOnLoadsColoursAndAlphaOfEveryHeader)
{
    const std::string data = TestDataDir() + "/bmp/";
    for (const char* name : {"im-32bit-alpha", "im-32bit-alpha-v3", "im-32bit-alpha-v4", "im-32bit-alpha-v5"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> tool = TTempFolder::Read(data + name + ".rgba");
        ASSERT_EQ(tool.size(), 7u * 5u * 4u);
        auto reader = MakeComponent<TCorvaneIO>(nullptr);
        reader->Params().BMP_HandleTransparency = true;
        reader->LoadFromFile(data + name + ".bmp");
        ASSERT_FALSE(reader->GetAborting());
        TCVBitmap& loaded = *reader->GetCVBitmap();
        ASSERT_EQ(loaded.GetPixelFormat(), cv24RGB);
        ASSERT_TRUE(loaded.GetHasAlphaChannel());
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x) {
                const uint8_t* p = &tool[(static_cast<size_t>(y) * 7 + x) * 4];
                const TRGB c = loaded.GetPixels_cv24RGB(x, y);
                ASSERT_TRUE(c.r == p[0] && c.g == p[1] && c.b == p[2]) << x << ", " << y;
                ASSERT_EQ(loaded.GetAlphaChannel()->GetScanLine(y)[x], p[3]) << x << ", " << y;
            }
    }
}

TEST(BMPFrontEnd, APictureWithAlphaSavedAndLoadedWithTransparencyKeepsBoth)
{
    auto source = Picture(5, 3);
    TCVBitmap& alpha = *source->GetAlphaChannel();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            alpha.GetScanLine(y)[x] = static_cast<uint8_t>(x * 50 + y);
    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    writer->SetAttachedCVBitmap(source.get());
    writer->Params().BMP_HandleTransparency = true;
    TMemoryStream stream;
    writer->SaveToStream(&stream, ioBMP);
    writer->SetAttachedCVBitmap(nullptr);
    ASSERT_FALSE(writer->GetAborting());

    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->Params().BMP_HandleTransparency = true;
    stream.SetPosition(0);
    reader->LoadFromStream(&stream);
    ASSERT_FALSE(reader->GetAborting());
    TCVBitmap& loaded = *reader->GetCVBitmap();
    ExpectSamePixels(*source, loaded);
    ASSERT_TRUE(loaded.GetHasAlphaChannel());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(loaded.GetAlphaChannel()->GetScanLine(y)[x], x * 50 + y) << x << ", " << y;
}

// The resolution a BMP file stores reaches the parameters and an attached view; with AutoAdjustDPI the picture
// is made square at the finer resolution.
TEST(BMPFrontEnd, TheFileResolutionReachesTheParametersAndTheView)
{
    TTempFolder folder;
    auto source = Picture(6, 4);
    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    writer->SetAttachedCVBitmap(source.get());
    writer->Params().SetDpiX(150);
    writer->Params().SetDpiY(75);
    writer->SaveToFileBMP(folder.File("dpi.bmp"));
    ASSERT_FALSE(writer->GetAborting());
    writer->SetAttachedCVBitmap(nullptr);

    auto view = MakeComponent<TIOViewDouble>(nullptr);
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->SetAttachedCorvane(view.get());
    reader->LoadFromFileBMP(folder.File("dpi.bmp"));
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().GetDpiX(), 150);
    EXPECT_EQ(reader->Params().GetDpiY(), 75);
    EXPECT_EQ(view->DPIX, 150);
    EXPECT_EQ(view->DPIY, 75);

    // 6 x 4 at 150 x 75 dpi: the height, the side with fewer pixels, doubles to 8 and both resolutions are 150.
    reader->SetAutoAdjustDPI(true);
    reader->LoadFromFileBMP(folder.File("dpi.bmp"));
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(view->Picture->GetWidth(), 6);
    EXPECT_EQ(view->Picture->GetHeight(), 8);
    EXPECT_EQ(view->DPIX, 150);
    EXPECT_EQ(view->DPIY, 150);
}

// A picture of few colours goes through GIF exactly: the writer's palette holds them all.
TEST(GIFFrontEnd, AStreamSavedAndLoadedKeepsAFewColourPicture)
{
    auto source = std::make_unique<TCVBitmap>(6, 4, cv24RGB);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            source->SetPixels_cv24RGB(x, y, (x + y) % 2 ? TRGB{0, 0, 255} : TRGB{255, 255, 0});
    auto reader = RoundTripThroughStream(*source, ioGIF);
    ASSERT_TRUE(reader) << "the save failed";
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioGIF);
    reader->GetCVBitmap()->SetPixelFormat(cv24RGB);
    ExpectSamePixels(*source, *reader->GetCVBitmap());
}

// PNG keeps colour and alpha through the component: the alpha channel is written and read back.
TEST(PNGFrontEnd, AStreamSavedAndLoadedKeepsColourAndAlpha)
{
    auto source = Picture(5, 3);
    TCVBitmap& alpha = *source->GetAlphaChannel();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            alpha.GetScanLine(y)[x] = static_cast<uint8_t>(x * 60);
    auto reader = RoundTripThroughStream(*source, ioPNG);
    ASSERT_TRUE(reader) << "the save failed";
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioPNG);
    TCVBitmap& loaded = *reader->GetCVBitmap();
    ExpectSamePixels(*source, loaded);
    ASSERT_TRUE(loaded.GetHasAlphaChannel());
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(loaded.GetAlphaChannel()->GetScanLine(1)[x], x * 60) << x;
}

} // namespace
} // namespace qm::test
