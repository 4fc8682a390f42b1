// Lossless JPEG transforms over the library's coefficient arrays: the request worked out from the input's
// header, the output's parameters, and the block moves with their sign changes.
#include "codecs/jpeg_transform.h"

#include "codecs/codec_guard.h"
#include "codecs/codec_io.h"
#include "codecs/jpeg.h"
#include "codecs/jpeg_library.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <jerror.h>

namespace {

using namespace qm::jpeg;

constexpr int32_t kMaxMarkerSave = 0xFFFF;

bool Transposes(TCVJpegTransform T)
{
    return T == jtTranspose || T == jtTransverse || T == jtRotate90 || T == jtRotate270;
}

// The transforms that mirror the output left to right, and so also trim its width to whole iMCUs.
bool MirrorsX(TCVJpegTransform T)
{
    return T == jtHorizFlip || T == jtRotate90 || T == jtRotate180 || T == jtTransverse;
}

bool MirrorsY(TCVJpegTransform T)
{
    return T == jtVertFlip || T == jtRotate270 || T == jtRotate180 || T == jtTransverse;
}

// Everything the transform works out before it moves blocks. Plain data only: it lives across the library's
// error jumps.
struct TTransformRequest
{
    TCVJpegTransform Transform = jtNone;
    bool Trim = true;
    bool ForceGrey = false;
    int64_t CropLeft = 0;
    int64_t CropTop = 0;
    int64_t CropWidth = 0;
    int64_t CropHeight = 0;
    int32_t NumComponents = 0;  // written
    bool HasDest = false;       // false: the transform works in place (or not at all)
    jvirt_barray_ptr Dest[MAX_COMPONENTS] = {};
    // The source's iMCU in pixels, and the first iMCU column and row a crop keeps.
    int32_t SourceIMcuWidth = DCTSIZE;
    int32_t SourceIMcuHeight = DCTSIZE;
    JDIMENSION CropColumn = 0;
    JDIMENSION CropRow = 0;
    // Whole iMCUs across and down the output before trimming: the part a mirror moves.
    JDIMENSION WholeColumns = 0;
    JDIMENSION WholeRows = 0;
};

struct TTransformSession
{
    jpeg_decompress_struct Src{};
    jpeg_compress_struct Dst{};
    bool SrcMade = false;
    bool DstMade = false;
    TStream* InStream = nullptr;
    int64_t InBytes = 0;  // from the JPEG's start to the stream's end, taken before the source reads ahead
    TStream* OutStream = nullptr;
    TJpegSource* Source = nullptr;
    TJpegDestination* Destination = nullptr;
    std::atomic<bool>* AbortFlag = nullptr;
    TCVJpegCopyMarkers CopyMarkers = jcCopyNone;
    TTransformRequest Req;
    jvirt_barray_ptr* SrcCoef = nullptr;
};

JDIMENSION RoundUp(JDIMENSION Value, int Multiple)
{
    const auto m = static_cast<JDIMENSION>(Multiple);
    return (Value + m - 1) / m * m;
}

// Blocks of one component in an iMCU, across or down: a lone component's iMCU is one block.
int32_t BlocksPerIMcu(int32_t NumComponents, int32_t SamplingFactor)
{
    return NumComponents == 1 ? 1 : SamplingFactor;
}

void SetAborted(TTransformSession& S)
{
    S.AbortFlag->store(true);
}

void SaveMarkers(TTransformSession& S)
{
    if (S.CopyMarkers == jcCopyNone)
        return;
    jpeg_save_markers(&S.Src, JPEG_COM, kMaxMarkerSave);
    if (S.CopyMarkers == jcCopyAll)
        for (int m = 0; m < 16; ++m)
            jpeg_save_markers(&S.Src, JPEG_APP0 + m, kMaxMarkerSave);
}

// Refuses a grey conversion of anything but YCbCr or grey, as the library refuses a conversion it lacks.
void CheckGreyInput(TTransformSession& S)
{
    const bool ycc = S.Src.jpeg_color_space == JCS_YCbCr && S.Src.num_components == 3;
    const bool grey = S.Src.jpeg_color_space == JCS_GRAYSCALE && S.Src.num_components == 1;
    if (!ycc && !grey) {
        S.Src.err->msg_code = JERR_CONVERSION_NOTIMPL;
        S.Src.err->error_exit(reinterpret_cast<j_common_ptr>(&S.Src));
    }
}

// The crop rectangle clipped to the picture; false when nothing of it lies on the picture.
bool ClipCrop(TTransformRequest& R, int64_t Width, int64_t Height)
{
    if (R.CropLeft < 0) {
        R.CropWidth += R.CropLeft;
        R.CropLeft = 0;
    }
    if (R.CropTop < 0) {
        R.CropHeight += R.CropTop;
        R.CropTop = 0;
    }
    R.CropWidth = std::min(R.CropWidth, Width - R.CropLeft);
    R.CropHeight = std::min(R.CropHeight, Height - R.CropTop);
    return R.CropWidth > 0 && R.CropHeight > 0;
}

// The coefficients (and the copies a transform writes) must fit what the stream can stand for. A function of
// its own, so that the record it fills is gone before the next library call could jump.
bool CoefficientsFit(TTransformSession& S)
{
    TProgressRec guard;
    guard.AbortFlag = S.AbortFlag;
    qm::TCodecAllocation alloc;
    alloc.Width = S.Src.image_width;
    alloc.Height = S.Src.image_height;
    alloc.BitsPerPixel = 16 * S.Src.num_components * (S.Req.HasDest ? 2 : 1);
    alloc.BytesLeft = S.InBytes;
    alloc.MaxExpansion = qm::kPackedDataExpansion;
    return qm::CheckCodecAllocation(guard, alloc);
}

// Works out the request from the header and asks for the destination arrays, before the coefficients are read.
// False when the input cannot be transformed (the abort flag is then set).
bool RequestWorkspace(TTransformSession& S)
{
    TTransformRequest& R = S.Req;
    const jpeg_decompress_struct& src = S.Src;
    if (R.ForceGrey)
        CheckGreyInput(S);
    R.NumComponents = R.ForceGrey ? 1 : src.num_components;
    R.SourceIMcuWidth = DCTSIZE * BlocksPerIMcu(R.NumComponents, src.max_h_samp_factor);
    R.SourceIMcuHeight = DCTSIZE * BlocksPerIMcu(R.NumComponents, src.max_v_samp_factor);
    if (R.Transform == jtCut) {
        if (!ClipCrop(R, src.image_width, src.image_height)) {
            SetAborted(S);
            return false;
        }
        R.CropColumn = static_cast<JDIMENSION>(R.CropLeft / R.SourceIMcuWidth);
        R.CropRow = static_cast<JDIMENSION>(R.CropTop / R.SourceIMcuHeight);
    }
    const bool transposed = Transposes(R.Transform);
    R.HasDest = transposed || R.Transform == jtCut || R.Transform == jtVertFlip || R.Transform == jtRotate180;
    if (!CoefficientsFit(S))
        return false;
    if (!R.HasDest)
        return true;
    for (int32_t c = 0; c < R.NumComponents; ++c) {
        const jpeg_component_info& comp = src.comp_info[c];
        const JDIMENSION cols = RoundUp(comp.width_in_blocks, comp.h_samp_factor);
        const JDIMENSION rows = RoundUp(comp.height_in_blocks, comp.v_samp_factor);
        const JDIMENSION access = static_cast<JDIMENSION>(std::max(comp.h_samp_factor, comp.v_samp_factor));
        R.Dest[c] = S.Src.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&S.Src), JPOOL_IMAGE, TRUE,
                                                   transposed ? rows : cols, transposed ? cols : rows, access);
    }
    return true;
}

