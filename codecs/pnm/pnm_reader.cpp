// The PNM signature test and reader: the text header, then the plain or binary raster of its magic.
#include "codecs/pnm/pnm.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "codecs/pnm/pnm_tokens.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/lists.h"
#include "processing/tone/tone.h"

namespace {

using qm::pnm::TByteSource;
using qm::pnm::TToken;

constexpr int32_t kTryTokenLimit = 501;
constexpr int32_t kLargestMaximum = 65535;

// The magic's digit, 1 to 6, or 0 for any other token.
int32_t MagicKind(const std::string& Text)
{
    return Text.size() == 2 && Text[0] == 'P' && Text[1] >= '1' && Text[1] <= '6' ? Text[1] - '0' : 0;
}

bool IsBitmapKind(int32_t Kind)
{
    return Kind == 1 || Kind == 4;
}

struct THeader
{
    int32_t Kind = 0;
    int32_t Width = -1;
    int32_t Height = -1;
    int32_t Maximum = -1;
};

// The header's tokens up to the height (bitmaps) or the maximum; comments go to Comments. The first other
// token is the magic, whatever it says; numbers that are not numbers read as -1.
THeader ReadHeader(TByteSource& Source, TStringList& Comments)
{
    THeader h;
    int32_t field = 0;
    TToken token;
    while (field < 4 && NextToken(Source, token)) {
        if (token.Comment) {
            Comments.Add(token.Text.substr(1));
            continue;
        }
        const int32_t number = qm::pnm::TokenNumber(token.Text, -1);
        switch (field++) {
        case 0:
            h.Kind = MagicKind(token.Text);
            if (IsBitmapKind(h.Kind))
                h.Maximum = 1;
            break;
        case 1:
            h.Width = number;
            break;
        case 2:
            h.Height = number;
            if (IsBitmapKind(h.Kind))
                field = 4;
            break;
        default:
            h.Maximum = number;
            break;
        }
    }
    return h;
}

// A sample from 0 to Maximum as a byte; values above the maximum stay at 255.
uint8_t ScaleSample(int64_t Value, int32_t Maximum)
{
    return static_cast<uint8_t>(std::min<int64_t>(255, Value * 255 / Maximum));
}

void SetWhite(uint8_t* Row, int32_t X)
{
    Row[X >> 3] = static_cast<uint8_t>(Row[X >> 3] | (0x80 >> (X & 7)));
}

void SetGrey(uint8_t* Row, int32_t X, uint8_t Value)
{
    std::memset(Row + static_cast<ptrdiff_t>(X) * 3, Value, 3);
}

// What one raster decoder works with.
struct TDecode
{
    TByteSource& Source;
    TCVBitmap& Bitmap;
    const THeader& H;
    TProgressRec& Progress;
    bool Native;

    // After a row: false when the owner asked to stop.
    bool RowDone(int32_t Row) const
    {
        ++Progress.Done;
        return !qm::ReportProgress(Progress, Row + 1);
    }

    // Reads Count raster bytes; false, with the abort flag set and the rest of Buffer zero, when the file ends
    // first. The rows read stay in the picture.
    bool ReadRaster(uint8_t* Buffer, int64_t Count) const
    {
        if (Source.Read(Buffer, Count) == Count)
            return true;
        qm::SetAborted(Progress);
        return false;
    }
};

// "0" is a white pixel, "1" a black one; every other character is skipped.
void DecodePlainBits(TDecode& D)
{
    int32_t x = 0;
    int32_t y = 0;
    uint8_t* row = D.Bitmap.GetScanLine(0);
    for (int32_t c = D.Source.Get(); c >= 0; c = D.Source.Get()) {
        if (c != '0' && c != '1')
            continue;
        if (c == '0')
            SetWhite(row, x);
        if (++x < D.H.Width)
            continue;
        x = 0;
        if (++y == D.H.Height)
            return;
        if (!D.RowDone(y - 1))
            return;
        row = D.Bitmap.GetScanLine(y);
    }
    qm::SetAborted(D.Progress); // the file ends before its last pixel
}

// One sample token per grey pixel or three per colour pixel; tokens that are not numbers read as 0.
void DecodePlainSamples(TDecode& D, int32_t Channels)
{
    TToken token;
    for (int32_t y = 0; y < D.H.Height; ++y) {
        uint8_t* row = D.Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < D.H.Width; ++x) {
            uint8_t rgb[3];
            for (int32_t c = 0; c < Channels; ++c) {
                if (!NextToken(D.Source, token)) {
                    qm::SetAborted(D.Progress); // the file ends before its last sample
                    return;
                }
                rgb[c] = ScaleSample(qm::pnm::TokenNumber(token.Text, 0), D.H.Maximum);
            }
            if (Channels == 1)
                SetGrey(row, x, rgb[0]);
            else {
                row[x * 3] = rgb[2];
                row[x * 3 + 1] = rgb[1];
                row[x * 3 + 2] = rgb[0];
            }
        }
        if (!D.RowDone(y))
            return;
    }
}

