// The layer object: its bitmap made from a template or taken, its defaults, display size and rotation.
#include "view/layers.h"

#include <cmath>
#include <random>

namespace qm {

TGUID NewLayerGuid()
{
    // Each thread seeds its own generator once, on its first call, so layers can be made on
    // several threads without a lock.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    const uint64_t high = generator();
    const uint64_t low = generator();
    TGUID g{};
    g.D1 = static_cast<uint32_t>(high >> 32);
    g.D2 = static_cast<uint16_t>(high >> 16);
    // The top four of these sixteen bits are replaced by the version: 0xABCD becomes 0x4BCD.
    g.D3 = static_cast<uint16_t>((high & 0x0FFF) | 0x4000); // version 4
    for (int i = 0; i < 8; ++i)
        g.D4[i] = static_cast<uint8_t>(low >> (8 * (7 - i)));
    g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80); // the standard variant
    return g;
}

} // namespace qm

TCVLayer::TCVLayer(TObject* Owner_, TCVBitmap* Template, bool UseTemplate) : Owner(Owner_), GUID(qm::NewLayerGuid())
{
    // A null Template is accepted here and leaves the layer without a bitmap. FWrapped stays null
    // too, so a class-library bitmap behind a taken template is freed with the layer only once
    // SetWrappedBitmap has handed it over.
    if (UseTemplate) {
        Bitmap = Template;
    } else if (Template != nullptr && Template->GetLocation() == cvTBitmap) {
        FWrapped = new TBitmap;
        const TCVPixelFormat format = Template->GetPixelFormat();
        // The four formats named here keep their depth; every other one gets a 24-bit bitmap.
        FWrapped->SetPixelFormat(format == cv1g ? pf1bit : format == cv8p || format == cv8g ? pf8bit
                                 : format == cv32RGB ? pf32bit : pf24bit);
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
    SetDefaults();
}

TCVLayer::~TCVLayer()
{
    FreeBitmap();
}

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
    // Handing back the bitmap already held must not free it, since Value would then dangle; in
    // that case only the ownership and the wrapped pointer change.
    if (Value != Bitmap)
        FreeBitmap();
    Bitmap = Value;
    OwnsBitmap = Owns;
    FWrapped = Owns ? Wrapped : nullptr;
}

// OwnsBitmap may stay true: with both pointers null, a later FreeBitmap deletes nothing. The
// caller must fetch the pointers before this call, as they are lost here.
void TCVLayer::ReleaseBitmap()
{
    Bitmap = nullptr;
    FWrapped = nullptr;
}

void TCVLayer::SetWrappedBitmap(TBitmap* Wrapped)
{
    // Without this return, an owned bitmap passed in again would be deleted and then stored.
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
    IsMask = false;
    DrawOuter = false;
    DrawX = DrawY = DrawWidth = DrawHeight = 0;
    SrcX = SrcY = SrcWidth = SrcHeight = 0;
    SetRotate(0);
    RotateCenterX = RotateCenterY = 0.5;
}

int32_t TCVLayer::GetWidth() const
{
    // Width 0 over a 640-pixel-wide bitmap gives 640; with no bitmap the result is 0.
    return Width != 0 || Bitmap == nullptr ? Width : Bitmap->GetWidth();
}

int32_t TCVLayer::GetHeight() const
{
    return Height != 0 || Bitmap == nullptr ? Height : Bitmap->GetHeight();
}

void TCVLayer::SetRotate(double Value)
{
    // 720 and -360 become 0, while 450 is stored as 450 and not reduced to 90.
    FRotate = (Value == std::trunc(Value) && std::fmod(Value, 360.0) == 0.0) ? 0.0 : Value;
}
