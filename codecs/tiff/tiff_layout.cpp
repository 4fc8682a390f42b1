// The TIFF reader's strip and tile stage: each strip, tile or plane strip is read whole (never past the stream),
// its rows are decoded by the compression, the predictor undone, sub-byte samples spread to bytes, and the samples
// converted into the bitmap's pixel format and the alpha mask. A strip or tile the file holds none of fails the
// page; rows that a strip cut short by the file's end does not reach stay as allocated.
#include "codecs/common/codec_guard.h"
#include "codecs/common/colour_conversion.h"
#include "codecs/compression/ccitt_fax.h"
#include "codecs/compression/deflate_blocks.h"
#include "codecs/compression/packbits.h"
#include "codecs/compression/tiff_predictor.h"
#include "codecs/compression/zlib_streams.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/params/colour_profiles.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_internal.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "core/colour/channel_widening.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qm::tiff {

namespace {

enum class TRowResult
{
    Ok,
    NoData,
    Failed
};

uint8_t ReverseBits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Decoder state of one strip; the LZW state is finished when it goes.
class TStripDecoder
{
public:
    // Width and Rows: the pixels of one row of the strip, tile or plane, and its rows.
    TStripDecoder(const TTIFFVars& V, const std::vector<uint8_t>& Data, int64_t RowLength, int32_t Width, int32_t Rows)
        : FV(V), FData(Data), FRowLength(RowLength), FWidth(Width), FRows(Rows),
          FReference(static_cast<size_t>(Width + 7) / 8 + 1, 0xFF)
    {
    }
    ~TStripDecoder()
    {
        if (FLZW && FV.LZWDecompress)
            FV.LZWDecompress(nullptr, 0, 0, FLZW, FV.FillOrder);
    }
    TStripDecoder(const TStripDecoder&) = delete;
    TStripDecoder& operator=(const TStripDecoder&) = delete;

    // True while the strip has bytes not yet consumed.
    bool HasData() const { return Consumed() < Size(); }

    TRowResult Decode(int32_t RowInStrip, uint8_t* Row)
    {
        switch (FV.Compression) {
        case 1:
            return Uncompressed(Row);
        case 2:
            FPosition += CCITTHuffmanGetLine(Row, Data() + FPosition, Size() - static_cast<int32_t>(FPosition), FWidth,
                                             FV.FillOrder);
            return TRowResult::Ok;
        case 3:
            FBit = (FV.T4Options & 1)
                       ? CCITT3_2D_GetLine(Row, Data(), Size(), FWidth, FReference.data(), FBit, FV.FillOrder, true)
                       : CCITTHuffmanGetLineAt(Row, Data(), Size(), FWidth, FBit, FV.FillOrder);
            return TRowResult::Ok;
        case 4:
            FBit = CCITT3_2D_GetLine(Row, Data(), Size(), FWidth, FReference.data(), FBit, FV.FillOrder,
                                     (FV.T4Options & 4) != 0);
            return TRowResult::Ok;
        case 5:
            return Lzw(Row);
        case 8:
        case 32946:
            return Inflated(RowInStrip, Row);
        case 32773:
            return PackBits(Row);
        default:
            return TRowResult::NoData;
        }
    }

private:
    const uint8_t* Data() const { return FData.data(); }
    int32_t Size() const { return static_cast<int32_t>(FData.size()); }
    int64_t Consumed() const { return FV.Compression == 3 || FV.Compression == 4 ? FBit / 8 : FPosition; }

    TRowResult Uncompressed(uint8_t* Row)
    {
        if (FPosition + FRowLength > Size())
            return TRowResult::NoData;
        std::memcpy(Row, Data() + FPosition, static_cast<size_t>(FRowLength));
        if (FV.FillOrder == 2 && FV.BitsPerSample == 1)
            std::transform(Row, Row + FRowLength, Row, ReverseBits);
        FPosition += FRowLength;
        return TRowResult::Ok;
    }

