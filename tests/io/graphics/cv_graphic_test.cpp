// The library's graphic classes as the class library's pictures use them: registered by extension, reading files
// other tools wrote, copying, drawing, the stored form and the clipboard.
#include "core/bitmap/dib_exchange.h"
#include "io/formats/format_descriptor.h"
#include "io/graphics/cv_graphic.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/clipboard.h"
#include "platform/ui/pictures/picture_clipboard.h"
#include "support/byte_fixtures.h"
#include "support/stream_bytes.h"
#include "support/test_paths.h"
#include "tests/io/io_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Each test starts and ends with none of the library's classes registered.
class GraphicClasses : public ::testing::Test
{
protected:
    void SetUp() override { CVUnregisterFormats(); }
    void TearDown() override
    {
        CVUnregisterFormats();
        TPicture::UnregisterGraphicClass(GraphicClassOf<TCVICOImage>());
    }
};

// A picture with a distinct colour at every pixel.
void Gradient(TCVBitmap& Picture, int32_t Width, int32_t Height)
{
    Picture.Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            Picture.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 50), 90});
}

// The largest difference of any channel of any pixel; -1 for pictures of another size.
int32_t MaxDifference(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return -1;
    int32_t worst = 0;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x) {
            const TRGB a = A.GetPixels(x, y), b = B.GetPixels(x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    return worst;
}

TEST_F(GraphicClasses, RegisteredByExtensionInTableOrderAndRemovedByClass)
{
    CVRegisterFormats();
    std::string seen;
    for (const TPictureFileFormat& format : TPicture::FileFormats())
        seen += format.Extension + "=" + format.Class->ClassName + " ";
    // The class library's own registrations come first and stay.
    EXPECT_EQ(
        seen,
        "BMP=TBitmap ICO=TIcon TIF=TCVTIFFImage TIFF=TCVTIFFImage FAX=TCVTIFFImage G3N=TCVTIFFImage G3F=TCVTIFFImage "
        "GIF=TCVGIFImage JPG=TCVJpegImage JPEG=TCVJpegImage JPE=TCVJpegImage PCX=TCVPCXImage "
        "DIB=TCVBMPImage RLE=TCVBMPImage PNG=TCVPNGImage TGA=TCVTGAImage TARGA=TCVTGAImage "
        "VDA=TCVTGAImage ICB=TCVTGAImage VST=TCVTGAImage PIX=TCVTGAImage PXM=TCVPXMImage "
        "PPM=TCVPXMImage PGM=TCVPXMImage PBM=TCVPXMImage JP2=TCVJP2Image J2K=TCVJ2KImage "
        "JPC=TCVJ2KImage J2C=TCVJ2KImage PSD=TCVPSDImage ");
    const std::vector<TPictureFileFormat> formats = TPicture::FileFormats();
    EXPECT_EQ(formats[2].Description, "TIFF Bitmap");
    EXPECT_EQ(formats.back().Description, "Adobe PSD");
    EXPECT_EQ(formats[21].Description, "Portable Pixmap, GreyMap, BitMap");
    EXPECT_EQ(TPicture::GraphicClassOfExtension(".tga"), GraphicClassOf<TCVTGAImage>());

    // The icon class registers no extension and is not removed: an icon registration made by hand stays.
    TPicture::RegisterFileFormat("ICO", "Icons", GraphicClassOf<TCVICOImage>());
    CVUnregisterFormats();
    ASSERT_EQ(TPicture::FileFormats().size(), 3u);
    EXPECT_EQ(TPicture::GraphicClassOfExtension("ico"), GraphicClassOf<TCVICOImage>());
    EXPECT_EQ(TPicture::GraphicClassOfExtension("tga"), nullptr);
}

TEST_F(GraphicClasses, FilesOtherToolsWroteLoadByExtensionWithTheirPixels)
{
    const std::string folder = TestDataDir() + "/picture_classes/";
    const TBytes rgb = ReadFileBytes(folder + "rose.rgb");
    ASSERT_EQ(rgb.size(), 13u * 7u * 3u);
    CVRegisterFormats();
    struct TCase
    {
        const char* File;
        TGraphicClass Class;
    };
    const TCase cases[] = {
        {"rose.tga", GraphicClassOf<TCVTGAImage>()},
        {"rose.pcx", GraphicClassOf<TCVPCXImage>()},
        {"rose.ppm", GraphicClassOf<TCVPXMImage>()},
        {"rose.tif", GraphicClassOf<TCVTIFFImage>()},
    };
    TTempFolder temp;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        // The extension is matched without regard to case.
        const std::string upper = temp.File("ROSE" + std::filesystem::path(c.File).extension().string());
        std::filesystem::copy_file(folder + c.File, upper, std::filesystem::copy_options::overwrite_existing);
        for (const std::string& name : {folder + c.File, upper}) {
            TPicture picture;
            picture.LoadFromFile(name);
            ASSERT_NE(picture.GetGraphic(), nullptr);
            EXPECT_EQ(picture.GetGraphic()->GetClass(), c.Class);
            EXPECT_EQ(picture.GetWidth(), 13);
            EXPECT_EQ(picture.GetHeight(), 7);
            auto* graphic = dynamic_cast<TCVGraphicBase*>(picture.GetGraphic());
            ASSERT_NE(graphic, nullptr);
            int32_t differing = 0;
            for (int32_t y = 0; y < 7; ++y)
                for (int32_t x = 0; x < 13; ++x) {
                    const TRGB p = graphic->Picture().GetPixels(x, y);
                    const size_t i = (static_cast<size_t>(y) * 13 + static_cast<size_t>(x)) * 3;
                    differing += p.r != rgb[i] || p.g != rgb[i + 1] || p.b != rgb[i + 2];
                }
            EXPECT_EQ(differing, 0);
        }
    }
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(folder + "rose.rgb"), EInvalidGraphic);
    EXPECT_EQ(picture.GetGraphic(), nullptr);
}

