// The 38 blend operations of one source colour over one destination colour, and the cosine blend table.
#include "core/colour/blend.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "core/base/numeric.h"
#include "core/colour/hsv.h"

// Combines one source colour with one destination colour and writes the result over the
// destination. CVBlend picks a formula by operation, and EachChannel runs it separately on blue,
// green and red held as 32-bit integers, so that products and negative differences do not wrap.
// Many operations come in pairs that share a helper and only swap its arguments; the hue family
// instead converts both colours to HSL and back. The cosine table is the one piece of shared
// state, and the interpolation case has it built before reading it.
constinit std::array<int32_t, 256> CosineBlendTable{};

namespace qm {

void BuildCosineBlendTable()
{
    // A thread that arrives during the fill waits until it ends, so no caller goes on to read a
    // half-filled table.
    static std::once_flag built;
    std::call_once(built, [] {
        // At i = 85 the angle is 60 degrees, so the entry is 64 - 32 = 32.
        for (int32_t i = 0; i < 256; ++i)
            CosineBlendTable[static_cast<size_t>(i)] =
                RoundToInt32(64.0 - 64.0 * std::cos(i * std::numbers::pi / 255.0));
    });
}

} // namespace qm

namespace {

using Channel = int32_t;

// Every formula below stays within 0..255 for channels in 0..255, so the result fits a byte as it is.
template <typename Formula>
void EachChannel(const TRGB& s, TRGB& d, Formula formula)
{
    d.b = static_cast<uint8_t>(formula(Channel{s.b}, Channel{d.b}));
    d.g = static_cast<uint8_t>(formula(Channel{s.g}, Channel{d.g}));
    d.r = static_cast<uint8_t>(formula(Channel{s.r}, Channel{d.r}));
}

Channel ClampByte(Channel v)
{
    return std::clamp(v, 0, 255);
}

// Products shifted by 7 (overlay, hard light) on the dark and light side of the pivot.
Channel DarkProduct(Channel a, Channel b)
{
    return (a * b) >> 7;
}

Channel LightProduct(Channel a, Channel b)
{
    // The pivot channel is at least 128 here, so its inverse is at most 127 and the shifted
    // product at most 253. Without that bound the product could reach 508 and the result would go
    // negative.
    return 255 - (((255 - a) * (255 - b)) >> 7);
}

// min((a shl shift) div (255 - b), 255), 255 when b = 255: the dodge family.
Channel Dodge(Channel a, Channel b, int shift)
{
    // With shift 8, a = 100 and b = 55 give 25600 / 200 = 128, while b = 155 gives 256, which is
    // cut to 255.
    return b == 255 ? 255 : std::min((a << shift) / (255 - b), 255);
}

// max(255 - ((255 - a) shl shift) div b, 0), 0 when b = 0: the burn family.
Channel Burn(Channel a, Channel b, int shift)
{
    // With shift 8, a = 200 and b = 100 give 14080 / 100 = 140, so the result is 115.
    return b == 0 ? 0 : std::max(255 - ((255 - a) << shift) / b, 0);
}

// min(a² div (255 - b), 255), 255 when b = 255: reflect and glow.
Channel Reflect(Channel a, Channel b)
{
    return b == 255 ? 255 : std::min((a * a) / (255 - b), 255);
}

// max(255 - (255 - a)² div b, 0), 0 when b = 0: freeze and eat.
Channel Freeze(Channel a, Channel b)
{
    return b == 0 ? 0 : std::max(255 - ((255 - a) * (255 - a)) / b, 0);
}

Channel SoftLight(Channel S, Channel D)
{
    const double s = S / 255.0;
    const double d = D / 255.0;
    // Both branches give d at s = 0.5, so there is no jump between them; s = 0 gives d squared and
    // s = 1 the square root of d.
    const double v =
        s < 0.5 ? d * d * (1.0 - 2.0 * s) + 2.0 * d * s : std::sqrt(d) * (2.0 * s - 1.0) + 2.0 * d * (1.0 - s);
    return static_cast<Channel>(v * 255.0); // within [0, 255]: truncation is defined
}

Channel XFader(Channel S, Channel D)
{
    const Channel m = (D * S) >> 8;
    const Channel e = ((255 - D) * (255 - S)) >> 8;
    // S = 255 and D = 128 give m = 127 and e = 0, so the result is 127 + 64 = 191.
    return m + (((255 - e - m) * D) >> 8);
}

Channel Interpolation(Channel S, Channel D)
{
    // Table entries reach 128, so two of them can add up to 256, one more than a byte holds.
    return std::min(CosineBlendTable[static_cast<size_t>(S)] + CosineBlendTable[static_cast<size_t>(D)], 255);
}

// BlendHsl fills this by position, so the fields must stay in the order h, s, l.
struct Hsl
{
    double h = 0.0;
    double s = 0.0;
    double l = 0.0;
};

Hsl ToHsl(const TRGB& c)
{
    Hsl v;
    RGB2HSL(c, v.h, v.s, v.l);
    return v;
}

// The hue, saturation and luminosity operations: each component comes from Source or Dest as the operation says.
void BlendHsl(const TRGB& source, TRGB& dest, TCVRenderOperation op)
{
    const Hsl s = ToHsl(source);
    const Hsl d = ToHsl(dest);
    Hsl r;
    switch (op) {
    case cvlHue:
        // RGB2HSL reports hue 0 for a grey, so a grey Source turns a Dest that has some saturation
        // red.
        r = {s.h, d.s, d.l};
        break;
    case cvlSaturation:
        r = {d.h, s.s, d.l};
        break;
    case cvlColor:
        r = {s.h, s.s, d.l};
        break;
    default:
        r = {s.h, d.s, s.l};
        break; // cvlLuminosity: the hue too comes from Source
    }
    HSL2RGB(dest, r.h, r.s, r.l);
}

} // namespace

