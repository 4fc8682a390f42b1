// The JPEG writer: a cv24RGB picture (any other format is converted first) compressed by the library with the
// JPEG_ options of the save and the markers of JPEG_MarkerList.
#include "codecs/jpeg/jpeg.h"

#include "codecs/common/colour_conversion.h"
#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_library.h"
#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qm::jpeg_writer {
namespace {

using namespace qm::jpeg;

// The compressor and its error record: plain data, so that a jump out of the library skips no destructor.
struct TEncoder
{
    jpeg_compress_struct Info;
    TJpegErrorManager Err;
};

// What the library is given and what it writes, by JPEG_ColorSpace. RGB input is given in the blue-green-red
// order of the bitmap's rows, so that no row needs swapping.
struct TColourChoice
{
    J_COLOR_SPACE Input;
    int Components;
    J_COLOR_SPACE Written;
};

TColourChoice ChooseColour(TIOJPEGColorspace Space)
{
    switch (Space) {
    case ioJPEG_GRAYLEV:
        return {JCS_EXT_BGR, 3, JCS_GRAYSCALE};
    case ioJPEG_YCbCr:
        return {JCS_EXT_BGR, 3, JCS_YCbCr};
    case ioJPEG_CMYK:
        return {JCS_CMYK, 4, JCS_CMYK};
    case ioJPEG_YCbCrK:
        return {JCS_CMYK, 4, JCS_YCCK};
    default:
        return {JCS_EXT_BGR, 3, JCS_RGB};
    }
}

// A resolution for the 16-bit JFIF density: the default when none is given, held to what the field can say.
UINT16 Density(int32_t Dpi, int32_t Default)
{
    return static_cast<UINT16>(std::clamp(Dpi > 0 ? Dpi : Default, 1, 65535));
}

// The chroma sampling of the luminance component; the colour components stay 1 by 1.
void SetSubsampling(jpeg_compress_struct& Info, TIOJPEGCromaSubsampling Subsampling)
{
    jpeg_component_info* c = Info.comp_info;
    switch (Subsampling) {
    case ioJPEG_MEDIUM:
        c[0].h_samp_factor = 2;
        c[0].v_samp_factor = 1;
        break;
    case ioJPEG_HIGH:
        c[0].h_samp_factor = 2;
        c[0].v_samp_factor = 2;
        break;
    case ioJPEG_NONE:
        c[0].h_samp_factor = 1;
        c[0].v_samp_factor = 1;
        break;
    }
    for (int i = 1; i < 3; ++i)
        c[i].h_samp_factor = c[i].v_samp_factor = 1;
}

// Everything between the defaults and the start of compression. Runs inside the jump frame.
void Configure(jpeg_compress_struct& Info, const TIOParamsVals& Params, int32_t Width, int32_t Height)
{
    const TColourChoice colour = ChooseColour(Params.JPEG_ColorSpace);
    Info.image_width = static_cast<JDIMENSION>(Width);
    Info.image_height = static_cast<JDIMENSION>(Height);
    Info.input_components = colour.Components;
    Info.in_color_space = colour.Input;
    jpeg_set_defaults(&Info);
    jpeg_set_colorspace(&Info, colour.Written);
    Info.density_unit = kDensityPerInch;
    Info.X_density = Density(Params.GetDpiX(), gDefaultDPIX);
    Info.Y_density = Density(Params.GetDpiY(), gDefaultDPIY);
    Info.dct_method = JpegDctMethod(Params.JPEG_DCTMethod, Info.dct_method);
    Info.optimize_coding = Params.JPEG_OptimalHuffman ? TRUE : FALSE;
    Info.smoothing_factor = std::clamp(Params.JPEG_Smooth, 0, 100);
    jpeg_set_quality(&Info, Params.JPEG_Quality, TRUE);
    if (Params.JPEG_ColorSpace == ioJPEG_YCbCr)
        SetSubsampling(Info, Params.JPEG_CromaSubsampling);
    if (Params.JPEG_ColorSpace == ioJPEG_CMYK)
        Info.write_JFIF_header = TRUE;
    if (Params.JPEG_Progressive)
        jpeg_simple_progression(&Info);
    jpeg_start_compress(&Info, TRUE);
}

// The markers of the list, sorted, each with its type and payload; APP14 is the library's own.
void WriteMarkers(jpeg_compress_struct& Info, const TCVMarkerList& List)
{
    for (int32_t i = 0; i < List.GetCount(); ++i) {
        const uint8_t type = List.GetMarkerType(i);
        if (type != kAPP14)
            jpeg_write_marker(&Info, type, List.GetMarkerData(i), static_cast<unsigned>(List.GetMarkerLength(i)));
    }
}

// The most source bytes one batch of rows spans: enough rows per call that the calls and their jump frames cost
// nothing beside the compression, few enough that the CMYK batch buffer stays small.
constexpr size_t kBatchBytes = size_t{1} << 20;

// The row after the batch that starts at First. Batches end where row by row the first report would go out and
// then where the reported percentage changes, so that a listener hears every value when it would have and the
// abort flag is looked at right after; else at the picture's end or after MaxRows rows.
int32_t BatchEnd(int32_t First, int32_t Height, int32_t MaxRows, double PercentFactor)
{
    if (First == 0)
        return 1;
    const int32_t limit = std::min(Height, First + MaxRows);
    const int32_t percent = qm::ProgressPercent(First, PercentFactor);
    int32_t end = First + 1;
    while (end < limit && qm::ProgressPercent(end, PercentFactor) == percent)
        ++end;
    return end;
}

// Every row, top first, handed over in batches of the picture's own rows (CMYK rows converted into one buffer);
// progress after each batch (a value when it changes); the abort flag stops the loop. False when the library
// failed.
bool WriteRows(TEncoder& E, TCVBitmap& Bitmap, TProgressRec& Progress, const std::atomic<bool>& Abort)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const bool cmyk = E.Info.in_color_space == JCS_CMYK;
    const size_t rowBytes = static_cast<size_t>(width) * (cmyk ? 4 : 3);
    const auto maxRows =
        static_cast<int32_t>(std::clamp<size_t>(kBatchBytes / rowBytes, 1, static_cast<size_t>(height)));
    std::vector<uint8_t> conversion(cmyk ? rowBytes * static_cast<size_t>(maxRows) : 0);
    std::vector<JSAMPROW> rows(static_cast<size_t>(maxRows));
    Progress.PercentFactor = 100.0 / height;
    Progress.Done = 0;
    qm::TChangedProgress report(Progress.OnProgress, Progress.Sender, Progress.PercentFactor);
    while (E.Info.next_scanline < E.Info.image_height) {
        const auto first = static_cast<int32_t>(E.Info.next_scanline);
        const int32_t end = BatchEnd(first, height, maxRows, Progress.PercentFactor);
        for (int32_t y = first; y < end; ++y) {
            uint8_t* source = Bitmap.GetScanLine(y);
            JSAMPROW& row = rows[static_cast<size_t>(y - first)];
            row = source;
            if (cmyk) {
                row = conversion.data() + rowBytes * static_cast<size_t>(y - first);
                CVConvertColorFunction(source, cvcmsBGR, row, cvcmsCMYK, width, {});
            }
        }
        const auto count = static_cast<JDIMENSION>(end - first);
        if (!JpegProtected(E.Err, [&] { jpeg_write_scanlines(&E.Info, rows.data(), count); }))
            return false;
        Progress.Done = end;
        report.Report(Progress.Done);
        if (Abort.load(std::memory_order_relaxed))
            break;
    }
    return true;
}

