#include "codecs/jpeg/jpeg_scan_encoder.h"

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

int CeilDiv(int A, int B)
{
    return (A + B - 1) / B;
}

// The library's fixed-point colour conversion (16 fraction bits; Cb and Cr round with one less than a half, so
// that 255 stays the largest value).
constexpr int32_t kYR = 19595, kYG = 38470, kYB = 7471;
constexpr int32_t kCbR = 11059, kCbG = 21709, kHalf = 32768;
constexpr int32_t kCrG = 27439, kCrB = 5329;
constexpr int32_t kChromaOffset = (128 << 16) + 32767;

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

// Converts a row of blue-green-red pixels to Y, Cb and Cr rows.
void ConvertRow(const uint8_t* Bgr, int Width, uint8_t* Y, uint8_t* Cb, uint8_t* Cr)
{
    for (int x = 0; x < Width; ++x, Bgr += 3) {
        const int32_t b = Bgr[0], g = Bgr[1], r = Bgr[2];
        Y[x] = static_cast<uint8_t>((kYR * r + kYG * g + kYB * b + kHalf) >> 16);
        Cb[x] = static_cast<uint8_t>((-kCbR * r - kCbG * g + kHalf * b + kChromaOffset) >> 16);
        Cr[x] = static_cast<uint8_t>((kHalf * r - kCrG * g - kCrB * b + kChromaOffset) >> 16);
    }
}

// Halves a row pair (or a row, Rows 1) across; the rounding alternates between the columns as the library's
// does (0 and 1 over two samples, 1 and 2 over four).
void Subsample(const uint8_t* Top, const uint8_t* Bottom, int Rows, int Width, uint8_t* Out)
{
    for (int x = 0; x < Width; ++x) {
        const int odd = x & 1;
        if (Rows == 1)
            Out[x] = static_cast<uint8_t>((Top[2 * x] + Top[2 * x + 1] + odd) >> 1);
        else
            Out[x] =
                static_cast<uint8_t>((Top[2 * x] + Top[2 * x + 1] + Bottom[2 * x] + Bottom[2 * x + 1] + 1 + odd) >> 2);
    }
}

class TScanEncoder
{
public:
    TScanEncoder(jpeg_compress_struct& Info, TCVBitmap& Bitmap);
    bool Prepare();
    bool Encode(const std::function<void(int32_t)>& RowsDone, const std::atomic<bool>& Abort);

private:
    void SampleBand(int Band);
    bool EncodeMcu(int Band, int Column);

    jpeg_compress_struct& Info;
    TCVBitmap& Bitmap;
    TScanBitWriter Out;
    int Width, Height;
    int MaxH = 1, MaxV = 1;
    int McusPerRow = 0, McuRows = 0;
    std::array<TComponent, 3> Components;
    // The chroma samples of the band at full resolution, before subsampling.
    std::vector<uint8_t> FullCb, FullCr;
    ptrdiff_t FullStride = 0;
    alignas(32) std::array<int16_t, 6 * 64> Blocks{};
};

TScanEncoder::TScanEncoder(jpeg_compress_struct& Info, TCVBitmap& Bitmap)
    : Info(Info), Bitmap(Bitmap), Out(&Info), Width(static_cast<int>(Info.image_width)),
      Height(static_cast<int>(Info.image_height))
{
}

bool TScanEncoder::Prepare()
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
        if (!MakeHuffmanCodes(*Info.dc_huff_tbl_ptrs[info.dc_tbl_no], comp.Dc) ||
            !MakeHuffmanCodes(*Info.ac_huff_tbl_ptrs[info.ac_tbl_no], comp.Ac) ||
            !MakeQuantiser(*Info.quant_tbl_ptrs[info.quant_tbl_no], comp.Quantiser))
            return false;
    }
    FullStride = static_cast<ptrdiff_t>(McusPerRow) * MaxH * kBlock;
    const auto fullSize = static_cast<size_t>(FullStride) * static_cast<size_t>(MaxV * kBlock);
    FullCb.assign(fullSize, 0);
    FullCr.assign(fullSize, 0);
    return true;
}

// The band's samples of each component as the library prepares them: rows past the picture repeat its last row,
// columns past it its last column, each subsampled row comes from the rows and columns it covers, and subsampled
// rows past the last one made from the picture repeat that row.
void TScanEncoder::SampleBand(int Band)
{
    TComponent& luma = Components[0];
    const int bandRows = MaxV * kBlock;
    const int top = Band * bandRows;
    const bool subsampled = MaxH > 1 || MaxV > 1;
    for (int i = 0; i < bandRows; ++i) {
        const int y = std::min(top + i, Height - 1);
        const auto* bgr = static_cast<const uint8_t*>(Bitmap.GetScanLine(y));
        uint8_t* cb = subsampled ? FullCb.data() + i * FullStride : Components[1].Row(i);
        uint8_t* cr = subsampled ? FullCr.data() + i * FullStride : Components[2].Row(i);
        ConvertRow(bgr, Width, luma.Row(i), cb, cr);
        PadRow(luma.Row(i), Width, static_cast<int>(luma.Stride));
        PadRow(cb, Width, static_cast<int>(FullStride));
        PadRow(cr, Width, static_cast<int>(FullStride));
    }
    if (!subsampled)
        return;
    const int made = CeilDiv(Height, MaxV); // chroma rows the picture's rows give
    for (int c = 1; c < 3; ++c) {
        TComponent& comp = Components[static_cast<size_t>(c)];
        const std::vector<uint8_t>& full = c == 1 ? FullCb : FullCr;
        const int width = static_cast<int>(comp.Stride);
        for (int j = 0; j < kBlock; ++j) {
            const int row = Band * kBlock + j;
            if (row >= made) {
                std::copy_n(comp.Row(j - 1), width, comp.Row(j));
                continue;
            }
            const uint8_t* first = full.data() + j * MaxV * FullStride;
            if (MaxH == 1)
                std::copy_n(first, width, comp.Row(j));
            else
                Subsample(first, first + FullStride, MaxV, width, comp.Row(j));
        }
    }
}

