// The PNG reader: libpng's decoding into a TCVBitmap with its alpha channel, the parameters of a load, and the
// signature test.
#include "codecs/png/png.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "codecs/png/png_format.h"
#include "core/base/progress.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

using qm::png::TPngHandle;

// What the library's callbacks and the jump frames share: plain data only, nothing to destroy, so that a
// jump from inside the library skips no destructor.
struct TReadJob
{
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TStream* Stream = nullptr;
    TProgressRec* Progress = nullptr;
    // The header.
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int Depth = 0;
    int ColorType = 0;
    int Interlace = 0;
    // Palette and grey files read with their own indices and samples.
    bool Native = false;
    // 1-bit files with a transparency chunk, expanded like deeper ones so that the chunk becomes alpha.
    bool ExpandOneBit = false;
    // The rows the library delivers once its transformations are set.
    int Passes = 1;
    size_t RowBytes = 0;
    int Channels = 0;
};

// The error routine: the load fails, and the library's jump takes the read back to the last jump frame.
[[noreturn]] void OnReadError(png_structp Png, png_const_charp)
{
    qm::SetAborted(*static_cast<TReadJob*>(png_get_error_ptr(Png))->Progress);
    png_longjmp(Png, 1);
}

// The read routine: exactly the bytes asked for, or the load fails. No exception may cross the library.
void OnReadData(png_structp Png, png_bytep Data, size_t Length)
{
    auto* job = static_cast<TReadJob*>(png_get_io_ptr(Png));
    bool complete = false;
    try {
        complete = qm::ReadExact(job->Stream, Data, static_cast<int64_t>(Length), *job->Progress);
    } catch (...) {
        complete = false;
    }
    if (!complete)
        png_error(Png, "Read error");
}

// ---------------------------------------------------------------------------------------------- jump frames
// Each frame sets the jump target and calls only the library and functions that own nothing; the C++ work
// with owned objects happens between the frames.

bool ReadHeaderFrame(TReadJob& job)
{
    if (setjmp(png_jmpbuf(job.Png)))
        return false;
    png_set_read_fn(job.Png, &job, OnReadData);
    png_read_info(job.Png, job.Info);
    png_get_IHDR(job.Png, job.Info, &job.Width, &job.Height, &job.Depth, &job.ColorType, &job.Interlace, nullptr,
                 nullptr);
    return true;
}

