// The layer record: one picture of a layered view with its place, display size, rotation, blend, mask and
// magnifier settings, the application data it may own, its bitmap ownership, and its info record for undo.
#pragma once

#include "core/base/defs.h"
#include "core/base/guid.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/blend.h"
#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <string>

class TStream;

enum TCVMagnifyStyle : uint8_t
{
    cvmRectangle,
    cvmEllipse
};
enum TCVMagnifySource : uint8_t
{
    cvmBackgroundLayer,
    cvmCanvas
};

struct TCVLayerMagnify
{
    bool Enabled = false;
    double Rate = 2.0;
    TCVMagnifyStyle Style = cvmRectangle;
    TCVMagnifySource Source = cvmCanvas;
};

// What a layer asks of the view that shows it to convert between client pixels and its bitmap pixels: the
// view's client-to-picture conversions and its zooms in per cent. A layer without such an owner (one a codec
// made) converts at 100 % with the picture at the client origin.
class TCVLayerOwner
{
public:
    virtual int32_t XScr2Bmp(int32_t X) = 0;
    virtual int32_t YScr2Bmp(int32_t Y) = 0;
    virtual int32_t XBmp2Scr(int32_t X) = 0;
    virtual int32_t YBmp2Scr(int32_t Y) = 0;
    virtual double GetZoomX() const = 0;
    virtual double GetZoomY() const = 0;

protected:
    TCVLayerOwner() = default;
    TCVLayerOwner(const TCVLayerOwner&) = default;
    TCVLayerOwner& operator=(const TCVLayerOwner&) = default;
    ~TCVLayerOwner() = default;
};

// One layer: its picture, where and how it is shown. Layer 0 of a view is the view's picture itself.
class TCVLayer : public TObject
{
public:
    // With UseTemplate the layer takes Template as its bitmap. Otherwise it makes one: wrapping a new class-library
    // bitmap of the template's format and size when the template wraps one, allocated in the template's place,
    // size and format when it is a plain bitmap, empty without a template. The layer owns its bitmap.
    TCVLayer(TObject* Owner, TCVBitmap* Template, bool UseTemplate);
    ~TCVLayer() override;
    TCVLayer(const TCVLayer&) = delete;
    TCVLayer& operator=(const TCVLayer&) = delete;

    // Everything but ResampleFilter, UseResampleFilter and Name back to the defaults; an owned user-data block
    // is freed first.
    void SetDefaults();
    // The defaults of layer 0, the view's picture itself: SetDefaults, with the box hidden and the layer locked.
    void SetPictureDefaults();
    // Copies the settings and the pixels of Source, not its rotation, rotation centre, GUID, owner or bitmap
    // ownership. An owned user-data block (UserDataLen > 0) is copied with its length, so each layer frees its
    // own; a borrowed pointer (length 0) stays a pointer. The block this layer owned is freed first.
    void Assign(const TCVLayer& Source);
    // The display size: Width and Height, or the bitmap's when they are 0.
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // A whole multiple of 360 degrees is stored as 0.
    void SetRotate(double Value);
    double GetRotate() const { return FRotate; }

    // Client pixel to bitmap pixel (0 for a display size of 0), and back (the layer's origin for an empty bitmap).
    int32_t ConvXScr2Bmp(int32_t X) const;
    int32_t ConvYScr2Bmp(int32_t Y) const;
    int32_t ConvXBmp2Scr(int32_t X) const;
    int32_t ConvYBmp2Scr(int32_t Y) const;

    // Gives the layer another bitmap; with Owns it frees it (and the class-library bitmap it wraps, when that is
    // given) when it is replaced or the layer goes. The bitmap it had is freed when it owned it.
    void SetBitmap(TCVBitmap* Value, bool Owns, TBitmap* Wrapped = nullptr);
    // Lets go of the bitmap without freeing it: the caller takes it (and the wrapped class-library bitmap).
    void ReleaseBitmap();
    // The class-library bitmap the layer's bitmap now wraps, freed with an owned bitmap; the one it had before is
    // freed when the layer owned it.
    void SetWrappedBitmap(TBitmap* Wrapped);
    TBitmap* GetWrappedBitmap() const { return FWrapped; }

    // A copy of Length bytes at Data becomes the layer's own user data (nothing for Length <= 0); the block it
    // owned before is freed.
    void SetOwnedUserData(const void* Data, int32_t Length);
    // Frees an owned user-data block; UserData becomes nil and UserDataLen 0.
    void FreeUserData();

    // The info record the undo of layer changes stores: its length, the GUID, the settings, and the raw pixels
    // when WithBitmap is set. The user-data word is the pointer's low 32 bits; the data is not stored.
    void SaveInfo(TStream* Stream, bool WithBitmap) const;
    // Reads a record SaveInfo wrote at the stream's position, and leaves the stream at its end. A record that is
    // short, whose length disagrees with its fields or the stream, or whose pixels are damaged, changes nothing
    // and gives false. UserData and UserDataLen are kept: a pointer cannot be made from the stored word.
    bool LoadInfo(TStream* Stream);

    int32_t Width = 0;
    int32_t Height = 0;
    TObject* Owner = nullptr;
    TCVBitmap* Bitmap = nullptr;
    bool Visible = true;
    bool VisibleBox = true;
    int32_t Transparency = 255;
    int32_t PosX = 0;
    int32_t PosY = 0;
    TRect ClientAreaBox;
    bool ClipToBackground = false;
    bool Locked = false;
    bool Selectable = true;
    TCVLayerMagnify Magnify;
    TCVRenderOperation Operation = cvlNormal;
    // Application data. With UserDataLen > 0 the layer owns the block (allocated with new uint8_t[]) and frees it.
    void* UserData = nullptr;
    int32_t UserDataLen = 0;
    bool OwnsBitmap = true;
    TResampleFilter ResampleFilter = rfNone;
    bool UseResampleFilter = false;
    std::string Name;
    bool IsMask = false;
    int32_t DrawX = 0, DrawY = 0, DrawWidth = 0, DrawHeight = 0;
    int32_t SrcX = 0, SrcY = 0, SrcWidth = 0, SrcHeight = 0;
    std::array<TPoint, 4> Corners{};
    bool DrawOuter = false;
    TGUID GUID{};
    double RotateCenterX = 0.5;
    double RotateCenterY = 0.5;

private:
    void FreeBitmap();
    TCVLayerOwner* OwnerView() const;

    double FRotate = 0.0;
    // The class-library bitmap the layer's own bitmap wraps, freed with it.
    TBitmap* FWrapped = nullptr;
};

namespace qm {

// A new random identity, as the system's GUID generator gives one (version 4).
TGUID NewLayerGuid();

// The size of the info record SaveInfo writes without pixels for a layer whose name has NameLength bytes.
constexpr int64_t LayerInfoSize(int64_t NameLength)
{
    return 123 + NameLength;
}

} // namespace qm
