#include "codecs/jpeg/jpeg_scan_encoder.h"

#include "codecs/jpeg/jpeg_colour_rows.h"
#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_forward_dct.h"
#include "codecs/jpeg/jpeg_huffman_writer.h"
#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qm::jpeg {

namespace {

constinit std::atomic<bool> gAllowed{true};

constexpr int kBlock = 8;

// One component of the scan: its sampling, its tables, its samples for the band of rows being coded and its DC
// predictor.
struct TComponent
{
    int H = 1, V = 1;
    int WidthInBlocks = 0, HeightInBlocks = 0;
    THuffmanCodes Dc, Ac;
    TQuantiser Quantiser;
    std::vector<uint8_t> Plane; // V * 8 rows of Stride samples
    ptrdiff_t Stride = 0;
    int32_t LastDc = 0;

    const uint8_t* At(int X, int Y) const { return Plane.data() + Y * Stride + X; }
    uint8_t* Row(int Y) { return Plane.data() + Y * Stride; }
};

// The sample row's last value repeated from Count to Width, as the library pads a row to whole blocks.
void PadRow(uint8_t* Row, int Count, int Width)
{
    std::fill(Row + Count, Row + Width, Row[Count - 1]);
}

// A component's tables as the coder uses them; false when one is missing or one the coder cannot code with.
bool MakeTables(const jpeg_compress_struct& Info, const jpeg_component_info& C, THuffmanCodes& Dc, THuffmanCodes& Ac,
                TQuantiser& Q)
{
    const bool present = C.quant_tbl_no >= 0 && C.quant_tbl_no < NUM_QUANT_TBLS &&
                         Info.quant_tbl_ptrs[C.quant_tbl_no] && C.dc_tbl_no >= 0 && C.dc_tbl_no < NUM_HUFF_TBLS &&
                         Info.dc_huff_tbl_ptrs[C.dc_tbl_no] && C.ac_tbl_no >= 0 && C.ac_tbl_no < NUM_HUFF_TBLS &&
                         Info.ac_huff_tbl_ptrs[C.ac_tbl_no];
    return present && MakeHuffmanCodes(*Info.dc_huff_tbl_ptrs[C.dc_tbl_no], THuffmanClass::Dc, Dc) &&
           MakeHuffmanCodes(*Info.ac_huff_tbl_ptrs[C.ac_tbl_no], THuffmanClass::Ac, Ac) && CodesEverySymbol(Dc, Ac) &&
           MakeQuantiser(*Info.quant_tbl_ptrs[C.quant_tbl_no], Q);
}

class TBaselineScanEncoder final : public TScanEncoder
{
public:
    explicit TBaselineScanEncoder(jpeg_compress_struct& Info);
    // The tables and layout; false when a table is one the coder cannot code with.
    bool Prepare();
    void Encode(TCVBitmap& Bitmap, const std::function<void(int32_t)>& RowsDone,
                const std::atomic<bool>& Abort) override;

private:
    void SampleBand(TCVBitmap& Bitmap, int Band);
    void SampleRowGroup(TCVBitmap& Bitmap, int Band, int J);
    void EncodeMcu(TScanBitWriter& Out, int Band, int Column);