// Every class whose format the library writes: stored between other data, read back with the same pixels, and the
// data after it left for the next reader.
TEST_F(GraphicClasses, StoredDataReadsBackAndLeavesWhatFollowsIntact)
{
    const std::vector<std::unique_ptr<TCVGraphicBase>> graphics = [] {
        std::vector<std::unique_ptr<TCVGraphicBase>> all;
        all.push_back(std::make_unique<TCVTIFFImage>());
        all.push_back(std::make_unique<TCVGIFImage>());
        all.push_back(std::make_unique<TCVJpegImage>());
        all.push_back(std::make_unique<TCVPCXImage>());
        all.push_back(std::make_unique<TCVBMPImage>());
        all.push_back(std::make_unique<TCVICOImage>());
        all.push_back(std::make_unique<TCVPNGImage>());
        all.push_back(std::make_unique<TCVTGAImage>());
        all.push_back(std::make_unique<TCVPXMImage>());
        all.push_back(std::make_unique<TCVJP2Image>());
        all.push_back(std::make_unique<TCVJ2KImage>());
        all.push_back(std::make_unique<TCVPSDImage>());
        return all;
    }();
    int32_t written = 0;
    for (const auto& graphic : graphics) {
        const TCVFormatDescriptor* format = FindFormatDescriptor(graphic->GetFileTypeCode());
        ASSERT_NE(format, nullptr);
        if (format->Write == nullptr || format->Read == nullptr)
            continue;
        SCOPED_TRACE(graphic->GetClass()->ClassName);
        ++written;
        Gradient(graphic->Picture(), 6, 5);
        TMemoryStream stored;
        stored.WriteBuffer("HEAD", 4);
        graphic->WriteData(&stored);
        stored.WriteBuffer("TAIL", 4);

        std::unique_ptr<TGraphic> back = graphic->GetClass()->Create();
        int changes = 0;
        back->OnChange = [&changes](TObject*) { ++changes; };
        stored.SetPosition(4);
        back->ReadData(&stored);
        EXPECT_EQ(changes, 1);
        char tail[4] = {};
        ASSERT_EQ(stored.Read(tail, 4), 4);
        EXPECT_EQ(std::string(tail, 4), "TAIL");
        TCVBitmap& read = dynamic_cast<TCVGraphicBase&>(*back).Picture();
        if (graphic->GetFileTypeCode() == ioICO) {
            // An icon is written at the sizes its parameters list (64 x 64 by default), not the picture's.
            EXPECT_EQ(read.GetWidth(), 64);
            EXPECT_EQ(read.GetHeight(), 64);
            continue;
        }
        // JPEG keeps the pixels only approximately.
        const int32_t tolerance = graphic->GetFileTypeCode() == ioJPEG ? 48 : 0;
        const int32_t difference = MaxDifference(read, graphic->Picture());
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, tolerance);
    }
    EXPECT_GE(written, 8);
}

