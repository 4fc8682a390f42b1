// The BMP reader: file and information headers, colour tables and masks, then raw, bit-field and run-length rows.
#include "codecs/bmp/bmp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "codecs/bmp/bmp_format.h"
#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/row_padding.h"
#include "codecs/common/two_colour_table.h"
#include "codecs/params/io_params.h"
#include "core/base/defs.h"
#include "core/base/numeric.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "core/colour/mask_channel.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "processing/tone/tone.h"

namespace qm::bmp_reader {

using namespace qm::bmp;

namespace {

using qm::TMaskChannel;

// What the headers say, as far as the pixel decoders need it.
struct THeader
{
    int64_t Start = 0;
    int64_t PixelOffset = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool TopDown = false;
    int32_t BitCount = 0;
    uint32_t Compression = bcNone;
    uint32_t SizeImage = 0;
    std::array<uint32_t, 3> Masks{kDefaultRedMask, kDefaultGreenMask, kDefaultBlueMask};
    uint32_t AlphaMask = 0; // 16-bit bit-field pixels only; 0: no alpha in the pixels
};

// The file header (or its stand-in for a bare DIB), read first. False, with the abort flag set and nothing
// else changed, when it is cut short or the signature is not "BM".
bool ReadFileHeader(TStream* Stream, bool NoFileHeader, int64_t& BlockLength, THeader& H, TProgressRec& Progress)
{
    int64_t fileSize = 0;
    if (NoFileHeader) {
        fileSize = Stream->GetSize();
    } else {
        std::array<uint8_t, kFileHeaderSize> bytes{};
        if (!qm::ReadExact(Stream, bytes.data(), kFileHeaderSize, Progress))
            return false;
        if (bytes[fhSignature] != kSignature0 || bytes[fhSignature + 1] != kSignature1) {
            qm::SetAborted(Progress);
            return false;
        }
        qm::RecordReader r(bytes);
        r.Seek(fhFileSize);
        fileSize = r.ReadU32();
        r.Seek(fhPixelOffset);
        H.PixelOffset = r.ReadU32();
    }
    if (fileSize != 0 && BlockLength <= 0)
        BlockLength = fileSize;
    return true;
}

bool ReadOS2V1Header(TStream* Stream, THeader& H, TIOParamsVals& Params, TProgressRec& Progress)
{
    std::array<uint8_t, kOS2V1HeaderSize> bytes{};
    if (!qm::ReadExact(Stream, bytes.data(), kOS2V1HeaderSize, Progress))
        return false;
    qm::RecordReader r(bytes);
    r.Seek(os2Width);
    H.Width = r.ReadU16();
    H.Height = r.ReadU16();
    r.Seek(os2BitCount);
    H.BitCount = r.ReadU16();
    Params.BMP_Version = ioBMP_BMOS2V1;
    Params.SetDpiX(gDefaultDPIX);
    Params.SetDpiY(gDefaultDPIY);
    if (H.BitCount > 8)
        return true;
    const int32_t count = 1 << H.BitCount;
    std::vector<uint8_t> table(static_cast<size_t>(count) * 3);
    if (!qm::ReadExact(Stream, table.data(), static_cast<int64_t>(table.size()), Progress))
        return false;
    Params.ColorMap.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < Params.ColorMap.size(); ++i)
        Params.ColorMap[i] = TRGB{table[i * 3], table[i * 3 + 1], table[i * 3 + 2]};
    return true;
}

// Bit-field masks. Windows headers of 52 bytes and more hold them (and from 56 bytes the alpha mask) inside;
// the 40-byte and OS/2 headers have the three colour masks behind the colour table. Taking them from behind a
// longer header would take pixel bytes for masks.
bool ReadMasks(TStream* Stream, int32_t Size, qm::RecordReader& Header, THeader& H, TProgressRec& Progress)
{
    if (Size >= kMaskedHeaderSize && Size != kOS2V2HeaderSize) {
        Header.Seek(ihRedMask);
        for (uint32_t& mask : H.Masks)
            mask = Header.ReadU32();
        if (Size >= kAlphaMaskedHeaderSize)
            H.AlphaMask = Header.ReadU32();
        return true;
    }
    std::array<uint8_t, kMaskBytes> masks{};
    if (!qm::ReadExact(Stream, masks.data(), kMaskBytes, Progress))
        return false;
    qm::RecordReader m(masks);
    for (uint32_t& mask : H.Masks)
        mask = m.ReadU32();
    return true;
}

// The 40-byte layout and its longer and shorter relatives, then the colour table and the masks.
bool ReadInfoHeader(TStream* Stream, int32_t Size, THeader& H, TIOParamsVals& Params, TProgressRec& Progress)
{
    std::array<uint8_t, kOS2V2HeaderSize> bytes{};
    const int32_t stored = std::min(Size, kOS2V2HeaderSize);
    if (!qm::ReadExact(Stream, bytes.data(), stored, Progress) || !qm::SkipExact(Stream, Size - stored, Progress))
        return false;
    qm::RecordReader r(bytes);
    r.Seek(ihWidth);
    const int32_t width = r.ReadI32();
    const int32_t height = r.ReadI32();
    r.Seek(ihBitCount);
    H.BitCount = r.ReadU16();
    H.Compression = r.ReadU32();
    H.SizeImage = r.ReadU32();
    const int32_t pelsX = r.ReadI32();
    const int32_t pelsY = r.ReadI32();
    const uint32_t clrUsed = r.ReadU32();
    // No picture has a negative width, nor a height whose negation does not exist.
    if (width < 0 || height == std::numeric_limits<int32_t>::min()) {
        qm::SetAborted(Progress);
        return false;
    }
    H.Width = width;
    H.TopDown = height < 0;
    H.Height = H.TopDown ? -height : height;
    Params.BMP_Version = Size == kInfoHeaderSize ? ioBMP_BM3 : Size == kOS2V2HeaderSize ? ioBMP_BMOS2V2 : ioBMP_BM;
    Params.SetDpiX(DpiFromPelsPerMeter(pelsX, gDefaultDPIX));
    Params.SetDpiY(DpiFromPelsPerMeter(pelsY, gDefaultDPIY));

    int32_t count = clrUsed > static_cast<uint32_t>(kMaxPaletteEntries) ? 0 : static_cast<int32_t>(clrUsed);
    if (count == 0 && H.BitCount <= 8)
        count = 1 << H.BitCount;
    std::vector<uint8_t> table(static_cast<size_t>(count) * 4);
    if (!qm::ReadExact(Stream, table.data(), static_cast<int64_t>(table.size()), Progress))
        return false;
    Params.ColorMap.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < Params.ColorMap.size(); ++i)
        Params.ColorMap[i] = TRGB{table[i * 4], table[i * 4 + 1], table[i * 4 + 2]};

