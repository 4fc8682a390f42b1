// The JPEG reader: the library's decoding into a TCVBitmap (scaled, grey, RGB, raw YCbCr, CMYK), the parameters
// and markers of a load, their metadata, and the embedded ICC profile.
#include "codecs/jpeg/jpeg.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/colour_conversion.h"
#include "codecs/exif/exif_reader.h"
#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_library.h"
#include "codecs/jpeg/xmp_markers.h"
#include "codecs/params/colour_profiles.h"
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "core/base/numeric.h"
#include "core/base/progress.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace qm::jpeg_reader {
namespace {

using namespace qm::jpeg;

// The decompressor and its error record: plain data, so that a jump out of the library skips no destructor.
struct TDecoder
{
    jpeg_decompress_struct Info;
    TJpegErrorManager Err;
};

// What one read shares between its steps.
struct TReadState
{
    TStream* Stream = nullptr;
    TCVBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
    TProgressRec* Progress = nullptr;
    std::atomic<bool>* Abort = nullptr;
    TJpegReadOptions Options;
    int64_t DataBytes = 0;      // from the JPEG start to the stream's end
    bool ColourManaged = false; // the input profile converts RGB and CMYK rows
    J_COLOR_SPACE FileSpace = JCS_UNKNOWN;
    bool Started = false; // decompression started
    int32_t Rows = 0;     // rows read (the loop's count)
};

bool Aborted(const TReadState& S)
{
    return S.Abort->load(std::memory_order_relaxed);
}

void Fail(TReadState& S)
{
    S.Abort->store(true);
}

// ------------------------------------------------------------------------------------------ header to params

// What a file colour space gives the parameters, and the output colour space to ask for. RGB output is asked
// for in the blue-green-red order of TRGB, so that no row needs swapping.
struct TColourSpaceRow
{
    J_COLOR_SPACE File;
    TIOJPEGColorspace Space;
    int32_t SamplesPerPixel;
    J_COLOR_SPACE Output;
};

constexpr TColourSpaceRow kColourSpaces[] = {
    {JCS_GRAYSCALE, ioJPEG_GRAYLEV, 1, JCS_GRAYSCALE},
    {JCS_RGB, ioJPEG_RGB, 3, JCS_EXT_BGR},
    {JCS_YCbCr, ioJPEG_YCbCr, 3, JCS_EXT_BGR},
    {JCS_CMYK, ioJPEG_CMYK, 4, JCS_CMYK},
    {JCS_YCCK, ioJPEG_YCbCrK, 4, JCS_CMYK},
};

// Any other file colour space leaves the parameters as they were and is output as it stands.
void TakeColourSpace(jpeg_decompress_struct& Info, TIOParamsVals& Params, bool RawYCbCr)
{
    Info.out_color_space = Info.jpeg_color_space;
    for (const TColourSpaceRow& row : kColourSpaces)
        if (row.File == Info.jpeg_color_space) {
            Params.JPEG_ColorSpace = row.Space;
            Params.SamplesPerPixel = row.SamplesPerPixel;
            Info.out_color_space = row.Output;
        }
    // Only YCbCr data can be kept unconverted; RGB data (which the library cannot turn into YCbCr) is output as
    // it stands.
    if (RawYCbCr && Info.jpeg_color_space == JCS_YCbCr)
        Info.out_color_space = JCS_YCbCr;
}

// The JFIF density: per inch or aspect only as it stands, per centimetre times 2.54 truncated; a zero
// resolution falls back to the default.
int32_t DensityToDpi(int32_t Unit, int32_t Density, int32_t Default)
{
    int32_t dpi = Density;
    if (Unit == kDensityPerCentimetre)
        dpi = static_cast<int32_t>(Density * 2.54);
    return dpi != 0 ? dpi : Default;
}

// The scale denominator: fixed by JPEG_Scale, or for ioJPEG_AUTOCALC the largest that still gives at least the
// requested size. 0 keeps the library's own.
int32_t ScaleDenominator(const jpeg_decompress_struct& Info, const TIOParamsVals& Params)
{
    switch (Params.JPEG_Scale) {
    case ioJPEG_FULLSIZE:
        return 1;
    case ioJPEG_HALF:
        return 2;
    case ioJPEG_QUARTER:
        return 4;
    case ioJPEG_EIGHTH:
        return 8;
    case ioJPEG_AUTOCALC:
        if (Params.Width <= 0 || Params.Height <= 0)
            return 1;
        for (const int64_t denominator : {8, 4, 2}) {
            if (static_cast<int64_t>(Info.image_width) / denominator >= Params.Width &&
                static_cast<int64_t>(Info.image_height) / denominator >= Params.Height)
                return static_cast<int32_t>(denominator);
        }
        return 1;
    }
    return 0;
}

void TakeHeader(TReadState& S, jpeg_decompress_struct& Info)
{
    TIOParamsVals& params = *S.Params;
    params.BitsPerSample = 8;
    S.FileSpace = Info.jpeg_color_space;
    TakeColourSpace(Info, params, S.Options.RawYCbCr);
    Info.dct_method = JpegDctMethod(params.JPEG_DCTMethod, Info.dct_method);
    params.SetDpiX(DensityToDpi(Info.density_unit, Info.X_density, gDefaultDPIX));
    params.SetDpiY(DensityToDpi(Info.density_unit, Info.Y_density, gDefaultDPIY));
    params.ColorMap.clear();
    params.JPEG_Progressive = Info.progressive_mode != 0;
    params.OriginalWidth = static_cast<int32_t>(Info.image_width);
    params.OriginalHeight = static_cast<int32_t>(Info.image_height);
    const int32_t denominator = ScaleDenominator(Info, params);
    if (denominator > 0) {
        Info.scale_num = 1;
        Info.scale_denom = static_cast<unsigned int>(denominator);
    }
    params.JPEG_Scale_Used = static_cast<int32_t>(Info.scale_denom);
}

// ------------------------------------------------------------------------------------------------ the rows

// The bitmap's format for the output colour space; cvnull leaves the bitmap untouched.
TCVPixelFormat BitmapFormat(J_COLOR_SPACE Output, bool Native)
{
    if (!Native)
        return cv24RGB;
    switch (Output) {
    case JCS_GRAYSCALE:
        return cv8g;
    case JCS_CMYK:
        return cvCMYK;
    case JCS_EXT_BGR:
    case JCS_YCbCr:
        return cv24RGB;
    default:
        return cvnull;
    }
}

// Reads one row into Target; false when the library failed.
bool ReadRow(TDecoder& D, uint8_t* Target)
{
    JSAMPROW row = Target;
    return JpegProtected(D.Err, [&] { jpeg_read_scanlines(&D.Info, &row, 1); });
}

// One output row into the bitmap row Row, through Buffer where the row needs work before it fits.
bool DecodeRow(TReadState& S, TDecoder& D, std::vector<uint8_t>& Buffer)
{
    TCVBitmap& bitmap = *S.Bitmap;
    const auto width = static_cast<int32_t>(D.Info.output_width);
    const bool rgbRow = bitmap.GetPixelFormat() == cv24RGB;
    switch (D.Info.out_color_space) {
    case JCS_GRAYSCALE: {
        if (!rgbRow)
            return ReadRow(D, bitmap.GetScanLine(S.Rows));
        if (!ReadRow(D, Buffer.data()))
            return false;
        uint8_t* out = bitmap.GetScanLine(S.Rows);
        for (int32_t x = 0; x < width; ++x, out += 3)
            out[0] = out[1] = out[2] = Buffer[static_cast<size_t>(x)];
        return true;
    }
    case JCS_EXT_BGR:
        if (!S.ColourManaged)
            return ReadRow(D, bitmap.GetScanLine(S.Rows));
        if (!ReadRow(D, Buffer.data()))
            return false;
        CVConvertColorFunction(Buffer.data(), cvcmsBGR, bitmap.GetScanLine(S.Rows), cvcmsBGR, width,
                               CVColourProfilesOf(S.Params));
        return true;
    case JCS_YCbCr:
        return ReadRow(D, bitmap.GetScanLine(S.Rows));
    case JCS_CMYK: {
        if (!rgbRow)
            return ReadRow(D, bitmap.GetScanLine(S.Rows));
        if (!ReadRow(D, Buffer.data()))
            return false;
        if (S.Options.InvertCMYK)
            for (size_t i = 0; i < static_cast<size_t>(width) * 4; ++i)
                Buffer[i] = static_cast<uint8_t>(255 - Buffer[i]);
        CVConvertColorFunction(Buffer.data(), cvcmsCMYK, bitmap.GetScanLine(S.Rows), cvcmsBGR, width,
                               CVColourProfilesOf(S.Params));
        return true;
    }
    default:
        // A colour space the picture model has no row for: nothing is read.
        return true;
    }
}

// Every row up to MaxLines, progress after each (a value when it changes), the abort flag checked after each.
void DecodeRows(TReadState& S, TDecoder& D)
{
    const auto width = static_cast<int32_t>(D.Info.output_width);
    const auto height = static_cast<int32_t>(D.Info.output_height);
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * 4);
    TCVBitmap& bitmap = *S.Bitmap;
    const TCVPixelFormat format = BitmapFormat(D.Info.out_color_space, S.Options.NativePixelFormat);
    if (format != cvnull && !bitmap.Allocate(width, height, format)) {
        Fail(S);
        return;
    }
    int32_t maxLines = S.Options.MaxLines == -1 ? bitmap.GetHeight() : S.Options.MaxLines;
    TProgressRec& progress = *S.Progress;
    progress.PercentFactor = 100.0 / height;
    progress.Done = 0;
    qm::TChangedProgress report(progress.OnProgress, progress.Sender, progress.PercentFactor);
    // A colour space the picture model has no row for reads nothing, so the library's count never moves: the
    // picture's own height ends that loop.
    while (D.Info.output_scanline < D.Info.output_height && S.Rows < height && S.Rows < maxLines) {
        if (!DecodeRow(S, D, buffer))
            return;
        ++S.Rows;
        ++progress.Done;
        report.Report(progress.Done);
        if (Aborted(S))
            return;
    }
    if (S.Rows < maxLines)
        Fail(S);
}

