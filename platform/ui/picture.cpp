// The graphic interface's shared parts, the bitmap graphic, the picture holder and the registrations by extension.
#include "platform/ui/picture.h"

#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

// TGraphic ------------------------------------------------------------------------------------------------------

TGraphic::~TGraphic() = default;

// The last resort for a source no override knows: TBitmapGraphic::Assign comes here for any other
// class, and for null.
void TGraphic::Assign(TObject* Source)
{
    (void)Source;
    throw EConvertError(std::string("Cannot assign to a ") + GetClass()->ClassName);
}

void TGraphic::LoadFromFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TGraphic::SaveToFile(const std::string& FileName)
{
    TFileStream file(FileName, fmCreate);
    SaveToStream(&file);
}

// Unless a class does otherwise, a graphic's data inside a stored picture has the same form as its
// file.
void TGraphic::ReadData(TStream* Stream)
{
    LoadFromStream(Stream);
}

void TGraphic::WriteData(TStream* Stream)
{
    SaveToStream(Stream);
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}

// The bitmap graphic ----------------------------------------------------------------------------------------------

namespace {

void CopyBitmap(const TBitmap& From, TBitmap& To)
{
    // Format and size come first, since they decide how long the target's rows are when the pixels
    // are copied.
    To.SetPixelFormat(From.GetPixelFormat());
    To.SetSize(From.GetWidth(), From.GetHeight());
    std::array<TRGBQuad, 256> colours{};
    const uint32_t count = From.GetColorTable(0, 256, colours.data());
    To.SetColorTable(0, count, colours.data());
    const int32_t bits = TBitmapStorageBits(From.GetPixelFormat());
    // The bits of a row are rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2
    // bytes, 10 of 24 bits take 30. Any padding after them is not copied.
    const size_t rowBytes = (static_cast<size_t>(From.GetWidth()) * static_cast<size_t>(bits) + 7) / 8;
    for (int32_t y = 0; y < From.GetHeight(); ++y)
        std::memcpy(To.ScanLine(y), From.ScanLine(y), rowBytes);
}

} // namespace

void TBitmapGraphic::Assign(TObject* Source)
{
    if (Source == this)
        return;
    if (auto* graphic = dynamic_cast<TBitmapGraphic*>(Source))
        CopyBitmap(graphic->FBitmap, FBitmap);
    else if (auto* bitmap = dynamic_cast<TBitmap*>(Source))
        CopyBitmap(*bitmap, FBitmap);
    else
        TGraphic::Assign(Source);
    // Reached only after a copy was made; an unsuitable source has thrown by now, so OnChange is
    // not called for it.
    Changed();
}

void TBitmapGraphic::Draw(TCanvas& Canvas, const TRect& Rect)
{
    Canvas.StretchDraw(Rect, FBitmap);
}

void TBitmapGraphic::LoadFromStream(TStream*)
{
    throw EInvalidGraphic("Bitmap files are read through the image library's formats");
}

void TBitmapGraphic::SaveToStream(TStream*)
{
    throw EInvalidGraphic("Bitmap files are written through the image library's formats");
}

void TBitmapGraphic::LoadFromClipboardFormat(uint32_t, const std::vector<uint8_t>&, const HPALETTE&) {}

void TBitmapGraphic::SaveToClipboardFormat(uint32_t&, std::vector<uint8_t>&, HPALETTE&)
{
    throw EInvalidGraphic("Bitmap graphics are copied to the clipboard through the image library");
}

// Registrations ---------------------------------------------------------------------------------------------------

