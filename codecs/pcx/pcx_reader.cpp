// The PCX reader: header, palettes, then rows of plane lines decoded from one continuous run-length state.
#include "codecs/pcx/pcx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/little_endian.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "codecs/pcx/pcx_layout.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"

namespace qm::pcx_reader {

using namespace qm::pcx;

namespace {

struct TPcxHeader
{
    int32_t Bits = 0;
    int32_t Planes = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerLine = 0;
    bool Encoded = false;
};

// The run-length decoder over the data bytes held in memory; past their end it yields nothing.
class TPcxDecoder
{
public:
    explicit TPcxDecoder(const std::vector<uint8_t>& Data, bool Encoded) : FData(Data), FEncoded(Encoded) {}

    // Fills Count bytes of Line, a run going on where the last call stopped; what the data lack stays as it was.
    // The bytes filled: fewer than Count when the data end.
    size_t Decode(uint8_t* Line, size_t Count)
    {
        size_t i = 0;
        while (i < Count) {
            if (FRunLeft == 0 && !NextRun())
                return i;
            const size_t n = std::min(Count - i, FRunLeft);
            std::memset(Line + i, FRunByte, n);
            i += n;
            FRunLeft -= n;
        }
        return i;
    }

private:
    bool NextRun()
    {
        if (FPos >= FData.size())
            return false;
        const uint8_t b = FData[FPos++];
        if (!FEncoded || b < 192) {
            FRunByte = b;
            FRunLeft = 1;
            return true;
        }
        if (FPos >= FData.size())
            return false;
        FRunByte = FData[FPos++];
        FRunLeft = b & 63u;
        return true;
    }

    const std::vector<uint8_t>& FData;
    bool FEncoded;
    size_t FPos = 0;
    uint8_t FRunByte = 0;
    size_t FRunLeft = 0;
};

// The layouts StoreRow draws: one plane of 1, 2, 4 or 8 bits, three planes of 8 bits, four of 1 or 8.
bool IsKnownLayout(const TPcxHeader& H)
{
    if (H.Planes == 1)
        return H.Bits == 1 || H.Bits == 2 || H.Bits == 4 || H.Bits == 8;
    return (H.Planes == 3 && H.Bits == 8) || (H.Planes == 4 && (H.Bits == 1 || H.Bits == 8));
}

// Each plane line must hold a row's pixels.
bool LinesHoldTheRow(const TPcxHeader& H)
{
    return H.BytesPerLine >= std::max<int64_t>(1, (static_cast<int64_t>(H.Width) * H.Bits + 7) / 8);
}

std::array<TRGB, 256> Palette(const uint8_t* RGB, size_t Count)
{
    std::array<TRGB, 256> p{};
    for (size_t i = 0; i < Count; ++i)
        p[i] = TRGB{RGB[i * 3 + 2], RGB[i * 3 + 1], RGB[i * 3]};
    return p;
}

void SetParams(const TPcxHeader& H, uint8_t Version, const std::array<TRGB, 256>& Palette16,
               const std::array<TRGB, 256>& Palette256, TIOParamsVals& Params)
{
    Params.BitsPerSample = H.Bits;
    Params.SamplesPerPixel = H.Planes;
    Params.Width = Params.OriginalWidth = H.Width;
    Params.Height = Params.OriginalHeight = H.Height;
    Params.PCX_Version = Version;
    Params.PCX_Compression = H.Encoded ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
    Params.ColorMap.clear();
    if (H.Planes == 1 && H.Bits == 8) {
        Params.ColorMap.assign(Palette256.begin(), Palette256.end());
    } else if (H.Planes == 4 && H.Bits == 1) {
        Params.ColorMap.assign(Palette16.begin(), Palette16.begin() + 16);
        Params.BitsPerSample = 4;
        Params.SamplesPerPixel = 1;
    } else if (H.Planes == 4 && H.Bits == 8) {
        Params.SamplesPerPixel = 3; // the fourth plane is not read
    } else if (H.Bits < 8) {
        Params.ColorMap.assign(Palette16.begin(), Palette16.begin() + (1 << std::min(H.Bits, 4)));
    }
}

// One row's plane lines (Planes x BytesPerLine bytes in Line) into the bitmap row.
void StoreRow(const TPcxHeader& H, const uint8_t* Line, const std::array<TRGB, 256>& Palette16,
              const std::array<TRGB, 256>& Palette256, uint8_t* Row)
{
    const int32_t bpl = H.BytesPerLine;
    auto put = [Row](int32_t X, const TRGB& C) { std::memcpy(Row + static_cast<size_t>(X) * 3, &C, 3); };
    if (H.Planes == 1 && H.Bits == 1) {
        std::memcpy(Row, Line, static_cast<size_t>(H.Width + 7) / 8);
    } else if (H.Planes == 1 && H.Bits == 8) {
        for (int32_t x = 0; x < H.Width; ++x)
            put(x, Palette256[Line[x]]);
    } else if (H.Planes == 1) { // 2 or 4 bits a pixel, the leftmost in the high bits
        const int32_t perByte = 8 / H.Bits;
        const int32_t mask = (1 << H.Bits) - 1;
        for (int32_t x = 0; x < H.Width; ++x) {
            const int32_t shift = 8 - H.Bits * (x % perByte + 1);
            put(x, Palette16[static_cast<size_t>((Line[x / perByte] >> shift) & mask)]);
        }
    } else if (H.Bits == 8) {
        for (int32_t x = 0; x < H.Width; ++x)
            put(x, TRGB{Line[2 * bpl + x], Line[bpl + x], Line[x]});
    } else {
        for (int32_t x = 0; x < H.Width; ++x) {
            int32_t index = 0;
            for (int32_t k = 0; k < 4; ++k)
                index |= ((Line[k * bpl + x / 8] >> (7 - x % 8)) & 1) << k;
            put(x, Palette16[static_cast<size_t>(index)]);
        }
    }
}

} // namespace
} // namespace qm::pcx_reader

void ReadPcxStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, int64_t Size, TProgressRec& Progress,
                   bool Preview)
{
    const int64_t start = Stream->GetPosition();
    std::array<uint8_t, qm::pcx::kHeaderSize> b{};
    if (Size < qm::pcx::kHeaderSize || !qm::ReadExact(Stream, b.data(), qm::pcx::kHeaderSize, Progress)) {
        qm::SetAborted(Progress);
        return;
    }
    qm::pcx_reader::TPcxHeader h;
    h.Bits = b[qm::pcx::kBitsAt];
    h.Planes = b[qm::pcx::kPlanesAt];
    h.Encoded = b[qm::pcx::kEncodingAt] == 1;
    h.Width = qm::GetWord(&b[qm::pcx::kWindowAt + 4]) - qm::GetWord(&b[qm::pcx::kWindowAt]) + 1;
    h.Height = qm::GetWord(&b[qm::pcx::kWindowAt + 6]) - qm::GetWord(&b[qm::pcx::kWindowAt + 2]) + 1;
    h.BytesPerLine = qm::GetWord(&b[qm::pcx::kBytesPerLineAt]);
    if (b[0] != qm::pcx::kManufacturer || b[qm::pcx::kEncodingAt] > 1 || !qm::pcx_reader::IsKnownLayout(h) ||
        !qm::pcx_reader::LinesHoldTheRow(h)) {
        qm::SetAborted(Progress);
        return;
    }
    int32_t dpiX = qm::GetWord(&b[qm::pcx::kDpiAt]), dpiY = qm::GetWord(&b[qm::pcx::kDpiAt + 2]);
    if (dpiX == 0 || dpiY == 0)
        dpiX = gDefaultDPIX, dpiY = gDefaultDPIY;
    Params.SetDpiX(dpiX);
    Params.SetDpiY(dpiY);
    const auto palette16 = qm::pcx_reader::Palette(&b[qm::pcx::kPalette16At], 16);
    std::array<TRGB, 256> palette256{};
    if (h.Planes == 1 && h.Bits > 4) {
        // The palette lies in the last 768 bytes: without room for it after the header there is none to read.
        std::array<uint8_t, qm::pcx::kPaletteSize> rgb{};
        if (Size < qm::pcx::kHeaderSize + qm::pcx::kPaletteSize ||
            !qm::SeekWithin(Stream, start + Size - qm::pcx::kPaletteSize, Progress) ||
            !qm::ReadExact(Stream, rgb.data(), qm::pcx::kPaletteSize, Progress)) {
            qm::SetAborted(Progress);
            return;
        }
        palette256 = qm::pcx_reader::Palette(rgb.data(), 256);
        Stream->SetPosition(start + qm::pcx::kHeaderSize);
    }
    qm::pcx_reader::SetParams(h, b[qm::pcx::kVersionAt], palette16, palette256, Params);
    if (Preview)
        return;
    if (h.Width < 1 || h.Height < 1) {
        qm::SetAborted(Progress);
        return;
    }
    const int64_t dataSize = std::min(Size - qm::pcx::kHeaderSize, qm::StreamBytesLeft(Stream));
    const bool oneBit = h.Planes == 1 && h.Bits == 1;
    const int64_t expansion = h.Encoded ? qm::kPackedDataExpansion : qm::kRawDataExpansion;
    const int64_t lineBytes = static_cast<int64_t>(h.BytesPerLine) * h.Planes;
    // The plane lines are decoded for every row whatever the picture's width: their bytes, like the picture's,
    // must be backed by the data.
    if (!qm::CheckCodecAllocation(Progress, {h.Width, h.Height, oneBit ? 1 : 24, dataSize, expansion}) ||
        !qm::CheckCodecAllocation(Progress, {lineBytes, h.Height, 8, dataSize, expansion}) ||
        !Bitmap.Allocate(h.Width, h.Height, oneBit ? cv1g : cv24RGB)) {
        qm::SetAborted(Progress);
        return;
    }
    qm::ClearBitmapRows(Bitmap);
    std::vector<uint8_t> data(static_cast<size_t>(dataSize));
    qm::ReadOrZero(Stream, data.data(), dataSize);
    qm::pcx_reader::TPcxDecoder decoder(data, h.Encoded);
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    Progress.PercentFactor = 100.0 / h.Height;
    for (int32_t y = 0; y < h.Height; ++y) {
        if (qm::ReportProgress(Progress, y))
            return;
        std::fill(line.begin(), line.end(), uint8_t{0});
        const size_t filled = decoder.Decode(line.data(), line.size());
        qm::pcx_reader::StoreRow(h, line.data(), palette16, palette256, Bitmap.GetScanLine(y));
        // Data that end before the last row: the rows decoded stay, the rest black, and the load fails.
        if (filled < line.size()) {
            qm::SetAborted(Progress);
            return;
        }
    }
}
