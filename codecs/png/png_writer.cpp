// The PNG writer: grey, palette (with a transparent entry), RGB and RGB with alpha from a TCVBitmap and its
// mask through libpng.
#include "codecs/png/png.h"

#include "codecs/common/codec_io.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "codecs/png/png_format.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/exceptions.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qm::png::TPngHandle;

constexpr const char* kCreateError = "Error on creating PNG";

// What the library's callbacks and the jump frames share: plain data only, nothing to destroy.
struct TWriteJob
{
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    qm::TCodecWriter* Writer = nullptr;
    TProgressRec* Progress = nullptr;
    bool LibraryFailed = false;
    int Passes = 1;
};

// The error routine: the write fails with EInvalidGraphic, raised once the jump has left the library.
[[noreturn]] void OnWriteError(png_structp Png, png_const_charp)
{
    static_cast<TWriteJob*>(png_get_error_ptr(Png))->LibraryFailed = true;
    png_longjmp(Png, 1);
}

// The write routine: a short write sets the abort flag (and later writes are dropped); no exception may cross
// the library, so one from the stream counts as a short write.
void OnWriteData(png_structp Png, png_bytep Data, size_t Length)
{
    auto* job = static_cast<TWriteJob*>(png_get_io_ptr(Png));
    try {
        job->Writer->Write(Data, static_cast<int64_t>(Length));
    } catch (...) {
        qm::SetAborted(*job->Progress);
    }
}

void OnFlush(png_structp) {}

// ---------------------------------------------------------------------------------------------- the plan

// The chunks before the pixels, prepared in C++ and handed to the header frame as plain data.
struct THeader
{
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int Depth = 8;
    int ColorType = PNG_COLOR_TYPE_RGB;
    bool Interlaced = false;
    std::array<png_color, 256> Palette{};
    int PaletteCount = 0;
    bool TransparentIndex0 = false;
    png_color_16 Background{};
    png_uint_32 PixelsPerMetreX = 0;
    png_uint_32 PixelsPerMetreY = 0;
    int Filters = -1; // -1: the library's choice
    int Compression = 5;
    png_textp Text = nullptr;
    int TextCount = 0;
};

int FilterMask(TIOPNGFilter Filter)
{
    switch (Filter) {
    case ioPNG_FILTER_NONE:
        return PNG_FILTER_NONE;
    case ioPNG_FILTER_SUB:
        return PNG_FILTER_SUB;
    case ioPNG_FILTER_PAETH:
        return PNG_FILTER_PAETH;
    default:
        return -1;
    }
}

bool HasColour(int ColorType)
{
    return (ColorType & PNG_COLOR_MASK_COLOR) != 0 && ColorType != PNG_COLOR_TYPE_PALETTE;
}

// ---------------------------------------------------------------------------------------------- jump frames

[[gnu::noinline]] void WriteHeaderChunks(TWriteJob& job, THeader& h)
{
    png_structp png = job.Png;
    png_infop info = job.Info;
    png_set_write_fn(png, &job, OnWriteData, OnFlush);
    png_set_IHDR(png, info, h.Width, h.Height, h.Depth, h.ColorType,
                 h.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (h.PaletteCount > 0)
        png_set_PLTE(png, info, h.Palette.data(), h.PaletteCount);
    if (h.TransparentIndex0) {
        png_byte transparent = 0;
        png_set_tRNS(png, info, &transparent, 1, nullptr);
    }
    png_set_pHYs(png, info, h.PixelsPerMetreX, h.PixelsPerMetreY, PNG_RESOLUTION_METER);
    if (h.Filters >= 0)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, h.Filters);
    png_set_bKGD(png, info, &h.Background);
    png_set_compression_level(png, h.Compression);
    if (HasColour(h.ColorType))
        png_set_bgr(png);
    if (h.TextCount > 0)
        png_set_text(png, info, h.Text, h.TextCount);
    png_write_info(png, info);
    // Rows hold 16-bit samples in memory order; the library takes the swap only once it knows the depth.
    if (h.Depth == 16 && std::endian::native == std::endian::little)
        png_set_swap(png);
}

bool HeaderFrame(TWriteJob& job, THeader& h)
{
    if (setjmp(png_jmpbuf(job.Png)))
        return false;
    WriteHeaderChunks(job, h);
    job.Passes = png_set_interlace_handling(job.Png);
    return true;
}