// ------------------------------------------------------------------------------------------ the decoding

void SaveMarkers(jpeg_decompress_struct& Info)
{
    jpeg_save_markers(&Info, JPEG_COM, kMarkerSaveLimit);
    for (int code = JPEG_APP0; code <= JPEG_APP0 + 15; ++code)
        jpeg_save_markers(&Info, code, kMarkerSaveLimit);
}

// Header, parameters and, unless a preview, the rows. Returns when done or at the first failure.
void Decode(TReadState& S, TDecoder& D, TJpegSource& Source, TStream* TablesStream)
{
    if (TablesStream && TablesStream != S.Stream) {
        Source.Bind(&D.Info, TablesStream, S.Abort);
        if (!JpegProtected(D.Err, [&] { jpeg_read_header(&D.Info, FALSE); }))
            return;
    }
    Source.Bind(&D.Info, S.Stream, S.Abort);
    if (!JpegProtected(D.Err, [&] {
            SaveMarkers(D.Info);
            jpeg_read_header(&D.Info, TRUE);
        }))
        return;
    TakeHeader(S, D.Info);
    TIOParamsVals& params = *S.Params;
    if (S.Options.Preview) {
        params.Width = static_cast<int32_t>(D.Info.image_width);
        params.Height = static_cast<int32_t>(D.Info.image_height);
        return;
    }
    // A progressive file keeps every coefficient of the whole picture, two bytes each: that is what the
    // stream must be able to stand for before the library allocates it.
    qm::TCodecAllocation allocation;
    allocation.Width = D.Info.image_width;
    allocation.Height = D.Info.image_height;
    allocation.BitsPerPixel = 16 * std::max(D.Info.num_components, 2);
    allocation.BytesLeft = S.DataBytes;
    allocation.MaxExpansion = qm::kPackedDataExpansion;
    if (!qm::CheckCodecAllocation(*S.Progress, allocation)) {
        Fail(S);
        return;
    }
    if (!JpegProtected(D.Err, [&] { jpeg_start_decompress(&D.Info); }))
        return;
    S.Started = true;
    params.Width = static_cast<int32_t>(D.Info.output_width);
    params.Height = static_cast<int32_t>(D.Info.output_height);
    DecodeRows(S, D);
}