    TRowResult Lzw(uint8_t* Row)
    {
        void* data = const_cast<uint8_t*>(Data());
        void* decoded = FV.LZWDecompress(data, Size(), static_cast<int32_t>(FRowLength), FLZW, FV.FillOrder);
        if (!decoded)
            return TRowResult::Failed;
        std::memcpy(Row, decoded, static_cast<size_t>(FRowLength));
        return TRowResult::Ok;
    }

    TRowResult Inflated(int32_t RowInStrip, uint8_t* Row)
    {
        if (!FInflateTried) {
            FInflateTried = true;
            try {
                if (!InflateWhole()) {
                    // A first guess only: the block grows as the data inflate.
                    const int64_t estimate = std::min<int64_t>(FRowLength * FRows, int64_t{1} << 24);
                    ZDecompress(Data(), Size(), FInflated, FInflatedBytes, static_cast<int32_t>(estimate));
                }
            } catch (const EZLibError&) {
                FInflated.reset();
                FInflatedBytes = 0;
                return TRowResult::Failed;
            }
        }
        const int64_t start = FRowLength * RowInStrip;
        if (!FInflated || start + FRowLength > FInflatedBytes)
            return TRowResult::NoData;
        std::memcpy(Row, FInflated.get() + start, static_cast<size_t>(FRowLength));
        return TRowResult::Ok;
    }

    // The strip inflated in one call into a block of the strip's size, or false when that does not serve: a
    // stream holding more than the strip (its rows come from the stream's start) or a damaged one. zlib then
    // inflates it as it always did, so such strips keep reading as before.
    bool InflateWhole()
    {
        // A match of 258 bytes costs 2 bits at least, so a stream gives at most 1,032 bytes for each of its own,
        // whatever the strip claims.
        const int64_t most = int64_t{Size()} * 1032 + 1032;
        const int64_t bytes = std::min({FRowLength * FRows, most, int64_t{INT32_MAX}});
        if (bytes <= 0)
            return false;
        TZBlock block(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))));
        if (!block)
            return false;
        size_t written = 0;
        if (qm::InflateZlibBlock({Data(), FData.size()}, {block.get(), static_cast<size_t>(bytes)}, written) !=
            qm::TInflateResult::Done)
            return false;
        FInflated = std::move(block);
        FInflatedBytes = static_cast<int32_t>(written);
        return true;
    }

    // The strip's codes run on from row to row: each row starts where the last one's codes ended.
    TRowResult PackBits(uint8_t* Row)
    {
        // In fill order 2 every byte of the strip, headers too, is stored bit-reversed.
        if (FV.FillOrder == 2 && FReversed.size() != FData.size()) {
            FReversed.resize(FData.size());
            std::transform(FData.begin(), FData.end(), FReversed.begin(), ReverseBits);
        }
        const std::vector<uint8_t>& packed = FV.FillOrder == 2 ? FReversed : FData;
        size_t position = static_cast<size_t>(FPosition);
        const size_t filled = UnpackBits(packed, position, {Row, static_cast<size_t>(FRowLength)});
        FPosition = static_cast<int64_t>(position);
        return filled > 0 ? TRowResult::Ok : TRowResult::NoData;
    }

    const TTIFFVars& FV;
    const std::vector<uint8_t>& FData;
    int64_t FRowLength;
    int32_t FWidth;
    int32_t FRows;
    std::vector<uint8_t> FReference;
    int64_t FPosition = 0;
    int64_t FBit = 0;
    void* FLZW = nullptr;
    std::vector<uint8_t> FReversed; // the strip bit-reversed, for PackBits in fill order 2
    bool FInflateTried = false;
    TZBlock FInflated;
    int32_t FInflatedBytes = 0;
};

