// The layer object: its bitmap made from a template or taken, its defaults, copies, user data, display size,
// rotation and coordinate conversions.
#include "core/bitmap/layer.h"

#include "core/base/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace qm {

// Fills the 16 bytes from two 64-bit random numbers: the first gives D1, D2 and D3, the second
// gives D4, highest byte first. With a first number of 0x1234567890ABCDEF, D1 is 0x12345678, D2 is
// 0x90AB and D3 is 0x4DEF, the version digit taking the place of the top four bits.
TGUID NewLayerGuid()
{
    // Each thread seeds and advances a generator of its own, so calls from several threads need no
    // lock.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    const uint64_t high = generator();
    const uint64_t low = generator();
    TGUID g{};
    g.D1 = static_cast<uint32_t>(high >> 32);
    g.D2 = static_cast<uint16_t>(high >> 16);
    g.D3 = static_cast<uint16_t>((high & 0x0FFF) | 0x4000); // version 4
    for (int i = 0; i < 8; ++i)
        g.D4[i] = static_cast<uint8_t>(low >> (8 * (7 - i)));
    // The top two bits become 10, so this byte lies between 0x80 and 0xBF.
    g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80); // the standard variant
    return g;
}

} // namespace qm

// Unless Template itself is taken, only its kind, size and format are used; none of its pixels are
// copied. A template that is taken is deleted with the layer, so the caller must not delete it
// too.
TCVLayer::TCVLayer(TObject* Owner_, TCVBitmap* Template, bool UseTemplate) : Owner(Owner_), GUID(qm::NewLayerGuid())
{
    if (UseTemplate) {
        Bitmap = Template;
    } else if (Template != nullptr && Template->GetLocation() == cvTBitmap) {
        FWrapped = new TBitmap;
        const TCVPixelFormat format = Template->GetPixelFormat();
        // Palette and gray pictures share the 8-bit format, and a format not named here gets 24
        // bits.
        FWrapped->SetPixelFormat(format == cv1g                     ? pf1bit
                                 : format == cv8p || format == cv8g ? pf8bit
                                 : format == cv32RGB                ? pf32bit
                                                                    : pf24bit);
        FWrapped->SetSize(Template->GetWidth(), Template->GetHeight());
        Bitmap = new TCVBitmap;
        Bitmap->EncapsulateTBitmap(FWrapped, false);
    } else if (Template != nullptr) {
        Bitmap = new TCVBitmap;
        Bitmap->SetLocation(Template->GetLocation());
        Bitmap->Allocate(Template->GetWidth(), Template->GetHeight(), Template->GetPixelFormat());
    } else {
        Bitmap = new TCVBitmap;
    }
    OwnsBitmap = true;
    // SetDefaults calls FreeUserData, which finds the length of 0 from the member initialiser and
    // deletes nothing.
    SetDefaults();
}

TCVLayer::~TCVLayer()
{
    FreeBitmap();
    FreeUserData();
}

// Deletes the two bitmaps only when OwnsBitmap is set, but forgets both pointers in either case.
// OwnsBitmap keeps its value, so a caller that installs another bitmap has to set it.
void TCVLayer::FreeBitmap()
{
    if (OwnsBitmap) {
        // The wrapper goes before the class-library bitmap it wraps.
        delete Bitmap;
        delete FWrapped;
    }
    Bitmap = nullptr;
    FWrapped = nullptr;
}

void TCVLayer::SetBitmap(TCVBitmap* Value, bool Owns, TBitmap* Wrapped)
{
    // Passing the bitmap the layer already holds must not free it, or Bitmap would be left
    // dangling.
    if (Value != Bitmap)
        FreeBitmap();
    Bitmap = Value;
    OwnsBitmap = Owns;
    FWrapped = Owns ? Wrapped : nullptr;
}

// OwnsBitmap is not touched: a later FreeBitmap then deletes null pointers, which does nothing.
void TCVLayer::ReleaseBitmap()
{
    Bitmap = nullptr;
    FWrapped = nullptr;
}

void TCVLayer::SetWrappedBitmap(TBitmap* Wrapped)
{
    // Without this test an owned bitmap would be deleted and then stored again.
    if (Wrapped == FWrapped)
        return;
    if (OwnsBitmap)
        delete FWrapped;
    FWrapped = OwnsBitmap ? Wrapped : nullptr;
}