// The kept markers in file order, without the first APP0 (the JFIF header the writer makes again).
void CollectMarkers(const jpeg_decompress_struct& Info, TCVMarkerList& List)
{
    List.Clear();
    bool jfifSkipped = false;
    for (jpeg_saved_marker_ptr m = Info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 && !jfifSkipped) {
            jfifSkipped = true;
            continue;
        }
        List.AddMarker(m->marker, m->data, static_cast<uint16_t>(m->data_length));
    }
}

void DeleteMarkers(TCVMarkerList& List, uint8_t Type)
{
    for (int32_t i = List.GetCount() - 1; i >= 0; --i)
        if (List.GetMarkerType(i) == Type)
            List.DeleteMarker(i);
}

// Markers, the applied profile, the end of the decompression and the warnings: after every read that created a
// decompressor, whatever happened.
void Finish(TReadState& S, TDecoder& D)
{
    TIOParamsVals& params = *S.Params;
    CollectMarkers(D.Info, params.JPEG_MarkerList);
    if (S.Options.DropAppliedICC && S.ColourManaged && params.InputICC->IsTransforming()) {
        params.InputICC->FreeTransform();
        DeleteMarkers(params.JPEG_MarkerList, kAPP2);
    }
    if (S.Started && !Aborted(S)) {
        // Rows left unread (a read limited by MaxLines) end here without an error.
        D.Err.AbortFlag = nullptr;
        JpegProtected(D.Err, [&] { jpeg_finish_decompress(&D.Info); });
    }
    jpeg_destroy_decompress(&D.Info);
    if (D.Err.Pub.num_warnings != 0) {
        params.JPEG_WarningTot = static_cast<int32_t>(D.Err.Pub.num_warnings);
        params.JPEG_WarningCode = D.Err.WarningCode;
    }
}

