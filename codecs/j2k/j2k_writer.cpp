// The JPEG 2000 writer: the picture becomes an OpenJPEG image (grey, or RGB with an opacity component for a
// partly transparent picture) and the save options become the encoder's rate and progression order.
#include "codecs/j2k/j2k.h"

#include "codecs/j2k/j2k_format.h"
#include "codecs/params/io_params.h"
#include "core/base/defs.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace qm::j2k_writer {

using namespace qm::j2k;

namespace {

// True at the first alpha value other than 255. A channel that is opaque throughout gives false,
// and WriteJ2K then saves three components without it.
bool HasPartialAlpha(TCVBitmap& Bitmap)
{
    if (!Bitmap.GetHasAlphaChannel())
        return false;
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = alpha.GetScanLine(y);
        if (std::any_of(row, row + Bitmap.GetWidth(), [](uint8_t a) { return a != 255; }))
            return true;
    }
    return false;
}

// Samples of 8 bits scaled to the precision's range, truncated.
class TSampleScale
{
public:
    // WriteJ2K admits 1 to 16 bits, for which the largest sample runs from 1 to 65535.
    explicit TSampleScale(int32_t Bits) : FLargest((int64_t{1} << Bits) - 1) {}
    // At 4 bits the largest sample is 15, so 200 becomes 3000 / 255 = 11 and 255 becomes 15. At 1
    // bit only 255 gives 1; 254 already falls to 0.
    OPJ_INT32 operator()(int64_t Value) const { return static_cast<OPJ_INT32>(Value * FLargest / 255); }

private:
    int64_t FLargest;
};

TImage MakeImage(int32_t Width, int32_t Height, int32_t Bits, uint32_t Count, OPJ_COLOR_SPACE Space)
{
    std::vector<opj_image_cmptparm_t> parameters(Count);
    for (opj_image_cmptparm_t& p : parameters) {
        p = {};
        // A step of 1 both ways means no sub-sampling: each component has one sample per pixel.
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(Width);
        p.h = static_cast<OPJ_UINT32>(Height);
        p.prec = static_cast<OPJ_UINT32>(Bits);
        p.sgnd = 0;
    }
    TImage image(opj_image_create(Count, parameters.data(), Space));
    if (image) {
        // opj_image_create takes the components' sizes but leaves the image's own corners at zero.
        // Without x1 and y1 the encoder would see an empty picture.
        image->x1 = static_cast<OPJ_UINT32>(Width);
        image->y1 = static_cast<OPJ_UINT32>(Height);
    }
    return image;
}

// Fills the image's components row by row; false when the abort flag stopped it.
bool FillGrey(TCVBitmap& Bitmap, opj_image_t& Image, TSampleScale Scale, TProgressRec& Progress)
{
    const int32_t width = Bitmap.GetWidth();
    const bool oneBit = Bitmap.GetPixelFormat() == cv1g;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        // Each component is one unpadded plane of 32-bit samples, so row y starts at y * width;
        // the product is formed in 64 bits because it can pass the 32-bit range.
        OPJ_INT32* out = Image.comps[0].data + int64_t{y} * width;
        if (oneBit) {
            // The pixels are already 0 or 1, the full range of the one-bit precision WriteJ2K sets
            // for this format, so Scale is not applied.
            for (int32_t x = 0; x < width; ++x)
                out[x] = Bitmap.GetPixels_cv1g(x, y) ? 1 : 0;
        } else {
            const uint8_t* in = Bitmap.GetScanLine(y);
            // Pixels lie as blue, green, red, so in[2] is red. The grey value is formed on the
            // 8-bit scale first and brought to the target precision after.
            for (int32_t x = 0; x < width; ++x, in += 3)
                out[x] = Scale((gRedToGrayCoef * in[2] + gGreenToGrayCoef * in[1] + gBlueToGrayCoef * in[0]) / 100);
        }
        if (qm::ReportProgress(Progress, y))
            return false;
    }
    return true;
}

bool FillRGB(TCVBitmap& Bitmap, opj_image_t& Image, TSampleScale Scale, TProgressRec& Progress)
{
    const int32_t width = Bitmap.GetWidth();
    // WriteJ2K makes a fourth component only after HasPartialAlpha has found an alpha channel, so
    // the pointer is valid whenever it is asked for here.
    TCVBitmap* alpha = Image.numcomps > 3 ? Bitmap.GetAlphaChannel() : nullptr;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const int64_t start = int64_t{y} * width;
        const uint8_t* in = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x, in += 3) {
            Image.comps[0].data[start + x] = Scale(in[2]);
            Image.comps[1].data[start + x] = Scale(in[1]);
            Image.comps[2].data[start + x] = Scale(in[0]);
        }
        if (alpha != nullptr) {
            const uint8_t* a = alpha->GetScanLine(y);
            for (int32_t x = 0; x < width; ++x)
                Image.comps[3].data[start + x] = Scale(a[x]);
        }
        if (qm::ReportProgress(Progress, y))
            return false;
    }
    return true;
}

// A picture smaller than the wavelet's reach takes fewer resolution levels: each level halves the smaller side.
int ResolutionLevels(int32_t Width, int32_t Height)
{
    // For 640 x 480 the side runs 480, 240, 120, 60, 30 and the count stops at 6. For 9 x 5 it
    // runs 5, 2, 1 and gives 3; a side of 1 leaves a single level.
    int levels = 1;
    for (int32_t side = std::min(Width, Height); side >= 2 && levels < 6; side /= 2)
        ++levels;
    return levels;
}