// A form storing a picture writes the graphic's class name, then its stored data: for PNG an int32 length and
// the PNG file. The class is known by name from the I/O unit's start-up, registered by extension or not.
TEST_F(GraphicClasses, AStoredPNGPictureIsItsClassNameLengthAndPNGFile)
{
    TPicture form;
    TCVPNGImage png;
    Gradient(png.Picture(), 4, 3);
    form.SetGraphic(&png);
    TMemoryStream stored;
    form.WriteData(&stored);
    const std::vector<uint8_t> bytes = StreamBytes(stored);
    const std::string name = "TCVPNGImage";
    ASSERT_GT(bytes.size(), 1 + name.size() + 8);
    EXPECT_EQ(bytes[0], name.size());
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(name.size())), name);
    const size_t at = 1 + name.size();
    int32_t length = 0;
    std::memcpy(&length, bytes.data() + at, 4);
    EXPECT_EQ(static_cast<size_t>(length), bytes.size() - at - 4);
    EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 5,
                          bytes.begin() + static_cast<std::ptrdiff_t>(at) + 8),
              "PNG");

    TPicture read;
    stored.SetPosition(0);
    read.ReadData(&stored);
    ASSERT_NE(read.GetGraphic(), nullptr);
    EXPECT_EQ(read.GetGraphic()->GetClass(), GraphicClassOf<TCVPNGImage>());
    EXPECT_EQ(MaxDifference(dynamic_cast<TCVGraphicBase&>(*read.GetGraphic()).Picture(), png.Picture()), 0);

    // A class nobody registered is refused, and the picture keeps what it had.
    std::vector<uint8_t> unknown = bytes;
    unknown[3] = 'X';
    const std::unique_ptr<TMemoryStream> s = StreamOf(unknown);
    EXPECT_THROW(read.ReadData(s.get()), EInvalidGraphic);
    EXPECT_EQ(read.GetGraphic()->GetClass(), GraphicClassOf<TCVPNGImage>());
}