// The resolution after the EXIF fields: a JFIF header that gives only the aspect (1 and 1) yields to the EXIF
// resolution; otherwise the JFIF values stand and are mirrored into the EXIF fields. The EXIF page comes through
// the TIFF reader, which already turns a resolution per centimetre into one per inch (the unit field keeps 3), so
// it is taken as it stands: scaling it by 2.54 again would count the centimetres twice.
void TakeExifResolution(TIOParamsVals& Params)
{
    if (Params.GetDpiX() == 1 && Params.GetDpiY() == 1) {
        Params.SetDpiX(qm::TruncToInt32(Params.GetEXIF_XResolution()));
        Params.SetDpiY(qm::TruncToInt32(Params.GetEXIF_YResolution()));
    } else {
        Params.SetDpiX(Params.GetDpiX());
        Params.SetDpiY(Params.GetDpiY());
    }
}

// IPTC, EXIF and XMP from the first marker of each that holds them; the EXIF block brings the resolution and,
// when asked, the picture's upright turn.
void LoadMetadata(TIOParamsVals& Params, TCVBitmap& Bitmap)
{
    TCVMarkerList& list = Params.JPEG_MarkerList;
    bool iptc = false;
    bool exif = false;
    bool xmp = false;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const uint8_t type = list.GetMarkerType(i);
        const uint8_t* data = list.GetMarkerData(i);
        const int32_t length = list.GetMarkerLength(i);
        if (!iptc && type == kAPP13 && Params.IPTC_Info.LoadFromStandardBuffer(data, length))
            iptc = true;
        if (!exif && type == kAPP1 && LoadEXIFFromStandardBuffer(data, length, Params)) {
            exif = true;
            TakeExifResolution(Params);
            if (Params.JPEG_EnableAdjustOrientation)
                CVAdjustEXIFOrientation(Bitmap, Params.GetEXIF_Orientation());
        }
        if (!xmp && type == kAPP1 && CVFindXMPFromJpegTag(data, length))
            xmp = CVLoadXMPFromJpegTag(data, length, &Params);
    }
}

