// The PSD writer: header, palette, resources, one layer record and its channels for every listed layer (with the
// mask layer that follows it as its user mask), and the merged picture, all run-length coded; lengths and row
// tables are filled in by seeking back once known.
#include "codecs/psd/psd.h"

#include <algorithm>
#include <array>
#include <functional>

#include "codecs/common/codec_io.h"
#include "codecs/compression/packbits.h"
#include "codecs/params/io_params.h"
#include "codecs/psd/psd_format.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/layer.h"
#include "platform/base/lists.h"
#include "platform/base/streams.h"
#include "processing/resample/resample.h"

namespace qm::psd_writer {

using namespace qm::psd;

namespace {

// One layer as it is written: the listed layer's settings and the mask layer that follows it.
struct TOutLayer
{
    TCVBitmap* Bitmap = nullptr;
    int32_t PosX = 0;
    int32_t PosY = 0;
    int32_t Opacity = 255;
    bool Visible = true;
    std::string Name;
    const TCVLayer* Mask = nullptr;
    int32_t ListIndex = 0; // the layer's place in the caller's list, for progress
};

constexpr std::array<uint8_t, 4> kBlendKey = {'n', 'o', 'r', 'm'};

// The pixel format a layer is converted to for a file of Mode and Depth.
TCVPixelFormat LayerFormat(uint16_t Mode, int32_t Depth)
{
    switch (Mode) {
    case kBitmap:
        return cv1g;
    case kGrayscale:
        return Depth == 16 ? cv16g : cv8g;
    case kIndexed:
        return cv8p;
    case kRGB:
        return Depth == 16 ? cv48RGB : cv24RGB;
    case kCMYK:
        return cvCMYK;
    default:
        return cvCIELab;
    }
}

// The listed layers in the file's format and at their display size, each with an alpha channel.
void PrepareLayers(TList& Layers, TCVPixelFormat Format)
{
    for (int32_t i = 0; i < Layers.GetCount(); ++i) {
        auto* layer = static_cast<TCVLayer*>(Layers.GetItems(i));
        if (layer->IsMask || layer->Bitmap == nullptr)
            continue;
        TCVBitmap& bitmap = *layer->Bitmap;
        bitmap.SetPixelFormat(Format);
        const int32_t width = layer->GetWidth();
        const int32_t height = layer->GetHeight();
        if (!bitmap.IsEmpty() && (width != bitmap.GetWidth() || height != bitmap.GetHeight()))
            _CVResampleCVBitmap2(bitmap, layer->UseResampleFilter ? layer->ResampleFilter : rfNone, width, height);
        if (!bitmap.IsEmpty())
            bitmap.GetAlphaChannel();
    }
}

std::vector<TOutLayer> OutLayers(TList& Layers, TCVBitmap& Merged)
{
    std::vector<TOutLayer> out;
    if (Layers.GetCount() == 0) {
        // The merged picture stands in as the only layer.
        out.push_back({&Merged, 0, 0, 255, true, {}, nullptr, 0});
        return out;
    }
    for (int32_t i = 0; i < Layers.GetCount(); ++i) {
        const auto* layer = static_cast<const TCVLayer*>(Layers.GetItems(i));
        if (layer->IsMask || layer->Bitmap == nullptr)
            continue;
        TOutLayer o{layer->Bitmap,  layer->PosX,
                    layer->PosY,    std::clamp(layer->Transparency, 0, 255),
                    layer->Visible, layer->Name.substr(0, 255),
                    nullptr,        i};
        if (i + 1 < Layers.GetCount()) {
            const auto* next = static_cast<const TCVLayer*>(Layers.GetItems(i + 1));
            if (next->IsMask && next->Bitmap != nullptr)
                o.Mask = next;
        }
        out.push_back(std::move(o));
    }
    return out;
}

// A mask's grey rows; a mask held in another format is written from a grey copy.
class TMaskRows
{
public:
    explicit TMaskRows(TCVBitmap& Mask) : FBitmap(&Mask)
    {
        if (Mask.GetPixelFormat() != cv8g && !Mask.IsEmpty()) {
            FCopy.Assign(&Mask);
            FCopy.SetPixelFormat(cv8g);
            FBitmap = &FCopy;
        }
    }
    TCVBitmap& Bitmap() { return *FBitmap; }

private:
    TCVBitmap* FBitmap;
    TCVBitmap FCopy;
};

class TPSDWriter
{
public:
    TPSDWriter(TStream* Stream, TProgressRec& Progress) : FOut(Stream, Progress), FProgress(Progress) {}

