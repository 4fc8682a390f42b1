// The class library's pictures: TGraphic, the interface every kind of picture offers (drawing, size, streams,
// files, the clipboard and the data a form stores), and TPicture, which holds one graphic and picks the graphic
// class for a file by its extension from the classes registered with it. The class library's own graphics come
// registered: the bitmap graphic, over a class-library bitmap, for "BMP" files (and the default), and the icon
// graphic for "ICO" files; other classes are registered by whoever provides them.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/palette.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TCanvas;
class TGraphic;
class TStream;

// A graphic class, as registrations name it: its name and how to make an empty instance. One record per class.
struct TGraphicClassInfo
{
    const char* ClassName;
    std::unique_ptr<TGraphic> (*Create)();
};
using TGraphicClass = const TGraphicClassInfo*;

// The one record of class T, which is default-constructible and names itself in kClassName.
template <class T>
TGraphicClass GraphicClassOf()
{
    static constexpr TGraphicClassInfo kInfo{T::kClassName,
                                             []() -> std::unique_ptr<TGraphic> { return std::make_unique<T>(); }};
    return &kInfo;
}

class TGraphic : public TObject
{
public:
    TGraphic() = default;
    ~TGraphic() override;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual TGraphicClass GetClass() const = 0;
    // Copies Source into this graphic; a source this class cannot take raises EConvertError.
    virtual void Assign(TObject* Source);
    // Draws the graphic stretched into Rect.
    virtual void Draw(TCanvas& Canvas, const TRect& Rect) = 0;
    virtual bool GetEmpty() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetWidth(int32_t Value) = 0;
    virtual void SetHeight(int32_t Value) = 0;

    // The graphic in its own file format at the stream's position.
    virtual void LoadFromStream(TStream* Stream) = 0;
    virtual void SaveToStream(TStream* Stream) = 0;
    // Through the streams; a file that cannot be opened or created raises. A save replaces an existing file whole
    // or, raising, not at all (platform/base/replacing_file.h).
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

    // The clipboard: Data is the block stored under Format (CF_DIB, CF_ENHMETAFILE ...). A load of a format the
    // class does not read leaves the graphic as it was.
    virtual void LoadFromClipboardFormat(uint32_t Format, const std::vector<uint8_t>& Data,
                                         const HPALETTE& Palette) = 0;
    virtual void SaveToClipboardFormat(uint32_t& Format, std::vector<uint8_t>& Data, HPALETTE& Palette) = 0;

    // The data a form stores for the graphic; by default the stream format itself.
    virtual void ReadData(TStream* Stream);
    virtual void WriteData(TStream* Stream);

    TNotifyEvent OnChange;

protected:
    // Reports a change of the picture to OnChange.
    virtual void Changed();
};

// The default graphic: a class-library bitmap. Its streams hold BMP files: a load takes the file's depth and
// colours (a stream that is no BMP file the decoder reads raises EInvalidGraphic and leaves the bitmap as it was);
// a save stores the bitmap's own depth. On the clipboard it is a CF_DIB (one it cannot read raises
// EInvalidGraphic, the bitmap unchanged); other formats change nothing.
class TBitmapGraphic : public TGraphic
{
public:
    static constexpr const char* kClassName = "TBitmap";

    TGraphicClass GetClass() const override { return GraphicClassOf<TBitmapGraphic>(); }
    void Assign(TObject* Source) override;
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    bool GetEmpty() const override { return FBitmap.GetWidth() == 0 || FBitmap.GetHeight() == 0; }
    int32_t GetWidth() const override { return FBitmap.GetWidth(); }
    int32_t GetHeight() const override { return FBitmap.GetHeight(); }
    void SetWidth(int32_t Value) override { FBitmap.SetWidth(Value); }
    void SetHeight(int32_t Value) override { FBitmap.SetHeight(Value); }
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void LoadFromClipboardFormat(uint32_t Format, const std::vector<uint8_t>& Data, const HPALETTE& Palette) override;
    void SaveToClipboardFormat(uint32_t& Format, std::vector<uint8_t>& Data, HPALETTE& Palette) override;

    TBitmap& Bitmap() { return FBitmap; }

private:
    TBitmap FBitmap;
};

