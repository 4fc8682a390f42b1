// The renderer's row loop and per-format kernels: source pixels through the column table into destination rows,
// opaque or blended by opacity, with row repetition, channel adjustment, level mapping and blend operations.
#include "render/render.h"

#include "core/base/pixel_bytes.h"
#include "core/colour/blend.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qm {

double ContrastFactor(int32_t RenderContrast)
{
    if (RenderContrast >= 0)
        return RenderContrast / 10.0 + 1;
    return 1 - std::sqrt(-static_cast<double>(RenderContrast)) / 10;
}

TChannelAdjust MakeChannelAdjust(const TCVBitmap& Source)
{
    // Beyond 2^25 in either direction every channel that moves at all lands on 0 or 255 (|c - 128| >= 1 times
    // 2^25 / 65536 is at least 512), so the clamp keeps every result and keeps the products within 64 bits.
    constexpr double kLimit = 33554432.0;
    const double k = std::trunc(std::clamp(ContrastFactor(Source.GetRenderContrast()) * 65536, -kLimit, kLimit));
    const auto factor = static_cast<int64_t>(k);
    TChannelAdjust adjust;
    for (int32_t channel = 0; channel < 3; ++channel) {
        const int64_t offset = Source.GetChannelOffset(channel);
        for (int64_t c = 0; c < 256; ++c) {
            const int64_t v = ((c + offset - 128) * factor) / 65536 + 128;
            adjust.Table[static_cast<size_t>(channel)][static_cast<size_t>(c)] =
                static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
        }
    }
    return adjust;
}

uint8_t AdjustChannel16(uint16_t Value, int32_t Offset, double Factor)
{
    const double v = static_cast<double>(int64_t{Value} + Offset - 32768) * Factor + 32768;
    // floor(trunc(v) / 256) clamped: every negative v ends at 0, and NaN with it.
    if (!(v >= 0))
        return 0;
    if (v >= 65536)
        return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(v) >> 8);
}

TLevelMapping LevelMappingOf(const TCVBitmap& Source)
{
    TLevelMapping levels;
    levels.Black = Source.GetRenderBlack();
    levels.White = Source.GetRenderWhite();
    levels.Active = levels.White != levels.Black;
    return levels;
}

namespace {

// trunc(v) as a byte: below 0 (and NaN) gives 0, from 255 on gives 255.
uint8_t TruncToByte(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return static_cast<uint8_t>(v);
}

} // namespace

uint8_t MapIntegerLevel(const TLevelMapping& Levels, int32_t Sample, bool SixteenBits)
{
    if (!Levels.Active)
        return static_cast<uint8_t>(SixteenBits ? Sample >> 8 : Sample);
    // The bounds are truncated to whole sample values; the scale keeps the fractional ones.
    const double b = std::trunc(Levels.Black);
    const double w = std::trunc(Levels.White);
    const double s = std::min(std::max(static_cast<double>(Sample), b), w);
    return TruncToByte((s - b) / (Levels.White - Levels.Black) * 255);
}

uint8_t MapFloatLevel(const TLevelMapping& Levels, float Sample)
{
    if (!Levels.Active)
        return TruncToByte(static_cast<double>(Sample) * 255);
    const double s = std::min(std::max(static_cast<double>(Sample), Levels.Black), Levels.White);
    return TruncToByte((s - Levels.Black) / (Levels.White - Levels.Black) * 255);
}

namespace {

// Pictures with more pixels than this are drawn from a table of every 16-bit level.
constexpr int64_t kLevelTableThreshold = 65536;

inline uint8_t Mix(uint8_t d, uint8_t p, int32_t o)
{
    return qm::MixByOpacity(p, d, static_cast<uint32_t>(o));
}

inline TRGB Grey(uint8_t v)
{
    return {v, v, v};
}

// Kernels: the colour p a source pixel contributes at column c of its row, given the destination pixel d it
// lands on (read only by the blend operations).

// The colour as the operation leaves it on the destination pixel d; the normal operation replaces d.
TRGB BlendOnto(const TRGB& colour, const TRGB& d, TCVRenderOperation operation)
{
    if (operation == cvlNormal)
        return colour;
    TRGB p = d;
    CVBlend(colour, p, operation);
    return p;
}

// Plain copy of the colour bytes of a 3- or 4-byte blue-green-red pixel.
template <int Bytes>
struct TCopyBGR
{
    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const
    {
        return qm::LoadAs<TRGB>(src + static_cast<ptrdiff_t>(c) * Bytes);
    }
};

// The adjusted colour of a 3- or 4-byte pixel, blended into the destination pixel by the operation.
template <int Bytes>
struct TAdjustBGR
{
    TChannelAdjust Adjust;
    TCVRenderOperation Operation;

