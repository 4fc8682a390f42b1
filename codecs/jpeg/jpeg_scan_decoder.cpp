#include "codecs/jpeg/jpeg_scan_decoder.h"

#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_huffman_reader.h"
#include "codecs/jpeg/jpeg_inverse_dct.h"
#include "codecs/jpeg/jpeg_pixel_rows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace qm::jpeg {

namespace {

constinit std::atomic<bool> gAllowed{true};

// Samples kept before and after each row of a component's band: room for the filters' neighbour at each end and
// for the vector loops' reads past the end.
constexpr int kMargin = 32;

// A component of the scan: its tables, its blocks per MCU and two bands of its samples, the one being decoded and
// the one before (whose last rows the first rows of the next band's pixels still need).
struct TComponent
{
    const THuffmanDecoder* Dc = nullptr;
    const THuffmanDecoder* Ac = nullptr;
    std::array<uint16_t, 64> Steps{}; // zigzag order
    int H = 1;                        // blocks per MCU across and down
    int V = 1;
    int BlockSize = 8; // samples across and down a block makes: 8, or 1 or 2 at an eighth of the size
    TBlockDecoder DecodeBlock = nullptr;
    int Width = 0; // samples across and down the picture (fewer than the blocks hold)
    int Height = 0;
    int BandRows = 0;
    ptrdiff_t Stride = 0;
    std::vector<uint8_t> Bands;
    int32_t Predictor = 0;

    uint8_t* BandRow(int Band, int Row) { return Bands.data() + ((Band & 1) * BandRows + Row) * Stride + kMargin; }
    uint8_t* Row(int Y) { return BandRow(Y / BandRows, Y % BandRows); }
};

// A decoded block waiting for its transform: transforms go two at a time.
struct TPendingBlock
{
    uint8_t* Out;
    ptrdiff_t Stride;
    bool AcTerms;
};

class TBaselineScanDecoder final : public TScanDecoder
{
public:
    TBaselineScanDecoder(j_decompress_ptr Info, TPixelLayout Layout) : Info(Info), Layout(Layout) {}
    bool Prepare();
    TScanResult Decode(TDecodedRows& Rows) override;
    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }

private:
    bool PrepareComponent(const jpeg_component_info& Source, TComponent& C);
    const THuffmanDecoder* Table(int Number, bool Dc);
    bool DecodeMcu(TScanBitReader& Reader, int Band, int Column);
    void Queue(uint8_t* Out, ptrdiff_t Stride, bool AcTerms);
    bool Reduce(const TComponent& C, uint8_t* Out, bool AcTerms);
    void Flush();
    void FillFromDc(int Block);
    void FinishBand(int Band);
    bool EmitColourRows(TDecodedRows& Rows, int DecodedBands);
    bool EmitGreyRows(TDecodedRows& Rows, int DecodedBands);
    bool Restart(TScanBitReader& Reader);

    j_decompress_ptr Info;
    TPixelLayout Layout;
    std::vector<TComponent> Components;
    // The scan's Huffman tables by number, each built once for the components that share it.
    std::array<THuffmanDecoder, NUM_HUFF_TBLS> DcTables;
    std::array<THuffmanDecoder, NUM_HUFF_TBLS> AcTables;
    std::array<bool, 2 * NUM_HUFF_TBLS> Built{};
    TChromaSampling Sampling = TChromaSampling::Full;
    int FWidth = 0; // the picture's rows as decoded
    int FHeight = 0;
    int McusAcross = 0;
    int McuRows = 0;
    int NextRestart = 0; // the number of the next restart marker
    int McusToRestart = 0;
    int NextSampleRow = 0; // the next row of component samples to make pixel rows of (chroma, or grey)
    alignas(32) std::array<std::array<int16_t, 64>, 2> Blocks{};
    std::array<TPendingBlock, 2> Pending{};
    int PendingCount = 0;
};

// The table Number of its class, built on first use; nil when the file lacks it (the library's to refuse or to
// stand in for) or the library would refuse it.
const THuffmanDecoder* TBaselineScanDecoder::Table(int Number, bool Dc)
{
    if (Number < 0 || Number >= NUM_HUFF_TBLS)
        return nullptr;
    const JHUFF_TBL* source = Dc ? Info->dc_huff_tbl_ptrs[Number] : Info->ac_huff_tbl_ptrs[Number];
    THuffmanDecoder& table = (Dc ? DcTables : AcTables)[static_cast<size_t>(Number)];
    bool& built = Built[static_cast<size_t>(Number + (Dc ? 0 : NUM_HUFF_TBLS))];
    if (!built) {
        if (!source || !table.Build(*source, Dc))
            return nullptr;
        built = true;
    }
    return &table;
}