int32_t ReadBody(TStream* Stream, TStream* TablesStream, TCVBitmap& Bitmap, TIOParamsVals& Params,
                 TProgressRec& Progress, const TJpegReadOptions& Options)
{
    std::atomic<bool> ownFlag{false};
    TReadState state;
    state.Stream = Stream;
    state.Bitmap = &Bitmap;
    state.Params = &Params;
    state.Progress = &Progress;
    state.Abort = Progress.AbortFlag ? Progress.AbortFlag : &ownFlag;
    state.Options = Options;

    Params.JPEG_WarningTot = 0;
    Params.JPEG_WarningCode = 0;
    const int64_t start = JpegTryStream(Stream);
    if (start < 0) {
        Fail(state);
        return 0;
    }
    Stream->SetPosition(start);
    state.DataBytes = qm::StreamBytesLeft(Stream);
    if (Options.ReadICC)
        CVGetJpegICC(Stream, Params);
    state.ColourManaged = cvgEnableCMS && Params.InputICC != nullptr;

    TJpegSource source;
    TDecoder decoder;
    std::memset(&decoder.Info, 0, sizeof decoder.Info);
    decoder.Info.err = InitJpegErrorManager(decoder.Err, state.Abort);
    // Destroyed on every way out, a progress listener's exception included (Finish destroys it first on the
    // ordinary way; destroying twice is harmless).
    const auto destroy = [](TDecoder* D) { jpeg_destroy_decompress(&D->Info); };
    const std::unique_ptr<TDecoder, decltype(destroy)> owner(&decoder, destroy);
    if (JpegProtected(decoder.Err,
                      [&] { jpeg_CreateDecompress(&decoder.Info, JPEG_LIB_VERSION, sizeof decoder.Info); }) &&
        !Aborted(state))
        Decode(state, decoder, source, TablesStream);
    Finish(state, decoder);
    // The stream ended inside a scan: the library completed the picture with its own fill, so the rows past the
    // cut are not the file's. The picture stays, and the caller learns that it is incomplete.
    if (source.RanDry() && decoder.Err.HitMarkerInScan)
        state.Abort->store(true);
    if (Options.LoadMetadata)
        LoadMetadata(Params, Bitmap);
    return Options.Preview || Aborted(state) ? 0 : state.Rows;
}

// ---------------------------------------------------------------------------------------------- ICC profile

// Reads exactly Count bytes; false at the stream's end.
bool ReadBytes(TStream* Stream, void* Buffer, int32_t Count)
{
    return Stream->Read(Buffer, Count) == Count;
}

