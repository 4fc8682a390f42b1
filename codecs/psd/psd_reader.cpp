// The PSD reader: header, colour-mode data, resources, layers, the merged picture, and the final conversion of
// every picture read; and the pieces of row decoding that the layers share.
#include "codecs/psd/psd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/compression/packbits.h"
#include "codecs/compression/tiff_predictor.h"
#include "codecs/compression/zlib_streams.h"
#include "codecs/params/io_params.h"
#include "codecs/psd/psd_format.h"
#include "core/base/io_globals.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/layer.h"
#include "platform/base/lists.h"
#include "platform/base/streams.h"

namespace qm::psd {

bool TInput::Bytes(void* Buffer, int64_t Count)
{
    if (FFailed) {
        if (Count > 0)
            std::memset(Buffer, 0, static_cast<size_t>(Count));
        return false;
    }
    FFailed = !ReadExact(FStream, Buffer, Count, FProgress);
    return !FFailed;
}

uint8_t TInput::Byte()
{
    uint8_t b = 0;
    Bytes(&b, 1);
    return b;
}

uint16_t TInput::Word()
{
    std::array<uint8_t, 2> b{};
    Bytes(b.data(), 2);
    return GetWordBE(b.data());
}

uint32_t TInput::Long()
{
    std::array<uint8_t, 4> b{};
    Bytes(b.data(), 4);
    return GetLongBE(b.data());
}

void TInput::SeekTo(int64_t Position)
{
    FStream->SetPosition(std::clamp<int64_t>(Position, 0, FStream->GetSize()));
}

int64_t TInput::Position()
{
    return FStream->GetPosition();
}

int64_t TInput::BytesLeft()
{
    return StreamBytesLeft(FStream);
}

int64_t TInput::EndOf(int64_t Length)
{
    return Position() + std::min(Length, BytesLeft());
}

bool AllocatePicture(TCVBitmap& Bitmap, TCVPixelFormat Format, int64_t Width, int64_t Height, int64_t Expansion,
                     TInput& In, TProgressRec& Progress, const TReadFacts& Facts)
{
    Bitmap.FreeImage(true);
    const TCodecAllocation a{Width, Height, CVPixelFormatBitCount[Format], In.BytesLeft(), Expansion};
    if (!CheckCodecAllocation(Progress, a) ||
        !Bitmap.Allocate(static_cast<int32_t>(Width), static_cast<int32_t>(Height), Format)) {
        Bitmap.FreeImage(true);
        return false;
    }
    Bitmap.Fill(0);
    if (Format == cv8p) {
        const bool own = Facts.Palette.size() == static_cast<size_t>(kPaletteSize);
        for (int32_t i = 0; i < 256; ++i) {
            const auto grey = static_cast<uint8_t>(i);
            const auto at = static_cast<size_t>(i);
            Bitmap.SetPalette(i, own ? TRGB{Facts.Palette[512 + at], Facts.Palette[256 + at], Facts.Palette[at]}
                                     : TRGB{grey, grey, grey});
        }
    }
    return true;
}

bool ReadRowCounts(TInput& In, int64_t Count, std::vector<uint16_t>& Counts)
{
    Counts.clear();
    if (Count * 2 > In.BytesLeft()) {
        SetAborted(In.Progress());
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(Count * 2));
    if (!In.Bytes(bytes.data(), Count * 2))
        return false;
    Counts.resize(static_cast<size_t>(Count));
    for (size_t i = 0; i < Counts.size(); ++i)
        Counts[i] = GetWordBE(bytes.data() + i * 2);
    return true;
}

// ZIP-compressed rows: one deflate stream read a row at a time from where it starts in the file. Predicted rows
// hold each sample (8 or 16 bits, big-endian) as its difference from the one before it in the row. Once the data
// ends or turns out damaged, the rows left are zero. Held on the heap: the stream keeps a 64 KB buffer.
class TZipRows
{
public:
    TZipRows(TStream* Stream, bool Predicted, int32_t Depth) : FInflate(Stream), FPredicted(Predicted), FDepth(Depth) {}

    void Next(std::span<uint8_t> Row)
    {
        std::fill(Row.begin(), Row.end(), uint8_t{0});
        if (FFailed)
            return;
        try {
            FFailed = FInflate.Read(Row.data(), static_cast<int32_t>(Row.size())) != static_cast<int32_t>(Row.size());
        } catch (const EZLibError&) {
            FFailed = true;
        }
        if (FPredicted)
            AddPredictions(Row);
    }

private:
    // The same horizontal differencing as TIFF's predictor, one sample per pixel, 16-bit samples big-endian.
    void AddPredictions(std::span<uint8_t> Row) const
    {
        if (FDepth == 16)
            qm::tiff::UndoDifferences16(Row.data(), static_cast<int64_t>(Row.size() / 2), 1, false);
        else if (FDepth == 8)
            qm::tiff::UndoDifferences8(Row.data(), static_cast<int64_t>(Row.size()), 1);
    }