// Horizontal differencing undone, for 8-bit samples and for 16-bit samples in the file's byte order.
// Samples: per pixel of the row (1 for a plane's row).
void UndoPredictor(const TTIFFVars& V, uint8_t* Row, int32_t Width, int32_t Samples, bool LittleEndian)
{
    // Subsampled YCbCr rows hold no whole pixels to difference.
    if (V.Predictor != 2 || (V.Compression != 5 && V.Compression != 8 && V.Compression != 32946) || TIFFIsYCbCr21(V))
        return;
    if (V.BitsPerSample == 8)
        UndoDifferences8(Row, Width, Samples);
    else if (V.BitsPerSample == 16)
        UndoDifferences16(Row, Width, Samples, LittleEndian);
}

// Spreads samples of 2 to 7 bits to one byte each (Count samples), scaled to 8 bits for grey pictures.
void SpreadSamples(const TTIFFVars& V, const uint8_t* Packed, uint8_t* Out, int64_t Count)
{
    const int32_t bits = V.BitsPerSample;
    const uint32_t mask = (1u << bits) - 1;
    for (int64_t i = 0; i < Count; ++i) {
        const int64_t bit = i * bits;
        const uint32_t two = static_cast<uint32_t>(Packed[bit / 8]) << 8 | Packed[bit / 8 + 1];
        Out[i] = static_cast<uint8_t>((two >> (16 - bits - bit % 8)) & mask);
    }
    const bool grey = V.Photometric == 0 || V.Photometric == 1;
    const int32_t scale = bits == 4 ? 17 : bits == 2 ? 85 : bits == 7 ? 2 : 1;
    if (grey && scale != 1)
        for (int64_t i = 0; i < Count; ++i)
            Out[i] = static_cast<uint8_t>(Out[i] * scale);
}