    if (H.Compression == bcBitFields)
        return ReadMasks(Stream, Size, r, H, Progress);
    return true;
}

// After the file header: the information header, resolution, colour table and masks into H and Params.
bool ReadHeaders(TStream* Stream, THeader& H, TIOParamsVals& Params, TProgressRec& Progress)
{
    std::array<uint8_t, 4> sizeBytes{};
    if (!qm::ReadExact(Stream, sizeBytes.data(), 4, Progress))
        return false;
    Stream->Seek(-4, soCurrent);
    const uint32_t size = qm::RecordReader(sizeBytes).ReadU32();
    // A header too short to hold a width and a height, or longer than the data, cannot be read.
    if ((size != static_cast<uint32_t>(kOS2V1HeaderSize) && size < static_cast<uint32_t>(kMinInfoHeaderSize)) ||
        size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        static_cast<int64_t>(size) > qm::StreamBytesLeft(Stream)) {
        qm::SetAborted(Progress);
        return false;
    }
    Params.ColorMap.clear();
    const bool ok = size == static_cast<uint32_t>(kOS2V1HeaderSize)
                        ? ReadOS2V1Header(Stream, H, Params, Progress)
                        : ReadInfoHeader(Stream, static_cast<int32_t>(size), H, Params, Progress);
    if (!ok)
        return false;
    Params.Width = H.Width;
    Params.Height = H.Height;
    Params.OriginalWidth = H.Width;
    Params.OriginalHeight = H.Height;
    return true;
}

void SetSampleLayout(TIOParamsVals& Params, int32_t BitCount)
{
    switch (BitCount) {
    case 1:
        Params.BitsPerSample = 1;
        Params.SamplesPerPixel = 1;
        break;
    case 4:
        Params.BitsPerSample = 4;
        Params.SamplesPerPixel = 1;
        break;
    case 8:
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = 1;
        break;
    case 16:
        Params.BitsPerSample = 5;
        Params.SamplesPerPixel = 3;
        break;
    case 24:
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = 3;
        break;
    case 32:
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = 4;
        break;
    default:
        break; // nothing is decoded, and the layout stays as it was
    }
}