    TZDecompressionStream FInflate;
    bool FPredicted;
    int32_t FDepth;
    bool FFailed = false;
};

// Null when zlib cannot start for want of memory: the rows then stay zero.
std::unique_ptr<TZipRows> StartZipRows(TStream* Stream, uint16_t Compression, int32_t Depth)
{
    try {
        return std::make_unique<TZipRows>(Stream, Compression == kZipPredictedRows, Depth);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool MergedTransparency(const THeader& Header, int16_t StoredLayerCount)
{
    const TCVPixelFormat format = ModePixelFormat(Header.Mode, Header.Depth);
    return StoredLayerCount < 0 && format != cvnull && Header.Channels > ColourChannels(format) &&
           MergedAlphaChannel(format);
}

void DecodeRows(TInput& In, const TChannelRows& Rows, TCVBitmap* Bitmap, const TChannelPlace& Place,
                int32_t TransparentIndex)
{
    const bool zip = Rows.Compression == kZipRows || Rows.Compression == kZipPredictedRows;
    if (Rows.Compression != kRawRows && Rows.Compression != kPackedRows && !zip)
        return; // a compression the format does not define
    std::unique_ptr<TZipRows> ownZip;
    TZipRows* zipRows = Rows.Zip;
    if (zip && zipRows == nullptr) {
        ownZip = StartZipRows(In.Stream(), Rows.Compression, Rows.Depth);
        if (!ownZip)
            return;
        zipRows = ownZip.get();
    }
    const bool indexAlpha =
        Bitmap != nullptr && TransparentIndex >= 0 && Bitmap->GetPixelFormat() == cv8p && Place.Placed && !Place.Alpha;
    std::vector<uint8_t> row(static_cast<size_t>(Rows.RowBytes));
    std::vector<uint8_t> packed;
    for (int32_t y = 0; y < Rows.Rows; ++y) {
        if (Rows.Compression == kRawRows) {
            ReadOrZero(In.Stream(), row.data(), Rows.RowBytes);
        } else if (zip) {
            zipRows->Next(row);
        } else {
            const uint16_t count =
                static_cast<size_t>(y) < Rows.Counts.size() ? Rows.Counts[static_cast<size_t>(y)] : 0;
            packed.resize(count);
            ReadOrZero(In.Stream(), packed.data(), count);
            std::fill(row.begin(), row.end(), uint8_t{0});
            qm::UnpackBits(packed, row);
        }
        if (Bitmap == nullptr || Bitmap->IsEmpty())
            continue;
        PlaceRow(*Bitmap, y, Place, row, Rows.Depth);
        if (indexAlpha && y < Bitmap->GetHeight()) {
            const uint8_t* pixels = Bitmap->GetScanLine(y);
            uint8_t* alpha = Bitmap->GetAlphaChannel()->GetScanLine(y);
            for (int32_t x = 0; x < Bitmap->GetWidth(); ++x)
                alpha[x] = pixels[x] == TransparentIndex ? 0 : 255;
        }
    }
}

} // namespace qm::psd

namespace qm::psd_reader {

using namespace qm::psd;

namespace {

// The merged picture: its compression, its row table for every channel, then the channels in order.
void ReadMergedPicture(TInput& In, const THeader& H, TCVBitmap& Bitmap, const TReadFacts& Facts)
{
    const uint16_t compression = In.Word();
    const TCVPixelFormat format = ModePixelFormat(H.Mode, H.Depth);
    std::vector<uint16_t> counts;
    if (compression == kPackedRows && !ReadRowCounts(In, int64_t{H.Channels} * H.Height, counts))
        return;
    if (In.Failed() || format == cvnull)
        return;
    const int64_t expansion = compression == kRawRows ? qm::kRawDataExpansion : qm::kPackedDataExpansion;
    if (!AllocatePicture(Bitmap, format, H.Width, H.Height, expansion, In, In.Progress(), Facts))
        return;
    // ZIP data is one deflate stream over every channel's rows in turn.
    std::unique_ptr<TZipRows> zip;
    if (compression == kZipRows || compression == kZipPredictedRows) {
        zip = StartZipRows(In.Stream(), compression, H.Depth);
        if (!zip)
            return;
    }
    TChannelRows rows;
    rows.Zip = zip.get();
    rows.Compression = compression;
    rows.RowBytes = StoredRowBytes(H.Width, H.Depth);
    rows.Rows = static_cast<int32_t>(H.Height);
    rows.Depth = H.Depth;
    for (int32_t c = 0; c < H.Channels; ++c) {
        if (!counts.empty())
            rows.Counts = std::span<const uint16_t>(counts).subspan(static_cast<size_t>(c) * H.Height, H.Height);
        DecodeRows(In, rows, &Bitmap, ChannelPlace(format, c), Facts.TransparentIndex);
    }
}

// Every picture but 1-bit ones and masks becomes cv24RGB: through the colour profiles when the file carried one
// and colour management is on, else by a plain change of format.
void ConvertToRGB(TCVBitmap& Bitmap, TIOParamsVals& Params, const TReadFacts& Facts)
{
    if (Bitmap.IsEmpty() || Bitmap.GetPixelFormat() == cv1g)
        return;
    if (Facts.HasProfile && cvgEnableCMS && Params.InputICC != nullptr && Params.InputICC->IsValid() &&
        !Params.InputICC->GetConverted() && Params.GetOutputICC()->IsValid() &&
        Params.InputICC->ConvertBitmap(Bitmap, cv24RGB, Params.GetOutputICC()))
        return;
    Bitmap.SetPixelFormat(cv24RGB);
}

void ReadFile(TInput& In, TCVBitmap* Bitmap, TIOParamsVals& Params, bool LoadLayers, TList* Layers)
{
    // The layers are weighed together against the whole file.
    TLoadBudget budget(In.BytesLeft());
    std::array<uint8_t, kHeaderSize> head{};
    THeader h;
    if (!In.Bytes(head.data(), kHeaderSize) || !ParseHeader(head.data(), h)) {
        qm::SetAborted(In.Progress());
        return;
    }
    Params.Width = static_cast<int32_t>(std::min<uint32_t>(h.Width, INT32_MAX));
    Params.Height = static_cast<int32_t>(std::min<uint32_t>(h.Height, INT32_MAX));
    Params.OriginalWidth = Params.Width;
    Params.OriginalHeight = Params.Height;
    Params.BitsPerSample = h.Depth;
    Params.SamplesPerPixel = h.Channels;
    Params.SetDpiX(96);
    Params.SetDpiY(96);

    TReadFacts facts;
    const uint32_t modeData = In.Long();
    if (modeData == kPaletteSize) {
        facts.Palette.resize(kPaletteSize);
        In.Bytes(facts.Palette.data(), kPaletteSize);
    } else {
        In.SeekTo(In.EndOf(modeData));
    }
    ReadResources(In, Bitmap, Params, facts);
    if (In.Failed())
        return;
    if (facts.ThumbnailTaken)
        LoadLayers = false;
    const bool layersLoaded = ReadLayers(In, h, Layers, LoadLayers, budget, facts) && LoadLayers;
    // A load that stopped keeps the layers it read, converted like those of a whole one.
    const bool stopped = In.Failed() || IsAborted(In.Progress());
    if (Bitmap != nullptr && !layersLoaded && !facts.ThumbnailTaken && !stopped)
        ReadMergedPicture(In, h, *Bitmap, facts);
    if (Params.IsNativePixelFormat)
        return;
    for (int32_t i = 0; Layers != nullptr && i < Layers->GetCount(); ++i) {
        auto* layer = static_cast<TCVLayer*>(Layers->GetItems(i));
        if (!layer->IsMask)
            ConvertToRGB(*layer->Bitmap, Params, facts);
    }
    if (Bitmap != nullptr && !facts.ThumbnailTaken)
        ConvertToRGB(*Bitmap, Params, facts);
}

} // namespace
} // namespace qm::psd_reader

bool CVTryPSD(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    std::array<uint8_t, qm::psd::kHeaderSize> head{};
    const bool whole = qm::ReadOrZero(Stream, head.data(), qm::psd::kHeaderSize) == qm::psd::kHeaderSize;
    Stream->SetPosition(start);
    qm::psd::THeader h;
    return whole && qm::psd::ParseHeader(head.data(), h);
}

void CVReadPSD(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool LoadLayers,
               TList* Layers)
{
    if (Progress.OnProgress)
        Progress.OnProgress(Progress.Sender, 0);
    qm::psd::TInput in(Stream, Progress);
    // A picture that wraps a class-library bitmap is decoded beside it and assigned at the end.
    std::unique_ptr<TCVBitmap> scratch;
    TCVBitmap* target = Bitmap;
    if (Bitmap != nullptr && Bitmap->GetWrapsForeignBitmap()) {
        scratch = std::make_unique<TCVBitmap>();
        target = scratch.get();
    }
    qm::psd_reader::ReadFile(in, target, Params, LoadLayers, Layers);
    if (scratch)
        Bitmap->Assign(scratch.get());
}