bool TScanEncoder::EncodeMcu(int Band, int Column)
{
    int16_t* block = Blocks.data();
    int count = 0;
    for (TComponent& comp : Components) {
        for (int yi = 0; yi < comp.V; ++yi)
            for (int xi = 0; xi < comp.H; ++xi, ++count) {
                int16_t* out = block + count * 64;
                const int bx = Column * comp.H + xi;
                const int by = Band * comp.V + yi;
                if (bx < comp.WidthInBlocks && by < comp.HeightInBlocks) {
                    TransformBlock(comp.At(bx * kBlock, yi * kBlock), comp.Stride, comp.Quantiser, out);
                } else {
                    // A block past the picture's edge that fills the MCU: no detail, the DC of the block before.
                    const int16_t dc = out[-64];
                    std::fill_n(out, 64, int16_t{0});
                    out[0] = dc;
                }
            }
    }
    count = 0;
    for (TComponent& comp : Components)
        for (int n = 0; n < comp.H * comp.V; ++n, ++count)
            if (!EncodeBlock(Out, block + count * 64, comp.LastDc, comp.Dc, comp.Ac))
                return false;
    return true;
}

bool TScanEncoder::Encode(const std::function<void(int32_t)>& RowsDone, const std::atomic<bool>& Abort)
{
    for (int band = 0; band < McuRows; ++band) {
        SampleBand(band);
        for (int column = 0; column < McusPerRow; ++column)
            if (!EncodeMcu(band, column))
                return false;
        RowsDone(std::min((band + 1) * MaxV * kBlock, Height));
        if (Abort.load(std::memory_order_relaxed))
            return true;
    }
    Out.FinishScan();
    Out.WriteMarker(0xD9);
    (*Info.dest->term_destination)(&Info);
    return true;
}

bool Sampled(const jpeg_component_info& C, int H, int V)
{
    return C.h_samp_factor == H && C.v_samp_factor == V;
}

bool TablesPresent(const jpeg_compress_struct& Info, const jpeg_component_info& C)
{
    return C.quant_tbl_no >= 0 && C.quant_tbl_no < NUM_QUANT_TBLS && Info.quant_tbl_ptrs[C.quant_tbl_no] &&
           C.dc_tbl_no >= 0 && C.dc_tbl_no < NUM_HUFF_TBLS && Info.dc_huff_tbl_ptrs[C.dc_tbl_no] && C.ac_tbl_no >= 0 &&
           C.ac_tbl_no < NUM_HUFF_TBLS && Info.ac_huff_tbl_ptrs[C.ac_tbl_no];
}

} // namespace

bool CanEncodeScan(const jpeg_compress_struct& Info)
{
    if (!gAllowed.load(std::memory_order_relaxed))
        return false;
    if (Info.in_color_space != JCS_EXT_BGR || Info.input_components != 3 || Info.jpeg_color_space != JCS_YCbCr ||
        Info.num_components != 3 || Info.data_precision != 8 || Info.image_width == 0 || Info.image_height == 0)
        return false;
    if (Info.progressive_mode || Info.arith_code || Info.optimize_coding || Info.raw_data_in || Info.CCIR601_sampling ||
        Info.smoothing_factor != 0 || Info.dct_method != JDCT_ISLOW || Info.restart_interval != 0 ||
        Info.restart_in_rows != 0 || Info.scan_info != nullptr)
        return false;
    const jpeg_component_info* c = Info.comp_info;
    const bool lumaSampling = Sampled(c[0], 1, 1) || Sampled(c[0], 2, 1) || Sampled(c[0], 2, 2);
    if (!lumaSampling || !Sampled(c[1], 1, 1) || !Sampled(c[2], 1, 1))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!TablesPresent(Info, c[i]))
            return false;
    return true;
}

bool EncodeScan(jpeg_compress_struct& Info, TCVBitmap& Bitmap, const std::function<void(int32_t RowsDone)>& RowsDone,
                const std::atomic<bool>& Abort)
{
    TScanEncoder encoder(Info, Bitmap);
    return encoder.Prepare() && encoder.Encode(RowsDone, Abort);
}

void AllowScanEncoder(bool Allowed)
{
    gAllowed.store(Allowed, std::memory_order_relaxed);
}

} // namespace qm::jpeg
