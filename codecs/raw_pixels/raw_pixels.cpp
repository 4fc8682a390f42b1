// Headerless pixel data: whole rows, or one plane per channel, in the layout the parameters describe.
#include "codecs/raw_pixels/raw_pixels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/common/codec_io.h"
#include "codecs/params/io_params.h"
#include "core/base/bit_counts.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"

namespace {

// Alignments past this many bits only ask for huge row buffers.
constexpr int32_t kLargestRowAlign = 32768;

// How the stored bytes relate to the bitmap's.
struct TLayout
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Align = 8;
    int32_t Channels = 1;    // samples a pixel has where channels are moved apart; 1: whole rows of bytes
    int32_t SampleBytes = 1; // bytes of one such sample
    // The bitmap channel stored k-th, for each k below Channels.
    std::array<int32_t, 4> Order{0, 1, 2, 3};
    bool Planar = false;
    int64_t PixelBytes = 0; // the pixels of one bitmap row, without its padding
    int64_t StoredRow = 0;  // one stored row (interleaved) or one plane row
};

bool IsIdentity(const TLayout& L)
{
    for (int32_t k = 0; k < L.Channels; ++k)
        if (L.Order[static_cast<size_t>(k)] != k)
            return false;
    return true;
}

// The layout of the picture and parameters; false, with the abort flag set, when there is none.
bool LayoutOf(TCVBitmap& Bitmap, const TIOParamsVals& Params, TProgressRec& Progress, TLayout& L)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    const bool supported = format == cv1g || format == cv8p || format == cv8g || format == cv16g || format == cv32f ||
                           format == cv24RGB || format == cv48RGB || format == cvCMYK;
    const int32_t align = Params.BMPRAW_RowAlign;
    if (!supported || Bitmap.GetWidth() < 1 || Bitmap.GetHeight() < 1 || align < 8 || align % 8 != 0 ||
        align > kLargestRowAlign) {
        qm::SetAborted(Progress);
        return false;
    }
    L.Width = Bitmap.GetWidth();
    L.Height = Bitmap.GetHeight();
    L.Align = align;
    const bool rgbFirst = Params.BMPRAW_ChannelOrder == coRGB;
    if (format == cv24RGB) {
        L.Channels = 3;
        L.Order = rgbFirst ? std::array<int32_t, 4>{2, 1, 0, 3} : std::array<int32_t, 4>{0, 1, 2, 3};
    } else if (format == cv48RGB) {
        L.Channels = 3;
        L.SampleBytes = 2;
        L.Order = rgbFirst ? std::array<int32_t, 4>{0, 1, 2, 3} : std::array<int32_t, 4>{2, 1, 0, 3};
    } else if (format == cvCMYK) {
        L.Channels = 4;
    }
    L.Planar = L.Channels > 1 && Params.BMPRAW_Planes == plPlanar;
    const int32_t bits = CVPixelFormatBitCount[format];
    L.PixelBytes = CVBitmapRowLen(L.Width, bits, 8);
    L.StoredRow = L.Planar ? CVBitmapRowLen(L.Width, L.SampleBytes * 8, align) : CVBitmapRowLen(L.Width, bits, align);
    return true;
}

// Stored sample k of each pixel from bitmap channel Order[k], or back.
void Permute(const TLayout& L, const uint8_t* From, uint8_t* To, bool ToStored)
{
    const int32_t pixel = L.Channels * L.SampleBytes;
    for (int32_t x = 0; x < L.Width; ++x)
        for (int32_t k = 0; k < L.Channels; ++k) {
            const size_t stored = static_cast<size_t>(x * pixel + k * L.SampleBytes);
            const size_t held = static_cast<size_t>(x * pixel + L.Order[static_cast<size_t>(k)] * L.SampleBytes);
            std::memcpy(To + (ToStored ? stored : held), From + (ToStored ? held : stored),
                        static_cast<size_t>(L.SampleBytes));
        }
}

// The fixed percentages of plane-by-plane work.
void ReportPercent(TProgressRec& Progress, int32_t Percent)
{
    if (Progress.OnProgress)
        Progress.OnProgress(Progress.Sender, Percent);
}