uint16_t Word(const uint8_t* p, bool LittleEndian)
{
    return LittleEndian ? static_cast<uint16_t>(p[0] | p[1] << 8) : static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Writes one decoded row into the bitmap and the mask.
class TRowWriter
{
public:
    TRowWriter(TTIFFVars& V, TCVBitmap& Bitmap, bool LittleEndian)
        : FV(V), FBitmap(Bitmap), FLittle(LittleEndian), FFormat(Bitmap.GetPixelFormat()),
          FBitCount(Bitmap.GetBitCount()), FRun(static_cast<size_t>(V.ImageWidth) * 4 + 8)
    {
    }

    // Writes the row S of Width pixels at pixel X of bitmap row Y; what falls outside the picture is dropped
    // (the right and bottom tiles reach past it).
    void Write(int32_t Y, const uint8_t* S, int32_t X, int32_t Width)
    {
        if (Y >= FV.ImageLength || X >= FV.ImageWidth)
            return;
        FWidth = std::min(Width, FV.ImageWidth - X);
        const int32_t ph = FV.Photometric, spp = FV.SamplesPerPixel, bits = FV.BitsPerSample, w = FWidth;
        uint8_t* out = FBitmap.GetScanLine(Y) + ByteOffset(X);
        uint8_t* alpha = FV.Alpha ? FV.Alpha->GetScanLine(Y) + X : nullptr;
        if (ph == 0 || ph == 1)
            Grey(out, alpha, S, spp, bits, ph == 0);
        else if (ph == 2 && spp >= 3 && (bits == 8 || bits == 16))
            Rgb(out, alpha, S, spp, bits);
        else if (ph == 2 && spp == 1 && bits == 16)
            Rgb555(out, S);
        else if (ph == 3 && spp <= 2 && bits <= 8)
            Palette(out, alpha, S, spp);
        else if (ph == 5 && spp >= 4 && (bits == 8 || (bits == 16 && spp == 4)))
            Cmyk(out, S, spp, bits);
        else if (ph == 8 && spp == 3 && bits == 8)
            CVConvertColorFunction(S, cvcmsCIELab, out, cvcmsBGR, w, CVColourProfilesOf(FV.Params));
        else if (TIFFIsYCbCr21(FV))
            YCbCr21(out, S);
    }

private:
    // Where pixel X starts in a bitmap row.
    int64_t ByteOffset(int32_t X) const { return int64_t{X} * FBitCount / 8; }

    void PutGrey(uint8_t* out, int32_t x, uint8_t g)
    {
        if (FFormat == cv8g)
            out[x] = g;
        else
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
    }

    void Grey(uint8_t* out, uint8_t* alpha, const uint8_t* S, int32_t spp, int32_t bits, bool invert)
    {
        const int32_t w = FWidth;
        if (spp == 1 && bits == 1) {
            const int32_t bytes = (w + 7) / 8;
            const bool flip =
                invert ? (FV.Compression == 1 || FV.Compression > 4) : (FV.Compression >= 2 && FV.Compression <= 4);
            for (int32_t i = 0; i < bytes; ++i)
                out[i] = flip ? static_cast<uint8_t>(~S[i]) : S[i];
            return;
        }
        if (spp == 1 && bits == 16) {
            for (int32_t x = 0; x < w; ++x) {
                uint16_t v = Word(S + 2 * x, FLittle);
                if (invert)
                    v = static_cast<uint16_t>(65535 - v);
                if (FFormat == cv16g)
                    reinterpret_cast<uint16_t*>(out)[x] = v;
                else
                    PutGrey(
                        out, x,
                        static_cast<uint8_t>(v >> (FV.Params->EXIF_Software.starts_with("Look@Molli v1.1") ? 4 : 8)));
            }
            return;
        }
        const bool grey8 = spp == 1 && (bits == 8 || bits == 4 || bits == 2 || bits == 7);
        if (!grey8 && !(spp == 2 && bits == 8))
            return;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = S[x * spp];
            PutGrey(out, x, invert ? static_cast<uint8_t>(255 - v) : v);
            if (spp == 2 && alpha)
                alpha[x] = S[x * 2 + 1];
        }
    }

    void Rgb(uint8_t* out, uint8_t* alpha, const uint8_t* S, int32_t spp, int32_t bits)
    {
        const int32_t w = FWidth;
        const int32_t step = bits / 8;
        if (FFormat == cv48RGB) {
            auto* px = reinterpret_cast<uint16_t*>(out);
            for (int64_t x = 0; x < w; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    px[3 * x + c] = Word(S + 2 * (x * spp + c), FLittle);
            return;
        }
        // The high byte of 16-bit samples.
        const int32_t high = step == 2 && FLittle ? 1 : 0;
        uint8_t* run = FRun.data();
        for (int64_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c)
                run[3 * x + c] = S[step * (x * spp + c) + high];
        if (alpha && spp >= 4)
            StoreAlpha(run, alpha, S, spp, step, high);
        CVConvertColorFunction(run, cvcmsRGB, out, cvcmsBGR, w, CVColourProfilesOf(FV.Params));
    }

    // The first extra sample that is alpha goes to the mask; associated alpha is divided out of the colours.
    void StoreAlpha(uint8_t* run, uint8_t* alpha, const uint8_t* S, int32_t spp, int32_t step, int32_t high)
    {
        const int64_t kind = FV.ExtraSamples.empty() ? 2 : FV.ExtraSamples.front();
        for (int64_t x = 0; x < FWidth; ++x) {
            const uint8_t a = S[step * (x * spp + 3) + high];
            alpha[x] = a;
            if (kind == 1 && a != 0)
                for (int32_t c = 0; c < 3; ++c)
                    run[3 * x + c] = static_cast<uint8_t>(std::min(255, run[3 * x + c] * 255 / a));
        }
    }

    // One 16-bit sample of 5-bit red, green and blue (the top bit unused); each widened to 8 bits by repeating
    // its high bits, so that 31 reads as 255.
    void Rgb555(uint8_t* out, const uint8_t* S)
    {
        for (int64_t x = 0; x < FWidth; ++x) {
            const uint32_t v = Word(S + 2 * x, FLittle);
            out[3 * x] = qm::WidenChannel(v & 31, 5);
            out[3 * x + 1] = qm::WidenChannel(v >> 5 & 31, 5);
            out[3 * x + 2] = qm::WidenChannel(v >> 10 & 31, 5);
        }
    }

    // Groups Y0 Y1 Cb Cr give two pixels that share their chroma.
    void YCbCr21(uint8_t* out, const uint8_t* S)
    {
        uint8_t* run = FRun.data();
        for (int64_t x = 0; x < FWidth; ++x) {
            const uint8_t* group = S + x / 2 * 4;
            run[3 * x] = group[x % 2];
            run[3 * x + 1] = group[2];
            run[3 * x + 2] = group[3];
        }
        CVConvertColorFunction(run, cvcmsYCBCR, out, cvcmsBGR, FWidth, CVColourProfilesOf(FV.Params));
    }

    void Palette(uint8_t* out, uint8_t* alpha, const uint8_t* S, int32_t spp)
    {
        for (int32_t x = 0; x < FWidth; ++x) {
            const uint8_t index = S[x * spp];
            if (FFormat == cv8p)
                out[x] = index;
            else {
                const TRGB c = index < FV.Palette.size() ? FV.Palette[index] : TRGB{};
                std::memcpy(out + 3 * x, &c, 3);
            }
            if (spp == 2 && alpha)
                alpha[x] = static_cast<uint8_t>(255 - S[x * 2 + 1]);
        }
    }

    void Cmyk(uint8_t* out, const uint8_t* S, int32_t spp, int32_t bits)
    {
        const int32_t step = bits / 8, high = step == 2 && FLittle ? 1 : 0;
        uint8_t* run = FFormat == cvCMYK ? out : FRun.data();
        for (int64_t x = 0; x < FWidth; ++x)
            for (int32_t c = 0; c < 4; ++c)
                run[4 * x + c] = static_cast<uint8_t>(255 - S[step * (x * spp + c) + high]);
        if (FFormat != cvCMYK)
            CVConvertColorFunction(run, cvcmsCMYK, out, cvcmsBGR, FWidth, CVColourProfilesOf(FV.Params));
    }

    TTIFFVars& FV;
    TCVBitmap& FBitmap;
    bool FLittle;
    TCVPixelFormat FFormat;
    int32_t FBitCount;
    std::vector<uint8_t> FRun;
    int32_t FWidth = 0;
};

} // namespace