    TRGB operator()(const uint8_t* src, int32_t c, const TRGB& d) const
    {
        const uint8_t* px = src + static_cast<ptrdiff_t>(c) * Bytes;
        const TRGB colour{Adjust.Table[2][px[0]], Adjust.Table[1][px[1]], Adjust.Table[0][px[2]]};
        return BlendOnto(colour, d, Operation);
    }
};

struct TCopy48
{
    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const
    {
        return qm::Narrow48(qm::LoadAs<TRGB48>(src + static_cast<ptrdiff_t>(c) * 6));
    }
};

struct TAdjust48
{
    std::array<int32_t, 3> Offset{};
    double Factor = 1;
    TCVRenderOperation Operation = cvlNormal;

    TRGB operator()(const uint8_t* src, int32_t c, const TRGB& d) const
    {
        const auto px = qm::LoadAs<TRGB48>(src + static_cast<ptrdiff_t>(c) * 6);
        const TRGB colour{AdjustChannel16(px.b, Offset[2], Factor), AdjustChannel16(px.g, Offset[1], Factor),
                          AdjustChannel16(px.r, Offset[0], Factor)};
        return BlendOnto(colour, d, Operation);
    }
};

struct TBits1
{
    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const
    {
        return Grey(static_cast<uint8_t>(-static_cast<int32_t>(qm::GetBit(src, c))));
    }
};

// One byte per pixel through a 256-entry colour table (the palette, or the grey levels of cv8g).
struct TLookup8
{
    std::array<TRGB, 256> Colour{};

    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const { return Colour[src[c]]; }
};

uint16_t Word(const uint8_t* src, int32_t c)
{
    return qm::LoadAs<uint16_t>(src + static_cast<ptrdiff_t>(c) * 2);
}

struct TLookup16
{
    std::vector<uint8_t> Level; // 65536 entries

    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const { return Grey(Level[Word(src, c)]); }
};

struct TLevels16
{
    TLevelMapping Levels;

    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const
    {
        return Grey(MapIntegerLevel(Levels, Word(src, c), true));
    }
};

struct TLevelsFloat
{
    TLevelMapping Levels;

    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const
    {
        return Grey(MapFloatLevel(Levels, qm::LoadAs<float>(src + static_cast<ptrdiff_t>(c) * 4)));
    }
};

struct TCMYKToRGB
{
    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const
    {
        return CVCMYK2RGB(qm::LoadAs<TCMYK>(src + static_cast<ptrdiff_t>(c) * 4));
    }
};

struct TLabToRGB
{
    TRGB operator()(const uint8_t* src, int32_t c, const TRGB&) const
    {
        return CVCIELAB2RGB(qm::LoadAs<TCIELab>(src + static_cast<ptrdiff_t>(c) * 3));
    }
};

// One destination row: opaque, or each channel d mixed with p by the opacity o (qm::MixByOpacity), o being
// min(Transparency, alpha) with an alpha row and Transparency without one.
template <class Kernel>
void OpaqueRow(const Kernel& kernel, const uint8_t* src, const int32_t* xt, int32_t count, TRGB* out)
{
    for (int32_t k = 0; k < count; ++k)
        out[k] = kernel(src, xt[k], out[k]);
}

template <class Kernel>
void BlendedRow(const Kernel& kernel, const uint8_t* src, const int32_t* xt, int32_t count, TRGB* out,
                int32_t transparency)
{
    for (int32_t k = 0; k < count; ++k) {
        const TRGB p = kernel(src, xt[k], out[k]);
        out[k] = {Mix(out[k].b, p.b, transparency), Mix(out[k].g, p.g, transparency), Mix(out[k].r, p.r, transparency)};
    }
}

template <class Kernel>
void AlphaRow(const Kernel& kernel, const uint8_t* src, const int32_t* xt, int32_t count, TRGB* out,
              int32_t transparency, const uint8_t* alpha)
{
    for (int32_t k = 0; k < count; ++k) {
        const int32_t c = xt[k];
        const TRGB p = kernel(src, c, out[k]);
        const int32_t o = std::min<int32_t>(transparency, alpha[c]);
        out[k] = {Mix(out[k].b, p.b, o), Mix(out[k].g, p.g, o), Mix(out[k].r, p.r, o)};
    }
}

// The row loop every format shares: destination rows Y1..Y2, each from the source row its table entry names.
template <class Kernel>
void RowLoop(const TRenderRows& job, const Kernel& kernel, bool repeatRows)
{
    const int32_t count = job.X2 - job.X1 + 1;
    TCVBitmap* alpha = job.AlphaUsed ? job.Source->GetAlphaChannel() : nullptr;
    const bool repeat = repeatRows && job.SolidBackground;
    int32_t previous = -1;
    for (int32_t y = job.Y1; y <= job.Y2; ++y) {
        uint8_t* row = job.ScanLine[y];
        const int32_t s = job.YTable[y - job.Y1];
        if (repeat && s == previous) {
            std::memmove(row, job.ScanLine[y - 1], static_cast<size_t>(job.DestRowLen));
            continue;
        }
        previous = s;
        const uint8_t* src = job.Source->GetScanLine(s);
        TRGB* out = reinterpret_cast<TRGB*>(row) + job.X1;
        if (alpha != nullptr)
            AlphaRow(kernel, src, job.XTable, count, out, job.Transparency, alpha->GetScanLine(s));
        else if (job.BlendByOpacity)
            BlendedRow(kernel, src, job.XTable, count, out, job.Transparency);
        else
            OpaqueRow(kernel, src, job.XTable, count, out);
    }
}

// A cv24RGB picture at 1:1, opaque and unadjusted: each row is one copy. Rows and columns past the source's
// edge are left as they are (the source rectangle may reach past the picture).
void CopyRows24(const TRenderRows& job)
{
    TCVBitmap& source = *job.Source;
    const int64_t column = int64_t{job.X1} - job.XDst + job.XSrc;
    const int64_t count = std::min<int64_t>(job.X2 - job.X1 + 1, source.GetWidth() - column);
    if (column < 0 || count <= 0)
        return;
    for (int32_t y = job.Y1; y <= job.Y2; ++y) {
        const int64_t s = int64_t{y} - job.YDst + job.YSrc;
        if (s < 0 || s >= source.GetHeight())
            break;
        std::memmove(job.ScanLine[y] + int64_t{job.X1} * 3, source.GetScanLine(static_cast<int32_t>(s)) + column * 3,
                     static_cast<size_t>(count * 3));
    }
}

bool Adjusts(const TCVBitmap& source, TCVRenderOperation operation)
{
    return source.GetChannelOffsetActive() || source.GetRenderContrast() != 0 || operation != cvlNormal;
}

template <int Bytes>
void RenderBGR(const TRenderRows& job)
{
    if (Adjusts(*job.Source, job.RenderOperation))
        RowLoop(job, TAdjustBGR<Bytes>{MakeChannelAdjust(*job.Source), job.RenderOperation}, true);
    else
        RowLoop(job, TCopyBGR<Bytes>{}, true);
}

void Render48(const TRenderRows& job)
{
    const TCVBitmap& source = *job.Source;
    if (!Adjusts(source, job.RenderOperation)) {
        RowLoop(job, TCopy48{}, false);
        return;
    }
    TAdjust48 kernel;
    for (int32_t c = 0; c < 3; ++c)
        kernel.Offset[static_cast<size_t>(c)] = source.GetChannelOffset(c);
    kernel.Factor = ContrastFactor(source.GetRenderContrast());
    kernel.Operation = job.RenderOperation;
    RowLoop(job, kernel, false);
}

void Render8p(const TRenderRows& job)
{
    // Indexes past the palette's end show black.
    TLookup8 kernel;
    const int32_t len = std::min(job.Source->GetPaletteLen(), 256);
    for (int32_t i = 0; i < len; ++i)
        kernel.Colour[static_cast<size_t>(i)] = job.Source->GetPalette(i);
    RowLoop(job, kernel, false);
}

void Render8g(const TRenderRows& job)
{
    const TLevelMapping levels = LevelMappingOf(*job.Source);
    TLookup8 kernel;
    for (int32_t i = 0; i < 256; ++i)
        kernel.Colour[static_cast<size_t>(i)] = Grey(MapIntegerLevel(levels, i, false));
    RowLoop(job, kernel, false);
}

void Render16g(const TRenderRows& job)
{
    const TLevelMapping levels = LevelMappingOf(*job.Source);
    const int64_t pixels = int64_t{job.X2 - job.X1 + 1} * (job.Y2 - job.Y1 + 1);
    if (pixels <= kLevelTableThreshold) {
        RowLoop(job, TLevels16{levels}, false);
        return;
    }
    TLookup16 kernel;
    kernel.Level.resize(65536);
    for (int32_t i = 0; i < 65536; ++i)
        kernel.Level[static_cast<size_t>(i)] = MapIntegerLevel(levels, i, true);
    RowLoop(job, kernel, false);
}

} // namespace

void RenderRows(const TRenderRows& Job)
{
    if (Job.X1 > Job.X2 || Job.Y1 > Job.Y2)
        return;
    if (Job.XTable == nullptr || Job.YTable == nullptr) {
        if (Job.Source->GetPixelFormat() == cv24RGB && !Job.BlendByOpacity)
            CopyRows24(Job);
        return;
    }
    switch (Job.Source->GetPixelFormat()) {
    case cv24RGB:
        RenderBGR<3>(Job);
        break;
    case cv32RGB:
        RenderBGR<4>(Job);
        break;
    case cv48RGB:
        Render48(Job);
        break;
    case cv1g:
        RowLoop(Job, TBits1{}, true);
        break;
    case cv8p:
        Render8p(Job);
        break;
    case cv8g:
        Render8g(Job);
        break;
    case cv16g:
        Render16g(Job);
        break;
    case cv32f:
        RowLoop(Job, TLevelsFloat{LevelMappingOf(*Job.Source)}, false);
        break;
    case cvCMYK:
        RowLoop(Job, TCMYKToRGB{}, false);
        break;
    case cvCIELab:
        RowLoop(Job, TLabToRGB{}, false);
        break;
    default:
        break;
    }
}

} // namespace qm