void CVBlend(const TRGB& Source, TRGB& Dest, TCVRenderOperation RenderOperation)
{
    const TRGB& s = Source;
    TRGB& d = Dest;
    switch (RenderOperation) {
    case cvlNormal:
        d = s;
        break;
    case cvlAdd:
        EachChannel(s, d, [](Channel S, Channel D) { return ClampByte(D + S); });
        break;
    case cvlSub:
        EachChannel(s, d, [](Channel S, Channel D) { return std::abs(D - S); });
        break;
    case cvlDiv:
        // A source of 0 divides as 1 and leaves the channel as it was.
        EachChannel(s, d, [](Channel S, Channel D) { return D / std::max(S, 1); });
        break;
    case cvlMul:
        EachChannel(s, d, [](Channel S, Channel D) { return (D * S) >> 8; });
        break;
    case cvlOR:
        EachChannel(s, d, [](Channel S, Channel D) { return D | S; });
        break;
    case cvlAND:
        EachChannel(s, d, [](Channel S, Channel D) { return D & S; });
        break;
    case cvlXOR:
        EachChannel(s, d, [](Channel S, Channel D) { return D ^ S; });
        break;
    case cvlMAX:
        EachChannel(s, d, [](Channel S, Channel D) { return std::max(D, S); });
        break;
    case cvlMIN:
        EachChannel(s, d, [](Channel S, Channel D) { return std::min(D, S); });
        break;
    case cvlAverage:
        EachChannel(s, d, [](Channel S, Channel D) { return (D + S) >> 1; });
        break;
    // Shifting by 8 divides by 256, so 0 over 0 gives 1.
    case cvlScreen:
        EachChannel(s, d, [](Channel S, Channel D) { return 255 - (((255 - D) * (255 - S)) >> 8); });
        break;
    case cvlNegation:
        // Peaks at 255 where S + D = 255 and falls off on either side: 200 and 100 give 255 - 45 =
        // 210.
        EachChannel(s, d, [](Channel S, Channel D) { return 255 - std::abs(255 - S - D); });
        break;
    case cvlExclusion:
        EachChannel(s, d, [](Channel S, Channel D) { return S + D - ((S * D) >> 7); });
        break;
    case cvlOverlay:
        EachChannel(s, d, [](Channel S, Channel D) { return D < 128 ? DarkProduct(S, D) : LightProduct(S, D); });
        break;
    case cvlHardLight:
        // Both products are symmetric, so this is overlay with the roles swapped: the source picks
        // the side of the pivot.
        EachChannel(s, d, [](Channel S, Channel D) { return S < 128 ? DarkProduct(S, D) : LightProduct(S, D); });
        break;
    case cvlSoftLight:
        EachChannel(s, d, SoftLight);
        break;
    case cvlXFader:
        EachChannel(s, d, XFader);
        break;
    case cvlColorEdge:
        EachChannel(s, d, [](Channel S, Channel D) { return Dodge(D, S, 8); });
        break;
    case cvlColorBurn:
        EachChannel(s, d, [](Channel S, Channel D) { return Burn(D, S, 8); });
        break;
    case cvlInverseColorDodge:
        EachChannel(s, d, [](Channel S, Channel D) { return Dodge(S, D, 8); });
        break;
    case cvlInverseColorBurn:
        EachChannel(s, d, [](Channel S, Channel D) { return Burn(S, D, 8); });
        break;
    case cvlSoftDodge:
        // Below a sum of 256 the dodge gives at most 128, except 255 when S = 255; from 256 on the
        // burn gives at least 128, and D cannot be 0 there.
        EachChannel(s, d, [](Channel S, Channel D) { return S + D < 256 ? Dodge(D, S, 7) : Burn(S, D, 7); });
        break;
    case cvlSoftBurn:
        EachChannel(s, d, [](Channel S, Channel D) { return S + D < 256 ? Dodge(S, D, 7) : Burn(D, S, 7); });
        break;
    case cvlReflect:
        EachChannel(s, d, [](Channel S, Channel D) { return Reflect(D, S); });
        break;
    case cvlGlow:
        EachChannel(s, d, [](Channel S, Channel D) { return Reflect(S, D); });
        break;
    case cvlFreeze:
        EachChannel(s, d, [](Channel S, Channel D) { return Freeze(D, S); });
        break;
    case cvlEat:
        EachChannel(s, d, [](Channel S, Channel D) { return Freeze(S, D); });
        break;
    case cvlSubtractive:
        EachChannel(s, d, [](Channel S, Channel D) { return ClampByte(D + S - 256); });
        break;
    case cvlInterpolation:
        // Must come before the read, since an all-zero table would turn every channel black.
        qm::BuildCosineBlendTable();
        EachChannel(s, d, Interpolation);
        break;
    case cvlStamp:
        // S = 128 leaves Dest unchanged; higher values lighten it and lower ones darken it.
        EachChannel(s, d, [](Channel S, Channel D) { return ClampByte(D + 2 * S - 256); });
        break;
    case cvlRed:
        d.r = s.r;
        break;
    case cvlGreen:
        d.g = s.g;
        break;
    case cvlBlue:
        d.b = s.b;
        break;
    case cvlHue:
    case cvlSaturation:
    case cvlColor:
    case cvlLuminosity:
        BlendHsl(s, d, RenderOperation);
        break;
    default:
        break;
    }
}

void CVBlendRGBA(const TRGBA& Source, TRGBA& Dest, TCVRenderOperation RenderOperation)
{
    // TRGB is filled by position with blue first; another order would swap channels.
    TRGB d{Dest.b, Dest.g, Dest.r};
    CVBlend(TRGB{Source.b, Source.g, Source.r}, d, RenderOperation);
    Dest.b = d.b;
    Dest.g = d.g;
    Dest.r = d.r;
}