bool ReadBlock(const TTIFFEnv& Env, const std::vector<int64_t>& Offsets, const std::vector<int64_t>& Counts, size_t i,
               std::vector<uint8_t>& Block, TProgressRec& Progress)
{
    Block.clear();
    const int64_t offset = Offsets[i];
    const int64_t position = Env.StreamBase + offset;
    const int64_t size = Env.Stream->GetSize();
    if (offset < 0 || position >= size) {
        qm::SetAborted(Progress);
        return false;
    }
    int64_t count = i < Counts.size() ? Counts[i] : 0;
    if (count <= 0 || count > size - position)
        count = size - position;
    count = std::min<int64_t>(count, INT32_MAX / 2);
    Block.resize(static_cast<size_t>(count) + 2);
    Env.Stream->Seek(position, soBeginning);
    const auto got = static_cast<size_t>(std::max(0, Env.Stream->Read(Block.data(), static_cast<int32_t>(count))));
    // Two zero bytes past the data for the bit readers' look-ahead.
    Block[got] = Block[got + 1] = 0;
    Block.resize(got);
    if (got == 0)
        qm::SetAborted(Progress);
    return got > 0;
}

namespace {

// Decodes the rows of chunky strips or tiles of one width and writes them into the bitmap.
class TBlockConverter
{
public:
    TBlockConverter(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, int32_t Width)
        : FEnv(Env), FV(V), FWidth(Width), FRowLength(TIFFRowLength(V, Width)),
          FSpread(int64_t{Width} * V.SamplesPerPixel),
          FSpreadBits(V.BitsPerSample < 8 && !(V.BitsPerSample == 1 && V.Photometric != 3)),
          FRow(static_cast<size_t>(FRowLength) + 8), FSamples(FSpreadBits ? static_cast<size_t>(FSpread) + 8 : 0),
          FWriter(V, Bitmap, Env.LittleEndian), FWriterBitmap(Bitmap)
    {
    }