// The state of one pixel read: where rows go, how indices become colours, progress and alpha.
class TPixelReader
{
public:
    TPixelReader(TStream* Stream, TCVBitmap& Bitmap, const THeader& H, TIOParamsVals& Params, TProgressRec& Progress)
        : FStream(Stream), FBitmap(Bitmap), FH(H), FProgress(Progress), FWidth(Bitmap.GetWidth()),
          FHeight(Bitmap.GetHeight()), FNative(Bitmap.GetPixelFormat() == cv8p)
    {
        // Indices past the file's colour table have no colour of their own: black.
        std::copy_n(Params.ColorMap.begin(), std::min<size_t>(Params.ColorMap.size(), FColours.size()),
                    FColours.begin());
    }

    // Rows are counted from height - 1 down to 0 as the file stores them; counter Y lands on bitmap row
    // |base - Y|, base 0 for bottom-up files and height - 1 for top-down ones.
    int32_t BitmapRow(int32_t Y) const { return FH.TopDown ? FHeight - 1 - Y : Y; }
    const std::array<TRGB, 256>& Colours() const { return FColours; }

    // Rows counted y = height - 1 down to 0, one read each; Decode(fileRow, bitmapRow) turns it into pixels.
    // A file that ends before a row's pixels (its pad bytes aside) is cut: the rows read stay, the missing
    // pixels are zero, and the abort flag tells the caller the picture is incomplete.
    template <typename TDecodeRow>
    void ReadRawRows(TDecodeRow Decode)
    {
        const int64_t rowLen = CVBitmapRowLen(FWidth, FH.BitCount, 32);
        const int64_t pixelBytes = (static_cast<int64_t>(FWidth) * FH.BitCount + 7) / 8;
        std::vector<uint8_t> fileRow(static_cast<size_t>(rowLen));
        qm::TChangedProgress progress(FProgress.OnProgress, FProgress.Sender, FProgress.PercentFactor);
        for (int32_t y = FHeight - 1; y >= 0; --y) {
            progress.Report(FHeight - 1 - y);
            if (qm::IsAborted(FProgress))
                break;
            const int64_t got = qm::ReadOrZero(FStream, fileRow.data(), rowLen);
            Decode(fileRow.data(), BitmapRow(y));
            if (got < pixelBytes) {
                qm::SetAborted(FProgress);
                break;
            }
        }
    }

    // DataCut: the stream holds fewer compressed bytes than the headers announce.
    void ReadRle(int64_t CompressedBytes, bool Rle4, bool DataCut);

    TCVBitmap& Bitmap() { return FBitmap; }
    bool Native() const { return FNative; }
    int32_t Width() const { return FWidth; }

private:
    void Put(uint8_t* Row, int64_t& X, uint8_t Value, bool Rle4) const;

    TStream* FStream;
    TCVBitmap& FBitmap;
    const THeader& FH;
    TProgressRec& FProgress;
    int32_t FWidth;
    int32_t FHeight;
    bool FNative;
    std::array<TRGB, 256> FColours{};
};

// One decoded pixel at column X of a row. Past the last column RLE8 keeps writing the last column (the last
// value wins) and RLE4 drops the pixel; neither moves X any further.
void TPixelReader::Put(uint8_t* Row, int64_t& X, uint8_t Value, bool Rle4) const
{
    int64_t column = X;
    if (X < FWidth)
        ++X;
    else if (Rle4)
        return;
    else
        column = FWidth - 1;
    if (FNative)
        Row[column] = Value;
    else
        reinterpret_cast<TRGB*>(Row)[column] = FColours[Value];
}