    jpeg_compress_struct& Info;
    TScanBitWriter::TBits Bits;
    int Width, Height;
    int MaxH = 1, MaxV = 1;
    int McusPerRow = 0, McuRows = 0;
    std::array<TComponent, 3> Components;
    // The chroma samples of a row group at full resolution, before subsampling.
    std::vector<uint8_t> FullCb, FullCr;
    ptrdiff_t FullStride = 0;
    // The MCU's blocks in the order the scan codes them: each one's component and place in the MCU, in blocks.
    struct TBlockPlace
    {
        size_t Component;
        int X, Y;
    };
    std::vector<TBlockPlace> Places;
    // Whether the MCUs of the last column (row) have all their blocks inside the picture.
    bool RightEdgeWhole = false, BottomEdgeWhole = false;
    std::array<TBlockCoefficients, 6> Blocks{};
};

TBaselineScanEncoder::TBaselineScanEncoder(jpeg_compress_struct& Info)
    : Info(Info), Width(static_cast<int>(Info.image_width)), Height(static_cast<int>(Info.image_height))
{
}

bool TBaselineScanEncoder::Prepare()
{
    for (int c = 0; c < 3; ++c) {
        const jpeg_component_info& info = Info.comp_info[c];
        MaxH = std::max(MaxH, info.h_samp_factor);
        MaxV = std::max(MaxV, info.v_samp_factor);
    }
    McusPerRow = CeilDiv(Width, MaxH * kBlock);
    McuRows = CeilDiv(Height, MaxV * kBlock);
    for (int c = 0; c < 3; ++c) {
        const jpeg_component_info& info = Info.comp_info[c];
        TComponent& comp = Components[static_cast<size_t>(c)];
        comp.H = info.h_samp_factor;
        comp.V = info.v_samp_factor;
        comp.WidthInBlocks = CeilDiv(Width * comp.H, MaxH * kBlock);
        comp.HeightInBlocks = CeilDiv(Height * comp.V, MaxV * kBlock);
        comp.Stride = static_cast<ptrdiff_t>(McusPerRow) * comp.H * kBlock;
        comp.Plane.assign(static_cast<size_t>(comp.Stride) * static_cast<size_t>(comp.V * kBlock), 0);
        if (!MakeTables(Info, info, comp.Dc, comp.Ac, comp.Quantiser))
            return false;
    }
    RightEdgeWhole = BottomEdgeWhole = true;
    for (size_t c = 0; c < 3; ++c) {
        const TComponent& comp = Components[c];
        RightEdgeWhole = RightEdgeWhole && comp.WidthInBlocks == McusPerRow * comp.H;
        BottomEdgeWhole = BottomEdgeWhole && comp.HeightInBlocks == McuRows * comp.V;
        for (int y = 0; y < comp.V; ++y)
            for (int x = 0; x < comp.H; ++x)
                Places.push_back({c, x, y});
    }
    FullStride = static_cast<ptrdiff_t>(McusPerRow) * MaxH * kBlock;
    if (MaxH > 1 || MaxV > 1) {
        const auto fullSize = static_cast<size_t>(FullStride) * static_cast<size_t>(MaxV);
        FullCb.assign(fullSize, 0);
        FullCr.assign(fullSize, 0);
    }
    return true;
}

// The band's samples of each component as the library prepares them: rows past the picture repeat its last row,
// columns past it its last column, each subsampled row comes from the rows and columns it covers, and subsampled
// rows past the last one made from the picture repeat that row.
void TBaselineScanEncoder::SampleBand(TCVBitmap& Bitmap, int Band)
{
    const int made = CeilDiv(Height, MaxV); // chroma rows the picture's rows give
    for (int j = 0; j < kBlock; ++j) {
        SampleRowGroup(Bitmap, Band, j);
        if (Band * kBlock + j >= made)
            for (size_t c = 1; c < 3; ++c)
                std::copy_n(Components[c].Row(j - 1), Components[c].Stride, Components[c].Row(j));
    }
}

// The luma rows of the band's row group J (MaxV of them) and its chroma row.
void TBaselineScanEncoder::SampleRowGroup(TCVBitmap& Bitmap, int Band, int J)
{
    TComponent& luma = Components[0];
    TComponent& cb = Components[1];
    TComponent& cr = Components[2];
    std::array<const uint8_t*, 2> pixels{};
    std::array<uint8_t*, 2> lumaRows{};
    for (int t = 0; t < MaxV; ++t) {
        const int y = std::min((Band * kBlock + J) * MaxV + t, Height - 1);
        pixels[static_cast<size_t>(t)] = Bitmap.GetScanLine(y);
        lumaRows[static_cast<size_t>(t)] = luma.Row(J * MaxV + t);
    }
    const bool full = MaxH == 1 && MaxV == 1;
    const int done = MaxH == 2 && MaxV == 2 ? ConvertRowPairTo420(pixels[0], pixels[1], Width, lumaRows[0], lumaRows[1],
                                                                  cb.Row(J), cr.Row(J))
                                            : 0;
    // The rest at full resolution, padded, then subsampled.
    for (size_t t = 0; t < static_cast<size_t>(MaxV); ++t) {
        uint8_t* fullCb = full ? cb.Row(J) : FullCb.data() + static_cast<ptrdiff_t>(t) * FullStride;
        uint8_t* fullCr = full ? cr.Row(J) : FullCr.data() + static_cast<ptrdiff_t>(t) * FullStride;
        ConvertRowToYCbCr(pixels[t] + 3 * done, Width - done, lumaRows[t] + done, fullCb + done, fullCr + done);
        PadRow(lumaRows[t], Width, static_cast<int>(luma.Stride));
        PadRow(fullCb, Width, static_cast<int>(FullStride));
        PadRow(fullCr, Width, static_cast<int>(FullStride));
    }
    if (full)
        return;
    const int width = static_cast<int>(cb.Stride) - done / 2;
    for (TComponent* comp : {&cb, &cr}) {
        const uint8_t* first = (comp == &cb ? FullCb : FullCr).data() + done;
        if (MaxV == 2)
            HalveRowPair(first, first + FullStride, width, comp->Row(J) + done / 2);
        else
            HalveRow(first, width, comp->Row(J) + done / 2);
    }
}

void TBaselineScanEncoder::EncodeMcu(TScanBitWriter& Out, int Band, int Column)
{
    const bool whole = (Column + 1 < McusPerRow || RightEdgeWhole) && (Band + 1 < McuRows || BottomEdgeWhole);
    std::array<bool, 6> edge{};
    std::array<size_t, 6> real{};
    size_t reals = 0;
    for (size_t n = 0; n < Places.size(); ++n) {
        const TBlockPlace& place = Places[n];
        const TComponent& comp = Components[place.Component];
        edge[n] = !whole &&
                  (Column * comp.H + place.X >= comp.WidthInBlocks || Band * comp.V + place.Y >= comp.HeightInBlocks);
        if (!edge[n])
            real[reals++] = n;
    }
    const auto source = [&](size_t N) {
        const TBlockPlace& place = Places[N];
        const TComponent& comp = Components[place.Component];
        return comp.At((Column * comp.H + place.X) * kBlock, place.Y * kBlock);
    };
    const auto component = [&](size_t N) -> const TComponent& { return Components[Places[N].Component]; };
    size_t i = 0;
    for (; i + 1 < reals; i += 2) {
        const size_t a = real[i], b = real[i + 1];
        TransformBlockPair(source(a), component(a).Stride, component(a).Quantiser, Blocks[a], source(b),
                           component(b).Stride, component(b).Quantiser, Blocks[b]);
    }
    if (i < reals)
        TransformBlock(source(real[i]), component(real[i]).Stride, component(real[i]).Quantiser, Blocks[real[i]]);
    // A block past the picture's edge that fills the MCU has no detail and the DC of the block before it.
    for (size_t n = 1; n < Places.size(); ++n)
        if (edge[n]) {
            TBlockCoefficients& block = Blocks[n];
            block.Values.fill(0);
            block.Values[0] = Blocks[n - 1].Values[0];
            DescribeCoefficients(block);
        }
    for (size_t n = 0; n < Places.size(); ++n) {
        TComponent& comp = Components[Places[n].Component];
        EncodeBlock(Out, Bits, Blocks[n], comp.LastDc, comp.Dc, comp.Ac);
    }
}

void TBaselineScanEncoder::Encode(TCVBitmap& Bitmap, const std::function<void(int32_t)>& RowsDone,
                                  const std::atomic<bool>& Abort)
{
    // Made here, after the headers: it takes the destination's buffer as it stands.
    TScanBitWriter Out(&Info);
    for (int band = 0; band < McuRows; ++band) {
        SampleBand(Bitmap, band);
        for (int column = 0; column < McusPerRow; ++column)
            EncodeMcu(Out, band, column);
        RowsDone(std::min((band + 1) * MaxV * kBlock, Height));
        if (Abort.load(std::memory_order_relaxed))
            return;
    }
    Out.FinishScan(Bits);
    Out.WriteMarker(kEOI);
    Out.EndDestination();
}

bool Sampled(const jpeg_component_info& C, int H, int V)
{
    return C.h_samp_factor == H && C.v_samp_factor == V;
}

} // namespace