    // Writes up to Rows rows of Data from bitmap row Y at pixel X; false when reading must stop.
    bool Convert(const std::vector<uint8_t>& Data, int64_t Y, int32_t X, int32_t Rows, TProgressRec& Progress)
    {
        if (FV.Compression == 7)
            return ConvertJpeg(Data, Y, X, Progress);
        TStripDecoder decoder(FV, Data, FRowLength, FWidth, Rows);
        for (int32_t r = 0; r < Rows && Y + r < FV.ImageLength && decoder.HasData(); ++r) {
            // Uncompressed rows are copied whole; the decoders may leave part of a row unwritten.
            if (FV.Compression != 1)
                std::fill(FRow.begin(), FRow.end(), 0);
            const TRowResult result = decoder.Decode(r, FRow.data());
            if (result == TRowResult::Failed) {
                qm::SetAborted(Progress);
                return false;
            }
            if (result == TRowResult::NoData)
                break;
            UndoPredictor(FV, FRow.data(), FWidth, FV.SamplesPerPixel, FEnv.LittleEndian);
            const auto y = static_cast<int32_t>(Y + r);
            if (FSpreadBits) {
                SpreadSamples(FV, FRow.data(), FSamples.data(), FSpread);
                FWriter.Write(y, FSamples.data(), X, FWidth);
            } else
                FWriter.Write(y, FRow.data(), X, FWidth);
            if (qm::ReportProgress(Progress, ++FDone))
                return false;
        }
        return true;
    }

private:
    // A JPEG strip or tile, decoded by the JPEG reader into a picture of its own and copied into the cv24RGB
    // bitmap; it counts as one unit of progress.
    bool ConvertJpeg(const std::vector<uint8_t>& Data, int64_t Y, int32_t X, TProgressRec& Progress)
    {
        TCVMemStream strip(Data.data(), static_cast<int32_t>(Data.size()));
        TCVMemStream tables(FV.JPEGTables.data(), static_cast<int32_t>(FV.JPEGTables.size()));
        const bool hasTables = !FV.JPEGTables.empty();
        // RGB pages with shared tables store their components unconverted.
        const bool raw = hasTables && FV.Photometric == 2;
        TIOParamsVals& p = *FV.Params;
        const int32_t dpiX = p.GetDpiX(), dpiY = p.GetDpiY(), width = p.Width, height = p.Height,
                      originalWidth = p.OriginalWidth, originalHeight = p.OriginalHeight;
        TProgressRec inner;
        inner.AbortFlag = Progress.AbortFlag;
        TCVBitmap piece;
        try {
            ReadJPegStream(&strip, hasTables ? &tables : nullptr, piece, p, inner,
                           {.RawYCbCr = raw, .InvertCMYK = true, .ReadICC = true});
        } catch (...) {
            qm::SetAborted(Progress);
        }
        p.StoreDpi(dpiX, dpiY);
        p.Width = width;
        p.Height = height;
        p.OriginalWidth = originalWidth;
        p.OriginalHeight = originalHeight;
        if (qm::IsAborted(Progress))
            return false;
        // Components kept unconverted come in file order; data the decoder knew as RGB came converted.
        const bool swap = raw && p.JPEG_ColorSpace == ioJPEG_YCbCr;
        if (piece.GetPixelFormat() == cv24RGB)
            for (int32_t r = 0; r < piece.GetHeight() && Y + r < FV.ImageLength; ++r) {
                const int32_t count = std::min(piece.GetWidth(), FV.ImageWidth - X);
                const uint8_t* from = piece.GetScanLine(r);
                uint8_t* to = FWriterBitmap.GetScanLine(static_cast<int32_t>(Y + r)) + int64_t{X} * 3;
                for (int32_t x = 0; x < count; ++x, from += 3, to += 3) {
                    to[0] = from[swap ? 2 : 0];
                    to[1] = from[1];
                    to[2] = from[swap ? 0 : 2];
                }
            }
        return !qm::ReportProgress(Progress, ++FDone);
    }

