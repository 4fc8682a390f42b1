// Resampling: the dispatcher, the in-place form, and the routing of each filter and pixel format to its path.
#include "processing/resample/resample.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/bitmap/bitmap_hand_over.h"

#include "processing/resample/resample_area.h"
#include "processing/resample/resample_kernel.h"
#include "processing/resample/resample_linear.h"
#include "processing/resample/stretch.h"

namespace {

bool IsAreaFilter(TResampleFilter filter)
{
    return filter == rfBilinear || filter == rfBicubic;
}

// The filters that one-byte pictures (alpha channels) take through the linear path.
bool TakesLinearPath(TResampleFilter filter)
{
    return filter == rfFastLinear || IsAreaFilter(filter) || IsProjectionFilter(filter);
}

bool WritesDest(TCVBitmap& source, TResampleFilter filter)
{
    return qm::ResampleWritesDest(source.GetPixelFormat(), filter, source.GetWidth(), source.GetHeight());
}

// The format a picture without a path of its own is resampled in: grey formats in cv8g, the others in cv24RGB.
TCVPixelFormat WorkingFormat(TCVPixelFormat Format)
{
    return Format == cv16g || Format == cv32f ? cv8g : cv24RGB;
}

// Dest's pixels (and palette) from Picture, both of Dest's size and format.
void CopyPixels(TCVBitmap& Picture, TCVBitmap& Dest)
{
    const auto rowLen = static_cast<size_t>(std::min(Picture.GetRowLen(), Dest.GetRowLen()));
    for (int32_t y = 0; y < Dest.GetHeight(); ++y)
        std::memcpy(Dest.GetScanLine(y), Picture.GetScanLine(y), rowLen);
    if (Dest.GetPixelFormat() == cv8p) {
        for (int32_t i = 0; i < std::min(Picture.GetPaletteLen(), Dest.GetPaletteLen()); ++i)
            Dest.SetPalette(i, Picture.GetPalette(i));
        Dest.SetPaletteColors(Picture.GetPaletteColors());
    }
}

// A single-pixel cv1g picture under a kernel filter: its grey (black or white) over the whole cv24RGB Dest.
void FillWithFirstPixel(TCVBitmap& Source, TCVBitmap& Dest)
{
    const TRGB colour = Source.GetPixels(0, 0);
    for (int32_t y = 0; y < Dest.GetHeight(); ++y)
        for (int32_t x = 0; x < Dest.GetWidth(); ++x)
            Dest.SetPixels_cv24RGB(x, y, colour);
}

// A picture whose format has no path for Filter goes through a copy in a format that has one and comes back;
// where even that cannot be (a picture too small for the kernel, a format that will not convert) the stretch,
// which every format has, fills Dest: a single pixel is repeated over it.
void ResampleThroughAnotherPath(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter,
                                const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    const TCVPixelFormat working = WorkingFormat(format);
    if (qm::ResampleWritesDest(working, Filter, Source.GetWidth(), Source.GetHeight())) {
        // Bitmaps of their own convert to and from every format: a step that fails here found no memory, and the
        // stretch would be another picture than the one asked for.
        TCVBitmap copy;
        TCVBitmap resampled;
        if (!copy.AssignImage(Source) || copy.IsEmpty() || !copy.ConvertToPixelFormat(working) ||
            !resampled.Allocate(Dest.GetWidth(), Dest.GetHeight(), working))
            throw std::bad_alloc();
        _ResampleEx(copy, resampled, Filter, OnProgress, Sender);
        if (!resampled.ConvertToPixelFormat(format))
            throw std::bad_alloc();
        CopyPixels(resampled, Dest);
        return;
    }
    _CVBmpStretchEx(Source, Dest, OnProgress, Sender);
}

} // namespace

namespace qm {

bool HasResamplePath(TCVPixelFormat Format, TResampleFilter Filter)
{
    if (Format == cvnull || Format >= kCVPixelFormatCount || Filter > rfProjectWB)
        return false;
    if (Filter == rfNone)
        return true;
    switch (Format) {
    case cv1g:
    case cv8g:
    case cv24RGB:
        return true;
    case cv16g:
    case cv48RGB:
        return IsAreaFilter(Filter);
    default:
        return false;
    }
}

bool ResampleWritesDest(TCVPixelFormat Format, TResampleFilter Filter, int32_t Width, int32_t Height)
{
    if (!HasResamplePath(Format, Filter) || Width < 1 || Height < 1)
        return false;
    return ResampleKernelOf(Filter) == nullptr || Width >= 2 || Height >= 2;
}

} // namespace qm

void _CVSetAlpha0Color(TCVBitmap& Bitmap, TRGB Color)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || !Bitmap.GetHasAlphaChannel())
        return;
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    const int32_t width = std::min(Bitmap.GetWidth(), alpha.GetWidth());
    const int32_t height = std::min(Bitmap.GetHeight(), alpha.GetHeight());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* a = alpha.GetScanLine(y);
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            if (a[x] == 0)
                std::memcpy(row + 3 * x, &Color, 3);
    }
}

