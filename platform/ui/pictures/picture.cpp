// The graphic interface's shared parts, the bitmap graphic, the picture holder and the registrations by extension.
#include "platform/ui/pictures/picture.h"

#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/replacing_file.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"
#include "platform/gfx/bitmap_files.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/clipboard.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>

// TGraphic ------------------------------------------------------------------------------------------------------

TGraphic::~TGraphic() = default;

// The base raises for every source, null included. Subclasses handle the sources they know and
// pass the rest here; GetClass is virtual, so the message names the actual class of the target.
void TGraphic::Assign(TObject* Source)
{
    (void)Source;
    throw EConvertError(std::string("Cannot assign to a ") + GetClass()->ClassName);
}

void TGraphic::LoadFromFile(const std::string& FileName)
{
    // Other programs may read the file during the load but not write it, so the decoder does not
    // meet a file changing under it.
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TGraphic::SaveToFile(const std::string& FileName)
{
    // SaveToStream signals failure only by raising, so a callback that gets to its end has just
    // true to return.
    qm::WriteFileReplacing(FileName, [this](TStream* file) {
        SaveToStream(file);
        return true;
    });
}

// ReadData and WriteData are a pair: a class that overrides one to store something else must
// override the other to match, since TPicture writes with the one and reads back with the other.
void TGraphic::ReadData(TStream* Stream)
{
    LoadFromStream(Stream);
}

void TGraphic::WriteData(TStream* Stream)
{
    SaveToStream(Stream);
}

// Called by the assigns and loads as their last step, so a handler sees the new content; a load or
// assign that raises does not get here.
void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}

// The bitmap graphic ----------------------------------------------------------------------------------------------

namespace {

// Makes To a separate bitmap of the same format, size, colours and pixels. The format and size are
// set before the rows are copied, so that both bitmaps have rows of the same length by then. From
// and To must be different bitmaps, as memcpy does not allow overlapping memory.
void CopyBitmap(const TBitmap& From, TBitmap& To)
{
    To.SetPixelFormat(From.GetPixelFormat());
    To.SetSize(From.GetWidth(), From.GetHeight());
    std::array<TRGBQuad, 256> colours{};
    // The count returned is what gets passed on, so a bitmap with fewer than 256 colours does not
    // gain black entries from the zeroed array.
    const uint32_t count = From.GetColorTable(0, 256, colours.data());
    To.SetColorTable(0, count, colours.data());
    const int32_t bits = TBitmapStorageBits(From.GetPixelFormat());
    // The bits of a row rounded up to whole bytes, without any padding after them: 3 pixels of 1
    // bit take (3 + 7) / 8 = 1 byte, 5 pixels of 4 bits take (20 + 7) / 8 = 3.
    const size_t rowBytes = (static_cast<size_t>(From.GetWidth()) * static_cast<size_t>(bits) + 7) / 8;
    for (int32_t y = 0; y < From.GetHeight(); ++y)
        std::memcpy(To.ScanLine(y), From.ScanLine(y), rowBytes);
}

} // namespace

void TBitmapGraphic::Assign(TObject* Source)
{
    if (Source == this)
        return;
    // A bitmap graphic holds a bitmap but is not one, so the two kinds of source need a cast each.
    // A null source fails both casts and raises in the base, before Changed is reached.
    if (auto* graphic = dynamic_cast<TBitmapGraphic*>(Source))
        CopyBitmap(graphic->FBitmap, FBitmap);
    else if (auto* bitmap = dynamic_cast<TBitmap*>(Source))
        CopyBitmap(*bitmap, FBitmap);
    else
        TGraphic::Assign(Source);
    Changed();
}

void TBitmapGraphic::Draw(TCanvas& Canvas, const TRect& Rect)
{
    Canvas.StretchDraw(Rect, FBitmap);
}

namespace {

// Up to Count bytes from the stream's position; fewer where it ends.
std::vector<uint8_t> ReadUpTo(TStream& Stream, int64_t Count)
{
    const int64_t left = std::max<int64_t>(0, Stream.GetSize() - Stream.GetPosition());
    // A Count below zero gives an empty result and one beyond the end is cut to what is left, so a
    // size taken from a damaged header cannot make the buffer larger than the stream. With 40
    // bytes left, a Count of 1000 allocates 40.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::clamp<int64_t>(Count, 0, left)));
    // Read may deliver less than was asked for; the vector is cut to the bytes that really
    // arrived.
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(Stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()))));
    return bytes;
}

// Needs four readable bytes at p. Each byte is widened to unsigned before its shift, since a top
// byte of 128 or more would not fit a signed int. The bytes 0x36 0x10 0x00 0x00 give 54 + 16 * 256
// = 4150.
uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

} // namespace