bool TBaselineScanDecoder::PrepareComponent(const jpeg_component_info& Source, TComponent& C)
{
    if (Source.quant_tbl_no < 0 || Source.quant_tbl_no >= NUM_QUANT_TBLS)
        return false;
    const JQUANT_TBL* quant = Info->quant_tbl_ptrs[Source.quant_tbl_no];
    C.Dc = Table(Source.dc_tbl_no, true);
    C.Ac = Table(Source.ac_tbl_no, false);
    if (!quant || !C.Dc || !C.Ac)
        return false;
    for (size_t k = 0; k < 64; ++k)
        C.Steps[k] = quant->quantval[kZigzag[k]];
    return true;
}

// The samples a block of component C makes across and down at an eighth of the size: the library takes chroma
// that is halved at 2 x 2 from its blocks rather than repeat it.
int EighthBlockSize(const jpeg_decompress_struct& Info, const jpeg_component_info& C)
{
    int size = 1;
    while (size < 8 && Info.max_h_samp_factor % (C.h_samp_factor * size * 2) == 0 &&
           Info.max_v_samp_factor % (C.v_samp_factor * size * 2) == 0)
        size *= 2;
    return size;
}

bool TBaselineScanDecoder::Prepare()
{
    const jpeg_decompress_struct& info = *Info;
    const auto width = static_cast<int>(info.image_width);
    const auto height = static_cast<int>(info.image_height);
    const bool eighth = info.scale_num * 8 == info.scale_denom;
    FWidth = eighth ? CeilDiv(width, 8) : width;
    FHeight = eighth ? CeilDiv(height, 8) : height;
    Components.resize(static_cast<size_t>(info.num_components));
    const bool single = Components.size() == 1;
    const int maxH = single ? 1 : info.max_h_samp_factor;
    const int maxV = single ? 1 : info.max_v_samp_factor;
    McusAcross = CeilDiv(width, 8 * maxH);
    McuRows = CeilDiv(height, 8 * maxV);
    for (size_t i = 0; i < Components.size(); ++i) {
        TComponent& c = Components[i];
        const jpeg_component_info& source = info.comp_info[i];
        if (!PrepareComponent(source, c))
            return false;
        // A single component's scan codes its blocks one by one, whatever its sampling factors say.
        c.H = single ? 1 : source.h_samp_factor;
        c.V = single ? 1 : source.v_samp_factor;
        c.BlockSize = !eighth ? 8 : single ? 1 : EighthBlockSize(info, source);
        // A block of one sample is its DC term's alone: its AC terms are decoded but not kept.
        c.DecodeBlock = BlockDecoder(c.BlockSize != 1);
        c.Width = CeilDiv(width * c.H * c.BlockSize, maxH * 8);
        c.Height = CeilDiv(height * c.V * c.BlockSize, maxV * 8);
        c.BandRows = c.BlockSize * c.V;
        c.Stride = McusAcross * c.H * c.BlockSize + 2 * kMargin;
        c.Bands.assign(static_cast<size_t>(2 * c.BandRows * c.Stride), 0);
    }
    if (single)
        return true;
    const TComponent& luma = Components[0];
    const TComponent& chroma = Components[1];
    if (luma.H * luma.BlockSize == chroma.BlockSize && luma.V * luma.BlockSize == chroma.BlockSize)
        Sampling = TChromaSampling::Full;
    // The library filters chroma only at full size and when a row has more than two samples; it repeats them
    // otherwise.
    else if (eighth || chroma.Width <= 2)
        Sampling = TChromaSampling::Repeated;
    else
        Sampling = maxV == 1 ? TChromaSampling::HalfAcross : TChromaSampling::HalfBoth;
    return true;
}

// A block with only its DC term: one sample throughout.
void TBaselineScanDecoder::FillFromDc(int Block)
{
    const TPendingBlock& p = Pending[static_cast<size_t>(Block)];
    std::array<int16_t, 64>& coefficients = Blocks[static_cast<size_t>(Block)];
    const uint8_t sample = DcOnlySample(coefficients[0]);
    for (int y = 0; y < 8; ++y)
        std::memset(p.Out + y * p.Stride, sample, 8);
    coefficients[0] = 0;
}