void TCVLayer::SetDefaults()
{
    Visible = true;
    Transparency = 255;
    PosX = PosY = 0;
    ClientAreaBox = {};
    Width = Height = 0;
    ClipToBackground = false;
    VisibleBox = true;
    Selectable = true;
    Locked = false;
    Magnify = TCVLayerMagnify{};
    Operation = cvlNormal;
    // The length tells whether the block is the layer's to delete, so both fields are cleared
    // through FreeUserData; resetting them directly would leak an owned block.
    FreeUserData();
    IsMask = false;
    DrawOuter = false;
    DrawX = DrawY = DrawWidth = DrawHeight = 0;
    SrcX = SrcY = SrcWidth = SrcHeight = 0;
    SetRotate(0);
    RotateCenterX = RotateCenterY = 0.5;
}

void TCVLayer::SetPictureDefaults()
{
    // Has to come first, since it sets VisibleBox to true and Locked to false.
    SetDefaults();
    VisibleBox = false;
    Locked = true;
}

int32_t TCVLayer::GetWidth() const
{
    // Width and height fall back separately: Width 200 and Height 0 on a bitmap of 100 by 80 give
    // 200 by 80.
    return Width != 0 || Bitmap == nullptr ? Width : Bitmap->GetWidth();
}

int32_t TCVLayer::GetHeight() const
{
    return Height != 0 || Bitmap == nullptr ? Height : Bitmap->GetHeight();
}

void TCVLayer::SetRotate(double Value)
{
    // 720 and -360 become 0, while 450 and 360.5 are kept as given, not reduced to one turn.
    FRotate = (Value == std::trunc(Value) && std::fmod(Value, 360.0) == 0.0) ? 0.0 : Value;
}

void TCVLayer::FreeUserData()
{
    if (UserDataLen > 0)
        delete[] static_cast<uint8_t*>(UserData);
    UserData = nullptr;
    UserDataLen = 0;
}

void TCVLayer::SetOwnedUserData(const void* Data, int32_t Length)
{
    // The old block goes before the copy is made, so Data must not point into it.
    FreeUserData();
    if (Length <= 0)
        return;
    auto* block = new uint8_t[static_cast<size_t>(Length)];
    if (Data != nullptr)
        std::memcpy(block, Data, static_cast<size_t>(Length));
    else
        std::memset(block, 0, static_cast<size_t>(Length));
    UserData = block;
    UserDataLen = Length;
}

void TCVLayer::Assign(const TCVLayer& Source)
{
    // Copying a layer onto itself would free the user data before it is read.
    if (&Source == this)
        return;
    Width = Source.Width;
    Height = Source.Height;
    if (Bitmap != nullptr && Source.Bitmap != nullptr)
        Bitmap->Assign(Source.Bitmap);
    Visible = Source.Visible;
    VisibleBox = Source.VisibleBox;
    Selectable = Source.Selectable;
    Transparency = Source.Transparency;
    PosX = Source.PosX;
    PosY = Source.PosY;
    ClientAreaBox = Source.ClientAreaBox;
    ClipToBackground = Source.ClipToBackground;
    Locked = Source.Locked;
    Magnify = Source.Magnify;
    Operation = Source.Operation;
    // Sharing an owned block would free it twice; a borrowed pointer stays borrowed.
    if (Source.UserDataLen > 0) {
        SetOwnedUserData(Source.UserData, Source.UserDataLen);
    } else {
        FreeUserData();
        // FreeUserData has just set the length to 0, which marks this pointer as borrowed.
        UserData = Source.UserData;
    }
    ResampleFilter = Source.ResampleFilter;
    UseResampleFilter = Source.UseResampleFilter;
    Name = Source.Name;
    IsMask = Source.IsMask;
    DrawOuter = Source.DrawOuter;
}

// Coordinates ----------------------------------------------------------------------------------------------------