void SetRateAndOrder(opj_cparameters_t& Parameters, const TIOParamsVals& Params, int32_t Width, int32_t Height,
                     uint32_t Components)
{
    // One quality layer, with its size steered by the rate in tcp_rates[0]; cp_disto_alloc makes
    // the encoder heed that rate.
    Parameters.tcp_numlayers = 1;
    Parameters.cp_disto_alloc = 1;
    // A rate of 0.1 becomes a ratio of 10. WriteJ2K has already refused rates that are not above
    // zero, so the division is defined.
    if (Params.J2000_Rate < 1.0) {
        // The rate is the fraction of the uncompressed size kept; the encoder wants the ratio.
        Parameters.tcp_rates[0] = static_cast<float>(1.0 / Params.J2000_Rate);
        Parameters.irreversible = 1;
    } else {
        Parameters.tcp_rates[0] = 0; // lossless
        // Lossless needs the reversible wavelet; the irreversible one rounds and could not give
        // the samples back exactly.
        Parameters.irreversible = 0;
    }
    Parameters.prog_order = Params.J2000_ScalableBy == ioJ2000_Resolution ? OPJ_RLCP : OPJ_LRCP;
    Parameters.numresolution = ResolutionLevels(Width, Height);
    // The colour transform works on the first three components, so an opacity component is left
    // out of it and grey cannot use it.
    Parameters.tcp_mct = Components >= 3 ? 1 : 0;
}

bool Encode(TStream* Stream, opj_image_t& Image, opj_cparameters_t& Parameters, int32_t Format, TProgressRec& Progress)
{
    // Declared before the stream so that it is destroyed after it: the callbacks reach the link
    // through a plain pointer.
    TStreamLink link{Stream, Stream->GetPosition(), &Progress, false};
    TOpjStream stream = MakeWriteStream(link);
    // Any Format other than kJ2KWriteCodeStream gives a JP2 file.
    TCodec codec(opj_create_compress(Format == kJ2KWriteCodeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!stream || !codec)
        return false;
    SilenceCodec(codec.get());
    // The library requires this order, and the first failure skips the rest. WriteFailed is read
    // last because buffered bytes may reach the stream as late as opj_end_compress.
    return opj_setup_encoder(codec.get(), &Parameters, &Image) != OPJ_FALSE &&
           opj_start_compress(codec.get(), &Image, stream.get()) != OPJ_FALSE &&
           opj_encode(codec.get(), stream.get()) != OPJ_FALSE &&
           opj_end_compress(codec.get(), stream.get()) != OPJ_FALSE && !link.WriteFailed;
}

void WriteJ2K(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, int32_t Format)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    // A one-bit picture overrides the caller's options, and the change stays visible in Params.
    // This has to come before bits is read and checked below.
    if (Bitmap.GetPixelFormat() == cv1g) {
        Params.BitsPerSample = 1;
        Params.J2000_ColorSpace = ioJ2000_GRAYLEV;
    } else if (Bitmap.GetPixelFormat() != cv24RGB) {
        return qm::SetAborted(Progress);
    }
    const int32_t bits = Params.BitsPerSample;
    // Written as a negation so that a NaN rate is refused as well.
    if (width < 1 || height < 1 || bits < 1 || bits > 16 || !(Params.J2000_Rate > 0))
        return qm::SetAborted(Progress);

    const bool grey = Params.J2000_ColorSpace == ioJ2000_GRAYLEV;
    // Grey output drops any alpha channel; only RGB looks for transparency.
    const uint32_t count = grey ? 1 : (HasPartialAlpha(Bitmap) ? 4 : 3);
    TImage image = MakeImage(width, height, bits, count, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!image)
        return qm::SetAborted(Progress);
    // In a JP2 file this mark is what ChooseComponents later sees as opacity. A bare code stream
    // has no place for it, and there the reader takes the component after the three colours
    // instead.
    if (count == 4)
        image->comps[3].alpha = 1; // the opacity channel's definition

    // Height is at least 1 here. With 200 rows each one counts for 0.5 percent.
    Progress.PercentFactor = 100.0 / height;
    Progress.Done = 0;
    const TSampleScale scale(bits);
    const bool filled = grey ? FillGrey(Bitmap, *image, scale, Progress) : FillRGB(Bitmap, *image, scale, Progress);
    if (!filled)
        return;
    opj_cparameters_t parameters;
    // The defaults fill the whole structure, so they must come before SetRateAndOrder, which
    // changes only some fields.
    opj_set_default_encoder_parameters(&parameters);
    SetRateAndOrder(parameters, Params, width, height, count);
    if (!Encode(Stream, *image, parameters, Format, Progress))
        qm::SetAborted(Progress);
}

} // namespace
} // namespace qm::j2k_writer

void J2KWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, int32_t Format)
{
    // Running out of memory becomes an abort; other exceptions pass to the caller. The owning
    // handles release the library's objects either way.
    try {
        qm::j2k_writer::WriteJ2K(Stream, Bitmap, Params, Progress, Format);
    } catch (const std::bad_alloc&) {
        qm::SetAborted(Progress);
    }
}