void TBitmapGraphic::LoadFromStream(TStream* Stream)
{
    // The file header's size says where the file ends; one that cannot be right takes the rest of the stream.
    std::vector<uint8_t> file = ReadUpTo(*Stream, qm::kBmpFileHeaderSize);
    // The size field starts at byte 2 of a BMP file. It is read only from a complete header; a
    // shorter one counts as 0 and so falls to the rest of the stream.
    const uint32_t declared = file.size() == qm::kBmpFileHeaderSize ? ReadLE32(file.data() + 2) : 0;
    // Stopping at the declared end matters when the bitmap is stored inside a longer stream, as
    // TPicture does: what follows stays unread for the next reader. A declared size of 1000 reads
    // 1000 less the header already taken.
    const int64_t rest = declared > qm::kBmpFileHeaderSize ? declared - qm::kBmpFileHeaderSize
                                                           : Stream->GetSize() - Stream->GetPosition();
    const std::vector<uint8_t> body = ReadUpTo(*Stream, rest);
    file.insert(file.end(), body.begin(), body.end());
    if (!qm::ReadBmpFile(file, FBitmap))
        throw EInvalidGraphic("Bitmap image is not valid");
    Changed();
}

void TBitmapGraphic::SaveToStream(TStream* Stream)
{
    const std::optional<std::vector<uint8_t>> file = qm::BmpFileOfDIB(qm::PackedDIBOf(FBitmap));
    if (!file)
        throw EInvalidGraphic("Bitmap image is not valid");
    Stream->WriteBuffer(file->data(), static_cast<int32_t>(file->size()));
}

void TBitmapGraphic::LoadFromClipboardFormat(uint32_t Format, const std::vector<uint8_t>& Data, const HPALETTE&)
{
    if (Format != CF_DIB)
        return;
    // A CF_DIB block has no file header. Making a BMP file of it lets pasting use the same decoder
    // as loading.
    const std::optional<std::vector<uint8_t>> file = qm::BmpFileOfDIB(Data);
    if (!file || !qm::ReadBmpFile(*file, FBitmap))
        throw EInvalidGraphic("Bitmap image is not valid");
    Changed();
}

void TBitmapGraphic::SaveToClipboardFormat(uint32_t& Format, std::vector<uint8_t>& Data, HPALETTE&)
{
    Data = qm::PackedDIBOf(FBitmap);
    Format = CF_DIB;
}

// The icon graphic ------------------------------------------------------------------------------------------------

void TIconGraphic::Assign(TObject* Source)
{
    if (Source == this)
        return;
    auto* icon = dynamic_cast<TIconGraphic*>(Source);
    if (icon == nullptr) {
        TGraphic::Assign(Source);
        return;
    }
    // The file bytes and the decoded picture change together: GetEmpty and SaveToStream look at
    // FFile, the size and Draw at FImage, so one without the other would contradict itself.
    FFile = icon->FFile;
    CopyBitmap(icon->FImage, FImage);
    Changed();
}

void TIconGraphic::Draw(TCanvas& Canvas, const TRect& Rect)
{
    const int32_t width = Rect.Right - Rect.Left;
    const int32_t height = Rect.Bottom - Rect.Top;
    // An empty icon has no first row to point at below, and a rectangle of no or negative extent
    // draws nothing.
    if (GetEmpty() || width <= 0 || height <= 0)
        return;
    // What the canvas holds under the rectangle, the icon blended over it by its opacity, and the result put back.
    TBitmap under;
    under.SetPixelFormat(pf32bit);
    under.SetSize(width, height);
    under.GetCanvas()->CopyRect({0, 0, width, height}, Canvas, Rect);
    // Both QImages wrap the bitmaps' own memory without copying, so painting on target changes
    // under directly, and both bitmaps must outlive them. ARGB32 makes Qt use the icon's fourth
    // byte as opacity, not premultiplied; RGB32 makes it ignore that byte in the background.
    const QImage icon(FImage.ScanLine(0), FImage.GetWidth(), FImage.GetHeight(),
                      static_cast<qsizetype>(qm::AlignedRowLen(FImage.GetWidth(), 32)), QImage::Format_ARGB32);
    QImage target(under.ScanLine(0), width, height, static_cast<qsizetype>(qm::AlignedRowLen(width, 32)),
                  QImage::Format_RGB32);
    {
        // The inner scope ends the painter, and with it the painting, before the canvas reads
        // under.
        QPainter painter(&target);
        painter.drawImage(QRect(0, 0, width, height), icon);
    }
    // Drawn without stretching, as under already has the rectangle's size: a Rect from (10, 20) to
    // (42, 52) gives a 32 by 32 bitmap placed at (10, 20).
    Canvas.Draw(Rect.Left, Rect.Top, under);
}