void ReadRows(TStream* Stream, TCVBitmap& Bitmap, const TLayout& L, TProgressRec& Progress)
{
    std::vector<uint8_t> stored(static_cast<size_t>(L.StoredRow));
    const bool same = IsIdentity(L);
    for (int32_t y = 0; y < L.Height; ++y) {
        qm::ReadOrZero(Stream, stored.data(), L.StoredRow);
        if (same)
            std::memcpy(Bitmap.GetScanLine(y), stored.data(), static_cast<size_t>(L.PixelBytes));
        else
            Permute(L, stored.data(), Bitmap.GetScanLine(y), false);
        if (qm::ReportProgress(Progress, y))
            return;
    }
}

void WriteRows(qm::TCodecWriter& Out, TCVBitmap& Bitmap, const TLayout& L, TProgressRec& Progress)
{
    // The stored row is built in a buffer of its own: the picture is only read, so a reader elsewhere never
    // sees it changed, and the alignment padding is written as zeros.
    std::vector<uint8_t> stored(static_cast<size_t>(L.StoredRow), 0);
    const bool same = IsIdentity(L);
    for (int32_t y = 0; y < L.Height; ++y) {
        if (same)
            std::memcpy(stored.data(), Bitmap.GetScanLine(y), static_cast<size_t>(L.PixelBytes));
        else
            Permute(L, Bitmap.GetScanLine(y), stored.data(), true);
        if (!Out.Write(stored.data(), L.StoredRow))
            return;
        qm::ReportProgress(Progress, y);
    }
}

// Each plane in stored order, its rows between the bitmap's pixels and a plane-row buffer.
template <typename MoveRow>
void EachPlane(TCVBitmap& Bitmap, const TLayout& L, TProgressRec& Progress, MoveRow&& Move)
{
    std::vector<uint8_t> plane(static_cast<size_t>(L.StoredRow), 0);
    const int32_t pixel = L.Channels * L.SampleBytes;
    for (int32_t k = 0; k < L.Channels; ++k) {
        ReportPercent(Progress, 100 * k / L.Channels);
        if (qm::IsAborted(Progress))
            return;
        const int32_t offset = L.Order[static_cast<size_t>(k)] * L.SampleBytes;
        for (int32_t y = 0; y < L.Height; ++y) {
            uint8_t* row = Bitmap.GetScanLine(y) + offset;
            if (!Move(plane, row, pixel))
                return;
        }
    }
    ReportPercent(Progress, 100);
}

void ReadPlanes(TStream* Stream, TCVBitmap& Bitmap, const TLayout& L, TProgressRec& Progress)
{
    EachPlane(Bitmap, L, Progress, [&](std::vector<uint8_t>& Plane, uint8_t* Row, int32_t Pixel) {
        qm::ReadOrZero(Stream, Plane.data(), L.StoredRow);
        for (int32_t x = 0; x < L.Width; ++x)
            std::memcpy(Row + static_cast<ptrdiff_t>(x) * Pixel, &Plane[static_cast<size_t>(x * L.SampleBytes)],
                        static_cast<size_t>(L.SampleBytes));
        return true;
    });
}

void WritePlanes(qm::TCodecWriter& Out, TCVBitmap& Bitmap, const TLayout& L, TProgressRec& Progress)
{
    EachPlane(Bitmap, L, Progress, [&](std::vector<uint8_t>& Plane, const uint8_t* Row, int32_t Pixel) {
        for (int32_t x = 0; x < L.Width; ++x)
            std::memcpy(&Plane[static_cast<size_t>(x * L.SampleBytes)], Row + static_cast<ptrdiff_t>(x) * Pixel,
                        static_cast<size_t>(L.SampleBytes));
        return Out.Write(Plane.data(), L.StoredRow);
    });
}

} // namespace

void CVRealRAWReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    TLayout layout;
    if (!LayoutOf(Bitmap, Params, Progress, layout))
        return;
    Progress.PercentFactor = 100.0 / layout.Height;
    if (Params.BMPRAW_HeaderSize < 0 || !qm::SkipExact(Stream, Params.BMPRAW_HeaderSize, Progress)) {
        qm::SetAborted(Progress);
        return;
    }
    if (layout.Planar)
        ReadPlanes(Stream, Bitmap, layout, Progress);
    else
        ReadRows(Stream, Bitmap, layout, Progress);
}

void CVRealRAWWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    TLayout layout;
    if (!LayoutOf(Bitmap, Params, Progress, layout))
        return;
    Progress.PercentFactor = 100.0 / layout.Height;
    qm::TCodecWriter out(Stream, Progress);
    if (layout.Planar)
        WritePlanes(out, Bitmap, layout, Progress);
    else
        WriteRows(out, Bitmap, layout, Progress);
}