// The compressed bytes in one read (no more than the stream holds), then packets until the end-of-bitmap code,
// the last row or the bytes run out.
void TPixelReader::ReadRle(int64_t CompressedBytes, bool Rle4, bool DataCut)
{
    std::vector<uint8_t> data;
    try {
        data.resize(static_cast<size_t>(CompressedBytes));
    } catch (const std::bad_alloc&) {
        qm::SetAborted(FProgress);
        return;
    }
    const auto n = static_cast<size_t>(qm::ReadOrZero(FStream, data.data(), CompressedBytes));
    const auto nibble = [](uint8_t b, int64_t k) { return static_cast<uint8_t>((k & 1) == 0 ? b >> 4 : b & 0x0F); };

    int32_t r = FHeight - 1;
    uint8_t* row = FBitmap.GetScanLine(BitmapRow(r));
    int64_t x = 0;
    size_t i = 0;
    bool ended = false; // by the end-of-bitmap code, past the last row or by cancelling
    while (i + 2 <= n) {
        const uint8_t count = data[i];
        const uint8_t value = data[i + 1];
        i += 2;
        if (count > 0) {
            for (int64_t k = 0; k < count; ++k)
                Put(row, x, Rle4 ? nibble(value, k) : value, Rle4);
            continue;
        }
        if (value == rleEndOfLine) {
            ended = --r < 0;
            if (ended)
                break;
            x = 0;
            row = FBitmap.GetScanLine(BitmapRow(r));
            ended = qm::ReportProgress(FProgress, FHeight - r);
            if (ended)
                break;
            continue;
        }
        ended = value == rleEndOfBitmap;
        if (ended)
            break;
        if (value == rleDelta) {
            if (i + 2 > n)
                break;
            x += data[i];
            r -= data[i + 1];
            i += 2;
            ended = r < 0;
            if (ended)
                break;
            row = FBitmap.GetScanLine(BitmapRow(r));
            continue;
        }
        // Absolute run of `value` pixels; the data end ends decoding.
        const size_t bytes = Rle4 ? (value + 1u) / 2 : value;
        const size_t present = std::min(bytes, n - i);
        for (int64_t k = 0; k < value; ++k) {
            const size_t at = Rle4 ? static_cast<size_t>(k / 2) : static_cast<size_t>(k);
            if (at >= present)
                break;
            Put(row, x, Rle4 ? nibble(data[i + at], k) : data[i + at], Rle4);
        }
        if (present < bytes)
            break;
        i += bytes + (bytes & 1);
    }
    // Packets that run out where the file itself was cut leave an incomplete picture.
    if (!ended && DataCut)
        qm::SetAborted(FProgress);
}

void ReadRows1(TPixelReader& R)
{
    const auto bytes = static_cast<size_t>((static_cast<int64_t>(R.Width()) + 7) / 8);
    R.ReadRawRows([&](const uint8_t* src, int32_t row) { std::memcpy(R.Bitmap().GetScanLine(row), src, bytes); });
}

// Packed 1-bit or 4-bit rows, each bit group an index into the colour table: kept as indices in a native
// picture, looked up into colours otherwise. (1-bit rows of a black-and-white table are copied whole instead.)
void ReadRowsPacked(TPixelReader& R, int32_t Bits)
{
    const int32_t perByte = 8 / Bits;
    const auto mask = static_cast<uint8_t>((1 << Bits) - 1);
    const auto indexAt = [&](const uint8_t* src, int32_t x) {
        const int32_t shift = (perByte - 1 - x % perByte) * Bits;
        return static_cast<uint8_t>((src[x / perByte] >> shift) & mask);
    };
    R.ReadRawRows([&](const uint8_t* src, int32_t row) {
        uint8_t* dst = R.Bitmap().GetScanLine(row);
        if (R.Native()) {
            for (int32_t x = 0; x < R.Width(); ++x)
                dst[x] = indexAt(src, x);
            return;
        }
        auto* rgb = reinterpret_cast<TRGB*>(dst);
        for (int32_t x = 0; x < R.Width(); ++x)
            rgb[x] = R.Colours()[indexAt(src, x)];
    });
}

void ReadRows8(TPixelReader& R)
{
    R.ReadRawRows([&](const uint8_t* src, int32_t row) {
        uint8_t* dst = R.Bitmap().GetScanLine(row);
        if (R.Native()) {
            std::memcpy(dst, src, static_cast<size_t>(R.Width()));
            return;
        }
        auto* rgb = reinterpret_cast<TRGB*>(dst);
        for (int32_t x = 0; x < R.Width(); ++x)
            rgb[x] = R.Colours()[src[x]];
    });
}

