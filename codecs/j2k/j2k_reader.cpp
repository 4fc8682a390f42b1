// The JPEG 2000 reader: OpenJPEG decodes the JP2 file or code stream, and the components it gives are brought
// to 8-bit samples and laid into the picture, sub-sampled components repeated over the pixels they cover.
#include "codecs/j2k/j2k.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/j2k/j2k_format.h"
#include "codecs/j2k/j2k_layout_internal.h"
#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace qm::j2k_reader {

using namespace qm::j2k;

namespace {

// What one byte of code stream may stand for in OpenJPEG's decoded samples: the ratio of packed data, four times
// over, as every sample is held in 32 bits where the picture keeps 8. A photo compressed a thousandfold stays
// well within it.
constexpr int64_t kDecodedExpansion = 4 * qm::kPackedDataExpansion;

enum class TColourKind : uint8_t
{
    Grey,
    RGB,
    YCbCr
};

// The components a picture is made of, by index into the image's components.
struct TComponentChoice
{
    TColourKind Kind = TColourKind::Grey;
    std::vector<uint32_t> Colour; // grey, or red, green, blue, or luma, blue and red difference
    std::optional<uint32_t> Alpha;
};

// Colour components are those the channel definitions do not mark as opacity, in position order. Without
// definitions (a code stream, or a JP2 file without them) a component after the colour ones is the opacity.
std::optional<TComponentChoice> ChooseComponents(const opj_image_t& Image, bool ChannelDefinitions)
{
    TComponentChoice choice;
    std::vector<uint32_t> others;
    for (uint32_t i = 0; i < Image.numcomps; ++i) {
        if (Image.comps[i].alpha != 0) {
            if (!choice.Alpha)
                choice.Alpha = i;
        } else {
            others.push_back(i);
        }
    }
    if (others.empty())
        return std::nullopt;
    const opj_image_comp_t* comps = Image.comps;
    switch (Image.color_space) {
    case OPJ_CLRSPC_GRAY:
        choice.Kind = TColourKind::Grey;
        break;
    case OPJ_CLRSPC_SRGB:
        choice.Kind = TColourKind::RGB;
        break;
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC:
        choice.Kind = TColourKind::YCbCr;
        break;
    case OPJ_CLRSPC_UNKNOWN:
    case OPJ_CLRSPC_UNSPECIFIED:
        // No colour space stated: one or two components are grey; three with sub-sampled chroma are YCbCr.
        if (others.size() < 3)
            choice.Kind = TColourKind::Grey;
        else if (comps[others[1]].dx > comps[others[0]].dx || comps[others[1]].dy > comps[others[0]].dy)
            choice.Kind = TColourKind::YCbCr;
        else
            choice.Kind = TColourKind::RGB;
        break;
    default:
        return std::nullopt;
    }
    const size_t needed = choice.Kind == TColourKind::Grey ? 1 : 3;
    if (others.size() < needed)
        return std::nullopt;
    choice.Colour.assign(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(needed));
    if (!choice.Alpha && !ChannelDefinitions && others.size() > needed)
        choice.Alpha = others[needed];
    return choice;
}

// How one component's samples become 8 bits: signed ones moved up by half their range, then their top 8 bits.
struct TSampleMap
{
    const OPJ_INT32* Data = nullptr;
    int64_t Offset = 0;
    int32_t Precision = 8;

    uint8_t operator()(OPJ_INT32 Value) const
    {
        const auto u = static_cast<uint64_t>(static_cast<int64_t>(Value) + Offset);
        return static_cast<uint8_t>(Precision >= 8 ? u >> (Precision - 8) : u << (8 - Precision));
    }
};

bool ValidPrecision(const opj_image_comp_t& Comp)
{
    return Comp.prec >= 1 && Comp.prec <= 32 && Comp.dx >= 1 && Comp.dy >= 1;
}

// Where each picture column (row) finds its sample in a component; -1 outside the component.
std::vector<int64_t> SampleIndex(uint32_t ImageStart, int32_t Count, uint32_t Step, uint32_t CompStart,
                                 uint32_t CompCount)
{
    std::vector<int64_t> index(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) {
        const int64_t at = (int64_t{ImageStart} + i) / Step - CompStart;
        index[static_cast<size_t>(i)] = at >= 0 && at < int64_t{CompCount} ? at : -1;
    }
    return index;
}

// One component ready for reading pixel by pixel.
class TComponentReader
{
public:
    TComponentReader(const opj_image_t& Image, const opj_image_comp_t& Comp, int32_t Width, int32_t Height)
        : FComp(Comp), FMap{Comp.data, Comp.sgnd != 0 ? int64_t{1} << (Comp.prec - 1) : 0,
                            static_cast<int32_t>(Comp.prec)},
          FColumns(SampleIndex(Image.x0, Width, Comp.dx, Comp.x0, Comp.w)),
          FRows(SampleIndex(Image.y0, Height, Comp.dy, Comp.y0, Comp.h))
    {
    }