void TBaselineScanDecoder::Queue(uint8_t* Out, ptrdiff_t Stride, bool AcTerms)
{
    Pending[static_cast<size_t>(PendingCount)] = {Out, Stride, AcTerms};
    if (++PendingCount < 2)
        return;
    PendingCount = 0;
    if (!Pending[0].AcTerms && !Pending[1].AcTerms) {
        FillFromDc(0);
        FillFromDc(1);
        return;
    }
    InverseTransformBlockPair(Blocks[0].data(), Pending[0].Out, Pending[0].Stride, Blocks[1].data(), Pending[1].Out,
                              Pending[1].Stride);
    Blocks[0].fill(0);
    Blocks[1].fill(0);
}

void TBaselineScanDecoder::Flush()
{
    if (PendingCount == 0)
        return;
    PendingCount = 0;
    if (!Pending[0].AcTerms) {
        FillFromDc(0);
        return;
    }
    InverseTransformBlock(Blocks[0].data(), Pending[0].Out, Pending[0].Stride);
    Blocks[0].fill(0);
}

// A block's samples at an eighth of the size, at once (no pair to wait for); false where the coefficients are not
// ones to take.
bool TBaselineScanDecoder::Reduce(const TComponent& C, uint8_t* Out, bool AcTerms)
{
    std::array<int16_t, 64>& coefficients = Blocks[static_cast<size_t>(PendingCount)];
    bool taken = true;
    if (C.BlockSize == 1)
        Out[0] = EighthSample(coefficients[0]);
    else
        taken = QuarterBlock(coefficients.data(), Out, C.Stride);
    if (AcTerms && C.BlockSize != 1)
        coefficients.fill(0);
    else
        coefficients[0] = 0;
    return taken;
}

bool TBaselineScanDecoder::DecodeMcu(TScanBitReader& Reader, int Band, int Column)
{
    for (TComponent& c : Components) {
        const TBlockTables tables{c.Dc, c.Ac, c.Steps.data()};
        for (int by = 0; by < c.V; ++by)
            for (int bx = 0; bx < c.H; ++bx) {
                const TBlockTerms terms =
                    c.DecodeBlock(Reader, tables, c.Predictor, Blocks[static_cast<size_t>(PendingCount)].data());
                if (terms == TBlockTerms::NotClean)
                    return false;
                uint8_t* out = c.BandRow(Band, c.BlockSize * by) + (Column * c.H + bx) * c.BlockSize;
                if (c.BlockSize == 8)
                    Queue(out, c.Stride, terms == TBlockTerms::AcTerms);
                else if (!Reduce(c, out, terms == TBlockTerms::AcTerms))
                    return false;
            }
    }
    return !Reader.Overrun();
}

bool TBaselineScanDecoder::Restart(TScanBitReader& Reader)
{
    uint8_t code = 0;
    if (!Reader.EndAtMarker(code) || code != kRST0 + NextRestart)
        return false;
    NextRestart = (NextRestart + 1) & 7;
    McusToRestart = static_cast<int>(Info->restart_interval);
    for (TComponent& c : Components)
        c.Predictor = 0;
    return true;
}

// Each chroma row's copies of its first and last samples beside them, for the filters.
void TBaselineScanDecoder::FinishBand(int Band)
{
    for (size_t i = 1; i < Components.size(); ++i) {
        TComponent& c = Components[i];
        for (int y = 0; y < c.BandRows; ++y) {
            uint8_t* row = c.BandRow(Band, y);
            row[-1] = row[0];
            row[c.Width] = row[c.Width - 1];
        }
    }
}

// The pixel rows whose chroma rows (and, filtered down, their neighbours) are decoded; false when told to stop.
bool TBaselineScanDecoder::EmitColourRows(TDecodedRows& Rows, int DecodedBands)
{
    TComponent& luma = Components[0];
    TComponent& cb = Components[1];
    TComponent& cr = Components[2];
    const int chromaRows = cb.Height;
    const int decoded = std::min(DecodedBands * cb.BandRows, chromaRows);
    const int pixelRowsPerChroma = luma.BandRows / cb.BandRows;
    for (; NextSampleRow < decoded; ++NextSampleRow) {
        const int r = NextSampleRow;
        if (Sampling == TChromaSampling::HalfBoth && r + 1 < chromaRows && r + 1 >= decoded)
            break;
        for (int i = 0; i < pixelRowsPerChroma; ++i) {
            const int y = r * pixelRowsPerChroma + i;
            if (y >= FHeight)
                break;
            const int far = i == 0 ? std::max(r - 1, 0) : std::min(r + 1, chromaRows - 1);
            MakePixelRow(Sampling, luma.Row(y), {cb.Row(r), cb.Row(far)}, {cr.Row(r), cr.Row(far)}, FWidth,
                         Rows.Row(y));
            if (!Rows.RowsDone(y + 1)) {
                ++NextSampleRow;
                return false;
            }
        }
    }
    return true;
}