void _Resamplecv8g(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter)
{
    if (Source.GetPixelFormat() != cv8g || Dest.GetPixelFormat() != cv8g)
        return;
    if (TakesLinearPath(Filter))
        _ResampleLinearAlpha(Source, Dest);
    else if (const qm::TResampleKernel* kernel = qm::ResampleKernelOf(Filter))
        qm::KernelResample(Source, qm::TKernelLayout::Grey8, Dest, qm::TKernelLayout::Grey8, *kernel);
}

void _Resample1bitEx(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter)
{
    if (Source.GetPixelFormat() != cv1g)
        return;
    if (Filter == rfFastLinear || IsAreaFilter(Filter)) {
        _ResampleLinear1BitEx(Source, Dest);
    } else if (IsProjectionFilter(Filter)) {
        _ResampleProject1Bit(Source, Dest, Filter == rfProjectWB);
    } else if (const qm::TResampleKernel* kernel = qm::ResampleKernelOf(Filter)) {
        if (Dest.GetPixelFormat() == cv24RGB)
            qm::KernelResample(Source, qm::TKernelLayout::Bits1, Dest, qm::TKernelLayout::GreyAsRgb24, *kernel);
    }
}

void _ResampleEx(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, TResampleFilter Filter, const TCVProgressEvent& OnProgress,
                 TObject* Sender)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    if (IsAreaFilter(Filter)) {
        const int32_t bicubic = Filter == rfBicubic ? 1 : 0;
        if (format == cv24RGB || format == cv8g)
            _CVQResampleBytes(Source, Dest, bicubic, OnProgress, Sender);
        else if (format == cv48RGB || format == cv16g)
            _CVQResampleWords(Source, Dest, bicubic, OnProgress, Sender);
        return;
    }
    if (format == cv8g) {
        auto* source = dynamic_cast<TCVBitmap*>(&Source);
        auto* dest = dynamic_cast<TCVBitmap*>(&Dest);
        if (source != nullptr && dest != nullptr)
            _Resamplecv8g(*source, *dest, Filter);
        return;
    }
    if (format != cv24RGB)
        return;
    if (Filter == rfFastLinear) {
        _ResampleLinearEx(Source, Dest, OnProgress, Sender);
    } else if (IsProjectionFilter(Filter)) {
        _ResampleProject24Bit(Source, Dest, Filter == rfProjectWB, OnProgress, Sender);
    } else if (const qm::TResampleKernel* kernel = qm::ResampleKernelOf(Filter)) {
        if (Dest.GetPixelFormat() == cv24RGB)
            qm::KernelResample(Source, qm::TKernelLayout::Rgb24, Dest, qm::TKernelLayout::Rgb24, *kernel, OnProgress,
                               Sender);
    }
}

void _CVResampleCVBitmap(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter, const TCVProgressEvent& OnProgress,
                         TObject* Sender)
{
    const bool hasAlpha = Source.GetHasAlphaChannel();
    if (hasAlpha)
        _CVSetAlpha0Color(Source, TRGB{128, 128, 128});

    if (Filter == rfNone) {
        _CVBmpStretchEx(Source, Dest, OnProgress, Sender);
    } else if (Source.GetPixelFormat() == cv1g) {
        if (!Dest.SetPixelFormat(IsProjectionFilter(Filter) ? cv1g : cv24RGB))
            throw std::bad_alloc();
        if (WritesDest(Source, Filter))
            _Resample1bitEx(Source, Dest, Filter);
        else
            FillWithFirstPixel(Source, Dest);
    } else if (WritesDest(Source, Filter)) {
        _ResampleEx(Source, Dest, Filter, OnProgress, Sender);
    } else {
        ResampleThroughAnotherPath(Source, Dest, Filter, OnProgress, Sender);
    }

    if (hasAlpha) {
        TCVBitmap* sourceAlpha = Source.GetAlphaChannel();
        TCVBitmap* destAlpha = qm::AlphaChannelOf(Dest);
        if (sourceAlpha == nullptr || destAlpha == nullptr)
            return;
        if (Filter == rfNone || !WritesDest(*sourceAlpha, Filter))
            _CVBmpStretchEx(*sourceAlpha, *destAlpha);
        else
            _Resamplecv8g(*sourceAlpha, *destAlpha, Filter);
        destAlpha->SetFull(sourceAlpha->GetFull());
    }
}

void _CVResampleCVBitmap2(TCVBitmap& Bitmap, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                          const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (NewWidth < 1 || NewHeight < 1 || Bitmap.IsEmpty())
        return;
    TCVBitmap copy;
    copy.Assign(&Bitmap);
    Bitmap.Resize(NewWidth, NewHeight, 0, 255, cvhLeft, cvvTop);
    _CVResampleCVBitmap(copy, Bitmap, Filter, OnProgress, Sender);
}