    const TTIFFEnv& FEnv;
    TTIFFVars& FV;
    int32_t FWidth;
    int64_t FRowLength;
    int64_t FSpread;
    bool FSpreadBits;
    std::vector<uint8_t> FRow;
    std::vector<uint8_t> FSamples;
    TRowWriter FWriter;
    TCVBitmap& FWriterBitmap;
    int64_t FDone = 0;
};

// Strips of PlanarConfiguration 2: a strip of each plane in turn makes the rows, interleaved into chunky pixels.
// Only 8-bit RGB and CMYK pages are converted; past 10 planes the extra samples are not read.
void ReadPlanarStrips(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress)
{
    const int32_t spp = V.SamplesPerPixel;
    const bool rgb = V.Photometric == 2 && spp == 3, cmyk = V.Photometric == 5 && spp >= 4;
    if (V.BitsPerSample != 8 || !(rgb || cmyk))
        return;
    const int32_t planes = std::min(spp, 10);
    const size_t perPlane = V.StripOffsets.size() / static_cast<size_t>(spp);
    const int32_t w = V.ImageWidth;
    std::vector<std::vector<uint8_t>> blocks(static_cast<size_t>(planes));
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(planes),
                                           std::vector<uint8_t>(static_cast<size_t>(w) + 8));
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(spp));
    TRowWriter writer(V, Bitmap, Env.LittleEndian);
    int64_t done = 0;
    for (size_t k = 0; k < perPlane; ++k) {
        const int64_t first = int64_t{V.RowsPerStrip} * static_cast<int64_t>(k);
        if (first >= V.ImageLength)
            break;
        const auto count = static_cast<int32_t>(std::min<int64_t>(V.RowsPerStrip, V.ImageLength - first));
        std::vector<std::unique_ptr<TStripDecoder>> decoders;
        for (size_t p = 0; p < blocks.size(); ++p) {
            if (!ReadBlock(Env, V.StripOffsets, V.StripByteCounts, p * perPlane + k, blocks[p], Progress))
                return;
            decoders.push_back(std::make_unique<TStripDecoder>(V, blocks[p], w, w, count));
        }
        for (int32_t r = 0; r < count; ++r) {
            bool complete = true;
            for (size_t p = 0; p < blocks.size() && complete; ++p) {
                if (V.Compression != 1)
                    std::fill(rows[p].begin(), rows[p].end(), 0);
                const TRowResult result =
                    decoders[p]->HasData() ? decoders[p]->Decode(r, rows[p].data()) : TRowResult::NoData;
                if (result == TRowResult::Failed) {
                    qm::SetAborted(Progress);
                    return;
                }
                complete = result == TRowResult::Ok;
                UndoPredictor(V, rows[p].data(), w, 1, Env.LittleEndian);
                for (int32_t x = 0; x < w; ++x)
                    pixels[static_cast<size_t>(x) * static_cast<size_t>(spp) + p] = rows[p][static_cast<size_t>(x)];
            }
            // A plane that ran out of data ends the strip: its rows stay as allocated.
            if (!complete)
                break;
            writer.Write(static_cast<int32_t>(first + r), pixels.data(), 0, w);
            if (qm::ReportProgress(Progress, ++done))
                return;
        }
    }
}

} // namespace