namespace {

// Lock guards both lists. Formats ties extensions to classes and may hold a class several times;
// Named holds classes known by name alone, each once.
struct TRegistry
{
    std::mutex Lock;
    std::vector<TPictureFileFormat> Formats;
    std::vector<TGraphicClass> Named;
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

// Brings both spellings of an extension to one key, so registration and lookup agree: ".bmp" and
// "bmp" both give "BMP". Only one leading dot is dropped.
std::string ExtensionKey(std::string_view Extension)
{
    if (Extension.starts_with('.'))
        Extension.remove_prefix(1);
    return UpperCase(Extension);
}

// Makes an object of the same class and lets it assign itself from the original, so a class whose
// Assign refuses its own kind cannot be held through SetGraphic.
std::unique_ptr<TGraphic> CopyOf(TGraphic& Graphic)
{
    std::unique_ptr<TGraphic> copy = Graphic.GetClass()->Create();
    copy->Assign(&Graphic);
    return copy;
}

} // namespace

void TPicture::RegisterFileFormat(std::string_view Extension, std::string_view Description, TGraphicClass Class)
{
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    registry.Formats.push_back({ExtensionKey(Extension), std::string(Description), Class});
}

void TPicture::UnregisterGraphicClass(TGraphicClass Class)
{
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    // Drops every extension of the class but leaves Named alone, so a class also given to
    // RegisterGraphicClass can still be found by name.
    std::erase_if(registry.Formats, [Class](const TPictureFileFormat& Format) { return Format.Class == Class; });
}

std::vector<TPictureFileFormat> TPicture::FileFormats()
{
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    // The caller gets a copy made under the lock and can go through it while others register.
    return registry.Formats;
}

TGraphicClass TPicture::GraphicClassOfExtension(std::string_view Extension)
{
    const std::string key = ExtensionKey(Extension);
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    // The search runs from the newest registration back, so a later class for the same extension
    // takes over from an earlier one, and the earlier one returns when the later is unregistered.
    const auto found = std::find_if(registry.Formats.rbegin(), registry.Formats.rend(),
                                    [&key](const TPictureFileFormat& Format) { return Format.Extension == key; });
    return found != registry.Formats.rend() ? found->Class : nullptr;
}

void TPicture::RegisterGraphicClass(TGraphicClass Class)
{
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    if (std::find(registry.Named.begin(), registry.Named.end(), Class) == registry.Named.end())
        registry.Named.push_back(Class);
}

// Finds the class for a name read from a stream, by exact spelling. The bitmap graphic is known
// without any registration.
TGraphicClass TPicture::FindGraphicClass(std::string_view ClassName)
{
    const auto named = [ClassName](TGraphicClass Class) { return ClassName == Class->ClassName; };
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    for (const TPictureFileFormat& format : registry.Formats)
        if (named(format.Class))
            return format.Class;
    const auto found = std::find_if(registry.Named.begin(), registry.Named.end(), named);
    if (found != registry.Named.end())
        return *found;
    return named(GraphicClassOf<TBitmapGraphic>()) ? GraphicClassOf<TBitmapGraphic>() : nullptr;
}

// TPicture --------------------------------------------------------------------------------------------------------

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

// The picture keeps a copy and the caller keeps its own object; null empties the picture. The copy
// is complete before the old graphic is released, so a failed Assign changes nothing.
void TPicture::SetGraphic(TGraphic* Graphic)
{
    if (Graphic == FGraphic.get())
        return;
    FGraphic = Graphic != nullptr ? CopyOf(*Graphic) : nullptr;
}

// Asking for the bitmap of a picture that holds another kind of graphic discards that graphic and
// puts a new bitmap graphic in its place. The pointer belongs to the picture and lasts only until
// its graphic is replaced.
TBitmap* TPicture::GetBitmap()
{
    auto* graphic = dynamic_cast<TBitmapGraphic*>(FGraphic.get());
    if (graphic == nullptr) {
        auto bitmap = std::make_unique<TBitmapGraphic>();
        graphic = bitmap.get();
        FGraphic = std::move(bitmap);
    }
    return &graphic->Bitmap();
}

bool TPicture::HasGraphic() const
{
    return FGraphic && !FGraphic->GetEmpty();
}

int32_t TPicture::GetWidth() const
{
    return FGraphic ? FGraphic->GetWidth() : 0;
}

int32_t TPicture::GetHeight() const
{
    return FGraphic ? FGraphic->GetHeight() : 0;
}

void TPicture::Assign(const TPicture* Source)
{
    if (Source == this)
        return;
    SetGraphic(Source != nullptr ? Source->FGraphic.get() : nullptr);
}

void TPicture::LoadFromFile(const std::string& FileName)
{
    const std::string extension = ExtractFileExt(FileName);
    const TGraphicClass graphicClass = GraphicClassOfExtension(extension);
    if (graphicClass == nullptr)
        throw EInvalidGraphic("Unknown picture file extension (" + extension + ")");
    // The picture keeps its graphic when the file cannot be opened or the class raises.
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    graphic->LoadFromFile(FileName);
    FGraphic = std::move(graphic);
}

void TPicture::SaveToFile(const std::string& FileName)
{
    if (!FGraphic)
        throw EInvalidGraphic("The picture holds no graphic to save");
    FGraphic->SaveToFile(FileName);
}

void TPicture::WriteData(TStream* Stream)
{
    // The graphic's data is made first: a graphic that cannot write itself raises before any of the picture is
    // written.
    TMemoryStream data;
    if (FGraphic)
        FGraphic->WriteData(&data);
    const std::string name = FGraphic ? FGraphic->GetClass()->ClassName : "";
    // The name's length is stored in one byte, hence the limit of 255. A class name of 5 letters
    // gives the byte 5, the letters, then the graphic's data; a picture without a graphic is the
    // single byte 0.
    const auto length = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
    Stream->WriteBuffer(&length, 1);
    Stream->WriteBuffer(name.data(), length);
    Stream->CopyFrom(&data, 0);
}

void TPicture::ReadData(TStream* Stream)
{
    uint8_t length = 0;
    Stream->ReadBuffer(&length, 1);
    std::string name(length, '\0');
    Stream->ReadBuffer(name.data(), length);
    // A length of 0 is how WriteData marks a picture without a graphic; no data follows it.
    if (name.empty()) {
        Clear();
        return;
    }
    const TGraphicClass graphicClass = FindGraphicClass(name);
    if (graphicClass == nullptr)
        throw EInvalidGraphic("Unknown graphic class " + name);
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    // No length is stored for the data, so the graphic itself must know where to stop reading. The
    // old graphic is replaced only once this has succeeded.
    graphic->ReadData(Stream);
    FGraphic = std::move(graphic);
}