    bool Failed() const { return FOut.Failed(); }
    void Bytes(const std::vector<uint8_t>& B) { FOut.Write(B.data(), static_cast<int64_t>(B.size())); }
    void Word(uint32_t V)
    {
        std::vector<uint8_t> b;
        PutWordBE(b, V);
        Bytes(b);
    }
    void Long(uint32_t V)
    {
        std::vector<uint8_t> b;
        PutLongBE(b, V);
        Bytes(b);
    }
    int64_t Position() { return FOut.Stream()->GetPosition(); }
    // Writes Value over the 32-bit number at Position and comes back.
    void PatchLong(int64_t Position, uint32_t Value)
    {
        if (Failed())
            return;
        const int64_t here = this->Position();
        FOut.Stream()->SetPosition(Position);
        Long(Value);
        FOut.Stream()->SetPosition(here);
    }
    // A 32-bit length to be filled in with the bytes written after it.
    int64_t OpenLength()
    {
        const int64_t at = Position();
        Long(0);
        return at;
    }
    void CloseLength(int64_t At) { PatchLong(At, static_cast<uint32_t>(Position() - At - 4)); }

    using TRowSource = std::function<void(int32_t Channel, int32_t Y, std::vector<uint8_t>& Row)>;
    // The row table of Channels x Rows counts, then every channel's rows packed; the table is filled in after.
    void PackedRows(int32_t Channels, int32_t Rows, const TRowSource& Source)
    {
        const int64_t table = Position();
        const std::vector<uint8_t> zeros(static_cast<size_t>(Rows) * 2, 0);
        for (int32_t c = 0; c < Channels; ++c)
            Bytes(zeros);
        std::vector<uint8_t> counts;
        std::vector<uint8_t> row;
        std::vector<uint8_t> packed;
        for (int32_t c = 0; c < Channels && !Failed(); ++c) {
            for (int32_t y = 0; y < Rows && !Failed(); ++y) {
                Source(c, y, row);
                qm::PackBits(row, packed);
                PutWordBE(counts, static_cast<uint32_t>(packed.size()));
                Bytes(packed);
            }
        }
        if (Failed())
            return;
        const int64_t here = Position();
        FOut.Stream()->SetPosition(table);
        Bytes(counts);
        FOut.Stream()->SetPosition(here);
    }