bool TIFFIsYCbCr21(const TTIFFVars& V)
{
    return V.Photometric == 6 && V.SamplesPerPixel == 3 && V.BitsPerSample == 8 && V.YCbCrSubH == 2 && V.YCbCrSubV == 1;
}

int64_t TIFFRowLength(const TTIFFVars& V, int32_t Width)
{
    if (TIFFIsYCbCr21(V))
        return (int64_t{Width} + 1) / 2 * 4;
    return (int64_t{V.SamplesPerPixel} * Width * V.BitsPerSample + 7) / 8;
}

void TIFFReadStrips(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress)
{
    Progress.PercentFactor = 100.0 / V.ImageLength;
    if (V.PlanarConfig == 2)
        ReadPlanarStrips(Env, V, Bitmap, Progress);
    else if (V.PlanarConfig == 1) {
        TBlockConverter converter(Env, V, Bitmap, V.ImageWidth);
        std::vector<uint8_t> data;
        for (size_t s = 0; s < V.StripOffsets.size(); ++s) {
            const int64_t first = int64_t{V.RowsPerStrip} * static_cast<int64_t>(s);
            if (first >= V.ImageLength)
                break;
            if (!ReadBlock(Env, V.StripOffsets, V.StripByteCounts, s, data, Progress) ||
                !converter.Convert(data, first, 0, V.RowsPerStrip, Progress))
                return;
        }
    }
    if (V.Alpha)
        V.Alpha->SyncFull();
}

void TIFFReadTiles(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress, int32_t FirstTile)
{
    if (V.PlanarConfig == 2) {
        qm::SetAborted(Progress);
        return;
    }
    if (V.PlanarConfig != 1)
        return;
    // Tiles land at byte positions of the bitmap's rows: formats whose tile columns do not fall on whole
    // bytes are not read.
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    const bool placeable = format == cv24RGB || format == cv8p || format == cv8g || format == cv16g ||
                           (format == cv1g && V.TileWidth % 8 == 0);
    // A tile's rows are decoded whole, so its size must be one the file can stand for.
    const int64_t sampleBits = int64_t{V.SamplesPerPixel} * V.BitsPerSample;
    const qm::TCodecAllocation tile{V.TileWidth, V.TileLength,
                                    static_cast<int32_t>(std::clamp<int64_t>(sampleBits, 32, INT32_MAX)),
                                    Env.Stream->GetSize(), qm::kPackedDataExpansion};
    if (!placeable) {
        qm::SetAborted(Progress);
        return;
    }
    if (!qm::CheckCodecAllocation(Progress, tile))
        return;
    const bool ownTiles = !V.TileOffsets.empty();
    const std::vector<int64_t>& offsets = ownTiles ? V.TileOffsets : V.StripOffsets;
    const std::vector<int64_t>& counts = ownTiles ? V.TileByteCounts : V.StripByteCounts;
    // Each tile counts its rows against the picture's, so with several tile columns the percentage passes 100.
    Progress.PercentFactor = 100.0 / V.ImageLength;
    TBlockConverter converter(Env, V, Bitmap, V.TileWidth);
    std::vector<uint8_t> data;
    int64_t x = 0, y = 0;
    for (size_t t = static_cast<size_t>(std::max(FirstTile, 0)); t < offsets.size() && y < V.ImageLength; ++t) {
        if (!ReadBlock(Env, offsets, counts, t, data, Progress) ||
            !converter.Convert(data, y, static_cast<int32_t>(x), V.TileLength, Progress) || FirstTile >= 0)
            break;
        x += V.TileWidth;
        if (x >= V.ImageWidth) {
            x = 0;
            y += V.TileLength;
        }
    }
    if (V.Alpha)
        V.Alpha->SyncFull();
}

} // namespace qm::tiff
