// The TIFF reader's directory stage: the header, the walk to the page, its tags and what they say about the
// picture, the parameters filled from them, the pixel format and the hand-over to the strip stage.
#include "codecs/tiff/tiff.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/row_padding.h"
#include "codecs/exif/exif_reader.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_internal.h"
#include "codecs/tiff/tiff_tag_numbers.h"
#include "core/base/io_globals.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/streams.h"

#include <array>
#include <cmath>
#include <cstring>

using qm::tiff::TTIFFVars;

namespace {

// The largest side of a page read as an EXIF thumbnail.
constexpr int32_t kLargestThumbnailSide = 400;

void Abort(TProgressRec& Progress)
{
    qm::SetAborted(Progress);
}

// Reads the header at the stream's position into Env; the first-directory offset, or -1 for a bad mark or a
// version other than 42 (BigTIFF, version 43, has 8-byte offsets this reader does not walk).
int64_t ReadHeader(TStream* Stream, TTIFFEnv& Env)
{
    std::array<uint8_t, 8> header{};
    if (Stream->Read(header.data(), 8) != 8)
        return -1;
    if (header[0] == 'I' && header[1] == 'I')
        Env.LittleEndian = true;
    else if (header[0] == 'M' && header[1] == 'M')
        Env.LittleEndian = false;
    else
        return -1;
    uint16_t version = 0;
    std::memcpy(&version, header.data() + 2, 2);
    if (TIFFSwap16(version, Env.LittleEndian) != 42)
        return -1;
    uint32_t first = 0;
    std::memcpy(&first, header.data() + 4, 4);
    return TIFFSwap32(first, Env.LittleEndian);
}

TIOTIFFCompression CompressionValue(int32_t Compression, int64_t T4Options)
{
    switch (Compression) {
    case 1:
        return ioTIFF_UNCOMPRESSED;
    case 2:
        return ioTIFF_CCITT1D;
    case 3:
        return (T4Options & 1) ? ioTIFF_G3FAX2D : ioTIFF_G3FAX1D;
    case 4:
        return ioTIFF_G4FAX;
    case 5:
        return ioTIFF_LZW;
    case 6:
        return ioTIFF_OLDJPEG;
    case 7:
        return ioTIFF_JPEG;
    case 8:
        return ioTIFF_DEFLATE;
    case 32773:
        return ioTIFF_PACKBITS;
    case 32946:
        return ioTIFF_ZIP;
    default:
        return ioTIFF_UNKNOWN;
    }
}

// The palette: 2^bits entries of red, green and blue runs, scaled down from 16 bits when any value needs it.
std::vector<TRGB> ReadPalette(const TTIFFEnv& Env, int32_t Bits)
{
    if (Bits < 1 || Bits > 16)
        return {};
    const size_t entries = size_t{1} << Bits;
    const std::vector<int64_t> values = TIFFReadArrayIntegers(Env, kColorMap);
    if (values.size() < 3 * entries)
        return {};
    int64_t largest = 0;
    for (size_t i = 0; i < 3 * entries; ++i)
        largest = std::max(largest, values[i]);
    const int32_t shift = largest < 256 ? 0 : 8;
    std::vector<TRGB> palette(entries);
    for (size_t i = 0; i < entries; ++i) {
        palette[i].r = static_cast<uint8_t>(values[i] >> shift);
        palette[i].g = static_cast<uint8_t>(values[entries + i] >> shift);
        palette[i].b = static_cast<uint8_t>(values[2 * entries + i] >> shift);
    }
    return palette;
}

// Reads the picture tags; false (abort flag set) when the samples differ in depth.
bool ReadPictureTags(const TTIFFEnv& Env, TTIFFVars& V, TProgressRec& Progress)
{
    const auto size = [&](uint16_t Tag, int64_t Default) {
        return static_cast<int32_t>(std::clamp<int64_t>(TIFFReadSingleValDef(Env, Tag, Default), -1, INT32_MAX));
    };
    V.TileWidth = size(kTileWidth, -1);
    V.TileLength = size(kTileLength, -1);
    // One chosen tile is read as a picture of its own.
    const bool oneTile = V.Params->TIFF_GetTile != -1;
    V.ImageWidth = oneTile ? V.TileWidth : size(kImageWidth, 0);
    V.ImageLength = oneTile ? V.TileLength : size(kImageLength, 0);
    V.SamplesPerPixel = static_cast<int32_t>(TIFFReadSingleValDef(Env, kSamplesPerPixel, 1));
    const std::vector<int64_t> bits = TIFFReadArrayIntegers(Env, kBitsPerSample);
    V.BitsPerSample = bits.empty() ? 1 : static_cast<uint16_t>(bits.back());
    for (int64_t b : bits)
        if (b != bits.front()) {
            Abort(Progress);
            return false;
        }
    const int64_t rows = TIFFReadSingleValDef(Env, kRowsPerStrip, V.ImageLength);
    V.RowsPerStrip = (rows <= 0 || rows >= V.ImageLength) ? V.ImageLength : static_cast<int32_t>(rows);
    V.Photometric = static_cast<int32_t>(TIFFReadSingleValDef(Env, kPhotometric, 2));
    V.PlanarConfig = static_cast<int32_t>(TIFFReadSingleValDef(Env, kPlanarConfig, 1));
    V.Compression = static_cast<int32_t>(TIFFReadSingleValDef(Env, kCompression, 1));
    V.Predictor = static_cast<int32_t>(TIFFReadSingleValDef(Env, kPredictor, 1));
    V.T4Options = TIFFReadSingleValDef(Env, kT4Options, 0);
    V.FillOrder = static_cast<int32_t>(TIFFReadSingleValDef(Env, kFillOrder, 1));
    V.ExtraSamples = TIFFReadArrayIntegers(Env, kExtraSamples);
    if (V.ExtraSamples.size() > 10)
        V.ExtraSamples.resize(10);
    if (TIFFFindTAG(kYCbCrSubSampling, Env) >= 0) {
        V.YCbCrSubH = static_cast<int32_t>(std::clamp<int64_t>(TIFFReadIndexValN(Env, kYCbCrSubSampling, 0), 0, 8));
        V.YCbCrSubV = static_cast<int32_t>(std::clamp<int64_t>(TIFFReadIndexValN(Env, kYCbCrSubSampling, 1), 0, 8));
    }
    V.StripOffsets = TIFFReadArrayIntegers(Env, kStripOffsets);
    V.StripByteCounts = TIFFReadArrayIntegers(Env, kStripByteCounts);
    V.TileOffsets = TIFFReadArrayIntegers(Env, kTileOffsets);
    V.TileByteCounts = TIFFReadArrayIntegers(Env, kTileByteCounts);
    if (V.Compression == 7)
        V.JPEGTables = TIFFReadRawData(Env, kJPEGTables);
    V.JPEGProc = static_cast<int32_t>(TIFFReadSingleValDef(Env, kJPEGProc, 0));
    V.JPEGInterchangeFormat = TIFFReadSingleValDef(Env, kJPEGInterchangeFormat, 0);
    V.JPEGInterchangeLength = TIFFReadSingleValDef(Env, kJPEGInterchangeFormatLength, 0);
    if (V.Photometric == 3)
        V.Palette = ReadPalette(Env, V.BitsPerSample);
    // A bilevel fax page marked RGB is a WhiteIsZero page.
    if (V.SamplesPerPixel == 1 && V.BitsPerSample == 1 && V.Compression >= 1 && V.Compression <= 4 &&
        V.Photometric == 2)
        V.Photometric = 0;
    return true;
}

int32_t ResolutionToDpi(double Value)
{
    return Value > 0 ? static_cast<int32_t>(std::nearbyint(std::min(Value, 1e9))) : 0;
}

void FillResolution(const TTIFFEnv& Env, TIOParamsVals& P)
{
    const int64_t unit = TIFFReadSingleValDef(Env, kResolutionUnit, 2);
    const double factor = unit == 3 ? 2.54 : 1.0;
    const double x = TIFFReadSingleRational(Env, kXResolution) * factor;
    const double y = TIFFReadSingleRational(Env, kYResolution) * factor;
    // A file without resolution takes the default, as every reader does: the view is told through the setters.
    P.SetDpiX(ResolutionToDpi(x) != 0 ? ResolutionToDpi(x) : gDefaultDPIX);
    P.SetDpiY(ResolutionToDpi(y) != 0 ? ResolutionToDpi(y) : gDefaultDPIY);
    // The EXIF setters store truncated values in the resolution too. A 0 they leave there takes the default
    // again, stored alone, so that the EXIF fields keep the file's 0.
    P.SetEXIF_XResolution(x);
    P.SetEXIF_YResolution(y);
    P.StoreDpi(P.GetDpiX() != 0 ? P.GetDpiX() : gDefaultDPIX, P.GetDpiY() != 0 ? P.GetDpiY() : gDefaultDPIY);
    P.EXIF_ResolutionUnit = static_cast<int32_t>(unit);
    P.TIFF_XPos = static_cast<int32_t>(std::clamp(TIFFReadSingleRational(Env, kXPosition) * factor, -1e9, 1e9));
    P.TIFF_YPos = static_cast<int32_t>(std::clamp(TIFFReadSingleRational(Env, kYPosition) * factor, -1e9, 1e9));
}

void FillParams(const TTIFFEnv& Env, const TTIFFVars& V, int32_t PageCount, TIOParamsVals& P)
{
    P.BitsPerSample = V.BitsPerSample;
    P.SamplesPerPixel = V.SamplesPerPixel;
    P.Width = V.ImageWidth;
    P.Height = V.ImageLength;
    P.OriginalWidth = V.ImageWidth;
    P.OriginalHeight = V.ImageLength;
    P.TIFF_ByteOrder = Env.LittleEndian ? ioLittleEndian : ioBigEndian;
    P.SetImageCount(PageCount);
    const auto orientation = static_cast<int32_t>(TIFFReadSingleValDef(Env, kOrientation, 1));
    P.SetTIFF_Orientation(orientation);
    P.TIFF_Compression = CompressionValue(V.Compression, V.T4Options);
    if (V.Photometric >= 0 && V.Photometric <= 6)
        P.TIFF_PhotometIntepret = static_cast<TIOTIFFPhotometInterpret>(V.Photometric);
    else if (V.Photometric == 8)
        P.TIFF_PhotometIntepret = ioTIFF_CIELAB;
    P.TIFF_PlanarConf = V.PlanarConfig;
    P.TIFF_DocumentName = TIFFReadString(Env, kDocumentName);
    P.TIFF_ImageDescription = TIFFReadString(Env, kImageDescription);
    P.TIFF_PageName = TIFFReadString(Env, kPageName);
    P.TIFF_PageNumber = static_cast<int32_t>(TIFFReadIndexValN(Env, kPageNumber, 0));
    P.TIFF_PageCount = static_cast<int32_t>(TIFFReadIndexValN(Env, kPageNumber, 1));
    P.TIFF_FillOrder = V.FillOrder;
    P.SetEXIF_Orientation(orientation);
    qm::tiff::TIFFReadMetadata(Env, P);
    P.ColorMap = V.Palette;
    FillResolution(Env, P);
}

// Puts element Index of the page's SubIFDs in place of the page when it names a directory. Pointers typed as
// directories (13) are offsets like LONG ones.
void LoadSubDirectory(TTIFFEnv& Env, int32_t Index)
{
    const int32_t at = TIFFFindTAG(kSubIFDs, Env);
    if (at < 0)
        return;
    TTIFFEnv asLong = Env;
    asLong.Tags[static_cast<size_t>(at)].Type = cvtLong;
    const int64_t offset = TIFFReadIndexValN(asLong, kSubIFDs, static_cast<uint32_t>(Index));
    int32_t ownChain = 0;
    if (offset > 0)
        TIFFReadIFD(0, offset, Env, ownChain);
}

TCVPixelFormat ChoosePixelFormat(const TTIFFVars& V, bool Native)
{
    const int32_t bits = V.BitsPerSample, samples = V.SamplesPerPixel, ph = V.Photometric;
    if (bits == 1 && samples == 1 && ph != 3)
        return cv1g;
    if (!Native)
        return cv24RGB;
    if (bits == 8 && samples == 1 && ph == 3)
        return cv8p;
    if (bits == 8 && samples == 1 && (ph == 0 || ph == 1))
        return cv8g;
    if (bits == 16 && samples == 1 && (ph == 0 || ph == 1))
        return cv16g;
    if (ph == 5 && ((bits == 8 && samples > 3) || (bits == 16 && samples == 4)))
        return cvCMYK;
    if (bits == 16 && samples == 3 && ph == 2)
        return cv48RGB;
    return cv24RGB;
}

bool HasAlpha(const TTIFFVars& V)
{
    const int32_t s = V.SamplesPerPixel;
    const int64_t firstExtra = V.ExtraSamples.empty() ? 0 : V.ExtraSamples.front();
    return (s == 4 && firstExtra == 2) || (s > 3 && !V.ExtraSamples.empty()) || (s == 2 && V.BitsPerSample == 8) ||
           (s == 4 && V.Photometric == 2);
}

// Allocates the bitmap (through the allocation guard) and, for a page with alpha, the mask; then reads the
// strips or tiles. Old-style JPEG pages of a process other than baseline end the read with the abort flag.
void ReadPixels(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, std::unique_ptr<TCVMask>& AlphaMask,
                TProgressRec& Progress)
{
    const bool tiled = V.TileWidth > 0 || V.TileLength > 0;
    if (V.Compression == 6 || V.SamplesPerPixel < 1 || V.SamplesPerPixel > qm::tiff::kMaxSamplesPerPixel ||
        V.BitsPerSample < 1 || V.BitsPerSample > 16 || (V.StripOffsets.empty() && !(tiled && !V.TileOffsets.empty()))) {
        Abort(Progress);
        return;
    }
    // The decoder's source row, times the rows of a strip or tile, must be one the file can stand for too: the
    // samples may make it far wider than the bitmap row.
    const qm::TCodecAllocation source{tiled ? V.TileWidth : V.ImageWidth, tiled ? V.TileLength : V.RowsPerStrip,
                                      V.SamplesPerPixel * V.BitsPerSample, Env.Stream->GetSize(),
                                      qm::kPackedDataExpansion};
    if (!qm::CheckCodecAllocation(Progress, source))
        return;
    // YCbCr samples outside JPEG data are converted in the one layout the strip stage knows; any other would
    // leave the picture unwritten.
    if (V.Photometric == 6 && V.Compression != 7 && !(V.PlanarConfig == 1 && qm::tiff::TIFFIsYCbCr21(V))) {
        Abort(Progress);
        return;
    }
    // JPEG strips and tiles are decoded to colour pictures of their own and copied as such.
    const TCVPixelFormat format = V.Compression == 7 ? cv24RGB : ChoosePixelFormat(V, V.Params->IsNativePixelFormat);
    const int32_t depth = format == cv1g                     ? 1
                          : format == cv8p || format == cv8g ? 8
                          : format == cv16g                  ? 16
                          : format == cvCMYK                 ? 32
                          : format == cv48RGB                ? 48
                                                             : 24;
    const qm::TCodecAllocation request{V.ImageWidth, V.ImageLength, depth, Env.Stream->GetSize(),
                                       V.Compression == 1 ? qm::kRawDataExpansion : qm::kPackedDataExpansion};
    if (!qm::CheckCodecAllocation(Progress, request))
        return;
    if (!Bitmap.Allocate(V.ImageWidth, V.ImageLength, format)) {
        Abort(Progress);
        return;
    }
    // Rows a short strip never reaches, and the padding of every row, read as zero.
    qm::ClearBitmapRows(Bitmap);
    if (format == cv8p)
        for (size_t i = 0; i < V.Palette.size() && i < 256; ++i)
            Bitmap.SetPalette(static_cast<int32_t>(i), V.Palette[i]);
    if (!V.IgnoreAlpha && HasAlpha(V)) {
        V.Alpha = qm::StartOpaqueMask(AlphaMask, V.ImageWidth, V.ImageLength, Progress);
        if (!V.Alpha)
            return;
    }
    if (tiled)
        qm::tiff::TIFFReadTiles(Env, V, Bitmap, Progress, V.Params->TIFF_GetTile);
    else
        qm::tiff::TIFFReadStrips(Env, V, Bitmap, Progress);
}

// Turns the page upright, its alpha mask with it: the mask goes along as the bitmap's alpha channel for the turn
// and comes back at the turned size.
void TurnUpright(TCVBitmap& Bitmap, TCVMask* Mask, int32_t Orientation)
{
    const bool withMask = Mask && Mask->GetBitsPerPixel() == 8 && Mask->GetWidth() == Bitmap.GetWidth() &&
                          Mask->GetHeight() == Bitmap.GetHeight();
    if (!withMask) {
        CVAdjustEXIFOrientation(Bitmap, Orientation);
        return;
    }
    auto alpha = std::make_unique<TCVBitmap>();
    if (!alpha->Allocate(Mask->GetWidth(), Mask->GetHeight(), cv8g))
        return;
    const auto width = static_cast<size_t>(Mask->GetWidth());
    for (int32_t y = 0; y < Mask->GetHeight(); ++y)
        std::memcpy(alpha->GetScanLine(y), Mask->GetScanLine(y), width);
    std::unique_ptr<TCVBitmap> previous = Bitmap.SetAlphaChannel(std::move(alpha));
    CVAdjustEXIFOrientation(Bitmap, Orientation);
    std::unique_ptr<TCVBitmap> turned = Bitmap.SetAlphaChannel(std::move(previous));
    if (!Mask->AllocateBits(turned->GetWidth(), turned->GetHeight(), 8))
        return;
    for (int32_t y = 0; y < turned->GetHeight(); ++y)
        std::memcpy(Mask->GetScanLine(y), turned->GetScanLine(y), static_cast<size_t>(turned->GetWidth()));
    Mask->SyncFull();
}

} // namespace

