// Channel pictures and the integer HSB colour model.
#include "processing/convert/channels.h"

#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/hsv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Every target must be allocated before the first row is written; a target that cannot be had stops the fill.
bool AllocateTargets(TCVBitmap& Source, const std::vector<TCVBitmap*>& Targets)
{
    for (TCVBitmap* t : Targets)
        if (t != nullptr && (!t->Allocate(Source.GetWidth(), Source.GetHeight(), cv24RGB) || t->IsEmpty()))
            return false;
    return true;
}

// Fills each non-nil target with the grey value Channels(pixel)[i] for target i, row by row from the top.
// Channels returns one value per target.
template <typename Channels>
void FillChannels(TCVBitmap& Source, const std::vector<TCVBitmap*>& Targets, Channels channels,
                  const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = Source.GetRow(y);
        std::vector<uint8_t*> rows;
        for (TCVBitmap* t : Targets)
            rows.push_back(t != nullptr ? t->GetRow(y) : nullptr);
        for (int64_t x = 0; x < width; ++x) {
            TRGB c;
            std::memcpy(&c, src + 3 * x, sizeof c);
            const std::array<uint8_t, 3> values = channels(c);
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i] != nullptr)
                    std::memset(rows[i] + 3 * x, values[i], 3);
        }
        Source.FreeRow(y);
        for (TCVBitmap* t : Targets)
            if (t != nullptr)
                t->FreeRow(y);
        if (OnProgress)
            OnProgress(Sender, qm::ProgressPercent(y, 100.0 / height));
    }
}

// The three HSV components of a colour scaled to 0..255: hue, saturation, value.
std::array<uint8_t, 3> ScaledHsv(const TRGB& c)
{
    int32_t h = 0;
    int32_t s = 0;
    int32_t v = 0;
    RGB2HSV(c, h, s, v);
    const auto scale = [](int32_t component, double m) { return static_cast<uint8_t>(component / m * 255); };
    return {scale(h, 359), scale(s, 99), scale(v, 99)};
}

bool Accepts(TCVBitmap& Source)
{
    return kChannelFormats.Contains(Source.GetPixelFormat()) && !Source.IsEmpty();
}

// One channel picture: a new bitmap filled with component Index of Channels(pixel).
template <typename Channels>
std::unique_ptr<TCVBitmap> OneChannel(TCVBitmap& Source, size_t Index, Channels channels,
                                      const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!Accepts(Source))
        return nullptr;
    auto result = std::make_unique<TCVBitmap>();
    std::vector<TCVBitmap*> targets(3, nullptr);
    targets[Index] = result.get();
    if (!AllocateTargets(Source, targets))
        return nullptr;
    FillChannels(Source, targets, channels, OnProgress, Sender);
    return result;
}

// The bytes of a colour in target order: red, green, blue.
std::array<uint8_t, 3> RgbBytes(const TRGB& c)
{
    return {c.r, c.g, c.b};
}

} // namespace

std::unique_ptr<TCVBitmap> _GetRGBChannel(TCVBitmap& Source, int32_t Channel, const TCVProgressEvent& OnProgress,
                                          TObject* Sender)
{
    // Byte 0 is blue, byte 2 red; in RgbBytes' order that is index 2 - channel.
    const auto byte = static_cast<size_t>(std::clamp(Channel, 0, 2));
    return OneChannel(Source, 2 - byte, RgbBytes, OnProgress, Sender);
}

std::unique_ptr<TCVBitmap> _GetHSVChannel(TCVBitmap& Source, int32_t Channel, const TCVProgressEvent& OnProgress,
                                          TObject* Sender)
{
    const size_t component = Channel == 1 || Channel == 2 ? static_cast<size_t>(Channel) : 0;
    return OneChannel(Source, component, ScaledHsv, OnProgress, Sender);
}

namespace {

// Fills the three targets; a target that is the source itself is filled from a copy of its pixels, which its
// allocation would otherwise discard.
template <typename Channels>
void AllChannels(TCVBitmap& Source, const std::vector<TCVBitmap*>& Targets, Channels channels,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!Accepts(Source))
        return;
    TCVBitmap copy;
    TCVBitmap* from = &Source;
    if (std::find(Targets.begin(), Targets.end(), &Source) != Targets.end()) {
        copy.AssignImage(Source);
        if (copy.IsEmpty())
            return;
        from = &copy;
    }
    if (AllocateTargets(*from, Targets))
        FillChannels(*from, Targets, channels, OnProgress, Sender);
}

} // namespace

void _GetRGBChannelAll(TCVBitmap& Source, TCVBitmap* Red, TCVBitmap* Green, TCVBitmap* Blue,
                       const TCVProgressEvent& OnProgress, TObject* Sender)
{
    AllChannels(Source, {Red, Green, Blue}, RgbBytes, OnProgress, Sender);
}

void _GetHSVChannelAll(TCVBitmap& Source, TCVBitmap* Hue, TCVBitmap* Saturation, TCVBitmap* Value,
                       const TCVProgressEvent& OnProgress, TObject* Sender)
{
    AllChannels(Source, {Hue, Saturation, Value}, ScaledHsv, OnProgress, Sender);
}

void CVRGBtoHSB(uint8_t Red, uint8_t Green, uint8_t Blue, uint16_t& Hue, uint16_t& Saturation, uint16_t& Brightness)
{
    const int32_t r = Red;
    const int32_t g = Green;
    const int32_t b = Blue;
    const int32_t max = std::max({r, g, b});
    const int32_t min = std::min({r, g, b});
    Brightness = static_cast<uint16_t>(max);
    Saturation = static_cast<uint16_t>(max == 0 ? 0 : (max - min) * 255 / max);
    if (Saturation == 0) {
        Hue = 0;
        return;
    }
    const int32_t d = max - min;
    int32_t hue = r == max ? (g - b) * 60 / d : g == max ? (b - r) * 60 / d + 120 : (r - g) * 60 / d + 240;
    if (hue < 0)
        hue += 360;
    Hue = static_cast<uint16_t>(hue);
}

void CVHSBtoRGB(uint16_t Hue, uint16_t Saturation, uint16_t Brightness, uint8_t& Red, uint8_t& Green, uint8_t& Blue)
{
    const int64_t v = Brightness;
    if (Saturation == 0) {
        Red = Green = Blue = static_cast<uint8_t>(v);
        return;
    }
    // Any hue is taken modulo 360, so that every triple gives a colour (360 is 0).
    const int32_t h = Hue % 360;
    const int32_t sector = h / 60;
    const int32_t f = h % 60;
    // 64 bits: saturations and brightnesses beyond 255 would overflow 32.
    const int64_t sv = v * Saturation;
    const auto p = static_cast<uint8_t>(v - sv / 255);
    const auto q = static_cast<uint8_t>(v - sv * f / 15300);
    const auto t = static_cast<uint8_t>(v - sv * (60 - f) / 15300);
    const auto vb = static_cast<uint8_t>(v);
    const std::array<std::array<uint8_t, 3>, 6> sectors{{
        {vb, t, p},
        {q, vb, p},
        {p, vb, t},
        {p, q, vb},
        {t, p, vb},
        {vb, p, q},
    }};
    const std::array<uint8_t, 3>& rgb = sectors[static_cast<size_t>(sector)];
    Red = rgb[0];
    Green = rgb[1];
    Blue = rgb[2];
}
