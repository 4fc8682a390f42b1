// The default converter of runs of pixels: through the picture's colour profiles, else by fixed formulas.
#include "codecs/common/colour_conversion.h"

#include <algorithm>
#include <cstring>

#include "core/base/defs.h"
#include "core/base/io_globals.h"
#include "core/base/pixel_bytes.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"

// Converts a run of pixels in two attempts. The first hands the whole run to the picture's colour
// profile; only when that reports false does the second look up a rule for the pair of colour
// spaces and apply it pixel by pixel. The rules share one signature, so a single table and a
// single loop serve them. This pointer is constant-initialised, so static constructors in other
// units already find a callable function in it.
constinit TCVConvertColorFunction CVConvertColorFunction = &CVDefaultConvertColorFunction;

namespace {

// One pixel of a fixed conversion: reads the input pixel at In, writes the output pixel at Out.
using PixelRule = void (*)(const uint8_t* In, uint8_t* Out);

TRGB LoadRGB(const uint8_t* p)
{
    return TRGB{p[0], p[1], p[2]};
}

void StoreRGB(uint8_t* p, const TRGB& c)
{
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

void SwapRedBlue(const uint8_t* in, uint8_t* out)
{
    // The three bytes are read before the first write, since the output may be the input: 10, 20,
    // 30 becomes 30, 20, 10 even in place.
    const uint8_t r = in[0];
    const uint8_t g = in[1];
    const uint8_t b = in[2];
    out[0] = b;
    out[1] = g;
    out[2] = r;
}

void CopyBGR(const uint8_t* in, uint8_t* out)
{
    // memmove rather than memcpy, because the two pixels may be the same memory.
    std::memmove(out, in, 3);
}

void BGRToCMYK(const uint8_t* in, uint8_t* out)
{
    const TCMYK cmyk = CVRGB2CMYK(LoadRGB(in));
    out[0] = cmyk.c;
    out[1] = cmyk.m;
    out[2] = cmyk.y;
    out[3] = cmyk.k;
}

void BGRToLab(const uint8_t* in, uint8_t* out)
{
    qm::StoreAs(out, CVRGB2CIELAB(LoadRGB(in)));
}

void BGRToGrey(const uint8_t* in, uint8_t* out)
{
    // The clamp comes before the narrowing, as a grey of 256 would otherwise wrap to 0.
    out[0] = static_cast<uint8_t>(std::clamp(qm::LibraryGrey(LoadRGB(in)), 0, 255));
}

void CMYKToBGR(const uint8_t* in, uint8_t* out)
{
    StoreRGB(out, CVCMYK2RGB(TCMYK{in[0], in[1], in[2], in[3]}));
}

// Six-byte CMYK holds plain ink amounts; the CMYK conversion reads them inverted.
void CMYK6ToBGR(const uint8_t* in, uint8_t* out)
{
    StoreRGB(out,
             CVCMYK2RGB(TCMYK{uint8_t(255 - in[0]), uint8_t(255 - in[1]), uint8_t(255 - in[2]), uint8_t(255 - in[3])}));
}

void LabToBGR(const uint8_t* in, uint8_t* out)
{
    StoreRGB(out, CVCIELAB2RGB(qm::LoadAs<TCIELab>(in)));
}

void RGB48ToBGR(const uint8_t* in, uint8_t* out)
{
    StoreRGB(out, qm::Narrow48(qm::LoadAs<TRGB48>(in)));
}

// Byte-swapped words: the high byte of each comes first in memory.
void RGB48SEToBGR(const uint8_t* in, uint8_t* out)
{
    // Only the high bytes are kept, and the words are taken last to first: the bytes 12 34 56 78
    // 9A BC (hex) give 9A, 56, 12.
    const TRGB c{in[4], in[2], in[0]};
    StoreRGB(out, c);
}

void YCbCrToBGR(const uint8_t* in, uint8_t* out)
{
    TRGB c{};
    CVYCbCr2RGB(c, in[0], in[1], in[2]);
    StoreRGB(out, c);
}

struct FixedConversion
{
    TCVColorSpace In;
    TCVColorSpace Out;
    PixelRule Rule;
};

// Each rule must read and write as many bytes as ColorSpacePixelBytes gives for its two spaces,
// because ConvertFixed steps by those sizes.
constexpr FixedConversion kFixedConversions[] = {
    {cvcmsRGB, cvcmsBGR, &SwapRedBlue},       {cvcmsBGR, cvcmsBGR, &CopyBGR},      {cvcmsBGR, cvcmsCMYK, &BGRToCMYK},
    {cvcmsBGR, cvcmsCIELab, &BGRToLab},       {cvcmsBGR, cvcmsGray8, &BGRToGrey},  {cvcmsCMYK, cvcmsBGR, &CMYKToBGR},
    {cvcmsCMYK6, cvcmsBGR, &CMYK6ToBGR},      {cvcmsCIELab, cvcmsBGR, &LabToBGR},  {cvcmsRGB48, cvcmsBGR, &RGB48ToBGR},
    {cvcmsRGB48_SE, cvcmsBGR, &RGB48SEToBGR}, {cvcmsYCBCR, cvcmsBGR, &YCbCrToBGR},
};

PixelRule FindFixedRule(TCVColorSpace in, TCVColorSpace out)
{
    for (const FixedConversion& c : kFixedConversions)
        if (c.In == in && c.Out == out)
            return c.Rule;
    return nullptr;
}

void ConvertFixed(const uint8_t* input, TCVColorSpace in, uint8_t* output, TCVColorSpace out, int32_t count)
{
    const PixelRule rule = FindFixedRule(in, out);
    if (rule == nullptr)
        return;
    const auto inStep = static_cast<size_t>(qm::ColorSpacePixelBytes(in));
    const auto outStep = static_cast<size_t>(qm::ColorSpacePixelBytes(out));
    // Pixels go first to last, so a run converted in place must not grow: with BGR to CMYK, the
    // fourth byte written would land on the second input pixel before it is read.
    for (int32_t i = 0; i < count; ++i, input += inStep, output += outStep)
        rule(input, output);
}

// The profile the picture was read with: its own, unless it has none that works and a default one is set.
TCVICC* PictureProfile(const TCVColourProfiles& profiles)
{
    // With no Default, an Input that is null or not valid is still returned, so the caller has to
    // test the result.
    if (profiles.Default == nullptr || (profiles.Input != nullptr && profiles.Input->IsValid()))
        return profiles.Input;
    return profiles.Default;
}

bool ConvertThroughProfiles(const void* input, TCVColorSpace in, void* output, TCVColorSpace out, int32_t count,
                            const TCVColourProfiles& profiles)
{
    if (!cvgEnableCMS || profiles.Output == nullptr)
        return false;
    TCVICC* profile = PictureProfile(profiles);
    if (profile == nullptr || !profile->IsValid() || profile->GetConverted())
        return false;
    // The target is asked for last, so a picture without a usable profile never causes an sRGB
    // profile to be built.
    TCVICC* target = CVOutputProfile(*profiles.Output);
    return target->IsValid() && profile->Transform(target, in, out, 0, 0, input, output, count);
}

} // namespace

TCVICC* CVOutputProfile(std::unique_ptr<TCVICC>& Slot)
{
    // The slot keeps ownership; the returned pointer is good only while the slot holds that
    // profile.
    if (Slot == nullptr) {
        Slot = std::make_unique<TCVICC>(false);
        Slot->Assign_sRGBProfile();
    }
    return Slot.get();
}

void CVDefaultConvertColorFunction(const void* InputScanline, TCVColorSpace InputColorSpace, void* OutputScanline,
                                   TCVColorSpace OutputColorSpace, int32_t Count, const TCVColourProfiles& Profiles)
{
    if (InputScanline == nullptr || OutputScanline == nullptr || Count <= 0)
        return;
    if (ConvertThroughProfiles(InputScanline, InputColorSpace, OutputScanline, OutputColorSpace, Count, Profiles))
        return;
    ConvertFixed(static_cast<const uint8_t*>(InputScanline), InputColorSpace, static_cast<uint8_t*>(OutputScanline),
                 OutputColorSpace, Count);
}