// Colours through the three masks; with an alpha mask and a mask to fill, alpha too. True when any alpha
// value read was not 0.
bool ReadRows16(TPixelReader& R, const std::array<uint32_t, 3>& Masks, uint32_t AlphaBits, TCVMask* Alpha)
{
    const TMaskChannel red(Masks[0]);
    const TMaskChannel green(Masks[1]);
    const TMaskChannel blue(Masks[2]);
    const TMaskChannel alphaChannel(Alpha != nullptr ? AlphaBits : 0);
    bool anyAlpha = false;
    R.ReadRawRows([&](const uint8_t* src, int32_t row) {
        auto* dst = reinterpret_cast<TRGB*>(R.Bitmap().GetScanLine(row));
        uint8_t* alpha = Alpha != nullptr ? Alpha->GetScanLine(row) : nullptr;
        for (int32_t x = 0; x < R.Width(); ++x) {
            const uint32_t p = src[2 * x] | (static_cast<uint32_t>(src[2 * x + 1]) << 8);
            dst[x] = TRGB{blue.Decode(p), green.Decode(p), red.Decode(p)};
            if (alpha != nullptr) {
                alpha[x] = alphaChannel.Scaled(p);
                anyAlpha = anyAlpha || alpha[x] != 0;
            }
        }
    });
    return anyAlpha;
}

void ReadRows24(TPixelReader& R)
{
    const auto bytes = static_cast<size_t>(R.Width()) * 3;
    R.ReadRawRows([&](const uint8_t* src, int32_t row) { std::memcpy(R.Bitmap().GetScanLine(row), src, bytes); });
}

// Blue, green, red to the bitmap, the fourth byte to the alpha mask (when there is one) on the same row.
// True when any alpha byte read was not 0.
bool ReadRows32(TPixelReader& R, TCVMask* Alpha)
{
    bool anyAlpha = false;
    R.ReadRawRows([&](const uint8_t* src, int32_t row) {
        auto* dst = reinterpret_cast<TRGB*>(R.Bitmap().GetScanLine(row));
        uint8_t* alpha = Alpha != nullptr ? Alpha->GetScanLine(row) : nullptr;
        for (int32_t x = 0; x < R.Width(); ++x) {
            const uint8_t* p = src + 4 * static_cast<size_t>(x);
            dst[x] = TRGB{p[0], p[1], p[2]};
            anyAlpha = anyAlpha || p[3] != 0;
            if (alpha != nullptr)
                alpha[x] = p[3];
        }
    });
    return anyAlpha;
}

// A mask whose values are all 0 or all 255 says nothing: the picture loads without transparency.
void SettleAlphaMask(std::unique_ptr<TCVMask>& AlphaMask, bool AnyAlpha)
{
    if (!AnyAlpha) {
        AlphaMask.reset();
        return;
    }
    AlphaMask->SyncFull();
    if (AlphaMask->Full)
        AlphaMask.reset();
    else
        AlphaMask->SyncRect();
}

TCVPixelFormat FormatFor(int32_t BitCount, bool Native, const std::vector<TRGB>& Map)
{
    if (BitCount == 1 && qm::IsBlackAndWhite(Map))
        return cv1g;
    return Native && (BitCount == 1 || BitCount == 4 || BitCount == 8) ? cv8p : cv24RGB;
}

// 16-bit rows: 5-5-5 without masks, else the file's masks, alpha among them when the file has an alpha mask.
void Read16(TPixelReader& R, const THeader& H, std::unique_ptr<TCVMask>& AlphaMask, bool IgnoreAlpha,
            TProgressRec& Progress)
{
    if (H.Compression != bcBitFields) {
        ReadRows16(R, {kDefaultRedMask, kDefaultGreenMask, kDefaultBlueMask}, 0, nullptr);
        return;
    }
    if (IgnoreAlpha || H.AlphaMask == 0) {
        ReadRows16(R, H.Masks, 0, nullptr);
        return;
    }
    if (TCVMask* alpha = qm::StartOpaqueMask(AlphaMask, H.Width, H.Height, Progress))
        SettleAlphaMask(AlphaMask, ReadRows16(R, H.Masks, H.AlphaMask, alpha));
}

bool IsRunLength(const THeader& H)
{
    return (H.BitCount == 8 && H.Compression == bcRLE8) || (H.BitCount == 4 && H.Compression == bcRLE4);
}