// The ICC chunks of the APP2 markers between the start of the data and the frame header, by chunk number, and
// their count. Where the markers cannot be walked further the walk ends, keeping the chunks found so far.
void GatherICCChunks(TStream* Stream, std::vector<std::vector<uint8_t>>& Chunks, int32_t& Count)
{
    std::array<uint8_t, 2> soi{};
    if (!ReadBytes(Stream, soi.data(), 2) || soi[0] != kMarkerPrefix || soi[1] != kSOI)
        return;
    for (;;) {
        uint8_t code = 0;
        if (!ReadBytes(Stream, &code, 1) || code != kMarkerPrefix)
            return;
        while (code == kMarkerPrefix) // fill bytes before the code
            if (!ReadBytes(Stream, &code, 1))
                return;
        if (IsStandalone(code))
            continue;
        if (code == kSOS || IsFrameHeader(code))
            return;
        std::array<uint8_t, 2> lengthBytes{};
        if (!ReadBytes(Stream, lengthBytes.data(), 2))
            return;
        const int32_t payload = (lengthBytes[0] << 8 | lengthBytes[1]) - 2;
        if (payload < 0 || payload > qm::StreamBytesLeft(Stream))
            return;
        if (code != kAPP2 || payload < kICCChunkHeader) {
            Stream->Seek(payload, soCurrent);
            continue;
        }
        std::vector<uint8_t> data(static_cast<size_t>(payload));
        if (!ReadBytes(Stream, data.data(), payload))
            return;
        if (std::memcmp(data.data(), kICCSignature.data(), kICCSignature.size()) != 0)
            continue;
        const int32_t number = data[12];
        const int32_t count = data[13];
        if (Count == 0)
            Count = count;
        if (count != Count || number < 1 || number > count)
            continue; // a chunk that does not belong to the profile begun
        Chunks.resize(static_cast<size_t>(count));
        Chunks[static_cast<size_t>(number - 1)].assign(data.begin() + kICCChunkHeader, data.end());
    }
}

} // namespace
} // namespace qm::jpeg_reader

void CVGetJpegICC(TStream* Stream, TIOParamsVals& Params)
{
    using namespace qm::jpeg_reader;
    std::vector<std::vector<uint8_t>> chunks;
    int32_t count = 0;
    const int64_t start = Stream->GetPosition();
    try {
        GatherICCChunks(Stream, chunks, count);
    } catch (const std::exception&) {
        // A stream that fails while being walked holds no usable profile.
        chunks.clear();
    }
    Stream->SetPosition(start);
    if (chunks.empty() || std::any_of(chunks.begin(), chunks.end(), [](const auto& c) { return c.empty(); }))
        return;
    std::vector<uint8_t> profile;
    for (const auto& chunk : chunks)
        profile.insert(profile.end(), chunk.begin(), chunk.end());
    Params.GetInputICC()->LoadFromBuffer(profile.data(), static_cast<int32_t>(profile.size()));
}

int32_t ReadJPegStream(TStream* Stream, TStream* TablesStream, TCVBitmap& Bitmap, TIOParamsVals& Params,
                       TProgressRec& Progress, const TJpegReadOptions& Options)
{
    using namespace qm::jpeg_reader;
    if (!Params.GetJPEG_GetExifThumbnail())
        return ReadBody(Stream, TablesStream, Bitmap, Params, Progress, Options);

    // The EXIF thumbnail instead of the picture: the markers first, then the picture only when there is none.
    if (Params.EXIF_Bitmap)
        Params.EXIF_Bitmap->FreeImage(true);
    Params.SetJPEG_GetExifThumbnail(false);
    const int32_t width = Params.Width;
    const int32_t height = Params.Height;
    const int64_t start = Stream->GetPosition();
    TJpegReadOptions probe = Options;
    probe.Preview = true;
    probe.LoadMetadata = true;
    probe.ReadICC = false;
    probe.MaxLines = -1;
    probe.NativePixelFormat = Params.IsNativePixelFormat;
    ReadBody(Stream, TablesStream, Bitmap, Params, Progress, probe);
    // Back to where the data starts (not the stream's first byte: the JPEG may be embedded in other data).
    Stream->SetPosition(start);
    Params.SetJPEG_GetExifThumbnail(true);
    if (Params.EXIF_Bitmap && !Params.EXIF_Bitmap->IsEmpty()) {
        Bitmap.Assign(Params.EXIF_Bitmap.get());
        return 0;
    }
    Params.Width = width;
    Params.Height = height;
    return ReadBody(Stream, TablesStream, Bitmap, Params, Progress, Options);
}