// The compression from the compressor's creation to its end; false when the library failed.
bool Compress(TEncoder& E, TJpegDestination& Destination, TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params,
              TProgressRec& Progress, std::atomic<bool>& Abort)
{
    if (!JpegProtected(E.Err, [&] { jpeg_CreateCompress(&E.Info, JPEG_LIB_VERSION, sizeof E.Info); }))
        return false;
    Destination.Bind(&E.Info, Stream, &Abort);
    if (Abort.load())
        return true;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    if (!JpegProtected(E.Err, [&] { Configure(E.Info, Params, width, height); }))
        return false;
    Params.JPEG_MarkerList.Sort();
    if (!JpegProtected(E.Err, [&] { WriteMarkers(E.Info, Params.JPEG_MarkerList); }))
        return false;
    if (!WriteRows(E, Bitmap, Progress, Abort))
        return false;
    if (!Abort.load())
        return JpegProtected(E.Err, [&] { jpeg_finish_compress(&E.Info); });
    return true;
}

} // namespace
} // namespace qm::jpeg_writer

void WriteJPegStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    using namespace qm::jpeg_writer;
    std::atomic<bool> ownFlag{false};
    std::atomic<bool>& abort = Progress.AbortFlag ? *Progress.AbortFlag : ownFlag;
    TCVBitmap* source = &Bitmap;
    std::unique_ptr<TCVBitmap> copy;
    if (Bitmap.GetPixelFormat() != cv24RGB) {
        copy = std::make_unique<TCVBitmap>();
        copy->Assign(&Bitmap);
        if (!copy->ConvertToPixelFormat(cv24RGB)) {
            abort.store(true);
            return;
        }
        source = copy.get();
    }
    if (source->GetWidth() == 0 || source->GetHeight() == 0) {
        abort.store(true);
        return;
    }
    TJpegDestination destination;
    TEncoder encoder;
    std::memset(&encoder.Info, 0, sizeof encoder.Info);
    encoder.Info.err = InitJpegErrorManager(encoder.Err, &abort);
    // Destroyed on every way out, a progress listener's exception included (destroying twice is harmless).
    const auto destroy = [](TEncoder* E) { jpeg_destroy_compress(&E->Info); };
    const std::unique_ptr<TEncoder, decltype(destroy)> owner(&encoder, destroy);
    const bool completed = Compress(encoder, destination, Stream, *source, Params, Progress, abort);
    jpeg_destroy_compress(&encoder.Info);
    if (!completed)
        throw ECVJpegException(JpegErrorText(encoder.Err));
}