void TransposeQuantTables(jpeg_compress_struct& Dst)
{
    for (JQUANT_TBL* table : Dst.quant_tbl_ptrs) {
        if (table == nullptr)
            continue;
        for (int r = 0; r < DCTSIZE; ++r)
            for (int c = r + 1; c < DCTSIZE; ++c)
                std::swap(table->quantval[r * DCTSIZE + c], table->quantval[c * DCTSIZE + r]);
    }
}

// Whole iMCUs across Length pixels of Unit pixels; Length cut to them when Trim and at least one remains.
JDIMENSION WholeUnits(JDIMENSION& Length, int32_t Unit, bool Trim)
{
    const JDIMENSION whole = Length / static_cast<JDIMENSION>(Unit);
    if (Trim && whole > 0)
        Length = whole * static_cast<JDIMENSION>(Unit);
    return whole;
}

// Output size, sampling, tables and colour space, once the critical parameters are copied.
void AdjustParameters(TTransformSession& S)
{
    TTransformRequest& R = S.Req;
    jpeg_compress_struct& dst = S.Dst;
    if (R.ForceGrey) {
        const int table = dst.comp_info[0].quant_tbl_no;
        jpeg_set_colorspace(&dst, JCS_GRAYSCALE);
        dst.comp_info[0].quant_tbl_no = table;
    }
    JDIMENSION width = dst.image_width;
    JDIMENSION height = dst.image_height;
    if (R.Transform == jtCut) {
        const int64_t u = R.SourceIMcuWidth;
        const int64_t v = R.SourceIMcuHeight;
        const int64_t columns = std::min<int64_t>(width / u, (R.CropLeft % u + R.CropWidth + u - 1) / u);
        const int64_t rows = std::min<int64_t>(height / v, (R.CropTop % v + R.CropHeight + v - 1) / v);
        // The last iMCU a crop keeps may reach past the picture's edge into the encoder's padding: the output
        // stops at the edge, as the picture does.
        if (columns != 0)
            width = static_cast<JDIMENSION>(std::min<int64_t>(columns * u, width - R.CropColumn * u));
        if (rows != 0)
            height = static_cast<JDIMENSION>(std::min<int64_t>(rows * v, height - R.CropRow * v));
    }
    if (Transposes(R.Transform)) {
        std::swap(width, height);
        for (int c = 0; c < dst.num_components; ++c)
            std::swap(dst.comp_info[c].h_samp_factor, dst.comp_info[c].v_samp_factor);
        TransposeQuantTables(dst);
    }
    int maxH = 1;
    int maxV = 1;
    for (int c = 0; c < dst.num_components; ++c) {
        maxH = std::max(maxH, dst.comp_info[c].h_samp_factor);
        maxV = std::max(maxV, dst.comp_info[c].v_samp_factor);
    }
    const int32_t unitX = DCTSIZE * BlocksPerIMcu(R.NumComponents, maxH);
    const int32_t unitY = DCTSIZE * BlocksPerIMcu(R.NumComponents, maxV);
    R.WholeColumns = WholeUnits(width, unitX, R.Trim && MirrorsX(R.Transform));
    R.WholeRows = WholeUnits(height, unitY, R.Trim && MirrorsY(R.Transform));
    dst.image_width = width;
    dst.image_height = height;
}