std::unique_ptr<TScanEncoder> MakeScanEncoder(jpeg_compress_struct& Info)
{
    if (!gAllowed.load(std::memory_order_relaxed))
        return nullptr;
    if (Info.in_color_space != JCS_EXT_BGR || Info.input_components != 3 || Info.jpeg_color_space != JCS_YCbCr ||
        Info.num_components != 3 || Info.data_precision != 8 || Info.image_width == 0 || Info.image_height == 0)
        return nullptr;
    if (Info.progressive_mode || Info.arith_code || Info.optimize_coding || Info.raw_data_in || Info.CCIR601_sampling ||
        Info.smoothing_factor != 0 || Info.dct_method != JDCT_ISLOW || Info.restart_interval != 0 ||
        Info.restart_in_rows != 0 || Info.scan_info != nullptr)
        return nullptr;
    const jpeg_component_info* c = Info.comp_info;
    const bool lumaSampling = Sampled(c[0], 1, 1) || Sampled(c[0], 2, 1) || Sampled(c[0], 2, 2);
    if (!lumaSampling || !Sampled(c[1], 1, 1) || !Sampled(c[2], 1, 1))
        return nullptr;
    auto encoder = std::make_unique<TBaselineScanEncoder>(Info);
    if (!encoder->Prepare())
        return nullptr;
    return encoder;
}

void AllowScanEncoder(bool Allowed)
{
    gAllowed.store(Allowed, std::memory_order_relaxed);
}

} // namespace qm::jpeg
