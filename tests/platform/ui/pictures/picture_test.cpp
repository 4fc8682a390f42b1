// The class library's picture: graphics picked by extension, the last registration of an extension winning, copies
// of the graphic's own class, and the bitmap graphic taking the place of another when its bitmap is asked for.
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/ui/controls/image_control.h"
#include "platform/ui/pictures/picture.h"
#include "platform/ui/windows/forms.h"
#include "support/scratch_folder.h"
#include "support/solid_graphic.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A graphic whose file is one line of text: its width.
class TTextGraphic : public TGraphic
{
public:
    static constexpr const char* kClassName = "TTextGraphic";

    TGraphicClass GetClass() const override { return GraphicClassOf<TTextGraphic>(); }
    void Assign(TObject* Source) override
    {
        if (auto* other = dynamic_cast<TTextGraphic*>(Source))
            Width = other->Width;
        else
            TGraphic::Assign(Source);
    }
    void Draw(TCanvas&, const TRect&) override {}
    bool GetEmpty() const override { return Width == 0; }
    int32_t GetWidth() const override { return Width; }
    int32_t GetHeight() const override { return 1; }
    void SetWidth(int32_t Value) override { Width = Value; }
    void SetHeight(int32_t) override {}
    void LoadFromStream(TStream* Stream) override
    {
        char digits[8] = {};
        const int32_t read = Stream->Read(digits, 7);
        if (read == 0)
            throw EReadError("empty");
        Width = std::stoi(std::string(digits, static_cast<size_t>(read)));
    }
    void SaveToStream(TStream* Stream) override
    {
        const std::string text = std::to_string(Width);
        Stream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    }
    void LoadFromClipboardFormat(uint32_t, const std::vector<uint8_t>&, const HPALETTE&) override {}
    void SaveToClipboardFormat(uint32_t&, std::vector<uint8_t>&, HPALETTE&) override {}

    int32_t Width = 0;
};

class TOtherTextGraphic : public TTextGraphic
{
public:
    static constexpr const char* kClassName = "TOtherTextGraphic";
    TGraphicClass GetClass() const override { return GraphicClassOf<TOtherTextGraphic>(); }
};

TEST(Picture, LoadsByExtensionWithTheLastClassRegisteredForIt)
{
    qm::test::TScratchFolder folder;
    const std::string name = (folder.Path() / "seven.Txg").string();
    std::ofstream(name) << "7";
    const std::string empty = (folder.Path() / "empty.txg").string();
    std::ofstream(empty).flush();

    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(name), EInvalidGraphic);
    TPicture::RegisterFileFormat("TXG", "Text widths", GraphicClassOf<TTextGraphic>());
    TPicture::RegisterFileFormat(".txg", "Other text widths", GraphicClassOf<TOtherTextGraphic>());
    picture.LoadFromFile(name);
    ASSERT_NE(picture.GetGraphic(), nullptr);
    EXPECT_EQ(picture.GetGraphic()->GetClass(), GraphicClassOf<TOtherTextGraphic>());
    EXPECT_EQ(picture.GetWidth(), 7);

    // A file the class cannot read leaves the picture's graphic as it was.
    EXPECT_THROW(picture.LoadFromFile(empty), EReadError);
    EXPECT_EQ(picture.GetWidth(), 7);

    // A copy has the graphic's own class.
    TPicture copy;
    copy.Assign(&picture);
    ASSERT_NE(copy.GetGraphic(), picture.GetGraphic());
    EXPECT_EQ(copy.GetGraphic()->GetClass(), GraphicClassOf<TOtherTextGraphic>());
    EXPECT_EQ(copy.GetWidth(), 7);

    TPicture::UnregisterGraphicClass(GraphicClassOf<TOtherTextGraphic>());
    EXPECT_EQ(TPicture::GraphicClassOfExtension("txg"), GraphicClassOf<TTextGraphic>());
    TPicture::UnregisterGraphicClass(GraphicClassOf<TTextGraphic>());
    EXPECT_EQ(TPicture::GraphicClassOfExtension("txg"), nullptr);

    // Asking for the bitmap puts an empty bitmap graphic in the other's place.
    TBitmap* bitmap = copy.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(copy.GetGraphic()->GetClass(), GraphicClassOf<TBitmapGraphic>());
    EXPECT_FALSE(copy.HasGraphic());
    EXPECT_EQ(copy.GetBitmap(), bitmap);
}

// The stored form is the class name's length and characters, then the graphic's data; a graphic that cannot write
// its data raises before any of the picture is written.
TEST(Picture, TheStoredFormIsWrittenWholeOrNotAtAll)
{
    TPicture text;
    TTextGraphic seven;
    seven.Width = 7;
    text.SetGraphic(&seven);
    TMemoryStream stored;
    text.WriteData(&stored);
    const std::vector<uint8_t> bytes = qm::test::StreamBytes(stored);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\x0CTTextGraphic7");

    // An icon without an icon file has nothing to write.
    TPicture icon;
    TIconGraphic empty;
    icon.SetGraphic(&empty);
    TMemoryStream refused;
    refused.WriteBuffer("HEAD", 4);
    EXPECT_THROW(icon.WriteData(&refused), EInvalidGraphic);
    EXPECT_EQ(refused.GetSize(), 4);
    EXPECT_EQ(refused.GetPosition(), 4);
}

// The image control draws a graphic of any class at its top left over the control's colour, and keeps it.
TEST(Image, PaintsTheGraphicAtItsTopLeftWhateverItsClass)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TImage* image = TComponent::Create<TImage>(form.get());
    image->SetParent(form.get());
    image->SetBounds(0, 0, 30, 20);
    image->SetColor(0x0000FF);
    qm::test::TSolidGraphic block(0x00FF00, 10, 5);
    image->GetPicture()->SetGraphic(&block);
    image->Repaint();
    TCanvas& shown = *image->GetSurface()->GetCanvas();
    EXPECT_EQ(shown.GetPixel(0, 0), 0x00FF00u);
    EXPECT_EQ(shown.GetPixel(9, 4), 0x00FF00u);
    EXPECT_EQ(shown.GetPixel(10, 4), 0x0000FFu);
    EXPECT_EQ(shown.GetPixel(9, 5), 0x0000FFu);
    const qm::test::TSolidGraphic* kept = qm::test::SolidGraphicOf(*image->GetPicture());
    ASSERT_NE(kept, nullptr);
}

} // namespace