// The reader sees exactly the stored size: a damaged picture cannot run into the next one, and a size past the end
// reads nothing.
TEST_F(GraphicClasses, ReadDataIsBoundedByTheStoredSize)
{
    TCVPNGImage first, second;
    Gradient(first.Picture(), 4, 3);
    Gradient(second.Picture(), 7, 2);
    TMemoryStream one, two;
    first.WriteData(&one);
    second.WriteData(&two);
    std::vector<uint8_t> damaged = StreamBytes(one);
    // The first picture's size now covers only half of its bytes; the rest stay behind it as garbage.
    const int32_t half = static_cast<int32_t>(damaged.size() - 4) / 2;
    std::memcpy(damaged.data(), &half, 4);
    damaged.resize(4 + static_cast<size_t>(half));
    const std::vector<uint8_t> next = StreamBytes(two);
    damaged.insert(damaged.end(), next.begin(), next.end());
    const std::unique_ptr<TMemoryStream> stream = StreamOf(damaged);

    TCVPNGImage reader;
    Gradient(reader.Picture(), 1, 1);
    reader.ReadData(stream.get());
    EXPECT_EQ(stream->GetPosition(), 4 + half);
    reader.ReadData(stream.get());
    EXPECT_EQ(MaxDifference(reader.Picture(), second.Picture()), 0);
    EXPECT_EQ(stream->GetPosition(), stream->GetSize());

    struct TCase
    {
        int32_t Size;
        const char* Why;
    };
    const std::vector<uint8_t> whole = StreamBytes(two);
    for (const TCase c : {TCase{static_cast<int32_t>(whole.size()), "larger than the bytes left"}, TCase{0, "empty"},
                          TCase{-5, "negative"}}) {
        SCOPED_TRACE(c.Why);
        std::vector<uint8_t> bytes = whole;
        std::memcpy(bytes.data(), &c.Size, 4);
        const std::unique_ptr<TMemoryStream> s = StreamOf(bytes);
        TCVPNGImage untouched;
        Gradient(untouched.Picture(), 3, 3);
        int changes = 0;
        untouched.OnChange = [&changes](TObject*) { ++changes; };
        untouched.ReadData(s.get());
        EXPECT_EQ(untouched.GetWidth(), 3);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(s->GetPosition(), 4);
    }

    // The whole of the first PNG follows the size, which stops one chunk short, before its pixel data: a reader
    // that ran past the size would read the first picture back.
    std::vector<uint8_t> cut = StreamBytes(one);
    const auto pixelChunk = std::search(cut.begin() + 4, cut.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(pixelChunk, cut.end());
    const auto short_ = static_cast<int32_t>(pixelChunk - cut.begin()) - 4 - 4; // the chunk's length, the size
    std::memcpy(cut.data(), &short_, 4);
    const std::unique_ptr<TMemoryStream> cutStream = StreamOf(cut);
    TCVPNGImage bounded;
    Gradient(bounded.Picture(), 1, 1);
    bounded.ReadData(cutStream.get());
    EXPECT_NE(MaxDifference(bounded.Picture(), first.Picture()), 0);
    EXPECT_EQ(cutStream->GetPosition(), 4 + short_);
}

TEST_F(GraphicClasses, AssignTakesLibraryPicturesAndBitmapsConvertingTheSourceTo24Bit)
{
    TCVTGAImage source;
    Gradient(source.Picture(), 5, 4);
    TCVPNGImage copy;
    int changes = 0;
    copy.OnChange = [&changes](TObject*) { ++changes; };
    copy.Assign(&source);
    EXPECT_EQ(MaxDifference(copy.Picture(), source.Picture()), 0);
    EXPECT_EQ(changes, 1);

    struct TCase
    {
        TPixelFormat Format;
        TPixelFormat After; // the source bitmap's format afterwards
    };
    for (const TCase c : {TCase{pf8bit, pf24bit}, TCase{pf4bit, pf24bit}, TCase{pf32bit, pf24bit},
                          TCase{pf1bit, pf1bit}, TCase{pf24bit, pf24bit}}) {
        SCOPED_TRACE(static_cast<int>(c.Format));
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.Format);
        bitmap.SetSize(3, 2);
        TCVPNGImage target;
        target.Assign(&bitmap);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.After);
        EXPECT_EQ(target.GetWidth(), 3);
        EXPECT_EQ(target.GetHeight(), 2);
    }
    TPicture other;
    EXPECT_THROW(copy.Assign(&other), EConvertError);
}

TEST_F(GraphicClasses, DrawStretchesThePictureIntoTheRectangle)
{
    TCVPNGImage graphic;
    graphic.Picture().Allocate(2, 1, cv24RGB);
    graphic.Picture().SetPixels_cv24RGB(0, 0, TRGB{0, 0, 255});
    graphic.Picture().SetPixels_cv24RGB(1, 0, TRGB{255, 0, 0});
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(6, 4);
    target.GetCanvas()->GetBrush()->SetColor(clWhite);
    target.GetCanvas()->FillRect(TRect{0, 0, 6, 4});
    graphic.Draw(*target.GetCanvas(), TRect{1, 1, 5, 3});
    // Rows are blue, green, red bytes.
    const auto pixel = [&target](int32_t X, int32_t Y) {
        const uint8_t* p = target.ScanLine(Y) + X * 3;
        return RGBWord(TRGB{p[0], p[1], p[2]});
    };
    EXPECT_EQ(pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(pixel(2, 2), 0xFF0000u);
    EXPECT_EQ(pixel(3, 1), 0x0000FFu);
    EXPECT_EQ(pixel(4, 2), 0x0000FFu);
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(5, 3), 0xFFFFFFu);
    EXPECT_FALSE(graphic.GetEmpty());
}