bool HasSignature(const jpeg_saved_marker_ptr M, const char* Signature, unsigned Length)
{
    return M->data_length >= Length && std::memcmp(M->data, Signature, Length) == 0;
}

// The kept markers after the output's own header, minus the ones that header already holds.
void WriteMarkers(TTransformSession& S)
{
    for (jpeg_saved_marker_ptr m = S.Src.marker_list; m != nullptr; m = m->next) {
        if (S.Dst.write_JFIF_header && m->marker == JPEG_APP0 && HasSignature(m, "JFIF", 5))
            continue;
        if (S.Dst.write_Adobe_marker && m->marker == JPEG_APP0 + 14 && HasSignature(m, "Adobe", 5))
            continue;
        jpeg_write_marker(&S.Dst, m->marker, m->data, m->data_length);
    }
}

// Coefficient k of a block has horizontal frequency k mod 8 and vertical frequency k div 8. A mirror changes
// the sign of the odd frequencies along its axis; a transposition swaps the two frequencies.
void NegateOdd(JCOEF* Block, bool Horizontal, bool Vertical)
{
    for (int k = 0; k < DCTSIZE2; ++k) {
        const bool oddU = (k % DCTSIZE) & 1;
        const bool oddV = (k / DCTSIZE) & 1;
        if ((Horizontal && oddU) != (Vertical && oddV))
            Block[k] = static_cast<JCOEF>(-Block[k]);
    }
}

void TransposeBlock(const JCOEF* In, JCOEF* Out)
{
    for (int r = 0; r < DCTSIZE; ++r)
        for (int c = 0; c < DCTSIZE; ++c)
            Out[c * DCTSIZE + r] = In[r * DCTSIZE + c];
}

JBLOCKROW BlockRow(TTransformSession& S, jvirt_barray_ptr Array, JDIMENSION Row, bool Writable)
{
    return S.Src.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&S.Src), Array, Row, 1,
                                         Writable ? TRUE : FALSE)[0];
}

// A mirror's partner of position P inside the first Whole positions; positions past them stay.
JDIMENSION Mirror(JDIMENSION P, JDIMENSION Whole)
{
    return P < Whole ? Whole - 1 - P : P;
}

// The horizontal flip, in place: the blocks of the whole iMCUs of each row mirrored.
void FlipInPlace(TTransformSession& S)
{
    const TTransformRequest& R = S.Req;
    for (int32_t c = 0; c < R.NumComponents; ++c) {
        const jpeg_component_info& comp = S.Dst.comp_info[c];
        const JDIMENSION whole = R.WholeColumns * BlocksPerIMcu(R.NumComponents, comp.h_samp_factor);
        for (JDIMENSION y = 0; y < comp.height_in_blocks; ++y) {
            JBLOCKROW row = BlockRow(S, S.SrcCoef[c], y, true);
            for (JDIMENSION x = 0; x < whole / 2; ++x)
                std::swap(row[x], row[whole - 1 - x]);
            for (JDIMENSION x = 0; x < whole; ++x)
                NegateOdd(row[x], true, false);
        }
    }
}

