// The class library's own bitmap and icon graphics: BMP and ICO files by extension in their own depths, the
// stored form, drawing, and pictures copied and pasted through the clipboard object.
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/gfx/bitmap_files.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/clipboard.h"
#include "platform/ui/pictures/picture.h"
#include "platform/ui/pictures/picture_clipboard.h"
#include "support/byte_fixtures.h"
#include "support/scratch_folder.h"
#include "support/stream_bytes.h"
#include "support/test_paths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string& BmpFolder()
{
    static const std::string folder = qm::test::TestDataDir() + "/bmp/";
    return folder;
}

// The largest channel difference between the bitmap and the tool's raw RGB rows; -1 for a size mismatch.
int32_t MaxDifferenceFromRGB(const TBitmap& Bitmap, const std::vector<uint8_t>& RGB)
{
    if (RGB.size() != static_cast<size_t>(Bitmap.GetWidth()) * static_cast<size_t>(Bitmap.GetHeight()) * 3)
        return -1;
    TRGBQuad colours[256];
    Bitmap.GetColorTable(0, 256, colours);
    int32_t worst = 0;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            const TRGBQuad c = qm::DecodeTBitmapPixel(Bitmap.ScanLine(y), x, Bitmap.GetPixelFormat(), colours);
            const uint8_t* expected =
                &RGB[(static_cast<size_t>(y) * static_cast<size_t>(Bitmap.GetWidth()) + static_cast<size_t>(x)) * 3];
            worst = std::max({worst, std::abs(c.rgbRed - expected[0]), std::abs(c.rgbGreen - expected[1]),
                              std::abs(c.rgbBlue - expected[2])});
        }
    return worst;
}

TBitmap& BitmapOf(TPicture& Picture)
{
    auto* graphic = dynamic_cast<TBitmapGraphic*>(Picture.GetGraphic());
    EXPECT_NE(graphic, nullptr);
    return graphic != nullptr ? graphic->Bitmap() : *Picture.GetBitmap();
}

TEST(ClassLibraryPictures, BitmapFilesLoadByExtensionInTheirOwnDepthAndSaveItBack)
{
    struct TCase
    {
        const char* File;
        const char* Expected; // the maker's raw RGB rows
        TPixelFormat Format;
        int32_t Tolerance; // 16-bit channels are widened by repeating their bits, the tool rounds
    };
    const TCase cases[] = {
        {"im-1bit-redblue.bmp", "im-1bit-redblue.rgb", pf1bit, 0},
        {"im-4bit.bmp", "im-4bit.rgb", pf4bit, 0},
        {"im-8bit.bmp", "im-8bit.rgb", pf8bit, 0},
        {"im-rle4.bmp", "im-rle4.rgb", pf4bit, 0},
        {"im-555.bmp", "im-555.rgb", pf15bit, 7},
        {"im-565.bmp", "im-565.rgb", pf16bit, 7},
        {"im-24bit-v5.bmp", "im-24bit-v5.rgb", pf24bit, 0},
        {"im-32bit-alpha255.bmp", "im-32bit-alpha255.rgb", pf32bit, 0},
    };
    qm::test::TScratchFolder folder;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TPicture picture;
        picture.LoadFromFile(BmpFolder() + c.File);
        EXPECT_EQ(picture.GetGraphic()->GetClass(), GraphicClassOf<TBitmapGraphic>());
        TBitmap& bitmap = BitmapOf(picture);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.Format);
        EXPECT_EQ(picture.GetWidth(), 7);
        EXPECT_EQ(picture.GetHeight(), 5);
        const std::vector<uint8_t> rgb = qm::test::ReadFileBytes(BmpFolder() + c.Expected);
        const int32_t difference = MaxDifferenceFromRGB(bitmap, rgb);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.Tolerance);

        // Saved in its own depth, it reads back bit for bit, and Qt's reader (not ours) sees the same picture.
        const std::string saved = (folder.Path() / "saved.BMP").string();
        picture.SaveToFile(saved);
        TPicture again;
        again.LoadFromFile(saved);
        EXPECT_EQ(BitmapOf(again).GetPixelFormat(), c.Format);
        EXPECT_EQ(qm::PackedDIBOf(BitmapOf(again)), qm::PackedDIBOf(bitmap));
        const QImage seen(QString::fromStdString(saved), "BMP");
        ASSERT_FALSE(seen.isNull());
        const QRgb corner = seen.pixel(6, 4);
        const uint8_t* expected = &rgb[(4 * 7 + 6) * 3];
        EXPECT_LE(std::abs(qRed(corner) - expected[0]), c.Tolerance);
        EXPECT_LE(std::abs(qBlue(corner) - expected[2]), c.Tolerance);
    }
}