namespace {

// trunc(V / Display x Bitmap) in whole numbers: the quotient in floating point loses the last pixel (110 / 150 x 150
// is 109.99...).
int32_t Rescaled(int64_t V, int64_t From, int64_t To)
{
    // The product of two 32-bit values fits in 64 bits, so 110 * 150 / 150 gives exactly 110. From
    // must not be 0; both callers test for that.
    return static_cast<int32_t>(std::clamp<int64_t>(V * To / From, INT32_MIN, INT32_MAX));
}

// trunc(Pos x Zoom / 100): the layer's offset in client pixels.
int32_t ZoomedOffset(int32_t Pos, double Zoom)
{
    return qm::TruncToInt32(Pos * Zoom / 100);
}

// One axis of a layer as the conversions see it: its position, display size, bitmap size, the view's zoom and
// its client-to-picture conversions (identity without a view).
struct TLayerAxis
{
    int32_t Pos;
    int32_t Display;
    int32_t Bitmap;
    double Zoom;
    std::function<int32_t(int32_t)> Scr2Bmp;
    std::function<int32_t(int32_t)> Bmp2Scr;

    // Takes off the layer's offset, lets the view turn client pixels into picture pixels, then
    // scales from display size to bitmap size. With Pos 20 at zoom 200 the offset is 40, so client
    // 100 becomes 60; if the view maps that to 30, a display size of 60 over a 120-pixel bitmap
    // gives 60.
    int32_t ToBitmap(int32_t V) const
    {
        if (Display == 0)
            return 0;
        const int32_t picture = Scr2Bmp(qm::ClampToInt32(int64_t{V} - ZoomedOffset(Pos, Zoom)));
        return Rescaled(picture, Display, Bitmap);
    }
    // The same steps backwards. Both directions truncate, so a round trip need not end on the
    // pixel it began with.
    int32_t ToClient(int32_t V) const
    {
        const int32_t picture = Bitmap == 0 ? 0 : Rescaled(V, Bitmap, Display);
        return qm::ClampToInt32(int64_t{Bmp2Scr(picture)} + ZoomedOffset(Pos, Zoom));
    }
};

int32_t Identity(int32_t V)
{
    return V;
}

// Horizontal: the layer's columns; vertical: its rows.
TLayerAxis AxisOf(const TCVLayer& Layer, TCVLayerOwner* View, bool Horizontal)
{
    TCVBitmap* bitmap = Layer.Bitmap;
    const int32_t size = bitmap == nullptr ? 0 : Horizontal ? bitmap->GetWidth() : bitmap->GetHeight();
    TLayerAxis axis{Horizontal ? Layer.PosX : Layer.PosY,
                    Horizontal ? Layer.GetWidth() : Layer.GetHeight(),
                    size,
                    100,
                    Identity,
                    Identity};
    if (View != nullptr) {
        axis.Zoom = Horizontal ? View->GetZoomX() : View->GetZoomY();
        // These closures hold the bare View pointer; the axis lives only for the one conversion
        // call that builds it.
        axis.Scr2Bmp = [View, Horizontal](int32_t V) { return Horizontal ? View->XScr2Bmp(V) : View->YScr2Bmp(V); };
        axis.Bmp2Scr = [View, Horizontal](int32_t V) { return Horizontal ? View->XBmp2Scr(V) : View->YBmp2Scr(V); };
    }
    return axis;
}

} // namespace

TCVLayerOwner* TCVLayer::OwnerView() const
{
    // A cross-cast, as TCVLayerOwner does not derive from TObject. A null owner, or one that is no
    // view, gives null, and AxisOf then keeps zoom 100 and the identity conversions.
    return dynamic_cast<TCVLayerOwner*>(Owner);
}

int32_t TCVLayer::ConvXScr2Bmp(int32_t X) const
{
    return AxisOf(*this, OwnerView(), true).ToBitmap(X);
}

int32_t TCVLayer::ConvYScr2Bmp(int32_t Y) const
{
    return AxisOf(*this, OwnerView(), false).ToBitmap(Y);
}

int32_t TCVLayer::ConvXBmp2Scr(int32_t X) const
{
    return AxisOf(*this, OwnerView(), true).ToClient(X);
}

int32_t TCVLayer::ConvYBmp2Scr(int32_t Y) const
{
    return AxisOf(*this, OwnerView(), false).ToClient(Y);
}