// Every other transform: each output block taken from its source block.
void MoveBlocks(TTransformSession& S)
{
    const TTransformRequest& R = S.Req;
    const bool transposed = Transposes(R.Transform);
    const bool mirrorX = MirrorsX(R.Transform);
    const bool mirrorY = MirrorsY(R.Transform);
    for (int32_t c = 0; c < R.NumComponents; ++c) {
        const jpeg_component_info& comp = S.Dst.comp_info[c];
        const int32_t bw = BlocksPerIMcu(R.NumComponents, comp.h_samp_factor);
        const int32_t bh = BlocksPerIMcu(R.NumComponents, comp.v_samp_factor);
        const JDIMENSION wholeX = mirrorX ? R.WholeColumns * bw : 0;
        const JDIMENSION wholeY = mirrorY ? R.WholeRows * bh : 0;
        const JDIMENSION offsetX = R.CropColumn * static_cast<JDIMENSION>(bw);
        const JDIMENSION offsetY = R.CropRow * static_cast<JDIMENSION>(bh);
        for (JDIMENSION y = 0; y < comp.height_in_blocks; ++y) {
            JBLOCKROW out = BlockRow(S, R.Dest[c], y, true);
            const JDIMENSION ys = Mirror(y, wholeY);
            JBLOCKROW in = transposed ? nullptr : BlockRow(S, S.SrcCoef[c], ys + offsetY, false);
            for (JDIMENSION x = 0; x < comp.width_in_blocks; ++x) {
                const JDIMENSION xs = Mirror(x, wholeX);
                if (transposed)
                    TransposeBlock(BlockRow(S, S.SrcCoef[c], xs, false)[ys], out[x]);
                else
                    std::memcpy(out[x], in[xs + offsetX], sizeof(JBLOCK));
                NegateOdd(out[x], x < wholeX, y < wholeY);
            }
        }
    }
}

// The whole transform; runs inside the error manager's jump frame, so it owns nothing with a destructor.
void RunTransform(TTransformSession& S)
{
    jpeg_create_decompress(&S.Src);
    S.SrcMade = true;
    jpeg_create_compress(&S.Dst);
    S.DstMade = true;
    S.Source->Bind(&S.Src, S.InStream, S.AbortFlag);
    S.Destination->Bind(&S.Dst, S.OutStream, S.AbortFlag);
    if (S.AbortFlag->load())
        return;
    SaveMarkers(S);
    jpeg_read_header(&S.Src, TRUE);
    if (!RequestWorkspace(S))
        return;
    S.SrcCoef = jpeg_read_coefficients(&S.Src);
    jpeg_copy_critical_parameters(&S.Src, &S.Dst);
    AdjustParameters(S);
    jpeg_write_coefficients(&S.Dst, S.Req.HasDest ? S.Req.Dest : S.SrcCoef);
    WriteMarkers(S);
    if (S.Req.HasDest)
        MoveBlocks(S);
    else if (S.Req.Transform == jtHorizFlip)
        FlipInPlace(S);
    jpeg_finish_compress(&S.Dst);
    jpeg_finish_decompress(&S.Src);
}

} // namespace

void CVJpegLosslessTransform(TStream* InStream, TStream* OutStream, TProgressRec& Progress,
                             TCVJpegTransform Transform, bool GrayScale, TCVJpegCopyMarkers CopyMarkers,
                             const TRect& CutRect)
{
    std::atomic<bool> ownFlag{false};
    std::atomic<bool>* flag = Progress.AbortFlag != nullptr ? Progress.AbortFlag : &ownFlag;
    if (InStream == nullptr || OutStream == nullptr || Transform > jtRotate270 || CopyMarkers > jcCopyAll) {
        flag->store(true);
        return;
    }
    const int64_t start = JpegTryStream(InStream);
    if (start < 0) {
        flag->store(true);
        return;
    }
    InStream->SetPosition(start);

    TJpegErrorManager err;
    TJpegSource source;
    TJpegDestination destination;
    TTransformSession session;
    session.InStream = InStream;
    session.InBytes = qm::StreamBytesLeft(InStream);
    session.OutStream = OutStream;
    session.Source = &source;
    session.Destination = &destination;
    session.AbortFlag = flag;
    session.CopyMarkers = CopyMarkers;
    TTransformRequest& request = session.Req;
    request.Transform = Transform;
    request.ForceGrey = GrayScale;
    request.CropLeft = CutRect.Left;
    request.CropTop = CutRect.Top;
    request.CropWidth = int64_t{CutRect.Right} - CutRect.Left + 1;
    request.CropHeight = int64_t{CutRect.Bottom} - CutRect.Top + 1;
    session.Src.err = session.Dst.err = InitJpegErrorManager(err, flag);

    JpegProtected(err, [&session] { RunTransform(session); });
    if (session.DstMade)
        jpeg_destroy_compress(&session.Dst);
    if (session.SrcMade)
        jpeg_destroy_decompress(&session.Src);
}