    void StartRow(int32_t Y)
    {
        const int64_t row = FRows[static_cast<size_t>(Y)];
        FRow = row < 0 ? nullptr : FComp.data + row * FComp.w;
    }
    uint8_t At(int32_t X) const
    {
        const int64_t column = FColumns[static_cast<size_t>(X)];
        return FRow == nullptr || column < 0 ? 0 : FMap(FRow[column]);
    }

private:
    const opj_image_comp_t& FComp;
    TSampleMap FMap;
    std::vector<int64_t> FColumns;
    std::vector<int64_t> FRows;
    const OPJ_INT32* FRow = nullptr;
};

uint8_t Limit(int32_t Value)
{
    return static_cast<uint8_t>(std::clamp(Value, 0, 255));
}

void FillRow(TCVBitmap& Bitmap, int32_t Y, TColourKind Kind, std::vector<TComponentReader>& Colour)
{
    const int32_t width = Bitmap.GetWidth();
    if (Bitmap.GetPixelFormat() == cv1g) {
        for (int32_t x = 0; x < width; ++x)
            Bitmap.SetPixels_cv1g(x, Y, Colour[0].At(x) != 0);
        return;
    }
    uint8_t* out = Bitmap.GetScanLine(Y);
    const TJ2KYCbCrTables& tables = J2KYCbCrTables();
    for (int32_t x = 0; x < width; ++x, out += 3) {
        switch (Kind) {
        case TColourKind::Grey:
            out[0] = out[1] = out[2] = Colour[0].At(x);
            break;
        case TColourKind::RGB:
            out[0] = Colour[2].At(x);
            out[1] = Colour[1].At(x);
            out[2] = Colour[0].At(x);
            break;
        case TColourKind::YCbCr: {
            const int32_t luma = Colour[0].At(x);
            const uint8_t cb = Colour[1].At(x);
            const uint8_t cr = Colour[2].At(x);
            out[0] = Limit(luma + tables.CbToBlue[cb]);
            out[1] = Limit(luma + tables.CbToGreen[cb] + tables.CrToGreen[cr]);
            out[2] = Limit(luma + tables.CrToRed[cr]);
            break;
        }
        }
    }
}

struct TDecoder
{
    TStreamLink Link;
    TOpjStream Stream;
    TCodec Codec;
    TImage Image;
    bool CodeStream = false;
    TLayout Layout;
};

// Opens the decoder the signature names and reads the header; false when neither signature matches, the header
// cannot be read, or it declares more tiles than the code stream has bytes for (OpenJPEG would spend its time
// and memory on their records before finding that out).
bool ReadHeader(TStream* Stream, TDecoder& Decoder, TProgressRec& Progress)
{
    if (J2KTryStreamJP2(Stream))
        Decoder.CodeStream = false;
    else if (J2KTryStreamJ2K(Stream))
        Decoder.CodeStream = true;
    else
        return false;
    const std::optional<TLayout> layout = ReadLayout(Stream, Decoder.CodeStream);
    if (!layout || layout->Tiles > static_cast<uint64_t>(layout->CodeStreamBytes / kTilePartHeaderBytes))
        return false;
    Decoder.Layout = *layout;
    Decoder.Link = {Stream, Stream->GetPosition(), &Progress, false};
    Decoder.Stream = MakeReadStream(Decoder.Link);
    Decoder.Codec.reset(opj_create_decompress(Decoder.CodeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!Decoder.Stream || !Decoder.Codec)
        return false;
    SilenceCodec(Decoder.Codec.get());
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (opj_setup_decoder(Decoder.Codec.get(), &parameters) == OPJ_FALSE)
        return false;
    opj_image_t* image = nullptr;
    const bool read = opj_read_header(Decoder.Stream.get(), Decoder.Codec.get(), &image) != OPJ_FALSE;
    Decoder.Image.reset(image);
    return read && image != nullptr;
}

// The picture's size from the image's corners; nothing when it is empty or too large for a bitmap.
std::optional<std::pair<int32_t, int32_t>> PictureSize(const opj_image_t& Image)
{
    const int64_t width = int64_t{Image.x1} - Image.x0;
    const int64_t height = int64_t{Image.y1} - Image.y0;
    constexpr int64_t largest = std::numeric_limits<int32_t>::max();
    if (width < 1 || height < 1 || width > largest || height > largest)
        return std::nullopt;
    return std::pair{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

bool ChoiceUsable(const opj_image_t& Image, const TComponentChoice& Choice, bool Decoded)
{
    auto usable = [&](uint32_t i) {
        return ValidPrecision(Image.comps[i]) && (!Decoded || Image.comps[i].data != nullptr);
    };
    return std::ranges::all_of(Choice.Colour, usable) && (!Choice.Alpha || usable(*Choice.Alpha));
}

void FillParams(TIOParamsVals& Params, const opj_image_t& Image, const TComponentChoice& Choice, int32_t Width,
                int32_t Height)
{
    Params.BitsPerSample = static_cast<int32_t>(Image.comps[Choice.Colour[0]].prec);
    Params.SamplesPerPixel = Choice.Kind == TColourKind::Grey ? 1 : 3;
    Params.SetDpiX(gDefaultDPIX);
    Params.SetDpiY(gDefaultDPIY);
    Params.ColorMap.clear();
    Params.Width = Params.OriginalWidth = Width;
    Params.Height = Params.OriginalHeight = Height;
}

void ReadPixels(const opj_image_t& Image, const TComponentChoice& Choice, TCVBitmap& Bitmap, TProgressRec& Progress)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    std::vector<TComponentReader> colour;
    for (const uint32_t i : Choice.Colour)
        colour.emplace_back(Image, Image.comps[i], width, height);
    std::optional<TComponentReader> alpha;
    TCVBitmap* alphaChannel = nullptr;
    if (Choice.Alpha) {
        alpha.emplace(Image, Image.comps[*Choice.Alpha], width, height);
        alphaChannel = Bitmap.GetAlphaChannel();
    }
    Progress.PercentFactor = 100.0 / height;
    Progress.Done = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (TComponentReader& component : colour)
            component.StartRow(y);
        FillRow(Bitmap, y, Choice.Kind, colour);
        if (alpha) {
            alpha->StartRow(y);
            uint8_t* out = alphaChannel->GetScanLine(y);
            for (int32_t x = 0; x < width; ++x)
                out[x] = alpha->At(x);
        }
        if (qm::ReportProgress(Progress, y))
            return;
    }
}

void ReadJ2K(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, bool Preview, TProgressRec& Progress)
{
    TDecoder decoder;
    if (!ReadHeader(Stream, decoder, Progress))
        return qm::SetAborted(Progress);
    const opj_image_t& header = *decoder.Image;
    const auto size = PictureSize(header);
    auto choice = ChooseComponents(header, decoder.Layout.ChannelDefinitions);
    if (!size || !choice || !ChoiceUsable(header, *choice, false))
        return qm::SetAborted(Progress);
    const auto [width, height] = *size;
    FillParams(Params, header, *choice, width, height);
    if (Preview)
        return;

    // Every component is decoded as 32-bit samples: the code stream must be able to stand for them all. It holds
    // at most 16384 components. The whole code stream counts, as OpenJPEG has already buffered part of it.
    const auto bits = static_cast<int32_t>(32 * std::min(header.numcomps, 16384U));
    const qm::TCodecAllocation allocation{width, height, bits, decoder.Layout.CodeStreamBytes, kDecodedExpansion};
    if (!qm::CheckCodecAllocation(Progress, allocation))
        return;
    if (opj_decode(decoder.Codec.get(), decoder.Stream.get(), decoder.Image.get()) == OPJ_FALSE ||
        opj_end_decompress(decoder.Codec.get(), decoder.Stream.get()) == OPJ_FALSE)
        return qm::SetAborted(Progress);
    const opj_image_t& image = *decoder.Image;
    // The channel definitions are applied while decoding: choose again.
    choice = ChooseComponents(image, decoder.Layout.ChannelDefinitions);
    if (!choice || !ChoiceUsable(image, *choice, true) || PictureSize(image) != size)
        return qm::SetAborted(Progress);
    const bool oneBit = choice->Kind == TColourKind::Grey && image.comps[choice->Colour[0]].prec == 1;
    Bitmap.RemoveAlphaChannel(false, 0);
    if (!Bitmap.Allocate(width, height, oneBit ? cv1g : cv24RGB))
        return qm::SetAborted(Progress);
    ReadPixels(image, *choice, Bitmap, Progress);
}

} // namespace
} // namespace qm::j2k_reader

void J2KReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, bool Preview, TProgressRec& Progress)
{
    try {
        qm::j2k_reader::ReadJ2K(Stream, Bitmap, Params, Preview, Progress);
    } catch (const std::bad_alloc&) {
        qm::SetAborted(Progress);
    }
}