// Rows of ceil(width / 8) bytes with a set bit black, turned to the bitmap's set-bit-white at the end.
void DecodeBinaryBits(TDecode& D)
{
    const auto rowBytes = static_cast<int64_t>((D.H.Width + 7) / 8);
    for (int32_t y = 0; y < D.H.Height; ++y)
        if (!D.ReadRaster(D.Bitmap.GetScanLine(y), rowBytes) || !D.RowDone(y))
            break;
    _Negative1BitEx(D.Bitmap);
}

// One byte per sample, or two big-endian bytes when the maximum is above 255, scaled to 8 bits.
void DecodeBinaryGrey(TDecode& D)
{
    const bool wide = D.H.Maximum > 255;
    std::vector<uint8_t> stored(static_cast<size_t>(D.H.Width) * (wide ? 2 : 1));
    for (int32_t y = 0; y < D.H.Height; ++y) {
        const bool whole = D.ReadRaster(stored.data(), static_cast<int64_t>(stored.size()));
        uint8_t* row = D.Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < D.H.Width; ++x) {
            const int32_t v = wide ? (stored[x * 2] << 8) | stored[x * 2 + 1] : stored[x];
            SetGrey(row, x, D.H.Maximum == 255 ? static_cast<uint8_t>(v) : ScaleSample(v, D.H.Maximum));
        }
        if (!whole || !D.RowDone(y))
            return;
    }
}

// One byte per sample, scaled from the maximum to 255.
void DecodeBinaryColour(TDecode& D)
{
    const int64_t samples = static_cast<int64_t>(D.H.Width) * 3;
    for (int32_t y = 0; y < D.H.Height; ++y) {
        uint8_t* row = D.Bitmap.GetScanLine(y);
        const bool whole = D.ReadRaster(row, samples);
        if (D.H.Maximum != 255)
            for (int64_t i = 0; i < samples; ++i)
                row[i] = ScaleSample(row[i], D.H.Maximum);
        for (int32_t x = 0; x < D.H.Width; ++x)
            std::swap(row[x * 3], row[x * 3 + 2]);
        if (!whole || !D.RowDone(y))
            return;
    }
}

// Two big-endian bytes per sample: the words in cv48RGB, or their high bytes in cv24RGB.
void DecodeBinaryColour16(TDecode& D)
{
    std::vector<uint8_t> stored(static_cast<size_t>(D.H.Width) * 6);
    for (int32_t y = 0; y < D.H.Height; ++y) {
        const bool whole = D.ReadRaster(stored.data(), static_cast<int64_t>(stored.size()));
        uint8_t* row = D.Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < D.H.Width; ++x) {
            const uint8_t* s = &stored[static_cast<size_t>(x) * 6];
            if (D.Native) {
                auto* words = reinterpret_cast<TRGB48*>(row) + x;
                *words = TRGB48{static_cast<uint16_t>((s[0] << 8) | s[1]), static_cast<uint16_t>((s[2] << 8) | s[3]),
                                static_cast<uint16_t>((s[4] << 8) | s[5])};
            } else {
                row[x * 3] = s[4];
                row[x * 3 + 1] = s[2];
                row[x * 3 + 2] = s[0];
            }
        }
        if (!whole || !D.RowDone(y))
            return;
    }
}

