// The class library's graphic classes over the image library: TCVGraphicBase holds a TCVBitmap and reads and
// writes it through its own TCorvaneIO, so that a TPicture (platform/ui/pictures/picture.h) reads, draws and stores
// every format of the library. Each subclass binds it to one file format; CVRegisterFormats registers them with
// TPicture by extension. The base class itself has code 0: its loads find the format by content.
#pragma once

#include "core/base/defs.h"
#include "io/formats/format_registry.h"
#include "platform/base/component.h"
#include "platform/ui/pictures/picture.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCVBitmap;
class TCorvaneIO;

class TCVGraphicBase : public TGraphic
{
public:
    static constexpr const char* kClassName = "TCVGraphicBase";

    TCVGraphicBase() : TCVGraphicBase(ioUnknown) {}
    ~TCVGraphicBase() override;

    TGraphicClass GetClass() const override { return GraphicClassOf<TCVGraphicBase>(); }
    // From another graphic of the library, a copy of its picture. From a class-library bitmap (or the bitmap
    // graphic), its pixels; a bitmap neither 24-bit nor 1-bit is first converted to 24-bit itself, so the caller's
    // bitmap changes too. Anything else raises EConvertError.
    void Assign(TObject* Source) override;
    // The picture stretched into Rect with the draw filter.
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    // Never empty, even without pixels, as the class library's own callers expect of these graphics.
    bool GetEmpty() const override { return false; }
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    void SetWidth(int32_t Value) override;
    void SetHeight(int32_t Value) override;
    // In the subclass's format (the base class: whatever the content is); a failed load leaves the picture as the
    // component's load leaves it and raises nothing.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // CF_DIB only: the packed DIB becomes the picture; other formats change nothing.
    void LoadFromClipboardFormat(uint32_t Format, const std::vector<uint8_t>& Data, const HPALETTE& Palette) override;
    // A CF_DIB of the whole picture at 200 dots per inch; Palette is left as it is.
    void SaveToClipboardFormat(uint32_t& Format, std::vector<uint8_t>& Data, HPALETTE& Palette) override;
    // The stored form: an int32 byte count, then the picture saved in the class's format. A read takes exactly
    // that many bytes, whatever the reader makes of them, and leaves the stream right after them; a count that is
    // not above 0, or larger than the bytes left, reads nothing.
    void ReadData(TStream* Stream) override;
    void WriteData(TStream* Stream) override;

    TIOFileTypeCode GetFileTypeCode() const { return FFileTypeCode; }
    TCVBitmap& Picture() { return *FPicture; }
    TResampleFilter DrawFilter = rfNone;

protected:
    explicit TCVGraphicBase(TIOFileTypeCode FileTypeCode);

private:
    std::unique_ptr<TCVBitmap> FPicture;
    TComponentPtr<TCorvaneIO> FIO;
    TIOFileTypeCode FFileTypeCode;
};

// The graphic of one file format.
template <TIOFileTypeCode Code, const char* Name>
class TCVGraphicOf : public TCVGraphicBase
{
public:
    static constexpr const char* kClassName = Name;

    TCVGraphicOf() : TCVGraphicBase(Code) {}
    TGraphicClass GetClass() const override { return GraphicClassOf<TCVGraphicOf>(); }
};

namespace qm::graphic_names {
inline constexpr char kTIFF[] = "TCVTIFFImage";
inline constexpr char kGIF[] = "TCVGIFImage";
inline constexpr char kJpeg[] = "TCVJpegImage";
inline constexpr char kPCX[] = "TCVPCXImage";
inline constexpr char kBMP[] = "TCVBMPImage";
inline constexpr char kICO[] = "TCVICOImage";
inline constexpr char kPNG[] = "TCVPNGImage";
inline constexpr char kTGA[] = "TCVTGAImage";
inline constexpr char kPXM[] = "TCVPXMImage";
inline constexpr char kJP2[] = "TCVJP2Image";
inline constexpr char kJ2K[] = "TCVJ2KImage";
inline constexpr char kPSD[] = "TCVPSDImage";
} // namespace qm::graphic_names

using TCVTIFFImage = TCVGraphicOf<ioTIFF, qm::graphic_names::kTIFF>;
using TCVGIFImage = TCVGraphicOf<ioGIF, qm::graphic_names::kGIF>;
using TCVJpegImage = TCVGraphicOf<ioJPEG, qm::graphic_names::kJpeg>;
using TCVPCXImage = TCVGraphicOf<ioPCX, qm::graphic_names::kPCX>;
using TCVBMPImage = TCVGraphicOf<ioBMP, qm::graphic_names::kBMP>;
using TCVICOImage = TCVGraphicOf<ioICO, qm::graphic_names::kICO>;
using TCVPNGImage = TCVGraphicOf<ioPNG, qm::graphic_names::kPNG>;
using TCVTGAImage = TCVGraphicOf<ioTGA, qm::graphic_names::kTGA>;
using TCVPXMImage = TCVGraphicOf<ioPXM, qm::graphic_names::kPXM>;
using TCVJP2Image = TCVGraphicOf<ioJP2, qm::graphic_names::kJP2>;
using TCVJ2KImage = TCVGraphicOf<ioJ2K, qm::graphic_names::kJ2K>;
using TCVPSDImage = TCVGraphicOf<ioPSD, qm::graphic_names::kPSD>;

// Registers the classes above with TPicture by extension (the icon class has none), and removes them again. The
// program calls neither: an application that wants the class library's pictures to read these formats does.
void CVRegisterFormats();
void CVUnregisterFormats();
// Makes the base class and every class above known to TPicture by name, so that a stored picture of any of them
// reads back whether or not its extensions are registered; the I/O unit's start-up calls it.
void CVRegisterGraphicClasses();
