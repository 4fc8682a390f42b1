// Lossless JPEG transforms over the library's coefficient arrays: the request worked out from the input's
// header, the output's parameters, and the block moves with their sign changes.
#include "codecs/jpeg/jpeg_transform.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_library.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <jerror.h>

namespace qm::jpeg_transform {
namespace {

using namespace qm::jpeg;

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

// One direction of the request: the crop in pixels, the source's iMCU, the first iMCU a crop keeps and the
// whole iMCUs of the output before trimming (the part a mirror moves).
struct TAxisRequest
{
    int64_t CropStart = 0;
    int64_t CropLength = 0;
    int32_t SourceIMcu = DCTSIZE;
    JDIMENSION CropIMcu = 0;
    JDIMENSION Whole = 0;
};

// Everything the transform works out before it moves blocks. Plain data only: it lives across the library's
// error jumps.
struct TTransformRequest
{
    TCVJpegTransform Transform = jtNone;
    bool Trim = true;
    bool ForceGrey = false;
    TAxisRequest X;            // across
    TAxisRequest Y;            // down
    int32_t NumComponents = 0; // written
    bool HasDest = false;      // false: the transform works in place (or not at all)
    jvirt_barray_ptr Dest[MAX_COMPONENTS] = {};
};

struct TTransformSession
{
    jpeg_decompress_struct Src{};
    jpeg_compress_struct Dst{};
    bool SrcMade = false;
    bool DstMade = false;
    TStream* InStream = nullptr;
    int64_t InBytes = 0; // from the JPEG's start to the stream's end, taken before the source reads ahead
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
    jpeg_save_markers(&S.Src, JPEG_COM, kMarkerSaveLimit);
    if (S.CopyMarkers == jcCopyAll)
        for (int m = 0; m < 16; ++m)
            jpeg_save_markers(&S.Src, JPEG_APP0 + m, kMarkerSaveLimit);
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

// One direction of the crop clipped to the picture's Size; false when nothing of it lies on the picture.
// The first iMCU it keeps is then known.
bool ClipCrop(TAxisRequest& A, int64_t Size)
{
    if (A.CropStart < 0) {
        A.CropLength += A.CropStart;
        A.CropStart = 0;
    }
    A.CropLength = std::min(A.CropLength, Size - A.CropStart);
    A.CropIMcu = static_cast<JDIMENSION>(A.CropStart / A.SourceIMcu);
    return A.CropLength > 0;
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
    R.X.SourceIMcu = DCTSIZE * BlocksPerIMcu(R.NumComponents, src.max_h_samp_factor);
    R.Y.SourceIMcu = DCTSIZE * BlocksPerIMcu(R.NumComponents, src.max_v_samp_factor);
    if (R.Transform == jtCut) {
        const bool across = ClipCrop(R.X, src.image_width);
        const bool down = ClipCrop(R.Y, src.image_height);
        if (!across || !down) {
            SetAborted(S);
            return false;
        }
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

// The output's length in one direction of a crop: the whole iMCUs the clipped crop touches, at most as many as
// the picture holds, each count applied only when it is not 0. The last iMCU kept may reach past the picture's
// edge into the encoder's padding: the output stops at the edge, as the picture does.
JDIMENSION CroppedLength(const TAxisRequest& A, JDIMENSION Size)
{
    const int64_t unit = A.SourceIMcu;
    const int64_t count = std::min<int64_t>(Size / unit, (A.CropStart % unit + A.CropLength + unit - 1) / unit);
    if (count == 0)
        return Size;
    return static_cast<JDIMENSION>(std::min<int64_t>(count * unit, Size - A.CropIMcu * unit));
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
        width = CroppedLength(R.X, width);
        height = CroppedLength(R.Y, height);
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
    R.X.Whole = WholeUnits(width, unitX, R.Trim && MirrorsX(R.Transform));
    R.Y.Whole = WholeUnits(height, unitY, R.Trim && MirrorsY(R.Transform));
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
        const JDIMENSION whole = R.X.Whole * BlocksPerIMcu(R.NumComponents, comp.h_samp_factor);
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
        const JDIMENSION wholeX = mirrorX ? R.X.Whole * bw : 0;
        const JDIMENSION wholeY = mirrorY ? R.Y.Whole * bh : 0;
        const JDIMENSION offsetX = R.X.CropIMcu * static_cast<JDIMENSION>(bw);
        const JDIMENSION offsetY = R.Y.CropIMcu * static_cast<JDIMENSION>(bh);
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
} // namespace qm::jpeg_transform

void CVJpegLosslessTransform(TStream* InStream, TStream* OutStream, TProgressRec& Progress, TCVJpegTransform Transform,
                             bool GrayScale, TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect)
{
    using namespace qm::jpeg_transform;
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
    // The rectangle's corners are inclusive.
    request.X.CropStart = CutRect.Left;
    request.Y.CropStart = CutRect.Top;
    request.X.CropLength = int64_t{CutRect.Right} - CutRect.Left + 1;
    request.Y.CropLength = int64_t{CutRect.Bottom} - CutRect.Top + 1;
    session.Src.err = session.Dst.err = InitJpegErrorManager(err, flag);

    JpegProtected(err, [&session] { RunTransform(session); });
    if (session.DstMade)
        jpeg_destroy_compress(&session.Dst);
    if (session.SrcMade)
        jpeg_destroy_decompress(&session.Src);
}