TEST(ClassLibraryPictures, DamagedBitmapFilesRaiseAndLeaveThePictureAsItWas)
{
    for (const char* file : {"cut-header.bmp", "bad-signature.bmp", "header-size-8.bmp"}) {
        SCOPED_TRACE(file);
        TPicture picture;
        picture.LoadFromFile(BmpFolder() + "im-4bit.bmp");
        EXPECT_THROW(picture.LoadFromFile(BmpFolder() + file), EInvalidGraphic);
        EXPECT_EQ(BitmapOf(picture).GetPixelFormat(), pf4bit);
        EXPECT_EQ(picture.GetWidth(), 7);
    }
}

// A picture stored in a form holds its BMP file, which says where it ends: what follows is left for the next reader.
TEST(ClassLibraryPictures, AStoredBitmapReadsBackAndLeavesWhatFollows)
{
    TPicture picture;
    picture.LoadFromFile(BmpFolder() + "im-8bit.bmp");
    TMemoryStream stored;
    picture.WriteData(&stored);
    stored.WriteBuffer("NEXT", 4);
    stored.SetPosition(0);
    TPicture read;
    read.ReadData(&stored);
    EXPECT_EQ(qm::PackedDIBOf(BitmapOf(read)), qm::PackedDIBOf(BitmapOf(picture)));
    char next[4] = {};
    stored.ReadBuffer(next, 4);
    EXPECT_EQ(std::string(next, 4), "NEXT");
}

TEST(ClassLibraryPictures, IconFilesLoadTheirFirstPictureWithItsTransparencyAndSaveTheSameFile)
{
    const std::string folder = qm::test::TestDataDir() + "/ico/";
    TPicture picture;
    picture.LoadFromFile(folder + "im-32bit.ico");
    auto* icon = dynamic_cast<TIconGraphic*>(picture.GetGraphic());
    ASSERT_NE(icon, nullptr);
    // icotool's extraction of the first picture.
    const QImage expected = QImage(QString::fromStdString(folder + "extracted/im-32bit_1_48x48x32.png"))
                                .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.GetWidth(), expected.width());
    ASSERT_EQ(picture.GetHeight(), expected.height());
    int32_t differing = 0;
    for (int32_t y = 0; y < expected.height(); ++y)
        for (int32_t x = 0; x < expected.width(); ++x) {
            const uint8_t* p = icon->Image().ScanLine(y) + 4 * x;
            const QRgb e = expected.pixel(x, y);
            // Fully transparent pixels have whatever colour the writer left; half-transparent ones may be a unit off
            // where the decoder went through premultiplied colours.
            const int32_t tolerance = qAlpha(e) == 255 ? 0 : 1;
            const bool colourDiffers = std::abs(p[2] - qRed(e)) > tolerance || std::abs(p[1] - qGreen(e)) > tolerance ||
                                       std::abs(p[0] - qBlue(e)) > tolerance;
            differing += p[3] != qAlpha(e) || (qAlpha(e) != 0 && colourDiffers);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_THROW(icon->SetWidth(16), EInvalidGraphic);

    qm::test::TScratchFolder scratch;
    const std::string saved = (scratch.Path() / "copy.ico").string();
    picture.SaveToFile(saved);
    EXPECT_EQ(qm::test::ReadFileBytes(saved), qm::test::ReadFileBytes(folder + "im-32bit.ico"));

    // Cut short, the file raises and the picture keeps its icon.
    std::vector<uint8_t> cut = qm::test::ReadFileBytes(folder + "im-32bit.ico");
    cut.resize(cut.size() / 2);
    const std::string cutName = (scratch.Path() / "cut.ico").string();
    qm::test::WriteFileBytes(cutName, cut);
    EXPECT_THROW(picture.LoadFromFile(cutName), EInvalidGraphic);
    EXPECT_EQ(picture.GetGraphic()->GetClass(), GraphicClassOf<TIconGraphic>());
    EXPECT_EQ(picture.GetWidth(), expected.width());
}