// Native reads take indices and samples as stored (16-bit samples in memory order); all others become 8-bit
// blue, green, red, with alpha from alpha samples and from a transparency chunk. Without such a chunk 1-bit grey
// stays packed, as do 1-bit palette rows, which the reader maps itself.
[[gnu::noinline]] void SetTransformations(const TReadJob& job)
{
    png_structp png = job.Png;
    if (job.Native) {
        if (job.Depth == 16 && std::endian::native == std::endian::little)
            png_set_swap(png);
        return;
    }
    const bool grey = job.ColorType == PNG_COLOR_TYPE_GRAY || job.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool expand = job.Depth > 1 || job.ExpandOneBit;
    if (job.ColorType == PNG_COLOR_TYPE_PALETTE && expand)
        png_set_palette_to_rgb(png);
    if (job.ColorType == PNG_COLOR_TYPE_GRAY && expand && job.Depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (job.Depth == 16)
        png_set_strip_16(png);
    if (expand && job.Depth < 8)
        png_set_packing(png);
    if (grey && expand)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (expand && png_get_valid(png, job.Info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha(png);
}

bool TransformFrame(TReadJob& job)
{
    if (setjmp(png_jmpbuf(job.Png)))
        return false;
    SetTransformations(job);
    job.Passes = png_set_interlace_handling(job.Png);
    png_read_update_info(job.Png, job.Info);
    job.RowBytes = png_get_rowbytes(job.Png, job.Info);
    job.Channels = png_get_channels(job.Png, job.Info);
    return true;
}

// Where decoded rows go and what becomes of them; it lives outside the jump frames.
class TRowSink
{
public:
    virtual png_bytep Target(int32_t Row) = 0;
    virtual void Finished(int32_t Row) = 0;

protected:
    ~TRowSink() = default;
};

// Every row of every pass, progress after each (a value is raised when it changes within a pass, and at the
// first row of each pass), the abort flag checked after each.
[[gnu::noinline]] void ReadRows(const TReadJob& job, TRowSink& sink)
{
    TProgressRec& progress = *job.Progress;
    const auto height = static_cast<int32_t>(job.Height);
    progress.PercentFactor = 100.0 / (static_cast<double>(height) * job.Passes);
    progress.Done = 0;
    for (int pass = 0; pass < job.Passes; ++pass) {
        qm::TChangedProgress report(progress.OnProgress, progress.Sender, progress.PercentFactor);
        for (int32_t y = 0; y < height; ++y) {
            png_read_row(job.Png, sink.Target(y), nullptr);
            sink.Finished(y);
            ++progress.Done;
            report.Report(progress.Done);
            if (qm::IsAborted(progress))
                return;
        }
    }
}

bool ReadRowsFrame(TReadJob& job, TRowSink& sink)
{
    if (setjmp(png_jmpbuf(job.Png)))
        return false;
    ReadRows(job, sink);
    if (!qm::IsAborted(*job.Progress))
        png_read_end(job.Png, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------- parameters

void TakeText(const TReadJob& job, TIOParamsVals& Params)
{
    Params.PNG_TextKeys.Clear();
    Params.PNG_TextValues.Clear();
    png_textp text = nullptr;
    int count = 0;
    png_get_text(job.Png, job.Info, &text, &count);
    for (int i = 0; i < count; ++i) {
        const png_text& t = text[i];
        const size_t length = t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length;
        Params.PNG_TextKeys.Add(t.key);
        Params.PNG_TextValues.Add(t.text != nullptr ? std::string(t.text, length) : std::string());
    }
}

void TakeBackground(const TReadJob& job, TIOParamsVals& Params)
{
    png_color_16p background = nullptr;
    if (png_get_bKGD(job.Png, job.Info, &background) == 0 || background == nullptr)
        return;
    Params.PNG_Background =
        TRGB{static_cast<uint8_t>(background->blue & 0xFF), static_cast<uint8_t>(background->green & 0xFF),
             static_cast<uint8_t>(background->red & 0xFF)};
}

int32_t SamplesPerPixel(int ColorType)
{
    switch (ColorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

void TakeParameters(const TReadJob& job, TIOParamsVals& Params)
{
    Params.Width = Params.OriginalWidth = static_cast<int32_t>(job.Width);
    Params.Height = Params.OriginalHeight = static_cast<int32_t>(job.Height);
    Params.BitsPerSample = job.Depth;
    Params.SamplesPerPixel = SamplesPerPixel(job.ColorType);

    png_uint_32 xRes = 0;
    png_uint_32 yRes = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    int32_t dpiX = 0;
    int32_t dpiY = 0;
    if (png_get_pHYs(job.Png, job.Info, &xRes, &yRes, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        dpiX = qm::png::DpiFromPixelsPerMetre(xRes);
        dpiY = qm::png::DpiFromPixelsPerMetre(yRes);
    }
    Params.SetDpiX(dpiX != 0 ? dpiX : gDefaultDPIX);
    Params.SetDpiY(dpiY != 0 ? dpiY : gDefaultDPIY);

    Params.ColorMap.clear();
    png_colorp palette = nullptr;
    int entries = 0;
    if (job.ColorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(job.Png, job.Info, &palette, &entries) != 0) {
        Params.ColorMap.reserve(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i)
            Params.ColorMap.push_back(TRGB{palette[i].blue, palette[i].green, palette[i].red});
    }
    Params.PNG_Interlaced = job.Interlace != PNG_INTERLACE_NONE;
}

// ---------------------------------------------------------------------------------------------- rows

// Palette entry Index, black for an index the palette lacks (as the library expands such indices).
TRGB PaletteEntry(const std::vector<TRGB>& ColorMap, size_t Index)
{
    return Index < ColorMap.size() ? ColorMap[Index] : TRGB{0, 0, 0};
}

// Rows straight into the bitmap. Interlaced passes each add their pixels to the row already there.
class TDirectRows final : public TRowSink
{
public:
    explicit TDirectRows(TCVBitmap& Bitmap) : FBitmap(Bitmap) {}
    png_bytep Target(int32_t Row) override { return FBitmap.GetScanLine(Row); }
    void Finished(int32_t) override {}

private:
    TCVBitmap& FBitmap;
};

// Rows that need a second step go through a buffer first: one row, or the whole picture when interlaced, since
// each pass refines the rows kept there.
class TBufferedRows : public TRowSink
{
public:
    TBufferedRows(const TReadJob& job, TCVBitmap& Bitmap)
        : FBitmap(Bitmap), FRowBytes(job.RowBytes), FBuffer(job.RowBytes * (job.Passes > 1 ? job.Height : 1)),
          FWholePicture(job.Passes > 1)
    {
    }
    png_bytep Target(int32_t Row) override { return RowOf(Row); }

protected:
    png_bytep RowOf(int32_t Row) { return FBuffer.data() + (FWholePicture ? static_cast<size_t>(Row) * FRowBytes : 0); }

    TCVBitmap& FBitmap;

private:
    size_t FRowBytes;
    std::vector<png_byte> FBuffer;
    bool FWholePicture;
};

// Blue, green, red and alpha: the colour to the bitmap, the fourth byte to its alpha channel.
class TFourChannelRows final : public TBufferedRows
{
public:
    TFourChannelRows(const TReadJob& job, TCVBitmap& Bitmap, TCVBitmap& Alpha)
        : TBufferedRows(job, Bitmap), FAlpha(Alpha)
    {
    }

    void Finished(int32_t Row) override
    {
        const png_byte* source = RowOf(Row);
        uint8_t* colour = FBitmap.GetScanLine(Row);
        uint8_t* alpha = FAlpha.GetScanLine(Row);
        const int32_t width = FBitmap.GetWidth();
        for (int32_t x = 0; x < width; ++x, source += 4, colour += 3) {
            std::memcpy(colour, source, 3);
            alpha[x] = source[3];
        }
    }

private:
    TCVBitmap& FAlpha;
};

// Packed 1-bit indices, most significant bit first: entry 1 of the colour map where a bit is set, else entry 0.
class TPalette1Rows final : public TBufferedRows
{
public:
    TPalette1Rows(const TReadJob& job, TCVBitmap& Bitmap, const std::vector<TRGB>& ColorMap)
        : TBufferedRows(job, Bitmap), FOff(PaletteEntry(ColorMap, 0)), FOn(PaletteEntry(ColorMap, 1))
    {
    }

    void Finished(int32_t Row) override
    {
        const png_byte* bits = RowOf(Row);
        auto* pixels = reinterpret_cast<TRGB*>(FBitmap.GetScanLine(Row));
        const int32_t width = FBitmap.GetWidth();
        for (int32_t x = 0; x < width; ++x)
            pixels[x] = (bits[x >> 3] & (0x80u >> (x & 7))) != 0 ? FOn : FOff;
    }

private:
    TRGB FOff;
    TRGB FOn;
};

// The transparency chunk of a native palette or grey read, kept in the bitmap's alpha channel: a palette
// entry's alpha, or 0 where a grey sample equals the transparent one.
bool ApplyNativeTransparency(const TReadJob& job, TCVBitmap& Bitmap)
{
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p grey = nullptr;
    if (png_get_tRNS(job.Png, job.Info, &alphas, &count, &grey) == 0)
        return false;
    std::array<uint8_t, 256> byIndex;
    byIndex.fill(255);
    if (job.ColorType == PNG_COLOR_TYPE_PALETTE && alphas != nullptr)
        std::copy_n(alphas, std::clamp(count, 0, 256), byIndex.begin());
    const uint16_t transparent = grey != nullptr ? grey->gray : 0;
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    const int32_t width = Bitmap.GetWidth();
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        uint8_t* out = alpha.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            if (job.ColorType == PNG_COLOR_TYPE_PALETTE)
                out[x] = byIndex[row[x]];
            else if (job.Depth == 16)
                out[x] = reinterpret_cast<const uint16_t*>(row)[x] == transparent ? 0 : 255;
            else
                out[x] = row[x] == transparent ? 0 : 255;
        }
    }
    alpha.SetFull(false);
    return true;
}

TCVPixelFormat BitmapFormat(const TReadJob& job)
{
    if (job.Depth == 1 && job.ColorType != PNG_COLOR_TYPE_PALETTE && !job.ExpandOneBit)
        return cv1g;
    if (!job.Native)
        return cv24RGB;
    if (job.ColorType == PNG_COLOR_TYPE_PALETTE)
        return cv8p;
    return job.Depth == 8 ? cv8g : cv16g;
}

// The picture must be one the rest of the stream can decode to: deflate data stands for at most
// kDeflateMaxRatio times its size in file samples, and each file bit may become several bitmap bits.
bool PictureFits(const TReadJob& job, TCVPixelFormat Format, TProgressRec& Progress)
{
    const int32_t bitmapBits = qm::BitCountOf(Format) + (job.Channels == 4 ? 8 : 0);
    const int32_t fileBits = job.Depth * SamplesPerPixel(job.ColorType);
    qm::TCodecAllocation allocation;
    allocation.Width = job.Width;
    allocation.Height = job.Height;
    allocation.BitsPerPixel = bitmapBits;
    allocation.BytesLeft = qm::StreamBytesLeft(job.Stream);
    allocation.MaxExpansion = qm::png::kDeflateMaxRatio * std::max(1, (bitmapBits + fileBits - 1) / fileBits);
    return qm::CheckCodecAllocation(Progress, allocation);
}

void PrepareBitmap(const TReadJob& job, TCVBitmap& Bitmap, const TIOParamsVals& Params)
{
    if (Bitmap.GetPixelFormat() == cv8p) {
        for (int32_t i = 0; i < 256; ++i)
            Bitmap.SetPalette(i, PaletteEntry(Params.ColorMap, static_cast<size_t>(i)));
        Bitmap.SetPaletteColors(1 << job.Depth);
    }
    // An alpha channel left from an earlier picture must not outlive it.
    if (job.Channels != 4)
        Bitmap.RemoveAlphaChannel(false, 0);
}

void DecodePixels(TReadJob& job, TCVBitmap& Bitmap, const TIOParamsVals& Params, TProgressRec& Progress)
{
    const TCVPixelFormat format = BitmapFormat(job);
    if (!PictureFits(job, format, Progress))
        return;
    if (!Bitmap.Allocate(static_cast<int32_t>(job.Width), static_cast<int32_t>(job.Height), format)) {
        qm::SetAborted(Progress);
        return;
    }
    // Rows a cut file never reaches, and the padding of every row, read as zero.
    qm::ClearBitmapRows(Bitmap);
    PrepareBitmap(job, Bitmap, Params);
    if (job.Channels == 4) {
        TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
        alpha.SetFull(false);
        TFourChannelRows rows(job, Bitmap, alpha);
        ReadRowsFrame(job, rows);
    } else if (job.ColorType == PNG_COLOR_TYPE_PALETTE && job.Depth == 1) {
        TPalette1Rows rows(job, Bitmap, Params.ColorMap);
        ReadRowsFrame(job, rows);
    } else if (job.RowBytes <= static_cast<size_t>(Bitmap.GetRowLen())) {
        TDirectRows rows(Bitmap);
        if (ReadRowsFrame(job, rows) && job.Native)
            ApplyNativeTransparency(job, Bitmap);
    } else {
        qm::SetAborted(Progress); // the library's rows would not fit the bitmap's: never expected
    }
    // The file's bits past the last pixel of 1-bit rows are unspecified.
    if (format == cv1g)
        qm::ClearRowPadding(Bitmap);
}

// The library allocates a chunk's whole claimed length before reading it: no chunk can rightly need more than
// the rest of the stream can hold or decode to (nor more than the largest picture a reader may allocate). A
// refused block skips a text chunk or fails the read.
qm::png::TPngMemoryLimit LibraryLimit(TStream* Stream)
{
    constexpr int64_t kSmallest = int64_t{1} << 20;
    const int64_t left = qm::StreamBytesLeft(Stream);
    const int64_t most = qm::GetPictureLimit();
    const int64_t limit = left > most / qm::png::kDeflateMaxRatio ? most : left * qm::png::kDeflateMaxRatio;
    return {static_cast<png_alloc_size_t>(std::max(limit, kSmallest))};
}

// Its row buffers follow the header's width (within the library's own width limit): two rows of the widest
// pixels its transformations make, 8 bytes, with room for its bookkeeping.
void AllowRows(const TReadJob& job, qm::png::TPngMemoryLimit& limit)
{
    const auto rows = static_cast<png_alloc_size_t>(job.Width) * 16 + 4096;
    limit.Bytes = std::max(limit.Bytes, rows);
}

void ReadPng(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    TReadJob job;
    job.Stream = Stream;
    job.Progress = &Progress;
    qm::png::TPngMemoryLimit limit = LibraryLimit(Stream);
    const TPngHandle handle(TPngHandle::ForReading, &job, OnReadError, &limit);
    if (!handle.Valid()) {
        qm::SetAborted(Progress);
        return;
    }
    job.Png = handle.Png();
    job.Info = handle.Info();
    if (!ReadHeaderFrame(job))
        return;
    AllowRows(job, limit);
    TakeText(job, Params);
    TakeBackground(job, Params);
    job.Native = Params.IsNativePixelFormat && (job.Depth == 8 || job.Depth == 16) &&
                 (job.ColorType == PNG_COLOR_TYPE_GRAY || job.ColorType == PNG_COLOR_TYPE_PALETTE);
    job.ExpandOneBit = job.Depth == 1 && png_get_valid(job.Png, job.Info, PNG_INFO_tRNS) != 0;
    if (!TransformFrame(job))
        return;
    TakeParameters(job, Params);
    if (Preview)
        return;
    const qm::TAccessScope access(Bitmap, TCVDataAccess{cvdWrite});
    DecodePixels(job, Bitmap, Params, Progress);
}

} // namespace

void ReadPNGStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    try {
        ReadPng(Stream, Bitmap, Params, Progress, Preview);
    } catch (...) {
        qm::SetAborted(Progress);
    }
}

bool IsPNGStream(TStream* Stream)
{
    std::array<uint8_t, qm::png::kSignature.size()> head{};
    const int32_t got = Stream->Read(head.data(), static_cast<int32_t>(head.size()));
    if (got > 0)
        Stream->Seek(-got, soCurrent);
    return got == static_cast<int32_t>(head.size()) &&
           std::equal(head.begin(), head.begin() + qm::png::kSignatureTested, qm::png::kSignature.begin());
}