// Once the layout is known: allocation through the guard, zeroed rows, then the decoder of the depth.
void ReadPixels(TStream* Stream, TCVBitmap& Bitmap, const THeader& H, int64_t CompressedBytes, bool DataCut,
                TIOParamsVals& Params, TProgressRec& Progress, std::unique_ptr<TCVMask>& AlphaMask, bool IgnoreAlpha)
{
    const TCVPixelFormat format = FormatFor(H.BitCount, Params.IsNativePixelFormat, Params.ColorMap);
    const int32_t allocBits = CVPixelFormatBitCount[format];
    const int32_t storedBits = std::max(H.BitCount, 1);
    qm::TCodecAllocation request;
    request.Width = H.Width;
    request.Height = H.Height;
    request.BitsPerPixel = allocBits;
    request.BytesLeft = qm::StreamBytesLeft(Stream);
    request.MaxExpansion =
        IsRunLength(H) ? qm::kPackedDataExpansion : qm::kRawDataExpansion * ((allocBits + storedBits - 1) / storedBits);
    if (!qm::CheckCodecAllocation(Progress, request))
        return;
    if (!Bitmap.Allocate(H.Width, H.Height, format)) {
        qm::SetAborted(Progress);
        return;
    }
    // Rows the file does not fill (cut data, skipped runs, unsupported layouts) stay zero.
    qm::ClearBitmapRows(Bitmap);
    if (format == cv8p) {
        for (int32_t i = 0; i < Bitmap.GetPaletteLen(); ++i)
            Bitmap.SetPalette(i, i < Params.GetColorMapCount() ? Params.ColorMap[static_cast<size_t>(i)] : TRGB{});
        Bitmap.SetPaletteColors(1 << std::min(H.BitCount, 8));
    }
    Progress.PercentFactor = 100.0 / H.Height;
    Progress.Done = 0;

    TPixelReader reader(Stream, Bitmap, H, Params, Progress);
    switch (H.BitCount) {
    case 1:
        if (H.Compression != bcNone)
            break;
        if (format != cv1g) {
            ReadRowsPacked(reader, 1);
        } else {
            ReadRows1(reader);
            if (qm::WhiteFirst(Params.ColorMap))
                _Negative1BitEx(Bitmap);
        }
        break;
    case 4:
        if (H.Compression == bcNone)
            ReadRowsPacked(reader, 4);
        else if (H.Compression == bcRLE4)
            reader.ReadRle(CompressedBytes, true, DataCut);
        break;
    case 8:
        if (H.Compression == bcNone)
            ReadRows8(reader);
        else if (H.Compression == bcRLE8)
            reader.ReadRle(CompressedBytes, false, DataCut);
        break;
    case 16:
        // Run-length codes have no meaning for 16-bit pixels: such rows stay zero.
        if (H.Compression == bcNone || H.Compression == bcBitFields)
            Read16(reader, H, AlphaMask, IgnoreAlpha, Progress);
        break;
    case 24:
        ReadRows24(reader);
        break;
    case 32: {
        if (IgnoreAlpha) {
            ReadRows32(reader, nullptr);
            break;
        }
        if (TCVMask* alpha = qm::StartOpaqueMask(AlphaMask, H.Width, H.Height, Progress))
            SettleAlphaMask(AlphaMask, ReadRows32(reader, alpha));
        break;
    }
    default:
        break;
    }
}

} // namespace
} // namespace qm::bmp_reader

void BMPReadStream(TStream* Stream, TCVBitmap& Bitmap, int64_t BlockLength, TIOParamsVals& Params,
                   TProgressRec& Progress, bool Preview, bool NoFileHeader, std::unique_ptr<TCVMask>& AlphaMask,
                   bool IgnoreAlpha)
{
    qm::bmp_reader::THeader h;
    h.Start = Stream->GetPosition();
    if (!qm::bmp_reader::ReadFileHeader(Stream, NoFileHeader, BlockLength, h, Progress) ||
        !qm::bmp_reader::ReadHeaders(Stream, h, Params, Progress))
        return;

    if (h.Compression == qm::bmp::bcNone || h.Compression == qm::bmp::bcBitFields)
        Params.BMP_Compression = ioBMP_UNCOMPRESSED;
    else if (h.Compression == qm::bmp::bcRLE8 || h.Compression == qm::bmp::bcRLE4)
        Params.BMP_Compression = ioBMP_RLE;
    if (h.PixelOffset != 0 && !qm::SeekWithin(Stream, qm::AddStreamOffset(h.Start, h.PixelOffset), Progress))
        return;
    const int64_t compressed = BlockLength > 0 ? BlockLength - (Stream->GetPosition() - h.Start) : h.SizeImage;
    const int64_t available = std::clamp<int64_t>(compressed, 0, qm::StreamBytesLeft(Stream));

    qm::bmp_reader::SetSampleLayout(Params, h.BitCount);
    if (Preview || h.Width == 0 || h.Height == 0)
        return;
    qm::TAccessScope access(Bitmap, TCVDataAccess{cvdWrite});
    qm::bmp_reader::ReadPixels(Stream, Bitmap, h, available, compressed > available, Params, Progress, AlphaMask,
                               IgnoreAlpha);
}