// The class library's icon: the icon file as it was read, and its first picture with its transparency, which Draw
// blends over what the canvas holds. It keeps its file: a save writes the same bytes back. An icon cannot be
// resized (EInvalidGraphic), nor go to the clipboard (EInvalidGraphic); it reads no clipboard format.
class TIconGraphic : public TGraphic
{
public:
    static constexpr const char* kClassName = "TIcon";

    TGraphicClass GetClass() const override { return GraphicClassOf<TIconGraphic>(); }
    void Assign(TObject* Source) override;
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    bool GetEmpty() const override { return FFile.empty(); }
    int32_t GetWidth() const override { return FImage.GetWidth(); }
    int32_t GetHeight() const override { return FImage.GetHeight(); }
    void SetWidth(int32_t Value) override;
    void SetHeight(int32_t Value) override;
    // The icon file at the stream's position: its directory and the images it lists, no further. A stream that is
    // no icon file the decoder reads raises EInvalidGraphic and leaves the icon as it was; saving an empty icon
    // raises EInvalidGraphic.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void LoadFromClipboardFormat(uint32_t Format, const std::vector<uint8_t>& Data, const HPALETTE& Palette) override;
    void SaveToClipboardFormat(uint32_t& Format, std::vector<uint8_t>& Data, HPALETTE& Palette) override;

    // The picture: 32 bits, the fourth byte of each pixel its opacity.
    const TBitmap& Image() const { return FImage; }

private:
    std::vector<uint8_t> FFile;
    TBitmap FImage;
};

// A registration: files with Extension (upper case, no dot) are read by Class.
struct TPictureFileFormat
{
    std::string Extension;
    std::string Description;
    TGraphicClass Class;
};

class TPicture : public TObject
{
public:
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The graphic held, nil when there is none.
    TGraphic* GetGraphic() const { return FGraphic.get(); }
    // Takes a copy of Graphic (of the same class); nil empties the picture.
    void SetGraphic(TGraphic* Graphic);
    // The bitmap graphic's bitmap; a picture holding another kind of graphic (or none) gets an empty bitmap
    // graphic in its place first.
    TBitmap* GetBitmap();
    // Whether the picture holds a graphic with pixels.
    bool HasGraphic() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // Copies the source's graphic; nullptr or a source without a graphic empties it.
    void Assign(const TPicture* Source);
    void Clear() { FGraphic.reset(); }

    // Reads the file with a new graphic of the class registered for its extension, which replaces the one held
    // unless the file cannot be opened or the class raises. An extension nobody registered raises
    // EInvalidGraphic; so does saving without a graphic.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

    // The form a form stores the picture in: the graphic's class name (a length byte and its characters; empty
    // without a graphic), then the graphic's own stored data. A read finds the class among those registered by
    // extension or by name (the bitmap graphic is always known); an unknown name raises EInvalidGraphic and
    // leaves the picture as it was.
    void WriteData(TStream* Stream);
    void ReadData(TStream* Stream);

    // The clipboard: a new graphic of the class registered for Format reads Data and replaces the one held (a
    // format no class is registered for raises EInvalidGraphic, the picture unchanged); a save is the graphic's own
    // (raising EInvalidGraphic without one).
    void LoadFromClipboardFormat(uint32_t Format, const std::vector<uint8_t>& Data, const HPALETTE& Palette);
    void SaveToClipboardFormat(uint32_t& Format, std::vector<uint8_t>& Data, HPALETTE& Palette);

    // The registrations, shared by every picture: a new one for an extension already registered comes after it
    // and is the one loads use. Extensions are matched without regard to case.
    static void RegisterFileFormat(std::string_view Extension, std::string_view Description, TGraphicClass Class);
    // Removes every registration of the class.
    static void UnregisterGraphicClass(TGraphicClass Class);
    static std::vector<TPictureFileFormat> FileFormats();
    // The class loads use for the extension (with or without its dot); nil when none is registered.
    static TGraphicClass GraphicClassOfExtension(std::string_view Extension);
    // Classes known by name to stored pictures without an extension of their own; registering one twice is
    // harmless.
    static void RegisterGraphicClass(TGraphicClass Class);
    static TGraphicClass FindGraphicClass(std::string_view ClassName);
    // The graphic class that pastes clipboard format Format (the last registered for it wins); the bitmap
    // graphic comes registered for CF_DIB.
    static void RegisterClipboardFormat(uint32_t Format, TGraphicClass Class);
    static bool SupportsClipboardFormat(uint32_t Format);

private:
    std::unique_ptr<TGraphic> FGraphic;
};