void TIconGraphic::SetWidth(int32_t)
{
    throw EInvalidGraphic("Cannot change the size of an icon");
}

void TIconGraphic::SetHeight(int32_t)
{
    throw EInvalidGraphic("Cannot change the size of an icon");
}

void TIconGraphic::LoadFromStream(TStream* Stream)
{
    // The header and directory first: they say how far the file goes.
    constexpr size_t kHeader = 6;
    constexpr int64_t kEntry = 16;
    std::vector<uint8_t> file = ReadUpTo(*Stream, kHeader);
    // The number of images, low byte first, at bytes 4 and 5. Three images make a directory of 48
    // bytes, so 54 are read before the size is worked out. A short header counts as no images.
    const int64_t count = file.size() == kHeader ? file[4] | (file[5] << 8) : 0;
    const std::vector<uint8_t> directory = ReadUpTo(*Stream, count * kEntry);
    file.insert(file.end(), directory.begin(), directory.end());
    const auto size = static_cast<int64_t>(qm::IconFileSize(file));
    // Should the size be 0, the difference is negative and ReadUpTo reads nothing; the check below
    // then raises.
    const std::vector<uint8_t> images = ReadUpTo(*Stream, size - static_cast<int64_t>(file.size()));
    file.insert(file.end(), images.begin(), images.end());
    // Decoding goes into a local bitmap, and the members are touched only once it has succeeded,
    // so a bad file leaves the old icon whole.
    TBitmap image;
    if (size == 0 || !qm::ReadIconFile(file, image))
        throw EInvalidGraphic("Icon image is not valid");
    FFile = std::move(file);
    CopyBitmap(image, FImage);
    Changed();
}

void TIconGraphic::SaveToStream(TStream* Stream)
{
    if (FFile.empty())
        throw EInvalidGraphic("The icon is empty");
    Stream->WriteBuffer(FFile.data(), static_cast<int32_t>(FFile.size()));
}

void TIconGraphic::LoadFromClipboardFormat(uint32_t, const std::vector<uint8_t>&, const HPALETTE&) {}

void TIconGraphic::SaveToClipboardFormat(uint32_t&, std::vector<uint8_t>&, HPALETTE&)
{
    throw EInvalidGraphic("The clipboard does not take icons");
}

// Registrations ---------------------------------------------------------------------------------------------------

namespace {

struct TClipboardRegistration
{
    uint32_t Format;
    TGraphicClass Class;
};

// The class library's own graphics come registered, before any other.
struct TRegistry
{
    // Guards the three lists. It is not recursive: code holding it must not call another registry
    // function that locks, or the thread blocks itself.
    std::mutex Lock;
    std::vector<TPictureFileFormat> Formats{{"BMP", "Bitmaps", GraphicClassOf<TBitmapGraphic>()},
                                            {"ICO", "Icons", GraphicClassOf<TIconGraphic>()}};
    // Classes findable by name only, with no extension attached.
    std::vector<TGraphicClass> Named;
    std::vector<TClipboardRegistration> ClipboardFormats{{CF_DIB, GraphicClassOf<TBitmapGraphic>()}};
};

// Built on the first call, so classes can register from static initialisers elsewhere, whatever
// order those run in; C++ makes that first construction thread-safe.
TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

// Registration and lookup both pass through here, so ".bmp", "bmp" and "BMP" meet as "BMP". One
// leading dot is removed, no more.
std::string ExtensionKey(std::string_view Extension)
{
    if (Extension.starts_with('.'))
        Extension.remove_prefix(1);
    return UpperCase(Extension);
}

// Creates an instance of the graphic's own class and lets its Assign do the copying, so the
// picture need not know the class. The caller keeps the original.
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
    // Only the pointer to the class record is stored, so the record must outlive the registration;
    // those from GraphicClassOf are static.
    registry.Formats.push_back({ExtensionKey(Extension), std::string(Description), Class});
}

void TPicture::UnregisterGraphicClass(TGraphicClass Class)
{
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    // Classes are compared by the address of their record. Once the entries are gone, an earlier
    // registration of the same extension or clipboard format by another class is found again.
    std::erase_if(registry.Formats, [Class](const TPictureFileFormat& Format) { return Format.Class == Class; });
    std::erase_if(registry.ClipboardFormats,
                  [Class](const TClipboardRegistration& Format) { return Format.Class == Class; });
}