void TIFFReadStream(TCVBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* Params,
                    TProgressRec& Progress, bool Preview, std::unique_ptr<TCVMask>& AlphaMask, bool RelativeOffsets,
                    bool IgnoreAlpha, bool IsExifThumbnail)
{
    PageCount = 0;
    TTIFFEnv env;
    env.Stream = Stream;
    env.StreamBase = RelativeOffsets ? Stream->GetPosition() : 0;
    const int64_t first = ReadHeader(Stream, env);
    if (first < 0) {
        Abort(Progress);
        return;
    }
    // A read that finds no page (no directory, a damaged one, an index past the last) fails; counting the pages
    // alone (no picture asked for) does not.
    const bool load = Params != nullptr && Bitmap != nullptr;
    const int32_t page = Params ? Params->TIFF_ImageIndex : -1;
    if (first == 0 || !TIFFReadIFD(page, first, env, PageCount) || !load) {
        if (load)
            Abort(Progress);
        return;
    }
    if (Params->TIFF_SubIndex >= 0)
        LoadSubDirectory(env, Params->TIFF_SubIndex);
    TTIFFVars v;
    v.Params = Params;
    v.IgnoreAlpha = IgnoreAlpha;
    if (!ReadPictureTags(env, v, Progress))
        return;
    FillParams(env, v, PageCount, *Params);
    if ((v.ImageWidth <= 0 || v.ImageLength <= 0) && !IsExifThumbnail) {
        Abort(Progress);
        return;
    }
    if (v.Compression == 5) {
        v.LZWDecompress = Params->TIFF_LZWDecompFunc ? Params->TIFF_LZWDecompFunc : DefTIFF_LZWDECOMPFUNC;
        if (!v.LZWDecompress) {
            Abort(Progress);
            return;
        }
    }
    if (Preview)
        return;
    if (IsExifThumbnail && (v.ImageWidth > kLargestThumbnailSide || v.ImageLength > kLargestThumbnailSide)) {
        Abort(Progress);
        return;
    }
    // Pages whose data is one JPEG stream, or JPEG behind an interchange block, take their size from it.
    const bool oldJpeg = (v.Compression == 6 || (v.JPEGInterchangeFormat != 0 && v.Compression != 5)) && v.JPEGProc < 2;
    if (oldJpeg)
        qm::tiff::TIFFReadOldJPEG(env, v, *Bitmap, Progress);
    else {
        if (v.ImageWidth <= 0 || v.ImageLength <= 0) {
            Abort(Progress);
            return;
        }
        ReadPixels(env, v, *Bitmap, AlphaMask, Progress);
    }
    // A thumbnail is a small picture also where its JPEG data gave a size of its own.
    if (IsExifThumbnail &&
        (Bitmap->GetWidth() > kLargestThumbnailSide || Bitmap->GetHeight() > kLargestThumbnailSide)) {
        Abort(Progress);
        return;
    }
    if (Params->TIFF_EnableAdjustOrientation)
        TurnUpright(*Bitmap, AlphaMask.get(), Params->GetTIFF_Orientation());
    // Bilevel rows come from the file's bytes whole, the bits past the last pixel with them.
    if (Bitmap->GetBitCount() < 8)
        qm::ClearRowPadding(*Bitmap);
}