struct TLayout
{
    int32_t BitsPerSample;
    int32_t SamplesPerPixel;
    TCVPixelFormat Format;
    int32_t StoredBitsPerPixel; // the least a pixel takes in the file
};

// The picture a header describes; nothing for a magic or maximum no picture can be read from.
std::optional<TLayout> LayoutOf(const THeader& H, bool Native)
{
    if (H.Kind == 0 || H.Maximum < 1 || H.Maximum > kLargestMaximum)
        return std::nullopt;
    switch (H.Kind) {
    case 1:
        return TLayout{1, 1, cv1g, 1};
    case 2:
        return TLayout{8, 1, cv24RGB, 16};
    case 3:
        return TLayout{8, 3, cv24RGB, 48};
    case 4:
        return TLayout{1, 1, cv1g, 1};
    case 5:
        return TLayout{8, 1, cv24RGB, H.Maximum > 255 ? 16 : 8};
    default:
        if (H.Maximum < 256)
            return TLayout{8, 3, cv24RGB, 24};
        return TLayout{16, 3, Native ? cv48RGB : cv24RGB, 48};
    }
}

void Decode(TDecode& D)
{
    switch (D.H.Kind) {
    case 1:
        DecodePlainBits(D);
        break;
    case 2:
        DecodePlainSamples(D, 1);
        break;
    case 3:
        DecodePlainSamples(D, 3);
        break;
    case 4:
        DecodeBinaryBits(D);
        break;
    case 5:
        DecodeBinaryGrey(D);
        break;
    default:
        if (D.H.Maximum < 256)
            DecodeBinaryColour(D);
        else
            DecodeBinaryColour16(D);
        break;
    }
}

} // namespace

bool TryPXM(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    TByteSource source(Stream);
    TToken token;
    int32_t kind = -1;
    int32_t sizes[2] = {-1, -1};
    int32_t found = 0;
    for (int32_t i = 0; i < kTryTokenLimit && found < 2 && NextToken(source, token); ++i) {
        if (token.Comment)
            continue;
        if (kind < 0) {
            kind = MagicKind(token.Text);
            if (kind == 0)
                break;
            continue;
        }
        sizes[found++] = qm::pnm::TokenNumber(token.Text, -1);
    }
    Stream->SetPosition(start);
    return kind > 0 && sizes[0] > 0 && sizes[1] > 0;
}

void PXMReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    Params.PXM_Comments.Clear();
    TByteSource source(Stream);
    const THeader h = ReadHeader(source, Params.PXM_Comments);
    if (h.Width < 1 || h.Height < 1) {
        source.Sync();
        qm::SetAborted(Progress);
        return;
    }
    Params.ColorMap.clear();
    Params.Width = Params.OriginalWidth = h.Width;
    Params.Height = Params.OriginalHeight = h.Height;
    Params.SetDpiX(gDefaultDPIX);
    Params.SetDpiY(gDefaultDPIY);
    Progress.PercentFactor = 100.0 / h.Height;
    Progress.Done = 0;
    const std::optional<TLayout> layout = LayoutOf(h, Params.IsNativePixelFormat);
    if (!layout) {
        source.Sync();
        qm::SetAborted(Progress);
        return;
    }
    Params.BitsPerSample = layout->BitsPerSample;
    Params.SamplesPerPixel = layout->SamplesPerPixel;
    if (!Preview) {
        qm::TCodecAllocation request;
        request.Width = h.Width;
        request.Height = h.Height;
        request.BitsPerPixel = CVPixelFormatBitCount[layout->Format];
        request.BytesLeft = std::max<int64_t>(0, Stream->GetSize() - source.Position());
        request.MaxExpansion = qm::kRawDataExpansion *
                               ((request.BitsPerPixel + layout->StoredBitsPerPixel - 1) / layout->StoredBitsPerPixel);
        if (!qm::CheckCodecAllocation(Progress, request) || !Bitmap.Allocate(h.Width, h.Height, layout->Format)) {
            qm::SetAborted(Progress);
            source.Sync();
            return;
        }
        qm::ClearBitmapRows(Bitmap);
        TDecode decode{source, Bitmap, h, Progress, Params.IsNativePixelFormat};
        Decode(decode);
    }
    source.Sync();
}