TEST_F(GraphicClasses, TheClipboardCarriesA200DpiDIBAndNothingElse)
{
    TCVTGAImage source;
    Gradient(source.Picture(), 5, 3);
    uint32_t format = 0;
    std::vector<uint8_t> data;
    HPALETTE palette;
    source.SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, CF_DIB);
    EXPECT_EQ(palette, nullptr);
    const std::optional<TDIBInfoHeader> header = ReadDIBInfoHeader(data);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->biXPelsPerMeter, 7874);
    EXPECT_EQ(header->biYPelsPerMeter, 7874);

    TCVPNGImage pasted;
    pasted.LoadFromClipboardFormat(format, data, palette);
    EXPECT_EQ(MaxDifference(pasted.Picture(), source.Picture()), 0);

    // A clipboard holding only an enhanced metafile (or a DIB the reader refuses) leaves the picture unchanged.
    const TBytes metafile = ReadFileBytes(TestDataDir() + "/metafile/bitmap.emf");
    pasted.LoadFromClipboardFormat(CF_ENHMETAFILE, metafile, palette);
    pasted.LoadFromClipboardFormat(CF_DIB, std::vector<uint8_t>(data.begin(), data.begin() + 20), palette);
    EXPECT_EQ(MaxDifference(pasted.Picture(), source.Picture()), 0);
}

// The class library's BMP and ICO graphics beside the library's: a .bmp loads as the class library's bitmap, a .dib
// as the library's; and a library picture copied through the clipboard object pastes as a bitmap with its pixels.
TEST_F(GraphicClasses, TheClassLibrarysBitmapAndIconStayBesideTheLibrarysClasses)
{
    CVRegisterFormats();
    TTempFolder temp;
    const std::string bmp = TestDataDir() + "/bmp/im-24bit-v5.bmp";
    const std::string dib = temp.File("same.dib");
    std::filesystem::copy_file(bmp, dib);
    TPicture classLibrary, library;
    classLibrary.LoadFromFile(bmp);
    library.LoadFromFile(dib);
    EXPECT_EQ(classLibrary.GetGraphic()->GetClass(), GraphicClassOf<TBitmapGraphic>());
    EXPECT_EQ(library.GetGraphic()->GetClass(), GraphicClassOf<TCVBMPImage>());
    TPicture icon;
    icon.LoadFromFile(TestDataDir() + "/ico/im-4bit.ico");
    EXPECT_EQ(icon.GetGraphic()->GetClass(), GraphicClassOf<TIconGraphic>());
    EXPECT_EQ(icon.GetWidth(), 32);

    // Copied from the library's graphic, pasted as the class library's bitmap with the same pixels.
    Clipboard().Assign(library);
    TPicture pasted;
    ASSERT_TRUE(Clipboard().AssignTo(pasted));
    auto* bitmap = dynamic_cast<TBitmapGraphic*>(pasted.GetGraphic());
    ASSERT_NE(bitmap, nullptr);
    auto* picture = dynamic_cast<TCVGraphicBase*>(library.GetGraphic());
    ASSERT_NE(picture, nullptr);
    TCVBitmap back;
    back.Assign(&bitmap->Bitmap());
    EXPECT_EQ(MaxDifference(back, picture->Picture()), 0);

    // A clipboard holding only an enhanced metafile pastes nothing.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_ENHMETAFILE, ReadFileBytes(TestDataDir() + "/metafile/bitmap.emf"));
    CloseClipboard();
    EXPECT_FALSE(Clipboard().AssignTo(library));
    EXPECT_EQ(library.GetGraphic()->GetClass(), GraphicClassOf<TCVBMPImage>());
}

} // namespace
} // namespace qm::test