int32_t _EnumTIFFImStream(TStream* Stream)
{
    int32_t count = 0;
    std::unique_ptr<TCVMask> noMask;
    TProgressRec progress;
    std::atomic<bool> abort{false};
    progress.AbortFlag = &abort;
    TIFFReadStream(nullptr, Stream, count, nullptr, progress, false, noMask, true, true, false);
    return count;
}

using TPositionKeeper = qm::TStreamPositionKeeper;

bool IsTIFFStream(TStream* Stream)
{
    TPositionKeeper keeper(Stream);
    const int64_t start = Stream->GetPosition();
    const int64_t size = Stream->GetSize() - start;
    if (size <= 8)
        return false;
    std::array<uint8_t, 9> head{};
    if (Stream->Read(head.data(), 9) != 9)
        return false;
    TTIFFEnv probe;
    uint32_t first = 0;
    std::memcpy(&first, head.data() + 4, 4);
    if (head[0] == 'I' && head[1] == 'I')
        probe.LittleEndian = true;
    else if (head[0] == 'M' && head[1] == 'M' && head[8] != 0xBA)
        probe.LittleEndian = false;
    else
        return false;
    if (TIFFSwap32(first, probe.LittleEndian) >= size)
        return false;
    Stream->SetPosition(start);
    TTIFFEnv env;
    int32_t count = 0;
    return TIFFLoadTags(Stream, count, 0, env) && TIFFFindTAG(kImageWidth, env) >= 0 &&
           TIFFFindTAG(kImageLength, env) >= 0;
}

bool IsDNGStream(TStream* Stream)
{
    TPositionKeeper keeper(Stream);
    TTIFFEnv env;
    int32_t count = 0;
    if (!TIFFLoadTags(Stream, count, 0, env))
        return false;
    const int32_t dng = TIFFFindTAG(kDNGVersion, env);
    if (dng >= 0 && env.Tags[static_cast<size_t>(dng)].Type == cvtByte && env.Tags[static_cast<size_t>(dng)].Count == 4)
        return true;
    const int32_t ph = TIFFFindTAG(kPhotometric, env);
    if (ph >= 0 && env.Tags[static_cast<size_t>(ph)].Type == cvtShort && env.Tags[static_cast<size_t>(ph)].Count == 1) {
        const int64_t value = TIFFReadSingleValDef(env, kPhotometric, 0);
        if (value == 32803 || value == 34892)
            return true;
    }
    return TIFFFindTAG(kSubIFDs, env) >= 0 && TIFFFindTAG(kEPStandard, env) >= 0 &&
           TIFFReadSingleValDef(env, kImageWidth, 0) < 200 && TIFFReadSingleValDef(env, kImageLength, 0) < 200;
}