    TProgressRec& Progress() { return FProgress; }

private:
    qm::TCodecWriter FOut;
    TProgressRec& FProgress;
};

struct TFileShape
{
    TCVPixelFormat Format = cvnull;
    uint16_t Mode = 0;
    int32_t Depth = 8;
    int32_t SampleDepth = 8;    // of transparency and mask rows
    bool MergedAlpha = false;   // the merged picture's transparency is written after its colours
    int32_t MergedChannels = 0; // the colours, and that transparency
};

// The merged picture's alpha channel is written after its colours where the format places one.
bool WritesMergedAlpha(TCVBitmap& Merged, TCVPixelFormat Format)
{
    return Merged.GetHasAlphaChannel() && MergedAlphaChannel(Format);
}

// The channel IDs of a layer's record: transparency, the colours, the user mask.
std::vector<int16_t> ChannelIDs(const TOutLayer& L, const TFileShape& S)
{
    std::vector<int16_t> ids{kTransparencyChannel};
    for (int32_t c = 0; c < ColourChannels(LayerFormat(S.Mode, S.Depth)); ++c)
        ids.push_back(static_cast<int16_t>(c));
    if (L.Mask != nullptr)
        ids.push_back(kUserMaskChannel);
    return ids;
}

// The record; the positions of its channel lengths go to Lengths.
void WriteRecord(TPSDWriter& W, const TOutLayer& L, const TFileShape& S, std::vector<int64_t>& Lengths)
{
    const auto top = static_cast<uint32_t>(L.PosY);
    const auto left = static_cast<uint32_t>(L.PosX);
    W.Long(top);
    W.Long(left);
    W.Long(top + static_cast<uint32_t>(L.Bitmap->GetHeight()));
    W.Long(left + static_cast<uint32_t>(L.Bitmap->GetWidth()));
    const std::vector<int16_t> ids = ChannelIDs(L, S);
    W.Word(static_cast<uint32_t>(ids.size()));
    for (const int16_t id : ids) {
        W.Word(static_cast<uint16_t>(id));
        Lengths.push_back(W.Position());
        W.Long(0);
    }
    std::vector<uint8_t> b(std::begin(kResourceSignature), std::end(kResourceSignature));
    b.insert(b.end(), kBlendKey.begin(), kBlendKey.end());
    b.insert(b.end(), {static_cast<uint8_t>(L.Opacity), 0, static_cast<uint8_t>(L.Visible ? 0 : 2), 0});
    std::vector<uint8_t> extra;
    if (L.Mask != nullptr) {
        const auto mTop = static_cast<uint32_t>(L.Mask->PosY);
        const auto mLeft = static_cast<uint32_t>(L.Mask->PosX);
        PutLongBE(extra, 20);
        PutLongBE(extra, mTop);
        PutLongBE(extra, mLeft);
        PutLongBE(extra, mTop + static_cast<uint32_t>(L.Mask->Bitmap->GetHeight()));
        PutLongBE(extra, mLeft + static_cast<uint32_t>(L.Mask->Bitmap->GetWidth()));
        extra.insert(extra.end(), {0, 0, 0, 0}); // default colour, flags, padding
    } else {
        PutLongBE(extra, 0);
    }
    PutLongBE(extra, 0); // blending ranges
    extra.push_back(static_cast<uint8_t>(L.Name.size()));
    extra.insert(extra.end(), L.Name.begin(), L.Name.end());
    while (extra.size() % 4 != 0)
        extra.push_back(1);
    PutLongBE(b, static_cast<uint32_t>(extra.size()));
    b.insert(b.end(), extra.begin(), extra.end());
    W.Bytes(b);
}

// One channel: compression, row table and rows of one layer channel.
void WriteLayerChannel(TPSDWriter& W, TCVBitmap& Bitmap, const TChannelPlace& Place, int32_t Depth)
{
    W.Word(kPackedRows);
    W.PackedRows(1, Bitmap.GetHeight(),
                 [&](int32_t, int32_t Y, std::vector<uint8_t>& Row) { TakeRow(Bitmap, Y, Place, Depth, Row); });
}

void WriteLayerSection(TPSDWriter& W, const std::vector<TOutLayer>& Layers, const TFileShape& S, int32_t ListCount)
{
    const int64_t section = W.OpenLength();
    const int64_t info = W.OpenLength();
    // A negative count tells readers that the merged picture's first channel after the colours is its
    // transparency.
    const auto count = static_cast<int32_t>(Layers.size());
    W.Word(static_cast<uint16_t>(S.MergedAlpha ? -count : count));
    std::vector<std::vector<int64_t>> lengths(Layers.size());
    for (size_t i = 0; i < Layers.size(); ++i)
        WriteRecord(W, Layers[i], S, lengths[i]);
    TProgressRec& progress = W.Progress();
    progress.PercentFactor = 100.0 / std::max(ListCount, 1);
    for (size_t i = 0; i < Layers.size() && !W.Failed(); ++i) {
        const TOutLayer& L = Layers[i];
        const std::vector<int16_t> ids = ChannelIDs(L, S);
        for (size_t c = 0; c < ids.size(); ++c) {
            const int64_t start = W.Position();
            if (ids[c] == kUserMaskChannel) {
                TMaskRows mask(*L.Mask->Bitmap);
                WriteLayerChannel(W, mask.Bitmap(), ChannelPlace(cv8g, 0), S.SampleDepth);
            } else if (ids[c] == kTransparencyChannel) {
                TChannelPlace alpha;
                alpha.Placed = alpha.Alpha = true;
                WriteLayerChannel(W, *L.Bitmap, alpha, S.SampleDepth);
            } else {
                WriteLayerChannel(W, *L.Bitmap, ChannelPlace(L.Bitmap->GetPixelFormat(), ids[c]), S.Depth);
            }
            W.PatchLong(lengths[i][c], static_cast<uint32_t>(W.Position() - start));
        }
        // One report for each listed item: the layer, and its mask.
        qm::ReportProgress(progress, L.ListIndex);
        if (L.Mask != nullptr)
            qm::ReportProgress(progress, L.ListIndex + 1);
    }
    if ((W.Position() - info - 4) % 2 != 0)
        W.Bytes({0});
    W.CloseLength(info);
    W.Long(0); // no global layer-mask information
    W.CloseLength(section);
}

// Every row of the run-length coded form of Width samples of Depth bits must be countable in 16 bits.
bool RowsFit(TCVBitmap& Bitmap, int32_t Depth)
{
    return qm::PackBitsBound(StoredRowBytes(Bitmap.GetWidth(), std::max(Depth, 8))) <= 0xFFFF;
}

bool AllRowsFit(TCVBitmap& Merged, const std::vector<TOutLayer>& Layers, const TFileShape& S)
{
    if (!RowsFit(Merged, S.Depth))
        return false;
    return std::ranges::all_of(Layers, [&](const TOutLayer& L) {
        return RowsFit(*L.Bitmap, S.Depth) && (L.Mask == nullptr || RowsFit(*L.Mask->Bitmap, S.SampleDepth));
    });
}

void WriteHeader(TPSDWriter& W, TCVBitmap& Merged, const TFileShape& S)
{
    std::vector<uint8_t> h(std::begin(kSignature), std::end(kSignature));
    PutWordBE(h, 1);
    h.insert(h.end(), 6, 0);
    PutWordBE(h, static_cast<uint32_t>(S.MergedChannels));
    PutLongBE(h, static_cast<uint32_t>(Merged.GetHeight()));
    PutLongBE(h, static_cast<uint32_t>(Merged.GetWidth()));
    PutWordBE(h, static_cast<uint32_t>(S.Depth));
    PutWordBE(h, S.Mode);
    W.Bytes(h);
    if (S.Format != cv8p) {
        W.Long(0);
        return;
    }
    std::vector<uint8_t> palette(kPaletteSize);
    for (int32_t i = 0; i < 256; ++i) {
        const TRGB c = Merged.GetPalette(i);
        palette[static_cast<size_t>(i)] = c.r;
        palette[static_cast<size_t>(256 + i)] = c.g;
        palette[static_cast<size_t>(512 + i)] = c.b;
    }
    W.Long(kPaletteSize);
    W.Bytes(palette);
}

void WriteMerged(TPSDWriter& W, TCVBitmap& Merged, const TFileShape& S, bool Report)
{
    W.Word(kPackedRows);
    const int32_t channels = S.MergedChannels;
    TProgressRec& progress = W.Progress();
    progress.PercentFactor = 100.0 / std::max(channels, 1);
    int32_t reported = -1;
    W.PackedRows(channels, Merged.GetHeight(), [&](int32_t Channel, int32_t Y, std::vector<uint8_t>& Row) {
        if (Report && Channel != reported) {
            reported = Channel;
            qm::ReportProgress(progress, Channel);
        }
        TakeRow(Merged, Y, ChannelPlace(S.Format, Channel), S.Depth, Row);
    });
}

} // namespace
} // namespace qm::psd_writer

