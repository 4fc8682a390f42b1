#include "platform/gfx/span_writer.h"

#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// C x A / 255, rounded as Qt's raster engine rounds its blends.
uint8_t Scale(uint32_t c, uint32_t a)
{
    const uint32_t t = c * a;
    return static_cast<uint8_t>((t + (t >> 8) + 0x80) >> 8);
}

#if defined(__SSE2__)
// Scale over eight 16-bit lanes. A product of two bytes plus its rounding stays below 65,536, so 16 bits hold
// every step and the lanes give Scale's bytes exactly.
__m128i ScaleLanes(__m128i c, __m128i a)
{
    const __m128i t = _mm_mullo_epi16(c, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}
#endif

} // namespace

namespace qm {

TSpanWriter::TSpanWriter(const TPixelSurface& Surface, uint32_t Argb) : FSurface(Surface), FAlpha(Argb >> 24)
{
    const uint8_t channels[3] = {static_cast<uint8_t>(Argb), static_cast<uint8_t>(Argb >> 8),
                                 static_cast<uint8_t>(Argb >> 16)};
    for (int i = 0; i < 3; ++i)
        FPremultiplied[i] = Scale(channels[i], FAlpha);
    switch (Surface.Format) {
    case pf24bit:
        FPixelBytes = 3;
        break;
    case pf32bit:
    case pfDevice:
        FPixelBytes = 4;
        break;
    default:
        return; // written pixel by pixel through the format's coding
    }
    const auto keep = static_cast<uint8_t>(255 - FAlpha);
    const uint8_t colour[4] = {FPremultiplied[0], FPremultiplied[1], FPremultiplied[2], 0};
    const uint8_t kept[4] = {keep, keep, keep, 0};
    for (size_t i = 0, channel = 0; i < kCycle + kStep; ++i, channel = channel + 1 == FPixelBytes ? 0 : channel + 1) {
        FColour[i] = colour[channel];
        FKeep[i] = kept[channel];
    }
}

void TSpanWriter::Fill(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom) const
{
    Left = std::max<int64_t>(Left, 0);
    Top = std::max<int64_t>(Top, 0);
    Right = std::min<int64_t>(Right, FSurface.Width);
    Bottom = std::min<int64_t>(Bottom, FSurface.Height);
    if (Left >= Right || Top >= Bottom || FAlpha == 0)
        return;
    if (FPixelBytes == 0) {
        for (int64_t y = Top; y < Bottom; ++y)
            CodedRow(FSurface.Row(static_cast<int32_t>(y)), static_cast<int32_t>(Left), static_cast<int32_t>(Right));
        return;
    }
    const size_t first = FPixelBytes * static_cast<size_t>(Left);
    const size_t bytes = FPixelBytes * static_cast<size_t>(Right - Left);
    for (int64_t y = Top; y < Bottom; ++y) {
        uint8_t* const p = FSurface.Row(static_cast<int32_t>(y)) + first;
        if (FAlpha == 255)
            Lay(p, bytes);
        else
            Blend(p, bytes);
    }
}

// Blue, green, red of the colour over the pixel P.
void TSpanWriter::Over(const uint8_t* p, uint8_t* out) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(FPremultiplied[i] + Scale(p[i], 255 - FAlpha));
}

// Step(at, phase) over every whole 16-byte step of a run of Bytes bytes, Phase being where the step's colour bytes
// start in the cycle; the bytes done. Whole cycles go three steps at a time, whose phases are then known.
template <class TStep>
size_t TSpanWriter::EachStep(uint8_t* p, size_t bytes, const TStep& step)
{
    size_t done = 0;
    for (; done + kCycle <= bytes; done += kCycle) {
        step(p + done, 0);
        step(p + done + kStep, kStep);
        step(p + done + 2 * kStep, 2 * kStep);
    }
    for (; done + kStep <= bytes; done += kStep)
        step(p + done, done % kCycle);
    return done;
}

// The opaque colour laid along Bytes bytes of pixels.
void TSpanWriter::Lay(uint8_t* p, size_t bytes) const
{
    if (bytes < kStep) {
        std::copy(FColour, FColour + bytes, p);
        return;
    }
    EachStep(p, bytes, [this](uint8_t* at, size_t phase) { std::memcpy(at, FColour + phase, kStep); });
    // The rest as one more step ending at the run's end, over bytes that already hold the same colour.
    std::memcpy(p + bytes - kStep, FColour + (bytes - kStep) % kCycle, kStep);
}

// The colour over Bytes bytes of pixels, 16 at a time.
void TSpanWriter::Blend(uint8_t* p, size_t bytes) const
{
    if (bytes < kStep) {
        BlendBytes(p, bytes, 0);
        return;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // One step's keep bytes serve every step: they are alike in every byte of 24-bit pixels, and repeat every 4
    // bytes of 32-bit ones, whose steps all start at a pixel.
    const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(FKeep));
    const __m128i keepLow = _mm_unpacklo_epi8(keep, zero), keepHigh = _mm_unpackhi_epi8(keep, zero);
    const auto blended = [&](const uint8_t* at, size_t phase) {
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i kept = _mm_packus_epi16(ScaleLanes(_mm_unpacklo_epi8(below, zero), keepLow),
                                              ScaleLanes(_mm_unpackhi_epi8(below, zero), keepHigh));
        return _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(FColour + phase)), kept);
    };
    // The last step ends at the run's end and overlaps the one before: blended from the bytes as they are now,
    // and stored after the steps, it writes the overlap with the same bytes they wrote.
    uint8_t* const last = p + bytes - kStep;
    const __m128i lastBlended = blended(last, (bytes - kStep) % kCycle);
    EachStep(p, bytes,
             [&](uint8_t* at, size_t phase) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), blended(at, phase)); });
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), lastBlended);
#else
    const size_t done = EachStep(p, bytes, [this](uint8_t* at, size_t phase) { BlendBytes(at, kStep, phase); });
    BlendBytes(p + done, bytes - done, done % kCycle);
#endif
}

// At most one step's bytes blended one by one, the colour's bytes read from Phase in the cycle.
void TSpanWriter::BlendBytes(uint8_t* p, size_t bytes, size_t phase) const
{
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(FColour[phase + i] + Scale(p[i], FKeep[phase + i]));
}

// A row of pixels in a format with a colour table or packed channels, pixel by pixel through its coding.
void TSpanWriter::CodedRow(uint8_t* row, int32_t left, int32_t right) const
{
    // As a painter over a decoded scratch stores back only the pixels whose colour changed, so an indexed pixel
    // already showing the colour keeps its index.
    for (int32_t x = left; x < right; ++x) {
        TRGBQuad was = qm::DecodeTBitmapPixel(row, x, FSurface.Format, FSurface.Colors.data());
        was.rgbReserved = 0;
        const uint8_t in[3] = {was.rgbBlue, was.rgbGreen, was.rgbRed};
        uint8_t out[3];
        Over(in, out);
        const TRGBQuad now{out[0], out[1], out[2], 0};
        if (!(was == now))
            qm::EncodeTBitmapPixel(row, x, FSurface.Format, FSurface.Colors.data(), FSurface.ColorCount, now);
    }
}

} // namespace qm