bool TBaselineScanDecoder::EmitGreyRows(TDecodedRows& Rows, int DecodedBands)
{
    TComponent& grey = Components[0];
    const int decoded = std::min(DecodedBands * grey.BandRows, FHeight);
    for (; NextSampleRow < decoded; ++NextSampleRow) {
        const uint8_t* in = grey.Row(NextSampleRow);
        uint8_t* out = Rows.Row(NextSampleRow);
        if (Layout == TPixelLayout::Grey) {
            std::memcpy(out, in, static_cast<size_t>(FWidth));
        } else {
            for (int x = 0; x < FWidth; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        }
        if (!Rows.RowsDone(NextSampleRow + 1)) {
            ++NextSampleRow;
            return false;
        }
    }
    return true;
}

TScanResult TBaselineScanDecoder::Decode(TDecodedRows& Rows)
{
    TScanBitReader reader(Info);
    McusToRestart = static_cast<int>(Info->restart_interval);
    const bool restarts = McusToRestart != 0;
    const auto emit = [&](int DecodedBands) {
        return Layout == TPixelLayout::Bgr ? EmitColourRows(Rows, DecodedBands) : EmitGreyRows(Rows, DecodedBands);
    };
    for (int band = 0; band < McuRows; ++band) {
        for (int column = 0; column < McusAcross; ++column) {
            if (restarts) {
                if (McusToRestart == 0 && !Restart(reader))
                    return TScanResult::NotClean;
                --McusToRestart;
            }
            if (!DecodeMcu(reader, band, column))
                return TScanResult::NotClean;
        }
        Flush();
        FinishBand(band);
        if (band + 1 < McuRows && !emit(band + 1))
            return TScanResult::Stopped;
    }
    uint8_t code = 0;
    if (!reader.EndAtMarker(code) || code != kEOI)
        return TScanResult::NotClean;
    return emit(McuRows) ? TScanResult::Done : TScanResult::Stopped;
}

// The layouts this decoder makes: the luma's sampling 1x1, 2x1 or 2x2 and the chroma's 1x1.
bool SupportedSampling(const jpeg_decompress_struct& Info)
{
    const jpeg_component_info* c = Info.comp_info;
    const bool luma = (c[0].h_samp_factor == 1 && c[0].v_samp_factor == 1) ||
                      (c[0].h_samp_factor == 2 && (c[0].v_samp_factor == 1 || c[0].v_samp_factor == 2));
    return luma && c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 &&
           c[2].v_samp_factor == 1;
}

bool SupportedSettings(const jpeg_decompress_struct& Info, TPixelLayout Layout)
{
    // At an eighth of the size the library takes the same transforms whatever the DCT method.
    const bool full = Info.scale_num == Info.scale_denom;
    const bool eighth = Info.scale_num * 8 == Info.scale_denom;
    if (Info.progressive_mode || Info.arith_code || Info.data_precision != 8 || !(full || eighth) ||
        (full && Info.dct_method != JDCT_ISLOW) || !Info.do_fancy_upsampling || Info.CCIR601_sampling ||
        Info.quantize_colors || Info.buffered_image || Info.raw_data_out)
        return false;
    if (Info.Ss != 0 || Info.Se != 63 || Info.Ah != 0 || Info.Al != 0 || Info.comps_in_scan != Info.num_components)
        return false;
    for (int i = 0; i < Info.comps_in_scan; ++i)
        if (Info.cur_comp_info[i] != &Info.comp_info[i])
            return false;
    if (Info.image_width == 0 || Info.image_height == 0)
        return false;
    if (Layout == TPixelLayout::Bgr)
        return Info.num_components == 3 && Info.jpeg_color_space == JCS_YCbCr && Info.out_color_space == JCS_EXT_BGR &&
               SupportedSampling(Info);
    return Info.num_components == 1 && Info.jpeg_color_space == JCS_GRAYSCALE && Info.out_color_space == JCS_GRAYSCALE;
}

} // namespace

std::unique_ptr<TScanDecoder> MakeScanDecoder(j_decompress_ptr Info, TPixelLayout Layout)
{
    if (!gAllowed.load(std::memory_order_relaxed) || !SupportedSettings(*Info, Layout))
        return nullptr;
    auto decoder = std::make_unique<TBaselineScanDecoder>(Info, Layout);
    if (!decoder->Prepare())
        return nullptr;
    return decoder;
}

void AllowScanDecoder(bool Allowed)
{
    gAllowed.store(Allowed, std::memory_order_relaxed);
}

} // namespace qm::jpeg