void CVWritePSD(TStream* Stream, TIOParamsVals& Params, TProgressRec& Progress, TCVBitmap& Merged, TList& Layers)
{
    qm::psd_writer::TFileShape shape;
    shape.Format = Merged.GetPixelFormat();
    if (Merged.IsEmpty() && Layers.GetCount() > 0)
        shape.Format = static_cast<TCVLayer*>(Layers.GetItems(0))->Bitmap->GetPixelFormat();
    if (!qm::psd::PixelFormatMode(shape.Format, shape.Mode)) {
        qm::SetAborted(Progress);
        return;
    }
    shape.Depth = CVPixelFormatBitCount[shape.Format] / CVPixelFormatChannels[shape.Format];
    shape.SampleDepth = shape.Depth == 16 ? 16 : 8;
    shape.MergedAlpha = qm::psd_writer::WritesMergedAlpha(Merged, shape.Format);
    shape.MergedChannels = Merged.GetChannelCount() + (shape.MergedAlpha ? 1 : 0);
    qm::psd_writer::PrepareLayers(Layers, qm::psd_writer::LayerFormat(shape.Mode, shape.Depth));
    const std::vector<qm::psd_writer::TOutLayer> layers = qm::psd_writer::OutLayers(Layers, Merged);
    if (!qm::psd_writer::AllRowsFit(Merged, layers, shape)) {
        qm::SetAborted(Progress);
        return;
    }
    qm::psd_writer::TPSDWriter w(Stream, Progress);
    qm::psd_writer::WriteHeader(w, Merged, shape);
    const std::vector<uint8_t> resources = qm::psd::ResourceBlocks(Params, shape.Format);
    w.Long(static_cast<uint32_t>(resources.size()));
    w.Bytes(resources);
    qm::psd_writer::WriteLayerSection(w, layers, shape, Layers.GetCount());
    qm::psd_writer::WriteMerged(w, Merged, shape, Layers.GetCount() > 0);
}