// The icon is blended over what the canvas holds: its transparent corner leaves the white, its opaque part covers it.
TEST(ClassLibraryPictures, AnIconIsDrawnOverTheCanvasByItsTransparency)
{
    TPicture picture;
    picture.LoadFromFile(qm::test::TestDataDir() + "/ico/im-32bit.ico");
    const auto* icon = dynamic_cast<TIconGraphic*>(picture.GetGraphic());
    ASSERT_NE(icon, nullptr);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(60, 60);
    TCanvas& canvas = *target.GetCanvas();
    canvas.GetBrush()->SetColor(0xFFFFFF);
    canvas.FillRect({0, 0, 60, 60});
    picture.GetGraphic()->Draw(canvas, {4, 4, 52, 52});
    EXPECT_EQ(canvas.GetPixel(5, 5), 0xFFFFFFu) << "the transparent corner";
    const uint8_t* opaque = icon->Image().ScanLine(20) + 4 * 20;
    ASSERT_EQ(opaque[3], 255);
    EXPECT_EQ(canvas.GetPixel(24, 24), static_cast<TColor>(opaque[2] | (opaque[1] << 8) | (opaque[0] << 16)));
    EXPECT_EQ(canvas.GetPixel(3, 3), 0xFFFFFFu) << "outside the rectangle";
}

class PictureClipboard : public testing::Test
{
protected:
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
};

TEST_F(PictureClipboard, ABitmapCopiedIsPastedIntoAnotherPictureWithItsDepthAndPixels)
{
    TPicture source;
    source.LoadFromFile(BmpFolder() + "im-4bit.bmp");
    Clipboard().Assign(source);
    EXPECT_TRUE(Clipboard().HasFormat(CF_DIB));
    // Other programs see a BMP file.
    const QImage shared =
        QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp")), "BMP");
    EXPECT_EQ(shared.width(), 7);
    EXPECT_EQ(shared.height(), 5);

    TPicture pasted;
    ASSERT_TRUE(Clipboard().AssignTo(pasted));
    EXPECT_EQ(BitmapOf(pasted).GetPixelFormat(), pf4bit);
    EXPECT_EQ(qm::PackedDIBOf(BitmapOf(pasted)), qm::PackedDIBOf(BitmapOf(source)));
}

TEST_F(PictureClipboard, NothingPastesFromAClipboardWithoutAPictureFormatAndIconsAreNotCopied)
{
    TPicture picture;
    picture.LoadFromFile(BmpFolder() + "im-8bit.bmp");
    auto* metafile = new QMimeData;
    metafile->setData(QStringLiteral("image/emf"), QByteArray("not read"));
    QGuiApplication::clipboard()->setMimeData(metafile);
    EXPECT_FALSE(Clipboard().AssignTo(picture));
    EXPECT_EQ(BitmapOf(picture).GetPixelFormat(), pf8bit);
    EXPECT_EQ(picture.GetWidth(), 7);

    // An icon refuses before the clipboard changes.
    TPicture icon;
    icon.LoadFromFile(qm::test::TestDataDir() + "/ico/im-4bit.ico");
    EXPECT_THROW(Clipboard().Assign(icon), EInvalidGraphic);
    EXPECT_TRUE(Clipboard().HasFormat(CF_ENHMETAFILE));

    // A damaged DIB raises and the picture keeps its graphic.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    std::vector<uint8_t> dib = qm::PackedDIBOf(BitmapOf(picture));
    dib[14] = 7; // seven bits a pixel
    SetClipboardData(CF_DIB, dib);
    CloseClipboard();
    EXPECT_THROW(Clipboard().AssignTo(picture), EInvalidGraphic);
    EXPECT_EQ(BitmapOf(picture).GetPixelFormat(), pf8bit);
}

} // namespace
