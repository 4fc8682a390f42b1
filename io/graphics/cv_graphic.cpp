// The library's graphic classes for TPicture: the picture and its I/O component, drawing, the stored form and the
// clipboard, and the registrations by extension.
#include "io/graphics/cv_graphic.h"

#include "core/base/stream_fields.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "io/component/corvane_io.h"
#include "io/graphics/stream_window.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/clipboard.h"

#include <exception>
#include <limits>

TCVGraphicBase::TCVGraphicBase(TIOFileTypeCode FileTypeCode)
    : FPicture(std::make_unique<TCVBitmap>()), FIO(MakeComponent<TCorvaneIO>(nullptr)), FFileTypeCode(FileTypeCode)
{
    FIO->SetAttachedCVBitmap(FPicture.get());
}

// The component, declared after the picture, goes first and lets go of the picture before the picture goes.
TCVGraphicBase::~TCVGraphicBase() = default;

void TCVGraphicBase::Assign(TObject* Source)
{
    if (Source == this)
        return;
    if (auto* graphic = dynamic_cast<TCVGraphicBase*>(Source)) {
        FPicture->Assign(graphic->FPicture.get());
        Changed();
        return;
    }
    TBitmap* bitmap = dynamic_cast<TBitmap*>(Source);
    if (auto* bitmapGraphic = dynamic_cast<TBitmapGraphic*>(Source))
        bitmap = &bitmapGraphic->Bitmap();
    if (bitmap == nullptr) {
        TGraphic::Assign(Source);
        return;
    }
    if (bitmap->GetPixelFormat() != pf24bit && bitmap->GetPixelFormat() != pf1bit)
        bitmap->SetPixelFormat(pf24bit);
    FPicture->Assign(bitmap);
    Changed();
}

void TCVGraphicBase::Draw(TCanvas& Canvas, const TRect& Rect)
{
    FPicture->RenderToCanvas(Canvas, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, DrawFilter,
                             1.0);
}

int32_t TCVGraphicBase::GetWidth() const
{
    return FPicture->GetWidth();
}

int32_t TCVGraphicBase::GetHeight() const
{
    return FPicture->GetHeight();
}

void TCVGraphicBase::SetWidth(int32_t Value)
{
    FPicture->SetWidth(Value);
}

void TCVGraphicBase::SetHeight(int32_t Value)
{
    FPicture->SetHeight(Value);
}

void TCVGraphicBase::LoadFromStream(TStream* Stream)
{
    if (!FIO)
        return;
    FIO->LoadFromStreamFormat(Stream, FFileTypeCode);
    Changed();
}

void TCVGraphicBase::SaveToStream(TStream* Stream)
{
    FIO->SaveToStream(Stream, FFileTypeCode);
}

void TCVGraphicBase::LoadFromClipboardFormat(uint32_t Format, const std::vector<uint8_t>& Data, const HPALETTE&)
{
    if (Format != CF_DIB)
        return;
    // A block the DIB reader refuses leaves the picture as it was; one it accepts is read straight into it.
    if (!qm::CheckPackedDIB(Data, nullptr))
        return;
    _CopyDIB2BitmapEx(Data, *FPicture);
    Changed();
}

void TCVGraphicBase::SaveToClipboardFormat(uint32_t& Format, std::vector<uint8_t>& Data, HPALETTE&)
{
    constexpr int32_t kClipboardDpi = 200;
    qm::TDIBBlock dib = _CopyBitmaptoDIBEx(*FPicture, 0, 0, 0, 0, kClipboardDpi, kClipboardDpi);
    Data.assign(dib.Data(), dib.Data() + dib.Size());
    Format = CF_DIB;
}

void TCVGraphicBase::WriteData(TStream* Stream)
{
    TMemoryStream saved;
    SaveToStream(&saved);
    // The size is stored in 32 bits: a picture whose file does not fit them is refused before anything is written.
    if (saved.GetSize() > std::numeric_limits<int32_t>::max())
        throw EWriteError("Stream write error");
    qm::WriteStreamI32(Stream, static_cast<int32_t>(saved.GetSize()));
    saved.SetPosition(0);
    Stream->CopyFrom(&saved, saved.GetSize());
}

void TCVGraphicBase::ReadData(TStream* Stream)
{
    int32_t size = 0;
    if (Stream->Read(&size, 4) != 4 || size <= 0)
        return;
    const int64_t start = Stream->GetPosition();
    if (size > Stream->GetSize() - start)
        return;
    // The reader sees only the stored picture: a damaged one cannot read into what is stored after it, and
    // whatever it consumed, the stream goes on right after it.
    qm::TStreamWindow stored(*Stream, start, size);
    try {
        LoadFromStream(&stored);
    } catch (...) {
        Stream->SetPosition(start + size);
        throw;
    }
    Stream->SetPosition(start + size);
}

// Registrations ---------------------------------------------------------------------------------------------------

namespace {

struct TRegistration
{
    TGraphicClass Class;
    const char* Description;
    std::vector<const char*> Extensions;
};

// In the order they are registered, and within a row in the order listed.
const std::vector<TRegistration>& Registrations()
{
    static const std::vector<TRegistration> kRows = {
        {GraphicClassOf<TCVTIFFImage>(), "TIFF Bitmap", {"TIF", "TIFF", "FAX", "G3N", "G3F"}},
        {GraphicClassOf<TCVGIFImage>(), "CompuServe Bitmap", {"GIF"}},
        {GraphicClassOf<TCVJpegImage>(), "JPEG Bitmap", {"JPG", "JPEG", "JPE"}},
        {GraphicClassOf<TCVPCXImage>(), "PaintBrush", {"PCX"}},
        {GraphicClassOf<TCVBMPImage>(), "Windows Bitmap", {"DIB", "RLE"}},
        {GraphicClassOf<TCVICOImage>(), "", {}},
        {GraphicClassOf<TCVPNGImage>(), "Portable Network Graphics", {"PNG"}},
        {GraphicClassOf<TCVTGAImage>(), "Targa Bitmap", {"TGA", "TARGA", "VDA", "ICB", "VST", "PIX"}},
        {GraphicClassOf<TCVPXMImage>(), "Portable Pixmap, GreyMap, BitMap", {"PXM", "PPM", "PGM", "PBM"}},
        {GraphicClassOf<TCVJP2Image>(), "JPEG2000", {"JP2"}},
        {GraphicClassOf<TCVJ2KImage>(), "JPEG2000 Code Stream", {"J2K", "JPC", "J2C"}},
        {GraphicClassOf<TCVPSDImage>(), "Adobe PSD", {"PSD"}},
    };
    return kRows;
}

} // namespace

void CVRegisterFormats()
{
    for (const TRegistration& row : Registrations())
        for (const char* extension : row.Extensions)
            TPicture::RegisterFileFormat(extension, row.Description, row.Class);
}

void CVUnregisterFormats()
{
    // The icon class registered nothing, so it is not asked to leave.
    try {
        for (const TRegistration& row : Registrations())
            if (row.Class != GraphicClassOf<TCVICOImage>())
                TPicture::UnregisterGraphicClass(row.Class);
    } catch (const std::exception&) {
    }
}

void CVRegisterGraphicClasses()
{
    TPicture::RegisterGraphicClass(GraphicClassOf<TCVGraphicBase>());
    for (const TRegistration& row : Registrations())
        TPicture::RegisterGraphicClass(row.Class);
}