// Makes the bytes of one row as the library takes them; lives outside the jump frames.
class TRowMaker
{
public:
    virtual ~TRowMaker() = default;
    virtual const uint8_t* Make(int32_t Row) = 0;
};

// Every row of every pass, progress after each, the abort flag (set by a short write too) checked after each.
[[gnu::noinline]] void WriteRows(const TWriteJob& job, TRowMaker& maker, int32_t height)
{
    TProgressRec& progress = *job.Progress;
    progress.PercentFactor = 100.0 / (static_cast<double>(height) * job.Passes);
    progress.Done = 0;
    for (int pass = 0; pass < job.Passes; ++pass) {
        for (int32_t y = 0; y < height; ++y) {
            png_write_row(job.Png, maker.Make(y));
            ++progress.Done;
            if (qm::ReportProgress(progress, progress.Done))
                return;
        }
    }
}

bool RowsFrame(TWriteJob& job, TRowMaker& maker, int32_t height)
{
    if (setjmp(png_jmpbuf(job.Png)))
        return false;
    WriteRows(job, maker, height);
    if (!qm::IsAborted(*job.Progress))
        png_write_end(job.Png, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------- sources

// A copy of Bitmap in another format; nil when it cannot be had.
std::unique_ptr<TCVBitmap> ConvertedCopy(TCVBitmap& Bitmap, TCVPixelFormat Format)
{
    auto copy = std::make_unique<TCVBitmap>();
    copy->SetDitherMethod(Bitmap.GetDitherMethod());
    copy->AssignImage(Bitmap);
    if (copy->IsEmpty() || !copy->SetPixelFormat(Format))
        return nullptr;
    return copy;
}

// The picture the rows come from: Bitmap itself or a copy the writer owns.
struct TSource
{
    TCVBitmap* Picture = nullptr;
    std::unique_ptr<TCVBitmap> Copy;

    bool Use(std::unique_ptr<TCVBitmap> copy)
    {
        Copy = std::move(copy);
        Picture = Copy.get();
        return Picture != nullptr;
    }
};

// 1-bit output takes a cv1g picture, the picture's two colours, or a cv1g copy. The rows of other output take
// cv24RGB for RGB, and cv8p, cv8g, cv16g or cv24RGB for palette and grey; other pictures (a cv1g picture among
// them) are written from a cv24RGB copy.
bool ChooseSource(TCVBitmap& Bitmap, int32_t BitsPerSample, int32_t SamplesPerPixel, TSource& Source)
{
    Source.Picture = &Bitmap;
    if (BitsPerSample == 1 && Bitmap.GetPixelFormat() != cv1g) {
        TRGB first{};
        TRGB second{};
        auto twoColours = _ConvertTo1bitEx(Bitmap, first, second);
        if (!Source.Use(twoColours ? std::move(twoColours) : ConvertedCopy(Bitmap, cv1g)))
            return false;
    }
    const TCVPixelFormat format = Source.Picture->GetPixelFormat();
    bool rowsTakeIt = format == cv24RGB;
    if (SamplesPerPixel == 1)
        rowsTakeIt = BitsPerSample == 1 || format == cv8p || format == cv8g || format == cv16g || format == cv24RGB;
    return rowsTakeIt || Source.Use(ConvertedCopy(*Source.Picture, cv24RGB));
}

png_color PngColour(const TRGB& c)
{
    return png_color{c.r, c.g, c.b};
}

uint8_t MaskByte(const TCVMask& Mask, int32_t X, int32_t Y)
{
    const int32_t v = Mask.GetPixel(X, Y);
    return Mask.GetBitsPerPixel() == 1 ? static_cast<uint8_t>(v != 0 ? 255 : 0) : static_cast<uint8_t>(v);
}

// ---------------------------------------------------------------------------------------------- rows

// The bitmap's own rows: RGB from cv24RGB, 1-bit grey from cv1g, palette indices from cv8p.
class TOwnRows final : public TRowMaker
{
public:
    explicit TOwnRows(TCVBitmap& Picture) : FPicture(Picture) {}
    const uint8_t* Make(int32_t Row) override { return FPicture.GetScanLine(Row); }

private:
    TCVBitmap& FPicture;
};

// 1-bit rows of a cv1g picture, the bits past the last pixel cleared whatever the bitmap holds there.
class TBitRows final : public TRowMaker
{
public:
    explicit TBitRows(TCVBitmap& Picture) : FPicture(Picture), FRow((static_cast<size_t>(Picture.GetWidth()) + 7) / 8)
    {
    }
    const uint8_t* Make(int32_t Row) override
    {
        std::memcpy(FRow.data(), FPicture.GetScanLine(Row), FRow.size());
        qm::ClearBitsPast(FRow.data(), FPicture.GetWidth(), static_cast<int64_t>(FRow.size()));
        return FRow.data();
    }

private:
    TCVBitmap& FPicture;
    std::vector<uint8_t> FRow;
};

// Rows built in a buffer of the writer's.
class TBuiltRows : public TRowMaker
{
protected:
    TBuiltRows(TCVBitmap& Picture, size_t BytesPerPixel)
        : FPicture(Picture), FRow(static_cast<size_t>(Picture.GetWidth()) * BytesPerPixel)
    {
    }

    TCVBitmap& FPicture;
    std::vector<uint8_t> FRow;
};

// Palette indices of a cv24RGB picture through the quantiser (indices of a full palette).
class TQuantizedRows final : public TBuiltRows
{
public:
    TQuantizedRows(TCVBitmap& Picture, const TCVQuantizer& Quantizer) : TBuiltRows(Picture, 1), FQuantizer(Quantizer) {}

    const uint8_t* Make(int32_t Row) override
    {
        const auto* pixels = reinterpret_cast<const TRGB*>(FPicture.GetScanLine(Row));
        for (size_t x = 0; x < FRow.size(); ++x)
            FRow[x] = static_cast<uint8_t>(std::clamp(FQuantizer.GetRGBIndex(pixels[x]), 0, 255));
        return FRow.data();
    }

private:
    const TCVQuantizer& FQuantizer;
};

// Index 0 (transparent) where the mask is not 255, else the quantiser's index of the colour plus one.
class TTransparentPaletteRows final : public TBuiltRows
{
public:
    TTransparentPaletteRows(TCVBitmap& Picture, const TCVQuantizer& Quantizer, int32_t Colours, const TCVMask& Mask)
        : TBuiltRows(Picture, 1), FQuantizer(Quantizer), FLast(Colours - 1), FMask(Mask)
    {
    }

    const uint8_t* Make(int32_t Row) override
    {
        for (size_t i = 0; i < FRow.size(); ++i) {
            const auto x = static_cast<int32_t>(i);
            FRow[i] = MaskByte(FMask, x, Row) != 255
                          ? 0
                          : static_cast<uint8_t>(
                                std::clamp(FQuantizer.GetRGBIndex(FPicture.GetPixels(x, Row)), 0, FLast) + 1);
        }
        return FRow.data();
    }

private:
    const TCVQuantizer& FQuantizer;
    int32_t FLast;
    const TCVMask& FMask;
};

// Blue, green, red and the mask byte.
class TAlphaRows final : public TBuiltRows
{
public:
    TAlphaRows(TCVBitmap& Picture, const TCVMask& Mask) : TBuiltRows(Picture, 4), FMask(Mask) {}

    const uint8_t* Make(int32_t Row) override
    {
        const uint8_t* pixels = FPicture.GetScanLine(Row);
        const int32_t width = FPicture.GetWidth();
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(&FRow[static_cast<size_t>(x) * 4], pixels + static_cast<size_t>(x) * 3, 3);
            FRow[static_cast<size_t>(x) * 4 + 3] = MaskByte(FMask, x, Row);
        }
        return FRow.data();
    }

private:
    const TCVMask& FMask;
};

// Grey samples of 8 or 16 bits. A cv16g picture keeps its full samples at depth 16; 8-bit values (a cv8g
// sample, the quantiser's index of a grey cv24RGB pixel, a grey palette's level) fill both bytes of a 16-bit
// sample, so that they keep their level in any reader.
class TGreyRows final : public TBuiltRows
{
public:
    TGreyRows(TCVBitmap& Picture, const TCVQuantizer& Quantizer, int Depth)
        : TBuiltRows(Picture, Depth == 16 ? 2 : 1), FQuantizer(Quantizer), FDepth(Depth)
    {
    }

    const uint8_t* Make(int32_t Row) override
    {
        const int32_t width = FPicture.GetWidth();
        const uint8_t* pixels = FPicture.GetScanLine(Row);
        const TCVPixelFormat format = FPicture.GetPixelFormat();
        if (format == cv8g && FDepth == 8)
            return pixels;
        auto* samples = reinterpret_cast<uint16_t*>(FRow.data());
        for (int32_t x = 0; x < width; ++x) {
            if (format == cv16g) {
                const uint16_t s = reinterpret_cast<const uint16_t*>(pixels)[x];
                if (FDepth == 16)
                    samples[x] = s;
                else
                    FRow[static_cast<size_t>(x)] = static_cast<uint8_t>(s >> 8);
                continue;
            }
            const uint8_t v = Level(pixels, x);
            if (FDepth == 16)
                samples[x] = static_cast<uint16_t>(v * 257);
            else
                FRow[static_cast<size_t>(x)] = v;
        }
        return FRow.data();
    }

private:
    uint8_t Level(const uint8_t* pixels, int32_t x) const
    {
        switch (FPicture.GetPixelFormat()) {
        case cv8g:
            return pixels[x];
        case cv8p:
            return FPicture.GetPalette(pixels[x]).r;
        default:
            return static_cast<uint8_t>(
                std::clamp(FQuantizer.GetRGBIndex(reinterpret_cast<const TRGB*>(pixels)[x]), 0, 255));
        }
    }

    const TCVQuantizer& FQuantizer;
    int FDepth;
};

// ---------------------------------------------------------------------------------------------- writing

struct TWritePlan
{
    THeader Header;
    TSource Source;
    const TCVMask* Mask = nullptr; // set when it makes pixels transparent
    std::vector<TRGB> ColorMap = std::vector<TRGB>(256);
    std::unique_ptr<TCVQuantizer> Quantizer;
    int32_t QuantizerColours = 0;
    std::vector<png_text> Text;
};

// Palette or grey for SamplesPerPixel 1 and a picture of more than one bit.
void PlanPalette(TWritePlan& plan, int32_t BitsPerSample, TRGB Background)
{
    THeader& h = plan.Header;
    TCVBitmap& picture = *plan.Source.Picture;
    if (plan.Mask != nullptr) {
        h.Depth = 8;
        plan.QuantizerColours = std::min(1 << std::min(BitsPerSample, 16), 255);
        plan.Quantizer = std::make_unique<TCVQuantizer>(picture, plan.ColorMap, plan.QuantizerColours);
        h.PaletteCount = std::min((1 << std::min(BitsPerSample, 16)) + 1, 256);
        h.Palette[0] = PngColour(Background);
        for (int i = 1; i < h.PaletteCount; ++i)
            h.Palette[static_cast<size_t>(i)] = PngColour(plan.ColorMap[static_cast<size_t>(i - 1)]);
        h.TransparentIndex0 = true;
        h.Background.index = 0; // the background colour's own entry
        return;
    }
    plan.QuantizerColours = 256;
    plan.Quantizer = std::make_unique<TCVQuantizer>(picture, plan.ColorMap, 256);
    if (picture.IsGrayScale()) {
        h.ColorType = PNG_COLOR_TYPE_GRAY;
        h.Background.gray = 0;
        return;
    }
    h.PaletteCount = 256;
    for (size_t i = 0; i < 256; ++i)
        h.Palette[i] = PngColour(plan.ColorMap[i]);
    // A background colour the quantiser does not know gets the nearest entry, never an index outside.
    int32_t index = plan.Quantizer->GetRGBIndex(Background);
    if (index < 0 || index >= h.PaletteCount)
        index = _GetSimilColor(plan.ColorMap, h.PaletteCount, Background);
    h.Background.index = static_cast<png_byte>(index);
}

void PlanText(TWritePlan& plan, const TIOParamsVals& Params)
{
    const int32_t count = std::min(Params.PNG_TextKeys.GetCount(), Params.PNG_TextValues.GetCount());
    for (int32_t i = 0; i < count; ++i) {
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<png_charp>(Params.PNG_TextKeys.GetStrings(i).c_str());
        const std::string& value = Params.PNG_TextValues.GetStrings(i);
        t.text = const_cast<png_charp>(value.c_str());
        t.text_length = value.size();
        plan.Text.push_back(t);
    }
    plan.Header.Text = plan.Text.data();
    plan.Header.TextCount = static_cast<int>(plan.Text.size());
}

// Everything the writer decides before it writes: normalises the parameters, chooses the source picture, the
// colour type, depth, palette and the chunks. False when a copy of the picture cannot be had.
bool Plan(TWritePlan& plan, TCVBitmap& Bitmap, TIOParamsVals& Params, const TCVMask* AlphaMask)
{
    if (Params.SamplesPerPixel == 1 && Params.BitsPerSample != 1 && Params.BitsPerSample != 8 &&
        Params.BitsPerSample != 16)
        Params.BitsPerSample = 8;
    if (!ChooseSource(Bitmap, Params.BitsPerSample, Params.SamplesPerPixel, plan.Source))
        return false;
    TCVBitmap& picture = *plan.Source.Picture;
    THeader& h = plan.Header;
    h.Width = static_cast<png_uint_32>(std::max(picture.GetWidth(), 0));
    h.Height = static_cast<png_uint_32>(std::max(picture.GetHeight(), 0));
    if (AlphaMask != nullptr && !AlphaMask->Full)
        plan.Mask = AlphaMask;
    const TRGB background = Params.PNG_Background;
    if (Params.SamplesPerPixel != 1) {
        h.ColorType = plan.Mask != nullptr ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        h.Background.red = background.r;
        h.Background.green = background.g;
        h.Background.blue = background.b;
    } else if (picture.GetPixelFormat() == cv1g) {
        h.ColorType = PNG_COLOR_TYPE_GRAY;
        h.Depth = 1;
        plan.Mask = nullptr; // no transparency in 1-bit grey
    } else {
        h.ColorType = PNG_COLOR_TYPE_PALETTE;
        h.Depth = Params.BitsPerSample;
        PlanPalette(plan, Params.BitsPerSample, background);
    }
    h.Interlaced = Params.PNG_Interlaced;
    h.PixelsPerMetreX = qm::png::PixelsPerMetreFromDpi(Params.GetDpiX());
    h.PixelsPerMetreY = qm::png::PixelsPerMetreFromDpi(Params.GetDpiY());
    h.Filters = FilterMask(Params.PNG_Filter);
    h.Compression = Params.PNG_Compression;
    PlanText(plan, Params);
    return true;
}

std::unique_ptr<TRowMaker> MakeRows(const TWritePlan& plan)
{
    TCVBitmap& picture = *plan.Source.Picture;
    const THeader& h = plan.Header;
    switch (h.ColorType) {
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return std::make_unique<TAlphaRows>(picture, *plan.Mask);
    case PNG_COLOR_TYPE_PALETTE:
        if (plan.Mask != nullptr)
            return std::make_unique<TTransparentPaletteRows>(picture, *plan.Quantizer, plan.QuantizerColours,
                                                             *plan.Mask);
        if (picture.GetPixelFormat() == cv8p)
            return std::make_unique<TOwnRows>(picture);
        return std::make_unique<TQuantizedRows>(picture, *plan.Quantizer);
    case PNG_COLOR_TYPE_GRAY:
        if (h.Depth == 1)
            return std::make_unique<TBitRows>(picture);
        return std::make_unique<TGreyRows>(picture, *plan.Quantizer, h.Depth);
    default:
        return std::make_unique<TOwnRows>(picture);
    }
}

} // namespace

void WritePNGStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    TCVMask* AlphaMask)
{
    qm::TCodecWriter writer(Stream, Progress);
    TWriteJob job;
    job.Writer = &writer;
    job.Progress = &Progress;
    const TPngHandle handle(TPngHandle::ForWriting, &job, OnWriteError);
    if (!handle.Valid())
        throw EInvalidGraphic(kCreateError);
    job.Png = handle.Png();
    job.Info = handle.Info();

    const qm::TAccessScope access(Bitmap, TCVDataAccess{cvdRead});
    TWritePlan plan;
    if (!Plan(plan, Bitmap, Params, AlphaMask)) {
        qm::SetAborted(Progress);
        return;
    }
    if (!HeaderFrame(job, plan.Header))
        throw EInvalidGraphic(kCreateError);
    const auto rows = MakeRows(plan);
    if (!RowsFrame(job, *rows, static_cast<int32_t>(plan.Header.Height)))
        throw EInvalidGraphic(kCreateError);
}