// Returns a copy, so the caller can walk the list without the lock while others register.
std::vector<TPictureFileFormat> TPicture::FileFormats()
{
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    return registry.Formats;
}

TGraphicClass TPicture::GraphicClassOfExtension(std::string_view Extension)
{
    const std::string key = ExtensionKey(Extension);
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    // Searched from the back so that the newest registration wins: a second class registered for
    // "BMP" is met before the built-in entry at the front.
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

// Names must match exactly, case included. The extension list is searched first, then the named
// classes, both from the front, so for a shared name the earliest entry wins, unlike the lookup by
// extension.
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
    // Keeps stored bitmaps readable even when the bitmap class has been unregistered from the
    // extension list.
    return named(GraphicClassOf<TBitmapGraphic>()) ? GraphicClassOf<TBitmapGraphic>() : nullptr;
}

void TPicture::RegisterClipboardFormat(uint32_t Format, TGraphicClass Class)
{
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    registry.ClipboardFormats.push_back({Format, Class});
}

namespace {

// Takes the lock itself and searches from the back, so the last class registered for the format is
// found. Null means none.
TGraphicClass GraphicClassOfClipboardFormat(uint32_t Format)
{
    TRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    const auto found =
        std::find_if(registry.ClipboardFormats.rbegin(), registry.ClipboardFormats.rend(),
                     [Format](const TClipboardRegistration& Registration) { return Registration.Format == Format; });
    return found != registry.ClipboardFormats.rend() ? found->Class : nullptr;
}

} // namespace

bool TPicture::SupportsClipboardFormat(uint32_t Format)
{
    return GraphicClassOfClipboardFormat(Format) != nullptr;
}

// TPicture --------------------------------------------------------------------------------------------------------

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

// The caller keeps ownership of Graphic. Passing the graphic already held changes nothing. The
// copy is complete before the old graphic is released, so a copy that raises leaves the picture as
// it was; an OnChange handler set on the old graphic goes with it.
void TPicture::SetGraphic(TGraphic* Graphic)
{
    if (Graphic == FGraphic.get())
        return;
    FGraphic = Graphic != nullptr ? CopyOf(*Graphic) : nullptr;
}

// The pointer returned belongs to the graphic held and dies with it, so it must not be kept across
// a load, an assign or Clear.
TBitmap* TPicture::GetBitmap()
{
    auto* graphic = dynamic_cast<TBitmapGraphic*>(FGraphic.get());
    if (graphic == nullptr) {
        auto bitmap = std::make_unique<TBitmapGraphic>();
        // Taken before the move, which hands over ownership but leaves the object where it is.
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
    // The registry lock is released again when this returns, so the graphic is created and loaded
    // without holding it.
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

void TPicture::LoadFromClipboardFormat(uint32_t Format, const std::vector<uint8_t>& Data, const HPALETTE& Palette)
{
    const TGraphicClass graphicClass = GraphicClassOfClipboardFormat(Format);
    if (graphicClass == nullptr)
        throw EInvalidGraphic("Unsupported clipboard format");
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    graphic->LoadFromClipboardFormat(Format, Data, Palette);
    FGraphic = std::move(graphic);
}

void TPicture::SaveToClipboardFormat(uint32_t& Format, std::vector<uint8_t>& Data, HPALETTE& Palette)
{
    if (!FGraphic)
        throw EInvalidGraphic("The picture holds no graphic to copy");
    FGraphic->SaveToClipboardFormat(Format, Data, Palette);
}

// A picture with a bitmap writes the byte 7, the characters "TBitmap" and then the BMP file; one
// without a graphic writes a single zero byte.
void TPicture::WriteData(TStream* Stream)
{
    // The graphic's data is made first: a graphic that cannot write itself raises before any of the picture is
    // written.
    TMemoryStream data;
    if (FGraphic)
        FGraphic->WriteData(&data);
    const std::string name = FGraphic ? FGraphic->GetClass()->ClassName : "";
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
    // A length of zero is how an empty picture was stored: no graphic data follows, and the
    // graphic held is dropped.
    if (name.empty()) {
        Clear();
        return;
    }
    const TGraphicClass graphicClass = FindGraphicClass(name);
    if (graphicClass == nullptr)
        throw EInvalidGraphic("Unknown graphic class " + name);
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    // Read into the new graphic first and moved in afterwards, so data the class rejects leaves
    // the old graphic in place. The class must stop at the end of its own data, as nothing here
    // records its length.
    graphic->ReadData(Stream);
    FGraphic = std::move(graphic);
}
